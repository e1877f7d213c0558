#include "gui/shell/qvVeskBarAxisSliders.h"

#include <algorithm>
#include <cstdio>

#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiState.h"
#include "platform/kit/qvBcgSlider.h"

#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace
{

const int kDefaultPrecision = 3;

} // namespace

qvVeskBarAxisSliders::qvVeskBarAxisSliders(wxWindow* parent)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(250, 200), wxVSCROLL)
{
    m_panel = new wxPanel(this);
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_panel, 1, wxEXPAND);
    SetSizer(sizer);
    SetScrollRate(0, 10);
    m_panel->Hide();
}

qvVeskBarAxisSliders::~qvVeskBarAxisSliders() = default;

bool qvVeskBarAxisSliders::Enable(bool enable)
{
    return wxScrolledWindow::Enable(enable);
}

int qvVeskBarAxisSliders::Precision() const
{
    return m_guiController != nullptr ? m_guiController->GetPrecision() : kDefaultPrecision;
}

void qvVeskBarAxisSliders::RefreshSliders(qvVeskGuiState& state, bool rebuild, bool)
{
    if (rebuild)
    {
        Rebuild(state);
        return;
    }
    for (Row& row : m_rows)
        for (auto axis = state.GetAxesBegin(); axis != state.GetAxesEnd(); ++axis)
            if (axis->name == row.name)
                SetRowValue(row, axis->value);
}

void qvVeskBarAxisSliders::Rebuild(const qvVeskGuiState& state)
{
    m_panel->DestroyChildren();
    m_rows.clear();
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    // Linear axes (type 0) first, then the others.
    for (int type = 0; type < 2; ++type)
    {
        wxFlexGridSizer* grid = nullptr;
        for (auto axis = state.GetAxesBegin(); axis != state.GetAxesEnd(); ++axis)
        {
            if (!axis->visible || (axis->type != 0) != (type != 0))
                continue;
            if (grid == nullptr)
            {
                grid = new wxFlexGridSizer(3, 2, 4);
                grid->AddGrowableCol(1);
            }
            Row row;
            row.name = axis->name;
            row.type = axis->type;
            row.minimum = axis->minimum;
            row.maximum = axis->maximum;
            grid->Add(new wxStaticText(m_panel, wxID_ANY, wxString::FromUTF8(axis->name)), 0,
                      wxALIGN_CENTER_VERTICAL);
            row.slider =
                new platform::kit::qvBcgSlider(m_panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                               platform::kit::qvBcgSlider::TBS_NOTICKS);
            row.slider->SetRange(0, kSliderSteps);
            grid->Add(row.slider, 1, wxEXPAND);
            row.value = new wxStaticText(m_panel, wxID_ANY, "");
            grid->Add(row.value, 0, wxALIGN_CENTER_VERTICAL);
            SetRowValue(row, axis->value);
            m_rows.push_back(row);
        }
        if (grid != nullptr)
            sizer->Add(grid, 0, wxEXPAND | wxALL, 4);
    }
    m_panel->SetSizer(sizer);
    m_panel->Show(!m_rows.empty());
    Layout();
    FitInside();
}

void qvVeskBarAxisSliders::SetRowValue(Row& row, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", Precision(), value);
    row.value->SetLabel(text);
    const double span = row.maximum - row.minimum;
    const double fraction = span > 0.0 ? (value - row.minimum) / span : 0.0;
    row.slider->SetPos(static_cast<int>(std::clamp(fraction, 0.0, 1.0) * kSliderSteps + 0.5));
}

std::string qvVeskBarAxisSliders::GetValueText(size_t row) const
{
    return row < m_rows.size() ? m_rows[row].value->GetLabel().utf8_string() : "";
}

int qvVeskBarAxisSliders::GetSliderPosition(size_t row) const
{
    return row < m_rows.size() ? m_rows[row].slider->GetPos() : 0;
}

bool qvVeskBarAxisSliders::IsPanelShown() const
{
    return m_panel->IsShown();
}
