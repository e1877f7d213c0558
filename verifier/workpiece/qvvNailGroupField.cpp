/*
 * Answers whether a box may touch workpiece material from summaries of nail groups, so that a
 * query need not read the cells. ComputeGroupLayout maps own columns and rows to groups; a field
 * built on that layout keeps, per group, either the height intervals free in all its nails or the
 * highest top. Code that changes nails marks their group, and the next query that reaches a marked
 * group rebuilds it. Height fields also keep upper bounds over runs of eight groups, which scans
 * use to skip and which they tighten. Doubt is answered with "may touch".
 */
#include "verifier/workpiece/qvvNailGroupField.h"

#include "foundation/misc/qvRangeException.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvSurfaceElementList.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <sstream>

namespace Verifier
{

namespace
{

// Heights closer than this count as one height in a box query.
const float kHeightTolerance = 1e-6f;
// Start of a height group's maximum: the smallest positive normal float.
const float kSmallestGroupHeight = FLT_MIN;
// Sizes the memory line reports per group record.
const uint64_t kLoggedIntervalGroupBytes = 32;
// These two sizes feed the log text; the allocation itself goes by the real record types.
const uint64_t kLoggedHeightGroupBytes = 4;
// Cell indices far outside any grid, yet safe to add and divide.
const int64_t kIndexLimit = int64_t(1) << 30;
// Group columns per bounded run: a query steps over a run whose bound lies
// below its height instead of looking at each group.
const int32_t kBlockGroups = 8;
// As a run's bound, infinity passes both height tests for every finite query height, so the run is
// looked at group by group until a full look stores a real bound.
const float kUnknownTop = std::numeric_limits<float>::infinity();

// Rounds towards minus infinity, where plain division rounds towards zero; b must be positive.
// FloorDiv(-5, 4) computes (-5 + 1 - 4) / 4 = -2, so an index left of the grid does not slip into
// group 0.
int64_t FloorDiv(int64_t a, int64_t b)
{
    return (a < 0 ? a + 1 - b : a) / b;
}
// Rounds towards plus infinity for positive b: CeilDiv(5, 4) is 8 / 4 = 2. A negative a needs no
// correction, since truncation already rounds it up: CeilDiv(-5, 4) is -1.
int64_t CeilDiv(int64_t a, int64_t b)
{
    return (a >= 0 ? a + b - 1 : a) / b;
}

// Cell index at or below (at or above) a grid coordinate, without the
// undefined conversion of huge values; NaN (a zero step) widens the range to
// everything.
int64_t FloorIndex(float v)
{
    if (std::isnan(v))
    {
        return -kIndexLimit;
    }
    // The clamp is done in double, before the cast, so an infinite coordinate ends at the limit as
    // well.
    return static_cast<int64_t>(
        std::max(-double(kIndexLimit), std::min(double(kIndexLimit), std::floor(double(v)))));
}

int64_t CeilIndex(float v)
{
    if (std::isnan(v))
    {
        return kIndexLimit;
    }
    return static_cast<int64_t>(
        std::max(-double(kIndexLimit), std::min(double(kIndexLimit), std::ceil(double(v)))));
}

// The limit of 2^30 fits an int32_t with room to spare, so a caller can still add 1 to the result.
int32_t ClampToInt(int64_t v)
{
    return static_cast<int32_t>(std::max(-kIndexLimit, std::min(kIndexLimit, v)));
}

// A nail whose appended boundaries still wait for a merge does not describe
// its material yet.
bool IsClean(const qvvSurfaceElementList& nail)
{
    if (nail.empty())
    {
        return true;
    }
    // The stored top height must match the last boundary. A mismatch means the list changed
    // without its top being updated, so its boundaries are not used as material intervals.
    if (nail.GetTopHeight() != nail.back().m_height)
    {
        return false;
    }
    for (const qvvSurfaceElement& e : nail)
    {
        if (e.m_data.m_pending != 0)
        {
            return false;
        }
    }
    return true;
}

// The height test of GroupMayTouch.
struct qvvTopAbove
{
    // The lower end of the query. A group whose top is level with it does not count as above: for
    // z = 5 and top = 5 the test is 5 < 5 - 1e-6, which is false.
    float m_z;
    bool operator()(float top) const { return m_z < top - kHeightTolerance; }
};

// The negation of "top <= height".
struct qvvTopNotAtOrBelow
{
    // Written as a negation so that a NaN height makes the test true; AreGroupsAtOrBelow then
    // refuses to vouch for a non-empty range.
    float m_height;
    bool operator()(float top) const { return !(top <= m_height); }
};

} // namespace

// True when one free interval holds all of z0..z1. The intervals must be sorted and disjoint,
// because the binary search takes the first one that ends at or above z1 and then checks its
// start. With free intervals 0..2 and 5..9, the span 6..8 finds 5..9 and passes; 1..6 also finds
// 5..9 but fails, as 5 > 1. An empty list gives false.
bool IsInFreeInterval(const qvvFloatIntervalNail& intervals, float z0, float z1)
{
    // A span thinner than the tolerance is treated as the single height z0, even if its ends are
    // slightly swapped. A clearly reversed span, or one with a NaN end, counts as not free.
    if (std::fabs(z0 - z1) <= kHeightTolerance)
    {
        z1 = z0;
    }
    else if (!(z1 >= z0))
    {
        return false;
    }
    const auto it =
        std::lower_bound(intervals.begin(), intervals.end(), z1,
                         [](const std::pair<float, float>& i, float z) { return i.second < z; });
    return it != intervals.end() && it->first <= z0;
}

// Group row at or below y. The grid row is turned into an own row by taking off the division
// number and dividing by the division count, then into a group row. With division 1 of 4 and
// groups of 2, grid row 10 gives floor(9 / 4) = 2 and group row 1. The result may lie outside the
// field, so the caller has to clip it.
int32_t qvvNailGroupLayout::FloorGroupRow(float y) const
{
    const qvVeskanVerifier::FieldCoordinateScaling& full = m_y.m_baseScaling;
    const int64_t c = FloorIndex((y - full.m_origin) / full.m_step);
    const int64_t r = FloorDiv(c - m_y.m_divisionNumber, m_y.m_divisionCount);
    return ClampToInt(FloorDiv(r, m_y.m_groupSize));
}

// Counterpart that rounds up at every step: the same grid row 10 gives ceil(9 / 4) = 3 and group
// row 2. Rounding up throughout keeps the upper end of a range from falling short.
int32_t qvvNailGroupLayout::CeilGroupRow(float y) const
{
    const qvVeskanVerifier::FieldCoordinateScaling& full = m_y.m_baseScaling;
    const int64_t c = CeilIndex((y - full.m_origin) / full.m_step);
    const int64_t r = CeilDiv(c - m_y.m_divisionNumber, m_y.m_divisionCount);
    return ClampToInt(CeilDiv(r, m_y.m_groupSize));
}

// Group size in own rows or columns. Interleaved rows are thinned out by the division count, so
// the size shrinks with it: a setting of 16 with 4 divisions gives 4 own rows, which still span
// about 16 grid rows. The lower limit of 1 matters because the result is used as a divisor, and 2
// / 4 would give 0.
int32_t GroupSize(const FieldInterleaving& interleaving)
{
    const int32_t g = qvvEngineDebug::GetInstance()->GroupSize;
    if (interleaving.IsColumnTiled())
        return std::max(1, g);
    return std::max(1, g / interleaving.GetDivisionCount());
}

// Splits the work along one axis only. With column tiles the x axis shrinks to the columns this
// tile owns and the rows get a default interleaving; otherwise all columns stay and the rows are
// interleaved.
qvvNailGroupLayout ComputeGroupLayout(const qvVeskanVerifier::FieldCoordinateScaling& x,
                                      const qvVeskanVerifier::FieldCoordinateScaling& y,
                                      int32_t groupSizeX, int32_t groupSizeY,
                                      const FieldInterleaving& interleaving)
{
    qvvNailGroupLayout layout;
    // Stays the full grid width even when a tile owns fewer columns, because the field uses it as
    // the row stride into the cell array.
    layout.m_gridColumns = x.m_count;
    if (interleaving.IsColumnTiled())
    {
        layout.m_tiles = interleaving.GetColumnTiles();
        layout.m_tileNumber = interleaving.GetColumnTileNumber();
        qvVeskanVerifier::FieldCoordinateScaling own = x;
        own.m_count = layout.m_tiles.CountOwnColumns(layout.m_tileNumber, x.m_count);
        layout.m_x = qvvGroupedAxis<qvVeskanVerifier::FieldCoordinateScaling>(own, groupSizeX);
        layout.m_y = qvvGroupedAxis<qvvInterleavedFieldScaling>(
            qvvInterleavedFieldScaling(y, FieldInterleaving()), groupSizeY);
        return layout;
    }
    layout.m_x = qvvGroupedAxis<qvVeskanVerifier::FieldCoordinateScaling>(x, groupSizeX);
    layout.m_y = qvvGroupedAxis<qvvInterleavedFieldScaling>(
        qvvInterleavedFieldScaling(y, interleaving), groupSizeY);
    return layout;
}

qvvNailGroupLayout ComputeGroupLayout(const qvvListSurface& surface, int32_t groupSizeX,
                                      int32_t groupSizeY, const FieldInterleaving& interleaving)
{
    return ComputeGroupLayout(surface.GetXScaling(), surface.GetYScaling(), groupSizeX, groupSizeY,
                              interleaving);
}

// Keeps a pointer to the caller's vector, so that vector must outlive the field. Its size is
// checked once, in Allocate, and it must not shrink below that afterwards.
qvvNailGroupField::qvvNailGroupField(const qvvNailGroupLayout& layout,
                                     const std::vector<qvvSurfaceElementList*>& nails,
                                     float baseHeight)
    : m_layout(layout), m_baseHeight(baseHeight), m_kind(INTERVAL_GROUPS), m_nails(&nails),
      m_rowStride(layout.m_gridColumns)
{
    Allocate();
}

// Same lifetime rule as for the interval field, but each cell contributes a single height here, so
// a group is summed up by its maximum.
qvvNailGroupField::qvvNailGroupField(const qvvNailGroupLayout& layout, const qvvNailVector& nodes,
                                     float baseHeight)
    : m_layout(layout), m_baseHeight(baseHeight), m_kind(HEIGHT_GROUPS), m_nodes(&nodes),
      m_rowStride(layout.m_gridColumns)
{
    Allocate();
}

qvvNailGroupField::~qvvNailGroupField()
{
    if (qvvEngineDebug::GetInstance()->PrintMemorySizes)
    {
        std::ostringstream text;
        text << "Freeing nailgroup with " << LoggedBytes() << " bytes";
        QVV_DEBUG_LOG(text.str());
    }
}

size_t qvvNailGroupField::GroupCount() const
{
    return static_cast<size_t>(m_layout.m_x.m_groupCount) *
           static_cast<size_t>(m_layout.m_y.m_groupCount);
}

uint64_t qvvNailGroupField::LoggedBytes() const
{
    return GroupCount() *
           (m_kind == INTERVAL_GROUPS ? kLoggedIntervalGroupBytes : kLoggedHeightGroupBytes);
}

void qvvNailGroupField::Allocate()
{
    // The cells of the last full-grid row this thread owns must exist.
    const int64_t rows = m_layout.m_y.m_count;
    // Checks the index of the last own cell once, so that CellIndex can go without a check. With
    // 100 grid columns, last column 99 and last grid row 99, the index is 99 + 99 * 100 = 9999 and
    // 10000 cells are needed. An axis without cells has nothing to check.
    if (rows > 0 && m_layout.m_x.m_count > 0)
    {
        const int64_t last = m_layout.GridColumn(int64_t(m_layout.m_x.m_count) - 1) +
                             int64_t(m_layout.m_y.ToBaseIndex(int32_t(rows - 1))) * m_rowStride;
        const size_t size = m_kind == INTERVAL_GROUPS ? m_nails->size() : m_nodes->size();
        if (last >= int64_t(size))
        {
            throw misc::qvIdxRangeException<int64_t>(int64_t(size) - 1, last);
        }
    }
    if (m_kind == INTERVAL_GROUPS)
    {
        m_intervalGroups.assign(GroupCount(), qvvIntervalNailGroup());
    }
    else
    {
        m_heightGroups.assign(GroupCount(), qvvHeightNailGroup());
        // Rounds up so that a shorter run at the end of a row gets a bound too: 20 groups need (20
        // + 7) / 8 = 3 runs, the last with 4 groups.
        m_blocksPerRow = (m_layout.m_x.m_groupCount + kBlockGroups - 1) / kBlockGroups;
        m_blockTops.assign(static_cast<size_t>(m_blocksPerRow) *
                               static_cast<size_t>(m_layout.m_y.m_groupCount),
                           kUnknownTop);
    }
    if (qvvEngineDebug::GetInstance()->PrintMemorySizes)
    {
        std::ostringstream text;
        text << "Allocating nailgroup with " << m_layout.m_x.m_groupCount << " x "
             << m_layout.m_y.m_groupCount << " groups = " << LoggedBytes() << " bytes";
        QVV_DEBUG_LOG(text.str());
    }
}

// Works for both kinds, since the vectors that belong to the other kind are empty and their loops
// do nothing.
void qvvNailGroupField::MarkAllDirty()
{
    for (qvvIntervalNailGroup& g : m_intervalGroups)
    {
        g.m_dirty = 1;
    }
    for (qvvHeightNailGroup& g : m_heightGroups)
    {
        g.m_dirty = 1;
    }
    std::fill(m_blockTops.begin(), m_blockTops.end(), kUnknownTop);
}

// For a change that may raise or lower the cell at own column x and own row r; these are not
// full-grid indices.
void qvvNailGroupField::MarkGroupDirty(int32_t x, int32_t r)
{
    // Has to come first: it throws on a cell outside the field, while BlockTop below indexes
    // without a check.
    MarkGroupLowered(x, r);
    if (m_kind == HEIGHT_GROUPS)
    {
        // The heights may have risen: the bound of the group's run is gone.
        *BlockTop(x / m_layout.m_x.m_groupSize, r / m_layout.m_y.m_groupSize) = kUnknownTop;
    }
}

// Bounds are stored run column by run column. With 50 group rows, group column 17 in row 3 belongs
// to run 17 / 8 = 2 and sits at 2 * 50 + 3 = 103.
inline float* qvvNailGroupField::BlockTop(int32_t groupColumn, int32_t groupRow)
{
    // The bounds of one run column lie together: a query reads a few runs of
    // many neighbouring rows.
    return &m_blockTops[static_cast<size_t>(groupColumn / kBlockGroups) *
                            static_cast<size_t>(m_layout.m_y.m_groupCount) +
                        static_cast<size_t>(groupRow)];
}

// Cheaper marking for a cell whose height can only have dropped. The run's bound is kept, since an
// upper bound stays valid when a top sinks; using this after a rise would let scans skip a run
// that now reaches higher.
void qvvNailGroupField::MarkGroupLowered(int32_t x, int32_t r)
{
    if (x < 0 || x >= m_layout.m_x.m_count)
    {
        throw misc::qvIdxRangeException<int32_t>(m_layout.m_x.m_count - 1, x);
    }
    if (r < 0 || r >= m_layout.m_y.m_count)
    {
        throw misc::qvIdxRangeException<int32_t>(m_layout.m_y.m_count - 1, r);
    }
    const size_t group = static_cast<size_t>(x / m_layout.m_x.m_groupSize) +
                         static_cast<size_t>(r / m_layout.m_y.m_groupSize) *
                             static_cast<size_t>(m_layout.m_x.m_groupCount);
    if (m_kind == INTERVAL_GROUPS)
    {
        m_intervalGroups[group].m_dirty = 1;
    }
    else
    {
        m_heightGroups[group].m_dirty = 1;
    }
}

// A real change of the flag makes every summary stale; setting the same value again keeps them
// all.
void qvvNailGroupField::SetModeFlag(uint8_t flag)
{
    if (flag != m_modeFlag)
    {
        m_modeFlag = flag;
        MarkAllDirty();
    }
}

// Gives half-open ranges of own columns and rows, cut off at the end of the field: with 10 columns
// in groups of 4, group column 2 covers 8 up to but not including 10.
void qvvNailGroupField::GroupCells(size_t group, int32_t& x0, int32_t& x1, int32_t& r0,
                                   int32_t& r1) const
{
    const int64_t gx = m_layout.m_x.m_groupSize;
    const int64_t gy = m_layout.m_y.m_groupSize;
    const int64_t column = int64_t(group % size_t(m_layout.m_x.m_groupCount));
    const int64_t row = int64_t(group / size_t(m_layout.m_x.m_groupCount));
    x0 = int32_t(column * gx);
    x1 = int32_t(std::min<int64_t>(m_layout.m_x.m_count, gx + column * gx));
    r0 = int32_t(row * gy);
    r1 = int32_t(std::min<int64_t>(m_layout.m_y.m_count, gy + row * gy));
}

size_t qvvNailGroupField::CellIndex(int32_t x, int32_t r) const
{
    return static_cast<size_t>(m_layout.GridColumn(x)) +
           static_cast<size_t>(m_layout.m_y.ToBaseIndex(r)) * static_cast<size_t>(m_rowStride);
}

// Starts from the filled interval list and cuts out the material of each nail, leaving the heights
// free in all of them. Returns false if a nail is not clean; the caller then leaves the group
// dirty so that the next query tries again.
bool qvvNailGroupField::RebuildIntervalGroup(size_t group)
{
    qvvFloatIntervalNail& free = m_intervalGroups[group].m_freeIntervals;
    FillFloatInterval(free);
    int32_t x0, x1, r0, r1;
    GroupCells(group, x0, x1, r0, r1);
    for (int32_t r = r0; r < r1; ++r)
    {
        for (int32_t x = x0; x < x1; ++x)
        {
            const qvvSurfaceElementList* nail = (*m_nails)[CellIndex(x, r)];
            if (nail == nullptr)
            {
                continue;
            }
            if (!IsClean(*nail))
            {
                // The emptied list makes IsInFreeInterval say no, so the group counts as touchable
                // for as long as this nail is unsettled.
                free.clear();
                return false;
            }
            // Boundaries pair up as bottom and top of one piece of material, so heights 0, 2, 5, 9
            // remove 0..2 and 5..9. The bound i + 1 < size() also keeps an empty nail from being
            // read.
            for (size_t i = 0; i + 1 < nail->size(); i += 2)
            {
                SubtractFloatInterval(free, (*nail)[i].m_height, (*nail)[i + 1].m_height);
            }
            if (free.empty())
            {
                // Full everywhere: nothing the other nails hold can change that.
                return true;
            }
        }
    }
    return true;
}

void qvvNailGroupField::RebuildHeightGroup(size_t group)
{
    // The maximum never falls below this start value, even if all heights are zero or negative. A
    // query from z = 0 still does not see such a group as above, because the tolerance is larger
    // than the start value.
    float maximum = kSmallestGroupHeight;
    int32_t x0, x1, r0, r1;
    GroupCells(group, x0, x1, r0, r1);
    const qvvNailVector& nodes = *m_nodes;
    for (int32_t r = r0; r < r1; ++r)
    {
        // A group lies inside one column tile: its columns are neighbours.
        const size_t row = CellIndex(x0, r);
        for (int32_t x = x0; x < x1; ++x)
        {
            maximum = std::max(maximum, nodes[row + static_cast<size_t>(x - x0)].m_height);
        }
    }
    m_heightGroups[group].m_maxHeight = maximum;
}

// Gives the exact top and rebuilds it first if the group is dirty. Queries therefore write to the
// field and cannot be const.
inline float qvvNailGroupField::HeightGroupTop(size_t group)
{
    qvvHeightNailGroup& g = m_heightGroups[group];
    if (g.m_dirty != 0)
    {
        RebuildHeightGroup(group);
        g.m_dirty = 0;
    }
    return g.m_maxHeight;
}

// Above is monotone in a group's top, so a run whose bound is not above
// holds no group that is. A run looked at group by group in full gets its
// exact top as the new bound.
template <class Above>
int32_t qvvNailGroupField::ScanForward(int32_t groupRow, int32_t from, int32_t to, Above above)
{
    const int32_t columns = m_layout.m_x.m_groupCount;
    const size_t rowStart = static_cast<size_t>(groupRow) * static_cast<size_t>(columns);
    float* const bounds = BlockTop(0, groupRow);
    const size_t stride = static_cast<size_t>(m_layout.m_y.m_groupCount);
    int32_t c = from;
    for (int32_t run = from / kBlockGroups; c < to; ++run)
    {
        const int32_t runStart = run * kBlockGroups;
        const int32_t runEnd = std::min(runStart + kBlockGroups, columns);
        const int32_t end = std::min(runEnd, to);
        float& bound = bounds[static_cast<size_t>(run) * stride];
        if (!above(bound))
        {
            c = end;
            continue;
        }
        // Has to be worked out before the loop moves c. Scanning 5 to 20 in a row of 20 groups
        // covers run 0 in part, from 5 to 7, and runs 1 and 2 in full, so only those two may get a
        // new bound.
        const bool whole = c == runStart && end == runEnd;
        float highest = -FLT_MAX;
        for (; c < end; ++c)
        {
            const float top = HeightGroupTop(rowStart + static_cast<size_t>(c));
            if (above(top))
            {
                return c;
            }
            highest = std::max(highest, top);
        }
        if (whole)
        {
            // Reached only when no group in the run passed, so highest covers all of them. This is
            // how a bound left too high by MarkGroupLowered comes down: if it was 12 and the tops
            // are now at most 7, it becomes 7.
            bound = highest;
        }
    }
    return to;
}

// The same test over a box of groups, run column by run column: the bounds
// of a run column lie together, and most of them say no.
template <class Above>
bool qvvNailGroupField::AnyGroupIn(int32_t from, int32_t to, int32_t firstRow, int32_t endRow,
                                   Above above)
{
    const int32_t columns = m_layout.m_x.m_groupCount;
    const size_t rows = static_cast<size_t>(m_layout.m_y.m_groupCount);
    // An empty box holds no group above anything. This also catches ranges that clipping has
    // turned inside out.
    if (from >= to || firstRow >= endRow)
    {
        return false;
    }
    for (int32_t run = from / kBlockGroups; run * kBlockGroups < to; ++run)
    {
        const int32_t runStart = run * kBlockGroups;
        const int32_t runEnd = std::min(runStart + kBlockGroups, columns);
        const int32_t begin = std::max(runStart, from);
        const int32_t end = std::min(runEnd, to);
        const bool whole = begin == runStart && end == runEnd;
        float* const bounds = &m_blockTops[static_cast<size_t>(run) * rows];
        for (int32_t row = firstRow; row < endRow; ++row)
        {
            // One bound rules out up to eight groups without touching their records, or rebuilding
            // them if they are dirty.
            if (!above(bounds[row]))
            {
                continue;
            }
            const size_t rowStart = static_cast<size_t>(row) * static_cast<size_t>(columns);
            float highest = -FLT_MAX;
            for (int32_t c = begin; c < end; ++c)
            {
                const float top = HeightGroupTop(rowStart + static_cast<size_t>(c));
                if (above(top))
                {
                    // Leaves the bound as it is: the run was not looked at in full, and the old
                    // value is still an upper bound.
                    return true;
                }
                highest = std::max(highest, top);
            }
            if (whole)
            {
                bounds[row] = highest;
            }
        }
    }
    return false;
}

// Mirror of ScanForward: to is still exclusive, the walk starts at to - 1, and the result is the
// last group that passes, or from - 1 if none does.
template <class Above>
int32_t qvvNailGroupField::ScanBackward(int32_t groupRow, int32_t from, int32_t to, Above above)
{
    const int32_t columns = m_layout.m_x.m_groupCount;
    const size_t rowStart = static_cast<size_t>(groupRow) * static_cast<size_t>(columns);
    float* const bounds = BlockTop(0, groupRow);
    const size_t stride = static_cast<size_t>(m_layout.m_y.m_groupCount);
    int32_t c = to - 1;
    for (int32_t run = c / kBlockGroups; c >= from; --run)
    {
        const int32_t runStart = run * kBlockGroups;
        const int32_t runEnd = std::min(runStart + kBlockGroups, columns);
        const int32_t begin = std::max(runStart, from);
        float& bound = bounds[static_cast<size_t>(run) * stride];
        if (!above(bound))
        {
            c = begin - 1;
            continue;
        }
        // Here c comes from above, so a full run starts at its last group and goes down to its
        // first.
        const bool whole = c == runEnd - 1 && begin == runStart;
        float highest = -FLT_MAX;
        for (; c >= begin; --c)
        {
            const float top = HeightGroupTop(rowStart + static_cast<size_t>(c));
            if (above(top))
            {
                return c;
            }
            highest = std::max(highest, top);
        }
        if (whole)
        {
            bound = highest;
        }
    }
    return from - 1;
}

// Works on height fields only, like the other searches by run: an interval field has neither
// height groups nor bounds to read.
int32_t qvvNailGroupField::FindFirstGroupAbove(int32_t groupRow, int32_t from, int32_t to, float z)
{
    return ScanForward(groupRow, from, to, qvvTopAbove{z});
}

int32_t qvvNailGroupField::FindLastGroupAbove(int32_t groupRow, int32_t from, int32_t to, float z)
{
    return ScanBackward(groupRow, from, to, qvvTopAbove{z});
}

// Stores for each row the first and last group above z; the size of rows sets how many rows are
// searched. For the range 0 to 10 with groups 3 and 7 above, the pair is (3, 7). With none it is
// (10, 9), so a first value greater than the last marks an empty row.
void qvvNailGroupField::FindRowEndsAbove(int32_t from, int32_t to, int32_t firstRow,
                                         std::vector<std::pair<int32_t, int32_t>>& rows, float z)
{
    const qvvTopAbove above{z};
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const int32_t row = firstRow + static_cast<int32_t>(i);
        int32_t k = from;
        int32_t j = to - 1;
        if (k <= j)
        {
            k = ScanForward(row, k, j + 1, above);
        }
        // Group k is known to be above, so the backward scan can stop there at the latest and the
        // pair cannot come out reversed.
        if (k < j)
        {
            j = ScanBackward(row, k, j + 1, above);
        }
        rows[i] = std::make_pair(k, j);
    }
}

// Both ends are inclusive, hence the + 1 for the half-open search. An empty range gives true.
bool qvvNailGroupField::AreGroupsAtOrBelow(int32_t firstColumn, int32_t lastColumn,
                                           int32_t firstRow, int32_t lastRow, float height)
{
    return !AnyGroupIn(firstColumn, lastColumn + 1, firstRow, lastRow + 1,
                       qvvTopNotAtOrBelow{height});
}

bool qvvNailGroupField::GroupMayTouch(size_t group, float z0, float z1)
{
    if (m_kind == INTERVAL_GROUPS)
    {
        qvvIntervalNailGroup& g = m_intervalGroups[group];
        // The flag is cleared only after a complete rebuild, so a group with an unsettled nail is
        // rebuilt at each query.
        if (g.m_dirty != 0 && RebuildIntervalGroup(group))
        {
            g.m_dirty = 0;
        }
        return !IsInFreeInterval(g.m_freeIntervals, z0, z1);
    }
    // A height group counts as solid up to its top, so z1 plays no part: a box below the top may
    // touch however thin it is.
    return qvvTopAbove{z0}(HeightGroupTop(group));
}

bool qvvNailGroupField::GroupMayTouchAt(int32_t groupColumn, int32_t groupRow, float z0, float z1)
{
    if (groupColumn < 0 || groupColumn >= m_layout.m_x.m_groupCount)
    {
        throw misc::qvIdxRangeException<int32_t>(m_layout.m_x.m_groupCount - 1, groupColumn);
    }
    if (groupRow < 0 || groupRow >= m_layout.m_y.m_groupCount)
    {
        throw misc::qvIdxRangeException<int32_t>(m_layout.m_y.m_groupCount - 1, groupRow);
    }
    return GroupMayTouch(static_cast<size_t>(groupColumn) +
                             static_cast<size_t>(groupRow) *
                                 static_cast<size_t>(m_layout.m_x.m_groupCount),
                         z0, z1);
}

// Does no range check, unlike GroupMayTouchAt, and needs a height field.
float qvvNailGroupField::GetGroupMaxHeight(int32_t groupColumn, int32_t groupRow)
{
    return HeightGroupTop(static_cast<size_t>(groupColumn) +
                          static_cast<size_t>(groupRow) *
                              static_cast<size_t>(m_layout.m_x.m_groupCount));
}

// False means that no group within reach of the box can touch it; true means only that a closer
// look is needed. A box wholly beside the field reaches no group and gives false.
bool qvvNailGroupField::MayTouchMaterial(const qvvFloatBox& box)
{
    const float x0 = box.m_min.x;
    const float y0 = box.m_min.y;
    const float z0 = box.m_min.z;
    const float x1 = box.m_max.x;
    const float y1 = box.m_max.y;
    const float z1 = box.m_max.z;
    if (std::isnan(x0) || std::isnan(y0) || std::isnan(z0) || std::isnan(x1) || std::isnan(y1) ||
        std::isnan(z1))
    {
        // Nothing is certain about such a box.
        return true;
    }
    const qvvGroupedAxis<qvVeskanVerifier::FieldCoordinateScaling>& X = m_layout.m_x;
    // Turns the x range into group columns, rounding outwards. Where own and grid columns agree
    // and groups have 4 columns, a box from 5.3 to 9.2 gives c0 = 5 / 4 = 1 and c1 = ceil(10 / 4)
    // = 3. Groups 1 to 3 are searched although columns 5 to 10 lie in 1 and 2; the extra group
    // costs time but cannot hide contact.
    const int64_t c0 =
        FloorDiv(m_layout.CeilOwnColumn(FloorIndex((x0 - X.m_origin) / X.m_step)), X.m_groupSize);
    const int64_t c1 =
        CeilDiv(m_layout.FloorOwnColumn(CeilIndex((x1 - X.m_origin) / X.m_step)), X.m_groupSize);
    const int64_t r0 = m_layout.FloorGroupRow(y0);
    const int64_t r1 =
        std::min<int64_t>(int64_t(m_layout.CeilGroupRow(y1)) + 1, m_layout.m_y.m_groupCount);
    const int64_t columnEnd = std::min<int64_t>(X.m_groupCount, c1 + 1);
    if (m_kind == HEIGHT_GROUPS)
    {
        // Clipping at 0 is needed because AnyGroupIn uses these values as indices; the upper ends
        // were already cut to the group counts.
        const int32_t from = int32_t(std::max<int64_t>(0, c0));
        const int32_t to = int32_t(columnEnd);
        return AnyGroupIn(from, to, int32_t(std::max<int64_t>(0, r0)), int32_t(r1),
                          qvvTopAbove{z0});
    }
    for (int64_t row = std::max<int64_t>(0, r0); row < r1; ++row)
    {
        const size_t rowStart = static_cast<size_t>(row) * static_cast<size_t>(X.m_groupCount);
        for (int64_t column = std::max<int64_t>(0, c0); column < columnEnd; ++column)
        {
            if (GroupMayTouch(rowStart + static_cast<size_t>(column), z0, z1))
            {
                return true;
            }
        }
    }
    return false;
}

} // namespace Verifier
