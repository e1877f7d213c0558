/*
 * Builds the vertical wall of a patch along one border line and passes its triangles to a vertex
 * list, a mesh or an STL facet list. Mark collects the reached points as bits, Build turns them
 * into fan and strip vertices, and ForEachTriangle unrolls, filters and clamps these for the three
 * writers. Two flags make the work lazy: m_dirty delays clearing until the next mark, and
 * m_changed lets Build skip unchanged marks. The expected order is SetDirty, then Mark for the
 * points, then a writer, which calls Build itself.
 */
#include "verifier/render/qvvROAMWall.h"

#include "verifier/render/qvvROAMMeshBuild.h"
#include "verifier/render/qvvROAMPatchBase.h"
#include "verifier/render/qvvSTLFacetList.h"
#include "verifier/workpiece/qvvTriangulationResult.h"

#include <algorithm>

namespace Verifier
{
namespace Roam
{
namespace
{

void PutPoint(std::vector<float>& list, float x, float y, float z)
{
    list.push_back(x);
    list.push_back(y);
    list.push_back(z);
}

// Vertices are stored as three floats in a row, so vertex 4 starts at index 12.
qvvPoint3f PointAt(const std::vector<float>& list, int32_t vertex)
{
    const std::size_t i = 3 * static_cast<std::size_t>(vertex);
    return qvvPoint3f(list[i], list[i + 1], list[i + 2]);
}

qvvTriangulationVertex MakeFlatVertex(const qvvPoint3f& p, const qvvPoint3f& normal,
                                      const qvvColor& colour)
{
    qvvTriangulationVertex vertex;
    vertex.m_position[0] = p.x;
    vertex.m_position[1] = p.y;
    vertex.m_position[2] = p.z;
    vertex.m_normal[0] = normal.x;
    vertex.m_normal[1] = normal.y;
    vertex.m_normal[2] = normal.z;
    vertex.m_color[0] = colour.GetRedByte();
    vertex.m_color[1] = colour.GetGreenByte();
    vertex.m_color[2] = colour.GetBlueByte();
    vertex.m_color[3] = colour.GetAlphaByte();
    return vertex;
}

// Every wall point carries the same value and marker; only position and normal differ.
qvvVertexDataPoint MakeWallPoint(const qvvPoint3f& p, const qvvPoint3f& normal)
{
    qvvVertexDataPoint point;
    point.x = p.x;
    point.y = p.y;
    point.z = p.z;
    point.m_data.m_normalX = normal.x;
    point.m_data.m_normalY = normal.y;
    point.m_data.m_normalZ = normal.z;
    point.m_data.m_value = -1.0f;
    point.m_data.m_marker = -2147483648.0f;
    return point;
}

} // namespace

// One bit per point, rounded up to whole bytes: a patchSize of 65 gives (64 >> 3) + 1 = 9 bytes.
// Both flags start at 1, so the first mark clears and the first Build fills the arrays.
qvvROAMWall::qvvROAMWall(const qvvROAMPatchBase* patch, bool alongRow, int32_t lineIndex,
                         int32_t patchSize, int32_t nailsX, int32_t nailsY, uint8_t strip,
                         uint8_t fan)
    : m_patch(patch), m_marks(static_cast<std::size_t>(((patchSize - 1) >> 3) + 1), 0),
      m_bottomNormal(0.0f, 0.0f, -1.0f), m_outwardNormal(0.0f, 0.0f, 0.0f),
      m_fieldCentre(static_cast<float>(nailsX) * 0.5f, static_cast<float>(nailsY) * 0.5f, 0.0f),
      m_patchSize(patchSize), m_lineIndex(lineIndex), m_fanCount(0), m_stripCount(0),
      m_markedCount(0), m_dirty(1), m_changed(1), m_alongRow(alongRow ? 1 : 0), m_strip(strip),
      m_fan(fan)
{
    const float side = lineIndex != 0 ? 1.0f : -1.0f;
    if (alongRow)
        m_outwardNormal.y = side;
    else
        m_outwardNormal.x = side;
}

bool qvvROAMWall::IsMarked(int32_t position) const
{
    if (position < 0 || position >= m_patchSize)
        return false;
    // Position 13 is bit 5 of byte 1. The range check above keeps the index inside m_marks.
    return (m_marks[static_cast<std::size_t>(position >> 3)] & (1u << (position & 7))) != 0;
}

void qvvROAMWall::Mark(int32_t x, int32_t y)
{
    // Even a point off the line triggers the clearing. m_changed is set with it, since losing the
    // old marks alone already makes the vertex arrays stale.
    if (m_dirty != 0)
    {
        std::fill(m_marks.begin(), m_marks.end(), 0);
        m_markedCount = 0;
        m_changed = 1;
        m_dirty = 0;
    }
    const int32_t line = m_alongRow != 0 ? y : x;
    const int32_t position = m_alongRow != 0 ? x : y;
    // Repeated points are dropped, so m_markedCount is the number of distinct marks; Build derives
    // its vertex counts from that.
    if (line != m_lineIndex || position < 0 || position >= m_patchSize || IsMarked(position))
        return;
    m_marks[static_cast<std::size_t>(position >> 3)] |= static_cast<uint8_t>(1u << (position & 7));
    ++m_markedCount;
    m_changed = 1;
}

void qvvROAMWall::Build()
{
    // The fan has the centre plus one vertex per mark, the strip a bottom and a top vertex per
    // mark: 3 marks give 4 and 6. These counts must match what the loop below stores, as
    // ForEachTriangle indexes by them.
    m_fanCount = m_fan != 0 ? m_markedCount + 1 : 0;
    m_stripCount = m_strip != 0 ? 2 * m_markedCount : 0;
    if (m_changed == 0)
        return;

    // Heights are read only during this rebuild. A changed height under unchanged marks therefore
    // needs SetDirty and new marks to show up.
    m_fanVertices.clear();
    m_stripVertices.clear();
    // The walk direction keeps every wall's strip facing outwards.
    const bool ascending = (m_alongRow != 0) == (m_lineIndex != 0);
    if (m_fan != 0)
        PutPoint(m_fanVertices, m_fieldCentre.x, m_fieldCentre.y, m_fieldCentre.z);
    // Row 0 is walked downwards and column 0 upwards; for the opposite borders it is the reverse.
    // On row 0 this puts the larger x first, so bottom, top, next bottom turn towards -y, in line
    // with m_outwardNormal.
    for (int32_t k = 0; k < m_patchSize; ++k)
    {
        const int32_t position = ascending ? k : m_patchSize - 1 - k;
        if (!IsMarked(position))
            continue;
        const int32_t x = m_alongRow != 0 ? position : m_lineIndex;
        const int32_t y = m_alongRow != 0 ? m_lineIndex : position;
        // The patch origin turns local indices into field positions, while GetHeight below takes
        // the local ones.
        const float column = static_cast<float>(m_patch->GetOriginX() + x);
        const float row = static_cast<float>(m_patch->GetOriginY() + y);
        if (m_fan != 0)
            PutPoint(m_fanVertices, column, row, m_fieldCentre.z);
        if (m_strip != 0)
        {
            PutPoint(m_stripVertices, column, row, 0.0f);
            PutPoint(m_stripVertices, column, row, m_patch->GetHeight(x, y));
        }
    }
    // Cleared last: if storing a vertex throws, the next Build starts over instead of using
    // half-filled arrays.
    m_changed = 0;
}

template <class F> void qvvROAMWall::ForEachTriangle(F&& out)
{
    const auto emit = [&out](qvvPoint3f p0, qvvPoint3f p1, qvvPoint3f p2, bool fan)
    {
        // Removes triangles without height. The fan lies wholly at 0, so all of it ends here. Of
        // the rest, heights -2, 0 and 3 are kept with -2 raised to 0, while -2, 0 and 0 are
        // dropped.
        if (p0.z <= 0.0f && p1.z <= 0.0f && p2.z <= 0.0f)
            return;
        p0.z = std::max(p0.z, 0.0f);
        p1.z = std::max(p1.z, 0.0f);
        p2.z = std::max(p2.z, 0.0f);
        out(p0, p1, p2, fan);
    };
    for (int32_t i = 0; i + 2 < m_fanCount; ++i)
        emit(PointAt(m_fanVertices, 0), PointAt(m_fanVertices, i + 1),
             PointAt(m_fanVertices, i + 2), true);
    // A single mark gives two strip vertices and thus no triangle.
    for (int32_t i = 0; i + 2 < m_stripCount; ++i)
    {
        // Each step along a strip flips the turning sense, so odd triangles swap their last two
        // vertices: 0, 1, 2 is followed by 1, 3, 2, and both face the same way.
        if ((i & 1) == 0)
            emit(PointAt(m_stripVertices, i), PointAt(m_stripVertices, i + 1),
                 PointAt(m_stripVertices, i + 2), false);
        else
            emit(PointAt(m_stripVertices, i), PointAt(m_stripVertices, i + 2),
                 PointAt(m_stripVertices, i + 1), false);
    }
}

void qvvROAMWall::WriteTriangulation(qvvTriangulationResult& result)
{
    if (m_markedCount == 0)
        return;
    Build();
    ForEachTriangle(
        [&](const qvvPoint3f& p0, const qvvPoint3f& p1, const qvvPoint3f& p2, bool fan)
        {
            // One normal serves all three corners, which keeps the wall flat-shaded.
            const qvvPoint3f& normal = fan ? m_bottomNormal : m_outwardNormal;
            result.m_flatVertices.push_back(MakeFlatVertex(p0, normal, m_color));
            result.m_flatVertices.push_back(MakeFlatVertex(p1, normal, m_color));
            result.m_flatVertices.push_back(MakeFlatVertex(p2, normal, m_color));
        });
}

void qvvROAMWall::WriteContainerMesh(qvvVertexDataMesh& mesh)
{
    if (m_markedCount == 0)
        return;
    Build();
    ForEachTriangle(
        [&](const qvvPoint3f& p0, const qvvPoint3f& p1, const qvvPoint3f& p2, bool fan)
        {
            const qvvPoint3f& normal = fan ? m_bottomNormal : m_outwardNormal;
            AddMeshTriangle(mesh, MakeWallPoint(p0, normal), MakeWallPoint(p1, normal),
                            MakeWallPoint(p2, normal), normal);
        });
}

void qvvROAMWall::WriteSTL(qvvSTLFacetList& facets)
{
    if (m_markedCount == 0)
        return;
    Build();
    // Only positions are passed on, so the facing of a facet rests on the vertex order alone.
    ForEachTriangle([&](const qvvPoint3f& p0, const qvvPoint3f& p1, const qvvPoint3f& p2, bool)
                    { facets.AddTriangle(p0, p1, p2); });
}

} // namespace Roam
} // namespace Verifier
