#include "verifier/collision/kblCubeTopology.h"
#include "verifier/collision/kblCycle.h"
#include "verifier/collision/kblEdgeVertex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace test_kit_cube
{

namespace
{

using Korbel::AABoundingBox;
using Korbel::CubeTopology;
using Korbel::Cycle;
using Korbel::CycleList;
using Korbel::EdgeVertex;
using V3 = Korbel::Vector<float, 3>;
using V3d = Korbel::Vector<double, 3>;

// The cell of most cases: not at the origin and not a unit cube, so that a
// mixed-up axis or bound shows.
const V3 kMin(1, 2, 3);
const float kSize = 2.0f;
const V3 kMax(3, 4, 5);

// The cube's edges as the geometry defines them: the axis each runs along and
// the min (0) or max (1) side of its two fixed coordinates.
struct EdgeGeometry
{
    int axis;
    int fixedAxis[2];
    int side[2];
};
const EdgeGeometry kEdges[12] = {
    {2, {0, 1}, {0, 0}}, {2, {0, 1}, {1, 0}}, {2, {0, 1}, {1, 1}}, {2, {0, 1}, {0, 1}},
    {0, {1, 2}, {0, 0}}, {0, {1, 2}, {1, 0}}, {0, {1, 2}, {1, 1}}, {0, {1, 2}, {0, 1}},
    {1, {0, 2}, {0, 0}}, {1, {0, 2}, {0, 1}}, {1, {0, 2}, {1, 1}}, {1, {0, 2}, {1, 0}},
};
// Faces: the axis their plane is normal to and the side.
const int kFaceAxis[6] = {2, 0, 1, 2, 0, 1};
const int kFaceSide[6] = {0, 0, 0, 1, 1, 1};

// The point at fraction t along edge e of the box [min, min + size].
V3 EdgePoint(int e, float t, const V3& min = kMin, float size = kSize)
{
    V3 p = min;
    p[kEdges[e].axis] += t * size;
    for (int k = 0; k < 2; ++k)
    {
        p[kEdges[e].fixedAxis[k]] += kEdges[e].side[k] * size;
    }
    return p;
}

bool EdgeOnFace(int e, int f)
{
    for (int k = 0; k < 2; ++k)
    {
        if (kEdges[e].fixedAxis[k] == kFaceAxis[f])
        {
            return kEdges[e].side[k] == kFaceSide[f];
        }
    }
    return false;
}

EdgeVertex Crossing(int edge, float t, const V3& normal, bool inside,
                    EdgeVertex::Color color = {200, 100, 50, 255})
{
    return EdgeVertex(static_cast<uint16_t>(edge), EdgePoint(edge, t), normal, color, 0, 0, edge,
                      inside ? 1 : 0);
}

AABoundingBox<float, 3> Cell()
{
    return AABoundingBox<float, 3>(kMin, kMax);
}

std::vector<int> EdgesOf(const Cycle& cycle)
{
    std::vector<int> edges;
    for (const ReferencePtr<EdgeVertex>& v : cycle)
    {
        edges.push_back(v->m_edge);
    }
    return edges;
}

TEST(KitCubeTables, EdgesFacesAndWalksMatchTheGeometry)
{
    for (int e = 0; e < 12; ++e)
    {
        SCOPED_TRACE(e);
        EXPECT_EQ(CubeTopology::s_edgeAxis[e], kEdges[e].axis);
        std::set<int> faces;
        for (int f = 0; f < 6; ++f)
        {
            if (EdgeOnFace(e, f))
            {
                faces.insert(f);
            }
        }
        EXPECT_EQ(faces, (std::set<int>{CubeTopology::s_edgeFaces[e][0],
                                        CubeTopology::s_edgeFaces[e][1]}));
        for (int f : faces)
        {
            EXPECT_TRUE(faces.count(CubeTopology::OtherFace(e, f)));
            EXPECT_NE(CubeTopology::OtherFace(e, f), f);
        }
        for (int b = 0; b < 12; ++b)
        {
            std::vector<int> shared;
            for (int f = 0; f < 6; ++f)
            {
                if (EdgeOnFace(e, f) && EdgeOnFace(b, f))
                {
                    shared.push_back(f);
                }
            }
            if (shared.size() == 1)
            {
                EXPECT_EQ(CubeTopology::CommonFace(e, b), shared[0]) << "with " << b;
            }
        }
    }
    // Each face's walk: the first two edges forward, the last two backward,
    // end to start, around the face.
    for (int f = 0; f < 6; ++f)
    {
        SCOPED_TRACE(testing::Message() << "face " << f);
        std::vector<V3> corners;
        for (int k = 0; k < 4; ++k)
        {
            const int e = CubeTopology::s_faceEdges[f][k];
            EXPECT_TRUE(EdgeOnFace(e, f)) << e;
            corners.push_back(EdgePoint(e, k < 2 ? 0.0f : 1.0f));
            const V3 end = EdgePoint(e, k < 2 ? 1.0f : 0.0f);
            const int next = CubeTopology::s_faceEdges[f][(k + 1) % 4];
            EXPECT_EQ(end, EdgePoint(next, (k + 1) % 4 < 2 ? 0.0f : 1.0f)) << e << "->" << next;
        }
    }
    // Renumbering across a max-side face: this cell's edge mirrored in the
    // face plane is the neighbour's edge of the new number.
    for (int face = 3; face < 6; ++face)
    {
        const int k = kFaceAxis[face];
        V3 neighbourMin = kMin;
        neighbourMin[k] += kSize;
        for (int e = 0; e < 12; ++e)
        {
            SCOPED_TRACE(testing::Message() << "face " << face << " edge " << e);
            const int renumbered = CubeTopology::s_neighbourEdges[face - 3][e];
            // As segments: an edge across the plane is mirrored end for end.
            V3 a = EdgePoint(e, 0.0f);
            V3 b = EdgePoint(e, 1.0f);
            a[k] = 2 * kMax[k] - a[k];
            b[k] = 2 * kMax[k] - b[k];
            const V3 c = EdgePoint(renumbered, 0.0f, neighbourMin);
            const V3 d = EdgePoint(renumbered, 1.0f, neighbourMin);
            EXPECT_TRUE((a == c && b == d) || (a == d && b == c)) << renumbered;
        }
    }
    EXPECT_EQ(CubeTopology::OtherFace(99, 0), -1);
    EXPECT_EQ(CubeTopology::CommonFace(12, 0), -1);
}

TEST(KitCubeCycles, PlaneAcrossTheVerticalEdgesGivesCycle3012)
{
    const CubeTopology topology;
    for (float t : {0.01f, 0.5f, 0.99f})
    {
        for (bool inside : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "t " << t << " inside " << inside);
            CubeTopology::EdgeVertexLists edges;
            for (int e = 0; e < 4; ++e)
            {
                edges[e].push_back(Crossing(e, t, V3(0, 0, 1), inside));
            }
            CycleList cycles;
            cycles.push_back(ReferencePtr<Cycle>(new Cycle(Cell()))); // cleared first
            EXPECT_TRUE(topology.buildCycles(Cell(), edges, cycles));
            ASSERT_EQ(cycles.size(), 1u);
            EXPECT_EQ(EdgesOf(*cycles.front()), (std::vector<int>{3, 0, 1, 2}));
            for (const ReferencePtr<EdgeVertex>& v : *cycles.front())
            {
                EXPECT_EQ(v->m_position, EdgePoint(v->m_edge, t));
                EXPECT_EQ(v->m_attributes[2], v->m_edge);
                EXPECT_EQ(v->GetReferenceCount(), 1); // a copy owned by the cycle
            }
            EXPECT_EQ(cycles.front()->m_box.GetMin(), kMin);
            EXPECT_EQ(cycles.front()->m_box.GetMax(), kMax);
        }
    }
}

// Checks that consecutive vertices of every cycle share a face and that
// every crossing appears once.
void ExpectWellFormed(const CycleList& cycles, std::size_t crossings)
{
    std::size_t total = 0;
    for (const ReferencePtr<Cycle>& cycle : cycles)
    {
        const std::vector<int> edges = EdgesOf(*cycle);
        for (std::size_t i = 0; i < edges.size(); ++i)
        {
            const int a = edges[i];
            const int b = edges[(i + 1) % edges.size()];
            bool shareFace = false;
            for (int f = 0; f < 6; ++f)
            {
                shareFace = shareFace || (EdgeOnFace(a, f) && EdgeOnFace(b, f));
            }
            EXPECT_TRUE(shareFace) << a << "->" << b;
        }
        total += edges.size();
    }
    EXPECT_EQ(total, crossings);
}

TEST(KitCubeCycles, PlanesAcrossEachEdgeFamily)
{
    const CubeTopology topology;
    for (int axis = 0; axis < 3; ++axis)
    {
        SCOPED_TRACE(axis);
        CubeTopology::EdgeVertexLists edges;
        V3 normal;
        normal[axis] = 1;
        for (int e = 0; e < 12; ++e)
        {
            if (kEdges[e].axis == axis)
            {
                edges[e].push_back(Crossing(e, 0.3f, normal, true));
            }
        }
        CycleList cycles;
        EXPECT_TRUE(topology.buildCycles(Cell(), edges, cycles));
        ASSERT_EQ(cycles.size(), 1u);
        EXPECT_EQ(cycles.front()->size(), 4u);
        ExpectWellFormed(cycles, 4);
    }
}

TEST(KitCubeCycles, TwoCrossingsPerEdgeNeedAlternatingFlags)
{
    // A slab between two planes: the flags must alternate along each edge.
    struct Case
    {
        bool secondInside;
        bool consistent;
    };
    const Case cases[] = {{false, true}, {true, false}};
    const CubeTopology topology;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.secondInside);
        CubeTopology::EdgeVertexLists edges;
        for (int e = 0; e < 4; ++e)
        {
            edges[e].push_back(Crossing(e, 0.25f, V3(0, 0, -1), true));
            edges[e].push_back(Crossing(e, 0.75f, V3(0, 0, 1), c.secondInside));
        }
        CycleList cycles;
        EXPECT_EQ(topology.buildCycles(Cell(), edges, cycles), c.consistent);
        // The cycles are built either way: the lower and the upper plane.
        ASSERT_EQ(cycles.size(), 2u);
        ExpectWellFormed(cycles, 8);
        for (const ReferencePtr<Cycle>& cycle : cycles)
        {
            const float z = cycle->front()->m_position[2];
            for (const ReferencePtr<EdgeVertex>& v : *cycle)
            {
                EXPECT_EQ(v->m_position[2], z);
            }
        }
    }
}

TEST(KitCubeCycles, OddFacesAreRescued)
{
    const CubeTopology topology;
    struct Case
    {
        const char* name;
        float extraT; // a second crossing on edge 0
        V3 extraNormal;
        float keptT; // where the crossing left on edge 0 lies
    };
    const Case cases[] = {
        // Moved along its normal it leaves the cell: the box filter drops it.
        {"box filter", 1.0f, V3(0, 0, 1), 0.4f},
        // Inside the cell the filter keeps it, face 1 stays odd, and rescue0
        // drops the first crossing of face 1's walk shared with odd face 2.
        {"rescue0", 0.7f, V3(0, 0, 1), 0.7f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CubeTopology::EdgeVertexLists edges;
        for (int e = 0; e < 4; ++e)
        {
            edges[e].push_back(Crossing(e, 0.4f, V3(0, 0, 1), true));
        }
        edges[0].push_back(Crossing(0, c.extraT, c.extraNormal, false));
        CycleList cycles;
        EXPECT_FALSE(topology.buildCycles(Cell(), edges, cycles));
        ASSERT_EQ(cycles.size(), 1u);
        ExpectWellFormed(cycles, 4);
        for (const ReferencePtr<EdgeVertex>& v : *cycles.front())
        {
            if (v->m_edge == 0)
            {
                EXPECT_EQ(v->m_position, EdgePoint(0, c.keptT));
            }
        }
    }
}

TEST(KitCubeCycles, FailuresReturnFalse)
{
    CubeTopology topology;
    topology.m_verbose = true; // reports go to the trace formatter, without effect
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, EdgeVertex>> crossings;
    };
    EdgeVertex mislabelled = Crossing(1, 0.5f, V3(0, 0, 1), true);
    mislabelled.m_edge = 6;
    EdgeVertex offEdge = Crossing(1, 0.5f, V3(0, 0, 1), true);
    offEdge.m_edge = Korbel::kNoCubeEdge;
    const Case cases[] = {
        // Odd faces 1 and 4 share no edge: rescue0 finds no common crossing.
        {"opposite odd faces",
         {{0, Crossing(0, 0.5f, V3(0, 0, 1), true)}, {1, Crossing(1, 0.5f, V3(0, 0, 1), true)}}},
        // The walk follows the vertex's own edge number.
        {"mislabelled edge",
         {{0, Crossing(0, 0.5f, V3(0, 0, 1), true)},
          {1, mislabelled},
          {2, Crossing(2, 0.5f, V3(0, 0, 1), true)},
          {3, Crossing(3, 0.5f, V3(0, 0, 1), true)}}},
        {"vertex off the cube edges",
         {{0, Crossing(0, 0.5f, V3(0, 0, 1), true)},
          {1, offEdge},
          {2, Crossing(2, 0.5f, V3(0, 0, 1), true)},
          {3, Crossing(3, 0.5f, V3(0, 0, 1), true)}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CubeTopology::EdgeVertexLists edges;
        for (const auto& crossing : c.crossings)
        {
            edges[crossing.first].push_back(crossing.second);
        }
        CycleList cycles;
        EXPECT_FALSE(topology.buildCycles(Cell(), edges, cycles));
    }
}

TEST(KitCubeCycles, FacePairingFollowsTheNormals)
{
    // Crossings on 0, 4, 8 (corner min, min, min) and 2, 5, 11 (corner max,
    // max, min). Face 0 holds four of them; the normals decide whether the
    // corners stay apart or join in one cycle.
    const float r = 1.0f / std::sqrt(3.0f);
    const V3 nearCorner(-r, -r, r);
    const V3 farCorner(r, r, r);
    struct Case
    {
        const char* name;
        V3 normal[12];
        std::vector<std::vector<int>> cycles;
    };
    Case apart{"corners apart", {}, {{11, 5, 2}, {8, 4, 0}}};
    for (int e : {0, 4, 8})
    {
        apart.normal[e] = nearCorner;
    }
    for (int e : {2, 5, 11})
    {
        apart.normal[e] = farCorner;
    }
    Case joined{"corners joined", {}, {{11, 4, 0, 8, 5, 2}}};
    for (int e : {0, 5, 8})
    {
        joined.normal[e] = nearCorner;
    }
    for (int e : {2, 4, 11})
    {
        joined.normal[e] = farCorner;
    }
    const CubeTopology topology;
    for (const Case* c : {&apart, &joined})
    {
        SCOPED_TRACE(c->name);
        CubeTopology::EdgeVertexLists edges;
        for (int e : {0, 2, 4, 8})
        {
            edges[e].push_back(Crossing(e, e == 2 ? 0.2f : 0.3f, c->normal[e], true));
        }
        for (int e : {5, 11})
        {
            edges[e].push_back(Crossing(e, 0.7f, c->normal[e], false));
        }
        CycleList cycles;
        EXPECT_TRUE(topology.buildCycles(Cell(), edges, cycles));
        std::vector<std::vector<int>> got;
        for (const ReferencePtr<Cycle>& cycle : cycles)
        {
            got.push_back(EdgesOf(*cycle));
        }
        EXPECT_EQ(got, c->cycles);
    }
}

// ---------------------------------------------------------- feature points

EdgeVertex FaceVertex(int edge, float t, const V3& normal, EdgeVertex::Color color)
{
    V3 n = normal;
    n.Normalize();
    return Crossing(edge, t, n, true, color);
}

TEST(KitFeaturePoint, CasesOnTheBottomFace)
{
    const EdgeVertex::Color red = {255, 0, 0, 255};
    const EdgeVertex::Color blue = {0, 0, 255, 255};
    const float s = kSize;
    const double tenDegrees = 10.0 * 3.14159265358979323846 / 180.0;
    const V3 tilted(static_cast<float>(std::sin(tenDegrees)), 0,
                    static_cast<float>(std::cos(tenDegrees)));
    struct Case
    {
        const char* name;
        EdgeVertex a;
        EdgeVertex b;
        int result;
        V3 point;
    };
    const Case cases[] = {
        {"same colour, 10 degrees", FaceVertex(4, 0.3f, V3(0, 0, 1), red),
         FaceVertex(8, 0.6f, tilted, red), 0, V3()},
        // Tangent lines x = 1.6 and y = 3.2 meet inside the cell.
        {"90 degrees, inside", FaceVertex(4, 0.3f, V3(1, 0, 0), red),
         FaceVertex(8, 0.6f, V3(0, 1, 0), red), 1,
         V3(kMin[0] + 0.3f * s, kMin[1] + 0.6f * s, kMin[2])},
        // The argument order does not matter.
        {"90 degrees, swapped", FaceVertex(8, 0.6f, V3(0, 1, 0), red),
         FaceVertex(4, 0.3f, V3(1, 0, 0), red), 1,
         V3(kMin[0] + 0.3f * s, kMin[1] + 0.6f * s, kMin[2])},
        // Wrong side, same colour, both far from the meeting point: none.
        {"wrong side, same colour", FaceVertex(4, 0.3f, V3(1, 0, 0), red),
         FaceVertex(8, 0.6f, V3(0, -1, 0), red), 0, V3()},
        // Wrong side, other colour: 0.1 O + 0.9 Q, since dB < dA.
        {"wrong side, other colour", FaceVertex(4, 0.3f, V3(1, 0, 0), red),
         FaceVertex(8, 0.6f, V3(0, -1, 0), blue), 1,
         V3(kMin[0] + 0.1f * 0.3f * s, kMin[1] + 0.9f * 0.6f * s, kMin[2])},
        // Same edge, the meeting point lies below y = min: clamped, degenerate.
        {"same edge, clamped", FaceVertex(4, 0.2f, V3(1, 1, 0), red),
         FaceVertex(4, 0.6f, V3(-1, 1, 0), red), 3, V3(kMin[0] + 0.4f * s, kMin[1], kMin[2])},
        // The same on two edges: a clamped point.
        {"two edges, clamped", FaceVertex(4, 0.8f, V3(1, 1, 0), red),
         FaceVertex(11, 0.2f, V3(-1, -1, 0), red), 2, V3()},
        // A's normal has no part in the face plane.
        {"A normal across the face", FaceVertex(4, 0.5f, V3(0, 0, 1), red),
         FaceVertex(8, 0.5f, V3(1, 0, 0), blue), 2,
         V3(0.9f * kMin[0] + 0.1f * (kMin[0] + s / 2), 0.9f * (kMin[1] + s / 2) + 0.1f * kMin[1],
            kMin[2])},
        {"B normal across the face, same edge", FaceVertex(4, 0.2f, V3(1, 0, 0), red),
         FaceVertex(4, 0.6f, V3(0, 0, 1), blue), 3,
         V3(kMin[0] + (0.9f * 0.2f + 0.1f * 0.6f) * s, kMin[1], kMin[2])},
        {"parallel tangents", FaceVertex(4, 0.2f, V3(1, 0, 0), red),
         FaceVertex(4, 0.6f, V3(-1, 0, 0), red), 3, V3(kMin[0] + 0.4f * s, kMin[1], kMin[2])},
    };
    const CubeTopology topology;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        V3 point(-7, -7, -7);
        const int result = topology.FeaturePoint(Cell(), 0, c.a, c.b, point);
        EXPECT_EQ(result, c.result);
        if (result == 0)
        {
            EXPECT_EQ(point, V3(-7, -7, -7));
        }
        else if (c.point != V3())
        {
            EXPECT_TRUE(point.Equals(c.point, 1e-5f))
                << point[0] << " " << point[1] << " " << point[2];
        }
        if (result != 0)
        {
            EXPECT_TRUE(Cell().Contains(point));
        }
    }
}

TEST(KitFeaturePoint, TopFaceIsSolvedAsTheNeighboursBottomFace)
{
    // The same tangent lines on face 3 (edges 7 and 9, the images of 4 and 8)
    // give the bottom-face point lifted to z = max.
    const EdgeVertex::Color red = {255, 0, 0, 255};
    const CubeTopology topology;
    EdgeVertex a = Crossing(7, 0.3f, V3(1, 0, 0), true, red);
    EdgeVertex b = Crossing(9, 0.6f, V3(0, 1, 0), true, red);
    V3 point;
    EXPECT_EQ(topology.FeaturePoint(Cell(), 3, a, b, point), 1);
    EXPECT_TRUE(point.Equals(V3(kMin[0] + 0.3f * kSize, kMin[1] + 0.6f * kSize, kMax[2]), 1e-5f));
    // Face 4 (x = max): edges 1 (along z) and 10 (along y). In the plane
    // (y, z) the tangent lines are z = z(A) and y = y(B), met on the right side.
    EdgeVertex c = Crossing(1, 0.25f, V3(0, 0, 1), true, red);
    EdgeVertex d = Crossing(10, 0.5f, V3(0, -1, 0), true, red);
    EXPECT_EQ(topology.FeaturePoint(Cell(), 4, c, d, point), 1);
    EXPECT_TRUE(point.Equals(V3(kMax[0], kMin[1] + 0.5f * kSize, kMin[2] + 0.25f * kSize), 1e-5f))
        << point[0] << " " << point[1] << " " << point[2];
}

// ------------------------------------------------------- the cycle vertex

ReferencePtr<Cycle> CycleOf(const std::vector<EdgeVertex>& vertices)
{
    ReferencePtr<Cycle> cycle(new Cycle(Cell()));
    for (const EdgeVertex& v : vertices)
    {
        cycle->AppendCopy(v);
    }
    return cycle;
}

EdgeVertex PlanePoint(uint16_t edge, const V3& p, const V3& n)
{
    return EdgeVertex(edge, p, n, EdgeVertex::Color{0, 0, 0, 255}, 0, 0, 0, 1);
}

TEST(KitCycleVertex, PlanarCycleGivesAPointOnItsPlane)
{
    // The plane through (2, 3, 4) with normal (1, 1, 3)/|.|, met on the four
    // vertical edges.
    V3 n(1, 1, 3);
    n.Normalize();
    std::vector<EdgeVertex> vertices;
    for (int e = 0; e < 4; ++e)
    {
        V3 p = EdgePoint(e, 0);
        p[2] = 4.0f - ((p[0] - 2.0f) + (p[1] - 3.0f)) / 3.0f;
        vertices.push_back(PlanePoint(static_cast<uint16_t>(e), p, n));
    }
    V3 point;
    V3 normal;
    ASSERT_TRUE(Korbel::ComputeCycleVertex(Cell(), *CycleOf(vertices), point, normal));
    EXPECT_NEAR((point[0] - 2) + (point[1] - 3) + 3 * (point[2] - 4), 0.0, 1e-5);
    EXPECT_TRUE(Cell().Contains(point));
    EXPECT_TRUE(normal.Equals(n, 1e-6f));

    // A feature vertex off the plane starts the point, which then steps onto
    // the plane: the foot of the perpendicular.
    vertices.push_back(PlanePoint(Korbel::kNoCubeEdge, V3(2.5f, 3.5f, 4.8f), V3(0, 0, 1)));
    ASSERT_TRUE(Korbel::ComputeCycleVertex(Cell(), *CycleOf(vertices), point, normal));
    const V3d start(2.5, 3.5, 4.8);
    const V3d unit(n[0], n[1], n[2]);
    const double distance = (start - V3d(2, 3, 4)).Dot(unit);
    const V3d foot = start - distance * unit;
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(point[i], foot[i], 1e-4) << i;
    }
}

TEST(KitCycleVertex, CornerOfThreePlanes)
{
    struct Case
    {
        V3 corner;
        bool inside;
    };
    const Case cases[] = {
        {V3(1.5f, 2.5f, 4.5f), true},
        {V3(2.9f, 3.9f, 3.1f), true},
        {V3(3.5f, 3.0f, 4.0f), false}, // the planes meet beyond x = max
        {V3(2.0f, 1.5f, 4.0f), false}, // below y = min
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.corner[0] << "," << c.corner[1] << "," << c.corner[2]);
        // One vertex on each of the planes x = cx, y = cy, z = cz, plus a
        // second on x = cx: the normal equations still have the corner as
        // their exact solution.
        const std::vector<EdgeVertex> vertices = {
            PlanePoint(4, V3(c.corner[0], kMin[1], kMin[2]), V3(1, 0, 0)),
            PlanePoint(8, V3(kMin[0], c.corner[1], kMin[2]), V3(0, 1, 0)),
            PlanePoint(0, V3(kMin[0], kMin[1], c.corner[2]), V3(0, 0, 1)),
            PlanePoint(6, V3(c.corner[0], kMax[1], kMax[2]), V3(1, 0, 0)),
        };
        V3 point;
        V3 normal;
        EXPECT_EQ(Korbel::ComputeCycleVertex(Cell(), *CycleOf(vertices), point, normal), c.inside);
        if (c.inside)
        {
            EXPECT_TRUE(point.Equals(c.corner, 1e-5f));
        }
        V3 sum(2, 1, 1);
        sum.Normalize();
        EXPECT_TRUE(normal.Equals(sum, 1e-6f));
    }
}

TEST(KitCycleVertex, DegenerateInput)
{
    V3 point(-1, -1, -1);
    V3 normal;
    EXPECT_FALSE(Korbel::ComputeCycleVertex(Cell(), Cycle(Cell()), point, normal));
    EXPECT_EQ(point, V3(-1, -1, -1));

    // Feature vertices only: no plane to fit, the mean stays.
    const std::vector<EdgeVertex> features = {
        PlanePoint(Korbel::kNoCubeEdge, V3(1.5f, 2.5f, 3.5f), V3(0, 0, 1)),
        PlanePoint(Korbel::kNoCubeEdge, V3(2.5f, 3.5f, 4.5f), V3(0, 0, 1)),
    };
    ASSERT_TRUE(Korbel::ComputeCycleVertex(Cell(), *CycleOf(features), point, normal));
    EXPECT_TRUE(point.Equals(V3(2, 3, 4), 1e-6f));
    EXPECT_EQ(normal, V3());

    // A flat box has no normalised coordinates.
    const AABoundingBox<float, 3> flat(V3(0, 0, 0), V3(0, 0, 0));
    EXPECT_FALSE(Korbel::ComputeCycleVertex(flat, *CycleOf(features), point, normal));
}

TEST(KitFitPlanesPoint, LeastSquaresAgainstTheNormalEquations)
{
    // Four planes that do not meet in one point.
    std::vector<Korbel::FittingPlane> planes;
    const double normals[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.6, 0.8, 0}};
    const double offsets[4] = {-0.2, 0.1, -0.3, 0.5};
    for (int i = 0; i < 4; ++i)
    {
        Korbel::FittingPlane plane;
        plane.m_normal = V3d(normals[i][0], normals[i][1], normals[i][2]);
        plane.m_offset = offsets[i];
        planes.push_back(plane);
    }
    V3d x(9, 9, 9);
    const double residual = Korbel::FitPlanesPoint(planes, x);
    // Oracle: the gradient of the squared distances vanishes at x.
    long double gradient[3] = {0, 0, 0};
    long double largest = 0;
    for (int i = 0; i < 4; ++i)
    {
        const long double distance = (long double)normals[i][0] * x[0] +
                                     (long double)normals[i][1] * x[1] +
                                     (long double)normals[i][2] * x[2] + offsets[i];
        largest = std::max(largest, std::fabs(distance));
        for (int k = 0; k < 3; ++k)
        {
            gradient[k] += normals[i][k] * distance;
        }
    }
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_NEAR((double)gradient[k], 0.0, 1e-14) << k;
    }
    EXPECT_NEAR(residual, (double)largest, 1e-14);
    EXPECT_GT(residual, 0.0);

    // Parallel planes fix no point: the start stays, the residual is infinite.
    std::vector<Korbel::FittingPlane> parallel(2);
    parallel[0].m_normal = V3d(0, 0, 1);
    parallel[1].m_normal = V3d(0, 0, 1);
    parallel[1].m_offset = 0.5;
    V3d start(0.1, 0.2, 0.3);
    EXPECT_EQ(Korbel::FitPlanesPoint(parallel, start), std::numeric_limits<double>::infinity());
    EXPECT_EQ(start, V3d(0.1, 0.2, 0.3));
}

} // namespace

} // namespace test_kit_cube
