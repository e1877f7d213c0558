/*
 * Turns the leaf triangles of a patch into an indexed list of grid points and writes that list as
 * a triangulation, a container mesh or STL facets. BuildTriangles walks both trees; the base class
 * hands each leaf to EmitTriangle, which drops holes and numbers the corners through
 * GetVertexNumber. The lists hold only patch coordinates, so the writers fetch heights, nail data
 * and colours from the terrain at the time of writing. A storing build must therefore come before
 * a write, and the writers produce nothing once ReleaseVertexMap has emptied the lists.
 */
#include "verifier/render/qvvROAMPatchSmooth.h"

#include "foundation/misc/qvcadcamException.h"
#include "verifier/render/qvvROAMGeometry.h"
#include "verifier/render/qvvROAMMeshBuild.h"
#include "verifier/render/qvvROAMParameters.h"
#include "verifier/render/qvvROAMTerrain.h"
#include "verifier/render/qvvSTLFacetList.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"
#include "verifier/workpiece/qvvRenderTolerances.h"
#include "verifier/workpiece/qvvTriangulationResult.h"

#include <algorithm>
#include <cmath>

namespace Verifier
{
namespace Roam
{
namespace
{

const qvvPoint3f kBottomNormal(0.0f, 0.0f, -1.0f);
const qvvPoint3f kUpNormal(0.0f, 0.0f, 1.0f);

void SetColor(qvvTriangulationVertex& vertex, const qvvColor& colour)
{
    vertex.m_color[0] = colour.GetRedByte();
    vertex.m_color[1] = colour.GetGreenByte();
    vertex.m_color[2] = colour.GetBlueByte();
    vertex.m_color[3] = colour.GetAlphaByte();
}

// Leaves m_color unset, so the caller has to fill it in.
qvvTriangulationVertex MakeVertex(const qvvPoint3f& p, const qvvPoint3f& normal)
{
    qvvTriangulationVertex vertex;
    vertex.m_position[0] = p.x;
    vertex.m_position[1] = p.y;
    vertex.m_position[2] = p.z;
    vertex.m_normal[0] = normal.x;
    vertex.m_normal[1] = normal.y;
    vertex.m_normal[2] = normal.z;
    return vertex;
}

qvvPoint3f PositionOf(const qvvTriangulationVertex& vertex)
{
    return qvvPoint3f(vertex.m_position[0], vertex.m_position[1], vertex.m_position[2]);
}

// Normalised; a zero vector stays zero.
qvvPoint3f NormalisedOrZero(const qvvPoint3f& v)
{
    const float length = v.Length();
    if (length == 0.0f)
        return v;
    return qvvPoint3f(v.x / length, v.y / length, v.z / length);
}

} // namespace

qvvROAMPatchSmooth::qvvROAMPatchSmooth(qvvROAMLandscape* landscape, uint8_t top)
    : qvvROAMPatchBase(landscape, top), m_indexCount(0), m_vertexMap(nullptr), m_nextVertex(0)
{
}

qvvROAMPatchSmooth::~qvvROAMPatchSmooth() = default;

// Empties the lists but not the lookup map, which belongs to the thread. With m_indexCount at 0
// the writers' triangle loops do not run.
void qvvROAMPatchSmooth::ReleaseVertexMap()
{
    m_vertices.clear();
    m_indices.clear();
    m_indexCount = 0;
    m_nextVertex = 0;
}

void qvvROAMPatchSmooth::BuildTriangles()
{
    // One map per thread serves every patch it builds: thousands of
    // patches need not keep one each.
    thread_local std::vector<int32_t> map;
    // Resets each entry to -1, meaning not yet numbered, since the map still holds the numbers of
    // the patch built before on this thread.
    map.assign(static_cast<std::size_t>(kMapSide * kMapSide), -1);
    // Clears m_vertexMap on every way out, exceptions included. A pointer left behind would let
    // this patch read and write numbers in a map that another patch is using.
    struct MapInUse
    {
        int32_t*& m_map;
        ~MapInUse() { m_map = nullptr; }
    } inUse{m_vertexMap};
    m_vertexMap = map.data();
    m_indexCount = 0;
    m_nextVertex = 0;
    m_indices.clear();
    m_vertices.clear();

    qvvROAMPoint a;
    qvvROAMPoint b;
    qvvROAMPoint c;
    // The roots split the square along the line from (0, cells) to (cells, 0), with their right
    // angles at (0, 0) and (cells, cells). Points run from 0 to cells inclusive, so kMapSide must
    // be at least cells + 1.
    const int32_t cells = m_geometry->m_cellsPerPatch;
    a.x = 0;
    a.y = cells;
    b.x = cells;
    b.y = 0;
    c.x = 0;
    c.y = 0;
    Traverse(&m_root0, a, b, c, 0);
    a.x = cells;
    a.y = 0;
    b.x = 0;
    b.y = cells;
    c.x = cells;
    c.y = cells;
    Traverse(&m_root1, a, b, c, 0);
}

int32_t qvvROAMPatchSmooth::EmitTriangle(const qvvROAMPoint& p0, const qvvROAMPoint& p1,
                                         const qvvROAMPoint& p2, uint8_t store)
{
    // Only a triangle with no corner above zero is a hole: heights 0, 0 and 2 keep it. The flag is
    // raised in counting runs too, and nothing here lowers it again.
    if (GetHeight(p0.x, p0.y) <= 0.0f && GetHeight(p1.x, p1.y) <= 0.0f &&
        GetHeight(p2.x, p2.y) <= 0.0f)
    {
        m_holesFlags[m_index] = 1;
        return 0;
    }
    if (store == 0)
        return 1;
    m_indices.push_back(GetVertexNumber(p0.x, p0.y));
    // The bottom faces downward.
    if (m_top != 0)
    {
        m_indices.push_back(GetVertexNumber(p1.x, p1.y));
        m_indices.push_back(GetVertexNumber(p2.x, p2.y));
    }
    else
    {
        // Traversal order is counter-clockwise seen from above, so swapping the last two corners
        // turns the face down.
        m_indices.push_back(GetVertexNumber(p2.x, p2.y));
        m_indices.push_back(GetVertexNumber(p1.x, p1.y));
    }
    m_indexCount += 3;
    return 1;
}

int32_t qvvROAMPatchSmooth::GetVertexNumber(int32_t x, int32_t y)
{
    const qvvROAMPoint point{x, y};
    if (m_vertexMap == nullptr)
    {
        // Outside a build the list itself tells the numbers.
        const auto found = std::find(m_vertices.begin(), m_vertices.end(), point);
        if (found != m_vertices.end())
            return static_cast<int32_t>(found - m_vertices.begin());
        m_vertices.push_back(point);
        return m_nextVertex++;
    }
    // Row-major lookup; x and y must both lie in 0 to kMapSide - 1.
    int32_t& entry = m_vertexMap[static_cast<std::size_t>(x + y * kMapSide)];
    if (entry == -1)
    {
        // The number is also the point's position in m_vertices, so the counter and the list must
        // grow together.
        entry = m_nextVertex++;
        m_vertices.push_back(point);
    }
    return entry;
}

qvvPoint3f qvvROAMPatchSmooth::GetCellNormal(int32_t x, int32_t y) const
{
    // Uses the height steps from the left and lower neighbours at a grid spacing of 1. The result
    // points down, and its z of -1 before scaling keeps the length above zero. A rise of 1 per
    // column gives (1, 0, -1), scaled to about (0.71, 0, -0.71).
    const float h = GetHeight(x, y);
    return NormalisedOrZero(qvvPoint3f(h - GetHeight(x - 1, y), h - GetHeight(x, y - 1), -1.0f));
}

qvvPoint3f qvvROAMPatchSmooth::GetVertexNormal(int32_t x, int32_t y) const
{
    const int32_t column = m_originX + x;
    const int32_t row = m_originY + y;
    // The four cell normals reach back two nails, so column 2 is the first that stays in the
    // field, reading column 0. Nearer the border the normal is straight up.
    if (column > 1 && row > 1 && column < m_parameters->m_nailsX && row < m_parameters->m_nailsY)
    {
        const qvvPoint3f sum = GetCellNormal(x, y - 1) + GetCellNormal(x - 1, y - 1) +
                               GetCellNormal(x - 1, y) + GetCellNormal(x, y);
        // The cell normals point down, so the sum is negated to face up.
        return NormalisedOrZero(qvvPoint3f(-sum.x, -sum.y, -sum.z));
    }
    return kUpNormal;
}

void qvvROAMPatchSmooth::WritePatchTriangulation(qvvTriangulationResult& result)
{
    if (m_top != 0 && m_colorSchemes == nullptr)
        misc::ThrowNullPointerAccess();
    const qvvColor& stock = m_terrain->GetStockColor();
    std::vector<qvvTriangulationVertex>& shared = result.m_sharedVertices;
    // The list may already hold vertices of other patches, so this patch's numbers are shifted:
    // with 120 present, vertex 3 becomes 123.
    const std::size_t base = shared.size();

    for (const qvvROAMPoint& v : m_vertices)
    {
        const int32_t column = v.x + m_originX;
        const int32_t row = v.y + m_originY;
        const qvvPoint3f position(static_cast<float>(column), static_cast<float>(row), 0.0f);
        if (m_top == 0)
        {
            qvvTriangulationVertex vertex = MakeVertex(position, kBottomNormal);
            SetColor(vertex, stock);
            shared.push_back(vertex);
            continue;
        }
        const float h = m_terrain->GetHeight(column, row);
        qvvTriangulationVertex vertex = MakeVertex(position, GetVertexNormal(v.x, v.y));
        // A point at or below zero stays at z = 0 without a colour here; the triangle loop gives
        // it the stock colour.
        if (h > 0.0f)
        {
            vertex.m_position[2] = h;
            qvvVertexDataPoint point;
            point.m_data = m_terrain->GetNailData(column, row);
            point.x = position.x;
            point.y = position.y;
            point.z = h;
            qvvColor colour;
            const float* cell = m_parameters->m_cellSizeCopy;
            const float* origin = m_parameters->m_originCopy;
            m_colorSchemes->ComputeColor(point, qvvPoint3f(cell[0], cell[1], cell[2]),
                                         qvvPoint3f(origin[0], origin[1], origin[2]), colour);
            SetColor(vertex, colour);
        }
        shared.push_back(vertex);
    }

    for (int32_t t = 0; t + 2 < m_indexCount; t += 3)
    {
        const uint32_t index[3] = {static_cast<uint32_t>(base + m_indices[t]),
                                   static_cast<uint32_t>(base + m_indices[t + 1]),
                                   static_cast<uint32_t>(base + m_indices[t + 2])};
        if (m_top == 0)
        {
            result.m_indices.insert(result.m_indices.end(), index, index + 3);
            continue;
        }
        // These pointers stay valid because the loop no longer adds to the shared list; flat
        // vertices go to a separate one.
        qvvTriangulationVertex* corner[3] = {&shared[index[0]], &shared[index[1]],
                                             &shared[index[2]]};
        if (corner[0]->m_position[2] < 0.0f && corner[1]->m_position[2] < 0.0f &&
            corner[2]->m_position[2] < 0.0f)
            continue;
        bool onZero = false;
        int32_t kind[3];
        for (int k = 0; k < 3; ++k)
        {
            float& z = corner[k]->m_position[2];
            z = std::max(z, 0.0f);
            onZero = onZero || z == 0.0f;
            const qvvROAMPoint& v = m_vertices[static_cast<std::size_t>(m_indices[t + k])];
            kind[k] = m_colorSchemes->GetMoveToolId(
                m_terrain->GetNailData(v.x + m_originX, v.y + m_originY).m_value);
        }
        // A triangle touching the bottom shows the stock.
        if (onZero)
            for (qvvTriangulationVertex* vertex : corner)
                SetColor(*vertex, stock);

        const qvvPoint3f p0 = PositionOf(*corner[0]);
        const qvvPoint3f p1 = PositionOf(*corner[1]);
        const qvvPoint3f p2 = PositionOf(*corner[2]);
        // Heights count in grid units here: level ground gives n.z = 1, a rise of 1 per column
        // about 0.71. Only a triangle that is flat enough and cut by one tool reuses the shared
        // vertices with their smooth normals.
        const qvvPoint3f n = NormalisedOrZero((p2 - p1).Cross(p0 - p1));
        if (n.z >= kRoamSmoothNormalZ && kind[0] == kind[1] && kind[1] == kind[2])
        {
            result.m_indices.insert(result.m_indices.end(), index, index + 3);
            continue;
        }
        // Steep or between tools: flat, in the colour of the highest tool
        // class, ties to the later corner.
        int32_t pick = 2;
        // The strict comparisons keep the later corner on a tie: kinds 4, 4, 1 pick corner 1, and
        // 5, 3, 5 pick corner 2.
        if (kind[1] > kind[pick])
            pick = 1;
        if (kind[0] > kind[pick])
            pick = 0;
        for (int k = 0; k < 3; ++k)
        {
            // Copies are needed because the shared vertices must keep their own normals and
            // colours for neighbouring triangles.
            qvvTriangulationVertex vertex = MakeVertex(PositionOf(*corner[k]), n);
            std::copy(corner[pick]->m_color, corner[pick]->m_color + 4, vertex.m_color);
            result.m_flatVertices.push_back(vertex);
        }
    }
}

void qvvROAMPatchSmooth::WritePatchContainerMesh(qvvVertexDataMesh& mesh)
{
    for (int32_t t = 0; t + 2 < m_indexCount; t += 3)
    {
        qvvVertexDataPoint p[3];
        for (int k = 0; k < 3; ++k)
        {
            const qvvROAMPoint& v = m_vertices[static_cast<std::size_t>(m_indices[t + k])];
            const int32_t column = v.x + m_originX;
            const int32_t row = v.y + m_originY;
            p[k].m_data = m_terrain->GetNailData(column, row);
            p[k].x = static_cast<float>(column);
            p[k].y = static_cast<float>(row);
            p[k].z = m_top != 0 ? m_terrain->GetHeight(column, row) : 0.0f;
        }
        qvvPoint3f n = kBottomNormal;
        if (m_top != 0)
        {
            const qvvPoint3f q0(p[0].x, p[0].y, p[0].z);
            const qvvPoint3f q1(p[1].x, p[1].y, p[1].z);
            const qvvPoint3f q2(p[2].x, p[2].y, p[2].z);
            // Taken from the heights before they are raised to zero, so a corner at -2 still tilts
            // the normal although it is written at 0.
            n = (q2 - q1).Cross(q0 - q1);
            const float length = n.Length();
            // Corners that are not in line in the grid give a nonzero z, so only a collapsed
            // triangle gets here.
            if (length == 0.0f)
                throw qvcadcamException(qvcadcamException::NULL_VECTOR_NORMALIZE);
            n = qvvPoint3f(n.x / length, n.y / length, n.z / length);
        }
        for (qvvVertexDataPoint& point : p)
        {
            point.m_data.m_normalX = n.x;
            point.m_data.m_normalY = n.y;
            point.m_data.m_normalZ = n.z;
            if (m_top == 0)
                point.m_data.m_value = -1.0f;
        }
        // This test needs the original heights, so it must come before the raise below.
        if (p[0].z < 0.0f && p[1].z < 0.0f && p[2].z < 0.0f)
            continue;
        for (qvvVertexDataPoint& point : p)
            point.z = std::max(point.z, 0.0f);
        AddMeshTriangle(mesh, p[0], p[1], p[2], n);
    }
}

void qvvROAMPatchSmooth::WritePatchSTL(qvvSTLFacetList& facets)
{
    for (int32_t t = 0; t + 2 < m_indexCount; t += 3)
    {
        qvvPoint3f p[3];
        for (int k = 0; k < 3; ++k)
        {
            const qvvROAMPoint& v = m_vertices[static_cast<std::size_t>(m_indices[t + k])];
            const int32_t column = v.x + m_originX;
            const int32_t row = v.y + m_originY;
            // Raised like the other outputs, so the file never dips below
            // its own bottom.
            const float z = m_top != 0 ? std::max(m_terrain->GetHeight(column, row), 0.0f) : 0.0f;
            p[k] = qvvPoint3f(static_cast<float>(column), static_cast<float>(row), z);
        }
        // The bottom passes its fixed normal along, while the top hands over the corners alone.
        if (m_top != 0)
            facets.AddTriangle(p[0], p[1], p[2]);
        else
            facets.WriteFacet(p[0], p[1], p[2], kBottomNormal);
    }
}

} // namespace Roam
} // namespace Verifier
