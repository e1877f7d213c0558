/*
 * Edits the precision of the move list in a text field with a spin button beside it. The spin
 * writes only into the edit, and the edit reaches m_precision on OK, through
 * TransferDataFromWindow. Leaving the edit with a number out of range corrects m_precision at once
 * and shows the corrected number in both controls.
 */
#include "gui/analysis/qvVeskDialogMoveListSettings.h"

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "foundation/post/qvResourceDll.h"
#include "gui/core/qvVeskGuiResources.h"
#include "outside/veskan/model/qvVeskanUtils.h"
#include "platform/kit/qvKitText.h"

#include <wx/button.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{

const char* const kSection = "VeskMoveList";
const char* const kButtonSection = "MessageBox";
// The framework's own refusal of a text that is not a whole number.

wxString MoveListSettingsText(uint32_t id, const char* section)
{
    // Any failure to get the text becomes an empty string, which OnInitDialog takes as the sign to
    // leave the button's label as it is.
    try
    {
        return platform::kit::FromAnsi(GetResourceText(id, section));
    }
    catch (...)
    {
        return wxString();
    }
}

} // namespace

qvVeskDialogMoveListSettings::qvVeskDialogMoveListSettings(wxWindow* parent)
    : qvVeskModalDialog(parent, "Move list settings")
{
    SetClientSize(wxSize(320, 86));
    new wxStaticText(this, kIdLabel, "The number of significant digits ", wxPoint(10, 14));
    m_edit = new wxTextCtrl(this, kIdEdit, "", wxPoint(220, 10), wxSize(60, 26));
    m_spin = new wxSpinButton(this, kIdSpin, wxPoint(282, 10), wxSize(-1, 26), wxSP_VERTICAL);
    new wxButton(this, wxID_OK, "OK", wxPoint(120, 50));
    new wxButton(this, wxID_CANCEL, "Cancel", wxPoint(210, 50));
    m_edit->Bind(wxEVT_KILL_FOCUS,
                 [this](wxFocusEvent& event)
                 {
                     // The edit needs its own focus handling too, so the event is passed on before
                     // the number is checked.
                     event.Skip();
                     OnEditKillFocus();
                 });
    // The spin is the edit's buddy.
    m_spin->Bind(wxEVT_SPIN, [this](wxSpinEvent& event)
                 { m_edit->ChangeValue(wxString::Format("%d", event.GetPosition())); });
}

qvVeskDialogMoveListSettings::~qvVeskDialogMoveListSettings() = default;

void qvVeskDialogMoveListSettings::OnInitDialog()
{
    // The range comes first, so that it already holds when TransferDataToWindow sets the spin's
    // value at the end.
    m_spin->SetRange(0, static_cast<int>(kMaximumPrecision));
    const misc::qvResourceDll& texts = GetGuiResourceDll();
    try
    {
        // The two texts are fetched in turn: if the first fails, title and label both stay; if the
        // second fails, only the label does.
        SetTitle(platform::kit::FromAnsi(texts.GetMsg(1, kSection)));
        FindWindow(kIdLabel)->SetLabel(platform::kit::FromAnsi(texts.GetMsg(2, kSection)));
    }
    catch (...)
    {
        // The template's texts stay.
    }
    const wxString ok = MoveListSettingsText(1, kButtonSection);
    const wxString cancel = MoveListSettingsText(2, kButtonSection);
    if (!ok.empty())
        FindWindow(wxID_OK)->SetLabel(ok);
    if (!cancel.empty())
        FindWindow(wxID_CANCEL)->SetLabel(cancel);
    TransferDataToWindow();
}

bool qvVeskDialogMoveListSettings::TransferDataToWindow()
{
    // ChangeValue sends no text event, unlike SetValue.
    m_edit->ChangeValue(wxString::Format("%u", m_precision));
    // SetPrecision takes any number; one above the maximum appears in the edit, while the spin
    // keeps its position.
    if (m_precision <= kMaximumPrecision)
        m_spin->SetValue(static_cast<int>(m_precision));
    return true;
}

bool qvVeskDialogMoveListSettings::TransferDataFromWindow()
{
    int value = 0;
    try
    {
        misc::to_value(m_edit->GetValue().utf8_string(), value);
    }
    catch (const misc::qvException&)
    {
        // Text that is no number is turned into a negative one, so both cases share the refusal
        // below.
        value = -1;
    }
    if (value < 0)
    {
        qvVeskanUtils::MessageBoxA(GetResourceText(qvVeskGuiMessages::kEnterPositiveInteger));
        m_edit->SetFocus();
        return false;
    }
    // Written only after the checks, so a refused text leaves the former precision.
    m_precision = static_cast<unsigned>(value);
    return true;
}

void qvVeskDialogMoveListSettings::OnEditKillFocus()
{
    int value = 0;
    try
    {
        misc::to_value(m_edit->GetValue().utf8_string(), value);
    }
    catch (const misc::qvException&)
    {
        // Text that is no number is left for the exchange to refuse.
        return;
    }
    // For example -3 becomes 0 and 15 becomes 12, while 7 returns without touching m_precision,
    // which then waits for OK.
    if (value < 0)
        m_precision = 0;
    else if (value > static_cast<int>(kMaximumPrecision))
        m_precision = kMaximumPrecision;
    else
        return;
    TransferDataToWindow();
}
