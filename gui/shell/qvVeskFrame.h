#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "gui/core/qvIVeskFrame.h"
#include "gui/core/qvVeskGuiControl.h"
#include "gui/shell/qvVeskDocument.h"
#include "gui/shell/qvVeskGuiFactory.h"
#include "platform/kit/qvBcgFrame.h"
#include "platform/qvWindowHandle.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace platform
{
namespace kit
{
class qvKitMessageEvent;
} // namespace kit
} // namespace platform

class wxIdleEvent;
class wxCommandEvent;
class wxScrollEvent;
class wxMenu;
class wxMenuEvent;
class wxAuiToolBarEvent;
class wxUpdateUIEvent;
class wxWindow;
namespace tpgraphic
{
class qvToolpathBaseManager;
} // namespace tpgraphic

class qvVeskBarAxisSliders;
class qvVeskBarEx;
class qvVeskMenuBar;
class qvVeskToolbar;
class qvVeskViewMachine;
class qvVeskViewMachineTree;
class qvVeskBarMoveList;
class qvVeskBarMoveSlider;
class qvVeskBarSimulation;
class qvVeskBarSimulationContainer;
class qvVeskBarToolpathAnalysis;
class qvVeskViewGraphics;
class qvVeskViewReport;
class qvVeskViewStats;
class qvIVeskStatisticsView;
class qvIVeskToolpathAnalysisBar;
class qvVeskanFacade;
class qvIVeskinViewService;

// The GUI's main frame: the graphics view in the centre, the machine bar and
// the toolbars docked around it. Other modules reach its windows through its
// creation interface (qvVeskFrameFactory.cpp).
class qvVeskFrame : public platform::kit::qvBcgFrame,
                    public qvVeskGuiControl,
                    public qvVeskGuiFactory,
                    public qvIVeskFrame
{
public:
    // Pane names.
    static const char* const kPaneGraphicsView;
    static const char* const kPaneMachineBar;
    static const char* const kPaneMoveSlider;
    static const char* const kPaneMoveList;
    static const char* const kPaneSimulation;
    static const char* const kPaneAxisSliders;
    static const char* const kPaneReport;
    static const char* const kPaneStats;
    static const char* const kPaneToolpathAnalysis;
    static const char* const kToolbarControl;
    static const char* const kToolbarSettings;
    static const char* const kToolbarView;
    static const char* const kToolbarFocus;
    static const char* const kToolbarVisibility;
    static const char* const kToolbarModes;
    static const char* const kToolbarToolpath;
    static const char* const kToolbarExit;
    static const char* const kToolbarVerifier;
    // The menu bar is a bar of the workspace, as the kit keeps it.
    static const char* const kMenuBar;

    static constexpr int kDefaultApplicationLook = 36033;
    // Commands of the "&Layouts" menu.
    static constexpr int kCommandResetLayout = 35972;
    static constexpr int kCommandAllWindows = 35960;
    static constexpr int kCommandGraphicsOnly = 35959;
    static constexpr int kCommandSaveLayout = 35967;
    static constexpr int kCommandLoadLayout = 35968;
    // The Settings > Toolbars list: its first item, and the Exit toolbar's.
    static constexpr int kCommandToolbarsList = 37366;
    static constexpr int kCommandToolbarExit = 37373;
    // The last item of the Windows menu, where the views are listed.
    static constexpr int kCommandOtherBars = 36042;
    static constexpr int kCommandFullScreen = 35938;
    // Window ids of the docking windows; their captions are these commands' texts.
    static constexpr int kIdViewReport = 1192;
    static constexpr int kIdViewMachine = 1191;
    static constexpr int kIdViewStats = 1221;
    static constexpr int kIdBarToolpathAnalysis = 2067;
    static constexpr int kIdBarMoveList = 1194;
    static constexpr int kTextBarSimulation = 1225;
    static constexpr int kTextBarAxisSliders = 1195;
    static constexpr int kTextBarMoveSlider = 1196;
    // Machine-definition node types the visibility commands depend on.
    static constexpr int kNodeMachineHousing = 3;
    static constexpr int kNodeWorkpiece = 6;
    static constexpr int kNodeStock = 7;
    static constexpr int kNodeInitialStock = 9;

    static constexpr int kCommandHelp = 2000;
    static constexpr int kCommandAbout = 57664;
    // The help files looked for beside the GUI library, in this order.
    static const char* const kHelpPage;
    static const char* const kHelpFile;
    static const char* const kHelpFileFallback;
    // The host program's library that may show its own About box, and its export.
    static const char* const kCustomAboutLibrary;
    static const char* const kCustomAboutExport;

    // What the save-presentation dialog gives on OK: the path, the caption
    // (empty unless the user set one) and its platform option.
    struct PresentationRequest
    {
        std::string path;
        std::string caption;
        bool platformOption = false;
    };
    // The save-presentation dialog, shown with the filter, asked whether the
    // platform option is offered; false when the user cancelled.
    typedef std::function<bool(wxWindow* parent, const std::string& filter,
                               const std::function<bool()>& canAddDependences,
                               PresentationRequest& request)>
        SavePresentationDialog;
    typedef std::function<void(wxWindow* parent)> AboutDialog;
    // Opens a help file in its viewer.
    typedef std::function<void(const std::string& path)> HelpOpener;
    // Process-wide and replaceable (tests put their own in); each returns
    // the one it replaces. Until the dialogs are plugged in, the dialog hooks
    // show nothing and the presentation is not created. An empty help
    // opener restores the default (the desktop's viewer).
    static SavePresentationDialog SetSavePresentationDialog(SavePresentationDialog dialog);
    static AboutDialog SetAboutDialog(AboutDialog dialog);
    static HelpOpener SetHelpOpener(HelpOpener opener);
    // The folder the help is looked for in; empty (the default) for the
    // GUI library's own. Returns the one before.
    static std::string SetHelpFolder(const std::string& folder);
    // The help file in the folder; empty when there is none.
    static std::string FindHelpFile(const std::string& folder);

    // No window yet: Create makes it.
    qvVeskFrame();
    ~qvVeskFrame() override;

    // Creates the top-level window, hidden, with its panes.
    bool Create();

    void SetGuiController(qvVeskGuiController* controller) override;

    // The frame as the controller drives it (qvIVeskFrame.h).
    qvVeskFrame* GetVeskFrame() override { return this; }
    qvIVeskGraphicsView* GetGraphicsViewWindow() const override;
    qvIVeskMachineBar* GetMachineBar() const override;
    qvIVeskMoveSliderBar* GetMoveSliderBar() const override;
    qvIVeskMoveListBar* GetMoveListBar() const override;
    qvIVeskSimulationBar* GetSimulationBar() const override;
    qvIVeskAxisSlidersBar* GetAxisSlidersBar() const override;
    qvIVeskReportView* GetReportView() const override;
    bool Destroy() override;
    void CloseWhenIdle() override;
    void ShowFrame() override;
    void Repaint() override;
    void SetFrameTitle(const std::string& title) override;
    void ShowStatusMessage(const std::string& message) override;
    bool SaveWorkspace(const std::string& settingsKeyPath) override;
    bool LoadWorkspace(const std::string& settingsKeyPath) override;
    void UpdateAfterLayout() override;

    HWND GetFrameHandle() override;
    HWND GetGraphicsViewHandle() override;
    HWND GetMachineBarHandle() override;
    qvVeskViewGraphics* GetGraphicsView() const { return m_viewGraphics; }
    // The machine definition bar.
    qvVeskViewMachine* GetViewMachine() const { return m_viewMachine; }
    // The machine tree view of the machine bar; null while there is none.
    qvVeskViewMachineTree* GetMachineTreeView() const;
    // The file dialogs' filter of machine definition files.
    static std::string GetMachineFileFilter();
    qvVeskBarMoveSlider* GetBarMoveSlider() const { return m_barMoveSlider; }
    qvVeskBarMoveList* GetBarMoveList() const { return m_barMoveList; }
    // The simulation bar's dialog; the bar itself is its container.
    qvVeskBarSimulation* GetBarSimulation() const;
    qvVeskBarSimulationContainer* GetBarSimulationContainer() const { return m_barSimulation; }
    qvVeskBarAxisSliders* GetBarAxisSliders() const { return m_barAxisSliders; }
    qvVeskViewReport* GetViewReport() const { return m_viewReport; }
    qvVeskViewStats* GetViewStats() const { return m_viewStats; }
    qvVeskBarToolpathAnalysis* GetBarToolpathAnalysis() const { return m_barToolpathAnalysis; }
    // The same windows as the controller drives them; null when absent.
    qvIVeskStatisticsView* GetStatisticsView() const override;
    qvIVeskToolpathAnalysisBar* GetToolpathAnalysisBar() const override;

    // The window that hosts the GUI; null for a top-level frame.
    virtual HWND GetHostWindow() const { return nullptr; }

    // The GUI's exit: asks the host to close the GUI, or, without a live
    // host window, runs the hostless exit handler (at first: the GUI
    // facade's destruction).
    void Exit();
    void SetHostlessExitHandler(std::function<void()> handler) override;

    // Adds the Verifier toolbar (once; later calls do nothing).
    void CreateVerifierToolbar() override;
    // The creation sequence, run once the window exists; 0 when it went
    // through, -1 when a part of the frame could not be made. A toolbar that
    // cannot be made throws qvVeskException.
    virtual int OnCreate();
    // The status bar: one field for the commands' prompts.
    virtual bool CreateStatusBar();
    // Makes the visibility toolbar's buttons re-read their states.
    void UpdateVisibilityButtons() override;
    // Re-reads which machine objects have something to show and refreshes
    // the toolbar of their commands.
    void UpdateObjectAvailability() override;
    // Whether a node of that type names a geometry file; false without a controller,
    // a core or a machine definition.
    bool IsMachineNodeTypeAvailable(int nodeType) const;
    bool IsWorkpieceAvailable() const { return m_bWorkpieceAvailable; }
    bool IsInitialStockAvailable() const { return m_bInitialStockAvailable; }
    bool IsMachineHousingAvailable() const { return m_bMachineHousingAvailable; }
    // The button of the command shows the image of another command: one of
    // the six images the frame read from its toolbars (Run, Pause, Restart,
    // Restart highlighted, gouge report, gouge report highlighted).
    void SetCommandImage(int command, int imageCommand) override;
    // The kit image index the frame keeps for a command's button image; -1
    // for a command it keeps none for.
    int GetCommandImageIndex(int imageCommand) const;
    // The command whose image the button shows; the command itself until set.
    int GetCommandImage(int command) const;
    // The speed level 1..23 the speed button shows.
    void SetSpeedButton(int level) override;
    int GetSpeedButtonLevel() const;
    // Customisation of the toolbars, and the bars' context menu, as the
    // controller's layout settings allow them.
    void ApplyCustomizationSettings() override;
    void ApplyCustomizationSettings(bool customize, bool controlBarMenu);
    bool IsCustomizeEnabled() const { return m_customize; }
    bool IsControlBarMenuEnabled() const { return m_controlBarMenu; }
    // Lets the frame keep its exit toolbar (the process-wide flag).
    virtual void AllowExitToolbar();
    // A presentation, or a frame allowed its exit toolbar, may be left.
    virtual bool IsExitEnabled() const;

    // The resource a toolbar's buttons come from (large or small, by the
    // large-icons flag); 0 for an unknown toolbar.
    int GetToolbarResource(const std::string& toolbar) const;
    // The machine tree view fills the machine tree's context menu. The
    // Toolbars list captions its items as the toolbars; without the
    // exit-toolbar flag it has no Exit item. Then the window menu.
    void OnShowPopupMenu(wxMenu* popup);
    // The add menu of a collision-check list at the screen point; the value
    // (the list's group) goes with the command chosen.
    void ShowCollisionGroupMenu(const wxPoint& screenPoint, int value);
    int GetCollisionGroupValue() const { return m_collisionGroupValue; }
    // Asks the frame, through its queue, to update the commands and render.
    void PostUpdateUI();
    // Tells the user that the interface texts cannot be read.
    virtual void ShowResourceErrorMessage();
    // Makes the full-screen command switch the frame to full screen and back.
    virtual void EnableFullScreenCommand();
    qvVeskToolbar* GetToolpathToolbar() const { return m_toolbarToolpath; }
    // A toolbar of the frame by its name; null when its window does not exist.
    qvVeskToolbar* GetToolbar(const std::string& name) const;
    qvVeskMenuBar* GetVeskMenuBar() const { return m_wndMenuBar; }
    // The core's tool-path manager, for the tool-path analysis bar.
    void SetToolpathManager(misc::qvAutoPointer<tpgraphic::qvToolpathBaseManager> manager) override;
    // The title: the core's caption, else the document's title, else the
    // program's name with the machine's and the NC file's.
    void OnUpdateFrameTitle() override;

    // Places the frame on the whole work area of its display.
    void FitToWorkArea() override;
    void FocusGraphicsView() override;
    // The path of the machine shown, as the document's path.
    void SetDocumentPath(const std::string& path) override;
    const qvVeskDocument& GetDocument() const { return m_document; }
    // The application look, kept in the GUI's registry as "ApplicationLook".
    int GetApplicationLook() const override { return m_nAppLook; }
    // Docks every floating toolbar back into the frame.
    void RedockFloatingToolbars() override;
    // Hiding floats the menu bar first, so that the docked bars close up.
    void ShowMenuBar(bool show) override;
    bool IsMenuBarShown() const;
    // After a layout was loaded: the toolbars' buttons and the menu bar
    // take their texts again, and every bar takes its own title again (a
    // layout carries the titles it was saved with).
    void ApplyResourceTexts() override;
    void SetBarCaptions() override;
    // After a layout was loaded: the tool, workpiece, stock and machine-housing
    // buttons drop down their Show/Transparent/Hide menus.
    void OnAfterLayout() override;
    // The menu the visibility button of the command drops down; null before
    // a layout was loaded.
    wxMenu* GetVisibilityMenu(int command) const;

    // The help file beside the GUI library, else the message that there is none.
    void ShowHelp();
    // The host program's own About box when its library offers one, else ours.
    virtual void ShowAbout();

    // The creation interface (qvVeskGuiFactory.h).
    qvVeskGuiDialogWrapper* CreateDialogWrapper(HWND dialog) override;
    void DestroyDialogWrapper(qvVeskGuiDialogWrapper* wrapper) override;
    qvVeskGuiGridWrapper* CreateGrid() override;
    void DestroyGrid(qvVeskGuiGridWrapper* grid) override;
    HWND CreateListCtrl() override;
    void DestroyListCtrl(HWND list) override;
    HWND CreateSlider() override;
    void DestroySlider(HWND slider) override;
    HWND CreateSplitter(HWND parent, const char* topViewClass, const char* bottomViewClass,
                        int width) override;
    void DestroySplitter(HWND splitter) override;
    qvVeskGuiLayoutManager* CreateResizeManager(HWND dialog) override;
    void DestroyResizeManager(qvVeskGuiLayoutManager* manager) override;
    qvVeskGuiToolbarWrapper* CreateToolbarEx(HWND parent, int smallResource, int largeResource,
                                             int width) override;
    void DestroyToolbarEx(qvVeskGuiToolbarWrapper* toolbar) override;
    qvVeskGuiBarWrapper* CreateBarEx(int id, int pngIcon) override;
    void DestroyBarEx(qvVeskGuiBarWrapper* bar) override;
    HWND CreateToolTip(HWND parent) override;
    void DestroyToolTip(HWND toolTip) override;
    bool ChooseColor(COLORREF initial, COLORREF* chosen) override;
    int AddCommandImage(int smallNormal, int smallHighlighted, int smallDisabled, int largeNormal,
                        int largeHighlighted, int largeDisabled) override;
    void* GetModuleState() override;
    void SetLayoutCallback(qvVeskGuiLayoutCallback callback) override;
    void AddPromptCallback(qvVeskGuiPromptCallback callback) override;
    void RemovePromptCallback(qvVeskGuiPromptCallback callback) override;
    using qvBcgFrame::AddCommandTarget;
    using qvBcgFrame::RemoveCommandTarget;
    void AddCommandTarget(HWND window) override;
    void RemoveCommandTarget(HWND window) override;
    // A null bar is not listed.
    void AddBarToWindowMenu(qvVeskGuiBarWrapper* bar, unsigned command) override;
    void RemoveBarFromWindowMenu(qvVeskGuiBarWrapper* bar) override;
    void SetImageLookup(qvVeskCommandImageLookup lookup) override;
    void RecalcLayout() override;
    // Returns at once; the popup shows when the loop runs next.
    void ShowContextMenu(int menuResource, qvVeskGuiTextFunction text) override;
    void CloseContextMenu() override;
    bool IsContextMenuOpen() override;
    void WriteRegistry(const char* name, int value) override;
    int ReadRegistry(const char* name, int defaultValue) override;
    // -1, running nothing, without a controller.
    int Execute(qvIProgressProcess* process, qvIProgressHandler* handler) override;
    void SetPendingGougeRows(bool pending) override;
    // Renames the menu's items from its top level on with the numbers the
    // factory's context menus give (the first item of a submenu takes its
    // parent's number); separators keep their place in the count.
    static void NumberMenuItems(wxMenu& menu, qvVeskGuiTextFunction text);
    // A bar the user closes: one made for another module records under its
    // registry name that it stays closed.
    bool OnCloseDockingBar(wxWindow* bar) override;

    // Run on the update message (the controller brings the frame up to date).
    void SetFrameUpdateHandler(std::function<void()> handler) override;
    // Run when the frame is closed, before its window goes.
    void SetCloseHandler(std::function<void()> handler) override;

protected:
    // Creates the window with the style and parent given, then the panes.
    bool CreateFrameWindow(wxWindow* parent, long style);
    // Private messages; the base answers the update message.
    virtual void OnKitMessage(platform::kit::qvKitMessageEvent& event);
    // The main frame ends the GUI's loop when its window goes; a frame in a
    // host window leaves the host's loop running.
    bool m_endsLoopOnDestroy = true;

    // The client area: the graphics view and the docking windows.
    virtual bool OnCreateClient();

private:
    bool CreateMenuBar();
    // Creates the toolbar's window from its resource, captioned by its id.
    qvVeskToolbar* MakeToolbar(int small, int large, int controlId);
    void DockToolbar(qvVeskToolbar* toolbar, const char* name);
    void DockBars();
    void SetPaneIcons();
    qvVeskToolbar** ToolbarMember(const std::string& name);
    void OnIdle(wxIdleEvent& event);
    void OnVisibilityDropDown(wxAuiToolBarEvent& event);
    // A slider of a toolbar sets the simulation speed.
    void OnSlider(wxScrollEvent& event);
    void OnMenuOpen(wxMenuEvent& event);
    void AddBar(wxWindow* window, const char* name, const std::string& caption, int direction);
    void OnClose(wxCloseEvent& event);

    // Commands and their states (qvVeskFrameCommands.cpp): one table binds
    // each family of commands to a handler and an update handler, both given
    // the command. A family without update handler keeps the kit's default.
    void BindCommandHandlers();
    qvVeskanFacade* GetCore() const;
    qvIVeskinViewService* GetViewService() const;
    void Redraw();
    static void RefreshToolbar(qvVeskToolbar* toolbar);
    void OnFileCommand(int command);
    void OnUpdateFileCommand(int command, wxUpdateUIEvent& event);
    void OnViewCommand(int command);
    void OnUpdateViewCommand(int command, wxUpdateUIEvent& event);
    void OnVisibilityCommand(int command);
    void OnUpdateVisibilityCommand(int command, wxUpdateUIEvent& event);
    void OnVisibilityCycle(int command);
    void OnUpdateVisibilityCycle(int command, wxUpdateUIEvent& event);
    void OnDecorationCommand(int command);
    void OnUpdateDecorationCommand(int command, wxUpdateUIEvent& event);
    void OnToolpathRendering(int command);
    void OnUpdateToolpathRendering(int command, wxUpdateUIEvent& event);
    void OnMachineCommand(int command);
    void OnUpdateMachineCommand(int command, wxUpdateUIEvent& event);
    void OnControlCommand(int command);
    void OnUpdateControlCommand(int command, wxUpdateUIEvent& event);
    void OnSettingsCommand(int command);
    void OnUpdateSettingsCommand(int command, wxUpdateUIEvent& event);
    void OnToolbarToggle(int command);
    void OnUpdateToolbarToggle(int command, wxUpdateUIEvent& event);
    void OnWindowToggle(int command);
    void OnUpdateWindowToggle(int command, wxUpdateUIEvent& event);
    void OnLayoutCommand(int command);
    void OnUpdateLayoutCommand(int command, wxUpdateUIEvent& event);
    void OnLookCommand(int command);
    void OnUpdateLookCommand(int command, wxUpdateUIEvent& event);
    void OnHelpCommand(int command);
    void OnExitCommand(int command);
    void OnUpdateExitCommand(int command, wxUpdateUIEvent& event);
    void OnStatusBarCommand(int command);
    void OnUpdateStatusBarCommand(int command, wxUpdateUIEvent& event);
    void OnNothing(int command);
    void OnCollisionGroupCommand(wxCommandEvent& event);
    // Save layout and Load layout: a layout file chosen in the file dialog.
    void ChooseLayoutFile(bool load);
    void SavePresentation();
    void CreateReport();
    void OpenMachine();
    void SaveMachineAs();
    // The toolbar of a Toolbars-list command and its name; null when its
    // window does not exist.
    qvVeskToolbar* ToolbarOfListCommand(int command, std::string& name) const;

    qvVeskViewGraphics* m_viewGraphics = nullptr;
    qvVeskViewMachine* m_viewMachine = nullptr;
    qvVeskBarMoveSlider* m_barMoveSlider = nullptr;
    qvVeskBarMoveList* m_barMoveList = nullptr;
    qvVeskBarSimulationContainer* m_barSimulation = nullptr;
    qvVeskBarAxisSliders* m_barAxisSliders = nullptr;
    qvVeskViewReport* m_viewReport = nullptr;
    qvVeskViewStats* m_viewStats = nullptr;
    qvVeskBarToolpathAnalysis* m_barToolpathAnalysis = nullptr;
    qvVeskMenuBar* m_wndMenuBar = nullptr;
    qvVeskToolbar* m_toolbarControl = nullptr;
    qvVeskToolbar* m_toolbarSettings = nullptr;
    qvVeskToolbar* m_toolbarView = nullptr;
    qvVeskToolbar* m_toolbarFocus = nullptr;
    qvVeskToolbar* m_toolbarVisibility = nullptr;
    qvVeskToolbar* m_toolbarModes = nullptr;
    qvVeskToolbar* m_toolbarToolpath = nullptr;
    qvVeskToolbar* m_toolbarExit = nullptr;
    qvVeskToolbar* m_toolbarVerifier = nullptr;
    // Kit image indices of the buttons whose image the controller swaps.
    int32_t m_imagePause = 0;
    int32_t m_imageRun = 0;
    int32_t m_imageRestart = 0;
    int32_t m_imageRestartHighlighted = 0;
    int32_t m_imageGougeReport = 0;
    int32_t m_imageGougeReportHighlighted = 0;
    std::string m_alternateResourcesFileName;
    std::map<int, int> m_commandImages;
    std::map<int, std::unique_ptr<wxMenu>> m_visibilityMenus;
    bool m_visibilityMenusBound = false;
    bool m_bWorkpieceAvailable = true;
    bool m_bInitialStockAvailable = true;
    bool m_bMachineHousingAvailable = true;
    int m_nAppLook = kDefaultApplicationLook;
    int m_collisionGroupValue = 0;
    qvVeskDocument m_document;
    bool m_customize = false;
    bool m_controlBarMenu = false;
    std::function<void()> m_frameUpdateHandler;
    std::function<void()> m_closeHandler;
    std::function<void()> m_hostlessExitHandler;
    // Each pane's title as the frame gave it.
    std::map<std::string, std::string> m_titles;

    // What the factory made and is not gone yet (by the pointer the caller
    // holds); shared with the windows' destroy handlers, which outlive the
    // frame's members.
    typedef std::set<const void*> CreatedObjects;
    void Track(wxWindow* window, const void* object);
    // False when the object is not one the factory made or it is gone.
    bool Forget(const void* object);
    std::shared_ptr<CreatedObjects> m_created = std::make_shared<CreatedObjects>();
    // The context menu the factory shows; null when none.
    std::shared_ptr<wxMenu> m_pActivePopupMenu;
};
