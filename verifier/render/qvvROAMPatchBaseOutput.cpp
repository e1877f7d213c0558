// The emission, wall and output half of qvvROAMPatchBase.
#include "verifier/render/qvvROAMGeometry.h"
#include "verifier/render/qvvROAMPatchBase.h"
#include "verifier/render/qvvROAMTerrain.h"
#include "verifier/render/qvvROAMWall.h"

#include <algorithm>
#include <cmath>

namespace Verifier
{
namespace Roam
{
namespace
{

qvvROAMPoint MakePoint(int32_t x, int32_t y)
{
    qvvROAMPoint p;
    p.x = x;
    p.y = y;
    return p;
}

// The shift rounds down, so an odd span gives a point off the centre that can land on a corner:
// (0, 1) and (1, 0) give (0, 0). Traverse tests for such collapsed triangles at the finest level.
qvvROAMPoint Midpoint(const qvvROAMPoint& a, const qvvROAMPoint& b)
{
    return MakePoint((a.x + b.x) >> 1, (a.y + b.y) >> 1);
}

} // namespace

// Reads the row, column, origin and geometry of the patch, so these must be set before the call.
// One patch can get several walls: a field that fits in a single patch gives it four.
void qvvROAMPatchBase::CreateWalls()
{
    // Frees the walls of an earlier set-up, which the assignments below would leak, and leaves the
    // slots null if the method returns early.
    DeleteWalls();
    if (m_top == 0 || (m_parameters->m_walls == 0 && m_parameters->m_bottomFans == 0))
        return;
    const int32_t size = m_parameters->m_patchSize;
    const int32_t nailsX = m_parameters->m_nailsX;
    const int32_t nailsY = m_parameters->m_nailsY;
    const uint8_t strip = m_parameters->m_walls;
    const uint8_t fan = m_parameters->m_bottomFans;
    // Walls follow the real field border, which may lie inside the patch.
    if (m_row == 0)
        m_walls[BOTTOM_ROW_WALL] = new qvvROAMWall(this, true, 0, size, nailsX, nailsY, strip, fan);
    if (m_column == 0)
        m_walls[LEFT_COLUMN_WALL] =
            new qvvROAMWall(this, false, 0, size, nailsX, nailsY, strip, fan);
    // The wall stands on the last nail row in patch coordinates: with 100 nails and an origin of
    // 64 that is 100 - 64 - 1 = 35.
    if (m_geometry->m_patchesNeededY == m_row + 1)
        m_walls[TOP_ROW_WALL] =
            new qvvROAMWall(this, true, nailsY - m_originY - 1, size, nailsX, nailsY, strip, fan);
    if (m_geometry->m_patchesNeededX == m_column + 1)
        m_walls[RIGHT_COLUMN_WALL] =
            new qvvROAMWall(this, false, nailsX - m_originX - 1, size, nailsX, nailsY, strip, fan);
}

void qvvROAMPatchBase::DeleteWalls()
{
    // The loop variable refers to the slot itself, so the null reaches m_walls. A second call then
    // deletes nothing, and the null tests in the other loops hold.
    for (qvvROAMWall*& wall : m_walls)
    {
        delete wall;
        wall = nullptr;
    }
}

void qvvROAMPatchBase::BuildPrimitive()
{
    // The walls are flagged before the build because a storing traversal marks border points in
    // them through Emit.
    for (qvvROAMWall* wall : m_walls)
        if (wall != nullptr)
            wall->SetDirty();
    BuildTriangles();
}

void qvvROAMPatchBase::WriteContainerMesh(qvvVertexDataMesh& mesh)
{
    WritePatchContainerMesh(mesh);
    for (qvvROAMWall* wall : m_walls)
        if (wall != nullptr)
        {
            // The colour is passed at each write, so a stock colour changed since the wall was
            // created still takes effect.
            wall->SetColor(m_terrain->GetStockColor());
            wall->WriteContainerMesh(mesh);
        }
}

void qvvROAMPatchBase::WriteTriangulation(qvvTriangulationResult& result)
{
    WritePatchTriangulation(result);
    for (qvvROAMWall* wall : m_walls)
        if (wall != nullptr)
        {
            wall->SetColor(m_terrain->GetStockColor());
            wall->WriteTriangulation(result);
        }
}

void qvvROAMPatchBase::WriteSTL(qvvSTLFacetList& facets)
{
    WritePatchSTL(facets);
    for (qvvROAMWall* wall : m_walls)
        if (wall != nullptr)
        {
            wall->SetColor(m_terrain->GetStockColor());
            wall->WriteSTL(facets);
        }
}

void qvvROAMPatchBase::Traverse(qvvROAMTreeNode* node, qvvROAMPoint a, qvvROAMPoint b,
                                qvvROAMPoint c, int32_t depth)
{
    // Recurses only into the left child and loops on the right one, whose corners become (b, c,
    // m). The corner order keeps the winding of the parent in the children.
    for (;;)
    {
        if (!node->HasChildren())
        {
            Emit(a, c, b);
            return;
        }
        const qvvROAMPoint m = Midpoint(a, b);
        qvvROAMTreeNode* left = node->m_leftChild;
        qvvROAMTreeNode* right = node->m_rightChild;
        if (depth < m_geometry->m_fullDepth - 1)
        {
            if (left->HasChildren())
                Traverse(left, c, a, m, depth + 1);
            else
                Emit(a, c, m);
            if (!right->HasChildren())
            {
                Emit(c, b, m);
                return;
            }
            node = right;
            const qvvROAMPoint nextA = b;
            b = c;
            a = nextA;
            c = m;
            ++depth;
            continue;
        }

        // The children are the finest triangles, half a cell each; the cell
        // may take its other diagonal.
        if (m != c && m != a)
        {
            // The smallest x and y of the three corners give the cell that this half triangle lies
            // in.
            const int32_t x = std::min(a.x, std::min(c.x, m.x));
            const int32_t y = std::min(a.y, std::min(c.y, m.y));
            if (ChooseOtherDiagonal(left, x, y))
            {
                // The half keeps m but trades a corner for the unused one of its cell: a = (2, 0),
                // c = (1, 1), m = (1, 0) becomes (2, 0), (2, 1), (1, 0), with the same winding.
                if (m.y == a.y)
                    Emit(a, MakePoint(a.x, c.y), m);
                else
                    Emit(MakePoint(c.x, a.y), c, m);
            }
            else
            {
                Emit(a, c, m);
            }
        }
        if (m != c && m != b)
        {
            const int32_t x = std::min(b.x, std::min(c.x, m.x));
            const int32_t y = std::min(b.y, std::min(c.y, m.y));
            if (ChooseOtherDiagonal(right, x, y))
            {
                if (m.y == c.y)
                    Emit(c, MakePoint(c.x, b.y), m);
                else
                    Emit(MakePoint(b.x, c.y), b, m);
            }
            else
            {
                Emit(c, b, m);
            }
        }
        return;
    }
}

bool qvvROAMPatchBase::ChooseOtherDiagonal(const qvvROAMTreeNode* node, int32_t x, int32_t y) const
{
    if (m_parameters->m_diagonalChoice == 0)
        return false;
    // Cells in the last row or column of the field keep their diagonal.
    if (m_originX + x >= m_parameters->m_nailsX - 1 || m_originY + y >= m_parameters->m_nailsY - 1)
        return false;
    // Both halves of a cell must agree, which only a partner of the same
    // level guarantees.
    if (node == nullptr || node->m_baseNeighbor == nullptr ||
        node->GetLevel() > node->m_baseNeighbor->GetLevel())
        return false;
    const float d1 = std::fabs(GetHeight(x, y) - GetHeight(x + 1, y + 1));
    const float d2 = std::fabs(GetHeight(x, y + 1) - GetHeight(x + 1, y));
    if (d1 == d2)
        return false;
    // The tree's own diagonal joins (x, y) and (x + 1, y + 1) where x and y have equal parity, and
    // the other two corners elsewhere. The result picks the smaller height step: d1 = 4 and d2 = 1
    // swap the diagonal in cell (0, 0) but keep it in cell (1, 0).
    const bool sameParity = ((x ^ y) & 1) == 0;
    return (d2 < d1 && sameParity) || (d2 > d1 && !sameParity);
}

void qvvROAMPatchBase::Emit(const qvvROAMPoint& p0, const qvvROAMPoint& p1, const qvvROAMPoint& p2)
{
    // A patch can reach past the field, so one corner outside is enough to skip the triangle.
    if (!IsInField(p0.x, p0.y) || !IsInField(p1.x, p1.y) || !IsInField(p2.x, p2.y))
        return;
    const int32_t kept = EmitTriangle(p0, p1, p2, m_storeTriangles);
    if (m_storeTriangles == 0)
    {
        // A counting run only adds up the kept triangles; it stores nothing and leaves the walls
        // unmarked.
        m_triangleCount += kept;
        return;
    }
    // Also the points of a dropped triangle: the wall rises to them.
    for (qvvROAMWall* wall : m_walls)
        if (wall != nullptr)
        {
            wall->Mark(p0.x, p0.y);
            wall->Mark(p1.x, p1.y);
            wall->Mark(p2.x, p2.y);
        }
}

} // namespace Roam
} // namespace Verifier
