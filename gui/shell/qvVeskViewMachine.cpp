/*
 * Stacks a machine tree above a property view in a two-row splitter and shows the lower row only
 * during machine editing. Controller changes, edit mode, invalidated definitions and node
 * selection arrive as calls and are passed to the two panes. The pane pointers become null when
 * the window is destroyed, and the handlers test them for that reason.
 */
#include "gui/shell/qvVeskViewMachine.h"

#include "gui/core/qvVeskGuiController.h"
#include "gui/shell/qvVeskMachineTree.h"
#include "gui/shell/qvVeskSplitter.h"
#include "gui/shell/qvVeskViewMachineProps.h"
#include "gui/shell/qvVeskViewMachineTree.h"

qvVeskViewMachine::qvVeskViewMachine(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(250, 250), wxCLIP_CHILDREN)
{
    m_splitter = new qvVeskSplitter;
    m_splitter->CreateStatic(this, 2, 1);
    // Taken before the splitter is laid out; both panes start with this width.
    const int width = GetClientSize().x;
    m_treeView = new qvVeskViewMachineTree(m_splitter);
    m_treeView->SetId(qvVeskSplitter::GetPaneWindowId(0, 0));
    m_propertyView = new qvVeskViewMachineProps(m_splitter);
    m_propertyView->SetId(qvVeskSplitter::GetPaneWindowId(1, 0));
    for (int row = 0; row < 2; ++row)
        m_splitter->SetRowInfo(row, kInitialRowHeight);
    m_treeView->SetSize(width, kInitialRowHeight);
    m_propertyView->SetSize(width, kInitialRowHeight);
    m_splitter->SetSize(GetClientSize());
    // The panel starts outside edit mode, with the tree alone; OnMachineEditChanged() brings the
    // second row back.
    m_splitter->HideRow(1);
    // Bound last, so OnSize() cannot run while the panes are still being made.
    Bind(wxEVT_SIZE, &qvVeskViewMachine::OnSize, this);
    Bind(wxEVT_DESTROY, &qvVeskViewMachine::OnDestroy, this);
}

qvVeskViewMachine::~qvVeskViewMachine() = default;

void qvVeskViewMachine::SetGuiController(qvVeskGuiController* controller)
{
    // The base keeps the controller for this panel; the panes have to be given it separately.
    qvVeskGuiControl::SetGuiController(controller);
    if (m_treeView != nullptr)
        m_treeView->SetGuiController(controller);
    if (m_propertyView != nullptr)
        m_propertyView->SetGuiController(controller);
}

void qvVeskViewMachine::OnMachineEditChanged(bool entering)
{
    qvVeskGuiController* controller = GetGuiController();
    // On entering, a node already selected in the tree is announced to the controller first,
    // before the property view refreshes and its row appears.
    if (entering && controller != nullptr && m_treeView != nullptr &&
        m_treeView->GetSelectedNode() != nullptr)
        controller->SelectMachineNode(m_treeView->GetSelectedNode());
    if (m_propertyView != nullptr)
        m_propertyView->RefreshNode();
    if (entering)
    {
        m_splitter->ShowRow();
        // Only the first entry sets the split: with a client height of 600 the tree gets 400.
        // Later entries leave the row height alone.
        if (m_firstEdit)
        {
            m_firstEdit = false;
            m_splitter->SetRowInfo(0, GetClientSize().y * 2 / 3);
        }
        m_splitter->RecalcLayout();
    }
    else
        m_splitter->HideRow(1);
    if (m_treeView != nullptr)
        m_treeView->EnsureSelectionVisible();
}

void qvVeskViewMachine::OnMachineDefinitionInvalidated()
{
    // The property view lets go of its node before the tree is rebuilt, so it does not go on
    // showing one from the invalidated definition.
    if (m_propertyView != nullptr)
        m_propertyView->ClearNode();
    if (m_treeView != nullptr)
        m_treeView->GetTree()->BuildTree();
}

void qvVeskViewMachine::OnSize(wxSizeEvent& event)
{
    event.Skip();
    if (m_propertyView != nullptr)
        m_splitter->SetSize(GetClientSize());
}

void qvVeskViewMachine::OnDestroy(wxWindowDestroyEvent& event)
{
    event.Skip();
    // Destroy events of child windows propagate up to this handler too; only the panel's own may
    // clear the pointers.
    if (event.GetEventObject() == this)
    {
        m_treeView = nullptr;
        m_propertyView = nullptr;
    }
}

void qvVeskViewMachine::ShowMachineNode(qvVeskanMDefNode* node)
{
    if (m_propertyView != nullptr)
        m_propertyView->ShowNode(node);
}

void qvVeskViewMachine::BuildMachineTree()
{
    if (m_treeView != nullptr && m_treeView->GetTree() != nullptr)
        m_treeView->GetTree()->BuildTree();
}

void qvVeskViewMachine::RebuildAdapterChildren()
{
    if (m_treeView != nullptr && m_treeView->GetTree() != nullptr)
        m_treeView->GetTree()->RebuildAdapterChildren();
}
