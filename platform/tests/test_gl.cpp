/*
 * Checks the table of OpenGL entry points that callers reach through Api(), first without a driver
 * and then against real offscreen contexts. The recorder tests put a GLRecorder's table in force
 * through ScopedApi, make calls and read them back as text. GLContextTest holds two contexts, so
 * that its tests can switch between them and watch what a guard restores or a deferred delete
 * waits for. GL calls act on the current context, so the tests that query the driver make one
 * current first. The window surface test at the end needs no GL.
 */
#include "platform/qvGL.h"
#include "platform/qvGLContext.h"
#include "platform/qvOffscreenGL.h"
#include "platform/qvWindowSurface.h"
#include <stdexcept>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test_gl
{

using namespace platform::gl;

namespace
{

// GTEST_SKIP() returns from the function it stands in, so this works only when written directly in
// SetUp or a test body, not in a helper. After a skip in SetUp the test body is not run, but
// TearDown still is.
#define SKIP_WITHOUT_DISPLAY()                                                                     \
    if (!OffscreenContext::DisplayAvailable())                                                     \
    GTEST_SKIP() << "no EGL display"

TEST(GLExtensionString, WholeWordsOnly)
{
    struct Case
    {
        const char* extensions;
        const char* name;
        bool found;
    };
    // The first row holds the name twice, first as the start of a longer word and then on its own,
    // so a search that gives up at its first hit fails it. "XGL_EXT_a" tests the left edge of a
    // word. Two names joined by a blank are refused, although the text contains them letter for
    // letter.
    const Case cases[] = {
        {"GL_ARB_vertex_buffer_object_x GL_EXT_a GL_ARB_vertex_buffer_object",
         "GL_ARB_vertex_buffer_object", true},
        {"GL_ARB_vertex_buffer_object_x GL_EXT_a", "GL_ARB_vertex_buffer_object", false},
        {"XGL_EXT_a GL_EXT_b", "GL_EXT_a", false},
        {"GL_EXT_a", "GL_EXT_a", true},
        {"GL_EXT_b GL_EXT_a", "GL_EXT_a", true},
        {"GL_EXT_a GL_EXT_b", "GL_EXT_a", true},
        {"GL_EXT_ab GL_EXT_a ", "GL_EXT_a", true},
        {"GL_EXT_a GL_EXT_b", "GL_EXT_a GL_EXT_b", false},
        {"GL_EXT_a", "", false},
        {"", "GL_EXT_a", false},
        {nullptr, "GL_EXT_a", false},
        {"GL_EXT_a", nullptr, false},
    };
    for (const Case& c : cases)
    {
        // A std::string must not be built from a null pointer, so the null rows get a printable
        // text here.
        SCOPED_TRACE(std::string(c.extensions ? c.extensions : "(null)") + " / " +
                     (c.name ? c.name : "(null)"));
        EXPECT_EQ(HasExtension(c.extensions, c.name), c.found);
    }
}

TEST(GLRecorder, WritesCallsAsText)
{
    GLRecorder recorder;
    ScopedApi scoped(recorder.Table());
    const GLApi& gl = Api();
    // The addresses are compared, so Api() must hand out the recorder's own table and not a copy
    // of it.
    EXPECT_EQ(&gl, &recorder.Table());
    const float vertex[3] = {1.0f, 2.0f, 3.0f};
    gl.DrawArrays(GL_TRIANGLES, 0, 4);
    gl.EnableClientState(GL_VERTEX_ARRAY);
    gl.VertexPointer(3, GL_FLOAT, 28, vertex);
    gl.Color3f(0.5f, 1.0f, 0.0f);
    gl.Color4ub(255, 0, 127, 1);
    gl.DepthMask(GL_FALSE);
    gl.Translated(-1.5, 0.0, 2e-7);
    gl.End();
    // Constants appear as their numbers: GL_TRIANGLES is 4, GL_VERTEX_ARRAY 32884 and GL_FLOAT
    // 5126. A pointer is written as "ptr", since its address would differ from run to run.
    const std::vector<std::string> expected = {"DrawArrays(4, 0, 4)",
                                               "EnableClientState(32884)",
                                               "VertexPointer(3, 5126, 28, ptr)",
                                               "Color3f(0.5, 1, 0)",
                                               "Color4ub(255, 0, 127, 1)",
                                               "DepthMask(0)",
                                               "Translated(-1.5, 0, 2e-07)",
                                               "End()"};
    EXPECT_EQ(recorder.Calls(), expected);

    // Count takes either a bare call name or the complete text with its arguments; with other
    // arguments the text does not match.
    EXPECT_EQ(recorder.Count("DrawArrays"), 1u);
    EXPECT_EQ(recorder.Count("DrawArrays(4, 0, 4)"), 1u);
    EXPECT_EQ(recorder.Count("DrawArrays(4, 0, 3)"), 0u);
    // A name is a whole call name, not a prefix of one.
    EXPECT_EQ(recorder.Count("Color"), 0u);
    EXPECT_EQ(recorder.Count("Color3f"), 1u);
    recorder.Clear();
    EXPECT_TRUE(recorder.Calls().empty());
}

TEST(GLRecorder, HandsOutDistinctNamesWithoutDriver)
{
    GLRecorder recorder;
    ScopedApi scoped(recorder.Table());
    const GLApi& gl = Api();
    // A null entry would crash the call below, so the test stops here if the recorder leaves it
    // out.
    ASSERT_NE(gl.GenBuffersARB, nullptr);
    // One call reserves a block of 96 names, from lists to lists + 95.
    const GLuint lists = gl.GenLists(96);
    GLuint buffers[3] = {0, 0, 0};
    gl.GenBuffersARB(3, buffers);
    EXPECT_NE(lists, 0u);
    for (GLuint b : buffers)
    {
        // GL keeps the name 0 for "no buffer", so a caller could take it for a failure.
        EXPECT_NE(b, 0u);
        // No buffer name falls inside the list range or repeats.
        EXPECT_TRUE(b < lists || b >= lists + 96) << b;
    }
    EXPECT_NE(buffers[0], buffers[1]);
    EXPECT_NE(buffers[1], buffers[2]);
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    // With no driver behind it the recorder has no extension string to give; HasExtension answers
    // false for a null one.
    EXPECT_EQ(gl.GetString(GL_EXTENSIONS), nullptr);
    EXPECT_EQ(recorder.Count("GenLists(96)"), 1u);
    EXPECT_EQ(recorder.Count("GenBuffersARB(3, ptr)"), 1u);
}

TEST(GLRecorder, NewestRecorderRecordsAndScopesRestore)
{
    GLRecorder outer;
    ScopedApi outerScope(outer.Table());
    {
        GLRecorder inner;
        // Declared after its recorder and so destroyed before it: the outer table is back in force
        // by the time the inner recorder goes.
        ScopedApi innerScope(inner.Table());
        Api().Flush();
        EXPECT_EQ(inner.Count("Flush"), 1u);
        EXPECT_EQ(outer.Count("Flush"), 0u);
    }
    EXPECT_EQ(&Api(), &outer.Table());
    Api().Finish();
    EXPECT_EQ(outer.Count("Finish"), 1u);
}

TEST(GLApiTable, SystemTableIsInForceWithoutScope)
{
    EXPECT_EQ(&Api(), &SystemApi());
    {
        GLRecorder recorder;
        ScopedApi scoped(recorder.Table());
        EXPECT_NE(&Api(), &SystemApi());
    }
    EXPECT_EQ(&Api(), &SystemApi());
}

TEST(GLProcLookup, FindsEntryPointsByName)
{
    EXPECT_EQ(GetGLProc(nullptr), nullptr);
    EXPECT_EQ(GetGLProc(""), nullptr);
    // The test makes no context of its own, so the lookup must not depend on one being made here
    // first.
    EXPECT_NE(GetGLProc("glGenBuffersARB"), nullptr);
}

class GLContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip leaves both pointers empty, and resetting them in TearDown then does nothing.
        SKIP_WITHOUT_DISPLAY();
        // Width and height differ, so a mix-up of the two has a chance to show.
        m_a = std::make_unique<OffscreenContext>(32, 16);
        m_b = std::make_unique<OffscreenContext>(8, 8);
    }
    void TearDown() override
    {
        m_b.reset();
        m_a.reset();
    }
    std::unique_ptr<OffscreenContext> m_a;
    std::unique_ptr<OffscreenContext> m_b;
};

TEST_F(GLContextTest, OffscreenContextHasTheAskedFormat)
{
    ASSERT_TRUE(m_a->MakeCurrent());
    const GLApi& gl = SystemApi();
    GLint bits[6] = {};
    const GLenum names[6] = {GL_RED_BITS,   GL_GREEN_BITS, GL_BLUE_BITS,
                             GL_ALPHA_BITS, GL_DEPTH_BITS, GL_STENCIL_BITS};
    const GLint wanted[6] = {8, 8, 8, 8, 24, 8};
    for (int i = 0; i < 6; ++i)
    {
        gl.GetIntegerv(names[i], &bits[i]);
        EXPECT_EQ(bits[i], wanted[i]) << names[i];
    }
    gl.ClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    // Neither the clear colour nor this depth is GL's initial value, so the readings below prove
    // that the clear took place.
    gl.ClearDepth(0.25);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const std::vector<uint8_t> pixels = m_a->ReadPixelsRGBA();
    // Four bytes for each pixel: 32 * 16 * 4 = 2048.
    ASSERT_EQ(pixels.size(), 32u * 16u * 4u);
    EXPECT_EQ(pixels[0], 255);
    EXPECT_EQ(pixels[1], 0);
    // The last byte is the alpha of the last pixel, cleared to 1.0.
    EXPECT_EQ(pixels[pixels.size() - 1], 255);
    const std::vector<float> depth = m_a->ReadDepth();
    ASSERT_EQ(depth.size(), 32u * 16u);
    // One step of a 24 bit depth buffer is about 6e-8, well inside this tolerance.
    EXPECT_NEAR(depth[0], 0.25f, 1e-6f);
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The driver offers buffer objects, so the table has them.
    EXPECT_NE(SystemApi().GenBuffersARB, nullptr);
}

TEST_F(GLContextTest, RefusesSizesThatMakeNoSurface)
{
    try
    {
        OffscreenContext context(0, 4);
        // FAIL() records the failure and returns; it throws nothing, so the handler below sees
        // only the constructor's exception.
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "Offscreen OpenGL context: the size must be positive");
    }
}

TEST_F(GLContextTest, GuardSwitchesAndRestoresOnlyWhatItChanged)
{
    ASSERT_TRUE(m_a->MakeCurrent());
    EXPECT_EQ(Current(), m_a->Ref());
    EXPECT_NE(m_a->Ref(), m_b->Ref());
    {
        ContextGuard guard(m_b->Ref());
        EXPECT_TRUE(guard.IsCurrent());
        EXPECT_EQ(Current(), m_b->Ref());
        {
            ContextGuard same(m_b->Ref());
            EXPECT_TRUE(same.IsCurrent());
        }
        // The inner guard had nothing to change, so nothing to put back.
        EXPECT_EQ(Current(), m_b->Ref());
    }
    // The outer guard did switch, from A to B, and so its end brings A back.
    EXPECT_EQ(Current(), m_a->Ref());

    // A null reference releases the current context and counts as success. The guard below must
    // then restore "none current", not just some earlier context.
    ASSERT_TRUE(MakeCurrent(GLContextRef()));
    EXPECT_TRUE(Current().IsNull());
    {
        ContextGuard guard(m_a->Ref());
        EXPECT_EQ(Current(), m_a->Ref());
    }
    EXPECT_TRUE(Current().IsNull());
}

TEST_F(GLContextTest, DeletesWaitForTheirContext)
{
    // The buffer entry points are judged with a context current.
    ASSERT_TRUE(m_a->MakeCurrent());
    const GLApi& gl = SystemApi();
    ASSERT_NE(gl.GenBuffersARB, nullptr);
    const GLuint kept = gl.GenLists(2);
    ASSERT_NE(kept, 0u);
    for (GLuint list : {kept, kept + 1})
    {
        gl.NewList(list, GL_COMPILE);
        gl.EndList();
    }
    GLuint buffer = 0;
    gl.GenBuffersARB(1, &buffer);
    gl.BindBufferARB(GL_ARRAY_BUFFER_ARB, buffer);
    // Binding creates the object behind the generated name; binding 0 afterwards leaves no buffer
    // bound.
    gl.BindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    const GLuint other = gl.GenLists(1);
    gl.NewList(other, GL_COMPILE);
    gl.EndList();

    // With the own context current the list goes at once.
    DeleteListsLater(m_a->Ref(), other, 1);
    EXPECT_FALSE(gl.IsList(other));

    // From here A is not current, so the deletes below must be queued: a GL delete would act on
    // B's names.
    ASSERT_TRUE(m_b->MakeCurrent());
    DeleteListsLater(m_a->Ref(), kept, 2);
    DeleteBuffersLater(m_a->Ref(), 1, &buffer);
    FlushDeferredDeletes(); // another context: nothing of A's goes here
    // IsList answers for the current context, so A has to be back before its lists can be checked.
    // They are still there, which also shows that making A current does not empty the queue.
    ASSERT_TRUE(m_a->MakeCurrent());
    EXPECT_TRUE(gl.IsList(kept));
    EXPECT_TRUE(gl.IsList(kept + 1));

    // Now the owner is current and the queued deletes are carried out.
    FlushDeferredDeletes();
    EXPECT_FALSE(gl.IsList(kept));
    EXPECT_FALSE(gl.IsList(kept + 1));
    // glIsBuffer is not in the table; a deleted name can be bound again
    // without error either way, so look at the queue instead: a second
    // flush deletes nothing more.
    GLRecorder recorder(true);
    ScopedApi scoped(recorder.Table());
    FlushDeferredDeletes();
    EXPECT_TRUE(recorder.Calls().empty());
    // This reference was taken from SystemApi() before the scope began, so the query goes past the
    // recorder.
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLContextTest, ForwardingRecorderReachesTheDriver)
{
    ASSERT_TRUE(m_a->MakeCurrent());
    // Built with true, the recorder passes each call on to the driver besides writing it down, so
    // the answers below are real ones.
    GLRecorder recorder(true);
    ScopedApi scoped(recorder.Table());
    const GLApi& gl = Api();
    const GLuint list = gl.GenLists(1);
    ASSERT_NE(list, 0u);
    gl.NewList(list, GL_COMPILE);
    gl.EndList();
    EXPECT_TRUE(gl.IsList(list));
    gl.DeleteLists(list, 1);
    EXPECT_FALSE(gl.IsList(list));
    EXPECT_EQ(recorder.Count("IsList"), 2u);
    EXPECT_EQ(recorder.Count("GenLists(1)"), 1u);
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The window map is tested by address alone; these methods exist because the base class asks for
// them.
class FixedSurface : public qvWindowSurface
{
public:
    bool MakeCurrent() override { return true; }
    void SwapBuffers() override {}
    int Width() const override { return 1; }
    int Height() const override { return 1; }
};

TEST(WindowSurfaces, FoundByWindowUntilTheirOwnUnregistration)
{
    // Made-up handles that serve as keys and are not handed to the window system.
    HWND const window = reinterpret_cast<HWND>(0x51);
    HWND const other = reinterpret_cast<HWND>(0x52);
    FixedSurface first;
    FixedSurface second;
    EXPECT_EQ(FindWindowSurface(window), nullptr);
    RegisterWindowSurface(window, &first);
    // A null window or a null surface registers nothing, as the lookups below show.
    RegisterWindowSurface(nullptr, &second);
    RegisterWindowSurface(other, nullptr);
    EXPECT_EQ(FindWindowSurface(window), &first);
    EXPECT_EQ(FindWindowSurface(other), nullptr);
    EXPECT_EQ(FindWindowSurface(nullptr), nullptr);

    // A replaced surface's unregistration leaves the new one.
    RegisterWindowSurface(window, &second);
    // Naming the surface removes the entry only if it is still the one registered, so the old
    // surface can sign off late.
    UnregisterWindowSurface(window, &first);
    EXPECT_EQ(FindWindowSurface(window), &second);
    UnregisterWindowSurface(window, &second);
    EXPECT_EQ(FindWindowSurface(window), nullptr);

    RegisterWindowSurface(window, &first);
    // Without a surface the entry goes, whichever surface it holds; doing so again is harmless.
    UnregisterWindowSurface(window);
    EXPECT_EQ(FindWindowSurface(window), nullptr);
    UnregisterWindowSurface(window);
}

} // namespace

} // namespace test_gl
#undef SKIP_WITHOUT_DISPLAY
