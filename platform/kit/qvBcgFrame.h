#pragma once

#include <wx/aui/aui.h>
#include <wx/frame.h>

#include <string>
#include <vector>

namespace platform
{
namespace kit
{

// The kit's docking frame: a wx frame whose bars, views and toolbars are
// panes of one AUI manager, found by their names.
class qvBcgFrame : public wxFrame
{
public:
    qvBcgFrame();
    ~qvBcgFrame() override;

    // Creates the window; the manager then manages it.
    bool Create(wxWindow* parent, const wxString& title, const wxPoint& position,
                const wxSize& size, long style);

    wxAuiManager& GetDockManager() { return m_dockManager; }

    // Adds a window as a pane docked on a side (wxAUI_DOCK_LEFT, ..., or
    // wxAUI_DOCK_CENTRE for the centre pane). False when the name is taken.
    bool AddPane(wxWindow* window, const std::string& name, const std::string& caption,
                 int direction);
    // Creates an empty toolbar docked at the top as a toolbar pane; null when
    // the name is taken.
    wxAuiToolBar* AddToolbarPane(const std::string& name, const std::string& caption);

    bool HasPane(const std::string& name) const;
    wxWindow* GetPaneWindow(const std::string& name) const;
    // Null when no toolbar has that name.
    wxAuiToolBar* FindToolbar(const std::string& name) const;
    // In the order they were added.
    const std::vector<std::string>& GetToolbarNames() const { return m_toolbarNames; }

    // Shows or hides a pane and lays the frame out again; false for an unknown name.
    bool ShowPane(const std::string& name, bool show);
    bool IsPaneShown(const std::string& name) const;

    // Lays the panes out after changes.
    void RecalcLayout();

    // The workspace: the panes' arrangement and each toolbar's own state, kept
    // as values of the settings key at the path. Save gives false when the
    // key cannot be written; Load gives false, changing nothing, when nothing
    // is stored there.
    bool SaveWorkspace(const std::string& settingsKeyPath);
    bool LoadWorkspace(const std::string& settingsKeyPath);

    // Names of the workspace's values.
    static const char* const kPerspectiveValue;
    static std::string GetToolbarValueName(const std::string& toolbarName);

private:
    wxAuiManager m_dockManager;
    std::vector<std::string> m_toolbarNames;
};

} // namespace kit
} // namespace platform
