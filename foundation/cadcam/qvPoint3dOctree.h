#pragma once

#include "foundation/cadcam/qvSimpleOctree.h"
#include "foundation/geometry/qv3dBoundingBox.h"
#include "foundation/geometry/qvTPoint3d.h"

#include <cmath>
#include <cstdint>

namespace cadcam
{

// The cell grid laid over an axis-aligned box; elements are stored and found
// by point.
template <class C, class T> class qvPoint3dOctree : public qvSimpleOctree<T>
{
public:
    typedef typename qvSimpleOctree<T>::DataPointer DataPointer;
    typedef typename qvSimpleOctree<T>::DataListPointer DataListPointer;
    typedef typename qvSimpleOctree<T>::CellList CellList;

    // Marks an index that lies outside the grid (or is no number at all).
    static constexpr uint32_t kOutside = 0xFFFFFFFFu;

    qvPoint3dOctree(const qv3dBoundingBox<C>& box, uint32_t depth)
        : qvSimpleOctree<T>(depth), m_max(box.m_max), m_min(box.m_min)
    {
        const C scale = C(1) / static_cast<C>(this->GetCellsPerAxis());
        m_cellSize = qvTPoint3d<C>((m_max.x - m_min.x) * scale, (m_max.y - m_min.y) * scale,
                                   (m_max.z - m_min.z) * scale);
        if (m_cellSize.x == 0 || m_cellSize.y == 0 || m_cellSize.z == 0)
            throw misc::qvException(0, "Cannot create octree with zero dimension", nullptr);
    }

    ~qvPoint3dOctree() override = default;

    const qvTPoint3d<C>& GetMaximum() const { return m_max; }
    const qvTPoint3d<C>& GetMinimum() const { return m_min; }
    const qvTPoint3d<C>& GetCellSize() const { return m_cellSize; }

    // Points on the maximum face belong to the last cell; points further out
    // give an index of kOutside.
    qvOctreeCellIndex GetCellOfPoint(const qvTPoint3d<C>& point) const
    {
        qvOctreeCellIndex cell;
        cell.i = ClampedCell(point.x, 0);
        cell.j = ClampedCell(point.y, 1);
        cell.k = ClampedCell(point.z, 2);
        return cell;
    }

    DataListPointer GetPointData(const qvTPoint3d<C>& point) const
    {
        const qvOctreeCellIndex cell = GetCellOfPoint(point);
        return this->GetCellData(cell.i, cell.j, cell.k);
    }

    bool AddPointData(const qvTPoint3d<C>& point, const DataPointer& element)
    {
        const qvOctreeCellIndex cell = GetCellOfPoint(point);
        return this->AddToCell(cell.i, cell.j, cell.k, element);
    }

protected:
    // The index of a coordinate on one axis, truncated towards zero. Worked
    // out in double and bounded, so huge values cannot overflow the integer;
    // false for NaN.
    bool CoordinateIndex(C value, int axis, int64_t& index) const
    {
        const double q = (static_cast<double>(value) - static_cast<double>(m_min[axis])) /
                         static_cast<double>(m_cellSize[axis]);
        if (std::isnan(q))
            return false;
        const double bound = 1099511627776.0; // 2^40, far beyond any grid
        index = static_cast<int64_t>(q < -bound ? -bound : (q > bound ? bound : q));
        return true;
    }

    // Indices 0 to n stay (n is the maximum face); everything else is kOutside.
    uint32_t CellOfIndex(int64_t index) const
    {
        if (index < 0 || index > static_cast<int64_t>(this->GetCellsPerAxis()))
            return kOutside;
        return static_cast<uint32_t>(index);
    }

    uint32_t RawCell(C value, int axis) const
    {
        int64_t index = 0;
        if (!CoordinateIndex(value, axis, index))
            return kOutside;
        return CellOfIndex(index);
    }

private:
    uint32_t ClampedCell(C value, int axis) const
    {
        const uint32_t n = this->GetCellsPerAxis();
        const uint32_t cell = RawCell(value, axis);
        return cell == n ? n - 1 : cell;
    }

    qvTPoint3d<C> m_max;
    qvTPoint3d<C> m_min;
    qvTPoint3d<C> m_cellSize;
};

} // namespace cadcam
