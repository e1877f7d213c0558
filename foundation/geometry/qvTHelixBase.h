#pragma once

#include "foundation/geometry/qvTBaseGeometry.h"

namespace geoDef
{

// Radius, signed rise along the axis per radian of turn, and sweep in radians.
template <class T> class qvTHelixBase : public qvTBaseGeometry3d<T>
{
public:
    // Note the argument order: the sweep comes before the pitch.
    qvTHelixBase(T radius, T sweepAngle, T pitch)
        : m_radius(radius), m_pitch(pitch), m_sweepAngle(sweepAngle)
    {
    }

    T GetRadius() const { return m_radius; }
    T GetPitch() const { return m_pitch; }
    T GetSweepAngle() const { return m_sweepAngle; }

private:
    T m_radius;
    T m_pitch;
    T m_sweepAngle;
};

} // namespace geoDef
