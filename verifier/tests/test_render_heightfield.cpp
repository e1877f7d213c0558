/*
 * Draws small height fields and inspects what reaches GL: surface, walls, edge lines, caps and
 * buffer uploads. ScopedCapture puts a table in front of the system one that copies vertices, with
 * the normal and colour current at the time, and uploaded bytes, then passes the calls on. Field
 * supplies a workpiece with colour schemes, origin and scale; a test alters single nails, draws a
 * block and examines the capture. A renderer without block buffers draws its surface with
 * immediate primitives, whereas one given a block count, a current block and buffers uploads
 * uneven blocks. The quadtree's root size is tested on its own, and the last test reads pixels.
 */
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvcadcamException.h"
#include "platform/qvGL.h"
#include "verifier/render/qvvQuadtreeMesher.h"
#include "verifier/render/qvvSimpleTriangulator.h"
#include "verifier/tests/qvvGLTestContext.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"
#include "verifier/workpiece/qvvGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace test_render_heightfield
{

using namespace Verifier;

namespace
{

// --- a capturing GL table ----------------------------------------------------

struct CapturedVertex
{
    // Position, normal and colour are ten floats in a row with no padding between them. Whole
    // lists are compared with memcmp, so a new member that introduced padding would make equal
    // vertices look different.
    float p[3];
    float n[3];
    float c[4];
};

// One Begin and End pair. It is recorded even when no vertex follows, so readers check for an
// empty list before they look at v[0].
struct Primitive
{
    GLenum mode;
    std::vector<CapturedVertex> v;
};

// Every immediate-mode primitive with the colour and normal current at each
// vertex, and the bytes of every buffer upload; all calls go on to the
// system table.
struct Capture
{
    // In the order of the Begin calls; new vertices go to the last entry.
    std::vector<Primitive> primitives;
    // GL's initial normal and colour, used when a vertex comes before any normal or colour call.
    // They are tracked here and not read from the context.
    float normal[3] = {0, 0, 1};
    float colour[4] = {1, 1, 1, 1};
    // Begin calls minus End calls. Zero after a draw means that no primitive was left open, even
    // if the draw ended in an exception.
    int depth = 0;
    // One entry per upload, with the bytes as they were at the time of the call.
    std::vector<std::vector<uint8_t>> vertexUploads;
    std::vector<std::vector<uint8_t>> indexUploads;
    // Receives the calls after they were recorded, so it has to be filled before the capturing
    // table is put in place.
    platform::gl::GLApi next;

    // The pointers lead into the primitives list, which moves when another Begin makes it grow.
    // They are to be fetched after the draw and not kept across the next one.
    std::vector<const Primitive*> Of(GLenum mode) const
    {
        std::vector<const Primitive*> list;
        for (const Primitive& p : primitives)
            if (p.mode == mode)
                list.push_back(&p);
        return list;
    }
};

// The functions below are plain table entries and have no object of their own, so they find the
// capture here. Only one can be active: a second would take over the pointer and leave it null
// when it goes.
Capture* g_capture = nullptr;

// Opens a new entry that collects vertices until the next Begin.
void CapBegin(GLenum mode)
{
    g_capture->primitives.push_back({mode, {}});
    ++g_capture->depth;
    g_capture->next.Begin(mode);
}
void CapEnd()
{
    --g_capture->depth;
    g_capture->next.End();
}
// Shared by both vertex entry points. The normal and colour are copied now because later calls
// overwrite them. A vertex outside Begin and End belongs to no primitive and is not recorded.
void CapVertex(float x, float y, float z)
{
    CapturedVertex v;
    v.p[0] = x;
    v.p[1] = y;
    v.p[2] = z;
    std::memcpy(v.n, g_capture->normal, sizeof v.n);
    std::memcpy(v.c, g_capture->colour, sizeof v.c);
    if (g_capture->depth > 0 && !g_capture->primitives.empty())
        g_capture->primitives.back().v.push_back(v);
}
void CapVertex3fv(const GLfloat* p)
{
    CapVertex(p[0], p[1], p[2]);
    g_capture->next.Vertex3fv(p);
}
void CapVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    CapVertex(x, y, z);
    g_capture->next.Vertex3f(x, y, z);
}
// The size comes from the destination array, as sizeof n would give the size of a pointer.
void CapNormal3fv(const GLfloat* n)
{
    std::memcpy(g_capture->normal, n, sizeof g_capture->normal);
    g_capture->next.Normal3fv(n);
}
void CapNormal3f(GLfloat x, GLfloat y, GLfloat z)
{
    const GLfloat n[3] = {x, y, z};
    std::memcpy(g_capture->normal, n, sizeof n);
    g_capture->next.Normal3f(x, y, z);
}
void CapColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    const GLfloat c[4] = {r, g, b, a};
    std::memcpy(g_capture->colour, c, sizeof c);
    g_capture->next.Color4f(r, g, b, a);
}
// The three-component colour call sets alpha to 1 in GL, and the record follows that.
void CapColor3f(GLfloat r, GLfloat g, GLfloat b)
{
    const GLfloat c[4] = {r, g, b, 1.0f};
    std::memcpy(g_capture->colour, c, sizeof c);
    g_capture->next.Color3f(r, g, b);
}
// Copies the bytes, since the caller may release its memory after the call. It reads size bytes
// from data, so it suits uploads with contents and not calls that merely reserve storage. Any
// target other than the array buffer is filed as indices.
void CapBufferData(GLenum target, GLsizeiptrARB size, const void* data, GLenum usage)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    std::vector<uint8_t> copy(bytes, bytes + size);
    if (target == GL_ARRAY_BUFFER_ARB)
        g_capture->vertexUploads.push_back(copy);
    else
        g_capture->indexUploads.push_back(copy);
    g_capture->next.BufferDataARB(target, size, data, usage);
}

// Redirects GL for its lifetime. Tests create it after the buffers, so that the record starts with
// the drawing itself.
class ScopedCapture
{
public:
    ScopedCapture()
    {
        // Starting from the system table leaves the entries that are not replaced working
        // directly.
        m_capture.next = platform::gl::SystemApi();
        m_table = m_capture.next;
        m_table.Begin = CapBegin;
        m_table.End = CapEnd;
        m_table.Vertex3fv = CapVertex3fv;
        m_table.Vertex3f = CapVertex3f;
        m_table.Normal3fv = CapNormal3fv;
        m_table.Normal3f = CapNormal3f;
        m_table.Color4f = CapColor4f;
        m_table.Color3f = CapColor3f;
        // Where the driver offers no buffers the entry stays null, so a check for it still gives
        // the true answer.
        if (m_table.BufferDataARB != nullptr)
            m_table.BufferDataARB = CapBufferData;
        // Set before the table is put in place, so that no capturing function can run while the
        // pointer is null.
        g_capture = &m_capture;
        m_scoped = std::make_unique<platform::gl::ScopedApi>(m_table);
    }
    ~ScopedCapture()
    {
        // The table goes first and the pointer after it; the other way round a GL call in between
        // would follow a null pointer.
        m_scoped.reset();
        g_capture = nullptr;
    }
    Capture& operator*() { return m_capture; }
    Capture* operator->() { return &m_capture; }

private:
    Capture m_capture;
    platform::gl::GLApi m_table;
    // Held by pointer because it can only be made once m_table has been filled in the constructor
    // body.
    std::unique_ptr<platform::gl::ScopedApi> m_scoped;
};

// Reads an upload as the vertex structure the renderer fills. Copying avoids reading the bytes
// through a pointer of another type; an incomplete vertex at the end would be dropped by the
// division.
std::vector<qvvBufferVertex> AsVertices(const std::vector<uint8_t>& bytes)
{
    std::vector<qvvBufferVertex> v(bytes.size() / sizeof(qvvBufferVertex));
    std::memcpy(v.data(), bytes.data(), v.size() * sizeof(qvvBufferVertex));
    return v;
}

// Indices are 32 bits wide, so an upload of 48 bytes gives 12 of them, or four triangles.
std::vector<uint32_t> AsIndices(const std::vector<uint8_t>& bytes)
{
    std::vector<uint32_t> v(bytes.size() / sizeof(uint32_t));
    std::memcpy(v.data(), bytes.data(), v.size() * sizeof(uint32_t));
    return v;
}

// --- a height field of chosen nails ------------------------------------------

const qvvColor kMesh(uint8_t(128), uint8_t(128), uint8_t(128), uint8_t(255));
// Four colours that differ from one another and from the grey mesh colour, so a captured colour
// tells which marker a nail had.
const qvvColor kPalette[] = {qvvColor(uint8_t(200), uint8_t(0), uint8_t(0)),
                             qvvColor(uint8_t(0), uint8_t(200), uint8_t(0)),
                             qvvColor(uint8_t(0), uint8_t(0), uint8_t(200)),
                             qvvColor(uint8_t(200), uint8_t(200), uint8_t(0))};

// nx x ny nails `step` apart from (0, 0, 0), every nail at height 5 facing
// up. Chunk colouring: a nail's marker k picks colour k of the palette (alpha
// of the mesh colour); unmarked nails take the mesh colour.
struct Field
{
    // A box of (nx - 1) * step holds nx nails: 5 nails with step 2 reach from 0 to 8.
    explicit Field(int nx, int ny, float step = 1.0f)
        : schemes(new qvvEngineColorSchemes), step(step)
    {
        qvvGeometry geometry;
        // The stock is 10 high while the nails are set to 5 below, so a test can tell whether a
        // surface was drawn from the stock or from the nails.
        geometry.SetBox(qvvPoint3f(0, 0, 0), qvvPoint3f((nx - 1) * step, (ny - 1) * step, 10));
        workpiece.SetPrecision(step);
        workpiece.SetGeometry(geometry);
        schemes->SetScheme(qvvVertexDataVisualizer::kChunkScheme);
        schemes->SetMeshColor(kMesh);
        // Pushed in palette order, so that marker k finds kPalette[k].
        for (const qvvColor& c : kPalette)
            schemes->GetScale(qvvVertexDataVisualizer::CHUNK_SCALE).push_back({0.0f, c});
        workpiece.SetColorSchemes(schemes);
        // Overwrites each nail, so no test depends on the heights or normals that SetGeometry left
        // behind.
        for (qvvSurfaceElement& nail : workpiece.GetGrid().GetElements())
            nail = qvvSurfaceElement(5.0f, 0.0f, 0.0f, 1.0f, 0);
        // The z scale stays 1, so a captured z is the nail height itself.
        scale[0] = step;
        scale[1] = step;
    }
    int Nx() { return workpiece.GetGrid().GetScalingX().m_count; }
    int Ny() { return workpiece.GetGrid().GetScalingY().m_count; }
    qvvSurfaceElement& Nail(int i, int j) { return workpiece.GetGrid().GetElement(i, j); }
    // The marker is a float that serves as an index into the chunk colours, so k has to be 0 to 3.
    void Color(int i, int j, int k) { Nail(i, j).m_data.m_marker = static_cast<float>(k); }

    qvvFieldWorkpiece workpiece;
    // Shared with the workpiece: changes made through it after construction, such as a move list,
    // affect the next draw.
    misc::qvAutoPointer<qvvEngineColorSchemes> schemes;
    float step;
    float origin[3] = {0, 0, 0};
    float scale[3] = {1, 1, 1};
};

// Alpha is left out of the comparison. The tolerance is far below one byte step of 1/255, so it
// absorbs rounding but never accepts a neighbouring shade.
bool SameColor(const float c[4], const qvvColor& colour)
{
    return std::fabs(c[0] - colour.GetRed()) < 1e-6f &&
           std::fabs(c[1] - colour.GetGreen()) < 1e-6f &&
           std::fabs(c[2] - colour.GetBlue()) < 1e-6f;
}

// The one quad captured, its corners in order at the expected (x, y) and at
// height z; null, and a failure, when there is not one quad of four corners.
const Primitive* OneQuadAt(const Capture& capture, const float expected[4][2], float z)
{
    const std::vector<const Primitive*> quads = capture.Of(GL_QUADS);
    if (quads.size() != 1u || quads[0]->v.size() != 4u)
    {
        ADD_FAILURE() << quads.size() << " quads, not one of four corners";
        return nullptr;
    }
    // Corners are compared in the order sent, so a quad with the right corners but the opposite
    // winding fails.
    for (int k = 0; k < 4; ++k)
    {
        SCOPED_TRACE("corner " + std::to_string(k));
        EXPECT_EQ(quads[0]->v[k].p[0], expected[k][0]);
        EXPECT_EQ(quads[0]->v[k].p[1], expected[k][1]);
        EXPECT_EQ(quads[0]->v[k].p[2], z);
    }
    // Leads into the capture, so it is valid until the next Begin is recorded.
    return quads[0];
}

// Without buffer detection the renderer draws in immediate mode.
class HeightFieldRender : public qvvtest::GLTest
{
};

// The wall quads of the strips with this normal, as [from, to] along the
// wall, read from consecutive vertex pairs.
std::vector<std::pair<float, float>> WallQuads(const Capture& capture, const float normal[3],
                                               int along)
{
    std::vector<std::pair<float, float>> quads;
    for (const Primitive* strip : capture.Of(GL_QUAD_STRIP))
    {
        // The first vertex's normal decides which wall a strip belongs to. The test for an empty
        // strip has to come first, because v[0] is read right after it.
        if (strip->v.empty() || strip->v[0].n[0] != normal[0] || strip->v[0].n[1] != normal[1])
            continue;
        // Two neighbouring pairs bound one quad. Pairs at 0, 3 and 4 give [0, 3] and [3, 4], while
        // a strip with a single pair gives nothing.
        for (size_t k = 2; k + 1 < strip->v.size(); k += 2)
            quads.push_back({strip->v[k - 2].p[along], strip->v[k].p[along]});
    }
    return quads;
}

// Outward directions of the four borders, compared exactly with the captured normals.
const float kMinusX[3] = {-1, 0, 0};
const float kPlusX[3] = {1, 0, 0};
const float kMinusY[3] = {0, -1, 0};
const float kPlusY[3] = {0, 1, 0};

// --- walls ---------------------------------------------------------------------

TEST_F(HeightFieldRender, WallsOnlyWhereTheBlockTouchesTheBorder)
{
    // Six by five nails with step 1 put the borders at x = 0 and 5 and at y = 0 and 4.
    Field field(6, 5);
    struct Case
    {
        int c0, c1, r0, r1;
        bool minusX, plusX, minusY, plusY;
    };
    // A block is given by its first and last nail, both included. The last case asks for nails up
    // to 9; its far walls must still stand on the real border at 5 and 4, which the vertex check
    // below verifies.
    const Case cases[] = {{1, 3, 1, 3, false, false, false, false},
                          {0, 5, 1, 2, true, true, false, false},
                          {2, 4, 0, 4, false, false, true, true},
                          {0, 2, 0, 2, true, false, true, false},
                          {3, 9, 2, 9, false, true, false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.c0) + ".." + std::to_string(c.c1) + " x " +
                     std::to_string(c.r0) + ".." + std::to_string(c.r1));
        qvvSimpleTriangulator renderer;
        ScopedCapture capture;
        renderer.DrawBlock(field.workpiece, field.origin, field.scale, c.c0, c.c1, c.r0, c.r1);
        // No strip may be left open when a block has walls on some sides only.
        EXPECT_EQ(capture->depth, 0);
        EXPECT_EQ(!WallQuads(*capture, kMinusX, 1).empty(), c.minusX);
        EXPECT_EQ(!WallQuads(*capture, kPlusX, 1).empty(), c.plusX);
        EXPECT_EQ(!WallQuads(*capture, kMinusY, 0).empty(), c.minusY);
        EXPECT_EQ(!WallQuads(*capture, kPlusY, 0).empty(), c.plusY);
        // Every wall vertex lies on the field border, from the nail top down
        // to the far bottom, in the mesh colour.
        for (const Primitive* strip : capture->Of(GL_QUAD_STRIP))
            for (const CapturedVertex& v : strip->v)
            {
                const bool onBorder = v.p[0] == 0 || v.p[0] == 5 || v.p[1] == 0 || v.p[1] == 4;
                EXPECT_TRUE(onBorder);
                EXPECT_TRUE(v.p[2] == 5.0f || v.p[2] == -1000.0f) << v.p[2];
                EXPECT_TRUE(SameColor(v.c, kMesh));
            }
    }
}

// Neighbouring nails of equal height share one wall quad: 2 2 2 2 5 gives 0 to 3 and 3 to 4.
// Height 0 is an empty nail. A single one is still part of the strip, but between two empty
// neighbours there is no wall, so the strip ends and a new one begins.
TEST_F(HeightFieldRender, WallRunsMergeAndGapsBreakTheStrip)
{
    struct Case
    {
        const char* name;
        std::vector<float> heights; // along the first column, rows 0..
        std::vector<std::pair<float, float>> quads;
        size_t strips;
    };
    const Case cases[] = {
        {"one height", {2, 2, 2, 2, 2}, {{0, 4}}, 1},
        {"run then step", {2, 2, 2, 2, 5}, {{0, 3}, {3, 4}}, 1},
        {"all different", {1, 2, 3, 4, 5}, {{0, 1}, {1, 2}, {2, 3}, {3, 4}}, 1},
        {"gap of two", {2, 0, 0, 3, 3}, {{0, 1}, {2, 3}, {3, 4}}, 2},
        {"single empty nail", {2, 0, 3, 3, 3}, {{0, 1}, {1, 2}, {2, 4}}, 1},
        {"empty run", {2, 0, 0, 0, 3}, {{0, 1}, {3, 4}}, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The other columns keep height 5. The block also has walls along y, which the -x normal
        // filters out.
        Field field(4, 5);
        for (int j = 0; j < 5; ++j)
            field.Nail(0, j).m_height = c.heights[j];
        qvvSimpleTriangulator renderer;
        ScopedCapture capture;
        renderer.DrawBlock(field.workpiece, field.origin, field.scale, 0, 1, 0, 4);
        EXPECT_EQ(WallQuads(*capture, kMinusX, 1), c.quads);
        // Strips are counted apart from quads because the list of quads does not show where one
        // strip ends and the next begins.
        size_t strips = 0;
        for (const Primitive* strip : capture->Of(GL_QUAD_STRIP))
            if (!strip->v.empty() && strip->v[0].n[0] == -1.0f)
            {
                ++strips;
                // Bottom then top: the strip faces away from the field.
                for (size_t k = 0; k + 1 < strip->v.size(); k += 2)
                {
                    EXPECT_EQ(strip->v[k].p[2], -1000.0f);
                    // With step 1 and no offset the y coordinate is the row number, so it can
                    // index the heights of the case.
                    EXPECT_EQ(strip->v[k + 1].p[2], c.heights[static_cast<int>(strip->v[k].p[1])]);
                }
            }
        EXPECT_EQ(strips, c.strips);
    }
}

// --- untouched blocks ------------------------------------------------------------

TEST_F(HeightFieldRender, StockBoxDrawsTheTopAndOnlyBorderWalls)
{
    Field field(6, 5);
    field.Color(0, 0, 2);
    // Nail (2, 1) is the first corner of the block drawn next. All four corners of its top have to
    // show this one colour.
    field.Color(2, 1, 1);
    {
        qvvSimpleTriangulator renderer;
        ScopedCapture capture;
        renderer.DrawUntouchedBlock(field.workpiece, field.origin, field.scale, 2, 3, 1, 2);
        const float expected[4][2] = {{2, 1}, {3, 1}, {3, 2}, {2, 2}};
        // At the stock height, not the nails'.
        const Primitive* top = OneQuadAt(*capture, expected, 10.0f);
        ASSERT_NE(top, nullptr);
        for (int k = 0; k < 4; ++k)
            EXPECT_TRUE(SameColor(top->v[k].c, kPalette[1]));
        // A block inside the field has no border and therefore no edge lines.
        EXPECT_TRUE(renderer.GetEdgePoints().empty());
    }
    {
        qvvSimpleTriangulator renderer;
        ScopedCapture capture;
        // This block touches the border at x = 0 and at y = 0, so two walls join the top and make
        // three quads.
        renderer.DrawUntouchedBlock(field.workpiece, field.origin, field.scale, 0, 2, 0, 2);
        EXPECT_EQ(capture->Of(GL_QUADS).size(), 3u);
        // Two points in a row are the ends of one line, hence the even count.
        const std::vector<qvvSimpleTriangulator::Point>& edges = renderer.GetEdgePoints();
        ASSERT_EQ(edges.size() % 2, 0u);
        // The vertical corner edge at (x0, y0) once, and no other vertical
        // edge (the block does not reach the far column or row).
        int corner = 0;
        int vertical = 0;
        for (size_t k = 0; k < edges.size(); k += 2)
        {
            const auto& a = edges[k];
            const auto& b = edges[k + 1];
            // Equal x and y at both ends means a vertical line.
            if (a[0] == b[0] && a[1] == b[1])
            {
                ++vertical;
                // Lower end first: the corner edge runs from -10 up to the stock height of 10.
                if (a[0] == 0 && a[1] == 0 && a[2] == -10 && b[2] == 10)
                    ++corner;
            }
        }
        EXPECT_EQ(corner, 1);
        EXPECT_EQ(vertical, 1);
        // Five lines with two points each. One of them is the vertical corner edge, so the other
        // four change in x or y.
        EXPECT_EQ(edges.size(), 2u * (3 + 2));
    }
}

// --- quadtree mesher --------------------------------------------------------------

TEST(QuadtreeMesher, RootSquareIsTheExtentRoundedUpToAPowerOfTwo)
{
    struct Case
    {
        int nx, ny, side;
    };
    // The side counts cells, not nails. Six nails have 5 cells and round up to 8, ten have 9 and
    // round up to 16, while five have exactly 4 and stay there. A single nail has no cell but
    // still gets side 1.
    const Case cases[] = {{1, 1, 1}, {2, 2, 1}, {3, 2, 2},  {5, 5, 4},
                          {6, 3, 8}, {3, 9, 8}, {10, 2, 16}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.nx) + "x" + std::to_string(c.ny));
        // The grid starts at (3, 7) so that a side taken from the last index, and not from the
        // extent, would be wrong. Last column and row are included: 6 columns run from 3 to 8.
        qvvVertexGrid grid(3, 7, 3 + c.nx - 1, 7 + c.ny - 1);
        EXPECT_EQ(qvvQuadtreeMesher::RootSquareSide(grid), c.side);
        EXPECT_EQ(grid.m_vertices.size(), static_cast<size_t>(c.nx * c.ny));
    }
}

// Covered exactly once: each sample point of the block's cells lies in one
// drawn triangle (fans and cell pairs together), in grid units.
void ExpectCoveredOnce(const Capture& capture, int nx, int ny)
{
    // Seen from above, with x and y only. Walls come as quad strips and are left out. Sample
    // points are in grid units, so the field needs step 1 and no offset.
    std::vector<std::array<float, 6>> triangles;
    for (const Primitive& p : capture.primitives)
    {
        // Each vertex of a fan from the third on makes a triangle with the first vertex and its
        // predecessor.
        if (p.mode == GL_TRIANGLE_FAN)
            for (size_t k = 2; k < p.v.size(); ++k)
                triangles.push_back({p.v[0].p[0], p.v[0].p[1], p.v[k - 1].p[0], p.v[k - 1].p[1],
                                     p.v[k].p[0], p.v[k].p[1]});
        if (p.mode == GL_TRIANGLES)
            for (size_t k = 0; k + 2 < p.v.size(); k += 3)
                triangles.push_back({p.v[k].p[0], p.v[k].p[1], p.v[k + 1].p[0], p.v[k + 1].p[1],
                                     p.v[k + 2].p[0], p.v[k + 2].p[1]});
    }
    int bad = 0;
    for (int sy = 0; sy < (ny - 1) * 7; ++sy)
        for (int sx = 0; sx < (nx - 1) * 7; ++sx)
        {
            // Seven samples per cell side. The small unequal shifts keep them off grid lines and
            // cell diagonals, where a point would lie on an edge between two triangles and count
            // for neither. The middle sample of the first cell is (0.5123, 0.4929).
            const long double x = (sx + 0.5L) / 7.0L + 0.0123L;
            const long double y = (sy + 0.5L) / 7.0L - 0.0071L;
            int inside = 0;
            for (const auto& t : triangles)
            {
                const auto side = [&](int a, int b)
                {
                    // Cross product of the edge from a to b with the vector from a to the sample;
                    // it is positive when the sample lies to the left of the edge.
                    return (static_cast<long double>(t[2 * b]) - t[2 * a]) * (y - t[2 * a + 1]) -
                           (static_cast<long double>(t[2 * b + 1]) - t[2 * a + 1]) * (x - t[2 * a]);
                };
                const long double d0 = side(0, 1), d1 = side(1, 2), d2 = side(2, 0);
                // Counter-clockwise seen from above: all on the left.
                if (d0 > 0 && d1 > 0 && d2 > 0)
                    ++inside;
            }
            // Zero hits is a hole and two or more an overlap. A triangle wound the wrong way is
            // not counted above and so shows up as a hole.
            if (inside != 1)
                ++bad;
        }
    EXPECT_EQ(bad, 0);
}

TEST_F(HeightFieldRender, FlatBlockIsOneFanAroundItsCentre)
{
    struct Case
    {
        int nx, ny;
    };
    // Five by five nails have 16 on the border; with the centre and the first border nail repeated
    // at the end this makes 18 vertices. Two by two gives 4 + 2 = 6, although no nail lies at its
    // centre. The sizes that are not square leave part of the root square outside the field.
    for (const Case& c : {Case{5, 5}, Case{6, 3}, Case{2, 2}, Case{9, 4}})
    {
        SCOPED_TRACE(std::to_string(c.nx) + "x" + std::to_string(c.ny));
        Field field(c.nx, c.ny);
        qvvSimpleTriangulator renderer;
        ScopedCapture capture;
        renderer.DrawBlock(field.workpiece, field.origin, field.scale, 0, c.nx - 1, 0, c.ny - 1);
        const auto fans = capture->Of(GL_TRIANGLE_FAN);
        ASSERT_EQ(fans.size(), 1u);
        // Centre plus the closed ring: 2 (nx - 1) + 2 (ny - 1) triangles.
        EXPECT_EQ(fans[0]->v.size(), static_cast<size_t>(2 * (c.nx - 1) + 2 * (c.ny - 1) + 2));
        size_t cellVertices = 0;
        // Vertices are added up instead of counting primitives, since a triangle list may be
        // opened and closed without any.
        for (const Primitive* p : capture->Of(GL_TRIANGLES))
            cellVertices += p->v.size();
        EXPECT_EQ(cellVertices, 0u);
        for (const CapturedVertex& v : fans[0]->v)
            EXPECT_EQ(v.p[2], 5.0f);
        ExpectCoveredOnce(*capture, c.nx, c.ny);
    }
}

TEST_F(HeightFieldRender, QuadtreeCoversTheBlockOnceAroundUnevenCells)
{
    struct Case
    {
        const char* name;
        int nx, ny;
        std::vector<std::array<int, 3>> bumps; // column, row, colour
        // Cells with at least one corner unlike the others. A nail in the field's corner touches
        // one cell and an inner nail four, so two inner nails far apart make 8.
        size_t cells;
    };
    const Case cases[] = {
        {"6x3 one corner colour", 6, 3, {{5, 2, 1}}, 1},
        {"5x5 centre colour", 5, 5, {{2, 2, 0}}, 4},
        {"9x6 two spots", 9, 6, {{1, 1, 2}, {7, 4, 3}}, 8},
        {"3x3 all corners differ", 3, 3, {{0, 0, 0}, {1, 0, 1}, {1, 1, 2}, {0, 1, 3}}, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Field field(c.nx, c.ny);
        // Heights stay equal, so it is the colour alone that makes a cell uneven.
        for (const auto& b : c.bumps)
            field.Color(b[0], b[1], b[2]);
        qvvSimpleTriangulator renderer;
        ScopedCapture capture;
        renderer.DrawBlock(field.workpiece, field.origin, field.scale, 0, c.nx - 1, 0, c.ny - 1);
        size_t cellVertices = 0;
        for (const Primitive* p : capture->Of(GL_TRIANGLES))
            cellVertices += p->v.size();
        // Each uneven cell is two triangles, whatever else is flat.
        EXPECT_EQ(cellVertices, 6 * c.cells);
        // Flat fans meet split cells here. A fan that skipped or doubled an area next to them
        // would change the coverage.
        ExpectCoveredOnce(*capture, c.nx, c.ny);
    }
}

TEST_F(HeightFieldRender, TriangleTakesItsLowestCornersColour)
{
    // One cell: SW 1, SE 2, NE 3, NW 2, four colours. Across SE-NW the
    // heights are equal, across SW-NE not: split along SW-NE is not chosen.
    Field field(2, 2);
    // In the order SW, SE, NE, NW, counter-clockwise, to match the corner list that follows.
    const float heights[4] = {1, 2, 3, 2};
    const int corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < 4; ++k)
    {
        field.Nail(corners[k][0], corners[k][1]).m_height = heights[k];
        // Corner k gets palette colour k, so a triangle's colour names the corner it came from.
        field.Color(corners[k][0], corners[k][1], k);
    }
    qvvSimpleTriangulator renderer;
    ScopedCapture capture;
    renderer.DrawBlock(field.workpiece, field.origin, field.scale, 0, 1, 0, 1);
    const auto lists = capture->Of(GL_TRIANGLES);
    ASSERT_EQ(lists.size(), 1u);
    const std::vector<CapturedVertex>& v = lists[0]->v;
    ASSERT_EQ(v.size(), 6u);
    // (SW, SE, NW): SW lowest. (SE, NE, NW): SE and NW tie, the first wins.
    const float first[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    const float second[3][2] = {{1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(v[k].p[0], first[k][0]);
        EXPECT_EQ(v[k].p[1], first[k][1]);
        EXPECT_EQ(v[3 + k].p[0], second[k][0]);
        EXPECT_EQ(v[3 + k].p[1], second[k][1]);
        // One colour for all three corners: the colours of NE and NW appear nowhere in the
        // picture.
        EXPECT_TRUE(SameColor(v[k].c, kPalette[0]));
        EXPECT_TRUE(SameColor(v[3 + k].c, kPalette[1]));
    }
}

// If smoothed normals were stored back into the nails, the second draw would smooth them again and
// differ from the first. The test therefore draws twice and compares the results bit by bit.
TEST_F(HeightFieldRender, SmoothingLeavesTheModelAndThePictureAlone)
{
    qvvtest::ScopedDebugSettings smooth("[DebugEngine]\nSmoothNormalsAlgorithm=1\n");
    Field field(6, 6);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            field.Nail(i, j).m_height = 1.0f + 0.5f * static_cast<float>(i);
    // A real copy; a reference would follow the grid and the comparison at the end could never
    // fail.
    const qvvNailVector before = field.workpiece.GetGrid().GetElements();
    qvvSimpleTriangulator renderer;
    std::vector<Primitive> first;
    for (int pass = 0; pass < 2; ++pass)
    {
        ScopedCapture capture;
        renderer.DrawBlock(field.workpiece, field.origin, field.scale, 0, 5, 0, 5);
        // The first pass is kept because its capture ends with the loop body.
        if (pass == 0)
            first = capture->primitives;
        else
        {
            ASSERT_EQ(capture->primitives.size(), first.size());
            for (size_t p = 0; p < first.size(); ++p)
                ASSERT_EQ(0, std::memcmp(first[p].v.data(), capture->primitives[p].v.data(),
                                         first[p].v.size() * sizeof(CapturedVertex)));
        }
    }
    const qvvNailVector& after = field.workpiece.GetGrid().GetElements();
    for (size_t k = 0; k < after.size(); ++k)
    {
        EXPECT_EQ(after[k].m_data.m_normalX, before[k].m_data.m_normalX);
        EXPECT_EQ(after[k].m_data.m_normalZ, before[k].m_data.m_normalZ);
    }
    // The inner nails of the ramp got the smoothed normal: slope 0.5 along x.
    bool found = false;
    // A slope of 0.5 has the normal (-0.5, 0, 1) divided by sqrt(1 + 0.25), so x is about -0.447.
    // The nails themselves hold 0 there, so this value can come only from smoothing.
    const float expected = -0.5f / std::sqrt(1.25f);
    for (const Primitive& p : first)
        for (const CapturedVertex& v : p.v)
            if (std::fabs(v.n[0] - expected) < 1e-5f)
                found = true;
    EXPECT_TRUE(found);
}

// --- block buffers -------------------------------------------------------------------

class HeightFieldBuffers : public HeightFieldRender
{
protected:
    // Buffers for one block, current.
    bool Prepare(qvvSimpleTriangulator& renderer)
    {
        // The block count comes first, because both the current block and the buffers refer to it.
        // The result tells whether the context has vertex buffers, and callers stop if it has not.
        renderer.SetBlockCount(1);
        renderer.SetCurrentBlock(0);
        renderer.CreateBlockBuffers();
        return renderer.GetBlockBuffers().AreBuffersSupported();
    }
};

TEST_F(HeightFieldBuffers, FlatBlockIsOneQuadWithoutBuffers)
{
    Field field(5, 4);
    qvvSimpleTriangulator renderer;
    ASSERT_TRUE(Prepare(renderer));
    ScopedCapture capture;
    // Nails 1 to 3 by 1 to 2 lie inside the field, so no wall is added to the quad.
    renderer.DrawBlock(field.workpiece, field.origin, field.scale, 1, 3, 1, 2);
    // A block drawn as a quad leaves its index count at 0, so there is nothing to draw from its
    // buffer.
    EXPECT_EQ(renderer.GetBlockBuffers().GetIndexCounts(), std::vector<int32_t>{0});
    EXPECT_TRUE(capture->vertexUploads.empty());
    ASSERT_EQ(capture->Of(GL_QUADS).size(), 1u);
    const Primitive& quad = *capture->Of(GL_QUADS)[0];
    ASSERT_EQ(quad.v.size(), 4u);
    EXPECT_EQ(quad.v[0].p[0], 1.0f);
    EXPECT_EQ(quad.v[2].p[0], 3.0f);
    EXPECT_EQ(quad.v[2].p[1], 2.0f);
    EXPECT_EQ(quad.v[0].n[2], 1.0f);
    // A height difference below the tolerance is still flat; above it not.
    field.Nail(2, 2).m_height = 5.000005f;
    renderer.DrawBlock(field.workpiece, field.origin, field.scale, 1, 3, 1, 2);
    // One capture runs through all three draws, so the number of uploads adds up: still none after
    // the second and one after the third.
    EXPECT_TRUE(capture->vertexUploads.empty());
    field.Nail(2, 2).m_height = 5.0001f;
    renderer.DrawBlock(field.workpiece, field.origin, field.scale, 1, 3, 1, 2);
    EXPECT_EQ(capture->vertexUploads.size(), 1u);
}

TEST_F(HeightFieldBuffers, SquareCellsSplitAlongNorthWestSouthEast)
{
    // 3 x 2 nails: the left cell lies at one height (a tie), the right one
    // has SE raised, which makes NW-SE the longer diagonal.
    Field field(3, 2);
    // The right cell now has heights 5, 5.5, 5 and 5 from SW round to NW. Its NW-SE diagonal is
    // sqrt(2 + 0.25) = 1.5 long against 1.414 for SW-NE.
    field.Nail(2, 0).m_height = 5.5f;
    qvvSimpleTriangulator renderer;
    ASSERT_TRUE(Prepare(renderer));
    ScopedCapture capture;
    renderer.DrawBlock(field.workpiece, field.origin, field.scale, 0, 2, 0, 1);
    // In the indices below, the left cell's triangles share the edge 1-3, its NW-SE diagonal,
    // which the tie selects. The right cell's share 1-5, its shorter SW-NE diagonal.
    ASSERT_EQ(capture->indexUploads.size(), 1u);
    // Nails row by row: 0 1 2 / 3 4 5.
    EXPECT_EQ(AsIndices(capture->indexUploads[0]),
              (std::vector<uint32_t>{0, 1, 3, 1, 4, 3, 1, 2, 5, 5, 4, 1}));
    const std::vector<qvvBufferVertex> v = AsVertices(capture->vertexUploads[0]);
    ASSERT_EQ(v.size(), 6u);
    // The last vertex is the nail in column 2 and row 1, which confirms the numbering row by row.
    EXPECT_EQ(v[5].m_column, 2);
    EXPECT_EQ(v[5].m_row, 1);
    EXPECT_EQ(v[2].m_position[2], 5.5f);
    // Two cells of two triangles with three indices each.
    EXPECT_EQ(renderer.GetBlockBuffers().GetIndexCounts(), std::vector<int32_t>{12});
}

TEST_F(HeightFieldBuffers, ColourSplitTrianglesGetVerticesOfTheirOwn)
{
    Field field(3, 2);
    field.Color(2, 1, 0); // the right cell has two colours
    qvvSimpleTriangulator renderer;
    ASSERT_TRUE(Prepare(renderer));
    ScopedCapture capture;
    renderer.DrawBlock(field.workpiece, field.origin, field.scale, 0, 2, 0, 1);
    ASSERT_EQ(capture->indexUploads.size(), 1u);
    const std::vector<uint32_t> indices = AsIndices(capture->indexUploads[0]);
    const std::vector<qvvBufferVertex> v = AsVertices(capture->vertexUploads[0]);
    ASSERT_EQ(indices.size(), 12u);
    // Six nail vertices, then three more for each of the two triangles of the right cell.
    ASSERT_EQ(v.size(), 6u + 6u);
    // The plain pair shares nail vertices; the split pair owns 6..11.
    for (int k = 0; k < 6; ++k)
        EXPECT_LT(indices[k], 6u);
    for (int k = 6; k < 12; ++k)
        EXPECT_EQ(indices[k], static_cast<uint32_t>(k));
    for (int t = 0; t < 2; ++t)
    {
        // Indices 6 to 8 form one triangle and 9 to 11 the other. One colour per triangle keeps GL
        // from blending two colours across it.
        const qvvColor& c = v[indices[6 + 3 * t]].m_color;
        EXPECT_EQ(v[indices[7 + 3 * t]].m_color, c);
        EXPECT_EQ(v[indices[8 + 3 * t]].m_color, c);
    }
    // The triangle that holds the red corner is red (the reddest corner).
    int red = 0;
    for (int k = 6; k < 12; ++k)
        if (v[k].m_color.GetRedByte() == 200 && v[k].m_color.GetGreenByte() == 0)
            ++red;
    // Only that red occurs is checked, since the number depends on the split: six vertices when
    // the diagonal ends at the red corner and three when it does not.
    EXPECT_GT(red, 0);
}

TEST_F(HeightFieldBuffers, SplitColourIsTheReddestThenTheGreenestCorner)
{
    Field field(3, 3);
    qvvSimpleTriangulator renderer;
    // The helper called below takes no workpiece, so the renderer gets to know this one through a
    // draw.
    renderer.DrawBlock(field.workpiece, field.origin, field.scale, 0, 2, 0, 2);
    struct Case
    {
        uint8_t red[3];
        uint8_t green[3];
        int winner;
    };
    // Red decides first: 31 beats 30 although its green is 0 against 250. Equal reds go by green,
    // so 50, 50, 50 with green 10, 90, 30 picks corner 1. When both are equal the earlier corner
    // wins, as 200, 10, 200 shows with corner 0.
    const Case cases[] = {{{200, 10, 200}, {0, 0, 0}, 0}, {{50, 50, 50}, {10, 90, 30}, 1},
                          {{10, 200, 200}, {0, 0, 0}, 1}, {{0, 0, 0}, {0, 0, 0}, 0},
                          {{0, 0, 0}, {5, 5, 6}, 2},      {{9, 30, 31}, {250, 250, 0}, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.winner);
        std::vector<qvvBufferVertex> vertices(3);
        // The blue byte is k, so the three colours differ even where red and green are equal, and
        // the winner can be identified.
        for (int k = 0; k < 3; ++k)
        {
            vertices[k] = qvvBufferVertex{{float(k), 0, 0},
                                          {0, 0, 1},
                                          qvvColor(c.red[k], c.green[k], uint8_t(k), uint8_t(255)),
                                          uint16_t(k),
                                          0};
        }
        std::vector<qvvSimpleTriangulator::Triangle> triangles;
        // Appends three vertices for the triangle and leaves the originals as they are, because
        // other triangles may still use them.
        renderer.ResolveColorSplitTriangles(triangles, vertices, {{0, 1, 2}});
        ASSERT_EQ(triangles.size(), 1u);
        ASSERT_EQ(vertices.size(), 6u);
        EXPECT_EQ(triangles[0], (qvvSimpleTriangulator::Triangle{3, 4, 5}));
        for (int k = 3; k < 6; ++k)
            EXPECT_EQ(vertices[k].m_color, vertices[c.winner].m_color);
    }
}

TEST_F(HeightFieldBuffers, DeviationColourPrefersTheDeepestGouge)
{
    Field field(3, 1 + 1);
    qvvSimpleTriangulator renderer;
    // The colour choice below receives only indices and vertices but depends on nail markers, so
    // the renderer has to know this field from a draw.
    renderer.DrawBlock(field.workpiece, field.origin, field.scale, 0, 2, 0, 1);
    struct Case
    {
        float marker[3];
        int winner; // -1: the default colour
    };
    // Any negative marker beats the positive ones, and the lowest wins: -0.3 before -0.2 before
    // 0.5. Without a negative one the largest wins. Of two equal negatives the later corner is
    // taken, of three zeros the first. NaN fails each comparison, so no corner is chosen.
    const Case cases[] = {{{0.5f, -0.2f, -0.3f}, 2},
                          {{0.5f, 0.7f, 0.1f}, 1},
                          {{-0.3f, -0.3f, 0.9f}, 1},
                          {{0.0f, 0.0f, 0.0f}, 0},
                          {{std::nanf(""), std::nanf(""), std::nanf("")}, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.winner);
        std::vector<qvvBufferVertex> vertices(3);
        for (int k = 0; k < 3; ++k)
        {
            // Vertex k names nail (k, 0) by its column and row, so the marker written here is the
            // one the choice depends on.
            field.Nail(k, 0).m_data.m_marker = c.marker[k];
            vertices[k] = qvvBufferVertex{{float(k), 0, 0}, {0, 0, 1}, kPalette[k], uint16_t(k), 0};
        }
        const qvvColor chosen = renderer.ChooseDeviationModeColor({0, 1, 2}, vertices);
        EXPECT_EQ(chosen, c.winner < 0 ? qvvColor() : kPalette[c.winner]);
    }
}

TEST_F(HeightFieldBuffers, SteepTrianglesOnlyWithNormalOptimization)
{
    for (bool optimization : {true, false})
    {
        SCOPED_TRACE(optimization);
        // In place before the renderer is created, so the setting holds for its whole life.
        qvvtest::ScopedDebugSettings settings(std::string("[DebugEngine]\nNormalOptimization=") +
                                              (optimization ? "1" : "0") + "\n");
        // A step of 3 between columns 1 and 2; precision 1.
        Field field(4, 3);
        // Columns 2 and 3 rise to 8 while 0 and 1 stay at 5, which puts the step between columns 1
        // and 2.
        for (int j = 0; j < 3; ++j)
            for (int i = 2; i < 4; ++i)
                field.Nail(i, j).m_height = 8.0f;
        qvvSimpleTriangulator renderer;
        ASSERT_TRUE(Prepare(renderer));
        ScopedCapture capture;
        renderer.DrawBlock(field.workpiece, field.origin, field.scale, 0, 3, 0, 2);
        ASSERT_EQ(capture->vertexUploads.size(), 1u);
        const std::vector<qvvBufferVertex> v = AsVertices(capture->vertexUploads[0]);
        const std::vector<uint32_t> indices = AsIndices(capture->indexUploads[0]);
        // Three by two cells with two triangles each make 36 indices. This holds for both
        // settings, since separate vertices do not change the number of triangles.
        EXPECT_EQ(indices.size(), 3u * 2 * 3 * 2);
        // The 4 wall triangles get vertices of their own and, without a
        // move list, the face normal turned away from the higher side.
        EXPECT_EQ(v.size(), optimization ? 12u + 12u : 12u);
        // The triangles on the step rise 3 over a width of 1, so their normal is (-3, 0, 1)
        // divided by sqrt(10), about -0.949 and 0.316. The first 12 vertices belong to the nails.
        if (optimization)
            for (size_t k = 12; k < v.size(); ++k)
            {
                EXPECT_NEAR(v[k].m_normal[0], -3.0f / std::sqrt(10.0f), 1e-5f);
                EXPECT_NEAR(v[k].m_normal[2], 1.0f / std::sqrt(10.0f), 1e-5f);
            }
    }
}

// Moves for the wall normals: straight moves, or a helix about a centre.
class WallMoves : public qvvColoringMoveList
{
public:
    // A path from start to end; the centre has a meaning only when helix is true.
    struct Move
    {
        cadcam::qvTPoint3d<float> start, end;
        bool helix;
        cadcam::qvTPoint3d<float> centre;
    };
    std::vector<Move> m_moves;
    // One radius for all the moves of the list.
    float m_radius = 3.0f;

    // Positions run from 0 to the number of moves, and none is valid while the list is empty. The
    // nail value -1 of the uncut case is therefore no position on a move.
    bool IsValidMovePosition(float position) const override
    {
        return !m_moves.empty() && position >= -1e-6f &&
               position <= static_cast<float>(m_moves.size()) + 1e-6f;
    }
    // The whole part of the position is the move, limited to the list: with two moves 0.5 gives 0
    // and 2.0, the end of the last move, gives 1. The limit comes before the conversion, since a
    // negative number has no unsigned value. The list must not be empty.
    uint32_t GetMoveIndex(float position) const override
    {
        const double index = std::trunc(static_cast<double>(position));
        const double last = static_cast<double>(m_moves.size() - 1);
        return static_cast<uint32_t>(std::min(last, std::max(0.0, index)));
    }
    uint32_t GetMoveCount() const override { return static_cast<uint32_t>(m_moves.size()); }
    int32_t GetMoveKind(uint32_t) const override { return 0; }
    int32_t GetMoveOperationId(uint32_t) const override { return 0; }
    int32_t GetMoveToolId(uint32_t) const override { return 1; }
    // The tool stands upright at both ends of a move. An index past the list throws from at().
    void GetMoveTrace(uint32_t move, cadcam::qvTPoint3d<float>& start,
                      cadcam::qvTPoint3d<float>& end, cadcam::qvTPoint3d<float>& startAxis,
                      cadcam::qvTPoint3d<float>& endAxis) const override
    {
        start = m_moves.at(move).start;
        end = m_moves.at(move).end;
        startAxis = endAxis = cadcam::qvTPoint3d<float>(0, 0, 1);
    }
    // The centre is written for straight moves too; the return value says whether it counts.
    bool GetMoveHelixCentre(uint32_t move, cadcam::qvTPoint3d<float>& centre) const override
    {
        centre = m_moves.at(move).centre;
        return m_moves.at(move).helix;
    }
    float GetMoveToolRadius(uint32_t) const override { return m_radius; }
};

TEST_F(HeightFieldBuffers, CutWallsTakeTheirNormalFromTheToolMotion)
{
    typedef cadcam::qvTPoint3d<float> P;
    struct Case
    {
        const char* name;
        std::vector<WallMoves::Move> moves;
        float nailValue;
        float normalX; // of the lower nails; 0 keeps (0, 0, 1)
        float expected[3];
    };
    // The wall falls 6 over a width of 1, so the face normal is (6, 0, 1) divided by sqrt(37),
    // about 0.986 and 0.164. It differs clearly from the level normal (1, 0, 0) that a cut wall
    // gets.
    const float face[3] = {6.0f / std::sqrt(37.0f), 0.0f, 1.0f / std::sqrt(37.0f)};
    const Case cases[] = {
        // The tool ran along y at x = 3.5, beside the wall at x = 1..2.
        {"straight pass", {{P(3.5f, -5, 2), P(3.5f, 10, 2), false, P()}}, 0.5f, 0, {1, 0, 0}},
        // The nearest move is found among the next ones.
        {"later move",
         {{P(40, 40, 2), P(40, 41, 2), false, P()}, {P(2.5f, -5, 2), P(2.5f, 9, 2), false, P()}},
         0.5f,
         0,
         {1, 0, 0}},
        // Centre beyond the wall: the normal points from it to the corner,
        // turned to the downhill side.
        {"helix", {{P(9, 1, 2), P(9, 1.5f, 2), true, P(2 + 5, 1, 0)}}, 0.5f, 0, {1, 0, 0}},
        // Not cut: the face normal.
        {"uncut", {{P(3.5f, -5, 2), P(3.5f, 10, 2), false, P()}}, -1.0f, 0, {face[0], 0, face[2]}},
        // A cut nail with a normal of its own keeps it.
        {"own normals", {{P(3.5f, -5, 2), P(3.5f, 10, 2), false, P()}}, 0.5f, 0.6f, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Field field(4, 3);
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 4; ++i)
            {
                // High on the left and low on the right, so downhill is towards +x.
                field.Nail(i, j).m_height = i < 2 ? 8.0f : 2.0f;
                if (i >= 2)
                {
                    // The value is the cutting position: 0.5 falls on the first move. In the
                    // later-move case that move runs far away near x = 40, so the one after it has
                    // to be used.
                    field.Nail(i, j).m_data.m_value = c.nailValue;
                    field.Nail(i, j).m_data.m_normalX = c.normalX;
                }
            }
        WallMoves moves;
        moves.m_moves = c.moves;
        field.schemes->SetMoveList(&moves);
        qvvSimpleTriangulator renderer;
        ASSERT_TRUE(Prepare(renderer));
        ScopedCapture capture;
        renderer.DrawBlock(field.workpiece, field.origin, field.scale, 0, 3, 0, 2);
        ASSERT_EQ(capture->vertexUploads.size(), 1u);
        const std::vector<qvvBufferVertex> v = AsVertices(capture->vertexUploads[0]);
        // Twelve nails, and the two rows of wall cells give four triangles with three vertices of
        // their own.
        ASSERT_EQ(v.size(), 24u);
        for (size_t k = 12; k < v.size(); ++k)
        {
            // The stored normal has unit length, so it is compared with the nail's uploaded vertex
            // and not with 0.6. Column 2 in row 2 is vertex 2 * 4 + 2 = 10.
            if (c.normalX != 0.0f)
            {
                // Own nail normals, unit length.
                const qvvBufferVertex& nail = v[v[k].m_row * 4 + v[k].m_column];
                EXPECT_EQ(v[k].m_normal[0], nail.m_normal[0]);
                EXPECT_EQ(v[k].m_normal[2], nail.m_normal[2]);
                continue;
            }
            if (c.moves[0].helix)
            {
                // From the centre (7, 1) to a wall foot (2, r): turned to +x.
                bool matches = false;
                // The foot used may lie in any of the three rows, so each is tried. For r = 0 the
                // vector from the foot to the centre is (5, 1), which gives about (0.981, 0.196,
                // 0).
                for (int r = 0; r < 3; ++r)
                {
                    const float length = std::sqrt(25.0f + float((r - 1) * (r - 1)));
                    matches =
                        matches || (std::fabs(v[k].m_normal[0] - 5.0f / length) < 1e-5f &&
                                    std::fabs(v[k].m_normal[1] - float(1 - r) / length) < 1e-5f &&
                                    v[k].m_normal[2] == 0.0f);
                }
                EXPECT_TRUE(matches) << k;
                continue;
            }
            for (int a = 0; a < 3; ++a)
                EXPECT_NEAR(v[k].m_normal[a], c.expected[a], 1e-5f) << k << " " << a;
        }
        // moves ends with this pass of the loop, before the field does, so the pointer is taken
        // back first.
        field.schemes->SetMoveList(nullptr);
    }
}

// Runs once with block buffers and once in immediate mode: both paths have to fail in the same way
// and leave nothing half done.
TEST_F(HeightFieldBuffers, ZeroNormalThrowsAndUploadsNothing)
{
    for (bool buffers : {true, false})
    {
        SCOPED_TRACE(buffers);
        Field field(4, 4);
        // Makes the block uneven, so that it cannot be drawn as one flat piece.
        field.Nail(2, 2).m_height = 7.0f;
        // The other two components are already 0, so this normal has no length and cannot be
        // scaled to 1.
        field.Nail(1, 2).m_data.m_normalZ = 0.0f;
        qvvSimpleTriangulator renderer;
        if (buffers)
        {
            ASSERT_TRUE(Prepare(renderer));
        }
        ScopedCapture capture;
        try
        {
            renderer.DrawBlock(field.workpiece, field.origin, field.scale, 0, 3, 0, 3);
            // Reached only when the draw returns normally.
            ADD_FAILURE() << "no exception";
        }
        catch (const qvcadcamException& e)
        {
            EXPECT_EQ(e.GetErrorCode(), 2189);
        }
        // A Begin left open by the exception would make the GL calls after it invalid.
        EXPECT_EQ(capture->depth, 0);
        EXPECT_TRUE(capture->vertexUploads.empty());
        if (buffers)
        {
            // The count stays 0, so a later buffer draw does not pick up an unfinished block.
            EXPECT_EQ(renderer.GetBlockBuffers().GetIndexCounts(), std::vector<int32_t>{0});
        }
    }
}

// What a run of DrawBlock calls sends: every primitive and upload in order,
// and the blocks whose drawing threw.
struct BlockRecord
{
    std::vector<Primitive> primitives;
    std::vector<std::vector<uint8_t>> vertexUploads;
    std::vector<std::vector<uint8_t>> indexUploads;
    // One entry per block in drawing order, also for a block that failed, so the entries of two
    // records line up.
    std::vector<std::vector<qvvSimpleTriangulator::Point>> edges;
    std::vector<int> failed;
};

// Mode and length are compared before the bytes, so memcmp never reads beyond the shorter list.
// The match is bit by bit, stricter than any tolerance.
bool SamePrimitives(const std::vector<Primitive>& a, const std::vector<Primitive>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (a[k].mode != b[k].mode || a[k].v.size() != b[k].v.size() ||
            std::memcmp(a[k].v.data(), b[k].v.data(), a[k].v.size() * sizeof(CapturedVertex)) != 0)
            return false;
    return true;
}

// A field cut by a ball mill in grooves along y, each groove in a colour of
// its own; the first rows are left as they were, so their blocks are flat.
void CutGrooves(Field& field)
{
    for (int i = 0; i < field.Nx(); ++i)
        for (int j = 10; j < field.Ny(); ++j)
        {
            // Grooves repeat after 8 columns, with d running from -3.5 to 3.5. The two outer nails
            // are skipped and stay as ridges; skipping them also keeps the root below from a
            // negative argument.
            const float d = static_cast<float>(i % 8) - 3.5f;
            if (std::fabs(d) > 3.0f)
                continue;
            // A half circle of radius 3 below height 5: at d = 0.5 the nail is about 2.04 high and
            // at d = 2.5 about 3.34.
            field.Nail(i, j).m_height = 5.0f - 3.0f * std::sqrt(1.0f - d * d / 9.0f);
            // Eight columns share one colour, and the four colours repeat after 32 columns.
            field.Color(i, j, (i / 8) % 4);
        }
}

// The field's render blocks drawn in turn by one renderer, their meshes
// built beforehand on the threads when prepared.
BlockRecord DrawEveryBlock(Field& field, int threads, bool prepared)
{
    qvvSimpleTriangulator renderer;
    renderer.SetThreadCount(threads);
    const std::vector<qvvOpenGLRenderSubVolume>& blocks = *field.workpiece.GetSubVolumeList();
    // The count has to be known before the buffers are created, as there is one for each block.
    renderer.SetBlockCount(static_cast<int32_t>(blocks.size()));
    renderer.CreateBlockBuffers();
    BlockRecord record;
    if (!renderer.GetBlockBuffers().AreBuffersSupported())
    {
        // The empty record stops the caller too, since it requires at least one upload.
        ADD_FAILURE() << "no vertex buffers";
        return record;
    }
    // Starts after the buffers were created, so the record holds only preparing and drawing.
    ScopedCapture capture;
    if (prepared)
    {
        // A request carries the block's number and the same four limits that DrawBlock gets below,
        // so that the prepared mesh is the one the draw asks for.
        std::vector<qvvSimpleTriangulator::BlockRequest> requests;
        for (size_t b = 0; b < blocks.size(); ++b)
            requests.push_back({static_cast<int32_t>(b), blocks[b].m_firstColumn,
                                blocks[b].m_lastColumn, blocks[b].m_firstRow, blocks[b].m_lastRow});
        renderer.PrepareBlockMeshes(field.workpiece, field.origin, field.scale, requests);
        // Nothing of GL before the blocks are drawn.
        EXPECT_TRUE(capture->primitives.empty());
        EXPECT_TRUE(capture->vertexUploads.empty());
    }
    for (size_t b = 0; b < blocks.size(); ++b)
    {
        // Selects the block whose buffers the next draw fills; without it each block would go to
        // the same one.
        renderer.SetCurrentBlock(static_cast<int32_t>(b));
        try
        {
            renderer.DrawBlock(field.workpiece, field.origin, field.scale, blocks[b].m_firstColumn,
                               blocks[b].m_lastColumn, blocks[b].m_firstRow, blocks[b].m_lastRow);
        }
        catch (const qvcadcamException& e)
        {
            // Caught inside the loop so that the remaining blocks are still drawn and can be
            // compared.
            EXPECT_EQ(e.GetErrorCode(), 2189);
            record.failed.push_back(static_cast<int>(b));
        }
        // Taken after each block, because the edge points are those of the block drawn last.
        record.edges.push_back(renderer.GetEdgePoints());
    }
    record.primitives = capture->primitives;
    record.vertexUploads = capture->vertexUploads;
    record.indexUploads = capture->indexUploads;
    renderer.ReleaseBlockBuffers();
    return record;
}

// Blocks whose meshes were built side by side send the driver exactly what
// the same blocks built one by one send: the same uploads, edge lines and
// primitives, and the same block fails.
TEST_F(HeightFieldRender, PreparedBlocksSendWhatBlocksBuiltInTurnSend)
{
    struct Case
    {
        const char* name;
        int threads;
        bool sharpEdges;
        bool zeroNormal;
    };
    const Case cases[] = {{"1 thread", 1, false, false},
                          {"2 threads", 2, false, false},
                          {"3 threads, edge lines", 3, true, false},
                          {"4 threads", 4, false, false},
                          {"8 threads, edge lines", 8, true, false},
                          {"4 threads, a block that cannot be built", 4, false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Blocks of 7 x 7 cells, 9 x 7 of them.
        Field field(61, 47);
        CutGrooves(field);
        field.schemes->SetSharpEdgesVisible(c.sharpEdges);
        // Nail (33, 25) lies inside its block, as 33 = 4 * 7 + 5 and 25 = 3 * 7 + 4. No neighbour
        // shares it, so exactly one block fails.
        if (c.zeroNormal)
            field.Nail(33, 25).m_data.m_normalZ = 0.0f;
        const BlockRecord inTurn = DrawEveryBlock(field, c.threads, false);
        const BlockRecord prepared = DrawEveryBlock(field, c.threads, true);
        // Two empty records would be equal, so this makes sure there is something to compare.
        ASSERT_FALSE(inTurn.vertexUploads.empty());
        EXPECT_FALSE(inTurn.primitives.empty());
        EXPECT_EQ(inTurn.failed, prepared.failed);
        EXPECT_EQ(inTurn.failed.size(), c.zeroNormal ? 1u : 0u);
        EXPECT_TRUE(inTurn.vertexUploads == prepared.vertexUploads);
        EXPECT_TRUE(inTurn.indexUploads == prepared.indexUploads);
        EXPECT_TRUE(inTurn.edges == prepared.edges);
        EXPECT_TRUE(SamePrimitives(inTurn.primitives, prepared.primitives));
        // The field border and the groove rims get their edge lines, each
        // point one line vertex.
        size_t edgePoints = 0;
        for (const std::vector<qvvSimpleTriangulator::Point>& edges : prepared.edges)
            edgePoints += edges.size();
        size_t lineVertices = 0;
        for (const Primitive& p : prepared.primitives)
            if (p.mode == GL_LINES)
                lineVertices += p.v.size();
        // Without visible sharp edges no edge point may be collected at all, and the line vertices
        // then have to be 0 as well.
        EXPECT_EQ(edgePoints > 0, c.sharpEdges);
        EXPECT_EQ(lineVertices, edgePoints);
    }
}

TEST_F(HeightFieldRender, WorkpieceWithoutColourSchemesIsRefused)
{
    Field field(3, 3);
    // An empty pointer takes the schemes away from the workpiece, although the field still holds
    // its own.
    field.workpiece.SetColorSchemes(misc::qvAutoPointer<qvvEngineColorSchemes>());
    qvvSimpleTriangulator renderer;
    ScopedCapture capture;
    // The three ways to draw are tried in turn with the same renderer, so a refusal must not
    // depend on an earlier call.
    for (int call = 0; call < 3; ++call)
    {
        SCOPED_TRACE(call);
        try
        {
            if (call == 0)
                renderer.DrawBlock(field.workpiece, field.origin, field.scale, 0, 2, 0, 2);
            else if (call == 1)
                renderer.DrawUntouchedBlock(field.workpiece, field.origin, field.scale, 0, 2, 0, 2);
            else
                renderer.DrawBottomCap(field.workpiece, field.origin, field.scale);
            ADD_FAILURE() << "no exception";
        }
        catch (const misc::qvException& e)
        {
            // A general error with code 0, unlike the 2189 of a block that cannot be built.
            EXPECT_EQ(e.GetErrorCode(), 0);
            EXPECT_EQ(std::string(e.GetErrorMessage()), "Accessing QV_NULL pointer");
        }
    }
    // Checked once at the end for all three calls together.
    EXPECT_TRUE(capture->primitives.empty());
}

TEST_F(HeightFieldRender, BottomCapUsesTheWorkpieceOriginAndScaleGiven)
{
    Field small(3, 3);
    // Five by four nails with step 2 span 8 by 6, so with the origin below the far corner is (18,
    // 26).
    Field large(5, 4, 2.0f);
    qvvSimpleTriangulator renderer;
    // Leaves the small field with its origin and scale as the last ones drawn. A cap that reused
    // them would have the wrong size and place.
    renderer.DrawBlock(small.workpiece, small.origin, small.scale, 0, 2, 0, 2);
    const float origin[3] = {10, 20, 3};
    ScopedCapture capture;
    renderer.DrawBottomCap(large.workpiece, origin, large.scale);
    // Wound to face down: (0,0), (0,y), (x,y), (x,0).
    const float expected[4][2] = {{10, 20}, {10, 26}, {18, 26}, {18, 20}};
    // The cap lies at the z of the origin, 3, and does not follow any nail height.
    const Primitive* cap = OneQuadAt(*capture, expected, 3.0f);
    ASSERT_NE(cap, nullptr);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(cap->v[k].n[2], -1.0f);
        EXPECT_TRUE(SameColor(cap->v[k].c, kMesh));
    }
}

TEST_F(HeightFieldRender, DrawAllCoversTheWholeField)
{
    // A single cell touches all four borders, so a side missing from the whole draw is noticed at
    // once.
    Field field(2, 2);
    qvvSimpleTriangulator renderer;
    ScopedCapture capture;
    renderer.DrawAll(field.workpiece, field.origin, field.scale);
    EXPECT_FALSE(WallQuads(*capture, kMinusX, 1).empty());
    EXPECT_FALSE(WallQuads(*capture, kPlusX, 1).empty());
    EXPECT_FALSE(WallQuads(*capture, kMinusY, 0).empty());
    EXPECT_FALSE(WallQuads(*capture, kPlusY, 0).empty());
    ExpectCoveredOnce(*capture, 2, 2);
}

// --- pictures ----------------------------------------------------------------------------

// Seen from above with the workpiece clipped at its bottom, as the output
// draws it: the covered pixels are the footprint, whichever faces are culled,
// for both surface paths.
TEST_F(HeightFieldBuffers, TopViewCoverageIsTheFootprintWhateverIsCulled)
{
    const uint8_t black[4] = {0, 0, 0, 255};
    for (bool buffers : {false, true})
        for (GLenum cull : {GLenum(GL_BACK), GLenum(GL_FRONT), GLenum(0)})
        {
            SCOPED_TRACE(std::string(buffers ? "buffers " : "immediate ") + std::to_string(cull));
            // Forty by thirty cells at 4 pixels each, placed at (40, 60), cover 160 x 120 pixels
            // up to (200, 180).
            Field field(41, 31);
            // A pocket, a ridge and colours, so no block is flat.
            for (int i = 0; i < 41; ++i)
                for (int j = 0; j < 31; ++j)
                {
                    qvvSurfaceElement& nail = field.Nail(i, j);
                    if (i > 10 && i < 20 && j > 5 && j < 25)
                        nail.m_height = 2.0f;
                    if (i == 30)
                        nail.m_height = 8.0f;
                    if ((i + j) % 7 == 0)
                        field.Color(i, j, (i + j) % 4);
                }
            const float origin[3] = {40, 60, 0};
            const float scale[3] = {4, 4, 1};
            qvvSimpleTriangulator renderer;
            if (buffers)
            {
                ASSERT_TRUE(Prepare(renderer));
            }
            // Deep enough for the walls, which reach down to -1000.
            UsePixelCamera(2000);
            ClearTo(0, 0, 0, 1);
            const platform::gl::GLApi& gl = Gl();
            gl.Enable(GL_DEPTH_TEST);
            if (cull != 0)
            {
                gl.Enable(GL_CULL_FACE);
                gl.CullFace(cull);
            }
            // Keeps what lies above z = 0.0001, slightly over the bottom, and so cuts off the long
            // lower part of the walls.
            const GLdouble bottom[4] = {0, 0, 1, -(origin[2] + 0.0001)};
            gl.ClipPlane(GL_CLIP_PLANE0, bottom);
            gl.Enable(GL_CLIP_PLANE0);
            renderer.DrawBlock(field.workpiece, origin, scale, 0, 40, 0, 30);
            // In the immediate pass the surface has already been drawn by the call before, and no
            // block buffer exists.
            renderer.DrawBlockBuffers();
            // The cap lies at z = 0, just below the clipping plane, and would vanish completely if
            // the plane were still active.
            gl.Disable(GL_CLIP_PLANE0);
            renderer.DrawBottomCap(field.workpiece, origin, scale);
            // Culling has to be off again for the pass that draws without it, since that pass does
            // not switch it off itself.
            gl.Disable(GL_CULL_FACE);
            gl.Disable(GL_DEPTH_TEST);
            gl.Disable(GL_LIGHTING);
            const std::vector<uint8_t> rgba = Context().ReadPixelsRGBA();
            const int footprint = 160 * 120;
            // Allows one pixel along the outline: 560 out of 19200.
            const int perimeter = 2 * (160 + 120);
            const int covered = CountPixelsUnlike(rgba, black, 0, 0, kSize, kSize, 0);
            EXPECT_NEAR(covered, footprint, perimeter);
            // Nothing may be drawn left of x = 40. The two checks after it start at 201 and 181,
            // which leaves one pixel of slack on the far sides.
            EXPECT_EQ(CountPixelsUnlike(rgba, black, 0, 0, 40, kSize, 0), 0);
            EXPECT_EQ(CountPixelsUnlike(rgba, black, 201, 0, kSize, kSize, 0), 0);
            EXPECT_EQ(CountPixelsUnlike(rgba, black, 0, 181, kSize, kSize, 0), 0);
            EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
            // Done while the context that owns the buffers is still current.
            renderer.ReleaseBlockBuffers();
        }
}

} // namespace

} // namespace test_render_heightfield
