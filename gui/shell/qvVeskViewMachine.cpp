#include "gui/shell/qvVeskViewMachine.h"

#include "gui/shell/qvVeskSplitter.h"
#include "gui/shell/qvVeskViewMachineProps.h"

qvVeskViewMachine::qvVeskViewMachine(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(250, 250), wxCLIP_CHILDREN)
{
    m_splitter = new qvVeskSplitter;
    m_splitter->CreateStatic(this, 2, 1);
    const int width = GetClientSize().x;
    m_treeView = new wxPanel(m_splitter, qvVeskSplitter::GetPaneWindowId(0, 0));
    m_propertyView = new qvVeskViewMachineProps(m_splitter);
    m_propertyView->SetId(qvVeskSplitter::GetPaneWindowId(1, 0));
    for (int row = 0; row < 2; ++row)
        m_splitter->SetRowInfo(row, kInitialRowHeight);
    m_treeView->SetSize(width, kInitialRowHeight);
    m_propertyView->SetSize(width, kInitialRowHeight);
    m_splitter->SetSize(GetClientSize());
    m_splitter->HideRow(1);
    Bind(wxEVT_SIZE, &qvVeskViewMachine::OnSize, this);
    Bind(wxEVT_DESTROY, &qvVeskViewMachine::OnDestroy, this);
}

qvVeskViewMachine::~qvVeskViewMachine() = default;

void qvVeskViewMachine::SetGuiController(qvVeskGuiController* controller)
{
    qvVeskGuiControl::SetGuiController(controller);
    if (m_propertyView != nullptr)
        m_propertyView->SetGuiController(controller);
}

void qvVeskViewMachine::OnMachineEditChanged(bool entering)
{
    if (m_propertyView != nullptr)
        m_propertyView->RefreshNode();
    if (entering)
    {
        m_splitter->ShowRow();
        if (m_firstEdit)
        {
            m_firstEdit = false;
            m_splitter->SetRowInfo(0, GetClientSize().y * 2 / 3);
        }
        m_splitter->RecalcLayout();
    }
    else
        m_splitter->HideRow(1);
}

void qvVeskViewMachine::OnMachineDefinitionInvalidated()
{
    if (m_propertyView != nullptr)
        m_propertyView->ClearNode();
}

void qvVeskViewMachine::PropagateOwnerNames() {}

void qvVeskViewMachine::RefreshTreeLabels() {}

void qvVeskViewMachine::OnSize(wxSizeEvent& event)
{
    event.Skip();
    if (m_propertyView != nullptr)
        m_splitter->SetSize(GetClientSize());
}

void qvVeskViewMachine::OnDestroy(wxWindowDestroyEvent& event)
{
    event.Skip();
    if (event.GetEventObject() == this)
    {
        m_treeView = nullptr;
        m_propertyView = nullptr;
    }
}
