#pragma once

#include "gui/shell/qvVeskCommandImages.h"

#include <wx/aui/auibar.h>

#include <string>
#include <vector>

class wxMenu;

// The menu bar: a bar of the frame whose buttons drop down the popups of its
// default menu. Its texts come from the resource library; its buttons are
// never kept in the workspace.
class qvVeskMenuBar : public wxAuiToolBar
{
public:
    qvVeskMenuBar();

    // Creates the window in the parent.
    bool Create(wxWindow* parent, int id);
    // Takes the menu's tree as the bar's buttons and as the two lists of
    // initial buttons the bar resets to, then translates them.
    void SetDefaultMenu(const wxMenu& menu);

    // Translates the current buttons and the two lists of initial buttons,
    // each walk numbering its popups from 1.
    void TranslateButtons();
    // The buttons go back to the initial ones, translated again.
    void RestoreInitialButtons();

    // The workspace keeps no buttons of the menu bar: both do nothing and
    // report success.
    bool LoadState(const std::string& settingsKeyPath);
    bool SaveState(const std::string& settingsKeyPath);

    const std::vector<qvVeskMenuButton>& GetButtons() const { return m_buttons; }
    // The popup of a top-level button as a menu; null for a command button.
    wxMenu* MakePopupMenu(size_t index) const;

private:
    void RebuildTools();
    void OnButton(wxCommandEvent& event);

    std::vector<qvVeskMenuButton> m_buttons;
    std::vector<qvVeskMenuButton> m_initialButtons;
    std::vector<qvVeskMenuButton> m_resetButtons;
};
