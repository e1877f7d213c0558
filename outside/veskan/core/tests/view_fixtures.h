#pragma once

// An offscreen EGL window for the core view's drawing tests.

#include "platform/qvOffscreenGL.h"
#include "platform/qvWindowHandle.h"
#include "platform/qvWindowSurface.h"

namespace view_fixtures
{

// The offscreen context as the window's surface; it can refuse.
class OffscreenSurface : public platform::gl::qvWindowSurface
{
public:
    explicit OffscreenSurface(platform::gl::OffscreenContext& context) : m_context(context) {}

    bool MakeCurrent() override { return !m_refuse && m_context.MakeCurrent(); }
    void SwapBuffers() override { ++m_swaps; }
    int Width() const override { return m_context.Width(); }
    int Height() const override { return m_context.Height(); }

    platform::gl::OffscreenContext& m_context;
    bool m_refuse = false;
    int m_swaps = 0;
};

// A context of the size, registered as the window's surface while it lives.
struct OffscreenWindow
{
    OffscreenWindow(HWND window, int width, int height)
        : m_window(window), m_context(width, height), m_surface(m_context)
    {
        platform::gl::RegisterWindowSurface(m_window, &m_surface);
    }
    ~OffscreenWindow() { platform::gl::UnregisterWindowSurface(m_window); }
    OffscreenWindow(const OffscreenWindow&) = delete;
    OffscreenWindow& operator=(const OffscreenWindow&) = delete;

    HWND m_window;
    platform::gl::OffscreenContext m_context;
    OffscreenSurface m_surface;
};

} // namespace view_fixtures
