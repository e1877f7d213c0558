#pragma once

// The offscreen context of the drawing benchmarks.

#include "platform/qvGL.h"
#include "platform/qvOffscreenGL.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace qvvbench
{

// A current size x size context whose window pixel (x, y) shows model (x, y),
// z from 100 (nearest) to -100, with the depth test on. Null, with the
// benchmark skipped, when the machine gives no context.
inline std::unique_ptr<platform::gl::OffscreenContext> OpenPixelView(benchmark::State& state,
                                                                     int size)
{
    if (!platform::gl::OffscreenContext::DisplayAvailable())
    {
        state.SkipWithError("no EGL display");
        return nullptr;
    }
    std::unique_ptr<platform::gl::OffscreenContext> context(
        new platform::gl::OffscreenContext(size, size));
    if (!context->MakeCurrent())
    {
        state.SkipWithError("no context");
        return nullptr;
    }
    const platform::gl::GLApi& gl = platform::gl::SystemApi();
    gl.Viewport(0, 0, size, size);
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    gl.Ortho(0, size, 0, size, -100, 100);
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
    gl.Enable(GL_DEPTH_TEST);
    return context;
}

} // namespace qvvbench
