#pragma once

#include "platform/qvGL.h"
#include "platform/qvOffscreenGL.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace qvvtest
{

// A 256 x 256 offscreen context current for each test. Skips only when the
// machine has no EGL display at all; any other failure to get the context
// fails the test.
class GLTest : public ::testing::Test
{
public:
    static constexpr int kSize = 256;

protected:
    void SetUp() override
    {
        if (!platform::gl::OffscreenContext::DisplayAvailable())
            GTEST_SKIP() << "no EGL display";
        m_context = std::make_unique<platform::gl::OffscreenContext>(kSize, kSize);
        ASSERT_TRUE(m_context->MakeCurrent());
        // Leftovers of an earlier test must not be blamed on this one.
        while (Gl().GetError() != GL_NO_ERROR)
        {
        }
    }
    void TearDown() override { m_context.reset(); }

    const platform::gl::GLApi& Gl() const { return platform::gl::SystemApi(); }
    platform::gl::OffscreenContext& Context() { return *m_context; }

    // Window pixel (x, y) shows model (x, y); z runs from depth (nearest) to
    // -depth (farthest).
    void UsePixelCamera(GLdouble depth) const
    {
        const platform::gl::GLApi& gl = Gl();
        gl.Viewport(0, 0, kSize, kSize);
        gl.MatrixMode(GL_PROJECTION);
        gl.LoadIdentity();
        gl.Ortho(0, kSize, 0, kSize, -depth, depth);
        gl.MatrixMode(GL_MODELVIEW);
        gl.LoadIdentity();
    }

    void ClearTo(GLclampf r, GLclampf g, GLclampf b, GLclampf a) const
    {
        Gl().ClearColor(r, g, b, a);
        Gl().Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // The RGBA of window pixel (x, y) in a read of the whole context.
    static const uint8_t* PixelOf(const std::vector<uint8_t>& rgba, int x, int y)
    {
        return &rgba[(static_cast<size_t>(y) * kSize + x) * 4];
    }

    // Pixels whose colour differs from the clear colour by more than
    // tolerance in any channel, inside [x0, x1) x [y0, y1) (GL window
    // coordinates, origin bottom left).
    int CountPixelsUnlike(const std::vector<uint8_t>& rgba, const uint8_t clear[4], int x0, int y0,
                          int x1, int y1, int tolerance = 8) const
    {
        int count = 0;
        for (int y = std::max(0, y0); y < std::min(kSize, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(kSize, x1); ++x)
            {
                const uint8_t* p = PixelOf(rgba, x, y);
                for (int c = 0; c < 4; ++c)
                    if (std::abs(int(p[c]) - int(clear[c])) > tolerance)
                    {
                        ++count;
                        break;
                    }
            }
        return count;
    }

private:
    std::unique_ptr<platform::gl::OffscreenContext> m_context;
};

} // namespace qvvtest
