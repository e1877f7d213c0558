/*
 * Keeps slider controls inside a toolbar in step with its orientation and supplies button and tool
 * tip texts. ReplaceButton gives a slider button the toolbar as its parent, moves the control into
 * the wanted slot and keeps ownership, then UpdateSliderButtons sizes and places the sliders. A
 * turn of the toolbar leads to that same method, directly from SetLayoutOrientation or, when
 * docking causes it, at the next idle event.
 */
#include "gui/shell/qvVeskToolbar.h"

#include "gui/shell/qvVeskCommandImages.h"
#include "gui/shell/qvVeskCommandTable.h"
#include "gui/shell/qvVeskSliderSpeed.h"
#include "gui/shell/qvVeskToolbarSpeed.h"
#include "platform/kit/qvKitText.h"

namespace
{

// Around a button's image, as the toolbar's art draws it.
const int kButtonPadding = 7;

// Both kinds of shell toolbar show the command table's texts.
std::string CommandTableText(unsigned command)
{
    return GetCommandTextOrEmpty(static_cast<int>(command));
}

} // namespace

qvVeskToolbar::qvVeskToolbar()
{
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
    return CommandTableText(command);
}

wxString qvVeskToolbar::GetToolTipText(int toolId)
{
    // Tips are asked for by wx item id while slider buttons are known by command, hence the
    // conversion before the search.
    if (qvVeskToolbarSpeed* speed = FindSpeedButton(GetCommandOfItemId(toolId)))
        return platform::kit::FromAnsi(speed->GetToolTipText());
    return qvBcgToolbar::GetToolTipText(toolId);
}

std::string qvVeskToolbar::GetButtonToolTip(int command)
{
    return platform::kit::ToAnsi(GetToolTipText(GetItemIdOfCommand(command)));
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
    // Copied out before RemoveAt destroys the array's own item. With eight items and index 3, the
    // deletion leaves seven, the control is appended at 7 and then goes in at 3.
    wxAuiToolBarItem item = m_items[last];
    m_items.RemoveAt(last);
    m_items.Insert(item, static_cast<size_t>(index));
    // Stored before the update, so the new slider is sized along with the others. The pointer
    // returned below survives later growth of the vector, because only the unique_ptr moves and
    // not the button.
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
    // The padding is the total for both sides: a 16 by 16 image gives a 23 by 23 button.
    return wxSize(image.x + kButtonPadding, image.y + kButtonPadding);
}

void qvVeskToolbar::SetLayoutOrientation(int orientation)
{
    SetOrientation(orientation);
    UpdateSliderButtons();
}

void qvVeskToolbar::UpdateSliderButtons()
{
    // Marks this orientation as handled; otherwise OnIdleCheck would lay the toolbar out again at
    // each idle event.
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
    // A second pass, because the items have their new rectangles only after Realize.
    for (std::unique_ptr<qvVeskToolbarSpeed>& button : m_sliderButtons)
        button->OnMove(GetToolRect(GetItemIdOfCommand(button->GetCommand())));
}

void qvVeskToolbar::OnIdleCheck(wxIdleEvent& event)
{
    // The dock turns the toolbar on its own time.
    if (m_orientation != m_laidOutOrientation && !m_sliderButtons.empty())
        UpdateSliderButtons();
    event.Skip();
}

std::string qvVeskToolbarBar::GetButtonText(unsigned command)
{
    return CommandTableText(command);
}
