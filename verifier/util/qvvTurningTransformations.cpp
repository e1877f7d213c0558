/*
 * Carries points, orientations, frames and straight traces between the machine's system and one
 * whose x axis is the turning axis, and gives OpenGL the matching matrix for the way back. The
 * point and orientation overloads hold the mapping; frames are converted through them, and traces
 * through the frames. The mappings are cyclic swaps of the coordinates, hence proper rotations
 * that keep handedness and the sense of a turn. For each axis the swap, the quaternions and the GL
 * calls must agree, so a change to one needs the same change in the others.
 */
#include "verifier/util/qvvTurningTransformations.h"

#include "foundation/misc/qvException.h"
#include "platform/qvGL.h"
#include "verifier/util/qvvToolTrace.h"

namespace
{

// The text tells which direction failed. The point, orientation and trace overloads throw it
// themselves; the frame overloads pass on the point overload's exception.
const char* const kUnknownAxisTo =
    "Unknown turning-axis in qvvTurningTransformations::Transform_To_TurningAxisIsX_System!";
const char* const kUnknownAxisFrom =
    "Unknown turning-axis in qvvTurningTransformations::Transform_From_TurningAxisIsX_System!";

typedef MATH::Quaternion<float> Quaternion;
typedef cadcam::qvTPoint3d<float> Point;

// Turns an orientation as (x, y, z) -> (y, z, x) turns points.
Quaternion ToYZX(const Quaternion& q)
{
    // The right factor acts first: -90 degrees about z takes (x, y, z) to (y, -x, z), then -90
    // about x gives (y, z, x). Exchanging the two factors would give a different rotation.
    return Quaternion::FromAngleAxis(-90.0f, Point(1, 0, 0)) *
           (Quaternion::FromAngleAxis(-90.0f, Point(0, 0, 1)) * q);
}

// Turns an orientation as (x, y, z) -> (z, x, y) turns points.
Quaternion ToZXY(const Quaternion& q)
{
    // 90 degrees about y takes (x, y, z) to (z, y, -x), then 90 about x gives (z, x, y). This
    // undoes ToYZX.
    return Quaternion::FromAngleAxis(90.0f, Point(1, 0, 0)) *
           (Quaternion::FromAngleAxis(90.0f, Point(0, 1, 0)) * q);
}

// An axis added to the enum has to be added here as well as to the switches, or the trace
// overloads reject it.
bool IsKnownAxis(qvVeskanVerifier::TurningRotaryAxis axis)
{
    return axis == qvVeskanVerifier::TRA_X || axis == qvVeskanVerifier::TRA_Y ||
           axis == qvVeskanVerifier::TRA_Z;
}

} // namespace

cadcam::qvTPoint3d<float> qvvTurningTransformations::Transform_To_TurningAxisIsX_System(
    const cadcam::qvTPoint3d<float>& point, qvVeskanVerifier::TurningRotaryAxis axis)
{
    switch (axis)
    {
    case qvVeskanVerifier::TRA_X:
        return point;
    case qvVeskanVerifier::TRA_Y:
        // The machine's y becomes x: (1, 2, 3) gives (2, 3, 1).
        return cadcam::qvTPoint3d<float>(point.y, point.z, point.x);
    case qvVeskanVerifier::TRA_Z:
        return cadcam::qvTPoint3d<float>(point.z, point.x, point.y);
    }
    // The switch has no default, so a value outside the three cases ends here.
    throw misc::qvException(0, kUnknownAxisTo, nullptr);
}

cadcam::qvTPoint3d<float> qvvTurningTransformations::Transform_From_TurningAxisIsX_System(
    const cadcam::qvTPoint3d<float>& point, qvVeskanVerifier::TurningRotaryAxis axis)
{
    switch (axis)
    {
    case qvVeskanVerifier::TRA_X:
        return point;
    case qvVeskanVerifier::TRA_Y:
        // Undoes the swap for y: (2, 3, 1) gives (1, 2, 3) again.
        return cadcam::qvTPoint3d<float>(point.z, point.x, point.y);
    case qvVeskanVerifier::TRA_Z:
        // For z, (1, 2, 3) went to (3, 1, 2), and this brings it back.
        return cadcam::qvTPoint3d<float>(point.y, point.z, point.x);
    }
    throw misc::qvException(0, kUnknownAxisFrom, nullptr);
}

MATH::Quaternion<float> qvvTurningTransformations::Transform_To_TurningAxisIsX_System(
    const MATH::Quaternion<float>& orientation, qvVeskanVerifier::TurningRotaryAxis axis)
{
    switch (axis)
    {
    case qvVeskanVerifier::TRA_X:
        return orientation;
    case qvVeskanVerifier::TRA_Y:
        return ToYZX(orientation);
    case qvVeskanVerifier::TRA_Z:
        return ToZXY(orientation);
    }
    throw misc::qvException(0, kUnknownAxisTo, nullptr);
}

MATH::Quaternion<float> qvvTurningTransformations::Transform_From_TurningAxisIsX_System(
    const MATH::Quaternion<float>& orientation, qvVeskanVerifier::TurningRotaryAxis axis)
{
    switch (axis)
    {
    case qvVeskanVerifier::TRA_X:
        return orientation;
    case qvVeskanVerifier::TRA_Y:
        // The two helpers change places compared with the To direction, because each is the
        // inverse of the other.
        return ToZXY(orientation);
    case qvVeskanVerifier::TRA_Z:
        return ToYZX(orientation);
    }
    throw misc::qvException(0, kUnknownAxisFrom, nullptr);
}

MATH::Frame<float> qvvTurningTransformations::Transform_To_TurningAxisIsX_System(
    const MATH::Frame<float>& frame, qvVeskanVerifier::TurningRotaryAxis axis)
{
    MATH::Frame<float> result;
    // An unknown axis throws from this call, so no half-converted frame is returned.
    result.m_position = Transform_To_TurningAxisIsX_System(frame.m_position, axis);
    result.m_orientation = Transform_To_TurningAxisIsX_System(frame.m_orientation, axis);
    return result;
}

MATH::Frame<float> qvvTurningTransformations::Transform_From_TurningAxisIsX_System(
    const MATH::Frame<float>& frame, qvVeskanVerifier::TurningRotaryAxis axis)
{
    MATH::Frame<float> result;
    result.m_position = Transform_From_TurningAxisIsX_System(frame.m_position, axis);
    result.m_orientation = Transform_From_TurningAxisIsX_System(frame.m_orientation, axis);
    return result;
}

void qvvTurningTransformations::Transform_To_TurningAxisIsX_System(
    Verifier::qvvGeneralLinearToolTrace& trace, qvVeskanVerifier::TurningRotaryAxis axis)
{
    // Comes before the return for x and before the assignment, so a rejected axis leaves the trace
    // as it was.
    if (!IsKnownAxis(axis))
        throw misc::qvException(0, kUnknownAxisTo, nullptr);
    if (axis == qvVeskanVerifier::TRA_X)
        return;
    // Both new frames are computed from the old trace before the assignment replaces it.
    trace = Verifier::qvvGeneralLinearToolTrace(
        Transform_To_TurningAxisIsX_System(trace.GetStartFrame(), axis),
        Transform_To_TurningAxisIsX_System(trace.GetEndFrame(), axis));
}

// Applied after the To overload with the same axis, this restores the trace, apart from rounding
// in the orientations.
void qvvTurningTransformations::Transform_From_TurningAxisIsX_System(
    Verifier::qvvGeneralLinearToolTrace& trace, qvVeskanVerifier::TurningRotaryAxis axis)
{
    if (!IsKnownAxis(axis))
        throw misc::qvException(0, kUnknownAxisFrom, nullptr);
    if (axis == qvVeskanVerifier::TRA_X)
        return;
    trace = Verifier::qvvGeneralLinearToolTrace(
        Transform_From_TurningAxisIsX_System(trace.GetStartFrame(), axis),
        Transform_From_TurningAxisIsX_System(trace.GetEndFrame(), axis));
}

// The matrix stays changed on return: nothing is pushed or popped here, so a caller that needs the
// old one must save and restore it.
void qvvTurningTransformations::ApplyGlTurningAxisRotation(int32_t axis)
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    switch (axis)
    {
    case qvVeskanVerifier::TRA_X:
        return;
    case qvVeskanVerifier::TRA_Y:
        // GL applies the later call to the vertices first: the turn about x takes (a, b, c) to (a,
        // -c, b), then the one about z gives (c, a, b), the same as the From overload for points.
        gl.Rotatef(90.0f, 0.0f, 0.0f, 1.0f);
        gl.Rotatef(90.0f, 1.0f, 0.0f, 0.0f);
        return;
    case qvVeskanVerifier::TRA_Z:
        // Both turns: (a, b, c) in the turning system is (b, c, a) on the
        // machine, as the point transformation has it.
        gl.Rotatef(-90.0f, 0.0f, 1.0f, 0.0f);
        // Acts first on the vertices, giving (a, c, -b), which the turn about y then completes.
        gl.Rotatef(-90.0f, 1.0f, 0.0f, 0.0f);
        return;
    }
    throw misc::qvException(0, "Unknown turning-axis!", nullptr);
}
