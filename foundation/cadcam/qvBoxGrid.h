#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cadcam
{

// Numbered boxes sorted into the cells of a uniform grid. A query returns, in
// ascending order and without repeats, every number whose box shares a cell
// with the query box: all boxes that overlap it (closed test) and possibly a
// few more, so callers keep their own exact test and walk the numbers in the
// order a full scan would. Boxes with coordinates that are not finite, or that
// span too many cells, come back from every query.
class qvBoxGrid
{
public:
    struct Box
    {
        double minX, minY, maxX, maxY;
    };

    explicit qvBoxGrid(const std::vector<Box>& boxes);

    // The box of a number grew: later queries see its new extent too.
    void Grow(std::size_t id, const Box& box);
    void Query(const Box& box, std::vector<std::size_t>& ids) const;
    std::size_t GetSize() const { return m_ranges.size(); }

private:
    struct Range
    {
        int32_t x0, y0, x1, y1;
    };

    int32_t CellX(double x) const;
    int32_t CellY(double y) const;
    // False when the box is not finite or covers too many cells.
    bool CellRange(const Box& box, Range& range) const;

    double m_originX = 0;
    double m_originY = 0;
    double m_inverseCell = 1;
    int32_t m_columns = 1;
    int32_t m_rows = 1;
    // Numbers per cell, row by row, as offsets into m_items.
    std::vector<uint32_t> m_cellStart;
    std::vector<uint32_t> m_items;
    std::vector<Range> m_ranges;
    std::vector<uint8_t> m_everywhere;
    std::vector<std::size_t> m_everywhereIds;
    // Numbers whose box grew past its cells, with their new cells.
    std::vector<std::pair<std::size_t, Range>> m_grown;
};

} // namespace cadcam
