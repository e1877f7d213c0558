#pragma once

#include "platform/qvGLContext.h"

#include <cstdint>
#include <vector>

namespace platform
{
namespace gl
{

// A compatibility-profile context on a pbuffer of the EGL surfaceless
// platform: RGBA8, depth 24, stencil 8. Throws std::runtime_error when EGL
// or such a config is unavailable.
class OffscreenContext
{
public:
    OffscreenContext(int width, int height);
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    // Whether a surfaceless EGL display can be had at all.
    static bool DisplayAvailable();

    bool MakeCurrent();
    GLContextRef Ref() const;
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // Makes the context current and reads the whole surface; rows bottom-up
    // as GL gives them.
    std::vector<uint8_t> ReadPixelsRGBA();
    std::vector<float> ReadDepth();

private:
    void* m_display = nullptr;
    void* m_surface = nullptr;
    void* m_context = nullptr;
    int m_width;
    int m_height;
};

} // namespace gl
} // namespace platform
