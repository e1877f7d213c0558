#pragma once

#include "verifier/util/qvvColor.h"
#include "verifier/workpiece/qvvWorkpieceHelpers.h"

#include <cstdint>
#include <vector>

namespace Verifier
{

class qvvSTLFacetList;
struct qvvTriangulationResult;

namespace Roam
{

class qvvROAMPatchBase;

// The side wall of a border patch of the top landscape along one field
// border line: a vertical strip from 0 up to the nail heights of the points
// that the patch's triangles reach on that line, and optionally a bottom
// fan from the field centre (whose triangles all lie at 0 and never reach
// an output).
class qvvROAMWall
{
public:
    // lineIndex: the patch-local row (along a row) or column of the border.
    qvvROAMWall(const qvvROAMPatchBase* patch, bool alongRow, int32_t lineIndex, int32_t patchSize,
                int32_t nailsX, int32_t nailsY, uint8_t strip, uint8_t fan);

    // Marks patch point (x, y) when it lies on the line; the first mark
    // after a build pass starts afresh.
    void Mark(int32_t x, int32_t y);
    // The next mark clears the old ones.
    void SetDirty() { m_dirty = 1; }
    // Rebuilds the vertex arrays when the marks changed.
    void Build();
    void SetColor(const qvvColor& colour) { m_color = colour; }

    void WriteTriangulation(qvvTriangulationResult& result);
    void WriteContainerMesh(qvvVertexDataMesh& mesh);
    void WriteSTL(qvvSTLFacetList& facets);

    int32_t GetMarkedCount() const { return m_markedCount; }
    bool IsMarked(int32_t position) const;
    int32_t GetFanVertexCount() const { return m_fanCount; }
    int32_t GetStripVertexCount() const { return m_stripCount; }
    const qvvPoint3f& GetOutwardNormal() const { return m_outwardNormal; }

private:
    // Calls out(p0, p1, p2, fan) for every kept wall triangle (negative z
    // raised to 0; dropped when all three z are at most 0), after Build.
    template <class F> void ForEachTriangle(F&& out);

    const qvvROAMPatchBase* m_patch;
    std::vector<uint8_t> m_marks;
    qvvPoint3f m_bottomNormal;
    qvvPoint3f m_outwardNormal;
    qvvPoint3f m_fieldCentre;
    int32_t m_patchSize;
    int32_t m_lineIndex;
    int32_t m_fanCount;
    int32_t m_stripCount;
    int32_t m_markedCount;
    std::vector<float> m_fanVertices;
    std::vector<float> m_stripVertices;
    qvvColor m_color;
    uint8_t m_dirty;
    uint8_t m_changed;
    uint8_t m_alongRow;
    uint8_t m_strip;
    uint8_t m_fan;
};

} // namespace Roam
} // namespace Verifier
