/*
 * Lets the user edit the values of the visible machine axes, one row of label and field per axis.
 * The constructor makes the first row and the buttons; OnInitDialog adds the remaining rows, moves
 * the buttons down and fills everything in. Rows have no link to their axes except the running
 * index from ForShownAxes, which also gives the window ids. The set and order of visible axes must
 * therefore stay the same while the dialog is open. Values are read from and written to the
 * controller's state directly, without a copy in the dialog.
 */
#include "gui/analysis/qvVeskDialogAxisValues.h"

#include <algorithm>

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/qvVeskGuiState.h"
#include "outside/veskan/model/qvVeskanUtils.h"
#include "platform/kit/qvKitText.h"

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{

// The template's first row and buttons, in pixels.
const wxRect kLabelRect(10, 12, 60, 22);
const wxRect kEditRect(78, 10, 120, 26);
const int kButtonTop = 48;
const wxSize kTemplateClientSize(300, 86);
const char* const kSection = "qvVeskan";
const char* const kButtonSection = "MessageBox";
const int kCaptionText = 177;
const int kSetAllZeroText = 178;
const int kOkText = 1;
const int kAxisValuesCancelText = 2;
// The framework's own refusal of a text that is not a number.

template <class Visit> void ForShownAxes(qvVeskGuiController* controller, Visit visit)
{
    // Without a controller nothing is visited, so the callers need no null check of their own.
    if (controller == nullptr)
        return;
    qvVeskGuiState& state = controller->GetUIUpdateData();
    // Counts visible axes only: for visible, hidden, visible the visitor gets 0 and 1, which keeps
    // the rows free of gaps.
    int k = 0;
    for (auto axis = state.GetAxesBegin(); axis != state.GetAxesEnd(); ++axis)
        if (axis->visible)
            visit(*axis, k++);
}

} // namespace

qvVeskDialogAxisValues::qvVeskDialogAxisValues(wxWindow* parent)
    : qvVeskModalDialog(parent, "Set Axis Values")
{
    SetClientSize(kTemplateClientSize);
    new wxStaticText(this, kIdFirstLabel, "Name", kLabelRect.GetPosition(), kLabelRect.GetSize(),
                     wxALIGN_RIGHT);
    new wxTextCtrl(this, kIdFirstEdit, "", kEditRect.GetPosition(), kEditRect.GetSize());
    m_setAllZero = new wxButton(this, kIdSetAllZero, "Set all 0", wxPoint(10, kButtonTop));
    m_ok = new wxButton(this, wxID_OK, "OK", wxPoint(110, kButtonTop));
    m_cancel = new wxButton(this, wxID_CANCEL, "Cancel", wxPoint(200, kButtonTop));
    // This button leaves the dialog open; it only resets the values and refreshes the fields.
    m_setAllZero->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SetAllZero(); });
}

qvVeskDialogAxisValues::~qvVeskDialogAxisValues() = default;

void qvVeskDialogAxisValues::OnInitDialog()
{
    int shown = 0;
    ForShownAxes(m_guiController, [&shown](qvVeskGuiAxisRepresentation&, int) { ++shown; });
    wxWindow* label = FindWindow(kIdFirstLabel);
    wxWindow* edit = FindWindow(kIdFirstEdit);
    // Distance between the tops of two rows, taken from the field because it is taller than the
    // label.
    const int step = edit->GetSize().y + kRowGap;
    // Starts at 1 because the constructor made row 0. Ids advance by two per row: with three axes
    // shown, rows 1 and 2 get the first ids plus 2 and plus 4. The other methods find the windows
    // by the same formula, so it must change everywhere together.
    for (int k = 1; k < shown; ++k)
    {
        auto* text = new wxStaticText(this, kIdFirstLabel + 2 * k, "",
                                      label->GetPosition() + wxPoint(0, k * step), label->GetSize(),
                                      wxALIGN_RIGHT);
        text->SetFont(GetFont());
        auto* value = new wxTextCtrl(this, kIdFirstEdit + 2 * k, "",
                                     edit->GetPosition() + wxPoint(0, k * step), edit->GetSize());
        value->SetFont(GetFont());
    }
    if (shown > 1)
    {
        // Three shown axes add two rows, so the window grows and the buttons move by twice the
        // step.
        const int grow = (shown - 1) * step;
        SetSize(GetSize() + wxSize(0, grow));
        for (wxWindow* button : {static_cast<wxWindow*>(m_ok), static_cast<wxWindow*>(m_cancel),
                                 static_cast<wxWindow*>(m_setAllZero)})
            button->Move(button->GetPosition() + wxPoint(0, grow));
    }
    // Each text is set as soon as it is fetched, so a failing lookup keeps the captions already
    // replaced and leaves the later ones in English.
    try
    {
        SetTitle(platform::kit::FromAnsi(GetResourceTextOrLabel(kCaptionText, kSection)));
        m_ok->SetLabel(platform::kit::FromAnsi(GetResourceTextOrLabel(kOkText, kButtonSection)));
        m_cancel->SetLabel(
            platform::kit::FromAnsi(GetResourceTextOrLabel(kAxisValuesCancelText, kButtonSection)));
        m_setAllZero->SetLabel(
            platform::kit::FromAnsi(GetResourceTextOrLabel(kSetAllZeroText, kSection)));
    }
    catch (...)
    {
        // The template's texts stay.
    }
    // Must come before the transfer below, which returns at once while the flag is unset. All rows
    // exist by now.
    m_initialised = true;
    ForShownAxes(m_guiController, [this](qvVeskGuiAxisRepresentation& axis, int k)
                 { FindWindow(kIdFirstLabel + 2 * k)->SetLabel(wxString::FromUTF8(axis.name)); });
    TransferDataToWindow();
}

bool qvVeskDialogAxisValues::TransferDataToWindow()
{
    // Before OnInitDialog has made the rows, FindWindow would give null for the second visible
    // axis onwards.
    if (!m_initialised)
        return true;
    // A negative precision cannot be printed: no fixed decimals then.
    const int precision =
        m_guiController != nullptr ? std::max(0, m_guiController->GetPrecision()) : 3;
    ForShownAxes(m_guiController,
                 [this, precision](qvVeskGuiAxisRepresentation& axis, int k)
                 {
                     auto* edit = static_cast<wxTextCtrl*>(FindWindow(kIdFirstEdit + 2 * k));
                     // Unlike SetValue, ChangeValue sends no text event, so filling the field does
                     // not look like user input.
                     edit->ChangeValue(
                         wxString::FromUTF8(misc::from_double_value(axis.value, precision)));
                 });
    return true;
}

bool qvVeskDialogAxisValues::TransferDataFromWindow()
{
    if (!m_initialised)
        return true;
    bool stored = true;
    ForShownAxes(m_guiController,
                 [this, &stored](qvVeskGuiAxisRepresentation& axis, int k)
                 {
                     // The visitor cannot end the loop, so after the first bad field the remaining
                     // visits do nothing and the user sees a single message. Axes visited earlier
                     // keep their newly stored values.
                     if (!stored)
                         return;
                     auto* edit = static_cast<wxTextCtrl*>(FindWindow(kIdFirstEdit + 2 * k));
                     // Parsed into a local first, so a text that is refused leaves the axis value
                     // unchanged.
                     double value = 0.0;
                     try
                     {
                         misc::to_value(edit->GetValue().utf8_string(), value);
                     }
                     catch (const misc::qvException&)
                     {
                         qvVeskanUtils::MessageBoxA(
                             GetResourceText(qvVeskGuiMessages::kEnterNumber));
                         // Puts the user in the field to correct; the false result tells the
                         // caller that not every value was stored.
                         edit->SetFocus();
                         stored = false;
                         return;
                     }
                     axis.value = value;
                 });
    return stored;
}

void qvVeskDialogAxisValues::SetAllZero()
{
    // Writes to the state at once, not when OK is pressed, and skips hidden axes. The transfer
    // then shows the zeros in the fields, replacing any text typed but not yet stored.
    ForShownAxes(m_guiController, [](qvVeskGuiAxisRepresentation& axis, int) { axis.value = 0.0; });
    TransferDataToWindow();
}
