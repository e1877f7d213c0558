#include "gui/shell/qvVeskOperationList.h"

#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiState.h"
#include "outside/veskan/core/qvVeskanFacade.h"

#include <wx/wupdlock.h>

qvVeskOperationList::qvVeskOperationList(wxWindow* parent)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxSize(300, 120),
                 wxLC_REPORT | wxLC_SINGLE_SEL)
{
    AppendColumn("Nr", wxLIST_FORMAT_RIGHT, 50);
    AppendColumn("Comment", wxLIST_FORMAT_LEFT, 160);
    AppendColumn("Moves", wxLIST_FORMAT_RIGHT, 60);
}

void qvVeskOperationList::Refill()
{
    wxWindowUpdateLocker hold(this);
    DeleteAllItems();
    m_marked = -1;
    const qvVeskanFacade* core = qvVeskanFacade::GetFacade();
    if (core == nullptr)
        return;
    long item = 0;
    for (opCollection::qvVeskanOperationIterator operation = core->GetOperationsBegin();
         operation != core->GetOperationsEnd(); ++operation, ++item)
    {
        InsertItem(item, wxString::Format("%ld", operation.GetOperationNumber()));
        SetItem(item, 1, wxString::FromUTF8(operation.GetComment()));
        SetItem(item, 2, wxString::Format("%u", operation.GetNumberOfMoves()));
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
