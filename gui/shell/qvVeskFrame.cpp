#include "gui/shell/qvVeskFrame.h"

#include <wx/display.h>

#include "gui/core/qvVeskGuiController.h"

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
#include "platform/kit/qvKitLoop.h"
#include "platform/kit/qvKitMessageEvent.h"
#include "platform/kit/qvKitMessages.h"
#include "platform/kit/qvKitWindow.h"

#include <wx/aui/auibar.h>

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

namespace
{

const wxSize kFrameSize(1024, 768);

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
    CreatePanes();
    return true;
}

void qvVeskFrame::CreatePanes()
{
    m_viewGraphics = new qvVeskViewGraphics(this);
    AddPane(m_viewGraphics, kPaneGraphicsView, "", wxAUI_DOCK_CENTRE);
    m_barMachine = new qvVeskBarMachine(this);
    AddPane(m_barMachine, kPaneMachineBar, "Machine", wxAUI_DOCK_LEFT);
    m_viewStats = new qvVeskViewStats(this);
    AddPane(m_viewStats, kPaneStats, "Statistics", wxAUI_DOCK_LEFT);
    m_barMoveList = new qvVeskBarMoveList(this);
    AddPane(m_barMoveList, kPaneMoveList, "Move list", wxAUI_DOCK_RIGHT);
    m_barAxisSliders = new qvVeskBarAxisSliders(this);
    AddPane(m_barAxisSliders, kPaneAxisSliders, "Axes", wxAUI_DOCK_RIGHT);
    m_barToolpathAnalysis = new qvVeskBarToolpathAnalysis(this);
    AddPane(m_barToolpathAnalysis, kPaneToolpathAnalysis, "Tool path analysis", wxAUI_DOCK_RIGHT);
    m_barSimulation = new qvVeskBarSimulation(this);
    AddPane(m_barSimulation, kPaneSimulation, "Simulation", wxAUI_DOCK_BOTTOM);
    m_barMoveSlider = new qvVeskBarMoveSlider(this);
    AddPane(m_barMoveSlider, kPaneMoveSlider, "Moves", wxAUI_DOCK_BOTTOM);
    m_viewReport = new qvVeskViewReport(this);
    AddPane(m_viewReport, kPaneReport, "Report", wxAUI_DOCK_BOTTOM);
    for (const char* const* name = StandardToolbars(); *name != nullptr; ++name)
        CreateToolbar(*name, *name);
    if (qvVeskGuiFlags::GetAllowExitToolbar())
        CreateToolbar(kToolbarExit, kToolbarExit);
    RecalcLayout();
}

void qvVeskFrame::CreateToolbar(const char* name, const std::string& caption)
{
    wxAuiToolBar* toolbar = AddToolbarPane(name, caption);
    if (toolbar != nullptr)
        toolbar->SetOverflowVisible(m_customize);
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
    wxMenuBar* menuBar = GetMenuBar();
    if (menuBar != nullptr)
        menuBar->Show(show);
}
