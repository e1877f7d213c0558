/*
 * Checks how dexel cube faces become drawn triangles: flat faces merge into larger squares,
 * triangles are cut along creases and coloured, and the result goes to OpenGL. The first tests
 * feed unit faces to qvvFlatFaceList in walk order, since the last face of a square triggers the
 * merge, and compare with fixed sizes or a slow linear search. The next ones call the splitter and
 * its geometry helpers on small triangles whose crease can be worked out by hand. The last ones
 * derive a walk from qvvDexelCubeWalk and count the GL calls a recorder catches under given debug
 * settings.
 */
#include "verifier/render/qvvDexelCubeWalk.h"
#include "verifier/render/qvvFlatFaceList.h"
#include "verifier/render/qvvSharpEdgeSplitter.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/tests/qvvVertexDataPoints.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"

#include "platform/qvGL.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace test_render_collector_faces
{

using namespace Verifier;

namespace
{

typedef qvvVertexDataPoint Vertex;
typedef cadcam::qvTPoint3d<float> P3;

Vertex MakeVertex(float x, float y, float z, float nx, float ny, float nz, float value = -1.0f)
{
    return qvvtest::MakeDataPoint(x, y, z, nx, ny, nz, value);
}

// The crossing goes into all three coordinates of the vertex, so one argument makes two faces
// differ whichever axis is compared. The normal stays +z for wall cubes too; the merge tests only
// need it to be the same for all faces.
qvvFlatFace MakeFace(uint32_t cube, float a, float b, float layer, float value = -1.0f,
                     float crossing = 0.5f)
{
    const float corner[3] = {a, b, layer};
    Vertex v = MakeVertex(crossing, crossing, crossing, 0.0f, 0.0f, 1.0f, value);
    return qvvFlatFace(corner, v, cube);
}

// Faces of cube 15 for the cells of a mask, in walk order (x outer, y inner):
// anchored at (x + 1, y + 1).
void CollectTop(qvvFlatFaceList& list, int x0, int y0, int n, float layer,
                float (*value)(int, int) = nullptr)
{
    // The order matters: the face with the largest x and y of each square has to come last, when
    // its three partners are already in the list.
    for (int x = x0; x < x0 + n; ++x)
        for (int y = y0; y < y0 + n; ++y)
            list.Add(MakeFace(15, static_cast<float>(x + 1), static_cast<float>(y + 1), layer,
                              value ? value(x, y) : -1.0f));
}

TEST(FlatFaceList, TwoByTwoTopFacesBecomeOneFaceOfSizeTwo)
{
    // Cells x 3..4 and y 5..6 give the anchors (4, 6), (4, 7), (5, 6) and (5, 7). The merged face
    // keeps the anchor of the last one added, hence the corner (5, 7).
    qvvFlatFaceList list;
    CollectTop(list, 3, 5, 2, 7.0f);
    ASSERT_EQ(1u, list.Size());
    const qvvFlatFace& face = list.GetFaces().front();
    EXPECT_EQ(2, face.m_size);
    EXPECT_EQ(5.0f, face.m_corner[0]);
    EXPECT_EQ(7.0f, face.m_corner[1]);
    EXPECT_EQ(7.0f, face.m_corner[2]);
}

TEST(FlatFaceList, FourByFourTopFacesBecomeOneFaceOfSizeFour)
{
    // Merging cascades here. The sixteen unit faces first form squares of size 2 anchored at (2,
    // 2), (2, 4), (4, 2) and (4, 4); completing the last of them at once finds three partners of
    // size 2 and gives size 4 at (4, 4).
    qvvFlatFaceList list;
    CollectTop(list, 0, 0, 4, 2.0f);
    ASSERT_EQ(1u, list.Size());
    EXPECT_EQ(4, list.GetFaces().front().m_size);
    EXPECT_EQ(4.0f, list.GetFaces().front().m_corner[0]);
    EXPECT_EQ(4.0f, list.GetFaces().front().m_corner[1]);
}

TEST(FlatFaceList, FacesOfDifferentColourOrCrossingAreNotMerged)
{
    {
        qvvFlatFaceList list;
        // The last face, at (2, 2), has colour 3. Of its three partners only (2, 1) shares that
        // colour, and a merge needs all three.
        CollectTop(list, 0, 0, 2, 1.0f, [](int x, int) { return x == 1 ? 3.0f : 2.0f; });
        EXPECT_EQ(4u, list.Size());
    }
    {
        // Walls of one column of cells whose x crossings differ.
        qvvFlatFaceList list;
        // The crossings become 2.25 for the first cell and 2.75 for the second, so the four faces
        // form a complete square in the grid but do not lie in one plane.
        const float crossings[2] = {0.25f, 0.75f};
        for (int y = 0; y < 2; ++y)
            for (int layer = 5; layer >= 4; --layer)
                list.Add(MakeFace(153, 2.0f, static_cast<float>(y + 1), static_cast<float>(layer),
                                  -1.0f, 2.0f + crossings[y]));
        EXPECT_EQ(4u, list.Size());
    }
    {
        // An L: no complete square of equal size.
        qvvFlatFaceList list;
        list.Add(MakeFace(15, 1.0f, 1.0f, 0.0f));
        list.Add(MakeFace(15, 1.0f, 2.0f, 0.0f));
        list.Add(MakeFace(15, 2.0f, 1.0f, 0.0f));
        EXPECT_EQ(3u, list.Size());
        // The count alone would not show a face that had grown without absorbing its neighbours,
        // so the sizes are checked as well.
        for (const qvvFlatFace& f : list.GetFaces())
            EXPECT_EQ(1, f.m_size);
    }
}

// Walls merge in their own plane: along x and up the layers (51, 204),
// along y and up the layers (153, 102).
TEST(FlatFaceList, WallFacesMergeAlongTheirInPlaneAxes)
{
    // Four cells by four layers make a 4 x 4 wall. Layers run downwards from 9 to 6, so the last
    // face added, and with it the merged corner, has in-plane position 4 and layer 6.
    for (uint32_t cube : {51u, 204u, 153u, 102u})
    {
        SCOPED_TRACE(cube);
        const bool alongX = cube == 51 || cube == 204;
        qvvFlatFaceList list;
        // Cells visited with the in-plane grid axis increasing and layers
        // decreasing; anchors (x + 1, y) or (x, y + 1).
        for (int i = 0; i < 4; ++i)
            for (int layer = 9; layer >= 6; --layer)
                list.Add(alongX ? MakeFace(cube, static_cast<float>(i + 1), 3.0f,
                                           static_cast<float>(layer))
                                : MakeFace(cube, 3.0f, static_cast<float>(i + 1),
                                           static_cast<float>(layer)));
        ASSERT_EQ(1u, list.Size());
        const qvvFlatFace& f = list.GetFaces().front();
        EXPECT_EQ(4, f.m_size);
        EXPECT_EQ(alongX ? 4.0f : 3.0f, f.m_corner[0]);
        EXPECT_EQ(alongX ? 3.0f : 4.0f, f.m_corner[1]);
        EXPECT_EQ(6.0f, f.m_corner[2]);
    }
}

// The list against a plain linear search over the same faces: random
// regions in walk order merge into the same faces in the same order.
TEST(FlatFaceList, MergesLikeALinearPartnerSearch)
{
    // Reference model for the list: the same merge rule, but each partner is found by scanning all
    // faces, so it needs no index that could go stale.
    struct Naive
    {
        std::list<qvvFlatFace> faces;
        void Add(qvvFlatFace face)
        {
            // Each pass replaces four faces of one size by one of twice the edge length and then
            // looks again at the new size. The loop ends as soon as one of the three partners is
            // missing.
            for (;;)
            {
                qvvFlatFace partners[3];
                qvvFlatFaceList::MakePartners(face, partners);
                std::list<qvvFlatFace>::iterator found[3];
                int count = 0;
                for (int k = 0; k < 3; ++k)
                {
                    found[k] = faces.end();
                    for (auto it = faces.begin(); it != faces.end(); ++it)
                    {
                        // EqualVertexData does not look at the position, so the crossing height is
                        // compared separately. Comparing z is enough here because only top faces
                        // of cube 15 are added.
                        if (it->m_size == partners[k].m_size &&
                            it->m_corner[0] == partners[k].m_corner[0] &&
                            it->m_corner[1] == partners[k].m_corner[1] &&
                            it->m_corner[2] == partners[k].m_corner[2] &&
                            EqualVertexData(it->m_vertex, face.m_vertex) &&
                            it->m_vertex.z == face.m_vertex.z)
                        {
                            found[k] = it;
                            ++count;
                            break;
                        }
                    }
                }
                if (count < 3)
                    break;
                // Erasing from a std::list leaves the other iterators valid, so the three partners
                // found before can be removed one after the other. The corner of the new face
                // stays as it is while its size doubles.
                for (auto& it : found)
                    faces.erase(it);
                face.m_size *= 2;
            }
            // The finished face goes to the end, also when it absorbed earlier ones. The
            // comparison below walks both lists in step and therefore relies on this order.
            faces.push_back(face);
        }
    };
    // The fixed seed makes a run repeatable, and the generator lives outside the loop so that each
    // round goes on with new numbers instead of repeating the first pattern.
    std::mt19937 random(12345);
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(round);
        qvvFlatFaceList list;
        Naive naive;
        const int n = 16;
        std::uniform_int_distribution<int> pick(0, 9);
        for (int x = 0; x < n; ++x)
        {
            for (int y = 0; y < n; ++y)
            {
                // Of ten equally likely values, 0 leaves a hole, 1 gives a face of the second
                // colour and the other eight give the common colour. Holes and odd colours stop
                // merges at different sizes.
                const int r = pick(random);
                if (r == 0)
                    continue;
                // Two colours, mostly one.
                const qvvFlatFace face =
                    MakeFace(15, static_cast<float>(x + 1), static_cast<float>(y + 1), 3.0f,
                             r == 1 ? 5.0f : -1.0f);
                list.Add(face);
                naive.Add(face);
            }
        }
        // Has to be an ASSERT: the loop advances an iterator of the naive list for each face of
        // the other list and would run past its end if the sizes differed.
        ASSERT_EQ(naive.faces.size(), list.Size());
        auto a = naive.faces.begin();
        for (const qvvFlatFace& f : list.GetFaces())
        {
            EXPECT_EQ(a->m_size, f.m_size);
            EXPECT_EQ(a->m_corner[0], f.m_corner[0]);
            EXPECT_EQ(a->m_corner[1], f.m_corner[1]);
            EXPECT_EQ(a->m_vertex.m_data.m_value, f.m_vertex.m_data.m_value);
            ++a;
        }
    }
}

TEST(FlatFaceList, CopiesKeepTheirOwnIndex)
{
    // Three faces of a square are copied, the source is cleared, and the fourth face is added to
    // the copy. It merges only if the copy looks up its own elements and not those of the emptied
    // source.
    qvvFlatFaceList list;
    CollectTop(list, 0, 0, 1, 0.0f);
    list.Add(MakeFace(15, 1.0f, 2.0f, 0.0f));
    list.Add(MakeFace(15, 2.0f, 1.0f, 0.0f));
    qvvFlatFaceList copy(list);
    list.Clear();
    copy.Add(MakeFace(15, 2.0f, 2.0f, 0.0f));
    ASSERT_EQ(1u, copy.Size());
    EXPECT_EQ(2, copy.GetFaces().front().m_size);
    EXPECT_TRUE(list.IsEmpty());
}

// --- the sharp-edge splitter ----------------------------------------------

bool OnPlane(const Vertex& v, const P3& point, const P3& normal)
{
    // The product of two points is the dot product, so with a unit normal this is the distance
    // from the plane. The tolerance leaves room for float rounding.
    return std::fabs((P3(v.x, v.y, v.z) - point) * normal) < 1e-5f;
}

// The cross product points to the side from which a, b, c run counter-clockwise. It is not
// normalised, as the caller only uses its sign against another normal.
P3 FaceNormal(const Vertex& a, const Vertex& b, const Vertex& c)
{
    return (P3(b.x, b.y, b.z) - P3(a.x, a.y, a.z)).Cross(P3(c.x, c.y, c.z) - P3(a.x, a.y, a.z));
}

// Two vertices on a floor (normal +z), one on a wall (normal +x) below it,
// the triangle cutting the convex edge between them: both edges to the wall
// vertex are sharp. The split starts at the wall vertex: one piece on the
// wall, two on the floor, one crease segment on the edge where the floor
// meets the wall.
TEST(SharpEdgeSplitter, FloorPlusWallGivesThreePiecesAndOneSegment)
{
    const Vertex a = MakeVertex(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    const Vertex b = MakeVertex(0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    const Vertex c = MakeVertex(1.2f, 0.5f, -0.3f, 1.0f, 0.0f, 0.0f);
    SharpEdges::qvvVertexTriangles pieces;
    qvvEdgePoints edges;
    // Counter-clockwise seen from outside.
    ASSERT_TRUE(SplitAtSharpEdges(SharpEdges::qvvVertexTriangle(a, c, b), 0.2, pieces, edges));
    ASSERT_EQ(3u, pieces.size());
    ASSERT_EQ(2u, edges.size());
    const P3 floorPoint(0, 0, 0), floorNormal(0, 0, 1);
    const P3 wallPoint(1.2f, 0, 0), wallNormal(1, 0, 0);
    // Compared exactly, not with a tolerance, because the original corner has to be passed on
    // unchanged rather than computed anew.
    EXPECT_EQ(1.2f, pieces[0].m_vertices[0].x) << "the split starts at the wall vertex";
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_TRUE(OnPlane(pieces[0].m_vertices[k], wallPoint, wallNormal));
        EXPECT_EQ(1.0f, pieces[0].m_vertices[k].m_data.m_normalX);
        for (int p = 1; p < 3; ++p)
        {
            EXPECT_TRUE(OnPlane(pieces[p].m_vertices[k], floorPoint, floorNormal));
            EXPECT_EQ(1.0f, pieces[p].m_vertices[k].m_data.m_normalZ);
        }
    }
    // The crease segment lies on the line x = 1.2, z = 0, at the feet of the
    // two edge midpoints.
    EXPECT_NEAR(1.2, edges[0].x, 1e-6);
    EXPECT_NEAR(0.0, edges[0].z, 1e-6);
    EXPECT_NEAR(1.2, edges[1].x, 1e-6);
    EXPECT_NEAR(0.0, edges[1].z, 1e-6);
    // The edge midpoints are (0.6, 0.25, -0.15) and (0.6, 0.75, -0.15). The crease runs along y,
    // so dropping them onto it keeps y and gives 0.25 and 0.75. The smaller and larger value are
    // picked because the order of the two points is not part of the check.
    EXPECT_NEAR(0.75, std::max(edges[0].y, edges[1].y), 1e-6);
    EXPECT_NEAR(0.25, std::min(edges[0].y, edges[1].y), 1e-6);
    // Winding kept: every piece faces along its own normal, as the whole
    // triangle faces outward of the floor and the wall.
    for (const SharpEdges::qvvVertexTriangle& piece : pieces)
    {
        const P3 n = FaceNormal(piece.m_vertices[0], piece.m_vertices[1], piece.m_vertices[2]);
        const P3 own(piece.m_vertices[0].m_data.m_normalX, piece.m_vertices[0].m_data.m_normalY,
                     piece.m_vertices[0].m_data.m_normalZ);
        // A positive product means the winding and the stored normal agree. If a piece had two
        // vertices swapped, its normal would turn round and the sign would change.
        EXPECT_GT(n * own, 0.0f);
    }
}

TEST(SharpEdgeSplitter, ParallelPlanesAndBluntEdgesDoNotSplit)
{
    struct Case
    {
        const char* name;
        Vertex a, b, c;
        double threshold;
    };
    // The first two cases have normals as far apart as possible, yet their planes share no single
    // line to cut along. In the third the normals are perpendicular, which splits at 0.2 but does
    // not count as sharper than 1.0. Equal normals stay whole even at threshold 0.
    const Case cases[] = {
        // Opposite normals: the planes are parallel, no crease.
        {"parallel planes", MakeVertex(0, 0, 0, 0, 0, 1), MakeVertex(1, 0, 1, 0, 0, -1),
         MakeVertex(0, 1, 0, 0, 0, 1), 0.2},
        // The same plane twice.
        {"one plane", MakeVertex(0, 0, 0, 0, 0, 1), MakeVertex(1, 0, 0, 0, 0, -1),
         MakeVertex(0, 1, 0, 0, 0, 1), 0.2},
        {"no edge sharper than the threshold", MakeVertex(0, 0, 0, 0, 0, 1),
         MakeVertex(1, 0, 0, 1, 0, 0), MakeVertex(0, 1, 0, 0, 0, 1), 1.0},
        {"equal normals", MakeVertex(0, 0, 0, 0, 0, 1), MakeVertex(1, 0, 0, 0, 0, 1),
         MakeVertex(0, 1, 0, 0, 0, 1), 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SharpEdges::qvvVertexTriangles pieces;
        qvvEdgePoints edges;
        EXPECT_FALSE(SplitAtSharpEdges(SharpEdges::qvvVertexTriangle(c.a, c.b, c.c), c.threshold,
                                       pieces, edges));
        // A refused split must leave both outputs untouched, so that a caller can go on with the
        // whole triangle.
        EXPECT_TRUE(pieces.empty());
        EXPECT_TRUE(edges.empty());
    }
}

TEST(SharpEdgeSplitter, OneSharpEdgeGivesTwoPiecesAndThreeGiveSix)
{
    {
        // The edge a-b from a floor vertex to a wall vertex, split directly.
        const Vertex a = MakeVertex(0, 0, 0, 0, 0, 1);
        // The planes z = 0 and x = 1 meet in the line x = 1, z = 0. The midpoint (0.5, 0, 0.25) is
        // about 0.56 away from it, less than the edge length of about 1.12, so the foot (1, 0, 0)
        // is used.
        const Vertex b = MakeVertex(1, 0, 0.5f, 1, 0, 0);
        const Vertex c = MakeVertex(0, 1, 0, 0.0f, 0.0f, 1.0f);
        SharpEdges::qvvVertexTriangles pieces;
        ASSERT_TRUE(SplitOneSharpEdge(a, b, c, pieces));
        ASSERT_EQ(2u, pieces.size());
        // (a, a', c) and (b, c, b') with a' and b' at the crease x = 1, z = 0.
        EXPECT_NEAR(1.0, pieces[0].m_vertices[1].x, 1e-6);
        EXPECT_NEAR(0.0, pieces[0].m_vertices[1].z, 1e-6);
        // The two crease vertices share one position but keep the normals of their own sides. That
        // keeps each side evenly shaded up to the crease.
        EXPECT_EQ(1.0f, pieces[0].m_vertices[1].m_data.m_normalZ);
        EXPECT_EQ(1.0f, pieces[1].m_vertices[2].m_data.m_normalX);
        EXPECT_EQ(pieces[0].m_vertices[1].y, pieces[1].m_vertices[2].y);
    }
    {
        // A box corner: floor z = 0, walls x = 1 and y = 1.
        const Vertex a = MakeVertex(0.2f, 0.3f, 0.0f, 0, 0, 1);
        const Vertex b = MakeVertex(1.0f, 0.2f, 0.4f, 1, 0, 0);
        const Vertex c = MakeVertex(0.3f, 1.0f, 0.5f, 0, 1, 0);
        SharpEdges::qvvVertexTriangles pieces;
        qvvEdgePoints edges;
        ASSERT_TRUE(SplitAtSharpEdges(SharpEdges::qvvVertexTriangle(a, b, c), 0.2, pieces, edges));
        EXPECT_EQ(6u, pieces.size());
        ASSERT_EQ(6u, edges.size());
        // Every second point is the corner, on the line of the two walls.
        for (size_t k = 1; k < edges.size(); k += 2)
        {
            EXPECT_NEAR(1.0, edges[k].x, 1e-6);
            EXPECT_NEAR(1.0, edges[k].y, 1e-6);
        }
    }
}

// A crease farther from the edge than the edge is long falls back to the
// edge's midpoint.
TEST(SharpEdgeSplitter, AFarCreaseFallsBackToTheMidpoint)
{
    // The planes are tilted by only 0.1 rad, so at height 0 they meet near x = 1 + 0.5 / tan(0.1),
    // about 5.98. The edge is about 1.12 long, so the midpoint (0.5, 0, 0.25) is taken instead.
    const float angle = 0.1f;
    const Vertex v = MakeVertex(0, 0, 0, 0, 0, 1);
    const Vertex w = MakeVertex(1, 0, 0.5f, std::sin(angle), 0, std::cos(angle));
    Vertex v1, w1;
    ASSERT_TRUE(CreasePoint(v, w, v1, w1));
    EXPECT_FLOAT_EQ(0.5f, v1.x);
    EXPECT_FLOAT_EQ(0.25f, v1.z);
    EXPECT_EQ(v1.x, w1.x);
    EXPECT_EQ(1.0f, v1.m_data.m_normalZ);
    EXPECT_EQ(std::sin(angle), w1.m_data.m_normalX);
}

TEST(SharpEdgeSplitter, PlaneAndLineIntersections)
{
    struct Case
    {
        // The result is 0 for parallel planes apart from each other, 1 for the same plane, also
        // with opposite normals, and 2 for planes that meet in a line.
        P3 p, n, q, m;
        int result;
    };
    // The crossing cases give lines along y, z and x in turn and then an oblique one, so no single
    // coordinate can be assumed to vary along the line.
    const Case planes[] = {
        {P3(0, 0, 0), P3(0, 0, 1), P3(0, 0, 5), P3(0, 0, 2), 0},
        {P3(0, 0, 0), P3(0, 0, 1), P3(3, 4, 0), P3(0, 0, -1), 1},
        {P3(1, 2, 3), P3(0, 0, 1), P3(4, 5, 6), P3(1, 0, 0), 2},
        {P3(1, 2, 3), P3(0, 1, 0), P3(4, 5, 6), P3(1, 0, 0), 2},
        {P3(1, 2, 3), P3(0, 1, 0), P3(4, 5, 6), P3(0, 0, 1), 2},
        {P3(1, 2, 3), P3(0.3f, 0.5f, 0.8f), P3(-2, 1, 7), P3(0.9f, -0.1f, 0.2f), 2},
    };
    for (const Case& c : planes)
    {
        P3 l0, l1;
        const int result = IntersectPlanes(c.p, c.n, c.q, c.m, l0, l1);
        EXPECT_EQ(c.result, result);
        if (result != 2)
            continue;
        // Both points on both planes; the direction is n x m.
        for (const P3& l : {l0, l1})
        {
            EXPECT_NEAR(0.0, (l - c.p) * c.n, 1e-4);
            EXPECT_NEAR(0.0, (l - c.q) * c.m, 1e-4);
        }
        // The distance between the two points is checked too: it equals the length of the
        // unnormalised cross product.
        const P3 d = c.n.Cross(c.m);
        EXPECT_NEAR(d.x, l1.x - l0.x, 1e-5);
        EXPECT_NEAR(d.y, l1.y - l0.y, 1e-5);
        EXPECT_NEAR(d.z, l1.z - l0.z, 1e-5);
    }
    P3 point;
    // The line is given by two points, not by a point and a direction. The result codes differ
    // from those of IntersectPlanes: 1 is a single intersection point, 2 a line within the plane
    // and 0 a parallel line beside it.
    EXPECT_EQ(1, IntersectLinePlane(P3(0, 0, 0), P3(1, 1, 1), P3(0, 0, 3), P3(0, 0, 1), point));
    EXPECT_FLOAT_EQ(3.0f, point.x);
    EXPECT_FLOAT_EQ(3.0f, point.z);
    EXPECT_EQ(2, IntersectLinePlane(P3(0, 0, 3), P3(1, 0, 3), P3(5, 5, 3), P3(0, 0, 1), point));
    EXPECT_EQ(0, IntersectLinePlane(P3(0, 0, 2), P3(1, 0, 2), P3(5, 5, 3), P3(0, 0, 1), point));
    P3 foot;
    // The return value is the distance to the line: from (1, 3, 4) to its foot (1, 0, 0) it is the
    // root of 9 + 16, which is 5. The foot is measured from the origin, not in fractions of the
    // segment.
    EXPECT_FLOAT_EQ(5.0f, ProjectPointOnLine(P3(1, 3, 4), P3(0, 0, 0), P3(2, 0, 0), foot));
    EXPECT_FLOAT_EQ(1.0f, foot.x);
    EXPECT_FLOAT_EQ(0.0f, foot.y);
}

TEST(SharpEdgeSplitter, FaceNormalsAndVertexDataEquality)
{
    P3 n;
    UnitFaceNormal(n, P3(0, 0, 0), P3(2, 0, 0), P3(0, 3, 0));
    EXPECT_FLOAT_EQ(1.0f, n.z) << "counter-clockwise points up";
    UnitFaceNormal(n, P3(0, 0, 0), P3(0, 3, 0), P3(2, 0, 0));
    EXPECT_FLOAT_EQ(-1.0f, n.z);
    // Three points on one line have no normal. The result must be exactly zero, since dividing by
    // the zero length would give NaN.
    UnitFaceNormal(n, P3(1, 1, 1), P3(2, 2, 2), P3(3, 3, 3));
    EXPECT_EQ(0.0f, n.x);
    EXPECT_EQ(0.0f, n.y);
    EXPECT_EQ(0.0f, n.z);

    const Vertex base = MakeVertex(0, 0, 0, 0, 0, 1, 4.0f);
    struct Case
    {
        const char* name;
        void (*change)(Vertex&);
        bool equal;
    };
    // Each entry changes one field of a copy of the base vertex. Position and m_pending must not
    // count, as otherwise neighbouring faces that look the same would be kept apart.
    const Case cases[] = {
        {"position", [](Vertex& v) { v.x = 9.0f; }, true},
        {"normal", [](Vertex& v) { v.m_data.m_normalY = 0.1f; }, false},
        {"value", [](Vertex& v) { v.m_data.m_value = 5.0f; }, false},
        {"marker", [](Vertex& v) { v.m_data.m_marker = 2.0f; }, false},
        {"first flag", [](Vertex& v) { v.m_data.m_flag = 1; }, false},
        {"second flag", [](Vertex& v) { v.m_data.m_pending = 1; }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Vertex other = base;
        c.change(other);
        EXPECT_EQ(c.equal, EqualVertexData(base, other));
        // Only the fourth vertex differs, so the check has to reach the last argument. Despite its
        // name the function also compares value, marker and m_flag, like EqualVertexData.
        EXPECT_EQ(c.equal, qvvDexelCubeWalk::EqualNormals4(base, base, base, other));
    }
}

// Tool ids by move: moves 0 and 1 use tool 7, move 2 tool 8.
class ToolMoves : public qvvColoringMoveList
{
public:
    bool IsValidMovePosition(float p) const override { return p >= 0.0f && p <= 3.0f; }
    // Position 3.0 is still valid and belongs to the last move, so the index is capped at 2. A
    // negative position must be ruled out with IsValidMovePosition first, because converting it to
    // an unsigned number is undefined.
    uint32_t GetMoveIndex(float p) const override { return std::min(2u, static_cast<uint32_t>(p)); }
    uint32_t GetMoveCount() const override { return 3; }
    int32_t GetMoveKind(uint32_t) const override { return 0; }
    int32_t GetMoveOperationId(uint32_t) const override { return 0; }
    int32_t GetMoveToolId(uint32_t move) const override { return move < 2 ? 7 : 8; }
    void GetMoveTrace(uint32_t, P3&, P3&, P3&, P3&) const override {}
};

TEST(SharpEdgeSplitter, ColourClassesUnifyToTheSmallestValue)
{
    // Declared before the schemes, which receive its address, so that it outlives them.
    ToolMoves moves;
    qvvEngineColorSchemes schemes;
    schemes.SetMoveList(&moves);
    struct Case
    {
        float values[3];
        bool changed;
        float result;
    };
    // The result column is only read where a change is expected. In the second case 2.5 belongs to
    // tool 8 and the others to tool 7, so all three vertices take the smallest value, 0.5. In the
    // first case all belong to tool 7 and keep their different values.
    const Case cases[] = {
        {{0.5f, 1.5f, 1.2f}, false, 0.0f},
        {{2.5f, 0.5f, 1.5f}, true, 0.5f},
        {{2.5f, 2.2f, 1.0f}, true, 1.0f},
        // No valid move: class -1 against 7.
        {{-1.0f, 0.5f, 0.5f}, true, -1.0f},
    };
    for (const Case& c : cases)
    {
        Vertex v[3];
        for (int k = 0; k < 3; ++k)
            v[k].m_data.m_value = c.values[k];
        EXPECT_EQ(c.changed, UnifyColorClass(schemes, v[0], v[1], v[2]));
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(c.changed ? c.result : c.values[k], v[k].m_data.m_value);
    }
    // Without a move list no tool can be looked up, so 0.5 and 2.5 are left alone although they
    // differed in class before.
    schemes.SetMoveList(nullptr);
    Vertex v[3];
    v[0].m_data.m_value = 0.5f;
    v[1].m_data.m_value = 2.5f;
    EXPECT_FALSE(UnifyColorClass(schemes, v[0], v[1], v[2]));
}

// --- the renderer's emission ----------------------------------------------

class EmittingWalk : public qvvDexelCubeWalk
{
public:
    // Only the address is kept, so the schemes have to outlive the walk.
    explicit EmittingWalk(const qvvEngineColorSchemes& schemes) { m_colorSchemes = &schemes; }
    using qvvDexelCubeWalk::EmitTriangle;
    void SetCubeIndex(uint8_t cube) { m_cubeIndex = cube; }

protected:
    // Leaves the vertices as they are, so that the positions and the clip limit in the tests are
    // in the same units.
    void MapToWorld(Vertex&) const override {}
};

struct Emission
{
    const char* name;
    const char* ini;
    bool sharpEdges;
    // Three for each emitted triangle: 3 for a whole one, 9 for the three pieces of a split and 0
    // when it is clipped away.
    size_t vertices;
    size_t edgePoints;
    // The colour of the first vertex, as the recorder writes it.
    const char* firstColour;
};

TEST(DexelCubeEmission, TrianglesAreSplitColouredAndClipped)
{
    const Vertex a = MakeVertex(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    const Vertex b = MakeVertex(0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    const Vertex c = MakeVertex(1.2f, 0.5f, 0.3f, 1.0f, 0.0f, 0.0f);
    // The walk is set to cube 4, which lies in the marked range 3 to 5 but not in 5 to 9. The
    // alpha 0.498039 is 127 / 255. In the clipped case nothing is drawn although c, at z = 0.3,
    // lies above the limit of 0.1: the triangle is dropped whole, not cut.
    const Emission cases[] = {
        {"split", "", true, 9, 2, nullptr},
        {"sharp edges hidden", "", false, 3, 0, nullptr},
        {"split pieces in the debug colour", "UseEdgesDbgColor=1\n", true, 9, 2,
         "Color4f(1, 1, 0, 0.498039)"},
        {"marked cube", "MarkCubeIndexStart=3\nMarkCubeIndexEnd=5\n", false, 3, 0,
         "Color4f(1, 0, 0, 0.498039)"},
        {"marked range misses", "MarkCubeIndexStart=5\nMarkCubeIndexEnd=9\n", false, 3, 0,
         "Color4f(0, 0, 0, 0.498039)"},
        {"no edge sharp enough", "3xEdgesTreshold=1.5\n", true, 3, 0, nullptr},
        {"clipped in z", "ClipDisplay=1\nDisplayMinZ=0.1\n", false, 0, 0, nullptr},
    };
    for (const Emission& e : cases)
    {
        SCOPED_TRACE(e.name);
        qvvtest::ScopedDebugSettings settings(std::string("[DebugEngine]\n") + e.ini);
        qvvEngineColorSchemes schemes;
        schemes.SetSharpEdgesVisible(e.sharpEdges);
        schemes.SetSharpEdgeThreshold(0.2f);
        EmittingWalk walk(schemes);
        walk.SetCubeIndex(4);
        // Declared before the guard that installs its table, so the recorder is still there when
        // the guard is destroyed.
        platform::gl::GLRecorder recorder;
        const platform::gl::ScopedApi scoped(recorder.Table());
        walk.EmitTriangle(a, b, c);
        EXPECT_EQ(e.vertices, recorder.Count("Vertex3fv"));
        EXPECT_EQ(e.vertices, recorder.Count("Normal3fv"));
        EXPECT_EQ(e.edgePoints, walk.GetEdgePoints().size());
        if (e.firstColour != nullptr)
        {
            std::vector<std::string> colours;
            // Calls are recorded as text with their arguments. Comparing the first 8 characters
            // picks out the colour calls whatever their values are.
            for (const std::string& call : recorder.Calls())
                if (call.compare(0, 8, "Color4f(") == 0)
                    colours.push_back(call);
            ASSERT_FALSE(colours.empty());
            EXPECT_EQ(e.firstColour, colours.front());
        }
    }
}

// A triangle within the set's threshold is never handed to the splitter,
// whatever the split threshold says of its edges.
TEST(DexelCubeEmission, TheSetsThresholdDecidesWhetherToSplit)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\n3xEdgesTreshold=0.01\n");
    qvvEngineColorSchemes schemes;
    schemes.SetSharpEdgesVisible(true);
    schemes.SetSharpEdgeThreshold(0.8f);
    EmittingWalk walk(schemes);
    // The normal of b is tilted by 0.5 rad to about (0.479, 0, 0.878). This is too little for the
    // set's threshold of 0.8 but would be enough for the split threshold of 0.01.
    const float s = std::sin(0.5f), co = std::cos(0.5f);
    const Vertex a = MakeVertex(0, 0, 0, 0, 0, 1);
    const Vertex b = MakeVertex(1, 0, 0, s, 0, co);
    const Vertex c = MakeVertex(0, 1, 0, 0, 0, 1);
    EXPECT_FALSE(walk.HasSharpEdge(a, b, c));
    platform::gl::GLRecorder recorder;
    const platform::gl::ScopedApi scoped(recorder.Table());
    walk.EmitTriangle(a, b, c);
    EXPECT_EQ(3u, recorder.Count("Vertex3fv"));
    EXPECT_TRUE(walk.GetEdgePoints().empty());
}

} // namespace

} // namespace test_render_collector_faces
