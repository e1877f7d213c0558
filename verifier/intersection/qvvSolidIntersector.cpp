/*
 * Cuts a sequence of linear tool moves into a height field, leaving the shape of each cut to
 * virtual hooks. Intersect first tries to skip a move that clears the material, then ties its
 * start to the previous end, cuts along it through CutAlongMove and leaves its end pending.
 * FinishPendingMove stamps that end later: when a move does not chain to it, on a skip, on
 * immediate application or on Flush. Unless moves are applied immediately, the last one needs a
 * Flush. Markers, flags and the previous end carry state between calls, so moves must arrive in
 * cutting order.
 */
#include "verifier/intersection/qvvSolidIntersector.h"

#include "verifier/intersection/qvvIntersectionTolerances.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/util/qvvToolTrace.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"
#include "verifier/workpiece/qvvNailGroupField.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <sstream>

namespace Verifier
{

namespace
{

qvvSolidIntersectorStaticOptions ThreeAxisOptions(const FieldInterleaving& interleaving)
{
    qvvSolidIntersectorStaticOptions options;
    options.m_interleaving = interleaving;
    options.m_threeAxisMove = 1;
    return options;
}

// The pointer is borrowed from the workpiece's intersection structures and handed to all four
// views, so those structures must outlive the intersector.
qvvNailGroupField* ThreadNailGroups(qvvFieldWorkpiece& workpiece,
                                    const FieldInterleaving& interleaving)
{
    return &workpiece.GetIntersectionStructures().Get(interleaving).GetNailGroupField();
}

// A value of -1 stands for a move that came without a marker.
qvvCutMarker UnsetMarker()
{
    qvvCutMarker marker;
    marker.m_value = -1.0f;
    return marker;
}

// The groups (both ends included, clamped to the grid) holding a cell range.
struct GroupRange
{
    int32_t m_firstColumn, m_lastColumn, m_firstRow, m_lastRow;
};

// With groups of 8 cells, columns -3 to 10 floor to groups -1 and 1 and clamp to 0 and 1. A range
// wholly outside the grid comes out with first above last, which callers treat as empty.
GroupRange GroupsOfCells(const qvvNailGroupLayout& layout, int32_t firstColumn, int32_t lastColumn,
                         int32_t firstRow, int32_t lastRow)
{
    // Plain integer division rounds toward zero and would put cell -1 into group 0. Here, for b =
    // 8, it gives (-1 + 1 - 8) / 8 = -1.
    auto floorDiv = [](int32_t a, int32_t b) { return (a < 0 ? a + 1 - b : a) / b; };
    GroupRange g;
    g.m_firstColumn = std::max(0, floorDiv(firstColumn, layout.m_x.m_groupSize));
    g.m_lastColumn =
        std::min(layout.m_x.m_groupCount - 1, floorDiv(lastColumn, layout.m_x.m_groupSize));
    g.m_firstRow = std::max(0, floorDiv(firstRow, layout.m_y.m_groupSize));
    g.m_lastRow = std::min(layout.m_y.m_groupCount - 1, floorDiv(lastRow, layout.m_y.m_groupSize));
    return g;
}

// Works on each axis separately, so a move that is almost level or almost parallel to an axis
// becomes exactly so, with a difference of 0 in that coordinate.
void SnapEndToStart(const float start[3], float end[3])
{
    for (int i = 0; i < 3; ++i)
        if (std::fabs(end[i] - start[i]) <= SI::kSnapEndToStart)
            end[i] = start[i];
}

} // namespace

// The index into m_views matters: entries 1 and 3 are built with the first flag set and are the
// ones counted as swapped. The dimensions are set in the body because they are also passed on to
// m_geometry.
qvvSolidIntersector::qvvSolidIntersector(qvvFieldWorkpiece& workpiece,
                                         const FieldInterleaving& interleaving, float diameter,
                                         float second, float third, float distToTip)
    : qvvSolidIntersectorInterface(ThreeAxisOptions(interleaving)),
      m_nailGroups(ThreadNailGroups(workpiece, interleaving)),
      m_views{qvvHeightFieldView(workpiece, m_nailGroups, interleaving, false, false),
              qvvHeightFieldView(workpiece, m_nailGroups, interleaving, true, false),
              qvvHeightFieldView(workpiece, m_nailGroups, interleaving, false, true),
              qvvHeightFieldView(workpiece, m_nailGroups, interleaving, true, true)},
      m_previousEnd{-FLT_MAX, -FLT_MAX, -FLT_MAX}, m_distToTip(distToTip),
      m_previousMarker(UnsetMarker()), m_currentMarker(UnsetMarker())
{
    SetToolDimensions(diameter, second, third);
}

// Only writes statistics, each under its own debug switch. It does not stamp a pending end, so
// Flush has to come earlier.
qvvSolidIntersector::~qvvSolidIntersector()
{
    const std::shared_ptr<const qvvEngineDebug> debug = qvvEngineDebug::GetInstance();
    const void* address = this;
    if (debug->PrintIntersectorCreation && debug->ShowDebugMessages)
    {
        std::ostringstream line;
        line << "Flush called " << m_flushCount << " times for old 3x-intersector " << address
             << "!";
        qvvDebugLog("qvVerifierCore/src/qvvSolidIntersector", __LINE__, line.str());
    }
    if (debug->PrintSolidNailCuts && debug->ShowDebugMessages)
    {
        std::ostringstream line;
        line << "Subtracts for 3x-intersector " << address << ": " << GetLowered() << " / "
             << GetAttempts() << " (swapped: " << GetLowered(true) << " / " << GetAttempts(true)
             << ")";
        qvvDebugLog("qvVerifierCore/src/qvvSolidIntersector", __LINE__, line.str());
    }
}

// Radius and squares are cached here and must change together with the dimensions: a diameter of
// 10 gives m_radius 5 and m_radius2 25. The geometry receives the radius, not the diameter.
void qvvSolidIntersector::SetToolDimensions(float diameter, float second, float third)
{
    m_diameter = diameter;
    m_radius = diameter / 2.0f;
    m_radius2 = m_radius * m_radius;
    m_second = second;
    m_second2 = second * second;
    m_third = third;
    m_geometry.SetToolDimensions(m_radius, second, third);
}

int32_t qvvSolidIntersector::GetAttempts(bool swappedOnly) const
{
    return swappedOnly ? m_views[1].GetAttempts() + m_views[3].GetAttempts()
                       : m_views[0].GetAttempts() + m_views[1].GetAttempts() +
                             m_views[2].GetAttempts() + m_views[3].GetAttempts();
}

int32_t qvvSolidIntersector::GetLowered(bool swappedOnly) const
{
    return swappedOnly ? m_views[1].GetLowered() + m_views[3].GetLowered()
                       : m_views[0].GetLowered() + m_views[1].GetLowered() +
                             m_views[2].GetLowered() + m_views[3].GetLowered();
}

bool qvvSolidIntersector::AreNailGroupsEnabled() const
{
    return m_nailGroups->GetModeFlag() != 0;
}

void qvvSolidIntersector::SetViewMarkers(const qvvCutMarker& marker)
{
    for (qvvHeightFieldView& view : m_views)
        view.SetCutMarker(marker);
}

void qvvSolidIntersector::ResetViewsChanged()
{
    for (qvvHeightFieldView& view : m_views)
        view.ResetChanged();
}

bool qvvSolidIntersector::AnyViewChanged() const
{
    for (const qvvHeightFieldView& view : m_views)
        if (view.HasChanged())
            return true;
    return false;
}

// True means x and y are exchanged, so that the move runs mainly along the local y axis. A move
// from (0, 0) to (10, 0) is swapped and then runs to (0, 10). The test on dy comes first so that
// the division is reached only with a large enough dy.
bool qvvSolidIntersector::DecideSwap(const float start[3], const float end[3])
{
    const float dy = end[1] - start[1];
    const float dx = end[0] - start[0];
    const bool alongY =
        std::fabs(dy) > SI::kAlongYMinimum && std::fabs(dx / dy) <= SI::kAlongYSlope;
    return !alongY;
}

// An empty group range leaves the result at -FLT_MAX, which is below any ordinary height.
float qvvSolidIntersector::GetMaxGroupHeight(int32_t firstColumn, int32_t lastColumn,
                                             int32_t firstRow, int32_t lastRow)
{
    const GroupRange g =
        GroupsOfCells(m_nailGroups->GetLayout(), firstColumn, lastColumn, firstRow, lastRow);
    float highest = -FLT_MAX;
    for (int32_t r = g.m_firstRow; r <= g.m_lastRow; ++r)
        for (int32_t c = g.m_firstColumn; c <= g.m_lastColumn; ++c)
            highest = std::max(highest, m_nailGroups->GetGroupMaxHeight(c, r));
    return highest;
}

// The first guard turns away NaN and minus infinity, and an empty range counts as below. Both
// match what comparing the maximum would give.
bool qvvSolidIntersector::IsGroupTopAtOrBelow(int32_t firstColumn, int32_t lastColumn,
                                              int32_t firstRow, int32_t lastRow, float height)
{
    // GetMaxGroupHeight(...) <= height without the maximum: the first group
    // above decides.
    if (!(-FLT_MAX <= height))
        return false;
    const GroupRange g =
        GroupsOfCells(m_nailGroups->GetLayout(), firstColumn, lastColumn, firstRow, lastRow);
    if (g.m_firstColumn > g.m_lastColumn || g.m_firstRow > g.m_lastRow)
        return true;
    return m_nailGroups->AreGroupsAtOrBelow(g.m_firstColumn, g.m_lastColumn, g.m_firstRow,
                                            g.m_lastRow, height);
}

// Tests the centre and four rim points at each end of the move, ten probes in all, and stops at
// the first hit. Points between the ends are not probed, so a false result alone does not prove
// that the move is clear; Intersect also checks the group heights.
bool qvvSolidIntersector::IsAnyProbeInMaterial(const float start[3], const float end[3]) const
{
    const qvvHeightFieldView& view = m_views[0];
    if (view.IsBelowSurface(start) || view.IsBelowSurface(end))
        return true;
    const float offsets[4][2] = {
        {m_radius, 0.0f}, {-m_radius, 0.0f}, {0.0f, m_radius}, {0.0f, -m_radius}};
    for (const float* p : {start, end})
        for (const auto& o : offsets)
        {
            const float probe[3] = {p[0] + o[0], p[1] + o[1], p[2]};
            if (view.IsBelowSurface(probe))
                return true;
        }
    return false;
}

qvvSolidIntersectionResult
qvvSolidIntersector::Intersect(qvvSolidIntersectionResult& result,
                               const qvvRevolvedLinearToolTrace& move, const qvvCutMarker* marker,
                               qvvSolidIntersectorSubtractionOptions& options)
{
    result = qvvSolidIntersectionResult();
    float start[3] = {move.GetStartPoint()[0], move.GetStartPoint()[1],
                      move.GetStartPoint()[2] + m_distToTip};
    float end[3] = {move.GetEndPoint()[0], move.GetEndPoint()[1],
                    move.GetEndPoint()[2] + m_distToTip};

    const qvvCutMarker given = marker != nullptr ? *marker : UnsetMarker();
    // From here on m_currentMarker belongs to the new move, while a pending end still belongs to
    // the one before. Keeping the older marker lets that end be stamped with its own value.
    m_previousMarker = m_hasPrevious ? m_currentMarker : given;
    m_currentMarker = given;

    const bool nailGroups = AreNailGroupsEnabled();
    if (nailGroups)
    {
        const qvvHeightFieldView& view = m_views[0];
        const float lowest = std::min(start[2], end[2]);
        // The window covers both end discs, rounded outward to whole cells, and is compared with
        // the lower of the two end heights. This makes the skip test conservative for inclined
        // moves.
        int32_t c0 = view.FloorColumn(std::min(start[0], end[0]) - m_radius);
        int32_t c1 = view.CeilColumn(std::max(start[0], end[0]) + m_radius);
        int32_t r0 = view.FloorRow(std::min(start[1], end[1]) - m_radius);
        int32_t r1 = view.CeilRow(std::max(start[1], end[1]) + m_radius);
        // Clamping both limits keeps the window from becoming empty: columns -9 to -4 become 0 to
        // 0. A move beside the grid is therefore judged by the border groups.
        c0 = std::min(std::max(c0, 0), view.GetColumnCount() - 1);
        c1 = std::min(std::max(c1, 0), view.GetColumnCount() - 1);
        r0 = std::min(std::max(r0, 0), view.GetRowCount() - 1);
        r1 = std::min(std::max(r1, 0), view.GetRowCount() - 1);
        if (!IsAnyProbeInMaterial(start, end) && IsGroupTopAtOrBelow(c0, c1, r0, r1, lowest))
        {
            // The pending end stamp is not lost: it is cut before the joint
            // is forgotten.
            ResetViewsChanged();
            if (m_pending)
            {
                // This must run before m_skipped is set, because FinishPendingMove stamps nothing
                // once that flag is true.
                UsePreviousCutMarker();
                FinishPendingMove();
            }
            ForgetJoint();
            m_pending = false;
            m_skipped = true;
            result.m_skipped = true;
            result.m_changed = AnyViewChanged();
            return result;
        }
    }

    m_skipped = false;
    // A start close enough to the previous end is replaced by it exactly, so the comparison
    // further down can use plain inequality to detect a broken chain.
    if (m_hasPrevious)
    {
        const float dx = start[0] - m_previousEnd[0];
        const float dy = start[1] - m_previousEnd[1];
        const float dz = start[2] - m_previousEnd[2];
        if (dx * dx + dy * dy + dz * dz <= SI::kChain3AxisSquared)
            std::copy(m_previousEnd, m_previousEnd + 3, start);
    }
    // Has to follow the chaining, since the end must be compared with the start that will really
    // be cut.
    SnapEndToStart(start, end);

    // Clearing the change flags before the stamp below makes m_changed cover both the previous
    // move's end and this move's own cut.
    ResetViewsChanged();
    for (qvvHeightFieldView& view : m_views)
        view.SetCuttingResultContext(options.m_cuttingResult);

    if (m_hasPrevious && (start[0] != m_previousEnd[0] || start[1] != m_previousEnd[1] ||
                          start[2] != m_previousEnd[2]))
    {
        // The chain is broken, so the old end will not become a joint and is stamped now.
        // FinishPendingMove then switches to the current marker for the new cut.
        UsePreviousCutMarker();
        FinishPendingMove();
    }

    // Stores the end before AdjustMoveEnds can alter it, so that the next move chains to the tool
    // position rather than to an adjusted point.
    std::copy(end, end + 3, m_previousEnd);
    m_hasPrevious = true;
    CutAlongMove(start, end);
    // Set only after the cut, because CutAlongMove reads m_pending as the state of the move
    // before.
    m_pending = true;

    if (options.m_applyImmediately != 0 || options.m_alwaysApplyImmediately != 0)
    {
        UseCurrentCutMarker();
        FinishPendingMove();
    }

    result.m_changed = AnyViewChanged();
    result.m_sweepOpen = m_pending;
    return result;
}

// Uses the current marker, unlike the stamps for a broken chain, because no newer move has
// replaced it. With nothing pending no end is stamped. The previous end is kept, so a later move
// can still snap its start to it.
qvvSolidIntersectorFlushResult qvvSolidIntersector::Flush()
{
    ++m_flushCount;
    UseCurrentCutMarker();
    ResetViewsChanged();
    FinishPendingMove();
    qvvSolidIntersectorFlushResult result;
    result.m_changed = AnyViewChanged();
    return result;
}

// The caller selects the marker for the stamp beforehand. Afterwards the current marker is in
// force and also becomes the previous one, even when there was nothing to stamp.
void qvvSolidIntersector::FinishPendingMove()
{
    if (m_pending && !m_skipped)
        StampPendingEnd(AreNailGroupsEnabled());
    m_previousMarker = m_currentMarker;
    UseCurrentCutMarker();
    m_pending = false;
}

// Adjusts and swaps local copies, leaving the caller's points untouched. The direction is decided
// after the adjustment, so it fits the ends that are cut.
void qvvSolidIntersector::CutAlongMove(const float start[3], const float end[3])
{
    float s[3] = {start[0], start[1], start[2]};
    float e[3] = {end[0], end[1], end[2]};
    AdjustMoveEnds(s, e);
    const bool swapped = DecideSwap(s, e);
    if (swapped)
    {
        std::swap(s[0], s[1]);
        std::swap(e[0], e[1]);
    }
    // Must precede m_geometry.Set, since the hook receives the geometry of the previous move,
    // still in its old orientation. Without a pending end there is nothing to carry over and the
    // hook is not called.
    if (m_pending && swapped != m_lastSwapped)
        ChangeOrientation(swapped, m_geometry);
    m_lastSwapped = swapped;
    m_geometry.Set(s, e);
    m_geometry.m_window = qvvCellWindow::Unbounded(swapped);
    CutMove(swapped, AreNailGroupsEnabled(), m_geometry);
}

} // namespace Verifier
