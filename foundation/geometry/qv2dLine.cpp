/*
 * Implements a straight segment over two point objects, with distance, projection and comparison
 * queries. The box is lazy: a set dirty flag makes GetBoundingBox rebuild it, while SetEndPoint
 * rebuilds it without touching the flag. The distance and projection methods share one scheme, a
 * parameter t along the line that is 0 at the start and 1 at the end, and differ in whether t may
 * leave that range.
 */
#include "foundation/geometry/qv2dLine.h"

#include "foundation/geometry/qvGeometryTolerances.h"

#include <cmath>
#include <utility>

namespace cadcam
{

namespace
{

template <class T> T Dot(const qvTPoint2d<T>& a, const qvTPoint2d<T>& b)
{
    return a.x * b.x + a.y * b.y;
}

template <class T> misc::qvAutoPointer<qv2dPoint<T>> NewPoint(const qv2dPoint<T>& point)
{
    return misc::qvAutoPointer<qv2dPoint<T>>(new qv2dPoint<T>(point));
}

} // namespace

template <class T>
qv2dLine<T>::qv2dLine() : m_start(new qv2dPoint<T>(T(0), T(0))), m_end(new qv2dPoint<T>(T(0), T(0)))
{
}

// Keeps the given point objects, so a point moved through another holder moves this line too.
template <class T>
qv2dLine<T>::qv2dLine(misc::qvAutoPointer<qv2dPoint<T>> start,
                      misc::qvAutoPointer<qv2dPoint<T>> end)
    : m_start(start), m_end(end)
{
}

template <class T>
qv2dLine<T>::qv2dLine(const qv2dPoint<T>& start, const qv2dPoint<T>& end)
    : m_start(NewPoint(start)), m_end(NewPoint(end))
{
}

template <class T>
qv2dLine<T>::qv2dLine(const qv2dLine& other)
    : qv2dGeometry<T>(), m_start(NewPoint(*other.m_start)), m_end(NewPoint(*other.m_end))
{
}

template <class T> void qv2dLine<T>::AcceptVisitor(qv2dGeometryVisitor<T>& visitor) const
{
    visitor.Visit(*this);
}

template <class T> void qv2dLine<T>::AcceptVisitor(qv2dGeometryVisitor<T>& visitor)
{
    visitor.Visit(*this);
    this->m_boxDirty = true;
}

template <class T> void qv2dLine<T>::SetBoxFromPoints() const
{
    const qv2dPoint<T>& s = *m_start;
    const qv2dPoint<T>& e = *m_end;
    this->m_box = qv2dBoundingBox<T>(s.GetCoordinates(), e.GetCoordinates());
}

template <class T> const qv2dBoundingBox<T>& qv2dLine<T>::GetBoundingBox() const
{
    if (this->m_boxDirty)
    {
        SetBoxFromPoints();
        this->m_boxDirty = false;
    }
    return this->m_box;
}

template <class T> bool qv2dLine<T>::IsContinuous(const T&) const
{
    return true;
}

template <class T> T qv2dLine<T>::GetLength() const
{
    return (*m_start - *m_end).Length();
}

template <class T> void qv2dLine<T>::Reverse()
{
    std::swap(m_start, m_end);
}

template <class T> void qv2dLine<T>::SetStartPoint(misc::qvAutoPointer<qv2dPoint<T>> start)
{
    m_start = start;
    this->m_boxDirty = true;
}

template <class T> void qv2dLine<T>::SetEndPoint(misc::qvAutoPointer<qv2dPoint<T>> end)
{
    m_end = end;
    // The flag stays as it was: if it was dirty, the next GetBoundingBox computes the box once
    // more.
    SetBoxFromPoints();
}

template <class T> T qv2dLine<T>::GetLineDistance(const qv2dPoint<T>& point) const
{
    const qvTPoint2d<T>& s = m_start->GetCoordinates();
    const qvTPoint2d<T> d = m_end->GetCoordinates() - s;
    const qvTPoint2d<T> v = s - point.GetCoordinates();
    // Without length there is no direction and Dot(d, d) would be a zero divisor, so the distance
    // to the start point is returned.
    if (d.x == T(0) && d.y == T(0))
        return std::sqrt(v.x * v.x + v.y * v.y);
    // v + t * d is the vector from the point to its foot on the line. For a line from (0, 0) to
    // (4, 0) and the point (6, 3), v is (-6, -3) and t is 24 / 16 = 1.5, which gives (0, -3) and
    // the distance 3.
    const T t = -Dot(d, v) / Dot(d, d);
    return qv2dPoint<T>(v.x + t * d.x, v.y + t * d.y).Length();
}

template <class T> T qv2dLine<T>::GetSquaredSegmentDistance(const qv2dPoint<T>& point) const
{
    const qvTPoint2d<T>& s = m_start->GetCoordinates();
    const qvTPoint2d<T> d = m_end->GetCoordinates() - s;
    const qvTPoint2d<T> a = s - point.GetCoordinates();
    const T e = Dot(d, d);
    // A threshold, not an exact zero as in GetLineDistance, so a very short segment also counts as
    // its start point.
    if (e < static_cast<T>(kZeroSquaredLength))
        return Dot(a, a);
    // Outside 0 to 1 the nearest spot is an end point. With the numbers from GetLineDistance t is
    // again 1.5, so w is (-2, -3) and the result is 13, where the infinite line would give 9.
    const T t = -Dot(d, a) / e;
    if (t < T(0))
        return Dot(a, a);
    if (t > T(1))
    {
        const qvTPoint2d<T> w(a.x + d.x, a.y + d.y);
        return Dot(w, w);
    }
    const qvTPoint2d<T> w(a.x + t * d.x, a.y + t * d.y);
    return Dot(w, w);
}

template <class T> qv2dPoint<T> qv2dLine<T>::GetProjection(const qv2dPoint<T>& point) const
{
    const qvTPoint2d<T>& s = m_start->GetCoordinates();
    const qvTPoint2d<T> d = m_end->GetCoordinates() - s;
    // 0 / 0 would make both coordinates NaN.
    if (d.x == T(0) && d.y == T(0))
        return qv2dPoint<T>(s);
    const qvTPoint2d<T> v = point.GetCoordinates() - s;
    // There is no minus sign because v runs from the start to the point here. t is not clamped:
    // (6, 3) projected on the line from (0, 0) to (4, 0) gives (6, 0), beyond the end.
    const T t = Dot(d, v) / Dot(d, d);
    return qv2dPoint<T>(s.x + t * d.x, s.y + t * d.y);
}

template <class T> T qv2dLine<T>::GetSegmentDistance(const qv2dPoint<T>& point) const
{
    return std::sqrt(GetSquaredSegmentDistance(point));
}

template <class T> qv2dPoint<T> qv2dLine<T>::GetDirectionVector() const
{
    return *m_end - *m_start;
}

template <class T> bool qv2dLine<T>::operator==(const qv2dLine& other) const
{
    // Lines that share both points are equal even if a coordinate is NaN, which would fail the
    // comparison below.
    if (m_start.GetBlock() == other.m_start.GetBlock() &&
        m_end.GetBlock() == other.m_end.GetBlock())
        return true;
    const qvTPoint2d<T>& s = m_start->GetCoordinates();
    const qvTPoint2d<T>& e = m_end->GetCoordinates();
    const qvTPoint2d<T>& os = other.m_start->GetCoordinates();
    const qvTPoint2d<T>& oe = other.m_end->GetCoordinates();
    return s.x == os.x && s.y == os.y && e.x == oe.x && e.y == oe.y;
}

template class qv2dLine<double>;

} // namespace cadcam
