#include "gui/analysis/qvVeskViewStats.h"

#include <cstdio>

#include "foundation/misc/qvException.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiState.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "platform/kit/qvKitText.h"

#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>
#include <wx/sizer.h>

namespace
{

const char* const kGroupMove = "Move";
const char* const kGroupOperation = "Operation";
const char* const kGroupTotals = "Totals";
const char* const kGroupTool = "Tool";
const char* const kGroupAxes = "Axes";
const int kDefaultPrecision = 3;

wxString PropertyName(const std::string& group, const std::string& label)
{
    return wxString::FromUTF8(group + "." + label);
}

// Interface texts come in the ANSI code page.
using platform::kit::FromAnsi;

std::string Fixed(double value, int precision)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", precision, value);
    return buffer;
}

} // namespace

qvVeskViewStats::qvVeskViewStats(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(250, 300))
{
    m_grid = new wxPropertyGrid(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxPG_DEFAULT_STYLE | wxPG_SPLITTER_AUTO_CENTER);
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_grid, 1, wxEXPAND);
    SetSizer(sizer);
    RebuildGroups();
}

qvVeskViewStats::~qvVeskViewStats() = default;

void qvVeskViewStats::AddProperty(const std::string& group, const std::string& label)
{
    wxPGProperty* property = m_grid->Append(
        new wxStringProperty(wxString::FromUTF8(label), PropertyName(group, label), ""));
    m_grid->SetPropertyReadOnly(property);
}

void qvVeskViewStats::RebuildGroups()
{
    m_grid->Clear();
    m_grid->Append(new wxPropertyCategory(kGroupMove, kGroupMove));
    for (const char* label : {"Block", "Feed rate", "Rapid", "Time"})
        AddProperty(kGroupMove, label);
    m_grid->Append(new wxPropertyCategory(kGroupOperation, kGroupOperation));
    for (const char* label : {"Number", "Comment", "Moves"})
        AddProperty(kGroupOperation, label);
    m_grid->Append(new wxPropertyCategory(kGroupTotals, kGroupTotals));
    for (const char* label : {"Operations", "Moves"})
        AddProperty(kGroupTotals, label);
    m_grid->Append(new wxPropertyCategory(kGroupTool, kGroupTool));
    AddProperty(kGroupTool, "Tool");
    m_grid->Append(new wxPropertyCategory(kGroupAxes, kGroupAxes));
    if (m_guiController != nullptr)
    {
        const qvVeskGuiState& state = m_guiController->GetUIUpdateData();
        for (auto axis = state.GetAxesBegin(); axis != state.GetAxesEnd(); ++axis)
            if (axis->visible && !m_grid->GetPropertyByName(PropertyName(kGroupAxes, axis->name)))
                AddProperty(kGroupAxes, axis->name);
    }
}

void qvVeskViewStats::SetValue(const std::string& group, const std::string& label,
                               const std::string& value)
{
    wxPGProperty* property = m_grid->GetPropertyByName(PropertyName(group, label));
    if (property != nullptr)
        property->SetValueFromString(FromAnsi(value));
}

std::string qvVeskViewStats::GetValue(const std::string& group, const std::string& label) const
{
    wxPGProperty* property = m_grid->GetPropertyByName(PropertyName(group, label));
    if (property == nullptr)
        return "";
    const wxString value = property->GetValueAsString();
    return platform::kit::ToAnsi(value);
}

std::vector<std::string> qvVeskViewStats::GetGroupNames() const
{
    std::vector<std::string> names;
    for (wxPropertyGridIterator it = m_grid->GetIterator(wxPG_ITERATE_CATEGORIES); !it.AtEnd();
         ++it)
        names.push_back((*it)->GetLabel().utf8_string());
    return names;
}

void qvVeskViewStats::RefreshValues()
{
    Update(true);
}

void qvVeskViewStats::Update(bool repaint)
{
    const qvVeskanFacade* core = qvVeskanFacade::GetFacade();
    if (core == nullptr)
        return;
    const int precision =
        m_guiController != nullptr ? m_guiController->GetPrecision() : kDefaultPrecision;
    const opCollection::qvVeskanOperationList& operations = core->GetOperations();
    SetValue(kGroupTotals, "Operations", std::to_string(operations.GetNumberOfOperations()));
    SetValue(kGroupTotals, "Moves", std::to_string(operations.GetNumberOfMoves()));
    const opCollection::qvVeskanOperationIterator operation = core->GetCurrentOperation();
    if (operation != core->GetOperationsEnd())
    {
        SetValue(kGroupOperation, "Number", std::to_string(operation.GetOperationNumber()));
        SetValue(kGroupOperation, "Comment", operation.GetComment());
        SetValue(kGroupOperation, "Moves", std::to_string(operation.GetNumberOfMoves()));
        SetValue(kGroupTool, "Tool", qvVeskGuiController::GetToolText(operation));
        double completion = 0.0;
        const opCollection::qvVeskanComplexMoveIterator move = core->GetCurrentMove(completion);
        if (move != operation.GetMovesEnd())
        {
            SetValue(kGroupMove, "Block", std::to_string(move.GetNciNr()));
            SetValue(kGroupMove, "Feed rate", Fixed(move.GetFeedRate(), precision));
            SetValue(kGroupMove, "Rapid", move.IsRapid() ? "1" : "0");
            SetValue(kGroupMove, "Time", Fixed(move.GetTime(), precision));
        }
    }
    if (m_guiController != nullptr)
    {
        const qvVeskGuiState& state = m_guiController->GetUIUpdateData();
        for (auto axis = state.GetAxesBegin(); axis != state.GetAxesEnd(); ++axis)
            if (axis->visible)
                SetValue(kGroupAxes, axis->name, Fixed(axis->value, precision));
    }
    if (repaint)
        m_grid->Refresh();
}

void qvVeskViewStats::Reset()
{
    for (wxPropertyGridIterator it = m_grid->GetIterator(wxPG_ITERATE_PROPERTIES); !it.AtEnd();
         ++it)
        (*it)->SetValueFromString("");
    m_grid->Refresh();
}
