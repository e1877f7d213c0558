#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvcadcamException.h"
#include "platform/qvGL.h"
#include "verifier/render/qvvOpenGLOutput.h"
#include "verifier/render/qvvSimpleTriangulator.h"
#include "verifier/tests/qvvGLTestContext.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"
#include "verifier/workpiece/qvvGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace test_render_pass
{

using namespace Verifier;

namespace
{

const float kStep = 16.0f;
const int kNodes = 11;
// The workpiece covers window pixels [40, 200) in x and y.
const float kLow = 40.0f;
const float kHigh = kLow + (kNodes - 1) * kStep;
const float kTop = 5.0f;
const double kDepth = 100.0;
const qvvColor kMesh(uint8_t(0), uint8_t(200), uint8_t(0));
const uint8_t kCap[3] = {229, 51, 51};
const char* const kNoPlanesText = "OpenGL Output - Draw - No more free clip planes available!";

// A renderer without a bottom cap that draws nothing and counts its calls.
class CountingRenderer : public qvvWorkpieceRenderer
{
public:
    void DrawAll(qvvWorkpiece&, const float*, const float*) override {}
    void DrawBlock(qvvWorkpiece&, const float*, const float*, int, int, int, int) override
    {
        ++m_blocks;
        if (m_throwAt >= 0 && m_blocks == m_throwAt)
            misc::ThrowNullPointerAccess();
    }
    int m_blocks = 0;
    int m_throwAt = -1;
};

// kNodes x kNodes nails kStep apart from (kLow, kLow, 0), all at height kTop
// in the mesh colour, drawn by the height-field renderer.
struct Field
{
    Field() : schemes(new qvvEngineColorSchemes), workpiece(new qvvFieldWorkpiece)
    {
        qvvGeometry geometry;
        geometry.SetBox(qvvPoint3f(kLow, kLow, 0), qvvPoint3f(kHigh, kHigh, 10));
        workpiece->SetPrecision(kStep);
        workpiece->SetGeometry(geometry);
        schemes->SetScheme(qvvVertexDataVisualizer::kSolidScheme);
        schemes->SetMeshColor(kMesh);
        workpiece->SetColorSchemes(schemes);
        for (qvvSurfaceElement& nail : workpiece->GetGrid().GetElements())
            nail = qvvSurfaceElement(kTop, 0.0f, 0.0f, 1.0f, 0);
        workpiece->SetRenderer(
            misc::qvAutoPointer<qvvWorkpieceRenderer>(new qvvSimpleTriangulator));
    }
    // The nails are then changed: every block is drawn from them, not as
    // untouched stock.
    qvvSurfaceElement& Nail(int i, int j)
    {
        qvvFloatBox all;
        all.m_min = qvvPoint3f(kLow, kLow, 0.0f);
        all.m_max = qvvPoint3f(kHigh, kHigh, 10.0f);
        workpiece->MarkChangedBox(all, false);
        return workpiece->GetGrid().GetElement(i, j);
    }
    misc::qvAutoPointer<qvvWorkpiece> Base() const
    {
        return misc::qvAutoPointer<qvvWorkpiece>(workpiece);
    }

    misc::qvAutoPointer<qvvEngineColorSchemes> schemes;
    misc::qvAutoPointer<qvvFieldWorkpiece> workpiece;
};

// An enabled plane as the engine stores it (shift = normal * offset); the
// pass keeps the points p with n . p + offset >= 0 for the unit normal n.
qvvSectionPlane Plane(float nx, float ny, float nz, float offset)
{
    return {{nx, ny, nz}, {nx * offset, ny * offset, nz * offset}, true};
}

class WorkpiecePass : public qvvtest::GLTest
{
protected:
    void SetUp() override
    {
        qvvtest::GLTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_output.reset(new qvvOpenGLOutput);
    }
    void TearDown() override
    {
        m_output.reset();
        qvvtest::GLTest::TearDown();
    }

    SectionSettings& Sections() { return *m_output->GetSectionSettings(); }

    // Exact colours: full ambient light and no lamp, so a lit pixel shows
    // its vertex colour.
    void Frame(bool fromBelow)
    {
        const platform::gl::GLApi& gl = Gl();
        UsePixelCamera(kDepth);
        if (fromBelow)
        {
            // (x, y, z) shows at (x, size - y), seen from -z.
            gl.Translatef(0.0f, static_cast<float>(kSize), 0.0f);
            gl.Rotatef(180.0f, 1.0f, 0.0f, 0.0f);
        }
        const GLfloat ambient[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        gl.LightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        gl.Enable(GL_DEPTH_TEST);
        gl.ClearColor(0, 0, 0, 0);
        gl.ClearStencil(0);
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }

    std::vector<uint8_t> Draw(Field& field, bool fromBelow = false)
    {
        Frame(fromBelow);
        EXPECT_TRUE(m_output->DrawWorkpiece(field.Base(), nullptr));
        EXPECT_EQ(GLenum(GL_NO_ERROR), Gl().GetError());
        return Context().ReadPixelsRGBA();
    }

    static bool Is(const uint8_t* p, const uint8_t rgb[3], int tolerance = 2)
    {
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(p[c]) - int(rgb[c])) > tolerance)
                return false;
        return true;
    }
    static bool IsMesh(const uint8_t* p)
    {
        const uint8_t rgb[3] = {kMesh.GetRedByte(), kMesh.GetGreenByte(), kMesh.GetBlueByte()};
        return Is(p, rgb);
    }
    static bool IsBackground(const uint8_t* p)
    {
        const uint8_t rgb[3] = {0, 0, 0};
        return Is(p, rgb);
    }
    static int CountOf(const std::vector<uint8_t>& rgba, const uint8_t rgb[3])
    {
        int count = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                count += Is(PixelOf(rgba, x, y), rgb) ? 1 : 0;
        return count;
    }

    // Pixels whose state differs from the mask: 1 covered (any colour but
    // the background), 0 background, -1 not checked (near an edge). The
    // mask is asked with the model point at the pixel centre.
    static int Mismatches(const std::vector<uint8_t>& rgba, bool fromBelow,
                          const std::function<int(float, float)>& mask)
    {
        int wrong = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                const float mx = x + 0.5f;
                const float my = fromBelow ? kSize - (y + 0.5f) : y + 0.5f;
                const int expected = mask(mx, my);
                if (expected < 0)
                    continue;
                const bool covered = !IsBackground(PixelOf(rgba, x, y));
                wrong += (covered != (expected == 1)) ? 1 : 0;
            }
        return wrong;
    }

    // -1 within margin of the coordinate c, else whether v lies below it.
    static int Side(float v, float c, float margin = 2.0f)
    {
        if (std::fabs(v - c) < margin)
            return -1;
        return v < c ? 1 : 0;
    }
    // 1 inside the footprint, 0 outside, -1 near its border.
    static int Footprint(float x, float y)
    {
        const int in[4] = {Side(kLow, x), Side(x, kHigh), Side(kLow, y), Side(y, kHigh)};
        for (int v : in)
            if (v == 0)
                return 0;
        for (int v : in)
            if (v < 0)
                return -1;
        return 1;
    }

    std::unique_ptr<qvvOpenGLOutput> m_output;
};

TEST_F(WorkpiecePass, WithoutSectionOrBottomCapTheWorkpieceIsDrawnOnceWithoutStencil)
{
    Field field;
    CountingRenderer* renderer = new CountingRenderer;
    field.workpiece->SetRenderer(misc::qvAutoPointer<qvvWorkpieceRenderer>(renderer));
    const int blocks = static_cast<int>(field.workpiece->GetSubVolumeList()->size());
    ASSERT_GT(blocks, 1);
    for (int frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE(frame);
        platform::gl::GLRecorder recorder(true);
        platform::gl::ScopedApi scoped(recorder.Table());
        Frame(false);
        recorder.Clear();
        EXPECT_TRUE(m_output->DrawWorkpiece(field.Base(), nullptr));
        // Every block is compiled in the first frame and only called after.
        EXPECT_EQ(blocks, renderer->m_blocks);
        EXPECT_EQ(frame == 0 ? size_t(blocks) : 0u, recorder.Count("NewList"));
        EXPECT_EQ(size_t(blocks), recorder.Count("CallList"));
        EXPECT_EQ(1u, recorder.Count("PushAttrib"));
        EXPECT_EQ(1u, recorder.Count("PopAttrib"));
        for (const char* call :
             {"ClipPlane", "StencilFunc", "StencilOp", "ClearStencil", "Enable(2960)", "ColorMask"})
        {
            SCOPED_TRACE(call);
            EXPECT_EQ(0u, recorder.Count(call));
        }
    }
}

TEST_F(WorkpiecePass, BottomCapClosesTheHeightFieldSeenFromBelowButNotItsHoles)
{
    Field field;
    // Nodes 4..6 in both directions carry no material: window [104, 136]^2.
    for (int i = 4; i <= 6; ++i)
        for (int j = 4; j <= 6; ++j)
            field.Nail(i, j).m_height = 0.0f;
    const float h0 = kLow + 4 * kStep;
    const float h1 = kLow + 6 * kStep;
    const std::vector<uint8_t> below = Draw(field, true);
    const auto mask = [&](float x, float y)
    {
        const int inHole[4] = {Side(h0, x), Side(x, h1), Side(h0, y), Side(y, h1)};
        for (int v : inHole)
            if (v < 0)
                return -1;
        if (inHole[0] && inHole[1] && inHole[2] && inHole[3])
            return 0;
        return Footprint(x, y);
    };
    EXPECT_EQ(0, Mismatches(below, true, mask));
    // What shows from below is the cap in the mesh colour.
    int mesh = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            mesh += IsMesh(PixelOf(below, x, y)) ? 1 : 0;
    const int expected = int((kHigh - kLow) * (kHigh - kLow) - (h1 - h0) * (h1 - h0));
    EXPECT_NEAR(expected, mesh, 4 * (kHigh - kLow + h1 - h0));
}

TEST_F(WorkpiecePass, CapsHaveTheSectionColourAndCoverExactlyTheCutArea)
{
    Field field;
    // A groove along y: nodes 4..6 at height 2, so the surface is a
    // function of x alone. Cutting at z = 3 leaves material above the cut
    // for x < node 3 + 2/3 and x > node 6 + 1/3.
    for (int i = 4; i <= 6; ++i)
        for (int j = 0; j < kNodes; ++j)
            field.Nail(i, j).m_height = 2.0f;
    Sections().m_primary = Plane(0.0f, 0.0f, -1.0f, 3.0f);
    const std::vector<uint8_t> top = Draw(field);
    const float left = kLow + (3.0f + 2.0f / 3.0f) * kStep;
    const float right = kLow + (6.0f + 1.0f / 3.0f) * kStep;
    const float area = ((left - kLow) + (kHigh - right)) * (kHigh - kLow);
    EXPECT_NEAR(area, CountOf(top, kCap), 2 * (kHigh - kLow));
    // The groove floor below the cut shows in the mesh colour.
    int floor = 0;
    for (int y = int(kLow) + 2; y < int(kHigh) - 2; ++y)
        for (int x = int(left) + 2; x < int(right) - 2; ++x)
            floor += IsMesh(PixelOf(top, x, y)) ? 1 : 0;
    EXPECT_EQ((int(right) - int(left) - 4) * (int(kHigh - kLow) - 4), floor);
    // Seen from below the bottom cap is intact.
    const std::vector<uint8_t> below = Draw(field, true);
    EXPECT_EQ(0, Mismatches(below, true, Footprint));
}

TEST_F(WorkpiecePass, WithoutCapsTheInsideOfTheCutShows)
{
    struct Case
    {
        bool caps;
        int capPixels;
        float depthZ;
    };
    const int footprint = int((kHigh - kLow) * (kHigh - kLow));
    const Case cases[] = {{true, footprint, 3.0f}, {false, 0, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.caps);
        Field field;
        Sections().m_primary = Plane(0.0f, 0.0f, -1.0f, 3.0f);
        Sections().capSections = c.caps;
        const std::vector<uint8_t> top = Draw(field);
        EXPECT_NEAR(c.capPixels, CountOf(top, kCap), 4 * (kHigh - kLow));
        // Without caps one looks into the workpiece down to its bottom.
        const std::vector<float> depth = Context().ReadDepth();
        const float d = depth[size_t(kSize / 2) * kSize + kSize / 2];
        EXPECT_NEAR(c.depthZ, kDepth - 2.0 * kDepth * d, 0.01);
        EXPECT_EQ(0, Mismatches(top, false, Footprint));
    }
}

TEST_F(WorkpiecePass, WedgeCutRemovesOnlyWhatLiesBeyondBothPlanes)
{
    // The planes keep x <= 120 and y <= 120.
    const float cut = 120.0f;
    struct Case
    {
        bool wedge;
        bool fromBelow;
    };
    const Case cases[] = {{true, false}, {false, false}, {true, true}, {false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.wedge ? "wedge" : "either") +
                     (c.fromBelow ? " from below" : " from above"));
        Field field;
        Sections().m_primary = Plane(-1.0f, 0.0f, 0.0f, cut);
        Sections().m_secondary = Plane(0.0f, -1.0f, 0.0f, cut);
        Sections().wedgeCut = c.wedge;
        const std::vector<uint8_t> image = Draw(field, c.fromBelow);
        const auto mask = [&](float x, float y)
        {
            const int kx = Side(x, cut);
            const int ky = Side(y, cut);
            const int inside = Footprint(x, y);
            if (inside <= 0)
                return inside;
            if (kx < 0 || ky < 0)
                return -1;
            const bool removed = c.wedge ? (!kx && !ky) : (!kx || !ky);
            return removed ? 0 : 1;
        };
        EXPECT_EQ(0, Mismatches(image, c.fromBelow, mask));
    }
}

// The context's clip planes as the simulated implementation reports them.
GLint g_clipPlaneLimit = 8;
void LimitedGetIntegerv(GLenum name, GLint* values)
{
    platform::gl::SystemApi().GetIntegerv(name, values);
    if (name == GL_MAX_CLIP_PLANES)
        values[0] = g_clipPlaneLimit;
}

// The caller's state the pass must hand back.
struct CallerState
{
    GLboolean planes[8];
    GLboolean stencil, cull, lighting;
    GLboolean colorMask[4];
    GLboolean depthMask;
    GLint stencilFunc, stencilRef, listIndex, polygonMode[2];

    static CallerState Read()
    {
        const platform::gl::GLApi& gl = platform::gl::SystemApi();
        CallerState s;
        for (int i = 0; i < 8; ++i)
            s.planes[i] = gl.IsEnabled(GL_CLIP_PLANE0 + i);
        s.stencil = gl.IsEnabled(GL_STENCIL_TEST);
        s.cull = gl.IsEnabled(GL_CULL_FACE);
        s.lighting = gl.IsEnabled(GL_LIGHTING);
        gl.GetBooleanv(GL_COLOR_WRITEMASK, s.colorMask);
        gl.GetBooleanv(GL_DEPTH_WRITEMASK, &s.depthMask);
        gl.GetIntegerv(GL_STENCIL_FUNC, &s.stencilFunc);
        gl.GetIntegerv(GL_STENCIL_REF, &s.stencilRef);
        gl.GetIntegerv(GL_LIST_INDEX, &s.listIndex);
        gl.GetIntegerv(GL_POLYGON_MODE, s.polygonMode);
        return s;
    }
    void ExpectEqual(const CallerState& o) const
    {
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(planes[i], o.planes[i]) << "clip plane " << i;
        EXPECT_EQ(stencil, o.stencil);
        EXPECT_EQ(cull, o.cull);
        EXPECT_EQ(lighting, o.lighting);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(colorMask[i], o.colorMask[i]);
        EXPECT_EQ(depthMask, o.depthMask);
        EXPECT_EQ(stencilFunc, o.stencilFunc);
        EXPECT_EQ(stencilRef, o.stencilRef);
        EXPECT_EQ(listIndex, o.listIndex);
        EXPECT_EQ(polygonMode[0], o.polygonMode[0]);
    }
};

TEST_F(WorkpiecePass, TooFewClipPlanesThrowWithTheCallersStateRestored)
{
    struct Case
    {
        const char* name;
        GLint limit;
        bool secondary;
        bool callerPlane;
        bool throws;
    };
    // Sections and the bottom cap need five planes.
    const Case cases[] = {{"four, primary", 4, false, false, true},
                          {"four, both", 4, true, false, true},
                          {"five, one taken by the caller", 5, false, true, true},
                          {"five, both", 5, true, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Field field;
        Sections().m_primary = Plane(-1.0f, 0.0f, 0.0f, 120.0f);
        if (c.secondary)
            Sections().m_secondary = Plane(0.0f, -1.0f, 0.0f, 120.0f);
        Frame(false);
        const platform::gl::GLApi& gl = Gl();
        if (c.callerPlane)
        {
            const GLdouble keepAll[4] = {0.0, 0.0, 0.0, 1.0};
            gl.ClipPlane(GL_CLIP_PLANE0, keepAll);
            gl.Enable(GL_CLIP_PLANE0);
        }
        gl.Disable(GL_CULL_FACE);
        gl.ColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE);
        gl.StencilFunc(GL_LEQUAL, 3, 0xFF);
        const CallerState before = CallerState::Read();

        g_clipPlaneLimit = c.limit;
        platform::gl::GLApi limited = platform::gl::SystemApi();
        limited.GetIntegerv = LimitedGetIntegerv;
        bool thrown = false;
        {
            platform::gl::ScopedApi scoped(limited);
            try
            {
                m_output->DrawWorkpiece(field.Base(), nullptr);
            }
            catch (const misc::qvException& e)
            {
                thrown = true;
                EXPECT_EQ(0u, e.GetErrorCode());
                EXPECT_EQ(kNoPlanesText, e.GetErrorMessage());
            }
        }
        EXPECT_EQ(c.throws, thrown);
        EXPECT_EQ(GLenum(GL_NO_ERROR), gl.GetError());
        CallerState::Read().ExpectEqual(before);
        gl.Disable(GL_CLIP_PLANE0);
        gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
}

TEST_F(WorkpiecePass, AZeroSectionNormalThrows2189WithTheStateRestored)
{
    Field field;
    Sections().m_primary = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, true};
    Frame(false);
    const CallerState before = CallerState::Read();
    try
    {
        m_output->DrawWorkpiece(field.Base(), nullptr);
        ADD_FAILURE() << "no exception";
    }
    catch (const qvcadcamException& e)
    {
        EXPECT_EQ(2189u, e.GetErrorCode());
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), Gl().GetError());
    CallerState::Read().ExpectEqual(before);
}

TEST_F(WorkpiecePass, OnlyTheBlocksACutChangedAreCompiledAgain)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nWireFrameNewMesh=1\n");
    Field field;
    Draw(field);
    const std::vector<qvvOpenGLRenderSubVolume> first = *field.workpiece->GetSubVolumeList();
    for (const qvvOpenGLRenderSubVolume& block : first)
    {
        EXPECT_EQ(0, block.m_changed);
        EXPECT_GT(block.m_displayList, 0);
    }
    // A cut near node (1, 1) touches the first block only.
    qvvFloatBox box;
    box.m_min = qvvPoint3f(kLow + 0.8f * kStep, kLow + 0.8f * kStep, 0.0f);
    box.m_max = qvvPoint3f(kLow + 1.2f * kStep, kLow + 1.2f * kStep, 10.0f);
    field.workpiece->MarkChangedBox(box, false);
    const std::vector<qvvOpenGLRenderSubVolume> marked = *field.workpiece->GetSubVolumeList();
    size_t dirty = 0;
    for (const qvvOpenGLRenderSubVolume& block : marked)
        dirty += block.m_changed;
    ASSERT_EQ(1u, dirty);
    ASSERT_EQ(1, marked[0].m_changed);

    for (int frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE(frame);
        platform::gl::GLRecorder recorder(true);
        platform::gl::ScopedApi scoped(recorder.Table());
        Draw(field);
        const size_t rebuilt = frame == 0 ? dirty : 0;
        // The bottom cap and the cut faces draw the workpiece again, but a
        // block is compiled once.
        EXPECT_EQ(rebuilt, recorder.Count("NewList"));
        // The lines of a new list show in the frame it was made in only.
        EXPECT_EQ(rebuilt, recorder.Count("PolygonMode(1032, 6913)"));
    }
    const std::vector<qvvOpenGLRenderSubVolume> after = *field.workpiece->GetSubVolumeList();
    for (size_t i = 0; i < after.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(0, after[i].m_changed);
        EXPECT_TRUE(Gl().IsList(GLuint(after[i].m_displayList)));
        if (i != 0)
        {
            EXPECT_EQ(first[i].m_displayList, after[i].m_displayList);
        }
    }
}

TEST_F(WorkpiecePass, UnchangedBlocksAreDrawnFromTheirBuffersWithoutUploadingThemAgain)
{
    Field field;
    // Uneven nails: every block has buffers of its own.
    for (int j = 0; j < kNodes; ++j)
        for (int i = 0; i < kNodes; ++i)
            field.Nail(i, j).m_height = kTop - 0.5f * static_cast<float>((i + 2 * j) % 3);
    const size_t blocks = field.workpiece->GetSubVolumeList()->size();
    ASSERT_GT(blocks, 1u);
    // A cut near node (1, 1) after the second frame changes the first block.
    qvvFloatBox box;
    box.m_min = qvvPoint3f(kLow + 0.8f * kStep, kLow + 0.8f * kStep, 0.0f);
    box.m_max = qvvPoint3f(kLow + 1.2f * kStep, kLow + 1.2f * kStep, 10.0f);
    // The last frame looks from below, where the bottom cap shows.
    const size_t uploads[4] = {blocks, 0, 1, 0};
    for (int frame = 0; frame < 4; ++frame)
    {
        SCOPED_TRACE(frame);
        if (frame == 2)
            field.workpiece->MarkChangedBox(box, false);
        const bool fromBelow = frame == 3;
        platform::gl::GLRecorder recorder(true);
        {
            platform::gl::ScopedApi scoped(recorder.Table());
            Draw(field, fromBelow);
        }
        if (recorder.Table().BufferDataARB == nullptr)
            GTEST_SKIP() << "no vertex buffers";
        // A vertex and an index buffer for each block built; the visible
        // pass draws every block, from below the counting pass of the
        // bottom cap too.
        EXPECT_EQ(2 * uploads[frame], recorder.Count("BufferDataARB"));
        EXPECT_EQ((fromBelow ? 2 : 1) * blocks,
                  recorder.Count("DrawRangeElements") + recorder.Count("DrawElements"));
    }
}

// Nails of one normal (0, 0, 1) at uneven heights, lit by one light along
// +z: every lit pixel is mesh * (ambient + diffuse), whatever the scale of
// the modelview, two-sided lighting and normalising as the host sets them.
TEST_F(WorkpiecePass, BlockBuffersLightLikeTheHostsStateAndGiveItBack)
{
    struct Case
    {
        const char* name;
        float scale[3];
        bool twoSide;
        bool normalize;
    };
    const Case cases[] = {
        {"plain", {1, 1, 1}, false, true},         {"both sides", {1, 1, 1}, true, true},
        {"zoomed in", {2, 2, 2}, true, true},      {"zoomed out", {0.5f, 0.5f, 0.5f}, false, true},
        {"stretched in z", {1, 1, 3}, true, true}, {"no normalising", {1, 1, 1}, true, false}};
    const float ambient = 0.2f;
    const float diffuse = 0.5f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Field field;
        for (int j = 0; j < kNodes; ++j)
            for (int i = 0; i < kNodes; ++i)
                field.Nail(i, j).m_height = kTop - 0.5f * static_cast<float>((i + 2 * j) % 3);
        Frame(false);
        const platform::gl::GLApi& gl = Gl();
        const GLfloat none[4] = {0, 0, 0, 1};
        const GLfloat lamp[4] = {diffuse, diffuse, diffuse, 1};
        const GLfloat dark[4] = {ambient, ambient, ambient, 1};
        const GLfloat along[4] = {0, 0, 1, 0};
        gl.LightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
        gl.Lightfv(GL_LIGHT0, GL_POSITION, along);
        gl.Lightfv(GL_LIGHT0, GL_DIFFUSE, lamp);
        gl.Lightfv(GL_LIGHT0, GL_AMBIENT, dark);
        gl.Lightfv(GL_LIGHT0, GL_SPECULAR, none);
        gl.Enable(GL_LIGHT0);
        gl.LightModeli(GL_LIGHT_MODEL_TWO_SIDE, c.twoSide ? GL_TRUE : GL_FALSE);
        if (c.normalize)
            gl.Enable(GL_NORMALIZE);
        // Scaled about the middle of the view.
        gl.Translatef(kSize / 2.0f, kSize / 2.0f, 0.0f);
        gl.Scalef(c.scale[0], c.scale[1], c.scale[2]);
        gl.Translatef(-kSize / 2.0f, -kSize / 2.0f, 0.0f);
        ASSERT_TRUE(m_output->DrawWorkpiece(field.Base(), nullptr));
        const std::vector<uint8_t> rgba = Context().ReadPixelsRGBA();
        auto* renderer =
            dynamic_cast<qvvSimpleTriangulator*>(field.workpiece->GetRenderer().GetPointer());
        ASSERT_NE(nullptr, renderer);
        if (!renderer->GetBlockBuffers().AreBuffersSupported())
            GTEST_SKIP() << "no vertex buffers";
        // Without normalising, a normal scaled by the modelview lights by
        // its length: 1 / scale in z.
        const float light = ambient + diffuse * (c.normalize ? 1.0f : 1.0f / c.scale[2]);
        const uint8_t expected[3] = {uint8_t(std::lround(kMesh.GetRedByte() * light)),
                                     uint8_t(std::lround(kMesh.GetGreenByte() * light)),
                                     uint8_t(std::lround(kMesh.GetBlueByte() * light))};
        int lit = 0;
        int wrong = 0;
        for (int y = kSize / 2 - 20; y < kSize / 2 + 20; ++y)
            for (int x = kSize / 2 - 20; x < kSize / 2 + 20; ++x)
            {
                const uint8_t* p = PixelOf(rgba, x, y);
                ++lit;
                wrong += Is(p, expected, 2) ? 0 : 1;
            }
        EXPECT_EQ(0, wrong) << "of " << lit << ", e.g. "
                            << int(PixelOf(rgba, kSize / 2, kSize / 2)[1]) << " for "
                            << int(expected[1]);

        // A draw of the buffers alone leaves the lighting state as it was.
        gl.Enable(GL_CULL_FACE);
        renderer->DrawBlockBuffers();
        GLboolean twoSide = GL_FALSE;
        gl.GetBooleanv(GL_LIGHT_MODEL_TWO_SIDE, &twoSide);
        EXPECT_EQ(c.twoSide, twoSide != GL_FALSE);
        EXPECT_EQ(c.normalize, gl.IsEnabled(GL_NORMALIZE) != GL_FALSE);
        EXPECT_FALSE(gl.IsEnabled(GL_RESCALE_NORMAL));
        gl.Disable(GL_NORMALIZE);
        gl.Disable(GL_CULL_FACE);
        gl.LightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    }
}

TEST_F(WorkpiecePass, ABlockWhoseDrawingThrowsStaysMarkedWithoutAList)
{
    Field field;
    CountingRenderer* renderer = new CountingRenderer;
    renderer->m_throwAt = 2;
    field.workpiece->SetRenderer(misc::qvAutoPointer<qvvWorkpieceRenderer>(renderer));
    Frame(false);
    try
    {
        m_output->DrawWorkpiece(field.Base(), nullptr);
        ADD_FAILURE() << "no exception";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ("Accessing QV_NULL pointer", e.GetErrorMessage());
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), Gl().GetError());
    GLint open = -1;
    Gl().GetIntegerv(GL_LIST_INDEX, &open);
    EXPECT_EQ(0, open);
    const std::vector<qvvOpenGLRenderSubVolume>& blocks = *field.workpiece->GetSubVolumeList();
    EXPECT_EQ(0, blocks[0].m_changed);
    EXPECT_EQ(1, blocks[1].m_changed);
    EXPECT_EQ(-1, blocks[1].m_displayList);
    // The next frame compiles it and the rest.
    renderer->m_throwAt = -1;
    EXPECT_TRUE(m_output->DrawWorkpiece(field.Base(), nullptr));
    for (const qvvOpenGLRenderSubVolume& block : blocks)
        EXPECT_EQ(0, block.m_changed);
}

// The eye against the bottom plane z = 1 (kept side z > 1), matrices
// written out by hand, column-major.
TEST(EyeSide, OrthographicAndPerspectiveEyesAgainstAPlane)
{
    struct Case
    {
        const char* name;
        double modelView[16];
        double projection[16];
        bool above;
    };
    // glOrtho(-1, 1, -1, 1, -10, 10) and glFrustum(-1, 1, -1, 1, 1, 100).
    const double ortho[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.1, 0, 0, 0, 0, 1};
    const double frustum[16] = {1, 0, 0,           0,  0, 1, 0,           0,
                                0, 0, -101.0 / 99, -1, 0, 0, -200.0 / 99, 0};
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Turned 180 degrees about x: the view looks up +z from below.
    const double fromBelow[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
    // Turned 90 degrees about x: the view looks along +y, level.
    const double level[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    // The eye at z = 10 and at z = -5, looking down -z.
    const double eyeAt10[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -10, 1};
    const double eyeAtMinus5[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1};
    // Scaled by 3 and shifted: still from above.
    const double scaled[16] = {3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 3, 0, 7, -4, -30, 1};
    const double zero[16] = {};
    std::vector<Case> cases;
    const auto add = [&](const char* name, const double* mv, const double* p, bool above)
    {
        Case c;
        c.name = name;
        std::copy(mv, mv + 16, c.modelView);
        std::copy(p, p + 16, c.projection);
        c.above = above;
        cases.push_back(c);
    };
    add("orthographic from above", identity, ortho, true);
    add("orthographic from below", fromBelow, ortho, false);
    add("orthographic level", level, ortho, false);
    add("orthographic scaled", scaled, ortho, true);
    add("perspective eye above", eyeAt10, frustum, true);
    add("perspective eye below", eyeAtMinus5, frustum, false);
    add("perspective eye on the plane", identity, frustum, false);
    add("degenerate projection", identity, zero, false);
    add("singular modelview", zero, ortho, false);
    // The eye at the origin, the plane z = 1: below it.
    const double plane[4] = {0, 0, 1, -1};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.above, qvvOpenGLOutput::IsEyeOnPlaneSide(c.modelView, c.projection, plane));
    }
    // The same eye at the origin is above the plane z = -1.
    const double lower[4] = {0, 0, 1, 1};
    EXPECT_TRUE(qvvOpenGLOutput::IsEyeOnPlaneSide(identity, frustum, lower));
}

TEST(SectionPlane, ShiftIsTheOffsetAlongTheFirstUsableAxis)
{
    struct Case
    {
        qvvSectionPlane plane;
        float shift;
    };
    const Case cases[] = {{{{0.0f, -1.0f, 0.0f}, {0.0f, -7.0f, 0.0f}, true}, 7.0f},
                          {{{2.0f, 4.0f, 0.0f}, {3.0f, 8.0f, 0.0f}, true}, 1.5f},
                          {{{1e-6f, 2.0f, 0.0f}, {5.0f, 6.0f, 0.0f}, true}, 3.0f},
                          {{{0.0f, 0.0f, 0.0f}, {5.0f, 6.0f, 7.0f}, true}, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shift);
        EXPECT_FLOAT_EQ(c.shift, c.plane.GetShift());
    }
}

TEST(SectionPlane, ProjectionOntoAPlaneTellsTheSideAndTheDistance)
{
    typedef cadcam::qvTPoint3d<float> V;
    V out;
    // Above the plane z = 1 with normal (0, 0, 2): distance 3.
    EXPECT_FLOAT_EQ(3.0f, ProjectPointOntoPlane(V(1, 2, 4), V(0, 0, 2), V(5, 5, 1), out));
    EXPECT_FLOAT_EQ(1.0f, out.z);
    EXPECT_FLOAT_EQ(1.0f, out.x);
    // Below it: -1, and still the foot point.
    EXPECT_FLOAT_EQ(-1.0f, ProjectPointOntoPlane(V(1, 2, -1), V(0, 0, 2), V(5, 5, 1), out));
    EXPECT_FLOAT_EQ(1.0f, out.z);
    EXPECT_FLOAT_EQ(0.0f, ProjectPointOntoPlane(V(1, 2, 1), V(0, 0, 1), V(0, 0, 1), out));
}

} // namespace

} // namespace test_render_pass
