/*
 * Tests the nearest-triangle search over a mesh: how points are merged and triangles dropped on
 * construction, how the tree divides the triangles, and whether its answers match a plain scan.
 * Soup and Terrain build the meshes, and a calculator made from one exposes its cleaned data and
 * its tree for inspection. BruteForce measures the stored triangles with the tree's own static
 * functions, so the results can be compared for exact equality. Triangle indices refer to the
 * calculator's cleaned list, which can be shorter than the mesh's.
 */
#include "foundation/cadcam/qv3dDistCalcMeshProxy.h"
#include "foundation/cadcam/qvDistToolMeshPoint.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvRangeException.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace test_distance_tree
{

namespace
{

typedef cadcam::qvTPoint3d<float> Point;
typedef distcalc::qv3dIDistCalcMesh<float>::Mesh Mesh;
typedef distTool::qvDistToolMeshPoint<float> Calculator;
typedef distcalc::qvMeshBspTree<float> Tree;
typedef distcalc::qvMeshBspNode<float> Node;

const measures::qvUnitsFactory::Units kMetric = measures::qvUnitsFactory::METRIC;

// A mesh from triangles given by their corners; every corner is its own
// point, so the calculator has to merge them.
Mesh Soup(const std::vector<std::array<Point, 3>>& triangles)
{
    Mesh mesh(kMetric);
    auto& points = *mesh.GetPointList();
    auto& list = *mesh.GetTriangleList();
    for (const auto& t : triangles)
    {
        // Taken before the corners are appended, so it is the index of the first one: the third
        // triangle gets 6, 7 and 8.
        const uint32_t base = static_cast<uint32_t>(points.size());
        points.push_back(t[0]);
        points.push_back(t[1]);
        points.push_back(t[2]);
        // The cross product is left unnormalised, so its length is twice the area: legs of 4 and 4
        // give (0, 0, 16).
        list.emplace_back(base, base + 1, base + 2, (t[1] - t[0]).Cross(t[2] - t[0]));
    }
    return mesh;
}

// A wavy n x n height field over [0, n] x [0, n].
Mesh Terrain(int n)
{
    // Each grid cell gives two triangles, so the total is 2 * n * n: 98 for n = 7 and 3200 for n =
    // 40. Both are wound the same way, with normals towards positive z.
    std::vector<std::array<Point, 3>> triangles;
    // Cells that share a corner compute it from the same i and j, so its coordinates are identical
    // and the calculator can merge it. Heights stay within -2 and 2.
    const auto at = [](int i, int j)
    { return Point(float(i), float(j), std::sin(0.7f * i) * std::cos(0.45f * j) * 2.0f); };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
        {
            triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    return Soup(triangles);
}

// The answer of a plain scan over the calculator's triangles, with the same
// rule that a point within 1e-6 of a triangle is on it.
float BruteForce(const Calculator& calculator, const Point& p, int32_t& index)
{
    const auto& data = calculator.GetMeshData();
    float best = std::numeric_limits<float>::max();
    index = -1;
    for (std::size_t i = 0; i < data.m_triangles.size(); ++i)
    {
        const auto& t = data.m_triangles[i];
        const Point &a = data.m_points[t[0]], &b = data.m_points[t[1]], &c = data.m_points[t[2]];
        distcalc::qvTriangleDistanceData<float> d;
        Tree::PrepareTriangleDistanceData(a, b, c, d);
        Point q;
        const float squared = Tree::ClosestPointOnTriangle(p, a, b, c, d, q);
        // Snapping happens before the comparison, so all triangles within 1e-6 count as equally
        // near. The value is otherwise kept squared, and the root is taken once at the end.
        const float distance = std::sqrt(squared) <= 1e-6f ? 0.0f : squared;
        // The strict comparison keeps the lowest index among equally near triangles.
        if (distance < best)
        {
            best = distance;
            index = static_cast<int32_t>(i);
        }
    }
    return best == 0.0f ? 0.0f : std::sqrt(best);
}

// Walks the tree depth first, below before above. The node must not be null, so the root of a tree
// without triangles cannot be passed in. A triangle that crosses a split shows up in more than one
// of the collected leaves.
void CollectLeaves(const Node* node, std::vector<const Node*>& leaves)
{
    if (node->IsLeaf())
    {
        leaves.push_back(node);
        return;
    }
    CollectLeaves(node->GetBelow(), leaves);
    CollectLeaves(node->GetAbove(), leaves);
}

TEST(DistToolMeshPoint, MergesPointsAndDropsCollapsedTriangles)
{
    // Points are numbered by first appearance: (0,0,0), (1,0,0) and (0,1,0) get 0 to 2, (5,5,5)
    // gets 3 and (1,1,0) gets 4. The triangle with the NaN corner is dropped as well, and that
    // corner gets no number, which leaves five points.
    const Mesh mesh = Soup({{Point(0, 0, 0), Point(1, 0, 0), Point(0, 1, 0)},
                            {Point(1, 0, 0), Point(5, 5, 5), Point(5, 5, 5)}, // two equal corners
                            {Point(1, 0, 0), Point(1, 1, 0), Point(0, 1, 0)},
                            {Point(0, 0, NAN), Point(1, 0, 0), Point(0, 1, 0)}});
    Calculator calculator(&mesh, 100, 100);
    const auto& data = calculator.GetMeshData();
    // (5,5,5) was seen before the triangle was dropped, so it keeps its number.
    ASSERT_EQ(data.m_points.size(), 5u);
    ASSERT_EQ(data.m_triangles.size(), 2u);
    EXPECT_EQ(data.m_triangles[0], (std::array<int32_t, 3>{0, 1, 2}));
    EXPECT_EQ(data.m_triangles[1], (std::array<int32_t, 3>{1, 4, 2}));
    EXPECT_EQ(calculator.GetMesh(), &mesh);

    // The later triangle's own index is one lower than in the mesh.
    Point closest, normal;
    // Preset to a value no search returns, so the check shows that the index was written.
    int32_t index = -7;
    // The point projects to (0.9, 0.9), beyond the diagonal x + y = 1 and so inside the third mesh
    // triangle. One triangle before it was dropped, which makes its index 1.
    calculator.GetDistance(Point(0.9f, 0.9f, 2), closest, normal, index);
    EXPECT_EQ(index, 1);
    EXPECT_FLOAT_EQ(closest.z, 0.0f);
    EXPECT_FLOAT_EQ(normal.z, 1.0f);
}

struct QueryCase
{
    // Becomes part of the test name, so it must be unique within the suite and consist of letters
    // and digits.
    std::string name;
    Point p;
    float distance;
    Point closest;
};

class DistanceSingleTriangle : public ::testing::TestWithParam<QueryCase>
{
};

// The triangle A (0,0,0), B (4,0,0), C (0,4,0).
TEST_P(DistanceSingleTriangle, SearchAndDirectAgree)
{
    const QueryCase& c = GetParam();
    const Mesh mesh = Soup({{Point(0, 0, 0), Point(4, 0, 0), Point(0, 4, 0)}});
    Calculator calculator(&mesh, 100, 100);
    Point closest, normal;
    // The tolerance has to stay well below 2e-6; otherwise the SlightlyAbove case would also pass
    // if its distance were snapped to 0.
    EXPECT_NEAR(calculator.GetDistance(c.p, closest, normal), c.distance, 1e-7);
    EXPECT_NEAR(closest.x, c.closest.x, 1e-6);
    EXPECT_NEAR(closest.y, c.closest.y, 1e-6);
    EXPECT_NEAR(closest.z, c.closest.z, 1e-6);
    // The triangle's own unnormalised normal is expected in every case, also where the closest
    // point is on an edge or a corner.
    EXPECT_EQ(normal.z, 16.0f);
    // Exact equality holds because the squared form is the square of the returned distance,
    // snapping included.
    EXPECT_EQ(calculator.GetSquaredDistance(c.p),
              calculator.GetDistance(c.p) * calculator.GetDistance(c.p));
}

// The distances are chosen to come out whole where possible: BeyondEdge is sqrt(3*3 + 4*4) = 5,
// BeyondVertex is sqrt(4 + 4 + 1) = 3 and BeyondFarVertex is sqrt(3*3 + 4*4) = 5.
INSTANTIATE_TEST_SUITE_P(
    Regions, DistanceSingleTriangle,
    ::testing::Values(QueryCase{"OnTriangle", Point(1, 1, 0), 0.0f, Point(1, 1, 0)},
                      // Within 1e-6: on the triangle, with the projection as closest point.
                      QueryCase{"JustAbove", Point(1, 1, 5e-7f), 0.0f, Point(1, 1, 0)},
                      QueryCase{"SlightlyAbove", Point(1, 1, 2e-6f), 2e-6f, Point(1, 1, 0)},
                      QueryCase{"Above", Point(1, 2, 3), 3.0f, Point(1, 2, 0)},
                      QueryCase{"BeyondEdge", Point(2, -3, 4), 5.0f, Point(2, 0, 0)},
                      QueryCase{"BeyondHypotenuse", Point(3, 3, 0), std::sqrt(2.0f),
                                Point(2, 2, 0)},
                      QueryCase{"BeyondVertex", Point(-2, -2, 1), 3.0f, Point(0, 0, 0)},
                      QueryCase{"BeyondFarVertex", Point(7, -4, 0), 5.0f, Point(4, 0, 0)}),
    [](const ::testing::TestParamInfo<QueryCase>& info) { return info.param.name; });

TEST(DistToolMeshPoint, TriangleDistanceIsNotSnapped)
{
    const Mesh mesh = Soup({{Point(0, 0, 0), Point(4, 0, 0), Point(0, 4, 0)}});
    Calculator calculator(&mesh, 100, 100);
    Point closest, normal;
    // The same point counts as lying on the triangle in a search, which returns 0; measuring one
    // triangle directly returns the raw 5e-7.
    EXPECT_NEAR(calculator.GetTriangleDistance(Point(1, 1, 5e-7f), 0, closest, normal), 5e-7, 1e-9);
    // The corners are rotated but keep their winding, so the normal is still (0, 0, 16). The query
    // point is the first corner itself.
    EXPECT_EQ(calculator.GetTriangleDistance(Point(4, 0, 0), Point(4, 0, 0), Point(0, 4, 0),
                                             Point(0, 0, 0), closest, normal),
              0.0f);
    EXPECT_EQ(closest.x, 4.0f);
    EXPECT_EQ(normal.z, 16.0f);
    // The point is below the plane, yet the distance is positive: it carries no side information.
    EXPECT_NEAR(calculator.GetTriangleDistance(Point(1, 1, -2.5f), Point(0, 0, 0), Point(4, 0, 0),
                                               Point(0, 4, 0), closest, normal),
                2.5f, 1e-6);
}

// Index errors name the largest index and the given one.
TEST(DistToolMeshPoint, BadTriangleIndexIsARangeError)
{
    const Mesh one = Soup({{Point(0, 0, 0), Point(4, 0, 0), Point(0, 4, 0)}});
    const Mesh none(kMetric);
    struct Case
    {
        const Mesh* mesh;
        int32_t index;
        unsigned int maxIndex;
        std::string text;
    };
    // The index is reported as unsigned, so -1 appears as 4294967295. With no triangles the
    // largest index is 0 - 1, which wraps round to the same number.
    const Case cases[] = {
        {&one, 1, 0u, "Index out of bounds. Max index accepted: 0, index given: 1."},
        {&one, -1, 0u, "Index out of bounds. Max index accepted: 0, index given: 4294967295."},
        {&none, 0, 4294967295u,
         "Index out of bounds. Max index accepted: 4294967295, index given: 0."}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Calculator calculator(c.mesh, 100, 100);
        Point closest, normal;
        try
        {
            calculator.GetTriangleDistance(Point(0, 0, 0), c.index, closest, normal);
            // Records the failure without leaving the function, so the remaining cases still run.
            ADD_FAILURE() << "no exception";
        }
        catch (const misc::qvIdxRangeException<unsigned int>& e)
        {
            EXPECT_EQ(e.GetMaxIndex(), c.maxIndex);
            EXPECT_EQ(e.GetErrorCode(), 0u);
            EXPECT_EQ(e.GetErrorMessage(), c.text);
        }
    }
}

TEST(DistToolMeshPoint, EmptyMeshAnswersNone)
{
    const Mesh empty(kMetric);
    // This mesh is not empty, but two corners of its only triangle coincide, so nothing is left
    // after cleaning.
    const Mesh collapsed = Soup({{Point(1, 1, 1), Point(1, 1, 1), Point(0, 4, 0)}});
    for (const Mesh* mesh : {&empty, &collapsed})
    {
        Calculator calculator(mesh, 100, 100);
        ASSERT_NE(calculator.GetTree(), nullptr);
        // The tree object exists even without triangles; only its root is null. Code that walks
        // the tree must check the root first.
        EXPECT_EQ(calculator.GetTree()->GetRoot(), nullptr);
        // The second round asks again after a search has already run, so anything remembered from
        // the first must not change the answer.
        for (int repeat = 0; repeat < 2; ++repeat)
        {
            // The ones are there to be overwritten: the outputs must be set to zero even when no
            // triangle is found.
            Point closest, normal(1, 1, 1), a(1, 1, 1), b(1, 1, 1), c(1, 1, 1);
            int32_t index = 5;
            EXPECT_EQ(calculator.GetDistance(Point(1, 2, 3), closest, normal, index), FLT_MAX);
            EXPECT_EQ(index, -1);
            EXPECT_EQ(normal.z, 0.0f);
            EXPECT_EQ(calculator.GetDistance(Point(1, 2, 3), closest, normal, a, b, c), FLT_MAX);
            EXPECT_EQ(a.x, 0.0f);
            EXPECT_EQ(c.z, 0.0f);
            EXPECT_EQ(calculator.GetDistance(Point(1, 2, 3)), FLT_MAX);
            // The "none" value is passed through as it is; squaring FLT_MAX would overflow to
            // infinity.
            EXPECT_EQ(calculator.GetSquaredDistance(Point(1, 2, 3)), FLT_MAX);
        }
    }
}

TEST(DistToolMeshPoint, NullMeshIsANullAccess)
{
    try
    {
        // The constructor itself throws, before any query is made.
        Calculator calculator(nullptr, 100, 100);
        FAIL() << "no exception";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), 0u);
        EXPECT_EQ(e.GetErrorMessage(), "Accessing QV_NULL pointer");
    }
}

TEST(DistToolMeshPoint, VertexVariantGivesTheNearestTriangle)
{
    const Mesh mesh = Terrain(6);
    Calculator calculator(&mesh, 4, 100);
    Point closest, normal, a, b, c;
    // At z = 5 the point is at least 3 above the terrain, so snapping to 0 plays no part and the
    // searched and direct distances must be identical.
    const Point p(2.3f, 3.6f, 5);
    const float distance = calculator.GetDistance(p, closest, normal, a, b, c);
    Point closest2, normal2;
    const float direct = calculator.GetTriangleDistance(p, a, b, c, closest2, normal2);
    EXPECT_EQ(distance, direct);
    EXPECT_EQ(closest.x, closest2.x);
    EXPECT_EQ(normal.z, normal2.z);
    int32_t brute = -1;
    EXPECT_EQ(distance, BruteForce(calculator, p, brute));
}

// At most the minimum count: one leaf whose box holds every corner.
TEST(MeshBspTree, SmallMeshIsOneLeafAroundAllCorners)
{
    const Mesh mesh = Terrain(7); // 98 triangles
    Calculator calculator(&mesh, 100, 100);
    const Node* root = calculator.GetTree()->GetRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->IsLeaf());
    EXPECT_EQ(root->GetEntries().size(), 98u);
    // A point inside the box or on its surface has box distance 0, so this shows that the box
    // covers every corner.
    for (const Point& p : calculator.GetMeshData().m_points)
        EXPECT_EQ(root->GetBoxSquaredDistance(p), 0.0f);
    EXPECT_GT(root->GetBoxSquaredDistance(Point(3, 3, 10)), 0.0f);
}

TEST(MeshBspTree, EveryTriangleEndsInALeafThatHoldsIt)
{
    const Mesh mesh = Terrain(30);
    Calculator calculator(&mesh, 10, 100);
    std::vector<const Node*> leaves;
    CollectLeaves(calculator.GetTree()->GetRoot(), leaves);
    // Guards the checks below, which would say little about a tree that was hardly divided.
    ASSERT_GT(leaves.size(), 8u);
    const auto& data = calculator.GetMeshData();
    std::vector<int> seen(data.m_triangles.size(), 0);
    for (const Node* leaf : leaves)
        for (const auto& entry : leaf->GetEntries())
        {
            ++seen[entry.m_index];
            // All three corners must be inside the leaf's box, even when the triangle crosses a
            // split. Only then is the distance to the box a lower bound for its triangles, and
            // skipping a leaf by that distance loses nothing.
            for (int corner = 0; corner < 3; ++corner)
                ASSERT_EQ(leaf->GetBoxSquaredDistance(
                              data.m_points[data.m_triangles[entry.m_index][corner]]),
                          0.0f);
        }
    // At least one, not exactly one, because a triangle that crosses a split is stored on both
    // sides.
    for (std::size_t i = 0; i < seen.size(); ++i)
        ASSERT_GE(seen[i], 1) << "triangle " << i;
}

// Along the diagonal x and y split alike, each cutting one triangle; z (all
// corners at 0 or 1) separates nothing.
TEST(MeshBspTree, EqualStraddlingChoosesTheLowerAxis)
{
    std::vector<std::array<Point, 3>> triangles;
    for (int i = 0; i < 4; ++i)
    {
        const float o = float(2 * i);
        // These four cover 0 to 0.5, 2 to 2.5, 4 to 4.5 and 6 to 6.5 on x, and the same on y, so
        // neither axis is the better choice.
        triangles.push_back({Point(o, o, 0), Point(o + 0.5f, o + 0.5f, 1), Point(o, o + 0.5f, 0)});
    }
    // The one that straddles the median on x and y.
    triangles.push_back({Point(2.8f, 2.8f, 0), Point(5, 5, 1), Point(5, 5, 0)});
    const Mesh mesh = Soup(triangles);
    Calculator calculator(&mesh, 1, 1);
    const Node* root = calculator.GetTree()->GetRoot();
    ASSERT_FALSE(root->IsLeaf());
    EXPECT_EQ(root->GetSplitAxis(), 0);
    // The straddler is in both children, and found from both sides.
    const auto has = [](const Node* node, int32_t index)
    {
        // Looks at the node's own entries only and does not descend to its children.
        for (const auto& e : node->GetEntries())
            if (e.m_index == index)
                return true;
        return false;
    };
    EXPECT_TRUE(has(root->GetBelow(), 4));
    EXPECT_TRUE(has(root->GetAbove(), 4));
    Point closest, normal;
    int32_t index = -1;
    // The straddler lies in the plane x = y, about 0.07 from this point, while the next triangle
    // begins at (4, 4, 0), about 0.79 away. A search that missed it on this side would report
    // another index.
    calculator.GetDistance(Point(3.5f, 3.4f, 0.1f), closest, normal, index);
    EXPECT_EQ(index, 4);
    calculator.GetDistance(Point(4.8f, 4.9f, 0.5f), closest, normal, index);
    EXPECT_EQ(index, 4);
}

// A flat region has no straddlers on its normal axis; it must still be split.
TEST(MeshBspTree, FlatMeshIsStillPartitioned)
{
    // All 1600 triangles have z = 0. A plane across z would cut none of them but separate none
    // either, so choosing an axis by the fewest cut triangles alone would end in one huge leaf.
    std::vector<std::array<Point, 3>> triangles;
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 40; ++j)
            triangles.push_back({Point(float(i), float(j), 0), Point(float(i + 1), float(j), 0),
                                 Point(float(i), float(j + 1), 0)});
    const Mesh mesh = Soup(triangles);
    Calculator calculator(&mesh, 100, 100);
    std::vector<const Node*> leaves;
    CollectLeaves(calculator.GetTree()->GetRoot(), leaves);
    EXPECT_GE(leaves.size(), 16u);
    for (const Node* leaf : leaves)
        EXPECT_LE(leaf->GetEntries().size(), 200u);
}

// Zero-area triangles stay in the calculator and are measured by their edges,
// also in leaves of their own.
TEST(MeshBspTree, ZeroAreaTrianglesAnswerByTheirEdges)
{
    std::vector<std::array<Point, 3>> triangles;
    for (int i = 0; i < 12; ++i)
    {
        const float o = float(i);
        triangles.push_back({Point(o, 0, 0), Point(o + 1, 0, 0), Point(o + 0.5f, 1, 0)});
        // A needle along x and one along a diagonal.
        triangles.push_back({Point(o, 3, 1), Point(o + 0.5f, 3, 1), Point(o + 1, 3, 1)});
        // The corners are distinct, so the triangle is not dropped as collapsed. Quarter steps are
        // exact in float, so the three corners lie exactly on one line.
        triangles.push_back(
            {Point(o, 5, 0), Point(o + 0.25f, 5.25f, 0.25f), Point(o + 0.5f, 5.5f, 0.5f)});
    }
    const Mesh mesh = Soup(triangles);
    Calculator calculator(&mesh, 1, 100);
    ASSERT_EQ(calculator.GetMeshData().m_triangles.size(), 36u);
    Point closest, normal;
    // The needle from (4, 3, 1) to (5, 3, 1) runs directly below the point, so the distance is 3 -
    // 1 = 2.
    EXPECT_NEAR(calculator.GetDistance(Point(4.2f, 3, 3), closest, normal), 2.0f, 1e-6);
    EXPECT_NEAR(closest.x, 4.2f, 1e-6);
    EXPECT_NEAR(closest.z, 1.0f, 1e-6);
    // Here the point is in line with the first needle but before its start at (0, 3, 1), so the
    // end point decides.
    EXPECT_NEAR(calculator.GetDistance(Point(-1, 3, 1)), 1.0f, 1e-6);
    // The fixed seed gives the same points on each run with the same standard library, so a
    // failure can be repeated.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> x(-2.0f, 14.0f);
    std::uniform_real_distribution<float> yz(-2.0f, 7.0f);
    for (int i = 0; i < 2000; ++i)
    {
        const Point p(x(random), yz(random), yz(random) - 2.5f);
        int32_t index = -1;
        const float distance = calculator.GetDistance(p);
        // Dividing by a zero area would produce NaN or infinity, and this check reports that
        // before the values are compared.
        ASSERT_TRUE(std::isfinite(distance));
        ASSERT_EQ(distance, BruteForce(calculator, p, index)) << "point " << i;
    }
}

TEST(MeshBspTree, RepeatedQueryRepeatsTheAnswer)
{
    const Mesh mesh = Terrain(20);
    Calculator calculator(&mesh, 8, 100);
    const Point p(7.3f, 11.1f, 1.5f);
    Point c1, n1, c2, n2;
    int32_t i1 = -1, i2 = -1;
    const float d1 = calculator.GetDistance(p, c1, n1, i1);
    // The second query runs at distance 0 from the previous one, with whatever bounds and caches
    // the first left behind. They may shorten the search but must not alter its result.
    const float d2 = calculator.GetDistance(p, c2, n2, i2);
    EXPECT_EQ(d1, d2);
    EXPECT_EQ(i1, i2);
    EXPECT_EQ(c1.x, c2.x);
    EXPECT_EQ(c1.z, c2.z);
    EXPECT_EQ(n1.z, n2.z);
}

// Points from many threads, random and in scan lines, and more threads than
// slots: every answer equals the plain scan exactly.
TEST(MeshBspTree, ParallelQueriesEqualBruteForce)
{
    const Mesh mesh = Terrain(40); // 3200 triangles
    Calculator calculator(&mesh, 16, 100);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> xy(-5.0f, 45.0f);
    std::uniform_real_distribution<float> z(-6.0f, 6.0f);
    // Three parts follow: 3000 random points reaching 5 units past the terrain's edges, 3000
    // points on scan lines, and 500 repeats from the random part. The repeats step by 37, which
    // has no common factor with 3000, so they are 500 different points.
    std::vector<Point> points;
    for (int i = 0; i < 3000; ++i)
        points.emplace_back(xy(random), xy(random), z(random));
    // Scan lines: neighbouring points, where the last-point bound and the
    // per-triangle caches prune.
    for (int line = 0; line < 10; ++line)
        for (int k = 0; k < 300; ++k)
            points.emplace_back(-2.0f + 0.15f * float(k), 4.0f * float(line), 2.5f);
    // Repeats hit the caches.
    for (int i = 0; i < 500; ++i)
        points.push_back(points[(i * 37) % 3000]);

    std::vector<int32_t> expectedIndex(points.size());
    std::vector<float> expected(points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        expected[i] = BruteForce(calculator, points[i], expectedIndex[i]);

    const int slots = static_cast<int>(calculator.GetTree()->GetSlotCount());
    // The second count exceeds the number of slots, so some threads have to be served without one
    // of their own.
    for (int threads : {8, 2 * slots + 1})
    {
        SCOPED_TRACE(threads);
        // No distance is negative, so an element that the loop did not fill fails the comparison.
        std::vector<float> got(points.size(), -1.0f);
        std::vector<float> ownDistance(points.size(), -1.0f);
        std::vector<int> failures(1, 0);
        const int count = static_cast<int>(points.size());
#pragma omp parallel for num_threads(threads) schedule(dynamic, 64)
        // Chunks of 64 keep runs of neighbouring points on one thread, so consecutive queries
        // there are close together.
        for (int i = 0; i < count; ++i)
        {
            // An exception must not leave an iteration of a parallel loop, as that would end the
            // program. It is counted here and checked after the loop.
            try
            {
                Point closest, normal;
                int32_t index = -1;
                got[i] = calculator.GetDistance(points[i], closest, normal, index);
                Point q, n;
                // The reported triangle really is at that distance.
                const float own = calculator.GetTriangleDistance(points[i], index, q, n);
                // The direct measurement is not snapped, so the 1e-6 rule is applied here before
                // the two are compared.
                ownDistance[i] = own <= 1e-6f ? 0.0f : own;
                if (got[i] > 0.0f && (q.x != closest.x || q.y != closest.y || q.z != closest.z))
                    ownDistance[i] = -2.0f;
            }
            catch (...)
            {
#pragma omp atomic
                failures[0] += 1;
            }
        }
        ASSERT_EQ(failures[0], 0);
        for (std::size_t i = 0; i < points.size(); ++i)
        {
            // The search and the scan use the same arithmetic per triangle, so even the last bit
            // must agree. Any difference means that a nearer triangle was skipped.
            ASSERT_EQ(got[i], expected[i]) << "point " << i;
            ASSERT_EQ(ownDistance[i], got[i]) << "point " << i;
        }
    }
}

TEST(CreateDistCalcMeshProxy, WrapsTheCalculatorInTheCache)
{
    const Mesh mesh = Terrain(12);
    const misc::qvAutoPointer<distcalc::qv3dIDistCalcMesh<float>> proxy =
        distTool::CreateDistCalcMeshProxy(&mesh);
    ASSERT_FALSE(proxy.IsNull());
    EXPECT_NE(dynamic_cast<distcalc::qv3dDistCalcMeshProxy<float>*>(proxy.GetPointer()), nullptr);
    EXPECT_EQ(proxy->GetMesh(), &mesh);
    // The nearest distance does not depend on how the triangles are divided, so this calculator
    // can serve as reference without matching the settings used by the factory.
    Calculator reference(&mesh, 100, 100);
    for (const Point& p : {Point(3.5f, 2.2f, 4), Point(-1, 13, 0), Point(6, 6, 0.3f)})
    {
        Point c1, n1, c2, n2;
        EXPECT_EQ(proxy->GetDistance(p, c1, n1), reference.GetDistance(p, c2, n2));
        EXPECT_EQ(c1.y, c2.y);
        EXPECT_EQ(n1.z, n2.z);
    }
}

} // namespace

} // namespace test_distance_tree
