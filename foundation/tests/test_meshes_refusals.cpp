#include "foundation/misc/qvcadcamException.h"
#include "foundation/tools/qvDrillTools.h"
#include "foundation/tools/qvHoleToolApproximations.h"
#include "foundation/geometry/qvMeshBuild.h"
#include "foundation/tools/qvMillApproximations.h"
#include "foundation/tools/qvRevolvedToolMeshCreator.h"
#include "foundation/tools/qvToolMeshCreator.h"

#include "test_approximation_helpers.h"
#include "test_profiles_mesh_checks.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <typeinfo>
#include <vector>

namespace test_meshes_refusals
{

namespace
{

using namespace cadcam;
using approximation_test::TestArbor;
using approximation_test::TestHolder;

typedef qvTypedRevolvedTool::qvShoulderDefinitionExtender Shoulder;
const measures::qvUnitsFactory::Units kMetric = measures::qvUnitsFactory::METRIC;
const char* const kTipText = "Tip and shoulder does not intersect each other.";
const char* const kTaperText = "Taper and shoulder does not intersect each other.";
const char* const kCrossingText =
    "If the contour is not closed, and if first Y value it is not equal to 0 and the last Y "
    "value it is not equal to 0, than the contour should not intersect itself.";

// Runs action and expects exactly a qvcadcamException with code and text and
// no history; an empty text expects no exception at all.
void ExpectRefusal(const std::function<void()>& action, uint32_t code, const std::string& text)
{
    try
    {
        action();
        EXPECT_EQ(code, 0u) << "accepted";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(typeid(e), typeid(qvcadcamException));
        EXPECT_EQ(e.GetErrorCode(), code);
        EXPECT_EQ(e.GetErrorMessage(), text);
        EXPECT_TRUE(e.GetExceptionStack().empty()) << e.GetCompleteErrorMessage();
    }
}

template <class A, class Tool> std::function<void()> Approximate(Tool tool, double tolerance)
{
    return [tool, tolerance] { A approximation(tool, 0.0, tolerance); };
}

struct RefusalCase
{
    const char* name;
    std::function<void()> build;
    uint32_t code;
    const char* text;
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

class ApproximationRefusal : public testing::TestWithParam<RefusalCase>
{
};

TEST_P(ApproximationRefusal, RefusesExactlyWhenTheToolsOwnRuleFails)
{
    ExpectRefusal(GetParam().build, GetParam().code, GetParam().text);
}

std::vector<RefusalCase> RefusalCases()
{
    return {
        // The built-in tools skip their own rules; their tips end far above
        // the shoulder (1 degree on a diameter of 1 is a cone 57 high).
        {"DefaultSpotDrill", Approximate<qvSpotDrillApproximation<double>>(qvSpotDrill(), 0.0),
         2112, kTipText},
        {"DefaultCtrDrill", Approximate<qvCtrDrillApproximation<double>>(qvCtrDrill(), 0.0), 2112,
         kTipText},
        {"DefaultCSink", Approximate<qvCSinkApproximation<double>>(qvCSink(), 0.01), 2112,
         kTipText},
        {"DefaultTapLH", Approximate<qvTapLHApproximation<double>>(qvTapLH(), 0.0), 2112, kTipText},
        {"DefaultTapRH", Approximate<qvTapRHApproximation<double>>(qvTapRH(), 0.01), 2112,
         kTipText},
        // Outside diameter 0: the taper runs down from the bottom.
        {"DefaultFaceMill", Approximate<qvFaceMillApproximation<double>>(qvFaceMill(), 0.0), 2123,
         kTaperText},
        // Diameter 10, tip angle 90: the cone is 5 high, which a shoulder of
        // 5 just holds.
        {"SpotDrillConeAtTheShoulder",
         Approximate<qvSpotDrillApproximation<double>>(
             qvSpotDrill(10, TestHolder(), 5, 5, TestArbor(), 90, Shoulder(10, 5, kMetric),
                         kMetric),
             0.0),
         0, ""},
        {"TapConeAtTheShoulder",
         Approximate<qvTapRHApproximation<double>>(qvTapRH(10, TestHolder(), 5, 5, TestArbor(), 0,
                                                           1, 90, 0, Shoulder(10, 5, kMetric),
                                                           kMetric),
                                                   0.5),
         0, ""},
        // The outside radius equal to the tool radius: a vertical taper.
        {"FaceMillOutsideAtTheRadius",
         Approximate<qvFaceMillApproximation<double>>(
             qvFaceMill(10, TestHolder(), 40, 25, TestArbor(), 0, 10, 45, 0,
                        Shoulder(10, 25, kMetric), kMetric),
             0.0),
         0, ""},
    };
}

INSTANTIATE_TEST_SUITE_P(, ApproximationRefusal, testing::ValuesIn(RefusalCases()),
                         [](const testing::TestParamInfo<RefusalCase>& info)
                         { return std::string(info.param.name); });

TEST(ApproximationRefusalOrder, ToleranceTextBeforeTheTipRule)
{
    try
    {
        qvSpotDrillApproximation<double>(qvSpotDrill(), 0.0, 0.5);
        ADD_FAILURE() << "accepted";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), 0u);
        EXPECT_EQ(e.GetErrorMessage(), "profile tolerance larger than toolRadius");
    }
}

qv2dPolyLine<double> Polyline(const std::vector<qvTPoint2d<double>>& points)
{
    qv2dPolyLine<double> polyline;
    for (const qvTPoint2d<double>& p : points)
        polyline.AppendPoint(
            misc::qvAutoPointer<qv2dPoint<double>>(new qv2dPoint<double>(p.x, p.y)));
    return polyline;
}

struct OutlineCase
{
    const char* name;
    std::vector<qvTPoint2d<double>> points;
    bool refused;
};

void PrintTo(const OutlineCase& c, std::ostream* os)
{
    *os << c.name;
}

class RevolvableProfile : public testing::TestWithParam<OutlineCase>
{
};

TEST_P(RevolvableProfile, RefusesOutlinesThatEncloseAPlaceWronglyOrTwice)
{
    const OutlineCase& c = GetParam();
    ExpectRefusal([&] { CheckRevolvableProfile(Polyline(c.points)); }, c.refused ? 2243 : 0,
                  c.refused ? kCrossingText : "");
}

std::vector<OutlineCase> OutlineCases()
{
    return {
        {"Cylinder", {{0, 0}, {3, 0}, {3, 8}}, false},
        {"Descending", {{3, 8}, {3, 0}, {0, 0}}, false},
        {"OffTheAxis", {{2, 5}, {2, 1}}, false},
        {"ClosedRing", {{1, 0}, {3, 0}, {3, 8}, {1, 8}, {1, 0}}, false},
        // Parts that each come back to the axis before the next starts.
        {"FoldsToTheAxis", {{0, 0}, {5, 0}, {5, 20}, {0, 20}, {4, 20}, {4, 35}, {0, 35}}, false},
        // A pilot tip higher than the pilot leaves a notch, not a crossing.
        {"Notch", {{0, 0}, {2, 7.5}, {2, 6}, {3, 6.1}, {3, 20}}, false},
        {"RepeatedPoints", {{0, 0}, {0, 0}, {3, 0}, {3, 0}, {3, 8}}, false},
        {"OnePoint", {{3, 0}}, false},
        {"LeftOfTheAxis", {{0, 0}, {3, 0}, {3, 5}, {-0.5, 5}, {2, 8}}, true},
        // A tip cone far above the shoulder, folded back down to it.
        {"ConeAboveTheShoulder", {{0, 0}, {0.5, 57.3}, {0.5, 1.5}, {0.5, 2}}, true},
        // A taper that runs down from the bottom and back up the axis.
        {"TaperBelowTheBottom",
         {{0, 0}, {0.5, 0}, {0, -286}, {0, 1.5}, {0.5, 1.5}, {0.5, 2}},
         true},
        {"Crossing", {{0, 0}, {4, 0}, {4, 10}, {2, 10}, {5, 5}, {6, 5}}, true},
        // Material wound round twice.
        {"Spiral",
         {{0, 0}, {5, 0}, {5, 10}, {1, 10}, {1, 2}, {4, 2}, {4, 9}, {0.5, 9}, {0.5, 1}},
         true},
    };
}

INSTANTIATE_TEST_SUITE_P(, RevolvableProfile, testing::ValuesIn(OutlineCases()),
                         [](const testing::TestParamInfo<OutlineCase>& info)
                         { return std::string(info.param.name); });

// A face mill that passes its own rules but whose steep taper ends far above
// the shoulder: the arbor step crosses the taper.
qvFaceMill SteepFaceMill()
{
    return qvFaceMill(10, TestHolder(), 40, 25, TestArbor(), 0, 24, 0.1, 0,
                      Shoulder(10, 25, kMetric), kMetric);
}

TEST(ToolMeshRefusal, ACrossingProfileIsRefusedBeforeMeshing)
{
    // The approximation gives the profile it is asked for.
    const qvFaceMillApproximation<double> approximation(SteepFaceMill(), 0.0, 0.0);
    EXPECT_FALSE(approximation.GetCuttingPartContour().IsEmpty());
    qvToolMeshCreator<float> creator(0.01f, 0.0f, 15);
    ExpectRefusal([&]
                  { SteepFaceMill().AcceptVisitor(static_cast<qvToolBranchVisitor&>(creator)); },
                  2243, kCrossingText);
    // The cutting part alone does not reach the arbor and is sound.
    qvToolMeshCreator<float> cutting(0.01f, 0.0f, 1);
    SteepFaceMill().AcceptVisitor(static_cast<qvToolBranchVisitor&>(cutting));
    const misc::qvAutoPointer<qvTMesh<float>> mesh = cutting.GetMesh(false);
    EXPECT_EQ(meshes_test::CheckClosedOriented(*mesh), "");
    EXPECT_GT(meshes_test::SignedVolume(*mesh), 0);
}

// Adding triangles one at a time must not move the lists on every triangle.
TEST(MeshBuildGrowth, ListsGrowGeometrically)
{
    const MeshBuildLists<float> lists = CreateMeshBuildLists<float>();
    int pointMoves = 0;
    int triangleMoves = 0;
    const void* points = nullptr;
    const void* triangles = nullptr;
    const int count = 20000;
    for (int i = 0; i < count; ++i)
    {
        const float x = static_cast<float>(i);
        AddTriangleWithFaceNormal(lists, qvTPoint3d<float>(x, 0, 0), qvTPoint3d<float>(x + 1, 0, 0),
                                  qvTPoint3d<float>(x, 1, 0));
        pointMoves += lists.second->data() != points;
        triangleMoves += lists.first->data() != triangles;
        points = lists.second->data();
        triangles = lists.first->data();
    }
    ASSERT_EQ(lists.first->size(), static_cast<size_t>(count));
    ASSERT_EQ(lists.second->size(), static_cast<size_t>(3 * count));
    EXPECT_LT(pointMoves, 40);
    EXPECT_LT(triangleMoves, 40);

    // Room reserved up front is used without moving.
    const MeshBuildLists<float> reserved = CreateMeshBuildLists<float>();
    ReserveMeshBuildPoints(reserved, 3 * 100);
    const void* start = reserved.second->data();
    for (int i = 0; i < 100; ++i)
    {
        const float x = static_cast<float>(i);
        AddTriangleWithFaceNormal(reserved, qvTPoint3d<float>(x, 0, 0),
                                  qvTPoint3d<float>(x + 1, 0, 0), qvTPoint3d<float>(x, 1, 0));
    }
    EXPECT_EQ(reserved.second->data(), start);
}

} // namespace

} // namespace test_meshes_refusals
