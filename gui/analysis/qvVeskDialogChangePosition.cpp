/*
 * Asks for one whole number and keeps it for GetValue. OnInitDialog fills the edit from m_value
 * and replaces the texts set in the constructor; TransferDataFromWindow parses the edit, checks
 * the limits and only then stores the number, so after a refusal m_value is still the old one.
 */
#include "gui/analysis/qvVeskDialogChangePosition.h"

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "gui/core/qvVeskGuiResources.h"
#include "outside/veskan/model/qvVeskanUtils.h"
#include "platform/kit/qvKitText.h"

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{

// The framework's own refusal of a text that is not a whole number.

} // namespace

qvVeskDialogChangePosition::qvVeskDialogChangePosition(int minimum, int maximum, int value,
                                                       const std::string& caption,
                                                       const std::string& label, wxWindow* parent)
    : qvVeskModalDialog(parent, "Change slider position"), m_value(value), m_minimum(minimum),
      m_maximum(maximum), m_caption(caption), m_label(label)
{
    SetClientSize(wxSize(260, 90));
    m_labelText = new wxStaticText(this, kIdLabel, "Enter a value", wxPoint(10, 14));
    m_edit = new wxTextCtrl(this, kIdEdit, "", wxPoint(110, 10), wxSize(140, 26));
    new wxButton(this, wxID_OK, "OK", wxPoint(70, 52));
    new wxButton(this, wxID_CANCEL, "Cancel", wxPoint(160, 52));
}

qvVeskDialogChangePosition::~qvVeskDialogChangePosition() = default;

void qvVeskDialogChangePosition::OnInitDialog()
{
    // Fills the edit before it takes the focus.
    TransferDataToWindow();
    m_edit->SetFocus();
    SetTitle(platform::kit::FromAnsi(m_caption));
    m_labelText->SetLabel(platform::kit::FromAnsi(m_label));
}

bool qvVeskDialogChangePosition::TransferDataToWindow()
{
    m_edit->ChangeValue(wxString::FromUTF8(misc::from_value(m_value)));
    return true;
}

bool qvVeskDialogChangePosition::TransferDataFromWindow()
{
    int value = 0;
    try
    {
        // A text that cannot be converted throws, which leads to the first of the two refusals.
        misc::to_value(m_edit->GetValue().utf8_string(), value);
    }
    catch (const misc::qvException&)
    {
        qvVeskanUtils::MessageBoxA(GetResourceText(qvVeskGuiMessages::kEnterInteger));
        m_edit->SetFocus();
        return false;
    }
    // Both limits belong to the range: with 0 and 100, 100 is taken and 101 refused.
    if (value < m_minimum || value > m_maximum)
    {
        qvVeskanUtils::MessageBoxA(GetResourceText(qvVeskGuiMessages::kOutsideSliderLimits));
        m_edit->SetFocus();
        return false;
    }
    // Reached only by a checked number; each false above leaves m_value alone.
    m_value = value;
    return true;
}
