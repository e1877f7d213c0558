#include "gui/shell/qvVeskOperationList.h"

#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiState.h"
#include "outside/veskan/core/qvVeskanFacade.h"

qvVeskOperationList::qvVeskOperationList(wxWindow* parent)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxSize(300, 120),
                 wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_VIRTUAL)
{
    AppendColumn("Nr", wxLIST_FORMAT_RIGHT, 50);
    AppendColumn("Comment", wxLIST_FORMAT_LEFT, 160);
    AppendColumn("Moves", wxLIST_FORMAT_RIGHT, 60);
}

void qvVeskOperationList::Refill()
{
    m_rows.clear();
    m_marked = -1;
    if (const qvVeskanFacade* core = qvVeskanFacade::GetFacade())
    {
        for (opCollection::qvVeskanOperationIterator operation = core->GetOperationsBegin();
             operation != core->GetOperationsEnd(); ++operation)
            m_rows.push_back({operation.GetOperationNumber(), operation.GetComment(),
                              operation.GetNumberOfMoves()});
    }
    // A virtual list keeps its selection by index; the rows are new.
    SetItemState(-1, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    SetItemCount(static_cast<long>(m_rows.size()));
    Refresh();
}

wxString qvVeskOperationList::OnGetItemText(long item, long column) const
{
    if (item < 0 || static_cast<size_t>(item) >= m_rows.size())
        return wxString();
    const Row& row = m_rows[static_cast<size_t>(item)];
    switch (column)
    {
    case 0:
        return wxString::Format("%ld", row.number);
    case 1:
        return wxString::FromUTF8(row.comment);
    case 2:
        return wxString::Format("%u", row.moves);
    default:
        return wxString();
    }
}

void qvVeskOperationList::ShowCurrentOperation(qvVeskGuiState&)
{
    const qvVeskanFacade* core = qvVeskanFacade::GetFacade();
    if (core == nullptr || core->GetOperations().IsEmpty() || core->IsMoveListEmpty())
        return;
    const opCollection::qvVeskanOperationIterator operation = core->GetCurrentOperation();
    if (operation == core->GetOperationsEnd())
        return;
    const long row = static_cast<long>(operation.GetIndex());
    if (row == m_marked || row >= GetItemCount())
        return;
    if (m_marked >= 0 && m_marked < GetItemCount())
        SetItemState(m_marked, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                 wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    EnsureVisible(row);
    m_marked = row;
    Refresh();
}

std::string qvVeskOperationList::GetCell(int row, int column) const
{
    return GetItemText(row, column).utf8_string();
}
