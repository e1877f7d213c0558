#include "gui/shell/qvVeskBarSimulation.h"

#include <wx/odcombo.h>

#include "outside/veskan/core/qvVeskanFacade.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>

qvVeskBarSimulation::qvVeskBarSimulation(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(250, 60))
{
    m_stopAtOperation = new wxCheckBox(this, wxID_ANY, "Stop at operation");
    m_operations = new wxOwnerDrawnComboBox(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                            wxDefaultSize, 0, nullptr, wxCB_READONLY);
    wxBoxSizer* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_stopAtOperation, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    sizer->Add(m_operations, 1, wxEXPAND | wxALL, 2);
    SetSizer(sizer);
    m_stopAtOperation->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { EnableByCheckBoxes(); });
    EnableByCheckBoxes();
}

qvVeskBarSimulation::~qvVeskBarSimulation() = default;

void qvVeskBarSimulation::Initialize()
{
    m_operations->Clear();
    const qvVeskanFacade* core = qvVeskanFacade::GetFacade();
    if (core != nullptr)
    {
        wxArrayString names;
        int selection = wxNOT_FOUND;
        const opCollection::qvVeskanOperationIterator current = core->GetCurrentOperation();
        for (opCollection::qvVeskanOperationIterator operation = core->GetOperationsBegin();
             operation != core->GetOperationsEnd(); ++operation)
        {
            if (operation == current)
                selection = static_cast<int>(names.size());
            names.Add(wxString::Format("%ld %s", operation.GetOperationNumber(),
                                       wxString::FromUTF8(operation.GetComment())));
        }
        m_operations->Set(names);
        if (selection != wxNOT_FOUND)
            m_operations->SetSelection(selection);
    }
    EnableByCheckBoxes();
}

void qvVeskBarSimulation::EnableByCheckBoxes()
{
    m_operations->Enable(m_stopAtOperation->IsChecked() && m_operations->GetCount() > 0);
}
