/*
 * Converts points between plane coordinates and a frame of one origin and two axes. Going in
 * subtracts the origin and takes dot products with the axes; going out adds the scaled axes to the
 * origin.
 */
#include "foundation/opbuilder/qvTCoordSystem2d.h"

namespace geoDef
{

template <class T>
qvTijCoordSystem2d<T>::qvTijCoordSystem2d(const Vector& origin, const Vector& i, const Vector& j)
    : m_origin(origin), m_i(i), m_j(j)
{
}

template <class T>
typename qvTijCoordSystem2d<T>::Vector
qvTijCoordSystem2d<T>::ProjectToAxes(const Vector& point) const
{
    return m_i * point.Dot(m_i) + m_j * point.Dot(m_j) - m_origin;
}

template <class T>
typename qvTijCoordSystem2d<T>::Vector
qvTijCoordSystem2d<T>::TransformToSystem(const Vector& point) const
{
    const Vector relative = point - m_origin;
    // With origin (1, 2) and axes (0, 1) and (-1, 0), the point (1, 5) becomes (3, 0).
    return Vector(relative.Dot(m_i), relative.Dot(m_j));
}

template <class T>
typename qvTijCoordSystem2d<T>::Vector
qvTijCoordSystem2d<T>::TransformToGlobal(const Vector& local) const
{
    return m_origin + m_i * local.x + m_j * local.y;
}

template <class T>
misc::qvAutoPointer<qvTAbstractCoordSystem2d<T>> qvTijCoordSystem2d<T>::Clone() const
{
    return misc::qvAutoPointer<qvTAbstractCoordSystem2d<T>>(new qvTijCoordSystem2d(*this));
}

template <class T> void qvTijCoordSystem2d<T>::Accept(qvTCSGetter2dIntf<T>& getter)
{
    getter.Visit(static_cast<const qvTijCoordSystem2d&>(*this));
}

template <class T> void qvTijCoordSystem2d<T>::Accept(qvTCSGetter2dIntf<T>& getter) const
{
    getter.Visit(*this);
}

// The member bodies are visible only here, so another element type needs its own instantiation
// line.
template class qvTijCoordSystem2d<double>;

} // namespace geoDef
