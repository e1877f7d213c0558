#pragma once

#include "gui/core/qvVeskGuiControl.h"
#include "gui/shell/qvVeskDocument.h"
#include "platform/kit/qvBcgFrame.h"
#include "platform/qvWindowHandle.h"

#include <functional>
#include <map>
#include <memory>

namespace platform
{
namespace kit
{
class qvKitMessageEvent;
} // namespace kit
} // namespace platform

class wxMenu;
class qvVeskBarAxisSliders;
class qvVeskBarMachine;
class qvVeskBarMoveList;
class qvVeskBarMoveSlider;
class qvVeskBarSimulation;
class qvVeskBarToolpathAnalysis;
class qvVeskViewGraphics;
class qvVeskViewReport;
class qvVeskViewStats;

// The GUI's main frame: the graphics view in the centre, the machine bar and
// the toolbars docked around it.
class qvVeskFrame : public platform::kit::qvBcgFrame, public qvVeskGuiControl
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
    static const char* const kToolbarSimulation;
    static const char* const kToolbarTools;
    static const char* const kToolbarView;
    static const char* const kToolbarFocus;
    static const char* const kToolbarVisibility;
    static const char* const kToolbarSimulationMode;
    static const char* const kToolbarToolpathAnalysis;
    static const char* const kToolbarExit;
    static const char* const kToolbarMaterialRemoval;
    // The menu bar is a bar of the workspace, as the kit keeps it.
    static const char* const kMenuBar;

    static const int kDefaultApplicationLook = 36033;
    // Commands of the "&Layouts" menu.
    static const int kCommandResetLayout = 35972;
    static const int kCommandAllWindows = 35960;
    static const int kCommandGraphicsOnly = 35959;
    static const int kCommandSaveLayout = 35967;
    static const int kCommandLoadLayout = 35968;

    // No window yet: Create makes it.
    qvVeskFrame();
    ~qvVeskFrame() override;

    // Creates the top-level window, hidden, with its panes.
    bool Create();

    void SetGuiController(qvVeskGuiController* controller) override;

    HWND GetFrameHandle();
    HWND GetGraphicsViewHandle();
    HWND GetMachineBarHandle();
    qvVeskViewGraphics* GetGraphicsView() const { return m_viewGraphics; }
    qvVeskBarMachine* GetMachineBar() const { return m_barMachine; }
    qvVeskBarMoveSlider* GetBarMoveSlider() const { return m_barMoveSlider; }
    qvVeskBarMoveList* GetBarMoveList() const { return m_barMoveList; }
    qvVeskBarSimulation* GetBarSimulation() const { return m_barSimulation; }
    qvVeskBarAxisSliders* GetBarAxisSliders() const { return m_barAxisSliders; }
    qvVeskViewReport* GetViewReport() const { return m_viewReport; }
    qvVeskViewStats* GetViewStats() const { return m_viewStats; }
    qvVeskBarToolpathAnalysis* GetBarToolpathAnalysis() const { return m_barToolpathAnalysis; }

    // The window that hosts the GUI; null for a top-level frame.
    virtual HWND GetHostWindow() const { return nullptr; }

    // Adds the material-removal toolbar (once; later calls do nothing).
    void CreateMaterialRemovalToolbar();
    // Makes the visibility toolbar's buttons re-read their states.
    void RefreshVisibilityToolbar();
    // Re-reads which machine objects exist and refreshes the toolbar of
    // their commands.
    void UpdateObjectAvailability();
    // The button of the command shows the image of another command.
    void SetCommandImage(int command, int imageCommand);
    // The command whose image the button shows; the command itself until set.
    int GetCommandImage(int command) const;
    // The speed level 1..23 the speed slider shows.
    void SetSpeedSliderPosition(int level);
    int GetSpeedSliderPosition() const { return m_speedLevel; }
    // Customisation of the toolbars, and the bars' context menu.
    void ApplyCustomizeFlags(bool customize, bool controlBarMenu);
    bool IsCustomizeEnabled() const { return m_customize; }
    bool IsControlBarMenuEnabled() const { return m_controlBarMenu; }
    // Lets the frame keep its exit toolbar (the process-wide flag).
    virtual void AllowExitToolbar();

    // Places the frame on the whole work area of its display.
    void FitToWorkArea();
    void FocusGraphicsView();
    // The path of the machine shown, as the document's path.
    void SetDocumentPath(const std::string& path);
    const qvVeskDocument& GetDocument() const { return m_document; }
    // The application look, kept in the GUI's registry as "ApplicationLook".
    int GetApplicationLook() const { return m_applicationLook; }
    // Docks every floating toolbar back into the frame.
    void RedockFloatingToolbars();
    // Hiding floats the menu bar first, so that the docked bars close up.
    void ShowMenuBar(bool show);
    bool IsMenuBarShown() const;
    // After a layout was loaded: the toolbars' buttons and the menu bar
    // re-read their states, and every bar takes its own title again (a
    // layout carries the titles it was saved with).
    void RefreshBars();
    void RetitleBars();

    // Run on the update message (the controller brings the frame up to date).
    void SetFrameUpdateHandler(std::function<void()> handler);
    // Run when the frame is closed, before its window goes.
    void SetCloseHandler(std::function<void()> handler);

protected:
    // Creates the window with the style and parent given, then the panes.
    bool CreateFrameWindow(wxWindow* parent, long style);
    // Private messages; the base answers the update message.
    virtual void OnKitMessage(platform::kit::qvKitMessageEvent& event);
    // The main frame ends the GUI's loop when its window goes; a frame in a
    // host window leaves the host's loop running.
    bool m_endsLoopOnDestroy = true;

private:
    void CreatePanes();
    void CreateMenus();
    void CreateToolbar(const char* name, const std::string& caption);
    void AddBar(wxWindow* window, const char* name, const std::string& caption, int direction);
    void OnClose(wxCloseEvent& event);
    void OnLayoutCommand(wxCommandEvent& event);
    void OnUpdateLayoutCommand(wxUpdateUIEvent& event);
    // Save layout and Load layout: a layout file chosen in the file dialog.
    void ChooseLayoutFile(bool load);

    qvVeskViewGraphics* m_viewGraphics = nullptr;
    qvVeskBarMachine* m_barMachine = nullptr;
    qvVeskBarMoveSlider* m_barMoveSlider = nullptr;
    qvVeskBarMoveList* m_barMoveList = nullptr;
    qvVeskBarSimulation* m_barSimulation = nullptr;
    qvVeskBarAxisSliders* m_barAxisSliders = nullptr;
    qvVeskViewReport* m_viewReport = nullptr;
    qvVeskViewStats* m_viewStats = nullptr;
    qvVeskBarToolpathAnalysis* m_barToolpathAnalysis = nullptr;
    std::map<int, int> m_commandImages;
    int m_speedLevel = 12;
    int m_applicationLook = kDefaultApplicationLook;
    qvVeskDocument m_document;
    bool m_customize = false;
    bool m_controlBarMenu = false;
    std::function<void()> m_frameUpdateHandler;
    std::function<void()> m_closeHandler;
    // Each pane's title as the frame gave it.
    std::map<std::string, std::string> m_titles;
    std::unique_ptr<wxMenu> m_layoutsMenu;
};
