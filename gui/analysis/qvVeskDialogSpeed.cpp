/*
 * Shows a slider with five captions and passes its movements on to the GUI controller while the
 * dialog is still open. The constructor builds the controls with built-in English labels;
 * OnInitDialog, which DoModal runs before showing, sets the range, the position and the interface
 * texts.
 */
#include "gui/analysis/qvVeskDialogSpeed.h"

#include "gui/core/qvVeskGuiController.h"
#include "gui/shell/qvVeskCommandImages.h"
#include "gui/shell/qvVeskSliderSpeed.h"

#include <wx/button.h>
#include <wx/stattext.h>

namespace
{

const int kMinimumLevel = 1;
const int kMaximumLevel = 23;
const char* const kTemplateLabels[] = {"Very Slow", "Slow", "Normal", "Fast", "Very Fast"};

} // namespace

qvVeskDialogSpeed::qvVeskDialogSpeed(wxWindow* parent)
    : qvVeskModalDialog(parent, "Simulation Speed")
{
    SetClientSize(wxSize(360, 110));
    m_slider = new qvVeskSliderSpeed(this, kIdSlider, wxPoint(10, 10), wxSize(340, 36),
                                     qvVeskSliderSpeed::TBS_TOP);
    // Label i has the identifier kIdFirstLabel + i, which OnInitDialog counts on when it pairs
    // identifiers with texts 115 to 119.
    for (int i = 0; i < kLabelCount; ++i)
        new wxStaticText(this, kIdFirstLabel + i, kTemplateLabels[i], wxPoint(10 + i * 70, 50));
    new wxButton(this, wxID_OK, "OK", wxPoint(140, 76));
    // One handler serves the whole run of scroll codes, so these must stay consecutive.
    for (int code = qvVeskSliderSpeed::TB_LINEUP; code <= qvVeskSliderSpeed::TB_ENDTRACK; ++code)
        Bind(wxEventTypeTag<wxScrollEvent>(qvVeskSliderSpeed::GetEventType(code)),
             &qvVeskDialogSpeed::OnSliderScroll, this);
}

qvVeskDialogSpeed::~qvVeskDialogSpeed() = default;

void qvVeskDialogSpeed::OnInitDialog()
{
    m_slider->SetRange(kMinimumLevel, kMaximumLevel);
    m_slider->SetPageSize(1);
    m_slider->SetTicFreq(1);
    const int speed = m_guiController != nullptr ? m_guiController->GetSimulationSpeed() : 0;
    // Speed 0, also used without a controller, lands on level 12, the middle of 1 to 23.
    m_slider->SetPos(speed + kLevelOffset);
    qvVeskDialogText texts[kLabelCount];
    for (int i = 0; i < kLabelCount; ++i)
        texts[i] = {kIdFirstLabel + i, kFirstLabelText + i};
    SetDialogTexts(*this, texts, sizeof texts);
}

void qvVeskDialogSpeed::OnSliderScroll(wxScrollEvent& event)
{
    if (event.GetEventObject() != m_slider)
    {
        event.Skip();
        return;
    }
    if (m_guiController != nullptr)
        m_guiController->SetSimulationSpeed(static_cast<short>(m_slider->GetPos()));
}
