/*
 * Scan-converts triangles onto a row-major grid of height nodes. A triangle is brought into grid
 * units, sorted by y and split at its middle vertex into an upper and a lower half, which are
 * walked row by row and column by column. Each node reached either goes to a depth target or has
 * its height lowered, raised or overwritten according to the mode fixed at construction. The
 * changed area, the border box and the change counter accumulate from triangle to triangle. Input
 * checks come before the first node or record is touched, so a throw leaves both as they were.
 */
#include "verifier/workpiece/qvvTriangleRasterizer.h"

#include "foundation/misc/qvException.h"
#include "foundation/misc/qvcadcamException.h"
#include "verifier/workpiece/qvvRenderTolerances.h"
#include "verifier/workpiece/qvvWorkpieceTolerances.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Verifier
{
namespace
{

const char* const kNegativeCountText =
    "Cannot create a triangle rasterizer for a negative node count!";
const char* const kShortGridText =
    "The height-field grid holds fewer elements than the rasterizer's nodes!";
const char* const kNotFiniteText = "Cannot rasterize a triangle with a non-finite coordinate!";

// floor(value) as int32, saturated at both ends. Rows and columns below the
// grid must not truncate up to 0, or a triangle just outside would reach it.
int32_t FloorToInt(double value)
{
    const double floored = std::floor(value);
    // The negated test also sends NaN to the minimum; casting NaN or an out-of-range double to an
    // integer is undefined.
    if (!(floored >= static_cast<double>(std::numeric_limits<int32_t>::min())))
        return std::numeric_limits<int32_t>::min();
    if (floored >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(floored);
}

// Nodes per unit of length: 5 nodes over an extent of 10 give 4 / 10 = 0.4, which puts the far end
// on index 4.
float InverseStep(int32_t count, float low, float high)
{
    // An axis of one node or without extent has no spacing to divide by.
    const float extent = high - low;
    if (count < 2 || !(extent > 0.0f) || !std::isfinite(extent))
        return 1.0f;
    return static_cast<float>(count - 1) / extent;
}

// A difference this close to 0 counts as 0.
double Flattened(double difference)
{
    return std::fabs(difference) <= kRasterEdgeTolerance ? 0.0 : difference;
}

} // namespace

// Closed intervals, so [0, 2] and [2, 5] overlap. Both must be given in ascending order. The last
// two terms catch [c, d] lying inside [a, b], as 4..6 in 0..10, where neither a nor b falls into
// [c, d].
bool IntervalsOverlap(float a, float b, float c, float d)
{
    return (c <= a && a <= d) || (c <= b && b <= d) || (a <= c && c <= b) || (a <= d && d <= b);
}

// Keeps the raw grid pointer, so the vector must outlive its use here. Null is accepted, but then
// a depth target must be set before rasterising. The changed bounds start inverted, so the first
// node recorded replaces them through plain min and max.
qvvTriangleRasterizer::qvvTriangleRasterizer(int32_t countX, int32_t countY, float maxHeight,
                                             const Point& boxMin, const Point& boxMax,
                                             qvvNailVector* elements, int32_t modeSign)
    : m_firstColumn(0), m_lastColumn(countX - 1), m_firstRow(0), m_lastRow(countY - 1),
      m_lowestRow(0.0f), m_highestRow(static_cast<float>(countY - 1)), m_maxHeight(maxHeight),
      m_elements(elements), m_nodeCount(0), m_stride(countX), m_originX(boxMin.x),
      m_originY(boxMin.y), m_inverseStepX(InverseStep(countX, boxMin.x, boxMax.x)),
      m_inverseStepY(InverseStep(countY, boxMin.y, boxMax.y)),
      m_mode(modeSign < 0 ? MODE_LOWER : (modeSign > 0 ? MODE_UPPER : MODE_SET)),
      m_changedFirstColumn(std::numeric_limits<int32_t>::max()),
      m_changedLastColumn(std::numeric_limits<int32_t>::min()),
      m_changedFirstRow(std::numeric_limits<int32_t>::max()),
      m_changedLastRow(std::numeric_limits<int32_t>::min())
{
    if (countX < 0 || countY < 0)
        throw misc::qvException(0, kNegativeCountText, nullptr);
    // Widened before multiplying, and only after the sign check: a negative count would turn into
    // a huge size_t.
    m_nodeCount = static_cast<size_t>(countX) * static_cast<size_t>(countY);
    if (m_elements != nullptr && m_elements->size() < m_nodeCount)
        throw misc::qvException(0, kShortGridText, nullptr);

    qvvChangedBox whole;
    whole.m_x1 = static_cast<float>(std::max(countX - 1, 0));
    whole.m_y1 = static_cast<float>(std::max(countY - 1, 0));
    m_borderBoxes.push_back(whole);
}

void qvvTriangleRasterizer::ExtendChangedArea(int32_t firstColumn, int32_t lastColumn,
                                              int32_t firstRow, int32_t lastRow)
{
    m_changed = true;
    m_changedFirstColumn = std::min(m_changedFirstColumn, firstColumn);
    m_changedLastColumn = std::max(m_changedLastColumn, lastColumn);
    m_changedFirstRow = std::min(m_changedFirstRow, firstRow);
    m_changedLastRow = std::max(m_changedLastRow, lastRow);
}

// Only the front box grows. While it spans the whole grid, as after construction, nodes of the
// grid leave it unchanged; on an emptied list the first node starts a new box of zero size.
void qvvTriangleRasterizer::ExtendBorderBox(int32_t column, int32_t row)
{
    const float x = static_cast<float>(column);
    const float y = static_cast<float>(row);
    if (m_borderBoxes.empty())
    {
        qvvChangedBox box;
        box.m_x0 = box.m_x1 = x;
        box.m_y0 = box.m_y1 = y;
        m_borderBoxes.push_back(box);
        return;
    }
    qvvChangedBox& box = m_borderBoxes.front();
    box.m_x0 = std::min(box.m_x0, x);
    box.m_x1 = std::max(box.m_x1, x);
    box.m_y0 = std::min(box.m_y0, y);
    box.m_y1 = std::max(box.m_y1, y);
}

void qvvTriangleRasterizer::RasterizeTriangle(const Point& p0, const Point& p1, const Point& p2,
                                              const qvvVertexData& data)
{
    const Point* points[3] = {&p0, &p1, &p2};
    Point grid[3];
    for (int i = 0; i < 3; ++i)
        grid[i].Set((points[i]->x - m_originX) * m_inverseStepX,
                    (points[i]->y - m_originY) * m_inverseStepY, points[i]->z);
    RasterizeGridTriangle(grid[0], grid[1], grid[2], data);
}

void qvvTriangleRasterizer::RasterizeGridTriangle(const Point& p0, const Point& p1, const Point& p2,
                                                  const qvvVertexData& data)
{
    GridVertex v[3] = {{p0.x, p0.y, p0.z}, {p1.x, p1.y, p1.z}, {p2.x, p2.y, p2.z}};
    for (const GridVertex& vertex : v)
        if (!std::isfinite(vertex.x) || !std::isfinite(vertex.y) || !std::isfinite(vertex.z))
            throw misc::qvException(0, kNotFiniteText, nullptr);
    // A depth target receives the nodes instead of the grid, so the grid is only checked without
    // one.
    if (m_depth == nullptr)
    {
        if (m_elements == nullptr)
            misc::ThrowNullPointerAccess();
        // The grid may have been refilled smaller since construction.
        if (m_elements->size() < m_nodeCount)
            throw misc::qvException(0, kShortGridText, nullptr);
    }

    m_data = data;
    m_data.m_marker = kUnsetMarker;
    if (m_mode == MODE_UPPER && m_depth == nullptr && !m_dryRun)
    {
        // Raised nodes face up. Checked here, so that a bad normal leaves the
        // grid and the change records as they were.
        const float nx = data.m_normalX;
        const float ny = data.m_normalY;
        const float nz = data.m_normalZ;
        if (!std::isfinite(nx) || !std::isfinite(ny) || !std::isfinite(nz))
            throw misc::qvException(0, kNotFiniteText, nullptr);
        const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (!(length > 0.0f))
            throw qvcadcamException(qvcadcamException::NULL_VECTOR_NORMALIZE);
        // The stored normal is the given one reversed and scaled to length 1: a normal of (0, 0,
        // -2) is stored with z = 1.
        m_data.m_normalX = -nx / length;
        m_data.m_normalY = -ny / length;
        m_data.m_normalZ = -nz / length;
    }

    // P lowest, Q middle, R highest in y; near-equal y order by x.
    if (v[1].y < v[0].y)
        std::swap(v[0], v[1]);
    if (v[2].y < v[1].y)
        std::swap(v[1], v[2]);
    // The second swap can bring the lowest vertex into the middle, so the first pair is compared
    // again: y of 3, 2, 1 goes to 2, 3, 1, then 2, 1, 3, then 1, 2, 3.
    if (v[1].y < v[0].y)
        std::swap(v[0], v[1]);
    if (std::fabs(v[1].y - v[0].y) <= kRasterSortTolerance && v[1].x < v[0].x)
        std::swap(v[0], v[1]);
    if (std::fabs(v[2].y - v[1].y) <= kRasterSortTolerance && v[2].x < v[1].x)
        std::swap(v[1], v[2]);
    const GridVertex& p = v[0];
    GridVertex q = v[1];
    const GridVertex& r = v[2];

    // Without extent in y there is no row to fill, and the division for t would blow up.
    if (std::fabs(r.y - p.y) <= kRasterFlatTolerance)
        return;

    // S: the point of the long edge PR at the height of Q.
    const double t = (q.y - p.y) / (r.y - p.y);
    // With P (0, 0, 0), Q (4, 2, 1) and R (0, 4, 8), t is 0.5 and S is (0, 2, 4).
    GridVertex s = {p.x + t * (r.x - p.x), q.y, static_cast<float>(p.z + t * (r.z - p.z))};
    // Q on the long edge means a sliver without width; returning also protects the division for
    // the z step.
    if (std::fabs(s.x - q.x) <= kRasterEdgeTolerance)
        return;
    // From here q is the left end of the split line and s the right one, as FillHalf expects.
    if (s.x < q.x)
        std::swap(q, s);
    // The height change per column is constant across the triangle's plane, so one value serves
    // all rows of both halves.
    m_zStep = static_cast<float>((s.z - q.z) / (s.x - q.x));
    m_lowestZ = std::min({p.z, q.z, r.z});

    bool upperFilled = false;
    if (!(m_highestRow < q.y) && std::fabs(r.y - q.y) > kRasterEdgeTolerance)
    {
        const int32_t lastRow = std::min(FloorToInt(r.y + kRasterRowTolerance), m_lastRow);
        // The first row at or above Q: y = 2.3 gives row 3, while y = 2 gives row 2 because the
        // tolerance keeps the sum below 3.
        const int32_t firstRow = std::max(FloorToInt(q.y + 1.0 - kRasterRowTolerance), m_firstRow);
        if (lastRow >= firstRow)
        {
            upperFilled = true;
            FillHalf(firstRow, lastRow, r, q, r, s, r.y - q.y);
        }
    }

    if (!(q.y < m_lowestRow) && std::fabs(q.y - p.y) > kRasterEdgeTolerance)
    {
        // If Q lies at y = 3 and the upper half was filled, this half ends at row 2; otherwise the
        // nodes of row 3 would be applied twice.
        int32_t lastRow = FloorToInt(q.y + kRasterRowTolerance);
        // The row through Q belongs to the upper half when it was filled.
        if (upperFilled && std::fabs(q.y - lastRow) <= kRasterRowTolerance)
            --lastRow;
        lastRow = std::min(lastRow, m_lastRow);
        const int32_t firstRow = std::max(FloorToInt(p.y + 1.0 - kRasterRowTolerance), m_firstRow);
        if (lastRow >= firstRow)
            FillHalf(firstRow, lastRow, q, p, s, p, q.y - p.y);
    }
}

// The two top points share one y, and span is the positive height of the half. An edge from (4, 6)
// down to (0, 2) has span 4 and slope -1, so row 5 starts at x = 3. Only the left edge needs a
// height, since FillRow steps across from there.
void qvvTriangleRasterizer::FillHalf(int32_t firstRow, int32_t lastRow, const GridVertex& leftTop,
                                     const GridVertex& leftBottom, const GridVertex& rightTop,
                                     const GridVertex& rightBottom, double span)
{
    const double leftDx = Flattened(leftBottom.x - leftTop.x) / span;
    const double leftDz = Flattened(leftBottom.z - leftTop.z) / span;
    const double rightDx = Flattened(rightBottom.x - rightTop.x) / span;
    // Both edges start at the top of the half and run down, one row a step;
    // each row is evaluated from the top, so no error piles up.
    for (int32_t row = lastRow; row >= firstRow; --row)
    {
        // Can be slightly negative, as the row tolerance admits a row just above the top point.
        const double down = leftTop.y - row;
        const double leftX = leftTop.x + down * leftDx;
        const float leftZ = static_cast<float>(leftTop.z + down * leftDz);
        const double rightX = rightTop.x + (rightTop.y - row) * rightDx;
        FillRow(row, leftX, leftZ, rightX);
    }
}

void qvvTriangleRasterizer::FillRow(int32_t row, double leftX, float leftZ, double rightX)
{
    // Edges at 1.3 and 4.6 cover columns 2 to 4; edges at 1.3 and 1.6 give first 2 and last 1, an
    // empty row that leaves no record.
    const int32_t firstColumn =
        std::max(FloorToInt(leftX + 1.0 - kRasterColumnTolerance), m_firstColumn);
    const int32_t lastColumn = std::min(FloorToInt(rightX + kRasterColumnTolerance), m_lastColumn);
    if (lastColumn < firstColumn)
        return;
    // Every row that reaches nodes widens the records: a thin triangle can
    // reach nodes in inner rows only.
    ExtendChangedArea(firstColumn, lastColumn, row, row);
    ExtendBorderBox(firstColumn, row);
    if (lastColumn != firstColumn)
        ExtendBorderBox(lastColumn, row);
    for (int32_t column = firstColumn; column <= lastColumn; ++column)
        ApplyCell(column, row, static_cast<float>(leftZ + (column - leftX) * m_zStep));
}

void qvvTriangleRasterizer::ApplyCell(int32_t column, int32_t row, float z)
{
    // A depth target bypasses the mode, the dry run and the change counter.
    if (m_depth != nullptr)
    {
        m_depth->AddDepth(static_cast<float>(column), static_cast<float>(row), z, m_data);
        return;
    }
    qvvSurfaceElement& element =
        (*m_elements)[static_cast<size_t>(column) +
                      static_cast<size_t>(row) * static_cast<size_t>(m_stride)];
    const float old = element.m_height;
    bool counted = false;
    switch (m_mode)
    {
    case MODE_LOWER:
        // An equal height keeps the existing node and its data.
        if (!(old > z) || z < m_lowestZ)
            return;
        // Small reductions are written but not counted: with a tolerance of 0.01, going from 5 to
        // 4.995 changes the node and leaves the counter alone.
        counted = old - m_tolerance > z;
        break;
    case MODE_UPPER:
        if (!(old < z))
            return;
        counted = true;
        break;
    // Overwrites whatever the node holds and leaves the counter alone.
    case MODE_SET:
        break;
    default:
        return;
    }
    // A dry run still counts, and FillRow has already widened the records, so the effect can be
    // measured without touching the grid.
    if (!m_dryRun)
    {
        element.m_height = z;
        element.m_data = m_data;
    }
    // The counter stops at its maximum, as signed overflow would be undefined.
    if (counted && m_changedCount < std::numeric_limits<int32_t>::max())
        ++m_changedCount;
}

} // namespace Verifier
