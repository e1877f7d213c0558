#pragma once

#include "foundation/geometry/qvMeshTriangle.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/geometry/qvTPointData.h"
#include "foundation/geometry/qvvVertexData.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvMeasurable.h"

#include <cstdint>
#include <vector>

namespace cadcam
{

// Error code of a merge of meshes in different units.
constexpr uint32_t kMeshMergeUnitsError = 3512;

// Triangle mesh storage. Both lists are shared: meshes built from the same
// lists see each other's changes.
template <class T, class P = qvTPoint3d<T>, class N = qvTPoint3d<T>>
class qvContainerMesh : public measures::qvMeasurable
{
public:
    typedef std::vector<P> PointList;
    typedef std::vector<qvMeshTriangle<N>> TriangleList;
    typedef measures::qvUnitsFactory::Units Units;

    // Two new empty lists.
    explicit qvContainerMesh(Units units);
    // Shares the given lists; a triangle naming a point outside the point
    // list is refused (qvIdxRangeException with the largest point index).
    qvContainerMesh(const misc::qvAutoPointer<PointList>& points,
                    const misc::qvAutoPointer<TriangleList>& triangles, Units units);
    // Deep copy: the new mesh shares nothing with the source.
    qvContainerMesh(const qvContainerMesh& other);
    // Copies the contents into this mesh's own lists (their sharers see the
    // change) and relabels the units without scaling.
    qvContainerMesh& operator=(const qvContainerMesh& other);
    ~qvContainerMesh() override;

    unsigned int GetNumberOfPoints() const;
    unsigned int GetNumberOfTriangles() const;
    N GetTriangleNormal(unsigned int triangle) const;
    // Index errors are qvIdxRangeException<unsigned int>: (triangles - 1,
    // triangle), (2, corner), and (points - 1, vertex) for a damaged triangle.
    const P& GetTrianglePoint(unsigned int triangle, unsigned int corner) const;
    P& GetTrianglePoint(unsigned int triangle, unsigned int corner);

    const misc::qvAutoPointer<PointList>& GetPointList() const { return m_points; }
    const misc::qvAutoPointer<TriangleList>& GetTriangleList() const { return m_triangles; }

    // Empties both lists; the lists themselves stay shared.
    void Clear();
    // Exchanges the contents of this mesh's lists (their sharers see the
    // change) with the given ones, without copying; a triangle naming a point
    // outside the new points is refused before anything changes.
    void SwapContents(PointList& points, TriangleList& triangles);
    // Multiplies the point coordinates by the factor rounded to float; the
    // units are stored by SetUnits.
    void Scale(Units units, const double& factor) override;
    // Appends a mesh of the same units, welding points equal at the heads of
    // the two sorted walks.
    void Merge(const qvContainerMesh& other);

protected:
    // Called after every change of the contents, so that caches can follow.
    virtual void OnContentsChanged() {}

private:
    misc::qvAutoPointer<TriangleList> m_triangles;
    misc::qvAutoPointer<PointList> m_points;
};

// Refuses a triangle that names a point at or beyond pointCount.
template <class N>
void CheckVertexIndices(const std::vector<qvMeshTriangle<N>>& triangles, std::size_t pointCount);

// Fills the float target from the double source (points and normals rounded).
void ConvertMesh(const qvContainerMesh<double>& source, qvContainerMesh<float>& target);

extern template class qvContainerMesh<float>;
extern template class qvContainerMesh<double>;
extern template class qvContainerMesh<float, qvTPointData<float, Verifier::qvvVertexData>,
                                      qvTPoint3d<float>>;

} // namespace cadcam
