/*
 * Checks the debug display from its settings down to its pixels. The clip limits come from the
 * [DebugEngine] settings or, while one is active, from the selected box, and both the range checks
 * and EmitEdgeSegment follow them. The drawing helpers are tested by recording their GL calls as
 * text, which fixes values and order without a context. A small renderer shows what the base class
 * prepares for a block, and the last tests use a real context for matrices, pixels and restored
 * state.
 */
#include "verifier/util/qvvDebugDisplayHelpers.h"

#include "foundation/misc/qvException.h"
#include "platform/qvGL.h"
#include "verifier/tests/qvvGLTestContext.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/util/qvvDebugDisplayClip.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"
#include "verifier/workpiece/qvvWorkpieceRenderer.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace test_debug_display
{

namespace
{

// The limit that stands for unbounded: a minimum that is not set reads as -kMax and a maximum as
// kMax.
const float kMax = std::numeric_limits<float>::max();

// The selected box is process-wide: every test leaves it inactive.
class SelectedBox
{
public:
    // Sets the box before activating it, so that an older box is never in force in between.
    explicit SelectedBox(const Verifier::qvvDebugDisplayBox& box)
    {
        Verifier::SetSelectedDebugDisplayBox(box);
        Verifier::SetSelectedDebugDisplayBoxActive(true);
    }
    // Runs on an early return from a failed ASSERT as well. Only the active flag is reset, the box
    // itself keeps its values; nested objects would not work, as the inner one switches off the
    // outer.
    ~SelectedBox() { Verifier::SetSelectedDebugDisplayBoxActive(false); }
};

TEST(DebugClip, OffClipsNothingWhateverTheLimits)
{
    // The limits are chosen to reject values if they were looked at: the minimum for z is above
    // the maximum, so no z at all would pass.
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nClipDisplay=0\nDisplayMinX=0\n"
                                          "DisplayMaxX=1\nDisplayMinZ=5\nDisplayMaxZ=4\n");
    for (float v : {-1e30f, -1.0f, 0.5f, 2.0f, 1e30f})
    {
        SCOPED_TRACE(v);
        EXPECT_TRUE(Verifier::InDebugClipRangeX(v));
        EXPECT_TRUE(Verifier::InDebugClipRangeY(v));
        EXPECT_TRUE(Verifier::InDebugClipRangeZ(v));
    }
    EXPECT_FALSE(Verifier::IsDebugClipActive());
    // A selected box does not switch clipping on by itself. With ClipDisplay=0 even x = 5, outside
    // the box from 0 to 1, is accepted.
    SelectedBox box({{0, 0, 0}, {1, 1, 1}});
    EXPECT_FALSE(Verifier::IsDebugClipActive());
    EXPECT_TRUE(Verifier::InDebugClipRangeX(5.0f));
}

TEST(DebugClip, OnWithDefaultLimitsIsInactiveButStillCompares)
{
    // Switched on, but with no limit given, so there is nothing to clip and the clip reports
    // itself inactive.
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nClipDisplay=1\n");
    EXPECT_FALSE(Verifier::IsDebugClipActive());
    EXPECT_EQ(-kMax, Verifier::GetDebugClipMinX());
    EXPECT_EQ(kMax, Verifier::GetDebugClipMaxZ());
    // The largest float equals the limit and passes because limits are inclusive.
    EXPECT_TRUE(Verifier::InDebugClipRangeX(kMax));
    EXPECT_TRUE(Verifier::InDebugClipRangeY(-kMax));
    // Beyond the largest float lies outside the limits.
    EXPECT_FALSE(Verifier::InDebugClipRangeZ(std::numeric_limits<float>::infinity()));
    // A NaN compares false with every limit and so never counts as inside. Inactive clipping
    // therefore does not mean that every value is accepted, unlike ClipDisplay=0.
    EXPECT_FALSE(Verifier::InDebugClipRangeX(std::numeric_limits<float>::quiet_NaN()));
}

TEST(DebugClip, LimitsAreInclusiveAndEachOneBoundedLimitActivates)
{
    // Ties each settings key to the range check and the getter it must reach, so a mix-up of axes
    // or of minimum and maximum shows up.
    const struct
    {
        const char* key;
        bool (*inRange)(float);
        float (*limit)();
        float value;
        bool isMinimum;
    } cases[] = {
        {"DisplayMinX", Verifier::InDebugClipRangeX, Verifier::GetDebugClipMinX, -2.5f, true},
        {"DisplayMinY", Verifier::InDebugClipRangeY, Verifier::GetDebugClipMinY, 3.0f, true},
        {"DisplayMinZ", Verifier::InDebugClipRangeZ, Verifier::GetDebugClipMinZ, 0.0f, true},
        {"DisplayMaxX", Verifier::InDebugClipRangeX, Verifier::GetDebugClipMaxX, 7.0f, false},
        {"DisplayMaxY", Verifier::InDebugClipRangeY, Verifier::GetDebugClipMaxY, -1.0f, false},
        {"DisplayMaxZ", Verifier::InDebugClipRangeZ, Verifier::GetDebugClipMaxZ, 1e-3f, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.key);
        // Only one limit is set per round and the other five stay unbounded, which proves that
        // each one alone activates clipping. The 0 for DisplayMinZ counts as a limit, not as
        // missing.
        qvvtest::ScopedDebugSettings settings("[DebugEngine]\nClipDisplay=1\n" +
                                              std::string(c.key) + "=" + std::to_string(c.value) +
                                              "\n");
        EXPECT_TRUE(Verifier::IsDebugClipActive());
        EXPECT_FLOAT_EQ(c.value, c.limit());
        // Taken from the getter and not from the table: the value went through text, and the
        // inclusive check needs exactly the limit in use.
        const float v = c.limit();
        // For the minimum -2.5 the outside value is -3 and the inside value -2; for a maximum the
        // two sides are swapped.
        const float outside = c.isMinimum ? v - 0.5f : v + 0.5f;
        const float inside = c.isMinimum ? v + 0.5f : v - 0.5f;
        EXPECT_TRUE(c.inRange(v));
        EXPECT_TRUE(c.inRange(inside));
        EXPECT_FALSE(c.inRange(outside));
    }
}

TEST(DebugClip, TheSelectedBoxRulesWhileActive)
{
    // The minimum -100 would let x = 0.5 pass. The box starts at 1 and must replace the setting,
    // not be combined with it.
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nClipDisplay=1\nDisplayMinX=-100\n");
    {
        SelectedBox box({{1, 2, 3}, {4, 5, 6}});
        EXPECT_TRUE(Verifier::IsDebugClipActive());
        EXPECT_EQ(1.0f, Verifier::GetDebugClipMinX());
        EXPECT_EQ(2.0f, Verifier::GetDebugClipMinY());
        EXPECT_EQ(3.0f, Verifier::GetDebugClipMinZ());
        EXPECT_EQ(4.0f, Verifier::GetDebugClipMaxX());
        EXPECT_EQ(5.0f, Verifier::GetDebugClipMaxY());
        EXPECT_EQ(6.0f, Verifier::GetDebugClipMaxZ());
        EXPECT_FALSE(Verifier::InDebugClipRangeX(0.5f));
        EXPECT_TRUE(Verifier::InDebugClipRangeY(5.0f));
        EXPECT_FALSE(Verifier::InDebugClipRangeZ(6.5f));
    }
    // The box went inactive at the end of the block, and the limit from the settings is in force
    // again.
    EXPECT_EQ(-100.0f, Verifier::GetDebugClipMinX());
    EXPECT_TRUE(Verifier::InDebugClipRangeX(0.5f));
}

// Calls recorded through a table that goes nowhere.
class DebugDrawCalls : public ::testing::Test
{
protected:
    DebugDrawCalls() : m_scoped(m_recorder.Table()) {}

    // Compares only the beginning of each call, so "Vertex3f" would also find calls of Vertex3fv.
    std::vector<std::string> CallsNamed(const char* prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& call : m_recorder.Calls())
            if (call.compare(0, std::string(prefix).size(), prefix) == 0)
                out.push_back(call);
        return out;
    }

    // Must stay ahead of m_scoped: members are constructed in the order of declaration, and
    // m_scoped takes the recorder's table. It is also destroyed last, so the table outlives its
    // use.
    platform::gl::GLRecorder m_recorder;
    platform::gl::ScopedApi m_scoped;
};

TEST_F(DebugDrawCalls, WireBoxIsUnlitLinesInsideItsOwnAttributes)
{
    const float a[3] = {1, 2, 3};
    const float b[3] = {4, 5, 6};
    Verifier::DrawWireBox(a, b);
    // All state changes sit between PushAttrib and PopAttrib, which keeps them from leaking into
    // later drawing. The first block draws the faces at z = 3 and z = 6, four corners each, and
    // the second the four edges that join them, as pairs of points.
    const std::vector<std::string> expected = {"PushAttrib(1048575)",
                                               "PolygonOffset(1, 1)",
                                               "LineWidth(1)",
                                               "PolygonMode(1028, 6913)",
                                               "PolygonMode(1029, 6913)",
                                               "Disable(2896)",
                                               "Disable(2884)",
                                               "Begin(7)",
                                               "Vertex3f(1, 2, 3)",
                                               "Vertex3f(1, 5, 3)",
                                               "Vertex3f(4, 5, 3)",
                                               "Vertex3f(4, 2, 3)",
                                               "Vertex3f(1, 2, 6)",
                                               "Vertex3f(1, 5, 6)",
                                               "Vertex3f(4, 5, 6)",
                                               "Vertex3f(4, 2, 6)",
                                               "End()",
                                               "Begin(1)",
                                               "Vertex3f(1, 2, 3)",
                                               "Vertex3f(1, 2, 6)",
                                               "Vertex3f(4, 2, 3)",
                                               "Vertex3f(4, 2, 6)",
                                               "Vertex3f(1, 5, 3)",
                                               "Vertex3f(1, 5, 6)",
                                               "Vertex3f(4, 5, 3)",
                                               "Vertex3f(4, 5, 6)",
                                               "End()",
                                               "PopAttrib()"};
    EXPECT_EQ(expected, m_recorder.Calls());
}

TEST_F(DebugDrawCalls, GridCellBoxSpansOneStepFromTheCellOrigin)
{
    // A cell begins at origin + index * step and ends one step further. Cell 1 in x spans 10 + 0.5
    // = 10.5 to 11, cell 2 in y spans -20 + 4 = -16 to -14, and cell -4 in z spans -1 to -0.75;
    // negative indices are valid.
    qvVeskanVerifier::FieldCoordinateScaling x;
    x.m_step = 0.5f;
    x.m_origin = 10.0f;
    qvVeskanVerifier::FieldCoordinateScaling y;
    y.m_step = 2.0f;
    y.m_origin = -20.0f;
    qvVeskanVerifier::FieldCoordinateScaling z;
    z.m_step = 0.25f;
    z.m_origin = 0.0f;
    Verifier::DrawGridCellBox(1, 2, -4, x, y, z);
    const std::vector<std::string> quads = CallsNamed("Vertex3f");
    // Eight corners of the two faces and eight end points of the joining edges. Entries 0 and 2
    // are opposite corners of the lower face, entry 6 is the far corner of the upper one.
    ASSERT_EQ(16u, quads.size());
    EXPECT_EQ("Vertex3f(10.5, -16, -1)", quads[0]);
    EXPECT_EQ("Vertex3f(11, -14, -1)", quads[2]);
    EXPECT_EQ("Vertex3f(11, -14, -0.75)", quads[6]);
}

TEST_F(DebugDrawCalls, QuadAtHeightTakesTheCornersInRowOrder)
{
    const cadcam::qvTPoint3d<float> p[4] = {{1, 100, 2}, {3, 100, 4}, {5, 100, 6}, {7, 100, 8}};
    // The corners come in row by row, but a quad needs them in order around its edge, so the last
    // two are swapped on the way out; otherwise its sides would cross. The y of 100 is ignored in
    // favour of the given height.
    Verifier::EmitQuadAtY(9.5f, p[0], p[1], p[2], p[3]);
    EXPECT_EQ(std::vector<std::string>({"Vertex3f(1, 9.5, 2)", "Vertex3f(3, 9.5, 4)",
                                        "Vertex3f(7, 9.5, 8)", "Vertex3f(5, 9.5, 6)"}),
              m_recorder.Calls());
}

// Stands outside the test because the lambda that fills it captures nothing, which lets it serve
// as a plain function pointer. It outlives the test, so it is cleared before each case.
std::vector<std::vector<float>> g_vertices;

TEST_F(DebugDrawCalls, EdgeSegmentsAreMappedToWorldAndHeldInTheDisplayBox)
{
    // The recorder notes a Vertex3fv only as "ptr", without the coordinates. This replacement
    // keeps them, and as it no longer records the call, only the colours remain in Calls.
    m_recorder.Table().Vertex3fv = [](const GLfloat* v) {
        g_vertices.push_back({v[0], v[1], v[2]});
    };
    // Each point is scaled and then offset: a becomes (2 + 100, 6, 1.5 - 1) = (102, 6, 0.5) and b
    // becomes (120, 0, -1.5).
    const float a[3] = {1, 2, 3};
    const float b[3] = {10, 0, -1};
    const float scale[3] = {2, 3, 0.5f};
    const float offset[3] = {100, 0, -1};
    const Verifier::qvvColor colour(static_cast<uint8_t>(255), static_cast<uint8_t>(0),
                                    static_cast<uint8_t>(51), static_cast<uint8_t>(255));
    const struct
    {
        const char* ini;
        std::vector<std::vector<float>> expected;
    } cases[] = {
        {"[DebugEngine]\nClipDisplay=0\nDisplayMaxX=110\n", {{102, 6, 0.5f}, {120, 0, -1.5f}}},
        {"[DebugEngine]\nClipDisplay=1\nDisplayMaxX=110\nDisplayMinZ=-1\n",
         {{102, 6, 0.5f}, {110, 0, -1}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.ini);
        qvvtest::ScopedDebugSettings settings(c.ini);
        g_vertices.clear();
        m_recorder.Clear();
        Verifier::EmitEdgeSegment(a, b, colour, scale, offset);
        EXPECT_EQ(c.expected, g_vertices);
        // The colour is sent again for each end point, with bytes mapped to 0..1: 51 / 255 = 0.2.
        EXPECT_EQ(std::vector<std::string>({"Color4f(1, 0, 0.2, 1)", "Color4f(1, 0, 0.2, 1)"}),
                  m_recorder.Calls());
    }
}

TEST_F(DebugDrawCalls, ColoredVertexSendsNormalColourAndPosition)
{
    const float normal[3] = {0, 0, 1};
    const float position[3] = {1, 2, 3};
    Verifier::EmitColoredVertex(
        normal,
        Verifier::qvvColor(static_cast<uint8_t>(0), static_cast<uint8_t>(255),
                           static_cast<uint8_t>(0), static_cast<uint8_t>(0)),
        position);
    // The position has to come last: in immediate mode the vertex call takes over the normal and
    // colour that are current at that moment.
    EXPECT_EQ(std::vector<std::string>({"Normal3fv(ptr)", "Color4f(0, 1, 0, 0)", "Vertex3fv(ptr)"}),
              m_recorder.Calls());
    float point[3] = {1, 2, 3};
    // Works in place and returns the same pointer, so the call can be used directly as an
    // argument. The values are 1 * 2 + 10, 2 * -1 + 20 and 3 * 0.5 + 30.
    EXPECT_EQ(point, Verifier::ScaleAndOffset(point, 2, -1, 0.5f, 10, 20, 30));
    EXPECT_EQ(12.0f, point[0]);
    EXPECT_EQ(18.0f, point[1]);
    EXPECT_EQ(31.5f, point[2]);
}

// A renderer that only records its blocks.
class BlockRecorder : public Verifier::qvvWorkpieceRenderer
{
public:
    void DrawAll(Verifier::qvvWorkpiece& workpiece, const float* origin,
                 const float* scale) override
    {
        DrawBlock(workpiece, origin, scale, 0, 1, 0, 1);
    }
    void DrawBlock(Verifier::qvvWorkpiece& workpiece, const float* origin, const float* scale,
                   int colStart, int colEnd, int rowStart, int rowEnd) override
    {
        // Has to come before ToWorld, which maps with the origin and scale passed here.
        BeginDraw(workpiece, origin, scale);
        float corner[3] = {static_cast<float>(colStart), static_cast<float>(rowStart), 1.0f};
        ToWorld(corner);
        // Filled nowhere else, so an entry proves that a draw call has arrived at this override.
        m_blocks.push_back({colStart, colEnd, rowStart, rowEnd});
        m_corners.push_back({corner[0], corner[1], corner[2]});
        // Kept so that a test can see which schemes were in use while drawing.
        m_schemes = m_colorSchemes;
    }

    std::vector<std::vector<int>> m_blocks;
    std::vector<std::vector<float>> m_corners;
    const Verifier::qvvEngineColorSchemes* m_schemes = nullptr;
};

TEST(WorkpieceRenderer, UntouchedBlockDrawsTheBlockAndNeedsTheColourSchemes)
{
    Verifier::qvvFieldWorkpiece workpiece;
    BlockRecorder renderer;
    // The recorder does not override this, so it is the answer of the base class.
    EXPECT_FALSE(renderer.NeedsBottomCap());
    const float origin[3] = {10, 20, 30};
    const float scale[3] = {0.5f, 2, 1};
    try
    {
        // The workpiece has no colour schemes yet. The call must throw before any block is drawn,
        // which the empty m_blocks below confirms.
        renderer.DrawUntouchedBlock(workpiece, origin, scale, 1, 2, 3, 4);
        ADD_FAILURE() << "no exception";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ("Accessing QV_NULL pointer", e.GetErrorMessage());
    }
    EXPECT_TRUE(renderer.m_blocks.empty());

    misc::qvAutoPointer<Verifier::qvvEngineColorSchemes> schemes(
        new Verifier::qvvEngineColorSchemes);
    workpiece.SetColorSchemes(schemes);
    // Reaches the DrawBlock override with an unchanged range, just like the direct call after it.
    renderer.DrawUntouchedBlock(workpiece, origin, scale, 1, 2, 3, 4);
    renderer.DrawBlock(workpiece, origin, scale, 1, 2, 3, 4);
    ASSERT_EQ(2u, renderer.m_blocks.size());
    EXPECT_EQ(renderer.m_blocks[0], renderer.m_blocks[1]);
    EXPECT_EQ(std::vector<int>({1, 2, 3, 4}), renderer.m_blocks[0]);
    // The corner (1, 3, 1) in world coordinates: 1 * 0.5 + 10, 3 * 2 + 20 and 1 * 1 + 30.
    EXPECT_EQ(std::vector<float>({10.5f, 26.0f, 31.0f}), renderer.m_corners[0]);
    EXPECT_EQ(schemes.GetPointer(), renderer.m_schemes);
}

// A real context for the view rotations and the wire box's pixels.
class DebugDrawPixels : public qvvtest::GLTest
{
};

TEST_F(DebugDrawPixels, ViewRotationsTurnTheViewAxesOntoTheFirstView)
{
    const struct
    {
        const char* name;
        void (*rotate)();
        // Columns: the images of x, y and z.
        double expected[9];
    } cases[] = {
        {"to x", Verifier::RotateViewToX, {0, 1, 0, 0, 0, 1, 1, 0, 0}},
        {"to y", Verifier::RotateViewToY, {0, 0, 1, 1, 0, 0, 0, 1, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Gl().MatrixMode(GL_MODELVIEW);
        // The rotation is applied to the current matrix, so only a start from identity leaves the
        // bare rotation to read back.
        Gl().LoadIdentity();
        c.rotate();
        GLdouble m[16];
        Gl().GetDoublev(GL_MODELVIEW_MATRIX, m);
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row)
                EXPECT_NEAR(c.expected[3 * column + row], m[4 * column + row], 1e-6)
                    << column << " " << row;
    }
}

TEST_F(DebugDrawPixels, WireBoxLeavesTheInsideEmptyAndTheStateAsItWas)
{
    const platform::gl::GLApi& gl = Gl();
    UsePixelCamera(10);
    ClearTo(0, 0, 0, 0);
    // Switched on beforehand so that the check at the end can tell whether DrawWireBox gives back
    // the state it changes.
    gl.Enable(GL_LIGHTING);
    gl.Color3f(1, 1, 1);
    // The halves put the lines on pixel centres, so each edge falls on one definite row or column.
    const float a[3] = {50.5f, 60.5f, 0};
    const float b[3] = {150.5f, 100.5f, 1};
    Verifier::DrawWireBox(a, b);
    gl.Finish();
    const std::vector<uint8_t> rgba = Context().ReadPixelsRGBA();
    const uint8_t clear[4] = {0, 0, 0, 0};
    // The outline: 2 * 101 + 2 * 39 pixels; nothing inside or outside it.
    EXPECT_NEAR(2 * 101 + 2 * 39, CountPixelsUnlike(rgba, clear, 0, 0, kSize, kSize), 4);
    EXPECT_EQ(0, CountPixelsUnlike(rgba, clear, 52, 62, 149, 99));
    // The total says nothing about the place; this strip around y = 60 must hold nearly a whole
    // horizontal edge.
    EXPECT_GT(CountPixelsUnlike(rgba, clear, 50, 55, 151, 66), 90);
    // The query writes two values, one for front and one for back faces, so a single GLint would
    // not be enough.
    GLint mode[2] = {0, 0};
    gl.GetIntegerv(GL_POLYGON_MODE, mode);
    EXPECT_EQ(GL_FILL, mode[0]);
    EXPECT_TRUE(gl.IsEnabled(GL_LIGHTING));
    EXPECT_EQ(GLenum(GL_NO_ERROR), gl.GetError());
}

} // namespace

} // namespace test_debug_display
