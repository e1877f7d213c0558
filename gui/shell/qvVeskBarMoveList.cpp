/*
 * Stacks the operation list above the move list in a two-row splitter and forwards the
 * controller's calls to one list or the other. The constructor makes the splitter, then its two
 * views, and takes from them the list pointers that later calls use without a null check. Row
 * heights are set first and RecalcLayout follows, both at the start and on each size change. The
 * height of row 0 is carried from one run to the next through the registry.
 */
#include "gui/shell/qvVeskBarMoveList.h"

#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiFlags.h"
#include "gui/shell/qvVeskDialogMoveList.h"
#include "gui/shell/qvVeskMoveList.h"
#include "gui/shell/qvVeskOperationList.h"
#include "gui/shell/qvVeskSplitter.h"
#include "platform/kit/qvKitCommands.h"

namespace
{

const int kCollapsedType = 2;

bool IsMoveListOff()
{
    return qvVeskGuiFlags::GetMoveListType() == kCollapsedType;
}

} // namespace

qvVeskBarMoveList::qvVeskBarMoveList(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(300, 400))
{
    const bool off = IsMoveListOff();
    m_splitter = new qvVeskSplitter(off);
    // wx takes no id that large: the kit maps it.
    m_splitter->CreateStatic(this, 2, 1, platform::kit::GetWxCommandId(kSplitterId));
    m_operationView =
        new qvVeskViewOperationList(m_splitter, qvVeskSplitter::GetPaneWindowId(0, 0));
    m_moveListView = new qvVeskViewMoveList(m_splitter, qvVeskSplitter::GetPaneWindowId(1, 0));
    m_operationView->SetSize(wxSize(kInitialRowHeight, kInitialRowHeight));
    m_moveListView->SetSize(off ? wxSize(0, 0) : wxSize(kInitialRowHeight, kInitialRowHeight));
    m_splitter->SetRowInfo(0, kInitialRowHeight);
    m_splitter->SetRowInfo(1, off ? 0 : kInitialRowHeight);
    m_splitter->SetSize(GetClientSize());
    m_operationList = m_operationView->GetOperationList();
    m_moveList = m_moveListView->GetMoveListDialog();
    if (off)
        CollapseWhenOff();
    else
        m_splitter->SetRowInfo(
            0, qvVeskGuiController::ReadRegistry(kScrollPosValue, m_splitter->GetRowHeight(0)));
    m_splitter->RecalcLayout();
    Bind(wxEVT_SIZE, &qvVeskBarMoveList::OnSize, this);
}

qvVeskBarMoveList::~qvVeskBarMoveList()
{
    // When the move list is off, row 0 has the collapsed height of 5000. Writing that would
    // replace the height the user left for the time the list shows again.
    if (!IsMoveListOff() && m_guiController != nullptr)
        m_guiController->WriteRegistry(kScrollPosValue, m_splitter->GetRowHeight(0));
}

void qvVeskBarMoveList::SetGuiController(qvVeskGuiController* controller)
{
    qvVeskGuiControl::SetGuiController(controller);
    m_operationList->SetGuiController(controller);
    m_moveList->SetGuiController(controller);
}

void qvVeskBarMoveList::OnSize(wxSizeEvent& event)
{
    event.Skip();
    m_splitter->SetSize(GetClientSize());
    // The type is asked again here, and the rows collapse before RecalcLayout, so that the new
    // size gives no room to row 1.
    if (IsMoveListOff())
        CollapseWhenOff();
    m_splitter->RecalcLayout();
}

void qvVeskBarMoveList::CollapseWhenOff()
{
    m_splitter->SetRowInfo(0, kCollapsedRowHeight);
    m_splitter->SetRowInfo(1, 0);
}

void qvVeskBarMoveList::SetSliderPosition(int position)
{
    m_moveList->SetSliderPosition(position);
}

void qvVeskBarMoveList::SetMaximum(int maximum)
{
    m_moveList->SetMaximum(maximum);
}

void qvVeskBarMoveList::UpdateContent()
{
    m_moveList->UpdateContent();
}

void qvVeskBarMoveList::RefreshRows()
{
    m_moveList->RefreshRows();
}

void qvVeskBarMoveList::SetHeldOperation(const opCollection::qvVeskanOperationIterator& operation)
{
    m_moveList->SetHeldOperation(operation);
}

void qvVeskBarMoveList::ClearHeldOperation()
{
    m_moveList->ClearHeldOperation();
}

void qvVeskBarMoveList::ClearMoves()
{
    // Empties the list inside the dialog, not the dialog itself.
    m_moveList->GetMoveList()->Clear();
}

void qvVeskBarMoveList::FillOperations()
{
    m_operationList->FillOperations();
}

void qvVeskBarMoveList::ShowCurrentOperation()
{
    m_operationList->ShowCurrentOperation();
}
