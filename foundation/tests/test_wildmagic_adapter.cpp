/*
 * Exercises the adapter around the Wild Magic library: its exception class, polygon triangulation,
 * segment intersection and the fitting of an oriented box. The triangulation tests turn a polygon
 * into a flat mesh and check the count, corners, facing and total area of the triangles.
 * Degenerate outlines must end in an empty mesh or in a catchable error. The parameterised tests
 * keep their inputs in named tables, so a new case is one more row.
 */
#include "foundation/cadcam/qvWMAdapter.h"

#include "test_geometry_2d_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace test_wildmagic_adapter
{

namespace
{

using namespace geometry2d_test;
using cadcam::qvTMesh;
using cadcam::qvTPoint2d;
using cadcam::qvTPoint3d;

const measures::qvUnitsFactory::Units kMetric = measures::qvUnitsFactory::METRIC;
const std::string kTriangulationError = "Contour triangulation error";

// --- qvWMException ---------------------------------------------------------

TEST(WMException, IdsCarryTheirTableTexts)
{
    const struct
    {
        int32_t id;
        const char* text;
    } cases[] = {
        {0, "Unknown exception."},
        {2504, "Index out of range in WMAdapter"},
        {2505, "Negative Polynom degree"},
        {7050, "Division by zero in polynom"},
        {7051, "Different dimmensions of input data in Approx"},
        {7052, "Contour triangulation error"},
        // Not in the table: the constructor's default text stays.
        {7053, "Unknown exception."},
        {2192, "Unknown exception."},
    };
    // 2192 has a text in the general cadcam exceptions, as the next test shows, but this class
    // does not borrow it. The code is kept even where the text is the default.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        const qvWMException e(c.id);
        EXPECT_EQ(e.GetErrorCode(), static_cast<uint32_t>(c.id));
        EXPECT_EQ(e.GetErrorMessage(), c.text);
        EXPECT_TRUE(e.GetExceptionStack().empty());
    }
}

TEST(WMException, KeepsHistoryAndItsClassThroughCopies)
{
    // The history keeps the text that the cause had in its own class, and both must survive the
    // copy and the throw below.
    const qvcadcamException cause(2192);
    const qvWMException e(7052, &cause);
    ASSERT_EQ(e.GetExceptionStack().size(), 1u);
    EXPECT_EQ(e.GetExceptionStack()[0].first, 2192u);
    EXPECT_EQ(e.GetExceptionStack()[0].second, "Can't calculate area of unclosed polyline.");

    const misc::qvAutoPointer<misc::qvException> copy = e.GetCopy();
    // The copy is thrown through a base class pointer. Landing in the qvWMException handler shows
    // that neither step reduced it to the base.
    try
    {
        copy->Throw();
        FAIL() << "Throw returned";
    }
    catch (const qvWMException& thrown)
    {
        EXPECT_EQ(thrown.GetErrorCode(), 7052u);
        EXPECT_EQ(thrown.GetErrorMessage(), kTriangulationError);
        EXPECT_EQ(thrown.GetExceptionStack().size(), 1u);
    }
}

// --- TriangulatePolyLine ---------------------------------------------------

qv2dPolyLine<double> ClosedPolyLine(std::vector<Xy> points)
{
    // Repeats the first point at the end, which is what makes the polyline closed. The list must
    // not be empty.
    points.push_back(points.front());
    return PolyLineOf(points);
}

std::vector<Xy> Reversed(std::vector<Xy> points)
{
    std::reverse(points.begin(), points.end());
    return points;
}

// The shoelace formula on an open list; the modulo supplies the closing edge. For kSquare the sum
// is 8 and the area 4, for kLShape 6 and 3. The absolute value makes the result independent of the
// direction.
double Area(const std::vector<Xy>& points)
{
    double twice = 0;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const Xy& a = points[i];
        const Xy& b = points[(i + 1) % points.size()];
        twice += a[0] * b[1] - a[1] * b[0];
    }
    return std::fabs(0.5 * twice);
}

typedef std::array<std::array<double, 3>, 3> Corners;

// Corners of every triangle, each rotated to start at its smallest corner so
// that triangulations can be compared.
std::vector<Corners> TrianglesOf(const qvTMesh<double>& mesh)
{
    std::vector<Corners> out;
    for (unsigned t = 0; t < mesh.GetNumberOfTriangles(); ++t)
    {
        Corners c;
        for (unsigned k = 0; k < 3; ++k)
        {
            const qvTPoint3d<double>& p = mesh.GetTrianglePoint(t, k);
            c[k] = {p.x, p.y, p.z};
        }
        // Rotating keeps the cyclic order of the corners, so two triangles facing opposite ways
        // still differ. Sorting the corners would hide that.
        std::rotate(c.begin(), std::min_element(c.begin(), c.end()), c.end());
        out.push_back(c);
    }
    // Makes the comparison independent of the order in which the mesh lists its triangles.
    std::sort(out.begin(), out.end());
    return out;
}

struct TriangulationCase
{
    const char* name;
    std::vector<Xy> points; // without the closing point
    // True asks for normals toward positive y, false toward negative y, whichever way the outline
    // runs.
    bool flip;
};

class TriangulatePolyLineTest : public testing::TestWithParam<TriangulationCase>
{
};

const std::vector<Xy> kSquare = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
// Reflex corner at (1, 1).
const std::vector<Xy> kLShape = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};

// The outline's two coordinates become x and z of the mesh, and y takes the height. A simple
// polygon of n corners gives n - 2 triangles, so the L shape with 6 corners gives 4. Together with
// the uniform facing, the matching total area catches gaps and overlaps.
TEST_P(TriangulatePolyLineTest, CoversThePolygonAtTheHeightFacingTheRequestedSide)
{
    const TriangulationCase& c = GetParam();
    const double height = 5;
    const misc::qvAutoPointer<qvTMesh<double>> mesh =
        cadcam::TriangulatePolyLine(ClosedPolyLine(c.points), height, kMetric, c.flip);
    ASSERT_FALSE(mesh.IsNull());
    EXPECT_EQ(mesh->GetUnits(), kMetric);
    ASSERT_EQ(mesh->GetNumberOfTriangles(), c.points.size() - 2);
    // Only the polygon's corners, each once.
    EXPECT_EQ(mesh->GetNumberOfPoints(), c.points.size());

    double area = 0;
    for (unsigned t = 0; t < mesh->GetNumberOfTriangles(); ++t)
    {
        SCOPED_TRACE(t);
        for (unsigned k = 0; k < 3; ++k)
        {
            const qvTPoint3d<double>& p = mesh->GetTrianglePoint(t, k);
            EXPECT_EQ(p.y, height);
            // The search is exact, so corners must come back unchanged, without rounding on the
            // way through the library.
            EXPECT_NE(std::find(c.points.begin(), c.points.end(), Xy{p.x, p.z}), c.points.end());
        }
        const qvTPoint3d<double> n = mesh->GetTriangleNormal(t);
        const qvTPoint3d<double>& a = mesh->GetTrianglePoint(t, 0);
        // The stored normal must be the plain cross product of the edges from corner 0, not scaled
        // to length 1.
        const qvTPoint3d<double> expected =
            (mesh->GetTrianglePoint(t, 1) - a).Cross(mesh->GetTrianglePoint(t, 2) - a);
        EXPECT_EQ(n.x, expected.x);
        EXPECT_EQ(n.y, expected.y);
        EXPECT_EQ(n.z, expected.z);
        // The corners lie at one height, so the cross product has no x or z part.
        EXPECT_EQ(n.x, 0);
        EXPECT_EQ(n.z, 0);
        if (c.flip)
            EXPECT_GT(n.y, 0);
        else
            EXPECT_LT(n.y, 0);
        // The length of the cross product is twice the triangle's area.
        area += 0.5 * std::fabs(n.y);
    }
    EXPECT_NEAR(area, Area(c.points), 1e-12);
}

// Both directions are combined with flip settings to show that the facing follows the flag and not
// the order of the points. The collinear row has 5 corners and must give 3 triangles. The last
// argument names each case, and GoogleTest needs those names to be unique and without spaces.
INSTANTIATE_TEST_SUITE_P(
    Polygons, TriangulatePolyLineTest,
    testing::Values(TriangulationCase{"SquareCcw", kSquare, false},
                    TriangulationCase{"SquareCcwFlipped", kSquare, true},
                    TriangulationCase{"SquareCw", Reversed(kSquare), false},
                    TriangulationCase{"SquareCwFlipped", Reversed(kSquare), true},
                    TriangulationCase{"LShapeCcw", kLShape, false},
                    TriangulationCase{"LShapeCwFlipped", Reversed(kLShape), true},
                    TriangulationCase{"LShapeCw", Reversed(kLShape), false},
                    // A corner on a straight edge stays a vertex.
                    TriangulationCase{
                        "CollinearCorner", {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}, false}),
    [](const testing::TestParamInfo<TriangulationCase>& info) { return info.param.name; });

TEST(TriangulatePolyLine, ClockwiseGivesTheTrianglesOfCounterClockwise)
{
    for (const std::vector<Xy>* polygon : {&kSquare, &kLShape})
    {
        SCOPED_TRACE(polygon->size());
        // The clockwise form that runs through the same start point.
        std::vector<Xy> clockwise = Reversed(*polygon);
        // Reversing kSquare gives (0,2), (2,2), (2,0), (0,0). Moving the last point to the front
        // starts the outline at (0,0) again, so the two outlines differ in direction alone and not
        // in where they begin.
        std::rotate(clockwise.begin(), clockwise.end() - 1, clockwise.end());
        ASSERT_EQ(clockwise.front(), polygon->front());
        const auto ccw = cadcam::TriangulatePolyLine(ClosedPolyLine(*polygon), 1, kMetric, false);
        const auto cw = cadcam::TriangulatePolyLine(ClosedPolyLine(clockwise), 1, kMetric, false);
        // The comparison includes the winding of each triangle, so the two meshes must also face
        // the same way.
        EXPECT_EQ(TrianglesOf(*cw), TrianglesOf(*ccw));
    }
}

TEST(TriangulatePolyLine, RepeatedPointsAreTriangulatedWithoutThem)
{
    // Every corner doubled, and the closing point three times.
    const qv2dPolyLine<double> polyline = []
    {
        qv2dPolyLine<double> p;
        for (const Xy& xy : kSquare)
        {
            p.AppendPoint(Pt(xy[0], xy[1]));
            p.AppendPoint(Pt(xy[0], xy[1]));
        }
        // With these the polyline has 11 points, of which 4 are distinct; the mesh must show 4
        // points and 2 triangles.
        for (int i = 0; i < 3; ++i)
            p.AppendPoint(Pt(0, 0));
        return p;
    }();
    const auto mesh = cadcam::TriangulatePolyLine(polyline, 0, kMetric, false);
    EXPECT_EQ(mesh->GetNumberOfTriangles(), 2u);
    EXPECT_EQ(mesh->GetNumberOfPoints(), 4u);
}

TEST(TriangulatePolyLine, StarShapedPolygonsOfEveryWindingAreCoveredOnce)
{
    // Random radii around a centre give simple polygons with many reflex corners.
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> radius(0.2, 5.0);
    for (int round = 0; round < 40; ++round)
    {
        SCOPED_TRACE(round);
        // Runs from 3 to 120 corners. The angles grow steadily around the centre with gaps of at
        // most 120 degrees, which keeps the outline from crossing itself whatever the radii are.
        const int n = 3 + round * 3;
        std::vector<Xy> points;
        for (int i = 0; i < n; ++i)
        {
            const double a = 6.283185307179586 * i / n;
            const double r = radius(random);
            // The centre lies away from the origin, so the coordinates are large compared with the
            // shape, which is harder on the rounding.
            points.push_back({100 + r * std::cos(a), -50 + r * std::sin(a)});
        }
        // Odd rounds run clockwise.
        if (round % 2)
            points = Reversed(points);
        const auto mesh = cadcam::TriangulatePolyLine(ClosedPolyLine(points), 2, kMetric, true);
        ASSERT_EQ(mesh->GetNumberOfTriangles(), static_cast<unsigned>(n - 2));
        double area = 0;
        for (unsigned t = 0; t < mesh->GetNumberOfTriangles(); ++t)
        {
            EXPECT_GT(mesh->GetTriangleNormal(t).y, 0);
            // The flag asks for upward normals, so no absolute value is taken: a triangle facing
            // down would reduce the sum as well as fail the line above.
            area += 0.5 * mesh->GetTriangleNormal(t).y;
        }
        // The tolerance is relative because the areas differ widely between rounds.
        EXPECT_NEAR(area, Area(points), 1e-9 * Area(points));
    }
}

// Each of these once killed the process inside Wild Magic (abort, heap
// corruption or an endless loop). They must come back here, in this process.
struct DegenerateCase
{
    const char* name;
    std::vector<Xy> points; // as given, closing point included where closed
    // True stands for a mesh that exists but has no triangles and no points.
    bool expectEmpty;       // else qvWMException 7052
};

class TriangulateDegenerateTest : public testing::TestWithParam<DegenerateCase>
{
};

TEST_P(TriangulateDegenerateTest, EndsWithTheEmptyMeshOrTheTriangulationError)
{
    const DegenerateCase& c = GetParam();
    // The points are appended exactly as the row gives them. ClosedPolyLine would add a closing
    // point and could not take the empty row.
    const qv2dPolyLine<double> polyline = [&]
    {
        qv2dPolyLine<double> p;
        for (const Xy& xy : c.points)
            p.AppendPoint(Pt(xy[0], xy[1]));
        return p;
    }();
    if (c.expectEmpty)
    {
        const auto mesh = cadcam::TriangulatePolyLine(polyline, 0, kMetric, false);
        ASSERT_FALSE(mesh.IsNull());
        EXPECT_EQ(mesh->GetNumberOfTriangles(), 0u);
        EXPECT_EQ(mesh->GetNumberOfPoints(), 0u);
        // Even the empty mesh carries the units that were asked for.
        EXPECT_EQ(mesh->GetUnits(), kMetric);
        return;
    }
    try
    {
        // The result is dropped, as the call is expected to throw before there is one.
        cadcam::TriangulatePolyLine(polyline, 0, kMetric, false);
        FAIL() << "no exception";
    }
    catch (const qvWMException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), 7052u);
        EXPECT_EQ(e.GetErrorMessage(), kTriangulationError);
    }
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Outlines whose signed area cancels give the empty mesh, while crossing or touching outlines with
// area left give the error. BowTieEqualLobes sums -4 and 4 to nothing; BowTie sums -16 and 8, so
// area remains. The decimals of CollinearSlanted are inexact in binary, so its computed area may
// miss zero slightly, yet it must count as empty. TwoPoints is open and still gives the empty
// mesh, so having too few points is settled before closedness matters.
INSTANTIATE_TEST_SUITE_P(
    Inputs, TriangulateDegenerateTest,
    testing::Values(
        DegenerateCase{"NoPoint", {}, true}, DegenerateCase{"TwoPoints", {{0, 0}, {1, 0}}, true},
        DegenerateCase{"TwoDistinctClosed", {{0, 0}, {1, 0}, {0, 0}}, true},
        DegenerateCase{"TwoDistinctRepeated", {{0, 0}, {1, 0}, {1, 0}, {0, 0}, {0, 0}}, true},
        DegenerateCase{"OnePointFourTimes", {{3, 3}, {3, 3}, {3, 3}, {3, 3}}, true},
        DegenerateCase{"Collinear", {{0, 0}, {1, 0}, {2, 0}, {0, 0}}, true},
        DegenerateCase{"CollinearSlanted", {{0, 0}, {0.1, 0.3}, {0.7, 2.1}, {0, 0}}, true},
        DegenerateCase{"CollinearBackTracking", {{0, 0}, {2, 0}, {1, 0}, {3, 0}, {0, 0}}, true},
        DegenerateCase{"BowTieEqualLobes", {{0, 0}, {2, 2}, {2, 0}, {0, 2}, {0, 0}}, true},
        DegenerateCase{"NaNCorner", {{0, 0}, {2, 0}, {kNaN, 2}, {0, 2}, {0, 0}}, true},
        DegenerateCase{"BowTie", {{0, 0}, {4, 4}, {4, 0}, {0, 2}, {0, 0}}, false},
        // An edge out and straight back again.
        DegenerateCase{
            "Spike", {{0, 0}, {4, 0}, {4, 4}, {2, 4}, {2, 2}, {2, 4}, {0, 4}, {0, 0}}, false},
        // Two loops through one shared corner.
        DegenerateCase{"FigureEight",
                       {{0, 0}, {2, 0}, {2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}, {0, 2}, {0, 0}},
                       false},
        // A corner lying on a non-neighbouring edge.
        DegenerateCase{"CornerOnEdge", {{0, 0}, {4, 0}, {4, 4}, {2, 0}, {0, 4}, {0, 0}}, false}),
    [](const testing::TestParamInfo<DegenerateCase>& info) { return info.param.name; });

// Three distinct points without a closing one get past the check for too few points. The error is
// then 2192 from the area calculation, not the triangulation error 7052.
TEST(TriangulatePolyLine, OpenPolylineIsRefusedByTheAreaStep)
{
    ExpectError(
        [] {
            cadcam::TriangulatePolyLine(PolyLineOf({{0, 0}, {2, 0}, {2, 2}}), 0, kMetric, false);
        },
        true, 2192, "Can't calculate area of unclosed polyline.");
}

// --- IntersectLineSegments -------------------------------------------------

struct SegmentCase
{
    const char* name;
    Xy a0, a1, b0, b1;
    bool meets;
    // Not looked at when meets is false, so those rows leave it empty.
    Xy point;
};

// Each row gives two segments and tells whether they share exactly one point.
class IntersectLineSegmentsTest : public testing::TestWithParam<SegmentCase>
{
};

TEST_P(IntersectLineSegmentsTest, AppendsTheSinglePointOnly)
{
    const SegmentCase& c = GetParam();
    const qv2dLine<double> a(qv2dPoint<double>(c.a0[0], c.a0[1]),
                             qv2dPoint<double>(c.a1[0], c.a1[1]));
    const qv2dLine<double> b(qv2dPoint<double>(c.b0[0], c.b0[1]),
                             qv2dPoint<double>(c.b1[0], c.b1[1]));
    // What the list held before stays in front.
    std::list<qvTPoint2d<double>> points = {qvTPoint2d<double>(-7, -7)};
    EXPECT_EQ(cadcam::IntersectLineSegments(a, b, points), c.meets);
    // One entry more on a hit and none on a miss. The list is extended, never cleared, so callers
    // can gather points over several calls.
    ASSERT_EQ(points.size(), c.meets ? 2u : 1u);
    EXPECT_EQ(points.front().x, -7);
    if (c.meets)
    {
        EXPECT_NEAR(points.back().x, c.point[0], 1e-12);
        EXPECT_NEAR(points.back().y, c.point[1], 1e-12);
    }
}

// Apart lies on lines that meet at (1.5, 1.5), beyond the ends of both segments. CollinearOverlap
// shares the whole stretch from x = 1 to 2 and is reported as no meeting, since there is no single
// point to append. CollinearEndToEnd shares just (1, 0) and counts. A segment of zero length is
// treated as a point that may lie on the other segment.
INSTANTIATE_TEST_SUITE_P(
    Segments, IntersectLineSegmentsTest,
    testing::Values(SegmentCase{"Crossing", {0, 0}, {2, 2}, {0, 2}, {2, 0}, true, {1, 1}},
                    SegmentCase{"CrossingAtT", {0, 0}, {4, 0}, {1, -1}, {1, 3}, true, {1, 0}},
                    SegmentCase{"Apart", {0, 0}, {1, 1}, {3, 0}, {2, 1}, false, {}},
                    SegmentCase{"ParallelDisjoint", {0, 0}, {2, 0}, {0, 1}, {2, 1}, false, {}},
                    SegmentCase{"CollinearOverlap", {0, 0}, {2, 0}, {1, 0}, {3, 0}, false, {}},
                    SegmentCase{"CollinearDisjoint", {0, 0}, {1, 0}, {2, 0}, {3, 0}, false, {}},
                    SegmentCase{"CollinearEndToEnd", {0, 0}, {1, 0}, {1, 0}, {3, 0}, true, {1, 0}},
                    SegmentCase{"LShapeSharedEnd", {0, 0}, {1, 0}, {1, 0}, {1, 2}, true, {1, 0}},
                    SegmentCase{"ZeroLengthOnOther", {1, 0}, {1, 0}, {0, 0}, {2, 0}, true, {1, 0}},
                    SegmentCase{"ZeroLengthAside", {1, 1}, {1, 1}, {0, 0}, {2, 0}, false, {}}),
    [](const testing::TestParamInfo<SegmentCase>& info) { return info.param.name; });

TEST(IntersectLineSegments, LineWithoutPointIsRefused)
{
    const qv2dLine<double> b(qv2dPoint<double>(0, 0), qv2dPoint<double>(1, 1));
    // The line's start is an empty pointer. The call must raise the null error and leave the list
    // as it was.
    const qv2dLine<double> a(PointPtr(), Pt(1, 0));
    std::list<qvTPoint2d<double>> points;
    ExpectPlainError([&] { cadcam::IntersectLineSegments(a, b, points); }, kNull);
    EXPECT_TRUE(points.empty());
}

// --- FitOrientedBox --------------------------------------------------------

TEST(FitOrientedBox, AxisAlignedBlockGivesItsCentreAxesAndHalfExtents)
{
    std::vector<qvTPoint3d<float>> points;
    // The eight corners of a block measuring 4 by 2 by 1.
    for (float x : {0.f, 4.f})
        for (float y : {0.f, 2.f})
            for (float z : {0.f, 1.f})
                points.push_back(qvTPoint3d<float>(x, y, z));
    // The box and the coordinate system start with values that cannot be the answer, so a result
    // left unwritten is noticed.
    geoDef::qvTBoxBase<float> box(-1, -1, -1);
    geoDef::qvTijkCoordSystem3d<float> cs({9, 9, 9}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0});
    cadcam::FitOrientedBox(points, box, cs);

    const mathdef::qvTVector3<float> origin = cs.GetOrigin();
    EXPECT_NEAR(origin.x, 2, 1e-5);
    EXPECT_NEAR(origin.y, 1, 1e-5);
    EXPECT_NEAR(origin.z, 0.5, 1e-5);
    // Each axis is a coordinate axis, and the extent along it is half of the
    // block's size along that coordinate.
    const mathdef::qvTVector3<float> axes[3] = {cs.GetI(), cs.GetJ(), cs.GetK()};
    const float extents[3] = {box.GetExtentI(), box.GetExtentJ(), box.GetExtentK()};
    // The three half sizes differ, so an extent paired with the wrong axis is caught.
    const float half[3] = {2, 1, 0.5};
    // The fit may return the axes in any order and with either sign. Marking the coordinates
    // already matched makes sure that the three axes cover x, y and z once each.
    bool used[3] = {false, false, false};
    for (int a = 0; a < 3; ++a)
    {
        SCOPED_TRACE(a);
        int coordinate = -1;
        for (int k = 0; k < 3; ++k)
        {
            const float v = k == 0 ? axes[a].x : (k == 1 ? axes[a].y : axes[a].z);
            // A component close to 1 or -1 names the coordinate this axis runs along, and the
            // other two must then be close to 0.
            if (std::fabs(std::fabs(v) - 1) < 1e-5f)
                coordinate = k;
            else
                EXPECT_NEAR(v, 0, 1e-5);
        }
        // Ends the test before -1 could be used as an index when no component matched.
        ASSERT_GE(coordinate, 0);
        EXPECT_FALSE(used[coordinate]);
        used[coordinate] = true;
        EXPECT_NEAR(extents[a], half[coordinate], 1e-5);
    }
}

// Without points there is nothing to fit, yet both outputs must still be overwritten. The axes go
// in as zero vectors, so the ones read back below have to come from the call.
TEST(FitOrientedBox, NoPointsGiveTheZeroBoxAtTheOrigin)
{
    geoDef::qvTBoxBase<float> box(3, 4, 5);
    geoDef::qvTijkCoordSystem3d<float> cs({9, 9, 9}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0});
    cadcam::FitOrientedBox({}, box, cs);
    EXPECT_EQ(box.GetExtentI(), 0);
    EXPECT_EQ(box.GetExtentJ(), 0);
    EXPECT_EQ(box.GetExtentK(), 0);
    EXPECT_EQ(cs.GetOrigin().x, 0);
    EXPECT_EQ(cs.GetI().x, 1);
    EXPECT_EQ(cs.GetJ().y, 1);
    EXPECT_EQ(cs.GetK().z, 1);
}

} // namespace

} // namespace test_wildmagic_adapter
