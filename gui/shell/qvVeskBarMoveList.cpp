#include "gui/shell/qvVeskBarMoveList.h"

#include "gui/shell/qvVeskDialogMoveList.h"
#include "gui/shell/qvVeskOperationList.h"

qvVeskBarMoveList::qvVeskBarMoveList(wxWindow* parent)
    : wxSplitterWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(300, 400),
                       wxSP_LIVE_UPDATE | wxSP_3D)
{
    m_operationList = new qvVeskOperationList(this);
    m_moveList = new qvVeskDialogMoveList(this);
    SetMinimumPaneSize(40);
    SplitHorizontally(m_operationList, m_moveList, 130);
}

qvVeskBarMoveList::~qvVeskBarMoveList() = default;

void qvVeskBarMoveList::SetGuiController(qvVeskGuiController* controller)
{
    qvVeskGuiControl::SetGuiController(controller);
    m_operationList->SetGuiController(controller);
    m_moveList->SetGuiController(controller);
}
