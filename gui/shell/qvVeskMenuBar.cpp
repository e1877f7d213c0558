#include "gui/shell/qvVeskMenuBar.h"
#include "platform/kit/qvKitText.h"

#include <wx/menu.h>
#include <wx/utils.h>

#include <memory>

namespace
{

std::vector<qvVeskMenuButton> ButtonsOf(const wxMenu& menu)
{
    std::vector<qvVeskMenuButton> buttons;
    for (const wxMenuItem* item : menu.GetMenuItems())
    {
        qvVeskMenuButton button;
        button.text = platform::kit::ToAnsi(item->GetItemLabel());
        if (item->IsSubMenu())
            button.items = ButtonsOf(*item->GetSubMenu());
        else
            button.command = item->IsSeparator() ? 0 : GetCommandOfItemId(item->GetId());
        if (item->IsCheck() || item->IsRadio())
            button.kind = item->GetKind();
        buttons.push_back(button);
    }
    return buttons;
}

void FillMenu(wxMenu& menu, const std::vector<qvVeskMenuButton>& buttons)
{
    for (const qvVeskMenuButton& button : buttons)
    {
        if (!button.items.empty())
        {
            auto* sub = new wxMenu;
            FillMenu(*sub, button.items);
            menu.AppendSubMenu(sub, platform::kit::FromAnsi(button.text));
        }
        else if (button.command == 0)
            menu.AppendSeparator();
        else
            menu.Append(GetItemIdOfCommand(button.command), platform::kit::FromAnsi(button.text),
                        wxEmptyString,
                        button.kind == wxITEM_CHECK   ? wxITEM_CHECK
                        : button.kind == wxITEM_RADIO ? wxITEM_RADIO
                                                      : wxITEM_NORMAL);
    }
}

} // namespace

qvVeskMenuBar::qvVeskMenuBar() = default;

bool qvVeskMenuBar::Create(wxWindow* parent, int id)
{
    if (!wxAuiToolBar::Create(parent, id, wxDefaultPosition, wxDefaultSize,
                              wxAUI_TB_TEXT | wxAUI_TB_HORZ_LAYOUT))
        return false;
    Bind(wxEVT_TOOL, &qvVeskMenuBar::OnButton, this);
    return true;
}

void qvVeskMenuBar::SetDefaultMenu(const wxMenu& menu)
{
    m_buttons = ButtonsOf(menu);
    m_initialButtons = m_buttons;
    m_resetButtons = m_buttons;
    TranslateButtons();
}

void qvVeskMenuBar::TranslateButtons()
{
    TranslateMenuButtons(m_buttons);
    TranslateMenuButtons(m_initialButtons);
    TranslateMenuButtons(m_resetButtons);
    RebuildTools();
}

void qvVeskMenuBar::RestoreInitialButtons()
{
    m_buttons = m_initialButtons;
    TranslateButtons();
}

bool qvVeskMenuBar::LoadState(const std::string&)
{
    return true;
}

bool qvVeskMenuBar::SaveState(const std::string&)
{
    return true;
}

wxMenu* qvVeskMenuBar::MakePopupMenu(size_t index) const
{
    if (index >= m_buttons.size() || m_buttons[index].items.empty())
        return nullptr;
    auto* menu = new wxMenu;
    FillMenu(*menu, m_buttons[index].items);
    return menu;
}

void qvVeskMenuBar::RebuildTools()
{
    ClearTools();
    for (size_t i = 0; i < m_buttons.size(); ++i)
    {
        const qvVeskMenuButton& button = m_buttons[i];
        // A popup's tool carries its position; a command's tool its command.
        const int id = button.items.empty() ? GetItemIdOfCommand(button.command)
                                            : wxID_HIGHEST + 1 + static_cast<int>(i);
        if (button.items.empty() && button.command == 0)
            AddSeparator();
        else
            // A bar's button shows no mnemonic mark; the popups keep theirs.
            AddTool(id, wxStripMenuCodes(platform::kit::FromAnsi(button.text)), wxNullBitmap);
    }
    Realize();
}

void qvVeskMenuBar::OnButton(wxCommandEvent& event)
{
    const int index = event.GetId() - wxID_HIGHEST - 1;
    std::unique_ptr<wxMenu> menu(index >= 0 ? MakePopupMenu(static_cast<size_t>(index)) : nullptr);
    if (menu == nullptr)
    {
        event.Skip();
        return;
    }
    PopupMenu(menu.get(), GetToolRect(event.GetId()).GetBottomLeft());
}
