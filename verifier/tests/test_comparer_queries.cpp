/*
 * Checks vertical ray queries on triangle meshes and the shared base of the workpiece comparers
 * against answers worked out independently. The mesh tests build small solids or a tilted grid,
 * hand them to an intersector or volume tester, and compare hit parameters, normals and inside
 * answers with closed formulas or brute-force helpers. Signs depend on the query: a downward cast
 * gives point height minus face height, an upward cast the reverse. The comparer tests go through
 * a probe subclass and follow what setting a target, resetting and invalidating do to its state
 * and debug lines.
 */
#include "verifier/engine/qvvMeshQueries.h"
#include "verifier/engine/qvvWorkpieceComparer.h"

#include "foundation/misc/qvcadcamException.h"
#include "verifier/simulation/qvvToolMoveSimulationList.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvDexelBlockFixtures.h"
#include "verifier/tests/qvvEngineTestSupport.h"
#include "verifier/tests/qvvMeshDistanceOracle.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/tests/qvvSimulationListFixtures.h"
#include "verifier/tests/qvvTestMeshes.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace test_comparer_queries
{

using namespace Verifier;
using qvvtest::P3;

namespace
{

// The mesh type the queries accept, taken from the intersector so that the tests follow any change
// of it.
typedef MeshRayIntersector::Mesh Mesh;

// The message expected wherever a query or accessor meets a null pointer; the tests compare it
// with the text that ErrorOf returns, so a different exception text fails them too.
const char* const kNullAccess = "Accessing QV_NULL pointer";

// The fixtures hand out FloatMesh pointers while the queries take the intersector's own Mesh type,
// so fixture meshes are converted here. The argument is a const reference, and the tests go on
// reading the fixture mesh after the conversion.
misc::qvAutoPointer<Mesh> AsMesh(const misc::qvAutoPointer<qvvtest::FloatMesh>& mesh)
{
    return misc::qvAutoPointer<Mesh>(mesh);
}

misc::qvAutoPointer<Mesh> Cube()
{
    // With faces at z = 0 and z = 2, an expected parameter is a plain subtraction: from z = 1.5
    // the top is 0.5 away and the bottom 1.5.
    return AsMesh(qvvtest::MakeBoxMesh(P3(0, 0, 0), P3(2, 2, 2)));
}

// A k x k grid of squares over [0, k]^2, two triangles each, on the plane
// z = 0.1 x + 0.2 y + 1, wound upwards.
misc::qvAutoPointer<qvvtest::FloatMesh> TiltedGrid(int k)
{
    std::vector<P3> points;
    // Points are stored row by row with x running fastest, which is the order the index function
    // below relies on. For k = 6 this gives 49 points and, later, 72 triangles.
    for (int j = 0; j <= k; ++j)
        for (int i = 0; i <= k; ++i)
            points.push_back(P3(float(i), float(j), 0.1f * i + 0.2f * j + 1.0f));
    std::vector<std::vector<uint32_t>> faces;
    // A row holds k + 1 points, not k. With k = 6, at(2, 1) is 1 * 7 + 2 = 9.
    const auto at = [k](int i, int j) { return static_cast<uint32_t>(j * (k + 1) + i); };
    for (int j = 0; j < k; ++j)
        for (int i = 0; i < k; ++i)
        {
            // Both triangles share the diagonal from (i, j) to (i + 1, j + 1) and run
            // counter-clockwise seen from above, which is what gives their normals a positive z.
            faces.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            faces.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    return qvvtest::MakeMesh(points, faces);
}

// Whether the vertical line through p passes near a triangle edge.
bool NearAnEdgeInXY(const qvvtest::FloatMesh& mesh, const P3& p, long double limit)
{
    // Every edge is projected to xy and the distance from p to that flat segment is measured; z
    // plays no part, because a vertical ray is a single point in this view. An edge shared by two
    // triangles is simply tested twice.
    for (unsigned int t = 0; t < mesh.GetNumberOfTriangles(); ++t)
        for (unsigned int k = 0; k < 3; ++k)
        {
            const P3& a = mesh.GetTrianglePoint(t, k);
            const P3& b = mesh.GetTrianglePoint(t, (k + 1) % 3);
            const long double ex = b.x - a.x, ey = b.y - a.y;
            const long double length2 = ex * ex + ey * ey;
            // The parameter of the closest point along the edge, before clamping to the segment. A
            // vertical edge, such as the upright ones of a box, has no length in xy; s = 0 then
            // measures to its single projected point and avoids a division by zero.
            long double s = length2 > 0 ? ((p.x - a.x) * ex + (p.y - a.y) * ey) / length2 : 0;
            s = std::min(1.0L, std::max(0.0L, s));
            const long double dx = p.x - (a.x + s * ex), dy = p.y - (a.y + s * ey);
            // Squares are compared so that no root is needed.
            if (dx * dx + dy * dy < limit * limit)
                return true;
        }
    return false;
}

// Inside a closed box, with the analytic answer and how far from its faces.
struct InsideCase
{
    const char* name;
    P3 point;
    bool inside;
};

TEST(MeshVolumeTester, CubeInsideBelowAboveAndThroughSharedEdges)
{
    // One tester serves all the cases, so an answer must not depend on the queries made before it.
    const PointInMeshVolumeTester tester(Cube());
    // The diagonals x = y of the top and bottom faces are shared edges of two
    // triangles each: a ray through them meets each face twice within the gap.
    const InsideCase cases[] = {
        {"centre", P3(1.0f, 0.7f, 1.0f), true},
        {"below", P3(1.0f, 0.7f, -1.0f), false},
        {"above", P3(1.0f, 0.7f, 3.0f), false},
        {"inside through the shared diagonals", P3(0.5f, 0.5f, 1.0f), true},
        {"below through the shared diagonals", P3(0.5f, 0.5f, -1.0f), false},
        {"just under the top", P3(1.3f, 0.4f, 1.99f), true},
        {"outside the xy box", P3(-1.0f, 1.0f, 1.0f), false},
        {"outside the xy box far", P3(5.0f, 5.0f, 1.0f), false},
    };
    for (const InsideCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.inside, tester.IsInside(c.point));
    }
}

TEST(MeshVolumeTester, InsideAgreesWithClosedFormSolids)
{
    // Pairs a mesh with a formula for the same solid. The lambdas capture the centre, radius and
    // angle by reference, so they may be called only while those locals of the test are alive.
    struct Solid
    {
        const char* name;
        misc::qvAutoPointer<qvvtest::FloatMesh> mesh;
        std::function<bool(const P3&)> inside;
    };
    const P3 c(2.0f, 2.0f, 2.0f);
    const float r = 1.7f;
    const double angle = 30.0 * 3.14159265358979323846 / 180.0;
    const std::vector<Solid> solids = {
        {"octahedron", qvvtest::MakeOctahedron(c, r),
         [&](const P3& p)
         { return std::fabs(p.x - c.x) + std::fabs(p.y - c.y) + std::fabs(p.z - c.z) < r; }},
        {"box rotated 30 degrees",
         qvvtest::MakeBoxMesh(P3(0.5f, 1, 0.5f), P3(3.5f, 3, 3.0f), 30.0f),
         [&](const P3& p)
         {
             // Back into the box's own axes about its centre (2, 2).
             const double dx = p.x - 2.0, dy = p.y - 2.0;
             // The mesh was turned by +30 degrees, so the point is turned by -30 degrees and
             // compared with the unturned limits. For example (3.299, 2.75) has dx = 1.299 and dy
             // = 0.75 and comes back to about (3.5, 2), the middle of the face x = 3.5.
             const double x = 2.0 + dx * std::cos(angle) + dy * std::sin(angle);
             const double y = 2.0 - dx * std::sin(angle) + dy * std::cos(angle);
             return x > 0.5 && x < 3.5 && y > 1.0 && y < 3.0 && p.z > 0.5 && p.z < 3.0;
         }},
    };
    for (const Solid& solid : solids)
    {
        SCOPED_TRACE(solid.name);
        const PointInMeshVolumeTester tester(AsMesh(solid.mesh));
        int tested = 0;
        int insideCount = 0;
        for (int i = 0; i < 24; ++i)
            for (int j = 0; j < 24; ++j)
                for (int k = 0; k < 24; ++k)
                {
                    // The 24 steps per axis run from about 0 to just under 4, so the samples cover
                    // both solids and a margin around them, 13824 points in all.
                    const P3 p(0.013f + i * 0.171f, 0.007f + j * 0.173f, 0.011f + k * 0.169f);
                    // Points on the surface have no clear answer, and a ray
                    // grazing the outline touches faces without crossing.
                    if (qvvtest::BruteForceDistance(*solid.mesh, p).distance < 1e-3L ||
                        NearAnEdgeInXY(*solid.mesh, p, 1e-3L))
                        continue;
                    ++tested;
                    const bool expected = solid.inside(p);
                    insideCount += expected ? 1 : 0;
                    // ASSERT ends the test at the first disagreement, which keeps thousands of
                    // samples from each printing a failure.
                    ASSERT_EQ(expected, tester.IsInside(p)) << p.x << " " << p.y << " " << p.z;
                }
        // The filter above may drop samples, so these floors make sure that enough points were
        // compared and that a fair number of them lay inside; otherwise a tester that answers
        // false everywhere could pass.
        EXPECT_GT(tested, 10000);
        EXPECT_GT(insideCount, 500);
    }
}

TEST(MeshVolumeTester, ConcurrentQueriesAnswerAsOneThread)
{
    const misc::qvAutoPointer<qvvtest::FloatMesh> mesh =
        qvvtest::MakeOctahedron(P3(2.0f, 2.0f, 2.0f), 1.9f);
    // A single tester is shared by all threads below. Any scratch state kept between or during
    // queries would have to be separate for each thread to pass this test.
    const PointInMeshVolumeTester tester(AsMesh(mesh));
    const int n = 40;
    std::vector<P3> points;
    // The index is split into three base-40 digits, x fastest. For i = 1643 they are 3, 1 and 1,
    // giving the point (0.31, 0.12, 0.13).
    for (int i = 0; i < n * n * n; ++i)
        points.push_back(
            P3(0.1f * (i % n) + 0.01f, 0.1f * ((i / n) % n) + 0.02f, 0.1f * (i / (n * n)) + 0.03f));
    // The inside answers are kept as int because std::vector<bool> packs neighbours into shared
    // bytes, and threads writing to neighbouring entries would then race.
    std::vector<int> serialInside(points.size()), parallelInside(points.size());
    std::vector<float> serialT(points.size()), parallelT(points.size());
    for (size_t i = 0; i < points.size(); ++i)
    {
        P3 normal;
        serialInside[i] = tester.IsInside(points[i]) ? 1 : 0;
        tester.DistanceBelow(points[i], serialT[i], normal);
    }
#pragma omp parallel for schedule(dynamic, 7)
    // Each iteration writes only its own entries and has its own normal, so the loop needs no
    // lock. Small dynamic chunks mix neighbouring points between threads.
    for (int i = 0; i < static_cast<int>(points.size()); ++i)
    {
        P3 normal;
        parallelInside[i] = tester.IsInside(points[i]) ? 1 : 0;
        tester.DistanceBelow(points[i], parallelT[i], normal);
    }
    // The comparison is exact, without tolerance: the same query on the same mesh has to give the
    // same bits whichever thread runs it.
    EXPECT_EQ(serialInside, parallelInside);
    EXPECT_EQ(serialT, parallelT);
}

// The parameter is point height minus face height, and the smallest one wins even if it is
// negative. From z = 1.5 the top gives -0.5 and the bottom 1.5, so the answer is -0.5 with result
// false; from z = -1 the values are -1 and -3, and -3 wins. With no face on the line the result is
// true and the parameter stays at the 3e38 limit.
TEST(MeshVolumeTester, DistanceBelowSignsByWhatLiesAbove)
{
    const PointInMeshVolumeTester tester(Cube());
    struct Case
    {
        const char* name;
        P3 point;
        bool result;
        float t;
        float normalZ;
    };
    const Case cases[] = {
        // Nearest downward is the smallest parameter: a face above gives a
        // negative one.
        {"above the top", P3(1.0f, 0.7f, 2.5f), true, 0.5f, 1.0f},
        {"inside: the top lies above", P3(1.0f, 0.7f, 1.5f), false, -0.5f, 1.0f},
        {"below: both faces above", P3(1.0f, 0.7f, -1.0f), false, -3.0f, 1.0f},
        {"outside the xy box", P3(-1.0f, 0.7f, 1.0f), true, 3e38f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The start value 0 is not a bound here: the case without a hit still expects 3e38, so
        // DistanceBelow sets its own starting limit, while CastDown takes the limit from its
        // caller.
        float t = 0.0f;
        P3 normal(0, 0, 0);
        EXPECT_EQ(c.result, tester.DistanceBelow(c.point, t, normal));
        EXPECT_NEAR(c.t, t, 1e-5f);
        EXPECT_NEAR(c.normalZ, normal.z, 1e-6f);
    }
}

TEST(MeshRayIntersector, CellsOfSmallMeshes)
{
    const misc::qvAutoPointer<qvvtest::FloatMesh> one =
        qvvtest::MakeMesh({P3(0, 0, 0), P3(1, 0, 0), P3(0, 1, 0)}, {{0, 1, 2}});
    const MeshRayIntersector single(AsMesh(one));
    // The expected cells per side equal the whole part of the square root of the triangle count,
    // plus one: one triangle gives 2, and 72 triangles give 8.49, hence 9.
    EXPECT_EQ(2u, single.GetCellsPerSide());
    EXPECT_EQ(4u, single.GetCellCount());
    // Its xy box overlaps all four cells.
    for (uint32_t cell = 0; cell < 4; ++cell)
        EXPECT_EQ(std::vector<uint32_t>{0}, single.GetCellTriangles(cell));

    // 72 triangles: 9 cells per side.
    const MeshRayIntersector grid(AsMesh(TiltedGrid(6)));
    EXPECT_EQ(9u, grid.GetCellsPerSide());
    // Every triangle is listed in the cell under its centroid, and no cell
    // lists a triangle whose xy box misses it.
    const misc::qvAutoPointer<qvvtest::FloatMesh> mesh = TiltedGrid(6);
    // The grid spans 0 to 6 in x and y, so each of the 9 cells per side is 6 / 9 = 0.667 wide. The
    // mesh is built a second time with the same size, so its triangle numbers match those inside
    // the intersector.
    const float cell = 6.0f / 9.0f;
    for (unsigned int t = 0; t < mesh->GetNumberOfTriangles(); ++t)
    {
        P3 c(0, 0, 0);
        float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
        for (unsigned int corner = 0; corner < 3; ++corner)
        {
            const P3& p = mesh->GetTrianglePoint(t, corner);
            c = P3(c.x + p.x / 3.0f, c.y + p.y / 3.0f, c.z + p.z / 3.0f);
            lo[0] = std::min(lo[0], p.x), lo[1] = std::min(lo[1], p.y);
            hi[0] = std::max(hi[0], p.x), hi[1] = std::max(hi[1], p.y);
        }
        // The centroid lies within the triangle, so a ray cast there must find this triangle in
        // the one cell it looks up.
        const std::vector<uint32_t>& list = grid.GetCellTriangles(grid.GetCellIndex(c));
        EXPECT_NE(list.end(), std::find(list.begin(), list.end(), t));
        for (uint32_t index = 0; index < grid.GetCellCount(); ++index)
        {
            const std::vector<uint32_t>& listed = grid.GetCellTriangles(index);
            if (std::find(listed.begin(), listed.end(), t) == listed.end())
                continue;
            // Cells are numbered row by row with x fastest: index 31 is column 4 and row 3, with
            // its lower corner at (2.667, 2.0).
            const float x0 = (index % 9) * cell, y0 = (index / 9) * cell;
            // The small slack admits triangles that only touch the cell border, where float
            // rounding may place them on either side.
            EXPECT_TRUE(lo[0] <= x0 + cell + 1e-4f && hi[0] >= x0 - 1e-4f &&
                        lo[1] <= y0 + cell + 1e-4f && hi[1] >= y0 - 1e-4f)
                << "triangle " << t << " in cell " << index;
        }
    }
}

TEST(MeshRayIntersector, FindsHitsOnTheFarEdgesOfTheBox)
{
    const misc::qvAutoPointer<qvvtest::FloatMesh> mesh = TiltedGrid(6);
    const MeshRayIntersector intersector(AsMesh(mesh));
    // At x = 6 or y = 6 a plain division by the cell width gives 6 / 0.667 = 9, one past the last
    // cell index 8, so these points need the last cell to include its far edge.
    const P3 points[] = {P3(6.0f, 3.3f, 5.0f), P3(2.7f, 6.0f, 5.0f), P3(6.0f, 6.0f, 5.0f),
                         P3(6.0f, 0.0f, 5.0f), P3(0.0f, 6.0f, 5.0f), P3(0.0f, 0.0f, 5.0f),
                         P3(3.1f, 2.9f, 5.0f)};
    for (const P3& p : points)
    {
        SCOPED_TRACE(testing::Message() << p.x << " " << p.y);
        // The surface height from the plane equation. At (6, 3.3) it is 0.6 + 0.66 + 1 = 2.26, so
        // the downward cast from z = 5 expects 2.74 and the upward cast from z = 0 expects 2.26.
        const long double plane = 0.1L * p.x + 0.2L * p.y + 1.0L;
        float t = 3e38f;
        P3 normal;
        intersector.CastDown(p, t, normal);
        EXPECT_NEAR(static_cast<double>(p.z - plane), t, 1e-5);
        std::vector<float> hits;
        EXPECT_TRUE(intersector.CastUp(P3(p.x, p.y, 0.0f), hits));
        ASSERT_FALSE(hits.empty());
        // A point on a shared edge or corner may be reported by more than one triangle, so the
        // number of hits is left open and only their common height is checked.
        for (float hit : hits)
            EXPECT_NEAR(static_cast<double>(plane), hit, 1e-5);
    }
}

TEST(MeshRayIntersector, CastDownTakesTheNearestTriangleAndItsUnitNormal)
{
    struct Case
    {
        const char* name;
        std::vector<P3> corners;
    };
    const Case cases[] = {
        {"flat, wound upwards", {P3(0, 0, 1), P3(3, 0, 1), P3(0, 3, 1)}},
        {"flat, wound downwards", {P3(0, 0, 1), P3(0, 3, 1), P3(3, 0, 1)}},
        {"tilted", {P3(0, 0, 0.5f), P3(3, 0, 2.0f), P3(0, 3, 1.0f)}},
        {"steep", {P3(0, 0, -2.0f), P3(3, 0, 4.0f), P3(0, 3, 0.0f)}},
    };
    // Above all four triangles and well inside their outline, since 0.9 + 0.8 is less than 3; this
    // is why exactly one crossing is expected below.
    const P3 point(0.9f, 0.8f, 6.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const misc::qvAutoPointer<qvvtest::FloatMesh> mesh =
            qvvtest::MakeMesh(c.corners, {{0, 1, 2}});
        const MeshRayIntersector intersector(AsMesh(mesh));
        const std::vector<long double> heights = qvvtest::VerticalCrossings(*mesh, point);
        ASSERT_EQ(1u, heights.size());
        const qvvtest::LongPoint a = qvvtest::ToLong(c.corners[0]);
        // The expected normal follows the winding and is not turned towards the ray: the triangle
        // wound downwards has the cross product (0, 0, -9) and so the normal (0, 0, -1).
        qvvtest::LongPoint n = qvvtest::CrossLong(qvvtest::ToLong(c.corners[1]) - a,
                                                  qvvtest::ToLong(c.corners[2]) - a);
        n = (1.0L / std::sqrt(qvvtest::Dot(n, n))) * n;

        // CastDown reads t as the farthest distance still of interest and overwrites it only for a
        // nearer hit, so it must be set before the call.
        float t = 3e38f;
        P3 normal;
        intersector.CastDown(point, t, normal);
        EXPECT_NEAR(static_cast<double>(point.z - heights[0]), t, 1e-5);
        EXPECT_NEAR(static_cast<double>(n.x), normal.x, 1e-6);
        EXPECT_NEAR(static_cast<double>(n.y), normal.y, 1e-6);
        EXPECT_NEAR(static_cast<double>(n.z), normal.z, 1e-6);

        // Nothing below an already nearer bound changes the answer.
        float bound = 0.25f;
        P3 kept(7, 7, 7);
        intersector.CastDown(point, bound, kept);
        EXPECT_EQ(0.25f, bound);
        EXPECT_EQ(7.0f, kept.x);
    }
}

TEST(MeshRayIntersector, CastUpGivesEveryHitWithItsSign)
{
    const misc::qvAutoPointer<qvvtest::FloatMesh> cube =
        qvvtest::MakeBoxMesh(P3(0, 0, 0), P3(2, 2, 2));
    const MeshRayIntersector intersector(AsMesh(cube));
    // Away from the diagonal x = y, so each face is hit once. The crossings lie at heights 0 and
    // 2, which from z = 0.5 gives -0.5 and 1.5: faces below the start are reported as well, with a
    // negative sign.
    const P3 point(1.3f, 0.4f, 0.5f);
    std::vector<float> hits;
    ASSERT_TRUE(intersector.CastUp(point, hits));
    // The order of the hits is not part of what is promised, so both lists are sorted before they
    // are compared.
    std::sort(hits.begin(), hits.end());
    std::vector<long double> expected = qvvtest::VerticalCrossings(*cube, point);
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(expected.size(), hits.size());
    for (size_t i = 0; i < hits.size(); ++i)
        EXPECT_NEAR(static_cast<double>(expected[i] - point.z), hits[i], 1e-5);
    EXPECT_LT(hits.front(), 0.0f);
    EXPECT_GT(hits.back(), 0.0f);

    // Outside the xy box the call returns false and adds nothing to the list.
    std::vector<float> none;
    EXPECT_FALSE(intersector.CastUp(P3(3.0f, 1.0f, 0.5f), none));
    EXPECT_TRUE(none.empty());
}

TEST(MeshRayIntersector, RefusesAMeshWithoutLists)
{
    typedef qvvtest::FloatMesh FloatMesh;
    const misc::qvAutoPointer<FloatMesh::PointList> points(new FloatMesh::PointList{P3(0, 0, 0)});
    const misc::qvAutoPointer<FloatMesh::TriangleList> triangles(new FloatMesh::TriangleList());
    const measures::qvUnitsFactory::Units metric = measures::qvUnitsFactory::METRIC;
    // One mesh lacks its triangle list and the other its point list; each of them alone has to
    // make the constructor throw. An empty list, as used further down, is accepted.
    const misc::qvAutoPointer<FloatMesh> noTriangles(
        new FloatMesh(points, misc::qvAutoPointer<FloatMesh::TriangleList>(), metric));
    const misc::qvAutoPointer<FloatMesh> noPoints(
        new FloatMesh(misc::qvAutoPointer<FloatMesh::PointList>(), triangles, metric));
    EXPECT_EQ(kNullAccess, qvvtest::ErrorOf([&] { MeshRayIntersector m(AsMesh(noTriangles)); }));
    EXPECT_EQ(kNullAccess, qvvtest::ErrorOf([&] { MeshRayIntersector m(AsMesh(noPoints)); }));
    // Braces are needed around the null pointer: with parentheses this line would declare a
    // function and construct nothing.
    EXPECT_EQ(kNullAccess,
              qvvtest::ErrorOf([&] { PointInMeshVolumeTester m{misc::qvAutoPointer<Mesh>()}; }));

    // An empty mesh answers nothing, anywhere.
    const misc::qvAutoPointer<FloatMesh> empty(new FloatMesh(
        misc::qvAutoPointer<FloatMesh::PointList>(new FloatMesh::PointList()), triangles, metric));
    const PointInMeshVolumeTester tester(AsMesh(empty));
    float t = 0.0f;
    P3 normal;
    EXPECT_FALSE(tester.IsInside(P3(1, 2, 3)));
    EXPECT_TRUE(tester.DistanceBelow(P3(1, 2, 3), t, normal));
    EXPECT_EQ(3e38f, t);
}

// ---- the comparer base ------------------------------------------------------------

// Opens the base's helpers to the tests.
class ProbeComparer : public qvvWorkpieceComparer
{
public:
    using qvvWorkpieceComparer::qvvWorkpieceComparer;
    // The overrides do nothing, so whatever a test observes comes from the base class alone.
    void CalculateDeviations(qvVeskanVerifierProgressHandler*) override {}
    float CalcDistance(const Point&, const Point&, float) override { return 0.0f; }
    void GetGougeReport(float, GougeList&, qvVeskanVerifierProgressHandler*) override {}

    using qvvWorkpieceComparer::BaseDistance;
    using qvvWorkpieceComparer::GetDistanceProxy;
    using qvvWorkpieceComparer::GetSimulationList;
    using qvvWorkpieceComparer::GetStock;
    using qvvWorkpieceComparer::GetVolumeTester;
    using qvvWorkpieceComparer::IsOutsideGrid;
    using qvvWorkpieceComparer::IsValidMoveIndex;
    using qvvWorkpieceComparer::ResetDeviations;
    // Sets the flag without running a calculation, so that a test can see which calls clear it.
    void MarkCalculated() { m_calculated = true; }
};

// Matches from the separator before the text to the line end, so the text must be complete,
// trailing blanks included. Searching for "Creating Proxy " therefore does not find "Creating
// Proxy - Done ! ".
bool HasLine(const std::vector<std::string>& lines, const std::string& text)
{
    for (const std::string& line : lines)
        if (line.find(":\t " + text + "\n") != std::string::npos)
            return true;
    return false;
}

// Gives the position of the first matching line, or the number of lines if there is none, so a
// missing line compares as later than any that was found.
size_t LineIndex(const std::vector<std::string>& lines, const std::string& text)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(":\t " + text + "\n") != std::string::npos)
            return i;
    return lines.size();
}

TEST(ComparerBase, TargetMeshBuildsProxyAndTesterWithTheirLines)
{
    // Debug messages are switched on and captured before the comparer exists, because the checks
    // below read what it writes.
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    qvvtest::DebugCapture capture;
    ProbeComparer comparer(misc::qvAutoPointer<qvvWorkpiece>(), nullptr);

    // A null target is reported and not thrown. No proxy or tester is left behind: the distance is
    // 0 and both accessors throw.
    comparer.SetTargetMesh(misc::qvAutoPointer<Mesh>());
    EXPECT_TRUE(HasLine(capture.Lines(), "Target does not contain a mesh !!"));
    EXPECT_FALSE(HasLine(capture.Lines(), "Creating Proxy "));
    P3 nearest(9, 9, 9), normal(9, 9, 9);
    EXPECT_EQ(0.0f, comparer.BaseDistance(P3(1, 2, 3), nearest, normal));
    EXPECT_EQ(kNullAccess, qvvtest::ErrorOf([&] { comparer.GetDistanceProxy(); }));
    EXPECT_EQ(kNullAccess, qvvtest::ErrorOf([&] { comparer.GetVolumeTester(); }));

    // Drops the lines of the null target, so the positions found below belong to the second call
    // only.
    capture.Clear();
    comparer.MarkCalculated();
    const misc::qvAutoPointer<qvvtest::FloatMesh> mesh = TiltedGrid(4);
    comparer.SetTargetMesh(AsMesh(mesh));
    EXPECT_FALSE(comparer.IsCalculated());
    const std::vector<std::string> lines = capture.Lines();
    const size_t proxy = LineIndex(lines, "Creating Proxy ");
    const size_t proxyDone = LineIndex(lines, "Creating Proxy - Done ! ");
    // The 4 x 4 grid has 32 triangles; the square root is 5.66, which gives 6 cells per side.
    const size_t boxes = LineIndex(lines, "Number of boxes for meshray intersector :6");
    const size_t tester = LineIndex(lines, "Creating PointInMeshVolumeTester ");
    const size_t testerDone = LineIndex(lines, "Creating PointInMeshVolumeTester - Done ");
    // Together with the chain of comparisons below, this proves that every line was written: a
    // missing one would have the index lines.size() and break the order.
    ASSERT_LT(testerDone, lines.size());
    EXPECT_LT(proxy, proxyDone);
    EXPECT_LT(proxyDone, tester);
    EXPECT_LT(tester, boxes);
    EXPECT_LT(boxes, testerDone);

    // The proxy's distance against the brute-force nearest point.
    for (const P3& p : {P3(1.2f, 2.3f, 4.0f), P3(-1.0f, 2.0f, 1.0f), P3(3.5f, 0.5f, -2.0f)})
    {
        SCOPED_TRACE(testing::Message() << p.x << " " << p.y << " " << p.z);
        const qvvtest::MeshDistance expected = qvvtest::BruteForceDistance(*mesh, p);
        const float d = comparer.BaseDistance(p, nearest, normal);
        EXPECT_NEAR(static_cast<double>(expected.distance), d, 1e-4);
        EXPECT_NEAR(static_cast<double>(expected.nearest.x), nearest.x, 1e-4);
        EXPECT_NEAR(static_cast<double>(expected.nearest.y), nearest.y, 1e-4);
        EXPECT_NEAR(static_cast<double>(expected.nearest.z), nearest.z, 1e-4);
        // The grid is wound upwards.
        EXPECT_GT(normal.z, 0.0f);
    }
}

TEST(ComparerBase, ResetOnceUntilInvalidated)
{
    misc::qvAutoPointer<qvvExtFieldWorkpiece> stock(new qvvExtFieldWorkpiece());
    qvvGeometry geometry;
    geometry.SetBox(P3(0, 0, 0), P3(2, 2, 1));
    qvvtest::SetUpThreeViewStock(*stock, geometry, 0.5f, qvvColor(1.0f, 0.0f, 0.0f),
                                 qvvColor(0.0f, 1.0f, 0.0f));
    ProbeComparer comparer(stock, nullptr);
    // Collects the marker of every element in all views, read afresh at each call. The comparer
    // and the test share one stock, so its changes show up here.
    const auto markers = [&]()
    {
        std::vector<float> values;
        for (int view = 0; view < stock->GetViewCount(); ++view)
        {
            const qvvListSurface& surface =
                stock->GetView(static_cast<qvvExtFieldWorkpiece::ViewIndex>(view));
            for (const qvvSurfaceElementList* nail : surface)
                for (const qvvSurfaceElement& element : *nail)
                    values.push_back(element.m_data.m_marker);
        }
        return values;
    };
    const auto all = [](const std::vector<float>& values, float value)
    {
        // An empty list counts as a failure, since std::all_of is true for no elements and a stock
        // without nails would otherwise pass.
        return !values.empty() &&
               std::all_of(values.begin(), values.end(), [value](float v) { return v == value; });
    };

    // The value 5 serves as a trace: the first reset has to wipe it, the second has to leave it
    // because nothing was invalidated in between, and after Invalidate the next reset wipes it
    // again.
    stock->SetAllNailValues(5.0f);
    comparer.ResetDeviations();
    EXPECT_TRUE(all(markers(), qvvWorkpieceComparer::kUnsetDeviation));
    stock->SetAllNailValues(5.0f);
    comparer.ResetDeviations();
    EXPECT_TRUE(all(markers(), 5.0f));
    comparer.MarkCalculated();
    comparer.Invalidate();
    EXPECT_FALSE(comparer.IsCalculated());
    comparer.ResetDeviations();
    EXPECT_TRUE(all(markers(), qvvWorkpieceComparer::kUnsetDeviation));

    // Without a stock there is nothing to reset.
    ProbeComparer empty(misc::qvAutoPointer<qvvWorkpiece>(), nullptr);
    empty.ResetDeviations();
    EXPECT_EQ(kNullAccess, qvvtest::ErrorOf([&] { empty.GetStock(); }));
    EXPECT_EQ(kNullAccess, qvvtest::ErrorOf([&] { empty.GetSimulationList(); }));
}

TEST(ComparerBase, ToolIdOfAMoveIndex)
{
    qvvToolMoveSimulationList list;
    // The comparer keeps the address of the list and not a copy, so tools and moves appended later
    // are seen, and the list has to outlive it.
    ProbeComparer comparer(misc::qvAutoPointer<qvvWorkpiece>(), &list);
    EXPECT_EQ(-1, comparer.GetToolId(0.0f));
    EXPECT_FALSE(comparer.IsValidMoveIndex(0.0f));

    const int32_t ids[] = {41, 7};
    for (int32_t id : ids)
    {
        misc::qvAutoPointer<qvvTool> tool = qvvtest::MakeTool();
        tool->SetToolId(id);
        list.AppendTool(tool);
    }
    list.AppendMove(qvvtest::MakeMove(0));
    list.AppendMove(qvvtest::MakeMove(1));
    list.AppendMove(qvvtest::MakeMove(0));
    struct Case
    {
        float index;
        int32_t toolId;
    };
    // Fractions are cut off, not rounded: 1.99 still belongs to move 1 and tool 7. Negative values
    // must be refused before that, or -0.5 would become move 0. An index equal to the move count,
    // 3.0, is accepted and gives 41, the tool of the last move, while 3.5 is refused.
    const Case cases[] = {{-1.0f, -1}, {-0.5f, -1}, {0.0f, 41}, {0.7f, 41}, {1.0f, 7},
                          {1.99f, 7},  {2.0f, 41},  {3.0f, 41}, {3.5f, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(c.toolId, comparer.GetToolId(c.index));
    }
    EXPECT_EQ(&list, &comparer.GetSimulationList());
}

TEST(ComparerBase, GridRangeTest)
{
    struct Case
    {
        float column, row;
        bool outside;
    };
    // The lower limits belong to the grid and the upper ones do not: with 4 columns and 3 rows,
    // 3.9 and 2.9 are inside while 4 and 3 are outside. A value of -0.1 is outside although
    // cutting its fraction would give 0.
    const Case cases[] = {{0, 0, false}, {3.9f, 2.9f, false}, {-0.1f, 1, true}, {1, -0.1f, true},
                          {4, 1, true},  {1, 3, true},        {3, 2, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.column << " " << c.row);
        EXPECT_EQ(c.outside, ProbeComparer::IsOutsideGrid(c.column, c.row, 4.0f, 3.0f));
    }
}

} // namespace

} // namespace test_comparer_queries
