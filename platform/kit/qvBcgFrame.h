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

    // Windows that are offered every command and command-state query before
    // the frame: the first live one that handles it ends the routing. The
    // Exit command always goes to the frame itself. Not owned.
    void AddCommandTarget(wxWindow* target);
    void RemoveCommandTarget(wxWindow* target);

    // Views listed in the window menu with their commands; a view of
    // command 0 is not listed. Not owned.
    void AddView(wxWindow* view, int command);
    void RemoveView(wxWindow* view);
    // The command whose last item in a popup stands for the list of views; 0
    // for none.
    void SetWindowMenuPlaceholder(int command) { m_windowMenuPlaceholder = command; }
    int GetWindowMenuPlaceholder() const { return m_windowMenuPlaceholder; }
    // Run before a popup is shown: a popup ending with the placeholder gets
    // the views' entries in its place, captioned as the views are now.
    virtual void OnShowPopupMenu(wxMenu* popup);

    // Status-bar prompts: each callback may fill the text of a command; the
    // first that leaves it non-empty wins.
    typedef void (*PromptCallback)(int command, std::string& text);
    void AddPromptCallback(PromptCallback callback);
    void RemovePromptCallback(PromptCallback callback);
    // The prompt of a command from the callbacks; empty when none answers.
    std::string GetPromptText(int command) const;

    // After a layout was loaded: the layout callback, then OnAfterLayout.
    typedef void (*LayoutCallback)();
    void SetLayoutCallback(LayoutCallback callback) { m_layoutCallback = callback; }
    virtual void UpdateAfterLayout();
    virtual void OnAfterLayout() {}

    // The GUI library's state that long tasks run under; only kept here.
    void SetModuleState(void* state) { m_moduleState = state; }
    void* GetModuleState() const { return m_moduleState; }

    // The workspace: the panes' arrangement and each toolbar's own state, kept
    // as values of the settings key at the path. Save gives false when the
    // key cannot be written; Load gives false, changing nothing, when nothing
    // is stored there.
    bool SaveWorkspace(const std::string& settingsKeyPath);
    bool LoadWorkspace(const std::string& settingsKeyPath);

    // Names of the workspace's values.
    static const char* const kPerspectiveValue;
    static std::string GetToolbarValueName(const std::string& toolbarName);

protected:
    bool TryBefore(wxEvent& event) override;

private:
    // The caption the view's pane shows, else the window's label.
    wxString GetViewCaption(wxWindow* view);
    // The prompt of the callbacks, else the menu item's own help text.
    void OnMenuHighlight(wxMenuEvent& event);

    wxAuiManager m_dockManager;
    std::vector<std::string> m_toolbarNames;
    int m_windowMenuPlaceholder = 0;
    std::vector<wxWindow*> m_commandTargets;
    std::vector<wxWindow*> m_views;
    std::vector<int> m_viewCommands;
    std::vector<PromptCallback> m_promptCallbacks;
    void* m_moduleState = nullptr;
    LayoutCallback m_layoutCallback = nullptr;
};

} // namespace kit
} // namespace platform
