/*
 * Maps field-space points to world space and sends vertices to OpenGL. BeginDraw must run before
 * ToWorld, which uses the scale and offset stored there. The free functions take everything as
 * arguments and keep no state, and both routes map through ScaleAndOffset.
 */
#include "verifier/workpiece/qvvWorkpieceRenderer.h"

#include "foundation/misc/qvAutoPointer.h"
#include "platform/qvGL.h"
#include "verifier/util/qvvDebugDisplayClip.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"
#include "verifier/workpiece/qvvWorkpiece.h"

namespace Verifier
{

void qvvWorkpieceRenderer::BeginDraw(qvvWorkpiece& workpiece, const float* origin,
                                     const float* scale)
{
    const misc::qvAutoPointer<qvvEngineColorSchemes> schemes = workpiece.GetColorSchemes();
    // Tested before any member is written, so a throw leaves the state of the previous draw as it
    // was.
    if (schemes.IsNull())
        misc::ThrowNullPointerAccess();
    m_workpiece = &workpiece;
    m_colorSchemes = schemes.GetPointer();
    for (int i = 0; i < 3; ++i)
    {
        m_offset[i] = origin[i];
        m_scale[i] = scale[i];
    }
}

float* qvvWorkpieceRenderer::ToWorld(float point[3]) const
{
    return ScaleAndOffset(point, m_scale[0], m_scale[1], m_scale[2], m_offset[0], m_offset[1],
                          m_offset[2]);
}

float* ScaleAndOffset(float point[3], float sx, float sy, float sz, float ox, float oy, float oz)
{
    // Scales first, then shifts: 3 with scale 0.5 and offset 10 gives 11.5.
    point[0] = point[0] * sx + ox;
    point[1] = point[1] * sy + oy;
    point[2] = point[2] * sz + oz;
    return point;
}

void EmitColoredVertex(const float normal[3], const qvvColor& colour, const float position[3])
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    // OpenGL takes the current normal and colour at the vertex call, so the position goes last.
    gl.Normal3fv(normal);
    gl.Color4f(colour.GetRed(), colour.GetGreen(), colour.GetBlue(), colour.GetAlpha());
    gl.Vertex3fv(position);
}

void EmitEdgeSegment(const float a[3], const float b[3], const qvvColor& colour,
                     const float scale[3], const float offset[3])
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    for (const float* end : {a, b})
    {
        float world[3] = {end[0], end[1], end[2]};
        ScaleAndOffset(world, scale[0], scale[1], scale[2], offset[0], offset[1], offset[2]);
        cadcam::qvTPoint3d<float> point(world[0], world[1], world[2]);
        ClampToDebugDisplayBox(point);
        gl.Color4f(colour.GetRed(), colour.GetGreen(), colour.GetBlue(), colour.GetAlpha());
        // Reads three floats from x onwards, so x, y and z must lie together in that order.
        gl.Vertex3fv(&point.x);
    }
}

} // namespace Verifier
