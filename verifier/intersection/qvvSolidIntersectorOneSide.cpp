/*
 * Cuts a height field with sweepers that lower its nails through m_adapter. For each move CutMove
 * asks ReachingSweepers which sweepers can touch material, then drives those: with a constant axis
 * through Start, Sweep and Step, with a turning axis through the stamps of m_stamps. FinishSweep
 * ends the chain, either at once or later when the sweep is left open, and skips the sweepers that
 * ReachingSweepers marked in m_idle. The range setters bound the rows and columns in m_context,
 * which the sweepers scan through.
 */
#include "verifier/intersection/qvvSolidIntersectorOneSide.h"

#include "verifier/intersection/qvvSweeper.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"
#include "verifier/workpiece/qvvHeightFieldGrid.h"
#include "verifier/workpiece/qvvNailGroupField.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

namespace Verifier
{

namespace
{

typedef cadcam::qvTPoint3d<float> Point;

// Widens the box by an element (radius r, height h above its lower centre b
// along the unit axis n) at one pose.
void AddElementBox(qvvSolidBox& box, const Point& b, const Point& n, float r, float h)
{
    const Point t = b + n * h;
    // A disc of radius r with normal n reaches r * sqrt(1 - n.x^2) along x, and likewise along y
    // and z. With r = 5 and n = (0.6, 0, 0.8) that is (4, 5, 3). The max keeps rounding in n from
    // giving the root a negative argument. The boxes of both end discs together hold the whole
    // cylinder between them.
    const Point half(r * std::sqrt(std::max(0.0f, 1.0f - n.x * n.x)),
                     r * std::sqrt(std::max(0.0f, 1.0f - n.y * n.y)),
                     r * std::sqrt(std::max(0.0f, 1.0f - n.z * n.z)));
    box.m_min = Point(std::min({box.m_min.x, b.x - half.x, t.x - half.x}),
                      std::min({box.m_min.y, b.y - half.y, t.y - half.y}),
                      std::min({box.m_min.z, b.z - half.z, t.z - half.z}));
    box.m_max = Point(std::max({box.m_max.x, b.x + half.x, t.x + half.x}),
                      std::max({box.m_max.y, b.y + half.y, t.y + half.y}),
                      std::max({box.m_max.z, b.z + half.z, t.z + half.z}));
}

// The box an element sweeps moving from (b0, n0) to (b1, n1): the boxes of
// both poses, widened by how far a point of the element turning with the
// axis strays from its chord.
qvvSolidBox ElementSweptBox(const Point& b0, const Point& n0, const Point& b1, const Point& n1,
                            float r, float h, float distToTip)
{
    // The box starts inside out, so the first element box replaces all its bounds.
    const float big = std::numeric_limits<float>::max();
    qvvSolidBox box;
    box.m_min = Point(big, big, big);
    box.m_max = Point(-big, -big, -big);
    AddElementBox(box, b0, n0, r, h);
    AddElementBox(box, b1, n1, r, h);
    // Clamped because rounding can push the dot product of two unit vectors past 1, which would
    // make the first term of stray negative, or below -1, which would break the root.
    const float c = std::min(1.0f, std::max(-1.0f, n0.x * n1.x + n0.y * n1.y + n0.z * n1.z));
    // No point of the element lies farther from the tip than this sum. With a lever of 100 and
    // axes 90 degrees apart, c is 0 and stray is 100 * (1 - 0.7071) + 0.0101, about 29.3; with
    // equal axes only the margin is left.
    const float lever = std::fabs(distToTip) + std::fabs(h) + std::fabs(r);
    // 1 - cos(a / 2) for the angle a between the axes, and a margin.
    const float stray = lever * (1.0f - std::sqrt(0.5f * (1.0f + c))) + 1e-4f * (1.0f + lever);
    box.m_min = box.m_min - Point(stray, stray, stray);
    box.m_max = box.m_max + Point(stray, stray, stray);
    return box;
}

} // namespace

// Members are built in the order of their declaration, so m_adapter exists before m_context takes
// its address. Without nail groups there is no view, and ReachingSweepers then treats every
// sweeper as reaching.
qvvSolidIntersectorOneSide::qvvSolidIntersectorOneSide(
    qvvHeightFieldGrid& grid, qvvNailGroupField* groups,
    const qvvSolidIntersectorStaticOptions& staticOptions)
    : qvvSolidIntersectorBase(grid.GetScalingX(), grid.GetScalingY(), staticOptions),
      m_adapter(grid.GetElements().data(), groups, GetScalingX(), GetScalingY()),
      m_context(&m_adapter, &GetScanContainer()), m_groups(groups),
      m_view(groups != nullptr ? new qvvNailGroupFieldView(groups) : nullptr),
      m_stamps(&GetSweepers(), staticOptions.m_stampStepLength)
{
    // Ties the adapter to the columns of this thread's interleaving; the scan itself runs over all
    // grid columns.
    m_adapter.SetColumnTiles(staticOptions.m_interleaving);
}

qvvSolidIntersectorOneSide::qvvSolidIntersectorOneSide(
    qvvFieldWorkpiece& workpiece, const qvvSolidIntersectorStaticOptions& staticOptions)
    : qvvSolidIntersectorOneSide(workpiece.GetGrid(),
                                 &workpiece.GetIntersectionStructures()
                                      .Get(staticOptions.m_interleaving)
                                      .GetNailGroupField(),
                                 staticOptions)
{
}

qvvSolidIntersectorOneSide::~qvvSolidIntersectorOneSide()
{
    const std::shared_ptr<const qvvEngineDebug> debug = qvvEngineDebug::GetInstance();
    if (debug->PrintSolidNailCuts && debug->ShowDebugMessages)
    {
        const void* address = this;
        std::ostringstream line;
        line << "Subtracts from one-side-intersector " << address << ": " << m_adapter.GetHitCount()
             << " / " << m_adapter.GetCallCount();
        QVV_DEBUG_LOG(line.str());
    }
}

void qvvSolidIntersectorOneSide::FinishSweep()
{
    const std::vector<SI::Solid::qvvSweeper*>& sweepers = GetSweepers();
    // m_idle may be shorter than the list, as before the first move; a sweeper without a flag
    // counts as active.
    for (size_t i = 0; i < sweepers.size(); ++i)
    {
        // An idle sweeper stands where no material is: nothing to finish.
        if (i < m_idle.size() && m_idle[i] != 0)
            continue;
        sweepers[i]->Finish();
    }
}

// The result refers to a member list, not a copy; m_reaching is refilled by the next call that
// filters.
const std::vector<SI::Solid::qvvSweeper*>&
qvvSolidIntersectorOneSide::ReachingSweepers(const qvvSolidPosition& start,
                                             const qvvSolidPosition& end)
{
    const std::vector<SI::Solid::qvvSweeper*>& sweepers = GetSweepers();
    m_idle.resize(sweepers.size(), 0);
    // Filtering needs nail groups with bounding switched on and at least two sweepers. Otherwise
    // all flags are cleared, so none stays idle from an earlier move.
    if (!m_view || !UsesRangeBounding() || sweepers.size() < 2)
    {
        std::fill(m_idle.begin(), m_idle.end(), char(0));
        return sweepers;
    }
    m_reaching.clear();
    const cadcam::qvTPoint3d<float> a0 = start.GetOrientation().GetVector();
    const cadcam::qvTPoint3d<float> a1 = end.GetOrientation().GetVector();
    for (size_t i = 0; i < sweepers.size(); ++i)
    {
        SI::Solid::qvvSweeper* sweeper = sweepers[i];
        const qvvSolidPosition p0 = start.OffsetAlongAxis(sweeper->GetDistToTip());
        const qvvSolidPosition p1 = end.OffsetAlongAxis(sweeper->GetDistToTip());
        // Groups whose top lies above the box's bottom: without one the
        // element cannot lower a nail.
        m_view->FindRowsForBox(ElementSweptBox(p0.GetPosition(), a0, p1.GetPosition(), a1,
                                               sweeper->GetRadius(), sweeper->GetHeight(),
                                               sweeper->GetDistToTip()));
        // The view's cell range is overwritten for each sweeper and read straight away. The scan
        // bounds in m_context are separate values and keep what the range setters stored.
        if (!m_view->GetCellRange().IsEmpty())
        {
            m_reaching.push_back(sweeper);
            m_idle[i] = 0;
        }
        else
        {
            // Placed at the end of this move, so that a chained move, which does not call Start
            // again, continues from there if the sweeper reaches material.
            sweeper->Start(p1);
            m_idle[i] = 1;
        }
    }
    return m_reaching;
}

void qvvSolidIntersectorOneSide::ReportStatistics()
{
    m_stamps.PrintStatistics();
}

void qvvSolidIntersectorOneSide::ResetChanged()
{
    m_adapter.ResetChanged();
}

bool qvvSolidIntersectorOneSide::HasChanged() const
{
    return m_adapter.HasChanged();
}

void qvvSolidIntersectorOneSide::SetCutMarker(const qvvCutMarker* marker)
{
    // Null installs a default marker, so that of an earlier move does not linger.
    m_adapter.SetCutMarker(marker != nullptr ? *marker : qvvCutMarker());
}

void qvvSolidIntersectorOneSide::SetRangeUnbounded()
{
    m_context.m_bounding.Reset();
}

void qvvSolidIntersectorOneSide::SetRangeToWholeField()
{
    // Both ends are inclusive: 100 columns give 0 to 99.
    m_context.m_bounding.m_colLo = 0;
    m_context.m_bounding.m_colHi = GetScalingX().m_count - 1;
    m_context.m_bounding.m_rowLo = 0;
    m_context.m_bounding.m_rowHi = GetScalingY().m_count - 1;
}

void qvvSolidIntersectorOneSide::SetRangeFromBox(const qvvSolidBox& box)
{
    // Needs the nail groups: m_view and m_groups are used here, and both are null without them.
    m_view->FindRowsForBox(box);
    qvvCellRange range = m_view->GetCellRange();
    // An empty range has its first column after its last and holds no columns to convert.
    if (range.m_firstColumn <= range.m_lastColumn)
    {
        // The groups count a thread's own columns; the scan runs over the
        // grid's, and the adapter leaves the other threads' ones alone.
        const qvvNailGroupLayout& layout = m_groups->GetLayout();
        range.m_firstColumn = static_cast<int32_t>(layout.GridColumn(range.m_firstColumn));
        range.m_lastColumn = static_cast<int32_t>(layout.GridColumn(range.m_lastColumn));
    }
    // The adapter writes unchecked: never beyond the field.
    m_context.m_bounding.m_colLo = std::max(range.m_firstColumn, 0);
    // With 100 columns a range of -2 to 120 becomes 0 to 99. Clamping only raises the low end and
    // lowers the high end, so an empty range stays empty.
    m_context.m_bounding.m_colHi = std::min(range.m_lastColumn, GetScalingX().m_count - 1);
    m_context.m_bounding.m_rowLo = std::max(range.m_firstRow, 0);
    m_context.m_bounding.m_rowHi = std::min(range.m_lastRow, GetScalingY().m_count - 1);
}

bool qvvSolidIntersectorOneSide::UsesRangeBounding() const
{
    return m_groups != nullptr && m_groups->GetModeFlag() != 0;
}

qvvCellRange qvvSolidIntersectorOneSide::GetRange() const
{
    const qvvFieldCoordinateScanBounding_AABB& b = m_context.m_bounding;
    return qvvCellRange{b.m_colLo, b.m_colHi, b.m_rowLo, b.m_rowHi};
}

void qvvSolidIntersectorOneSide::CutMove(qvvSolidIntersectionResult& result,
                                         const qvvSolidPosition& start, const qvvSolidPosition& end,
                                         const qvvSolidIntersectorSubtractionOptions& options,
                                         bool newSweep, const qvvCutMarker* marker)
{
    m_adapter.SetCuttingResultContext(options.m_cuttingResult);
    if (newSweep)
    {
        // Set ahead of the first cut of a new sweep. A continued sweep keeps the previous move's
        // marker until its Sweep calls are done.
        SetCutMarker(marker);
    }
    const std::vector<SI::Solid::qvvSweeper*>& sweepers = ReachingSweepers(start, end);
    m_stamps.SetActiveSweepers(&sweepers);
    bool sweepOpen = false;
    const bool turning =
        !IsZeroVector(start.GetOrientation().GetVector() - end.GetOrientation().GetVector());
    // The debug switch sends straight moves through the stamps as well.
    if (!turning && !qvvEngineDebug::GetInstance()->AlwaysUseSolidStamping)
    {
        // In a continued sweep the sweepers already stand where their last Step left them.
        if (newSweep)
        {
            for (SI::Solid::qvvSweeper* sweeper : sweepers)
            {
                sweeper->Start(start.OffsetAlongAxis(sweeper->GetDistToTip()));
            }
        }
        const qvvSweepDirections d(qvvDirectionVector(end.GetPosition() - start.GetPosition()),
                                   start.GetOrientation());
        // Two separate loops on purpose: all sweepers must finish Sweep under the old marker
        // before it changes for the Step calls.
        for (SI::Solid::qvvSweeper* sweeper : sweepers)
        {
            sweeper->Sweep(d);
        }
        SetCutMarker(marker);
        for (SI::Solid::qvvSweeper* sweeper : sweepers)
        {
            sweeper->Step(d, end.OffsetAlongAxis(sweeper->GetDistToTip()));
        }
        // Either flag finishes the sweep now; otherwise m_sweepOpen tells the caller that
        // FinishSweep is still due.
        if (options.m_applyImmediately != 0 || options.m_alwaysApplyImmediately != 0)
        {
            FinishSweep();
        }
        else
        {
            sweepOpen = true;
        }
    }
    else
    {
        // Restarting drops a chained move's pending end: harmless, the first
        // stamp's move-start piece and tube hold the whole tool at the joint.
        m_stamps.BeginMove(start, end, newSweep);
        // Same order as in the straight branch: the first stamp runs before the marker changes,
        // the others after it.
        m_stamps.FirstStamp();
        SetCutMarker(marker);
        // NextStamp does the cutting itself and returns false when the move is used up, so the
        // body stays empty.
        while (m_stamps.NextStamp())
        {
        }
        // Every step cuts with the axis of its start: the tool at the end
        // pose is cut by the finish of the chain.
        if (options.m_applyImmediately != 0 || options.m_alwaysApplyImmediately != 0)
        {
            FinishSweep();
        }
        else
        {
            sweepOpen = true;
        }
    }
    result = qvvSolidIntersectionResult();
    // The changed flag is not reset in this method, so it can also reflect writes made before this
    // move.
    result.m_changed = HasChanged();
    result.m_sweepOpen = sweepOpen;
}

} // namespace Verifier
