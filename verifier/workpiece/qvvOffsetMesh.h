#pragma once

#include "foundation/geometry/qv3dBoundingBox.h"
#include "foundation/geometry/qvTPoint3d.h"

#include <cstdint>
#include <vector>

namespace Verifier
{

// A triangle mesh standing for the solid within each triangle's own offset
// distance of it; every triangle also carries the colour its material gets.
class qvvOffsetMesh
{
public:
    struct Triangle
    {
        cadcam::qvTPoint3d<float> m_vertex[3];
        float m_offset = 0.0f;
        int32_t m_color = 0;
    };

    // cellSize: the resolution the rasterizer aims at; mergeTolerance: nail
    // ends closer than this are snapped together, 0 keeps the plain colours.
    qvvOffsetMesh(float cellSize, float mergeTolerance);
    virtual ~qvvOffsetMesh();

    // Grows the bounding box by the three vertices.
    void AddTriangle(const cadcam::qvTPoint3d<float>& p0, const cadcam::qvTPoint3d<float>& p1,
                     const cadcam::qvTPoint3d<float>& p2, float offset, int32_t color);

    const std::vector<Triangle>& GetTriangles() const { return m_triangles; }
    // The box of all vertices; the empty sentinel while there is none.
    const cadcam::qv3dBoundingBox<float>& GetBoundingBox() const { return m_box; }
    float GetCellSize() const { return m_cellSize; }
    float GetMergeTolerance() const { return m_mergeTolerance; }

private:
    std::vector<Triangle> m_triangles;
    cadcam::qv3dBoundingBox<float> m_box;
    float m_cellSize;
    float m_mergeTolerance;
};

} // namespace Verifier
