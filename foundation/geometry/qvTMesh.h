#pragma once

#include "foundation/geometry/qv3dObject.h"
#include "foundation/geometry/qvContainerMesh.h"

namespace cadcam
{

// A triangle mesh as a 3d object; the object's box is the mesh's cached box,
// computed on request from the corners of the triangles.
template <class T> class qvTMesh : public qvContainerMesh<T>, public qv3dObject<T>
{
public:
    typedef typename qvContainerMesh<T>::PointList PointList;
    typedef typename qvContainerMesh<T>::TriangleList TriangleList;
    typedef typename qvContainerMesh<T>::Units Units;

    explicit qvTMesh(Units units);
    qvTMesh(const misc::qvAutoPointer<PointList>& points,
            const misc::qvAutoPointer<TriangleList>& triangles, Units units);
    // The float mesh starts with an unset box, the double mesh keeps the
    // source's.
    qvTMesh(const qvTMesh& other);
    qvTMesh& operator=(const qvTMesh& other);
    ~qvTMesh() override;

    void AcceptVisitor(qv3dObjectVisitor<T>& visitor) const override;
    void AcceptVisitor(qv3dObjectVisitor<T>& visitor) override;
    // An unset or single-point cache is computed again.
    const qv3dBoundingBox<T>& GetBoundingBox() const override;

protected:
    // Every change of the contents makes the cached box unset.
    void OnContentsChanged() override;
};

extern template class qvTMesh<float>;
extern template class qvTMesh<double>;

} // namespace cadcam
