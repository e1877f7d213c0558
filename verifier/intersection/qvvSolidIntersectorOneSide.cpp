#include "verifier/intersection/qvvSolidIntersectorOneSide.h"

#include "verifier/intersection/qvvSweeper.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"
#include "verifier/workpiece/qvvHeightFieldGrid.h"
#include "verifier/workpiece/qvvNailGroupField.h"

#include <algorithm>
#include <sstream>

namespace Verifier
{

qvvSolidIntersectorOneSide::qvvSolidIntersectorOneSide(
    qvvHeightFieldGrid& grid, qvvNailGroupField* groups,
    const qvvSolidIntersectorStaticOptions& staticOptions)
    : qvvSolidIntersectorBase(grid.GetScalingX(), grid.GetScalingY(), staticOptions),
      m_adapter(grid.GetElements().data(), groups, GetScalingX(), GetScalingY()),
      m_context(&m_adapter, &GetScanContainer()), m_groups(groups),
      m_view(groups != nullptr ? new qvvNailGroupFieldView(groups) : nullptr),
      m_stamps(&GetSweepers(), staticOptions.m_stampStepLength)
{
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
    for (SI::Solid::qvvSweeper* sweeper : GetSweepers())
    {
        sweeper->Finish();
    }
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
    m_adapter.SetCutMarker(marker != nullptr ? *marker : qvvCutMarker());
}

void qvvSolidIntersectorOneSide::SetRangeUnbounded()
{
    m_context.m_bounding.Reset();
}

void qvvSolidIntersectorOneSide::SetRangeToWholeField()
{
    m_context.m_bounding.m_colLo = 0;
    m_context.m_bounding.m_colHi = GetScalingX().m_count - 1;
    m_context.m_bounding.m_rowLo = 0;
    m_context.m_bounding.m_rowHi = GetScalingY().m_count - 1;
}

void qvvSolidIntersectorOneSide::SetRangeFromBox(const qvvSolidBox& box)
{
    m_view->FindRowsForBox(box);
    qvvCellRange range = m_view->GetCellRange();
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
        SetCutMarker(marker);
    }
    const std::vector<SI::Solid::qvvSweeper*>& sweepers = GetSweepers();
    bool sweepOpen = false;
    const bool turning =
        !IsZeroVector(start.GetOrientation().GetVector() - end.GetOrientation().GetVector());
    if (!turning && !qvvEngineDebug::GetInstance()->AlwaysUseSolidStamping)
    {
        if (newSweep)
        {
            for (SI::Solid::qvvSweeper* sweeper : sweepers)
            {
                sweeper->Start(start.OffsetAlongAxis(sweeper->GetDistToTip()));
            }
        }
        const qvvSweepDirections d(qvvDirectionVector(end.GetPosition() - start.GetPosition()),
                                   start.GetOrientation());
        for (SI::Solid::qvvSweeper* sweeper : sweepers)
        {
            sweeper->Sweep(d);
        }
        SetCutMarker(marker);
        for (SI::Solid::qvvSweeper* sweeper : sweepers)
        {
            sweeper->Step(d, end.OffsetAlongAxis(sweeper->GetDistToTip()));
        }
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
        m_stamps.FirstStamp();
        SetCutMarker(marker);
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
    result.m_changed = HasChanged();
    result.m_sweepOpen = sweepOpen;
}

} // namespace Verifier
