#pragma once

#include "foundation/cadcam/qv3dDistCalcMeshBase.h"
#include "foundation/misc/qvAutoPointer.h"

#include <cstdint>

namespace distTool
{

// Point-to-mesh distance over a merged copy of a mesh. Triangle and point
// indices are the calculator's own numbering: equal points are merged and
// triangles with coinciding corners (or a non-finite corner) are dropped.
template <class T> class qvDistToolMeshPoint : public distcalc::qv3dDistCalcMeshBase<T>
{
public:
    typedef typename distcalc::qv3dDistCalcMeshBase<T>::Point Point;
    typedef typename distcalc::qv3dDistCalcMeshBase<T>::Mesh Mesh;

    // The mesh is referenced, not owned, and must outlive the calculator.
    qvDistToolMeshPoint(const Mesh* mesh, int32_t minimumTriangles, int32_t depth);
    ~qvDistToolMeshPoint() override;

    T GetDistance(const Point& point, Point& closest, Point& normal) override;
    T GetDistance(const Point& point, Point& closest) override;
    T GetDistance(const Point& point) override;
    T GetSquaredDistance(const Point& point) override;
    // Without a nearest triangle (empty mesh) the vertices are (0, 0, 0).
    virtual T GetDistance(const Point& point, Point& closest, Point& normal, Point& first,
                          Point& second, Point& third);
    // The index is -1 without a nearest triangle.
    virtual T GetDistance(const Point& point, Point& closest, Point& normal, int32_t& triangle);
    // No search and no snapping to the triangle.
    virtual T GetTriangleDistance(const Point& point, const Point& a, const Point& b,
                                  const Point& c, Point& closest, Point& normal);
    // An index outside the calculator's triangles is an index range error.
    virtual T GetTriangleDistance(const Point& point, int32_t triangle, Point& closest,
                                  Point& normal);

private:
    void Import(const Mesh& mesh);
    void Build(int32_t minimumTriangles, int32_t depth);
};

// The calculator over the mesh with the tree limits 100 and 100, wrapped in
// the per-thread caching proxy.
misc::qvAutoPointer<distcalc::qv3dIDistCalcMesh<float>>
CreateDistCalcMeshProxy(const cadcam::qvContainerMesh<float, cadcam::qvTPoint3d<float>,
                                                      cadcam::qvTPoint3d<float>>* mesh);

extern template class qvDistToolMeshPoint<float>;

} // namespace distTool
