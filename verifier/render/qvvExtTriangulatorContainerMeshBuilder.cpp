/*
 * Collects triangles and quads into an indexed mesh between Begin and Finish. Single triangles
 * bring their own three vertices, while consecutive quads form a strip that reuses the last two
 * vertices in the list as the next near edge. That makes the tail of the vertex list shared state:
 * whatever else appends vertices must start a new strip.
 */
#include "verifier/render/qvvExtTriangulatorContainerMeshBuilder.h"

namespace Verifier
{
namespace
{

qvvPoint3f PositionOf(const qvvVertexDataPoint& vertex)
{
    return qvvPoint3f(vertex.x, vertex.y, vertex.z);
}

// (b - a) x (c - a), not normalised.
qvvPoint3f Cross(const qvvVertexDataPoint& a, const qvvVertexDataPoint& b,
                 const qvvVertexDataPoint& c)
{
    // The length of the result is twice the triangle's area: legs 2 and 3 at a right angle give 6.
    const qvvPoint3f u = PositionOf(b) - PositionOf(a);
    const qvvPoint3f v = PositionOf(c) - PositionOf(a);
    return qvvPoint3f(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
}

} // namespace

void qvvExtTriangulatorContainerMeshBuilder::Begin()
{
    // Fresh lists: a mesh finished earlier keeps the old ones to itself.
    m_vertices = misc::qvAutoPointer<VertexList>(new VertexList());
    m_triangles = misc::qvAutoPointer<TriangleList>(new TriangleList());
    StartStrip();
}

// Throws if Begin has not created the lists. The mesh is built from these list pointers.
void qvvExtTriangulatorContainerMeshBuilder::Finish(Units units)
{
    if (m_vertices.IsNull() || m_triangles.IsNull())
        misc::ThrowNullPointerAccess();
    m_resultMesh = misc::qvAutoPointer<qvvVertexDataMesh>(
        new qvvVertexDataMesh(m_vertices, m_triangles, units));
}

void qvvExtTriangulatorContainerMeshBuilder::AddTriangle(const Vertex& a, const Vertex& b,
                                                         const Vertex& c)
{
    const qvvPoint3f n = Cross(b, c, a); // (c - b) x (a - b)
    // Compares the squared length, which avoids a root. A rejected triangle returns before
    // StartStrip, so it leaves a running quad strip intact.
    if (n.x * n.x + n.y * n.y + n.z * n.z <= kDegenerateNormal2)
        return;
    VertexList& vertices = *m_vertices;
    TriangleList& triangles = *m_triangles;
    // The three new vertices would otherwise be taken for the far edge of the previous quad.
    StartStrip();
    vertices.push_back(a);
    vertices.push_back(b);
    vertices.push_back(c);
    const uint32_t count = static_cast<uint32_t>(vertices.size());
    triangles.push_back(cadcam::qvMeshTriangle<qvvPoint3f>(count - 3, count - 2, count - 1, n));
}

void qvvExtTriangulatorContainerMeshBuilder::AddQuad(const Vertex& p0, const Vertex& p1,
                                                     const Vertex& p2, const Vertex& p3,
                                                     bool split13)
{
    // Stored as p0, p1, p3, p2 so that the far edge ends the list. A continuing quad must have its
    // p0 and p1 at the previous p3 and p2, as its own are not stored.
    if (IsNewStrip() || m_vertices->size() < 4)
    {
        m_vertices->push_back(p0);
        m_vertices->push_back(p1);
        m_vertices->push_back(p3);
        m_vertices->push_back(p2);
        m_newStrip = 0;
    }
    else
    {
        VertexList& vertices = *m_vertices;
        const std::size_t d = vertices.size();
        const float z = vertices[d - 1].z;
        // When all six points share exactly the same z, the previous quad is stretched: spans 0 to
        // 1 and 1 to 2 become one quad from 0 to 2. Its triangles follow through their indices, so
        // none are added.
        if (vertices[d - 2].z == z && vertices[d - 3].z == z && vertices[d - 4].z == z &&
            p3.z == z && p2.z == z)
        {
            // The previous quad's far edge moves to this quad's far edge.
            vertices[d - 1].x = p2.x;
            vertices[d - 1].y = p2.y;
            vertices[d - 2].x = p3.x;
            vertices[d - 2].y = p3.y;
            return;
        }
        vertices.push_back(p3);
        m_vertices->push_back(p2);
    }

    TriangleList& triangles = *m_triangles;
    // The first quad has d = 4 and uses 0, 1, 3, 2 for p0 to p3. The next has d = 6, so its p0 and
    // p1 are vertices 2 and 3.
    const uint32_t d = static_cast<uint32_t>(m_vertices->size());
    const uint32_t i0 = d - 4;
    const uint32_t i1 = d - 3;
    const uint32_t i3 = d - 2;
    const uint32_t i2 = d - 1;
    typedef cadcam::qvMeshTriangle<qvvPoint3f> Triangle;
    // Chooses the diagonal p1-p3 or p0-p2; both keep the winding of the quad.
    if (split13)
    {
        triangles.push_back(Triangle(i0, i1, i3, Cross(p0, p1, p3)));
        triangles.push_back(Triangle(i2, i3, i1, Cross(p2, p3, p1)));
    }
    else
    {
        triangles.push_back(Triangle(i0, i1, i2, Cross(p0, p1, p2)));
        triangles.push_back(Triangle(i0, i2, i3, Cross(p0, p2, p3)));
    }
}

} // namespace Verifier
