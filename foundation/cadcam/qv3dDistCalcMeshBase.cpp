/*
 * Common base of the mesh distance calculators, deriving the plain distance from the squared one.
 */
#include "foundation/cadcam/qv3dDistCalcMeshBase.h"

#include "foundation/misc/qvException.h"

#include <cmath>

namespace distcalc
{

// The mesh pointer is kept as given and not deleted here. The tree starts out null, so Tree throws
// until a derived class sets it.
template <class T>
qv3dDistCalcMeshBase<T>::qv3dDistCalcMeshBase(const Mesh* mesh) : m_mesh(mesh), m_tree(), m_data()
{
}

template <class T> qv3dDistCalcMeshBase<T>::~qv3dDistCalcMeshBase() = default;

template <class T> T qv3dDistCalcMeshBase<T>::GetDistance(const Point& point)
{
    return std::sqrt(this->GetSquaredDistance(point));
}

template <class T> qvMeshBspTree<T>& qv3dDistCalcMeshBase<T>::Tree() const
{
    if (m_tree.IsNull())
        misc::ThrowNullPointerAccess();
    return *m_tree.GetPointer();
}

template class qv3dDistCalcMeshBase<float>;

} // namespace distcalc
