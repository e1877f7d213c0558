#pragma once

#include "foundation/geometry/qvTBaseGeometry.h"

namespace geoDef
{

// Radius, start and sweep of an arc in radians; a negative sweep runs
// clockwise about the frame's normal.
template <class T> class qvTArcCircleBase : public qvTBaseGeometry2d<T>
{
public:
    qvTArcCircleBase(T radius, T startAngle, T sweepAngle)
        : m_radius(radius), m_startAngle(startAngle), m_sweepAngle(sweepAngle)
    {
    }

    T GetRadius() const { return m_radius; }
    T GetStartAngle() const { return m_startAngle; }
    T GetSweepAngle() const { return m_sweepAngle; }

private:
    T m_radius;
    T m_startAngle;
    T m_sweepAngle;
};

} // namespace geoDef
