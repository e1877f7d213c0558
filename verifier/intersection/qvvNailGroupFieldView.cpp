/*
 * Reduces a box, a cell range or a group range to the span of reachable nail groups in each group
 * row, and turns that result back into one rectangle of cells. Boxes and cells are first converted
 * to group indices with an excluded upper bound; then the kind of field decides whether the field
 * searches its heights itself or Walk tests group by group. Each search replaces m_rows, so
 * GetCellRange describes the latest search only.
 */
#include "verifier/intersection/qvvNailGroupFieldView.h"

#include <algorithm>
#include <cmath>

namespace Verifier
{

namespace
{

// Group indices far outside any field, yet safe to step by one.
const int64_t kIndexLimit = int64_t(1) << 30;

// Plain division truncates towards zero and would put the cells -1 and 0 into the same group.
// Shifting negative values first gives the floor: with b = 8, -1 becomes -8 / 8 = -1 and -9
// becomes -16 / 8 = -2. b must be positive.
int64_t FloorDiv(int64_t a, int64_t b)
{
    return (a < 0 ? a + 1 - b : a) / b;
}

int64_t ClampIndex(int64_t v)
{
    return std::max(-kIndexLimit, std::min(kIndexLimit, v));
}

// Floor of a grid coordinate as a clamped index; NaN says nothing and widens
// towards the given side.
int64_t FloorIndex(float v, int64_t ifNaN)
{
    if (std::isnan(v))
    {
        return ifNaN;
    }
    // The limits are applied in double before the cast, because converting an infinite or too
    // large floating-point value to an integer is undefined.
    return static_cast<int64_t>(
        std::max(-double(kIndexLimit), std::min(double(kIndexLimit), std::floor(double(v)))));
}

} // namespace

qvvNailGroupFieldView::qvvNailGroupFieldView(qvvNailGroupField* field)
    : m_field(field), m_layout(field->GetLayout())
{
}

template <class Reachable>
void qvvNailGroupFieldView::Walk(int32_t columnFrom, int32_t columnTo, int32_t rowFrom,
                                 int32_t rowTo, Reachable reachable)
{
    rowFrom = std::max(rowFrom, 0);
    rowTo = std::min(rowTo, m_layout.m_y.m_groupCount);
    // m_firstRow keeps its old value here; without rows GetCellRange still returns a last row
    // below the first.
    if (rowTo < rowFrom)
    {
        m_rows.clear();
        return;
    }
    m_rows.assign(static_cast<size_t>(rowTo - rowFrom), std::make_pair(0, -1));
    for (int32_t i = rowFrom; i < rowTo; ++i)
    {
        int32_t k = std::max(columnFrom, 0);
        int32_t j = std::min(m_layout.m_x.m_groupCount, columnTo) - 1;
        // If no group in the row is reachable, k ends beyond j, which is the mark of an empty row.
        while (k <= j && !reachable(k, i))
        {
            ++k;
        }
        // With k == j the one group left has just been found reachable and needs no second test.
        // Otherwise the walk from the right stops at k at the latest; groups between the two ends
        // are not tested and may be out of reach.
        if (k < j)
        {
            while (j >= k && !reachable(j, i))
            {
                --j;
            }
        }
        m_rows[static_cast<size_t>(i - rowFrom)] = std::make_pair(k, j);
    }
    m_firstRow = rowFrom;
}

void qvvNailGroupFieldView::WalkHeights(int32_t columnFrom, int32_t columnTo, int32_t rowFrom,
                                        int32_t rowTo, float z)
{
    rowFrom = std::max(rowFrom, 0);
    rowTo = std::min(rowTo, m_layout.m_y.m_groupCount);
    if (rowTo < rowFrom)
    {
        m_rows.clear();
        return;
    }
    m_rows.resize(static_cast<size_t>(rowTo - rowFrom));
    // The same ends as Walk's, found by the field over its bounded runs.
    m_field->FindRowEndsAbove(std::max(columnFrom, 0),
                              std::min(m_layout.m_x.m_groupCount, columnTo), rowFrom, m_rows, z);
    m_firstRow = rowFrom;
}

void qvvNailGroupFieldView::FindRowsAboveHeight(int32_t columnFrom, int32_t columnTo,
                                                int32_t rowFrom, int32_t rowTo, float z)
{
    qvvNailGroupField* field = m_field;
    if (field->GetKind() == qvvNailGroupField::HEIGHT_GROUPS)
    {
        WalkHeights(columnFrom, columnTo, rowFrom, rowTo, z);
        return;
    }
    Walk(columnFrom, columnTo, rowFrom, rowTo,
         [field, z](int32_t column, int32_t row)
         { return field->GroupMayTouchAt(column, row, z, z); });
}

void qvvNailGroupFieldView::FindRowsWithMaterial(int32_t columnFrom, int32_t columnTo,
                                                 int32_t rowFrom, int32_t rowTo, float zmin,
                                                 float zmax)
{
    qvvNailGroupField* field = m_field;
    if (field->GetKind() == qvvNailGroupField::HEIGHT_GROUPS)
    {
        // A height group looks at the lower height alone.
        WalkHeights(columnFrom, columnTo, rowFrom, rowTo, zmin);
        return;
    }
    Walk(columnFrom, columnTo, rowFrom, rowTo,
         [field, zmin, zmax](int32_t column, int32_t row)
         { return field->GroupMayTouchAt(column, row, zmin, zmax); });
}

void qvvNailGroupFieldView::FindRowsForCellRange(int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                                                 float z)
{
    const int64_t gx = m_layout.m_x.m_groupSize;
    const int64_t gy = m_layout.m_y.m_groupSize;
    // The included last cell becomes an excluded group bound: with groups of 8, the cells 3 to 17
    // give the groups 0 to 3, so 0, 1 and 2 are searched. The upper bounds are clamped because
    // adding one could leave the range of int32_t.
    FindRowsAboveHeight(int32_t(FloorDiv(x0, gx)), int32_t(ClampIndex(FloorDiv(x1, gx) + 1)),
                        int32_t(FloorDiv(y0, gy)), int32_t(ClampIndex(FloorDiv(y1, gy) + 1)), z);
}

int32_t qvvNailGroupFieldView::GroupColumnOf(float x) const
{
    const int64_t cell = m_layout.FloorOwnColumn(
        FloorIndex((x - m_layout.m_x.m_origin) / m_layout.m_x.m_step, -kIndexLimit));
    return int32_t(FloorDiv(cell, m_layout.m_x.m_groupSize));
}

int32_t qvvNailGroupFieldView::GroupRowOf(float y) const
{
    return int32_t(ClampIndex(m_layout.FloorGroupRow(y)));
}

void qvvNailGroupFieldView::FindRowsForBox(const qvvSolidBox& box)
{
    FindRowsAboveHeight(GroupColumnOf(box.m_min.x), GroupColumnOf(box.m_max.x) + 1,
                        GroupRowOf(box.m_min.y), GroupRowOf(box.m_max.y) + 1, box.m_min.z);
}

void qvvNailGroupFieldView::FindRowsWithMaterialForBox(const qvvSolidBox& box)
{
    FindRowsWithMaterial(GroupColumnOf(box.m_min.x), GroupColumnOf(box.m_max.x) + 1,
                         GroupRowOf(box.m_min.y), GroupRowOf(box.m_max.y) + 1, box.m_min.z,
                         box.m_max.z);
}

// Empty rows are trimmed at both ends only. With groups of 4, m_firstRow = 2 and the rows empty,
// (3, 5), (1, 2), empty, the group rows 3 and 4 and the columns 1 to 5 remain: cell rows 12 to 19
// and cell columns 4 to 23, cut at the field's edge.
qvvCellRange qvvNailGroupFieldView::GetCellRange() const
{
    size_t first = 0;
    while (first < m_rows.size() && m_rows[first].second < m_rows[first].first)
    {
        ++first;
    }
    size_t end = m_rows.size();
    while (end > first && m_rows[end - 1].second < m_rows[end - 1].first)
    {
        --end;
    }
    const int64_t gx = m_layout.m_x.m_groupSize;
    const int64_t gy = m_layout.m_y.m_groupSize;
    const int64_t r0 = int64_t(m_firstRow) + int64_t(first);
    const int64_t r1 = int64_t(m_firstRow) + int64_t(end) - 1;
    qvvCellRange range;
    range.m_firstRow = int32_t(std::max<int64_t>(0, r0 * gy));
    range.m_lastRow = int32_t(std::min<int64_t>(gy * (r1 + 1) - 1, m_layout.m_y.m_count - 1));
    // When all rows are empty, r1 is r0 - 1 and the row range above is already empty; going on
    // would read m_rows past its end.
    if (first == end)
    {
        // Nothing reachable: no columns either.
        return range;
    }
    int32_t cmin = m_rows[first].first;
    int32_t cmax = m_rows[first].second;
    for (size_t i = first; i < end; ++i)
    {
        // An empty row between filled ones stays in the row range, but its pair is no real span
        // and would distort the column limits.
        if (m_rows[i].second >= m_rows[i].first)
        {
            cmin = std::min(cmin, m_rows[i].first);
            cmax = std::max(cmax, m_rows[i].second);
        }
    }
    range.m_firstColumn = int32_t(std::max<int64_t>(0, int64_t(cmin) * gx));
    range.m_lastColumn =
        int32_t(std::min<int64_t>(gx * (int64_t(cmax) + 1) - 1, m_layout.m_x.m_count - 1));
    return range;
}

} // namespace Verifier
