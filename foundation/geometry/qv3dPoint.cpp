/*
 * Keeps a point's box equal to its coordinates and supplies the vector arithmetic on points. Each
 * constructor and the assignment set the coordinates first and then call SetBoxToPoint, which
 * reads them. The operators and Cross leave their operands alone and return new points, so
 * arithmetic cannot disturb a point shared by several lines. Seen as a geometry element, a point
 * has zero length, no end points and no continuity.
 */
#include "foundation/geometry/qv3dPoint.h"

#include "foundation/misc/qvcadcamException.h"

#include <cmath>

namespace cadcam
{

template <class T> qv3dPoint<T>::qv3dPoint() : m_x(0), m_y(0), m_z(0)
{
    SetBoxToPoint();
}

template <class T>
qv3dPoint<T>::qv3dPoint(const qvTPoint3d<T>& point) : m_x(point.x), m_y(point.y), m_z(point.z)
{
    SetBoxToPoint();
}

template <class T>
qv3dPoint<T>::qv3dPoint(const T& x, const T& y, const T& z) : m_x(x), m_y(y), m_z(z)
{
    SetBoxToPoint();
}

template <class T>
qv3dPoint<T>::qv3dPoint(const qv3dPoint& other)
    : qv3dGeometry<T>(other), m_x(other.m_x), m_y(other.m_y), m_z(other.m_z)
{
    // Set again from the copied coordinates, so the box does not depend on what the base copy
    // brought along.
    SetBoxToPoint();
}

template <class T> qv3dPoint<T> qv3dPoint<T>::operator=(const qv3dPoint& other)
{
    // Only the coordinates and the box change; the object keeps its identity, so lines holding it
    // see the new position.
    if (&other != this)
    {
        m_x = other.m_x;
        m_y = other.m_y;
        m_z = other.m_z;
        SetBoxToPoint();
    }
    return *this;
}

template <class T> void qv3dPoint<T>::SetBoxToPoint()
{
    // Both corners are the same point, giving a box of zero size. Code that changes the
    // coordinates has to call this afterwards, or the box keeps the old place.
    const qvTPoint3d<T> p(m_x, m_y, m_z);
    this->m_box = qv3dBoundingBox<T>(p, p);
}

template <class T> void qv3dPoint<T>::AcceptVisitor(qv3dGeometryVisitor<T>& visitor) const
{
    visitor.Visit(*this);
}

template <class T> void qv3dPoint<T>::AcceptVisitor(qv3dGeometryVisitor<T>& visitor)
{
    visitor.Visit(*this);
}

template <class T> misc::qvAutoPointer<qv3dPoint<T>> qv3dPoint<T>::GetStartPoint() const
{
    // Callers that walk elements of mixed kinds must test for the empty pointer before using it.
    return misc::qvAutoPointer<qv3dPoint<T>>();
}

template <class T> misc::qvAutoPointer<qv3dPoint<T>> qv3dPoint<T>::GetEndPoint() const
{
    return misc::qvAutoPointer<qv3dPoint<T>>();
}

template <class T> bool qv3dPoint<T>::IsContinuous(const T&) const
{
    // False whatever the tolerance, whereas lines and helices answer true.
    return false;
}

template <class T> T qv3dPoint<T>::GetLength() const
{
    return T(0);
}

template <class T> T qv3dPoint<T>::Distance(qv3dPoint other) const
{
    const T dx = m_x - other.m_x;
    const T dy = m_y - other.m_y;
    const T dz = m_z - other.m_z;
    // The squares are formed in T, so for float a difference beyond about 1.8e19 overflows to
    // infinity.
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

template <class T> bool qv3dPoint<T>::IsNear(qv3dPoint other, T tolerance) const
{
    // With a tolerance of 0 even two identical points are not near, since 0 < 0 is false.
    return Distance(other) < tolerance;
}

template <class T> qv3dPoint<T> qv3dPoint<T>::GetNormalized() const
{
    // Only the exact zero vector is refused; a tiny one is normalised.
    if (m_x == T(0) && m_y == T(0) && m_z == T(0))
        throw qvcadcamException(qvcadcamException::NULL_VECTOR_NORMALIZE);
    // Dividing by the length keeps the direction: (3, 0, 4) has length 5 and becomes (0.6, 0,
    // 0.8).
    const T length = std::sqrt(m_x * m_x + m_y * m_y + m_z * m_z);
    return qv3dPoint(m_x / length, m_y / length, m_z / length);
}

template <class T> qv3dPoint<T> operator+(const qv3dPoint<T>& a, const qv3dPoint<T>& b)
{
    return qv3dPoint<T>(a.GetX() + b.GetX(), a.GetY() + b.GetY(), a.GetZ() + b.GetZ());
}

template <class T> qv3dPoint<T> operator-(const qv3dPoint<T>& a, const qv3dPoint<T>& b)
{
    return qv3dPoint<T>(a.GetX() - b.GetX(), a.GetY() - b.GetY(), a.GetZ() - b.GetZ());
}

template <class T> qv3dPoint<T> operator-(const qv3dPoint<T>& a)
{
    return qv3dPoint<T>(-a.GetX(), -a.GetY(), -a.GetZ());
}

template <class T> qv3dPoint<T> operator*(const qv3dPoint<T>& a, qvScalar<T> s)
{
    return qv3dPoint<T>(s * a.GetX(), s * a.GetY(), s * a.GetZ());
}

template <class T> qv3dPoint<T> operator*(qvScalar<T> s, const qv3dPoint<T>& a)
{
    // Forwards to the other order, so both orders give the same coordinates.
    return a * s;
}

template <class T> qv3dPoint<T> operator/(const qv3dPoint<T>& a, qvScalar<T> s)
{
    // A zero divisor is not refused; it gives infinite or NaN coordinates.
    return qv3dPoint<T>(a.GetX() / s, a.GetY() / s, a.GetZ() / s);
}

template <class T> qv3dPoint<T> Cross(const qv3dPoint<T>& a, const qv3dPoint<T>& b)
{
    // Right-handed: (1, 0, 0) and (0, 1, 0) give (0, 0, 1), and swapping the operands flips the
    // sign. Parallel operands give the zero vector, apart from rounding, and GetNormalized throws
    // on an exact zero.
    return qv3dPoint<T>(a.GetY() * b.GetZ() - a.GetZ() * b.GetY(),
                        a.GetZ() * b.GetX() - a.GetX() * b.GetZ(),
                        a.GetX() * b.GetY() - a.GetY() * b.GetX());
}

// The template bodies are visible only in this file, so each scalar type needs its own
// instantiation to link. A new free operator needs a line here too, because instantiating the
// class does not cover it.
#define QV_INSTANTIATE_3D_POINT(T)                                                                 \
    template class qv3dPoint<T>;                                                                   \
    template qv3dPoint<T> operator+(const qv3dPoint<T>&, const qv3dPoint<T>&);                     \
    template qv3dPoint<T> operator-(const qv3dPoint<T>&, const qv3dPoint<T>&);                     \
    template qv3dPoint<T> operator-(const qv3dPoint<T>&);                                          \
    template qv3dPoint<T> operator*(const qv3dPoint<T>&, qvScalar<T>);                             \
    template qv3dPoint<T> operator*(qvScalar<T>, const qv3dPoint<T>&);                             \
    template qv3dPoint<T> operator/(const qv3dPoint<T>&, qvScalar<T>);                             \
    template qv3dPoint<T> Cross(const qv3dPoint<T>&, const qv3dPoint<T>&);

QV_INSTANTIATE_3D_POINT(float)
QV_INSTANTIATE_3D_POINT(double)

} // namespace cadcam
