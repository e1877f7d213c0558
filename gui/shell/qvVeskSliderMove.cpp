/*
 * Maps moves of the loaded operations to slider positions and paints operation bands, boundary
 * ticks and event stripes around the thumb. Rebuild reads the move list and fixes the mode (block
 * numbers or time), the first block and the time step; the conversions between move, value, block
 * and position rest on that state, so it has to run before them. A move becomes a value, then
 * m_scale turns the value into a position. Event marks are kept as values in m_eventLines and
 * become pixels only in DrawTicks. A right click opens a dialog that steps the controller to a
 * chosen block or time.
 */
#include "gui/shell/qvVeskSliderMove.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvException.h"
#include "gui/core/qvVeskExceptionHandler.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/qvVeskOperationColours.h"
#include "gui/shell/qvVeskFrame.h"
#include "outside/veskan/core/qvToolpathColorScheme.h"
#include "outside/veskan/core/qvVeskanFacade.h"

#include <climits>

#include <wx/dc.h>

namespace
{

typedef misc::qvAutoPointer<opCollection::qvVeskanComplexMove> MovePointer;

// Segment bands and ticks above the thumb, event stripes below it.
const int kBandRoom = 3;
const int kTickLength = 5;
// The stripes start 4, 15 and 26 pixels past the thumb: each is 7 thick and the spacing of 11
// leaves 4 free between them.
const int kStripeGap = 4;
const int kStripeThickness = 7;
const int kStripeSpacing = 11;
// Red, as FromColorRef takes the red component from the lowest byte.
const uint32_t kEventColour = 0x0000FF;

// The report's event types drawn on each line, in this order.
const struct
{
    int key;
    int type;
} kEventTypes[] = {{0, 3}, {0, 4}, {0, 5}, {1, 2}, {2, 6}, {2, 7}, {2, 8}, {2, 9}};

wxColour FromColorRef(uint32_t colour)
{
    return wxColour(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// The change-position dialog's caption by metrics, and its label.
const int kMoveCaptionText = 150;
const int kTimeCaptionText = 168;
const int kPositionLabelText = 36;

// Hands back the reference it was given. With a temporary pointer the result is good only until
// the end of the calling expression, so use it there and do not store it.
const MovePointer& Checked(const MovePointer& move)
{
    if (move.IsNull())
        throw misc::qvException(0, "Accessing QV_NULL pointer", nullptr);
    return move;
}

} // namespace

qvVeskSliderMove::qvVeskSliderMove() = default;

qvVeskSliderMove::qvVeskSliderMove(wxWindow* parent, int id, const wxPoint& position,
                                   const wxSize& size, long trackbarStyle)
{
    Create(parent, id, position, size, trackbarStyle);
}

qvVeskSliderMove::~qvVeskSliderMove() = default;

bool qvVeskSliderMove::Create(wxWindow* parent, int id, const wxPoint& position, const wxSize& size,
                              long trackbarStyle)
{
    if (!qvVeskSliderMoveBase::Create(parent, id, position, size, trackbarStyle))
        return false;
    // Thumb and handler are set up only once the base window exists; after a failed Create nothing
    // is bound.
    SetThumbThickness(kThumbThickness);
    Bind(wxEVT_RIGHT_DOWN, &qvVeskSliderMove::OnRightDown, this);
    return true;
}

void qvVeskSliderMove::OnRightDown(wxMouseEvent& event)
{
    // Without moves the click ends here, unskipped. During playback it is skipped for further
    // handling but opens no dialog, so the position is not changed under a running simulation.
    if (m_guiController == nullptr || m_guiController->IsMoveListEmpty())
        return;
    if (!m_guiController->GetPlayStatus())
    {
        // The dialog's path can throw, on a block beyond int or a move that is not found, hence
        // the call through RunReported.
        RunReported([this] { ChangePositionByDialog(); });
    }
    event.Skip();
}

// Offers the range in blocks or in time, but always moves by a difference of block numbers: a
// chosen time is first resolved to the block of the move at that time. A cancelled dialog, or a
// choice within the current block, leaves the position alone.
void qvVeskSliderMove::ChangePositionByDialog()
{
    qvVeskanFacade* core = m_guiController != nullptr ? m_guiController->GetCoreFacade() : nullptr;
    if (core == nullptr || m_guiController->IsMoveListEmpty())
        return;
    double completion = 1.0;
    const opCollection::qvVeskanComplexMoveIterator current =
        m_guiController->GetCurrentMove(completion);
    const uint64_t currentBlock = current->GetNciNr();
    // The dialog holds ints: a block beyond one cannot be shown nor reached.
    if (currentBlock > static_cast<uint64_t>(INT_MAX))
        throw misc::qvException(0, "Overflow", nullptr);
    const uint64_t total = m_scale.GetTotal();
    int64_t minimum = 0;
    int64_t maximum = 0;
    int64_t value = 0;
    if (!m_timeBased)
    {
        // Blocks run from the first loaded one.
        minimum = m_firstBlock;
        // The last block is inclusive: first block 5 with a total of 10 gives 5 to 14. A total of
        // 0 would put the end before the start, so the range shrinks to the first block.
        maximum = total > 0 ? static_cast<int64_t>(m_firstBlock + total - 1) : minimum;
        value = static_cast<int64_t>(currentBlock);
    }
    else
    {
        // The end of the range is the time of the move at the scale's last value, cut to a whole
        // number. If the list has no usable time, TimeOfValue throws and no dialog opens.
        maximum = static_cast<int64_t>(TimeOfValue(total));
        value = static_cast<int64_t>(current->GetAbsoluteTime());
    }
    maximum = std::min<int64_t>(maximum, INT_MAX);
    // The dialog's start value is kept inside its range, which matters when the time was cut or
    // the maximum was limited to INT_MAX.
    value = std::max(minimum, std::min(value, maximum));
    int chosen = 0;
    if (!RequireVeskAnalysisWindows().AskPosition(
            static_cast<int>(minimum), static_cast<int>(maximum), static_cast<int>(value),
            GetResourceText(m_timeBased ? kTimeCaptionText : kMoveCaptionText, "qvVeskan"),
            GetResourceText(kPositionLabelText, "ToolTips"), this, chosen))
        return;
    uint64_t target = static_cast<uint64_t>(chosen);
    if (m_timeBased)
        target = Checked(core->GetTimeBasedService()->GetComplexMoveFromTimeStamp(
                             static_cast<double>(chosen)))
                     ->GetNciNr();
    // The subtraction is done in 64 bits, larger minus smaller, so it cannot wrap; the result is
    // then limited to the int that the step calls take.
    const auto steps = [](uint64_t difference)
    { return static_cast<int>(std::min<uint64_t>(difference, INT_MAX)); };
    if (target > currentBlock)
        m_guiController->GoNStepsFw(steps(target - currentBlock));
    else if (target < currentBlock)
        m_guiController->GoNStepsBk(steps(currentBlock - target));
}

// Gives the track of the thumb's centre and refreshes m_vertical and m_thumb on the way. A channel
// at 10, 200 long, with a thumb of 12 gives offset 16 and length 188.
void qvVeskSliderMove::ReadGeometry(int& pixelOffset, int& pixelLength)
{
    m_vertical = IsVertical();
    const wxRect channel = GetChannelRect();
    m_thumb = GetThumbRect();
    const int extent = m_vertical ? m_thumb.height : m_thumb.width;
    pixelOffset = (m_vertical ? channel.y : channel.x) + extent / 2;
    pixelLength = (m_vertical ? channel.height : channel.width) - extent;
}

// Starts from an empty scale, so with no controller, operations or moves the range is set from the
// cleared scale and no old segments remain. The mode, first block and time step are assigned
// before the segments are built, because ValueOfMove reads them.
void qvVeskSliderMove::Rebuild()
{
    qvVeskanFacade* core = m_guiController != nullptr ? m_guiController->GetCoreFacade() : nullptr;
    m_timeBased = core != nullptr && core->GetSimulationMetrics() == 2;
    m_hasTime = false;
    m_timeStep = 1.0;
    m_scale.Clear();
    int pixelOffset = 0;
    int pixelLength = 0;
    ReadGeometry(pixelOffset, pixelLength);
    const opCollection::qvVeskanOperationList operations =
        core != nullptr ? core->GetOperations() : opCollection::qvVeskanOperationList();
    if (core != nullptr && !operations.IsEmpty() && !core->IsMoveListEmpty())
    {
        m_firstBlock = operations.GetTheFirstMove().GetNciNr();
        double lastTime = 0.0;
        if (m_timeBased)
        {
            lastTime = operations.GetTheLastMove().GetAbsoluteTime();
            // Without a time the scale stays empty rather than dividing by 0.
            m_hasTime = std::isfinite(lastTime) && lastTime > 0.0;
            // The step is a fixed fraction of the whole duration, so the last move comes to about
            // kTimeSteps however long the simulation is.
            m_timeStep = m_hasTime ? lastTime / kTimeSteps : 1.0;
        }
        std::vector<qvVeskSliderScale::Segment> segments;
        uint64_t total = 0;
        if (!m_timeBased)
        {
            std::vector<uint64_t> counts;
            for (opCollection::qvVeskanOperationIterator operation = operations.begin();
                 operation != operations.end(); ++operation)
                counts.push_back(operation.GetNumberOfMoves());
            segments = qvVeskSliderScale::SegmentsOfCounts(counts, total);
        }
        else if (m_hasTime)
        {
            std::vector<qvVeskSliderScale::OperationValues> values;
            for (opCollection::qvVeskanOperationIterator operation = operations.begin();
                 operation != operations.end(); ++operation)
            {
                qvVeskSliderScale::OperationValues value;
                value.hasMoves = operation.GetNumberOfMoves() > 0;
                // The end iterator lies past the last move, so stepping back is valid only when
                // the operation has moves. One without moves still gets an entry, which keeps the
                // entries in step with the operations.
                if (value.hasMoves)
                {
                    opCollection::qvVeskanComplexMoveIterator last = operation.GetMovesEnd();
                    --last;
                    value.first = ValueOfMove(*operation.GetMovesBegin());
                    value.last = ValueOfMove(*last);
                }
                values.push_back(value);
            }
            segments = qvVeskSliderScale::SegmentsOfValues(values, total);
        }
        m_scale.Rebuild(std::move(segments), total, m_timeBased, pixelOffset, pixelLength);
    }
    // Done for an empty list as well, so the control does not keep the range of the previous one.
    SetRange64(0, m_scale.GetRangeMaximum(), false);
    Refresh();
    Update();
}

// Counts from the first loaded block or in time steps. With first block 5, block 8 gives 3 and
// block 2 gives 0 instead of wrapping round. With a step of 0.5, time 3.2 gives 6, the fraction
// being dropped; negative times give 0.
uint64_t qvVeskSliderMove::ValueOfMove(const opCollection::qvVeskanComplexMove& move) const
{
    if (!m_timeBased)
    {
        const unsigned block = move.GetNciNr();
        return block > m_firstBlock ? block - m_firstBlock : 0;
    }
    if (!m_hasTime)
        return 0;
    return static_cast<uint64_t>(std::max(0.0, move.GetAbsoluteTime() / m_timeStep));
}

// The completion factor matters only in time mode, where the service looks up the move for block
// and factor and that move's time is scaled. A lookup that finds no move throws; a missing time or
// core gives 0.
uint64_t qvVeskSliderMove::ValueOfBlock(unsigned block, double completion) const
{
    if (!m_timeBased)
        return block > m_firstBlock ? block - m_firstBlock : 0;
    if (!m_hasTime)
        return 0;
    const qvVeskanFacade* core =
        m_guiController != nullptr ? m_guiController->GetCoreFacade() : nullptr;
    if (core == nullptr)
        return 0;
    const MovePointer move =
        core->GetTimeBasedService()->GetComplexMoveFromNciNrCompletionFactor(block, completion);
    return ValueOfMove(*Checked(move));
}

// Goes back from a value to a time by multiplying with the step, then asks for the move there. It
// throws outside time mode or without a usable time. The pointer may be null, so the callers here
// pass it through Checked.
misc::qvAutoPointer<opCollection::qvVeskanComplexMove>
qvVeskSliderMove::GetComplexMoveFromScaledInt(uint64_t value) const
{
    const qvVeskanFacade* core =
        m_guiController != nullptr ? m_guiController->GetCoreFacade() : nullptr;
    if (!m_timeBased || !m_hasTime || core == nullptr)
        throw misc::qvException(
            0,
            "qvVeskSliderMove::GetComplexMoveFromScaledInt - Should not arrive here unless is "
            "TimeBased",
            nullptr);
    return core->GetTimeBasedService()->GetComplexMoveFromTimeStamp(m_timeStep *
                                                                    static_cast<double>(value));
}

double qvVeskSliderMove::TimeOfValue(uint64_t value) const
{
    if (!m_timeBased)
        return static_cast<double>(value);
    // The temporary pointer lives until the end of this expression, long enough to read the time
    // through it.
    return static_cast<float>(Checked(GetComplexMoveFromScaledInt(value))->GetAbsoluteTime());
}

uint64_t qvVeskSliderMove::BlockOfValue(uint64_t value) const
{
    if (!m_timeBased)
        return value;
    return Checked(GetComplexMoveFromScaledInt(value))->GetNciNr();
}

uint64_t qvVeskSliderMove::PositionToValue(uint64_t position) const
{
    return m_scale.PositionToValue(position);
}

int64_t qvVeskSliderMove::PositionToMoveNumber(uint64_t position) const
{
    return static_cast<int64_t>(BlockOfValue(PositionToValue(position)));
}

uint64_t qvVeskSliderMove::ValueToPosition(uint64_t value) const
{
    return m_scale.ValueToPosition(value);
}

void qvVeskSliderMove::SetValue(uint64_t value)
{
    // The base control is given a position, so the value is converted first if the scale maps
    // positions; otherwise the two are the same number.
    ShowPosition(m_scale.MapsPositions() ? ValueToPosition(value) : value);
}

void qvVeskSliderMove::SetSliderPosition(const opCollection::qvVeskanComplexMove& move)
{
    SetValue(ValueOfMove(move));
}

void qvVeskSliderMove::SetSliderPosition(opCollection::qvVeskanComplexMoveIterator move)
{
    SetValue(ValueOfMove(*move));
}

void qvVeskSliderMove::AddEventRange(int key, uint64_t first, uint64_t last)
{
    // Marks arrive during playback: the next paint shows them.
    if (m_eventLines.Add(key, first, last))
        Refresh();
}

void qvVeskSliderMove::AddEventMark(int key, opCollection::qvVeskanComplexMoveIterator move,
                                    double completion)
{
    // A mark is a range of one value; neighbouring marks are joined by the line's own merging.
    const uint64_t value = ValueOfBlock(move->GetNciNr(), completion);
    AddEventRange(key, value, value);
}

// Adds to what the lines already hold: call ClearEvents first for a fresh start. Block numbers are
// converted with the current first block and time step, so Rebuild has to come before this.
void qvVeskSliderMove::RebuildEvents()
{
    if (m_guiController == nullptr || m_guiController->GetFrame() == nullptr)
        return;
    const qvVeskViewReport* report = m_guiController->GetFrame()->GetViewReport();
    if (report == nullptr)
        return;
    qvIVeskAnalysisWindows& analysis = RequireVeskAnalysisWindows();
    for (const auto& pair : kEventTypes)
        analysis.ForEachEventRange(
            *report, pair.type,
            [this, &pair](uint32_t first, uint32_t last)
            { AddEventRange(pair.key, ValueOfBlock(first, 1.0), ValueOfBlock(last, 1.0)); });
}

void qvVeskSliderMove::ClearEvents()
{
    m_eventLines.Clear();
    Refresh();
}

// Returns false with nothing drawn when the scale has no boundaries; the code below relies on at
// least one. Thumb and orientation are read anew, since either may have changed since the last
// Rebuild.
bool qvVeskSliderMove::DrawTicks(wxDC& dc)
{
    const std::vector<int>& boundaries = m_scale.GetBoundaries();
    if (boundaries.empty())
        return false;
    m_thumb = GetThumbRect();
    m_vertical = IsVertical();
    // Each operation's band in its colour of the per-operation scheme.
    const qvVeskanFacade* core =
        m_guiController != nullptr ? m_guiController->GetCoreFacade() : nullptr;
    if (core != nullptr)
    {
        const tpgraphic::qvToolpathColorScheme scheme =
            core->GetToolpathColorScheme(tpgraphic::qvToolpathColorScheme::kByOperation);
        for (size_t i = 0; i < m_scale.GetSegments().size(); ++i)
        {
            uint32_t colour = 0;
            // The segment's index serves as the operation's index in the scheme. If no colour is
            // found the segment keeps the one it has.
            if (GetOperationColorRef(scheme, static_cast<int>(i), colour))
                m_scale.SetSegmentColour(i, colour);
        }
    }
    const std::vector<qvVeskSliderScale::Segment>& segments = m_scale.GetSegments();
    const size_t n = segments.size();
    // Along the channel from a to b (exclusive), across from c over d pixels.
    const auto fill = [&dc, this](int a, int b, int c, int d, uint32_t colour)
    {
        if (b <= a || d <= 0)
            return;
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(FromColorRef(colour)));
        if (m_vertical)
            dc.DrawRectangle(c, a, d, b - a);
        else
            dc.DrawRectangle(a, c, b - a, d);
    };
    const int before = m_vertical ? m_thumb.x : m_thumb.y;
    const int after = m_vertical ? m_thumb.x + m_thumb.width : m_thumb.y + m_thumb.height;

    // There is one more boundary than segments. A band fills only the pixels between its two:
    // boundaries 10 and 50 give a band on 11 to 49, leaving 10 and 50 to the ticks.
    for (size_t i = 0; i < n; ++i)
        fill(boundaries[i] + 1, boundaries[i + 1], before - kBandRoom, kBandRoom,
             segments[i].colour);
    for (const int boundary : boundaries)
        fill(boundary, boundary + 1, before - kTickLength, kTickLength, 0x000000);

    const auto pixel = [this](uint64_t value)
    {
        uint64_t position = ValueToPosition(value);
        // A scaled range holds positions multiplied by the range factor, so that is divided out
        // first. The cap of 2^30 comes before the narrowing, so a huge position does not turn
        // negative as an int.
        if (IsRangeScaled())
            position = static_cast<uint64_t>(position / GetRangeFactor());
        return static_cast<int>(std::min<uint64_t>(position, 1u << 30)) + m_scale.GetPixelOffset();
    };
    int across = after + kStripeGap;
    for (const auto& line : m_eventLines.GetLines())
    {
        // The background runs from the first boundary through the last and must be painted before
        // the events, which go over it.
        fill(boundaries[0], boundaries[n] + 1, across, kStripeThickness, line.second.colour);
        for (const auto& interval : line.second.intervals)
        {
            // The end is exclusive in fill, so the added 1 keeps a mark of a single value one
            // pixel wide instead of vanishing.
            fill(pixel(interval.second.Start()), pixel(interval.second.End()) + 1, across,
                 kStripeThickness, kEventColour);
        }
        across += kStripeSpacing;
    }
    return true;
}
