#include "gui/shell/qvVeskBarSimulation.h"

#include "outside/veskan/core/qvVeskanFacade.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>

qvVeskBarSimulation::qvVeskBarSimulation(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(250, 60))
{
    m_stopAtOperation = new wxCheckBox(this, wxID_ANY, "Stop at operation");
    m_operations = new wxChoice(this, wxID_ANY);
    wxBoxSizer* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_stopAtOperation, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    sizer->Add(m_operations, 1, wxEXPAND | wxALL, 2);
    SetSizer(sizer);
    m_stopAtOperation->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { EnableByCheckBoxes(); });
    EnableByCheckBoxes();
}

qvVeskBarSimulation::~qvVeskBarSimulation() = default;

void qvVeskBarSimulation::RefreshStopConditions()
{
    m_operations->Clear();
    const qvVeskanFacade* core = qvVeskanFacade::GetFacade();
    if (core != nullptr)
    {
        const opCollection::qvVeskanOperationIterator current = core->GetCurrentOperation();
        for (opCollection::qvVeskanOperationIterator operation = core->GetOperationsBegin();
             operation != core->GetOperationsEnd(); ++operation)
        {
            const int item =
                m_operations->Append(wxString::Format("%ld %s", operation.GetOperationNumber(),
                                                      wxString::FromUTF8(operation.GetComment())));
            if (operation == current)
                m_operations->SetSelection(item);
        }
    }
    EnableByCheckBoxes();
}

void qvVeskBarSimulation::EnableByCheckBoxes()
{
    m_operations->Enable(m_stopAtOperation->IsChecked() && m_operations->GetCount() > 0);
}
