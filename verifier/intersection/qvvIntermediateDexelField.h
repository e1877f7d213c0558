#pragma once

#include "verifier/api/qvVeskanVerifier.h"
#include "verifier/api/qvvCuttingResult.h"
#include "verifier/intersection/qvvFieldScanner.h"
#include "verifier/workpiece/qvvExtFieldRenderUpdateProxy.h"
#include "verifier/workpiece/qvvNailGroupField.h"
#include "verifier/workpiece/qvvNailStatistics.h"
#include "verifier/workpiece/qvvSolidIntersectorInterface.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Verifier
{

class qvvListSurface;
class qvvSurfaceElementList;

namespace SI
{

// Nails by their number of material intervals.
struct qvvUndercutCounts
{
    int64_t m_moreThanOne = 0;
    int64_t m_two = 0;
    int64_t m_three = 0;
    int64_t m_fourOrMore = 0;
};

// Collects, per nail of one thread's interleaved grid, the lowest height of
// a swept solid's lower envelope and the highest of its upper envelope, so
// that many moves cost one interval subtraction per nail when applied.
class qvvIntermediateDexelField
{
public:
    struct Cell
    {
        float m_lowHeight = 0.0f;
        float m_lowNormal[3] = {0.0f, 0.0f, 0.0f};
        float m_highHeight = 0.0f;
        float m_highNormal[3] = {0.0f, 0.0f, 0.0f};
        float m_lowValue = -1.0f;
        uint8_t m_lowFlags[2] = {0, 0};
        float m_highValue = -1.0f;
        uint8_t m_highFlags[2] = {0, 0};
        uint8_t m_hasLow = 0;
        uint8_t m_hasHigh = 0;
        // Cached at the first application; checked against the surface's cell
        // before every use, since the surface may have replaced the nail.
        qvvSurfaceElementList* m_nail = nullptr;
    };

    // Keeps the minimum of the offered heights per cell.
    class LowNailSetter
    {
    public:
        explicit LowNailSetter(qvvIntermediateDexelField* field) : m_field(field) {}
        // The cell's normal slot when z was taken, else null.
        float* SetNail(int32_t column, int32_t row, float z);

    private:
        qvvIntermediateDexelField* m_field;
    };

    // Keeps the maximum of the offered heights per cell.
    class HighNailSetter
    {
    public:
        explicit HighNailSetter(qvvIntermediateDexelField* field) : m_field(field) {}
        float* SetNail(int32_t column, int32_t row, float z);

    private:
        qvvIntermediateDexelField* m_field;
    };

    // Cells for the columns of x and the thread's rows of y; the surface and
    // the group field (which may be null) are not owned.
    qvvIntermediateDexelField(qvvListSurface& surface, qvvNailGroupField* groups,
                              const qvVeskanVerifier::FieldCoordinateScaling& x,
                              const qvvInterleavedFieldScaling& y);
    // Adds the counters into the global nail statistics; never throws.
    ~qvvIntermediateDexelField();
    qvvIntermediateDexelField(const qvvIntermediateDexelField&) = delete;
    qvvIntermediateDexelField& operator=(const qvvIntermediateDexelField&) = delete;

    LowNailSetter& GetLowNailSetter() { return m_lowSetter; }
    HighNailSetter& GetHighNailSetter() { return m_highSetter; }

    // Stamped into the cells written next.
    void SetCutMarker(const qvvCutMarker& marker) { m_marker = marker; }
    // The owner's cutting-result list and axial shift; column and row are
    // filled in per nail by the application.
    void SetCuttingResultContext(const qvvCuttingResultContext& context) { m_context = context; }
    const qvvCuttingResultContext& GetCuttingResultContext() const { return m_context; }

    // Subtracts every touched cell's [low, high] from its nail, marks the
    // changed nail groups and forgets the touched cells.
    void ApplyToListSurface(const qvvExtFieldRenderUpdateProxy& proxy);
    bool HasPendingCells() const { return !m_touched.empty(); }

    // Set by an application that changed a nail; the owner clears it.
    bool HasChanged() const { return m_changed; }
    void ResetChanged() { m_changed = false; }

    // Forgets the cached nail pointers (a buffer changing hands, the nails
    // being rebuilt).
    void DropCachedNails();

    void PrintStatistics() const;
    const qvvNailStatistics& GetStatistics() const { return m_stats; }
    // Over every nail of the surface, not only this thread's rows.
    qvvUndercutCounts CountUndercuts() const;

    int32_t GetColumnCount() const { return m_columns; }
    int32_t GetRowCount() const { return m_rows; }
    float GetTolerance() const { return m_tolerance; }
    const Cell& GetCell(int32_t column, int32_t row) const
    {
        return m_cells[CellIndex(column, row)];
    }
    const std::vector<std::pair<int32_t, int32_t>>& GetTouchedCells() const { return m_touched; }

    // What the memory lines report per cell.
    static constexpr int64_t kLoggedCellBytes = 64;

private:
    size_t CellIndex(int32_t column, int32_t row) const
    {
        return static_cast<size_t>(column) +
               static_cast<size_t>(row) * static_cast<size_t>(m_columns);
    }
    bool IsInside(int32_t column, int32_t row) const
    {
        return static_cast<uint32_t>(column) < static_cast<uint32_t>(m_columns) &&
               static_cast<uint32_t>(row) < static_cast<uint32_t>(m_rows);
    }
    qvvSurfaceElementList* NailFor(Cell& cell, int32_t column, int32_t globalRow);
    std::string SizeText() const;

    qvvListSurface* m_surface;
    qvVeskanVerifier::FieldCoordinateScaling m_xScaling;
    qvvInterleavedFieldScaling m_yScaling;
    qvvNailGroupField* m_groups;
    int32_t m_columns;
    int32_t m_rows;
    bool m_changed = false;
    float m_tolerance;
    qvvCutMarker m_marker;
    std::vector<Cell> m_cells;
    std::vector<std::pair<int32_t, int32_t>> m_touched;
    qvvCuttingResultContext m_context;
    qvvNailStatistics m_stats;
    LowNailSetter m_lowSetter;
    HighNailSetter m_highSetter;

    friend class LowNailSetter;
    friend class HighNailSetter;
};

inline float* qvvIntermediateDexelField::LowNailSetter::SetNail(int32_t column, int32_t row,
                                                                float z)
{
    qvvIntermediateDexelField& f = *m_field;
    // A cell outside the grid has no nail to cut.
    if (!f.IsInside(column, row))
        return nullptr;
    Cell& cell = f.m_cells[f.CellIndex(column, row)];
    if (cell.m_hasLow != 0 && cell.m_lowHeight <= z)
    {
        ++f.m_stats.m_lowRefused;
        return nullptr;
    }
    ++f.m_stats.m_lowTaken;
    if (cell.m_hasLow == 0 && cell.m_hasHigh == 0)
        f.m_touched.emplace_back(column, row);
    cell.m_lowHeight = z;
    cell.m_lowValue = f.m_marker.m_value;
    cell.m_lowFlags[0] = f.m_marker.m_flag1;
    cell.m_lowFlags[1] = f.m_marker.m_flag2;
    cell.m_hasLow = 1;
    return cell.m_lowNormal;
}

inline float* qvvIntermediateDexelField::HighNailSetter::SetNail(int32_t column, int32_t row,
                                                                 float z)
{
    qvvIntermediateDexelField& f = *m_field;
    if (!f.IsInside(column, row))
        return nullptr;
    Cell& cell = f.m_cells[f.CellIndex(column, row)];
    if (cell.m_hasHigh != 0 && cell.m_highHeight >= z)
    {
        ++f.m_stats.m_highRefused;
        return nullptr;
    }
    ++f.m_stats.m_highTaken;
    if (cell.m_hasLow == 0 && cell.m_hasHigh == 0)
        f.m_touched.emplace_back(column, row);
    cell.m_highHeight = z;
    cell.m_highValue = f.m_marker.m_value;
    cell.m_highFlags[0] = f.m_marker.m_flag1;
    cell.m_highFlags[1] = f.m_marker.m_flag2;
    cell.m_hasHigh = 1;
    return cell.m_highNormal;
}

} // namespace SI

// The high sweeper of a two-view pair works mirrored in z: its scanner hands
// the high setter true heights and normals.
template <> struct qvvNailSetterMirrorsZ<SI::qvvIntermediateDexelField::HighNailSetter>
{
    static constexpr bool value = true;
};

} // namespace Verifier
