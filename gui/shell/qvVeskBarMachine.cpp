/*
 * Fills a panel with the machine tree view through a vertical sizer, and hands the controller to
 * the view after keeping it for the bar itself.
 */
#include "gui/shell/qvVeskBarMachine.h"

#include "gui/shell/qvVeskViewMachineTree.h"

#include <wx/sizer.h>

qvVeskBarMachine::qvVeskBarMachine(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(250, 300))
{
    m_treeView = new qvVeskViewMachineTree(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_treeView, 1, wxEXPAND);
    SetSizer(sizer);
}

void qvVeskBarMachine::SetGuiController(qvVeskGuiController* controller)
{
    qvVeskGuiControl::SetGuiController(controller);
    m_treeView->SetGuiController(controller);
}
