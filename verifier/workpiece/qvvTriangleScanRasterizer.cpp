/*
 * Turns triangles in view coordinates into calls on a depth target, one for each grid cell
 * accepted. ScanTriangle moves the three points to grid coordinates, stores their plane, height
 * limits and vertex data in members, sorts the points by row and hands the halves to ScanPart.
 * ScanPart walks rows and columns and passes each cell to Apply, which reads those members, so one
 * object scans one triangle at a time. SetDepthTarget has to come before a scan that reaches a
 * cell. The reached range keeps growing from triangle to triangle until SetRange or ResetRange
 * replaces it.
 */
#include "verifier/workpiece/qvvTriangleScanRasterizer.h"

#include "verifier/workpiece/qvvSurfaceElementList.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Verifier
{
namespace
{

// Grid-coordinate biases: a cell centre exactly on a triangle edge falls to
// one side reproducibly, and a sample on a face is not lost to rounding.
constexpr float kColumnBias = 0.00001f;
constexpr float kRowBias = 0.00003f;
constexpr float kHeightBias = 0.00002f;

float AxisScale(int32_t count, float low, float high)
{
    // An axis with one cell or without extent has no spacing to divide by.
    const float width = high - low;
    if (count < 2 || !(width > 0.0f))
        return 1.0f;
    // The count is of nodes, so 11 nodes over a width of 5 give a scale of 2, and the far edge
    // lands on column 10, the last one.
    return static_cast<float>(count - 1) / width;
}

int32_t ModeOf(int32_t modeArgument)
{
    if (modeArgument < 0)
        return 1;
    return modeArgument == 0 ? 3 : 2;
}

// Converting a float outside the integer range is undefined, so the value is clamped first. The
// negated comparisons also catch NaN, which becomes the smallest integer.
int32_t TruncateToInt(float value)
{
    if (!(value > static_cast<float>(std::numeric_limits<int32_t>::min())))
        return std::numeric_limits<int32_t>::min();
    if (!(value < static_cast<float>(std::numeric_limits<int32_t>::max())))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

} // namespace

qvvVertexTriangle::qvvVertexTriangle(const Point& first, const Point& second, const Point& third,
                                     const cadcam::qvTPoint3d<float>& normal, bool flip)
    : m_normal(normal)
{
    m_points[0] = first;
    m_points[1] = flip ? third : second;
    m_points[2] = flip ? second : third;
    if (flip)
        m_normal.Set(-normal.x, -normal.y, -normal.z);
}

void qvvVertexTriangle::SetCoordinates(int i, float x, float y, float z)
{
    m_points[i].x = x;
    m_points[i].y = y;
    m_points[i].z = z;
}

void qvvVertexTriangle::CopyPoint(const Point& point, int i)
{
    m_points[i] = point;
}

qvvVertexData qvvVertexTriangle::GetVertexDataAt(float, float) const
{
    qvvVertexData data = m_points[0].m_data;
    data.m_normalX = m_normal.x;
    data.m_normalY = m_normal.y;
    data.m_normalZ = m_normal.z;
    return data;
}

qvvTriangleScanRasterizer::qvvTriangleScanRasterizer(
    int32_t nx, int32_t ny, float maxHeight, const cadcam::qvTPoint3d<float>& boxMin,
    const cadcam::qvTPoint3d<float>& boxMax, const std::vector<qvvSurfaceElementList*>* nails,
    int32_t modeArgument)
    : m_nx(nx), m_ny(ny), m_maxHeight(maxHeight), m_originX(boxMin.x), m_originY(boxMin.y),
      m_scaleX(AxisScale(nx, boxMin.x, boxMax.x)), m_scaleY(AxisScale(ny, boxMin.y, boxMax.y)),
      m_nails(nails), m_mode(ModeOf(modeArgument))
{
    ResetRange();
}

void qvvTriangleScanRasterizer::SetRange(bool flag, int32_t minColumn, int32_t maxColumn,
                                         int32_t minRow, int32_t maxRow)
{
    m_rangeFlag = flag ? 1 : 0;
    m_minColumn = minColumn;
    m_maxColumn = maxColumn;
    m_minRow = minRow;
    m_maxRow = maxRow;
}

void qvvTriangleScanRasterizer::ResetRange()
{
    // Inverted limits let the first point take over both ends: with 10 columns the range starts as
    // 9 to 0, and a point in column 4 makes it 4 to 4.
    SetRange(false, m_nx - 1, 0, m_ny - 1, 0);
}

// Records the cells of the vertices, not the cells written. Nothing is clipped to the grid, so a
// triangle that sticks out can push the limits below 0 or beyond the last column or row.
void qvvTriangleScanRasterizer::Widen(const GridPoint& point)
{
    const int32_t column = TruncateToInt(point.m_column);
    const int32_t row = TruncateToInt(point.m_row);
    m_minColumn = std::min(m_minColumn, column);
    m_maxColumn = std::max(m_maxColumn, column);
    m_minRow = std::min(m_minRow, row);
    m_maxRow = std::max(m_maxRow, row);
    m_rangeFlag = 1;
}

void qvvTriangleScanRasterizer::ScanTriangle(const qvvVertexTriangle& triangle, Action action)
{
    const qvvVertexTriangle::Point& p0 = triangle.GetPoint(0);
    const qvvVertexTriangle::Point& p1 = triangle.GetPoint(1);
    const qvvVertexTriangle::Point& p2 = triangle.GetPoint(2);
    // Twice the signed area of the projection. Either sign is scanned; zero or NaN leaves before
    // any member or the range has changed.
    const float cross = (p2.y - p0.y) * (p1.x - p0.x) - (p1.y - p0.y) * (p2.x - p0.x);
    if (cross == 0.0f || std::isnan(cross))
        return;

    GridPoint g[3];
    for (int i = 0; i < 3; ++i)
    {
        const qvvVertexTriangle::Point& p = triangle.GetPoint(i);
        g[i].m_column = (p.x - m_originX) * m_scaleX + kColumnBias;
        g[i].m_row = (p.y - m_originY) * m_scaleY + kRowBias;
        g[i].m_height = p.z + kHeightBias;
        g[i].m_source = i;
    }
    // The limits carry the same height bias as the plane point, so Apply compares like with like.
    m_lowest = std::min({g[0].m_height, g[1].m_height, g[2].m_height});
    m_highest = std::max({g[0].m_height, g[1].m_height, g[2].m_height});

    const cadcam::qvTPoint3d<float> a(g[1].m_column - g[0].m_column, g[1].m_row - g[0].m_row,
                                      g[1].m_height - g[0].m_height);
    const cadcam::qvTPoint3d<float> b(g[2].m_column - g[0].m_column, g[2].m_row - g[0].m_row,
                                      g[2].m_height - g[0].m_height);
    m_planeNormal.Set(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    const float length =
        std::sqrt(m_planeNormal.x * m_planeNormal.x + m_planeNormal.y * m_planeNormal.y +
                  m_planeNormal.z * m_planeNormal.z);
    // A zero length leaves the normal at zero, and Apply then gives no depth sample.
    if (length > 0.0f)
        m_planeNormal.Set(m_planeNormal.x / length, m_planeNormal.y / length,
                          m_planeNormal.z / length);
    m_planePoint.Set(g[0].m_column, g[0].m_row, g[0].m_height);

    std::sort(g, g + 3, [](const GridPoint& l, const GridPoint& r) { return l.m_row < r.m_row; });
    // The data is not interpolated: the whole triangle takes that of the vertex with the lowest
    // row, found through m_source because the sort has moved the points.
    m_data = triangle.GetPoint(g[0].m_source).m_data;
    m_data.m_normalX = triangle.GetNormal().x;
    m_data.m_normalY = triangle.GetNormal().y;
    m_data.m_normalZ = triangle.GetNormal().z;

    // Rows that round to one value leave no row to scan between them.
    if (g[0].m_row != g[2].m_row)
    {
        // The first flag stands for the rows between g[0] and g[1], the second for those between
        // g[1] and g[2]. A horizontal edge has no rows of its own and would mean a division by
        // zero in ScanPart.
        const bool upper = g[0].m_row != g[1].m_row;
        const bool lower = g[1].m_row != g[2].m_row || !upper;
        // Compares the long edge g[0] to g[2] at the middle point's row with the middle point.
        // With g[0] at column 2, row 0, g[2] at 6, 4 and g[1] at 1, 2 the long edge is at column
        // 4, so the two short edges form the left side.
        const bool middleLeft = (g[2].m_column - g[0].m_column) * (g[1].m_row - g[0].m_row) /
                                        (g[2].m_row - g[0].m_row) +
                                    g[0].m_column >
                                g[1].m_column;
        // Shared by both parts so that no row is scanned twice. For vertex rows 0.3, 2.0 and 5.1
        // the first part does rows 1 and 2 and leaves 3, where the second goes on to 5.
        double row = 0.0;
        if (upper)
        {
            row = std::max(std::ceil(static_cast<double>(g[0].m_row)), 0.0);
            if (middleLeft)
                ScanPart(g[0], g[1], g[0], g[2], g[1].m_row, row, action);
            else
                ScanPart(g[0], g[2], g[0], g[1], g[1].m_row, row, action);
        }
        if (lower)
        {
            if (!upper)
                row = std::max(std::ceil(static_cast<double>(g[1].m_row)), 0.0);
            if (middleLeft)
                ScanPart(g[1], g[2], g[0], g[2], g[2].m_row, row, action);
            else
                ScanPart(g[0], g[2], g[1], g[2], g[2].m_row, row, action);
        }
    }

    for (const GridPoint& point : g)
        Widen(point);
}

void qvvTriangleScanRasterizer::ScanPart(const GridPoint& leftStart, const GridPoint& leftEnd,
                                         const GridPoint& rightStart, const GridPoint& rightEnd,
                                         float lastRow, double& row, Action action)
{
    auto edgeColumn = [](const GridPoint& start, const GridPoint& end, float at)
    {
        // Gives the exact end point, free of the rounding of the interpolation.
        if (at == end.m_row)
            return end.m_column;
        return start.m_column +
               (at - start.m_row) * (end.m_column - start.m_column) / (end.m_row - start.m_row);
    };
    const double lastColumn = static_cast<double>(m_nx) - 1.0;
    while (row <= lastRow && row < static_cast<double>(m_ny))
    {
        const float at = static_cast<float>(row);
        // Only whole columns between the edges count: edges at 2.3 and 5.7 give columns 3 to 5,
        // while 2.3 and 2.8 give first 3 and last 2, so no cell.
        const double first =
            std::max(std::ceil(static_cast<double>(edgeColumn(leftStart, leftEnd, at))), 0.0);
        const double last = std::min(
            std::floor(static_cast<double>(edgeColumn(rightStart, rightEnd, at))), lastColumn);
        for (double column = first; column <= last; column += 1.0)
            Apply(static_cast<int>(column), static_cast<int>(row), action);
        row += 1.0;
    }
}

void qvvTriangleScanRasterizer::Apply(int column, int row, Action action)
{
    if (action == ACTION_BOTTOM_FACE)
    {
        m_target->SetMinDepth(column, row);
        return;
    }
    if (action == ACTION_TOP_FACE)
    {
        m_target->SetMaxDepth(column, row);
        return;
    }
    // Such a plane runs along the nails and has no single height over a cell.
    if (m_planeNormal.z == 0.0f)
        return;
    const float height =
        m_planePoint.z - ((static_cast<float>(row) - m_planePoint.y) * m_planeNormal.y +
                          (static_cast<float>(column) - m_planePoint.x) * m_planeNormal.x) /
                             m_planeNormal.z;
    // On a steep plane a small rounding in column or row moves the height far beyond the triangle;
    // those samples are dropped.
    if (height > m_highest || height < m_lowest)
        return;
    if (m_mode == 1 && m_nails != nullptr)
    {
        const size_t index =
            static_cast<size_t>(column) + static_cast<size_t>(m_nx) * static_cast<size_t>(row);
        if (index < m_nails->size())
        {
            const qvvSurfaceElementList* nail = (*m_nails)[index];
            // Only a sample strictly below the nail's top passes in mode 1. A cell without a nail
            // has nothing to compare with, and its sample goes through.
            if (nail != nullptr && !(height < nail->GetTopHeight()))
                return;
        }
    }
    m_target->AddDepth(static_cast<float>(column), static_cast<float>(row), height, m_data);
}

} // namespace Verifier
