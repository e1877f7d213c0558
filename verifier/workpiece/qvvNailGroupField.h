#pragma once

#include "verifier/api/qvVeskanVerifier.h"
#include "verifier/util/qvvFieldInterleaving.h"
#include "verifier/workpiece/qvvFieldCoordinateInterleavedScaling.h"
#include "verifier/workpiece/qvvSurfaceElement.h"
#include "verifier/workpiece/qvvWorkpieceHelpers.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Verifier
{

class qvvListSurface;
class qvvSurfaceElementList;

// A grid axis cut into groups of m_groupSize nodes; the last group may be
// shorter. A size below 1 would divide by zero and counts as 1.
template <class TAxis> struct qvvGroupedAxis : public TAxis
{
    qvvGroupedAxis() = default;
    qvvGroupedAxis(const TAxis& axis, int32_t groupSize)
        : TAxis(axis), m_groupSize(groupSize < 1 ? 1 : groupSize),
          m_groupCount(axis.m_count > 0 ? (axis.m_count + m_groupSize - 1) / m_groupSize : 0),
          m_groupStep(axis.m_step * static_cast<float>(groupSize)),
          m_groupLength(m_groupStep * static_cast<float>(m_groupCount))
    {
    }

    int32_t m_groupSize = 1;
    int32_t m_groupCount = 0;
    float m_groupStep = 0.0f;
    float m_groupLength = 0.0f;
};

typedef qvvFieldCoordinateInterleavedScaling<qvVeskanVerifier::FieldCoordinateScaling>
    qvvInterleavedFieldScaling;

// How a thread's cells fall into groups: columns over the thread's columns
// of the X axis (all of them, or those of its column tiles in order: m_x then
// counts the thread's columns), rows over the thread's interleaved Y axis.
struct qvvNailGroupLayout
{
    qvvGroupedAxis<qvVeskanVerifier::FieldCoordinateScaling> m_x;
    qvvGroupedAxis<qvvInterleavedFieldScaling> m_y;
    ColumnTiles m_tiles;
    int32_t m_tileNumber = 0;
    // Columns of the whole grid.
    int32_t m_gridColumns = 0;

    // Group row of the thread's cell at or below, or at or above, y.
    int32_t FloorGroupRow(float y) const;
    int32_t CeilGroupRow(float y) const;
    // The grid column of the thread's column x.
    int64_t GridColumn(int64_t x) const { return m_tiles.ToGridColumn(m_tileNumber, x); }
    // The thread's column at or below, or at or above, grid column c.
    int64_t FloorOwnColumn(int64_t c) const { return m_tiles.FloorOwnColumn(m_tileNumber, c); }
    int64_t CeilOwnColumn(int64_t c) const { return m_tiles.CeilOwnColumn(m_tileNumber, c); }
};

// Whether [z0, z1] lies inside one interval of the nail. A range shorter than
// 1e-6 is the single height z0; an inverted range lies inside nothing.
bool IsInFreeInterval(const qvvFloatIntervalNail& intervals, float z0, float z1);

// Heights free of material in every nail of a group.
struct qvvIntervalNailGroup
{
    qvvFloatIntervalNail m_freeIntervals;
    qvvFloatIntervalNail m_secondIntervals;
    uint8_t m_dirty = 1;
};

// Highest surface of a group of height-field nodes.
struct qvvHeightNailGroup
{
    float m_maxHeight = 0.0f;
    uint8_t m_dirty = 1;
};

// Rows per group for an interleaving: the "GroupSize" setting shared among
// the threads of interleaved rows, at least 1; column tiles keep every row.
int32_t GroupSize(const FieldInterleaving& interleaving);

qvvNailGroupLayout ComputeGroupLayout(const qvvListSurface& surface, int32_t groupSizeX,
                                      int32_t groupSizeY, const FieldInterleaving& interleaving);
// The same over the two grid scalings of any field (the height field's).
qvvNailGroupLayout ComputeGroupLayout(const qvVeskanVerifier::FieldCoordinateScaling& x,
                                      const qvVeskanVerifier::FieldCoordinateScaling& y,
                                      int32_t groupSizeX, int32_t groupSizeY,
                                      const FieldInterleaving& interleaving);

// A coarse index over one thread's cells that answers whether a box can touch
// material before a cutter scans cells. Summaries are rebuilt lazily inside
// the query, so one field serves one thread only.
class qvvNailGroupField
{
public:
    enum GroupKind
    {
        INTERVAL_GROUPS = 0,
        HEIGHT_GROUPS = 1
    };

    // Interval groups over the cells of a list surface.
    qvvNailGroupField(const qvvNailGroupLayout& layout,
                      const std::vector<qvvSurfaceElementList*>& nails, float baseHeight);
    // Height groups over the nodes of a height-field grid (x + y * countX).
    qvvNailGroupField(const qvvNailGroupLayout& layout, const qvvNailVector& nodes,
                      float baseHeight);
    ~qvvNailGroupField();

    qvvNailGroupField(const qvvNailGroupField&) = delete;
    qvvNailGroupField& operator=(const qvvNailGroupField&) = delete;

    // False only when the box is certainly clear of material. The box is in
    // the surface's local axes with heights in the surface's own frame; its
    // corners are taken as given (an inverted height range touches).
    bool MayTouchMaterial(const qvvFloatBox& box);

    // Marks the group holding column x, interleaved row r; throws when the cell
    // lies outside the thread's grid.
    void MarkGroupDirty(int32_t x, int32_t r);
    // The same for a cell whose height was only lowered: the bounds kept over
    // runs of groups stay true, so no query has to look at each group again.
    void MarkGroupLowered(int32_t x, int32_t r);
    // The test of MayTouchMaterial for one group (group column, group row),
    // refreshing it first when it is dirty.
    bool GroupMayTouchAt(int32_t groupColumn, int32_t groupRow, float z0, float z1);
    // Highest node top of a height group, refreshed first when dirty; the
    // group must lie inside the group grid.
    float GetGroupMaxHeight(int32_t groupColumn, int32_t groupRow);
    // Height groups: the first (last) group column in [from, to) of a group
    // row inside the grid that GroupMayTouchAt reports for z, else to
    // (from - 1).
    int32_t FindFirstGroupAbove(int32_t groupRow, int32_t from, int32_t to, float z);
    int32_t FindLastGroupAbove(int32_t groupRow, int32_t from, int32_t to, float z);
    // Both for each entry of rows (group row firstRow + index), in one call:
    // the first group above in [from, to), and the last one from there when
    // that lies before to - 1 (else to - 1). From is not below 0, to not
    // beyond the group columns.
    void FindRowEndsAbove(int32_t from, int32_t to, int32_t firstRow,
                          std::vector<std::pair<int32_t, int32_t>>& rows, float z);
    // Height groups: whether no group of the range (group indices inside the
    // grid, both ends included) has its top above height.
    bool AreGroupsAtOrBelow(int32_t firstColumn, int32_t lastColumn, int32_t firstRow,
                            int32_t lastRow, float height);
    void MarkAllDirty();
    void SetModeFlag(uint8_t flag);
    uint8_t GetModeFlag() const { return m_modeFlag; }

    int32_t FloorGroupRow(float y) const { return m_layout.FloorGroupRow(y); }
    int32_t CeilGroupRow(float y) const { return m_layout.CeilGroupRow(y); }

    const qvvNailGroupLayout& GetLayout() const { return m_layout; }
    // The interval groups as last rebuilt, group column + group row * group
    // columns; empty for height groups.
    const std::vector<qvvIntervalNailGroup>& GetIntervalGroups() const { return m_intervalGroups; }
    // For owners that keep summaries of their own in the records (the render
    // cells); MayTouchMaterial must then not be asked of the same field.
    std::vector<qvvIntervalNailGroup>& GetIntervalGroups() { return m_intervalGroups; }
    float GetBaseHeight() const { return m_baseHeight; }
    GroupKind GetKind() const { return m_kind; }

private:
    void Allocate();
    size_t GroupCount() const;
    uint64_t LoggedBytes() const;
    bool GroupMayTouch(size_t group, float z0, float z1);
    // False when a nail of the group was not clean: the group then stays
    // dirty and counts as full.
    bool RebuildIntervalGroup(size_t group);
    void RebuildHeightGroup(size_t group);
    float HeightGroupTop(size_t group);
    float* BlockTop(int32_t groupColumn, int32_t groupRow);
    template <class Above>
    int32_t ScanForward(int32_t groupRow, int32_t from, int32_t to, Above above);
    template <class Above>
    int32_t ScanBackward(int32_t groupRow, int32_t from, int32_t to, Above above);
    template <class Above>
    bool AnyGroupIn(int32_t from, int32_t to, int32_t firstRow, int32_t endRow, Above above);
    void GroupCells(size_t group, int32_t& x0, int32_t& x1, int32_t& r0, int32_t& r1) const;
    size_t CellIndex(int32_t x, int32_t r) const;

    qvvNailGroupLayout m_layout;
    float m_baseHeight = 0.0f;
    uint8_t m_modeFlag = 1;
    GroupKind m_kind;
    std::vector<qvvIntervalNailGroup> m_intervalGroups;
    std::vector<qvvHeightNailGroup> m_heightGroups;
    // Height groups: per run of a few group columns of a group row an
    // upper bound of their tops (infinite when unknown); lowering keeps it.
    std::vector<float> m_blockTops;
    int32_t m_blocksPerRow = 0;
    const std::vector<qvvSurfaceElementList*>* m_nails = nullptr;
    const qvvNailVector* m_nodes = nullptr;
    int32_t m_rowStride = 0;
};

} // namespace Verifier
