#pragma once

#include <wx/aui/auibar.h>

#include <map>
#include <string>

namespace platform
{
namespace kit
{

// The toolbars' base: a button's tool tip is the text GetButtonText gives
// for its command, or the toolbar's own tip when that is empty: the button's
// short help, else its label.
class qvBcgToolbar : public wxAuiToolBar
{
public:
    // No window yet. wxAuiToolBar::Create makes it: callers may hold a plain
    // wxAuiToolBar, so the toolbar needs no Create of its own.
    qvBcgToolbar();
    qvBcgToolbar(wxWindow* parent, int id, const wxPoint& position = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, long style = wxAUI_TB_DEFAULT_STYLE);
    ~qvBcgToolbar() override;

    // The default is the command written as a decimal number.
    virtual std::string GetButtonText(unsigned command);
    // What the tool's tip shows; empty for a tool the toolbar does not have.
    virtual wxString GetToolTipText(int toolId);

    // Every button asks for its command's state again, now.
    void UpdateButtons();

    // The control, a child of the toolbar, takes the place of the tool
    // (the end when there is none); the tool's id becomes the control's.
    void ReplaceToolWithControl(int toolId, wxControl* control);

    // A toolbar bar keeps no state of its own in the workspace and is not
    // among the toolbars the user may show or hide.
    virtual bool KeepsStateInWorkspace() const { return true; }
    virtual bool IsListedInToolbars() const { return true; }

private:
    void OnMotion(wxMouseEvent& event);

    // The toolbar's own short help of tools whose tip was replaced.
    std::map<int, wxString> m_ownHelp;
};

// A toolbar that always shows the buttons it was made with.
class qvBcgToolbarBar : public qvBcgToolbar
{
public:
    using qvBcgToolbar::qvBcgToolbar;

    bool KeepsStateInWorkspace() const override { return false; }
    bool IsListedInToolbars() const override { return false; }
};

} // namespace kit
} // namespace platform
