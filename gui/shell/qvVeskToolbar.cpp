#include "gui/shell/qvVeskToolbar.h"

#include "gui/shell/qvVeskCommandImages.h"
#include "gui/shell/qvVeskCommandTable.h"
#include "gui/shell/qvVeskSliderSpeed.h"
#include "gui/shell/qvVeskToolbarSpeed.h"

namespace
{

// Around a button's image, as the toolbar's art draws it.
const int kButtonPadding = 7;

} // namespace

qvVeskToolbar::qvVeskToolbar()
{
    Bind(wxEVT_MOTION, &qvVeskToolbar::OnMotion, this);
    Bind(wxEVT_IDLE, &qvVeskToolbar::OnIdleCheck, this);
}

qvVeskToolbar::~qvVeskToolbar()
{
    // The sliders go while the toolbar still holds them as its children.
    for (std::unique_ptr<qvVeskToolbarSpeed>& button : m_sliderButtons)
        button->OnChangeParentWnd(nullptr);
}

std::string qvVeskToolbar::GetButtonText(unsigned command)
{
    return GetCommandTextOrEmpty(static_cast<int>(command));
}

std::string qvVeskToolbar::GetButtonToolTip(int command)
{
    if (qvVeskToolbarSpeed* speed = FindSpeedButton(command))
        return speed->GetToolTipText();
    const wxAuiToolBarItem* button = FindTool(GetItemIdOfCommand(command));
    if (button == nullptr)
        return std::string();
    const std::string text = GetButtonText(static_cast<unsigned>(command));
    // The kit's own tip is the button's label.
    return text.empty() ? button->GetLabel().utf8_string() : text;
}

qvVeskToolbarSpeed* qvVeskToolbar::ReplaceButton(int command,
                                                 std::unique_ptr<qvVeskToolbarSpeed> button)
{
    int index = GetToolIndex(GetItemIdOfCommand(command));
    if (index != wxNOT_FOUND)
        DeleteByIndex(index);
    else
        index = static_cast<int>(GetToolCount());
    button->OnChangeParentWnd(this);
    qvVeskSliderSpeed* slider = button->GetSlider();
    if (slider == nullptr)
        return nullptr;
    AddControl(slider);
    // Moved from the end into the place of the button it replaces.
    const size_t last = m_items.GetCount() - 1;
    wxAuiToolBarItem item = m_items[last];
    m_items.RemoveAt(last);
    m_items.Insert(item, static_cast<size_t>(index));
    m_sliderButtons.push_back(std::move(button));
    UpdateSliderButtons();
    return m_sliderButtons.back().get();
}

qvVeskToolbarSpeed* qvVeskToolbar::FindSpeedButton(int command) const
{
    for (const std::unique_ptr<qvVeskToolbarSpeed>& button : m_sliderButtons)
        if (button->GetCommand() == command)
            return button.get();
    return nullptr;
}

wxSize qvVeskToolbar::GetDefaultButtonSize() const
{
    const wxSize image = GetToolBitmapSize();
    return wxSize(image.x + kButtonPadding, image.y + kButtonPadding);
}

void qvVeskToolbar::SetLayoutOrientation(int orientation)
{
    SetOrientation(orientation);
    UpdateSliderButtons();
}

void qvVeskToolbar::UpdateSliderButtons()
{
    m_laidOutOrientation = m_orientation;
    for (std::unique_ptr<qvVeskToolbarSpeed>& button : m_sliderButtons)
    {
        const int id = GetItemIdOfCommand(button->GetCommand());
        const wxSize size = button->OnCalculateSize(IsHorizontal());
        wxAuiToolBarItem* item = FindTool(id);
        if (item == nullptr || button->GetSlider() == nullptr)
            continue;
        // A turned slider is a new window.
        item->SetWindow(button->GetSlider());
        item->SetMinSize(size);
        button->GetSlider()->SetSize(size);
        button->OnShow(true);
    }
    Realize();
    for (std::unique_ptr<qvVeskToolbarSpeed>& button : m_sliderButtons)
        button->OnMove(GetToolRect(GetItemIdOfCommand(button->GetCommand())));
}

void qvVeskToolbar::UpdateButtons()
{
    UpdateWindowUI(wxUPDATE_UI_FROMIDLE);
}

void qvVeskToolbar::OnMotion(wxMouseEvent& event)
{
    // The tip is asked for as the mouse comes over a button.
    wxAuiToolBarItem* button = FindToolByPosition(event.GetX(), event.GetY());
    if (button != nullptr && button->GetKind() != wxITEM_SEPARATOR)
        button->SetShortHelp(
            wxString::FromUTF8(GetButtonToolTip(GetCommandOfItemId(button->GetId()))));
    event.Skip();
}

void qvVeskToolbar::OnIdleCheck(wxIdleEvent& event)
{
    // The dock turns the toolbar on its own time.
    if (m_orientation != m_laidOutOrientation && !m_sliderButtons.empty())
        UpdateSliderButtons();
    event.Skip();
}
