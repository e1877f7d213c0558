#pragma once

#include "verifier/api/qvvCuttingResult.h"
#include "verifier/intersection/qvvIntersectionTolerances.h"
#include "verifier/intersection/qvvNailGroupFieldView.h"
#include "verifier/util/qvvFieldInterleaving.h"
#include "verifier/workpiece/qvvSolidIntersectorInterface.h"
#include "verifier/workpiece/qvvSurfaceElement.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace Verifier
{

class qvvFieldWorkpiece;
class qvvNailGroupField;

namespace SI
{
template <class T> struct qvvScalarInterval;
} // namespace SI

// Grid index of a view coordinate, saturated to int32 (infinite border
// bounds must not overflow); NaN gives the far end on the side that selects
// nothing.
// Inline, in float: every column and row span of the fills goes through
// them (the same results as rounding the value in double and saturating).
inline int32_t FloorToCell(float v)
{
    if (!(v < 2147483648.0f))
        return INT32_MAX;
    if (!(v > -2147483648.0f))
        return INT32_MIN;
    const int32_t i = static_cast<int32_t>(v);
    return static_cast<float>(i) > v ? i - 1 : i;
}
inline int32_t CeilToCell(float v)
{
    if (!(v > -2147483648.0f))
        return INT32_MIN;
    if (!(v < 2147483648.0f))
        return INT32_MAX;
    const int32_t i = static_cast<int32_t>(v);
    return static_cast<float>(i) < v ? i + 1 : i;
}

// The cells a fill may touch, in view order; both ends included.
struct qvvCellWindow
{
    bool m_transposed = false;
    int32_t m_firstColumn = INT32_MIN;
    int32_t m_lastColumn = INT32_MAX;
    int32_t m_firstRow = INT32_MIN;
    int32_t m_lastRow = INT32_MAX;

    static qvvCellWindow Unbounded(bool transposed)
    {
        qvvCellWindow w;
        w.m_transposed = transposed;
        return w;
    }
    bool IsEmpty() const { return m_lastColumn < m_firstColumn || m_lastRow < m_firstRow; }
};

// One straight move in view space with what the fills derive from it.
struct qvvMoveGeometry
{
    float m_start[3] = {0, 0, 0};
    float m_end[3] = {0, 0, 0};
    float m_d[3] = {0, 0, 0};
    float m_radius = 0.0f;
    float m_radius2 = 0.0f;
    float m_second = 0.0f;
    float m_third = 0.0f;
    float m_length = 0.0f;
    float m_unit[3] = {0, 0, 0};
    float m_horizontal[2] = {0, 0};
    float m_horizontalLength = 0.0f;
    float m_ex = 0.0f;
    float m_ey = 0.0f;
    float m_slope = 0.0f;
    float m_sine = 0.0f;
    float m_cosine = 0.0f;
    int32_t m_riseSign = -1;
    bool m_rises = false;
    // Normal of the vertical plane through the move.
    float m_planeNormal[3] = {0, 0, 0};
    qvvCellWindow m_window;

    void SetToolDimensions(float radius, float second, float third);
    // Takes both points (view space) and computes the derived fields.
    void Set(const float start[3], const float end[3]);

    const float* HigherEnd() const { return m_rises ? m_end : m_start; }
    const float* LowerEnd() const { return m_rises ? m_start : m_end; }
};

// Height of a flat bottom.
struct qvvFlatHeight
{
    float m_height;

    float Height(float, float) const { return m_height; }
    void Normal(float n[3]) const
    {
        n[0] = 0.0f;
        n[1] = 0.0f;
        n[2] = 1.0f;
    }
};

// Lower side of a tube of radius r about the line through p with horizontal
// direction e and slope factors t (sine) and u (cosine).
struct qvvTubeHeight
{
    float m_px, m_py, m_pz;
    float m_ex, m_ey;
    float m_r, m_r2;
    float m_t, m_u;
    // Not read by the evaluation.
    float m_spare[3];
    float m_ox, m_oy, m_m;

    float Height(float x, float y)
    {
        const float dx = x - m_px;
        const float dy = y - m_py;
        const float a = m_ex * dx + m_ey * dy;
        m_ox = dx - m_ex * a;
        m_oy = dy - m_ey * a;
        const float f = std::fmin(m_ox * m_ox + m_oy * m_oy, m_r2);
        m_m = m_r * std::sqrt(1.0f - f / m_r2);
        return m_pz + (a * m_t - m_m) / m_u;
    }
    void Normal(float n[3]) const;
};

// Turns a vector from a move's frame (x across to the right, y along, z up)
// into view space; s and c tilt the frame about its x axis.
void MoveFrameToView(float ex, float ey, float s, float c, const float v[3], float out[3]);

// The thread's nails of the height field in one orientation: unswapped the
// columns are the thread's x nails and the rows its y rows; swapped the other
// way round. A thread owns every x nail and its interleaved y rows, or the x
// nails of its column tiles and every y row. All nails are lowered through
// here.
class qvvHeightFieldView
{
public:
    qvvHeightFieldView(qvvFieldWorkpiece& workpiece, qvvNailGroupField* groups,
                       const FieldInterleaving& interleaving, bool swapped, bool markGroups);

    int32_t GetColumnCount() const { return m_columns; }
    int32_t GetRowCount() const { return m_rows; }
    float GetColumnStep() const { return m_columnStep; }
    float GetRowStep() const { return m_rowStep; }
    float GetOriginX() const { return m_origin[0]; }
    float GetOriginY() const { return m_origin[1]; }
    bool IsSwapped() const { return m_swapped; }

    // Coordinates and cells go through the base grid's indices, so that a
    // thread's nail lies exactly where the whole grid puts it and takes the
    // same cell decisions whatever the interleaving.
    float ColumnX(int32_t column) const { return m_axes[0].Coordinate(column); }
    float RowY(int32_t row) const { return m_axes[1].Coordinate(row); }
    int32_t CeilColumn(float x) const { return m_axes[0].CeilCell(x); }
    int32_t FloorColumn(float x) const { return m_axes[0].FloorCell(x); }
    int32_t CeilRow(float y) const { return m_axes[1].CeilCell(y); }
    int32_t FloorRow(float y) const { return m_axes[1].FloorCell(y); }
    // Clamps a column range to the grid.
    void ClampColumns(int32_t& first, int32_t& last) const
    {
        first = std::max(first, 0);
        last = std::min(last, m_columns - 1);
    }
    void ClampRows(int32_t& first, int32_t& last) const
    {
        first = std::max(first, 0);
        last = std::min(last, m_rows - 1);
    }

    // The nail of a view cell and its workpiece indices.
    qvvSurfaceElement& GetNail(int32_t column, int32_t row);
    void GetWorkpieceIndices(int32_t column, int32_t row, int32_t& x, int32_t& y) const;

    // Lowers the nail to height when it lies above it: marker, value, flag,
    // group and cutting record follow; returns the nail's normal then.
    float* LowerNail(int32_t column, int32_t row, float height);
    // False for cells of index 0 and outside.
    bool IsBelowSurface(const float point[3]) const;

    // Not clamped.
    void GetColumnRange(const SI::qvvScalarInterval<float>& xRange, int32_t& first,
                        int32_t& last) const;
    void GetStripRowRange(float radius, float ex, float ey, const float start[3],
                          const float end[3], int32_t& first, int32_t& last) const;
    // The bounding cells of the groups of the range whose top lies above
    // height; transposed for a swapped view.
    qvvCellWindow GetGroupWindow(int32_t firstColumn, int32_t lastColumn, int32_t firstRow,
                                 int32_t lastRow, float height);

    // A view that marks groups narrows the window and the columns to the
    // groups whose top lies above height; the others leave both alone.
    void NarrowToGroups(qvvCellWindow& window, int32_t& firstColumn, int32_t& lastColumn,
                        float height);

    // Lowers the rows of one column within [yFrom, yTo] and the window to the
    // evaluator's heights; normals go out in workpiece orientation.
    template <class Evaluator>
    void FillColumn(int32_t column, float x, float yFrom, float yTo, Evaluator& evaluator,
                    const qvvCellWindow& window)
    {
        int32_t first = std::max(CeilRow(yFrom), window.m_firstRow);
        int32_t last = std::min(FloorRow(yTo), window.m_lastRow);
        FillRows(column, x, first, last, evaluator);
    }
    // The rows of a column lie a fixed stride apart in the grid, so the loop
    // walks the nails directly and leaves the lowering itself out of line.
    template <class Evaluator>
    void FillRows(int32_t column, float x, int32_t first, int32_t last, Evaluator& evaluator)
    {
        ClampRows(first, last);
        if (last < first)
            return;
        m_attempts += last - first + 1;
        for (int32_t from = first; from <= last;)
        {
            const int32_t to = m_axes[1].RunEnd(from, last);
            ptrdiff_t stride;
            qvvSurfaceElement* e = m_nails + NailIndex(column, from, stride);
            // Base cells step evenly within a run: no division per nail.
            const Axis& rows = m_axes[1];
            const int32_t step = rows.m_tiled ? 1 : rows.m_stride;
            int32_t base = rows.ToBase(from);
            for (int32_t r = from; r <= to; ++r, e += stride, base += step)
            {
                const float height =
                    evaluator.Height(x, static_cast<float>(base) * rows.m_step + rows.m_origin);
                if (e->m_height > height)
                {
                    float* normal = TakeHeight(*e, column, r, height);
                    float n[3];
                    evaluator.Normal(n);
                    WriteNormal(normal, n);
                }
            }
            from = to + 1;
        }
    }
    // Asks the cache for the nails of rows first..last of a column (clamped)
    // ahead of a fill: the columns of a span lie far apart in memory, so a
    // fill that walks them waits on each column's first nail otherwise.
    void PrefetchRows(int32_t column, int32_t first, int32_t last) const
    {
        ClampRows(first, last);
        if (last < first || column < 0 || column >= m_columns)
            return;
        for (int32_t run = first; run <= last;)
        {
            const int32_t end = m_axes[1].RunEnd(run, last);
            ptrdiff_t stride;
            const qvvSurfaceElement* e = m_nails + NailIndex(column, run, stride);
            if (stride == 1)
            {
                const char* from = reinterpret_cast<const char*>(e);
                const char* to = reinterpret_cast<const char*>(e + (end - run)) + sizeof(*e);
                for (const char* p = from; p < to; p += 64)
                    __builtin_prefetch(p);
                __builtin_prefetch(to - 1);
            }
            else
                for (int32_t r = run; r <= end; ++r, e += stride)
                    __builtin_prefetch(e);
            run = end + 1;
        }
    }

    // Writes a view-space normal, z raised to the lowest written z.
    void WriteNormal(float* nail, const float n[3]) const
    {
        nail[0] = m_swapped ? n[1] : n[0];
        nail[1] = m_swapped ? n[0] : n[1];
        nail[2] = std::max(n[2], SI::kNormalMinZ);
    }

    void SetCutMarker(const qvvCutMarker& marker) { m_marker = marker; }
    const qvvCutMarker& GetCutMarker() const { return m_marker; }
    void SetCuttingResultContext(const qvvCuttingResultContext& context) { m_results = context; }
    bool HasChanged() const { return m_changed; }
    void ResetChanged() { m_changed = false; }
    int32_t GetAttempts() const { return m_attempts; }
    int32_t GetLowered() const { return m_lowered; }
    qvvNailGroupField* GetNailGroupField() const { return m_groups; }

private:
    // Index of a cell's nail and the index step from one row to the next,
    // which holds up to the row's Axis::RunEnd.
    ptrdiff_t NailIndex(int32_t column, int32_t row, ptrdiff_t& rowStride) const
    {
        const ptrdiff_t nx = m_nx;
        const ptrdiff_t c = m_axes[0].ToBase(column);
        const ptrdiff_t r = m_axes[1].ToBase(row);
        if (!m_swapped)
        {
            rowStride = nx * m_axes[1].m_stride;
            return c + r * nx;
        }
        rowStride = m_axes[1].m_stride;
        return r + c * nx;
    }
    // Lowers a nail known to lie above height; returns its normal.
    float* TakeHeight(qvvSurfaceElement& e, int32_t column, int32_t row, float height);

    int32_t m_columns = 0;
    int32_t m_rows = 0;
    int32_t m_nx = 0;
    int32_t m_ny = 0;
    float m_columnStep = 1.0f;
    float m_rowStep = 1.0f;
    // One view axis: cell c is base cell c * m_stride + m_offset, or with
    // column tiles the c-th column of the thread's tiles.
    struct Axis
    {
        float m_origin = 0.0f;
        float m_step = 1.0f;
        float m_inverseStep = 1.0f;
        int32_t m_stride = 1;
        int32_t m_offset = 0;
        bool m_tiled = false;
        ColumnTiles m_tiles;
        int32_t m_tileNumber = 0;

        int32_t ToBase(int32_t cell) const
        {
            if (m_tiled)
                return static_cast<int32_t>(m_tiles.ToGridColumn(m_tileNumber, cell));
            return cell * m_stride + m_offset;
        }
        float Coordinate(int32_t cell) const
        {
            return static_cast<float>(ToBase(cell)) * m_step + m_origin;
        }
        // The first own cell at or above the base cell, and the last at or
        // below it.
        int32_t CeilCell(float v) const
        {
            const int32_t base = CeilToCell((v - m_origin) * m_inverseStep);
            if (base == INT32_MIN || base == INT32_MAX)
                return base;
            if (m_tiled)
                return static_cast<int32_t>(m_tiles.CeilOwnColumn(m_tileNumber, base));
            if (m_stride == 1)
                return base;
            const int64_t shifted = static_cast<int64_t>(base) - m_offset + m_stride - 1;
            return static_cast<int32_t>(FloorDivide(shifted, m_stride));
        }
        int32_t FloorCell(float v) const
        {
            const int32_t base = FloorToCell((v - m_origin) * m_inverseStep);
            if (base == INT32_MIN || base == INT32_MAX)
                return base;
            if (m_tiled)
                return static_cast<int32_t>(m_tiles.FloorOwnColumn(m_tileNumber, base));
            if (m_stride == 1)
                return base;
            return static_cast<int32_t>(
                FloorDivide(static_cast<int64_t>(base) - m_offset, m_stride));
        }
        // The last cell of the run of neighbouring base cells from `cell` on,
        // at most `last`.
        int32_t RunEnd(int32_t cell, int32_t last) const
        {
            if (!m_tiled)
                return last;
            return m_tiles.OwnRunEnd(m_tileNumber, cell, last);
        }
        static int64_t FloorDivide(int64_t a, int64_t b)
        {
            const int64_t q = a / b;
            return (a % b != 0 && a < 0) ? q - 1 : q;
        }
    };

    Axis m_axes[2];
    float m_origin[3] = {0, 0, 0};
    bool m_swapped = false;
    bool m_markGroups = false;
    qvvSurfaceElement* m_nails = nullptr;
    qvvNailGroupField* m_groups = nullptr;
    qvvNailGroupFieldView m_groupView;
    bool m_changed = false;
    qvvCutMarker m_marker;
    qvvCuttingResultContext m_results;
    int32_t m_attempts = 0;
    int32_t m_lowered = 0;
};

} // namespace Verifier
