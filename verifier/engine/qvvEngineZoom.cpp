// Zooming into a box of the stock at a finer precision.
#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "verifier/engine/qvvBinRecorder.h"
#include "verifier/engine/qvvEngine.h"
#include "verifier/engine/qvvEngineTexts.h"
#include "verifier/engine/qvvZooming.h"
#include "verifier/render/qvvExtFieldRenderManager.h"
#include "verifier/render/qvvWorkpieceCreator.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/util/qvvFail.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvWorkpiece.h"

namespace Verifier
{

namespace
{

// Compares exactly, without a tolerance. Corners match when they carry the same values, as copies
// do; a corner computed again with a different rounding would not.
bool SameCorner(const cadcam::qvTPoint3d<float>& a, const cadcam::qvTPoint3d<float>& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

} // namespace

// ---- zoom ------------------------------------------------------------------------

void qvvEngine::IncreaseZoom()
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordIncreaseZoom();
    // In dynamic selection mode the box has to be computed from the selection first. If that
    // yields none, the zoom level stays as it is.
    if (m_selectionMode == SM_ZOOM_DYN_SELECTION && !m_zooming->ComputeDynamicZoomBox())
        return;
    m_zooming->IncreaseZoom();
}

void qvvEngine::DecreaseZoom()
{
    if (qvvBinRecorder* recorder = CallRecorder())
        recorder->RecordDecreaseZoom();
    m_zooming->DecreaseZoom();
}

// ---- the engine's side of a zoom -------------------------------------------------

void qvvEngine::SetConstrainAreaInternal(bool enabled, const cadcam::qvTPoint3d<float>& minimum,
                                         const cadcam::qvTPoint3d<float>& maximum)
{
    // Only stores the area. Existing workpieces keep their old box until
    // CreateConstrainedWorkpiece builds new ones from these members.
    m_constrainEnabled = enabled;
    m_constrainMin = minimum;
    m_constrainMax = maximum;
}

// Puts the current stock and target aside and replaces each with a new one built from the present
// precision and constrain area, so both settings must hold the zoomed values before this call.
// There is one backup slot per workpiece, and a slot that is still filled is an error, since
// overwriting it would lose the state to return to.
void qvvEngine::BackupWorkpieceForZoom()
{
    if (!m_workpiece.IsNull())
    {
        if (!m_workpieceBackup.IsNull())
            Fail("Oribel: Backup of workpiece already exists!");
        // The backup is taken before the member is replaced; it also serves as the source for the
        // new workpiece.
        m_workpieceBackup = m_workpiece;
        CreateConstrainedWorkpiece(m_workpiece, m_workpieceBackup);
    }
    if (!m_target.IsNull())
    {
        if (!m_targetBackup.IsNull())
            Fail("Oribel: Backup of target workpiece already exists!");
        m_targetBackup = m_target;
        CreateConstrainedWorkpiece(m_target, m_targetBackup);
    }
}

// Builds stock and target anew for changed zoom settings while leaving the backups alone, so the
// state from before the zoom can still be restored.
void qvvEngine::RebuildWorkpieceForZoom()
{
    if (!m_workpiece.IsNull())
        ReinitConstrainedWorkpiece(m_workpiece);
    if (!m_target.IsNull())
        ReinitConstrainedWorkpiece(m_target);
}

// Puts the backups back in place of the zoomed workpieces. Precision and constrain area must
// already be reset to the values the backups were made with: a backup built at 0.1 is refused
// while m_settings.m_precision is still 0.02.
void qvvEngine::RestoreWorkpieceBackup()
{
    // A stock made without a constrain area covers box 0 unconstrained.
    const bool unconstrainedBefore = !m_zooming->IsPreZoomAreaEnabled();
    auto matches = [&](const misc::qvAutoPointer<qvvWorkpiece>& backup)
    {
        if (WorkpieceMatchesConstraints(backup))
            return true;
        // With no area enabled before the zoom there is no box to compare, so equal precision is
        // enough.
        return unconstrainedBefore && static_cast<double>(backup->GetRequestedPrecision()) ==
                                          static_cast<double>(m_settings.m_precision);
    };
    if (!m_workpiece.IsNull())
    {
        if (m_workpieceBackup.IsNull())
            Fail("Oribel: Backup of workpiece does not exists!");
        if (!matches(m_workpieceBackup))
            Fail("Oribel: Workpiece and engine constraints mismatch!");
    }
    if (!m_target.IsNull())
    {
        if (m_targetBackup.IsNull())
            Fail("Oribel: Backup of target does not exists!");
        if (!matches(m_targetBackup))
            Fail("Oribel: Target workpiece and engine constraints mismatch!");
    }
    // Both are checked first: a refused restore changes neither.
    if (!m_workpiece.IsNull())
    {
        m_workpiece = m_workpieceBackup;
        // The slot must be empty again, or the next BackupWorkpieceForZoom would fail.
        m_workpieceBackup = misc::qvAutoPointer<qvvWorkpiece>();
    }
    if (!m_target.IsNull())
    {
        m_target = m_targetBackup;
        m_targetBackup = misc::qvAutoPointer<qvvWorkpiece>();
    }
}

// True only if precision, box presence and both corners agree with the engine. It is false
// whenever no area is enabled; RestoreWorkpieceBackup handles that case itself.
bool qvvEngine::WorkpieceMatchesConstraints(const misc::qvAutoPointer<qvvWorkpiece>& workpiece)
{
    if (workpiece.IsNull())
        misc::ThrowNullPointerAccess();
    return static_cast<double>(workpiece->GetRequestedPrecision()) ==
               static_cast<double>(m_settings.m_precision) &&
           m_constrainEnabled && workpiece->HasConstraintBox() &&
           SameCorner(workpiece->GetConstraintMin(), m_constrainMin) &&
           SameCorner(workpiece->GetConstraintMax(), m_constrainMax);
}

// Builds an empty workpiece from the engine's settings and takes the target flag, comparer kind
// and stock geometry from the source. Cuts are not carried over, which is why ResimulateAfterZoom
// has to replay the moves.
void qvvEngine::CreateConstrainedWorkpiece(misc::qvAutoPointer<qvvWorkpiece>& destination,
                                           const misc::qvAutoPointer<qvvWorkpiece>& source)
{
    if (source.IsNull())
        misc::ThrowNullPointerAccess();
    // Built aside: the destination changes only when the new one stands.
    misc::qvAutoPointer<qvvWorkpiece> workpiece;
    CreateWorkpiece(workpiece, m_settings.m_engineValue);
    workpiece->SetPrecision(m_settings.m_precision);
    workpiece->SetTolerance(m_settings.m_initialStockTolerance);
    if (m_constrainEnabled)
        workpiece->SetConstraintBox(m_constrainMin, m_constrainMax);
    workpiece->SetTarget(source->IsTarget());
    workpiece->SetComparerKind(source->GetComparerKind());
    // Colours, base precision and render options are set on the stock only. With precision 0.02
    // and factor 5, the base precision value is 0.1.
    if (!source->IsTarget())
    {
        workpiece->SetColorSchemes(m_settings.GetWorkpieceColorSchemes());
        workpiece->SetBasePrecisionValue(m_settings.m_precision * m_settings.m_precisionFactor);
        if (qvvExtFieldWorkpiece* extField =
                dynamic_cast<qvvExtFieldWorkpiece*>(workpiece.GetPointer()))
        {
            extField->GetRenderManager().SetNoRefinement(m_settings.m_stockFlagA ? 1 : 0);
            extField->GetRenderManager().SetSequential(m_settings.m_stockFlagB ? 1 : 0);
        }
    }
    // A copy: the geometry may be replaced while the new one is built.
    workpiece->SetGeometry(qvvGeometry(source->GetGeometry()));
    destination = workpiece;
}

void qvvEngine::ReinitConstrainedWorkpiece(misc::qvAutoPointer<qvvWorkpiece>& workpiece)
{
    // A fresh one from the workpiece's own stock geometry takes its place, so
    // that a zoom that fails later still has the old one to go back to.
    const misc::qvAutoPointer<qvvWorkpiece> old = workpiece;
    CreateConstrainedWorkpiece(workpiece, old);
}

// Gives up the way back: with a workpiece present, RestoreWorkpieceBackup fails after this, while
// a new backup can be taken.
void qvvEngine::ReleaseWorkpieceBackups()
{
    m_workpieceBackup = misc::qvAutoPointer<qvvWorkpiece>();
    m_targetBackup = misc::qvAutoPointer<qvvWorkpiece>();
}

// Cuts the rebuilt stock again by replaying the list from its start up to where the simulation
// stood. It needs a workpiece and fails without one.
void qvvEngine::ResimulateAfterZoom()
{
    if (m_workpiece.IsNull())
        Fail(kNoActiveWorkpiece);
    // Has to be read before the rewind: if move 120 was next, the position is set to 0 and the
    // replay then runs up to 120.
    const uint32_t simulated = m_simulationList.GetNextMoveToSimulate();
    m_simulationList.SetNextMoveToSimulate(0);
    m_simulationList.ResetEvents();
    // The spindle state left by the earlier run must not carry over into a replay that starts at
    // the first move.
    if (qvvExtFieldWorkpiece* extField =
            dynamic_cast<qvvExtFieldWorkpiece*>(m_workpiece.GetPointer()))
        extField->GetTurningSpindleState().Reset();
    StartStopwatch();
    SimulateMovesUpTo(simulated, qvvEngineDebug::GetInstance()->UseParallelSolidIntersection,
                      m_progressHandler, false);
    QVV_DEBUG_LOG("Zooming done after " + misc::from_value(m_stopwatch.GetElapsedSeconds()) + "s.");
    m_stopwatchRunning = false;
}

} // namespace Verifier
