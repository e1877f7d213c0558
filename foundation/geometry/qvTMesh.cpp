/*
 * Joins the mesh container with the 3d object interface and keeps a lazily computed bounding box.
 * GetBoundingBox fills the cache from the triangle corners, OnContentsChanged empties it, and the
 * next request computes it again. Both visitor overloads hand the mesh itself to the visitor.
 */
#include "foundation/geometry/qvTMesh.h"

#include "foundation/geometry/qv3dObjectVisitor.h"

#include <type_traits>

namespace cadcam
{

template <class T> qvTMesh<T>::qvTMesh(Units units) : qvContainerMesh<T>(units), qv3dObject<T>() {}

template <class T>
qvTMesh<T>::qvTMesh(const misc::qvAutoPointer<PointList>& points,
                    const misc::qvAutoPointer<TriangleList>& triangles, Units units)
    : qvContainerMesh<T>(points, triangles, units), qv3dObject<T>()
{
}

template <class T>
qvTMesh<T>::qvTMesh(const qvTMesh& other) : qvContainerMesh<T>(other), qv3dObject<T>()
{
    if (std::is_same<T, double>::value)
        this->m_box = other.m_box;
}

template <class T> qvTMesh<T>& qvTMesh<T>::operator=(const qvTMesh& other)
{
    if (this != &other)
        qvContainerMesh<T>::operator=(other);
    return *this;
}

template <class T> qvTMesh<T>::~qvTMesh() = default;

template <class T> void qvTMesh<T>::AcceptVisitor(qv3dObjectVisitor<T>& visitor) const
{
    visitor.Visit(*this);
}

template <class T> void qvTMesh<T>::AcceptVisitor(qv3dObjectVisitor<T>& visitor)
{
    visitor.Visit(*this);
}

template <class T> const qv3dBoundingBox<T>& qvTMesh<T>::GetBoundingBox() const
{
    // The cache is written from a const method, so simultaneous first calls on one mesh need
    // outside locking.
    qv3dBoundingBox<T>& box = this->m_box;
    if (box.IsBox3dSet() && !box.IsBox3dZeroSize())
        return box;
    const unsigned int triangles = this->GetNumberOfTriangles();
    if (triangles == 0)
    {
        // Without triangles there is no corner to start from, so the result is an unset box.
        box = qv3dBoundingBox<T>();
        return box;
    }
    // Starting from a real corner avoids artificial limits, and points that no triangle uses do
    // not enlarge the box. Corners (0, 0, 0), (2, 0, 0) and (0, 3, 0) give high = (2, 3, 0).
    qvTPoint3d<T> low = this->GetTrianglePoint(0, 0);
    qvTPoint3d<T> high = low;
    for (unsigned int t = 0; t < triangles; ++t)
        for (unsigned int corner = 0; corner < 3; ++corner)
        {
            const qvTPoint3d<T>& p = this->GetTrianglePoint(t, corner);
            low.x = p.x < low.x ? p.x : low.x;
            low.y = p.y < low.y ? p.y : low.y;
            low.z = p.z < low.z ? p.z : low.z;
            high.x = p.x > high.x ? p.x : high.x;
            high.y = p.y > high.y ? p.y : high.y;
            high.z = p.z > high.z ? p.z : high.z;
        }
    box = qv3dBoundingBox<T>(low, high);
    return box;
}

template <class T> void qvTMesh<T>::OnContentsChanged()
{
    this->m_box = qv3dBoundingBox<T>();
}

template class qvTMesh<float>;
template class qvTMesh<double>;

} // namespace cadcam
