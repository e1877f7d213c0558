/*
 * Builds the application's main frame and answers for it afterwards. CreateFrameWindow makes the
 * window and binds the events; OnCreate then makes the views and bars, the menu bar and toolbars,
 * docks them and registers the command targets, in that order, since each step uses what the
 * earlier ones made. The tables of toolbar records and dock order drive creation, docking,
 * captions and lookup by name. At run time the frame passes the controller to its windows,
 * forwards slider and kit messages to it, fills pop-up menus as they open and keeps button images,
 * captions and title up to date.
 */
#include "gui/shell/qvVeskFrame.h"

#include <wx/display.h>

#include "gui/core/qvVeskExceptionHandler.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiFacade.h"
#include "gui/core/qvVeskGuiLayoutParams.h"
#include "gui/core/qvVeskGuiResources.h"
#include "outside/veskan/core/qvIVeskinViewService.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/qvVeskanMDef.h"
#include "outside/veskan/model/qvVeskanUtils.h"

#include "gui/analysis/qvVeskBarToolpathAnalysis.h"
#include "gui/analysis/qvVeskDialogCollCheckGroup.h"
#include "gui/analysis/qvVeskPPageCollCheck.h"
#include "gui/analysis/qvVeskViewReport.h"
#include "gui/analysis/qvVeskViewStats.h"
#include "gui/core/qvIVeskGuiWindows.h"
#include "gui/core/qvVeskGuiFlags.h"
#include "gui/shell/qvVeskBarAxisSliders.h"
#include "gui/shell/qvVeskBarMoveList.h"
#include "gui/shell/qvVeskBarMoveSlider.h"
#include "gui/shell/qvVeskBarSimulation.h"
#include "gui/shell/qvVeskBarSimulationContainer.h"
#include "gui/shell/qvVeskCommandImages.h"
#include "gui/shell/qvVeskCommandTable.h"
#include "gui/shell/qvVeskMachineTree.h"
#include "gui/shell/qvVeskMenuBar.h"
#include "gui/shell/qvVeskMenuResources.h"
#include "gui/shell/qvVeskToolbar.h"
#include "gui/shell/qvVeskToolbarSpeed.h"
#include "gui/shell/qvVeskViewGraphics.h"
#include "gui/shell/qvVeskViewMachine.h"
#include "gui/shell/qvVeskViewMachineProps.h"
#include "gui/shell/qvVeskViewMachineTree.h"
#include "platform/kit/qvBcgSlider.h"
#include "platform/kit/qvKitCommands.h"
#include "platform/kit/qvKitDialogs.h"
#include "platform/kit/qvKitLoop.h"
#include "platform/kit/qvKitMessageEvent.h"
#include "platform/kit/qvKitMessages.h"
#include "platform/kit/qvKitText.h"
#include "platform/kit/qvKitWindow.h"
#include "platform/qvFiles.h"

#include <wx/aui/auibar.h>
#include <wx/menu.h>
#include <wx/statusbr.h>

#include <filesystem>

using platform::kit::GetCommandOfWxId;
using platform::kit::GetWxCommandId;
using platform::kit::qvKitMessageEvent;
using platform::kit::ToHandle;

// A pane's name is its key in the dock manager and in m_titles. Docking, tabs, icons and captions
// all find the pane by it, so the names must stay distinct.
const char* const qvVeskFrame::kPaneGraphicsView = "GraphicsView";
const char* const qvVeskFrame::kPaneMachineBar = "MachineBar";
const char* const qvVeskFrame::kPaneMoveSlider = "MoveSliderBar";
const char* const qvVeskFrame::kPaneMoveList = "MoveListBar";
const char* const qvVeskFrame::kPaneSimulation = "SimulationBar";
const char* const qvVeskFrame::kPaneAxisSliders = "AxisSlidersBar";
const char* const qvVeskFrame::kPaneReport = "ReportView";
const char* const qvVeskFrame::kPaneStats = "StatisticsView";
const char* const qvVeskFrame::kPaneToolpathAnalysis = "ToolpathAnalysisBar";
// Toolbar names serve as pane names too, and are the keys by which kToolbars and ToolbarMember are
// searched.
const char* const qvVeskFrame::kToolbarControl = "Control";
const char* const qvVeskFrame::kToolbarSettings = "Settings";
const char* const qvVeskFrame::kToolbarView = "View";
const char* const qvVeskFrame::kToolbarFocus = "Focus";
const char* const qvVeskFrame::kToolbarVisibility = "Visibility";
const char* const qvVeskFrame::kToolbarModes = "Modes";
const char* const qvVeskFrame::kToolbarToolpath = "Toolpath";
const char* const qvVeskFrame::kToolbarExit = "Exit";
const char* const qvVeskFrame::kToolbarVerifier = "Verifier";
const char* const qvVeskFrame::kMenuBar = "MenuBar";

namespace
{

// Share of the screen's work area a window takes at its first start.
const double kFirstStartShare = 0.95;
const int kIdMenuBar = 0xE806;
// Buttons whose images the controller swaps, and the commands of the images.
const int kCommandRun = 35775;
const int kCommandPause = 35776;
const int kCommandRestart = 36211;
const int kImageRestartHighlighted = 37365;
const int kCommandGougeReport = 37384;
const int kImageGougeReportHighlighted = 37385;
// The Visibility toolbar's buttons that drop down a Show/Transparent/Hide menu.
const int kCommandToolVisibility = 35939;
const int kCommandWorkpieceVisibility = 35818;
const int kCommandStockVisibility = 35921;
const int kCommandMachineHousingVisibility = 35918;
// The two image toolbars' resources, small and large.
const int kToolbarImagesA = 406;
const int kToolbarImagesALarge = 191;
const int kToolbarImagesB = 403;
const int kToolbarImagesBLarge = 190;
// Outside the toolbars' layer, so that the menu bar stands above them.
const int kMenuBarLayer = 11;

// A toolbar: its resources (small, which is also its window id, and
// large), its caption text and its entry in the Toolbars list.
struct ToolbarRecord
{
    const char* name;
    int small;
    int large;
    // Equal to the small resource's id except for the Exit toolbar, which has 36269 here and 485
    // there.
    int caption;
    int listCommand;
};

// In creation order; the Verifier toolbar comes later, when the core has
// a verifier.
const ToolbarRecord kToolbars[] = {
    {qvVeskFrame::kToolbarControl, 178, 188, 178, 37366},
    {qvVeskFrame::kToolbarSettings, 180, 189, 180, 37367},
    {qvVeskFrame::kToolbarView, 143, 186, 143, 37370},
    {qvVeskFrame::kToolbarFocus, 416, 192, 416, 37369},
    {qvVeskFrame::kToolbarVisibility, 146, 187, 146, 37371},
    {qvVeskFrame::kToolbarModes, 486, 197, 486, 37368},
    {qvVeskFrame::kToolbarToolpath, 582, 198, 582, 37372},
    {qvVeskFrame::kToolbarExit, 485, 196, 36269, qvVeskFrame::kCommandToolbarExit},
    {qvVeskFrame::kToolbarVerifier, 536, 200, 536, 37374},
};

// The seven toolbars every frame has, then Exit and Verifier.
const size_t kStandardToolbarCount = 7;

// Toolbars dock in this order, one after the other in the top row.
const char* const kDockOrder[] = {
    qvVeskFrame::kToolbarVisibility, qvVeskFrame::kToolbarView,  qvVeskFrame::kToolbarSettings,
    qvVeskFrame::kToolbarControl,    qvVeskFrame::kToolbarFocus, qvVeskFrame::kToolbarModes,
    qvVeskFrame::kToolbarToolpath,   qvVeskFrame::kToolbarExit,  qvVeskFrame::kToolbarVerifier};

// Null for a name outside the table. MakeToolbar's callers and DockToolbar use the record
// untested, so they must pass names from kToolbars.
const ToolbarRecord* FindToolbarRecord(const std::string& name)
{
    for (const ToolbarRecord& record : kToolbars)
        if (name == record.name)
            return &record;
    return nullptr;
}

// A caption: the command text of its window's or toolbar's id ("VeskCommand
// # <text id>" when the text is missing).
std::string CaptionText(int id)
{
    return GetCommandText(id);
}

// The prompt of a command: its tool-tip text, empty when it has none (so
// that the next callback may answer).
void FramePrompt(unsigned command, std::string& text)
{
    try
    {
        text = GetResourceText(static_cast<uint32_t>(command), "VeskTip");
    }
    catch (...)
    {
        text.clear();
    }
}

// The program, then the machine and the NC file when they are loaded:
// "qvsimgui — mill5x_tt_demo — demo5x.cl".
std::string JobTitle(const qvVeskGuiController* controller)
{
    // The machine is named without its extension, the NC file with it. A part whose file name is
    // empty is left out together with its dash, and without a core the program's name stands
    // alone.
    std::string title = std::filesystem::path(platform::GetExecutablePath()).stem().string();
    const qvVeskanFacade* core = controller != nullptr ? controller->GetCoreFacade() : nullptr;
    if (core == nullptr)
        return title;
    // OnUpdateFrameTitle reads the title as UTF-8, so the dash has to be encoded as UTF-8 in the
    // program too.
    const char* const kDash = " \u2014 ";
    if (core->IsMachineLoaded() && !core->GetMachineFileName().empty())
        title += kDash + std::filesystem::path(core->GetMachineFileName()).stem().string();
    if (!core->IsMoveListEmpty() && !controller->GetToolPathFileName().empty())
        title +=
            kDash + std::filesystem::path(controller->GetToolPathFileName()).filename().string();
    return title;
}

// The index in kDockOrder is the position in the row: Visibility gets 0, Control 3 and Verifier 8.
// An unknown name gets 0 as well.
int DockPosition(const std::string& name)
{
    for (size_t i = 0; i < sizeof kDockOrder / sizeof kDockOrder[0]; ++i)
        if (name == kDockOrder[i])
            return static_cast<int>(i);
    return 0;
}

} // namespace

qvVeskFrame::qvVeskFrame() : m_hostlessExitHandler([] { qvVeskGuiFacade::Destroy(); }) {}

// The null tests cover a frame whose creation stopped before its views were made. The quit message
// is posted only for a frame marked as the one that ends the loop.
qvVeskFrame::~qvVeskFrame()
{
    // The windows are still there: wx destroys them after this.
    if (m_viewReport != nullptr)
        m_viewReport->ClearReport();
    // As the window goes for good (not on a close that may be refused).
    if (m_endsLoopOnDestroy && m_viewGraphics != nullptr)
        platform::kit::PostQuitMessage(0);
}

bool qvVeskFrame::Create()
{
    return CreateFrameWindow(nullptr, wxDEFAULT_FRAME_STYLE | wxCLIP_CHILDREN);
}

// A window without a parent is centred in the work area at 95 percent of its size: an area of 2000
// by 1000 gives a frame of 1900 by 950, set in by 50 and 25 pixels. With a parent, the system
// chooses the position.
bool qvVeskFrame::CreateFrameWindow(wxWindow* parent, long style)
{
    m_nAppLook = qvVeskGuiController::ReadRegistry("ApplicationLook", kDefaultApplicationLook);
    // Read before OnCreate, which loads the command images with this file name.
    m_alternateResourcesFileName = qvVeskGuiController::GetAlternateResourcesFileName();
    const wxRect area = wxDisplay().GetClientArea();
    const wxSize size(static_cast<int>(area.width * kFirstStartShare),
                      static_cast<int>(area.height * kFirstStartShare));
    const wxPoint origin =
        parent == nullptr ? area.GetPosition() + (area.GetSize() - size) / 2 : wxDefaultPosition;
    if (!qvBcgFrame::Create(parent, wxEmptyString, origin, size, style))
        return false;
    Bind(platform::kit::QV_EVT_KIT_MESSAGE, &qvVeskFrame::OnKitMessage, this);
    Bind(wxEVT_CLOSE_WINDOW, &qvVeskFrame::OnClose, this);
    Bind(wxEVT_IDLE, &qvVeskFrame::OnIdle, this);
    Bind(wxEVT_MENU_OPEN, &qvVeskFrame::OnMenuOpen, this);
    // Each trackbar code has its own event type, and the codes run without gaps from TB_LINEUP to
    // TB_ENDTRACK, so one binding per code catches every slider movement.
    for (int code = platform::kit::qvBcgSlider::TB_LINEUP;
         code <= platform::kit::qvBcgSlider::TB_ENDTRACK; ++code)
        Bind(wxEventTypeTag<wxScrollEvent>(platform::kit::qvBcgSlider::GetEventType(code)),
             &qvVeskFrame::OnSlider, this);
    BindCommandHandlers();
    // The candidates of the collision-check add menu, whatever wx ids they got.
    Bind(wxEVT_MENU, &qvVeskFrame::OnCollisionGroupCommand, this);
    // OnCreate answers 0 for success and -1 for failure. The layout is calculated only once all
    // the panes are in place.
    if (OnCreate() != 0)
        return false;
    RecalcLayout();
    return true;
}

int qvVeskFrame::OnCreate()
{
    // The views and bars come first: DockBars docks them, and the command targets at the end are
    // taken from them.
    if (!OnCreateClient())
        return -1;
    AddPromptCallback(&FramePrompt);
    if (!CreateMenuBar())
        return -1;

    // Each toolbar from its large or small resource, captioned by its id.
    const auto make = [this](const char* name)
    {
        const ToolbarRecord* record = FindToolbarRecord(name);
        return MakeToolbar(record->small, record->large, record->small);
    };
    // Every toolbar is made here but docked later, by DockBars in the order of kDockOrder, so the
    // order of creation does not decide the order on screen.
    m_toolbarControl = make(kToolbarControl);
    m_toolbarSettings = make(kToolbarSettings);
    m_toolbarView = make(kToolbarView);
    m_toolbarFocus = make(kToolbarFocus);
    m_toolbarVisibility = make(kToolbarVisibility);
    m_toolbarModes = make(kToolbarModes);
    m_toolbarToolpath = make(kToolbarToolpath);
    // Two toolbars that only bring the images of buttons no toolbar shows.
    qvVeskToolbar* imagesA = MakeToolbar(kToolbarImagesA, kToolbarImagesALarge, kToolbarImagesA);
    qvVeskToolbar* imagesB = MakeToolbar(kToolbarImagesB, kToolbarImagesBLarge, kToolbarImagesB);
    m_toolbarExit = make(kToolbarExit);

    for (qvVeskToolbar* toolbar :
         {m_toolbarControl, m_toolbarSettings, m_toolbarView, m_toolbarFocus, m_toolbarVisibility,
          m_toolbarModes, m_toolbarToolpath, imagesA, imagesB, m_toolbarExit})
        TranslateToolbarButtons(*toolbar, true);
    LoadCommandImages(nullptr, m_alternateResourcesFileName);

    // The image indexes are taken while the two helper toolbars still exist. GetCommandImageIndex
    // hands them out later, when SetCommandImage swaps a button's picture.
    m_imagePause = GetToolbarButtonImage(*imagesB, kCommandPause);
    m_imageRun = GetToolbarButtonImage(*m_toolbarControl, kCommandRun);
    m_imageRestart = GetToolbarButtonImage(*m_toolbarControl, kCommandRestart);
    m_imageRestartHighlighted = GetToolbarButtonImage(*imagesB, kImageRestartHighlighted);
    m_imageGougeReportHighlighted = GetToolbarButtonImage(*imagesB, kImageGougeReportHighlighted);
    // Nothing docks these two toolbars; their work ends once the indexes are stored.
    imagesA->Destroy();
    imagesB->Destroy();
    // Read once and used twice below. When the toolbar is not allowed, the member becomes null,
    // which the lookups and loops over the toolbars take as "not there".
    const bool exitToolbar = qvVeskGuiFlags::GetAllowExitToolbar();
    if (!exitToolbar)
    {
        m_toolbarExit->Destroy();
        m_toolbarExit = nullptr;
    }
    // The speed slider in place of its button, as the kit resets the toolbar.
    m_toolbarControl->ReplaceButton(qvVeskToolbarSpeed::kCommand,
                                    std::make_unique<qvVeskToolbarSpeed>());

    CreateStatusBar();
    DockBars();
    // Icons are set by pane name, so this follows DockBars. The Exit toolbar is docked afterwards
    // because DockBars leaves it out.
    SetPaneIcons();
    if (exitToolbar)
    {
        DockToolbar(m_toolbarExit, kToolbarExit);
        // The Exit toolbar may always be customised.
        m_toolbarExit->SetOverflowVisible(true);
    }
    EnableFullScreenCommand();
    // Commands of the machine and of these bars reach them first.
    if (GetMachineTreeView() != nullptr)
        AddCommandTarget(GetMachineTreeView());
    // The collision page belongs to the machine view's property view, which must be complete by
    // now. Its two panes are registered as separate targets.
    qvVeskPPageCollCheck* page = m_viewMachine->GetPropertyView()->GetCollisionPage();
    AddCommandTarget(page->GetPane(0));
    AddCommandTarget(page->GetPane(1));
    AddCommandTarget(m_barToolpathAnalysis);
    AddCommandTarget(m_barSimulation);
    SetWindowMenuPlaceholder(kCommandOtherBars);
    return 0;
}

// Makes the views and bars as children of the frame, but only the graphics view becomes a pane
// here, in the centre. The others wait for DockBars, which needs their captions and tab order.
bool qvVeskFrame::OnCreateClient()
{
    m_viewGraphics = new qvVeskViewGraphics(this);
    if (!AddPane(m_viewGraphics, kPaneGraphicsView, "", wxAUI_DOCK_CENTRE))
        return false;
    m_viewMachine = new qvVeskViewMachine(this);
    // The ids given here and below are also text ids: DockBars looks up the captions of these
    // windows with the same constants.
    m_viewMachine->SetId(kIdViewMachine);
    m_viewStats = new qvVeskViewStats(this);
    m_viewStats->SetId(kIdViewStats);
    m_viewReport = new qvVeskViewReport(this);
    m_viewReport->SetId(kIdViewReport);
    m_barMoveList = new qvVeskBarMoveList(this);
    m_barMoveList->SetId(kIdBarMoveList);
    // This bar and the tool-path analysis are created in two steps, the object first and its
    // window by CreateBar. If either window fails, the creation of the whole frame fails.
    m_barSimulation = new qvVeskBarSimulationContainer;
    if (!m_barSimulation->CreateBar(this, qvVeskBarSimulationContainer::kCommandId,
                                    qvVeskBarSimulationContainer::kTemplateId))
        return false;
    m_barAxisSliders = new qvVeskBarAxisSliders(this);
    m_barMoveSlider = new qvVeskBarMoveSlider(this, CaptionText(kTextBarMoveSlider));
    m_barToolpathAnalysis = new qvVeskBarToolpathAnalysis;
    m_barToolpathAnalysis->SetFrame(this);
    if (!m_barToolpathAnalysis->CreateBar(this, qvVeskBarToolpathAnalysis::kCommandId,
                                          qvVeskBarToolpathAnalysis::kTemplateId))
        return false;
    m_viewGraphics->Refresh();
    return true;
}

// This getter and those after it hand out the frame's windows as interfaces. The conversion needs
// the complete classes, which is why their headers are included here.
qvIVeskStatisticsView* qvVeskFrame::GetStatisticsView() const
{
    return m_viewStats;
}

qvIVeskToolpathAnalysisBar* qvVeskFrame::GetToolpathAnalysisBar() const
{
    return m_barToolpathAnalysis;
}

qvIVeskGraphicsView* qvVeskFrame::GetGraphicsViewWindow() const
{
    return m_viewGraphics;
}

qvIVeskMachineBar* qvVeskFrame::GetMachineBar() const
{
    return m_viewMachine;
}

qvIVeskMoveSliderBar* qvVeskFrame::GetMoveSliderBar() const
{
    return m_barMoveSlider;
}

qvIVeskMoveListBar* qvVeskFrame::GetMoveListBar() const
{
    return m_barMoveList;
}

qvIVeskSimulationBar* qvVeskFrame::GetSimulationBar() const
{
    // Gives the simulation inside the container, not the container itself, and null while there is
    // no container.
    return GetBarSimulation();
}

qvIVeskAxisSlidersBar* qvVeskFrame::GetAxisSlidersBar() const
{
    return m_barAxisSliders;
}

qvIVeskReportView* qvVeskFrame::GetReportView() const
{
    return m_viewReport;
}

bool qvVeskFrame::Destroy()
{
    return qvBcgFrame::Destroy();
}

void qvVeskFrame::CloseWhenIdle()
{
    // Close runs from the event loop after the current handler has returned, so code further up
    // the call stack can still use the frame.
    CallAfter([this] { Close(); });
}

void qvVeskFrame::ShowFrame()
{
    Show(true);
    Update();
}

void qvVeskFrame::Repaint()
{
    Refresh(true);
    Update();
}

void qvVeskFrame::SetFrameTitle(const std::string& title)
{
    SetTitle(title);
}

void qvVeskFrame::ShowStatusMessage(const std::string& message)
{
    wxStatusBar* bar = GetStatusBar();
    if (bar == nullptr)
        return;
    // The text is set only when it differs, so a repeated message does not repaint the bar.
    if (bar->GetStatusText() != wxString::FromUTF8(message))
        bar->SetStatusText(wxString::FromUTF8(message));
    if (!bar->IsShown())
    {
        bar->Show();
        // Showing the bar takes room from the client area; the size event makes the frame lay
        // itself out again.
        SendSizeEvent();
    }
}

bool qvVeskFrame::SaveWorkspace(const std::string& settingsKeyPath)
{
    return qvBcgFrame::SaveWorkspace(settingsKeyPath);
}

bool qvVeskFrame::LoadWorkspace(const std::string& settingsKeyPath)
{
    return qvBcgFrame::LoadWorkspace(settingsKeyPath);
}

void qvVeskFrame::UpdateAfterLayout()
{
    qvBcgFrame::UpdateAfterLayout();
}

// Gives the windows their first places. Each AttachAsTab names two panes, so both must have been
// added before it; keep that order when adding a bar.
void qvVeskFrame::DockBars()
{
    m_wndMenuBar->Show();
    for (const char* name : kDockOrder)
    {
        // Two toolbars are left out: OnCreate docks Exit if it is allowed, and
        // CreateVerifierToolbar docks Verifier when it is made. The names are character pointers,
        // so the std::string makes the comparison one of text, not of addresses.
        qvVeskToolbar** toolbar = ToolbarMember(name);
        if (toolbar != nullptr && *toolbar != nullptr && name != std::string(kToolbarExit) &&
            name != std::string(kToolbarVerifier))
            DockToolbar(*toolbar, name);
    }
    // The move list at the bottom, the axis sliders a hidden tab of it.
    AddBar(m_barMoveList, kPaneMoveList, CaptionText(kIdBarMoveList), wxAUI_DOCK_BOTTOM);
    AddBar(m_barAxisSliders, kPaneAxisSliders, CaptionText(kTextBarAxisSliders), wxAUI_DOCK_BOTTOM);
    AttachAsTab(kPaneAxisSliders, kPaneMoveList, false);
    // Hidden after being attached, so that the sliders already have their place beside the move
    // list when they are shown.
    ShowPane(kPaneAxisSliders, false);
    // The report with the machine, the statistics, the tool-path analysis and
    // the simulation as its tabs.
    AddBar(m_viewReport, kPaneReport, CaptionText(kIdViewReport), wxAUI_DOCK_LEFT);
    AddBar(m_viewMachine, kPaneMachineBar, CaptionText(kIdViewMachine), wxAUI_DOCK_LEFT);
    AddBar(m_viewStats, kPaneStats, CaptionText(kIdViewStats), wxAUI_DOCK_LEFT);
    AddBar(m_barToolpathAnalysis, kPaneToolpathAnalysis, CaptionText(kIdBarToolpathAnalysis),
           wxAUI_DOCK_LEFT);
    AddBar(m_barSimulation, kPaneSimulation, CaptionText(kTextBarSimulation), wxAUI_DOCK_LEFT);
    // The report is added first because it is the pane that the other four join.
    for (const char* tab : {kPaneMachineBar, kPaneStats, kPaneToolpathAnalysis, kPaneSimulation})
        AttachAsTab(tab, kPaneReport, false);
    // Nearer the view than the move list.
    AddBar(m_barMoveSlider, kPaneMoveSlider, CaptionText(kTextBarMoveSlider), wxAUI_DOCK_BOTTOM);
    GetDockManager().GetPane(m_barMoveSlider).Row(1);
}

void qvVeskFrame::SetPaneIcons()
{
    const struct
    {
        const char* pane;
        int icon;
    } icons[] = {{kPaneReport, 312},           {kPaneMachineBar, 309}, {kPaneStats, 404},
                 {kPaneToolpathAnalysis, 444}, {kPaneMoveList, 310},   {kPaneAxisSliders, 313},
                 {kPaneMoveSlider, 314},       {kPaneSimulation, 445}};
    for (const auto& icon : icons)
        SetPaneIcon(icon.pane, LoadPngIcon(icon.icon));
}

// The caption is remembered only for a pane that was really added. SetBarCaptions later writes the
// remembered captions back to the panes.
void qvVeskFrame::AddBar(wxWindow* window, const char* name, const std::string& caption,
                         int direction)
{
    if (AddPane(window, name, caption, direction))
        m_titles[name] = caption;
}

bool qvVeskFrame::CreateMenuBar()
{
    m_wndMenuBar = new qvVeskMenuBar;
    if (!m_wndMenuBar->Create(this, GetWxCommandId(kIdMenuBar)))
    {
        // Without a window, wx does not own the object, so it is deleted by hand. The pointer is
        // cleared because ApplyResourceTexts tests it.
        delete m_wndMenuBar;
        m_wndMenuBar = nullptr;
        return false;
    }
    const std::string caption = GetMenuBarText(0);
    m_wndMenuBar->SetName(kMenuBar);
    m_wndMenuBar->SetLabel(platform::kit::FromAnsi(caption));
    // The loaded menu lives only to the end of this statement.
    m_wndMenuBar->SetDefaultMenu(*LoadMenuResource(qvVeskMenus::kMainMenu));
    // wxAUI puts toolbar panes in layer 10 by default, and a higher layer lies further from the
    // centre. Layer 11 therefore keeps the menu bar above the toolbars wherever they are docked in
    // the top area.
    wxAuiPaneInfo pane;
    pane.Name(kMenuBar)
        .Caption(platform::kit::FromAnsi(caption))
        .ToolbarPane()
        .Top()
        .Layer(kMenuBarLayer)
        .Row(0)
        .Position(0);
    if (!GetDockManager().AddPane(m_wndMenuBar, pane))
    {
        // From here on the object is a real child window, so it goes by Destroy and not by delete.
        m_wndMenuBar->Destroy();
        m_wndMenuBar = nullptr;
        return false;
    }
    m_titles[kMenuBar] = caption;
    return true;
}

// Loads the small or the large resource by the large-icons flag; controlId stays the same for
// both, so the toolbar keeps its id when the icon size changes.
qvVeskToolbar* qvVeskFrame::MakeToolbar(int small, int large, int controlId)
{
    auto* toolbar = new qvVeskToolbar;
    try
    {
        CreateToolbar(*toolbar, this, qvVeskGuiFlags::GetLargeIcons() ? large : small, controlId);
    }
    catch (...)
    {
        // Not created: the object is the frame's to delete.
        delete toolbar;
        // Thrown on after the cleanup: the caller learns of the failure and never gets a half-made
        // toolbar.
        throw;
    }
    // A toolbar made later, such as the Verifier's, starts with the customisation setting that was
    // last applied.
    toolbar->SetOverflowVisible(m_customize);
    return toolbar;
}

// The pane is added with the text of the small resource's id, while m_titles keeps that of the
// caption id. For Exit these are texts 485 and 36269, and the second appears once SetBarCaptions
// runs.
void qvVeskFrame::DockToolbar(qvVeskToolbar* toolbar, const char* name)
{
    const ToolbarRecord* record = FindToolbarRecord(name);
    if (!AddToolbarPane(toolbar, name, CaptionText(record->small)))
        return;
    GetDockManager().GetPane(toolbar).Position(DockPosition(name));
    m_titles[name] = CaptionText(record->caption);
}

// Returns the address of the member, not the toolbar: null means an unknown name, while a pointer
// to null means a known toolbar that does not exist at present. Callers have to test both.
qvVeskToolbar** qvVeskFrame::ToolbarMember(const std::string& name)
{
    // Must stay in the order of kToolbars and have as many entries, because the index found in
    // that table is used here.
    qvVeskToolbar** const members[] = {
        &m_toolbarControl,  &m_toolbarSettings,   &m_toolbarView,
        &m_toolbarFocus,    &m_toolbarVisibility, &m_toolbarModes,
        &m_toolbarToolpath, &m_toolbarExit,       &m_toolbarVerifier};
    for (size_t i = 0; i < sizeof kToolbars / sizeof kToolbars[0]; ++i)
        if (name == kToolbars[i].name)
            return members[i];
    return nullptr;
}

qvVeskToolbar* qvVeskFrame::GetToolbar(const std::string& name) const
{
    // ToolbarMember is not const since it gives access to the member itself; here the member is
    // only read.
    qvVeskToolbar** member = const_cast<qvVeskFrame*>(this)->ToolbarMember(name);
    return member != nullptr ? *member : nullptr;
}

// The name is set as soon as the command is found, even if that toolbar does not exist and null is
// returned. For a command outside the list the name stays unchanged.
qvVeskToolbar* qvVeskFrame::ToolbarOfListCommand(int command, std::string& name) const
{
    for (const ToolbarRecord& record : kToolbars)
    {
        if (record.listCommand != command)
            continue;
        name = record.name;
        return GetToolbar(name);
    }
    return nullptr;
}

// The View toolbar, for example, gives 143 with small icons and 186 with large ones. An unknown
// name gives 0.
int qvVeskFrame::GetToolbarResource(const std::string& toolbar) const
{
    const ToolbarRecord* record = FindToolbarRecord(toolbar);
    if (record == nullptr)
        return 0;
    return qvVeskGuiFlags::GetLargeIcons() ? record->large : record->small;
}

// A null controller is passed on as well, which detaches the windows. Windows not yet made are
// skipped, and the report view has to accept the same controller twice.
void qvVeskFrame::SetGuiController(qvVeskGuiController* controller)
{
    qvVeskGuiControl::SetGuiController(controller);
    // The report first and once more at the end: it reaches the others.
    qvVeskGuiControl* const windows[] = {
        m_viewReport,          m_barMoveList,  m_barSimulation, m_barAxisSliders, m_barMoveSlider,
        m_barToolpathAnalysis, m_viewGraphics, m_viewMachine,   m_viewStats,      m_viewReport};
    for (qvVeskGuiControl* window : windows)
        if (window != nullptr)
            window->SetGuiController(controller);
}

qvVeskBarSimulation* qvVeskFrame::GetBarSimulation() const
{
    return m_barSimulation != nullptr ? m_barSimulation->GetSimulation() : nullptr;
}

HWND qvVeskFrame::GetFrameHandle()
{
    return ToHandle(this);
}

HWND qvVeskFrame::GetGraphicsViewHandle()
{
    return m_viewGraphics != nullptr ? ToHandle(m_viewGraphics) : nullptr;
}

qvVeskViewMachineTree* qvVeskFrame::GetMachineTreeView() const
{
    return m_viewMachine != nullptr ? m_viewMachine->GetTreeView() : nullptr;
}

HWND qvVeskFrame::GetMachineBarHandle()
{
    return m_viewMachine != nullptr ? ToHandle(m_viewMachine) : nullptr;
}

// Does nothing when the toolbar exists, so it may be called repeatedly. It repeats for one toolbar
// the steps OnCreate takes for the others: make, translate, dock, load images, take the index.
void qvVeskFrame::CreateVerifierToolbar()
{
    if (m_toolbarVerifier != nullptr)
        return;
    const ToolbarRecord* record = FindToolbarRecord(kToolbarVerifier);
    m_toolbarVerifier = MakeToolbar(record->small, record->large, record->small);
    TranslateToolbarButtons(*m_toolbarVerifier, true);
    DockToolbar(m_toolbarVerifier, kToolbarVerifier);
    // MakeToolbar has already applied the frame's own setting. This can only switch customising
    // on, when the controller's layout parameters ask for it.
    const qvVeskGuiController* controller = GetGuiController();
    if (controller != nullptr &&
        controller->GetParams().GetLayoutParams().GetEnableToolbarCustomize())
        m_toolbarVerifier->SetOverflowVisible(true);
    LoadCommandImages(nullptr, "");
    // The gouge report's normal image exists only from here on, since its button is on this
    // toolbar; the highlighted one was taken in OnCreate.
    m_imageGougeReport = GetToolbarButtonImage(*m_toolbarVerifier, kCommandGougeReport);
    RecalcLayout();
}

void qvVeskFrame::UpdateVisibilityButtons()
{
    if (m_toolbarVisibility != nullptr)
        m_toolbarVisibility->UpdateButtons();
}

// Collects the names of all nodes of the kind and asks the core for each one's data until a node
// names a geometry file. Nodes without such a file do not count, so a machine can list a workpiece
// and still answer false. Without a controller, core or machine definition the answer is false.
bool qvVeskFrame::IsMachineNodeTypeAvailable(int nodeType) const
{
    const qvVeskGuiController* controller = GetGuiController();
    qvVeskanFacade* core = controller != nullptr ? controller->GetCoreFacade() : nullptr;
    qvVeskanMDef* mdef = core != nullptr ? core->GetMDef() : nullptr;
    if (mdef == nullptr)
        return false;
    std::vector<std::string> names;
    switch (nodeType)
    {
    case kNodeMachineHousing:
        names = mdef->GetMachineHousing();
        break;
    case kNodeWorkpiece:
        names = mdef->GetWorkpieces();
        break;
    case kNodeStock:
        names = mdef->GetStocks();
        break;
    case kNodeInitialStock:
        names = mdef->GetInitialStocks();
        break;
    // A kind not listed leaves the names empty, so the loop below does not run and the answer is
    // false.
    default:
        break;
    }
    for (const std::string& name : names)
    {
        // The node goes back to the core however the read ends.
        std::unique_ptr<qvVeskanMDefNode, void (*)(qvVeskanMDefNode*)> node(
            qvVeskanMDefNode::Alloc(), &qvVeskanMDefNode::Free);
        // Kind and name are the question; GetNodeData reads them and fills in the rest of the
        // node.
        node->m_kind = nodeType;
        node->m_id = name;
        mdef->GetNodeData(*node);
        // Something to show: the node names its geometry file.
        if (!node->m_geometryFile.empty())
            return true;
    }
    return false;
}

// Asking the core means reading node after node, so the answers are kept in flags. The flags are
// set before the buttons are updated, so the update finds the new values.
void qvVeskFrame::UpdateObjectAvailability()
{
    m_bWorkpieceAvailable = IsMachineNodeTypeAvailable(kNodeWorkpiece);
    m_bInitialStockAvailable = IsMachineNodeTypeAvailable(kNodeInitialStock);
    m_bMachineHousingAvailable = IsMachineNodeTypeAvailable(kNodeMachineHousing);
    UpdateVisibilityButtons();
}

// Turns an image's command into its index in the toolbar images. An unknown command gives -1,
// which SetCommandImage takes as "leave the button alone".
int qvVeskFrame::GetCommandImageIndex(int imageCommand) const
{
    switch (imageCommand)
    {
    case kCommandRun:
        return m_imageRun;
    case kCommandPause:
        return m_imagePause;
    case kCommandRestart:
        return m_imageRestart;
    case kImageRestartHighlighted:
        return m_imageRestartHighlighted;
    case kCommandGougeReport:
        return m_imageGougeReport;
    case kImageGougeReportHighlighted:
        return m_imageGougeReportHighlighted;
    default:
        return -1;
    }
}

// Shows the image of one command on the button of another: SetCommandImage(35775, 35776) puts the
// pause picture on the Run button, and GetCommandImage(35775) then answers 35776. The command that
// the button sends does not change.
void qvVeskFrame::SetCommandImage(int command, int imageCommand)
{
    // Stored before the tests, so the choice is remembered even when the toolbar or the button is
    // not there.
    m_commandImages[command] = imageCommand;
    const int image = GetCommandImageIndex(imageCommand);
    // The gouge report's button is the Verifier toolbar's, the others the
    // Control toolbar's.
    qvVeskToolbar* toolbar = command == kCommandGougeReport ? m_toolbarVerifier : m_toolbarControl;
    if (toolbar == nullptr || image < 0 || toolbar->FindTool(GetWxCommandId(command)) == nullptr)
        return;
    SetToolbarButtonImage(*toolbar, command, image);
    // Refresh only marks the toolbar for painting; Update paints it at once, so the change shows
    // even if the caller goes on working.
    toolbar->Refresh();
    toolbar->Update();
}

// A command whose image was never swapped stands for its own image.
int qvVeskFrame::GetCommandImage(int command) const
{
    const auto found = m_commandImages.find(command);
    return found == m_commandImages.end() ? command : found->second;
}

// Looks for the speed slider that OnCreate put in place of the button. If it is not on the
// toolbar, the level is dropped.
void qvVeskFrame::SetSpeedButton(int level)
{
    qvVeskToolbarSpeed* button =
        m_toolbarControl != nullptr
            ? m_toolbarControl->FindSpeedButton(qvVeskToolbarSpeed::kCommand)
            : nullptr;
    if (button != nullptr)
        button->SetSpeedLevel(level);
}

int qvVeskFrame::GetSpeedButtonLevel() const
{
    // The level is kept for the whole process, not in the button, so it can be read without a
    // toolbar.
    return qvVeskToolbarSpeed::GetProcessSpeedLevel();
}

// Hides the method of the same name in wxFrame, so the call inside has to be qualified.
bool qvVeskFrame::CreateStatusBar()
{
    // One field, for the commands' prompts.
    return wxFrame::CreateStatusBar(1) != nullptr;
}

// Without a controller there are no layout parameters, and the earlier settings stay in force.
void qvVeskFrame::ApplyCustomizationSettings()
{
    const qvVeskGuiController* controller = GetGuiController();
    if (controller == nullptr)
        return;
    const qvVeskGuiLayoutParams& layout = controller->GetParams().GetLayoutParams();
    ApplyCustomizationSettings(layout.GetEnableToolbarCustomize(),
                               layout.GetEnableControlBarMenu());
}

void qvVeskFrame::ApplyCustomizationSettings(bool customize, bool controlBarMenu)
{
    // Remembered beyond this call: MakeToolbar reads it for toolbars made afterwards.
    m_customize = customize;
    m_controlBarMenu = controlBarMenu;
    // Only the first seven records. The Exit toolbar may always be customised, and the Verifier
    // toolbar gets its setting when it is made.
    for (size_t i = 0; i < kStandardToolbarCount; ++i)
    {
        wxAuiToolBar* toolbar = FindToolbar(kToolbars[i].name);
        if (toolbar != nullptr)
            toolbar->SetOverflowVisible(customize);
    }
    RecalcLayout();
}

bool qvVeskFrame::IsExitEnabled() const
{
    const qvVeskGuiController* controller = GetGuiController();
    return (controller != nullptr && controller->IsPresentation()) ||
           qvVeskGuiFlags::GetAllowExitToolbar();
}

// Completes a menu just before it opens. The kind of menu is told by a placeholder: the last item
// marks the machine tree's menu or the collision candidates, the first item marks the list of
// toolbars. The first two are filled by their owners and finished; the toolbar list and other
// menus go on to PrepareWindowMenu.
void qvVeskFrame::OnShowPopupMenu(wxMenu* popup)
{
    const size_t count = popup != nullptr ? popup->GetMenuItemCount() : 0;
    if (count > 0 && GetCommandOfWxId(popup->FindItemByPosition(count - 1)->GetId()) ==
                         qvVeskMachineTree::kContextMenuPlaceholder)
    {
        qvVeskViewMachineTree* view = GetMachineTreeView();
        if (view != nullptr)
            view->FillContextMenu(popup);
        return;
    }
    if (count > 0 && GetCommandOfWxId(popup->FindItemByPosition(count - 1)->GetId()) ==
                         qvVeskPPageCollCheck::kPlaceholder)
    {
        m_viewMachine->GetPropertyView()->GetCollisionPage()->FillCandidateMenu(popup);
        return;
    }
    if (popup != nullptr && popup->GetMenuItemCount() > 0 &&
        GetCommandOfWxId(popup->FindItemByPosition(0)->GetId()) == kCommandToolbarsList)
    {
        // The text belongs to the resource in use, so the labels follow the icon size: the View
        // entry takes text 186 with large icons and 143 with small ones.
        const bool large = qvVeskGuiFlags::GetLargeIcons();
        wxMenuItem* exitItem = nullptr;
        for (wxMenuItem* item : popup->GetMenuItems())
        {
            const int command = GetCommandOfWxId(item->GetId());
            for (const ToolbarRecord& record : kToolbars)
                if (record.listCommand == command)
                    item->SetItemLabel(
                        platform::kit::FromAnsi(CaptionText(large ? record.large : record.small)));
            if (command == kCommandToolbarExit)
                exitItem = item;
        }
        // Removed after the loop, because destroying an item inside it would change the list being
        // walked through.
        if (exitItem != nullptr && !qvVeskGuiFlags::GetAllowExitToolbar())
            popup->Destroy(exitItem);
    }
    PrepareWindowMenu(popup);
}

// The value is kept in the frame until a candidate is picked, since the menu command carries only
// its id; OnCollisionGroupCommand then passes both to the page.
void qvVeskFrame::ShowCollisionGroupMenu(const wxPoint& screenPoint, int value)
{
    m_collisionGroupValue = value;
    std::unique_ptr<wxMenu> menu = LoadMenuResource(qvVeskMenus::kCollisionGroupMenu);
    // Called by hand, so that the candidates are in the menu before the count is tested. A menu
    // left without items is not opened.
    OnShowPopupMenu(menu.get());
    if (menu->GetMenuItemCount() > 0)
        platform::kit::RunPopupMenu(this, *menu, screenPoint);
}

void qvVeskFrame::OnCollisionGroupCommand(wxCommandEvent& event)
{
    const int command = GetCommandOfWxId(event.GetId());
    // Bound without an id, this handler receives other menu commands too. Those outside the
    // half-open range from kFirstCandidate to kFirstCandidate + kMaxCandidates are skipped on, as
    // handlers bound earlier would otherwise not get them.
    if (command < qvVeskPPageCollCheck::kFirstCandidate ||
        command >= qvVeskPPageCollCheck::kFirstCandidate + qvVeskPPageCollCheck::kMaxCandidates)
    {
        event.Skip();
        return;
    }
    m_viewMachine->GetPropertyView()->GetCollisionPage()->AddCandidate(command,
                                                                       m_collisionGroupValue);
}

void qvVeskFrame::OnMenuOpen(wxMenuEvent& event)
{
    event.Skip();
    // IsPopup tells a menu opened at a place on screen from one that belongs to a menu bar; only
    // the former is completed here.
    if (event.GetMenu() != nullptr && event.IsPopup())
        OnShowPopupMenu(event.GetMenu());
}

// The update is posted, not run: the caller returns first, and OnKitMessage then updates the
// interface and renders the scene. Before the window exists, the request is dropped.
void qvVeskFrame::PostUpdateUI()
{
    if (GetHandle() != nullptr)
        platform::kit::PostWindowMessage(ToHandle(this), platform::kit::kMsgTaskEnded, 0, 0);
}

// The first title that is not empty wins: the core's caption, then the document's title, then the
// one put together by JobTitle.
void qvVeskFrame::OnUpdateFrameTitle()
{
    const qvVeskGuiController* controller = GetGuiController();
    std::string title;
    if (controller != nullptr && controller->GetCoreFacade() != nullptr)
        title = controller->GetCoreFacade()->GetCaption();
    if (title.empty())
        title = m_document.GetTitle();
    if (title.empty())
        title = JobTitle(controller);
    // The caption names the machine's file, as the file system spells it.
    const wxString text = wxString::FromUTF8(title);
    // This runs at every idle event, so the title is written only when it has changed.
    if (GetTitle() != text)
        SetTitle(text);
}

void qvVeskFrame::ShowResourceErrorMessage()
{
    RunReported([] { qvVeskanUtils::MessageBoxA(GetResourceText(6, "ErrorMessages")); });
}

void qvVeskFrame::EnableFullScreenCommand()
{
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { ShowFullScreen(!IsFullScreen()); },
        GetWxCommandId(kCommandFullScreen));
}

void qvVeskFrame::SetToolpathManager(misc::qvAutoPointer<tpgraphic::qvToolpathBaseManager> manager)
{
    if (m_barToolpathAnalysis != nullptr)
        m_barToolpathAnalysis->SetToolpathManager(manager);
}

void qvVeskFrame::OnSlider(wxScrollEvent& event)
{
    event.Skip();
    // Only a kit slider on one of the frame's toolbars is the speed's; the
    // bars' sliders keep their own meaning.
    const auto* slider = dynamic_cast<platform::kit::qvBcgSlider*>(event.GetEventObject());
    qvVeskGuiController* controller = GetGuiController();
    // The chain must be slider, toolbar, frame. A slider without a toolbar as its parent, or on a
    // toolbar inside another window, leaves the speed as it is.
    if (slider == nullptr || controller == nullptr ||
        dynamic_cast<wxAuiToolBar*>(slider->GetParent()) == nullptr ||
        slider->GetParent()->GetParent() != this)
        return;
    controller->SetSimulationSpeed(static_cast<short>(slider->GetPos()));
}

// The title is compared at idle time, so code that loads a machine or a tool path need not tell
// the frame.
void qvVeskFrame::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    OnUpdateFrameTitle();
}

// OnCreate reads this flag to decide whether the Exit toolbar stays, so set it before the frame is
// created. Pop-up menus read it again each time they open.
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
    switch (event.GetNumber())
    {
    case platform::kit::kMsgUpdateFrame:
    {
        // A copy: the handler may replace itself.
        const std::function<void()> handler = m_frameUpdateHandler;
        // Calling an empty std::function throws, so a frame without a handler ignores the message.
        if (handler)
            handler();
        return;
    }
    case platform::kit::kMsgTaskEnded:
    {
        qvVeskGuiController* controller = GetGuiController();
        if (controller == nullptr)
            return;
        // The interface is brought up to date before the scene is drawn. The core is fetched only
        // after that, so a core that went away during the update is not used.
        controller->UpdateUI(true);
        // The controller may have let go of the frame meanwhile.
        qvVeskanFacade* core = controller->GetCoreFacade();
        if (core != nullptr)
            RunReported([core] { core->GetViewService()->RenderScene(); });
        return;
    }
    case platform::kit::kMsgHelp:
        ShowHelp();
        return;
    case platform::kit::kMsgRepaintAll:
        Refresh(true);
        Update();
        return;
    case platform::kit::kMsgGuiFactory:
        // The cast to the factory comes first because a base class may lie at another address than
        // the frame itself. The receiver must turn the number back into a qvVeskGuiFactory
        // pointer, not into a frame.
        event.SetResult(reinterpret_cast<intptr_t>(static_cast<qvVeskGuiFactory*>(this)));
        return;
    default:
        event.Skip();
    }
}

// The handler runs while the frame and its windows still exist. The close is never vetoed: with or
// without a handler, the frame is destroyed afterwards.
void qvVeskFrame::OnClose(wxCloseEvent&)
{
    // A copy, so the handler can safely replace or clear m_closeHandler while it runs.
    const std::function<void()> handler = m_closeHandler;
    if (handler)
        handler();
    Destroy();
}

void qvVeskFrame::FitToWorkArea()
{
    // A frame outside every display gives wxNOT_FOUND, which is -1 and no valid index; the first
    // display is used then.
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

// Dock changes only the pane's record, and the second RecalcLayout carries it out on screen.
void qvVeskFrame::RedockFloatingToolbars()
{
    RecalcLayout();
    for (const std::string& name : GetToolbarNames())
    {
        wxAuiPaneInfo& pane = GetDockManager().GetPane(wxString::FromUTF8(name));
        // The manager answers an unknown name with an invalid pane, so IsOk is tested before the
        // pane is touched.
        if (pane.IsOk() && pane.IsFloating())
            pane.Dock();
    }
    RecalcLayout();
}

void qvVeskFrame::ShowMenuBar(bool show)
{
    wxAuiPaneInfo& pane = GetDockManager().GetPane(kMenuBar);
    // Without a menu bar pane there is nothing to show or hide, and no layout is calculated.
    if (!pane.IsOk())
        return;
    // Floated at its last floating place before it goes, as the kit does.
    if (!show)
        pane.Float();
    // Changes the pane's record only; the bar appears or disappears with RecalcLayout.
    pane.Show(show);
    RecalcLayout();
}

bool qvVeskFrame::IsMenuBarShown() const
{
    return IsPaneShown(kMenuBar);
}

// Sets the texts again on everything that shows them: the toolbars that exist, the machine tree's
// own toolbar and the menu bar. Exit and Verifier may be missing, hence the null test.
void qvVeskFrame::ApplyResourceTexts()
{
    for (qvVeskToolbar* toolbar :
         {m_toolbarControl, m_toolbarSettings, m_toolbarView, m_toolbarFocus, m_toolbarVisibility,
          m_toolbarModes, m_toolbarToolpath, m_toolbarVerifier, m_toolbarExit})
        if (toolbar != nullptr)
            TranslateToolbarButtons(*toolbar, false);
    if (GetMachineTreeView() != nullptr)
        TranslateToolbarButtons(*GetMachineTreeView()->GetToolbar(), false);
    if (m_wndMenuBar != nullptr)
        m_wndMenuBar->TranslateButtons();
    // Sends update events to the frame and all its children, so that handlers which set labels or
    // states run again with the new texts.
    UpdateWindowUI(wxUPDATE_UI_RECURSE);
}

// Turns four buttons of the Visibility toolbar into ones that drop down a menu. It can run after
// each layout: buttons and menus are set up afresh, only the event handler is bound once.
void qvVeskFrame::OnAfterLayout()
{
    if (m_toolbarVisibility == nullptr)
        return;
    const struct
    {
        int command;
        int menu;
    } buttons[] = {{kCommandToolVisibility, qvVeskMenus::kToolVisibility},
                   {kCommandWorkpieceVisibility, qvVeskMenus::kWorkpieceVisibility},
                   {kCommandStockVisibility, qvVeskMenus::kStockVisibility},
                   {kCommandMachineHousingVisibility, qvVeskMenus::kMachineHousingVisibility}};
    for (const auto& button : buttons)
    {
        // The button keeps its place, image and text and drops its menu down.
        const int id = GetWxCommandId(button.command);
        // A button may be absent from the toolbar; it is then passed over and the others are still
        // set up.
        if (m_toolbarVisibility->FindTool(id) == nullptr)
            continue;
        std::unique_ptr<wxMenu> menu = LoadMenuResource(button.menu);
        TranslateMenu(*menu);
        // The map owns the menu, and OnVisibilityDropDown only borrows it. Storing a new one
        // deletes the menu kept before for this button.
        m_visibilityMenus[button.command] = std::move(menu);
        // A menu button is a plain one: wx lets no check button drop down.
        m_toolbarVisibility->FindTool(id)->SetKind(wxITEM_NORMAL);
        m_toolbarVisibility->SetToolDropDown(id, true);
    }
    // A second Bind would add the handler again, and each click on an arrow could then open the
    // menu twice.
    if (!m_visibilityMenusBound)
    {
        m_toolbarVisibility->Bind(wxEVT_AUITOOLBAR_TOOL_DROPDOWN,
                                  &qvVeskFrame::OnVisibilityDropDown, this);
        m_visibilityMenusBound = true;
    }
    // The drop-down arrows make the buttons wider, and Realize calculates the toolbar's sizes
    // anew.
    m_toolbarVisibility->Realize();
}

// The menu stays the frame's property; null means the command has no drop-down menu.
wxMenu* qvVeskFrame::GetVisibilityMenu(int command) const
{
    const auto found = m_visibilityMenus.find(command);
    return found == m_visibilityMenus.end() ? nullptr : found->second.get();
}

void qvVeskFrame::OnVisibilityDropDown(wxAuiToolBarEvent& event)
{
    wxMenu* menu = GetVisibilityMenu(GetCommandOfWxId(event.GetId()));
    // A click on the button itself runs its command.
    if (menu == nullptr || !event.IsDropDownClicked())
    {
        event.Skip();
        return;
    }
    // The button looks pressed for as long as the menu is open. PopupMenu returns only when the
    // menu is closed, so the state can be reset right after it.
    m_toolbarVisibility->SetToolSticky(event.GetId(), true);
    const wxRect rect = m_toolbarVisibility->GetToolRect(event.GetId());
    // The rectangle is in the toolbar's coordinates, so the toolbar itself opens the menu, just
    // below the button. The chosen command travels from there up to the frame.
    m_toolbarVisibility->PopupMenu(menu, rect.GetBottomLeft());
    m_toolbarVisibility->SetToolSticky(event.GetId(), false);
}

// Writes back the captions recorded by CreateMenuBar, AddBar and DockToolbar; a pane that none of
// them recorded keeps the caption it has.
void qvVeskFrame::SetBarCaptions()
{
    for (const auto& title : m_titles)
        SetPaneCaption(title.first, title.second);
    RecalcLayout();
}
