/*
 * Builds milling tools with values on both sides of their limits and checks which are accepted,
 * which error codes come back and what a finished tool reports. Small helpers fix the holder,
 * arbor, shoulder and metric units, so a table row varies just the parameters under test. A row's
 * callable runs inside the parameterised test, CatchFrom turns the thrown error into a value, and
 * FirstCause reads the check behind it. The plain tests after the table cover defaults, corner
 * radius types, the lollipop neck, copying, unit conversion and visitor dispatch. The tests share
 * no mutable state, so their order does not matter.
 */
#include "foundation/misc/qvcadcamException.h"
#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/misc/qvException.h"
#include "foundation/tools/qvMills.h"
#include "foundation/tools/qvToolVisitor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace test_tools_mills
{

using namespace cadcam;
using measures::qvUnitsFactory;

namespace
{

const qvUnitsFactory::Units kMetric = qvUnitsFactory::METRIC;
// Millimetres per inch. Going from metric to inch divides a length by it, so the tests expect a
// radius of 2 to become 2 / 25.4.
constexpr double kInch = 25.4;

typedef std::vector<qvTPoint2d<double>> Points;
typedef qvTypedRevolvedTool::qvShoulderDefinitionExtender Shoulder;

qv2dPolyLine<double> MakePolyLine(const Points& points)
{
    qv2dPolyLine<double> polyline;
    for (const auto& p : points)
        polyline.AddPoint(qv2dPoint<double>(p.x, p.y));
    return polyline;
}

// As a revolved profile, x is the radius and y the position along the axis: this holder widens
// from radius 6 to 23 at its base and reaches radius 25 at height 30.
qvHolderDefinition<double> Holder()
{
    return qvHolderDefinition<double>(
        qvRevolvedSolidDefinition<double>(MakePolyLine({{6, 0}, {23, 0}, {25, 30}}), kMetric));
}

// firstX is the radius at the arbor's first point. The slot mill compares it with the tool radius,
// and the lollipop mill doubles it to get a neck diameter. The height stays 10 whatever firstX is.
qvArborDefinition<double> Arbor(double firstX = 3)
{
    return qvArborDefinition<double>(
        qvRevolvedSolidDefinition<double>(MakePolyLine({{firstX, 0}, {firstX + 1, 10}}), kMetric));
}

// Runs the action and returns what it threw; fails when nothing was thrown.
misc::qvException CatchFrom(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const misc::qvException& error)
    {
        // Returned by value, so the error outlives the handler. An exception of another type is
        // not caught here and reaches the test framework.
        return error;
    }
    ADD_FAILURE() << "nothing was thrown";
    // ADD_FAILURE records the failure but does not leave the function, so a placeholder error with
    // code 0 lets the caller finish.
    return misc::qvException(0, "", nullptr);
}

// Gives 0 for an empty history, which is how the table writes an error without a cause. The check
// must come first because front() on an empty container is undefined.
uint32_t FirstCause(const misc::qvException& error)
{
    return error.GetExceptionStack().empty() ? 0 : error.GetExceptionStack().front().first;
}

// The mill is a discarded temporary; what counts is whether its constructor throws. With the
// default diameter of 10 the corner radius may reach 5.
void Bull(double cornerRadius, double diameter = 10)
{
    qvBullMill(diameter, Holder(), 40, 20, Arbor(), cornerRadius, Shoulder(10, 20, kMetric),
               kMetric);
}

// A slot mill takes no shoulder. The corner radius is limited by half the flute length, and the
// arbor's first radius by what the corner leaves of the tool radius: for diameter 50 and corner 5
// that is 25 - 5 = 20.
void Slot(double diameter, double fluteLength, double cornerRadius, int32_t type, double arborX = 3)
{
    qvSlotMill(diameter, Holder(), fluteLength, Arbor(arborX), cornerRadius, type, kMetric);
}

// With the diameter fixed at 10, a tip radius below 5 is refused, and the flatness radius has to
// stay below 5 minus the corner radius.
void Convex(double cornerRadius, double tipRadius, double flatness)
{
    qvConvexTipMill(10, Holder(), 40, 20, Arbor(), cornerRadius, tipRadius, flatness,
                    Shoulder(10, 20, kMetric), kMetric);
}

void Face(double cornerRadius, double outside, double taper, int32_t type)
{
    qvFaceMill(10, Holder(), 40, 20, Arbor(), cornerRadius, outside, taper, type,
               Shoulder(10, 20, kMetric), kMetric);
}

// A shoulder diameter of 0 selects the constructor without a shoulder. The choice matters for the
// checks: a flute length of 4 is below the ball radius of 5 and is refused with a shoulder of 8,
// but accepted without one.
void Lol(double outside, double fluteLength = 10, double shoulderDiameter = 0)
{
    if (shoulderDiameter > 0)
        qvLolMill(10, Holder(), 40, fluteLength, Arbor(), outside,
                  Shoulder(shoulderDiameter, 20, kMetric), kMetric);
    else
        qvLolMill(10, Holder(), 40, fluteLength, Arbor(), outside, kMetric);
}

// One row of the table. The construction is wrapped in a callable so that its exception arises
// inside the running test and not while the table itself is being initialised.
struct ParameterCase
{
    const char* name;
    std::function<void()> build;
    uint32_t code;  // 0: accepted
    uint32_t cause; // first history entry, 0 for none
};

class MillParameters : public ::testing::TestWithParam<ParameterCase>
{
};

TEST_P(MillParameters, AcceptOrReportTheFailingCheck)
{
    const ParameterCase& c = GetParam();
    // Accepted rows must leave here, because CatchFrom reports a failure when nothing is thrown.
    if (c.code == 0)
    {
        EXPECT_NO_THROW(c.build()) << c.name;
        return;
    }
    const misc::qvException error = CatchFrom(c.build);
    // The outer code and the first cause are compared separately, so a mill that is refused for
    // the wrong reason still fails its row. A bull mill with too large a corner gives 2116 outside
    // and 2117 as the cause.
    EXPECT_EQ(error.GetErrorCode(), c.code) << c.name;
    EXPECT_EQ(FirstCause(error), c.cause) << c.name;
}

// Limits are probed in pairs: an excess of 0.0000005 is still accepted, while 0.01 is refused, so
// the comparisons carry a small tolerance. The convex flatness bound is strict: 10 / 2 - 1 = 4, so
// 3.99 passes and 4 does not. A slot mill of type 0 ignores the given radius in its result but
// still checks it, hence the refusal of 2.01 against half of flute length 4. A face mill of type 2
// accepts the radius that type 1 refuses with the same diameter and taper.
const ParameterCase kParameterCases[] = {
    {"bull radius at half diameter", [] { Bull(5.0000005); }, 0, 0},
    {"bull radius past half diameter", [] { Bull(5.01); }, 2116, 2117},
    {"bull radius slightly negative", [] { Bull(-0.0000005); }, 0, 0},
    {"bull radius negative", [] { Bull(-0.1); }, 2116, 2163},
    {"bull basic failure not rewrapped", [] { Bull(1, -1); }, 2158, 2105},
    {"slot full radius", [] { Slot(50, 4, 0, 2); }, 0, 0},
    {"slot unknown type", [] { Slot(50, 4, 0, 3); }, 2124, 2109},
    {"slot negative radius", [] { Slot(50, 4, -0.1, 1); }, 2124, 2163},
    {"slot radius at half flute", [] { Slot(50, 4, 2.0000005, 1); }, 0, 0},
    {"slot radius past half flute", [] { Slot(50, 4, 2.01, 1); }, 2124, 2125},
    {"slot arbor past tool radius", [] { Slot(50, 4, 0, 1, 26); }, 2124, 2140},
    {"slot arbor at rounded radius", [] { Slot(50, 10, 5, 1, 20.0000005); }, 0, 0},
    {"slot arbor past rounded radius", [] { Slot(50, 10, 5, 1, 20.01); }, 2124, 2140},
    {"slot type 0 still checks given radius", [] { Slot(50, 4, 2.01, 0); }, 2124, 2125},
    {"convex tip radius at half diameter", [] { Convex(1, 4.9999995, 0); }, 0, 0},
    {"convex tip radius too small", [] { Convex(1, 4.9, 0); }, 2421, 2422},
    {"convex flatness just inside", [] { Convex(1, 10, 3.99); }, 0, 0},
    {"convex flatness reaches corner", [] { Convex(1, 10, 4); }, 2421, 2234},
    {"convex flatness negative", [] { Convex(1, 10, -0.1); }, 2421, 2235},
    {"convex corner negative", [] { Convex(-0.1, 10, 0); }, 2421, 2163},
    {"face taper 90", [] { Face(0, 10, 90, 1); }, 0, 0},
    {"face taper at upper limit", [] { Face(0, 10, 90.000001, 1); }, 0, 0},
    {"face taper past upper limit", [] { Face(0, 10, 90.01, 1); }, 2133, 2122},
    {"face taper at lower limit", [] { Face(0, 10, 0.1, 1); }, 0, 0},
    {"face taper below lower limit", [] { Face(0, 10, 0.09, 1); }, 2133, 2122},
    {"face unknown type", [] { Face(0, 10, 45, 5); }, 2133, 2109},
    {"face corner outside the taper", [] { Face(1, 10, 45, 1); }, 2133, 2123},
    {"face wider outside diameter", [] { Face(1, 12, 45, 1); }, 0, 0},
    {"face full type drops radius", [] { Face(1, 10, 45, 2); }, 0, 0},
    {"face corner above shoulder", [] { Face(45, 200, 0.1, 1); }, 2133, 2123},
    {"lol outside at diameter", [] { Lol(10.0000005); }, 0, 0},
    {"lol outside above diameter", [] { Lol(11); }, 2188, 0},
    {"lol outside zero", [] { Lol(1e-7, 10, 8); }, 2155, 0},
    {"lol outside above shaft", [] { Lol(9, 10, 8); }, 2240, 0},
    {"lol flute below ball radius", [] { Lol(6, 4, 8); }, 2241, 0},
    {"lol short flute without own shoulder", [] { Lol(6, 4); }, 0, 0},
};

// ValuesIn turns the rows into separate tests, so a new row needs no further registration. The
// generated test names end in an index, which is why the assertions also print the row's own name.
INSTANTIATE_TEST_SUITE_P(Table, MillParameters, ::testing::ValuesIn(kParameterCases));

TEST(MillTools, TextsOfTheMillErrors)
{
    const misc::qvException bull = CatchFrom([] { Bull(5.01); });
    EXPECT_EQ(bull.GetErrorMessage(), "Couldn't construct a qvBullMill object.");
    EXPECT_EQ(bull.GetExceptionStack().front().second,
              "Diameter must be at least twice of the corner radius length.");
    // An outside diameter of 11 on a ball of 10 carries just this general text and no cause, so
    // callers have to tell it apart by its code, 2188 in the table.
    EXPECT_EQ(CatchFrom([] { Lol(11); }).GetErrorMessage(), "Unknown error.");
    EXPECT_EQ(CatchFrom([] { Convex(1, 10, 4); }).GetExceptionStack().front().second,
              "Tool radius minus corner radius must be greater than flatness radius for convex "
              "tip mill tool");
}

TEST(MillTools, DefaultsHoldTheirValues)
{
    const qvEndMill end;
    EXPECT_DOUBLE_EQ(end.GetFluteLength(), 20);
    EXPECT_DOUBLE_EQ(end.GetShoulderLength(), 40);
    EXPECT_DOUBLE_EQ(end.GetShoulderAndArborHeight(), 50);
    EXPECT_DOUBLE_EQ(qvSpherMill().GetFluteLength(), 25);
    EXPECT_DOUBLE_EQ(qvBullMill().GetCornerRadius(), 2);
    const qvRadMill rad;
    EXPECT_DOUBLE_EQ(rad.GetDiameter(), 1);
    EXPECT_DOUBLE_EQ(rad.GetShoulderLength(), 1.5);
    const qvSlotMill slot;
    EXPECT_DOUBLE_EQ(slot.GetDiameter(), 50);
    EXPECT_EQ(slot.GetCornerRadiusType(), 0);
    EXPECT_DOUBLE_EQ(slot.GetShoulderAndArborHeight(), 54);
    const qvConvexTipMill convex;
    EXPECT_DOUBLE_EQ(convex.GetConvexTipRadius(), 10);
    EXPECT_TRUE(convex.HasCornerRadius());
    // The face mill default is stored unchecked, type included.
    const qvFaceMill face;
    EXPECT_DOUBLE_EQ(face.GetTaperAngle(), 0.1);
    EXPECT_EQ(face.GetCornerRadiusType(), 1);
    const qvLolMill lol;
    EXPECT_DOUBLE_EQ(lol.GetOutsideDiameter(), 6);
    // The default shoulder has the diameter of the neck, 6, and therefore does not count as the
    // tool's own.
    EXPECT_DOUBLE_EQ(lol.GetShoulderDefinition().GetShoulderDiameter(), 6);
    EXPECT_FALSE(lol.HasOwnShoulderDefinition());
}

// The type given to a constructor decides which radius is stored, and the stored type can differ
// from the one given. A slot mill of type 2 derives its radius from the flute, 4 / 2 = 2, and type
// 0 drops the given 1 to 0. Type 1 with radius 0 is stored as type 0.
TEST(MillTools, CornerRadiusTypesResolve)
{
    const qvSlotMill full(50, Holder(), 4, Arbor(), 0, 2, kMetric);
    EXPECT_DOUBLE_EQ(full.GetCornerRadius(), 2);
    EXPECT_EQ(full.GetCornerRadiusType(), 2);
    const qvSlotMill none(50, Holder(), 4, Arbor(), 1, 0, kMetric);
    EXPECT_DOUBLE_EQ(none.GetCornerRadius(), 0);
    const qvSlotMill zero(50, Holder(), 4, Arbor(), 0, 1, kMetric);
    EXPECT_EQ(zero.GetCornerRadiusType(), 0);
    // The slot mill constructor has no separate shoulder length, so the flute length of 4 serves
    // as one.
    EXPECT_DOUBLE_EQ(zero.GetShoulderLength(), 4);

    const Shoulder shoulder(10, 20, kMetric);
    const qvFaceMill faceFull(10, Holder(), 40, 20, Arbor(), 1, 10, 45, 2, shoulder, kMetric);
    // Type 2 means radius 0 for a face mill, unlike the slot mill, where it means half the flute
    // length. The type itself is kept.
    EXPECT_DOUBLE_EQ(faceFull.GetCornerRadius(), 0);
    EXPECT_EQ(faceFull.GetCornerRadiusType(), 2);
    const qvFaceMill faceZero(10, Holder(), 40, 20, Arbor(), 0, 10, 45, 1, shoulder, kMetric);
    EXPECT_EQ(faceZero.GetCornerRadiusType(), 0);
}

// A mesh has no revolved profile to read a first radius from, so the arbor check has to let this
// kind pass instead of failing on it.
TEST(MillTools, SlotMillAcceptsNonRevolvedArbor)
{
    const qvMeshSolidDefinition<double> mesh(kMetric);
    EXPECT_NO_THROW(qvSlotMill(50, Holder(), 4, qvArborDefinition<double>(mesh), 0, 1, kMetric));
}

TEST(MillTools, LollipopNeckComesFromTheArbor)
{
    const qvLolMill lol(10, Holder(), 40, 10, Arbor(2.5), kMetric);
    // The neck is twice the arbor's first radius: 2 * 2.5 = 5.
    EXPECT_DOUBLE_EQ(lol.GetOutsideDiameter(), 5);
    EXPECT_DOUBLE_EQ(lol.GetShoulderDefinition().GetShoulderDiameter(), 5);
    EXPECT_DOUBLE_EQ(lol.GetShoulderDefinition().GetShoulderBaseLength(), 10);

    qvLolMill::ArborFirstDiameterGetter getter;
    const qvExtrudedSolidDefinition<double> extruded(kMetric);
    // An extruded solid has no such radius, so the getter stays at 0. Passing that on to Set gives
    // the same code, 2155, as an outside diameter of practically zero in the table.
    getter.Visit(extruded);
    EXPECT_DOUBLE_EQ(getter.GetDiameter(), 0);
    qvLolMill mill;
    EXPECT_EQ(CatchFrom([&] { mill.Set(10, getter.GetDiameter()); }).GetErrorCode(), 2155u);
}

TEST(MillTools, LollipopShoulderIsMeasuredAgainstTheNeck)
{
    // The shoulder matches the ball diameter but not the neck.
    const qvLolMill lol(10, Holder(), 40, 10, Arbor(), 6, Shoulder(10, 10, kMetric), kMetric);
    EXPECT_TRUE(lol.HasOwnShoulderDefinition());
    // The diameter equals the neck's 6, so the shoulder is not the tool's own, even though its
    // length of 20 differs from the flute length of 10.
    const qvLolMill same(10, Holder(), 40, 10, Arbor(), 6, Shoulder(6, 20, kMetric), kMetric);
    EXPECT_FALSE(same.HasOwnShoulderDefinition());
}

// Set stores its values before checking them, so a refused call leaves them in the object. Copying
// must carry such values over as they are; a copy that checked again would throw here.
TEST(MillTools, CopiesKeepOwnFieldsWithoutChecks)
{
    qvBullMill bull;
    EXPECT_ANY_THROW(bull.Set(10, 6));
    const qvBullMill bullCopy(bull);
    EXPECT_DOUBLE_EQ(bullCopy.GetCornerRadius(), 6);

    qvConvexTipMill convex;
    // The tip radius of 2 is below half the diameter, 5, so Set throws. The assignment below
    // covers operator= where the other tools use the copy constructor.
    EXPECT_ANY_THROW(convex.Set(10, 1, 2, 3));
    qvConvexTipMill convexCopy;
    convexCopy = convex;
    EXPECT_DOUBLE_EQ(convexCopy.GetCornerRadius(), 1);
    EXPECT_DOUBLE_EQ(convexCopy.GetConvexTipRadius(), 2);
    EXPECT_DOUBLE_EQ(convexCopy.GetFlatnessRadius(), 3);

    qvFaceMill face;
    // The taper angle of 95 lies past the upper limit of 90.
    EXPECT_ANY_THROW(face.Set(1, 1.5, 3, 7, 95, 1));
    const qvFaceMill faceCopy(face);
    EXPECT_DOUBLE_EQ(faceCopy.GetCornerRadius(), 3);
    EXPECT_DOUBLE_EQ(faceCopy.GetOutsideDiameter(), 7);
    EXPECT_DOUBLE_EQ(faceCopy.GetTaperAngle(), 95);

    qvLolMill lol;
    EXPECT_ANY_THROW(lol.Set(10, 12));
    const qvLolMill lolCopy(lol);
    EXPECT_DOUBLE_EQ(lolCopy.GetOutsideDiameter(), 12);

    const qvSlotMill slot(50, Holder(), 4, Arbor(), 1.5, 1, kMetric);
    const qvSlotMill slotCopy(slot);
    EXPECT_DOUBLE_EQ(slotCopy.GetCornerRadius(), 1.5);
    EXPECT_EQ(slotCopy.GetCornerRadiusType(), 1);
}

// Radii, diameters and the shoulder are divided by 25.4, while the taper angle and the corner
// radius type are not lengths and must keep their values.
TEST(MillTools, InchScalingDividesOwnLengthsOnly)
{
    const Shoulder shoulder(10, 20, kMetric);
    qvFaceMill face(10, Holder(), 40, 20, Arbor(), 1, 12, 45, 1, shoulder, kMetric);
    face.SetUnits(qvUnitsFactory::INCH);
    EXPECT_DOUBLE_EQ(face.GetCornerRadius(), 1 / kInch);
    EXPECT_DOUBLE_EQ(face.GetOutsideDiameter(), 12 / kInch);
    EXPECT_DOUBLE_EQ(face.GetTaperAngle(), 45);
    EXPECT_EQ(face.GetCornerRadiusType(), 1);
    EXPECT_DOUBLE_EQ(face.GetDiameter(), 10 / kInch);
    EXPECT_DOUBLE_EQ(face.GetShoulderDefinition().GetShoulderBaseLength(), 20 / kInch);

    qvConvexTipMill convex(10, Holder(), 40, 20, Arbor(), 1, 10, 2, shoulder, kMetric);
    convex.SetUnits(qvUnitsFactory::INCH);
    EXPECT_DOUBLE_EQ(convex.GetCornerRadius(), 1 / kInch);
    EXPECT_DOUBLE_EQ(convex.GetConvexTipRadius(), 10 / kInch);
    EXPECT_DOUBLE_EQ(convex.GetFlatnessRadius(), 2 / kInch);

    qvBullMill bull;
    bull.SetUnits(qvUnitsFactory::INCH);
    EXPECT_DOUBLE_EQ(bull.GetCornerRadius(), 2 / kInch);
    qvRadMill rad(1, Holder(), 1.5, 1, Arbor(), 0.25, Shoulder(1, 1, kMetric), kMetric);
    rad.SetUnits(qvUnitsFactory::INCH);
    EXPECT_DOUBLE_EQ(rad.GetCornerRadius(), 0.25 / kInch);
    qvSlotMill slot(50, Holder(), 4, Arbor(), 0, 2, kMetric);
    slot.SetUnits(qvUnitsFactory::INCH);
    // The radius derived from the flute, 2, is converted like a given one, and the type stays 2.
    EXPECT_DOUBLE_EQ(slot.GetCornerRadius(), 2 / kInch);
    EXPECT_EQ(slot.GetCornerRadiusType(), 2);
    qvLolMill lol;
    lol.SetUnits(qvUnitsFactory::INCH);
    EXPECT_DOUBLE_EQ(lol.GetOutsideDiameter(), 6 / kInch);
}

// Records the name of the operation a tool chose.
class NamingVisitor : public qvToolVisitor
{
public:
    // Stays empty until an overload runs, so a tool that calls no Visit fails the comparison too.
    std::string name;
    void Visit(const qvWireTool&) override { name = "wire"; }
    void Visit(const qvLatheTool&) override { name = "lathe"; }
    void Visit(const qvGenericRevolvedTool&) override { name = "generic"; }
    void Visit(const qvConvexTipMill&) override { name = "convex"; }
    void Visit(const qvBarrelMill&) override { name = "barrel"; }
    void Visit(const qvTapRH&) override { name = "taprh"; }
    void Visit(const qvTapLH&) override { name = "taplh"; }
    void Visit(const qvTaperMill&) override { name = "taper"; }
    void Visit(const qvSpotDrill&) override { name = "spot"; }
    void Visit(const qvSpherMill&) override { name = "spher"; }
    void Visit(const qvSlotMill&) override { name = "slot"; }
    void Visit(const qvReamer&) override { name = "reamer"; }
    void Visit(const qvRadMill&) override { name = "rad"; }
    void Visit(const qvLolMill&) override { name = "lol"; }
    void Visit(const qvFaceMill&) override { name = "face"; }
    void Visit(const qvEndMill&) override { name = "end"; }
    void Visit(const qvDrill&) override { name = "drill"; }
    void Visit(const qvDoveMill&) override { name = "dove"; }
    void Visit(const qvCtrDrill&) override { name = "ctr"; }
    void Visit(const qvCSink&) override { name = "csink"; }
    void Visit(const qvCntrBore&) override { name = "cntrbore"; }
    void Visit(const qvChamferMill&) override { name = "chamfer"; }
    void Visit(const qvBullMill&) override { name = "bull"; }
    void Visit(const qvBoreBar&) override { name = "borebar"; }
    void Visit(const qvRevolvedTool&) override { name = "revolved"; }
};

TEST(MillTools, EachTypeChoosesItsOwnVisit)
{
    const qvEndMill end;
    const qvSpherMill spher;
    const qvBullMill bull;
    const qvRadMill rad;
    const qvSlotMill slot;
    const qvConvexTipMill convex;
    const qvFaceMill face;
    const qvLolMill lol;
    // The tools are reached through base pointers, so the virtual AcceptVisitor has to find the
    // concrete type. The pointers refer to the locals above, which outlive the list.
    const std::vector<std::pair<const qvTool*, std::string>> cases = {
        {&end, "end"},   {&spher, "spher"},   {&bull, "bull"}, {&rad, "rad"},
        {&slot, "slot"}, {&convex, "convex"}, {&face, "face"}, {&lol, "lol"}};
    for (const auto& c : cases)
    {
        // A fresh visitor per tool keeps a name left by the previous one from hiding a missing
        // call.
        NamingVisitor visitor;
        c.first->AcceptVisitor(visitor);
        EXPECT_EQ(visitor.name, c.second);
    }
}

} // namespace

} // namespace test_tools_mills
