/*
 * Checks how cycles of edge vertices become coloured triangles and sharp edge lines, and how these
 * are drawn. Small helpers build cycles from plain vertex lists and trace each resulting corner
 * back to its list index by position, so that expected splits can be written as index triples. A
 * cycle is either handed straight to Triangulate or queued in the collector, where Flush or
 * DrawImmediate turns it into triangles. Triangles and lines pile up over several calls until
 * Clear, so the tests clear a collector before using it again or make a new one. Signed areas and
 * face normals then tell whether the triangles cover the polygon and face the right way.
 */
#include "verifier/render/qvvTriangleCollector.h"

#include "platform/qvGL.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace test_render_collector
{

using namespace Verifier;
using Korbel::EdgeVertex;

namespace
{

typedef Korbel::Vector<float, 3> V3;
typedef qvvTriangleCollector::Triangle Triangle;

// Three different channels, and an alpha that differs from the collector's initial 150, so that a
// replaced alpha shows.
const EdgeVertex::Color kGrey = {100, 110, 120, 255};

// An ordinary vertex on a cube edge, with an upright normal by default. The group ends up in
// m_attributes[2], where 7 marks data taken from an edge vertex.
EdgeVertex Edge(float x, float y, float z, const V3& normal = V3(0, 0, 1),
                const EdgeVertex::Color& colour = kGrey, int32_t group = 7)
{
    return EdgeVertex(3, V3(x, y, z), normal, colour, 0, 0, group, 0);
}

// kNoCubeEdge is what makes the vertex a feature. Its zero normal, its own colour and group 9
// differ from those of Edge, so the tests can tell which vertex a corner got its data from.
EdgeVertex Feature(float x, float y, float z, int32_t group = 9)
{
    return EdgeVertex(Korbel::kNoCubeEdge, V3(x, y, z), V3(0, 0, 0), {1, 2, 3, 255}, 0, 0, group,
                      0);
}

// The vertices are copied into the cycle, so callers may pass a temporary list.
Korbel::Cycle MakeCycle(const std::vector<EdgeVertex>& vertices)
{
    Korbel::Cycle cycle(Korbel::AABoundingBox<float, 3>(V3(-4, -4, -4), V3(4, 4, 4)));
    for (const EdgeVertex& v : vertices)
        cycle.AppendCopy(v);
    return cycle;
}

// Not normalised: the length is twice the area, and callers look only at the sign of z. It is
// positive for corners running counter-clockwise seen from +z, and zero for collinear ones.
V3 FaceNormal(const Triangle& t)
{
    const V3& a = t.m_corners[0].m_position;
    const V3& b = t.m_corners[1].m_position;
    const V3& c = t.m_corners[2].m_position;
    return (b - a).Cross(c - a);
}

// Signed area of the triangles projected along z, in long double.
long double ProjectedArea(const std::vector<Triangle>& triangles)
{
    long double sum = 0;
    for (const Triangle& t : triangles)
    {
        const V3& a = t.m_corners[0].m_position;
        const V3& b = t.m_corners[1].m_position;
        const V3& c = t.m_corners[2].m_position;
        // The casts widen before subtracting, so the differences are not rounded to float. The
        // corners (0,0), (1,0), (0,1) add 1, which the final halving turns into 0.5; a clockwise
        // triangle counts as negative.
        sum += ((long double)(b[0]) - a[0]) * ((long double)(c[1]) - a[1]) -
               ((long double)(b[1]) - a[1]) * ((long double)(c[0]) - a[0]);
    }
    return sum / 2;
}

// Signed area of the ring in the xy plane, with the modulus closing it from the last vertex to the
// first. The counter-clockwise unit square sums to 0 + 1 + 1 + 0 = 2 and so gives 1; a clockwise
// ring gives a negative value.
long double ShoelaceArea(const std::vector<EdgeVertex>& ring)
{
    long double sum = 0;
    for (size_t i = 0; i < ring.size(); ++i)
    {
        const V3& p = ring[i].m_position;
        const V3& q = ring[(i + 1) % ring.size()].m_position;
        sum += (long double)(p[0]) * q[1] - (long double)(q[0]) * p[1];
    }
    return sum / 2;
}

// Exact on purpose, without tolerance: corners are expected to be copies of their source vertices.
// A NaN coordinate makes it false, so a normal spoilt by a division by zero fails the checks too.
bool SamePoint(const V3& a, const V3& b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

TEST(RenderTriangleCollector, AddTriangleDropsCoincidentCornersAndSetsAlpha)
{
    struct Case
    {
        const char* name;
        EdgeVertex a, b, c;
        bool stored;
    };
    // The z-only case separates an exact comparison from one by squared distance, because 1e-30
    // squared underflows to zero in float. The collinear case shows that zero area alone is no
    // reason to drop a triangle.
    const Case cases[] = {
        {"valid", Edge(0, 0, 0), Edge(1, 0, 0), Edge(0, 1, 0), true},
        {"a = b", Edge(0, 0, 0), Edge(0, 0, 0), Edge(0, 1, 0), false},
        {"b = c", Edge(0, 0, 0), Edge(1, 0, 0), Edge(1, 0, 0), false},
        {"c = a", Edge(0, 1, 5), Edge(1, 0, 0), Edge(0, 1, 5), false},
        {"differs in z only", Edge(0, 0, 0), Edge(0, 0, 1e-30f), Edge(0, 1, 0), true},
        {"collinear but distinct", Edge(0, 0, 0), Edge(1, 0, 0), Edge(2, 0, 0), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvvTriangleCollector collector(true, false);
        // Read before the setter, this pins the initial alpha.
        EXPECT_EQ(150, collector.GetCornerAlpha());
        collector.SetCornerAlpha(77);
        collector.AddTriangle(c.a, c.b, c.c, false);
        ASSERT_EQ(c.stored ? 1u : 0u, collector.GetTriangleCount());
        if (!c.stored)
            continue;
        const Triangle& t = collector.GetTriangles()[0];
        // With the flat argument false, a corner keeps its own normal, colour and group; only the
        // alpha is replaced.
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(77, t.m_corners[k].m_color[3]);
            EXPECT_EQ(kGrey[0], t.m_corners[k].m_color[0]);
            EXPECT_TRUE(SamePoint(V3(0, 0, 1), t.m_corners[k].m_normal));
            EXPECT_EQ(7, t.m_corners[k].m_attributes[2]);
        }
        EXPECT_TRUE(SamePoint(c.b.m_position, t.m_corners[1].m_position));
    }

    // Flat triangles carry the unit face normal of (b - a) x (c - b).
    qvvTriangleCollector collector(true, false);
    // Here b - a is (0, 2, 0) and c - b is (0, -2, 3), whose cross product (6, 0, 0) normalises to
    // (1, 0, 0). The next triangle is collinear: its cross product is zero and the normal has to
    // stay zero instead of turning into NaN.
    collector.AddTriangle(Edge(0, 0, 0), Edge(0, 2, 0), Edge(0, 0, 3), true);
    collector.AddTriangle(Edge(0, 0, 0), Edge(1, 0, 0), Edge(2, 0, 0), true);
    ASSERT_EQ(2u, collector.GetTriangleCount());
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_TRUE(SamePoint(V3(1, 0, 0), collector.GetTriangles()[0].m_corners[k].m_normal));
        EXPECT_TRUE(SamePoint(V3(0, 0, 0), collector.GetTriangles()[1].m_corners[k].m_normal));
    }
}

// Index of the cycle vertex a corner was copied from, by position.
int Source(const EdgeVertex& corner, const std::vector<EdgeVertex>& ring)
{
    // The first match wins, so ring positions should be distinct. A corner that is no ring vertex,
    // such as a computed centre, gives -1.
    for (size_t i = 0; i < ring.size(); ++i)
        if (SamePoint(corner.m_position, ring[i].m_position))
            return int(i);
    return -1;
}

// Three indices per triangle in stored order: triangle i takes the entries 3i to 3i + 2.
std::vector<int> Sources(const std::vector<Triangle>& triangles,
                         const std::vector<EdgeVertex>& ring)
{
    std::vector<int> out;
    for (const Triangle& t : triangles)
        for (const EdgeVertex& v : t.m_corners)
            out.push_back(Source(v, ring));
    return out;
}

TEST(RenderTriangleCollector, FourVerticesSplitAlongTheBetterDiagonal)
{
    // Makes the tilted normals below unit length, so that their dot products compare as cosines.
    const float s = std::sqrt(0.5f);
    struct Case
    {
        const char* name;
        V3 normals[4];
        std::vector<int> expected;
    };
    // The expected splits follow the dot product of the normals at the two ends of a diagonal. In
    // the first case a-c gives -0.5 + 0.5 = 0 and b-d gives 1, so the triangles are b, c, d and b,
    // d, a. In the last case both diagonals give 0, and the tie falls to a-c.
    const Case cases[] = {
        {"b-d agree better",
         {V3(s, 0, s), V3(0, 0, 1), V3(-s, 0, s), V3(0, 0, 1)},
         {1, 2, 3, 1, 3, 0}},
        {"a-c agree better",
         {V3(0, 0, 1), V3(s, 0, s), V3(0, 0, 1), V3(0, s, s)},
         {0, 1, 2, 0, 2, 3}},
        {"tie keeps a-c", {V3(0, 0, 1), V3(0, 0, 1), V3(0, 0, 1), V3(0, 0, 1)}, {0, 1, 2, 0, 2, 3}},
        {"tie of tilted pairs",
         {V3(s, 0, s), V3(0, s, s), V3(-s, 0, s), V3(0, -s, s)},
         {0, 1, 2, 0, 2, 3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A counter-clockwise unit square whose vertices 0 to 3 are the a, b, c, d of the case
        // names.
        const std::vector<EdgeVertex> ring = {
            Edge(0, 0, 0, c.normals[0]), Edge(1, 0, 0, c.normals[1]), Edge(1, 1, 0, c.normals[2]),
            Edge(0, 1, 0, c.normals[3])};
        qvvTriangleCollector collector(true, false);
        collector.Triangulate(MakeCycle(ring));
        EXPECT_EQ(c.expected, Sources(collector.GetTriangles(), ring));
        EXPECT_TRUE(collector.GetLines().empty());
    }

    // Three vertices give one triangle in cycle order; fewer give nothing.
    const std::vector<EdgeVertex> three = {Edge(0, 0, 0), Edge(1, 0, 0), Edge(0, 1, 0)};
    qvvTriangleCollector collector(true, false);
    collector.Triangulate(MakeCycle(three));
    EXPECT_EQ(std::vector<int>({0, 1, 2}), Sources(collector.GetTriangles(), three));
    // Needed because the count below must show only what the two short cycles add.
    collector.Clear();
    collector.Triangulate(MakeCycle({Edge(0, 0, 0), Edge(1, 0, 0)}));
    collector.Triangulate(MakeCycle({Edge(0, 0, 0)}));
    EXPECT_EQ(0u, collector.GetTriangleCount());
}

// A regular polygon in the plane z = 0, counter-clockwise from the +x axis, with the listed
// indices made features. Reversing the result gives a clockwise ring.
std::vector<EdgeVertex> Polygon(int n, float radius, const std::vector<int>& features)
{
    std::vector<EdgeVertex> ring;
    for (int i = 0; i < n; ++i)
    {
        const double a = 2.0 * 3.14159265358979323846 * i / n;
        const float x = float(radius * std::cos(a));
        const float y = float(radius * std::sin(a));
        bool feature = false;
        for (int f : features)
            feature = feature || f == i;
        ring.push_back(feature ? Feature(x, y, 0) : Edge(x, y, 0));
    }
    return ring;
}

TEST(RenderTriangleCollector, EarsGoWhereTheNormalsAgreeMost)
{
    std::vector<EdgeVertex> ring = Polygon(6, 2.0f, {});
    {
        qvvTriangleCollector collector(true, false);
        collector.Triangulate(MakeCycle(ring));
        ASSERT_EQ(4u, collector.GetTriangleCount());
        // Equal scores: the first vertex is cut first.
        const std::vector<int> first(Sources(collector.GetTriangles(), ring));
        // Each ear is stored as previous vertex, tip, next vertex, so cutting vertex 0 gives 5, 0,
        // 1. Only the first ear is pinned; the area check covers the rest.
        EXPECT_EQ(std::vector<int>({5, 0, 1}), std::vector<int>(first.begin(), first.begin() + 3));
        EXPECT_NEAR(double(ShoelaceArea(ring)), double(ProjectedArea(collector.GetTriangles())),
                    1e-5);
    }
    // Tilting vertex 1 lowers the scores of 0, 1 and 2: 3 is the first best.
    ring[1].m_normal = V3(0.6f, 0, 0.8f);
    qvvTriangleCollector collector(true, false);
    collector.Triangulate(MakeCycle(ring));
    ASSERT_EQ(4u, collector.GetTriangleCount());
    const std::vector<int> sources(Sources(collector.GetTriangles(), ring));
    // The normals of 2, 3 and 4 are all upright, so the ear at 3 does not involve the tilted
    // vertex.
    EXPECT_EQ(std::vector<int>({2, 3, 4}), std::vector<int>(sources.begin(), sources.begin() + 3));
    EXPECT_NEAR(double(ShoelaceArea(ring)), double(ProjectedArea(collector.GetTriangles())), 1e-5);
    for (const Triangle& t : collector.GetTriangles())
        EXPECT_GT(FaceNormal(t)[2], 0.0f);
}

TEST(RenderTriangleCollector, ClockwiseCyclesAreReversed)
{
    struct Case
    {
        const char* name;
        std::vector<EdgeVertex> ring;
        bool reversed;
    };
    // At right angles to the normal of the square, so these vertices favour neither direction and
    // the order must stay.
    const V3 inPlane(1, 0, 0);
    const Case cases[] = {
        {"counter-clockwise", {Edge(0, 0, 0), Edge(1, 0, 0), Edge(1, 1, 0), Edge(0, 1, 0)}, false},
        {"clockwise", {Edge(0, 0, 0), Edge(0, 1, 0), Edge(1, 1, 0), Edge(1, 0, 0)}, true},
        {"normals in the plane sum to zero",
         {Edge(0, 0, 0, inPlane), Edge(0, 1, 0, inPlane), Edge(1, 1, 0, inPlane),
          Edge(1, 0, 0, inPlane)},
         false},
        // Only edge vertices vote; the features still shape the corners.
        {"clockwise with features",
         {Edge(0, 0, 0), Feature(0, 1, 0), Edge(1, 1, 0), Feature(1, 0, 0)},
         true},
        {"two vertices", {Edge(0, 1, 0), Edge(0, 0, 0)}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvvTriangleCollector collector(true, false);
        // Not const, since Orient reorders the cycle in place.
        Korbel::Cycle cycle = MakeCycle(c.ring);
        collector.Orient(cycle);
        std::vector<int> order;
        for (const ReferencePtr<EdgeVertex>& v : cycle)
            order.push_back(Source(*v, c.ring));
        std::vector<int> expected;
        // The whole sequence is turned round, not just the direction from a fixed start: 0, 1, 2,
        // 3 becomes 3, 2, 1, 0.
        for (size_t i = 0; i < c.ring.size(); ++i)
            expected.push_back(c.reversed ? int(c.ring.size() - 1 - i) : int(i));
        EXPECT_EQ(expected, order);
    }

    // Through the collection: a clockwise pentagon comes out facing its normals.
    std::vector<EdgeVertex> ring = Polygon(5, 1.5f, {});
    std::reverse(ring.begin(), ring.end());
    qvvTriangleCollector collector(true, false);
    // Unlike a direct call of Triangulate, this path includes the orientation step; Flush also
    // empties the queue.
    collector.GetCycles().AddCycle(MakeCycle(ring));
    collector.Flush();
    EXPECT_TRUE(collector.GetCycles().GetCycles().empty());
    ASSERT_EQ(3u, collector.GetTriangleCount());
    for (const Triangle& t : collector.GetTriangles())
        EXPECT_GT(FaceNormal(t)[2], 0.0f);
    // The reversed ring has a negative area while the triangles face up, hence the minus sign.
    EXPECT_NEAR(double(-ShoelaceArea(ring)), double(ProjectedArea(collector.GetTriangles())), 1e-5);
}

TEST(RenderTriangleCollector, FeatureCountsDecideTheFansAndTheLines)
{
    struct Case
    {
        const char* name;
        int n;
        std::vector<int> features;
        size_t triangles;
        size_t lines;
    };
    // With up to two features a ring of n vertices gives n - 2 triangles, as any plain
    // triangulation does. From three on it gives n, one for each ring edge: 6 vertices with three
    // features make 6 triangles.
    const Case cases[] = {
        {"one feature fans", 5, {0}, 3, 0},
        {"two features split", 6, {0, 3}, 4, 1},
        {"two neighbouring features", 5, {1, 2}, 3, 1},
        {"three features around a corner", 6, {0, 2, 4}, 6, 3},
        {"four features", 8, {0, 2, 4, 6}, 8, 0},
        // The corner facets lie in the plane of their neighbours: no line.
        {"five features", 10, {0, 2, 4, 6, 8}, 10, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<EdgeVertex> ring = Polygon(c.n, 2.0f, c.features);
        qvvTriangleCollector collector(true, false);
        collector.Triangulate(MakeCycle(ring));
        EXPECT_EQ(c.triangles, collector.GetTriangleCount());
        EXPECT_EQ(c.lines, collector.GetLines().size());
        // The facets tile the polygon and face its normals.
        EXPECT_NEAR(double(ShoelaceArea(ring)), double(ProjectedArea(collector.GetTriangles())),
                    1e-5);
        // Equal area alone is not enough, because a folded triangle and its overlap cancel in a
        // signed sum. Together with this sign check they cannot. Zero is allowed for degenerate
        // facets.
        for (const Triangle& t : collector.GetTriangles())
            EXPECT_GE(FaceNormal(t)[2], 0.0f);
        // Features come in with a zero normal, so unit length here proves that each one was given
        // a normal on the way.
        for (const Triangle& t : collector.GetTriangles())
            for (const EdgeVertex& v : t.m_corners)
                EXPECT_NEAR(1.0, double(v.m_normal.Length()), 1e-5)
                    << "no corner keeps a zero normal";
    }
}

TEST(RenderTriangleCollector, SharpEdgeLinesJoinTheFeatures)
{
    // Two features: one line, from the first to the second.
    const std::vector<EdgeVertex> two = Polygon(6, 2.0f, {1, 4});
    qvvTriangleCollector collector(true, false);
    collector.Triangulate(MakeCycle(two));
    ASSERT_EQ(1u, collector.GetLines().size());
    const qvvTriangleCollector::Line& line = collector.GetLines()[0];
    EXPECT_TRUE(SamePoint(two[1].m_position,
                          V3(line.m_points[0][0], line.m_points[0][1], line.m_points[0][2])));
    EXPECT_TRUE(SamePoint(two[4].m_position,
                          V3(line.m_points[1][0], line.m_points[1][1], line.m_points[1][2])));
    // The fan centres take the data of the chain's first vertex, the far
    // feature the colour of the vertex before it: no corner keeps a
    // feature's own colour.
    ASSERT_EQ(4u, collector.GetTriangleCount());
    for (const Triangle& t : collector.GetTriangles())
    {
        // The centre has the position and the edge mark of a feature but group 7, that of an edge
        // vertex.
        EXPECT_EQ(7, t.m_corners[0].m_attributes[2]);
        EXPECT_EQ(Korbel::kNoCubeEdge, t.m_corners[0].m_edge);
        // Three channels only, because the alpha has been replaced by the collector's own.
        for (const EdgeVertex& v : t.m_corners)
            EXPECT_TRUE(std::equal(kGrey.begin(), kGrey.begin() + 3, v.m_color.begin()));
    }

    // One feature: every triangle starts at a copy of it with the mean of
    // the other two normals and the group of the feature.
    std::vector<EdgeVertex> one = Polygon(5, 2.0f, {2});
    // Tilted so that the mean differs from both normals it is made of: (0, 0.6, 0.8) + (0, 0, 1)
    // normalises to about (0, 0.316, 0.949).
    one[3].m_normal = V3(0, 0.6f, 0.8f);
    collector.Clear();
    collector.Triangulate(MakeCycle(one));
    ASSERT_EQ(3u, collector.GetTriangleCount());
    const Triangle& first = collector.GetTriangles()[0];
    EXPECT_TRUE(SamePoint(one[2].m_position, first.m_corners[0].m_position));
    EXPECT_EQ(Korbel::kNoCubeEdge, first.m_corners[0].m_edge);
    // In contrast to the two-feature case, where the centre takes group 7.
    EXPECT_EQ(9, first.m_corners[0].m_attributes[2]);
    const V3 mean = (one[3].m_normal + one[4].m_normal).Normalize();
    EXPECT_TRUE(first.m_corners[0].m_normal.Equals(mean, 1e-6f));
    // The fan begins with the vertex after the feature and goes on in cycle order.
    EXPECT_EQ(3, Source(first.m_corners[1], one));
    EXPECT_EQ(4, Source(first.m_corners[2], one));

    // Three features: one line from each to the common corner point.
    const std::vector<EdgeVertex> three = Polygon(6, 2.0f, {0, 2, 4});
    collector.Clear();
    collector.Triangulate(MakeCycle(three));
    ASSERT_EQ(3u, collector.GetLines().size());
    // The far end of the first line serves as reference. The others must equal it exactly, since
    // all three lines are to meet in one shared point.
    const V3 corner(collector.GetLines()[0].m_points[1][0], collector.GetLines()[0].m_points[1][1],
                    collector.GetLines()[0].m_points[1][2]);
    for (size_t i = 0; i < 3; ++i)
    {
        const qvvTriangleCollector::Line& l = collector.GetLines()[i];
        // The lines come in the order of the features, which sit at ring indices 0, 2 and 4.
        EXPECT_TRUE(SamePoint(three[2 * i].m_position,
                              V3(l.m_points[0][0], l.m_points[0][1], l.m_points[0][2])));
        EXPECT_TRUE(SamePoint(corner, V3(l.m_points[1][0], l.m_points[1][1], l.m_points[1][2])));
    }
    EXPECT_NEAR(0.0, double(corner.Length()), 1e-4)
        << "the corner of a regular hexagon is its centre";
}

TEST(RenderTriangleCollector, DrawingSendsNormalsAndColoursOnlyWhenTheyChange)
{
    // Declared before the scoped table that refers to it, so the table is taken down first.
    platform::gl::GLRecorder recorder;
    const platform::gl::ScopedApi scoped(recorder.Table());
    qvvTriangleCollector collector(true, false);
    // An empty collector must not even open a primitive block.
    collector.DrawImmediate();
    EXPECT_EQ(0u, recorder.Count("Begin"));

    // Without this the corners would get alpha 150, and black would no longer equal the opaque
    // black the collector starts from.
    collector.SetCornerAlpha(255);
    const EdgeVertex::Color black = {0, 0, 0, 255};
    const EdgeVertex::Color red = {255, 0, 0, 255};
    collector.AddTriangle(Edge(0, 0, 0, V3(0, 0, 0), black), Edge(1, 0, 0, V3(0, 0, 0), black),
                          Edge(0, 1, 0, V3(0, 0, 0), black), false);
    collector.AddTriangle(Edge(0, 0, 1), Edge(1, 0, 1, V3(0, 0, 1), red),
                          Edge(0, 1, 1, V3(0, 0, 1), red), false);
    // A pending cycle is flushed into the drawing.
    collector.GetCycles().AddCycle(MakeCycle({Edge(5, 5, 5), Edge(6, 5, 5), Edge(5, 6, 5)}));
    // Three triangles share one Begin and End pair and send nine vertices.
    collector.DrawImmediate();
    EXPECT_EQ(3u, collector.GetTriangleCount());
    EXPECT_EQ(1u, recorder.Count("Begin"));
    EXPECT_EQ(1u, recorder.Count("End"));
    EXPECT_EQ(9u, recorder.Count("Vertex3fv"));
    // Zero normal and opaque black are what the collector starts from: the
    // first triangle sends neither; the second one normal and two colours.
    EXPECT_EQ(1u, recorder.Count("Normal3fv"));
    EXPECT_EQ(3u, recorder.Count("Color4ubv")) << "grey, red, then grey for the cycle";

    // Without Clear the state carries over to the next draw.
    recorder.Clear();
    // The last draw ended with the upright normal and grey. The first triangle therefore sends its
    // zero normal and black this time, which makes two normals and the four colours black, grey,
    // red, grey.
    collector.DrawImmediate();
    EXPECT_EQ(2u, recorder.Count("Normal3fv"));
    EXPECT_EQ(4u, recorder.Count("Color4ubv"));
    // Drops the triangles and lines and also returns the remembered normal and colour to their
    // starting values, as the silent draw below shows. Clearing the recorder only resets the call
    // counts.
    collector.Clear();
    EXPECT_EQ(0u, collector.GetTriangleCount());
    EXPECT_TRUE(collector.GetLines().empty());
    recorder.Clear();
    collector.AddTriangle(Edge(0, 0, 0, V3(0, 0, 0), black), Edge(1, 0, 0, V3(0, 0, 0), black),
                          Edge(0, 1, 0, V3(0, 0, 0), black), false);
    collector.DrawImmediate();
    EXPECT_EQ(0u, recorder.Count("Normal3fv"));
    EXPECT_EQ(0u, recorder.Count("Color4ubv"));
    EXPECT_EQ(3u, recorder.Count("Vertex3fv"));
}

TEST(RenderTriangleCollector, CopiesShareTheTopology)
{
    // The second argument reaches the topology as m_verbose, the first is read back through
    // GetSharpFeatures.
    qvvTriangleCollector collector(true, true);
    EXPECT_TRUE(collector.GetTopology()->m_verbose);
    EXPECT_EQ(1, collector.GetTopology()->GetReferenceCount());
    collector.AddTriangle(Edge(0, 0, 0), Edge(1, 0, 0), Edge(0, 1, 0), false);
    {
        // The triangles are copied but the topology is shared, so the reference count rises
        // instead of a second topology being made.
        qvvTriangleCollector copy(collector);
        EXPECT_EQ(collector.GetTopology().Get(), copy.GetTopology().Get());
        EXPECT_EQ(2, collector.GetTopology()->GetReferenceCount());
        EXPECT_EQ(1u, copy.GetTriangleCount());
        // Built with the opposite flags and a topology of its own, so that the assignment visibly
        // replaces both.
        qvvTriangleCollector other(false, false);
        other = collector;
        EXPECT_EQ(3, collector.GetTopology()->GetReferenceCount());
        EXPECT_TRUE(other.GetSharpFeatures());
    }
    // Both copies have gone out of scope and released their references.
    EXPECT_EQ(1, collector.GetTopology()->GetReferenceCount());
}

} // namespace

} // namespace test_render_collector
