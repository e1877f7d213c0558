#pragma once

#include "gui/core/qvIVeskGuiWindows.h"
#include "gui/core/qvVeskGuiControl.h"

#include <wx/panel.h>

class qvVeskSplitter;
class qvVeskViewMachineProps;
class qvVeskViewMachineTree;

// The machine definition bar: the machine tree on top and, while the machine
// is edited, the properties of its selected node below.
class qvVeskViewMachine : public wxPanel, public qvVeskGuiControl, public qvIVeskMachineBar
{
public:
    static constexpr int kInitialRowHeight = 50;

    explicit qvVeskViewMachine(wxWindow* parent);
    ~qvVeskViewMachine() override;

    void SetGuiController(qvVeskGuiController* controller) override;

    // Entering shows the properties' row (the first time over a third of the
    // bar), leaving hides it.
    void OnMachineEditChanged(bool entering) override;
    // The core's machine definition went: the properties drop their node and
    // the tree is built again.
    void OnMachineDefinitionInvalidated() override;
    // The node's properties; the tree built again, or its adapters' children.
    void ShowMachineNode(qvVeskanMDefNode* node) override;
    void BuildMachineTree() override;
    void RebuildAdapterChildren() override;

    qvVeskViewMachineTree* GetTreeView() const { return m_treeView; }
    qvVeskViewMachineProps* GetPropertyView() const { return m_propertyView; }
    qvVeskSplitter* GetSplitter() const { return m_splitter; }

private:
    void OnSize(wxSizeEvent& event);
    void OnDestroy(wxWindowDestroyEvent& event);

    qvVeskViewMachineTree* m_treeView = nullptr;
    qvVeskViewMachineProps* m_propertyView = nullptr;
    qvVeskSplitter* m_splitter = nullptr;
    bool m_firstEdit = true;
};
