/*
 * Adapts a kit toolbar to the wrapper interface that other modules use, addressing buttons by
 * command number. Most methods convert the command to a wx item id, look the item up and do
 * nothing, or return a neutral value, when it is missing. Combo boxes are controls held by toolbar
 * items and are found again through the item. The click flag is held while left button events and
 * command-state updates run, so code called from them can ask whether it is inside one.
 */
#include "gui/shell/qvVeskToolbarEx.h"

#include "gui/core/qvVeskGuiFlagScope.h"
#include "gui/shell/qvVeskCommandImages.h"
#include "platform/kit/qvKitText.h"
#include "platform/kit/qvKitWindow.h"

#include <wx/choice.h>

qvVeskToolbarEx::qvVeskToolbarEx() = default;

qvVeskToolbarEx::~qvVeskToolbarEx() = default;

HWND qvVeskToolbarEx::GetHwnd()
{
    return GetHandle() != nullptr ? platform::kit::ToHandle(this) : nullptr;
}

void qvVeskToolbarEx::SetButtonStyle(int command, unsigned style)
{
    wxAuiToolBarItem* button = FindTool(GetItemIdOfCommand(command));
    if (button == nullptr)
        return;
    // Only these two bits are replaced; others, such as hover and pressed, survive. A style of 0
    // leaves the button enabled and unchecked.
    int state = button->GetState() & ~(wxAUI_BUTTON_STATE_CHECKED | wxAUI_BUTTON_STATE_DISABLED);
    if ((style & kStyleChecked) != 0)
        state |= wxAUI_BUTTON_STATE_CHECKED;
    if ((style & kStyleDisabled) != 0)
        state |= wxAUI_BUTTON_STATE_DISABLED;
    button->SetState(state);
    Refresh(false);
}

bool qvVeskToolbarEx::IsButtonChecked(int command)
{
    const wxAuiToolBarItem* button = FindTool(GetItemIdOfCommand(command));
    return button != nullptr && (button->GetState() & wxAUI_BUTTON_STATE_CHECKED) != 0;
}

bool qvVeskToolbarEx::ToggleButtonCheck(int command)
{
    wxAuiToolBarItem* button = FindTool(GetItemIdOfCommand(command));
    // The caller cannot tell this false from that of a button that has just been unchecked.
    if (button == nullptr)
        return false;
    button->SetState(button->GetState() ^ wxAUI_BUTTON_STATE_CHECKED);
    Refresh(false);
    return (button->GetState() & wxAUI_BUTTON_STATE_CHECKED) != 0;
}

int qvVeskToolbarEx::GetButtonImage(int command)
{
    return GetToolbarButtonImage(*this, command);
}

void qvVeskToolbarEx::SetButtonImage(int command, int image)
{
    if (FindTool(GetItemIdOfCommand(command)) == nullptr)
        return;
    SetToolbarButtonImage(*this, command, image);
    Refresh(true);
    Update();
}

wxChoice* qvVeskToolbarEx::FindComboBox(int command) const
{
    wxAuiToolBarItem* button = FindTool(GetItemIdOfCommand(command));
    // The cast also gives null for a button that has no window or holds another kind of control.
    return button != nullptr ? dynamic_cast<wxChoice*>(button->GetWindow()) : nullptr;
}

void qvVeskToolbarEx::AddComboBox(int command, const std::vector<std::string>& items)
{
    const int id = GetItemIdOfCommand(command);
    wxAuiToolBarItem* button = FindTool(id);
    if (items.empty() || button == nullptr || GetHandle() == nullptr)
        return;
    // A combo box in place of a combo box: the old one goes with its button.
    wxWindow* previous = button->GetWindow();
    // Created under the button's own item id, so its choice events carry the id that the command
    // maps to.
    auto* combo = new wxChoice(this, id);
    for (const std::string& item : items)
        combo->Append(platform::kit::FromAnsi(item));
    combo->SetSelection(0);
    // The swap comes before Destroy, so the old control does not go while the item still refers to
    // it.
    ReplaceToolWithControl(id, combo);
    if (previous != nullptr)
        previous->Destroy();
}

void qvVeskToolbarEx::SelectComboItem(int command, int item)
{
    wxChoice* combo = FindComboBox(command);
    // Negative values are turned away before the cast, which would make -1 a huge unsigned number.
    if (combo == nullptr || item < 0 || static_cast<unsigned>(item) >= combo->GetCount())
        return;
    combo->SetSelection(item);
    // SetSelection raises no event in wx, so the notice a user's choice would cause is built by
    // hand. ProcessEvent is synchronous: the handlers have run by the time this method returns.
    wxCommandEvent notice(wxEVT_CHOICE, combo->GetId());
    notice.SetEventObject(combo);
    notice.SetInt(item);
    notice.SetString(combo->GetString(static_cast<unsigned>(item)));
    combo->GetEventHandler()->ProcessEvent(notice);
}

int qvVeskToolbarEx::GetComboSelection(int command)
{
    const wxChoice* combo = FindComboBox(command);
    return combo != nullptr ? combo->GetSelection() : -1;
}

void qvVeskToolbarEx::SetTextFunction(qvVeskGuiTextFunction text, bool recordImages)
{
    m_textFunction = text;
    TranslateToolbarButtonsWith(*this, text, recordImages);
}

void qvVeskToolbarEx::UpdateButtons()
{
    // The qualified name reaches the kit's version; a plain call would come back here without end.
    qvBcgToolbarBar::UpdateButtons();
}

std::string qvVeskToolbarEx::GetButtonText(unsigned command)
{
    // Setting a null function brings the kit's own text back.
    if (m_textFunction != nullptr)
        return m_textFunction(static_cast<int>(command));
    return qvBcgToolbarBar::GetButtonText(command);
}

void qvVeskToolbarEx::UpdateWindowUI(long flags)
{
    const qvVeskGuiFlagScope scope(m_inClick);
    qvBcgToolbarBar::UpdateWindowUI(flags);
}

bool qvVeskToolbarEx::ProcessEvent(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    // Just the left button's press and release raise the flag. Motion and other events pass
    // through without touching it, unless they arrive while a click is still being handled.
    if (type != wxEVT_LEFT_DOWN && type != wxEVT_LEFT_UP)
        return qvBcgToolbarBar::ProcessEvent(event);
    const qvVeskGuiFlagScope scope(m_inClick);
    return qvBcgToolbarBar::ProcessEvent(event);
}
