/*
 * Checks what the workpiece renderer sends to GL for a field of nails, where a nail is a grid
 * position holding segments along z. Most tests redirect the vertex, normal and colour entries of
 * a recording GL table into one file-wide capture, draw, and compare that capture with the
 * triangulator's own mesh or with points worked out by hand. Constructing a RecordedDraw empties
 * the capture, so a test creates it before the draw and reads the capture afterwards. The last
 * tests draw into an offscreen context instead and check pixel colours and depths.
 */
#include "verifier/render/qvvExtTriangulatorMarchingSegments.h"
#include "verifier/render/qvvExtWorkpieceRenderer.h"
#include "verifier/tests/qvvGLTestContext.h"
#include "verifier/tests/qvvNailField.h"
#include "verifier/tests/qvvScopedDebugSettings.h"

#include "foundation/misc/qvException.h"
#include "foundation/tests/test_error_helpers.h"
#include "platform/qvGL.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace test_render_ext_field
{

using namespace Verifier;
using qvtest::ExpectPlainError;
using qvvtest::LPoint;
using qvvtest::LTriangle;
using qvvtest::NailField;

namespace
{

// Compares element by element with ==, so captured points can be matched without a tolerance.
typedef std::array<float, 3> F3;

// What the renderer hands GL per vertex, captured behind a recorder.
struct Captured
{
    // Three consecutive entries form a triangle in the surface draws; the line dumps send pairs
    // instead.
    std::vector<F3> vertices;
    // The surface draw sends one normal for each vertex, so the same index addresses one corner in
    // both lists.
    std::vector<F3> normals;
    // Can be shorter than the vertex list: the view nails set one colour and then send two
    // vertices.
    std::vector<std::array<float, 4>> colours;
};
// Global because the redirecting lambdas below capture nothing, as a plain function table entry
// requires, and so can only reach static storage.
Captured g_captured;

// Puts a recording table in place for its lifetime. Two of these alive together would share the
// one capture, and the later constructor would empty what the earlier one had collected.
class RecordedDraw
{
public:
    RecordedDraw() : m_api(m_recorder.Table())
    {
        // The loops over cases build one RecordedDraw per case, so each case counts from zero.
        g_captured = Captured();
        // Copies the three floats out at once, because the caller may reuse its array after the
        // call. The redirected entries bypass the recorder, so vertex, normal and colour calls do
        // not show up in its call list.
        GLApi().Vertex3fv = [](const GLfloat* v) {
            g_captured.vertices.push_back({v[0], v[1], v[2]});
        };
        GLApi().Normal3fv = [](const GLfloat* v) {
            g_captured.normals.push_back({v[0], v[1], v[2]});
        };
        GLApi().Color4f = [](GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
            g_captured.colours.push_back({r, g, b, a});
        };
    }
    platform::gl::GLApi& GLApi() { return m_recorder.Table(); }
    const platform::gl::GLRecorder& Recorder() const { return m_recorder; }

private:
    // Has to stay in front of m_api: members are built in this order and destroyed in reverse, so
    // the table exists before ScopedApi takes it and outlives it.
    platform::gl::GLRecorder m_recorder;
    platform::gl::ScopedApi m_api;
};

// Offsets and scales differ per axis, so swapped axes or a forgotten offset change the result.
// Grid x = 3 maps to 3 * 2 + 5 = 11 and y = 3 to 3 * 3 - 6 = 3.
const float kOrigin[3] = {5.0f, -6.0f, 7.0f};
// These factors are exact in binary, so small whole grid numbers map without rounding and can be
// compared with ==. Height 8 becomes 8 * 0.5 + 7 = 11.
const float kScale[3] = {2.0f, 3.0f, 0.5f};

// Cuts the captured vertices into triples, keeping their order, and on request leaves out
// triangles without area. An incomplete last triple is not read: with 7 vertices the loop takes v
// = 0 and v = 3 and stops at 6. The bound is written as a sum because size() - 2 would wrap around
// for an empty list.
std::vector<LTriangle> CapturedTriangles(bool dropDegenerate)
{
    std::vector<LTriangle> triangles;
    for (size_t v = 0; v + 2 < g_captured.vertices.size(); v += 3)
    {
        LTriangle t;
        for (int k = 0; k < 3; ++k)
            for (int a = 0; a < 3; ++a)
                t[k][a] = g_captured.vertices[v + k][a];
        if (!dropDegenerate || !qvvtest::IsDegenerate(t))
            triangles.push_back(t);
    }
    return triangles;
}

// The triangulator's mesh of the whole field, mapped as the renderer maps.
std::vector<LTriangle> MappedMesh(NailField& field)
{
    // Runs the triangulator on its own as the reference, so the field has to be filled before this
    // is called.
    qvvExtTriangulatorMarchingSegments triangulator;
    misc::qvAutoPointer<qvvVertexDataMesh> mesh;
    // The pointer starts out empty and is filled here; the mesh can be read only after this call.
    triangulator.BuildMesh(mesh, field);
    std::vector<LTriangle> triangles;
    for (unsigned t = 0; t < mesh->GetNumberOfTriangles(); ++t)
    {
        LTriangle l;
        for (int k = 0; k < 3; ++k)
        {
            // Corner order is kept as the mesh gives it, because the comparison later is corner by
            // corner and a rotated triangle would count as different.
            const qvvVertexDataPoint& p = mesh->GetTrianglePoint(t, k);
            const float xyz[3] = {p.x, p.y, p.z};
            // Scale first, then offset, in float: the result is compared exactly with what the
            // renderer sends. Mesh point (1, 0, 10) becomes (7, -6, 12).
            for (int a = 0; a < 3; ++a)
                l[k][a] = xyz[a] * kScale[a] + kOrigin[a];
        }
        triangles.push_back(l);
    }
    return triangles;
}

// Height 6 for nails 2 to 5 in both directions, ends included, and 10 elsewhere. The height
// therefore changes between nails 1 and 2 and again between 5 and 6, and the cells between 2 and 5
// are flat.
float PocketTop(int i, int j)
{
    return (i >= 2 && i <= 5 && j >= 2 && j <= 5) ? 6.0f : 10.0f;
}

// Gives each nail a single segment from 0 up to its pocket top. The counts are cast so that they
// compare with signed indices, which PocketTop takes.
void FillPocket(NailField& field)
{
    for (int j = 0; j < static_cast<int>(field.GetNailCountY()); ++j)
        for (int i = 0; i < static_cast<int>(field.GetNailCountX()); ++i)
            field.SetNail(i, j, {{0.0f, PocketTop(i, j)}});
}

// Compares the drawn triangles with the reference one by one and in order, so the renderer has to
// keep the triangulator's sequence and not merely the same set of triangles.
TEST(ExtWorkpieceRenderer, DrawAllDrawsTheTriangulatorsClosedSurface)
{
    struct Case
    {
        const char* name;
        int nx;
        int ny;
        bool pocket;
        // Triangles sent, including those without area; 0 skips the check. The box sends 12 + 4 =
        // 16, while the reference comparison sees only the 12 that have an area.
        size_t drawn;
    };
    // The 2 x 2 box: 12 faces and 4 corner triangles of no area.
    const Case cases[] = {{"box", 2, 2, false, 16}, {"pocket", 8, 8, true, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NailField field(c.nx, c.ny);
        if (c.pocket)
            FillPocket(field);
        else
            field.SetAll({{0.0f, 10.0f}});
        const std::vector<LTriangle> expected = MappedMesh(field);
        RecordedDraw gl;
        qvvExtWorkpieceRenderer renderer;
        renderer.DrawAll(field, kOrigin, kScale);
        // 4 is GL_TRIANGLES: the whole surface has to go out inside a single Begin and End.
        EXPECT_EQ(gl.Recorder().Count("Begin(4)"), 1u);
        EXPECT_EQ(gl.Recorder().Count("End"), 1u);
        ASSERT_EQ(g_captured.vertices.size() % 3, 0u);
        EXPECT_EQ(g_captured.normals.size(), g_captured.vertices.size());
        EXPECT_EQ(g_captured.colours.size(), g_captured.vertices.size());
        if (c.drawn > 0)
        {
            EXPECT_EQ(g_captured.vertices.size() / 3, c.drawn);
        }
        // Dropping the triangles without area is what lets the two counts agree; the box would
        // otherwise have 16 drawn against 12 expected.
        const std::vector<LTriangle> drawn = CapturedTriangles(true);
        ASSERT_EQ(drawn.size(), expected.size());
        for (size_t t = 0; t < drawn.size(); ++t)
            EXPECT_EQ(drawn[t], expected[t]) << "triangle " << t;
        // Over a closed surface with consistent winding the area vectors cancel, as the upward top
        // cancels the downward bottom. A missing or reversed triangle leaves a remainder.
        const LPoint area = qvvtest::AreaVectorSum(drawn);
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(static_cast<double>(area[a]), 0.0, 1e-6);
    }
}

TEST(ExtWorkpieceRenderer, BlocksDrawOnlyTheirRange)
{
    // Five nails per side make 4 x 4 cells, so the block drawn below lies away from the x borders
    // and from y = 0 and y = 4.
    NailField field(5, 5);
    field.SetAll({{0.0f, 1.0f}});
    RecordedDraw gl;
    qvvExtWorkpieceRenderer renderer;
    // Blocks 1 <= x < 3, y = 2: flat tops and bottoms only.
    renderer.DrawBlock(field, kOrigin, kScale, 1, 3, 2, 3);
    // The upper bounds name the first cell not drawn, yet nail 3 is reached because cell 2 extends
    // to it. In world units the limits are x from 7 to 11 and y from 0 to 3.
    for (const F3& v : g_captured.vertices)
    {
        EXPECT_GE(v[0], 1 * kScale[0] + kOrigin[0]);
        EXPECT_LE(v[0], 3 * kScale[0] + kOrigin[0]);
        EXPECT_GE(v[1], 2 * kScale[1] + kOrigin[1]);
        EXPECT_LE(v[1], 3 * kScale[1] + kOrigin[1]);
    }
    // One merged quad per cap: two triangles each.
    EXPECT_EQ(g_captured.vertices.size(), 12u);
}

// Draws a one-cell box whose top nails carry a tilted normal and looks at which normals arrive.
// The top triangles keep the nail normal unless flat shading is set; the others with an area take
// the normal of their own plane in both cases.
TEST(ExtWorkpieceRenderer, SteepTrianglesAreFlatShaded)
{
    // Of unit length, as 0.36 + 0.64 = 1, yet far enough from (0, 0, 1) that a nail normal and the
    // plane normal of the top cannot be confused.
    const float tilt[3] = {0.6f, 0.0f, 0.8f};
    struct Case
    {
        const char* ini;
        bool flatCaps;
    };
    const Case cases[] = {{"[DebugEngine]\n", false}, {"[DebugEngine]\nUseFlatShading=1\n", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ini);
        qvvtest::ScopedDebugSettings settings(c.ini);
        NailField field(2, 2);
        field.SetAll({{0.0f, 10.0f}});
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i)
            {
                // The last entry of the nail is its upper end, here at height 10; the bottom keeps
                // the normal it had.
                qvvVertexData& top = field.Nail(i, j).back().m_data;
                top.m_normalX = tilt[0];
                top.m_normalY = tilt[1];
                top.m_normalZ = tilt[2];
            }
        RecordedDraw gl;
        qvvExtWorkpieceRenderer renderer;
        // Without scaling or offset the top corners can be recognised by z == 10.
        const float unit[3] = {1.0f, 1.0f, 1.0f};
        const float zero[3] = {0.0f, 0.0f, 0.0f};
        renderer.DrawAll(field, zero, unit);
        int tops = 0;
        int walls = 0;
        for (size_t v = 0; v + 2 < g_captured.vertices.size(); v += 3)
        {
            LTriangle t;
            for (int k = 0; k < 3; ++k)
                for (int a = 0; a < 3; ++a)
                    t[k][a] = g_captured.vertices[v + k][a];
            // A triangle without area has a face vector of length 0, so the division by length
            // further down would have no meaning.
            if (qvvtest::IsDegenerate(t))
                continue;
            const LPoint n = qvvtest::LFaceVector(t);
            // The face vector grows with the triangle's size, so it is divided by its length
            // before it is compared with a unit normal.
            const long double length = std::sqrt(qvvtest::LDot(n, n));
            for (int k = 0; k < 3; ++k)
            {
                const F3& normal = g_captured.normals[v + k];
                const bool top = t[0][2] == 10.0L && t[1][2] == 10.0L && t[2][2] == 10.0L;
                if (top && !c.flatCaps)
                {
                    // Compared without a tolerance: the nail normal has to arrive exactly as it
                    // was set.
                    EXPECT_EQ(normal, (F3{tilt[0], tilt[1], tilt[2]}));
                    continue;
                }
                for (int a = 0; a < 3; ++a)
                    EXPECT_NEAR(normal[a], static_cast<double>(n[a] / length), 1e-6);
            }
            // A face vector without a z part marks a vertical triangle. The two bottom triangles
            // match neither branch and stay uncounted: 2 tops + 8 walls + 2 bottoms make the 12
            // with an area.
            if (t[0][2] == 10.0L && t[1][2] == 10.0L && t[2][2] == 10.0L)
                ++tops;
            else if (std::fabs(static_cast<double>(n[2])) < 1e-12)
                ++walls;
        }
        EXPECT_EQ(tops, 2);
        EXPECT_EQ(walls, 8);
    }
}

// The error has to come before the first GL call, so that a refused draw cannot leave a Begin open
// or any state changed.
TEST(ExtWorkpieceRenderer, MissingColourSchemesThrowBeforeAnyGlCall)
{
    NailField field(2, 2);
    field.SetAll({{0.0f, 1.0f}});
    field.DropColorSchemes();
    RecordedDraw gl;
    qvvExtWorkpieceRenderer renderer;
    ExpectPlainError([&]() { renderer.DrawAll(field, kOrigin, kScale); },
                     "Accessing QV_NULL pointer");
    // Both lists are checked because vertex, normal and colour calls go to the capture and not to
    // the recorder.
    EXPECT_TRUE(gl.Recorder().Calls().empty());
    EXPECT_TRUE(g_captured.vertices.empty());
}

// One move, made with tool 7.
class OneToolMove : public qvvColoringMoveList
{
public:
    // A position on this single move runs from 0 to 1, with a little slack at both ends. The 0.5
    // the test gives its nails lies inside.
    bool IsValidMovePosition(float position) const override
    {
        return position >= -1e-6f && position <= 1.0f + 1e-6f;
    }
    uint32_t GetMoveIndex(float) const override { return 0; }
    uint32_t GetMoveCount() const override { return 1; }
    int32_t GetMoveKind(uint32_t) const override { return 0; }
    int32_t GetMoveOperationId(uint32_t) const override { return 0; }
    // The tool number is what the colour lookup works with: the test adds red to the tool scale
    // under 7.
    int32_t GetMoveToolId(uint32_t) const override { return 7; }
    // Leaves its output arguments as the caller passed them.
    void GetMoveTrace(uint32_t, cadcam::qvTPoint3d<float>&, cadcam::qvTPoint3d<float>&,
                      cadcam::qvTPoint3d<float>&, cadcam::qvTPoint3d<float>&) const override
    {
    }
};

// Red can come only through tool 7 and blue only from the stock colour, so a corner's colour tells
// which rule was applied to it.
TEST(ExtWorkpieceRenderer, CapsTakeTheirToolColourAndBorderWallsTheStockColour)
{
    NailField field(2, 2);
    field.SetAll({{0.0f, 10.0f}}, 0.5f);
    OneToolMove moves;
    qvvEngineColorSchemes& schemes = field.Schemes();
    schemes.SetScheme(qvvVertexDataVisualizer::kToolScheme);
    // Passes the address of a local object, which is why it is taken back at the end of the test.
    schemes.SetMoveList(&moves);
    schemes.SetMeshColor(qvvColor(uint8_t(0), uint8_t(0), uint8_t(255), uint8_t(255)));
    schemes.GetScale(qvvVertexDataVisualizer::TOOL_SCALE).Add(7.0f, 1.0f, 0.0f, 0.0f);
    RecordedDraw gl;
    qvvExtWorkpieceRenderer renderer;
    renderer.DrawAll(field, kOrigin, kScale);
    int caps = 0;
    int walls = 0;
    for (size_t v = 0; v + 2 < g_captured.vertices.size(); v += 3)
    {
        // The corner triangles without area stand upright, so their heights differ and they count
        // as walls here.
        const bool cap = g_captured.vertices[v][2] == g_captured.vertices[v + 1][2] &&
                         g_captured.vertices[v + 1][2] == g_captured.vertices[v + 2][2];
        for (int k = 0; k < 3; ++k)
        {
            const std::array<float, 4>& c = g_captured.colours[v + static_cast<size_t>(k)];
            // An exact comparison is possible because bytes 0 and 255 convert to exactly 0 and 1.
            EXPECT_EQ(c[0], cap ? 1.0f : 0.0f);
            EXPECT_EQ(c[1], 0.0f);
            EXPECT_EQ(c[2], cap ? 0.0f : 1.0f);
        }
        (cap ? caps : walls) += 1;
    }
    // Two triangles for the top and two for the bottom.
    EXPECT_EQ(caps, 4);
    // Eight walls and the four corner triangles of no area.
    EXPECT_EQ(walls, 12);
    // moves was declared after field and is destroyed before it, so the pointer is withdrawn while
    // both still exist.
    schemes.SetMoveList(nullptr);
}

// One settings text with what it must lead to. The calls are compared as a complete ordered list,
// so one additional state change also fails the case.
struct DumpCase
{
    const char* name;
    const char* ini;
    // Calls other than the captured vertex, normal and colour calls.
    std::vector<std::string> calls;
    // Six vertices per nail when a segment is drawn as two triangles, two when it is drawn as a
    // line.
    size_t vertices;
};

// The numbers in the call texts are GL constants: Begin takes 0 for points, 1 for lines and 4 for
// triangles, and 2896 is GL_LIGHTING. Mode 3 switches lighting off and on again even when no
// vertex follows, while modes 4 and -1 make no call at all.
TEST(ExtWorkpieceRenderer, DumpModesDrawTheNailSegments)
{
    // 4 x 4 nails of one segment each, drawn whole (x and y from -1).
    const DumpCase cases[] = {
        {"quads",
         "[DebugEngine]\nDumpNailSegmentsToTriangleLines =1\n",
         {"Begin(4)", "End()"},
         16 * 6},
        {"lines",
         "[DebugEngine]\nDumpNailSegmentsToTriangleLines =2\n",
         {"Begin(1)", "End()"},
         16 * 2},
        // Every second nail from -1: columns and rows 1 and 3.
        {"lines skip 1",
         "[DebugEngine]\nDumpNailSegmentsToTriangleLines =2\nDumpNailSkipStep=1\n",
         {"Begin(1)", "End()"},
         4 * 2},
        // A step below one would never advance: it counts as one.
        {"lines skip -5",
         "[DebugEngine]\nDumpNailSegmentsToTriangleLines =2\nDumpNailSkipStep=-5\n",
         {"Begin(1)", "End()"},
         16 * 2},
        {"views off",
         "[DebugEngine]\nDumpNailSegmentsToTriangleLines =3\n",
         {"Disable(2896)", "Begin(1)", "End()", "Enable(2896)"},
         0},
        {"views off as points",
         "[DebugEngine]\nDumpNailSegmentsToTriangleLines =3\nShowPoints=1\n",
         {"Disable(2896)", "PointSize(4)", "Begin(0)", "End()", "PointSize(1)", "Enable(2896)"},
         0},
        {"views on",
         "[DebugEngine]\nDumpNailSegmentsToTriangleLines =3\nUse3Ortho=1\n",
         {"Disable(2896)", "Begin(1)", "End()", "Enable(2896)"},
         16 * 2},
        {"views on, Z nails hidden",
         "[DebugEngine]\nDumpNailSegmentsToTriangleLines =3\nUse3Ortho=1\nShowZNails=0\n",
         {"Disable(2896)", "Begin(1)", "End()", "Enable(2896)"},
         0},
        {"mode 4", "[DebugEngine]\nDumpNailSegmentsToTriangleLines =4\n", {}, 0},
        {"mode -1", "[DebugEngine]\nDumpNailSegmentsToTriangleLines =-1\n", {}, 0},
    };
    // Sixteen nails give 96 vertices as quads and 32 as lines. With a skip step of one the walk
    // goes -1, 1, 3 in each direction, which leaves 4 real nails and 8 vertices.
    for (const DumpCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvvtest::ScopedDebugSettings settings(c.ini);
        NailField field(4, 4);
        field.SetAll({{1.0f, 3.0f}}, 2.0f);
        RecordedDraw gl;
        qvvExtWorkpieceRenderer renderer;
        renderer.DrawAll(field, kOrigin, kScale);
        EXPECT_EQ(gl.Recorder().Calls(), c.calls);
        EXPECT_EQ(g_captured.vertices.size(), c.vertices);
    }
}

// Only nail (1, 0) has segments, so the others must add nothing. It maps to x = 7, y = -6, and its
// heights 1, 3, 4 and 8 to 7.5, 8.5, 9 and 11.
TEST(ExtWorkpieceRenderer, SegmentLinesRunFromEntryToExitInWorld)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nDumpNailSegmentsToTriangleLines =2\n");
    NailField field(2, 2);
    field.SetNail(1, 0, {{1.0f, 3.0f}, {4.0f, 8.0f}});
    RecordedDraw gl;
    qvvExtWorkpieceRenderer renderer;
    renderer.DrawAll(field, kOrigin, kScale);
    const float x = 1 * kScale[0] + kOrigin[0];
    const float y = kOrigin[1];
    const std::vector<F3> expected = {{x, y, 1 * kScale[2] + kOrigin[2]},
                                      {x, y, 3 * kScale[2] + kOrigin[2]},
                                      {x, y, 4 * kScale[2] + kOrigin[2]},
                                      {x, y, 8 * kScale[2] + kOrigin[2]}};
    // The order counts: each pair is one line, so the gap from 3 to 4 must not be bridged.
    EXPECT_EQ(g_captured.vertices, expected);
    // One colour for each end, unlike the view nails, which share one.
    EXPECT_EQ(g_captured.colours.size(), 4u);
}

// Nail (2, 1) is neither in the first column nor in the first row, so both indices must reach the
// position: x = 9, y = -3, with z from 7.5 to 8.5.
TEST(ExtWorkpieceRenderer, ViewNailsAreBlueAtTheirGridPositions)
{
    qvvtest::ScopedDebugSettings settings(
        "[DebugEngine]\nDumpNailSegmentsToTriangleLines =3\nUse3Ortho=1\n");
    NailField field(3, 2);
    field.SetNail(2, 1, {{1.0f, 3.0f}});
    RecordedDraw gl;
    qvvExtWorkpieceRenderer renderer;
    renderer.DrawAll(field, kOrigin, kScale);
    const float x = 2 * kScale[0] + kOrigin[0];
    const float y = 1 * kScale[1] + kOrigin[1];
    const std::vector<F3> expected = {{x, y, 1 * kScale[2] + kOrigin[2]},
                                      {x, y, 3 * kScale[2] + kOrigin[2]}};
    EXPECT_EQ(g_captured.vertices, expected);
    // One colour call covers both ends of the line.
    ASSERT_EQ(g_captured.colours.size(), 1u);
    EXPECT_EQ(g_captured.colours[0], (std::array<float, 4>{0.0f, 0.0f, 1.0f, 127.0f / 255.0f}));
}

// Drawn offscreen from above with lighting off, so that every pixel shows
// its vertex colour.
class ExtWorkpieceRendererPixels : public qvvtest::GLTest
{
protected:
    // Height range of the camera as DepthOf uses it: height 0 gives window depth 0.5, height 10
    // gives 0.45 and height 100 gives 0.
    static constexpr double kDepth = 100.0;

    // Sets the GL state it relies on, draws the field and reads the colours back, and the depths
    // too when asked. The state is set on each call because a test may draw several times in one
    // context with different culling.
    std::vector<uint8_t> Draw(NailField& field, const float* origin, const float* scale,
                              GLenum cull, std::vector<float>* depth = nullptr)
    {
        const platform::gl::GLApi& gl = Gl();
        UsePixelCamera(kDepth);
        ClearTo(0.0f, 0.0f, 0.0f, 0.0f);
        gl.Disable(GL_LIGHTING);
        gl.Enable(GL_DEPTH_TEST);
        gl.DepthFunc(GL_LESS);
        // GL_NONE is no valid argument for CullFace, so it stands for culling switched off.
        if (cull == GL_NONE)
            gl.Disable(GL_CULL_FACE);
        else
        {
            gl.Enable(GL_CULL_FACE);
            gl.CullFace(cull);
        }
        qvvExtWorkpieceRenderer renderer;
        renderer.DrawAll(field, origin, scale);
        gl.Finish();
        std::vector<uint8_t> rgba(static_cast<size_t>(kSize) * kSize * 4);
        // Rows of four-byte pixels need no padding under GL's default pack alignment, so the
        // buffer size is exact.
        gl.ReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        if (depth != nullptr)
        {
            // The buffer has to have its full size before GL writes into it.
            depth->assign(static_cast<size_t>(kSize) * kSize, 0.0f);
            gl.ReadPixels(0, 0, kSize, kSize, GL_DEPTH_COMPONENT, GL_FLOAT, depth->data());
        }
        // A GL error stays recorded until it is read, so one check at the end covers the calls
        // before it.
        EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
        return rgba;
    }

    // Window depth of a height seen from above.
    static float DepthOf(float z) { return static_cast<float>((1.0 - z / kDepth) / 2.0); }
};

// Five by four nails are 4 x 3 cells of 20 pixels, so the footprint is 80 x 60 pixels with its
// lower corner at (30, 40).
TEST_F(ExtWorkpieceRendererPixels, TopViewCoversTheFootprintInTheStockColour)
{
    NailField field(5, 4);
    field.SetAll({{0.0f, 3.0f}});
    const qvvColor stock(uint8_t(200), uint8_t(100), uint8_t(50), uint8_t(255));
    field.Schemes().SetMeshColor(stock);
    const float origin[3] = {30.0f, 40.0f, 0.0f};
    const float scale[3] = {20.0f, 20.0f, 1.0f};
    const uint8_t clear[4] = {0, 0, 0, 0};
    // Culling back or front faces or none shows the same footprint: tops
    // face up and bottoms down.
    for (GLenum cull : {GLenum(GL_NONE), GLenum(GL_BACK), GLenum(GL_FRONT)})
    {
        SCOPED_TRACE(cull);
        const std::vector<uint8_t> rgba = Draw(field, origin, scale, cull);
        EXPECT_EQ(CountPixelsUnlike(rgba, clear, 0, 0, kSize, kSize, 0), 80 * 60);
        // The count before this shows only that the right number of pixels is covered; this one
        // shows that they lie in the footprint and carry the exact stock bytes.
        int exact = 0;
        for (int y = 40; y < 100; ++y)
            for (int x = 30; x < 110; ++x)
            {
                const uint8_t* p = PixelOf(rgba, x, y);
                exact += (p[0] == 200 && p[1] == 100 && p[2] == 50 && p[3] == 255) ? 1 : 0;
            }
        EXPECT_EQ(exact, 80 * 60);
    }
}

// Eight nails span 7 cells of 25 pixels, which gives the 175 pixels per side. The pocket changes
// depth but not coverage.
TEST_F(ExtWorkpieceRendererPixels, PocketFloorLiesDeeperThanTheTop)
{
    NailField field(8, 8);
    FillPocket(field);
    const float origin[3] = {20.0f, 20.0f, 0.0f};
    const float scale[3] = {25.0f, 25.0f, 1.0f};
    std::vector<float> depth;
    const std::vector<uint8_t> rgba = Draw(field, origin, scale, GL_BACK, &depth);
    const uint8_t clear[4] = {0, 0, 0, 0};
    EXPECT_EQ(CountPixelsUnlike(rgba, clear, 0, 0, kSize, kSize, 0), 175 * 175);
    // Pixel centres in the middle of the flat floor (nails 2..5) and of the
    // flat rim cells (nails 0..1).
    const int floorPixel = 20 + 25 * 3 + 12;
    // rimPixel is 32, inside the cell between nails 0 and 1; floorPixel is 20 + 75 + 12 = 107,
    // inside the cell between nails 3 and 4.
    const int rimPixel = 20 + 12;
    // Expected are 0.47 for the floor and 0.45 for the rim, so the tolerance is far smaller than
    // their difference.
    EXPECT_NEAR(depth[static_cast<size_t>(floorPixel) * kSize + floorPixel], DepthOf(6.0f), 1e-4);
    EXPECT_NEAR(depth[static_cast<size_t>(rimPixel) * kSize + rimPixel], DepthOf(10.0f), 1e-4);
    // Row of the floor, column of the rim: this cell lies beside the pocket and must still be at
    // height 10.
    EXPECT_NEAR(depth[static_cast<size_t>(floorPixel) * kSize + rimPixel], DepthOf(10.0f), 1e-4);
}

} // namespace

} // namespace test_render_ext_field
