#include "gui/analysis/qvVeskViewReport.h"

#include <map>

#include "foundation/misc/qvException.h"
#include "gui/core/qvVeskGuiController.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "platform/kit/qvKitText.h"

#include <wx/listctrl.h>
#include <wx/sizer.h>

namespace
{

// The separator of the parts of a move's comment.
const char* const kCommentSeparator = "<EOC>";

enum ReportColumn
{
    kColumnType,
    kColumnText,
    kColumnOperation,
    kColumnBlock
};

// Interface texts come in the ANSI code page.
using platform::kit::FromAnsi;

// The block of a move, 0 when the iterator stands at an end.
unsigned BlockOf(const opCollection::qvVeskanComplexMoveIterator& move)
{
    try
    {
        return move.GetNciNr();
    }
    catch (const misc::qvException&)
    {
        return 0;
    }
}

// The rows are read from the model when drawn: filling a list control row by
// row measures every text, which takes seconds for ten thousand operations.
class ReportList : public wxListCtrl
{
public:
    ReportList(wxWindow* parent, const qvVeskReportModel& model)
        : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                     wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_VIRTUAL),
          m_model(model)
    {
    }

private:
    wxString OnGetItemText(long item, long column) const override
    {
        const std::vector<qvVeskReportRow>& rows = m_model.GetRows();
        if (item < 0 || static_cast<size_t>(item) >= rows.size())
            return wxString();
        const qvVeskReportRow& row = rows[static_cast<size_t>(item)];
        switch (column)
        {
        case kColumnType:
            return wxString::Format("%d", row.type);
        case kColumnText:
            return FromAnsi(row.text);
        case kColumnOperation:
            return wxString::Format("%lu", static_cast<unsigned long>(row.operation));
        case kColumnBlock:
            return wxString::Format("%u", row.block);
        default:
            return wxString();
        }
    }

    const qvVeskReportModel& m_model;
};

} // namespace

qvVeskViewReport::qvVeskViewReport(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(400, 200))
{
    m_list = new ReportList(this, m_model);
    m_list->AppendColumn("Type", wxLIST_FORMAT_LEFT, 50);
    m_list->AppendColumn("Text", wxLIST_FORMAT_LEFT, 300);
    m_list->AppendColumn("Operation", wxLIST_FORMAT_RIGHT, 70);
    m_list->AppendColumn("Block", wxLIST_FORMAT_RIGHT, 70);
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_list, 1, wxEXPAND);
    SetSizer(sizer);
}

qvVeskViewReport::~qvVeskViewReport() = default;

void qvVeskViewReport::ClearReport()
{
    m_model.Clear();
    m_collisions.clear();
    m_list->SetItemCount(0);
    m_list->Refresh();
}

void qvVeskViewReport::DropGougeEntries()
{
    for (const opCollection::qvVeskanComplexMove& move : m_gougeMoves)
    {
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
    m_model.RemoveType(qvVeskReportModel::kGougeType);
    Refresh();
}

void qvVeskViewReport::Refresh()
{
    m_list->SetItemCount(static_cast<long>(m_model.GetRowCount()));
    m_list->Refresh();
    wxPanel::Refresh();
}

int qvVeskViewReport::GetShownRowCount() const
{
    return m_list->GetItemCount();
}

void qvVeskViewReport::AddRow(int type, const std::string& text,
                              const opCollection::qvVeskanOperationIterator& operation,
                              const opCollection::qvVeskanComplexMoveIterator& move,
                              double completion, bool operationRow)
{
    qvVeskReportRow row;
    row.type = type;
    row.text = text;
    row.operation = operation.GetIndex();
    row.block = BlockOf(move);
    row.completion = completion;
    row.operationRow = operationRow;
    m_model.Add(row);
}

void qvVeskViewReport::AddGougeRows(const qvVeskanGougeReport& report)
{
    DropGougeEntries();
    const qvVeskanFacade* core = qvVeskanFacade::GetFacade();
    if (core == nullptr)
        return;
    // Blocks count all loaded moves, so one walk finds every entry's move.
    std::map<unsigned, std::pair<opCollection::qvVeskanOperationIterator,
                                 opCollection::qvVeskanComplexMoveIterator>>
        moves;
    for (opCollection::qvVeskanOperationIterator operation = core->GetOperationsBegin();
         operation != core->GetOperationsEnd(); ++operation)
        for (opCollection::qvVeskanComplexMoveIterator move = operation.GetMovesBegin();
             move != operation.GetMovesEnd(); ++move)
            moves.emplace(move.GetNciNr(), std::make_pair(operation, move));
    for (const qvVeskanGougeReport::Entry& entry : report.GetEntries())
    {
        const auto found = moves.find(entry.block);
        if (found == moves.end())
            continue;
        const opCollection::qvVeskanComplexMoveIterator& move = found->second.second;
        move.SetAdditionalInfo(move.GetAdditionalInfo() |
                               opCollection::qvVeskanComplexMove::kGougeBit);
        m_gougeMoves.push_back(move);
        AddRow(qvVeskReportModel::kGougeType,
               qvVeskReportModel::GougeText(entry.gouge, entry.x, entry.y, entry.z, entry.block,
                                            move.GetCommentWithoutSeparators(kCommentSeparator)),
               found->second.first, move, 0.0);
    }
    Refresh();
}

std::string qvVeskViewReport::AddCollisionRow(const qvVeskanCollisionInformation& collision,
                                              opCollection::qvVeskanOperationIterator operation,
                                              opCollection::qvVeskanComplexMoveIterator move,
                                              double completion)
{
    if (m_guiController != nullptr && m_guiController->IsVeskanCoreInManualMode())
        return "";
    const std::string text = qvVeskReportModel::CollisionText(collision);
    m_collisions.push_back(collision);
    AddRow(qvVeskReportModel::kCollisionType, text, operation, move, completion);
    return text;
}

std::string qvVeskViewReport::AddOutOfRangeRow(const std::string& axis, int kind,
                                               opCollection::qvVeskanOperationIterator operation,
                                               opCollection::qvVeskanComplexMoveIterator move,
                                               double completion)
{
    const std::string text = qvVeskReportModel::OutOfRangeText(axis, kind);
    const int offset = kind < 0 || kind > 2 ? 2 : kind;
    AddRow(qvVeskReportModel::kOutOfRangeType + offset, text, operation, move, completion);
    return text;
}

std::string
qvVeskViewReport::AddVerificationFailureRows(opCollection::qvVeskanOperationIterator operation,
                                             opCollection::qvVeskanComplexMoveIterator move,
                                             const std::string& first, const std::string& second,
                                             double completion, unsigned kinds)
{
    std::string texts;
    for (unsigned bit = 0; bit < 4; ++bit)
    {
        if ((kinds & (1u << bit)) == 0)
            continue;
        const std::string text = qvVeskReportModel::VerificationText(bit, first, second);
        AddRow(qvVeskReportModel::kVerificationType + static_cast<int>(bit), text, operation, move,
               completion);
        texts += text + "\n";
    }
    return texts;
}

void qvVeskViewReport::RefreshOperationRows(bool remove)
{
    if (remove)
    {
        m_model.RemoveOperationRows();
        Refresh();
        return;
    }
    m_model.RemoveType(qvVeskReportModel::kGougeType);
    const qvVeskanFacade* core = qvVeskanFacade::GetFacade();
    if (core != nullptr)
    {
        const std::string text = qvVeskReportModel::NoCollisionsText();
        for (opCollection::qvVeskanOperationIterator operation = core->GetOperationsBegin();
             operation != core->GetOperationsEnd(); ++operation)
            AddRow(qvVeskReportModel::kGougeType, text, operation, operation.GetMovesBegin(), 0.0,
                   true);
    }
    Refresh();
    Update();
}

void qvVeskViewReport::FollowCurrentOperation()
{
    const qvVeskanFacade* core = qvVeskanFacade::GetFacade();
    if (core == nullptr)
        return;
    const opCollection::qvVeskanOperationIterator operation = core->GetCurrentOperation();
    const long current =
        operation == core->GetOperationsEnd() ? -1 : static_cast<long>(operation.GetIndex());
    if (current == m_followedOperation)
        return;
    m_followedOperation = current;
    ++m_layoutCount;
    Layout();
}
