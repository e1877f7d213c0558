#include "foundation/misc/qvcadcamException.h"
#include "foundation/misc/qvException.h"
#include "foundation/tools/qvGenericRevolvedTool.h"
#include "foundation/tools/qvMills.h"
#include "foundation/tools/qvToolCaster.h"
#include "foundation/tools/qvTypedRevolvedTool.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <string>
#include <vector>

namespace test_tools_generic
{

using cadcam::CastToRevolvedSolid;
using cadcam::CreateProfileSolid;
using cadcam::qvArborDefinition;
using cadcam::qvCuttingPartDefinition;
using cadcam::qvExtrudedSolidDefinition;
using cadcam::qvGenericRevolvedTool;
using cadcam::qvHolderDefinition;
using cadcam::qvLatheTool;
using cadcam::qvMeshSolidDefinition;
using cadcam::qvNonCuttingPartDefinition;
using cadcam::qvTool;
using cadcam::qvToolPartDefinition;
using cadcam::qvTPoint2d;
using cadcam::qvTypedRevolvedTool;
using measures::qvUnitsFactory;

namespace
{

const qvUnitsFactory::Units kMetric = qvUnitsFactory::METRIC;
const qvUnitsFactory::Units kInchUnits = qvUnitsFactory::INCH;
constexpr double kInch = 25.4;
constexpr double kEps = 1e-9;
const char* const kNullAccess = "Accessing QV_NULL pointer";

typedef std::vector<qvTPoint2d<double>> Points;
typedef misc::qvAutoPointer<qvToolPartDefinition<double>> PartPointer;
typedef std::list<PartPointer> PartList;

template <class Part> Part MakePart(const Points& points)
{
    return Part(
        CreateProfileSolid<double>(points.data(), static_cast<int>(points.size()), kMetric));
}

// A side profile of the given radius and height, closed on the axis.
Points Step(double radius, double height)
{
    return {{0, 0}, {radius, 0}, {radius, height}};
}

PartPointer Cutting(double radius, double height)
{
    return PartPointer(new qvCuttingPartDefinition<double>(
        MakePart<qvCuttingPartDefinition<double>>(Step(radius, height))));
}

PartPointer NonCutting(double radius, double height)
{
    return PartPointer(new qvNonCuttingPartDefinition<double>(
        MakePart<qvNonCuttingPartDefinition<double>>(Step(radius, height))));
}

misc::qvException CatchFrom(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const misc::qvException& error)
    {
        return error;
    }
    ADD_FAILURE() << "no exception";
    return misc::qvException(0, "none", nullptr);
}

double MaxRadius(const qvToolPartDefinition<double>& part)
{
    return CastToRevolvedSolid(*part.GetSolidDefinition()).GetMaxRadius();
}

// A 10 mm cutter 20 long under a neck 15 long, on an arbor 10 high.
qvGenericRevolvedTool MakeExampleTool()
{
    return qvGenericRevolvedTool(qvHolderDefinition<double>(30.0, 40.0, kMetric),
                                 qvArborDefinition<double>(12.0, 10.0, kMetric),
                                 MakePart<qvNonCuttingPartDefinition<double>>(Step(4, 15)),
                                 MakePart<qvCuttingPartDefinition<double>>(Step(5, 20)), kMetric);
}

qvGenericRevolvedTool MakeListTool(const PartList& parts)
{
    return qvGenericRevolvedTool(qvHolderDefinition<double>(30.0, 40.0, kMetric),
                                 qvArborDefinition<double>(12.0, 10.0, kMetric), parts, kMetric);
}

} // namespace

TEST(GenericRevolvedToolTest, MeasuresPartsStackedFromTheTip)
{
    const double halfTolerance = 0.5e-12;
    struct Case
    {
        const char* name;
        PartList parts;
        double diameter;
        double flute;
        double shoulder;
    };
    const std::vector<Case> cases = {
        {"empty", {}, 0, 0, 0},
        {"cutter under neck", {Cutting(5, 20), NonCutting(4, 15)}, 10, 20, 35},
        {"cutter only", {Cutting(3, 12)}, 6, 12, 12},
        {"neck only", {NonCutting(4, 15)}, 0, 0, 15},
        {"neck below cutter", {NonCutting(4, 15), Cutting(5, 20)}, 10, 35, 35},
        {"cutter above cutter", {Cutting(2, 5), Cutting(6, 10)}, 12, 15, 15},
        {"narrower cutter above", {Cutting(6, 5), Cutting(2, 10)}, 12, 15, 15},
        {"cutter, neck, cutter", {Cutting(5, 20), NonCutting(4, 15), Cutting(3, 5)}, 10, 40, 40},
        // A later part must be wider by more than 1e-12 to count.
        {"barely wider", {Cutting(5, 2), Cutting(5 + halfTolerance, 2)}, 10, 4, 4},
    };
    for (const Case& c : cases)
    {
        const qvGenericRevolvedTool tool = MakeListTool(c.parts);
        EXPECT_EQ(tool.GetDiameter(), c.diameter) << c.name;
        EXPECT_NEAR(tool.GetFluteLength(), c.flute, kEps) << c.name;
        EXPECT_NEAR(tool.GetShoulderLength(), c.shoulder, kEps) << c.name;
        EXPECT_NEAR(tool.GetShoulderAndArborHeight(), c.shoulder + 10, kEps) << c.name;
    }
}

TEST(GenericRevolvedToolTest, RefusesHoldersAndArborsAmongItsParts)
{
    const PartPointer holder(new qvHolderDefinition<double>(10.0, 5.0, kMetric));
    const PartPointer arbor(new qvArborDefinition<double>(10.0, 5.0, kMetric));
    struct Case
    {
        PartPointer intruder;
        uint32_t code;
        const char* text;
    };
    const std::vector<Case> cases = {
        {holder, 2232, "Invalid holder definition as tool shaft part"},
        {arbor, 2231, "Invalid arbor definition as tool shaft part"},
    };
    for (const Case& c : cases)
    {
        const misc::qvException error = CatchFrom(
            [&] {
                MakeListTool(PartList{Cutting(5, 20), c.intruder});
            });
        EXPECT_EQ(error.GetErrorCode(), c.code);
        EXPECT_EQ(error.GetErrorMessage(), c.text);
    }
}

TEST(GenericRevolvedToolTest, ExtractsPartsWithTheirBaseHeights)
{
    const qvGenericRevolvedTool tool =
        MakeListTool(PartList{Cutting(5, 20), NonCutting(4, 15), Cutting(3, 5), NonCutting(2, 7)});
    const auto cutting = tool.GetCuttingParts();
    const auto nonCutting = tool.GetNonCuttingParts();
    ASSERT_EQ(cutting.size(), 2u);
    ASSERT_EQ(nonCutting.size(), 2u);
    EXPECT_DOUBLE_EQ(cutting.front().m_baseHeight, 0);
    EXPECT_DOUBLE_EQ(MaxRadius(cutting.front().m_part), 5);
    EXPECT_DOUBLE_EQ(cutting.back().m_baseHeight, 35);
    EXPECT_DOUBLE_EQ(MaxRadius(cutting.back().m_part), 3);
    EXPECT_DOUBLE_EQ(nonCutting.front().m_baseHeight, 20);
    EXPECT_DOUBLE_EQ(nonCutting.back().m_baseHeight, 40);
    EXPECT_DOUBLE_EQ(MaxRadius(nonCutting.back().m_part), 2);
}

TEST(GenericRevolvedToolTest, MeasuresDiameterAndLengthsOnItsParts)
{
    const qvGenericRevolvedTool tool = MakeExampleTool();
    EXPECT_DOUBLE_EQ(tool.GetDiameter(), 10);
    EXPECT_DOUBLE_EQ(tool.GetFluteLength(), 20);
    EXPECT_DOUBLE_EQ(tool.GetShoulderLength(), 35);
    EXPECT_DOUBLE_EQ(tool.GetShoulderAndArborHeight(), 45);
    EXPECT_TRUE(cadcam::IsRevolvedTool(tool));

    // The cutting part is stored first, whatever the argument order.
    const auto cutting = tool.GetCuttingParts();
    const auto nonCutting = tool.GetNonCuttingParts();
    ASSERT_EQ(cutting.size(), 1u);
    ASSERT_EQ(nonCutting.size(), 1u);
    EXPECT_DOUBLE_EQ(cutting.front().m_baseHeight, 0);
    EXPECT_DOUBLE_EQ(nonCutting.front().m_baseHeight, 20);
}

TEST(GenericRevolvedToolTest, PartListConstructorCopiesTheParts)
{
    const PartList parts{NonCutting(4, 15), Cutting(5, 20)};
    const qvGenericRevolvedTool tool(qvHolderDefinition<double>(30.0, 40.0, kMetric),
                                     qvArborDefinition<double>(12.0, 10.0, kMetric), parts,
                                     kMetric);
    EXPECT_NE(tool.GetShaft()->front().GetPointer(), parts.front().GetPointer());
    EXPECT_DOUBLE_EQ(tool.GetFluteLength(), 35);
    EXPECT_DOUBLE_EQ(tool.GetShoulderAndArborHeight(), 45);
}

TEST(GenericRevolvedToolTest, RefusesPartsThatAreNotRevolved)
{
    const qvMeshSolidDefinition<double> mesh(kMetric);
    const qvExtrudedSolidDefinition<double> extruded(kMetric);
    const qvHolderDefinition<double> holder(30.0, 40.0, kMetric);
    const qvArborDefinition<double> arbor(12.0, 10.0, kMetric);
    const auto cutting = MakePart<qvCuttingPartDefinition<double>>(Step(5, 20));
    const auto nonCutting = MakePart<qvNonCuttingPartDefinition<double>>(Step(4, 15));
    struct Case
    {
        std::function<void()> build;
        uint32_t code;
        const char* text;
    };
    const std::vector<Case> cases = {
        {[&]
         {
             qvGenericRevolvedTool(holder, arbor, nonCutting, qvCuttingPartDefinition<double>(mesh),
                                   kMetric);
         },
         2172, "Couldn't handle mesh solid definition"},
        {[&]
         {
             qvGenericRevolvedTool(holder, arbor, qvNonCuttingPartDefinition<double>(extruded),
                                   cutting, kMetric);
         },
         2171, "Couldn't handle extruded solid definition"},
        {[&]
         {
             qvGenericRevolvedTool(
                 holder, arbor, nonCutting,
                 MakePart<qvCuttingPartDefinition<double>>({{0, 0}, {5, 0}, {5, 10}, {-1, 20}}),
                 kMetric);
         },
         2206, "Cutting part profile must have only positive X values"},
    };
    for (const Case& c : cases)
    {
        const misc::qvException error = CatchFrom(c.build);
        EXPECT_EQ(error.GetErrorCode(), c.code) << c.text;
        EXPECT_EQ(error.GetErrorMessage(), c.text);
    }
}

TEST(GenericRevolvedToolTest, DefaultToolHasNoShaft)
{
    const qvGenericRevolvedTool tool;
    EXPECT_EQ(tool.GetUnits(), kMetric);
    EXPECT_TRUE(tool.GetShaft().IsNull());
    EXPECT_DOUBLE_EQ(tool.GetArbor().GetHeight(), 0.5);
    EXPECT_DOUBLE_EQ(MaxRadius(tool.GetArbor()), 0.5);
    EXPECT_DOUBLE_EQ(tool.GetHolder().GetHeight(), 0);

    const std::vector<std::function<void()>> actions = {
        [&] { qvGenericRevolvedTool copy(tool); },
        [&] { tool.GetDiameter(); },
        [&] { tool.GetFluteLength(); },
        [&] { tool.GetShoulderLength(); },
        [&] { tool.GetShoulderAndArborHeight(); },
        [&] { tool.GetCuttingParts(); },
        [&]
        {
            qvGenericRevolvedTool scaled;
            scaled.SetUnits(kInchUnits);
        },
    };
    for (size_t i = 0; i < actions.size(); ++i)
    {
        const misc::qvException error = CatchFrom(actions[i]);
        EXPECT_EQ(error.GetErrorCode(), 0u) << i;
        EXPECT_EQ(error.GetErrorMessage(), kNullAccess) << i;
    }
}

TEST(GenericRevolvedToolTest, CopiesOwnTheirShaft)
{
    qvGenericRevolvedTool original = MakeExampleTool();
    const qvGenericRevolvedTool copy(original);
    qvGenericRevolvedTool assigned;
    assigned = original;
    EXPECT_NE(copy.GetShaft().GetPointer(), original.GetShaft().GetPointer());
    EXPECT_NE(assigned.GetShaft().GetPointer(), original.GetShaft().GetPointer());

    original.SetUnits(kInchUnits);
    const qvGenericRevolvedTool& constAssigned = assigned;
    for (const qvGenericRevolvedTool* tool : {&copy, &constAssigned})
    {
        EXPECT_EQ(tool->GetUnits(), kMetric);
        EXPECT_DOUBLE_EQ(tool->GetDiameter(), 10);
        EXPECT_DOUBLE_EQ(tool->GetShoulderAndArborHeight(), 45);
    }

    // Assigning from a tool without a shaft leaves the target untouched.
    qvGenericRevolvedTool target = MakeExampleTool();
    const misc::qvException error = CatchFrom([&] { target = qvGenericRevolvedTool(); });
    EXPECT_EQ(error.GetErrorMessage(), kNullAccess);
    EXPECT_DOUBLE_EQ(target.GetDiameter(), 10);
}

TEST(GenericRevolvedToolTest, ScalingToInchDividesEveryPart)
{
    qvGenericRevolvedTool tool = MakeExampleTool();
    tool.SetUnits(kInchUnits);
    EXPECT_EQ(tool.GetUnits(), kInchUnits);
    EXPECT_NEAR(tool.GetDiameter(), 10 / kInch, kEps);
    EXPECT_NEAR(tool.GetFluteLength(), 20 / kInch, kEps);
    EXPECT_NEAR(tool.GetShoulderLength(), 35 / kInch, kEps);
    EXPECT_NEAR(tool.GetShoulderAndArborHeight(), 45 / kInch, kEps);
    EXPECT_NEAR(tool.GetHolder().GetHeight(), 40 / kInch, kEps);
    for (const auto& part : *tool.GetShaft())
        EXPECT_EQ(part->GetUnits(), kInchUnits);
}

TEST(LatheToolTest, DefaultToolIsAnEmptyTurningTool)
{
    const qvLatheTool tool;
    EXPECT_EQ(tool.GetUnits(), kMetric);
    EXPECT_DOUBLE_EQ(tool.GetShoulderLength(), 0);
    EXPECT_DOUBLE_EQ(tool.GetFluteLength(), 0);
    EXPECT_DOUBLE_EQ(tool.GetShoulderAndArborHeight(), 0);
    EXPECT_TRUE(cadcam::IsLatheTool(tool));
    EXPECT_FALSE(cadcam::IsRevolvedTool(tool));
    EXPECT_FALSE(cadcam::IsWireTool(tool));
    EXPECT_DOUBLE_EQ(tool.GetInsert().GetHeight(), 0);
    EXPECT_DOUBLE_EQ(tool.GetArbor().GetHeight(), 0);
}

TEST(LatheToolTest, HeightsComeFromTheHolder)
{
    // Bounding extent across (twice the radius) minus the height.
    const qvLatheTool tool(MakePart<qvCuttingPartDefinition<double>>(Step(3, 4)),
                           qvHolderDefinition<double>(16.0, 10.0, kMetric), kMetric);
    EXPECT_DOUBLE_EQ(tool.GetShoulderAndArborHeight(), 6);
    EXPECT_DOUBLE_EQ(tool.GetShoulderLength(), 0);
}

TEST(LatheToolTest, CopiesAndScalingTouchEveryPart)
{
    const Points arborless = Step(3, 4);
    qvLatheTool tool(MakePart<qvCuttingPartDefinition<double>>(arborless),
                     qvHolderDefinition<double>(16.0, 10.0, kMetric), kMetric);
    qvLatheTool assigned;
    assigned = tool;
    EXPECT_NE(assigned.GetInsert().GetSolidDefinition().GetPointer(),
              tool.GetInsert().GetSolidDefinition().GetPointer());
    EXPECT_NE(assigned.GetHolder().GetSolidDefinition().GetPointer(),
              tool.GetHolder().GetSolidDefinition().GetPointer());

    tool.SetUnits(kInchUnits);
    EXPECT_NEAR(MaxRadius(tool.GetInsert()), 3 / kInch, kEps);
    EXPECT_NEAR(tool.GetInsert().GetHeight(), 4 / kInch, kEps);
    EXPECT_NEAR(tool.GetHolder().GetHeight(), 10 / kInch, kEps);
    EXPECT_NEAR(MaxRadius(tool.GetHolder()), 8 / kInch, kEps);
    EXPECT_EQ(tool.GetArbor().GetUnits(), kInchUnits);
    EXPECT_NEAR(tool.GetShoulderAndArborHeight(), 6 / kInch, kEps);
    EXPECT_DOUBLE_EQ(MaxRadius(assigned.GetInsert()), 3);
}

namespace
{

// A revolved tool of no predefined type.
class PlainRevolvedTool : public cadcam::qvRevolvedTool
{
public:
    PlainRevolvedTool()
        : qvRevolvedTool(qvHolderDefinition<double>(30.0, 40.0, kMetric),
                         qvArborDefinition<double>(12.0, 10.0, kMetric), kMetric)
    {
    }
    double GetShoulderLength() const override { return 0; }
    double GetShoulderAndArborHeight() const override { return 0; }
    double GetFluteLength() const override { return 0; }
    double GetDiameter() const override { return 0; }
};

} // namespace

TEST(TypedRevolvedCastTest, RefusesToolsOfOtherKinds)
{
    const qvGenericRevolvedTool generic = MakeExampleTool();
    const qvLatheTool lathe;
    const PlainRevolvedTool plain;
    struct Case
    {
        const qvTool* tool;
        const char* text;
    };
    const std::vector<Case> cases = {
        {&generic, "Illegal casting of qvGenericRevolvedTool& to qvTypedRevolvedTool& type object"},
        {&lathe, "Illegal casting of qvLatheTool& to qvTypedRevolvedTool& type object"},
        {&plain, "Illegal casting of qvTool& to qvTypedRevolvedTool& type object"},
    };
    for (const Case& c : cases)
    {
        const misc::qvException error =
            CatchFrom([&] { cadcam::qvToolCaster::CastToTypedRevolvedTool(*c.tool); });
        EXPECT_EQ(error.GetErrorCode(), 0u) << c.text;
        EXPECT_EQ(error.GetErrorMessage(), c.text);
    }
}

TEST(TypedRevolvedCastTest, ReturnsTypedToolsThemselves)
{
    const cadcam::qvBullMill bullMill;
    const cadcam::qvEndMill endMill;
    for (const qvTypedRevolvedTool* typed : {static_cast<const qvTypedRevolvedTool*>(&bullMill),
                                             static_cast<const qvTypedRevolvedTool*>(&endMill)})
    {
        const qvTool& tool = *typed;
        const qvTypedRevolvedTool& cast = cadcam::qvToolCaster::CastToTypedRevolvedTool(tool);
        EXPECT_EQ(&cast, typed);
        EXPECT_DOUBLE_EQ(cast.GetDiameter(), typed->GetDiameter());
    }
}

} // namespace test_tools_generic
