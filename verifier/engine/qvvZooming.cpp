// The zoom state of the engine: the zoom boxes, the way into a box and back
// out, the box picked from the screen, and its drawing.
#include "verifier/engine/qvvZooming.h"

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "verifier/engine/qvvEngine.h"
#include "verifier/engine/qvvSurfaceSelection.h"
#include "verifier/render/qvv3DOutput.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/workpiece/qvvWorkpiece.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

namespace Verifier
{

namespace
{

typedef cadcam::qvTPoint3d<float> Point;

// Boxes closer than this in every corner coordinate and in precision are
// the same zoom.
const double kSameBoxTolerance = 1e-6;
// The bounds of an empty box.
const float kEmptyBoxMinimum = 3e38f;
const float kEmptyBoxMaximum = -3e38f;
// The dynamic box picks every pixel of about this many columns and rows.
const int kDynamicPickLines = 10;

// A corner is undefined only when all three coordinates hold the marker; a single coordinate that
// happens to equal it does not make a picked corner vanish.
bool IsUndefined(const Point& corner)
{
    return corner.x == qvvMeasurementZoomBox::kUndefined &&
           corner.y == qvvMeasurementZoomBox::kUndefined &&
           corner.z == qvvMeasurementZoomBox::kUndefined;
}

bool Near(float a, float b)
{
    return std::fabs(static_cast<double>(a) - static_cast<double>(b)) <= kSameBoxTolerance;
}

bool SameBox(const qvvMeasurementZoomBox& a, const qvvMeasurementZoomBox& b)
{
    // Corners are compared as stored, first with first and second with second, so both boxes must
    // have their corners in the same order.
    for (int axis = 0; axis < 3; ++axis)
        if (!Near(a.m_firstCorner[axis], b.m_firstCorner[axis]) ||
            !Near(a.m_secondCorner[axis], b.m_secondCorner[axis]))
            return false;
    return Near(a.m_precision, b.m_precision);
}

float LargestEdge(const qvvMeasurementZoomBox& box)
{
    // Starting from 0 means an axis whose corners are the wrong way round adds nothing, so the
    // corners have to be sorted before the result is of use.
    float edge = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
        edge = std::max(edge, box.m_secondCorner[axis] - box.m_firstCorner[axis]);
    return edge;
}

// first, first + step, ... and always last; step (last - first) / lines,
// at least 1. Nothing when last is below first.
std::vector<int> PickLines(int first, int last)
{
    std::vector<int> lines;
    if (last < first)
        return lines;
    // For 1 to 99 the step is 98 / 10 = 9, which gives 1, 10, 19 and so on to 91, and then 99. A
    // short range such as 1 to 5 would divide to 0, and the loop would not end without the minimum
    // of 1.
    const int step = std::max(1, (last - first) / kDynamicPickLines);
    for (int line = first; line < last; line += step)
        lines.push_back(line);
    lines.push_back(last);
    return lines;
}

} // namespace

// ---- boxes -------------------------------------------------------------------------

qvvMeasurementZoomBox::qvvMeasurementZoomBox()
    : m_firstCorner(kUndefined, kUndefined, kUndefined),
      m_secondCorner(kUndefined, kUndefined, kUndefined), m_precision(kUndefined)
{
}

bool qvvMeasurementZoomBox::HasFirstCorner() const
{
    return !IsUndefined(m_firstCorner);
}

bool qvvMeasurementZoomBox::HasSecondCorner() const
{
    return !IsUndefined(m_secondCorner);
}

// ---- what a zoom changes -------------------------------------------------------------

struct qvvZooming::Snapshot
{
    // First the zoom's own members, then from the precision on what a zoom changes in the engine.
    std::vector<qvvMeasurementZoomBox> boxes;
    uint32_t level = 1;
    bool preZoomAreaEnabled = false;
    Point preZoomMin;
    Point preZoomMax;
    uint32_t backupMoveCount = 0;
    std::vector<misc::qvAutoPointer<qvvToolMoveSimulationList::Event>> backupAppliedEvents;

    float precision = 0.0f;
    bool constrainEnabled = false;
    Point constrainMin;
    Point constrainMax;
    // Handles are kept, not copies of the workpieces. They hold the replaced workpieces until
    // ReleaseDropped has decided which of them go.
    misc::qvAutoPointer<qvvWorkpiece> workpiece;
    misc::qvAutoPointer<qvvWorkpiece> target;
    misc::qvAutoPointer<qvvWorkpiece> workpieceBackup;
    misc::qvAutoPointer<qvvWorkpiece> targetBackup;
    bool stopwatchRunning = false;
    uint32_t nextMove = 0;
    // One state for each move, in list order; RollBack writes them back by index.
    std::vector<int32_t> cutStates;
    // Plain pointers with the applied flag of each event, so the list must still hold these events
    // when RollBack runs.
    std::vector<std::pair<qvvToolMoveSimulationList::Event*, bool>> applied;
};

// Runs after the waits for the drawing and the target job and before the first change, so that
// RollBack finds one consistent state. Whatever a zoom step newly changes in the engine has to be
// added here and in RollBack.
void qvvZooming::Capture(Snapshot& snapshot) const
{
    snapshot.boxes = m_boxes;
    snapshot.level = m_level;
    snapshot.preZoomAreaEnabled = m_preZoomAreaEnabled;
    snapshot.preZoomMin = m_preZoomMin;
    snapshot.preZoomMax = m_preZoomMax;
    snapshot.backupMoveCount = m_backupMoveCount;
    snapshot.backupAppliedEvents = m_backupAppliedEvents;

    const qvvEngine& engine = m_engine;
    snapshot.precision = engine.m_settings.m_precision;
    snapshot.constrainEnabled = engine.m_constrainEnabled;
    snapshot.constrainMin = engine.m_constrainMin;
    snapshot.constrainMax = engine.m_constrainMax;
    snapshot.workpiece = engine.m_workpiece;
    snapshot.target = engine.m_target;
    snapshot.workpieceBackup = engine.m_workpieceBackup;
    snapshot.targetBackup = engine.m_targetBackup;
    snapshot.stopwatchRunning = engine.m_stopwatchRunning;

    const qvvToolMoveSimulationList& list = engine.m_simulationList;
    snapshot.nextMove = list.GetNextMoveToSimulate();
    snapshot.cutStates.reserve(list.GetMoveCount());
    for (const qvvToolMove* move : list.GetMoves())
        snapshot.cutStates.push_back(move->GetCutState());
    for (const qvvToolMoveSimulationList::IndexedReplayEvent& event : list.GetEvents())
        snapshot.applied.emplace_back(event.m_event.GetPointer(), event.m_event->IsApplied());
}

void qvvZooming::RollBack(const Snapshot& snapshot)
{
    // Must come before the assignments below: it compares the engine's present workpieces with
    // those of the snapshot. Once the old handles are back both sides would be equal, and the
    // workpieces made by the failed zoom would not be discarded.
    ReleaseDropped(snapshot, true);
    m_boxes = snapshot.boxes;
    m_level = snapshot.level;
    m_preZoomAreaEnabled = snapshot.preZoomAreaEnabled;
    m_preZoomMin = snapshot.preZoomMin;
    m_preZoomMax = snapshot.preZoomMax;
    m_backupMoveCount = snapshot.backupMoveCount;
    m_backupAppliedEvents = snapshot.backupAppliedEvents;

    qvvEngine& engine = m_engine;
    engine.m_settings.m_precision = snapshot.precision;
    engine.SetConstrainAreaInternal(snapshot.constrainEnabled, snapshot.constrainMin,
                                    snapshot.constrainMax);
    engine.m_workpiece = snapshot.workpiece;
    engine.m_target = snapshot.target;
    engine.m_workpieceBackup = snapshot.workpieceBackup;
    engine.m_targetBackup = snapshot.targetBackup;
    engine.m_stopwatchRunning = snapshot.stopwatchRunning;
    // A comparer holds a handle to its stock, which may be the one just replaced; it has to be
    // made anew for the restored stock.
    engine.ReleaseComparer();

    qvvToolMoveSimulationList& list = engine.m_simulationList;
    list.SetNextMoveToSimulate(snapshot.nextMove);
    // Bounded by both counts, so a list that has become shorter is not read past its end.
    for (size_t i = 0; i < snapshot.cutStates.size() && i < list.GetMoveCount(); ++i)
        list.GetMove(i)->SetCutState(snapshot.cutStates[i]);
    for (const std::pair<qvvToolMoveSimulationList::Event*, bool>& event : snapshot.applied)
        event.first->SetApplied(event.second);
    engine.m_settings.GetRedrawState().Request(qvvRedrawState::REQUEST_CHANGED_BLOCKS);
}

// Discards the workpieces that only one side still holds. After a successful zoom the snapshot's
// go and the engine's stay; after a failed one it is the other way round.
void qvvZooming::ReleaseDropped(const Snapshot& snapshot, bool rolledBack)
{
    qvvEngine& engine = m_engine;
    const misc::qvAutoPointer<qvvWorkpiece>* before[4] = {
        &snapshot.workpiece, &snapshot.target, &snapshot.workpieceBackup, &snapshot.targetBackup};
    const misc::qvAutoPointer<qvvWorkpiece>* now[4] = {
        &engine.m_workpiece, &engine.m_target, &engine.m_workpieceBackup, &engine.m_targetBackup};
    const misc::qvAutoPointer<qvvWorkpiece>* const* going = rolledBack ? now : before;
    const misc::qvAutoPointer<qvvWorkpiece>* const* staying = rolledBack ? before : now;
    for (int i = 0; i < 4; ++i)
    {
        const misc::qvAutoPointer<qvvWorkpiece>& candidate = *going[i];
        if (candidate.IsNull())
            continue;
        bool kept = false;
        // Compared by address against all four places, not only its own. A stock that has merely
        // moved from the working place to the backup place is still in use and must stay.
        for (int k = 0; k < 4; ++k)
            kept = kept || staying[k]->GetPointer() == candidate.GetPointer();
        if (!kept)
            DiscardWorkpiece(candidate);
    }
}

void qvvZooming::DiscardWorkpiece(const misc::qvAutoPointer<qvvWorkpiece>& workpiece)
{
    qvvEngine& engine = m_engine;
    // Called also while a failed zoom is undone: its error must reach the
    // host, not one of this clean-up.
    try
    {
        if (!engine.m_output.IsNull())
        {
            // The display lists belong to the output, so their numbers are collected from the
            // workpiece and deleted there before the workpiece goes. Without an output this step
            // is left out.
            std::vector<int32_t> lists;
            workpiece->ReleaseDisplayLists(lists);
            for (int32_t list : lists)
                engine.m_output->DeleteDisplayList(static_cast<uint32_t>(list));
        }
        // A local handle is handed over, so whatever the release does to its argument, the handle
        // of the caller stays as it is.
        misc::qvAutoPointer<qvvWorkpiece> released = workpiece;
        engine.ReleaseWorkpiece(released);
    }
    catch (const misc::qvException& error)
    {
        qvvEngine::ReportError(error.GetCompleteErrorMessage());
    }
    catch (...)
    {
        qvvEngine::ReportError("Unknown exception!");
    }
}

// Brings the full-size stock up to date after zooming out. Moves simulated inside the zoom were
// cut into the zoomed workpiece only. If the backup was made at move 100 and the list now stands
// at 150, the position goes back to 100 and the moves up to 150 are simulated again, this time on
// the restored stock.
void qvvZooming::CatchUpRestoredWorkpiece()
{
    qvvEngine& engine = m_engine;
    qvvToolMoveSimulationList& list = engine.m_simulationList;
    const uint32_t simulated = list.GetNextMoveToSimulate();
    // A list emptied meanwhile belongs to another stock.
    if (engine.m_workpiece.IsNull() || simulated <= m_backupMoveCount ||
        simulated > list.GetMoveCount())
    {
        // There is nothing to replay, but the remembered events are still dropped so that no later
        // zoom takes them for its own.
        m_backupAppliedEvents.clear();
        return;
    }
    // The events the full-size stock has not seen apply again at their place.
    for (const qvvToolMoveSimulationList::IndexedReplayEvent& event : list.GetEvents())
    {
        // The applied flags describe the zoomed workpiece at this point. Only events that were
        // applied when the backup was made keep the flag.
        const bool seen = std::find(m_backupAppliedEvents.begin(), m_backupAppliedEvents.end(),
                                    event.m_event) != m_backupAppliedEvents.end();
        event.m_event->SetApplied(seen);
    }
    m_backupAppliedEvents.clear();
    // The target position was read into a local above, because this line overwrites it.
    list.SetNextMoveToSimulate(m_backupMoveCount);
    engine.SimulateMovesUpTo(simulated, qvvEngineDebug::GetInstance()->UseParallelSolidIntersection,
                             engine.m_progressHandler, false);
}

// ---- zoom --------------------------------------------------------------------------------

qvvZooming::qvvZooming(qvvEngine& engine) : m_engine(engine)
{
    ResetZoom();
}

qvvZooming::~qvvZooming() = default;

// Returns to level 1, which is the state without a zoom. Unlike DecreaseZoom it does not bring the
// backups back: it drops them and gives the present workpieces the full-size precision without a
// constraint box. It also serves the constructor to set up the first state.
void qvvZooming::ResetZoom()
{
    qvvEngine& engine = m_engine;
    if (m_level > 1)
    {
        // The target job may still work on the target whose precision and constraint box are
        // changed below.
        engine.WaitForTarget();
        const float precision = m_boxes[0].m_precision;
        QVV_DEBUG_LOG("Zoom to precision : " + misc::from_value(precision));
        engine.m_settings.m_precision = precision;
        misc::qvAutoPointer<qvvWorkpiece>* both[2] = {&engine.m_workpiece, &engine.m_target};
        for (misc::qvAutoPointer<qvvWorkpiece>* workpiece : both)
            if (!workpiece->IsNull())
            {
                (*workpiece)->SetPrecision(precision);
                (*workpiece)->ClearConstraintBox();
            }
        engine.ReleaseWorkpieceBackups();
        // The zoom box was never the host's area: the host's comes back.
        engine.SetConstrainAreaInternal(m_preZoomAreaEnabled, m_preZoomMin, m_preZoomMax);
    }
    m_preZoomAreaEnabled = false;
    m_preZoomMin = Point();
    m_preZoomMax = Point();
    m_backupMoveCount = 0;
    m_backupAppliedEvents.clear();
    // The rule for the boxes: index m_level - 1 is the box in use and index m_level the pending
    // one, so there are always m_level + 1 entries. At level 1 that makes two.
    m_boxes.assign(2, qvvMeasurementZoomBox());
    m_level = 1;
}

// Zooms into the pending box. Nothing happens without a stock or until both corners are set; on an
// exception everything captured is put back and the exception goes on to the caller.
void qvvZooming::IncreaseZoom()
{
    QVV_DEBUG_LOG("Begin - qvvZooming::IncreaseZoom()");
    qvvEngine& engine = m_engine;
    if (engine.m_workpiece.IsNull())
        return;
    const qvvMeasurementZoomBox& pending = m_boxes[m_level];
    if (!pending.HasFirstCorner() || !pending.HasSecondCorner())
        return;
    // The drawing and the target job may still use what is replaced.
    engine.WaitForDrawing();
    engine.WaitForTarget();
    Snapshot before;
    Capture(before);
    try
    {
        ApplyIncrease();
    }
    catch (...)
    {
        RollBack(before);
        throw;
    }
    // Only now, after success, may the replaced workpieces go; RollBack would have needed them.
    ReleaseDropped(before, false);
    QVV_DEBUG_LOG("qvvZooming::IncreaseZoom() - Done");
}

void qvvZooming::ApplyIncrease()
{
    qvvEngine& engine = m_engine;
    qvvWorkpiece& workpiece = *engine.m_workpiece;
    // The box in use is filled in afresh from the workpiece, as it is where DecreaseZoom comes
    // back to. Without a constraint box it spans the whole stock, from the origin to origin plus
    // size.
    qvvMeasurementZoomBox& current = m_boxes[m_level - 1];
    if (workpiece.HasConstraintBox())
    {
        current.m_firstCorner = workpiece.GetConstraintMin();
        current.m_secondCorner = workpiece.GetConstraintMax();
    }
    else
    {
        const float* origin = workpiece.GetOrigin();
        const float* size = workpiece.GetSize();
        current.m_firstCorner.Set(origin[0], origin[1], origin[2]);
        current.m_secondCorner.Set(origin[0] + size[0], origin[1] + size[1], origin[2] + size[2]);
    }
    current.m_precision = workpiece.GetRequestedPrecision();

    // Picked corners can come in any order, and LargestEdge needs them sorted. The precision then
    // shrinks with the box: 0.1 over an edge of 200 becomes 0.1 * 50 / 200 = 0.025 for a box of
    // 50, which is 2000 cells along the edge both times.
    qvvMeasurementZoomBox& pending = m_boxes[m_level];
    for (int axis = 0; axis < 3; ++axis)
    {
        const float a = pending.m_firstCorner[axis];
        const float b = pending.m_secondCorner[axis];
        pending.m_firstCorner[axis] = std::min(a, b);
        pending.m_secondCorner[axis] = std::max(a, b);
    }
    // The cells along the largest edge stay as many.
    pending.m_precision = current.m_precision * (LargestEdge(pending) / LargestEdge(current));
    // Two picks on one point give no box: a precision of 0 would make a grid
    // of no cell size.
    if (!(pending.m_precision > 0.0f) || !std::isfinite(pending.m_precision))
    {
        // The negated comparison also catches NaN from 0 / 0, and the second test an infinite
        // quotient. The level is not yet raised here, so clearing the pending box is all that has
        // to be undone.
        QVV_DEBUG_LOG("qvvZooming::IncreaseZoom() - the zoom box has no extent");
        ClearPendingZoomBox();
        return;
    }

    // Only the first zoom saves the host's area. On a deeper one the engine's area is already the
    // zoom box, and saving that would lose the host's.
    if (m_level == 1)
    {
        m_preZoomAreaEnabled = engine.m_constrainEnabled;
        m_preZoomMin = engine.m_constrainMin;
        m_preZoomMax = engine.m_constrainMax;
    }
    // Raised before the call, because ZoomToNewBox chooses what to do by the level being entered.
    ++m_level;
    if (!ZoomToNewBox(m_boxes[m_level - 2], m_boxes[m_level - 1]))
    {
        // The new box equals the one in use and nothing was changed in the engine, so only the
        // level goes back.
        --m_level;
        ClearPendingZoomBox();
    }
    // Keeps the level at 2 at most. Coming from level 2, the old zoom is at index 1 and the new
    // one at index 2; after the swap the new one is at 1, the level is 2 again and the old box at
    // index 2 is cleared. One DecreaseZoom therefore leads back to full size.
    if (m_level > 2)
    {
        // A zoom inside a zoom takes the place of the former one.
        std::swap(m_boxes[m_level - 2], m_boxes[m_level - 1]);
        --m_level;
        ClearPendingZoomBox();
    }
    // Restores the count of m_level + 1; after a first zoom this adds an empty pending box.
    m_boxes.resize(m_level + 1);
}

// Leaves the zoom for the level below, with the same capture and roll-back as IncreaseZoom. At
// level 1 there is nothing to leave.
void qvvZooming::DecreaseZoom()
{
    if (m_level < 2)
        return;
    m_engine.WaitForDrawing();
    m_engine.WaitForTarget();
    Snapshot before;
    Capture(before);
    try
    {
        ApplyDecrease();
    }
    catch (...)
    {
        RollBack(before);
        throw;
    }
    ReleaseDropped(before, false);
}

void qvvZooming::ApplyDecrease()
{
    // Lowered first, so that the box being left is at m_level and the one to return to at m_level
    // - 1, and so that ZoomToNewBox takes the way out. If it throws, RollBack sets the level
    // again.
    --m_level;
    if (!ZoomToNewBox(m_boxes[m_level], m_boxes[m_level - 1]))
        throw misc::qvException(0, "qvvZooming::DecreaseZoom() - Invalid set of zoom boxes",
                                nullptr);
    // The box just left stays pending: IncreaseZoom goes back into it.
    m_boxes.resize(m_level + 1);
}

// Moves the engine to another box. m_level must already be the new level: 1 restores the full-size
// backup, 2 makes the backup, and a higher one rebuilds the zoomed workpiece. Answers false, with
// nothing changed, when both boxes are the same.
bool qvvZooming::ZoomToNewBox(const qvvMeasurementZoomBox& from, const qvvMeasurementZoomBox& to)
{
    if (SameBox(from, to))
        return false;
    qvvEngine& engine = m_engine;
    engine.m_settings.m_precision = to.m_precision;
    engine.SetConstrainAreaInternal(true, to.m_firstCorner, to.m_secondCorner);
    if (m_level == 1)
    {
        QVV_DEBUG_LOG("qvvZooming::ZoomToNewBox Restore backuped workpiece set!");
        // The area of the full-size box set above is only passing: the host's own replaces it
        // before the missing moves are simulated, so that they are not cut under a zoom area.
        engine.RestoreWorkpieceBackup();
        engine.SetConstrainAreaInternal(m_preZoomAreaEnabled, m_preZoomMin, m_preZoomMax);
        CatchUpRestoredWorkpiece();
    }
    else if (m_level == 2)
    {
        QVV_DEBUG_LOG("qvvZooming::ZoomToNewBox Restore backuped workpiece set!");
        // Remembers with the backup how far it had come, as move position and applied events.
        // CatchUpRestoredWorkpiece starts from there.
        engine.BackupWorkpieceForZoom();
        const qvvToolMoveSimulationList& list = engine.m_simulationList;
        m_backupMoveCount = list.GetNextMoveToSimulate();
        m_backupAppliedEvents.clear();
        for (const qvvToolMoveSimulationList::IndexedReplayEvent& event : list.GetEvents())
            if (event.m_event->IsApplied())
                m_backupAppliedEvents.push_back(event.m_event);
    }
    else
        engine.RebuildWorkpieceForZoom();
    // It refers to the replaced workpiece.
    engine.ReleaseComparer();
    engine.m_settings.GetRedrawState().Request(qvvRedrawState::REQUEST_CHANGED_BLOCKS);
    // At level 1 the catch-up above has already simulated what was missing.
    if (m_level != 1)
        engine.ResimulateAfterZoom();
    return true;
}

// With both corners undefined IncreaseZoom does nothing, and the next point added becomes the
// first corner.
void qvvZooming::ClearPendingZoomBox()
{
    m_boxes[m_level] = qvvMeasurementZoomBox();
}

// The first two points become the corners. Each later point adjusts the box, so it can shrink as
// well as grow.
void qvvZooming::AddPointToZoomBox(const cadcam::qvTPoint3d<float>& point)
{
    qvvMeasurementZoomBox& pending = m_boxes[m_level];
    if (!pending.HasFirstCorner())
    {
        pending.m_firstCorner = point;
        return;
    }
    if (!pending.HasSecondCorner())
    {
        pending.m_secondCorner = point;
        return;
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        // Each axis moves whichever corner is nearer. With x from 0 to 10, a point at 3 makes it 3
        // to 10 and a point at 12 makes it 0 to 12; at 5, equally far from both, the second corner
        // moves. The corners need not be sorted for this.
        const float first = std::fabs(pending.m_firstCorner[axis] - point[axis]);
        const float second = std::fabs(pending.m_secondCorner[axis] - point[axis]);
        if (first < second)
            pending.m_firstCorner[axis] = point[axis];
        else
            pending.m_secondCorner[axis] = point[axis];
    }
}

// Sets the pending box around the part of the stock seen on the screen. It samples pixels along a
// net of lines, takes the surface points seen there and finds the stock's own surface point for
// each. On false the pending box is unchanged.
bool qvvZooming::ComputeDynamicZoomBox()
{
    qvvEngine& engine = m_engine;
    if (engine.m_output.IsNull())
        misc::ThrowNullPointerAccess();
    int viewport[4] = {0, 0, 0, 0};
    engine.m_output->GetViewport(viewport);

    // The lines start one pixel inside the viewport bounds; bounds too close together give no
    // lines and thus no pixels.
    const std::vector<int> columns = PickLines(viewport[0] + 1, viewport[2] - 1);
    const std::vector<int> rows = PickLines(viewport[1] + 1, viewport[3] - 1);
    std::vector<qvv3DOutput::Pixel> pixels;
    if (!columns.empty() && !rows.empty())
    {
        const int firstColumn = columns.front();
        const int lastColumn = columns.back();
        const int firstRow = rows.front();
        const int lastRow = rows.back();
        // For viewport values 0, 0, 400, 300 there are 12 columns of 299 pixels and 12 rows of
        // 399, together 8376. Pixels where lines cross are listed twice, which does no harm
        // because only the minimum and maximum are formed from them.
        pixels.reserve(columns.size() * (lastRow - firstRow + 1) +
                       rows.size() * (lastColumn - firstColumn + 1));
        for (int column : columns)
            for (int row = firstRow; row <= lastRow; ++row)
                pixels.emplace_back(column, row);
        for (int row : rows)
            for (int column = firstColumn; column <= lastColumn; ++column)
                pixels.emplace_back(column, row);
    }
    // The screen pick refuses negative coordinates.
    pixels.erase(std::remove_if(pixels.begin(), pixels.end(),
                                [](const qvv3DOutput::Pixel& pixel)
                                { return pixel.first < 0 || pixel.second < 0; }),
                 pixels.end());

    // One read-back of the depth buffer for all of them.
    std::vector<Point> seen;
    engine.m_output->GetSurfacePoints(pixels, seen);

    // Starts inside out, so the first position found replaces both bounds.
    Point minimum(kEmptyBoxMinimum, kEmptyBoxMinimum, kEmptyBoxMinimum);
    Point maximum(kEmptyBoxMaximum, kEmptyBoxMaximum, kEmptyBoxMaximum);
    bool any = false;
    if (!seen.empty())
    {
        // A missing stock is an error only when something was seen; an empty screen just answers
        // false.
        if (engine.m_workpiece.IsNull())
            misc::ThrowNullPointerAccess();
        const qvvTurningSpindleState state = engine.GetEngineSpindleState();
        const qvVeskanVerifier::TurningRotaryAxis axis =
            static_cast<qvVeskanVerifier::TurningRotaryAxis>(engine.m_turningRotaryAxis);
        for (const Point& point : seen)
        {
            // Points for which the stock has no matching surface point are skipped and do not
            // widen the box.
            qvvSurfaceSelection::Result surface;
            if (!qvvSurfaceSelection::SelectClosestPoint(*engine.m_workpiece, state, axis, point,
                                                         surface))
                continue;
            const Point position(surface.x, surface.y, surface.z);
            for (int k = 0; k < 3; ++k)
            {
                minimum[k] = std::min(minimum[k], position[k]);
                maximum[k] = std::max(maximum[k], position[k]);
            }
            any = true;
        }
    }
    // Hits that all fall on one position are refused as well: the margin alone would make the box.
    if (!any || (minimum.x == maximum.x && minimum.y == maximum.y && minimum.z == maximum.z))
        return false;

    // The margin gives a flat view some depth. A face seen wholly at z = 5 with precision 0.1
    // yields a box from 4.9 to 5.1. The box's own precision is worked out later, in ApplyIncrease.
    const float margin = engine.m_settings.m_precision;
    qvvMeasurementZoomBox& pending = m_boxes[m_level];
    pending.m_firstCorner.Set(minimum.x - margin, minimum.y - margin, minimum.z - margin);
    pending.m_secondCorner.Set(maximum.x + margin, maximum.y + margin, maximum.z + margin);
    return true;
}

void qvvZooming::Draw()
{
    qvvEngine& engine = m_engine;
    if (engine.m_output.IsNull())
        misc::ThrowNullPointerAccess();
    qvv3DOutput& output = *engine.m_output;
    // The shared pointer is held for the whole drawing, so the settings read below all come from
    // one object.
    const std::shared_ptr<const qvvEngineDebug> debug = qvvEngineDebug::GetInstance();

    const qvvMeasurementZoomBox& current = m_boxes[m_level - 1];
    // The box in use is shown only with both debug switches on. Before the first zoom its corners
    // are undefined and it is left out.
    if (debug->ShowZoomBox && debug->DrawTracePolygon && current.HasFirstCorner() &&
        current.HasSecondCorner())
        output.DrawBoxLabel(current.m_firstCorner, current.m_secondCorner, current.m_direction,
                            current.m_size, "");

    if (engine.m_selectionMode != qvVeskanVerifier::SM_ZOOMBOX_SELECTION)
        return;
    // Worked on as a copy: the second corner filled in for drawing must not count as picked, or
    // the next point would adjust the box instead of completing it. With one corner set, the box
    // is drawn as a single point.
    qvvMeasurementZoomBox pending = m_boxes[m_level];
    if (!pending.HasSecondCorner())
        pending.m_secondCorner = pending.m_firstCorner;
    if (!pending.HasFirstCorner())
        return;
    output.SetLabelBackgroundColor(engine.m_labelBackColor);
    output.SetLabelTextColor(engine.m_labelTextColor);
    output.SetLabelTransparency(engine.m_labelTransparency);
    std::string label;
    if (debug->UseFrustumZoom)
    {
        char text[64];
        // Five decimals, so 0.025 reads 0.02500. Even the largest float written this way fits into
        // the 64 characters.
        std::snprintf(text, sizeof text, "%s%0.5f", "", static_cast<double>(pending.m_precision));
        label = text;
    }
    output.DrawBoxLabel(pending.m_firstCorner, pending.m_secondCorner, pending.m_direction,
                        pending.m_size, label);
}

} // namespace Verifier
