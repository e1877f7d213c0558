#include "gui/shell/qvVeskFrame.h"

#include <wx/display.h>

#include "gui/core/qvVeskExceptionHandler.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiResources.h"

#include "gui/analysis/qvVeskBarToolpathAnalysis.h"
#include "gui/analysis/qvVeskViewReport.h"
#include "gui/analysis/qvVeskViewStats.h"
#include "gui/shell/qvVeskBarAxisSliders.h"
#include "gui/shell/qvVeskBarMachine.h"
#include "gui/shell/qvVeskBarMoveList.h"
#include "gui/shell/qvVeskBarMoveSlider.h"
#include "gui/shell/qvVeskBarSimulation.h"
#include "gui/shell/qvVeskGuiFlags.h"
#include "gui/shell/qvVeskViewGraphics.h"
#include "platform/kit/qvKitCommands.h"
#include "platform/kit/qvKitDialogs.h"
#include "platform/kit/qvKitLoop.h"
#include "platform/kit/qvKitMessageEvent.h"
#include "platform/kit/qvKitMessages.h"
#include "platform/kit/qvKitWindow.h"

#include <wx/aui/auibar.h>
#include <wx/menu.h>

using platform::kit::GetCommandOfWxId;
using platform::kit::GetWxCommandId;
using platform::kit::qvKitMessageEvent;
using platform::kit::ToHandle;

const char* const qvVeskFrame::kPaneGraphicsView = "GraphicsView";
const char* const qvVeskFrame::kPaneMachineBar = "MachineBar";
const char* const qvVeskFrame::kPaneMoveSlider = "MoveSliderBar";
const char* const qvVeskFrame::kPaneMoveList = "MoveListBar";
const char* const qvVeskFrame::kPaneSimulation = "SimulationBar";
const char* const qvVeskFrame::kPaneAxisSliders = "AxisSlidersBar";
const char* const qvVeskFrame::kPaneReport = "ReportView";
const char* const qvVeskFrame::kPaneStats = "StatisticsView";
const char* const qvVeskFrame::kPaneToolpathAnalysis = "ToolpathAnalysisBar";
const char* const qvVeskFrame::kToolbarSimulation = "Simulation";
const char* const qvVeskFrame::kToolbarTools = "Tools";
const char* const qvVeskFrame::kToolbarView = "View";
const char* const qvVeskFrame::kToolbarFocus = "Focus";
const char* const qvVeskFrame::kToolbarVisibility = "Visibility";
const char* const qvVeskFrame::kToolbarSimulationMode = "SimulationMode";
const char* const qvVeskFrame::kToolbarToolpathAnalysis = "ToolpathAnalysis";
const char* const qvVeskFrame::kToolbarExit = "Exit";
const char* const qvVeskFrame::kToolbarMaterialRemoval = "MaterialRemoval";
const char* const qvVeskFrame::kMenuBar = "MenuBar";

namespace
{

const wxSize kFrameSize(1024, 768);
// The menu bar's own command: its button opens the "&Layouts" menu.
const int kCommandLayoutsMenu = 35961;
// Outside the toolbars' layer, so that the menu bar stands above them.
const int kMenuBarLayer = 11;

// The seven toolbars every frame has, in docking order.
const char* const* StandardToolbars()
{
    static const char* const names[] = {qvVeskFrame::kToolbarSimulation,
                                        qvVeskFrame::kToolbarTools,
                                        qvVeskFrame::kToolbarView,
                                        qvVeskFrame::kToolbarFocus,
                                        qvVeskFrame::kToolbarVisibility,
                                        qvVeskFrame::kToolbarSimulationMode,
                                        qvVeskFrame::kToolbarToolpathAnalysis,
                                        nullptr};
    return names;
}

} // namespace

qvVeskFrame::qvVeskFrame() = default;

qvVeskFrame::~qvVeskFrame()
{
    // As the window goes for good (not on a close that may be refused).
    if (m_endsLoopOnDestroy && m_viewGraphics != nullptr)
        platform::kit::PostQuitMessage(0);
}

bool qvVeskFrame::Create()
{
    return CreateFrameWindow(nullptr, wxDEFAULT_FRAME_STYLE | wxCLIP_CHILDREN);
}

bool qvVeskFrame::CreateFrameWindow(wxWindow* parent, long style)
{
    m_applicationLook =
        qvVeskGuiController::ReadRegistry("ApplicationLook", kDefaultApplicationLook);
    if (!qvBcgFrame::Create(parent, wxEmptyString, wxDefaultPosition, kFrameSize, style))
        return false;
    Bind(platform::kit::QV_EVT_KIT_MESSAGE, &qvVeskFrame::OnKitMessage, this);
    Bind(wxEVT_CLOSE_WINDOW, &qvVeskFrame::OnClose, this);
    CreateMenus();
    CreatePanes();
    return true;
}

void qvVeskFrame::CreatePanes()
{
    m_viewGraphics = new qvVeskViewGraphics(this);
    AddBar(m_viewGraphics, kPaneGraphicsView, "", wxAUI_DOCK_CENTRE);
    m_barMachine = new qvVeskBarMachine(this);
    AddBar(m_barMachine, kPaneMachineBar, "Machine", wxAUI_DOCK_LEFT);
    m_viewStats = new qvVeskViewStats(this);
    AddBar(m_viewStats, kPaneStats, "Statistics", wxAUI_DOCK_LEFT);
    m_barMoveList = new qvVeskBarMoveList(this);
    AddBar(m_barMoveList, kPaneMoveList, "Move list", wxAUI_DOCK_RIGHT);
    m_barAxisSliders = new qvVeskBarAxisSliders(this);
    AddBar(m_barAxisSliders, kPaneAxisSliders, "Axes", wxAUI_DOCK_RIGHT);
    m_barToolpathAnalysis = new qvVeskBarToolpathAnalysis(this);
    AddBar(m_barToolpathAnalysis, kPaneToolpathAnalysis, "Tool path analysis", wxAUI_DOCK_RIGHT);
    m_barSimulation = new qvVeskBarSimulation(this);
    AddBar(m_barSimulation, kPaneSimulation, "Simulation", wxAUI_DOCK_BOTTOM);
    m_barMoveSlider = new qvVeskBarMoveSlider(this);
    AddBar(m_barMoveSlider, kPaneMoveSlider, "Moves", wxAUI_DOCK_BOTTOM);
    m_viewReport = new qvVeskViewReport(this);
    AddBar(m_viewReport, kPaneReport, "Report", wxAUI_DOCK_BOTTOM);
    for (const char* const* name = StandardToolbars(); *name != nullptr; ++name)
        CreateToolbar(*name, *name);
    if (qvVeskGuiFlags::GetAllowExitToolbar())
        CreateToolbar(kToolbarExit, kToolbarExit);
    RecalcLayout();
}

void qvVeskFrame::AddBar(wxWindow* window, const char* name, const std::string& caption,
                         int direction)
{
    if (AddPane(window, name, caption, direction))
        m_titles[name] = caption;
}

void qvVeskFrame::CreateMenus()
{
    m_layoutsMenu.reset(new wxMenu);
    m_layoutsMenu->Append(GetWxCommandId(kCommandResetLayout), "Reset to default");
    m_layoutsMenu->AppendSeparator();
    m_layoutsMenu->Append(GetWxCommandId(kCommandAllWindows), "&All windows");
    m_layoutsMenu->Append(GetWxCommandId(kCommandGraphicsOnly), "&Graphics only");
    m_layoutsMenu->AppendSeparator();
    m_layoutsMenu->Append(GetWxCommandId(kCommandSaveLayout), "Save layout");
    m_layoutsMenu->Append(GetWxCommandId(kCommandLoadLayout), "Load layout");
    for (const int command : {kCommandResetLayout, kCommandAllWindows, kCommandGraphicsOnly,
                              kCommandSaveLayout, kCommandLoadLayout})
    {
        Bind(wxEVT_MENU, &qvVeskFrame::OnLayoutCommand, this, GetWxCommandId(command));
        Bind(wxEVT_UPDATE_UI, &qvVeskFrame::OnUpdateLayoutCommand, this, GetWxCommandId(command));
    }

    // Not one of the toolbars: its buttons are the menus, never customised.
    auto* menuBar = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxAUI_TB_TEXT | wxAUI_TB_HORZ_LAYOUT);
    menuBar->SetName(kMenuBar);
    const int layouts = GetWxCommandId(kCommandLayoutsMenu);
    menuBar->AddTool(layouts, "&Layouts", wxNullBitmap);
    menuBar->Realize();
    menuBar->Bind(
        wxEVT_TOOL, [this, menuBar](wxCommandEvent&) { menuBar->PopupMenu(m_layoutsMenu.get()); },
        layouts);
    wxAuiPaneInfo pane;
    pane.Name(kMenuBar)
        .Caption("Menu bar")
        .ToolbarPane()
        .Top()
        .Layer(kMenuBarLayer)
        .Row(0)
        .Position(0);
    if (!GetDockManager().AddPane(menuBar, pane))
    {
        menuBar->Destroy();
        return;
    }
    m_titles[kMenuBar] = "Menu bar";
}

void qvVeskFrame::CreateToolbar(const char* name, const std::string& caption)
{
    wxAuiToolBar* toolbar = AddToolbarPane(name, caption);
    if (toolbar != nullptr)
    {
        toolbar->SetOverflowVisible(m_customize);
        m_titles[name] = caption;
    }
}

void qvVeskFrame::SetGuiController(qvVeskGuiController* controller)
{
    qvVeskGuiControl::SetGuiController(controller);
    if (m_viewGraphics != nullptr)
        m_viewGraphics->SetGuiController(controller);
    qvVeskGuiControl* const windows[] = {m_barMachine,    m_barMoveSlider,      m_barMoveList,
                                         m_barSimulation, m_barAxisSliders,     m_viewReport,
                                         m_viewStats,     m_barToolpathAnalysis};
    for (qvVeskGuiControl* window : windows)
        if (window != nullptr)
            window->SetGuiController(controller);
}

HWND qvVeskFrame::GetFrameHandle()
{
    return ToHandle(this);
}

HWND qvVeskFrame::GetGraphicsViewHandle()
{
    return m_viewGraphics != nullptr ? ToHandle(m_viewGraphics) : nullptr;
}

HWND qvVeskFrame::GetMachineBarHandle()
{
    return m_barMachine != nullptr ? ToHandle(m_barMachine) : nullptr;
}

void qvVeskFrame::CreateMaterialRemovalToolbar()
{
    if (HasPane(kToolbarMaterialRemoval))
        return;
    CreateToolbar(kToolbarMaterialRemoval, kToolbarMaterialRemoval);
    RecalcLayout();
}

void qvVeskFrame::RefreshVisibilityToolbar()
{
    wxAuiToolBar* toolbar = FindToolbar(kToolbarVisibility);
    if (toolbar != nullptr)
        platform::kit::SendWindowMessage(ToHandle(toolbar), platform::kit::kMsgIdleUpdateCmdUI, 1,
                                         0);
}

void qvVeskFrame::UpdateObjectAvailability()
{
    // The visibility commands ask the controller which objects exist.
    RefreshVisibilityToolbar();
}

void qvVeskFrame::SetCommandImage(int command, int imageCommand)
{
    m_commandImages[command] = imageCommand;
    wxAuiToolBar* toolbar = FindToolbar(kToolbarSimulation);
    if (toolbar != nullptr && toolbar->FindTool(command) != nullptr)
        toolbar->Refresh();
}

int qvVeskFrame::GetCommandImage(int command) const
{
    const auto found = m_commandImages.find(command);
    return found == m_commandImages.end() ? command : found->second;
}

void qvVeskFrame::SetSpeedSliderPosition(int level)
{
    m_speedLevel = level;
}

void qvVeskFrame::ApplyCustomizeFlags(bool customize, bool controlBarMenu)
{
    m_customize = customize;
    m_controlBarMenu = controlBarMenu;
    for (const char* const* name = StandardToolbars(); *name != nullptr; ++name)
    {
        wxAuiToolBar* toolbar = FindToolbar(*name);
        if (toolbar != nullptr)
            toolbar->SetOverflowVisible(customize);
    }
    RecalcLayout();
}

void qvVeskFrame::AllowExitToolbar()
{
    qvVeskGuiFlags::SetAllowExitToolbar(true);
}

void qvVeskFrame::SetFrameUpdateHandler(std::function<void()> handler)
{
    m_frameUpdateHandler = std::move(handler);
}

void qvVeskFrame::SetCloseHandler(std::function<void()> handler)
{
    m_closeHandler = std::move(handler);
}

void qvVeskFrame::OnKitMessage(qvKitMessageEvent& event)
{
    if (event.GetNumber() == platform::kit::kMsgUpdateFrame)
    {
        // A copy: the handler may replace itself.
        const std::function<void()> handler = m_frameUpdateHandler;
        if (handler)
            handler();
        return;
    }
    event.Skip();
}

void qvVeskFrame::OnClose(wxCloseEvent&)
{
    const std::function<void()> handler = m_closeHandler;
    if (handler)
        handler();
    Destroy();
}

void qvVeskFrame::FitToWorkArea()
{
    const int display = wxDisplay::GetFromWindow(this);
    const wxRect area =
        wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    SetSize(0, 0, area.GetWidth(), area.GetHeight());
    RecalcLayout();
}

void qvVeskFrame::FocusGraphicsView()
{
    if (m_viewGraphics != nullptr)
        m_viewGraphics->SetFocus();
}

void qvVeskFrame::SetDocumentPath(const std::string& path)
{
    m_document.SetPathName(path);
}

void qvVeskFrame::RedockFloatingToolbars()
{
    RecalcLayout();
    for (const std::string& name : GetToolbarNames())
    {
        wxAuiPaneInfo& pane = GetDockManager().GetPane(wxString::FromUTF8(name));
        if (pane.IsOk() && pane.IsFloating())
            pane.Dock();
    }
    RecalcLayout();
}

void qvVeskFrame::ShowMenuBar(bool show)
{
    wxAuiPaneInfo& pane = GetDockManager().GetPane(kMenuBar);
    if (!pane.IsOk())
        return;
    // Floated at its last floating place before it goes, as the kit does.
    if (!show)
        pane.Float();
    pane.Show(show);
    RecalcLayout();
}

bool qvVeskFrame::IsMenuBarShown() const
{
    return IsPaneShown(kMenuBar);
}

void qvVeskFrame::RefreshBars()
{
    UpdateWindowUI(wxUPDATE_UI_RECURSE);
}

void qvVeskFrame::RetitleBars()
{
    for (const auto& title : m_titles)
    {
        wxAuiPaneInfo& pane = GetDockManager().GetPane(wxString::FromUTF8(title.first));
        if (pane.IsOk())
            pane.Caption(wxString::FromUTF8(title.second));
    }
}

void qvVeskFrame::OnUpdateLayoutCommand(wxUpdateUIEvent& event)
{
    const qvVeskGuiController* controller = GetGuiController();
    // Resetting is always offered; the others follow the host's layout flag.
    event.Enable(controller != nullptr &&
                 (GetCommandOfWxId(event.GetId()) == kCommandResetLayout ||
                  controller->GetParams().GetLayoutParams().GetEnableMenuLayouts()));
}

void qvVeskFrame::OnLayoutCommand(wxCommandEvent& event)
{
    qvVeskGuiController* controller = GetGuiController();
    if (controller == nullptr)
        return;
    switch (GetCommandOfWxId(event.GetId()))
    {
    case kCommandResetLayout:
        controller->ResetLayout();
        break;
    case kCommandAllWindows:
        controller->LoadLayoutAllWindows();
        break;
    case kCommandGraphicsOnly:
        controller->LoadLayoutNoWindows();
        break;
    case kCommandSaveLayout:
        ChooseLayoutFile(false);
        break;
    case kCommandLoadLayout:
        ChooseLayoutFile(true);
        break;
    default:
        return;
    }
    RecalcLayout();
}

void qvVeskFrame::ChooseLayoutFile(bool load)
{
    RunReported(
        [this, load]
        {
            const std::string filter = GetResourceText(125, "qvVeskan") + "(*.layout)|*.layout||";
            std::string path;
            if (platform::kit::RunFileDialog(load, "layout", "", filter, path) !=
                platform::kit::kKitFileOk)
                return;
            if (load)
                GetGuiController()->LoadLayout(path);
            else
                GetGuiController()->SaveLayout(path);
        });
}
