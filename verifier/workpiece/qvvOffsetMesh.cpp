/*
 * Collects triangles by value, each with its own offset and colour, and grows one bounding box
 * alongside, so the box needs no later pass over the list.
 */
#include "verifier/workpiece/qvvOffsetMesh.h"

namespace Verifier
{

qvvOffsetMesh::qvvOffsetMesh(float cellSize, float mergeTolerance)
    : m_cellSize(cellSize), m_mergeTolerance(mergeTolerance)
{
}

qvvOffsetMesh::~qvvOffsetMesh() = default;

void qvvOffsetMesh::AddTriangle(const cadcam::qvTPoint3d<float>& p0,
                                const cadcam::qvTPoint3d<float>& p1,
                                const cadcam::qvTPoint3d<float>& p2, float offset, int32_t color)
{
    Triangle triangle;
    triangle.m_vertex[0] = p0;
    triangle.m_vertex[1] = p1;
    triangle.m_vertex[2] = p2;
    triangle.m_offset = offset;
    triangle.m_color = color;
    m_triangles.push_back(triangle);
    // Only the bare vertices count: the offset does not widen the box.
    for (const cadcam::qvTPoint3d<float>& p : triangle.m_vertex)
        m_box.AddPoint(p.x, p.y, p.z);
}

} // namespace Verifier
