#pragma once

#include "verifier/render/qvvROAMPatchBase.h"

#include <cstdint>
#include <vector>

namespace Verifier
{
namespace Roam
{

// The patch of both landscapes: its leaves become a triangle list over the
// patch's grid points, each point numbered once, which the three outputs
// read until the next build pass. The map from grid points to numbers is
// only needed while the list is built: it is the building thread's.
class qvvROAMPatchSmooth : public qvvROAMPatchBase
{
public:
    // Grid points of a patch side, the extent of the vertex map.
    static constexpr int32_t kMapSide = 33;

    qvvROAMPatchSmooth(qvvROAMLandscape* landscape, uint8_t top);
    ~qvvROAMPatchSmooth() override;

    // Empties the triangle list.
    void ReleaseVertexMap() override;
    void BuildTriangles() override;
    void WritePatchContainerMesh(qvvVertexDataMesh& mesh) override;
    void WritePatchTriangulation(qvvTriangulationResult& result) override;
    void WritePatchSTL(qvvSTLFacetList& facets) override;
    int32_t EmitTriangle(const qvvROAMPoint& p0, const qvvROAMPoint& p1, const qvvROAMPoint& p2,
                         uint8_t store) override;

    // The number of grid point (x, y), given on first use.
    int32_t GetVertexNumber(int32_t x, int32_t y);
    // The smoothed normal of a grid point in grid units; (0, 0, 1) on and
    // next to the field border.
    qvvPoint3f GetVertexNormal(int32_t x, int32_t y) const;
    // (h(x, y) - h(x - 1, y), h(x, y) - h(x, y - 1), -1), normalised.
    qvvPoint3f GetCellNormal(int32_t x, int32_t y) const;

    int32_t GetIndexCount() const { return m_indexCount; }

private:
    int32_t m_indexCount;
    std::vector<int32_t> m_indices;
    std::vector<qvvROAMPoint> m_vertices;
    // kMapSide x kMapSide numbers (-1 unnumbered) while the list is built,
    // else null.
    int32_t* m_vertexMap;
    int32_t m_nextVertex;
};

} // namespace Roam
} // namespace Verifier
