/*
 * Reads the origin and axes out of a coordinate system by double dispatch: the kind of the system
 * selects the Visit overload. A full system hands over its three axes, a two-axis system gets its
 * third one computed, and the remaining kinds end in an exception.
 */
#include "foundation/geometry/qvTCSijkGetter.h"

#include "foundation/geometry/qvTijCoordSystem3d.h"
#include "foundation/geometry/qvTijkCoordSystem3d.h"
#include "foundation/misc/qvException.h"

namespace geoDef
{

template <class T> void qvTCSijkGetter<T>::Visit(const qvTijkCoordSystem3d<T>& system)
{
    m_origin = system.GetOrigin();
    m_i = system.GetI();
    m_j = system.GetJ();
    m_k = system.GetK();
}

template <class T> void qvTCSijkGetter<T>::Visit(const qvTijCoordSystem3d<T>& system)
{
    m_origin = system.GetOrigin();
    m_i = system.GetI();
    m_j = system.GetJ();
    // Right-handed by construction: i = (1, 0, 0) and j = (0, 1, 0) give k = (0, 0, 1).
    m_k = m_i.Cross(m_j);
}

template <class T> void qvTCSijkGetter<T>::Visit(const qvTiCoordSystem3d<T>& /*system*/)
{
    throw misc::qvException(0, "Unable to get Helix coordinates from an qvTiCoordSystem3d",
                            nullptr);
}

template <class T> void qvTCSijkGetter<T>::Visit(const qvTCoordSystem3d<T>& /*system*/)
{
    throw misc::qvException(0, "Unable to get Helix coordinates from an qvTCoordSystem3d", nullptr);
}

template <class T> void qvTCSijkGetter<T>::Visit(const qvTAbstractCoordSystem3d<T>& /*system*/)
{
    throw misc::qvException(0, "Unable to get coordinates from an abstract class", nullptr);
}

template class qvTCSijkGetter<double>;

} // namespace geoDef
