/*
 * Maps a segment to the grid cells it passes through and stores or looks up elements in those
 * cells. GetSegmentCells intersects the segment with the planes between cells, collects the cells
 * around each crossing and, for a nonzero tolerance, lets DilateCells grow the result. Adding and
 * searching share this path, so a search meets a stored element where the two cell lists overlap.
 * The caller still has to measure the real distance.
 */
#pragma once

#include "foundation/cadcam/qvCadcamTolerances.h"
#include "foundation/cadcam/qvPoint3dOctree.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace cadcam
{

// Stores and finds elements along segments: every cell a segment passes
// through, optionally grown by a distance. The cells are candidates only.
template <class C, class T> class qvLine3dOctree : public qvPoint3dOctree<C, T>
{
public:
    // Names from a base class that depends on template parameters are not found by plain lookup,
    // so they are repeated here. The calls through this in the methods have the same reason.
    typedef typename qvPoint3dOctree<C, T>::DataPointer DataPointer;
    typedef typename qvPoint3dOctree<C, T>::DataListPointer DataListPointer;
    typedef typename qvPoint3dOctree<C, T>::CellList CellList;
    typedef qvTPoint3d<C> Point;

    qvLine3dOctree(const qv3dBoundingBox<C>& box, uint32_t depth)
        : qvPoint3dOctree<C, T>(box, depth)
    {
    }

    ~qvLine3dOctree() override = default;

    // The cells of the segment, each once and all within the grid.
    CellList GetSegmentCells(const Point& start, const Point& end, C tolerance) const
    {
        const C eps = static_cast<C>(kOctreeTolerance);
        const uint32_t n = this->GetCellsPerAxis();
        const int64_t last = static_cast<int64_t>(n) - 1;
        const Point& minimum = this->GetMinimum();
        const Point& size = this->GetCellSize();
        CellList cells;

        int64_t first[3];
        int64_t high[3];
        for (int axis = 0; axis < 3; ++axis)
        {
            int64_t a = 0;
            int64_t b = 0;
            // A segment with a NaN coordinate lies in no cell.
            if (!this->CoordinateIndex(start[axis], axis, a) ||
                !this->CoordinateIndex(end[axis], axis, b))
                return cells;
            // Plane p is the lower face of cell p, so a segment from cell 2 to cell 5 can cross
            // planes 3, 4 and 5. Within one cell, say 2, the range 3 to 2 is empty. In the last
            // cell the clipping leaves one plane, which the parameter test below sorts out.
            // Indices beyond the grid are clipped, which also bounds the loop over the planes.
            high[axis] = std::min(std::max(a, b), last);
            first[axis] = std::max<int64_t>(std::min(std::min(a, b) + 1, last), 0);
        }

        const Point d = end - start;
        std::vector<Point> crossings;
        for (int axis = 0; axis < 3; ++axis)
        {
            // A segment parallel to the planes crosses none of them, and its zero component must
            // not become a divisor.
            if (d[axis] == 0 || first[axis] > high[axis])
                continue;
            for (int64_t p = first[axis]; p <= high[axis]; ++p)
            {
                const C plane = minimum[axis] + static_cast<C>(p) * size[axis];
                // The position along the segment, 0 at the start and 1 at the end: from 0 to 4 the
                // plane at 1 gives 0.25. The margin on both ends keeps crossings that rounding
                // moves just past an end point.
                const C u = (plane - start[axis]) / d[axis];
                if (u >= -eps && u <= 1 + eps)
                {
                    Point crossing = start + d * u;
                    // The interpolated coordinate may be rounded off the plane, so the exact value
                    // replaces it.
                    crossing[axis] = plane;
                    crossings.push_back(crossing);
                }
            }
        }

        for (const Point& crossing : crossings)
        {
            // The cell beyond the crossing, plus its neighbours below on every
            // axis where the crossing lies on the cell's lower face.
            qvOctreeCellIndex cell;
            // The small shift puts a crossing that lies on a face into the cell above that face.
            // The cells below it are added separately.
            cell.i = this->RawCell(crossing.x + eps, 0);
            cell.j = this->RawCell(crossing.y + eps, 1);
            cell.k = this->RawCell(crossing.z + eps, 2);
            const std::size_t begin = cells.size();
            cells.push_back(cell);
            // For cell 0 the subtraction wraps to the largest unsigned value, which the range
            // filter after the loop removes.
            if (OnLowerFace(cell.i, 0, crossing.x))
                cells.push_back(qvOctreeCellIndex{cell.i - 1, cell.j, cell.k});
            if (OnLowerFace(cell.j, 1, crossing.y))
            {
                // The end is fixed first because the loop appends to the same list. Each axis that
                // applies doubles the cells of this crossing, so a crossing at a grid corner
                // yields 1, 2, 4 and finally 8 cells.
                const std::size_t stop = cells.size();
                for (std::size_t c = begin; c < stop; ++c)
                    cells.push_back(qvOctreeCellIndex{cells[c].i, cells[c].j - 1, cells[c].k});
            }
            if (OnLowerFace(cell.k, 2, crossing.z))
            {
                const std::size_t stop = cells.size();
                for (std::size_t c = begin; c < stop; ++c)
                    cells.push_back(qvOctreeCellIndex{cells[c].i, cells[c].j, cells[c].k - 1});
            }
        }

        // A segment that stays inside one cell has no crossing, and only this entry finds its
        // cell. When the segment rises on one axis and falls on another, this can be a cell it
        // misses, which is merely one more candidate.
        cells.push_back(qvOctreeCellIndex{this->CellOfIndex(high[0]), this->CellOfIndex(high[1]),
                                          this->CellOfIndex(high[2])});
        this->RemoveOutOfRangeCells(cells);
        this->RemoveDuplicateCells(cells);

        if (tolerance != 0)
        {
            uint32_t plus[3];
            uint32_t minus[3];
            for (int axis = 0; axis < 3; ++axis)
            {
                // The number of cells to grow, rounded so that the tolerance is covered: 2.5 with
                // cells of size 1 gives 3. The limit is applied in double because converting a
                // value too large for the integer type is undefined.
                double m = static_cast<double>(tolerance) / static_cast<double>(size[axis]) + 1;
                if (m > n)
                    m = n;
                plus[axis] = minus[axis] = m > 0 ? static_cast<uint32_t>(m) : 0u;
            }
            if (!cells.empty())
            {
                for (int axis = 0; axis < 3; ++axis)
                {
                    const uint32_t c = Index(cells[0], axis);
                    bool same = true;
                    for (const qvOctreeCellIndex& cell : cells)
                        same = same && Index(cell, axis) == c;
                    // The narrowing needs all cells in one row, since it measures the gaps to the
                    // faces of that row only. A tolerance of a full cell or more reaches past both
                    // faces anyway.
                    if (!same || !(tolerance < size[axis]))
                        continue;
                    // Grow only towards the faces of the cell row that the
                    // segment comes within the tolerance of.
                    const C lo = std::min(start[axis], end[axis]) - minimum[axis];
                    const C hi = std::max(start[axis], end[axis]) - minimum[axis];
                    // With cell size 1, row 4 and a segment from 4.1 to 4.3, a tolerance of 0.2
                    // exceeds the lower gap of 0.1 but not the upper gap of 0.7, so only the lower
                    // side grows.
                    if (lo - static_cast<C>(c) * size[axis] > tolerance)
                        minus[axis] = 0;
                    if (static_cast<C>(c + 1) * size[axis] - hi > tolerance)
                        plus[axis] = 0;
                }
            }
            DilateCells(cells, plus[0], minus[0], plus[1], minus[1], plus[2], minus[2]);
        }
        return cells;
    }

    DataListPointer GetSegmentData(const Point& start, const Point& end, C tolerance) const
    {
        return this->GetCellsData(GetSegmentCells(start, end, tolerance));
    }

    void AddSegmentData(const Point& start, const Point& end, const DataPointer& element,
                        C tolerance)
    {
        const CellList cells = GetSegmentCells(start, end, tolerance);
        for (const qvOctreeCellIndex& cell : cells)
            this->AddToCell(cell.i, cell.j, cell.k, element);
    }

    // Grows every cell by a box of the given counts, except towards a side
    // where the list already holds the neighbouring cell.
    void DilateCells(CellList& cells, uint32_t px, uint32_t mx, uint32_t py, uint32_t my,
                     uint32_t pz, uint32_t mz) const
    {
        if (px == 0 && mx == 0 && py == 0 && my == 0 && pz == 0 && mz == 0)
            return;
        const uint64_t n = this->GetCellsPerAxis();
        // Only the cells present at entry are grown; those appended later lie beyond this count.
        const std::size_t count = cells.size();

        // Short lists are searched directly, long ones in a sorted copy.
        const bool sorted = count > qvSimpleOctree<T>::kDirectSearch;
        CellList present;
        if (sorted)
        {
            present = cells;
            std::sort(present.begin(), present.end(), qvSimpleOctree<T>::CellLess);
        }
        // A neighbour index below 0 or past the grid is simply not in the list, and the range is
        // then clipped at the border.
        auto has = [&](uint32_t i, uint32_t j, uint32_t k)
        {
            const qvOctreeCellIndex cell{i, j, k};
            if (sorted)
                return std::binary_search(present.begin(), present.end(), cell,
                                          qvSimpleOctree<T>::CellLess);
            for (std::size_t c = 0; c < count; ++c)
                if (cells[c] == cell)
                    return true;
            return false;
        };

        struct Range
        {
            uint64_t from;
            uint64_t to;
        };
        // Both ends are inclusive and stay within the grid. With 8 cells, index 5, 2 down and 3 up
        // give 3 to 7. A taken side stops at the cell itself, because the neighbour does its own
        // growing there. The 64-bit sum cannot wrap.
        auto range = [n](uint32_t index, uint32_t up, uint32_t down, bool upTaken, bool downTaken)
        {
            Range r;
            r.from = downTaken ? index : (down < index ? index - down : 0u);
            r.to = upTaken ? index : (static_cast<uint64_t>(index) + up < n ? index + up : n - 1);
            return r;
        };

        std::vector<Range> boxes;
        boxes.reserve(3 * count);
        for (std::size_t c = 0; c < count; ++c)
        {
            const uint32_t i = cells[c].i;
            const uint32_t j = cells[c].j;
            const uint32_t k = cells[c].k;
            boxes.push_back(range(i, px, mx, has(i + 1, j, k), has(i - 1, j, k)));
            boxes.push_back(range(j, py, my, has(i, j + 1, k), has(i, j - 1, k)));
            boxes.push_back(range(k, pz, mz, has(i, j, k + 1), has(i, j, k - 1)));
        }
        // Neighbouring boxes overlap and each contains its own cell, so duplicates are expected
        // and removed at the end.
        for (std::size_t c = 0; c < count; ++c)
            for (uint64_t x = boxes[3 * c].from; x <= boxes[3 * c].to; ++x)
                for (uint64_t y = boxes[3 * c + 1].from; y <= boxes[3 * c + 1].to; ++y)
                    for (uint64_t z = boxes[3 * c + 2].from; z <= boxes[3 * c + 2].to; ++z)
                        cells.push_back(qvOctreeCellIndex{static_cast<uint32_t>(x),
                                                          static_cast<uint32_t>(y),
                                                          static_cast<uint32_t>(z)});
        this->RemoveOutOfRangeCells(cells);
        this->RemoveDuplicateCells(cells);
    }

private:
    static uint32_t Index(const qvOctreeCellIndex& cell, int axis)
    {
        return axis == 0 ? cell.i : (axis == 1 ? cell.j : cell.k);
    }

    bool OnLowerFace(uint32_t index, int axis, C coordinate) const
    {
        // The marker for a cell outside the grid is no real index, so no face position may be
        // computed from it.
        if (index == this->kOutside)
            return false;
        const C face = this->GetMinimum()[axis] + static_cast<C>(index) * this->GetCellSize()[axis];
        return std::abs(face - coordinate) <= static_cast<C>(kOctreeTolerance);
    }
};

} // namespace cadcam
