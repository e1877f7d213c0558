/*
 * Checks the constructors, defaults, copying, unit changes and visitor dispatch of the drilling
 * tools. Small helpers fix most constructor arguments and leave open just those a check depends
 * on, so the limits can be listed in one table. A rejected tool throws an exception whose own code
 * names the failed construction, while the first entry of its stack holds the cause. Copies and
 * assignments skip these checks, and the setters store their values before checking them, so an
 * object can hold values its constructor would refuse.
 */
#include "foundation/misc/qvcadcamException.h"
#include "foundation/misc/qvException.h"
#include "foundation/tools/qvDrillTools.h"
#include "foundation/tools/qvToolVisitor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace test_tools_drills
{

using namespace cadcam;
using measures::qvUnitsFactory;

namespace
{

const qvUnitsFactory::Units kMetric = qvUnitsFactory::METRIC;
typedef qvTypedRevolvedTool::qvShoulderDefinitionExtender Shoulder;

qvHolderDefinition<double> Holder()
{
    return qvHolderDefinition<double>(0.0, 0.0, kMetric);
}

qvArborDefinition<double> Arbor()
{
    return qvArborDefinition<double>(1.0, 0.5, kMetric);
}

// One row of the limit table. outer is the code of the exception itself and inner the code of the
// first entry in its stack; with outer 0 the tool must be accepted and inner is not read.
struct Case
{
    const char* name;
    std::function<void()> make;
    uint32_t outer; // 0: accepted
    uint32_t inner;
};

// Diameter 8, tip 118: the tip cone is about 2.4034 high.
void Drill(double shoulderLength, double tipAngle)
{
    // The tool is a temporary that is destroyed at once, as only the success or failure of its
    // construction matters. The flute length is fixed at 2, so a shoulder of 1.5 is too short for
    // it.
    qvDrill(8.0, Holder(), shoulderLength, 2.0, Arbor(), tipAngle, Shoulder(8.0, 2.0, kMetric),
            kMetric);
}

void Spot(double tipAngle)
{
    qvSpotDrill(1.0, Holder(), 1.5, 1.0, Arbor(), tipAngle, Shoulder(1.0, 1.0, kMetric), kMetric);
}

void Ctr(double tipAngle, double shoulderAngle)
{
    qvCtrDrill(1.0, Holder(), 1.5, 1.0, Arbor(), tipAngle, shoulderAngle,
               Shoulder(1.0, 1.0, kMetric), kMetric);
}

// The shoulder definition gets the same diameter as the tool, so a row can change the diameter
// without causing a mismatch between them.
void Sink(double diameter, double cornerRadius, int32_t type, double tipAngle)
{
    qvCSink(diameter, Holder(), 10.0, 1.0, Arbor(), cornerRadius, type, tipAngle,
            Shoulder(diameter, 1.0, kMetric), kMetric);
}

// Both taps take the same arguments, so one template serves them and the table can show that they
// differ in their outer code, 2119 for left and 2120 for right. The 7 is the tap parameter, which
// no row varies.
template <class Tap> void MakeTap(double shoulderLength, int32_t type, double tipAngle)
{
    Tap(2.0, Holder(), shoulderLength, 1.0, Arbor(), 0.3, type, tipAngle, 7,
        Shoulder(2.0, 1.0, kMetric), kMetric);
}

void Bore(double cornerRadius, double taperAngle, int32_t type)
{
    qvBoreBar(1.0, Holder(), 1.5, 1.0, Arbor(), cornerRadius, taperAngle, type,
              Shoulder(1.0, 1.0, kMetric), kMetric);
}

// Limits are tested in pairs, one value that still passes and one just beyond it. For the drill,
// shoulders of 2.41 and 2.4 lie on either side of the cone height of 2.4034. A flat tip of 180
// degrees has no cone, so 2.4 is enough there. A shoulder of 1.5 is below both the flute length
// and the cone, and the code shows that the flute is checked first. For the spot drill, a tip of 1
// degree is within range but gives a cone of about 57, far above the shoulder of 1.5.
TEST(DrillToolsTest, ChecksAtAndPastTheirLimits)
{
    const std::vector<Case> cases = {
        {"drill shoulder above tip cone", [] { Drill(2.41, 118.0); }, 0, 0},
        {"drill shoulder below tip cone", [] { Drill(2.4, 118.0); }, 2115, 2112},
        {"drill flat tip", [] { Drill(2.4, 180.0); }, 0, 0},
        {"drill tip past flat", [] { Drill(2.41, 180.5); }, 2115, 2228},
        {"drill zero tip", [] { Drill(2.41, 0.0); }, 2115, 2228},
        {"drill flute past shoulder", [] { Drill(1.5, 118.0); }, 2158, 2103},
        {"spot drill tip 1", [] { Spot(1.0); }, 2118, 2112},
        {"spot drill tip 0.5", [] { Spot(0.5); }, 2118, 2113},
        {"spot drill tip 180", [] { Spot(180.0); }, 0, 0},
        {"spot drill tip 180.5", [] { Spot(180.5); }, 2118, 2113},
        {"centre drill", [] { Ctr(90.0, 60.0); }, 0, 0},
        {"centre drill shoulder angle 0", [] { Ctr(90.0, 0.0); }, 2111, 2114},
        {"centre drill shoulder angle 180.5", [] { Ctr(90.0, 180.5); }, 2111, 2114},
        {"centre drill shoulder angle 180", [] { Ctr(90.0, 180.0); }, 0, 0},
        {"centre drill tip 0.5", [] { Ctr(0.5, 60.0); }, 2111, 2113},
        {"countersink", [] { Sink(2.0, 1.0, 1, 90.0); }, 0, 0},
        {"countersink radius past half diameter", [] { Sink(2.0, 1.001, 1, 90.0); }, 2132, 2117},
        // The diameter check sees the radius as given, even when type 2 drops it.
        {"countersink type 2 large radius", [] { Sink(2.0, 1.001, 2, 90.0); }, 2132, 2117},
        {"countersink unknown type", [] { Sink(2.0, 0.5, 3, 90.0); }, 2132, 2109},
        {"countersink tip 0.5", [] { Sink(2.0, 0.5, 1, 0.5); }, 2132, 2113},
        {"countersink tip cone", [] { Sink(2.0, 0.5, 1, 5.0); }, 2132, 2112},
        {"left tap", [] { MakeTap<qvTapLH>(1.5, 1, 120.0); }, 0, 0},
        {"left tap unknown type", [] { MakeTap<qvTapLH>(1.5, -1, 120.0); }, 2119, 2109},
        {"left tap tip cone", [] { MakeTap<qvTapLH>(1.5, 1, 10.0); }, 2119, 2112},
        {"right tap", [] { MakeTap<qvTapRH>(1.5, 0, 120.0); }, 0, 0},
        {"right tap tip 180.5", [] { MakeTap<qvTapRH>(1.5, 1, 180.5); }, 2120, 2113},
        {"bore bar negative radius", [] { Bore(-3.0, 10.0, 1); }, 0, 0},
        {"bore bar taper 0.1", [] { Bore(0.2, 0.1, 1); }, 0, 0},
        {"bore bar taper 0.09", [] { Bore(0.2, 0.09, 1); }, 2131, 2122},
        {"bore bar taper 89", [] { Bore(0.2, 89.0, 1); }, 0, 0},
        {"bore bar taper 89.01", [] { Bore(0.2, 89.01, 1); }, 2131, 2122},
        {"bore bar unknown type", [] { Bore(0.2, 10.0, 5); }, 2131, 2109},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.outer == 0)
        {
            EXPECT_NO_THROW(c.make());
            // Accepted rows end here, as there is no exception to inspect.
            continue;
        }
        try
        {
            c.make();
            // Reached only if the constructor did not throw; without this line a missing check
            // would go unnoticed.
            ADD_FAILURE() << "accepted";
        }
        catch (const misc::qvException& error)
        {
            EXPECT_EQ(error.GetErrorCode(), c.outer);
            // Guards the index below. A failed ASSERT leaves the whole test, so the remaining rows
            // are then not run.
            ASSERT_FALSE(error.GetExceptionStack().empty());
            EXPECT_EQ(error.GetExceptionStack()[0].first, c.inner);
        }
    }
}

// The outer message names the class that could not be built, and the stack entry gives the reason.
// Both are compared word for word, so a change of wording must be made here too.
TEST(DrillToolsTest, ErrorTextsAreExact)
{
    try
    {
        Ctr(90.0, 0.0);
        // FAIL returns from the test, so the second half runs only if the first constructor threw.
        FAIL();
    }
    catch (const misc::qvException& error)
    {
        EXPECT_EQ(error.GetErrorMessage(), "Couldn't construct a qvCtrDrill object.");
        EXPECT_EQ(error.GetExceptionStack()[0].second, "Shoulder angle must be >=1 and <=180.");
    }
    try
    {
        Drill(2.4, 118.0);
        FAIL();
    }
    catch (const misc::qvException& error)
    {
        EXPECT_EQ(error.GetErrorMessage(), "Couldn't construct a qvDrill object.");
        EXPECT_EQ(error.GetExceptionStack()[0].second,
                  "Tip and shoulder does not intersect each other.");
    }
}

// Default tools may sit right at a limit or outside what the full constructor accepts: the bore
// bar has the smallest allowed taper of 0.1, and the spot drill's tip angle of 1 would be refused.
TEST(DrillToolsTest, DefaultsAreStored)
{
    const qvDrill drill;
    EXPECT_DOUBLE_EQ(drill.GetDiameter(), 8.0);
    EXPECT_DOUBLE_EQ(drill.GetFluteLength(), 50.0);
    EXPECT_DOUBLE_EQ(drill.GetShoulderLength(), 80.0);
    EXPECT_DOUBLE_EQ(drill.GetTipAngle(), 118.0);
    EXPECT_DOUBLE_EQ(drill.GetShoulderAndArborHeight(), 90.0);

    const qvReamer reamer;
    EXPECT_DOUBLE_EQ(reamer.GetDiameter(), 0.2);
    EXPECT_DOUBLE_EQ(reamer.GetShoulderLength(), 1.6);
    EXPECT_DOUBLE_EQ(reamer.GetShoulderAndArborHeight(), 2.0);

    const qvCtrDrill ctr;
    EXPECT_DOUBLE_EQ(ctr.GetShoulderAngle(), 1.0);
    const qvBoreBar bore;
    EXPECT_DOUBLE_EQ(bore.GetTaperAngle(), 0.1);
    EXPECT_EQ(bore.GetCornerRadiusType(), 1);
    const qvTapRH tap;
    EXPECT_EQ(tap.GetTapParameter(), 0);
    EXPECT_EQ(tap.GetCornerRadiusType(), 1);
    const qvCntrBore cntr;
    EXPECT_DOUBLE_EQ(cntr.GetShoulderAndArborHeight(), 2.0);
}

TEST(DrillToolsTest, CornerRadiusTypesResolve)
{
    // Type 2 discards the radius: 0.5 goes in and 0 is stored, while the type itself stays 2.
    const qvCSink dropped(2.0, Holder(), 10.0, 1.0, Arbor(), 0.5, 2, 90.0,
                          Shoulder(2.0, 1.0, kMetric), kMetric);
    EXPECT_DOUBLE_EQ(dropped.GetCornerRadius(), 0.0);
    EXPECT_EQ(dropped.GetCornerRadiusType(), 2);

    // A radius as small as 1e-7 counts as none, so the requested type 1 turns into 0.
    const qvCSink vanishing(2.0, Holder(), 10.0, 1.0, Arbor(), 1e-7, 1, 90.0,
                            Shoulder(2.0, 1.0, kMetric), kMetric);
    EXPECT_EQ(vanishing.GetCornerRadiusType(), 0);

    // A negative radius is kept as given on a bore bar and does not change the type, so code that
    // reads it cannot assume a value of zero or more.
    const qvBoreBar negative(1.0, Holder(), 1.5, 1.0, Arbor(), -3.0, 10.0, 1,
                             Shoulder(1.0, 1.0, kMetric), kMetric);
    EXPECT_DOUBLE_EQ(negative.GetCornerRadius(), -3.0);
    EXPECT_EQ(negative.GetCornerRadiusType(), 1);
}

// The copy must carry the tap parameter along with the shared tool data. A unit change divides
// lengths by 25.4, including the length inside the shoulder definition, but leaves the angle and
// the tap parameter alone.
TEST(DrillToolsTest, TapSurvivesCopyAndScaling)
{
    qvTapLH tap(2.0, Holder(), 1.5, 1.0, Arbor(), 0.5, 1, 120.0, 42, Shoulder(2.0, 1.0, kMetric),
                kMetric);
    // Copied before the unit change, so the copy is compared with the original metric values.
    const qvTapLH copy(tap);
    EXPECT_EQ(copy.GetTapParameter(), 42);
    EXPECT_DOUBLE_EQ(copy.GetCornerRadius(), 0.5);

    tap.SetUnits(qvUnitsFactory::INCH);
    EXPECT_EQ(tap.GetTapParameter(), 42);
    EXPECT_DOUBLE_EQ(tap.GetTipAngle(), 120.0);
    EXPECT_DOUBLE_EQ(tap.GetCornerRadius(), 0.5 / 25.4);
    EXPECT_DOUBLE_EQ(tap.GetDiameter(), 2.0 / 25.4);
    EXPECT_DOUBLE_EQ(tap.GetShoulderDefinition().GetShoulderBaseLength(), 1.0 / 25.4);
}

// The corner radius is a length and must follow the units, while taper and tip angles must not.
// Both tools have a radius of their own to convert, so each is checked.
TEST(DrillToolsTest, ScalingLeavesAnglesAndScalesRadius)
{
    qvBoreBar bore(1.0, Holder(), 1.5, 1.0, Arbor(), 0.2, 10.0, 1, Shoulder(1.0, 1.0, kMetric),
                   kMetric);
    bore.SetUnits(qvUnitsFactory::INCH);
    EXPECT_DOUBLE_EQ(bore.GetCornerRadius(), 0.2 / 25.4);
    EXPECT_DOUBLE_EQ(bore.GetTaperAngle(), 10.0);

    qvCSink sink(2.0, Holder(), 10.0, 1.0, Arbor(), 0.5, 1, 90.0, Shoulder(2.0, 1.0, kMetric),
                 kMetric);
    sink.SetUnits(qvUnitsFactory::INCH);
    EXPECT_DOUBLE_EQ(sink.GetCornerRadius(), 0.5 / 25.4);
    EXPECT_DOUBLE_EQ(sink.GetTipAngle(), 90.0);
}

TEST(DrillToolsTest, CopyDoesNotRevalidate)
{
    qvSpotDrill spot;
    // The default tip angle of 1 would fail the tip cone check.
    const qvSpotDrill copy(spot);
    EXPECT_DOUBLE_EQ(copy.GetTipAngle(), 1.0);
    // This tool starts with a tip of 90 degrees, so the value of 1 read after the assignment can
    // only come from spot.
    qvSpotDrill assigned(1.0, Holder(), 1.5, 1.0, Arbor(), 90.0, Shoulder(1.0, 1.0, kMetric),
                         kMetric);
    // Assignment must not throw either, although the constructor refuses these same values with
    // code 2118.
    assigned = spot;
    EXPECT_DOUBLE_EQ(assigned.GetTipAngle(), 1.0);
}

// Records which entry of the visitor a tool calls.
class NameVisitor : public qvToolVisitor
{
public:
    // Stays empty until a visit happens, so a tool that calls no entry fails the comparison too.
    std::string m_name;
    void Visit(const qvWireTool&) override { m_name = "wire"; }
    void Visit(const qvLatheTool&) override { m_name = "lathe"; }
    void Visit(const qvGenericRevolvedTool&) override { m_name = "generic"; }
    void Visit(const qvConvexTipMill&) override { m_name = "convex"; }
    void Visit(const qvBarrelMill&) override { m_name = "barrel"; }
    void Visit(const qvTapRH&) override { m_name = "tapRH"; }
    void Visit(const qvTapLH&) override { m_name = "tapLH"; }
    void Visit(const qvTaperMill&) override { m_name = "taper"; }
    void Visit(const qvSpotDrill&) override { m_name = "spot"; }
    void Visit(const qvSpherMill&) override { m_name = "spher"; }
    void Visit(const qvSlotMill&) override { m_name = "slot"; }
    void Visit(const qvReamer&) override { m_name = "reamer"; }
    void Visit(const qvRadMill&) override { m_name = "rad"; }
    void Visit(const qvLolMill&) override { m_name = "lol"; }
    void Visit(const qvFaceMill&) override { m_name = "face"; }
    void Visit(const qvEndMill&) override { m_name = "end"; }
    void Visit(const qvDrill&) override { m_name = "drill"; }
    void Visit(const qvDoveMill&) override { m_name = "dove"; }
    void Visit(const qvCtrDrill&) override { m_name = "ctr"; }
    void Visit(const qvCSink&) override { m_name = "csink"; }
    void Visit(const qvCntrBore&) override { m_name = "cntrbore"; }
    void Visit(const qvChamferMill&) override { m_name = "chamfer"; }
    void Visit(const qvBullMill&) override { m_name = "bull"; }
    void Visit(const qvBoreBar&) override { m_name = "borebar"; }
    void Visit(const qvRevolvedTool&) override { m_name = "revolved"; }
};

// The tools are handled through base class pointers, so the call has to be dispatched by the real
// type. A tool without its own dispatch would reach a more general entry, such as the one for
// revolved tools, and give the wrong name.
TEST(DrillToolsTest, EachTypeVisitsItsOwnEntry)
{
    const qvDrill drill;
    const qvSpotDrill spot;
    const qvCtrDrill ctr;
    const qvCSink csink;
    const qvTapLH tapLH;
    const qvTapRH tapRH;
    const qvReamer reamer;
    const qvCntrBore cntr;
    const qvBoreBar bore;
    // The table holds addresses of the local tools above, which therefore must outlive it.
    const std::vector<std::pair<const qvTool*, std::string>> cases = {
        {&drill, "drill"},   {&spot, "spot"},     {&ctr, "ctr"},
        {&csink, "csink"},   {&tapLH, "tapLH"},   {&tapRH, "tapRH"},
        {&reamer, "reamer"}, {&cntr, "cntrbore"}, {&bore, "borebar"}};
    for (const auto& c : cases)
    {
        // A new visitor for each tool keeps a name left by the previous one from hiding a missing
        // call.
        NameVisitor visitor;
        c.first->AcceptVisitor(visitor);
        EXPECT_EQ(visitor.m_name, c.second);
    }
}

} // namespace

namespace
{

// A failed check still leaves the new value stored, as the setters store first.
TEST(DrillToolsTest, SetStoresBeforeChecking)
{
    qvDrill drill;
    // A tip angle of 200 is past the limit of 180, so the call throws, yet the drill holds 200
    // afterwards. Callers that catch the exception must set valid values again before using the
    // tool.
    EXPECT_THROW(drill.Set(8.0, 80.0, 200.0), qvcadcamException);
    EXPECT_DOUBLE_EQ(drill.GetTipAngle(), 200.0);

    qvTapRH tap;
    // Type 9 is unknown and causes the exception, but the tap parameter of 5 is stored as well, so
    // a failed call can change several fields.
    EXPECT_THROW(tap.Set(1.0, 1.5, 0.4, 9, 120.0, 5), qvcadcamException);
    EXPECT_EQ(tap.GetCornerRadiusType(), 9);
    EXPECT_EQ(tap.GetTapParameter(), 5);
    // A valid call afterwards succeeds, so the earlier failure leaves the tap usable once its
    // values are replaced.
    EXPECT_NO_THROW(tap.Set(1.0, 1.5, 0.4, 1, 120.0, 6));
    EXPECT_EQ(tap.GetTapParameter(), 6);
}

} // namespace

} // namespace test_tools_drills
