/*
 * Checks the splitting of simple polygons into convex pieces, from the geometric predicates up to
 * the finished polylines. FindConvexDiagonals picks the diagonals from an open vertex list, and
 * qv2dConvexDecomposition takes a closed polyline and appends closed pieces to the caller's
 * vector. The piece graph is also tested by itself: its edges are walked by turning as far left as
 * possible, and an edge disappears once its allowed number of walks is used up. Small shapes are
 * compared vertex by vertex, larger ones by piece count, convexity, area and corner count.
 */
#include "foundation/geometry/qv2dConvexDecomposition.h"
#include "foundation/geometry/qvConvexPartition.h"
#include "foundation/misc/qvException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace test_polygon_convex
{

namespace
{

using cadcam::qv2dPoint;
using cadcam::qv2dPolyLine;
using cadcam::qvDiagonalList;
using cadcam::qvPartitionPoints;

// Compares coordinates exactly. This works for the pieces because their corners are input vertices
// and not computed points.
typedef std::array<double, 2> Xy;
typedef std::vector<Xy> XyList;

// The messages are compared as whole strings, so a change of wording in the decomposition has to
// be repeated here.
const char* const kSelfIntersected =
    "qv2dConvexDecomposition doesn't support self-intersected polygons.";
const char* const kCollinear =
    "qv2dConvexDecomposition doesn't support polygons with many points on one line.";
const char* const kShortSegment =
    "qv2dConvexDecomposition doesn't support polygons with segments with length less than 1e-9.";
const char* const kOpen = "Can't process open polyline";
const char* const kNoEdge = "qv2dConvexDecomposition found no edge left to continue a piece.";

// The reflex corner (1, 1) has index 3, both here and in the clockwise list below, although the
// two lists run in opposite directions.
const XyList kLShape = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
const XyList kLShapeClockwise = {{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}};
const XyList kNotchedSquare = {{0, 0}, {2, 0}, {2, 2}, {1, 1}, {0, 2}};
// Three teeth of width 1 stand on a base of height 1. The reflex corners are at indices 4, 5, 8
// and 9, where the teeth meet the gaps.
const XyList kComb = {{0, 0}, {5, 0}, {5, 3}, {4, 3}, {4, 1}, {3, 1},
                      {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};

// Keeps the list open: the partition functions take the last vertex as joined to the first without
// a repeated point.
qvPartitionPoints Points(const XyList& xy)
{
    qvPartitionPoints points;
    for (const Xy& p : xy)
        points.emplace_back(p[0], p[1]);
    return points;
}

// Closes the ring with a new point object that has the first point's coordinates. Passing close =
// false leaves the ring open, which the decomposition has to reject. A closing call needs at least
// one point because it reads front().
qv2dPolyLine<double> Polyline(const XyList& xy, bool close = true)
{
    qv2dPolyLine<double> polyline;
    for (const Xy& p : xy)
        polyline.AppendPoint(
            misc::qvAutoPointer<qv2dPoint<double>>(new qv2dPoint<double>(p[0], p[1])));
    if (close)
        polyline.AppendPoint(misc::qvAutoPointer<qv2dPoint<double>>(
            new qv2dPoint<double>(xy.front()[0], xy.front()[1])));
    return polyline;
}

XyList Coordinates(const qv2dPolyLine<double>& polyline)
{
    XyList xy;
    for (const auto& point : polyline.GetPoints())
        xy.push_back({point->GetX(), point->GetY()});
    return xy;
}

// Shoelace sum, positive for counter-clockwise rings. The list must repeat its first point at the
// end, otherwise the last edge is left out. The bound i + 1 < size() also copes with an empty
// list, where size() - 1 would wrap round.
double Area(const XyList& closed)
{
    double sum = 0.0;
    for (size_t i = 0; i + 1 < closed.size(); ++i)
        sum += closed[i][0] * closed[i + 1][1] - closed[i + 1][0] * closed[i][1];
    return 0.5 * sum;
}

// No right turn anywhere, the closing vertex included.
bool IsConvexCounterClockwise(const XyList& closed)
{
    // Leaves the repeated closing point out of the count, so the modulo below wraps from the last
    // corner to the first and the corner at the seam is tested too. The list must not be empty.
    const size_t n = closed.size() - 1;
    for (size_t i = 0; i < n; ++i)
    {
        const Xy& a = closed[i];
        const Xy& b = closed[(i + 1) % n];
        const Xy& c = closed[(i + 2) % n];
        const double cross = (b[0] - a[0]) * (c[1] - b[1]) - (b[1] - a[1]) * (c[0] - b[0]);
        // Only a strictly negative cross product is a right turn. Corners on a straight line give
        // 0 and pass, as the comb's base needs.
        if (cross < 0.0)
            return false;
    }
    return true;
}

// Turns the outcome into a string so that the cases fit in one table. The text for success differs
// from the expected messages, so an input that is wrongly accepted fails the comparison.
std::string DecompositionError(const qv2dPolyLine<double>& polygon)
{
    std::vector<qv2dPolyLine<double>> pieces;
    try
    {
        cadcam::qv2dConvexDecomposition(polygon, pieces);
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(0u, e.GetErrorCode());
        return e.GetErrorMessage();
    }
    return "no error";
}

// The polygon is an open vertex list, and the expected pairs are indices into it in the order the
// caller gave, whichever way round it runs.
struct DiagonalCase
{
    const char* name;
    XyList polygon;
    qvDiagonalList expected;
};

TEST(ConvexPartition, FindsFewestDiagonalsInCallersIndices)
{
    const std::vector<DiagonalCase> cases = {
        {"convex square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {}},
        {"convex clockwise pentagon", {{0, 0}, {0, 2}, {1, 3}, {2, 2}, {2, 0}}, {}},
        {"triangle", {{0, 0}, {1, 0}, {0, 1}}, {}},
        {"L shape", kLShape, {{0, 3}}},
        // The reversed list starts at (2, 0): the diagonal (0, 0)-(1, 1) maps
        // back to the caller's (3, 0).
        {"L shape clockwise", kLShapeClockwise, {{3, 0}}},
        // Two one-diagonal answers; the tie goes to the shorter first hop.
        {"notched square", kNotchedSquare, {{1, 3}}},
        // Collinear base vertices on y = 1 count as convex.
        {"comb", kComb, {{0, 9}, {1, 4}, {5, 8}}},
    };
    // Compares the order of the diagonals and the order inside each pair. Callers can't count on
    // the smaller index coming first: in the clockwise L, internal indices 2 and 5 of the reversed
    // list map back by 5 - i to 3 and 0.
    for (const DiagonalCase& c : cases)
        EXPECT_EQ(c.expected, cadcam::FindConvexDiagonals(Points(c.polygon))) << c.name;
}

TEST(ConvexPartition, LongCombNeedsOneDiagonalPerTooth)
{
    // Teeth of width 1 with gaps of width 1 standing on a base of height 1.
    const int teeth = 12;
    // The base runs left to right along y = 0, from 0 to 23 for 12 teeth. The loop then goes from
    // the right tooth to the left one, which keeps the outline counter-clockwise.
    XyList polygon = {{0, 0}, {2.0 * teeth - 1, 0}};
    for (int t = teeth - 1; t >= 0; --t)
    {
        const double left = 2.0 * t;
        polygon.push_back({left + 1, 3});
        polygon.push_back({left, 3});
        // The leftmost tooth has no gap on its left, so the two gap corners are skipped. The
        // outline ends up with 2 + 24 + 22 = 48 vertices.
        if (t > 0)
        {
            polygon.push_back({left, 1});
            polygon.push_back({left - 1, 1});
        }
    }
    const qvDiagonalList diagonals = cadcam::FindConvexDiagonals(Points(polygon));
    // The 22 reflex corners need only 12 diagonals: a cut across the foot of each of the ten inner
    // teeth settles two corners at once, and the two outer teeth take one diagonal each.
    EXPECT_EQ(static_cast<size_t>(teeth), diagonals.size());
    for (const auto& d : diagonals)
    {
        EXPECT_NE(d.first, d.second);
        EXPECT_LT(d.first, static_cast<int>(polygon.size()));
        EXPECT_LT(d.second, static_cast<int>(polygon.size()));
    }
}

TEST(ConvexPartition, SignedAreaAndOrientation)
{
    qvPartitionPoints points = Points(kLShapeClockwise);
    // A 2 by 2 square without a 1 by 1 corner has area 3, negative here because the list is
    // clockwise.
    EXPECT_DOUBLE_EQ(-3.0, cadcam::PolygonSignedArea(points));
    // Reverses the list in place and reports whether it did. The former last vertex (2, 0) then
    // comes first, which shifts the indices, so results have to be mapped back for the caller. The
    // second call finds nothing to do and returns false.
    EXPECT_TRUE(cadcam::EnsureCounterClockwise(points));
    EXPECT_DOUBLE_EQ(3.0, cadcam::PolygonSignedArea(points));
    EXPECT_DOUBLE_EQ(2.0, points.front().GetX());
    EXPECT_DOUBLE_EQ(0.0, points.front().GetY());
    EXPECT_FALSE(cadcam::EnsureCounterClockwise(points));
}

TEST(ConvexPartition, ToleranceSignBand)
{
    // The band includes its limits: exactly 1e-9 still counts as zero, and only values beyond it
    // get a sign.
    const std::vector<std::pair<double, int>> cases = {
        {-2e-9, -1}, {-1e-9, 0}, {0.0, 0}, {1e-9, 0}, {2e-9, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(c.second, cadcam::ToleranceSign(c.first)) << c.first;
}

TEST(ConvexPartition, SegmentsIntersectCountsTouching)
{
    struct Case
    {
        const char* name;
        Xy a, b, c, d;
        bool expected;
    };
    // In the last case the infinite lines meet at (1.5, 1.5), but the segments end at (1, 1) and
    // (2, 1), so a test that looks at the lines alone would wrongly report a crossing. The
    // collinear case needs a check of the extents, because its cross products are all zero.
    const std::vector<Case> cases = {
        {"crossing", {0, 0}, {2, 2}, {0, 2}, {2, 0}, true},
        {"touching at an end", {0, 0}, {1, 0}, {1, 0}, {2, 1}, true},
        {"end on the other's inside", {0, 0}, {2, 0}, {1, 0}, {1, 1}, true},
        {"collinear apart", {0, 0}, {1, 0}, {2, 0}, {3, 0}, false},
        {"parallel", {0, 0}, {1, 0}, {0, 1}, {1, 1}, false},
        {"line would cross, segment stops short", {0, 0}, {1, 1}, {3, 0}, {2, 1}, false},
    };
    for (const Case& c : cases)
    {
        const qv2dPoint<double> a(c.a[0], c.a[1]), b(c.b[0], c.b[1]), cc(c.c[0], c.c[1]),
            d(c.d[0], c.d[1]);
        EXPECT_EQ(c.expected, cadcam::SegmentsIntersect(a, b, cc, d)) << c.name;
        // Swapping the two segments must not change the answer.
        EXPECT_EQ(c.expected, cadcam::SegmentsIntersect(cc, d, a, b)) << c.name;
    }
}

TEST(ConvexPartition, PointInPolygonIncludesBoundary)
{
    const qvPartitionPoints l = Points(kLShape);
    // The point (3, 0) lies on the extension of the bottom edge, so being in line with an edge is
    // not enough to be on the boundary. The point (1.5, 1.5) is within the bounding box but inside
    // the notch, and (1, 1) is the reflex corner itself.
    const std::vector<std::pair<Xy, bool>> cases = {
        {{0.5, 0.5}, true},  {{1.5, 1.5}, false}, {{1.5, 0.5}, true}, {{1.5, 1.0}, true},
        {{1.0, 1.0}, true},  {{2.0, 0.0}, true},  {{0.0, 1.0}, true}, {{-0.1, 0.5}, false},
        {{0.5, 2.5}, false}, {{3.0, 0.0}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, cadcam::PointInPolygon(l, qv2dPoint<double>(c.first[0], c.first[1])))
            << c.first[0] << ", " << c.first[1];
}

TEST(ConvexPartition, VisibilityOfTheLShape)
{
    // Entry [i][j] tells whether vertices i and j can be joined inside the polygon. Outline edges
    // count as visible, the one that wraps from 5 to 0 included, and the pairs 0-3 and 2-4 are
    // looked up both ways round because the table has to be symmetric. A vertex does not see
    // itself.
    const cadcam::qvBitTable v = cadcam::ComputeVisibilityTable(Points(kLShape));
    EXPECT_TRUE(v[0][1]);
    EXPECT_TRUE(v[5][0]);
    EXPECT_TRUE(v[0][3]);
    EXPECT_TRUE(v[3][0]);
    EXPECT_TRUE(v[1][3]);
    // Through the reflex vertex (1, 1).
    EXPECT_FALSE(v[1][5]);
    // Outside through the notch.
    EXPECT_FALSE(v[2][4]);
    EXPECT_FALSE(v[4][2]);
    for (size_t i = 0; i < v.size(); ++i)
        EXPECT_FALSE(v[i][i]);
}

TEST(ConvexDecomposition, TurnMeasure)
{
    const qv2dPoint<double> origin(0, 0), b(1, 0);
    // The measure ranks the turn at b from far left to far right: 1 - cos of the turn angle,
    // negated for left turns. A left turn of 90 degrees gives -1, straight on 0 and a right turn
    // of 90 degrees 1. Going straight back gives -2, so it ranks as the leftmost turn, while a
    // right turn just short of it ranks last.
    const std::vector<std::pair<Xy, double>> cases = {
        {{0, 0}, -2.0}, {{1, 1}, -1.0}, {{2, 0}, 0.0}, {{1, -1}, 1.0}};
    for (const auto& c : cases)
        EXPECT_NEAR(c.second,
                    cadcam::GetAngleCos(origin, b, qv2dPoint<double>(c.first[0], c.first[1])),
                    1e-15)
            << c.first[0] << ", " << c.first[1];
    // A right turn of almost 180 degrees approaches 2.
    EXPECT_GT(cadcam::GetAngleCos(origin, b, qv2dPoint<double>(0, -1e-6)), 1.99);
    // No incoming direction: taken as along +x.
    EXPECT_NEAR(-1.0, cadcam::GetAngleCos(b, b, qv2dPoint<double>(1, 5)), 1e-15);
    try
    {
        // With b and the next point equal there is no outgoing direction to measure, which is an
        // error, unlike the missing incoming direction above.
        cadcam::GetAngleCos(origin, b, b);
        FAIL() << "no error";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(0u, e.GetErrorCode());
        EXPECT_EQ("GetAngleCos error", e.GetErrorMessage());
    }
}

// The expected rings are closed and given in order. The order of the pieces and the vertex at
// which a ring starts are part of what is checked.
struct PieceCase
{
    const char* name;
    XyList polygon;
    std::vector<XyList> expected;
};

TEST(ConvexDecomposition, PiecesInExactVertexOrder)
{
    // The L shape is cut from vertex 0 to vertex 3, giving the rings 0-1-2-3-0 and 3-4-5-0-3. The
    // cut appears once in both, walked in opposite directions. A convex polygon comes back as one
    // piece, turned counter-clockwise if needed.
    const std::vector<PieceCase> cases = {
        {"L shape",
         kLShape,
         {{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 0}}, {{1, 1}, {1, 2}, {0, 2}, {0, 0}, {1, 1}}}},
        // The reversed vertex list starts at the second-to-last point.
        {"L shape clockwise",
         kLShapeClockwise,
         {{{2, 0}, {2, 1}, {1, 1}, {0, 0}, {2, 0}}, {{1, 1}, {1, 2}, {0, 2}, {0, 0}, {1, 1}}}},
        {"notched square",
         kNotchedSquare,
         {{{0, 0}, {2, 0}, {1, 1}, {0, 2}, {0, 0}}, {{2, 0}, {2, 2}, {1, 1}, {2, 0}}}},
        {"triangle", {{0, 0}, {1, 0}, {0, 1}}, {{{0, 0}, {1, 0}, {0, 1}, {0, 0}}}},
        {"convex pentagon",
         {{0, 0}, {2, 0}, {3, 2}, {1, 3}, {-1, 2}},
         {{{0, 0}, {2, 0}, {3, 2}, {1, 3}, {-1, 2}, {0, 0}}}},
        {"convex clockwise square",
         {{0, 0}, {0, 1}, {1, 1}, {1, 0}},
         {{{1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}}}},
    };
    for (const PieceCase& c : cases)
    {
        std::vector<qv2dPolyLine<double>> pieces;
        cadcam::qv2dConvexDecomposition(Polyline(c.polygon), pieces);
        std::vector<XyList> actual;
        for (const auto& piece : pieces)
            actual.push_back(Coordinates(piece));
        EXPECT_EQ(c.expected, actual) << c.name;
    }
}

// Produces 2 * tips vertices, counter-clockwise, with outer tips at even indices and reflex
// corners at odd ones. Six tips give steps of 30 degrees.
XyList Star(int tips, double outer, double inner)
{
    XyList xy;
    const double step = 3.14159265358979323846 / tips;
    for (int i = 0; i < 2 * tips; ++i)
    {
        const double radius = i % 2 == 0 ? outer : inner;
        xy.push_back({radius * std::cos(i * step), radius * std::sin(i * step)});
    }
    return xy;
}

// Works on its by-value copy, so shared constants such as kComb stay as they are. The reversal
// turns a counter-clockwise outline into a clockwise one.
XyList Reversed(XyList xy)
{
    std::reverse(xy.begin(), xy.end());
    return xy;
}

TEST(ConvexDecomposition, PiecesAreConvexAndCoverThePolygon)
{
    struct Case
    {
        const char* name;
        XyList polygon;
    };
    const XyList spiral = {{0, 0}, {4, 0}, {4, 4}, {1, 4}, {1, 2},
                           {2, 2}, {2, 3}, {3, 3}, {3, 1}, {0, 1}};
    const std::vector<Case> cases = {
        {"comb", kComb},
        {"comb clockwise", Reversed(kComb)},
        {"six-pointed star", Star(6, 2.0, 1.0)},
        {"five-pointed star clockwise", Reversed(Star(5, 3.0, 1.2))},
        {"spiral", spiral},
        {"spiral clockwise", Reversed(spiral)},
    };
    for (const Case& c : cases)
    {
        const qv2dPolyLine<double> polygon = Polyline(c.polygon);
        std::vector<qv2dPolyLine<double>> pieces;
        cadcam::qv2dConvexDecomposition(polygon, pieces);
        const size_t diagonals = cadcam::FindConvexDiagonals(Points(c.polygon)).size();
        // Every diagonal splits one piece in two, so the number of pieces is one more than the
        // number of diagonals. The diagonals are searched afresh from the open list, which ties
        // the walked pieces to the partition.
        EXPECT_EQ(diagonals + 1, pieces.size()) << c.name;
        double area = 0.0;
        size_t corners = 0;
        for (const auto& piece : pieces)
        {
            const XyList xy = Coordinates(piece);
            // A closed triangle is the smallest piece, three corners and the repeated first one.
            ASSERT_GE(xy.size(), 4u) << c.name;
            EXPECT_EQ(xy.front(), xy.back()) << c.name;
            // A piece bounded by diagonals only may come out clockwise.
            EXPECT_TRUE(IsConvexCounterClockwise(Area(xy) > 0 ? xy : Reversed(xy))) << c.name;
            // Sums magnitudes, because a piece may run clockwise. Overlapping or missing pieces
            // would make the total differ from the polygon's own area, which is taken without sign
            // because some inputs are clockwise.
            area += std::abs(Area(xy));
            corners += xy.size() - 1;
        }
        EXPECT_NEAR(std::abs(Area(Coordinates(polygon))), area, 1e-12) << c.name;
        // Every vertex once per piece it belongs to: each diagonal gives its
        // two ends one more piece.
        EXPECT_EQ(c.polygon.size() + 2 * diagonals, corners) << c.name;
    }
}

TEST(ConvexDecomposition, AppendsBehindExistingEntries)
{
    std::vector<qv2dPolyLine<double>> pieces(1, Polyline({{7, 7}, {8, 7}, {8, 8}}));
    cadcam::qv2dConvexDecomposition(Polyline(kLShape), pieces);
    // One entry was there before and the L shape adds two, so the output vector has to be extended
    // and not cleared.
    ASSERT_EQ(3u, pieces.size());
    EXPECT_EQ((XyList{{7, 7}, {8, 7}, {8, 8}, {7, 7}}), Coordinates(pieces[0]));
    EXPECT_EQ((XyList{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 0}}), Coordinates(pieces[1]));
}

TEST(ConvexDecomposition, RejectsInputItCannotHandle)
{
    struct Case
    {
        const char* name;
        qv2dPolyLine<double> polygon;
        const char* expected;
    };
    // The cases also fix which check answers when several could apply. The narrow rectangle, for
    // example, has to get past the collinearity test to reach the one for short segments.
    const std::vector<Case> cases = {
        {"bow tie", Polyline({{0, 0}, {2, 2}, {2, 0}, {0, 2}}), kSelfIntersected},
        {"point in the middle of an edge", Polyline({{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}),
         kCollinear},
        // The walk goes from the closing point on at the second point.
        {"two distinct points", Polyline({{0, 0}, {1, 0}}), kCollinear},
        // A zero-length segment already fails the self-intersection test,
        // whose own text passes through.
        {"repeated point", Polyline({{0, 0}, {1, 0}, {1, 0}, {1, 1}}), "Unsupported polyline."},
        // Cross products of 1e-10 pass the collinearity test.
        {"rectangle 1e-10 wide", Polyline({{0, 0}, {1e-10, 0}, {1e-10, 1}, {0, 1}}), kShortSegment},
        {"open polyline", Polyline({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, false), kOpen},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, DecompositionError(c.polygon)) << c.name;
}

TEST(ConvexDecomposition, GraphRemovesEdgesKeepingTheRestInOrder)
{
    cadcam::PieceGraph graph;
    for (int i = 0; i < 4; ++i)
        graph.AddVertex();
    // The third argument is the number of times the edge may be walked, 1 for an outline edge and
    // 2 for a diagonal.
    graph.AddEdge(0, 1, 1);
    const cadcam::PieceGraph::EdgeHandle middle = graph.AddEdge(0, 2, 2);
    graph.AddEdge(3, 0, 1);
    graph.RemoveEdge(middle);
    const auto& adjacency = graph.GetVertices()[0].adjacency;
    ASSERT_EQ(2u, adjacency.size());
    // An edge is listed at both of its ends. The one stored from 3 to 0 therefore shows up at
    // vertex 0 with neighbour 3, and the removed one has to vanish from vertex 2 as well.
    EXPECT_EQ(1, adjacency[0].neighbour);
    EXPECT_EQ(3, adjacency[1].neighbour);
    EXPECT_TRUE(graph.GetVertices()[2].adjacency.empty());
    ASSERT_EQ(2u, graph.GetEdges().size());
    EXPECT_EQ(3, graph.GetEdges().back().from);
}

TEST(ConvexDecomposition, DiagonalIsWalkedOnceFromEachSide)
{
    cadcam::PieceGraph graph;
    for (int i = 0; i < 3; ++i)
        graph.AddVertex();
    const cadcam::PieceGraph::EdgeHandle diagonal = graph.AddEdge(0, 1, 2);
    qv2dPolyLine<double> piece;
    // The first walk uses up one of two passes and leaves the edge, and with it the handle, in
    // place for the piece on the other side. The second walk removes the edge from the graph and
    // from its end vertices.
    graph.AppendEdgeToPiece(piece, diagonal);
    EXPECT_EQ(1u, graph.GetEdges().size());
    graph.AppendEdgeToPiece(piece, diagonal);
    EXPECT_TRUE(graph.GetEdges().empty());
    EXPECT_TRUE(graph.GetVertices()[1].adjacency.empty());
}

TEST(ConvexDecomposition, DeadEndNamesTheFault)
{
    cadcam::PieceGraph graph;
    for (int i = 0; i < 3; ++i)
        graph.AddVertex();
    graph.GetVertices()[1].position = qv2dPoint<double>(1, 0);
    const cadcam::PieceGraph::EdgeHandle edge = graph.AddEdge(0, 1, 1);
    // This was the only edge, so a walk that arrives at vertex 1 finds nothing to continue with
    // and NextEdge has to throw.
    graph.RemoveEdge(edge);
    try
    {
        graph.NextEdge(edge);
        FAIL() << "no error";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(0u, e.GetErrorCode());
        EXPECT_EQ(kNoEdge, e.GetErrorMessage());
    }
}

TEST(ConvexDecomposition, NextEdgeTakesTheLeftmostTurn)
{
    // Star around vertex 1 at (1, 0), arriving from (0, 0).
    const XyList positions = {{0, 0}, {1, 0}, {2, 0}, {1, 1}, {1, -1}, {2, 1}};
    cadcam::PieceGraph graph;
    for (const Xy& p : positions)
    {
        const int index = graph.AddVertex();
        graph.GetVertices()[static_cast<size_t>(index)].position = qv2dPoint<double>(p[0], p[1]);
    }
    // The arriving edge stays in the graph. Going back along it would measure -2, less than any
    // other turn, so NextEdge must leave it out of the choice.
    const cadcam::PieceGraph::EdgeHandle in = graph.AddEdge(0, 1, 1);
    graph.AddEdge(1, 2, 1);
    graph.AddEdge(4, 1, 1);
    graph.AddEdge(1, 5, 1);
    graph.AddEdge(3, 1, 1);
    // From (1, 0) the turns measure 0 towards vertex 2, -1 towards 3, 1 towards 4 and about -0.29
    // towards 5. The smallest wins, which is vertex 3.
    const cadcam::PieceGraph::EdgeHandle next = graph.NextEdge(in);
    EXPECT_EQ(1, next.from);
    EXPECT_EQ(3, next.to);
    // The record was stored from 3 to 1; the handle follows the walk.
    EXPECT_EQ(3, next.edge->from);
}

} // namespace

} // namespace test_polygon_convex
