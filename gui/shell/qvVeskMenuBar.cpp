/*
 * A menu bar built as an AUI toolbar: each top-level menu entry becomes a text tool, and clicking
 * one with a submenu opens it as a popup. SetDefaultMenu copies a wxMenu into a tree of button
 * records, and the tools and popups are made from those records, not from the menu itself. Changes
 * to the records reach the screen only through RebuildTools, which TranslateButtons calls last.
 * RebuildTools and OnButton must agree on how a tool's ID encodes its button's position.
 */
#include "gui/shell/qvVeskMenuBar.h"
#include "platform/kit/qvKitText.h"

#include <wx/dc.h>
#include <wx/menu.h>
#include <wx/settings.h>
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
        // Recurses, so submenus of any depth are copied. Command 0 stands for a separator, and
        // FillMenu and RebuildTools read it that way.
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
        // Items are tested before the command, so a button with items becomes a submenu whatever
        // its command holds.
        if (!button.items.empty())
        {
            auto* sub = new wxMenu;
            FillMenu(*sub, button.items);
            // The parent menu owns the submenu from here on.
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

// Menu titles mark their mnemonic with '&' ("&&" for a plain '&'); a tool
// would show the marks themselves. The title's letters without the marks and
// the index of the mnemonic letter in them (-1 for none).
std::pair<wxString, int> SplitMnemonic(const wxString& title)
{
    wxString letters;
    int mnemonic = -1;
    for (size_t i = 0; i < title.length(); ++i)
    {
        // "&File" gives "File" and 0; "Save && E&xit" gives "Save & Exit" and 8. The index counts
        // the letters kept so far, not the title's characters. Only the first mnemonic counts, and
        // a single '&' at the very end stays as a letter.
        if (title[i] == '&' && i + 1 < title.length())
        {
            ++i;
            if (title[i] != '&' && mnemonic < 0)
                mnemonic = static_cast<int>(letters.length());
        }
        letters += title[i];
    }
    return {letters, mnemonic};
}

// Draws the tools as the default art does, the title's mnemonic underlined
// as in a menu bar. A tool keeps the mnemonic's index + 1 as its user data.
class MnemonicArt : public wxAuiDefaultToolBarArt
{
public:
    // Without this override a copy of the art would be a plain default one and lose the
    // underlining.
    wxAuiToolBarArt* Clone() override { return new MnemonicArt(*this); }

    void DrawButton(wxDC& dc, wxWindow* wnd, const wxAuiToolBarItem& item,
                    const wxRect& rect) override
    {
        // The default art draws a copy without the label, which gives the background and hover
        // frame only. The text is then drawn here, because DrawLabel can underline a letter.
        wxAuiToolBarItem frame(item);
        frame.SetLabel(wxString());
        wxAuiDefaultToolBarArt::DrawButton(dc, wnd, frame, rect);
        if (!(m_flags & wxAUI_TB_TEXT) || item.GetLabel().empty())
            return;
        dc.SetFont(m_font);
        dc.SetTextForeground(wxSystemSettings::GetColour(
            item.GetState() & wxAUI_BUTTON_STATE_DISABLED ? wxSYS_COLOUR_GRAYTEXT
                                                          : wxSYS_COLOUR_BTNTEXT));
        // Where the default art puts a label right of a tool without image.
        wxRect text = rect;
        text.x += wnd->FromDIP(kLabelInset);
        text.width -= wnd->FromDIP(kLabelInset);
        // User data 0 becomes -1, which underlines nothing.
        dc.DrawLabel(item.GetLabel(), text, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL,
                     static_cast<int>(item.GetUserData()) - 1);
    }

private:
    // The image's margin and the gap after it.
    static constexpr int kLabelInset = 6;
};

} // namespace

qvVeskMenuBar::qvVeskMenuBar() = default;

bool qvVeskMenuBar::Create(wxWindow* parent, int id)
{
    if (!wxAuiToolBar::Create(parent, id, wxDefaultPosition, wxDefaultSize,
                              wxAUI_TB_TEXT | wxAUI_TB_HORZ_LAYOUT))
        return false;
    // The toolbar takes ownership of the art.
    SetArtProvider(new MnemonicArt);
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
    // The stored copies are translated too, so buttons restored later are not in an earlier
    // language.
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
    // The caller owns the menu.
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
        {
            const auto title = SplitMnemonic(platform::kit::FromAnsi(button.text));
            AddTool(id, title.first, wxNullBitmap)->SetUserData(title.second + 1);
        }
    }
    // Lays the tools out anew; added tools do not show properly without it.
    Realize();
}

void qvVeskMenuBar::OnButton(wxCommandEvent& event)
{
    const int index = event.GetId() - wxID_HIGHEST - 1;
    std::unique_ptr<wxMenu> menu(index >= 0 ? MakePopupMenu(static_cast<size_t>(index)) : nullptr);
    if (menu == nullptr)
    {
        // Not a popup's tool, so the event goes on to whoever handles the command.
        event.Skip();
        return;
    }
    // The point is in the bar's client coordinates, just below the tool. PopupMenu returns once
    // the menu has closed, and the menu is deleted after that.
    PopupMenu(menu.get(), GetToolRect(event.GetId()).GetBottomLeft());
}
