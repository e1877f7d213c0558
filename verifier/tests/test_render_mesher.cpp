/*
 * Builds small stocks from box and pocket geometry, meshes them cube by cube and checks the
 * resulting triangles, edge lines, colours and GL calls. A Stock owns the workpiece and maps nail
 * indices to world coordinates, so a test can aim one cube at a chosen spot: inside the material,
 * across the top face or over an edge. The usual path is SetupCell, then MeshCube or MeshCell,
 * then a Flush of the collector, after which the triangles are read or uploaded. Analyse turns a
 * triangle soup into closedness, volume and area vector. The upload tests swap in a recording GL
 * table and share captured bytes through one global pointer.
 */
#include "verifier/render/qvv3OrthoWorkpieceRendererKR.h"
#include "verifier/render/qvvCubeTopologyMesher.h"
#include "verifier/tests/qvvDexelBlockFixtures.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/tests/qvvTestMeshes.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"

#include "foundation/misc/qvException.h"
#include "foundation/misc/qvcadcamException.h"
#include "platform/qvGL.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace test_render_mesher
{

using namespace Verifier;
using qvvtest::P3;

namespace
{

const float kPrecision = 0.25f;
// The two colours differ in green (40 against 250) and alpha (255 against 204), the channels by
// which the edge line test tells the scheme's edge colour from the stock's.
const qvvColor kStockColour(uint8_t(200), uint8_t(40), uint8_t(60), uint8_t(255));
const qvvColor kEdgeColour(uint8_t(10), uint8_t(250), uint8_t(10), uint8_t(204));

// Corners compare by exact float value, which lets them serve as map keys in Analyse and lets
// whole triangle lists be compared with EXPECT_EQ.
typedef std::array<float, 3> Corner;
typedef std::array<Corner, 3> Tri;

// A three-view stock with a solid colour scheme.
class Stock
{
public:
    // The set-up helper fills m_workpiece while m_schemes is being initialised, so m_workpiece
    // must stay declared before m_schemes.
    explicit Stock(const qvvGeometry& geometry)
        : m_schemes(qvvtest::SetUpThreeViewStock(m_workpiece, geometry, kPrecision, kStockColour,
                                                 kEdgeColour))
    {
    }

    const qvVeskanVerifier::FieldCoordinateScaling& Axis(int a) const
    {
        return qvvtest::WorldAxisScaling(m_workpiece, a);
    }
    // Nail n lies at n * step + origin. With a step of 0.25 and an origin of 1.0, for instance,
    // nail 4 is at 2.0.
    float World(int a, uint32_t nail) const
    {
        return static_cast<float>(nail) * Axis(a).m_step + Axis(a).m_origin;
    }
    // The nail index whose world coordinate is the largest not above v.
    uint32_t NailBelow(int a, float v) const
    {
        // Walks up from nail 0 and needs a positive step to end. With step 0.25 and origin 1.0, v
        // = 2.1 stops at nail 4, because nail 5 would be at 2.25. A v below nail 1 gives 0, even
        // if it is below the origin, and the walk does not stop at m_count.
        uint32_t i = 0;
        while (World(a, i + 1) <= v)
            ++i;
        return i;
    }

    // Every cell of size s meshed by one mesher, all triangles collected.
    bool MeshAll(qvvCubeTopologyMesher& mesher, uint32_t s, std::vector<Tri>& triangles)
    {
        // Starts true and turns false for good at the first cell that fails.
        bool ok = true;
        // Cell origins run in steps of s up to the nail count, so the last cell on an axis may
        // reach past the field when s does not divide the count.
        for (uint32_t x = 0; x < uint32_t(Axis(0).m_count); x += s)
            for (uint32_t y = 0; y < uint32_t(Axis(1).m_count); y += s)
                for (uint32_t z = 0; z < uint32_t(Axis(2).m_count); z += s)
                {
                    // The collector is emptied per cell because Collect appends whatever it holds;
                    // without this the triangles of earlier cells would be counted again.
                    mesher.GetCollector().Clear();
                    mesher.SetupCell(x, y, z, s, &m_workpiece, 255);
                    // MeshCell stands on the left of && so that it still runs after an earlier
                    // failure; the other way round, the remaining cells would be skipped.
                    ok = mesher.MeshCell(1) && ok;
                    Collect(mesher, triangles);
                }
        return ok;
    }

    // Appends to the output and leaves the collector's contents in place. Normals and colours are
    // dropped, so comparisons made on the result concern positions and triangle order alone.
    static void Collect(qvvCubeTopologyMesher& mesher, std::vector<Tri>& triangles)
    {
        mesher.GetCollector().Flush();
        for (const qvvTriangleCollector::Triangle& t : mesher.GetCollector().GetTriangles())
        {
            Tri tri;
            for (int k = 0; k < 3; ++k)
                for (int c = 0; c < 3; ++c)
                    tri[k][c] = t.m_corners[k].m_position[c];
            triangles.push_back(tri);
        }
    }

    qvvExtFieldWorkpiece m_workpiece;
    misc::qvAutoPointer<qvvEngineColorSchemes> m_schemes;
};

qvvGeometry BoxGeometry(const P3& lo, const P3& hi)
{
    qvvGeometry geometry;
    geometry.SetBox(lo, hi);
    return geometry;
}

// Box lo..hi less the pocket [p.x0, p.x1] x [p.y0, p.y1] x [floor, hi.z],
// open at the top; outward triangles.
qvvGeometry PocketGeometry(const P3& lo, const P3& hi, const P3& plo, const P3& phi)
{
    // Four rings of four points each, so corner k of ring r has index 4 * r + k. The pocket must
    // lie strictly within the box in x and y, with plo.z between lo.z and hi.z, or the triangles
    // would overlap or turn inside out. phi.z is not read: the pocket always opens at hi.z.
    std::vector<P3> points;
    // Both rings run counter-clockwise seen from above, starting at (min x, min y); the windings
    // below rely on this.
    const float xs[4][2] = {{lo.x, lo.y}, {hi.x, lo.y}, {hi.x, hi.y}, {lo.x, hi.y}};
    const float ps[4][2] = {{plo.x, plo.y}, {phi.x, plo.y}, {phi.x, phi.y}, {plo.x, phi.y}};
    for (int k = 0; k < 4; ++k)
        points.push_back(P3(xs[k][0], xs[k][1], lo.z)); // B 0..3
    for (int k = 0; k < 4; ++k)
        points.push_back(P3(xs[k][0], xs[k][1], hi.z)); // T 4..7
    for (int k = 0; k < 4; ++k)
        points.push_back(P3(ps[k][0], ps[k][1], hi.z)); // I 8..11
    for (int k = 0; k < 4; ++k)
        points.push_back(P3(ps[k][0], ps[k][1], plo.z)); // F 12..15
    // The bottom is wound backwards, 0-2-1, so that it faces down. The pocket floor is wound
    // forwards, because its outward side is up, into the empty pocket.
    std::vector<std::vector<uint32_t>> faces = {{0, 2, 1}, {0, 3, 2}, {12, 13, 14}, {12, 14, 15}};
    for (uint32_t k = 0; k < 4; ++k)
    {
        // Wraps round, so that side 3 joins corner 3 to corner 0. Each side adds two triangles for
        // the outer wall, two for the rim between the outer and the pocket outline, and two for
        // the pocket wall, which faces into the pocket. With the four above that makes 28.
        const uint32_t n = (k + 1) % 4;
        faces.push_back({k, n, 4 + n});
        faces.push_back({k, 4 + n, 4 + k});
        faces.push_back({4 + k, 4 + n, 8 + n});
        faces.push_back({4 + k, 8 + n, 8 + k});
        faces.push_back({8 + k, 8 + n, 12 + n});
        faces.push_back({8 + k, 12 + n, 12 + k});
    }
    qvvGeometry geometry;
    geometry.SetMesh(qvvtest::MakeMesh(points, faces));
    return geometry;
}

// The exact-position weld: every undirected edge used twice, once in each
// direction. Also the divergence volume and the summed area vector.
struct Surface
{
    bool closed = false;
    // Counts directed edges: an edge with no partner adds one, and an edge used twice in both
    // directions adds two.
    size_t badEdges = 0;
    // Signed: positive when the triangles of a closed surface face outwards.
    long double volume = 0;
    long double area[3] = {0, 0, 0};
};

Surface Analyse(const std::vector<Tri>& triangles)
{
    // Corners are welded without any tolerance. Two positions that differ in the last bit get
    // different ids, and the seam between them shows up as bad edges.
    std::map<Corner, uint32_t> ids;
    std::map<std::pair<uint32_t, uint32_t>, int> directed;
    Surface s;
    for (const Tri& t : triangles)
    {
        uint32_t v[3];
        // emplace leaves a known corner alone and returns its old id; a new corner gets the
        // current map size, so ids run 0, 1, 2 and so on.
        for (int k = 0; k < 3; ++k)
            v[k] = ids.emplace(t[k], uint32_t(ids.size())).first->second;
        // Stores the edges in winding order, so that two neighbours with consistent orientation
        // use a shared edge once as (a, b) and once as (b, a).
        for (int k = 0; k < 3; ++k)
            ++directed[std::make_pair(v[k], v[(k + 1) % 3])];
        long double p[3][3];
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c)
                p[k][c] = t[k][c];
        const long double cx = p[1][1] * p[2][2] - p[1][2] * p[2][1];
        const long double cy = p[1][2] * p[2][0] - p[1][0] * p[2][2];
        const long double cz = p[1][0] * p[2][1] - p[1][1] * p[2][0];
        // Signed volume of the tetrahedron between the coordinate origin and the triangle. The
        // corners (1,0,0), (0,1,0), (0,0,1) give 1/6. The sum is independent of the origin only if
        // the area vectors cancel.
        s.volume += (p[0][0] * cx + p[0][1] * cy + p[0][2] * cz) / 6;
        long double e1[3], e2[3];
        for (int c = 0; c < 3; ++c)
        {
            e1[c] = p[1][c] - p[0][c];
            e2[c] = p[2][c] - p[0][c];
        }
        // Half the cross product of two sides is the triangle's area times its normal. Over a
        // closed surface these sum to zero, so a hole leaves a remainder unless its own area
        // vector is zero.
        s.area[0] += (e1[1] * e2[2] - e1[2] * e2[1]) / 2;
        s.area[1] += (e1[2] * e2[0] - e1[0] * e2[2]) / 2;
        s.area[2] += (e1[0] * e2[1] - e1[1] * e2[0]) / 2;
    }
    for (const auto& e : directed)
    {
        const auto back = directed.find(std::make_pair(e.first.second, e.first.first));
        if (e.second != 1 || back == directed.end() || back->second != 1)
            ++s.badEdges;
    }
    // An empty list has no bad edges, so it is ruled out explicitly; otherwise a mesher that
    // produced nothing would pass as closed.
    s.closed = !triangles.empty() && s.badEdges == 0;
    return s;
}

// Inserts boundary elements into the XYZ nail (i, j) at world heights.
void InsertIntoNail(Stock& stock, int i, int j, const std::vector<float>& worldHeights)
{
    // The nails of this view run along z and are addressed by their x and y nail indices.
    qvvListSurface& view = stock.m_workpiece.GetView(qvvExtFieldWorkpiece::VIEW_XYZ);
    qvvSurfaceElementList* nail = view.GetNailForWrite(i, j);
    // A fatal assertion in a helper leaves only the helper; the calling test goes on.
    ASSERT_NE(nullptr, nail);
    for (float h : worldHeights)
    {
        // Elements hold their height relative to the view's origin, hence the subtraction. The
        // normal points straight up.
        const qvvSurfaceElement element(h - view.GetOrigin()[2], 0.0f, 0.0f, 1.0f, 0);
        auto at = nail->begin();
        // Finds the first element that is not lower, which keeps the list ascending by height. An
        // element of equal height goes in front of the one already there.
        while (at != nail->end() && at->m_height < element.m_height)
            ++at;
        nail->insert(at, element);
    }
}

// The box measures 2.5 x 2.1 x 1.6, a volume of 8.4. The point (2, 2, 2), from which many tests
// pick their cube, lies well inside it.
const P3 kBoxLo(1.1f, 1.2f, 1.3f);
const P3 kBoxHi(3.6f, 3.3f, 2.9f);

TEST(RenderMesher, ACellOutsideTheFieldSucceedsWithoutMeshing)
{
    Stock stock(BoxGeometry(kBoxLo, kBoxHi));
    qvvCubeTopologyMesher mesher;
    // Valid indices end at count - 1, so this is the first cell origin outside the field. The cell
    // is marked invalid but still keeps its alpha, and meshing it counts as success.
    const uint32_t nx = uint32_t(stock.Axis(0).m_count);
    mesher.SetupCell(nx, 0, 0, 4, &stock.m_workpiece, 77);
    EXPECT_FALSE(mesher.IsCellValid());
    EXPECT_EQ(77, mesher.GetCellAlpha());
    EXPECT_TRUE(mesher.MeshCell(1));
    EXPECT_EQ(0u, mesher.GetCollector().GetTriangleCount());
}

TEST(RenderMesher, ACubeWithoutBoundariesMeshesToNothing)
{
    Stock stock(BoxGeometry(kBoxLo, kBoxHi));
    qvvCubeTopologyMesher mesher;
    // A cube inside the material: no nail ends in it.
    const uint32_t x = stock.NailBelow(0, 2.0f), y = stock.NailBelow(1, 2.0f),
                   z = stock.NailBelow(2, 2.0f);
    mesher.SetupCell(x, y, z, 1, &stock.m_workpiece, 255);
    // No crossing at all is a valid result, so the cube returns true with no triangles. Compare
    // the next test, where a single crossing makes it fail.
    EXPECT_EQ(0, mesher.CollectEdgeVertices(x, y, z, 1));
    EXPECT_TRUE(mesher.MeshCube(x, y, z, 1, false));
    EXPECT_EQ(0u, mesher.GetCollector().GetTriangleCount());
}

TEST(RenderMesher, OneBoundaryPointInACubeFails)
{
    Stock stock(BoxGeometry(kBoxLo, kBoxHi));
    const uint32_t x = stock.NailBelow(0, 2.0f), y = stock.NailBelow(1, 2.0f),
                   z = stock.NailBelow(2, 2.0f);
    // One stray boundary on the cube's edge at (x, y), inside the material.
    const float h = 0.5f * (stock.World(2, z) + stock.World(2, z + 1));
    // The height is the middle of the cube's z range, so the stray point falls on that cube's edge
    // and not on a neighbour above or below.
    InsertIntoNail(stock, int(x), int(y), {h});
    qvvCubeTopologyMesher mesher;
    mesher.SetupCell(x, y, z, 1, &stock.m_workpiece, 255);
    EXPECT_EQ(1, mesher.CollectEdgeVertices(x, y, z, 1));
    EXPECT_EQ(1u, mesher.GetEdgeLists()[0].size()) << "edge 0 runs along z at (min x, min y)";
    for (size_t k = 1; k < 12; ++k)
        EXPECT_TRUE(mesher.GetEdgeLists()[k].empty()) << k;
    // One crossing cannot be joined to another to bound a face; the cube answers with false rather
    // than an exception.
    EXPECT_FALSE(mesher.MeshCube(x, y, z, 1, false));
    // The whole cell fails with it: a flat cell meets it on its own edge, a
    // cell halved down to single cells in the cube above.
    for (bool noRefinement : {false, true})
    {
        SCOPED_TRACE(noRefinement);
        mesher.SetNoRefinementTest(noRefinement);
        // SetupCell comes after Clear in each round, so that both refinement modes start from the
        // same state.
        mesher.GetCollector().Clear();
        mesher.SetupCell(x, y, z, 4, &stock.m_workpiece, 255);
        EXPECT_FALSE(mesher.MeshCell(1));
    }
}

TEST(RenderMesher, TwoBoundariesWithinATenthOnOneEdgeCancel)
{
    struct Case
    {
        float gap;
        int count;
    };
    // The gaps bracket the limit in world units: at 0.099 the pair vanishes and 0 vertices remain,
    // at 0.101 both are kept. A gap of 0 covers two boundaries at the same height.
    const Case cases[] = {{0.0f, 0}, {0.05f, 0}, {0.099f, 0}, {0.101f, 2}, {0.2f, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("gap " + std::to_string(c.gap));
        // A new stock per case, because inserted elements stay in the nail. The top is raised from
        // 2.9 to 4.9 to leave room for a cube of 4 cells above z = 2.
        Stock stock(BoxGeometry(kBoxLo, P3(3.6f, 3.3f, 4.9f)));
        // A cube of 4 cells inside the material, the pair on its edge 0.
        const uint32_t x = stock.NailBelow(0, 2.0f), y = stock.NailBelow(1, 2.0f),
                       z = stock.NailBelow(2, 2.0f);
        const float h = stock.World(2, z) + 0.3f;
        InsertIntoNail(stock, int(x), int(y), {h, h + c.gap});
        qvvCubeTopologyMesher mesher;
        mesher.SetupCell(x, y, z, 4, &stock.m_workpiece, 255);
        EXPECT_EQ(c.count, mesher.CollectEdgeVertices(x, y, z, 4));
        EXPECT_EQ(size_t(c.count), mesher.GetEdgeLists()[0].size());
        if (c.count == 0)
        {
            // With the pair gone the cube counts as having no boundary, so meshing succeeds
            // instead of failing.
            EXPECT_TRUE(mesher.MeshCube(x, y, z, 4, true));
        }
    }
}

TEST(RenderMesher, EdgeVerticesCarryTheBoundaryData)
{
    Stock stock(BoxGeometry(kBoxLo, kBoxHi));
    qvvCubeTopologyMesher mesher;
    // The cube across the top face at the corner (x, y) nail.
    const uint32_t x = stock.NailBelow(0, 2.0f), y = stock.NailBelow(1, 2.0f),
                   z = stock.NailBelow(2, kBoxHi.z);
    mesher.SetupCell(x, y, z, 1, &stock.m_workpiece, 255);
    // The flat top cuts the four edges along z once each and no edge along x or y, which gives
    // exactly 4 vertices.
    ASSERT_EQ(4, mesher.CollectEdgeVertices(x, y, z, 1));
    for (size_t k = 0; k < 4; ++k)
    {
        SCOPED_TRACE(k);
        ASSERT_EQ(1u, mesher.GetEdgeLists()[k].size());
        const Korbel::EdgeVertex& v = mesher.GetEdgeLists()[k].front();
        EXPECT_EQ(k, v.m_edge);
        // Edge k of the z family: (y, x) = (min, min), (min, max), (max, max), (max, min).
        const bool xMax = k == 1 || k == 2;
        const bool yMax = k >= 2;
        // x and y follow from the nail index by the same formula as World, so they must match
        // exactly. The height has been stored relative to an origin and is compared with a
        // tolerance.
        EXPECT_EQ(stock.World(0, x + (xMax ? 1 : 0)), v.m_position[0]);
        EXPECT_EQ(stock.World(1, y + (yMax ? 1 : 0)), v.m_position[1]);
        EXPECT_NEAR(kBoxHi.z, v.m_position[2], 1e-5);
        EXPECT_NEAR(1.0f, v.m_normal[2], 1e-6);
        EXPECT_EQ(0, v.m_inside) << "the top is an exit";
        EXPECT_EQ(kStockColour.GetRedByte(), v.m_color[0]);
    }
}

TEST(RenderMesher, TheDisplayClipSkipsCubesNotWhollyInside)
{
    Stock stock(BoxGeometry(kBoxLo, kBoxHi));
    const uint32_t x = stock.NailBelow(0, 2.0f), y = stock.NailBelow(1, 2.0f),
                   z = stock.NailBelow(2, kBoxHi.z);
    const float cubeMinX = stock.World(0, x);
    const float cubeMaxX = stock.World(0, x + 1);
    struct Case
    {
        const char* name;
        std::string ini;
        size_t triangles;
    };
    // The margin of 0.01 is far larger than the rounding of to_string, which writes six decimals,
    // so the limits stay outside the cube.
    const std::string lo = std::to_string(cubeMinX - 0.01f);
    const std::string hi = std::to_string(cubeMaxX + 0.01f);
    const std::string mid = std::to_string(0.5f * (cubeMinX + cubeMaxX));
    // The first case sets a limit that would cut the cube but leaves the clip off, which shows
    // that the limit alone has no effect. The 2 triangles are the one quad of the top face.
    const Case cases[] = {
        {"clip off", "[DebugEngine]\nClipDisplay=0\nDisplayMaxX=" + mid + "\n", 2},
        {"inside", "[DebugEngine]\nClipDisplay=1\nDisplayMinX=" + lo + "\nDisplayMaxX=" + hi + "\n",
         2},
        {"cut at the maximum", "[DebugEngine]\nClipDisplay=1\nDisplayMaxX=" + mid + "\n", 0},
        {"cut at the minimum", "[DebugEngine]\nClipDisplay=1\nDisplayMinX=" + mid + "\n", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The settings are in force before the mesher is constructed and, being declared first,
        // outlast it in each round.
        qvvtest::ScopedDebugSettings settings(c.ini);
        qvvCubeTopologyMesher mesher;
        mesher.SetupCell(x, y, z, 1, &stock.m_workpiece, 255);
        // A cube skipped by the clip still reports success; only the triangle count tells it from
        // a meshed one.
        EXPECT_TRUE(mesher.MeshCube(x, y, z, 1, false));
        mesher.GetCollector().Flush();
        EXPECT_EQ(c.triangles, mesher.GetCollector().GetTriangleCount());
    }
}

TEST(RenderMesher, AZeroNormalThrows2189)
{
    Stock stock(BoxGeometry(kBoxLo, kBoxHi));
    const uint32_t x = stock.NailBelow(0, 2.0f), y = stock.NailBelow(1, 2.0f),
                   z = stock.NailBelow(2, kBoxHi.z);
    qvvSurfaceElementList* nail =
        stock.m_workpiece.GetView(qvvExtFieldWorkpiece::VIEW_XYZ).GetNailForWrite(int(x), int(y));
    ASSERT_NE(nullptr, nail);
    // back() is the highest boundary of the nail, here the top face, which the cube below meets on
    // its edge 0.
    nail->back().m_data.m_normalX = 0.0f;
    nail->back().m_data.m_normalY = 0.0f;
    nail->back().m_data.m_normalZ = 0.0f;
    qvvCubeTopologyMesher mesher;
    mesher.SetupCell(x, y, z, 1, &stock.m_workpiece, 255);
    try
    {
        mesher.CollectEdgeVertices(x, y, z, 1);
        // FAIL records the error and returns, so it is not caught below. An exception of another
        // type would also fail the test.
        FAIL() << "no exception";
    }
    catch (const qvcadcamException& e)
    {
        EXPECT_EQ(2189u, e.GetErrorCode());
    }
}

TEST(RenderMesher, RefinementFollowsPlaneNormalsAndColour)
{
    Stock stock(BoxGeometry(kBoxLo, kBoxHi));
    qvvCubeTopologyMesher mesher;
    // A cube of 2 cells on the flat top, away from the box edges: flat.
    const uint32_t x = stock.NailBelow(0, 2.0f), y = stock.NailBelow(1, 2.0f),
                   z = stock.NailBelow(2, kBoxHi.z) - 1;
    mesher.SetupCell(x, y, z, 2, &stock.m_workpiece, 255);
    // The boundaries share one plane, one normal and one colour, so nothing calls for smaller
    // cubes.
    EXPECT_FALSE(mesher.NeedsRefinement(x, y, z, 2));
    // A cube over the top edge at x max: two planes.
    const uint32_t xe = stock.NailBelow(0, kBoxHi.x) - 1;
    mesher.SetupCell(xe, y, z, 2, &stock.m_workpiece, 255);
    EXPECT_TRUE(mesher.NeedsRefinement(xe, y, z, 2));
    // One top boundary of another colour makes the flat cube refine.
    qvvSurfaceElementList* nail = stock.m_workpiece.GetView(qvvExtFieldWorkpiece::VIEW_XYZ)
                                      .GetNailForWrite(int(x + 1), int(y));
    ASSERT_NE(nullptr, nail);
    // Chunk colouring: the labelled boundary gets the scale's colour, the
    // others keep the base colour.
    nail->back().m_data.m_marker = 1.0f;
    stock.m_schemes->GetScale(qvvVertexDataVisualizer::CHUNK_SCALE).Add(0.0f, 0.0f, 0.0f, 1.0f);
    stock.m_schemes->GetScale(qvvVertexDataVisualizer::CHUNK_SCALE).Add(1.0f, 0.0f, 1.0f, 0.0f);
    stock.m_schemes->SetScheme(qvvVertexDataVisualizer::kChunkScheme);
    // The mesher was last set up for the cube at xe, so it is set up again here, now with the new
    // marker and scheme.
    mesher.SetupCell(x, y, z, 2, &stock.m_workpiece, 255);
    std::vector<qvvColor> colours;
    for (const auto& n : mesher.GetViewGrid(0).m_nails)
        for (const qvvBlockBoundaryPoint& p : n)
            if (std::find(colours.begin(), colours.end(), p.m_color) == colours.end())
                colours.push_back(p.m_color);
    // Confirms that two colours really reached the grid. Plane and normals are unchanged, so the
    // refinement expected next can be put down to colour.
    ASSERT_EQ(2u, colours.size());
    EXPECT_TRUE(mesher.NeedsRefinement(x, y, z, 2));
}

struct ClosedCase
{
    // Becomes the suffix of the test name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    bool noRefinement;
    // Edge length of a cell in nail steps. The values 5 and 6 cover sizes that cannot be halved
    // evenly down to 1.
    uint32_t cellSize;
};

class RenderMesherBox : public ::testing::TestWithParam<ClosedCase>
{
};

TEST_P(RenderMesherBox, TheBoxStockMeshesClosedWithTheBoxVolume)
{
    const ClosedCase c = GetParam();
    Stock stock(BoxGeometry(kBoxLo, kBoxHi));
    qvvCubeTopologyMesher mesher;
    mesher.SetNoRefinementTest(c.noRefinement);
    std::vector<Tri> triangles;
    EXPECT_TRUE(stock.MeshAll(mesher, c.cellSize, triangles));
    const Surface s = Analyse(triangles);
    // Cubes of one size share every edge; refined cubes of different sizes
    // meet in T-junctions, so there the surface is proved closed by its zero
    // area vector and a volume that does not depend on the reference point.
    if (c.noRefinement)
    {
        EXPECT_TRUE(s.closed) << s.badEdges << " edges not used twice in opposite directions";
    }
    // 2.5 * 2.1 * 1.6 = 8.4, so the tolerance below is about 0.00084.
    const double volume = (kBoxHi.x - kBoxLo.x) * (kBoxHi.y - kBoxLo.y) * (kBoxHi.z - kBoxLo.z);
    EXPECT_NEAR(volume, double(s.volume), 1e-4 * volume);
    for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(0.0, double(s.area[a]), 1e-4) << a;
    // Moving a surface by d changes the computed volume by d · A / 3, where A is the summed area
    // vector. A gap of area 0.03 facing x would shift it by 64 * 0.03 / 3 = 0.64, far beyond the
    // tolerance.
    std::vector<Tri> shifted = triangles;
    for (Tri& t : shifted)
        for (Corner& p : t)
        {
            p[0] += 64.0f;
            p[1] -= 32.0f;
            p[2] += 16.0f;
        }
    EXPECT_NEAR(double(s.volume), double(Analyse(shifted).volume), 1e-4 * volume);
    if (!c.noRefinement)
    {
        // The flat faces come in cubes larger than one cell.
        std::vector<Tri> single;
        qvvCubeTopologyMesher fine;
        fine.SetNoRefinementTest(true);
        // Meshes the same stock with the same cell size but without refinement, as the upper
        // count. Having strictly fewer triangles proves that some larger cubes were kept whole.
        stock.MeshAll(fine, c.cellSize, single);
        EXPECT_LT(triangles.size(), single.size());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cells, RenderMesherBox,
    ::testing::Values(ClosedCase{"single_cubes_4", true, 4}, ClosedCase{"single_cubes_5", true, 5},
                      ClosedCase{"refined_4", false, 4}, ClosedCase{"refined_8", false, 8},
                      ClosedCase{"refined_odd_6", false, 6}),
    [](const ::testing::TestParamInfo<ClosedCase>& info) { return std::string(info.param.name); });

TEST(RenderMesher, APocketedBlockMeshesClosedWithItsVolume)
{
    const P3 lo(1.1f, 1.2f, 1.3f), hi(4.6f, 4.3f, 3.9f);
    const P3 plo(2.05f, 2.15f, 2.45f), phi(3.7f, 3.35f, 3.9f);
    Stock stock(PocketGeometry(lo, hi, plo, phi));
    qvvCubeTopologyMesher mesher;
    mesher.SetNoRefinementTest(true);
    std::vector<Tri> triangles;
    EXPECT_TRUE(stock.MeshAll(mesher, 4, triangles));
    const Surface s = Analyse(triangles);
    EXPECT_TRUE(s.closed) << s.badEdges << " edges not used twice in opposite directions";
    // 3.5 * 3.1 * 2.6 = 28.21 for the block less 1.65 * 1.2 * 1.45 = 2.871 for the pocket gives
    // 25.339. The tolerance of 2e-3 allows about 0.05.
    const double volume = double(hi.x - lo.x) * (hi.y - lo.y) * (hi.z - lo.z) -
                          double(phi.x - plo.x) * (phi.y - plo.y) * (phi.z - plo.z);
    EXPECT_NEAR(volume, double(s.volume), 2e-3 * volume);
}

TEST(RenderMesher, ACachedCycleConfigurationUsesTheCurrentCube)
{
    Stock stock(BoxGeometry(kBoxLo, kBoxHi));
    const uint32_t x = stock.NailBelow(0, 2.0f), y = stock.NailBelow(1, 2.0f),
                   z = stock.NailBelow(2, kBoxHi.z);
    // Two flat top cubes have the same key; the second one comes from the
    // cache on the warm mesher and from buildCycles on the cold one.
    qvvCubeTopologyMesher warm;
    warm.SetupCell(x, y, z, 1, &stock.m_workpiece, 255);
    ASSERT_TRUE(warm.MeshCube(x, y, z, 1, false));
    EXPECT_EQ(1u, warm.GetCycleCacheSize());
    // Drops the first cube's triangles, so that the comparison below sees those of the second cube
    // alone.
    warm.GetCollector().Clear();
    warm.SetupCell(x + 1, y, z, 1, &stock.m_workpiece, 255);
    ASSERT_TRUE(warm.MeshCube(x + 1, y, z, 1, false));
    // The size stays at 1, so the second cube had the same key and added no entry.
    EXPECT_EQ(1u, warm.GetCycleCacheSize());
    qvvCubeTopologyMesher cold;
    cold.SetupCell(x + 1, y, z, 1, &stock.m_workpiece, 255);
    ASSERT_TRUE(cold.MeshCube(x + 1, y, z, 1, false));
    std::vector<Tri> a, b;
    Stock::Collect(warm, a);
    Stock::Collect(cold, b);
    ASSERT_EQ(2u, a.size());
    // Exact equality, including the order of triangles and corners, between the cached and the
    // freshly built result.
    EXPECT_EQ(b, a);
    // The first cube begins one nail lower in x. Vertices kept in the cache entry from that cube
    // would lie at World(0, x) and be caught here.
    for (const Tri& t : a)
        for (const Corner& p : t)
            EXPECT_GE(p[0], stock.World(0, x + 1)) << "a corner of the first cube";
}

TEST(RenderMesher, CellAlphaReachesEveryCorner)
{
    Stock stock(BoxGeometry(kBoxLo, kBoxHi));
    qvvCubeTopologyMesher mesher;
    std::vector<Tri> unused;
    mesher.SetupCell(0, 0, 0, 8, &stock.m_workpiece, 99);
    ASSERT_TRUE(mesher.MeshCell(1));
    mesher.GetCollector().Flush();
    // Without this the loop below could pass on an empty list. The alpha of 99 differs from the
    // stock colour's 255, so it must come from SetupCell.
    ASSERT_GT(mesher.GetCollector().GetTriangleCount(), 0u);
    for (const qvvTriangleCollector::Triangle& t : mesher.GetCollector().GetTriangles())
        for (const Korbel::EdgeVertex& v : t.m_corners)
            EXPECT_EQ(99, v.m_color[3]);
}

// Buffer uploads: what reaches the named buffers.
struct Upload
{
    GLenum target;
    // A copy, since the pointer handed to the GL call need not stay valid after it returns.
    std::vector<uint8_t> bytes;
};
// A GL entry point is a plain function without a user pointer, so the capture finds its target
// here. It is set during the life of one RenderMesherUpload, so two must not exist at once.
std::vector<Upload>* g_uploads = nullptr;
void CaptureBufferData(GLenum target, GLsizeiptrARB size, const void* data, GLenum usage)
{
    (void)usage;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    g_uploads->push_back(Upload{target, std::vector<uint8_t>(p, p + size)});
}

class RenderMesherUpload : public ::testing::Test
{
protected:
    RenderMesherUpload() : m_stock(BoxGeometry(kBoxLo, kBoxHi))
    {
        g_uploads = &m_uploads;
        // Takes the place of the recorder's own entry, so buffer contents land in m_uploads while
        // other calls are still logged by the recorder.
        m_recorder.Table().BufferDataARB = CaptureBufferData;
        m_scoped.reset(new platform::gl::ScopedApi(m_recorder.Table()));
    }
    ~RenderMesherUpload() override
    {
        // The GL table is taken down before the pointer is cleared; in the reverse order a late
        // upload would write through null.
        m_scoped.reset();
        g_uploads = nullptr;
    }
    // The cube over the top edge at x max: sharp features and lines.
    void MeshEdgeCube()
    {
        const uint32_t x = m_stock.NailBelow(0, kBoxHi.x), y = m_stock.NailBelow(1, 2.0f),
                       z = m_stock.NailBelow(2, kBoxHi.z);
        m_mesher.SetupCell(x, y, z, 1, &m_stock.m_workpiece, 255);
        ASSERT_TRUE(m_mesher.MeshCube(x, y, z, 1, false));
    }

    Stock m_stock;
    qvvCubeTopologyMesher m_mesher;
    std::vector<Upload> m_uploads;
    // Declared before m_scoped, which is built from its table and must go first.
    platform::gl::GLRecorder m_recorder;
    std::unique_ptr<platform::gl::ScopedApi> m_scoped;
};

TEST_F(RenderMesherUpload, TrianglesGoToTheGeneratedNamesOfTheCell)
{
    MeshEdgeCube();
    m_mesher.GetCollector().Flush();
    const size_t t = m_mesher.GetCollector().GetTriangleCount();
    ASSERT_GT(t, 0u);
    // Generated names, deliberately not 1 .. 4N.
    const int32_t n = 3;
    std::vector<int32_t> names;
    for (int32_t i = 0; i < 4 * n; ++i)
        names.push_back(100 + 7 * i);
    uint32_t count = 0;
    // The names form runs of n, one name per cell. For cell 1 of 3 the vertex buffer is names[1] =
    // 107 and the index buffer names[3 + 1] = 128. Afterwards both targets are bound back to 0.
    m_mesher.UploadTriangles(names, 1, n, count);
    EXPECT_EQ(3 * t, count);
    const std::vector<std::string> expected = {
        "BindBufferARB(34962, 107)", "BindBufferARB(34963, 128)", "BindBufferARB(34962, 0)",
        "BindBufferARB(34963, 0)"};
    std::vector<std::string> binds;
    for (const std::string& call : m_recorder.Calls())
        if (call.rfind("BindBufferARB", 0) == 0)
            binds.push_back(call);
    EXPECT_EQ(expected, binds);
    ASSERT_EQ(2u, m_uploads.size());
    EXPECT_EQ(GLenum(GL_ARRAY_BUFFER_ARB), m_uploads[0].target);
    // A vertex takes 28 bytes: three floats of position, three of normal and four colour bytes. An
    // index takes 4.
    ASSERT_EQ(3 * t * 28, m_uploads[0].bytes.size());
    ASSERT_EQ(3 * t * 4, m_uploads[1].bytes.size());
    std::vector<uint32_t> indices(3 * t);
    std::memcpy(indices.data(), m_uploads[1].bytes.data(), m_uploads[1].bytes.size());
    const std::vector<qvvTriangleCollector::Triangle>& triangles =
        m_mesher.GetCollector().GetTriangles();
    // Vertices are not shared, so the indices simply count up. Index 7, for example, is corner 1
    // of triangle 2 and starts at byte 196.
    for (uint32_t i = 0; i < 3 * t; ++i)
    {
        EXPECT_EQ(i, indices[i]);
        float v[7];
        std::memcpy(v, m_uploads[0].bytes.data() + 28 * i, 24);
        const Korbel::EdgeVertex& corner = triangles[i / 3].m_corners[i % 3];
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_EQ(corner.m_position[c], v[c]);
            EXPECT_EQ(corner.m_normal[c], v[3 + c]);
        }
        EXPECT_EQ(0,
                  std::memcmp(m_uploads[0].bytes.data() + 28 * i + 24, corner.m_color.data(), 4));
    }
}

TEST_F(RenderMesherUpload, NothingIsBoundWithoutTrianglesOrEntryPoints)
{
    std::vector<int32_t> names(8, 5);
    // A value other than 0, so the test can see that the upload resets the count even when it does
    // nothing.
    uint32_t count = 77;
    m_mesher.UploadTriangles(names, 0, 2, count);
    EXPECT_EQ(0u, count);
    MeshEdgeCube();
    m_recorder.Table().BindBufferARB = nullptr;
    // Installed on top of the fixture's table and removed at the end of the test body, before the
    // fixture tears down its own.
    platform::gl::ScopedApi without(m_recorder.Table());
    count = 77;
    m_mesher.UploadTriangles(names, 0, 2, count);
    EXPECT_EQ(0u, count);
    EXPECT_EQ(0u, m_recorder.Count("BufferDataARB"));
    EXPECT_TRUE(m_uploads.empty());
}

TEST_F(RenderMesherUpload, EdgeLinesInTheSchemeColourNearerEndFirst)
{
    MeshEdgeCube();
    m_mesher.GetCollector().Flush();
    const std::vector<qvvTriangleCollector::Line> lines = m_mesher.GetCollector().GetLines();
    ASSERT_FALSE(lines.empty());
    std::vector<int32_t> names = {1, 2, 3, 4, 5, 6, 7, 8};
    uint32_t count = 0;
    // Lines use the third and fourth runs of names: for cell 0 of 2 these are names[4] = 5 for
    // vertices and names[6] = 7 for indices.
    m_mesher.UploadEdgeLines(names, 0, 2, count);
    EXPECT_EQ(2 * lines.size(), count);
    EXPECT_EQ(1u, m_recorder.Count("BindBufferARB(34962, 5)"));
    EXPECT_EQ(1u, m_recorder.Count("BindBufferARB(34963, 7)"));
    ASSERT_EQ(2u, m_uploads.size());
    // A line vertex is 16 bytes, three floats and four colour bytes, so line s starts at byte 32 *
    // s.
    ASSERT_EQ(2 * lines.size() * 16, m_uploads[0].bytes.size());
    // The reference point for the order of the two ends: the end with the smaller squared distance
    // to it must come first, and equal distances are accepted.
    const long double r[3] = {123.12310028076172L, 432.8876953125L, 1232.3740234375L};
    for (size_t s = 0; s < lines.size(); ++s)
    {
        float p[2][3];
        std::memcpy(p[0], m_uploads[0].bytes.data() + 32 * s, 12);
        std::memcpy(p[1], m_uploads[0].bytes.data() + 32 * s + 16, 12);
        long double d[2] = {0, 0};
        for (int e = 0; e < 2; ++e)
            for (int c = 0; c < 3; ++c)
                d[e] += (p[e][c] - r[c]) * (p[e][c] - r[c]);
        EXPECT_LE(d[0], d[1]);
        const uint8_t* colour = m_uploads[0].bytes.data() + 32 * s + 12;
        EXPECT_EQ(kEdgeColour.GetGreenByte(), colour[1]);
        EXPECT_EQ(kEdgeColour.GetAlphaByte(), colour[3]);
    }
    // Without a colour-scheme set there is no edge colour.
    m_stock.m_workpiece.SetColorSchemes(misc::qvAutoPointer<qvvEngineColorSchemes>());
    try
    {
        m_mesher.DrawEdgeLines();
        FAIL() << "no exception";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ("Accessing QV_NULL pointer", e.GetErrorMessage());
    }
}

TEST_F(RenderMesherUpload, ImmediateEdgeLinesAreUnlitAndStencilNeutral)
{
    MeshEdgeCube();
    m_mesher.GetCollector().Flush();
    const size_t lines = m_mesher.GetCollector().GetLines().size();
    ASSERT_GT(lines, 0u);
    // Forgets the calls made so far, so the counts below belong to DrawEdgeLines alone.
    m_recorder.Clear();
    m_mesher.DrawEdgeLines();
    EXPECT_EQ(1u, m_recorder.Count("PushAttrib"));
    EXPECT_EQ(1u, m_recorder.Count("PopAttrib"));
    EXPECT_EQ(1u, m_recorder.Count("Disable(2896)")) << "lighting off";
    EXPECT_EQ(1u, m_recorder.Count("Enable(2896)")) << "and on again";
    // The three arguments are GL_KEEP, so drawing the lines leaves the stencil buffer as it was.
    EXPECT_EQ(1u, m_recorder.Count("StencilOp(7680, 7680, 7680)"));
    EXPECT_EQ(2 * lines, m_recorder.Count("Vertex3fv"));
    // The lines go out in a single GL_LINES batch, with two vertices for each.
    EXPECT_EQ(1u, m_recorder.Count("Begin(1)"));
    EXPECT_EQ(1u, m_recorder.Count("End"));
}

TEST(RenderRendererKR, DrawsNothingItself)
{
    Stock stock(BoxGeometry(kBoxLo, kBoxHi));
    qvv3OrthoWorkpieceRendererKR renderer;
    platform::gl::GLRecorder recorder;
    platform::gl::ScopedApi scoped(recorder.Table());
    const float origin[3] = {0, 0, 0}, scale[3] = {1, 1, 1};
    EXPECT_FALSE(renderer.NeedsBottomCap());
    // The four draw entry points are called in turn against a recording table; a single GL call
    // from one of them would show up in the list.
    renderer.DrawAll(stock.m_workpiece, origin, scale);
    renderer.DrawBottomCap(stock.m_workpiece, origin, scale);
    renderer.DrawBlock(stock.m_workpiece, origin, scale, 0, 3, 0, 3);
    renderer.DrawUntouchedBlock(stock.m_workpiece, origin, scale, 0, 3, 0, 3);
    EXPECT_TRUE(recorder.Calls().empty());
}

} // namespace

} // namespace test_render_mesher
