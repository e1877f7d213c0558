/*
 * Computes a helix's bounding box once, in the constructor, and derives its end points, radius,
 * sweep and length on demand from the stored centre, vectors and axis. The box and the length both
 * rest on GetRadius, which measures the start vector against a line laid along the axis. The two
 * tangents are only stored; no calculation here uses them.
 */
#include "foundation/geometry/qv3dHelix.h"

#include "foundation/geometry/qv3dLine.h"
#include "foundation/geometry/qvGeometryTolerances.h"

#include <algorithm>
#include <cmath>

namespace cadcam
{

template <class T>
qv3dHelix<T>::qv3dHelix(const qv3dPoint<T>& center, const qv3dPoint<T>& startVector,
                        const qv3dPoint<T>& endVector, const qv3dPoint<T>& axis,
                        const qv3dPoint<T>& startTangent, const qv3dPoint<T>& endTangent)
    : m_center(center), m_startVector(startVector), m_endVector(endVector), m_axis(axis),
      m_startTangent(startTangent), m_endTangent(endTangent)
{
    // The end points widened by the turning circle at both ends: the helix may
    // reach any side of its axis.
    const T r = GetRadius();
    const qvTPoint3d<T> a(axis.GetX(), axis.GetY(), axis.GetZ());
    const T length = a.Length();
    T extent[3] = {r, r, r};
    if (length > T(0))
    {
        // A circle of radius r about a unit axis a reaches r * sqrt(1 - a[k]^2) along coordinate
        // k: axis (0, 0, 2) with r = 5 gives 5, 5 and 0. The max keeps the root real when a
        // component rounds above 1.
        const T ak[3] = {a.x / length, a.y / length, a.z / length};
        for (int k = 0; k < 3; ++k)
            extent[k] = r * std::sqrt(std::max(T(0), T(1) - ak[k] * ak[k]));
    }
    const qv3dPoint<T>* vectors[2] = {&startVector, &endVector};
    for (const qv3dPoint<T>* v : vectors)
    {
        const qv3dPoint<T> end = center + *v;
        // The circle's centre at this end's height.
        qv3dPoint<T> onAxis = end;
        if (length > T(0))
        {
            const T height = (v->GetX() * a.x + v->GetY() * a.y + v->GetZ() * a.z) / length;
            onAxis = center + (height / length) * qv3dPoint<T>(a.x, a.y, a.z);
        }
        // The end is added on its own because r comes from the start vector alone; an end vector
        // farther from the axis would lie outside the circle's box.
        this->m_box.AddPoint(end.GetX(), end.GetY(), end.GetZ());
        this->m_box.AddPoint(onAxis.GetX() - extent[0], onAxis.GetY() - extent[1],
                             onAxis.GetZ() - extent[2]);
        this->m_box.AddPoint(onAxis.GetX() + extent[0], onAxis.GetY() + extent[1],
                             onAxis.GetZ() + extent[2]);
    }
}

template <class T> void qv3dHelix<T>::AcceptVisitor(qv3dGeometryVisitor<T>& visitor) const
{
    visitor.Visit(*this);
}

template <class T> void qv3dHelix<T>::AcceptVisitor(qv3dGeometryVisitor<T>& visitor)
{
    visitor.Visit(*this);
}

template <class T> misc::qvAutoPointer<qv3dPoint<T>> qv3dHelix<T>::GetStartPoint() const
{
    return misc::qvAutoPointer<qv3dPoint<T>>(new qv3dPoint<T>(m_center + m_startVector));
}

template <class T> misc::qvAutoPointer<qv3dPoint<T>> qv3dHelix<T>::GetEndPoint() const
{
    return misc::qvAutoPointer<qv3dPoint<T>>(new qv3dPoint<T>(m_center + m_endVector));
}

template <class T> bool qv3dHelix<T>::IsContinuous(const T&) const
{
    return true;
}

template <class T> T qv3dHelix<T>::GetLength() const
{
    // Unrolls the turn into a right triangle of arc length and z rise. Radius 3, sweep 180 degrees
    // and rise 4 give sqrt(9.42^2 + 4^2), about 10.24.
    const T turned = GetRadius() * GetSweepAngle() * kDegreesToRadians;
    const T rise = GetEndPoint()->GetZ() - GetStartPoint()->GetZ();
    return std::sqrt(turned * turned + rise * rise);
}

template <class T> T qv3dHelix<T>::GetRadius() const
{
    // The axis line starts at the origin because the start vector is relative to the centre. A
    // zero axis makes the radius the start vector's full length.
    const qv3dLine<T> axisLine(misc::qvAutoPointer<qv3dPoint<T>>(new qv3dPoint<T>()),
                               misc::qvAutoPointer<qv3dPoint<T>>(new qv3dPoint<T>(m_axis)));
    return axisLine.GetLineDistance(m_startVector);
}

template <class T> T qv3dHelix<T>::GetSweepAngle() const
{
    const qvTPoint3d<T> s(m_startVector.GetX(), m_startVector.GetY(), T(0));
    const qvTPoint3d<T> e(m_endVector.GetX(), m_endVector.GetY(), T(0));
    // Clamped: rounding just below -1 must not give a NaN sweep.
    const T c = std::min(T(1), std::max(T(-1), s.Dot(e) / (s.Length() * e.Length())));
    // acos is steep near 1, where a cosine of 1 - 1e-10 already means about 0.0008 degrees, so
    // rounding noise would show up as a sweep. A full turn, whose ends coincide, also gives 0.
    if (std::fabs(c - T(1)) <= static_cast<T>(kHelixZeroSweepCosine))
        return T(0);
    return std::acos(c) * kRadiansToDegrees;
}

template class qv3dHelix<double>;

} // namespace cadcam
