/*
 * Supplies debug drawings with view rotations, a per-axis clipping test and wire boxes. The clip
 * functions fetch the current settings on each call, so a minimum and a maximum asked for
 * separately can come from different records when a reload falls in between.
 */
#include "verifier/util/qvvDebugDisplayHelpers.h"

#include "verifier/util/qvvDebugDisplayClip.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/util/qvvGLGuards.h"

namespace Verifier
{
namespace
{

const GLbitfield kAllAttributes = 0xFFFFF;

enum Axis
{
    AXIS_X = 0,
    AXIS_Y = 1,
    AXIS_Z = 2
};

float MinimumOf(Axis axis)
{
    return GetDebugDisplayBox(*qvvEngineDebug::GetInstance()).m_min[axis];
}

float MaximumOf(Axis axis)
{
    return GetDebugDisplayBox(*qvvEngineDebug::GetInstance()).m_max[axis];
}

bool InRange(Axis axis, float v)
{
    // One record serves both the switch and the limits, so a reload cannot mix old and new
    // settings within a test. A NaN counts as outside once clipping is on.
    const std::shared_ptr<const qvvEngineDebug> settings = qvvEngineDebug::GetInstance();
    if (!settings->ClipDisplay)
        return true;
    const qvvDebugDisplayBox box = GetDebugDisplayBox(*settings);
    return box.m_min[axis] <= v && v <= box.m_max[axis];
}

} // namespace

void RotateViewToX()
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    // GL applies the rotation issued last to the vertices first: (x, y, z) becomes (x, -z, y),
    // then (z, x, y), so local z ends up along X.
    gl.Rotatef(90.0f, 0.0f, 0.0f, 1.0f);
    gl.Rotatef(90.0f, 1.0f, 0.0f, 0.0f);
}

void RotateViewToY()
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    // Here (x, y, z) becomes (x, z, -y), then (y, z, x), so local z ends up along Y.
    gl.Rotatef(-90.0f, 0.0f, 1.0f, 0.0f);
    gl.Rotatef(-90.0f, 1.0f, 0.0f, 0.0f);
}

float GetDebugClipMinX()
{
    return MinimumOf(AXIS_X);
}

float GetDebugClipMinY()
{
    return MinimumOf(AXIS_Y);
}

float GetDebugClipMinZ()
{
    return MinimumOf(AXIS_Z);
}

float GetDebugClipMaxX()
{
    return MaximumOf(AXIS_X);
}

float GetDebugClipMaxY()
{
    return MaximumOf(AXIS_Y);
}

float GetDebugClipMaxZ()
{
    return MaximumOf(AXIS_Z);
}

bool InDebugClipRangeX(float v)
{
    return InRange(AXIS_X, v);
}

bool InDebugClipRangeY(float v)
{
    return InRange(AXIS_Y, v);
}

bool InDebugClipRangeZ(float v)
{
    return InRange(AXIS_Z, v);
}

bool IsDebugClipActive()
{
    const std::shared_ptr<const qvvEngineDebug> settings = qvvEngineDebug::GetInstance();
    if (!settings->ClipDisplay)
        return false;
    if (IsSelectedDebugDisplayBoxActive())
        return true;
    // The limits default to exactly these values, so an exact comparison is enough to recognise
    // one that was left unbounded.
    const float unbounded = qvvEngineDebug::kFloatMax;
    return settings->DisplayMinX != -unbounded || settings->DisplayMinY != -unbounded ||
           settings->DisplayMinZ != -unbounded || settings->DisplayMaxX != unbounded ||
           settings->DisplayMaxY != unbounded || settings->DisplayMaxZ != unbounded;
}

void DrawWireBox(const float a[3], const float b[3])
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    qvvAttribGuard attributes(kAllAttributes);
    gl.PolygonOffset(1.0f, 1.0f);
    gl.LineWidth(1.0f);
    gl.PolygonMode(GL_FRONT, GL_LINE);
    gl.PolygonMode(GL_BACK, GL_LINE);
    gl.Disable(GL_LIGHTING);
    gl.Disable(GL_CULL_FACE);
    {
        // Two quads outline the faces at a[2] and b[2]; the four lines below join them. This scope
        // ends the quads first, because GL allows no nested glBegin.
        qvvBeginEndGuard faces(GL_QUADS);
        for (const float z : {a[2], b[2]})
        {
            gl.Vertex3f(a[0], a[1], z);
            gl.Vertex3f(a[0], b[1], z);
            gl.Vertex3f(b[0], b[1], z);
            gl.Vertex3f(b[0], a[1], z);
        }
    }
    qvvBeginEndGuard edges(GL_LINES);
    const float corners[4][2] = {{a[0], a[1]}, {b[0], a[1]}, {a[0], b[1]}, {b[0], b[1]}};
    for (const auto& corner : corners)
    {
        gl.Vertex3f(corner[0], corner[1], a[2]);
        gl.Vertex3f(corner[0], corner[1], b[2]);
    }
}

void DrawGridCellBox(int i, int j, int k, const qvVeskanVerifier::FieldCoordinateScaling& x,
                     const qvVeskanVerifier::FieldCoordinateScaling& y,
                     const qvVeskanVerifier::FieldCoordinateScaling& z)
{
    const float a[3] = {i * x.m_step + x.m_origin, j * y.m_step + y.m_origin,
                        k * z.m_step + z.m_origin};
    // With step 0.5 and origin 10, index 3 spans 11.5 to 12; the next cell starts from the same
    // expression, so neighbours share that face.
    const float b[3] = {(i + 1) * x.m_step + x.m_origin, (j + 1) * y.m_step + y.m_origin,
                        (k + 1) * z.m_step + z.m_origin};
    DrawWireBox(a, b);
}

} // namespace Verifier
