/*
 * Computes the tool's frame at the start and end of one move, and in between for the straight
 * kinds. The general and helix traces hand back stored frames, the revolved trace builds them from
 * a point and an axis, and the thread trace turns its stored frames about the turning axis
 * whenever it is asked. The base translation and the straight blend go through the virtual frame
 * getters, so they see the built or turned frames. Accept passes control to the visitor method for
 * the concrete kind.
 */
#include "verifier/util/qvvToolTrace.h"

#include "foundation/misc/qvException.h"
#include "verifier/util/qvvSimulationTolerances.h"
#include "verifier/util/qvvTurningTransformations.h"

#include <cmath>

namespace Verifier
{

namespace
{

// acos(0) is a quarter turn in radians, so four of them make a full turn; 90 degrees divided by
// one gives the degrees in a radian, about 57.3.
const double kTwoPi = 4.0 * std::acos(0.0);
const double kDegreesPerRadian = 90.0 / std::acos(0.0);

} // namespace

// For a thread trace this is the difference of the turned positions, not of the stored ones. It is
// not virtual: the revolved trace hides it rather than overriding it.
cadcam::qvTPoint3d<float> qvvToolTrace::GetTranslation() const
{
    return GetEndFrame().m_position - GetStartFrame().m_position;
}

MATH::Frame<float> qvvLinearToolTrace::GetInterpolatedFrame(float t) const
{
    // Each getter is called once and its result kept, since a revolved trace builds a quaternion
    // on every call.
    const MATH::Frame<float> start = GetStartFrame();
    const MATH::Frame<float> end = GetEndFrame();
    // At or past either limit the frame comes back exactly, with no rounding from the blend.
    if (t <= kTraceStartLimit)
        return start;
    if (t >= kTraceEndLimit)
        return end;
    MATH::Frame<float> frame;
    // With t = 0.25, a move from x = 0 to x = 8 gives 0.75 * 0 + 0.25 * 8 = 2.
    frame.m_position = (1.0f - t) * start.m_position + t * end.m_position;
    frame.m_orientation = MATH::Quaternion<float>::Slerp(start.m_orientation, end.m_orientation, t,
                                                         MATH::kSlerpThreshold);
    return frame;
}

qvvGeneralLinearToolTrace::qvvGeneralLinearToolTrace(const MATH::Frame<float>& startFrame,
                                                     const MATH::Frame<float>& endFrame)
    : m_startFrame(startFrame), m_endFrame(endFrame)
{
}

MATH::Frame<float> qvvGeneralLinearToolTrace::GetStartFrame() const
{
    return m_startFrame;
}

MATH::Frame<float> qvvGeneralLinearToolTrace::GetEndFrame() const
{
    return m_endFrame;
}

// Each concrete class needs its own copy of this body: the static type of *this selects the Visit
// overload, and Visit has none for the base classes.
void qvvGeneralLinearToolTrace::Accept(qvvToolTraceVisitor& visitor) const
{
    visitor.Visit(*this);
}

qvvRevolvedLinearToolTrace::qvvRevolvedLinearToolTrace() : m_startAxis(0, 0, 1), m_endAxis(0, 0, 1)
{
}

qvvRevolvedLinearToolTrace::qvvRevolvedLinearToolTrace(const cadcam::qvTPoint3d<float>& startPoint,
                                                       const cadcam::qvTPoint3d<float>& startAxis,
                                                       const cadcam::qvTPoint3d<float>& endPoint,
                                                       const cadcam::qvTPoint3d<float>& endAxis)
    : m_startPoint(startPoint), m_startAxis(startAxis), m_endPoint(endPoint), m_endAxis(endAxis)
{
}

// The turn about the axis is fixed at 0 here and in GetEndFrame, so the inherited blend works on
// orientations that depend on the axes alone.
MATH::Frame<float> qvvRevolvedLinearToolTrace::GetStartFrame() const
{
    return MATH::Frame<float>(m_startPoint,
                              MATH::Quaternion<float>::FromDirection(m_startAxis, 0.0f));
}

MATH::Frame<float> qvvRevolvedLinearToolTrace::GetEndFrame() const
{
    return MATH::Frame<float>(m_endPoint, MATH::Quaternion<float>::FromDirection(m_endAxis, 0.0f));
}

void qvvRevolvedLinearToolTrace::Accept(qvvToolTraceVisitor& visitor) const
{
    visitor.Visit(*this);
}

// Returns the axis as it was given, without the detour through a quaternion that the frame getter
// takes.
qvvPosition qvvRevolvedLinearToolTrace::GetStartPosition() const
{
    return qvvPosition(m_startPoint, m_startAxis);
}

qvvPosition qvvRevolvedLinearToolTrace::GetEndPosition() const
{
    return qvvPosition(m_endPoint, m_endAxis);
}

cadcam::qvTPoint3d<float> qvvRevolvedLinearToolTrace::GetTranslation() const
{
    return m_endPoint - m_startPoint;
}

qvvHelixToolTrace::qvvHelixToolTrace(const MATH::Frame<float>& startFrame,
                                     const MATH::Frame<float>& endFrame,
                                     const cadcam::qvTPoint3d<float>& centre,
                                     const cadcam::qvTPoint3d<float>& normal)
    : m_startFrame(startFrame), m_endFrame(endFrame), m_centre(centre), m_normal(normal)
{
}

MATH::Frame<float> qvvHelixToolTrace::GetStartFrame() const
{
    return m_startFrame;
}

MATH::Frame<float> qvvHelixToolTrace::GetEndFrame() const
{
    return m_endFrame;
}

MATH::Frame<float> qvvHelixToolTrace::GetInterpolatedFrame(float) const
{
    throw misc::qvException(0, "qvvHelixToolTrace::GetInterpolatedFrame not implemented yet.",
                            nullptr);
}

void qvvHelixToolTrace::Accept(qvvToolTraceVisitor& visitor) const
{
    visitor.Visit(*this);
}

// The frames must be those before any turn about the turning axis: the getters add the turn on
// each call, so frames already turned would be turned twice.
qvvThreadToolTrace::qvvThreadToolTrace(const MATH::Frame<float>& startFrame,
                                       const MATH::Frame<float>& endFrame, float pitch,
                                       float offset,
                                       qvVeskanVerifier::TurningRotaryAxis turningAxis,
                                       bool noHelix)
    : m_startFrame(startFrame), m_endFrame(endFrame), m_pitch(pitch), m_offset(offset),
      m_turningAxis(turningAxis), m_noHelix(noHelix)
{
}

// Measured between the stored positions. GetEndFrame derives its angle from this length, so using
// the getter here would recurse.
double qvvThreadToolTrace::StoredLength() const
{
    return (m_endFrame.m_position - m_startFrame.m_position).Length();
}

MATH::Frame<float> qvvThreadToolTrace::RotateFrame(const MATH::Frame<float>& frame,
                                                   double angle) const
{
    if (m_pitch == 0.0f)
        return frame;
    MATH::Frame<float> turned =
        qvvTurningTransformations::Transform_To_TurningAxisIsX_System(frame, m_turningAxis);
    // The callers divide by the pitch's magnitude, so its sign enters here and only once.
    const double a = m_pitch >= 0.0f ? angle : -angle;
    const float cosine = static_cast<float>(std::cos(a));
    const float sine = static_cast<float>(std::sin(a));
    // Both old values are kept because each new coordinate needs both. A quarter turn takes (y, z)
    // = (1, 0) to (0, 1); x, along the turning axis, stays.
    const float y = turned.m_position.y;
    const float z = turned.m_position.z;
    turned.m_position.y = y * cosine - z * sine;
    turned.m_position.z = z * cosine + y * sine;
    // FromAngleAxis takes degrees, unlike cos and sin above. The turn is the left factor, so it
    // acts after the tool's own orientation, about the same fixed axis as the position.
    turned.m_orientation =
        MATH::Quaternion<float>::FromAngleAxis(static_cast<float>(a * kDegreesPerRadian),
                                               cadcam::qvTPoint3d<float>(1, 0, 0)) *
        turned.m_orientation;
    return qvvTurningTransformations::Transform_From_TurningAxisIsX_System(turned, m_turningAxis);
}

MATH::Frame<float> qvvThreadToolTrace::GetStartFrame() const
{
    // Pitch 0 avoids the division and does not look at the turning axis, so an unknown axis does
    // not throw in this case.
    if (m_pitch == 0.0f)
        return m_startFrame;
    // With pitch 2 and offset 0.5 this is 0.25 of a turn, or pi/2.
    return RotateFrame(m_startFrame, m_offset / std::fabs(double(m_pitch)) * kTwoPi);
}

MATH::Frame<float> qvvThreadToolTrace::GetEndFrame() const
{
    if (m_pitch == 0.0f)
        return m_endFrame;
    // With pitch 2, offset 0.5 and length 10 this is 10.5 / 2 = 5.25 turns, which is 5 turns more
    // than at the start.
    return RotateFrame(m_endFrame,
                       (StoredLength() + m_offset) / std::fabs(double(m_pitch)) * kTwoPi);
}

MATH::Frame<float> qvvThreadToolTrace::GetInterpolatedFrame(float) const
{
    throw misc::qvException(0, "not implemented yet qvvThreadToolTrace::GetInterpolatedFrame",
                            nullptr);
}

void qvvThreadToolTrace::Accept(qvvToolTraceVisitor& visitor) const
{
    visitor.Visit(*this);
}

} // namespace Verifier
