/*
 * Records simulation events in an event map, mirrors them as rows of the report grid and takes a
 * selected row back to its move. The Add methods turn their input into a type, a message and names
 * and go through the six-argument AddEvent, where m_events decides whether a row is new, extended
 * or already there. Gouges come as a whole report: their moves are marked with a bit, and
 * m_gougeMoves remembers them so that ClearGouges can take it off again. m_clearing and the grid's
 * own states keep OnSelectionChanged from moving the simulation while rows change by program.
 */
#include "gui/analysis/qvVeskViewReport.h"

#include <cstdio>
#include <unordered_map>

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "gui/analysis/qvVeskReport.h"
#include "gui/analysis/qvVeskReportExport.h"
#include "gui/core/qvVeskExceptionHandler.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiFlagScope.h"
#include "gui/core/qvVeskGuiResources.h"

#include <wx/sizer.h>

namespace
{

const char* const kReportTextSection = "qvVeskan";
const char* const kCommentSeparator = "<EOC>";
const int kCollisionType = 2;
// The same number as qvVeskReportGrid::kGougeType, and the two have to stay equal: the grid ties
// its placeholder rows to that type.
const int kGougeType = 10;
// Types and texts of the range kinds 0, 1, 2 and of the check bits 0 to 3.
const int kOutOfRangeTypes[] = {4, 3, 5};
const uint32_t kOutOfRangeTexts[] = {5, 15, 6};
// Check bit n becomes type 6 + n, so the four checks take the types 6 to 9.
const int kFirstVerificationType = 6;
const uint32_t kVerificationTexts[] = {75, 112, 77, 79};
// Room for the numbers of a gouge text; the comment's token comes on top.
const size_t kGougeTextRoom = 160;

// Gives, for example, "0.25  Pos: 1/2/3 Block: 40"; a token, when there is one, takes the place of
// the block number.
std::string GougeText(const qvVeskanGougeReport::Entry& entry, const std::string& token)
{
    // Four %g numbers take at most 13 characters each, the fixed text 17 and a block number 10, 79
    // in all, so the room suffices for either form once the token's length is added.
    std::vector<char> buffer(kGougeTextRoom + token.size());
    if (token.empty())
        std::snprintf(buffer.data(), buffer.size(), "%g  Pos: %g/%g/%g Block: %u",
                      static_cast<double>(entry.gouge), static_cast<double>(entry.x),
                      static_cast<double>(entry.y), static_cast<double>(entry.z), entry.block);
    else
        std::snprintf(buffer.data(), buffer.size(), "%g  Pos: %g/%g/%g Block: %s",
                      static_cast<double>(entry.gouge), static_cast<double>(entry.x),
                      static_cast<double>(entry.y), static_cast<double>(entry.z), token.c_str());
    return buffer.data();
}

} // namespace

qvVeskViewReport::qvVeskViewReport(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(400, 200))
{
    // A child window: wxWidgets destroys it with the panel, so it is not deleted here.
    m_report = new qvVeskReport(this, kReportId);
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_report, 1, wxEXPAND);
    SetSizer(sizer);
    m_report->Bind(wxEVT_DATAVIEW_SELECTION_CHANGED, &qvVeskViewReport::OnSelectionChanged, this);
    // The panel has nothing to type into, so focus given to it goes on to the grid.
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent&) { m_report->SetFocus(); });
}

qvVeskViewReport::~qvVeskViewReport()
{
    // The grid is destroyed only later, by the base class, when m_events and the other members are
    // already gone; a selection event sent then must not reach this object.
    m_report->Unbind(wxEVT_DATAVIEW_SELECTION_CHANGED, &qvVeskViewReport::OnSelectionChanged, this);
}

std::string qvVeskViewReport::AddEvent(const opCollection::qvVeskanComplexMoveIterator& move,
                                       const opCollection::qvVeskanOperationIterator& operation,
                                       int type, const std::string& message,
                                       const std::vector<std::string>& names,
                                       const std::vector<std::string>& values)
{
    // The map works by type, names, block number and comment; its outcome alone decides what
    // happens to the grid.
    const qvVeskReportEventMap::Result result = m_events.Add(
        type, names, move.GetNciNr(), move.GetCommentWithoutSeparators(kCommentSeparator), values);
    switch (result.outcome)
    {
    case qvVeskReportEventMap::kKnown:
        return std::string();
    case qvVeskReportEventMap::kExtended:
    {
        qvVeskReportEventRange& range = *result.range;
        // The event joined a range that already has a row, so that row gets the new label instead
        // of a second row being added.
        m_report->SetRowLabel(range.row, result.label);
        m_report->MarkModified();
        // Only a collision message holds margins, and it needs both object names; without a change
        // of margins the row keeps its text and the caller gets an empty one.
        if (!result.marginsChanged || names.size() != 2)
            return std::string();
        const std::string widened = qvVeskReportEventMap::CollisionMessage(
            names[0], names[1], range.leftMargin, range.rightMargin);
        m_report->SetRowMessage(range.row, widened);
        return widened;
    }
    case qvVeskReportEventMap::kNewRange:
        break;
    }
    const qvVeskReportRow* row =
        m_report->AddEventRow(move, operation, static_cast<uint32_t>(type), message);
    // Ties the range to its row by id, which is how a later extension finds the row to relabel.
    result.range->row = row->id;
    return message;
}

std::string qvVeskViewReport::AddEvent(const opCollection::qvVeskanComplexMoveIterator& move,
                                       const opCollection::qvVeskanOperationIterator& operation,
                                       int type, const std::string& message)
{
    return AddEvent(move, operation, type, message, {}, {});
}

std::string qvVeskViewReport::AddCollision(const qvVeskanCollisionInformation& collision,
                                           const opCollection::qvVeskanOperationIterator& operation,
                                           const opCollection::qvVeskanComplexMoveIterator& move)
{
    // Without a controller there is no manual mode to ask about, and the collision is recorded.
    if (m_guiController != nullptr && m_guiController->IsVeskanCoreInManualMode())
        return std::string();
    const std::string& first = collision.GetFirstObjectCollidingComponentId();
    const std::string& second = collision.GetSecondObjectCollidingComponentId();
    const double left = collision.GetLeftMargin();
    const double right = collision.GetRightMargin();
    // The margins go along twice: inside the message for a new row, and as texts for the event map
    // to compare and widen.
    return AddEvent(move, operation, kCollisionType,
                    qvVeskReportEventMap::CollisionMessage(first, second, left, right),
                    {first, second}, {misc::from_value(left), misc::from_value(right)});
}

std::string
qvVeskViewReport::AddOutOfRange(const std::string& text,
                                qvVeskanPluginNotificationHandler::oorType kind,
                                const opCollection::qvVeskanOperationIterator& operation,
                                const opCollection::qvVeskanComplexMoveIterator& move)
{
    const int index = static_cast<int>(kind);
    // Keeps the index inside the two tables. Kind 1, for example, gives type 3 and text 15.
    if (index < 0 || index > 2)
        return std::string();
    return AddEvent(move, operation, kOutOfRangeTypes[index],
                    GetResourceText(kOutOfRangeTexts[index], kReportTextSection) + " " + text);
}

std::string
qvVeskViewReport::AddVerificationFailure(const opCollection::qvVeskanOperationIterator& operation,
                                         const opCollection::qvVeskanComplexMoveIterator& move,
                                         const std::string& first, const std::string& second,
                                         unsigned kinds)
{
    std::string messages;
    for (unsigned bit = 0; bit < 4; ++bit)
    {
        // With kinds 5, bits 0 and 2 are set, which adds events of types 6 and 8 with texts 75 and
        // 77.
        if ((kinds & (1u << bit)) == 0)
            continue;
        const std::string message = GetResourceText(kVerificationTexts[bit], kReportTextSection) +
                                    " (" + first + " - " + second + ")";
        AddEvent(move, operation, kFirstVerificationType + static_cast<int>(bit), message,
                 {first, second}, {});
        // Appended whatever AddEvent returned, so the caller gets the text of a failure even when
        // the report already had it.
        messages += message + "\n";
    }
    return messages;
}

std::string qvVeskViewReport::AddVerificationUnavailable(
    const opCollection::qvVeskanOperationIterator& operation,
    const opCollection::qvVeskanComplexMoveIterator& move, const std::string& message)
{
    // Type 6 is also that of check bit 0, so a failure of that check holds this row back as well.
    if (m_events.HasEvents(kFirstVerificationType))
        return std::string();
    return AddEvent(move, operation, kFirstVerificationType, message, {message}, {});
}

void qvVeskViewReport::AddGougeReport(const qvVeskanGougeReport& report)
{
    // Comes before the early return, so an empty report still removes the old gouges.
    ClearGouges();
    if (m_guiController == nullptr || report.GetEntries().empty())
        return;
    const opCollection::qvVeskanOperationIterator end = m_guiController->GetOperationsEnd();
    // The first move of each reported block, found in one walk.
    struct Place
    {
        opCollection::qvVeskanOperationIterator operation;
        opCollection::qvVeskanComplexMoveIterator move;
        bool found = false;
    };
    std::unordered_map<uint32_t, Place> places;
    // A block reported several times gets one place: entries for blocks 12, 12 and 40 leave two
    // places to find, and left starts at 2.
    for (const qvVeskanGougeReport::Entry& entry : report.GetEntries())
        places.emplace(entry.block, Place());
    size_t left = places.size();
    for (opCollection::qvVeskanOperationIterator operation = m_guiController->GetOperationsBegin();
         operation != end && left != 0; ++operation)
    {
        const opCollection::qvVeskanComplexMoveIterator moves = operation.GetMovesEnd();
        for (opCollection::qvVeskanComplexMoveIterator move = operation.GetMovesBegin();
             move != moves; ++move)
        {
            const auto place = places.find(move.GetNciNr());
            // Moves of one block can repeat its number; only the first is taken, and left goes
            // down once per block.
            if (place == places.end() || place->second.found)
                continue;
            place->second = Place{operation, move, true};
            --left;
        }
    }

    {
        // Lives only for this block, so that the rows are added under one deferred layout and
        // FlushLayout runs after it has ended.
        qvVeskReport::DeferredLayout deferred(*m_report);
        for (const qvVeskanGougeReport::Entry& entry : report.GetEntries())
        {
            const Place& place = places[entry.block];
            // A block no operation holds is left out; the other entries
            // still show.
            if (!place.found)
                continue;
            // Or-ing the bit in keeps whatever else the additional info holds. Two entries of one
            // block mark the same move twice, which changes nothing further.
            place.move.SetAdditionalInfo(place.move.GetAdditionalInfo() |
                                         opCollection::qvVeskanComplexMove::kGougeBit);
            m_gougeMoves.push_back(place.move);
            const std::string token = qvVeskReportEventMap::FirstToken(
                place.move.GetCommentWithoutSeparators(kCommentSeparator));
            AddEvent(place.move, place.operation, kGougeType, GougeText(entry, token));
        }
    }
    m_report->FlushLayout();
}

void qvVeskViewReport::ClearGouges()
{
    for (const opCollection::qvVeskanComplexMoveIterator& move : m_gougeMoves)
    {
        // Caught for each move on its own, so that one that is gone does not keep the marks of the
        // rest from being cleared.
        try
        {
            move.SetAdditionalInfo(move.GetAdditionalInfo() &
                                   ~opCollection::qvVeskanComplexMove::kGougeBit);
        }
        catch (const misc::qvException&)
        {
            // A move of operations that are gone has no mark left to clear.
        }
    }
    m_gougeMoves.clear();
    // The events go together with their rows; events left in the map would make the next report's
    // gouges count as known, with no row to show them.
    m_events.Remove(kGougeType);
    m_report->RemoveRowsOfType(kGougeType, true);
}

void qvVeskViewReport::ClearReport()
{
    {
        // Removing rows can change the selection, and OnSelectionChanged ignores that while
        // m_clearing is set.
        qvVeskGuiFlagScope clearing(m_clearing);
        m_report->RemoveAllRows();
        m_events.Clear();
    }
    // Their marks stay: callers clear them first where it matters.
    m_gougeMoves.clear();
}

void qvVeskViewReport::LoadGridState()
{
    m_report->LoadState();
}

void qvVeskViewReport::UpdateCurrentOperation()
{
    m_report->UpdateCurrentOperation();
}

void qvVeskViewReport::UpdatePendingGougeRows(bool remove)
{
    m_report->UpdatePendingGougeRows(remove);
}

void qvVeskViewReport::SetGuiController(qvVeskGuiController* controller)
{
    qvVeskGuiControl::SetGuiController(controller);
    m_report->SetGuiController(controller);
    // Without a controller there is no simulation for the rows to lead to. The gouge marks are not
    // taken off on this path.
    if (controller == nullptr)
        ClearReport();
}

bool qvVeskViewReport::GoToRow(const qvVeskReportRow& row)
{
    if (m_guiController == nullptr)
        return false;
    const opCollection::qvVeskanOperationIterator& operation = qvVeskReport::GetRowOperation(row);
    const uint32_t block = qvVeskReport::GetRowBlockNumber(row);
    const opCollection::qvVeskanComplexMoveIterator end = operation.GetMovesEnd();
    // Blocks may skip numbers: the first move at or after the row's block.
    for (opCollection::qvVeskanComplexMoveIterator move = operation.GetMovesBegin(); move != end;
         ++move)
    {
        // For a row of block 25 in an operation with blocks 10, 20 and 30, this stops at 30. Other
        // operations are not searched.
        if (move.GetNciNr() >= block)
        {
            m_guiController->SetCurrentMove(operation, move);
            m_report->Refresh();
            return true;
        }
    }
    return false;
}

void qvVeskViewReport::OnSelectionChanged(wxDataViewEvent& event)
{
    if (m_report->IsAdding() || m_clearing || m_guiController == nullptr)
        return;
    // Tested before the selected row is read. Skip lets the event go on to further handlers, while
    // the other early returns end it here.
    if (m_report->IsRemoving())
    {
        event.Skip();
        return;
    }
    if (m_report->IsRepositioning())
        return;
    const qvVeskReportRow* row = m_report->GetSelectedRow();
    if (row == nullptr)
        return;
    // Errors in moving the simulation go to the handler here instead of travelling on through the
    // event dispatch of wxWidgets.
    try
    {
        GoToRow(*row);
    }
    catch (...)
    {
        qvVeskExceptionHandler::HandleErr();
    }
}

bool qvVeskViewReport::WriteReport(const qvVeskGuiController& controller, const std::string& path)
{
    if (m_report == nullptr)
        return false;
    // Uses the controller passed in, not m_guiController, and takes the rows from the grid as it
    // stands. True means that Write came back; an exception from it goes to the caller.
    qvVeskReportExport::Collect(controller, m_report->GetGrid()).Write(path);
    return true;
}
