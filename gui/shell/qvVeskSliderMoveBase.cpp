/*
 * Carries slider movements to the core as forward or backward steps, and shows the core's place as
 * a thumb position. The range setters fix a factor that the 64-bit getters and setters share, so a
 * range has to be set before positions are read or written. A scroll code pauses the simulation
 * first; a drag then steps at once, while other moves post a message that is handled later. Each
 * step is the difference between the trackbar's position and the last one stepped to or shown, so
 * that remembered position must follow both directions.
 */
#include "gui/shell/qvVeskSliderMoveBase.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/misc/qvException.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiTolerances.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "platform/kit/qvKitMessageEvent.h"
#include "platform/kit/qvKitMessages.h"
#include "platform/kit/qvKitWindow.h"

namespace
{

const int64_t kTrackbarMaximum = 2147483647;

// Cuts a value to what the trackbar's int can hold, so that a large range or step count ends at
// the limit instead of wrapping to a negative number.
int ClampToInt(int64_t value)
{
    return static_cast<int>(std::max<int64_t>(std::numeric_limits<int>::min(),
                                              std::min<int64_t>(value, kTrackbarMaximum)));
}

} // namespace

qvVeskSliderMoveBase::qvVeskSliderMoveBase() = default;

qvVeskSliderMoveBase::~qvVeskSliderMoveBase() = default;

bool qvVeskSliderMoveBase::Create(wxWindow* parent, int id, const wxPoint& position,
                                  const wxSize& size, long trackbarStyle)
{
    if (!qvBcgSlider::Create(parent, id, position, size, trackbarStyle))
        return false;
    Bind(platform::kit::QV_EVT_KIT_MESSAGE, &qvVeskSliderMoveBase::OnKitMessage, this);
    return true;
}

// Picks the factor that fits the range into the trackbar. A factor close to 0 or to 1 counts as no
// scaling. When scaling applies, 0 to 4294967294 gives a factor of 2 and a trackbar range of 0 to
// 2147483647.
void qvVeskSliderMoveBase::SetRange64(int64_t minimum, int64_t maximum, bool redraw)
{
    const double factor = static_cast<double>(maximum - minimum) / kTrackbarMaximum;
    m_factor = factor > veskgui::kSliderRangeFactorMinimum ? factor : 0.0;
    m_scaled = !(std::fabs(m_factor) < veskgui::kSliderRangeFactorTolerance ||
                 std::fabs(m_factor - 1.0) < veskgui::kSliderRangeFactorTolerance);
    if (m_scaled)
    {
        minimum = static_cast<int64_t>(minimum / m_factor);
        maximum = static_cast<int64_t>(maximum / m_factor);
    }
    SetRange(ClampToInt(minimum), ClampToInt(maximum), redraw);
}

void qvVeskSliderMoveBase::SetRange32(int minimum, int maximum, bool redraw)
{
    // Drops a factor left by an earlier SetRange64; otherwise positions would still be divided by
    // it.
    m_scaled = false;
    m_factor = 0.0;
    SetRange(minimum, maximum, redraw);
}

void qvVeskSliderMoveBase::SetPosition64(uint64_t value)
{
    // The cap is applied while the value is still unsigned, since a very large one would turn
    // negative in the cast to int64_t.
    const uint64_t position = m_scaled ? static_cast<uint64_t>(value / m_factor) : value;
    SetPos(ClampToInt(static_cast<int64_t>(std::min<uint64_t>(position, kTrackbarMaximum))));
    Refresh();
}

// The inverse of SetPosition64, but both ways truncate: with a factor of 2, value 5 is stored as 2
// and read back as 4.
uint64_t qvVeskSliderMoveBase::GetPosition64() const
{
    const int64_t position = GetPos();
    if (!m_scaled)
        return static_cast<uint64_t>(position);
    return static_cast<uint64_t>(static_cast<double>(position) * m_factor);
}

void qvVeskSliderMoveBase::SetPageSize64(uint64_t size)
{
    const uint64_t page = m_scaled ? static_cast<uint64_t>(size / m_factor) : size;
    SetPageSize(ClampToInt(static_cast<int64_t>(std::min<uint64_t>(page, kTrackbarMaximum))));
}

void qvVeskSliderMoveBase::SetMaximum(int maximum)
{
    SetRange32(0, maximum, true);
    // The steps of the next scroll count from here, so the remembered position has to return to 0
    // along with the thumb.
    m_position = 0;
    SetPos(0);
    Refresh();
    Update();
}

void qvVeskSliderMoveBase::SetSliderPosition(const opCollection::qvVeskanComplexMove&)
{
    throw misc::qvException(0, "qvVeskSliderMoveBase::SetSliderPosition - Should not arrive here.",
                            nullptr);
}

void qvVeskSliderMoveBase::SetSliderPosition(const opCollection::qvVeskanComplexMove&, double)
{
    throw misc::qvException(0, "qvVeskSliderMoveBase::SetSliderPosition - Should not arrive here.",
                            nullptr);
}

void qvVeskSliderMoveBase::SetSliderPosition(int value)
{
    // Negative values count as 0. ValueToPosition is virtual, so a derived slider's own mapping
    // applies before the thumb is placed.
    ShowPosition(ValueToPosition(static_cast<uint64_t>(std::max(0, value))));
}

int64_t qvVeskSliderMoveBase::PositionToMoveNumber(uint64_t position) const
{
    return static_cast<int64_t>(position);
}

uint64_t qvVeskSliderMoveBase::ValueToPosition(uint64_t value) const
{
    return value;
}

void qvVeskSliderMoveBase::ShowPosition(uint64_t position)
{
    // While the user holds the thumb only the remembered position follows the core; moving the
    // thumb as well would pull it from under the mouse.
    if (!m_dragging && !m_holdingThumb)
    {
        SetPosition64(position);
        Update();
    }
    m_position = position;
}

void qvVeskSliderMoveBase::PauseHoldingThumb()
{
    // Pausing refreshes the GUI, which would put the thumb back at the
    // core's move before the step to the user's place is taken.
    m_holdingThumb = true;
    try
    {
        m_guiController->PauseSimulation();
    }
    catch (...)
    {
        // A flag left set after a failed pause would keep ShowPosition from ever moving the thumb
        // again.
        m_holdingThumb = false;
        throw;
    }
    m_holdingThumb = false;
}

void qvVeskSliderMoveBase::Post(unsigned message, bool first, bool second)
{
    platform::kit::PostWindowMessage(platform::kit::ToHandle(this), message, first ? 1 : 0,
                                     second ? 1 : 0);
}

void qvVeskSliderMoveBase::OnSliderScroll(int code, int position)
{
    // An empty range has no place to step to. Returning on a maximum of 0 also means that atEnd
    // and atStart below cannot both be true.
    const int maximum = GetRangeMax();
    if (maximum == 0 || maximum == -1 || m_guiController == nullptr ||
        m_guiController->IsUpdateLocked() || code < 0 || code > TB_ENDTRACK)
        return;
    const bool atEnd = position == maximum;
    const bool atStart = position == 0;
    switch (code)
    {
    case TB_THUMBPOSITION:
        // During a drag the track codes have already stepped the core to this place, so the final
        // position needs no step of its own.
        if (!m_dragging)
        {
            PauseHoldingThumb();
            Post(kMsgPositionChanged, atEnd, atStart);
        }
        break;
    case TB_THUMBTRACK:
        // The first track code begins the drag: pause, then switch verification off and remember
        // whether EndDrag must restore it. The dragging flag is set last, so a pause that throws
        // leaves no drag open.
        if (!m_dragging)
        {
            PauseHoldingThumb();
            qvVeskanFacade* core = m_guiController->GetCoreFacade();
            m_verificationWasOn = core != nullptr && core->EnableVerification(false, true);
            m_dragging = true;
        }
        OnPositionChanged(true, atEnd, atStart);
        break;
    case TB_ENDTRACK:
        if (m_dragging)
        {
            m_dragging = false;
            Post(kMsgEndDrag, false, false);
        }
        break;
    default:
        // Remaining codes, such as line and page steps, post without a forced direction; the
        // handler reads the new position from the trackbar itself.
        PauseHoldingThumb();
        Post(kMsgPositionChanged, false, false);
        break;
    }
}

void qvVeskSliderMoveBase::OnKitMessage(platform::kit::qvKitMessageEvent& event)
{
    if (event.GetNumber() == kMsgPositionChanged)
        OnPositionChanged(false, event.GetWParam() != 0, event.GetLParam() != 0);
    else if (event.GetNumber() == kMsgEndDrag)
        EndDrag();
    else
        event.Skip();
}

// Compares the trackbar with the remembered position and steps the core by the moves between them.
// A forced direction steps even if the position is unchanged, which is how the very start and end
// are reached.
void qvVeskSliderMoveBase::OnPositionChanged(bool fromTrack, bool forceForward, bool forceBack)
{
    qvVeskanFacade* core = m_guiController != nullptr ? m_guiController->GetCoreFacade() : nullptr;
    if (core == nullptr)
        return;
    const uint64_t position = GetPosition64();
    if (position == m_position && !forceForward && !forceBack)
        return;
    // Two positions may map to the same move: if 40 and 43 both belong to move 7, the difference
    // is 0 and the minimum still gives one step, so the core does not stay put.
    int64_t minimumStep = 1;
    // A drag in time may stay inside one move.
    if (fromTrack && !forceForward && !forceBack && core->GetSimulationMetrics() == 2)
        minimumStep = 0;
    if (position > m_position || forceForward)
    {
        const int64_t steps = std::max(
            PositionToMoveNumber(position) - PositionToMoveNumber(m_position), minimumStep);
        if (steps > 0)
            core->GoNStepsFw(ClampToInt(steps));
        // The slider's end is the last move's end. The steps count from the
        // core's place before its first move, one short of it.
        if (forceForward)
            GoToLastMove(*core);
    }
    else if (position < m_position || forceBack)
    {
        const int64_t steps = std::max(
            PositionToMoveNumber(m_position) - PositionToMoveNumber(position), minimumStep);
        if (steps > 0)
            core->GoNStepsBk(ClampToInt(steps));
    }
    // Stored after the steps, so it replaces anything ShowPosition kept while the core was moving.
    m_position = position;
}

// Finds the last operation that has moves; trailing empty ones are skipped, since stepping back
// from their end would have no move to land on. Without any moves the core is left alone.
void qvVeskSliderMoveBase::GoToLastMove(qvVeskanFacade& core)
{
    opCollection::qvVeskanOperationIterator last = core.GetOperationsEnd();
    for (opCollection::qvVeskanOperationIterator operation = core.GetOperationsBegin();
         operation != core.GetOperationsEnd(); ++operation)
        if (operation.GetNumberOfMoves() > 0)
            last = operation;
    if (last == core.GetOperationsEnd())
        return;
    opCollection::qvVeskanComplexMoveIterator move = last.GetMovesEnd();
    --move;
    double completion = 0.0;
    const opCollection::qvVeskanComplexMoveIterator current = core.GetCurrentMove(completion);
    if (core.GetCurrentOperation() == last && current == move && completion >= 1.0)
        return;
    core.SetCurrentMove(last, move);
}

void qvVeskSliderMoveBase::EndDrag()
{
    if (!m_verificationWasOn || m_guiController == nullptr || m_guiController->IsMoveListEmpty())
        return;
    qvVeskanFacade* core = m_guiController->GetCoreFacade();
    if (core == nullptr)
        return;
    // Verification goes on before the core is placed again, so that the placing runs with it
    // enabled. If it was off before the drag, neither is done.
    core->EnableVerification(true, true);
    m_verificationWasOn = false;
    double completion = 1.0;
    const opCollection::qvVeskanComplexMoveIterator move = core->GetCurrentMove(completion);
    core->SetCurrentMove(core->GetCurrentOperation(), move);
}
