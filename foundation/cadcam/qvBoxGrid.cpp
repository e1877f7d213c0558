/*
 * Finds candidate overlaps among numbered boxes through a uniform grid held in two flat arrays.
 * The constructor picks a cell size from the finite boxes, turns each box into a range of cells
 * and sorts the numbers into those cells once; the arrays stay as they are afterwards. Grow
 * therefore records a widened range in a side list, and Query merges the cells, that list and the
 * numbers kept outside the cells before it sorts them and drops repeats. Building, growing and
 * querying map coordinates through the same clamped conversion, which is what makes overlapping
 * boxes meet in a cell.
 */
#include "foundation/cadcam/qvBoxGrid.h"

#include <algorithm>
#include <cmath>

namespace cadcam
{

namespace
{

// About this many cells per box, so that a query meets a few numbers.
constexpr double kBoxGridCellsPerBox = 2.0;
// A box spanning more cells goes to the list that every query returns.
constexpr int64_t kBoxGridMaxCellsPerBox = 64;

// Infinities, NaN and inverted boxes fail; a box of zero width or height passes.
bool IsFinite(const qvBoxGrid::Box& box)
{
    return std::isfinite(box.minX) && std::isfinite(box.minY) && std::isfinite(box.maxX) &&
           std::isfinite(box.maxY) && box.minX <= box.maxX && box.minY <= box.maxY;
}

int32_t ToCell(double offset, double inverseCell, int32_t count)
{
    // Clamped before the conversion; clamping keeps the index monotone in the
    // coordinate, so overlapping boxes always share a cell.
    const double cell = std::floor(offset * inverseCell);
    // Written as a negation so that NaN also ends in cell 0 instead of reaching the cast below.
    if (!(cell > 0))
        return 0;
    // Compared as doubles because casting a value beyond int32_t is undefined. With 10 columns,
    // 9.0 and 1e30 both give 9.
    if (cell >= static_cast<double>(count - 1))
        return count - 1;
    return static_cast<int32_t>(cell);
}

} // namespace

qvBoxGrid::qvBoxGrid(const std::vector<Box>& boxes)
    : m_ranges(boxes.size()), m_everywhere(boxes.size(), 0)
{
    double minX = 0, minY = 0, maxX = 0, maxY = 0, sizeSum = 0;
    std::size_t finite = 0;
    for (const Box& box : boxes)
    {
        if (!IsFinite(box))
            continue;
        if (finite == 0)
        {
            minX = box.minX;
            minY = box.minY;
            maxX = box.maxX;
            maxY = box.maxY;
        }
        minX = std::min(minX, box.minX);
        minY = std::min(minY, box.minY);
        maxX = std::max(maxX, box.maxX);
        maxY = std::max(maxY, box.maxY);
        sizeSum += std::max(box.maxX - box.minX, box.maxY - box.minY);
        ++finite;
    }
    m_originX = minX;
    m_originY = minY;
    const double width = maxX - minX;
    const double height = maxY - minY;
    const double extent = std::max(width, height);
    double cell = finite ? sizeSum / static_cast<double>(finite) : 0.0;
    // When the boxes are points their mean side is 0, so the extent is divided instead: 99 points
    // over an extent of 100 give 100 / sqrt(100) = 10. Without any extent, 1.0 avoids a division
    // by zero.
    if (!(cell > 0) || !std::isfinite(cell))
        cell = extent > 0 ? extent / std::sqrt(static_cast<double>(finite) + 1) : 1.0;
    if (std::isfinite(width) && std::isfinite(height))
    {
        // Not more cells than about kBoxGridCellsPerBox per box.
        const double maxCells = kBoxGridCellsPerBox * static_cast<double>(finite) + 16;
        double cells = (std::floor(width / cell) + 1) * (std::floor(height / cell) + 1);
        // One correction may not be enough: on a long thin extent only one axis loses cells, so
        // the square root falls short. The factor of at least 1.5 keeps the loop moving when the
        // count is just above the limit.
        while (!(cells <= maxCells))
        {
            cell *= std::max(1.5, std::sqrt(cells / maxCells));
            cells = (std::floor(width / cell) + 1) * (std::floor(height / cell) + 1);
        }
        m_inverseCell = 1.0 / cell;
        m_columns = static_cast<int32_t>(std::floor(width / cell) + 1);
        m_rows = static_cast<int32_t>(std::floor(height / cell) + 1);
    }
    else
    {
        // An extent beyond the doubles: one cell for all.
        m_inverseCell = 0;
        m_columns = 1;
        m_rows = 1;
    }

    // Counting sort of the numbers into their cells.
    const std::size_t cellCount = static_cast<std::size_t>(m_columns) * m_rows;
    // The count of cell c is kept at c + 1, so that the running sum turns counts into start
    // offsets: counts 2, 0, 1 become 0, 2, 2, 3, and cell c owns the items from entry c up to
    // entry c + 1.
    m_cellStart.assign(cellCount + 1, 0);
    for (std::size_t id = 0; id < boxes.size(); ++id)
    {
        if (!CellRange(boxes[id], m_ranges[id]))
        {
            m_everywhere[id] = 1;
            m_everywhereIds.push_back(id);
            continue;
        }
        const Range& r = m_ranges[id];
        for (int32_t y = r.y0; y <= r.y1; ++y)
            for (int32_t x = r.x0; x <= r.x1; ++x)
                ++m_cellStart[static_cast<std::size_t>(y) * m_columns + x + 1];
    }
    for (std::size_t c = 0; c < cellCount; ++c)
        m_cellStart[c + 1] += m_cellStart[c];
    m_items.resize(m_cellStart[cellCount]);
    // The next free slot of each cell, copied so that m_cellStart keeps the starts that Query
    // reads.
    std::vector<uint32_t> fill(m_cellStart.begin(), m_cellStart.end() - 1);
    for (std::size_t id = 0; id < boxes.size(); ++id)
    {
        if (m_everywhere[id])
            continue;
        const Range& r = m_ranges[id];
        for (int32_t y = r.y0; y <= r.y1; ++y)
            for (int32_t x = r.x0; x <= r.x1; ++x)
                m_items[fill[static_cast<std::size_t>(y) * m_columns + x]++] =
                    static_cast<uint32_t>(id);
    }
}

int32_t qvBoxGrid::CellX(double x) const
{
    return ToCell(x - m_originX, m_inverseCell, m_columns);
}

int32_t qvBoxGrid::CellY(double y) const
{
    return ToCell(y - m_originY, m_inverseCell, m_rows);
}

bool qvBoxGrid::CellRange(const Box& box, Range& range) const
{
    if (!IsFinite(box))
        return false;
    range = {CellX(box.minX), CellY(box.minY), CellX(box.maxX), CellY(box.maxY)};
    // The product is taken in 64 bits, before the limit is tested. A range of 8 by 8 cells still
    // passes; 1 by 65 does not.
    const int64_t cells = int64_t(range.x1 - range.x0 + 1) * int64_t(range.y1 - range.y0 + 1);
    return cells <= kBoxGridMaxCellsPerBox;
}

void qvBoxGrid::Grow(std::size_t id, const Box& box)
{
    if (m_everywhere[id])
        return;
    Range range;
    if (!CellRange(box, range))
    {
        m_everywhere[id] = 1;
        m_everywhereIds.push_back(id);
        return;
    }
    Range& old = m_ranges[id];
    // The sorted cells or an earlier side entry already lead to this number, so nothing needs
    // recording.
    if (range.x0 >= old.x0 && range.y0 >= old.y0 && range.x1 <= old.x1 && range.y1 <= old.y1)
        return;
    old = {std::min(old.x0, range.x0), std::min(old.y0, range.y0), std::max(old.x1, range.x1),
           std::max(old.y1, range.y1)};
    // A number that grows repeatedly gets several entries here. Query scans them one after
    // another, so its cost rises with each recorded growth.
    m_grown.emplace_back(id, old);
}

void qvBoxGrid::Query(const Box& box, std::vector<std::size_t>& ids) const
{
    ids.clear();
    if (!(std::isfinite(box.minX) && std::isfinite(box.minY) && std::isfinite(box.maxX) &&
          std::isfinite(box.maxY)))
    {
        // Comparisons with what is not finite decide nothing: every number.
        for (std::size_t id = 0; id < m_ranges.size(); ++id)
            ids.push_back(id);
        return;
    }
    if (box.minX > box.maxX || box.minY > box.maxY)
        return;
    // A query outside the grid is clamped to the border cells, where boxes that grew beyond the
    // original extent are clamped too.
    const Range q = {CellX(box.minX), CellY(box.minY), CellX(box.maxX), CellY(box.maxY)};
    for (int32_t y = q.y0; y <= q.y1; ++y)
    {
        const std::size_t row = static_cast<std::size_t>(y) * m_columns;
        // Neighbouring cells of a row are adjacent in m_items, so one run covers them: with 4
        // columns, row 1 and columns 1 to 2, it goes from m_cellStart[5] up to m_cellStart[7].
        for (uint32_t k = m_cellStart[row + q.x0]; k < m_cellStart[row + q.x1 + 1]; ++k)
            ids.push_back(m_items[k]);
    }
    for (const auto& grown : m_grown)
    {
        const Range& r = grown.second;
        if (r.x0 <= q.x1 && q.x0 <= r.x1 && r.y0 <= q.y1 && q.y0 <= r.y1)
            ids.push_back(grown.first);
    }
    ids.insert(ids.end(), m_everywhereIds.begin(), m_everywhereIds.end());
    // A box in several cells, or one that has grown, is collected more than once; sorting brings
    // the repeats together for unique.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

} // namespace cadcam
