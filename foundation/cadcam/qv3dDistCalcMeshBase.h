#pragma once

#include "foundation/cadcam/qv3dIDistCalcMesh.h"
#include "foundation/cadcam/qvMeshBspTree.h"
#include "foundation/misc/qvAutoPointer.h"

namespace distcalc
{

// Holds the calculator's own copy of the mesh and the search tree over it.
template <class T> class qv3dDistCalcMeshBase : public qv3dIDistCalcMesh<T>
{
public:
    typedef typename qv3dIDistCalcMesh<T>::Point Point;
    typedef typename qv3dIDistCalcMesh<T>::Mesh Mesh;

    explicit qv3dDistCalcMeshBase(const Mesh* mesh);
    ~qv3dDistCalcMeshBase() override;
    qv3dDistCalcMeshBase(const qv3dDistCalcMeshBase&) = delete;
    qv3dDistCalcMeshBase& operator=(const qv3dDistCalcMeshBase&) = delete;

    const Mesh* GetMesh() const override { return m_mesh; }
    using qv3dIDistCalcMesh<T>::GetDistance;
    // The root of GetSquaredDistance.
    T GetDistance(const Point& point) override;

    const qvDistCalcMeshData<T>& GetMeshData() const { return m_data; }
    // Null until the tree is built.
    const qvMeshBspTree<T>* GetTree() const { return m_tree.GetPointer(); }

protected:
    // "Accessing QV_NULL pointer" when there is no tree.
    qvMeshBspTree<T>& Tree() const;

    const Mesh* m_mesh;
    misc::qvAutoPointer<qvMeshBspTree<T>> m_tree;
    qvDistCalcMeshData<T> m_data;
};

extern template class qv3dDistCalcMeshBase<float>;

} // namespace distcalc
