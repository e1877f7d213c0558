#pragma once

#include "foundation/geometry/qvTMesh.h"

#include <array>
#include <cstdint>
#include <vector>

namespace cadcam
{

// A mesh prepared for smooth drawing: duplicate triangles removed, windings
// and triangle normals consistent (optionally facing outward), vertices split
// where the surface bends by more than the crease angle, one unit normal per
// vertex. It always owns its lists.
template <class T> class qvTMeshVNorm : public qvTMesh<T>
{
public:
    typedef typename qvTMesh<T>::PointList PointList;
    typedef typename qvTMesh<T>::TriangleList TriangleList;
    // Neighbours across edges 0 (corner 0 to 1), 1 and 2; -1 where none.
    typedef std::array<int32_t, 3> Neighbours;

    qvTMeshVNorm(const qvTMesh<T>& source, double creaseAngle, bool orientOutward);
    // Crease angle 15 degrees, consistent windings without the outward test.
    explicit qvTMeshVNorm(const misc::qvAutoPointer<qvTMesh<T>>& source);
    // Copies carry points, triangles, vertex normals, units and the crease
    // angle, but neither neighbours nor split vertices.
    qvTMeshVNorm(const qvTMeshVNorm& other);
    qvTMeshVNorm& operator=(const qvTMeshVNorm& other);
    ~qvTMeshVNorm() override;

    void Clear();

    const std::vector<Neighbours>& GetTriangleNeighbours() const { return m_neighbours; }
    const std::vector<uint32_t>& GetSplitVertices() const { return m_splitVertices; }
    const std::vector<qvTPoint3d<T>>& GetVertexNormals() const { return m_vertexNormals; }
    double GetCreaseAngle() const { return m_creaseAngle; }

private:
    // A triangle corner while building: its position, triangle and corner.
    struct Corner
    {
        qvTPoint3d<T> m_position;
        uint32_t m_triangle;
        uint32_t m_corner;
    };

    void Init(const qvTMesh<T>& source, double creaseAngle, bool orientOutward);
    void BuildMeshVertexIncidence(const qvTMesh<T>& source);
    void RemoveDuplicateTriangles(const qvTMesh<T>& source);
    void BuildTriangleNeighbours();
    void OrientTriangles(bool outward);
    void SplitVerticesByCreaseAngle();
    void ComputeVertexNormals();

    // Helpers over the corner records (the triangles index them while building).
    const qvTPoint3d<T>& CornerPosition(uint32_t triangle, unsigned int corner) const;
    bool HasCornerAt(uint32_t triangle, const qvTPoint3d<T>& position) const;
    void EqualRun(uint32_t record, uint32_t& first, uint32_t& last) const;
    void FlipTriangle(uint32_t triangle);
    qvTPoint3d<T> GeometricNormal(uint32_t triangle) const;
    void AlignNormal(uint32_t triangle);
    qvTPoint3d<T> SharedEdgeDirection(uint32_t a, uint32_t b) const;
    void AlignNeighbour(uint32_t triangle, int32_t neighbour, std::vector<int32_t>& marks);
    // The component's triangles in ascending order.
    bool IsClosedGenusZero(const std::vector<uint32_t>& component) const;
    // Ray parity against every other triangle, or against the other
    // triangles of the given ascending set.
    bool IsOutwardFacing(uint32_t triangle, const std::vector<uint32_t>* set) const;

    std::vector<Neighbours> m_neighbours;
    std::vector<uint32_t> m_splitVertices;
    std::vector<qvTPoint3d<T>> m_vertexNormals;
    std::vector<Corner> m_corners;
    double m_creaseAngle;
    std::vector<uint32_t> m_stack;
};

extern template class qvTMeshVNorm<float>;

} // namespace cadcam
