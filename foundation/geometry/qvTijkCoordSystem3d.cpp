/*
 * Converts between local and global coordinates for a system with three axes, and supplies the
 * polymorphic copy and the getter dispatch. The member bodies live here, so other sources link
 * against the instantiations at the end.
 */
#include "foundation/geometry/qvTijkCoordSystem3d.h"

#include "foundation/geometry/qvTCSGetter3dIntf.h"

namespace geoDef
{

template <class T>
qvTijkCoordSystem3d<T>::qvTijkCoordSystem3d(const Vector& origin, const Vector& i, const Vector& j,
                                            const Vector& k)
    : m_origin(origin), m_i(i), m_j(j), m_k(k)
{
}

template <class T>
typename qvTijkCoordSystem3d<T>::Vector
qvTijkCoordSystem3d<T>::ProjectToAxes(const Vector& point) const
{
    return m_i * point.Dot(m_i) + m_j * point.Dot(m_j) + m_k * point.Dot(m_k) - m_origin;
}

template <class T>
typename qvTijkCoordSystem3d<T>::Vector qvTijkCoordSystem3d<T>::ToGlobal(const Vector& local) const
{
    // Axis length scales the result: with origin (1, 0, 0) and i (2, 0, 0), local (3, 0, 0) gives
    // (7, 0, 0).
    return m_origin + m_i * local.x + m_j * local.y + m_k * local.z;
}

template <class T>
misc::qvAutoPointer<qvTAbstractCoordSystem3d<T>> qvTijkCoordSystem3d<T>::Clone() const
{
    // The copy holds its vectors by value, so later SetOrigin or SetI calls on either object leave
    // the other unchanged.
    return misc::qvAutoPointer<qvTAbstractCoordSystem3d<T>>(new qvTijkCoordSystem3d(*this));
}

template <class T> void qvTijkCoordSystem3d<T>::Accept(qvTCSGetter3dIntf<T>& getter) const
{
    getter.Visit(*this);
}

template <class T> void qvTijkCoordSystem3d<T>::Accept(qvTCSGetter3dIntf<T>& getter)
{
    getter.Visit(static_cast<const qvTijkCoordSystem3d&>(*this));
}

template class qvTijkCoordSystem3d<double>;
template class qvTijkCoordSystem3d<float>;

} // namespace geoDef
