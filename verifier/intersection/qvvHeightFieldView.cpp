/*
 * Gives one thread a grid-like view of its share of a height field and lowers nails through it,
 * alongside the move and tube geometry that fills work from. The constructor builds two axes that
 * map view cells to base grid cells, and later lookups, ranges and writes go through them, so
 * swapped and interleaved views share the same code. A fill first gets its column and row ranges,
 * may narrow them to groups still above a height, and then tests the nails inside. TakeHeight
 * updates a lowered nail with its marker, group and cutting record, and the caller then writes the
 * normal through the returned pointer.
 */
#include "verifier/intersection/qvvHeightFieldView.h"

#include "verifier/intersection/qvvIntersectionTolerances.h"
#include "verifier/intersection/qvvScalarInterval.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"
#include "verifier/workpiece/qvvNailGroupField.h"

#include <algorithm>
#include <cmath>

namespace Verifier
{

// Independent of Set, which leaves these fields alone, so one tool can be kept over many moves.
void qvvMoveGeometry::SetToolDimensions(float radius, float second, float third)
{
    m_radius = radius;
    m_radius2 = radius * radius;
    m_second = second;
    m_third = third;
}

void qvvMoveGeometry::Set(const float start[3], const float end[3])
{
    for (int i = 0; i < 3; ++i)
    {
        m_start[i] = start[i];
        m_end[i] = end[i];
        m_d[i] = end[i] - start[i];
    }
    m_length = std::sqrt(m_d[0] * m_d[0] + m_d[1] * m_d[1] + m_d[2] * m_d[2]);
    for (int i = 0; i < 3; ++i)
        m_unit[i] = m_length > 0.0f ? m_d[i] / m_length : 0.0f;
    m_horizontal[0] = m_d[0];
    m_horizontal[1] = m_d[1];
    const float ax = std::fabs(m_d[0]);
    const float ay = std::fabs(m_d[1]);
    const float big = std::max(ax, ay);
    const float small = std::min(ax, ay);
    if (big == 0.0f)
        m_horizontalLength = 0.0f;
    else
    {
        // Scaling by the larger component keeps the squares from overflowing or vanishing: for 3
        // and 4, q is 0.75 and the length 4 * 1.25 = 5. The zero test above avoids 0 / 0.
        const float q = small / big;
        m_horizontalLength = big * std::sqrt(1.0f + q * q);
    }
    const float h = m_horizontalLength;
    m_ex = h > 0.0f ? m_d[0] / h : 0.0f;
    m_ey = h > 0.0f ? m_d[1] / h : 0.0f;
    // Not guarded like its neighbours: a vertical move gives an infinity with the sign of its z,
    // so m_rises still tells up from down. A move of zero length gives NaN, which compares false
    // and counts as not rising.
    m_slope = m_d[2] / h;
    m_sine = m_length > 0.0f ? m_d[2] / m_length : 0.0f;
    m_cosine = m_length > 0.0f ? h / m_length : 0.0f;
    m_rises = m_slope >= 0.0f;
    m_riseSign = m_rises ? 1 : -1;
    // Perpendicular to the move, within the vertical plane that contains it, and pointing up. A
    // move of (3, 0, 4) has sine 0.8 and cosine 0.6, giving (-0.8, 0, 0.6); a vertical move gives
    // zero.
    m_planeNormal[0] = -m_sine * m_ex;
    m_planeNormal[1] = -m_sine * m_ey;
    m_planeNormal[2] = m_cosine;
}

// Reads the offsets and m_m left by the last Height call, so it must follow Height for the same
// point. The vector points from the surface towards the tube's axis and is not normalised: with t
// and u a sine and cosine its length is about r. At the tube's rim m_m is 0, and the floor on z
// keeps the normal from lying flat.
void qvvTubeHeight::Normal(float n[3]) const
{
    const float o = -(m_ey * m_ox - m_ex * m_oy);
    const float a = -m_t * m_m;
    n[0] = m_ex * a + m_ey * o;
    n[1] = m_ey * a - m_ex * o;
    n[2] = std::max(m_u * m_m, SI::kNormalMinZ);
}

void MoveFrameToView(float ex, float ey, float s, float c, const float v[3], float out[3])
{
    // w is the horizontal part along the move after tilting. The along vector (0, 1, 0) becomes (c
    // * ex, c * ey, s), the direction of the move itself.
    const float w = c * v[1] - s * v[2];
    out[0] = ey * v[0] + ex * w;
    out[1] = ey * w - ex * v[0];
    out[2] = s * v[1] + c * v[2];
}

qvvHeightFieldView::qvvHeightFieldView(qvvFieldWorkpiece& workpiece, qvvNailGroupField* groups,
                                       const FieldInterleaving& interleaving, bool swapped,
                                       bool markGroups)
    : m_swapped(swapped), m_markGroups(markGroups), m_groups(groups), m_groupView(groups)
{
    qvvHeightFieldGrid& grid = workpiece.GetGrid();
    const qvVeskanVerifier::FieldCoordinateScaling& x = grid.GetScalingX();
    const qvVeskanVerifier::FieldCoordinateScaling& y = grid.GetScalingY();
    // Only the raw pointer is kept, so the grid's elements must stay in place while the view is in
    // use.
    m_nails = grid.GetElements().data();
    m_nx = x.m_count;
    m_ny = y.m_count;
    Axis columns;
    columns.m_origin = x.m_origin;
    columns.m_step = x.m_step;
    columns.m_inverseStep = 1.0f / x.m_step;
    Axis rows;
    rows.m_origin = y.m_origin;
    rows.m_step = y.m_step;
    rows.m_inverseStep = 1.0f / y.m_step;
    int32_t threadColumns = m_nx;
    int32_t threadRows = m_ny;
    float rowStep = y.m_step;
    float rowOrigin = y.m_origin;
    const int32_t k = interleaving.GetDivisionCount();
    const int32_t i = interleaving.GetDivisionNumber();
    if (interleaving.IsColumnTiled())
    {
        columns.m_tiled = true;
        columns.m_tiles = interleaving.GetColumnTiles();
        columns.m_tileNumber = i;
        threadColumns = columns.m_tiles.CountOwnColumns(i, m_nx);
    }
    else
    {
        // The first m_ny % k threads take one extra row: with 10 rows and k = 3, thread 0 owns
        // rows 0, 3, 6, 9 and thread 1 owns 1, 4, 7.
        threadRows = m_ny / k + (i < m_ny % k ? 1 : 0);
        // The view's row step spans k base rows, while the axis keeps the base step because it
        // converts cells to base indices first.
        rowStep = static_cast<float>(k) * y.m_step;
        rowOrigin = y.m_origin + static_cast<float>(i) * y.m_step;
        rows.m_stride = k;
        rows.m_offset = i;
    }
    if (!swapped)
    {
        m_columns = threadColumns;
        m_rows = threadRows;
        m_columnStep = x.m_step;
        m_rowStep = rowStep;
        m_origin[0] = x.m_origin;
        m_origin[1] = rowOrigin;
    }
    else
    {
        m_columns = threadRows;
        m_rows = threadColumns;
        m_columnStep = rowStep;
        m_rowStep = x.m_step;
        m_origin[0] = rowOrigin;
        m_origin[1] = x.m_origin;
    }
    m_origin[2] = grid.GetBaseHeight();
    m_axes[0] = swapped ? rows : columns;
    m_axes[1] = swapped ? columns : rows;
    m_marker.m_value = -1.0f;
}

// In a swapped view the row supplies x and the column y. With k = 3 and i = 1, swapped column 5
// and row 2 give x = 2 and y = 5 * 3 + 1 = 16.
void qvvHeightFieldView::GetWorkpieceIndices(int32_t column, int32_t row, int32_t& x,
                                             int32_t& y) const
{
    if (!m_swapped)
    {
        x = m_axes[0].ToBase(column);
        y = m_axes[1].ToBase(row);
    }
    else
    {
        x = m_axes[1].ToBase(row);
        y = m_axes[0].ToBase(column);
    }
}

qvvSurfaceElement& qvvHeightFieldView::GetNail(int32_t column, int32_t row)
{
    int32_t x, y;
    GetWorkpieceIndices(column, row, x, y);
    return m_nails[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(m_nx)];
}

float* qvvHeightFieldView::LowerNail(int32_t column, int32_t row, float height)
{
    ++m_attempts;
    ptrdiff_t stride;
    qvvSurfaceElement& e = m_nails[NailIndex(column, row, stride)];
    // Written as a negation so that a NaN height also leaves the nail alone; an equal height does
    // too.
    if (!(e.m_height > height))
        return nullptr;
    return TakeHeight(e, column, row, height);
}

// The caller must have checked that the nail lies above height. The normal still holds its old
// values on return, so the caller has to overwrite it, in workpiece orientation.
float* qvvHeightFieldView::TakeHeight(qvvSurfaceElement& e, int32_t column, int32_t row,
                                      float height)
{
    ++m_lowered;
    const float before = e.m_height;
    e.m_height = height;
    e.m_data.m_marker = -2147483648.0f;
    e.m_data.m_value = m_marker.m_value;
    // m_flag1 sets the flag outright; otherwise a flag already set survives only if m_flag2 is
    // non-zero.
    e.m_data.m_flag =
        (m_marker.m_flag1 != 0 || (e.m_data.m_flag != 0 && m_marker.m_flag2 != 0)) ? 1 : 0;
    // Groups are addressed by the thread's own cells, x side first, whereas the cutting record
    // below takes base grid indices.
    if (m_markGroups)
        m_groups->MarkGroupLowered(m_swapped ? row : column, m_swapped ? column : row);
    if (m_results.m_results != nullptr)
    {
        int32_t x, y;
        GetWorkpieceIndices(column, row, x, y);
        qvvCuttingResultRecord record;
        record.m_column = x;
        record.m_row = y;
        record.m_value = m_marker.m_value;
        // Both heights get the same shift, so their difference remains the depth removed.
        record.m_firstHeight = before + m_results.m_axialShift;
        record.m_secondHeight = height + m_results.m_axialShift;
        record.m_kind = 0;
        m_results.m_results->push_back(record);
    }
    m_changed = true;
    return &e.m_data.m_normalX;
}

bool qvvHeightFieldView::IsBelowSurface(const float point[3]) const
{
    const int32_t column = FloorColumn(point[0]);
    const int32_t row = FloorRow(point[1]);
    // Must come before the lookup, since the floor functions return saturated values for far-off
    // or NaN coordinates.
    if (column < 1 || column > m_columns - 1 || row < 1 || row > m_rows - 1)
        return false;
    int32_t x, y;
    GetWorkpieceIndices(column, row, x, y);
    return point[2] <
           m_nails[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(m_nx)]
               .m_height;
}

void qvvHeightFieldView::GetColumnRange(const SI::qvvScalarInterval<float>& xRange, int32_t& first,
                                        int32_t& last) const
{
    first = CeilColumn(xRange.min);
    last = FloorColumn(xRange.max);
}

void qvvHeightFieldView::GetStripRowRange(float radius, float ex, float /*ey*/,
                                          const float start[3], const float end[3], int32_t& first,
                                          int32_t& last) const
{
    const float* lower = end[2] < start[2] ? end : start;
    const float* higher = lower == start ? end : start;
    const float w = std::fabs(ex) * radius;
    // A sloping move reaches a full radius beyond its higher end, a level one only the sideways
    // extent w. With ex = 0, radius 2, step 1 and origin 0, a descent from y = 5 to y = 10 covers
    // rows 3 to 10.
    const float extension = start[2] != end[2] ? radius : w;
    if (lower[1] <= higher[1])
    {
        first = CeilRow(lower[1] - w);
        last = FloorRow(higher[1] + extension);
    }
    else
    {
        first = CeilRow(higher[1] - extension);
        last = FloorRow(lower[1] + w);
    }
    ClampRows(first, last);
}

qvvCellWindow qvvHeightFieldView::GetGroupWindow(int32_t firstColumn, int32_t lastColumn,
                                                 int32_t firstRow, int32_t lastRow, float height)
{
    qvvCellWindow window;
    window.m_transposed = m_swapped;
    if (!m_swapped)
    {
        m_groupView.FindRowsForCellRange(firstColumn, lastColumn, firstRow, lastRow, height);
        const qvvCellRange range = m_groupView.GetCellRange();
        window.m_firstColumn = range.m_firstColumn;
        window.m_lastColumn = range.m_lastColumn;
        window.m_firstRow = range.m_firstRow;
        window.m_lastRow = range.m_lastRow;
    }
    else
    {
        // The group lookup works in x, y order, so the ranges are exchanged on the way in and back
        // again on the way out.
        m_groupView.FindRowsForCellRange(firstRow, lastRow, firstColumn, lastColumn, height);
        const qvvCellRange range = m_groupView.GetCellRange();
        window.m_firstColumn = range.m_firstRow;
        window.m_lastColumn = range.m_lastRow;
        window.m_firstRow = range.m_firstColumn;
        window.m_lastRow = range.m_lastColumn;
    }
    if (window.IsEmpty())
        return window;
    ClampColumns(window.m_firstColumn, window.m_lastColumn);
    ClampRows(window.m_firstRow, window.m_lastRow);
    return window;
}

void qvvHeightFieldView::NarrowToGroups(qvvCellWindow& window, int32_t& firstColumn,
                                        int32_t& lastColumn, float height)
{
    if (!m_markGroups || firstColumn > lastColumn || window.m_firstRow > window.m_lastRow)
        return;
    // An unbounded window carries the int32 limits, so its rows are cut to the view before the
    // group lookup.
    int32_t firstRow = window.m_firstRow;
    int32_t lastRow = window.m_lastRow;
    ClampRows(firstRow, lastRow);
    window = GetGroupWindow(firstColumn, lastColumn, firstRow, lastRow, height);
    firstColumn = std::max(firstColumn, window.m_firstColumn);
    lastColumn = std::min(lastColumn, window.m_lastColumn);
}

} // namespace Verifier
