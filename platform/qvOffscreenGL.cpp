/*
 * Sets up desktop OpenGL contexts that need no window, and reads back what was drawn in them. The
 * contexts share one process-wide EGL display, and each owns a pbuffer surface and a context on
 * it. The constructor either finishes with both or throws, so the other methods can rely on the
 * handles. Those handles are wrapped in a reference that the binding, reading and destruction code
 * shares. Reading back binds the context itself, so the caller need not do it first.
 */
#include "platform/qvOffscreenGL.h"

#include "platform/qvGL.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>

namespace platform
{
namespace gl
{

namespace
{

// One display for the process, initialised on first use and kept: EGL
// terminates a display as a whole, which would pull it from under other
// contexts.
EGLDisplay SurfacelessDisplay()
{
    static std::once_flag once;
    static EGLDisplay display = EGL_NO_DISPLAY;
    // The outcome is decided once per process: after an early return the display stays
    // EGL_NO_DISPLAY and later calls do not try again.
    std::call_once(
        once,
        []
        {
            const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
            if (!HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless"))
                return;
            // The extension is checked before this lookup because eglGetProcAddress may return a
            // pointer even for a function the implementation does not support.
            auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
                eglGetProcAddress("eglGetPlatformDisplayEXT"));
            if (getPlatformDisplay == nullptr)
                return;
            EGLDisplay candidate =
                getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            EGLint major = 0;
            EGLint minor = 0;
            // The display is published after eglInitialize succeeds, so callers get either an
            // initialised one or EGL_NO_DISPLAY.
            if (candidate != EGL_NO_DISPLAY && eglInitialize(candidate, &major, &minor) == EGL_TRUE)
                display = candidate;
        });
    return display;
}

[[noreturn]] void Fail(const std::string& what)
{
    throw std::runtime_error("Offscreen OpenGL context: " + what);
}

// eglGetError also resets the error, so this has to run directly after the failed call and before
// any other EGL call.
std::string EglErrorText()
{
    return " (EGL error " + std::to_string(eglGetError()) + ")";
}

} // namespace

bool OffscreenContext::DisplayAvailable()
{
    return SurfacelessDisplay() != EGL_NO_DISPLAY;
}

OffscreenContext::OffscreenContext(int width, int height) : m_width(width), m_height(height)
{
    if (width <= 0 || height <= 0)
        Fail("the size must be positive");
    EGLDisplay display = SurfacelessDisplay();
    if (display == EGL_NO_DISPLAY)
        Fail("no EGL surfaceless display");
    m_display = display;

    // EGL takes the sizes as minimums. A search without a match still returns EGL_TRUE, hence the
    // separate test of the count below.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT,
                                       EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_BIT,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_ALPHA_SIZE,
                                       8,
                                       EGL_DEPTH_SIZE,
                                       24,
                                       EGL_STENCIL_SIZE,
                                       8,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    if (eglChooseConfig(display, configAttributes, &config, 1, &configCount) != EGL_TRUE ||
        configCount < 1)
        Fail("no RGBA8 config with depth 24 and stencil 8" + EglErrorText());
    // eglCreateContext creates a context for the API bound on this thread, which is OpenGL ES by
    // default, so this must come first.
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE)
        Fail("desktop OpenGL is not available" + EglErrorText());

    const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    m_surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
    if (m_surface == EGL_NO_SURFACE)
        Fail("the pbuffer cannot be created" + EglErrorText());
    m_context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
    if (m_context == EGL_NO_CONTEXT)
    {
        // The text is taken before the cleanup, as eglDestroySurface would overwrite the error.
        // The surface is destroyed by hand because the destructor does not run when a constructor
        // throws.
        const std::string error = EglErrorText();
        eglDestroySurface(display, m_surface);
        Fail("the context cannot be created" + error);
    }
}

OffscreenContext::~OffscreenContext()
{
    const GLContextRef ref = Ref();
    // EGL puts off destroying a context that is still current, so it is released from this thread
    // first.
    if (Current().Context() == m_context)
        platform::gl::MakeCurrent(GLContextRef());
    DiscardDeferredDeletes(ref);
    eglDestroyContext(m_display, m_context);
    eglDestroySurface(m_display, m_surface);
}

bool OffscreenContext::MakeCurrent()
{
    // The qualified name is needed: inside the class, plain MakeCurrent means this method, which
    // takes no argument.
    return platform::gl::MakeCurrent(Ref());
}

GLContextRef OffscreenContext::Ref() const
{
    return GLContextRef(m_display, m_surface, m_surface, m_context);
}

std::vector<uint8_t> OffscreenContext::ReadPixelsRGBA()
{
    // The cast makes the product size_t from the start: 40000 x 40000 x 4 is 6400000000, too large
    // for an int.
    std::vector<uint8_t> pixels(static_cast<size_t>(m_width) * m_height * 4);
    ContextGuard guard(Ref());
    if (!guard.IsCurrent())
        Fail("the context cannot be made current");
    // Straight to GL: reading back is the test's business, not the code's
    // under test, so it stays out of any recorder.
    glFinish();
    // Rows must be packed without padding to fit the vector. An alignment of 8 would stretch a
    // 3-pixel row from 12 to 16 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

std::vector<float> OffscreenContext::ReadDepth()
{
    std::vector<float> depth(static_cast<size_t>(m_width) * m_height);
    ContextGuard guard(Ref());
    if (!guard.IsCurrent())
        Fail("the context cannot be made current");
    glFinish();
    // Each pixel is one 4-byte float, so with this alignment rows follow each other without gaps.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, m_width, m_height, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    return depth;
}

} // namespace gl
} // namespace platform
