/*
 * Measures straight segments: length, and distance to a point or to another segment. The distance
 * methods read the shared end points afresh on each call, turn them into plain coordinates and
 * look for the parameter of the nearest point, 0 at the start and 1 at the end. Segment distances
 * are worked out squared, and only GetSegmentDistance takes the root. The box, by contrast, is set
 * once by the constructor.
 */
#include "foundation/geometry/qv3dLine.h"

#include "foundation/geometry/qvGeometryTolerances.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace cadcam
{

namespace
{

// Left undefined for other scalar types, so that using one fails to compile instead of picking up
// an unsuitable threshold.
template <class T> struct qvParallelThreshold;
template <> struct qvParallelThreshold<float>
{
    static constexpr float Value() { return kParallelDeterminantFloat; }
};
template <> struct qvParallelThreshold<double>
{
    static constexpr double Value() { return kParallelDeterminantDouble; }
};

template <class T> qvTPoint3d<T> Coordinates(const qv3dPoint<T>& p)
{
    return qvTPoint3d<T>(p.GetX(), p.GetY(), p.GetZ());
}

// The middle of the part of [p, q] (either order) that lies within [0, length],
// as a parameter of a segment of squared length 'length'.
template <class T> T Overlap(T p, T q, T length)
{
    // p and q are dot products with the unnormalised direction, so 'length' is the squared one.
    // For a segment of length 10 and projections 40 and 160, lo = 40 and hi = 100 give 0.7.
    // Without overlap, 120 and 150 give 1.1, which the caller clamps to the nearer end.
    const T lo = std::max(std::min(p, q), T(0));
    const T hi = std::min(std::max(p, q), length);
    return (lo + hi) * T(0.5) / length;
}

template <class T> T Clamp01(T value)
{
    return std::min(std::max(value, T(0)), T(1));
}

} // namespace

template <class T>
qv3dLine<T>::qv3dLine(misc::qvAutoPointer<qv3dPoint<T>> start,
                      misc::qvAutoPointer<qv3dPoint<T>> end)
    : m_start(start), m_end(end)
{
    // Both points are read here, so neither pointer may be null.
    const qv3dPoint<T>& e = *m_end;
    const qv3dPoint<T>& s = *m_start;
    this->m_box = qv3dBoundingBox<T>(Coordinates(s), Coordinates(e));
}

template <class T> qv3dPoint<T> qv3dLine<T>::GetDirection() const
{
    return *m_end - *m_start;
}

template <class T> void qv3dLine<T>::AcceptVisitor(qv3dGeometryVisitor<T>& visitor) const
{
    visitor.Visit(*this);
}

template <class T> void qv3dLine<T>::AcceptVisitor(qv3dGeometryVisitor<T>& visitor)
{
    visitor.Visit(*this);
}

template <class T> bool qv3dLine<T>::IsContinuous(const T&) const
{
    return true;
}

template <class T> T qv3dLine<T>::GetLength() const
{
    const qvTPoint3d<T> d = Coordinates(*m_end) - Coordinates(*m_start);
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

template <class T> void qv3dLine<T>::Reverse()
{
    // Only this line's pointers are exchanged, so other holders of the points notice nothing, and
    // the box does not depend on their order.
    std::swap(m_start, m_end);
}

template <class T> T qv3dLine<T>::GetLineDistance(const qv3dPoint<T>& point) const
{
    const qvTPoint3d<T> s = Coordinates(*m_start);
    const qvTPoint3d<T> d = Coordinates(*m_end) - s;
    const qvTPoint3d<T> v = s - Coordinates(point);
    if (d.x == T(0) && d.y == T(0) && d.z == T(0))
        return m_start->Distance(point);
    // The foot of the perpendicular is not clamped to the segment. For the line (0, 0, 0) to (10,
    // 0, 0) and the point (13, 4, 0), t is 1.3 and the distance 4, whereas the segment distance is
    // 5.
    const T t = -d.Dot(v) / d.Dot(d);
    return (v + t * d).Length();
}

template <class T> T qv3dLine<T>::GetSquaredSegmentDistance(const qv3dPoint<T>& point) const
{
    const qvTPoint3d<T> s = Coordinates(*m_start);
    const qvTPoint3d<T> d = Coordinates(*m_end) - s;
    const qvTPoint3d<T> a = s - Coordinates(point);
    const T e = d.Dot(d);
    // A segment this short counts as a point.
    if (e < static_cast<T>(kZeroSquaredLength))
        return a.Dot(a);
    const T t = -d.Dot(a) / e;
    if (t < T(0))
        return a.Dot(a);
    if (t > T(1))
    {
        const qvTPoint3d<T> b = a + d;
        return b.Dot(b);
    }
    const qvTPoint3d<T> w = a + t * d;
    return w.Dot(w);
}

template <class T> T qv3dLine<T>::GetSegmentDistance(const qv3dPoint<T>& point) const
{
    return std::sqrt(GetSquaredSegmentDistance(point));
}

template <class T> T qv3dLine<T>::GetSquaredSegmentDistance(const qv3dLine<T>& other) const
{
    const qvTPoint3d<T> s1 = Coordinates(*GetStartPoint());
    const qvTPoint3d<T> e1 = Coordinates(*GetEndPoint());
    const qvTPoint3d<T> s2 = Coordinates(*other.GetStartPoint());
    const qvTPoint3d<T> e2 = Coordinates(*other.GetEndPoint());
    const qvTPoint3d<T> u = e1 - s1;
    const qvTPoint3d<T> v = e2 - s2;
    const qvTPoint3d<T> r = s2 - s1;

    const T a = u.Dot(u);
    const T b = u.Dot(v);
    const T c = v.Dot(v);
    const T d = r.Dot(u);
    const T f = r.Dot(v);
    // Equals |u|^2 |v|^2 sin^2 of the angle between the segments, so it nears zero when they are
    // parallel or one has almost no length. Above the threshold a and c are non-zero, and the
    // divisions below are defined.
    const T delta = a * c - b * b;
    const T eps = qvParallelThreshold<T>::Value();

    T s;
    T t;
    if (std::fabs(delta) > eps)
    {
        // Closest points of the infinite lines, then clamped. Clamping the two
        // parameters independently can miss the nearest pair when one of them
        // leaves its segment, so the other is then projected again.
        s = Clamp01((c * d - b * f) / delta);
        t = (b * s - f) / c;
        if (t < T(0))
        {
            // Take (0, 0, 0)-(10, 0, 0) and (4, 3, 0)-(8, 6, 0): the first pass gives s = 0 and t
            // = -1. With t held at 0, s becomes 40 / 100 and the distance 3; keeping s = 0 would
            // give 5.
            t = T(0);
            s = Clamp01(d / a);
        }
        else if (t > T(1))
        {
            t = T(1);
            s = Clamp01((b + d) / a);
        }
    }
    else
    {
        // Parallel or degenerate: the middle of the overlapping parts.
        const qvTPoint3d<T> r1 = s1 - s2;
        // Each segment's ends are projected on the other. A segment too short to have a direction
        // uses its middle, and its two projections on the other nearly coincide, which yields the
        // point opposite it.
        s = (a > eps) ? Overlap(d, (e2 - s1).Dot(u), a) : T(0.5);
        t = (c > eps) ? Overlap(r1.Dot(v), (e1 - s2).Dot(v), c) : T(0.5);
        s = Clamp01(s);
        t = Clamp01(t);
    }
    const qvTPoint3d<T> w = (s2 + t * v) - (s1 + s * u);
    return w.Dot(w);
}

template class qv3dLine<float>;
template class qv3dLine<double>;

} // namespace cadcam
