#pragma once

namespace cadcam
{

template <class T> class qv3dObject;
template <class T> class qvTMesh;
template <class T> class qvTMeshVNorm;
template <class T> class qv3dGeometry;

// Dispatch over 3d objects: pairs of visits, the first of a pair for the const
// acceptance, the second for the non-const one. Only meshes (second pair) and
// geometry elements (fourth pair) accept it.
template <class T> class qv3dObjectVisitor
{
public:
    virtual void Visit(const qv3dObject<T>& object) = 0;
    virtual void Visit(qv3dObject<T>& object) = 0;
    virtual void Visit(const qvTMesh<T>& mesh) = 0;
    virtual void Visit(qvTMesh<T>& mesh) = 0;
    virtual void Visit(const qvTMeshVNorm<T>& mesh) = 0;
    virtual void Visit(qvTMeshVNorm<T>& mesh) = 0;
    virtual void Visit(const qv3dGeometry<T>& geometry) = 0;
    virtual void Visit(qv3dGeometry<T>& geometry) = 0;

protected:
    // Visitors live on their users' stacks and are never deleted through this.
    ~qv3dObjectVisitor() = default;
};

} // namespace cadcam
