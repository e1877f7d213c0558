#pragma once

#include "platform/qvWindowHandle.h"

namespace platform
{
namespace gl
{

// What a window gives to code that draws into it with GL without knowing
// the window's toolkit: a library handed only the window's handle finds
// here how to make the window's context current and show the frame.
class qvWindowSurface
{
public:
    virtual ~qvWindowSurface() = default;

    // False when the window cannot be drawn into now (not shown, no context).
    virtual bool MakeCurrent() = 0;
    // Shows what was drawn since MakeCurrent.
    virtual void SwapBuffers() = 0;
    // The drawable size in pixels.
    virtual int Width() const = 0;
    virtual int Height() const = 0;
};

// The surfaces by window. A surface is not owned; its window unregisters it
// before it goes. Registering again replaces; a null window or surface is
// ignored. Safe from any thread.
void RegisterWindowSurface(HWND window, qvWindowSurface* surface);
// Only when surface is the one registered (null: whatever is registered).
void UnregisterWindowSurface(HWND window, const qvWindowSurface* surface = nullptr);
// Null when none is registered.
qvWindowSurface* FindWindowSurface(HWND window);

} // namespace gl
} // namespace platform
