/*
 * Places points in a plane given by an origin and two axes, which are stored as passed, and lets a
 * getter receive the concrete type through double dispatch.
 */
#include "foundation/geometry/qvTijCoordSystem3d.h"

#include "foundation/geometry/qvTCSGetter3dIntf.h"

namespace geoDef
{

template <class T>
qvTijCoordSystem3d<T>::qvTijCoordSystem3d(const Vector& origin, const Vector& i, const Vector& j)
    : m_origin(origin), m_i(i), m_j(j)
{
}

template <class T>
typename qvTijCoordSystem3d<T>::Vector
qvTijCoordSystem3d<T>::ProjectToAxes(const Vector& point) const
{
    return m_i * point.Dot(m_i) + m_j * point.Dot(m_j) - m_origin;
}

template <class T>
typename qvTijCoordSystem3d<T>::Vector qvTijCoordSystem3d<T>::ToGlobal(const Vector& local) const
{
    // With origin (1, 2, 0), i (1, 0, 0) and j (0, 1, 0), local (3, 4, 9) gives (4, 6, 0).
    return m_origin + m_i * local.x + m_j * local.y;
}

template <class T>
misc::qvAutoPointer<qvTAbstractCoordSystem3d<T>> qvTijCoordSystem3d<T>::Clone() const
{
    return misc::qvAutoPointer<qvTAbstractCoordSystem3d<T>>(new qvTijCoordSystem3d(*this));
}

template <class T> void qvTijCoordSystem3d<T>::Accept(qvTCSGetter3dIntf<T>& getter) const
{
    getter.Visit(*this);
}

template <class T> void qvTijCoordSystem3d<T>::Accept(qvTCSGetter3dIntf<T>& getter)
{
    // The cast makes both Accept forms pick the getter's overload for a const system.
    getter.Visit(static_cast<const qvTijCoordSystem3d&>(*this));
}

template class qvTijCoordSystem3d<double>;

} // namespace geoDef
