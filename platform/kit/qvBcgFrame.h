#pragma once

#include <wx/aui/aui.h>
#include <wx/frame.h>

#include <string>
#include <vector>

class wxMenu;
class wxMenuEvent;

namespace platform
{
namespace kit
{

class qvBcgFrame;
class qvBcgView;

// Fills the status-bar prompt of a command; an empty text lets the next
// callback answer.
typedef void (*qvBcgPromptCallback)(unsigned command, std::string& text);
// Runs after a window layout was loaded.
typedef void (*qvBcgLayoutCallback)(qvBcgFrame* frame);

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
    // Docks a toolbar made elsewhere (a child window of the frame) at the top
    // as a toolbar pane; false, leaving the toolbar alone, when the name is taken.
    bool AddToolbarPane(wxAuiToolBar* toolbar, const std::string& name, const std::string& caption);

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

    // Windows asked for every command and command state before the frame
    // itself, in the order added; the first that handles one ends the
    // routing. Exit from a menu always goes to the frame. Not owned; a
    // target whose window is gone is skipped.
    void AddCommandTarget(wxWindow* target);
    void RemoveCommandTarget(wxWindow* target);
    const std::vector<wxWindow*>& GetCommandTargets() const { return m_commandTargets; }

    // The views the window menu lists, each with its command (0: not listed).
    void AddView(qvBcgView* view, unsigned command);
    void RemoveView(qvBcgView* view);
    const std::vector<qvBcgView*>& GetViews() const { return m_views; }
    // The command of the window menu's last item, replaced by the views'
    // entries whenever the menu opens; 0 for no window menu.
    void SetWindowMenuPlaceholder(unsigned command) { m_windowMenuPlaceholder = command; }
    unsigned GetWindowMenuPlaceholder() const { return m_windowMenuPlaceholder; }

    void AddPromptCallback(qvBcgPromptCallback callback);
    void RemovePromptCallback(qvBcgPromptCallback callback);
    // The status-bar prompt of a command: the first callback's non-empty
    // text, else the help text of the command's menu item.
    std::string GetMessageString(unsigned command) const;

    // Kept for the GUI library, which switches to it for long tasks.
    void SetModuleState(void* state) { m_moduleState = state; }
    void* GetModuleState() const { return m_moduleState; }

    void SetLayoutCallback(qvBcgLayoutCallback callback) { m_layoutCallback = callback; }
    // The layout callback, when set, then OnAfterLayout.
    virtual void UpdateAfterLayout();
    virtual void OnAfterLayout() {}

    // A popup about to show: when its last item is the window-menu
    // placeholder, the views' entries take its place.
    void PrepareWindowMenu(wxMenu* popup);

    static constexpr unsigned kCommandAppExit = 0xE141;

    // Names of the workspace's values.
    static const char* const kPerspectiveValue;
    static std::string GetToolbarValueName(const std::string& toolbarName);

protected:
    bool TryBefore(wxEvent& event) override;

private:
    void OnMenuOpen(wxMenuEvent& event);
    void OnMenuHighlight(wxMenuEvent& event);
    void OnMenuClose(wxMenuEvent& event);

    wxAuiManager m_dockManager;
    std::vector<std::string> m_toolbarNames;
    unsigned m_windowMenuPlaceholder = 0;
    std::vector<wxWindow*> m_commandTargets;
    std::vector<qvBcgView*> m_views;
    std::vector<unsigned> m_viewCommands;
    std::vector<qvBcgPromptCallback> m_promptCallbacks;
    void* m_moduleState = nullptr;
    qvBcgLayoutCallback m_layoutCallback = nullptr;
    // The window menu once its placeholder was replaced, and its entries.
    wxMenu* m_windowMenu = nullptr;
    std::vector<int> m_windowMenuItems;
    // A target that hands a command back to the frame ends up here again.
    bool m_routing = false;
};

} // namespace kit
} // namespace platform
