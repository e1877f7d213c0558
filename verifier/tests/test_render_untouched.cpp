/*
 * Checks how stock cells that no tool has touched are drawn and exported. An `UntouchedStock` sets
 * up a box workpiece with a render manager on it and walks the field in cells of `kS` nails. The
 * export tests gather the manager's triangles for those cells, weld them into a mesh and test that
 * it is closed and has the right volume. The drawing tests send a cell's GL calls to a recorder
 * and count them, or render the whole stock offscreen and count pixels. Two last tests feed the
 * weld functions by hand with non-finite, shared and degenerate corners.
 */
#include "verifier/render/qvvExtFieldRenderManager.h"
#include "verifier/tests/qvvDexelBlockFixtures.h"
#include "verifier/tests/qvvGLTestContext.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/tests/qvvTestMeshes.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"

#include "foundation/geometry/qvMeshBuild.h"
#include "foundation/geometry/qvTMesh.h"
#include "foundation/misc/qvException.h"
#include "foundation/tests/test_error_helpers.h"
#include "platform/qvGL.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace test_render_untouched
{

using namespace Verifier;
using qvvtest::P3;

namespace
{

typedef qvvExtFieldRenderManager::CornerTriangle CornerTriangle;

// Edge length of a cell in nails. Cell limits are multiples of it, so block b covers the nail
// indices 4b to 4b + 4.
const int32_t kS = 4;
const float kPrecision = 0.25f;
// The two colours differ in red and green and neither is the black of the cleared background, so a
// pixel or a recorded colour call can be matched to one of them.
const qvvColor kStockColour(uint8_t(200), uint8_t(40), uint8_t(60), uint8_t(255));
const qvvColor kEdgeColour(uint8_t(10), uint8_t(250), uint8_t(10), uint8_t(255));

// A three-view box stock with a solid colour scheme; every cell untouched.
class UntouchedStock
{
public:
    // The manager receives the address of `m_workpiece` before the body has given that workpiece
    // any stock. The body fills the same object in place, so it must not be replaced by another
    // one.
    explicit UntouchedStock(const P3& lo = P3(1, 2, 3), const P3& hi = P3(9, 8, 6))
        : m_lo(lo), m_hi(hi), m_manager(&m_workpiece)
    {
        qvvGeometry geometry;
        geometry.SetBox(lo, hi);
        m_schemes = qvvtest::SetUpThreeViewStock(m_workpiece, geometry, kPrecision, kStockColour,
                                                 kEdgeColour);
    }

    const qvVeskanVerifier::FieldCoordinateScaling& Axis(int a) const
    {
        return qvvtest::WorldAxisScaling(m_workpiece, a);
    }
    // Rounds up, so that a partly filled last block is still visited. With 33 nails this is (33 +
    // 3) / 4 = 9 blocks, the last one running from nail 32 to 36, past the end of the axis.
    int32_t Blocks(int a) const { return (Axis(a).m_count + kS - 1) / kS; }
    // World coordinate of a nail index, computed as the cells compute it.
    float World(int a, int32_t nail) const
    {
        // Stay in float and in this order of operations. Tests use the result as an exact cell
        // border, and a difference in the last bit would move a face off that border.
        return static_cast<float>(nail) * Axis(a).m_step + Axis(a).m_origin;
    }

    // Calls f(x0, x1, y0, y1, z0, z1) with nail indices. The upper index of one cell is the lower
    // index of the next, and the last one may exceed the axis count, so the callee has to clamp.
    template <class F> void ForEachCell(F f)
    {
        for (int32_t x = 0; x < Blocks(0); ++x)
            for (int32_t y = 0; y < Blocks(1); ++y)
                for (int32_t z = 0; z < Blocks(2); ++z)
                    f(x * kS, (x + 1) * kS, y * kS, (y + 1) * kS, z * kS, (z + 1) * kS);
    }

    // Gathers the triangles of the whole field in one vector. This relies on the collecting call
    // appending to what earlier cells have left there.
    std::vector<CornerTriangle> ExportAll()
    {
        std::vector<CornerTriangle> triangles;
        ForEachCell(
            [&](int32_t x0, int32_t x1, int32_t y0, int32_t y1, int32_t z0, int32_t z1) {
                m_manager.CollectUntouchedCellTriangles(m_workpiece, x0, x1, y0, y1, z0, z1,
                                                        triangles);
            });
        return triangles;
    }

    P3 m_lo;
    P3 m_hi;
    qvvExtFieldWorkpiece m_workpiece;
    // Keep this after `m_workpiece`: members are constructed in declaration order and destroyed in
    // reverse, so the workpiece exists before the manager is given its address and outlives it.
    qvvExtFieldRenderManager m_manager;
    // Tests switch the sharp edges on through this handle after the stock has been set up; the
    // manager's next drawing follows the change.
    misc::qvAutoPointer<qvvEngineColorSchemes> m_schemes;
};

// Welds the triangles as the export does and checks the closed surface:
// every undirected edge twice, once in each direction. Returns the
// divergence volume, in long double.
long double WeldedVolume(const std::vector<CornerTriangle>& triangles, size_t& weldedPoints,
                         bool& closed)
{
    // The pair is const but holds pointers to its two lists, `first` for triangles and `second`
    // for points, so the calls below can still append.
    const cadcam::MeshBuildLists<float> lists = cadcam::CreateMeshBuildLists<float>();
    for (const CornerTriangle& t : triangles)
        cadcam::AddTriangleWithFaceNormal(lists, t.m_corners[0], t.m_corners[1], t.m_corners[2]);
    cadcam::qvTMesh<float> mesh(measures::qvUnitsFactory::METRIC);
    cadcam::FillMeshFromBuildLists(mesh, lists);
    weldedPoints = mesh.GetNumberOfPoints();
    // Counts how often each edge is used per direction. Triangle (0, 1, 2) adds the edges 0-1, 1-2
    // and 2-0; a neighbour with the same orientation runs along the shared edge the other way.
    std::map<std::pair<uint32_t, uint32_t>, int> directed;
    long double volume = 0;
    const auto& list = *mesh.GetTriangleList();
    for (unsigned int t = 0; t < mesh.GetNumberOfTriangles(); ++t)
    {
        const uint32_t* v = list[t].m_vertexIndex;
        for (int k = 0; k < 3; ++k)
            ++directed[std::make_pair(v[k], v[(k + 1) % 3])];
        const P3& a = mesh.GetTrianglePoint(t, 0);
        const P3& b = mesh.GetTrianglePoint(t, 1);
        const P3& c = mesh.GetTrianglePoint(t, 2);
        // Signed volume of the tetrahedron from the origin to the triangle, a · (b × c) / 6. For
        // the corners (1,0,0), (0,1,0), (0,0,1) it is 1/6. The sum is the enclosed volume only if
        // the surface is closed. The casts widen the factors before multiplying, so no product is
        // rounded to float.
        volume += ((long double)a.x * ((long double)b.y * c.z - (long double)b.z * c.y) -
                   (long double)a.y * ((long double)b.x * c.z - (long double)b.z * c.x) +
                   (long double)a.z * ((long double)b.x * c.y - (long double)b.y * c.x)) /
                  6;
    }
    // Without any triangles the loop has nothing to refute and `closed` stays true, so a caller
    // must test the volume as well.
    closed = true;
    for (const auto& e : directed)
    {
        const auto back = directed.find(std::make_pair(e.first.second, e.first.first));
        // A count of 2 in one direction means a duplicated face or a flipped neighbour; a missing
        // reverse edge means a hole.
        if (e.second != 1 || back == directed.end() || back->second != 1)
            closed = false;
    }
    return volume;
}

// Blocks of an axis whose range overlaps [lo, hi] with positive length.
int BlocksSpanned(const UntouchedStock& s, int a, float lo, float hi)
{
    // The comparison below is strict, so a block that merely touches the range is not counted. For
    // the range [1, 9], a block ending at exactly 1 gives min = 1 and max = 1, and 1 > 1 fails.
    int n = 0;
    for (int32_t b = 0; b < s.Blocks(a); ++b)
        if (std::min(hi, s.World(a, (b + 1) * kS)) > std::max(lo, s.World(a, b * kS)))
            ++n;
    return n;
}

TEST(RenderUntouchedExport, CellTrianglesCloseTheStockBox)
{
    UntouchedStock stock;
    const std::vector<CornerTriangle> triangles = stock.ExportAll();
    const float lo[3] = {1, 2, 3};
    const float hi[3] = {9, 8, 6};
    // Each face is cut into one piece per cell it crosses, two triangles each.
    size_t pieces = 0;
    for (int w = 0; w < 3; ++w)
    {
        // The two axes that span the face perpendicular to w: w = 0 gives y and z, w = 1 gives z
        // and x, w = 2 gives x and y. The factor 2 below stands for the minimum and the maximum
        // face.
        const int u = (w + 1) % 3, v = (w + 2) % 3;
        pieces += 2 * size_t(BlocksSpanned(stock, u, lo[u], hi[u]) *
                             BlocksSpanned(stock, v, lo[v], hi[v]));
    }
    EXPECT_EQ(2 * pieces, triangles.size());
    size_t points = 0;
    bool closed = false;
    const long double volume = WeldedVolume(triangles, points, closed);
    EXPECT_TRUE(closed);
    // The box measures 8 x 6 x 3, which is 144. The tolerance leaves room for coordinates rounded
    // to float.
    EXPECT_NEAR(8.0 * 6.0 * 3.0, double(volume), 1e-4);
    // Every face outward: the divergence volume is positive, and each
    // triangle's normal points away from the box centre.
    for (const CornerTriangle& t : triangles)
    {
        const P3 n = qvvtest::Cross(qvvtest::Sub(t.m_corners[1], t.m_corners[0]),
                                    qvvtest::Sub(t.m_corners[2], t.m_corners[0]));
        // (5, 5, 4.5) is the centre of the box. On the face x = 9 the vector has x = 4, so an
        // outward normal gives a positive product. A flipped triangle gives a negative one and a
        // degenerate one gives 0, and both fail.
        const P3 out = qvvtest::Sub(t.m_corners[0], P3(5, 5, 4.5f));
        EXPECT_GT(n.x * out.x + n.y * out.y + n.z * out.z, 0.0f);
    }
}

TEST(RenderUntouchedExport, TheConstrainAreaCutsTheBoxAlsoOnACellBorder)
{
    UntouchedStock stock;
    // The constrain box's x maximum lies exactly on the border of two cells.
    const float border = stock.World(0, 5 * kS);
    // The border follows from the field's origin and step, so first make sure that it cuts through
    // the stock, with room on both sides.
    ASSERT_GT(border, 2.0f);
    ASSERT_LT(border, 8.5f);
    // Limits outside the stock do not cut it: x still starts at 1 and z still ends at 6. What
    // remains is 1 to `border` in x, 3 to 7 in y and 4 to 6 in z, hence the factors 4 and 2 in the
    // expected volume.
    stock.m_workpiece.SetConstraintBox(P3(-10, 3, 4), P3(border, 7, 20));
    const std::vector<CornerTriangle> triangles = stock.ExportAll();
    size_t points = 0;
    bool closed = false;
    const long double volume = WeldedVolume(triangles, points, closed);
    // If both neighbouring cells exported the border face, its edges would be counted twice in the
    // same direction; if neither did, their reverse edges would be missing. Either way `closed`
    // would be false.
    EXPECT_TRUE(closed) << "the border face is exported once";
    EXPECT_NEAR((double(border) - 1.0) * 4.0 * 2.0, double(volume), 1e-4);
    for (const CornerTriangle& t : triangles)
        for (const P3& p : t.m_corners)
        {
            EXPECT_TRUE(p.x >= 1.0f && p.x <= border);
            EXPECT_TRUE(p.y >= 3.0f && p.y <= 7.0f);
            EXPECT_TRUE(p.z >= 4.0f && p.z <= 6.0f);
        }
}

// Which GL calls drawing one cell makes.
class UntouchedCellCalls : public ::testing::Test
{
protected:
    // From here on the GL calls of the code under test end up in `m_recorder`. The stock is
    // declared first and is thus already set up when the recorder's table is put in place.
    UntouchedCellCalls() : m_scoped(m_recorder.Table()) {}

    // The cell (block indices) holding a world point.
    void CellOf(const P3& p, int32_t box[6]) const
    {
        const float v[3] = {p.x, p.y, p.z};
        for (int a = 0; a < 3; ++a)
        {
            // Takes the first block whose upper border lies above the point, so a point exactly on
            // a border belongs to the upper cell. A point below the field ends up in block 0.
            // `box` is filled as x0, x1, y0, y1, z0, z1.
            int32_t b = 0;
            while (m_stock.World(a, (b + 1) * kS) <= v[a])
                ++b;
            box[2 * a] = b * kS;
            box[2 * a + 1] = (b + 1) * kS;
        }
    }
    void Draw(const int32_t box[6])
    {
        m_stock.m_manager.DrawUntouchedCell(m_stock.m_workpiece, box[0], box[1], box[2], box[3],
                                            box[4], box[5]);
    }

    UntouchedStock m_stock;
    platform::gl::GLRecorder m_recorder;
    // Declared after the recorder so that it is destroyed first, while the table it was given
    // still exists.
    platform::gl::ScopedApi m_scoped;
};

TEST_F(UntouchedCellCalls, ACornerCellDrawsThreeFacesAndThreeEdges)
{
    m_stock.m_schemes->SetSharpEdgesVisible(true);
    int32_t box[6];
    // Just inside the maximum corner (9, 8, 6), so the cell holds a piece of the three maximum
    // faces and of the three edges that meet there.
    CellOf(P3(8.9f, 7.9f, 5.9f), box);
    Draw(box);
    EXPECT_EQ(3u, m_recorder.Count("Begin(7)")) << "quads";
    EXPECT_EQ(1u, m_recorder.Count("Begin(1)")) << "lines";
    EXPECT_EQ(3u, m_recorder.Count("PushMatrix"));
    // The counts are added because the two side faces are turned into place by different
    // rotations. The z face already has its normal along z and needs neither.
    EXPECT_EQ(2u,
              m_recorder.Count("Rotatef(90, 0, 0, 1)") + m_recorder.Count("Rotatef(-90, 0, 1, 0)"));
    // Outward normals in the rotated frames: all three faces are maxima.
    EXPECT_EQ(3u, m_recorder.Count("Normal3f(0, 0, 1)"));
    EXPECT_EQ(0u, m_recorder.Count("Normal3f(0, 0, -1)"));
    // Three quads with 4 corners each, and three lines with 2 ends each. A name without arguments
    // matches the calls whatever their arguments are.
    EXPECT_EQ(12u + 6u, m_recorder.Count("Vertex3f"));
    // The offset pushes the filled faces back a little in depth, so that the edge lines lying in
    // the same planes are not hidden by them.
    EXPECT_EQ(1u, m_recorder.Count("Enable(32823)")) << "polygon offset fill";
    EXPECT_EQ(1u, m_recorder.Count("PolygonOffset(1, 1)"));
    char colour[96];
    // The expected text is built with %g from the colour's own getters, as the comparison is
    // between strings and the number format must agree with the recorder's.
    std::snprintf(colour, sizeof colour, "Color4f(%g, %g, %g, %g)", kStockColour.GetRed(),
                  kStockColour.GetGreen(), kStockColour.GetBlue(), kStockColour.GetAlpha());
    EXPECT_EQ(1u, m_recorder.Count(colour));
    std::snprintf(colour, sizeof colour, "Color4f(%g, %g, %g, %g)", kEdgeColour.GetRed(),
                  kEdgeColour.GetGreen(), kEdgeColour.GetBlue(), kEdgeColour.GetAlpha());
    EXPECT_EQ(2u, m_recorder.Count(colour)) << "before and inside the edge drawing";

    // Three edges meet at the corner, each clipped to the cell.
    const std::vector<P3>& segments = m_stock.m_manager.GetEdgeSegments();
    // The segments are stored as consecutive pairs of end points, so three edges give six points.
    // The assertion also protects the indexing below.
    ASSERT_EQ(6u, segments.size());
    const float lo[3] = {m_stock.World(0, box[0]), m_stock.World(1, box[2]),
                         m_stock.World(2, box[4])};
    int corners = 0;
    for (size_t s = 0; s < 6; s += 2)
    {
        const P3& a = segments[s];
        const P3& b = segments[s + 1];
        corners += (b.x == 9 && b.y == 8 && b.z == 6) ? 1 : 0;
        const float la = std::fabs(b.x - a.x) + std::fabs(b.y - a.y) + std::fabs(b.z - a.z);
        // An edge runs along one axis, so the coordinate that differs tells which. The edge along
        // x goes from the cell's lower border to the stock's corner at 9 and is 9 - lo[0] long.
        const float expected = a.x != b.x ? 9 - lo[0] : a.y != b.y ? 8 - lo[1] : 6 - lo[2];
        EXPECT_FLOAT_EQ(expected, la);
    }
    EXPECT_EQ(3, corners);
}

TEST_F(UntouchedCellCalls, CellsWithoutAStockSurfaceDrawNothing)
{
    m_stock.m_schemes->SetSharpEdgesVisible(true);
    struct Case
    {
        const char* name;
        P3 point;
    };
    const Case cases[] = {{"inside the material", P3(5, 5, 4.5f)},
                          {"inside, off centre", P3(3, 4, 4.5f)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        int32_t box[6];
        CellOf(c.point, box);
        // Is the cell really clear of every stock face?
        m_recorder.Clear();
        Draw(box);
        EXPECT_TRUE(m_recorder.Calls().empty()) << m_recorder.Calls().size();
        // Preset to a colour the stock does not have, to show that a failed search leaves the
        // argument unchanged.
        qvvColor colour = kEdgeColour;
        EXPECT_FALSE(FindFirstMaterialColor(m_stock.m_workpiece, box[0], box[1], box[2], box[3],
                                            box[4], box[5], colour));
        EXPECT_TRUE(colour == kEdgeColour);
    }
    // A box beyond the field is clamped to nothing.
    qvvColor colour;
    const int32_t n = m_stock.Axis(0).m_count;
    EXPECT_FALSE(FindFirstMaterialColor(m_stock.m_workpiece, n + 4, n + 8, 0, 8, 0, 8, colour));
    // Negative indices are clamped to the start of the field. The part that remains, nails 0 to 4
    // on each axis, still reaches the stock, so its colour is found.
    EXPECT_TRUE(FindFirstMaterialColor(m_stock.m_workpiece, -8, 4, -8, 4, -8, 4, colour));
    EXPECT_TRUE(colour == kStockColour);
    // The faces alone: a cell inside the box has none and no edges.
    int32_t box[6];
    CellOf(P3(5, 5, 4.5f), box);
    m_recorder.Clear();
    m_stock.m_manager.DrawStockBoxFaces(m_stock.m_workpiece, box[0], box[1], box[2], box[3], box[4],
                                        box[5]);
    EXPECT_EQ(0u, m_recorder.Count("Begin"));
    EXPECT_TRUE(m_stock.m_manager.GetEdgeSegments().empty());
}

TEST_F(UntouchedCellCalls, AFaceOnACellBorderIsDrawnInBothCells)
{
    const float border = m_stock.World(0, 5 * kS);
    m_stock.m_workpiece.SetConstraintBox(P3(-10, -10, -10), P3(border, 20, 20));
    int32_t left[6];
    // A point just below the border picks the cell that ends there, nails 16 to 20 in x. The cell
    // to its right, 20 to 24, starts on the border and shares the other two ranges.
    CellOf(P3(border - 0.01f, 5, 4.5f), left);
    int32_t right[6] = {left[0] + kS, left[1] + kS, left[2], left[3], left[4], left[5]};
    for (const int32_t* box : {left, right})
    {
        m_recorder.Clear();
        m_stock.m_manager.DrawStockBoxFaces(m_stock.m_workpiece, box[0], box[1], box[2], box[3],
                                            box[4], box[5]);
        EXPECT_EQ(1u, m_recorder.Count("Begin(7)"));
        EXPECT_EQ(1u, m_recorder.Count("Rotatef(90, 0, 0, 1)")) << "an x face";
    }
    // The export gives it to one cell only.
    std::vector<CornerTriangle> triangles;
    m_stock.m_manager.CollectUntouchedCellTriangles(m_stock.m_workpiece, left[0], left[1], left[2],
                                                    left[3], left[4], left[5], triangles);
    // `triangles` is not cleared between the two calls, so the 2 expected below come from the
    // right cell alone: the export assigns a face on a border to the cell that starts there.
    EXPECT_EQ(0u, triangles.size());
    m_stock.m_manager.CollectUntouchedCellTriangles(
        m_stock.m_workpiece, right[0], right[1], right[2], right[3], right[4], right[5], triangles);
    EXPECT_EQ(2u, triangles.size());
}

TEST_F(UntouchedCellCalls, EdgeSegmentsStartAtTheEndNearerTheReferencePoint)
{
    m_stock.m_schemes->SetSharpEdgesVisible(true);
    int32_t box[6];
    CellOf(P3(1.1f, 2.1f, 3.1f), box);
    // Drawing the cell leaves its edge segments in the manager, and `DrawEdgeSegments` below draws
    // from that stored list. Clearing the recorder in between keeps the quads' vertices out of the
    // comparison.
    Draw(box);
    const std::vector<P3>& segments = m_stock.m_manager.GetEdgeSegments();
    ASSERT_EQ(6u, segments.size());
    m_recorder.Clear();
    m_stock.m_manager.DrawEdgeSegments();
    std::vector<std::string> vertices;
    for (const std::string& call : m_recorder.Calls())
        if (call.compare(0, 9, "Vertex3f(") == 0)
            vertices.push_back(call);
    ASSERT_EQ(6u, vertices.size());
    // Must equal the point the manager measures from. It lies far beyond the stock in all three
    // directions, so of the edge from (1, 2, 3) along x the end with the larger x is nearer and is
    // expected first.
    const long double r[3] = {123.12310028076172L, 432.8876953125L, 1232.3740234375L};
    const auto distance = [&r](const P3& p)
    {
        const long double d[3] = {p.x - r[0], p.y - r[1], p.z - r[2]};
        return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    };
    for (size_t s = 0; s < 6; s += 2)
    {
        // Squared distances are enough for the comparison. On a tie the stored order is kept.
        const P3& nearer =
            distance(segments[s + 1]) < distance(segments[s]) ? segments[s + 1] : segments[s];
        char text[96];
        std::snprintf(text, sizeof text, "Vertex3f(%g, %g, %g)", nearer.x, nearer.y, nearer.z);
        EXPECT_EQ(text, vertices[s]);
    }
    EXPECT_EQ(1u, m_recorder.Count("PushAttrib(1024)")) << "stencil bits";
    EXPECT_EQ(1u, m_recorder.Count("StencilOp(7680, 7680, 7680)"));
    EXPECT_EQ(1u, m_recorder.Count("Disable(2896)"));
    EXPECT_EQ(1u, m_recorder.Count("Enable(2896)"));

    // With this setting the edges are expected in half-transparent white instead of the scheme's
    // edge colour. The stored segments are still there, so drawing them again is enough.
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nUseEdgesDbgColor=1\n");
    m_recorder.Clear();
    m_stock.m_manager.DrawEdgeSegments();
    char white[96];
    std::snprintf(white, sizeof white, "Color4f(1, 1, 1, %g)", 127.0f / 255.0f);
    EXPECT_EQ(1u, m_recorder.Count(white));
}

TEST_F(UntouchedCellCalls, AMissingColourSchemeSetIsReported)
{
    m_stock.m_workpiece.SetColorSchemes(misc::qvAutoPointer<qvvEngineColorSchemes>());
    int32_t box[6];
    // The corner cell is used because it has faces to draw, so that looking up their colour really
    // needs the missing schemes.
    CellOf(P3(8.9f, 7.9f, 5.9f), box);
    qvvColor colour;
    qvtest::ExpectPlainError(
        [&]
        {
            FindFirstMaterialColor(m_stock.m_workpiece, box[0], box[1], box[2], box[3], box[4],
                                   box[5], colour);
        },
        "Accessing QV_NULL pointer");
    qvtest::ExpectPlainError([&] { Draw(box); }, "Accessing QV_NULL pointer");
    qvtest::ExpectPlainError([&] { m_stock.m_manager.DrawEdgeSegments(); },
                             "Accessing QV_NULL pointer");
    // An exception thrown between Begin and End would leave the GL context inside a primitive,
    // where most later calls are errors.
    EXPECT_EQ(m_recorder.Count("Begin"), m_recorder.Count("End")) << "no primitive left open";
}

// Pixels read back from an offscreen context: the stock drawn cell by cell
// from above, lit so that every pixel shows its vertex colour.
class UntouchedCellPixels : public qvvtest::GLTest
{
protected:
    // Pixels per world unit in x and y. The box from (1, 2) to (9, 8) thus covers the pixels 20 to
    // 180 across and 40 to 160 up.
    static constexpr float kScale = 20.0f;

    void DrawAllCells(UntouchedStock& stock)
    {
        const platform::gl::GLApi& gl = Gl();
        // The camera has to be set first, since the scaling is multiplied onto the matrix it
        // leaves. The z factor is 1, so depths stay in world units.
        UsePixelCamera(100.0);
        gl.Scalef(kScale, kScale, 1.0f);
        ClearTo(0, 0, 0, 1);
        const GLfloat white[4] = {1, 1, 1, 1};
        // White ambient light times an ambient material that follows the current colour gives back
        // that colour. The ambient term does not depend on the normal, so a face comes out evenly
        // coloured and can be compared byte by byte.
        gl.LightModelfv(GL_LIGHT_MODEL_AMBIENT, white);
        gl.ColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        gl.Enable(GL_COLOR_MATERIAL);
        gl.Enable(GL_LIGHTING);
        gl.Enable(GL_DEPTH_TEST);
        // Lets a fragment pass at a depth that is already stored; under GL's default comparison it
        // would be dropped.
        gl.DepthFunc(GL_LEQUAL);
        stock.ForEachCell(
            [&](int32_t x0, int32_t x1, int32_t y0, int32_t y1, int32_t z0, int32_t z1)
            { stock.m_manager.DrawUntouchedCell(stock.m_workpiece, x0, x1, y0, y1, z0, z1); });
        gl.Finish();
    }

    // Counts exact matches in red, green and blue and ignores alpha. The rectangle is half open:
    // x1 and y1 are not included.
    int CountColour(const std::vector<uint8_t>& rgba, const qvvColor& c, int x0, int y0, int x1,
                    int y1) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
            {
                const uint8_t* p = PixelOf(rgba, x, y);
                n += (p[0] == c.GetRedByte() && p[1] == c.GetGreenByte() && p[2] == c.GetBlueByte())
                         ? 1
                         : 0;
            }
        return n;
    }
};

TEST_F(UntouchedCellPixels, TheTopFaceCoversTheFootprintInTheStockColour)
{
    UntouchedStock stock;
    DrawAllCells(stock);
    ASSERT_EQ(GLenum(GL_NO_ERROR), Gl().GetError());
    const std::vector<uint8_t> rgba = Context().ReadPixelsRGBA();
    // Footprint [1, 9] x [2, 8] at 20 pixels a unit: 160 x 120 pixels.
    const int inside = CountColour(rgba, kStockColour, 0, 0, kSize, kSize);
    // The tolerance is the perimeter, 560 pixels, about one pixel of rasterisation doubt along the
    // outline.
    EXPECT_NEAR(160 * 120, inside, 2 * (160 + 120));
    // The rectangle stays 5 pixels inside the footprint, where rounding at the outline has no
    // influence, so all 150 x 110 pixels must match. The four bands below keep the same distance
    // outside it.
    EXPECT_EQ(150 * 110, CountColour(rgba, kStockColour, 25, 45, 175, 155))
        << "the interior is solid";
    const uint8_t black[4] = {0, 0, 0, 255};
    EXPECT_EQ(0, CountPixelsUnlike(rgba, black, 0, 0, kSize, 35) +
                     CountPixelsUnlike(rgba, black, 0, 165, kSize, kSize) +
                     CountPixelsUnlike(rgba, black, 0, 0, 15, kSize) +
                     CountPixelsUnlike(rgba, black, 185, 0, kSize, kSize))
        << "nothing outside the footprint";
    EXPECT_EQ(0, CountColour(rgba, kEdgeColour, 0, 0, kSize, kSize)) << "sharp edges are off";
}

TEST_F(UntouchedCellPixels, SharpEdgesOutlineTheBoxInTheEdgeColour)
{
    UntouchedStock stock;
    stock.m_schemes->SetSharpEdgesVisible(true);
    DrawAllCells(stock);
    ASSERT_EQ(GLenum(GL_NO_ERROR), Gl().GetError());
    const std::vector<uint8_t> rgba = Context().ReadPixelsRGBA();
    // Each top edge lights about one pixel per pixel of its length, next to
    // its line; the faces keep their colour inside.
    EXPECT_GE(CountColour(rgba, kEdgeColour, 25, 37, 175, 43), 150) << "y = 2";
    EXPECT_GE(CountColour(rgba, kEdgeColour, 25, 157, 175, 163), 150) << "y = 8";
    EXPECT_GE(CountColour(rgba, kEdgeColour, 17, 45, 23, 155), 110) << "x = 1";
    EXPECT_GE(CountColour(rgba, kEdgeColour, 177, 45, 183, 155), 110) << "x = 9";
    // Cell borders run through this area too, so an edge drawn along a border instead of along the
    // box would show up here.
    EXPECT_EQ(0, CountColour(rgba, kEdgeColour, 25, 45, 175, 155))
        << "no edge crosses the top face";
    EXPECT_EQ(150 * 110, CountColour(rgba, kStockColour, 25, 45, 175, 155));
}

TEST(RenderExportWeld, CornersBeyondTheFloatRangeAreRefused)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The last point is finite in every coordinate, but squaring 3e38 gives 9e76, far above the
    // float maximum of about 3.4e38, so a length computed in float becomes infinite.
    const P3 bad[] = {P3(inf, 0, 0), P3(0, -inf, 0), P3(0, 0, nan), P3(3e38f, 3e38f, 0)};
    for (const P3& p : bad)
    {
        SCOPED_TRACE(std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z));
        const cadcam::MeshBuildLists<float> lists = cadcam::CreateMeshBuildLists<float>();
        // A valid triangle goes in first, so the lists hold 3 points and 1 triangle. The bad point
        // is the second corner of the next one, so adding corners before checking them all would
        // leave (5, 5, 5) behind.
        cadcam::AddTriangleWithFaceNormal(lists, P3(0, 0, 0), P3(1, 0, 0), P3(0, 1, 0));
        qvtest::ExpectError(
            [&] { cadcam::AddTriangleWithFaceNormal(lists, P3(5, 5, 5), p, P3(5, 6, 5)); }, false,
            3514, "Operation failed because meshes have infinity points");
        EXPECT_EQ(3u, lists.second->size()) << "no point of the refused triangle is kept";
        EXPECT_EQ(1u, lists.first->size());
    }
}

TEST(RenderExportWeld, SharedCornersBecomeOnePoint)
{
    // Two cells' pieces of one face meet on the cell border with
    // bit-identical corners; a corner off by one ulp stays apart.
    const cadcam::MeshBuildLists<float> lists = cadcam::CreateMeshBuildLists<float>();
    const float b = 1.1f;
    cadcam::AddTriangleWithFaceNormal(lists, P3(0, 0, 0), P3(b, 0, 0), P3(b, 1, 0));
    cadcam::AddTriangleWithFaceNormal(lists, P3(0, 0, 0), P3(b, 1, 0), P3(0, 1, 0));
    cadcam::AddTriangleWithFaceNormal(lists, P3(b, 0, 0), P3(2, 0, 0), P3(2, 1, 0));
    cadcam::AddTriangleWithFaceNormal(lists, P3(b, 0, 0), P3(2, 1, 0),
                                      P3(std::nextafter(b, 2.0f), 1, 0));
    // Degenerate: two equal corners, and an edge shorter than 1e-12.
    cadcam::AddTriangleWithFaceNormal(lists, P3(0, 0, 0), P3(0, 0, 0), P3(0, 1, 0));
    // These two corners are different floats, so a test for equality alone would let the triangle
    // through.
    cadcam::AddTriangleWithFaceNormal(lists, P3(0, 0, 0), P3(1e-13f, 0, 0), P3(0, 1, 0));
    cadcam::qvTMesh<float> mesh(measures::qvUnitsFactory::METRIC);
    cadcam::FillMeshFromBuildLists(mesh, lists);
    // Six triangles went in and the two degenerate ones are dropped. The other four have 12
    // corners at 7 distinct places: the origin, (b,0), (b,1), (0,1), (2,0), (2,1) and the one an
    // ulp beside (b,1).
    EXPECT_EQ(4u, mesh.GetNumberOfTriangles());
    EXPECT_EQ(7u, mesh.GetNumberOfPoints());
    const auto& t = *mesh.GetTriangleList();
    // The indices rely on the mesh keeping the order of insertion: (b,0,0) is the second corner of
    // the first triangle and the first corner of the third.
    EXPECT_EQ(t[0].m_vertexIndex[1], t[2].m_vertexIndex[0]);
    EXPECT_EQ(t[1].m_vertexIndex[1], t[0].m_vertexIndex[2]);
    EXPECT_NE(t[1].m_vertexIndex[1], t[3].m_vertexIndex[2]);
}

} // namespace

} // namespace test_render_untouched
