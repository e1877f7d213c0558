/*
 * Checks what the tool approximations have in common: the errors raised when no usable profile is
 * left, the split into cutting and non-cutting contours, and the stacking of selected parts into
 * one profile. The failure tests are table driven: a row holds a deferred construction, which the
 * parameterised test runs through CatchFrom to compare code and text. The geometry tests build an
 * approximation, flatten its contours into Element values and compare them with lines worked out
 * by hand. The shoulder tests share a fixture that gtest builds anew for each test, so one of them
 * may change the tool freely.
 */
#include "foundation/tools/qvBarrelApproximations.h"
#include "foundation/tools/qvHoleToolApproximations.h"
#include "foundation/tools/qvMillApproximations.h"

#include "foundation/misc/qvcadcamException.h"
#include "foundation/geometry/qv2dPolyLine.h"

#include "test_approximation_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace test_approximation_framework
{

using namespace cadcam;
using namespace approximation_test;

namespace
{

// Takes the shoulder's diameter, then its length measured from the tip, as the shoulder side tests
// below show with 8 and 30.
typedef qvTypedRevolvedTool::qvShoulderDefinitionExtender Shoulder;
const measures::qvUnitsFactory::Units kMetric = measures::qvUnitsFactory::METRIC;
// These texts are compared in full, so they have to match the thrown messages letter for letter,
// spelling included.
const char* const kToolRadius = "profile tolerance larger than toolRadius";
const char* const kToolOrCorner = "profile tolerance larger than toolRadius or cornerRadius";
const char* const kFlatness = "profile flathnes to large";

// Diameter 10 and flute length 20 stay fixed, and the shoulder has the tool's own diameter, so the
// rows that use this differ only in tip shape and tolerance.
qvConvexTipMill ConvexTip(double cornerRadius, double tipRadius, double flatness)
{
    return qvConvexTipMill(10, TestHolder(), 40, 20, TestArbor(), cornerRadius, tipRadius, flatness,
                           Shoulder(10, 20, kMetric), kMetric);
}

// The construction is stored as a callable, not as a finished object, because the constructor is
// what throws.
struct FailureCase
{
    // Becomes part of the gtest name, so it may hold only letters and digits and must be unique
    // within the table.
    std::string name;
    std::function<void()> build;
    std::string text;
};

// Only the approximation class is named by the caller; the tool type is deduced. The tool is
// captured by value because the callable outlives the temporary passed in. Nothing is approximated
// until the callable runs, so building the table itself does not throw the error under test.
template <class A, class Tool> std::function<void()> Build(Tool tool, double tolerance)
{
    return [tool, tolerance]() { A approximation(tool, 0.0, tolerance); };
}

class ApproximationFailureTest : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P(ApproximationFailureTest, FailsWithTheTypesText)
{
    // CatchFrom records a failure of its own when nothing is thrown, so a row that unexpectedly
    // succeeds cannot pass unnoticed.
    const misc::qvException error = CatchFrom(GetParam().build);
    EXPECT_EQ(0u, error.GetErrorCode());
    EXPECT_EQ(GetParam().text, error.GetErrorMessage());
}

// Most rows pair a default tool with a tolerance its check must refuse. The default end mill has
// radius 5, so a tolerance of 5.0 leaves 5 - 5 = 0. The rows with tolerance 0.0 fail through the
// tool's own dimensions and still report the radius text. A new row needs the text of its own tool
// type, since some types name the corner radius as well.
std::vector<FailureCase> FailureCases()
{
    // For the scaled flat: the corner of radius 1 has its centre at 5 - 1 = 4 from the axis, so a
    // flat of 3.9 fits as long as the tolerance is zero and fails only once 0.5 is applied.
    return {
        {"EndMillToleranceIsRadius", Build<qvEndMillApproximation<double>>(qvEndMill(), 5.0),
         kToolRadius},
        // Less than the position tolerance of radius left counts as none.
        {"BullMillAlmostNoRadius",
         Build<qvBullMillApproximation<double>>(qvBullMill(), 5.0 - 1e-13), kToolRadius},
        {"BallMill", Build<qvSpherMillApproximation<double>>(qvSpherMill(), 5.0), kToolOrCorner},
        {"Counterbore", Build<qvCntrBoreApproximation<double>>(qvCntrBore(), 0.5), kToolOrCorner},
        {"Drill", Build<qvDrillApproximation<double>>(qvDrill(), 4.0), kToolRadius},
        {"Reamer", Build<qvReamerApproximation<double>>(qvReamer(), 0.6), kToolRadius},
        {"TapRH", Build<qvTapRHApproximation<double>>(qvTapRH(), 0.5), kToolRadius},
        {"SlotMill", Build<qvSlotMillApproximation<double>>(qvSlotMill(), 25.0), kToolRadius},
        {"LolMill", Build<qvLolMillApproximation<double>>(qvLolMill(), 5.0), kToolRadius},
        {"RadMill", Build<qvRadMillApproximation<double>>(qvRadMill(), 0.5), kToolRadius},
        {"FaceMill", Build<qvFaceMillApproximation<double>>(qvFaceMill(), 0.5), kToolRadius},
        {"ChamferMill", Build<qvChamferMillApproximation<double>>(qvChamferMill(), 1.0),
         kToolRadius},
        {"DoveMill", Build<qvDoveMillApproximation<double>>(qvDoveMill(), 10.0), kToolRadius},
        {"SpotDrill", Build<qvSpotDrillApproximation<double>>(qvSpotDrill(), 0.5), kToolRadius},
        {"CtrDrill", Build<qvCtrDrillApproximation<double>>(qvCtrDrill(), 0.5), kToolRadius},
        {"CSink", Build<qvCSinkApproximation<double>>(qvCSink(), 0.5), kToolRadius},
        {"TapLH", Build<qvTapLHApproximation<double>>(qvTapLH(), 0.5), kToolRadius},
        {"BoreBar", Build<qvBoreBarApproximation<double>>(qvBoreBar(), 0.5), kToolRadius},
        {"BarrelMill", Build<qvBarrelMillApproximation<double>>(qvBarrelMill(), 10.0), kToolRadius},
        // The scaled flat no longer fits between the axis and the corner.
        {"ConvexTipFlatnessScaled",
         Build<qvConvexTipMillApproximation<double>>(ConvexTip(1, 10, 3.9), 0.5), kFlatness},
        // Both checks fail: the flatness is reported.
        {"ConvexTipFlatnessFirst",
         Build<qvConvexTipMillApproximation<double>>(ConvexTip(1, 10, 0), 5.0), kFlatness},
        // A tip radius just inside the tool's slack leaves the corner without
        // a tangent point; the profile would be NaN.
        {"ConvexTipRadiusBelowHalfDiameter",
         Build<qvConvexTipMillApproximation<double>>(ConvexTip(1, 4.9999995, 0), 0.0), kToolRadius},
        // A neck a hair wider than the ball: the arcsine has no value.
        {"LolMillNeckWiderThanBall",
         Build<qvLolMillApproximation<double>>(
             qvLolMill(10, TestHolder(), 40, 10, TestArbor(), 10.0000005,
                       Shoulder(10.0000005, 10, kMetric), kMetric),
             0.0),
         kToolRadius},
    };
}

// Without the name generator gtest would number the rows, and a failure would not tell which tool
// it belongs to.
INSTANTIATE_TEST_SUITE_P(Tools, ApproximationFailureTest, ::testing::ValuesIn(FailureCases()),
                         [](const ::testing::TestParamInfo<FailureCase>& info)
                         { return info.param.name; });

// The tip radius is 3 and the tolerance 4, which would give -1. The taper mill does not throw here
// as the tools in the table above do: the radius is held at 0 and the contour starts on the axis
// at height 4.
TEST(TaperMillApproximation, ToleranceAboveTheRadiusShrinksTheTipToAPoint)
{
    const qvTaperMill tool(6, TestHolder(), 30, 28, TestArbor(), 0, 8, 0, Shoulder(6, 30, kMetric),
                           kMetric);
    // Held by pointer because an object declared inside ASSERT_NO_THROW would be gone after the
    // macro's block, while the checks below still need it.
    std::unique_ptr<qvTaperMillApproximation<double>> approximation;
    ASSERT_NO_THROW(approximation.reset(new qvTaperMillApproximation<double>(tool, 0.0, 4.0)));
    // The taper reaches 30 / tan(82°) at the shoulder length; the height
    // difference it is drawn over has no tolerance term.
    const double top = 30 * std::tan(8 * M_PI / 180);
    // The line climbs from (0, 4) to (top, 30), a height of 26, and is cut at the flute length 28,
    // which is 24 above its start. With top about 4.216 the cut lies at 4.216 * 24 / 26, about
    // 3.892.
    const double atFlute = top * 24 / 26;
    ExpectElements({L(0, 4, atFlute, 28)}, approximation->GetCuttingPartContour());
    ExpectElements({L(atFlute, 28, top, 30)}, approximation->GetNonCuttingPartContour());
}

// The default barrel: radii 5 (upper) and 10 (widest), profile radius 12,
// corner 0.1, flute length 18.
class BarrelMillApproximationTest : public ::testing::TestWithParam<double>
{
};

// The barrel arc's centre does not move with the tolerance, only its radius shrinks. Its x is 10 -
// 12 = -2. The upper radius 5 is then 7 away from the centre, so at height 18 the centre lies
// sqrt(144 - 49) = sqrt(95) lower, at about 8.25.
TEST_P(BarrelMillApproximationTest, FlatCornerAndBarrelJoin)
{
    const double tol = GetParam();
    const qvBarrelMillApproximation<double> approximation(qvBarrelMill(), 0.0, tol);
    const qv2dContour<double> cutting = approximation.GetCuttingPartContour();
    const std::vector<Element> elements = Flatten(cutting);
    // Has to be an ASSERT, since the three elements are indexed right after it.
    ASSERT_EQ(3u, elements.size()) << ::testing::PrintToString(elements);
    // Element keeps an arc as centre and angles, so the end points needed for the joint check are
    // taken from the geometry objects themselves.
    std::vector<misc::qvAutoPointer<qv2dGeometry<double>>> parts(cutting.GetElements().begin(),
                                                                 cutting.GetElements().end());
    const auto& flat = elements[0];
    const auto& corner = elements[1];
    const auto& barrel = elements[2];
    EXPECT_EQ('L', flat.kind);
    EXPECT_NEAR(0.0, flat.a, 1e-12);
    EXPECT_NEAR(tol, flat.b, 1e-12);
    EXPECT_NEAR(tol, flat.d, 1e-12);
    ASSERT_EQ('A', corner.kind);
    EXPECT_NEAR(0.1 - tol, corner.c, 1e-12);
    EXPECT_NEAR(270.0, corner.d, 1e-9);
    // The corner turns less than a quarter: the widest point lies above it.
    EXPECT_LT(corner.e, 90.0);
    ASSERT_EQ('A', barrel.kind);
    EXPECT_NEAR(-2.0, barrel.a, 1e-12);
    EXPECT_NEAR(18.0 - std::sqrt(95.0), barrel.b, 1e-12);
    EXPECT_NEAR(12.0 - tol, barrel.c, 1e-12);
    // Each element starts where the one before it ends.
    for (size_t i = 1; i < parts.size(); ++i)
    {
        SCOPED_TRACE("joint " + std::to_string(i));
        EXPECT_NEAR(0.0, parts[i - 1]->GetEndPoint()->Distance(*parts[i]->GetStartPoint()), 1e-9);
    }
}

// Both tolerances stay below the corner radius 0.1, so the corner arc survives and the count of
// three elements holds for each.
INSTANTIATE_TEST_SUITE_P(Tolerances, BarrelMillApproximationTest, ::testing::Values(0.0, 0.05));

TEST(BarrelMillApproximation, ExactBarrelPassesThroughTheUpperRadiusAtTheFluteLength)
{
    const qvBarrelMillApproximation<double> approximation(qvBarrelMill(), 0.0, 0.0);
    const qv2dContour<double> cutting = approximation.GetCuttingPartContour();
    const auto end = cutting.GetElements().back()->GetEndPoint();
    EXPECT_NEAR(5.0, end->GetX(), 1e-9);
    EXPECT_NEAR(18.0, end->GetY(), 1e-9);
    // The remaining side runs straight up at the upper radius, from the flute length 18 to the
    // shoulder length 30.
    ExpectElements({L(5, 18, 5, 30)}, approximation.GetNonCuttingPartContour());
}

// An end mill of diameter 10 and flute length 20 whose shoulder is 8 wide
// from height 30 up to 40.
class ShoulderSideTest : public ::testing::Test
{
protected:
    ShoulderSideTest()
        : m_tool(10, TestHolder(), 40, 20, TestArbor(), Shoulder(8, 30, kMetric), kMetric),
          m_approximation(m_tool, 0.0, 0.0)
    {
    }

    // Must stay declared before m_approximation: members are initialised in declaration order, and
    // the approximation is built from this tool.
    qvEndMill m_tool;
    qvEndMillApproximation<double> m_approximation;
};

TEST_F(ShoulderSideTest, TransitionThenShoulderSide)
{
    ExpectElements({L(0, 0, 5, 0), L(5, 0, 5, 20)}, m_approximation.GetCuttingPartContour());
    // The shoulder radius is 8 / 2 = 4, so the profile narrows from 5 at the flute length to 4 at
    // height 30 and then runs straight to 40.
    ExpectElements({L(5, 20, 4, 30), L(4, 30, 4, 40)}, m_approximation.GetNonCuttingPartContour());
}

TEST_F(ShoulderSideTest, ProfileContourJoinsTheSelectedPartsInOrder)
{
    struct FlagCase
    {
        const char* name;
        // The flags stand for cutting part, non-cutting part, arbor and holder, in that order.
        qvProfilePartFlags flags;
        std::vector<Element> expected;
    };
    // Heights do not depend on which parts are selected: the arbor starts at 40 and, being 10
    // high, puts the holder at 50 even when the arbor is left out. No line is added where radii
    // differ, so the arbor begins at (3, 40) right after the shoulder ends at (4, 40).
    const std::vector<FlagCase> cases = {
        {"none", qvProfilePartFlags(false, false, false, false), {}},
        {"cutting", qvProfilePartFlags(true, false, false, false), {L(0, 0, 5, 0), L(5, 0, 5, 20)}},
        {"both parts",
         qvProfilePartFlags(true, true, false, false),
         {L(0, 0, 5, 0), L(5, 0, 5, 20), L(5, 20, 4, 30), L(4, 30, 4, 40)}},
        // The arbor (3,0)-(4,10) stands on the shoulder length.
        {"arbor", qvProfilePartFlags(false, false, true, false), {L(3, 40, 4, 50)}},
        // The holder stands on the arbor.
        {"holder",
         qvProfilePartFlags(false, false, false, true),
         {L(6, 50, 23, 50), L(23, 50, 25, 80)}},
        {"non-cutting and arbor",
         qvProfilePartFlags(false, true, true, false),
         {L(5, 20, 4, 30), L(4, 30, 4, 40), L(3, 40, 4, 50)}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ExpectElements(c.expected, m_approximation.GetProfileContour(c.flags));
    }
}

// A point shared by two lines appears once: three points for the cutting part, two more for the
// shoulder and two for the arbor make seven. The gap between (4, 40) and (3, 40) becomes an edge
// of the polyline. Straight lines gain no extra points from the 0.01.
TEST_F(ShoulderSideTest, PolygonizedProfileHoldsTheCornerPoints)
{
    const qv2dPolyLine<double> polyline =
        m_approximation.GetPolygonizedProfile(qvProfilePartFlags(true, true, true, false), 0.01);
    const std::vector<qvTPoint2d<double>> expected = {{0, 0},  {5, 0},  {5, 20}, {4, 30},
                                                      {4, 40}, {3, 40}, {4, 50}};
    ASSERT_EQ(expected.size(), polyline.GetPointCount());
    size_t i = 0;
    for (const auto& point : polyline.GetPoints())
    {
        SCOPED_TRACE("point " + std::to_string(i));
        EXPECT_NEAR(expected[i].x, point->GetX(), 1e-12);
        EXPECT_NEAR(expected[i].y, point->GetY(), 1e-12);
        ++i;
    }
}

TEST_F(ShoulderSideTest, TheApproximationKeepsItsOwnToolAndParts)
{
    // Changes the fixture's tool after the approximation was built; the diameter must still read
    // 10, which shows that the approximation holds a copy.
    m_tool.Set(20, 30, 50);
    EXPECT_EQ(10.0, m_approximation.GetTool().GetDiameter());
    // Two queries share the elements but not the contour object.
    qv2dContour<double> first = m_approximation.GetCuttingPartContour();
    first.Clear();
    EXPECT_EQ(2u, m_approximation.GetCuttingPartContour().GetCount());
}

TEST(RevolvedSolidOfAPart, RevolvedSolidsAreCopiedAndMeshSolidsRefused)
{
    const qvEndMillApproximation<double> approximation(qvEndMill(), 0.0, 0.0);
    const qvRevolvedSolidDefinition<double> arbor =
        approximation.GetRevolvedSolid(approximation.GetTool().GetArbor());
    EXPECT_EQ(approximation.GetTool().GetArbor().GetHeight(), arbor.GetHeight());

    // The braces matter: with round brackets the line would declare a function taking a parameter
    // named kMetric.
    const qvArborDefinition<double> meshArbor{qvMeshSolidDefinition<double>(kMetric)};
    try
    {
        approximation.GetRevolvedSolid(meshArbor);
        ADD_FAILURE() << "nothing was thrown";
    }
    catch (const qvcadcamException& error)
    {
        EXPECT_EQ(static_cast<uint32_t>(qvcadcamException::MESH_SOLID_UNHANDLED),
                  error.GetErrorCode());
    }
}

// The codes are written as plain numbers, which pins their values as well as their texts. A code
// without a text of its own gets the general message but is still reported unchanged.
TEST(ToolApproximationException, TextsByCode)
{
    struct Case
    {
        int code;
        const char* text;
    };
    const Case cases[] = {{2145, "Invalid Arbor Profile"},
                          {2176, "Couldn't handle qvLatheTool object"},
                          {2179, "Unknown error."},
                          {0, "Unknown error."}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        const misc::qvException cause(7, "cause", nullptr);
        const qvtoolapproximationException error(c.code, &cause);
        EXPECT_EQ(static_cast<uint32_t>(c.code), error.GetErrorCode());
        EXPECT_EQ(c.text, error.GetErrorMessage());
        // The cause is kept as the only stack entry, a pair whose first member is the cause's
        // code.
        ASSERT_EQ(1u, error.GetExceptionStack().size());
        EXPECT_EQ(7u, error.GetExceptionStack().front().first);
        // Copies and rethrows keep the class.
        const misc::qvAutoPointer<misc::qvException> copy = error.GetCopy();
        EXPECT_NE(nullptr, dynamic_cast<const qvtoolapproximationException*>(copy.GetPointer()));
        // The copy is held through a base pointer, so Throw has to throw the object's real class;
        // throwing it as the base would slice it and handlers for the derived class would miss it.
        EXPECT_THROW(copy->Throw(), qvtoolapproximationException);
    }
}

} // namespace

} // namespace test_approximation_framework
