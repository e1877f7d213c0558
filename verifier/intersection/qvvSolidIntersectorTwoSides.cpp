/*
 * Cuts tool moves into nails that are lists of material intervals, by way of a pooled intermediate
 * field. Sweepers write a move's low and high cells into that field, and the surface changes only
 * when the field is applied to it. CutMove decides how: it stamps a move in steps when its axis
 * turns, cuts it as one sweep when the axis stays, and lets fixed-axis moves share a commit until
 * the undercut checker asks for one. A sweep left open must be finished before its cells are
 * applied, which is the job of Commit.
 */
#include "verifier/intersection/qvvSolidIntersectorTwoSides.h"

#include "foundation/misc/qvException.h"
#include "verifier/intersection/qvvSweeper.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvNailGroupField.h"

#include <algorithm>
#include <sstream>

namespace Verifier
{

namespace
{

// A null buffer has to be stopped here, because the constructor's initialisers take the addresses
// of the field's two nail setters right afterwards. Only a reserved buffer goes back to the pool,
// so the intersector keeps the same flag in m_shared.
qvvIntermediateFieldPool::Buffer TakeBuffer(qvvIntermediateFieldPool& pool, bool shared)
{
    qvvIntermediateFieldPool::Buffer buffer =
        shared ? pool.GetSharedBuffer() : pool.ReserveBuffer();
    if (buffer.IsNull())
    {
        throw misc::qvException(0, "Accessing QV_NULL pointer", nullptr);
    }
    return buffer;
}

// Either flag is enough. CutMove and AcceptsBoundedRange both ask here, so they agree on which
// moves are applied before CutMove returns.
bool AppliesImmediately(const qvvSolidIntersectorSubtractionOptions& options)
{
    return options.m_applyImmediately != 0 || options.m_alwaysApplyImmediately != 0;
}

} // namespace

qvvSolidIntersectorTwoSides::qvvSolidIntersectorTwoSides(
    qvvListSurface& surface, qvvIntermediateFieldPool& pool, qvvNailGroupField* groups,
    const qvvSolidIntersectorStaticOptions& staticOptions, float silhouetteHeight)
    : qvvSolidIntersectorBase(surface.GetXScaling(), surface.GetYScaling(), staticOptions),
      m_pool(&pool), m_field(TakeBuffer(pool, staticOptions.m_alwaysApplyImmediately != 0)),
      m_shared(staticOptions.m_alwaysApplyImmediately != 0), m_groups(groups),
      m_lowContext(&m_field->GetLowNailSetter(), &GetScanContainer()),
      m_highContext(&m_field->GetHighNailSetter(), &GetScanContainer()),
      m_stamps(&GetSweepers(), staticOptions.m_stampStepLength)
{
    try
    {
        if (groups != nullptr)
        {
            m_view.reset(new qvvNailGroupFieldView(groups));
        }
        m_checker.AddCriterion(new SI::SameDirectionUndercutCriterion());
        m_checker.AddCriterion(new SI::ZOrientationCriterion(silhouetteHeight));
        m_checker.AddCriterion(new SI::XYOrientationZConstCriterion());
        m_checker.AddCriterion(new SI::TolerantCurvatureCriterion());
    }
    catch (...)
    {
        // The destructor does not run for an object whose constructor throws, so a reserved buffer
        // is given back here or it would stay reserved.
        if (!m_shared)
        {
            m_pool->UnreserveBuffer(m_field);
        }
        throw;
    }
}

qvvSolidIntersectorTwoSides::~qvvSolidIntersectorTwoSides()
{
    // Deleting the intersector must not lose the buffered group.
    try
    {
        // While this body runs, virtual calls still reach this class's overrides; the base
        // destructor could no longer finish the sweep through them. The handlers below stop every
        // exception, since one leaving a destructor would end the program.
        Commit();
    }
    catch (const misc::qvException& e)
    {
        QVV_DEBUG_LOG(std::string("Buffered cuts lost at destruction: ") + e.GetErrorMessage());
    }
    catch (...)
    {
        QVV_DEBUG_LOG("Buffered cuts lost at destruction.");
    }
    try
    {
        const std::shared_ptr<const qvvEngineDebug> debug = qvvEngineDebug::GetInstance();
        if (debug->PrintSolidNailCuts)
        {
            const void* address = this;
            std::ostringstream line;
            line << "Debug-Stats for two-side-intersector " << address << ":";
            QVV_DEBUG_LOG(line.str());
            m_field->PrintStatistics();
        }
        if (debug->PrintUndercutDetectionStats)
        {
            m_checker.LogStatistics();
            const int32_t total = m_leftOutCommits + m_commits;
            // The lower limit of 1 avoids a division by zero when no move was counted. With 30
            // commits left out and 10 made, the line reads 30 / 40 -> 75%.
            const float percent = float(m_leftOutCommits) / float(std::max(1, total)) * 100.0f;
            std::ostringstream line;
            line << "Leftout Commits: " << m_leftOutCommits << " / " << total << " -> " << percent
                 << "%";
            QVV_DEBUG_LOG(line.str());
            m_leftOutCommits = 0;
            m_commits = 0;
        }
        if (!m_shared)
        {
            m_pool->UnreserveBuffer(m_field);
        }
    }
    catch (...)
    {
        QVV_DEBUG_LOG("The field buffer of a two-side-intersector could not be given back.");
    }
}

// Finishing the sweep can still write cells, so it has to come before the field is applied.
void qvvSolidIntersectorTwoSides::Commit()
{
    FinishOpenSweep();
    m_field->ApplyToListSurface(GetCurrentOptions().m_renderUpdate);
}

// A null marker becomes a default one, so an earlier move's marker does not linger in the field.
// Unlike SetCutMarker, this does not flush first.
void qvvSolidIntersectorTwoSides::TakeMarker(const qvvCutMarker* marker)
{
    m_field->SetCutMarker(marker != nullptr ? *marker : qvvCutMarker());
}

void qvvSolidIntersectorTwoSides::FinishSweep()
{
    for (SI::Solid::qvvSweeper* sweeper : GetSweepers())
    {
        sweeper->Finish();
    }
}

void qvvSolidIntersectorTwoSides::ReportStatistics()
{
    const std::shared_ptr<const qvvEngineDebug> debug = qvvEngineDebug::GetInstance();
    if (debug->PrintUndercutCount)
    {
        const SI::qvvUndercutCounts counts = m_field->CountUndercuts();
        std::ostringstream line;
        // The labels count undercuts, one fewer than the number in the field's name: m_two is
        // printed as 1-UC, m_three as 2-UC.
        line << "Found " << counts.m_moreThanOne << " undercuts (1-UC: " << counts.m_two
             << ", 2-UC: " << counts.m_three << ", More-UC: " << counts.m_fourOrMore << ")";
        QVV_DEBUG_LOG(line.str());
    }
    m_stamps.PrintStatistics();
}

void qvvSolidIntersectorTwoSides::ResetChanged()
{
    m_field->ResetChanged();
}

bool qvvSolidIntersectorTwoSides::HasChanged() const
{
    return m_field->HasChanged();
}

// Unlike Commit, this leaves an open sweep open and applies just the cells written so far.
void qvvSolidIntersectorTwoSides::ApplyBuffered()
{
    m_field->ApplyToListSurface(GetCurrentOptions().m_renderUpdate);
}

void qvvSolidIntersectorTwoSides::SetCutMarker(const qvvCutMarker* marker)
{
    // The group written so far keeps the marker it was cut with.
    Flush();
    TakeMarker(marker);
}

// The low and high scans have to cover the same cells, so both contexts are set together. GetRange
// relies on this and reads the low one alone.
void qvvSolidIntersectorTwoSides::SetBounding(const qvvFieldCoordinateScanBounding_AABB& bounding)
{
    m_lowContext.m_bounding = bounding;
    m_highContext.m_bounding = bounding;
}

void qvvSolidIntersectorTwoSides::SetRangeUnbounded()
{
    SetBounding(qvvFieldCoordinateScanBounding_AABB());
}

void qvvSolidIntersectorTwoSides::SetRangeToWholeField()
{
    qvvFieldCoordinateScanBounding_AABB b;
    b.m_colLo = 0;
    // Both bounds are inclusive: 100 columns give 0 to 99.
    b.m_colHi = GetScalingX().m_count - 1;
    b.m_rowLo = 0;
    b.m_rowHi = GetScalingY().m_count - 1;
    SetBounding(b);
}

void qvvSolidIntersectorTwoSides::SetRangeFromBox(const qvvSolidBox& box)
{
    m_view->FindRowsWithMaterialForBox(box);
    const qvvCellRange range = m_view->GetCellRange();
    qvvFieldCoordinateScanBounding_AABB b;
    b.m_colLo = range.m_firstColumn;
    b.m_colHi = range.m_lastColumn;
    b.m_rowLo = range.m_firstRow;
    b.m_rowHi = range.m_lastRow;
    SetBounding(b);
}

// Without nail groups there is no m_view, which SetRangeFromBox needs, so the answer must be false
// then.
bool qvvSolidIntersectorTwoSides::UsesRangeBounding() const
{
    return m_groups != nullptr && m_groups->GetModeFlag() != 0;
}

qvvCellRange qvvSolidIntersectorTwoSides::GetRange() const
{
    const qvvFieldCoordinateScanBounding_AABB& b = m_lowContext.m_bounding;
    return qvvCellRange{b.m_colLo, b.m_colHi, b.m_rowLo, b.m_rowHi};
}

// Accepts a range only for moves whose cells are applied before CutMove returns. A changing axis
// is stamped and applied step by step; a fixed axis needs immediate application and no cells
// pending from earlier moves.
bool qvvSolidIntersectorTwoSides::AcceptsBoundedRange(
    const qvvSolidIntersectorSubtractionOptions& options, bool axisChanges)
{
    if (axisChanges)
    {
        return true;
    }
    if (m_field->HasPendingCells())
    {
        return false;
    }
    return AppliesImmediately(options);
}

void qvvSolidIntersectorTwoSides::CutMove(qvvSolidIntersectionResult& result,
                                          const qvvSolidPosition& start,
                                          const qvvSolidPosition& end,
                                          const qvvSolidIntersectorSubtractionOptions& options,
                                          bool newSweep, const qvvCutMarker* marker)
{
    if (newSweep)
    {
        TakeMarker(marker);
    }
    m_field->SetCuttingResultContext(options.m_cuttingResult);
    const std::vector<SI::Solid::qvvSweeper*>& sweepers = GetSweepers();
    // A sweep works with one axis direction, so a move whose axis turns by more than the tolerance
    // of IsZeroVector is stamped instead. The debug switch forces the same path for a fixed axis.
    const bool stamping =
        !IsZeroVector(start.GetOrientation().GetVector() - end.GetOrientation().GetVector()) ||
        qvvEngineDebug::GetInstance()->AlwaysUseSolidStamping;
    // Starting the sweepers afresh would abandon a sweep that is still open, so it is committed
    // first. Each sweeper starts at its own distance from the tip, and the checker drops a group
    // whose cells are now applied.
    if (newSweep || stamping)
    {
        Commit();
        for (SI::Solid::qvvSweeper* sweeper : sweepers)
        {
            sweeper->Start(start.OffsetAlongAxis(sweeper->GetDistToTip()));
        }
        m_checker.Reset();
    }
    result = qvvSolidIntersectionResult();
    if (stamping)
    {
        // Each stamp is applied before the next one is made, so steps with different axes do not
        // merge into one interval per cell.
        m_stamps.BeginMove(start, end, newSweep);
        m_stamps.FirstStamp();
        TakeMarker(marker);
        while (m_stamps.NextStamp())
        {
            m_field->ApplyToListSurface(options.m_renderUpdate);
        }
        // Every step cuts with the axis of its start: the tool at the end
        // pose is cut here.
        FinishSweep();
        m_field->ApplyToListSurface(options.m_renderUpdate);
        m_checker.Reset();
        result.m_changed = HasChanged();
        return;
    }

    const qvvSweepDirections d(qvvDirectionVector(end.GetPosition() - start.GetPosition()),
                               start.GetOrientation());
    const bool immediate = AppliesImmediately(options);
    // Cells pending from earlier buffered moves are committed on their own, so this move does not
    // join their union and needs no undercut check.
    if (immediate && m_field->HasPendingCells())
    {
        Commit();
        m_checker.Reset();
        ++m_commits;
    }
    else
    {
        // The marker value is cut to a whole number, so 7.9 gives group 7; a move without a marker
        // belongs to group 0.
        const int32_t group = static_cast<int32_t>(marker != nullptr ? marker->m_value : 0.0f);
        const SI::qvvUndercutMoveParams_3Plus2 params(&start, &d);
        // True means that this move must not join the buffered cells: they are committed and the
        // move opens a new group. Otherwise it shares the group's later commit, which counts as
        // one left out.
        if (m_checker.Check(group, params, newSweep))
        {
            Commit();
            m_checker.StartGroup(group, params);
            ++m_commits;
        }
        else
        {
            ++m_leftOutCommits;
        }
    }
    // All sweepers take the new direction before one of them steps. Within a running sweep,
    // whatever is written here still carries the previous marker, as the new one is set only
    // afterwards.
    for (SI::Solid::qvvSweeper* sweeper : sweepers)
    {
        sweeper->Sweep(d);
    }
    TakeMarker(marker);
    for (SI::Solid::qvvSweeper* sweeper : sweepers)
    {
        sweeper->Step(d, end.OffsetAlongAxis(sweeper->GetDistToTip()));
    }
    // An immediate move closes its sweep and applies it now. Otherwise the cells stay in the field
    // and the result tells the caller that a sweep is open and buffered.
    if (immediate)
    {
        FinishSweep();
        m_field->ApplyToListSurface(options.m_renderUpdate);
        result.m_changed = HasChanged();
        return;
    }
    result.m_changed = HasChanged();
    result.m_buffered = true;
    result.m_sweepOpen = true;
}

} // namespace Verifier
