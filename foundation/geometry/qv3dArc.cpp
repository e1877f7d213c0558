/*
 * Describes a circular arc by a centre, a start and an end vector from it and a plane normal, and
 * derives the rest from these four. The sweep angle is the central result: both the length and the
 * search for the extremes of the bounding box build on it. The box is computed once, in the
 * constructor, while length, radius and sweep are worked out again at each call.
 */
#include "foundation/geometry/qv3dArc.h"

#include "foundation/geometry/qv3dGeometryHelpers.h"
#include "foundation/geometry/qvGeometryTolerances.h"

#include <cmath>

namespace cadcam
{

template <class T>
qv3dArc<T>::qv3dArc(misc::qvAutoPointer<qv3dPoint<T>> center,
                    misc::qvAutoPointer<qv3dPoint<T>> startVector,
                    misc::qvAutoPointer<qv3dPoint<T>> endVector,
                    misc::qvAutoPointer<qv3dPoint<T>> normal)
    : m_center(center), m_startVector(startVector), m_endVector(endVector), m_normal(normal)
{
    ComputeBox();
}

template <class T> void qv3dArc<T>::ComputeBox()
{
    const qv3dPoint<T> c = *m_center;
    const qv3dPoint<T> s = *m_startVector;
    const qv3dPoint<T> e = c + *m_endVector;
    const qv3dPoint<T> start = c + s;
    this->m_box = qv3dBoundingBox<T>(qvTPoint3d<T>(start.GetX(), start.GetY(), start.GetZ()),
                                     qvTPoint3d<T>(e.GetX(), e.GetY(), e.GetZ()));
    // Without a normal there is no turning direction to search along, so the box spans just the
    // two end points.
    const qv3dPoint<T>& n = *m_normal;
    if (n.GetX() == T(0) && n.GetY() == T(0) && n.GetZ() == T(0))
        return;

    // On the circle c + cos(a) s + sin(a) w every coordinate is extreme where
    // tan(a) = w_k / s_k; add those extremes that the sweep reaches.
    const qv3dPoint<T> w = Cross(n.GetNormalized(), s);
    const T sweep = GetSweepAngle() * kDegreesToRadians;
    const T sk[3] = {s.GetX(), s.GetY(), s.GetZ()};
    const T wk[3] = {w.GetX(), w.GetY(), w.GetZ()};
    const T twoPi = T(2) * std::acos(T(-1));
    for (int k = 0; k < 3; ++k)
    {
        // This coordinate is constant along the arc, as z is for an arc in the xy plane.
        if (sk[k] == T(0) && wk[k] == T(0))
            continue;
        for (int half = 0; half < 2; ++half)
        {
            // The two extremes of a coordinate lie half a turn apart. With s = (1, 0, 0), normal
            // (0, 0, 1) and a sweep of 180 degrees, y gives pi/2, which adds (0, 1, 0), and 3
            // pi/2, which lies past the sweep.
            T a = std::atan2(wk[k], sk[k]) + T(half) * (twoPi / T(2));
            if (a < T(0))
                a += twoPi;
            if (a <= sweep)
            {
                const qv3dPoint<T> p = c + std::cos(a) * s + std::sin(a) * w;
                this->m_box.AddPoint(p.GetX(), p.GetY(), p.GetZ());
            }
        }
    }
}

template <class T> void qv3dArc<T>::AcceptVisitor(qv3dGeometryVisitor<T>& visitor) const
{
    visitor.Visit(*this);
}

template <class T> void qv3dArc<T>::AcceptVisitor(qv3dGeometryVisitor<T>& visitor)
{
    visitor.Visit(*this);
}

template <class T> misc::qvAutoPointer<qv3dPoint<T>> qv3dArc<T>::GetStartPoint() const
{
    return misc::qvAutoPointer<qv3dPoint<T>>(new qv3dPoint<T>(*m_center + *m_startVector));
}

template <class T> misc::qvAutoPointer<qv3dPoint<T>> qv3dArc<T>::GetEndPoint() const
{
    return misc::qvAutoPointer<qv3dPoint<T>>(new qv3dPoint<T>(*m_center + *m_endVector));
}

template <class T> bool qv3dArc<T>::IsContinuous(const T&) const
{
    return true;
}

template <class T> T qv3dArc<T>::GetLength() const
{
    return GetRadius() * GetSweepAngle() * kDegreesToRadians;
}

template <class T> T qv3dArc<T>::GetRadius() const
{
    const qv3dPoint<T>& s = *m_startVector;
    return std::sqrt(s.GetX() * s.GetX() + s.GetY() * s.GetY() + s.GetZ() * s.GetZ());
}

template <class T> T qv3dArc<T>::GetSweepAngle() const
{
    const qv3dPoint<T>& s = *m_startVector;
    const qv3dPoint<T>& e = *m_endVector;
    const qv3dPoint<T>& n = *m_normal;
    if (s.GetX() == e.GetX() && s.GetY() == e.GetY() && s.GetZ() == e.GetZ())
        return kFullTurnDegrees;
    const qvTPoint3d<T> sv(s.GetX(), s.GetY(), s.GetZ());
    const qvTPoint3d<T> ev(e.GetX(), e.GetY(), e.GetZ());
    const qvTPoint3d<T> nv(n.GetX(), n.GetY(), n.GetZ());
    const T angle = SafeAcos(sv.Dot(ev) / (sv.Length() * ev.Length())) * kRadiansToDegrees;
    // The arc cosine covers 0 to 180 degrees only; the side of the normal tells the rest. For s =
    // (1, 0, 0), e = (0, -1, 0) and normal (0, 0, 1) the product is -1, so 90 becomes 270.
    return (sv.Cross(ev).Dot(nv) < T(0)) ? kFullTurnDegrees - angle : angle;
}

template class qv3dArc<double>;

} // namespace cadcam
