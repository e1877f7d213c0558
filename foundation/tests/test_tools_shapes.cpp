/*
 * Checks the shape rules of four revolved milling tools: taper, dovetail, chamfer and barrel. For
 * each one the tests cover default values, derived geometry, limits of the parameters, the test
 * for an own shoulder, and conversion to inches. Tables of parameters run through Attempt, which
 * turns a thrown error into an outer code and the newest history entry, so accepted and refused
 * rows share one loop. Constructors given an explicit shoulder report bad shape values wrapped in
 * a code of the tool; those that compute the shoulder may fail earlier, with a different code.
 */
#include "foundation/misc/qvcadcamException.h"
#include "foundation/misc/qvException.h"
#include "foundation/tools/qvBarrelMill.h"
#include "foundation/tools/qvChamferMill.h"
#include "foundation/tools/qvDoveMill.h"
#include "foundation/tools/qvTaperMill.h"
#include "foundation/tools/qvToolVisitor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace test_tools_shapes
{

using cadcam::qvArborDefinition;
using cadcam::qvBarrelMill;
using cadcam::qvChamferMill;
using cadcam::qvDoveMill;
using cadcam::qvHolderDefinition;
using cadcam::qvTaperMill;
using cadcam::qvTPoint2d;
using cadcam::qvTypedRevolvedTool;
using measures::qvUnitsFactory;

namespace
{

const qvUnitsFactory::Units kMetric = qvUnitsFactory::METRIC;
// Millimetres per inch. Lengths are expected to be divided by this after SetUnits(INCH), while
// angles stay as they are.
constexpr double kInch = 25.4;
constexpr double kPi = 3.14159265358979323846;
// Used where the expected value goes through sine, cosine or tangent, so the two sides may differ
// by rounding.
constexpr double kEps = 1e-9;
// Built from a shoulder diameter, the height at which the shoulder starts, and the units. Passing
// one to a constructor replaces the computed shoulder.
typedef qvTypedRevolvedTool::qvShoulderDefinitionExtender Shoulder;

double Tan(double degrees)
{
    return std::tan(degrees * kPi / 180.0);
}

qvHolderDefinition<double> Holder()
{
    // The number of points is passed by hand below, so adding a point here also means raising the
    // 4.
    const qvTPoint2d<double> points[] = {{6, 0}, {23, 0}, {25, 2}, {25, 30}};
    return qvHolderDefinition<double>(points, 4, kMetric);
}

qvArborDefinition<double> Arbor()
{
    const qvTPoint2d<double> points[] = {{1, 0}, {1, 10}};
    return qvArborDefinition<double>(points, 2, kMetric);
}

// What a construction ended in: 0 for success, else the outer code and the
// most recent entry of its history.
struct Outcome
{
    uint32_t code = 0;
    uint32_t inner = 0;
    std::string innerText;
};

// Runs the construction and flattens its result. Only misc::qvException and types derived from it
// are caught; anything else leaves the test. An EXPECT inside the callable runs only if the
// constructor before it succeeded.
Outcome Attempt(const std::function<void()>& build)
{
    Outcome outcome;
    try
    {
        build();
    }
    catch (const misc::qvException& error)
    {
        outcome.code = error.GetErrorCode();
        // An error thrown without wrapping has no history, so inner stays 0. The tests use that to
        // tell a bare error from a wrapped one, and front() must not be called on an empty stack.
        if (!error.GetExceptionStack().empty())
        {
            outcome.inner = error.GetExceptionStack().front().first;
            outcome.innerText = error.GetExceptionStack().front().second;
        }
    }
    return outcome;
}

// Names the visited type.
class NamingVisitor : public cadcam::qvToolVisitor
{
public:
    // Stays empty until an overload runs, so an empty result would mean that no Visit was called.
    std::string m_name;
    void Visit(const cadcam::qvWireTool&) override { m_name = "wire"; }
    void Visit(const cadcam::qvLatheTool&) override { m_name = "lathe"; }
    void Visit(const cadcam::qvGenericRevolvedTool&) override { m_name = "generic"; }
    void Visit(const cadcam::qvConvexTipMill&) override { m_name = "convex"; }
    void Visit(const cadcam::qvBarrelMill&) override { m_name = "barrel"; }
    void Visit(const cadcam::qvTapRH&) override { m_name = "taprh"; }
    void Visit(const cadcam::qvTapLH&) override { m_name = "taplh"; }
    void Visit(const cadcam::qvTaperMill&) override { m_name = "taper"; }
    void Visit(const cadcam::qvSpotDrill&) override { m_name = "spot"; }
    void Visit(const cadcam::qvSpherMill&) override { m_name = "spher"; }
    void Visit(const cadcam::qvSlotMill&) override { m_name = "slot"; }
    void Visit(const cadcam::qvReamer&) override { m_name = "reamer"; }
    void Visit(const cadcam::qvRadMill&) override { m_name = "rad"; }
    void Visit(const cadcam::qvLolMill&) override { m_name = "lol"; }
    void Visit(const cadcam::qvFaceMill&) override { m_name = "face"; }
    void Visit(const cadcam::qvEndMill&) override { m_name = "end"; }
    void Visit(const cadcam::qvDrill&) override { m_name = "drill"; }
    void Visit(const cadcam::qvDoveMill&) override { m_name = "dove"; }
    void Visit(const cadcam::qvCtrDrill&) override { m_name = "ctr"; }
    void Visit(const cadcam::qvCSink&) override { m_name = "csink"; }
    void Visit(const cadcam::qvCntrBore&) override { m_name = "cntrbore"; }
    void Visit(const cadcam::qvChamferMill&) override { m_name = "chamfer"; }
    void Visit(const cadcam::qvBullMill&) override { m_name = "bull"; }
    void Visit(const cadcam::qvBoreBar&) override { m_name = "borebar"; }
    void Visit(const cadcam::qvRevolvedTool&) override { m_name = "revolved"; }
};

// Calls AcceptVisitor through the base class, so the name shows which overload the object itself
// picks at run time, not what the compiler knows about Tool.
template <class Tool> std::string VisitedName(const Tool& tool)
{
    NamingVisitor visitor;
    const cadcam::qvTool& base = tool;
    base.AcceptVisitor(visitor);
    return visitor.m_name;
}

} // namespace

// ---------------------------------------------------------------- taper mill

TEST(TaperMillTest, DefaultContinuesTheTaperUpToTheShoulder)
{
    const qvTaperMill tool;
    EXPECT_DOUBLE_EQ(tool.GetDiameter(), 6.0);
    EXPECT_DOUBLE_EQ(tool.GetFluteLength(), 28.0);
    EXPECT_DOUBLE_EQ(tool.GetShoulderLength(), 30.0);
    // With no corner radius the taper starts at height 0 with diameter 6 and gains 2 tan 8 per
    // unit of height, which over the shoulder length of 30 gives 6 + 60 tan 8.
    EXPECT_NEAR(tool.GetShoulderDefinition().GetShoulderDiameter(), 6.0 + 60.0 * Tan(8.0), kEps);
    EXPECT_NEAR(tool.GetShoulderDefinition().GetShoulderDiameter(), 14.43245, 1e-5);
    EXPECT_DOUBLE_EQ(tool.GetShoulderDefinition().GetShoulderBaseLength(), 30.0);
    EXPECT_FALSE(tool.HasOwnShoulderDefinition());
    EXPECT_DOUBLE_EQ(tool.GetShoulderAndArborHeight(), 75.0);
    EXPECT_EQ(tool.GetCornerRadiusType(), 0);
    EXPECT_EQ(VisitedName(tool), "taper");
}

TEST(TaperMillTest, TaperStartsWhereTheCornerArcMeetsTheSide)
{
    const double d = 10.0, c = 2.0, angle = 8.0;
    const qvTaperMill tool(d, Holder(), 30.0, 20.0, Arbor(), c, angle, 1, kMetric);
    const double a = angle * kPi / 180.0;
    // At the tangent point the side is the corner arc's outer point.
    const double tangentHeight = c - c * std::sin(a);
    // With these values the tangent point is at height 2 - 2 sin 8, about 1.7217, where the
    // diameter is about 9.9611. It is a little under 10 because the arc turns into the slope
    // before reaching its full width.
    EXPECT_NEAR(tool.GetTaperDiameter(tangentHeight), 2.0 * (d / 2.0 - c + c * std::cos(a)), kEps);
    // Above it the diameter grows by 2 tan a per unit of height.
    EXPECT_NEAR(tool.GetTaperDiameter(tangentHeight + 1.0) - tool.GetTaperDiameter(tangentHeight),
                2.0 * std::tan(a), kEps);
    // The computed shoulder takes the taper diameter at the shoulder length, so cutter and
    // shoulder join without a step.
    EXPECT_NEAR(tool.GetShoulderDefinition().GetShoulderDiameter(), tool.GetTaperDiameter(30.0),
                kEps);
}

struct TaperCase
{
    const char* name;
    double diameter;
    double cornerRadius;
    double taperAngle;
    // 0 means no corner radius, 1 takes the given radius, and 2 derives the full radius, which is
    // half the diameter.
    int32_t type;
    uint32_t code;  // 0: accepted
    uint32_t inner; // history entry
    // Compared only for accepted rows, like storedType; in refused rows both are fillers.
    double resolvedRadius;
    int32_t storedType;
};

TEST(TaperMillTest, ChecksTableOfParameters)
{
    // The rows sit close to both sides of each limit. A radius of 5.0000004 passes for diameter 10
    // but 5.000001 does not, and -5e-7 passes but -1e-5 does not. A radius of 5e-7 keeps its value
    // while the stored type drops to 0. The angles 0.1 and 89 are themselves allowed.
    const std::vector<TaperCase> cases = {
        {"defaults", 6, 0, 8, 0, 0, 0, 0, 0},
        {"full radius is half the diameter", 10, 0, 8, 2, 0, 0, 5, 2},
        {"given radius", 10, 2, 8, 1, 0, 0, 2, 1},
        {"tiny radius counts as none", 10, 5e-7, 8, 1, 0, 0, 5e-7, 0},
        {"radius at half diameter within tolerance", 10, 5.0000004, 8, 1, 0, 0, 5.0000004, 1},
        {"radius past half diameter", 10, 5.1, 8, 1, 2126, 2117, 0, 0},
        {"radius just past half diameter", 10, 5.000001, 8, 1, 2126, 2117, 0, 0},
        {"negative radius", 10, -1e-5, 8, 1, 2126, 2163, 0, 0},
        {"negative radius within tolerance", 10, -5e-7, 8, 1, 0, 0, -5e-7, 0},
        {"smallest angle", 10, 0, 0.1, 0, 0, 0, 0, 0},
        {"largest angle", 10, 0, 89, 0, 0, 0, 0, 0},
        {"angle too small", 10, 0, 0.09, 0, 2126, 2122, 0, 0},
        {"angle too large", 10, 0, 89.5, 0, 2126, 2122, 0, 0},
        {"unknown type", 10, 1, 8, 3, 2126, 2109, 0, 0},
    };
    for (const TaperCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The explicit shoulder keeps the default computation out of the way.
        const Outcome outcome = Attempt(
            [&]
            {
                const qvTaperMill tool(c.diameter, Holder(), 30.0, 20.0, Arbor(), c.cornerRadius,
                                       c.taperAngle, c.type, Shoulder(c.diameter, 25.0, kMetric),
                                       kMetric);
                EXPECT_NEAR(tool.GetCornerRadius(), c.resolvedRadius, 1e-12);
                EXPECT_EQ(tool.GetCornerRadiusType(), c.storedType);
                EXPECT_DOUBLE_EQ(tool.GetTaperAngle(), c.taperAngle);
            });
        EXPECT_EQ(outcome.code, c.code);
        EXPECT_EQ(outcome.inner, c.inner);
    }
}

TEST(TaperMillTest, UnknownTypeFailsUnwrappedWhenTheShoulderIsComputed)
{
    // Without an explicit shoulder the constructor needs the taper geometry first, so the bad type
    // is reported as 2109 directly instead of as the history entry of 2126.
    const Outcome outcome =
        Attempt([] { qvTaperMill(10, Holder(), 30.0, 20.0, Arbor(), 1.0, 8.0, 7, kMetric); });
    EXPECT_EQ(outcome.code, 2109u);
    EXPECT_EQ(outcome.inner, 0u);
}

TEST(TaperMillTest, OwnShoulderWhenItStartsBelowTheShoulderLength)
{
    // The shoulder starts at 30, equal to the shoulder length, so it counts as a continuation of
    // the taper even though its diameter of 10 is not the taper's diameter there.
    const qvTaperMill continued(10, Holder(), 30.0, 20.0, Arbor(), 0, 8, 0,
                                Shoulder(10.0, 30.0, kMetric), kMetric);
    EXPECT_FALSE(continued.HasOwnShoulderDefinition());
    // Same diameter as the cutter, yet the base length alone decides.
    const qvTaperMill own(10, Holder(), 30.0, 20.0, Arbor(), 0, 8, 0, Shoulder(10.0, 25.0, kMetric),
                          kMetric);
    EXPECT_TRUE(own.HasOwnShoulderDefinition());
}

TEST(TaperMillTest, InchScalingDividesCornerRadiusAndCopiesKeepEverything)
{
    qvTaperMill tool(10, Holder(), 30.0, 20.0, Arbor(), 2.54, 8, 1, kMetric);
    // Taken before the conversion, so it keeps the metric values and later serves as the reference
    // for the scaled shoulder. The assignment further down then checks that the inch values are
    // copied too.
    qvTaperMill copy(tool);
    tool.SetUnits(qvUnitsFactory::INCH);
    EXPECT_NEAR(tool.GetCornerRadius(), 0.1, 1e-12);
    EXPECT_NEAR(tool.GetDiameter(), 10.0 / kInch, 1e-12);
    EXPECT_DOUBLE_EQ(tool.GetTaperAngle(), 8.0);
    EXPECT_NEAR(tool.GetShoulderDefinition().GetShoulderDiameter(),
                copy.GetShoulderDefinition().GetShoulderDiameter() / kInch, 1e-12);
    EXPECT_DOUBLE_EQ(copy.GetCornerRadius(), 2.54);
    copy = tool;
    EXPECT_NEAR(copy.GetCornerRadius(), 0.1, 1e-12);
}

// ------------------------------------------------------------- dovetail mill

TEST(DoveMillTest, DefaultShoulderStartsAtTheNeck)
{
    const qvDoveMill tool;
    EXPECT_DOUBLE_EQ(tool.GetDiameter(), 20.0);
    // The side narrows upwards from the tool radius: 10 - 6 tan 45 = 4 at the top of the flutes,
    // so the neck diameter is 8.
    EXPECT_NEAR(tool.GetNeckDiameter(), 8.0, 1e-12);
    EXPECT_NEAR(tool.GetShoulderDefinition().GetShoulderDiameter(), 8.0, 1e-12);
    EXPECT_DOUBLE_EQ(tool.GetShoulderDefinition().GetShoulderBaseLength(), 6.0);
    EXPECT_FALSE(tool.HasOwnShoulderDefinition());
    // Type 1 with no radius means no radius.
    EXPECT_EQ(tool.GetCornerRadiusType(), 0);
    EXPECT_EQ(VisitedName(tool), "dove");
}

TEST(DoveMillTest, NeckWithCornerRadius)
{
    const qvDoveMill tool(20, Holder(), 40.0, 6.0, Arbor(), 1.0, 45, 1, kMetric);
    // Both the sine and the cosine of 45 degrees, about 0.7071.
    const double s = std::sqrt(0.5);
    // The corner arc ends at height c(1 + sin a) and radius r - c + c cos a.
    EXPECT_NEAR(tool.GetNeckDiameter(), 2.0 * (10.0 - 1.0 + s - (6.0 - (1.0 + s))), 1e-12);
    EXPECT_NEAR(tool.GetShoulderDefinition().GetShoulderDiameter(), tool.GetNeckDiameter(), 1e-12);
}

struct DoveCase
{
    const char* name;
    double fluteLength;
    double cornerRadius;
    double taperAngle;
    int32_t type;
    uint32_t code;
    uint32_t inner;
    // Types 0 and 2 both store 0 here, whatever radius was passed; only type 1 keeps it.
    double storedRadius;
};

// At 45 degrees the neck radius without a corner is 10 minus the flute length: 15 gives -5 (2141)
// and 10 gives exactly 0 (2164). A corner radius of 5 needs 5(1 + sin 45), about 8.54, of height
// and does not fit under 6. The 89 degree row uses a flute length of 0.05 because tan 89 is about
// 57.3, so a length of 6 would drive the neck far below zero.
TEST(DoveMillTest, ChecksTableOfParameters)
{
    // Diameter 20, shoulder length 40 throughout.
    const std::vector<DoveCase> cases = {
        {"defaults", 6, 0, 45, 1, 0, 0, 0},
        {"given radius", 6, 1, 45, 1, 0, 0, 1},
        {"full radius type means none", 6, 3, 45, 2, 0, 0, 0},
        {"no radius type drops the radius", 6, 3, 45, 0, 0, 0, 0},
        {"neck radius below zero", 15, 0, 45, 0, 2127, 2141, 0},
        {"radius above tool radius", 40, 11, 10, 1, 2127, 2141, 0},
        {"corner arc above the flutes", 6, 5, 45, 1, 2127, 2141, 0},
        {"negative radius", 6, -0.001, 45, 1, 2127, 2163, 0},
        {"unknown type", 6, 1, 45, 4, 2127, 2109, 0},
        {"largest angle", 0.05, 0, 89, 0, 0, 0, 0},
        {"angle too large", 0.05, 0, 89.5, 0, 2127, 2122, 0},
        {"smallest angle", 6, 0, 0.1, 0, 0, 0, 0},
        {"angle too small", 6, 0, 0.09, 0, 2127, 2122, 0},
        {"neck closes to a point", 10, 0, 45, 0, 2127, 2164, 0},
    };
    for (const DoveCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Outcome outcome = Attempt(
            [&]
            {
                // The explicit shoulder starts at the flute length, so no shoulder has to be
                // derived from the neck and the errors come from the shape check.
                const qvDoveMill tool(20, Holder(), 40.0, c.fluteLength, Arbor(), c.cornerRadius,
                                      c.taperAngle, c.type, Shoulder(8.0, c.fluteLength, kMetric),
                                      kMetric);
                EXPECT_DOUBLE_EQ(tool.GetCornerRadius(), c.storedRadius);
            });
        EXPECT_EQ(outcome.code, c.code);
        EXPECT_EQ(outcome.inner, c.inner);
    }
}

TEST(DoveMillTest, ComputedShoulderOfAClosedNeckFailsUnwrapped)
{
    // The same closed neck as in the table, but here its diameter of 0 goes into the computed
    // shoulder, which fails with 2185 before the dovetail check can report 2164.
    const Outcome outcome =
        Attempt([] { qvDoveMill(20, Holder(), 40.0, 10.0, Arbor(), 0.0, 45, 0, kMetric); });
    EXPECT_EQ(outcome.code, 2185u);
    EXPECT_EQ(outcome.inner, 0u);
}

TEST(DoveMillTest, OwnShoulderNeedsBothLengthAndDiameterToDiffer)
{
    // The neck diameter is 8 and the flute length 6 for this tool, so each of the two refused
    // calls below matches the cutter in one value while the other differs.
    const auto make = [](double diameter, double baseLength)
    {
        return qvDoveMill(20, Holder(), 40.0, 6.0, Arbor(), 0, 45, 0,
                          Shoulder(diameter, baseLength, kMetric), kMetric);
    };
    EXPECT_TRUE(make(12.0, 20.0).HasOwnShoulderDefinition());
    EXPECT_FALSE(make(8.0, 20.0).HasOwnShoulderDefinition());
    EXPECT_FALSE(make(12.0, 6.0).HasOwnShoulderDefinition());
}

TEST(DoveMillTest, InchScalingDividesCornerRadius)
{
    qvDoveMill tool(20, Holder(), 40.0, 6.0, Arbor(), 2.54, 45, 1, kMetric);
    // Read before the conversion, because the neck is compared with its own metric value divided
    // by 25.4.
    const double neck = tool.GetNeckDiameter();
    tool.SetUnits(qvUnitsFactory::INCH);
    EXPECT_NEAR(tool.GetCornerRadius(), 0.1, 1e-12);
    EXPECT_NEAR(tool.GetNeckDiameter(), neck / kInch, 1e-12);
}

// -------------------------------------------------------------- chamfer mill

TEST(ChamferMillTest, DefaultShoulderHasTheOutsideDiameter)
{
    const qvChamferMill tool;
    EXPECT_DOUBLE_EQ(tool.GetOutsideDiameter(), 20.0);
    // The cone widens from diameter 2 to 20 at 45 degrees, so its height is (20 - 2) / 2 / tan 45
    // = 9.
    EXPECT_NEAR(tool.GetConeHeight(), 9.0, 1e-12);
    EXPECT_DOUBLE_EQ(tool.GetChamferLength(), 20.0);
    EXPECT_DOUBLE_EQ(tool.GetShoulderDefinition().GetShoulderDiameter(), 20.0);
    EXPECT_DOUBLE_EQ(tool.GetShoulderDefinition().GetShoulderBaseLength(), 20.0);
    EXPECT_FALSE(tool.HasOwnShoulderDefinition());
    EXPECT_EQ(VisitedName(tool), "chamfer");
}

TEST(ChamferMillTest, ShoulderStartsAboveTheConeWhenTheConeIsHigher)
{
    // The flute length of 5 is less than the cone height of 9, so the chamfer length becomes 9.
    // The larger of the two wins; in the default tool that was the flute length of 20.
    const qvChamferMill tool(2, Holder(), 25.0, 5.0, Arbor(), 0, 45, 20, 0, kMetric);
    EXPECT_NEAR(tool.GetChamferLength(), 9.0, 1e-12);
    EXPECT_NEAR(tool.GetShoulderDefinition().GetShoulderBaseLength(), 9.0, 1e-12);
    EXPECT_FALSE(tool.HasOwnShoulderDefinition());
}

struct ChamferCase
{
    const char* name;
    double diameter;
    double cornerRadius;
    double taperAngle;
    double outsideDiameter;
    int32_t type;
    uint32_t code;
    uint32_t inner;
    double resolvedRadius;
};

TEST(ChamferMillTest, ChecksTableOfParameters)
{
    // The full radius for tip diameter 2 at 45 degrees, about 2.4142: the fillet then uses up the
    // whole tip radius of 1.
    const double full = 1.0 / Tan(22.5);
    // The 0.1 degree rows use an outside diameter of 2.001 because the cone gets very tall at
    // small angles: 0.0005 / tan 0.1 is about 0.29, while a diameter of 20 would need more than
    // 5000. In the row with radius 1 the fillet meets the cone at diameter 2.59 or so, beyond the
    // outside diameter of 2.2. An outside diameter well short of the tip gives 2155, one just
    // short of it 2151, and a shortfall of 5e-7 is accepted.
    const std::vector<ChamferCase> cases = {
        {"defaults", 2, 0, 45, 20, 0, 0, 0, 0},
        {"full radius", 2, 0, 45, 20, 2, 0, 0, full},
        {"given radius at the full one", 2, full + 5e-7, 45, 20, 1, 0, 0, full + 5e-7},
        {"given radius past the full one", 2, full + 1e-5, 45, 20, 1, 2121, 2152, 0},
        {"negative radius", 2, -1e-5, 45, 20, 1, 2121, 2163, 0},
        {"unknown type", 2, 0, 45, 20, 5, 2121, 2109, 0},
        {"smallest angle", 2, 0, 0.1, 2.001, 0, 0, 0, 0},
        {"angle too small", 2, 0, 0.09, 2.001, 0, 2121, 2122, 0},
        {"largest angle", 2, 0, 89, 20, 0, 0, 0, 0},
        {"angle too large", 2, 0, 89.5, 20, 0, 2121, 2122, 0},
        {"outside below the cone base", 2, 0, 45, 1, 0, 2121, 2155, 0},
        {"outside below the corner", 2, 1, 45, 2.2, 1, 2121, 2155, 0},
        {"outside just below the diameter", 2, 0, 45, 2 - 1.5e-6, 0, 2121, 2151, 0},
        {"outside within tolerance of the diameter", 2, 0, 45, 2 - 5e-7, 0, 0, 0, 0},
    };
    for (const ChamferCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Outcome outcome = Attempt(
            [&]
            {
                // The shoulder gets the outside diameter of the row, so it follows the cutter and
                // does not bring in an error of its own.
                const qvChamferMill tool(c.diameter, Holder(), 25.0, 20.0, Arbor(), c.cornerRadius,
                                         c.taperAngle, c.outsideDiameter, c.type,
                                         Shoulder(c.outsideDiameter, 20.0, kMetric), kMetric);
                EXPECT_NEAR(tool.GetCornerRadius(), c.resolvedRadius, 1e-12);
            });
        EXPECT_EQ(outcome.code, c.code);
        EXPECT_EQ(outcome.inner, c.inner);
    }
}

TEST(ChamferMillTest, OutsideDiameterMustBePositive)
{
    // Zero and a negative value must end the same way on both paths, with an explicit shoulder and
    // with a computed one.
    for (const double outside : {0.0, -1.0})
    {
        SCOPED_TRACE(outside);
        const Outcome wrapped = Attempt(
            [&]
            {
                qvChamferMill(2, Holder(), 25.0, 20.0, Arbor(), 0, 45, outside, 0,
                              Shoulder(2.0, 20.0, kMetric), kMetric);
            });
        EXPECT_EQ(wrapped.code, 2121u);
        EXPECT_EQ(wrapped.inner, 2147u);
        // The message ends in a space, and the comparison is exact.
        EXPECT_EQ(wrapped.innerText, "Outside diameter must be > 0 ");
        // The computed shoulder takes the outside diameter and fails first.
        const Outcome computed = Attempt(
            [&] { qvChamferMill(2, Holder(), 25.0, 20.0, Arbor(), 0, 45, outside, 0, kMetric); });
        EXPECT_EQ(computed.code, 2185u);
        EXPECT_EQ(computed.inner, 0u);
    }
}

TEST(ChamferMillTest, ShoulderMustReachTheTopOfTheCone)
{
    // Cone height 9 with diameters 2 and 20 at 45 degrees.
    const Outcome given = Attempt(
        []
        {
            // The shoulder length of 8.9 stays 0.1 below the top of the cone. The shoulder itself
            // starts at 8, within that length, so it is the cone height that gets refused.
            qvChamferMill(2, Holder(), 8.9, 8.0, Arbor(), 0, 45, 20, 0,
                          Shoulder(20.0, 8.0, kMetric), kMetric);
        });
    EXPECT_EQ(given.code, 2121u);
    EXPECT_EQ(given.inner, 2123u);
    // The computed shoulder starts above the cone, past the shoulder length.
    const Outcome computed =
        Attempt([] { qvChamferMill(2, Holder(), 8.9, 8.0, Arbor(), 0, 45, 20, 0, kMetric); });
    EXPECT_EQ(computed.code, 2158u);
    EXPECT_EQ(computed.inner, 2187u);
    // A shoulder length of exactly 9 is enough: the shoulder may start right at its own upper end.
    EXPECT_EQ(
        Attempt([] { qvChamferMill(2, Holder(), 9.0, 8.0, Arbor(), 0, 45, 20, 0, kMetric); }).code,
        0u);
}

TEST(ChamferMillTest, InchScalingDividesRadiusAndOutsideDiameter)
{
    // The lengths are chosen to give round inch values: 0.254 becomes 0.01 and 25.4 becomes 1.
    qvChamferMill tool(2, Holder(), 25.0, 20.0, Arbor(), 0.254, 45, 25.4, 1, kMetric);
    tool.SetUnits(qvUnitsFactory::INCH);
    EXPECT_NEAR(tool.GetCornerRadius(), 0.01, 1e-12);
    EXPECT_NEAR(tool.GetOutsideDiameter(), 1.0, 1e-12);
    EXPECT_NEAR(tool.GetConeHeight(), (1.0 - 2.0 / kInch) / 2.0, 1e-12);
    // The comparison with the cutter must still match after both sides were scaled.
    EXPECT_FALSE(tool.HasOwnShoulderDefinition());
}

// --------------------------------------------------------------- barrel mill

TEST(BarrelMillTest, DefaultValues)
{
    const qvBarrelMill tool;
    EXPECT_DOUBLE_EQ(tool.GetDiameter(), 20.0);
    EXPECT_DOUBLE_EQ(tool.GetUpperRadius(), 5.0);
    EXPECT_DOUBLE_EQ(tool.GetUpperDiameter(), 10.0);
    EXPECT_DOUBLE_EQ(tool.GetMaximumRadius(), 10.0);
    EXPECT_DOUBLE_EQ(tool.GetProfileRadius(), 12.0);
    EXPECT_DOUBLE_EQ(tool.GetCornerRadius(), 0.1);
    EXPECT_DOUBLE_EQ(tool.GetBarrelFluteLength(), 18.0);
    // The part above the flutes is the shoulder length minus the flute length, 30 - 18.
    EXPECT_DOUBLE_EQ(tool.GetUpperPartLength(), 12.0);
    EXPECT_TRUE(tool.HasCornerRadius());
    EXPECT_FALSE(tool.HasOwnShoulderDefinition());
    EXPECT_DOUBLE_EQ(tool.GetShoulderAndArborHeight(), 60.0);
    EXPECT_EQ(VisitedName(tool), "barrel");
}

TEST(BarrelMillTest, DefaultValuesPassTheShapeCheck)
{
    // d = 18 - sqrt(12^2 - 7^2), about 8.2532, leaves room for the fillet.
    const Outcome outcome =
        Attempt([] { qvBarrelMill(10, 20, Holder(), 30.0, 18.0, Arbor(), 0.1, 12, kMetric); });
    EXPECT_EQ(outcome.code, 0u);
    // The arc's centre is 2 beyond the axis (10 - 12), so the upper edge at radius 5 is 7 away
    // from it sideways and sqrt(144 - 49), about 9.7468, above it. With the flutes ending at 18,
    // the centre and the widest point lie at height 8.2532.
    EXPECT_NEAR(18.0 - std::sqrt(95.0), 8.2532, 1e-4);
}

struct BarrelCase
{
    const char* name;
    double upperDiameter;
    double maxDiameter;
    double shoulderLength;
    double fluteLength;
    double cornerRadius;
    double profileRadius;
    // 0 marks an accepted row. Otherwise the outer code is 2167 and this is the newest history
    // entry.
    uint32_t inner;
    const char* text; // nullptr: the inner error is not a shape error
};

TEST(BarrelMillTest, ShapeCheckTableOfParameters)
{
    const char* notBarrel = "Profile radius , maximum diameter and upper diameter values do not "
                            "form a valid barrel mill";
    const char* fillet = "Corner radius fillet is not fitting inside barrel";
    // An upper radius 5 short of the maximum is out of reach for a profile radius of 2. A flute
    // length of 9 puts the arc's centre at 9 - 9.7468, below the tip, and 30 puts it at 20.25,
    // more than the profile radius of 12 above the tip. A corner radius of 9 is greater than the
    // centre height of 8.2532, so the fillet does not fit. An upper diameter only 5e-7 over the
    // maximum counts as equal and gets the general message.
    const std::vector<BarrelCase> cases = {
        {"defaults", 10, 20, 30, 18, 0.1, 12, 0, nullptr},
        {"no corner radius", 10, 20, 30, 18, 0, 12, 0, nullptr},
        {"upper above maximum", 22, 20, 30, 18, 0.1, 12, 2020,
         "Maximum diameter value must be maximum diameter value"},
        {"upper equal to maximum within tolerance", 20.0000005, 20, 30, 18, 0.1, 12, 2020,
         notBarrel},
        {"upper nearly zero", 5e-7, 20, 30, 18, 0.1, 12, 2020,
         "Upper Diameter should be positive value"},
        {"flute nearly zero", 10, 20, 30, 5e-7, 0, 12, 2020,
         "Flute Length should be positive value"},
        {"profile radius too small for the bulge", 10, 20, 30, 18, 0, 2, 2020, notBarrel},
        {"arc ends below the tip", 10, 20, 30, 9, 0, 12, 2020, notBarrel},
        {"arc centre below the profile radius", 10, 20, 30, 30, 0, 12, 2020, notBarrel},
        {"corner radius above profile radius", 10, 20, 30, 18, 13, 12, 2020,
         "Corner radius should be smaller than Profile Radius"},
        {"corner radius above the arc height", 10, 20, 30, 18, 9, 12, 2020, fillet},
        {"negative corner radius", 10, 20, 30, 18, -0.01, 12, 2163, nullptr},
    };
    for (const BarrelCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Outcome outcome = Attempt(
            [&]
            {
                qvBarrelMill(c.upperDiameter, c.maxDiameter, Holder(), c.shoulderLength,
                             c.fluteLength, Arbor(), c.cornerRadius, c.profileRadius, kMetric);
            });
        EXPECT_EQ(outcome.code, c.inner == 0 ? 0u : 2167u);
        EXPECT_EQ(outcome.inner, c.inner);
        // Rows without a text check the codes alone.
        if (c.text != nullptr)
        {
            EXPECT_EQ(outcome.innerText, c.text);
        }
    }
}

TEST(BarrelMillTest, SetRejectsFlutesAboveTheShoulderAndStoresFirst)
{
    // The basic checks stop this in the constructors; Set has its own rule.
    qvBarrelMill tool;
    const Outcome outcome = Attempt([&] { tool.Set(10, 20, 30, 31, 0.1, 12, tool.GetArbor()); });
    EXPECT_EQ(outcome.code, 2167u);
    EXPECT_EQ(outcome.inner, 2020u);
    EXPECT_EQ(outcome.innerText, "Shoulder Length should be greater than flute length");
    // The rejected values remain in the tool: flute length 31 and an upper part of 30 - 31 = -1.
    // Code that catches the error from Set must not count on finding the earlier values.
    EXPECT_DOUBLE_EQ(tool.GetBarrelFluteLength(), 31.0);
    EXPECT_DOUBLE_EQ(tool.GetUpperPartLength(), -1.0);
}

TEST(BarrelMillTest, SetAcceptsAnyArborSolid)
{
    // Even an empty profile: the barrel puts no demand on the arbor's shape.
    qvBarrelMill tool;
    // The arbor is built from units alone, with no profile points, and Set still succeeds.
    const Outcome outcome =
        Attempt([&] { tool.Set(10, 20, 30, 18, 0.1, 12, qvArborDefinition<double>(kMetric)); });
    EXPECT_EQ(outcome.code, 0u);
}

TEST(BarrelMillTest, OwnShoulderAndScaling)
{
    // Differs from the cutter in both values: diameter 12 against the upper diameter of 10, and
    // start 20 against the flute length of 18.
    qvBarrelMill own(10, 20, Holder(), 30.0, 18.0, Arbor(), 0.1, 12, Shoulder(12.0, 20.0, kMetric),
                     kMetric);
    EXPECT_TRUE(own.HasOwnShoulderDefinition());
    // The start still differs, but a shoulder with the upper diameter counts as part of the
    // cutter.
    const qvBarrelMill sameDiameter(10, 20, Holder(), 30.0, 18.0, Arbor(), 0.1, 12,
                                    Shoulder(10.0, 20.0, kMetric), kMetric);
    EXPECT_FALSE(sameDiameter.HasOwnShoulderDefinition());

    own.SetUnits(qvUnitsFactory::INCH);
    EXPECT_NEAR(own.GetUpperRadius(), 5.0 / kInch, 1e-12);
    EXPECT_NEAR(own.GetMaximumRadius(), 10.0 / kInch, 1e-12);
    EXPECT_NEAR(own.GetProfileRadius(), 12.0 / kInch, 1e-12);
    EXPECT_NEAR(own.GetCornerRadius(), 0.1 / kInch, 1e-12);
    EXPECT_NEAR(own.GetBarrelFluteLength(), 18.0 / kInch, 1e-12);
    EXPECT_NEAR(own.GetUpperPartLength(), 12.0 / kInch, 1e-12);
    EXPECT_NEAR(own.GetShoulderDefinition().GetShoulderDiameter(), 12.0 / kInch, 1e-12);
    // The scaled corner radius is about 0.0039, still large enough to count as a corner.
    EXPECT_TRUE(own.HasCornerRadius());

    // A radius of 1e-6 is accepted by the constructor but treated as no corner at all.
    const qvBarrelMill sharp(10, 20, Holder(), 30.0, 18.0, Arbor(), 1e-6, 12, kMetric);
    EXPECT_FALSE(sharp.HasCornerRadius());
}

} // namespace test_tools_shapes
