#pragma once

#include "gui/core/qvVeskGuiControl.h"

#include <wx/panel.h>

class qvVeskViewMachineTree;

// The machine bar: the machine tree view filling it.
class qvVeskBarMachine : public wxPanel, public qvVeskGuiControl
{
public:
    explicit qvVeskBarMachine(wxWindow* parent);

    void SetGuiController(qvVeskGuiController* controller) override;
    qvVeskViewMachineTree* GetTreeView() const { return m_treeView; }

private:
    qvVeskViewMachineTree* m_treeView = nullptr;
};
