/*
 * Checks GL guards, block buffers, the display-list container and bitmap text against a working GL
 * context, in two ways. Pixel tests draw in window coordinates on black, read the picture back and
 * compare pixel counts with the drawn areas. Call tests install a GLRecorder's table through
 * ScopedApi, run the code and compare the recorded calls, which still reach the driver. Log checks
 * match captured debug lines. State kept outside a test body, such as the font shared by text
 * users, has to be given back before the next test, and deletions depend on which context is
 * current.
 */
#include "platform/qvGL.h"
#include "platform/qvGLContext.h"
#include "verifier/render/qvvBlockBuffers.h"
#include "verifier/render/qvvGlListContainer.h"
#include "verifier/render/qvvText.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvGLTestContext.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/util/qvvGLGuards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace test_gl_render
{

using namespace Verifier;
using platform::gl::GLRecorder;
using platform::gl::ScopedApi;

namespace
{

// Equals the background that SetUp clears to, alpha included, so an untouched pixel never counts
// as lit.
const uint8_t kBlack[4] = {0, 0, 0, 255};

// Lines of the capture whose text (after the source position) is text.
int CountLogLines(const qvvtest::DebugCapture& capture, const std::string& text)
{
    // The leading separator anchors the match at the start of the message, so text must be the
    // whole message and not just its end. Trailing blanks count, as in "Use VBO ON ".
    const std::string tail = ":\t " + text + "\n";
    int count = 0;
    // The length test comes first because the subtraction is unsigned: for a line shorter than
    // tail it would wrap, and compare would throw std::out_of_range.
    for (const std::string& line : capture.Lines())
        if (line.size() >= tail.size() &&
            line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
            ++count;
    return count;
}

// Base of the tests here: gives a known camera and background, so that the area of a quad in units
// is its number of lit pixels.
class GLRenderTest : public qvvtest::GLTest
{
protected:
    // Window coordinates: one unit per pixel, black background, no lighting.
    void SetUp() override
    {
        qvvtest::GLTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it is
        // checked here before GL is touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        UsePixelCamera(1);
        Gl().Disable(GL_LIGHTING);
        ClearTo(0, 0, 0, 1);
    }

    // Draws in red and leaves red as the current colour. The table is fetched anew on each call,
    // so inside a ScopedApi the calls go through the table installed there.
    void DrawQuad(float x0, float y0, float x1, float y1) const
    {
        const platform::gl::GLApi& gl = platform::gl::Api();
        gl.Color3f(1, 0, 0);
        gl.Begin(GL_QUADS);
        gl.Vertex3f(x0, y0, 0);
        gl.Vertex3f(x1, y0, 0);
        gl.Vertex3f(x1, y1, 0);
        gl.Vertex3f(x0, y1, 0);
        gl.End();
    }

    // Reads the picture back on each call and counts pixels of any colour but black. The upper
    // bounds are exclusive: 0, 0, kSize, kSize is the whole picture.
    int Lit(int x0, int y0, int x1, int y1)
    {
        return CountPixelsUnlike(Context().ReadPixelsRGBA(), kBlack, x0, y0, x1, y1);
    }

    // Block buffers draw lit: full ambient light and colour material make
    // each pixel its vertex colour.
    void LightByVertexColour() const
    {
        const GLfloat white[4] = {1, 1, 1, 1};
        Gl().LightModelfv(GL_LIGHT_MODEL_AMBIENT, white);
        // Set before the enable, because enabling colour material at once copies the current
        // colour into the material properties selected here.
        Gl().ColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        Gl().Enable(GL_COLOR_MATERIAL);
    }

    GLint Integer(GLenum name) const
    {
        // A query that fails leaves the variable untouched, so -1 keeps it from passing as the 0
        // that the callers expect.
        GLint value = -1;
        Gl().GetIntegerv(name, &value);
        return value;
    }
};

// --- guards -----------------------------------------------------------------

TEST_F(GLRenderTest, ExceptionInsideListLeavesNoListAndNoOpenState)
{
    const GLuint list = Gl().GenLists(1);
    ASSERT_NE(list, 0u);
    try
    {
        qvvAttribGuard attributes(GL_ENABLE_BIT);
        // Enabled before the list is opened, so it takes effect at once instead of being compiled;
        // only the attribute guard can undo it.
        Gl().Enable(GL_BLEND);
        qvvDisplayListGuard compile(list);
        qvvBeginEndGuard primitives(GL_TRIANGLES);
        Gl().Vertex3f(0, 0, 0);
        // Unwinding destroys the guards in reverse order: the primitive is ended, then the list is
        // closed and dropped, then the attributes are popped. Declaring them in another order
        // would break this nesting.
        throw std::runtime_error("mid list");
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_EQ(Gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
    // GL_LIST_INDEX is the list under construction; 0 means none is open.
    EXPECT_EQ(Integer(GL_LIST_INDEX), 0);
    EXPECT_FALSE(Gl().IsList(list));
    EXPECT_FALSE(Gl().IsEnabled(GL_BLEND));
    // State works normally afterwards.
    DrawQuad(10, 10, 20, 20);
    EXPECT_EQ(Lit(0, 0, kSize, kSize), 100);
    EXPECT_EQ(Gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLRenderTest, CommittedListIsKeptAndDraws)
{
    const GLuint list = Gl().GenLists(1);
    {
        qvvDisplayListGuard compile(list);
        {
            // The inner scope ends the primitive before Commit, so that glEnd is still compiled
            // into the list.
            qvvBeginEndGuard primitives(GL_QUADS);
            Gl().Color3f(0, 1, 0);
            Gl().Vertex3f(0, 0, 0);
            Gl().Vertex3f(8, 0, 0);
            Gl().Vertex3f(8, 4, 0);
            Gl().Vertex3f(0, 4, 0);
        }
        // Without this call the guard would drop the list at the end of its scope, as in the test
        // above.
        compile.Commit();
    }
    EXPECT_EQ(Integer(GL_LIST_INDEX), 0);
    ASSERT_TRUE(Gl().IsList(list));
    Gl().CallList(list);
    // The quad is 8 by 4 pixels, hence 32.
    EXPECT_EQ(Lit(0, 0, kSize, kSize), 32);
    EXPECT_EQ(Gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
    Gl().DeleteLists(list, 1);
}

// --- vertex buffer objects --------------------------------------------------

TEST_F(GLRenderTest, BufferNamesFollowTheBlockCount)
{
    GLRecorder recorder(true);
    // The order of declaration matters: the buffers go first, then the former table returns, and
    // only then does the recorder that owns the installed table end.
    ScopedApi scoped(recorder.Table());
    qvvBlockBuffers buffers;
    buffers.SetBlockCount(5);
    buffers.CreateBlockBuffers();
    ASSERT_TRUE(buffers.AreBuffersSupported());
    EXPECT_TRUE(buffers.AreBuffersGenerated());
    EXPECT_EQ(recorder.Count("GenBuffersARB"), 1u);
    // Each block takes a pair of names, so 5 blocks need 10, all fetched in a single call.
    EXPECT_EQ(recorder.Count("GenBuffersARB(10, ptr)"), 1u);
    // A copy, because these names are compared with the table after it has been resized.
    const std::vector<uint32_t> five = buffers.GetBufferNames();
    ASSERT_EQ(five.size(), 10u);
    EXPECT_EQ(std::set<uint32_t>(five.begin(), five.end()).size(), 10u);
    // 0 is GL's name for "no buffer" and must not appear among generated names.
    EXPECT_EQ(std::set<uint32_t>(five.begin(), five.end()).count(0), 0u);
    EXPECT_EQ(buffers.GetIndexCounts(), std::vector<int32_t>(5, 0));

    // The same count again generates nothing.
    buffers.CreateBlockBuffers();
    EXPECT_EQ(recorder.Count("GenBuffersARB"), 1u);

    // More blocks: the old blocks keep their pair, the new ones get theirs.
    buffers.SetBlockCount(7);
    buffers.CreateBlockBuffers();
    EXPECT_EQ(recorder.Count("GenBuffersARB(4, ptr)"), 1u);
    const std::vector<uint32_t>& seven = buffers.GetBufferNames();
    ASSERT_EQ(seven.size(), 14u);
    for (int b = 0; b < 5; ++b)
    {
        // The table holds the first names of all blocks, then the second names. Growing from 5 to
        // 7 blocks therefore moves block 0's second name from index 5 to index 7, while its first
        // stays at 0.
        EXPECT_EQ(seven[b], five[b]);
        EXPECT_EQ(seven[7 + b], five[5 + b]);
    }
    EXPECT_EQ(std::set<uint32_t>(seven.begin(), seven.end()).size(), 14u);
    EXPECT_EQ(buffers.GetIndexCounts().size(), 7u);

    // Fewer blocks: the surplus pairs are deleted.
    recorder.Clear();
    buffers.SetBlockCount(2);
    buffers.CreateBlockBuffers();
    // Going from 7 blocks to 2 drops 5 pairs, which is 10 names.
    EXPECT_EQ(recorder.Count("DeleteBuffersARB(10, ptr)"), 1u);
    ASSERT_EQ(buffers.GetBufferNames().size(), 4u);
    EXPECT_EQ(buffers.GetBufferNames()[1], five[1]);
    // With 2 blocks the second half starts at index 2, so index 3 is block 1's second name, which
    // was at 5 + 1 = 6 in the first table.
    EXPECT_EQ(buffers.GetBufferNames()[3], five[6]);

    // Released: names deleted, tables empty, never generated again.
    recorder.Clear();
    buffers.ReleaseBlockBuffers();
    EXPECT_EQ(recorder.Count("DeleteBuffersARB(4, ptr)"), 1u);
    EXPECT_TRUE(buffers.GetBufferNames().empty());
    EXPECT_TRUE(buffers.GetIndexCounts().empty());
    buffers.SetBlockCount(5);
    buffers.CreateBlockBuffers();
    EXPECT_EQ(recorder.Count("GenBuffersARB"), 0u);
    // The flag says that the generating step is over, not that names exist; it stays set after the
    // release and so keeps CreateBlockBuffers from generating again.
    EXPECT_TRUE(buffers.AreBuffersGenerated());
    EXPECT_EQ(Gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLRenderTest, BlocksWithoutBufferSupportIssueNoBufferCall)
{
    // One way each to lose buffer support: the driver lacks the functions, or the settings turn
    // them off although the driver has them.
    struct Case
    {
        const char* name;
        const char* ini;
        bool nullEntryPoints;
    };
    const Case cases[] = {
        {"entry points missing", "[DebugEngine]\nShowDebugMessages=1\n", true},
        {"switched off", "[DebugEngine]\nShowDebugMessages=1\nUseVBOs3Axis=0\n", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvvtest::ScopedDebugSettings settings(c.ini);
        qvvtest::DebugCapture capture;
        GLRecorder recorder(true);
        if (c.nullEntryPoints)
        {
            // Cleared before the table is installed. A buffer call made without checking for
            // support would go through a null pointer.
            recorder.Table().GenBuffersARB = nullptr;
            recorder.Table().BindBufferARB = nullptr;
            recorder.Table().BufferDataARB = nullptr;
            recorder.Table().DeleteBuffersARB = nullptr;
        }
        ScopedApi scoped(recorder.Table());
        qvvBlockBuffers buffers;
        buffers.SetBlockCount(3);
        buffers.CreateBlockBuffers();
        const qvvBufferVertex vertex = {};
        const uint32_t indices[3] = {0, 0, 0};
        // The last argument counts triangles, not indices: three indices make 1.
        buffers.UploadBlockBuffers(&vertex, 1, indices, 1);
        buffers.DrawBlockBuffers();
        buffers.ReleaseBlockBuffers();
        EXPECT_FALSE(buffers.AreBuffersSupported());
        // Generation counts as done even without support, although no names were made.
        EXPECT_TRUE(buffers.AreBuffersGenerated());
        EXPECT_TRUE(buffers.GetBufferNames().empty());
        // The substring covers generating, binding, filling and deleting, whatever the arguments.
        for (const std::string& line : recorder.Calls())
            EXPECT_EQ(line.find("Buffer"), std::string::npos) << line;
        EXPECT_EQ(recorder.Count("DrawElements"), 0u);
        // Only missing entry points are logged; turning buffers off in the settings leaves no
        // line.
        EXPECT_EQ(CountLogLines(capture, "Use VBO OFF "), c.nullEntryPoints ? 1 : 0);
        EXPECT_EQ(CountLogLines(capture, "Use VBO ON "), 0);
    }
}

TEST_F(GLRenderTest, DetectionWithoutContextIsLoggedAndRepeated)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    qvvtest::DebugCapture capture;
    qvvBlockBuffers buffers;
    // An empty reference leaves the thread without a current context, so there is no extension
    // string to read.
    ASSERT_TRUE(platform::gl::MakeCurrent(platform::gl::GLContextRef()));
    buffers.DetectBufferSupport();
    buffers.DetectBufferSupport();
    EXPECT_FALSE(buffers.AreBuffersSupported());
    EXPECT_FALSE(qvvBlockBuffers::IsGLExtensionSupported("GL_ARB_vertex_buffer_object"));
    // Two calls, two lines: without an extension string the question stays open and is asked
    // again, so a detection made too early doesn't rule out buffers for good.
    EXPECT_EQ(CountLogLines(capture, "Extension String is empty."), 2);

    ASSERT_TRUE(Context().MakeCurrent());
    buffers.DetectBufferSupport();
    buffers.DetectBufferSupport(); // decided: no second line
    EXPECT_TRUE(buffers.AreBuffersSupported());
    EXPECT_EQ(CountLogLines(capture, "Use VBO ON "), 1);
    // An empty name, or two names joined by a blank, is no extension name, though a plain
    // substring search of the extension string could find it.
    EXPECT_FALSE(qvvBlockBuffers::IsGLExtensionSupported(""));
    EXPECT_FALSE(qvvBlockBuffers::IsGLExtensionSupported("GL_ARB_vertex_buffer_object GL_ARB"));
}

TEST_F(GLRenderTest, UploadedBlocksDrawAndLeaveNoBufferBound)
{
    LightByVertexColour();
    qvvBlockBuffers buffers;
    buffers.SetBlockCount(3);
    buffers.CreateBlockBuffers();
    ASSERT_TRUE(buffers.AreBuffersSupported());
    // The casts select the constructor taking bytes from 0 to 255, not the one taking floats from
    // 0 to 1.
    const qvvColor blue(uint8_t(0), uint8_t(0), uint8_t(255), uint8_t(255));
    auto quad = [&](float x0, float y0, float size)
    {
        std::vector<qvvBufferVertex> v(4);
        const float corners[4][2] = {
            {x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}};
        for (int i = 0; i < 4; ++i)
            v[i] = qvvBufferVertex{{corners[i][0], corners[i][1], 0}, {0, 0, 1}, blue, 0, 0};
        return v;
    };
    // Two triangles that share the diagonal from corner 0 to corner 2. GL's fill rule gives pixels
    // on the shared edge to just one of them, so the quad has neither gap nor overlap.
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    const std::vector<qvvBufferVertex> first = quad(10, 10, 10);
    const std::vector<qvvBufferVertex> last = quad(100, 100, 20);
    // Block 1 is never filled and keeps an index count of 0, so drawing has to pass over it.
    buffers.SetCurrentBlock(0);
    buffers.UploadBlockBuffers(first.data(), first.size(), indices, 2);
    buffers.SetCurrentBlock(2);
    buffers.UploadBlockBuffers(last.data(), last.size(), indices, 2);
    // Two triangles of three indices give 6.
    EXPECT_EQ(buffers.GetIndexCounts(), (std::vector<int32_t>{6, 0, 6}));
    // A binding left behind would make GL read later client pointers as offsets into that buffer.
    EXPECT_EQ(Integer(GL_ARRAY_BUFFER_BINDING_ARB), 0);
    EXPECT_EQ(Integer(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB), 0);

    // Created after the uploads, so it records the drawing alone. In the recorded calls 4 is
    // GL_TRIANGLES and 5125 is GL_UNSIGNED_INT; two draws are expected for the two filled blocks.
    GLRecorder recorder(true);
    {
        ScopedApi scoped(recorder.Table());
        buffers.DrawBlockBuffers();
    }
    // Each block's draw names the range of its four vertices, where the
    // driver can take one.
    if (recorder.Table().DrawRangeElements != nullptr)
        EXPECT_EQ(recorder.Count("DrawRangeElements(4, 0, 3, 6, 5125, ptr)"), 2u);
    else
        EXPECT_EQ(recorder.Count("DrawElements(4, 6, 5125, ptr)"), 2u);
    // 7424 is GL_FLAT, set once for the whole draw and not per block.
    EXPECT_EQ(recorder.Count("ShadeModel(7424)"), 1u);
    EXPECT_EQ(Integer(GL_ARRAY_BUFFER_BINDING_ARB), 0);
    EXPECT_EQ(Integer(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB), 0);
    EXPECT_FALSE(Gl().IsEnabled(GL_VERTEX_ARRAY));
    // The quads of 10 by 10 and 20 by 20 pixels.
    EXPECT_EQ(Lit(0, 0, kSize, kSize), 100 + 400);
    EXPECT_EQ(Lit(100, 100, 120, 120), 400);

    // A rebuilt block that ends without upload draws nothing more.
    buffers.SetCurrentBlock(2);
    // With the count back at 0 the block is left out of the draw, so only the 100 pixels of block
    // 0 remain.
    buffers.ResetBlockIndexCount();
    Gl().Clear(GL_COLOR_BUFFER_BIT);
    buffers.DrawBlockBuffers();
    EXPECT_EQ(Lit(0, 0, kSize, kSize), 100);

    // Client arrays after the buffers read client memory again.
    Gl().Clear(GL_COLOR_BUFFER_BIT);
    const float triangle[9] = {200, 200, 0, 210, 200, 0, 200, 210, 0};
    Gl().Color3f(1, 1, 1);
    Gl().EnableClientState(GL_VERTEX_ARRAY);
    Gl().VertexPointer(3, GL_FLOAT, 0, triangle);
    Gl().DrawArrays(GL_TRIANGLES, 0, 3);
    Gl().DisableClientState(GL_VERTEX_ARRAY);
    // The triangle covers half of a 10 by 10 square, about 50 pixels; the bound leaves room for
    // how its slanted edge is rasterised.
    EXPECT_GT(Lit(200, 200, 210, 210), 40);
    EXPECT_EQ(Gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
    buffers.ReleaseBlockBuffers();
}

// A block of one colour is drawn in it from the current colour: the picture
// and the caller's current colour stay as they were, and a block uploaded
// again with two colours draws both.
TEST_F(GLRenderTest, OneColourBlocksDrawWithoutTheirColourArray)
{
    LightByVertexColour();
    qvvBlockBuffers buffers;
    buffers.SetBlockCount(3);
    buffers.CreateBlockBuffers();
    ASSERT_TRUE(buffers.AreBuffersSupported());
    const qvvColor red(uint8_t(255), uint8_t(0), uint8_t(0), uint8_t(255));
    const qvvColor green(uint8_t(0), uint8_t(255), uint8_t(0), uint8_t(255));
    const qvvColor blue(uint8_t(0), uint8_t(0), uint8_t(255), uint8_t(255));
    // A quad of x0 .. x0 + 40, 10 .. 50, its left side in one colour and its
    // right side in another.
    auto quad = [](float x0, const qvvColor& left, const qvvColor& right)
    {
        const float x1 = x0 + 40;
        return std::vector<qvvBufferVertex>{{{x0, 10, 0}, {0, 0, 1}, left, 0, 0},
                                            {{x1, 10, 0}, {0, 0, 1}, right, 0, 0},
                                            {{x1, 50, 0}, {0, 0, 1}, right, 0, 0},
                                            {{x0, 50, 0}, {0, 0, 1}, left, 0, 0}};
    };
    // Under flat shading a triangle takes the colour of its last vertex. The first triangle ends
    // at corner 2 and gets the right colour, the second ends at corner 3 and gets the left one, so
    // each colour fills half of the quad.
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    const auto upload = [&](int32_t block, const std::vector<qvvBufferVertex>& v)
    {
        buffers.SetCurrentBlock(block);
        // Resets first, as when a block is rebuilt, so that the same helper serves first and
        // repeated uploads.
        buffers.ResetBlockIndexCount();
        buffers.UploadBlockBuffers(v.data(), v.size(), indices, 2);
    };
    upload(0, quad(10, red, red));
    upload(1, quad(60, green, blue));
    upload(2, quad(110, blue, blue));
    // One flag per block, 1 where all its vertices have the same colour; the green and blue block
    // gets 0.
    EXPECT_EQ(buffers.GetOneColorBlocks(), (std::vector<uint8_t>{1, 0, 1}));

    // The share of pixels in x0 .. x0 + 40 whose colour is (r, g, b).
    const auto share = [&](const std::vector<uint8_t>& rgba, int x0, int r, int g, int b)
    {
        int same = 0;
        // Stays a few pixels inside the quad, so its edges can't affect the share. The divisor
        // below must match these loops: 30 rows of 36 columns.
        for (int y = 15; y < 45; ++y)
            for (int x = x0 + 2; x < x0 + 38; ++x)
            {
                const uint8_t* p = PixelOf(rgba, x, y);
                same +=
                    std::abs(p[0] - r) <= 2 && std::abs(p[1] - g) <= 2 && std::abs(p[2] - b) <= 2
                        ? 1
                        : 0;
            }
        return same / (30.0 * 36.0);
    };
    // Differs from the colours of all three quads, so a block colour left behind would show in the
    // comparison below.
    const GLfloat current[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    Gl().Color4fv(current);
    GLRecorder recorder(true);
    {
        ScopedApi scoped(recorder.Table());
        buffers.DrawBlockBuffers();
    }
    // 32886 is GL_COLOR_ARRAY. Only block 1 needs the array; blocks 0 and 2 each set their colour
    // with one Color4ub instead.
    EXPECT_EQ(recorder.Count("EnableClientState(32886)"), 1u);
    EXPECT_EQ(recorder.Count("Color4ub"), 2u);
    GLfloat after[4] = {0, 0, 0, 0};
    // The draw has to restore this: Color4ub replaces the current colour, and drawing with a
    // colour array enabled leaves it undefined in GL.
    Gl().GetFloatv(GL_CURRENT_COLOR, after);
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(after[k], current[k]) << k;
    std::vector<uint8_t> rgba = Context().ReadPixelsRGBA();
    EXPECT_EQ(share(rgba, 10, 255, 0, 0), 1.0);
    EXPECT_EQ(share(rgba, 110, 0, 0, 255), 1.0);
    // The two-colour quad, flat shaded: a green and a blue triangle.
    EXPECT_NEAR(share(rgba, 60, 0, 255, 0), 0.5, 0.1);
    EXPECT_NEAR(share(rgba, 60, 0, 0, 255), 0.5, 0.1);

    // Block 0 again, now from red to green; block 2 dropped.
    upload(0, quad(10, red, green));
    buffers.SetCurrentBlock(2);
    buffers.ResetBlockIndexCount();
    // Block 0 loses its flag through the two-colour upload, block 2 through the reset, though its
    // last vertices had one colour.
    EXPECT_EQ(buffers.GetOneColorBlocks(), (std::vector<uint8_t>{0, 0, 0}));
    Gl().Clear(GL_COLOR_BUFFER_BIT);
    buffers.DrawBlockBuffers();
    rgba = Context().ReadPixelsRGBA();
    EXPECT_NEAR(share(rgba, 10, 255, 0, 0), 0.5, 0.1);
    EXPECT_NEAR(share(rgba, 10, 0, 255, 0), 0.5, 0.1);
    EXPECT_EQ(Lit(110, 10, 150, 50), 0);
    EXPECT_EQ(Gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
    buffers.ReleaseBlockBuffers();
}

// --- display-list container -------------------------------------------------

TEST_F(GLRenderTest, ListContainerCallsOnlyCompiledLists)
{
    GLRecorder recorder(true);
    ScopedApi scoped(recorder.Table());
    {
        qvvGlListContainer lists(3);
        // glGenLists returns 0 when it can't reserve the names.
        ASSERT_NE(lists.GetBase(), 0u);
        EXPECT_EQ(recorder.Count("GenLists(3)"), 1u);
        {
            // Only the middle one of the three reserved names is compiled.
            qvvDisplayListGuard compile(lists.GetBase() + 1);
            DrawQuad(0, 0, 5, 5);
            compile.Commit();
        }
        recorder.Clear();
        lists.CallAll();
        // Each name is tested before it may be called, including the two that were never compiled.
        EXPECT_EQ(recorder.Count("IsList"), 3u);
        // Mesa reports reserved names as (empty) lists, so only the compiled
        // one is sure to be called; the others must raise no error.
        EXPECT_EQ(recorder.Count("CallList(" + std::to_string(lists.GetBase() + 1) + ")"), 1u);
        EXPECT_EQ(Lit(0, 0, kSize, kSize), 25);
        // Cleared just before the scope ends, so the DeleteLists counted below can only come from
        // the container's destructor.
        recorder.Clear();
    }
    EXPECT_EQ(recorder.Count("DeleteLists"), 1u);

    // A count of 0 still asks GL for lists, but afterwards CallAll makes no GL call at all, not
    // even IsList.
    qvvGlListContainer empty(0);
    EXPECT_EQ(recorder.Count("GenLists(0)"), 1u);
    recorder.Clear();
    empty.CallAll();
    EXPECT_TRUE(recorder.Calls().empty());
    EXPECT_EQ(Gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLRenderTest, ListContainerDestroyedElsewhereDeletesInItsContext)
{
    platform::gl::OffscreenContext other(4, 4);
    auto lists = std::make_unique<qvvGlListContainer>(2);
    const GLuint base = lists->GetBase();
    // An empty list is enough: once compiled, the name exists for IsList.
    Gl().NewList(base, GL_COMPILE);
    Gl().EndList();
    ASSERT_TRUE(other.MakeCurrent());
    // List names belong to a context, and the other one is current here. Deleting at once would
    // strike that context's names, so the deletion is put off.
    lists.reset();
    ASSERT_TRUE(Context().MakeCurrent());
    // Still there on return to the owning context; the waiting deletion is carried out by the
    // flush below.
    EXPECT_TRUE(Gl().IsList(base));
    platform::gl::FlushDeferredDeletes();
    EXPECT_FALSE(Gl().IsList(base));
}

// --- bitmap text ------------------------------------------------------------

class BitmapTextTest : public GLRenderTest
{
protected:
    // The font and its user count are static and outlive a test. Text objects of the test body are
    // gone by now, so a leftover user or font would carry over into the next test.
    void TearDown() override
    {
        EXPECT_EQ(qvvText::GetUserCount(), 0);
        EXPECT_FALSE(qvvText::IsFontBuilt());
        GLRenderTest::TearDown();
    }
};

TEST_F(BitmapTextTest, TextGivesGlyphPixelsInItsBox)
{
    // DrawText is static, but the font exists only while some qvvText does, so this object must
    // live through the drawing.
    qvvText text;
    ASSERT_TRUE(qvvText::IsFontBuilt());
    const qvvColor yellow(uint8_t(255), uint8_t(255), uint8_t(0), uint8_t(255));
    qvvText::DrawText(nullptr, 40, 100, 0, yellow, "%s%d", "HW", 8);
    EXPECT_EQ(Gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
    const std::vector<uint8_t> rgba = Context().ReadPixelsRGBA();
    // Three glyphs of a 12 pixel high monospace face, set from the raster
    // position: ink only in their box, from a little below the base line.
    const int inBox = CountPixelsUnlike(rgba, kBlack, 40, 96, 40 + 3 * 9, 100 + 12);
    EXPECT_GT(inBox, 30);
    // The count for the whole picture equals that of the box, so no ink lies outside it.
    EXPECT_EQ(CountPixelsUnlike(rgba, kBlack, 0, 0, kSize, kSize), inBox);
    // Starts with the limits reversed, so the first inked pixel sets all four. Red alone is tested
    // because yellow has full red and the background none.
    int minX = kSize, maxX = -1, minY = kSize, maxY = -1;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (PixelOf(rgba, x, y)[0] != 0)
            {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
    // "H", "W" and "8" stand on the base line (the round one may overshoot
    // by a pixel) and are cap-high.
    EXPECT_GE(minY, 99);
    EXPECT_LE(minY, 100);
    EXPECT_GE(maxY - minY + 1, 7);
    EXPECT_LE(maxY - minY + 1, 12);
    EXPECT_GE(maxX - minX + 1, 3 * 4);
    EXPECT_LE(maxX - minX + 1, 3 * 9);
    // The raster position is back at the origin.
    GLdouble position[4] = {};
    // The query returns window coordinates, which agree with the drawing coordinates under the
    // pixel camera; it fills four values.
    Gl().GetDoublev(GL_CURRENT_RASTER_POSITION, position);
    EXPECT_EQ(position[0], 0.0);
    EXPECT_EQ(position[1], 0.0);
    // The glyphs have the text's colour.
    int yellowPixels = 0;
    for (size_t p = 0; p < rgba.size(); p += 4)
        yellowPixels += rgba[p] == 255 && rgba[p + 1] == 255 && rgba[p + 2] == 0;
    // Bitmaps are not smoothed, so each inked pixel has exactly the text's colour.
    EXPECT_EQ(yellowPixels, inBox);
}

TEST_F(BitmapTextTest, TwoUsersShareOneFont)
{
    GLRecorder recorder(true);
    ScopedApi scoped(recorder.Table());
    auto first = std::make_unique<qvvText>();
    auto second = std::make_unique<qvvText>();
    EXPECT_EQ(qvvText::GetUserCount(), 2);
    qvvText::DrawText(nullptr, 0, 0, 0, qvvColor(), "%s", "ab");
    EXPECT_EQ(recorder.Count("GenLists(96)"), 1u);
    // One glyph for each of the font's 96 codes, built once although there are two users.
    EXPECT_EQ(recorder.Count("Bitmap"), 96u);
    // Built while the font exists, since the list base is needed after the last user has gone.
    const std::string erase = "DeleteLists(" + std::to_string(qvvText::GetListBase()) + ", 96)";
    first.reset();
    EXPECT_TRUE(qvvText::IsFontBuilt());
    EXPECT_EQ(recorder.Count(erase.c_str()), 0u);
    second.reset();
    EXPECT_FALSE(qvvText::IsFontBuilt());
    EXPECT_EQ(recorder.Count(erase.c_str()), 1u);
}

TEST_F(BitmapTextTest, TextIsCutAndFilteredToTheFontsCodes)
{
    qvvText text;
    GLRecorder recorder(true);
    ScopedApi scoped(recorder.Table());
    struct Case
    {
        std::string text;
        const char* calls;
    };
    // Only codes 32 to 127 are kept: of the first text's six bytes, "A", "B" and 0x7f remain,
    // giving 3. The literal is split because "B" would otherwise be read as part of the hex
    // escape. Text of 300 characters is cut to 255, and a "%d" that arrives as an argument stays
    // two plain characters. 5121 is GL_UNSIGNED_BYTE.
    const Case cases[] = {
        {"A\x01\xc3\xa9"
         "B\x7f",
         "CallLists(3, 5121, ptr)"},
        {std::string(300, 'x'), "CallLists(255, 5121, ptr)"},
        {"%d", "CallLists(2, 5121, ptr)"},
    };
    // Lists are called by character code, so the base is shifted down by the first code: "A", 65,
    // reaches the font's list number 33, counted from 0.
    const std::string listBase = "ListBase(" + std::to_string(qvvText::GetListBase() - 32) + ")";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.calls);
        recorder.Clear();
        qvvText::DrawText(nullptr, 1, 2, 3, qvvColor(0.5f, 0.25f, 1.0f), "%s", c.text.c_str());
        // Colours pass through bytes and are cut, not rounded: 0.5 * 255 = 127.5 becomes 127, and
        // 127 / 255 = 0.498039. 131072 is GL_LIST_BIT, which saves the caller's list base around
        // the text.
        const std::vector<std::string> expected = {"Color3f(0.498039, 0.247059, 1)",
                                                   "RasterPos3f(1, 2, 3)",
                                                   "PushAttrib(131072)",
                                                   listBase,
                                                   c.calls,
                                                   "PopAttrib()",
                                                   "RasterPos3f(0, 0, 0)"};
        EXPECT_EQ(recorder.Calls(), expected);
    }
    // Nothing drawable, or no format: colour and position only.
    recorder.Clear();
    qvvText::DrawText(nullptr, 1, 2, 3, qvvColor(), "\x05");
    qvvText::DrawText(nullptr, 4, 5, 6, qvvColor(), nullptr);
    // Text filtered down to nothing still resets the raster position, while a null format ends
    // earlier and leaves it at 4, 5, 6.
    const std::vector<std::string> expected = {"Color3f(0, 0, 0)", "RasterPos3f(1, 2, 3)",
                                               "RasterPos3f(0, 0, 0)", "Color3f(0, 0, 0)",
                                               "RasterPos3f(4, 5, 6)"};
    EXPECT_EQ(recorder.Calls(), expected);
}

// Stands in for glGenLists and reports failure the way GL does, with 0.
GLuint FailingGenLists(GLsizei)
{
    return 0;
}

TEST_F(BitmapTextTest, UnbuiltFontDrawsNothingAndIsNotRebuiltEachFrame)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    qvvtest::DebugCapture capture;
    GLRecorder recorder(true);
    // Only this entry is replaced; the others still reach the driver.
    recorder.Table().GenLists = &FailingGenLists;
    {
        ScopedApi scoped(recorder.Table());
        qvvText text;
        EXPECT_FALSE(qvvText::IsFontBuilt());
        for (int frame = 0; frame < 3; ++frame)
            qvvText::DrawText(nullptr, 50, 50, 0, qvvColor(1.0f, 1.0f, 1.0f), "%s", "frame");
        // One GetError and one failure line for three frames: the failed build is remembered, not
        // retried on each draw.
        EXPECT_EQ(recorder.Count("GetError"), 1u);
        EXPECT_EQ(recorder.Count("CallLists"), 0u);
        EXPECT_EQ(recorder.Count("ListBase"), 0u);
        EXPECT_EQ(recorder.Count("DeleteLists"), 0u);
        EXPECT_EQ(CountLogLines(capture, "Build font for Ogl text render."), 1);
        EXPECT_EQ(CountLogLines(capture, "glGenLists(96) failed - return silent "), 1);
    }
    // Unregistered after the failure: nothing to erase.
    EXPECT_EQ(CountLogLines(capture, "Font erased for Ogl text render."), 0);
    EXPECT_EQ(Lit(0, 0, kSize, kSize), 0);

    // A new user tries again, and this time the driver gives lists.
    {
        // The failing table is gone with its scope, and registering a new user starts another
        // build.
        qvvText text;
        EXPECT_TRUE(qvvText::IsFontBuilt());
    }
    // This single line comes from the second user; the first had no font to erase.
    EXPECT_EQ(CountLogLines(capture, "Font erased for Ogl text render."), 1);
}

} // namespace

} // namespace test_gl_render
