#pragma once

#include <wx/aui/aui.h>
#include <wx/frame.h>
#include <wx/icon.h>

#include <string>
#include <vector>

class wxMenu;
class wxMenuEvent;
class wxSizeEvent;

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

    // Takes a pane, a page or a toolbar out of the docking structures; its
    // window stays, undocked, for its owner to destroy. A tabbed bar goes
    // with its last page. False for an unknown name or a tabbed bar.
    bool RemovePane(const std::string& name);

    // Pages of tabbed bars count as panes here and in the show functions.
    bool HasPane(const std::string& name) const;
    wxWindow* GetPaneWindow(const std::string& name) const;
    // Null when no toolbar has that name.
    wxAuiToolBar* FindToolbar(const std::string& name) const;
    // In the order they were added.
    const std::vector<std::string>& GetToolbarNames() const { return m_toolbarNames; }

    // Shows or hides a pane and lays the frame out again; false for an unknown name.
    // A hidden page leaves its notebook (its window stays) and comes back at
    // its own place among the pages; the tabbed bar hides with its last page
    // and shows with its first.
    bool ShowPane(const std::string& name, bool show);
    // A page: in its notebook, and the tabbed bar shown.
    bool IsPaneShown(const std::string& name) const;
    // Shows a pane; a page is also selected.
    bool ActivatePane(const std::string& name);

    // Makes the docking pane `name` a page of the tabbed bar of `target` (a
    // pane, a page or a tabbed bar). A target not yet tabbed becomes the
    // first page of a new tabbed bar, the pane "Tabs-" + its name, which
    // takes the target's place and shown state. The new page is shown, and
    // selected when `activate`. The tabbed bar's caption is its selected
    // page's. False, changing nothing, for unknown names, toolbars, the
    // centre pane, a tabbed bar, the pane itself or a pane already a page.
    bool AttachAsTab(const std::string& name, const std::string& target, bool activate);
    // All pages, shown or not, in their fixed order; empty when the name is
    // neither a page nor a tabbed bar.
    std::vector<std::string> GetTabbedPages(const std::string& anyPageOrTabbedBarName) const;
    // Empty when the name is not a page.
    std::string GetTabbedBarOf(const std::string& name) const;

    // The pane's small icon, also its tab's bitmap for a page; an invalid
    // icon clears it.
    void SetPaneIcon(const std::string& name, const wxIcon& icon);
    // Invalid when none was set.
    wxIcon GetPaneIcon(const std::string& name) const;

    // The pane's caption; a page's is its tab's text, and its tabbed bar's
    // caption while it is selected. Empty for an unknown name.
    void SetPaneCaption(const std::string& name, const std::string& caption);
    std::string GetPaneCaption(const std::string& name) const;

    // Asked before the user closes a docking bar, for every page of a
    // tabbed bar that closes; false keeps the bar.
    virtual bool OnCloseDockingBar(wxWindow* bar);

    // Lays the panes out after changes.
    void RecalcLayout();

    // The workspace: the panes' arrangement and each toolbar's own state, kept
    // as values of the settings key at the path. Save gives false when the
    // key cannot be written; Load gives false, changing nothing, when nothing
    // is stored there.
    // Each tabbed bar adds a string value named after it: its pages in
    // order as "name:state" joined by ';', state 0 hidden, 1 shown, 2 shown
    // and selected (e.g. "Report:1;Stats:2;Machine:0"). Loading applies the
    // pages it lists and leaves the others, and every page when the value
    // is missing, as they are.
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
    // Toolbars docked at the top that do not fit the window's width beside
    // each other go to further rows; true when one moved.
    bool WrapToolbarRows();
    // The layout callback, when set, then OnAfterLayout.
    virtual void UpdateAfterLayout();
    virtual void OnAfterLayout() {}

    // A popup about to show: when its last item is the window-menu
    // placeholder, the views' entries take its place.
    void PrepareWindowMenu(wxMenu* popup);

    static constexpr unsigned kCommandAppExit = 0xE141;

    // Names of the workspace's values.
    // Inline, so that the kit linked into a host and into the GUI library
    // still has one definition.
    static constexpr const char* kPerspectiveValue = "Perspective";
    static std::string GetToolbarValueName(const std::string& toolbarName);
    static std::string GetTabbedBarName(const std::string& firstPageName);

    // After the handlers: a check state set for a plain menu item is
    // dropped, so that it never reaches the item (wx refuses it with an
    // assertion).
    bool ProcessEvent(wxEvent& event) override;

protected:
    bool TryBefore(wxEvent& event) override;

private:
    void OnMenuOpen(wxMenuEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMenuHighlight(wxMenuEvent& event);
    void OnMenuClose(wxMenuEvent& event);
    void OnPaneClose(wxAuiManagerEvent& event);
    void OnTabClose(wxAuiNotebookEvent& event);
    void OnTabChanged(wxAuiNotebookEvent& event);

    // A page keeps what it had as a pane while it is out of the manager.
    struct TabbedPage
    {
        std::string name;
        wxWindow* window;
        wxString caption;
        wxBitmapBundle icon;
    };
    struct TabbedBar
    {
        std::string name;
        wxAuiNotebook* notebook;
        std::vector<TabbedPage> pages;
    };
    TabbedBar* FindTabbedBar(const std::string& pageOrBarName);
    const TabbedBar* FindTabbedBar(const std::string& pageOrBarName) const;
    TabbedBar* FindTabbedBarOf(const wxAuiNotebook* notebook);
    static const TabbedPage* FindPage(const TabbedBar& bar, const std::string& name);
    bool IsTabbedBar(const std::string& name) const;
    void ShowPage(TabbedBar& bar, const std::string& name, bool show, bool select);
    void UpdateTabbedCaption(TabbedBar& bar);
    std::string SaveTabs(const TabbedBar& bar) const;
    void LoadTabs(TabbedBar& bar, const std::string& value);

    wxAuiManager m_dockManager;
    std::vector<TabbedBar> m_tabbedBars;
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
