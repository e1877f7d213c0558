/*
 * Tests the two ways from a tool to its revolved profile: the creator, a visitor that makes the
 * approximation matching the tool's concrete type, and the contour extractor, which gives the
 * profile of selected tool parts. A table of tools paired with expected approximation types drives
 * the parameterized creator tests; single tests then cover a repeated visit, a failed one, and the
 * extractor's contours and errors. Tools with no approximation are in the table too, with a null
 * type.
 */
#include "foundation/tools/qvApproximationCreator.h"
#include "foundation/tools/qvBarrelApproximations.h"
#include "foundation/tools/qvChamferMill.h"
#include "foundation/tools/qvDoveMill.h"
#include "foundation/tools/qvGenericRevolvedApproximation.h"
#include "foundation/tools/qvHoleToolApproximations.h"
#include "foundation/tools/qvMillApproximations.h"
#include "foundation/tools/qvTaperMill.h"
#include "foundation/tools/qvToolProfileContourExtractor.h"
#include "foundation/tools/qvWireTool.h"

#include "test_approximation_helpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

namespace test_approximation_creator
{

using namespace cadcam;
using namespace approximation_test;

namespace
{

typedef qvRevolvedToolApproximation<double> Approximation;
typedef misc::qvAutoPointer<Approximation> ApproximationPointer;
const measures::qvUnitsFactory::Units kMetric = measures::qvUnitsFactory::METRIC;

qvGenericRevolvedTool GenericTool()
{
    // Points are radius and height. The cutting part reaches radius 5 and height 20, the
    // non-cutting part only 4 and 15, so the bounds of an extracted contour tell which of the two
    // was taken.
    const qvTPoint2d<double> cutting[] = {{0, 0}, {5, 0}, {5, 20}};
    const qvTPoint2d<double> nonCutting[] = {{0, 0}, {4, 0}, {4, 15}};
    return qvGenericRevolvedTool(
        TestHolder(), TestArbor(),
        qvNonCuttingPartDefinition<double>(CreateProfileSolid<double>(nonCutting, 3, kMetric)),
        qvCuttingPartDefinition<double>(CreateProfileSolid<double>(cutting, 3, kMetric)), kMetric);
}

// A revolved tool of no predefined type.
class PlainRevolvedTool : public qvRevolvedTool
{
public:
    // Only the type of this tool matters: the creator must make nothing for it and the extractor
    // must throw. That is why the sizes below can all be 0.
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

// Copies of a case share one tool through the shared pointer, so a test that changed the tool
// would change it for the other tests as well.
struct CreatorCase
{
    std::string name;
    std::shared_ptr<qvTool> tool;
    // Type of the approximation the creator must make; null for none.
    const std::type_info* approximation;
};

// For tools whose default constructor gives a usable shape. The address of a typeid result may be
// kept, as the object it refers to lives until the program ends.
template <class Tool, class A> CreatorCase Case(const std::string& name)
{
    return CreatorCase{name, std::shared_ptr<qvTool>(new Tool()), &typeid(A)};
}

// Copies the tool it is given, so a temporary will do. The approximation type comes first here
// because Tool is deduced from the argument.
template <class A, class Tool> CreatorCase Case(const std::string& name, const Tool& tool)
{
    return CreatorCase{name, std::shared_ptr<qvTool>(new Tool(tool)), &typeid(A)};
}

typedef qvTypedRevolvedTool::qvShoulderDefinitionExtender Shoulder;

// The last three rows expect no approximation. A new tool type needs a row of its own, with
// explicit sizes if its default shape is refused.
std::vector<CreatorCase> CreatorCases()
{
    return {
        Case<qvEndMill, qvEndMillApproximation<double>>("EndMill"),
        Case<qvBullMill, qvBullMillApproximation<double>>("BullMill"),
        Case<qvSpherMill, qvSpherMillApproximation<double>>("SpherMill"),
        Case<qvRadMill, qvRadMillApproximation<double>>("RadMill"),
        // The built-in face mill has no outside diameter; take a real one.
        CreatorCase{
            "FaceMill",
            std::shared_ptr<qvTool>(new qvFaceMill(
                10, TestHolder(), 40, 25, TestArbor(), 1, 20, 45, 1,
                qvTypedRevolvedTool::qvShoulderDefinitionExtender(10, 25, kMetric), kMetric)),
            &typeid(qvFaceMillApproximation<double>)},
        Case<qvSlotMill, qvSlotMillApproximation<double>>("SlotMill"),
        Case<qvChamferMill, qvChamferMillApproximation<double>>("ChamferMill"),
        Case<qvDoveMill, qvDoveMillApproximation<double>>("DoveMill"),
        Case<qvTaperMill, qvTaperMillApproximation<double>>("TaperMill"),
        Case<qvLolMill, qvLolMillApproximation<double>>("LolMill"),
        Case<qvDrill, qvDrillApproximation<double>>("Drill"),
        // The built-in pointed tools have tips far above their shoulders,
        // which their approximations refuse; take real ones.
        Case<qvSpotDrillApproximation<double>>("SpotDrill",
                                               qvSpotDrill(10, TestHolder(), 40, 30, TestArbor(),
                                                           90, Shoulder(10, 30, kMetric), kMetric)),
        Case<qvCtrDrillApproximation<double>>("CtrDrill",
                                              qvCtrDrill(6, TestHolder(), 20, 15, TestArbor(), 90,
                                                         60, Shoulder(6, 15, kMetric), kMetric)),
        Case<qvCSinkApproximation<double>>("CSink",
                                           qvCSink(10, TestHolder(), 40, 30, TestArbor(), 0, 1, 90,
                                                   Shoulder(10, 30, kMetric), kMetric)),
        Case<qvTapLHApproximation<double>>("TapLH",
                                           qvTapLH(10, TestHolder(), 40, 30, TestArbor(), 0, 1, 118,
                                                   1, Shoulder(10, 30, kMetric), kMetric)),
        Case<qvTapRHApproximation<double>>("TapRH",
                                           qvTapRH(10, TestHolder(), 40, 30, TestArbor(), 0, 1, 118,
                                                   1, Shoulder(10, 30, kMetric), kMetric)),
        Case<qvReamer, qvReamerApproximation<double>>("Reamer"),
        Case<qvCntrBore, qvCntrBoreApproximation<double>>("CntrBore"),
        Case<qvBoreBar, qvBoreBarApproximation<double>>("BoreBar"),
        Case<qvBarrelMill, qvBarrelMillApproximation<double>>("BarrelMill"),
        Case<qvConvexTipMill, qvConvexTipMillApproximation<double>>("ConvexTipMill"),
        CreatorCase{"GenericRevolvedTool",
                    std::shared_ptr<qvTool>(new qvGenericRevolvedTool(GenericTool())),
                    &typeid(qvGenericRevolvedApproximation<double>)},
        CreatorCase{"LatheTool", std::shared_ptr<qvTool>(new qvLatheTool()), nullptr},
        CreatorCase{"WireTool", std::shared_ptr<qvTool>(new qvWireTool()), nullptr},
        CreatorCase{"AbstractRevolvedTool", std::shared_ptr<qvTool>(new PlainRevolvedTool()),
                    nullptr},
    };
}

// Holds no state of its own; it only gives each TEST_P below one run for each row of the table.
class CreatorTest : public ::testing::TestWithParam<CreatorCase>
{
};

TEST_P(CreatorTest, MakesTheApproximationOfTheToolsType)
{
    // With both tolerances at 0 the shapes are not inset, so this test is about the choice of type
    // alone.
    qvRevolvedToolApproximationCreator<double> creator(0.0, 0.0);
    GetParam().tool->AcceptVisitor(static_cast<qvToolVisitor&>(creator));
    const ApproximationPointer approximation = creator.GetApproximation();
    // Without an expected type the pointer must stay null, and the test has to end here because
    // the lines below dereference it.
    if (GetParam().approximation == nullptr)
    {
        EXPECT_TRUE(approximation.IsNull());
        return;
    }
    ASSERT_FALSE(approximation.IsNull());
    // Applied to the object itself, typeid gives its dynamic type, so a class derived from the
    // expected one would not pass.
    EXPECT_EQ(*GetParam().approximation, typeid(*approximation));
    // Every tool here has a profile, and its approximation a copy of it.
    EXPECT_FALSE(approximation->GetCuttingPartContour().IsEmpty());
    // Both sides are cast to the same base so that the addresses can be compared; different
    // addresses show that the approximation does not refer to the caller's tool.
    EXPECT_NE(static_cast<const qvTool*>(GetParam().tool.get()),
              static_cast<const qvTool*>(&approximation->GetTool()));
}

TEST_P(CreatorTest, EveryDefaultToolHasAProfileAtAPositiveTolerance)
{
    // Rows without an approximation have no profile to measure and pass at once.
    if (GetParam().approximation == nullptr)
        return;
    // The two tolerances differ on purpose: the second must come back as the profile tolerance, so
    // exchanging them would give 0.1 and fail.
    qvRevolvedToolApproximationCreator<double> creator(0.1, 0.01);
    GetParam().tool->AcceptVisitor(static_cast<qvToolVisitor&>(creator));
    const ApproximationPointer approximation = creator.GetApproximation();
    ASSERT_FALSE(approximation.IsNull());
    EXPECT_EQ(0.01, approximation->GetProfileTolerance());
    const qv2dContour<double> profile =
        approximation->GetProfileContour(qvProfilePartFlags(true, true, false, false));
    ASSERT_FALSE(profile.IsEmpty());
    // Inset by the tolerance: the tip lies at its height, never below.
    EXPECT_NEAR(0.01, profile.GetStartPoint()->GetY(), 1e-9);
    EXPECT_GE(profile.GetBoundingBox().m_min.y, 0.01 - 1e-9);
}

// The case name ends the test name, as in
// Tools/CreatorTest.MakesTheApproximationOfTheToolsType/EndMill. GoogleTest therefore needs each
// name to be unique and made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Tools, CreatorTest, ::testing::ValuesIn(CreatorCases()),
                         [](const ::testing::TestParamInfo<CreatorCase>& info)
                         { return info.param.name; });

TEST(Creator, ANewVisitReplacesTheApproximation)
{
    qvRevolvedToolApproximationCreator<double> creator(0.0, 0.0);
    // The tool is a temporary that is gone after this statement, while the approximation made from
    // it is used further on.
    qvBullMill().AcceptVisitor(static_cast<qvToolVisitor&>(creator));
    const ApproximationPointer bull = creator.GetApproximation();
    qvEndMill().AcceptVisitor(static_cast<qvToolVisitor&>(creator));
    EXPECT_NE(nullptr, dynamic_cast<qvEndMillApproximation<double>*>(
                           creator.GetApproximation().GetPointer()));
    // The caller's reference keeps the first one alive.
    EXPECT_NE(nullptr, dynamic_cast<qvBullMillApproximation<double>*>(bull.GetPointer()));
}

// The creator may replace its stored approximation only once the new one is complete. Clearing it
// before construction would make the last check fail.
TEST(Creator, AFailedConstructionKeepsThePreviousApproximation)
{
    // Radius 5 survives the tolerance, radius 0.5 does not.
    qvRevolvedToolApproximationCreator<double> creator(0.0, 0.6);
    // This visit has to succeed first, or there would be no earlier approximation to keep.
    qvEndMill().AcceptVisitor(static_cast<qvToolVisitor&>(creator));
    ASSERT_FALSE(creator.GetApproximation().IsNull());
    const misc::qvException error =
        CatchFrom([&]() { qvSpotDrill().AcceptVisitor(static_cast<qvToolVisitor&>(creator)); });
    // The tolerance 0.6 exceeds the spot drill's radius of 0.5, hence this message.
    EXPECT_EQ("profile tolerance larger than toolRadius", error.GetErrorMessage());
    EXPECT_NE(nullptr, dynamic_cast<qvEndMillApproximation<double>*>(
                           creator.GetApproximation().GetPointer()));
}

// A diameter of 10 gives a bottom line from the axis to radius 5, then a wall at that radius from
// height 0 to 20. No closing line back to the axis is expected.
TEST(ProfileContourExtractor, EndMillCuttingPartIsTheExactProfile)
{
    const qvEndMill tool(10, TestHolder(), 40, 20, TestArbor(),
                         qvTypedRevolvedTool::qvShoulderDefinitionExtender(10, 20, kMetric),
                         kMetric);
    const qvToolProfileContourExtractor extractor(tool,
                                                  qvProfilePartFlags(true, false, false, false));
    ASSERT_FALSE(extractor.GetContour().IsNull());
    ExpectElements({L(0, 0, 5, 0), L(5, 0, 5, 20)}, *extractor.GetContour());
}

// There are two kinds of refusal: a lathe tool leaves the contour null, while a wire tool and a
// revolved tool of no known type throw. A caller has to be ready for both.
TEST(ProfileContourExtractor, ToolsWithoutProfile)
{
    const qvToolProfileContourExtractor lathe(qvLatheTool(),
                                              qvProfilePartFlags(true, true, true, true));
    EXPECT_TRUE(lathe.GetContour().IsNull());

    const misc::qvException wire = CatchFrom(
        []() {
            // The extraction runs in the constructor, so making a temporary is enough to raise the
            // exception.
            qvToolProfileContourExtractor(qvWireTool(), qvProfilePartFlags(true, true, true, true));
        });
    EXPECT_EQ(0u, wire.GetErrorCode());
    EXPECT_EQ("Not implemented for qvWireTool!", wire.GetErrorMessage());

    const misc::qvException abstract = CatchFrom(
        []()
        {
            // Same error code as for the wire tool, so only the message tells the two apart.
            qvToolProfileContourExtractor(PlainRevolvedTool(),
                                          qvProfilePartFlags(true, true, true, true));
        });
    EXPECT_EQ(0u, abstract.GetErrorCode());
    EXPECT_EQ("Can't extract contour from abstract tool.", abstract.GetErrorMessage());
}

TEST(ProfileContourExtractor, SelectedPartsOfATypedTool)
{
    // Drill of diameter 8 and tip angle 118 with flute length 50, shoulder
    // length 80; the arbor stands on the shoulder.
    const qvDrill drill;
    // The first three flags take the profile from the tip to the top of the arbor; the first alone
    // ends it with the cutting part.
    const qvToolProfileContourExtractor all(drill, qvProfilePartFlags(true, true, true, false));
    const qvToolProfileContourExtractor cutting(drill,
                                                qvProfilePartFlags(true, false, false, false));
    ASSERT_FALSE(all.GetContour().IsNull());
    ASSERT_FALSE(cutting.GetContour().IsNull());
    // Compared exactly, because the tip is expected at the origin with no inset.
    EXPECT_EQ(0.0, all.GetContour()->GetStartPoint()->GetY());
    // The cutting part ends at the flute length of 50, not at the shoulder length of 80.
    EXPECT_NEAR(50.0, cutting.GetContour()->GetEndPoint()->GetY(), 1e-12);
    // The arbor height is read from the tool, so this holds for whatever arbor the default drill
    // has.
    EXPECT_NEAR(80.0 + drill.GetArbor().GetHeight(), all.GetContour()->GetEndPoint()->GetY(),
                1e-12);
}

TEST(ProfileContourExtractor, GenericToolProfileIsExtractedWithoutOffset)
{
    const qvToolProfileContourExtractor extractor(GenericTool(),
                                                  qvProfilePartFlags(true, false, false, false));
    ASSERT_FALSE(extractor.GetContour().IsNull());
    const qv2dContour<double>& contour = *extractor.GetContour();
    ASSERT_FALSE(contour.IsEmpty());
    // A start at height 0 shows that no offset was applied. The checks allow 1e-9, as the contour
    // comes from a solid and not straight from the listed points.
    EXPECT_NEAR(0.0, contour.GetStartPoint()->GetY(), 1e-9);
    // Radius 5 and height 20 are the bounds of the cutting part; the non-cutting part would give 4
    // and 15.
    EXPECT_NEAR(5.0, contour.GetBoundingBox().m_max.x, 1e-9);
    EXPECT_NEAR(20.0, contour.GetBoundingBox().m_max.y, 1e-9);
}

} // namespace

} // namespace test_approximation_creator
