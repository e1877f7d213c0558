/*
 * Exercises a machine definition and its axes through their public interface: default values,
 * validation, unit conversion and copying. Cases describe axes as AxisSpec values, MakeAxis turns
 * each into a translation or rotation with fixed geometry, and the test adds the result to a new
 * qvGenericMachDef. ValidationCode turns the outcome of Validate into a number, so one table can
 * hold both passing and failing machines. The numbers expected by the scaling test follow from the
 * geometry in MakeAxis and must change with it.
 */
#include "post/kernel/qvGenericMachDef.h"
#include "post/library/qvPostException.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace test_generic_machine_model
{

namespace
{

typedef cadcam::qvTPoint3d<double> Point;
typedef qvGenericMachDef::AxisPointer AxisPointer;

static_assert(std::has_virtual_destructor<GenericAxis>::value,
              "axes are destroyed through their base");

// Which axis a case adds: a translation or rotation of an order.
struct AxisSpec
{
    const char* name;
    GenericAxis::AxisType type;
    // A plain int, so that a case can also hold a value such as 5 that fits no slot; 0, 1 and 2
    // are the first, second and third axis of a kind.
    int order;
};

// Rotations turn about z through (1, 2, 3) within -90 to 90, translations run along x from -10 to
// 10, whatever the name or order. Validation cases therefore differ only in name, kind, order and
// count.
AxisPointer MakeAxis(const AxisSpec& spec)
{
    const GenericAxis::AxisOrder order = static_cast<GenericAxis::AxisOrder>(spec.order);
    if (spec.type == GenericAxis::ROTATION)
        return AxisPointer(new RotationAxis(Point(0, 0, 1), Point(1, 2, 3), -90, 90, spec.name,
                                            GenericAxis::TABLE, order));
    return AxisPointer(
        new TranslationAxis(Point(1, 0, 0), -10, 10, spec.name, GenericAxis::HEAD, order));
}

const AxisSpec kX = {"X", GenericAxis::TRANSLATION, 0};
const AxisSpec kY = {"Y", GenericAxis::TRANSLATION, 1};
const AxisSpec kZ = {"Z", GenericAxis::TRANSLATION, 2};
const AxisSpec kA = {"A", GenericAxis::ROTATION, 0};
const AxisSpec kB = {"B", GenericAxis::ROTATION, 1};
const AxisSpec kC = {"C", GenericAxis::ROTATION, 2};

// The code Validate throws, 0 when it passes.
uint32_t ValidationCode(const qvGenericMachDef& definition)
{
    // Only qvPostException becomes a code; an exception of an unrelated type leaves this function
    // and fails the calling test.
    try
    {
        definition.Validate();
        return 0;
    }
    catch (const post::qvPostException& e)
    {
        return e.GetErrorCode();
    }
}

} // namespace

TEST(GenericMachDef, DefaultsAreMetricWithoutAxesAndModeNotSet)
{
    const qvGenericMachDef d;
    EXPECT_EQ(d.GetUnits(), measures::qvUnitsFactory::METRIC);
    EXPECT_EQ(d.GetSpindle().x, 0.0);
    EXPECT_EQ(d.GetSpindle().y, 0.0);
    EXPECT_EQ(d.GetSpindle().z, 1.0);
    EXPECT_EQ(d.GetDetectionMode(), qvGenericMachDef::NOT_SET);
    EXPECT_EQ(d.GetVersion(), 0.0f);
    EXPECT_EQ(d.GetFeedRate(), 0.0);
    EXPECT_EQ(d.GetRapidRate(), 0.0);
    EXPECT_EQ(d.GetToolChangeTime(), 0.0);
    EXPECT_FALSE(d.IsMachineDynamicsPresent());
    EXPECT_FALSE(d.IsPostDefinitionPresent());
    EXPECT_TRUE(d.GetAxis().empty());
    EXPECT_TRUE(d.GetAxisNames().empty());
    EXPECT_TRUE(d.GetSpindlesDir().empty());
    EXPECT_EQ(ValidationCode(d), 5065u);
}

TEST(GenericMachDef, AxisKindsAreTheirTypeField)
{
    const AxisPointer t = MakeAxis(kX);
    const AxisPointer r = MakeAxis(kA);
    EXPECT_EQ(t->GetAxisType(), GenericAxis::TRANSLATION);
    EXPECT_EQ(r->GetAxisType(), GenericAxis::ROTATION);
    // The cast is unchecked; it holds because MakeAxis builds a RotationAxis for each ROTATION
    // spec.
    const RotationAxis& rotation = static_cast<const RotationAxis&>(*r);
    EXPECT_EQ(rotation.GetBasePoint().y, 2.0);
    // A copy of a rotation keeps its base point.
    const RotationAxis copy(rotation);
    EXPECT_EQ(copy.GetBasePoint().z, 3.0);
    EXPECT_EQ(copy.GetAxisName(), "A");
    // Directions are kept as given, not normalised.
    TranslationAxis axis(Point(3, 4, 0), 0, 1, "U", GenericAxis::HEAD, GenericAxis::FIRST);
    // Sending the direction back through the setter covers both ways in. Its length is 5, so a
    // normalising constructor or setter would give (0.6, 0.8, 0) here.
    axis.SetDirection(axis.GetDirection());
    EXPECT_EQ(axis.GetDirection().x, 3.0);
    EXPECT_EQ(axis.GetDirection().y, 4.0);
}

// A case that breaks two rules shows which check runs first: seven axes with X twice give the
// count code 5065, not the name code 5004. The other codes are 5036 for two axes of one kind and
// order, 5037 for a missing translation and 5066 for a gap in the rotations, such as A and C
// without B.
TEST(GenericMachDef, ValidateChecksCountNamesSlotsTranslationsThenRotations)
{
    const struct
    {
        const char* label;
        std::vector<AxisSpec> axes;
        uint32_t code;
    } cases[] = {
        {"three translations", {kX, kY, kZ}, 0},
        {"six axes", {kX, kY, kZ, kA, kB, kC}, 0},
        {"one first rotation", {kX, kY, kZ, kA}, 0},
        {"first and second rotation", {kX, kY, kZ, kA, kB}, 0},
        {"two axes", {kX, kY}, 5065},
        {"seven axes", {kX, kY, kZ, kA, kB, kC, {"D", GenericAxis::ROTATION, 0}}, 5065},
        // The count comes before everything else.
        {"seven axes with a duplicate name", {kX, kX, kY, kZ, kA, kB, kC}, 5065},
        {"names differing in case", {kX, {"x", GenericAxis::TRANSLATION, 1}, kZ}, 0},
        {"one name for two kinds", {kX, kY, kZ, {"X", GenericAxis::ROTATION, 0}}, 5004},
        // Names come before slots.
        {"duplicate name and slot", {kX, kY, {"Y", GenericAxis::TRANSLATION, 1}}, 5004},
        {"two second translations", {kX, kY, {"W", GenericAxis::TRANSLATION, 1}, kZ}, 5036},
        {"two first rotations", {kX, kY, kZ, kA, {"D", GenericAxis::ROTATION, 0}}, 5036},
        {"no third translation", {kX, kY, kA}, 5037},
        {"translation of an unknown order", {kX, kY, {"Z", GenericAxis::TRANSLATION, 5}}, 5037},
        {"second rotation alone", {kX, kY, kZ, kB}, 5066},
        {"first and third rotation", {kX, kY, kZ, kA, kC}, 5066},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        qvGenericMachDef d;
        for (const AxisSpec& spec : c.axes)
            d.AddAxis(MakeAxis(spec));
        EXPECT_EQ(ValidationCode(d), c.code);
    }
}

TEST(GenericMachDef, ValidateOfANullAxisIsANullAccess)
{
    qvGenericMachDef d;
    d.AddAxis(MakeAxis(kX));
    // The null entry brings the count to three, so Validate gets past its count check and meets
    // the null pointer itself. AddAxis stands outside the try block, so an exception from it would
    // fail the test.
    d.AddAxis(AxisPointer());
    d.AddAxis(MakeAxis(kZ));
    try
    {
        d.Validate();
        ADD_FAILURE() << "no error";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(e.GetErrorMessage(), "Accessing QV_NULL pointer");
    }
}

TEST(GenericMachDef, ScaleChangesLengthsAndRatesButNotAnglesDirectionsOrTime)
{
    qvGenericMachDef d;
    // Set before there are axes or rates, so the conversion measured below is the later one from
    // inch to metric.
    d.SetUnits(measures::qvUnitsFactory::INCH, true);
    d.AddAxis(MakeAxis(kX));
    d.AddAxis(MakeAxis(kA));
    d.SetFeedRate(100.0);
    d.SetRapidRate(200.0);
    d.SetToolChangeTime(5.0);
    d.SetUnits(measures::qvUnitsFactory::METRIC);

    EXPECT_EQ(d.GetUnits(), measures::qvUnitsFactory::METRIC);
    const GenericAxis& x = *d.GetAxis()[0];
    // The factor is 25.4: a limit of 10 becomes 254, the base point (1, 2, 3) becomes (25.4, 50.8,
    // 76.2) and a feed of 100 becomes 2540. Scaled values allow for rounding; untouched ones are
    // compared exactly.
    EXPECT_DOUBLE_EQ(x.GetMinLimit(), -254.0);
    EXPECT_DOUBLE_EQ(x.GetMaxLimit(), 254.0);
    EXPECT_EQ(x.GetDirection().x, 1.0);
    const RotationAxis& a = static_cast<const RotationAxis&>(*d.GetAxis()[1]);
    EXPECT_EQ(a.GetMinLimit(), -90.0);
    EXPECT_EQ(a.GetMaxLimit(), 90.0);
    EXPECT_DOUBLE_EQ(a.GetBasePoint().x, 25.4);
    EXPECT_DOUBLE_EQ(a.GetBasePoint().y, 50.8);
    EXPECT_DOUBLE_EQ(a.GetBasePoint().z, 76.2);
    EXPECT_EQ(a.GetDirection().z, 1.0);
    EXPECT_DOUBLE_EQ(d.GetFeedRate(), 2540.0);
    EXPECT_DOUBLE_EQ(d.GetRapidRate(), 5080.0);
    EXPECT_EQ(d.GetToolChangeTime(), 5.0);
}

TEST(GenericMachDef, CopiesShareTheirAxesAndOwnTheRest)
{
    qvGenericMachDef original;
    original.AddAxis(MakeAxis(kX));
    original.SetToolName("tool");
    original.AddSpindleDir("tool", Point(0, 0, 1));

    qvGenericMachDef copy(original);
    // The copy holds the same axis object, so this limit shows up in the original too. The axis
    // list itself is separate: adding Y below leaves the original with one axis.
    copy.GetAxis()[0]->SetMaxLimit(42.0);
    copy.SetToolName("other");
    copy.AddSpindleDir("tool", Point(1, 0, 0));
    copy.AddAxis(MakeAxis(kY));

    EXPECT_EQ(original.GetAxis()[0]->GetMaxLimit(), 42.0);
    EXPECT_EQ(original.GetAxis().size(), 1u);
    EXPECT_EQ(original.GetToolName(), "tool");
    EXPECT_EQ(original.GetSpindlesDir().at("tool").z, 1.0);
    // AddSpindleDir replaced the direction of the name.
    EXPECT_EQ(copy.GetSpindlesDir().size(), 1u);
    EXPECT_EQ(copy.GetSpindlesDir().at("tool").x, 1.0);

    qvGenericMachDef assigned;
    assigned = original;
    EXPECT_EQ(assigned.GetAxis()[0].GetPointer(), original.GetAxis()[0].GetPointer());
}

} // namespace test_generic_machine_model
