/*
 * Implements a coordinate pair that is also a geometry element, with vector arithmetic on top. The
 * box is rebuilt lazily: in-place changes set m_boxDirty and GetBoundingBox clears it, so a new
 * mutator has to set the flag as well. The free operators return new points and leave their
 * operands alone. Distance and IsNear rest on Length, applied to the difference of two points.
 */
#include "foundation/geometry/qv2dPoint.h"

#include "foundation/misc/qvcadcamException.h"
#include "foundation/geometry/qvGeometryTolerances.h"

#include <cmath>

namespace cadcam
{

template <class T> qv2dPoint<T>::qv2dPoint() : m_point(T(0), T(0)) {}

template <class T> qv2dPoint<T>::qv2dPoint(const T& x, const T& y) : m_point(x, y) {}

template <class T> qv2dPoint<T>::qv2dPoint(const qvTPoint2d<T>& point) : m_point(point) {}

template <class T> qv2dPoint<T>::qv2dPoint(const qv2dPoint& other) : m_point(other.m_point) {}

template <class T> void qv2dPoint<T>::AcceptVisitor(qv2dGeometryVisitor<T>& visitor) const
{
    visitor.Visit(*this);
}

template <class T> void qv2dPoint<T>::AcceptVisitor(qv2dGeometryVisitor<T>& visitor)
{
    visitor.Visit(*this);
}

template <class T> const qv2dBoundingBox<T>& qv2dPoint<T>::GetBoundingBox() const
{
    if (this->m_boxDirty)
    {
        this->m_box = qv2dBoundingBox<T>(m_point, m_point);
        this->m_boxDirty = false;
    }
    return this->m_box;
}

template <class T> misc::qvAutoPointer<qv2dPoint<T>> qv2dPoint<T>::GetStartPoint() const
{
    // Moving the returned point does not move this one.
    return misc::qvAutoPointer<qv2dPoint<T>>(new qv2dPoint(*this));
}

template <class T> misc::qvAutoPointer<qv2dPoint<T>> qv2dPoint<T>::GetEndPoint() const
{
    return GetStartPoint();
}

template <class T> bool qv2dPoint<T>::IsContinuous(const T&) const
{
    return false;
}

template <class T> T qv2dPoint<T>::GetLength() const
{
    return T(0);
}

template <class T> T qv2dPoint<T>::Distance(const qv2dPoint& other) const
{
    return (*this - other).Length();
}

template <class T> void qv2dPoint<T>::SetX(const T& x)
{
    m_point.x = x;
    this->m_boxDirty = true;
}

template <class T> void qv2dPoint<T>::SetY(const T& y)
{
    m_point.y = y;
    this->m_boxDirty = true;
}

template <class T> qv2dPoint<T>& qv2dPoint<T>::SetCoordinates(const qvTPoint2d<T>& point)
{
    // GetCoordinates hands out a reference to m_point, so a point may be given its own
    // coordinates; the copy is then skipped, yet the box is still marked stale.
    if (&point != &m_point)
        m_point = point;
    this->m_boxDirty = true;
    return *this;
}

template <class T> qv2dPoint<T>& qv2dPoint<T>::operator+=(const qv2dPoint& other)
{
    this->m_boxDirty = true;
    m_point.x += other.m_point.x;
    m_point.y += other.m_point.y;
    return *this;
}

template <class T> qv2dPoint<T>& qv2dPoint<T>::operator*=(const T& factor)
{
    this->m_boxDirty = true;
    m_point.x *= factor;
    m_point.y *= factor;
    return *this;
}

template <class T> qv2dPoint<T> qv2dPoint<T>::Normalize()
{
    this->m_boxDirty = true;
    // Only the exact zero vector is refused; a tiny one is normalised.
    if (m_point.x == T(0) && m_point.y == T(0))
        throw qvcadcamException(qvcadcamException::NULL_VECTOR_NORMALIZE);
    // Taken once before either division, because Length reads both coordinates: (3, 4) gives 5 and
    // then (0.6, 0.8).
    const T length = Length();
    m_point.x /= length;
    m_point.y /= length;
    return *this;
}

template <class T> qv2dPoint<T> qv2dPoint<T>::GetNormalized() const
{
    // Normalize changes its object, so it runs on a copy; a zero vector throws here too.
    qv2dPoint copy(*this);
    return copy.Normalize();
}

template <class T> qv2dPoint<T> qv2dPoint<T>::GetPerpendicular() const
{
    return qv2dPoint(-m_point.y, m_point.x);
}

template <class T> T qv2dPoint<T>::Length() const
{
    const T ax = std::fabs(m_point.x);
    const T ay = std::fabs(m_point.y);
    if (ay < ax)
    {
        // The ratio stays below 1, so its square cannot overflow: (4, 3) gives 0.75, then 4 * 1.25
        // = 5.
        const T ratio = ay / ax;
        return ax * std::sqrt(ratio * ratio + T(1));
    }
    if (ay != T(0))
    {
        // Equal magnitudes land here too, with ratio 1. The zero test above keeps (0, 0) from
        // dividing 0 by 0.
        const T ratio = ax / ay;
        return ay * std::sqrt(ratio * ratio + T(1));
    }
    return T(0);
}

template <class T> bool qv2dPoint<T>::IsNear(const qv2dPoint& other) const
{
    // The comparison is strict: a point exactly at the limit is not near.
    return Distance(other) < static_cast<T>(kDuplicatePoint2d);
}

template <class T> qv2dPoint<T> operator-(const qv2dPoint<T>& a, const qv2dPoint<T>& b)
{
    return qv2dPoint<T>(a.GetX() - b.GetX(), a.GetY() - b.GetY());
}

template <class T> qv2dPoint<T> operator+(const qv2dPoint<T>& a, const qv2dPoint<T>& b)
{
    return qv2dPoint<T>(a.GetX() + b.GetX(), a.GetY() + b.GetY());
}

template <class T> qv2dPoint<T> operator-(const qv2dPoint<T>& a)
{
    return qv2dPoint<T>(-a.GetX(), -a.GetY());
}

template <class T> qv2dPoint<T> operator*(const qv2dPoint<T>& a, qv2dScalar<T> s)
{
    return qv2dPoint<T>(s * a.GetX(), s * a.GetY());
}

template <class T> qv2dPoint<T> operator*(qv2dScalar<T> s, const qv2dPoint<T>& a)
{
    return a * s;
}

// Instantiating the class does not cover the free operators, and their bodies exist only in this
// source file, so each one is instantiated by name. A new operator or coordinate type has to be
// added here as well, or code that uses it fails to link.
#define QV_INSTANTIATE_2D_POINT(T)                                                                 \
    template class qv2dPoint<T>;                                                                   \
    template qv2dPoint<T> operator-(const qv2dPoint<T>&, const qv2dPoint<T>&);                     \
    template qv2dPoint<T> operator+(const qv2dPoint<T>&, const qv2dPoint<T>&);                     \
    template qv2dPoint<T> operator-(const qv2dPoint<T>&);                                          \
    template qv2dPoint<T> operator*(const qv2dPoint<T>&, qv2dScalar<T>);                           \
    template qv2dPoint<T> operator*(qv2dScalar<T>, const qv2dPoint<T>&);

QV_INSTANTIATE_2D_POINT(double)

} // namespace cadcam
