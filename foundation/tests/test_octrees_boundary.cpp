/*
 * Checks how closed outlines are taken from triangle meshes, both as a whole through
 * GetCoarseBoundary and step by step. CollectBoundaryLoops follows the border edges and gives
 * vertex indices, BoundaryLoopsToPoints turns these into points, BuildCoarseBoundary joins the
 * loops and removes sides that cover each other within a tolerance, and SimplifyBoundaryPolyline
 * drops points that lie too close together. An outline may start at any of its corners, so most
 * comparisons accept every rotation. Points are compared exactly, without a tolerance.
 */
#include "foundation/cadcam/qvCoarseMeshBoundary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace test_octrees_boundary
{

namespace
{

typedef cadcam::qvTPoint3d<double> P;
typedef std::vector<P> Line;

// Exact equality is deliberate here: the expected corners must come back unchanged, not merely
// close to where they were.
bool Same(const P& a, const P& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

std::string Text(const Line& line)
{
    std::string text;
    for (const P& p : line)
        text +=
            "(" + std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z) + ")";
    return text;
}

// True when the closed polyline visits the corners once each, in the given
// cyclic order, starting anywhere.
bool IsRotationOf(const Line& closed, const Line& corners)
{
    // A closed polyline repeats its first point at the end, so four corners need five points. The
    // size is compared first, which also makes sure that front() and back() exist.
    if (closed.size() != corners.size() + 1 || !Same(closed.front(), closed.back()))
        return false;
    for (std::size_t shift = 0; shift < corners.size(); ++shift)
    {
        bool match = true;
        // For the corners A B C, the polyline B C A B matches with shift 1. The reverse order C B
        // A C matches with no shift, so this also checks the direction of the outline.
        for (std::size_t i = 0; i < corners.size() && match; ++i)
            match = Same(closed[i], corners[(i + shift) % corners.size()]);
        if (match)
            return true;
    }
    return false;
}

// The coordinates are narrowed to float. Small whole numbers survive this exactly, but 0.1 does
// not.
qvOpenTriMesh::VertexHandle Vertex(qvOpenTriMesh& mesh, double x, double y, double z)
{
    return mesh.add_vertex(qvOpenTriMesh::Point(float(x), float(y), float(z)));
}

TEST(CoarseBoundary, SingleTriangleKeepsItsOrientation)
{
    qvOpenTriMesh mesh;
    const auto a = Vertex(mesh, 0, 0, 1);
    const auto b = Vertex(mesh, 10, 0, 1);
    const auto c = Vertex(mesh, 0, 10, 1);
    mesh.add_face(a, b, c);
    const std::vector<Line> result = GetCoarseBoundary(mesh, 0.5, 0);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_TRUE(IsRotationOf(result[0], {P(0, 0, 1), P(10, 0, 1), P(0, 10, 1)})) << Text(result[0]);
}

TEST(CoarseBoundary, NormalsRecomputedAndMarksRemoved)
{
    qvOpenTriMesh mesh;
    const auto a = Vertex(mesh, 0, 0, 0);
    const auto b = Vertex(mesh, 0, 10, 0);
    const auto c = Vertex(mesh, 10, 0, 0);
    const auto face = mesh.add_face(a, b, c);
    // A zero normal is stored first, so the check below can pass only if the call computes the
    // normal again.
    mesh.set_normal(face, qvOpenTriMesh::Normal(0, 0, 0));
    GetCoarseBoundary(mesh, 0.5, 0);
    // The corners run clockwise when seen from above: (0, 10, 0) x (10, 0, 0) = (0, 0, -100),
    // which points down.
    EXPECT_EQ(mesh.normal(face), qvOpenTriMesh::Normal(0, 0, -1));
    // A removed property keeps its slot but loses its name.
    OpenMesh::EPropHandleT<int> marks;
    // This is the name OpenMesh gives to an edge property that is added without one. Finding it
    // would mean that the temporary marks were left on the mesh.
    EXPECT_FALSE(mesh.get_property_handle(marks, "<eprop>"));
    EXPECT_EQ(mesh.n_vertices(), 3u);
    EXPECT_EQ(mesh.n_faces(), 1u);
}

TEST(CoarseBoundary, SquareAroundBothTriangles)
{
    struct Case
    {
        const char* name;
        bool sharedSeam; // the diagonal uses the same vertices in both faces
    };
    for (const Case& c : {Case{"shared vertices", true}, Case{"duplicated seam", false}})
    {
        SCOPED_TRACE(c.name);
        qvOpenTriMesh mesh;
        const auto p0 = Vertex(mesh, 0, 0, 2);
        const auto p1 = Vertex(mesh, 10, 0, 2);
        const auto p2 = Vertex(mesh, 10, 10, 2);
        const auto p3 = Vertex(mesh, 0, 10, 2);
        mesh.add_face(p0, p1, p2);
        // In the second case the faces share no vertices, so the diagonal is a border edge of
        // both. The two copies run in opposite directions and have to cancel, leaving the same
        // square as in the first case.
        if (c.sharedSeam)
            mesh.add_face(p0, p2, p3);
        else
            mesh.add_face(Vertex(mesh, 0, 0, 2), Vertex(mesh, 10, 10, 2), p3);
        const std::vector<Line> result = GetCoarseBoundary(mesh, 0.5, 0);
        ASSERT_EQ(result.size(), 1u);
        EXPECT_TRUE(IsRotationOf(result[0], {P(0, 0, 2), P(10, 0, 2), P(10, 10, 2), P(0, 10, 2)}))
            << Text(result[0]);
    }
}

TEST(CoarseBoundary, OpenBoxGivesItsRim)
{
    // A cube of side 10 without its top, faces pointing outwards.
    qvOpenTriMesh mesh;
    // Vertices are stored at index i + 2 * j + 4 * k, so v[5] is (10, 0, 10).
    std::vector<qvOpenTriMesh::VertexHandle> v;
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i)
                v.push_back(Vertex(mesh, 10 * i, 10 * j, 10 * k));
    // Splits a side along the diagonal from a to c. Both triangles use that edge, so it never
    // belongs to the border.
    auto quad = [&](int a, int b, int c, int d)
    {
        mesh.add_face(v[a], v[b], v[c]);
        mesh.add_face(v[a], v[c], v[d]);
    };
    quad(0, 2, 3, 1); // bottom
    quad(0, 1, 5, 4); // y = 0
    quad(1, 3, 7, 5); // x = 10
    quad(3, 2, 6, 7); // y = 10
    quad(2, 0, 4, 6); // x = 0
    const std::vector<Line> result = GetCoarseBoundary(mesh, 0.5, 0);
    ASSERT_EQ(result.size(), 1u);
    const Line rim{P(0, 0, 10), P(10, 0, 10), P(10, 10, 10), P(0, 10, 10)};
    // Either direction is accepted for the rim, unlike in the tests on flat meshes.
    const Line reversed(rim.rbegin(), rim.rend());
    EXPECT_TRUE(IsRotationOf(result[0], rim) || IsRotationOf(result[0], reversed))
        << Text(result[0]);
}

TEST(CoarseBoundary, BordersWithinTheToleranceMerge)
{
    // Two sheets 0.1 apart: their facing sides cancel and one outline
    // goes around both.
    qvOpenTriMesh mesh;
    // The sheets cover x from 0 to 9.9 and from 10.1 to 20. The gap of 0.2 is below the tolerance
    // of 0.5, so the facing sides count as the same line.
    for (double x0 : {0.0, 10.1})
    {
        const auto a = Vertex(mesh, x0, 0, 0);
        const auto b = Vertex(mesh, x0 + 9.9, 0, 0);
        const auto c = Vertex(mesh, x0 + 9.9, 10, 0);
        const auto d = Vertex(mesh, x0, 10, 0);
        mesh.add_face(a, b, c);
        mesh.add_face(a, c, d);
    }
    const std::vector<Line> result = GetCoarseBoundary(mesh, 0.5, 0);
    ASSERT_EQ(result.size(), 1u);
    const Line& line = result[0];
    EXPECT_TRUE(Same(line.front(), line.back()));
    // Points between the top and bottom edges may lie only on the outer sides x = 0 and x = 20. A
    // leftover of the facing sides, such as a point at x = 9.9 and y = 5, would fail.
    for (const P& p : line)
        EXPECT_TRUE((p.y == 0 || p.y == 10) || ((p.x == 0 || p.x == 20) && p.y > 0 && p.y < 10))
            << Text(line);
    // The check above would also pass for an outline that misses a corner, so each corner is
    // looked for separately.
    for (const P& corner : {P(0, 0, 0), P(20, 0, 0), P(20, 10, 0), P(0, 10, 0)})
        EXPECT_NE(
            std::find_if(line.begin(), line.end(), [&](const P& p) { return Same(p, corner); }),
            line.end())
            << Text(line);
}

TEST(CoarseBoundary, MeshesWithoutABorderGiveNothing)
{
    {
        SCOPED_TRACE("tetrahedron");
        qvOpenTriMesh mesh;
        const auto a = Vertex(mesh, 0, 0, 0);
        const auto b = Vertex(mesh, 10, 0, 0);
        const auto c = Vertex(mesh, 0, 10, 0);
        const auto d = Vertex(mesh, 0, 0, 10);
        // Each edge of the tetrahedron is used by two faces, so there is no border to follow.
        mesh.add_face(a, c, b);
        mesh.add_face(a, b, d);
        mesh.add_face(b, c, d);
        mesh.add_face(c, a, d);
        EXPECT_TRUE(GetCoarseBoundary(mesh, 0.5, 0).empty());
        EXPECT_TRUE(GetCoarseBoundary(mesh, 0.5, 0.1).empty());
    }
    {
        SCOPED_TRACE("empty mesh");
        qvOpenTriMesh mesh;
        EXPECT_TRUE(GetCoarseBoundary(mesh, 0.5, 0).empty());
    }
    {
        SCOPED_TRACE("triangle smaller than the tolerance");
        qvOpenTriMesh mesh;
        // The sides are about 0.1, 0.1 and 0.14 long. The mesh does have a border, but it is too
        // small to leave an outline.
        mesh.add_face(Vertex(mesh, 0, 0, 0), Vertex(mesh, 0.1, 0, 0), Vertex(mesh, 0, 0.1, 0));
        EXPECT_TRUE(GetCoarseBoundary(mesh, 0.5, 0).empty());
    }
}

TEST(CoarseBoundary, TouchingTrianglesGiveTwoLoops)
{
    // Two fans meet at the origin; every walk has to end.
    qvOpenTriMesh mesh;
    // Both triangles use this vertex, so two border edges leave it and a walk along the border
    // could take the wrong one. Each loop has to stay with its own triangle.
    const auto o = Vertex(mesh, 0, 0, 0);
    mesh.add_face(o, Vertex(mesh, 10, 0, 0), Vertex(mesh, 10, 10, 0));
    mesh.add_face(o, Vertex(mesh, -10, 0, 0), Vertex(mesh, -10, -10, 0));
    const std::vector<Line> result = GetCoarseBoundary(mesh, 0.5, 0);
    ASSERT_EQ(result.size(), 2u);
    // The loops may come in either order. One flag for each expected loop also catches a result
    // that contains the same loop twice.
    std::vector<bool> found(2, false);
    for (const Line& line : result)
    {
        if (IsRotationOf(line, {P(0, 0, 0), P(10, 0, 0), P(10, 10, 0)}))
            found[0] = true;
        if (IsRotationOf(line, {P(0, 0, 0), P(-10, 0, 0), P(-10, -10, 0)}))
            found[1] = true;
    }
    EXPECT_TRUE(found[0] && found[1]) << Text(result[0]) << " / " << Text(result[1]);
}

TEST(CoarseBoundary, CollectedLoopsFollowTheFaces)
{
    // A 2 x 1 strip of four triangles: one loop of six vertices.
    qvOpenTriMesh mesh;
    // The vertex index is x + 3 * y, so v[4] is the point (1, 1).
    std::vector<qvOpenTriMesh::VertexHandle> v;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            v.push_back(Vertex(mesh, x, y, 0));
    mesh.add_face(v[0], v[1], v[4]);
    mesh.add_face(v[0], v[4], v[3]);
    mesh.add_face(v[1], v[2], v[5]);
    mesh.add_face(v[1], v[5], v[4]);
    OpenMesh::EPropHandleT<int> marks;
    // The caller creates the edge property before the call. CollectBoundaryLoops only fills it in.
    mesh.add_property(marks);
    std::vector<qvBoundaryLoop> loops;
    CollectBoundaryLoops(mesh, marks, loops);
    ASSERT_EQ(loops.size(), 1u);
    // Loops of indices do not repeat their first vertex, so six border vertices give six entries,
    // not seven.
    ASSERT_EQ(loops[0].size(), 6u);
    // Counter-clockwise like the faces: 0 1 2 5 4 3, starting anywhere.
    const std::vector<int32_t> order{0, 1, 2, 5, 4, 3};
    // The loop may start at any vertex, so its first entry is looked up in the expected order and
    // the rest is compared from there. The assertion that follows keeps the shift within range.
    const auto start = std::find(order.begin(), order.end(), loops[0][0]);
    ASSERT_NE(start, order.end());
    const std::size_t shift = static_cast<std::size_t>(start - order.begin());
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(loops[0][i], order[(i + shift) % 6]) << i;
    // Of the nine edges, the six on the border must be marked 1 and the three inner ones, 0-4, 1-4
    // and 1-5, must be marked 0.
    for (auto edge : mesh.edges())
        EXPECT_EQ(mesh.property(marks, edge), mesh.is_boundary(edge) ? 1 : 0);

    const std::vector<Line> points = BoundaryLoopsToPoints(mesh, loops);
    ASSERT_EQ(points.size(), 1u);
    // Turns the index back into coordinates: vertex 5 is at x = 5 % 3 = 2 and y = 5 / 3 = 1.
    EXPECT_TRUE(Same(points[0][0], P(loops[0][0] % 3, loops[0][0] / 3, 0)));
}

TEST(CoarseBoundary, BuildFromPointLoops)
{
    struct Case
    {
        const char* name;
        std::vector<Line> loops;
        double tolerance;
        std::vector<Line> expected;
    };
    const Line square{P(0, 0, 0), P(10, 0, 0), P(10, 10, 0), P(0, 10, 0)};
    // The same corners in reverse, so each side runs against the matching side of the first
    // square.
    const Line backwards{P(0, 10, 0), P(10, 10, 0), P(10, 0, 0), P(0, 0, 0)};
    // When a square is given twice, each side is covered by its twin and nothing is left,
    // whichever way the second one runs. For the small loop the figures are squares: 0.2 * 0.2 +
    // 0.2 * 0.2 = 0.08 is compared with 0.5 * 0.5 = 0.25.
    const Case cases[] = {
        {"nothing", {}, 0.5, {}},
        {"empty loops", {Line(), Line()}, 0.5, {}},
        // Closed once by the chain and once more at the end; the
        // simplification removes the repeat.
        {"one square",
         {square},
         0.5,
         {{P(0, 0, 0), P(10, 0, 0), P(10, 10, 0), P(0, 10, 0), P(0, 0, 0), P(0, 0, 0)}}},
        {"square given twice, once backwards", {square, backwards}, 0.5, {}},
        {"square given twice the same way", {square, square}, 0.5, {}},
        {"a point", {{P(3, 3, 3)}}, 0.5, {}},
        // The steps sum to 0.08 < 0.25.
        {"small loop", {{P(0, 0, 0), P(0.2, 0, 0), P(0.2, 0.2, 0)}}, 0.5, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<Line> result{{P(1, 2, 3)}}; // emptied first
        BuildCoarseBoundary(c.loops, c.tolerance, result);
        ASSERT_EQ(result.size(), c.expected.size());
        for (std::size_t i = 0; i < result.size(); ++i)
        {
            ASSERT_EQ(result[i].size(), c.expected[i].size()) << Text(result[i]);
            for (std::size_t p = 0; p < result[i].size(); ++p)
                EXPECT_TRUE(Same(result[i][p], c.expected[i][p])) << p << " " << Text(result[i]);
        }
    }
}

TEST(CoarseBoundary, OverlappingSidesAreCutAway)
{
    // Two squares side by side; the common side is split differently in each,
    // so only the overlap test removes it.
    const std::vector<Line> loops{
        {P(0, 0, 0), P(10, 0, 0), P(10, 10, 0), P(0, 10, 0)},
        {P(10, 0, 0), P(20, 0, 0), P(20, 10, 0), P(10, 10, 0), P(10, 4, 0)},
    };
    std::vector<Line> result;
    // The first square has the common side as one edge from y = 0 to 10, the second as two edges
    // that meet at y = 4. No edge of one has the same two ends as an edge of the other.
    BuildCoarseBoundary(loops, 0.5, result);
    ASSERT_EQ(result.size(), 1u);
    const Line& line = result[0];
    EXPECT_TRUE(Same(line.front(), line.back()));
    for (const P& p : line)
    {
        EXPECT_TRUE(p.x == 0 || p.x == 20 || p.y == 0 || p.y == 10) << Text(line);
        // The ends of the common side at y = 0 and y = 10 may stay, because they lie on the outer
        // outline. The point (10, 4) must be gone.
        EXPECT_FALSE(p.x == 10 && p.y > 0 && p.y < 10) << Text(line);
    }
    for (const P& corner : {P(0, 0, 0), P(20, 0, 0), P(20, 10, 0), P(0, 10, 0)})
        EXPECT_NE(
            std::find_if(line.begin(), line.end(), [&](const P& p) { return Same(p, corner); }),
            line.end())
            << Text(line);
}

TEST(CoarseBoundary, TwoPassesGiveTheSameOutline)
{
    // A fine square border: the first pass's outline feeds the second.
    Line loop;
    // Each of the four runs starts at a corner and stops one step before the next, so the loop has
    // 40 different points, one unit apart.
    for (int i = 0; i < 10; ++i)
        loop.push_back(P(i, 0, 0));
    for (int i = 0; i < 10; ++i)
        loop.push_back(P(10, i, 0));
    for (int i = 10; i > 0; --i)
        loop.push_back(P(i, 10, 0));
    for (int i = 10; i > 0; --i)
        loop.push_back(P(0, i, 0));
    qvOpenTriMesh mesh;
    const auto centre = Vertex(mesh, 5, 5, 0);
    std::vector<qvOpenTriMesh::VertexHandle> ring;
    for (const P& p : loop)
        ring.push_back(Vertex(mesh, p.x, p.y, p.z));
    // Builds a fan around the centre. The remainder joins the last ring point to the first, and
    // without it the border would have a gap that leads through the centre.
    for (std::size_t i = 0; i < ring.size(); ++i)
        mesh.add_face(centre, ring[i], ring[(i + 1) % ring.size()]);
    // The first tolerances lie below, at and above the 0.5 of the second pass. Even 2, which is
    // wider than the spacing of the points, must not thin out the final outline.
    for (double first : {0.0, 0.2, 0.5, 2.0})
    {
        SCOPED_TRACE(first);
        const std::vector<Line> result = GetCoarseBoundary(mesh, 0.5, first);
        ASSERT_EQ(result.size(), 1u);
        // All 40 points are kept, and the repeated start makes 41.
        EXPECT_EQ(result[0].size(), loop.size() + 1) << Text(result[0]);
        EXPECT_TRUE(Same(result[0].front(), result[0].back()));
    }
}

TEST(CoarseBoundary, SimplifyPolyline)
{
    struct Case
    {
        const char* name;
        Line polyline;
        double tolerance;
        Line expected;
    };
    // The first and last points are equal, which marks the polyline as closed. The sides are 1
    // long, twice the tolerance used below, so no point is dropped.
    const Line square{P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0), P(0, 0, 0)};
    // Three points are returned as they are, even when they repeat or lie close together. In the
    // spike case both edges at the tip are about 0.32 long, below 0.5, and the tip goes. The
    // points at x = 5 and x = 5.2 both stay although they are only 0.2 apart. A closed loop that
    // is left with too few points to enclose anything becomes empty.
    const Case cases[] = {
        {"three points",
         {P(0, 0, 0), P(0, 0, 0), P(0.1, 0, 0)},
         0.5,
         {P(0, 0, 0), P(0, 0, 0), P(0.1, 0, 0)}},
        {"square with sides of the tolerance", square, 0.5, square},
        {"spike next to short edges",
         {P(0, 0, 0), P(5, 0, 0), P(5.1, -0.3, 0), P(5.2, 0, 0), P(10, 0, 0), P(10, 10, 0),
          P(0, 10, 0), P(0, 0, 0)},
         0.5,
         {P(0, 0, 0), P(5, 0, 0), P(5.2, 0, 0), P(10, 0, 0), P(10, 10, 0), P(0, 10, 0),
          P(0, 0, 0)}},
        {"repeated points",
         {P(0, 0, 0), P(0, 0, 0), P(4, 0, 0), P(4, 4, 0), P(4, 4, 0), P(0, 0, 0)},
         0.5,
         {P(0, 0, 0), P(4, 0, 0), P(4, 4, 0), P(0, 0, 0)}},
        {"open polyline keeps its ends apart",
         {P(0, 0, 0), P(4, 0, 0), P(4, 4, 0), P(0, 4, 0)},
         0.5,
         {P(0, 0, 0), P(4, 0, 0), P(4, 4, 0), P(0, 4, 0)}},
        // Every point goes; a closed loop of nothing is not closed again.
        {"collapsing loop", {P(0, 0, 0), P(0.1, 0, 0), P(0.1, 0.1, 0), P(0, 0, 0)}, 1, {}},
        {"loop left with two points", {P(0, 0, 0), P(5, 0, 0), P(5, 0, 0), P(0, 0, 0)}, 0.5, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The simplification changes its argument in place, so it works on a copy and the table
        // stays as it is.
        Line polyline = c.polyline;
        SimplifyBoundaryPolyline(polyline, c.tolerance);
        ASSERT_EQ(polyline.size(), c.expected.size()) << Text(polyline);
        for (std::size_t i = 0; i < polyline.size(); ++i)
            EXPECT_TRUE(Same(polyline[i], c.expected[i])) << i << " " << Text(polyline);
    }
}

} // namespace

} // namespace test_octrees_boundary
