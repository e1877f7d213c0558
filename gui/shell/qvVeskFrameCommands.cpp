/*
 * Routes the main frame's menu and toolbar commands to the GUI controller, the core facade, the
 * view service and the tool-path manager, and keeps the enabled and ticked state of their items
 * current. BindCommandHandlers ties ranges of command numbers to a run handler and, where the
 * table has one, an update handler; both get the command number back, so one method can serve many
 * items. The handlers look up controller, core and view at each call, because any of them may be
 * null, and then do nothing or disable the item. The presentation dialog, the About dialog, the
 * help folder and the help opener sit in function-local statics shared by all frames and are
 * exchanged through setters that return the previous value.
 */
#include "gui/shell/qvVeskFrame.h"

#include "foundation/misc/qvException.h"
#include "gui/core/qvIVeskGuiWindows.h"
#include "gui/core/qvVeskExceptionHandler.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiFacade.h"
#include "gui/core/qvVeskGuiFlags.h"
#include "gui/core/qvVeskGuiLayoutParams.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/qvVeskGuiState.h"
#include "gui/shell/qvVeskCommandImages.h"
#include "gui/shell/qvVeskToolbar.h"
#include "outside/veskan/core/qvIVeskinViewService.h"
#include "outside/veskan/core/qvToolpathBaseManager.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/qvVeskanView.h"
#include "outside/veskan/model/qvVeskanUtils.h"
#include "platform/kit/qvKitCommands.h"
#include "platform/kit/qvKitDialogs.h"
#include "platform/kit/qvKitMessages.h"
#include "platform/kit/qvKitWindow.h"
#include "platform/qvFiles.h"
#include "platform/qvSharedLibrary.h"
#include "post/machine/qvIMachineStream.h"

#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/html/htmlwin.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include <filesystem>

using platform::kit::GetCommandOfWxId;
using platform::kit::GetWxCommandId;

// FindHelpFile tries this page in two folders before it falls back to the two .chm names below.
const char* const qvVeskFrame::kHelpPage = "veskan-help.html";
const char* const qvVeskFrame::kHelpFile = "veskan.chm";
const char* const qvVeskFrame::kHelpFileFallback = "Quorvin_-_Documentation.chm";
// ShowAbout looks for this file beside the running program and calls the export named below it.
// The built-in dialog appears when either the file or the export is missing.
const char* const qvVeskFrame::kCustomAboutLibrary = "libqvVeskanCustom_res.so";
const char* const qvVeskFrame::kCustomAboutExport = "ShowAboutDialogBox";

namespace
{
// The window that shows the help page, found again by these names.
const char* const kHelpWindowName = "HelpWindow";
// Looked up among the children of the help frame only, so the name has to be unique there, not in
// the whole program.
const char* const kHelpPageName = "HelpPage";
const wxSize kHelpWindowSize(720, 640);

// File menu.
const int kCommandOpenNc = 35783;
// Bound as one range with kCommandOpenNc, 35783 to 35784. The report command is far from both and
// has a table row of its own.
const int kCommandCreatePresentation = 35784;
const int kCommandCreateReport = 35966;
// The report save dialog's filter name.
const int kReportFilterText = 24;
// View menu.
const int kCommandFitToScreen = 35916;
// The view numbers are not in numeric order here. 35912 to 35917 are Top, Front, Right, Isometric,
// FitToScreen and Toolpath, which BindCommandHandlers binds as a single range from kCommandTop to
// kCommandToolpath. Giving one of them another number can drop it out of that range without any
// compile error.
const int kCommandIsometric = 35915;
const int kCommandTop = 35912;
const int kCommandFront = 35913;
const int kCommandRight = 35914;
const int kCommandBottom = 35992;
const int kCommandLeft = 35989;
const int kCommandBack = 35991;
const int kCommandToolpath = 35917;
const int kCommandZoomIn = 35919;
const int kCommandZoomOut = 35920;
const int kCommandInitialStock = 35819;
const int kCommandToolFocus = 35984;
const int kCommandWorkAreaFocus = 35985;
const int kCommandMachineFocus = 35986;
// Upper end of the range 36207 to 36209, which starts at kCommandModeMaterial although that
// constant is declared after this one.
const int kCommandModeToolpath = 36209;
const int kCommandModeMaterial = 36207;
const int kCommandModeKinematic = 36208;
// Tool-path rendering.
const int kCommandToolCenter = 36243;
const int kCommandToolTip = 36244;
const int kCommandAllOperations = 36245;
// Lower end of the range 36239 to 36243: current operation, follow, trace, tool vector and tool
// center. Tool tip and all operations, 36244 and 36245, form the next range, and the remaining
// rendering commands are bound singly.
const int kCommandCurrentOperation = 36239;
const int kCommandFollow = 36240;
const int kCommandTrace = 36241;
const int kCommandSegment = 36270;
const int kCommandToolVector = 36242;
const int kCommandToolpathPoints = 36254;
const int kCommandLeads = 36266;
const int kCommandLinks = 36268;
// Toolbar-only view commands.
const int kCommandRuler = 35973;
const int kCommandCompass = 35981;
const int kCommandCenterPoint = 35982;
const int kCommandNothing = 35785;
const int kCommandGougeReport = 37384;
const int kCommandGougeLabels = 37386;
const int kCommandLargeIcons = 37393;
const int kCommandExit = 36269;
// Machine menu.
const int kCommandNewMachine = 57600;
const int kCommandOpenMachine = 57601;
const int kCommandSaveMachine = 57603;
const int kCommandSaveMachineAs = 57604;
const int kCommandEditMachine = 35838;
// Control menu.
const int kCommandRun = 35775;
const int kCommandPause = 35776;
const int kCommandStop = 35777;
const int kCommandPrevOperation = 35778;
const int kCommandStepBack = 35779;
const int kCommandStepForward = 35780;
const int kCommandNextOperation = 35781;
const int kCommandFastRun = 35814;
const int kCommandRestart = 36211;
const int kCommandLoop = 36210;
const int kCommandSpeed = 35965;
const int kCommandTimeBased = 37388;
const int kCommandNcBased = 37389;
// Settings menu.
const int kCommandProperties = 35804;
const int kCommandHotKeys = 35790;
const int kCommandFirstToolbar = 37366;
const int kCommandLastToolbar = 37374;
// The same number as the last toolbar entry. The separate name lets OnUpdateToolbarToggle demand
// that this toolbar really exists before its entry is offered.
const int kCommandVerifierToolbar = 37374;
const int kCommandFirstLook = 36032;
const int kCommandLastLook = 36040;
const int kCommandStatusBar = 59393;

// These values are handed to the core's SetSimulationMetrics and compared with what
// GetSimulationMetrics returns, so they have to stay in step with the core's own numbering.
const int kMetricsByMoves = 1;
const int kMetricsByTime = 2;

// The docking windows of the Settings menu.
const struct
{
    // The numbers are listed a second time, as literals, in BindCommandHandlers: 35940 to 35944,
    // 35946, 35999 and 37394. A row added here also needs a range there, otherwise its command
    // never reaches OnWindowToggle.
    int command;
    const char* pane;
} kWindowCommands[] = {
    {35940, qvVeskFrame::kPaneMachineBar}, {35946, qvVeskFrame::kPaneStats},
    {37394, qvVeskFrame::kPaneSimulation}, {35941, qvVeskFrame::kPaneReport},
    {35942, qvVeskFrame::kPaneMoveList},   {35943, qvVeskFrame::kPaneAxisSliders},
    {35944, qvVeskFrame::kPaneMoveSlider}, {35999, qvVeskFrame::kPaneToolpathAnalysis},
};

// An object of the scene with its toolbar cycle and its Show, Transparent
// and Hide commands (in this order from `show`).
struct SceneObject
{
    // The single command that steps through the three states; OnVisibilityCycle handles it, while
    // the three commands counted from `show` go to OnVisibilityCommand.
    int cycle;
    int show;
    // Called on the view service by the cycle button, which then redraws the scene itself. The
    // menu commands use controllerEnable instead.
    void (qvIVeskinViewService::*enable)(bool show, bool transparent);
    bool (qvIVeskinViewService::*isEnabled)() const;
    bool (qvIVeskinViewService::*isTransparent)() const;
    void (qvVeskGuiController::*controllerEnable)(bool show, bool transparent);
};

// The `show` triples also appear as ranges in BindCommandHandlers: 37321 to 37326 covers the tools
// (37321 to 37323) and the workpiece (37324 to 37326) together. The cycle numbers are bound there
// one by one.
const SceneObject kSceneObjects[] = {
    {35939, 37321, &qvIVeskinViewService::EnableTools, &qvIVeskinViewService::IsToolsEnabled,
     &qvIVeskinViewService::IsToolsTransparent, &qvVeskGuiController::EnableTool},
    {35818, 37324, &qvIVeskinViewService::EnableWorkpiece,
     &qvIVeskinViewService::IsWorkpieceEnabled, &qvIVeskinViewService::IsWorkpieceTransparent,
     &qvVeskGuiController::EnableWorkpiece},
    {35921, 37340, &qvIVeskinViewService::EnableStock, &qvIVeskinViewService::IsStockEnabled,
     &qvIVeskinViewService::IsStockTransparent, &qvVeskGuiController::EnableStock},
    {35918, 37362, &qvIVeskinViewService::EnableMachineHousing,
     &qvIVeskinViewService::IsMachineHousingEnabled,
     &qvIVeskinViewService::IsMachineHousingTransparent,
     &qvVeskGuiController::EnableMachineHousing},
};
// Repeated from the table so that OnUpdateVisibilityCycle can apply an extra availability rule to
// these three objects. The tools have no such rule and therefore no constant.
const int kStockCycle = 35921;
const int kWorkpieceCycle = 35818;
const int kMachineHousingCycle = 35918;

// Accepts either the cycle number or one of the three numbers from `show`: 35818 and 37325 both
// give the workpiece row, since 37325 lies between 37324 and 37326. The result points into the
// static table and is null for any other command.
const SceneObject* FindSceneObject(int command)
{
    for (const SceneObject& object : kSceneObjects)
        if (command == object.cycle || (command >= object.show && command <= object.show + 2))
            return &object;
    return nullptr;
}

// For items whose controller, view or manager is missing. The tick is cleared as well, because
// disabling alone would leave the last tick visible on a grey item.
void DisableUnchecked(wxUpdateUIEvent& event)
{
    event.Enable(false);
    event.Check(false);
}

// The GUI's own dialogs, which tests replace.
bool AskForPresentation(wxWindow* parent, const std::string&,
                        const std::function<bool()>& canAddDependences,
                        qvVeskFrame::PresentationRequest& request)
{
    // The built-in dialog has no use for the file filter, so that parameter is unnamed. A false
    // result means nothing was chosen, and SavePresentation then drops the request.
    if (!RequireVeskAnalysisWindows().AskSavePresentation(platform::kit::ToHandle(parent),
                                                          request.path, request.caption))
        return false;
    // Asked only after the dialog was accepted, so a cancelled dialog never triggers the check.
    request.platformOption = canAddDependences();
    return true;
}

// The static is built on the first call, so it exists no matter how early a setter is used.
// Returning a reference lets SetSavePresentationDialog replace the function in place. An empty
// function is allowed and turns SavePresentation into a no-op.
qvVeskFrame::SavePresentationDialog& SavePresentationHook()
{
    static qvVeskFrame::SavePresentationDialog dialog = &AskForPresentation;
    return dialog;
}

// Works like SavePresentationHook: built on first use, replaced through the reference, and allowed
// to be empty, in which case ShowAbout shows no built-in dialog.
qvVeskFrame::AboutDialog& AboutHook()
{
    static qvVeskFrame::AboutDialog dialog = [](wxWindow* parent)
    { RequireVeskAnalysisWindows().RunAbout(parent); };
    return dialog;
}

// The shipped help is an HTML page shown in a window of the GUI's own: no
// browser needs to be there.
void ShowHtmlHelp(const std::string& path)
{
    // Searching by name on each call avoids keeping a pointer that would dangle, since closing a
    // wxFrame destroys it by default. While the window is open, further help requests reuse it. A
    // window of that name that is not a frame counts as not found.
    auto* frame = dynamic_cast<wxFrame*>(wxWindow::FindWindowByName(kHelpWindowName));
    if (frame == nullptr)
    {
        // Created without a parent, so the help window is independent of the main frame and does
        // not have to stay above it.
        frame = new wxFrame(nullptr, wxID_ANY, wxEmptyString, wxDefaultPosition, kHelpWindowSize,
                            wxDEFAULT_FRAME_STYLE, kHelpWindowName);
        // The frame owns the HTML window and deletes it. As the frame's only child it is also
        // resized by wxFrame to fill the client area, so no sizer is needed.
        new wxHtmlWindow(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHW_DEFAULT_STYLE,
                         kHelpPageName);
    }
    auto* page = dynamic_cast<wxHtmlWindow*>(frame->FindWindow(kHelpPageName));
    // The title is taken over only after a successful load. If loading fails, the window is still
    // shown with whatever title and content it had before.
    if (page != nullptr && page->LoadFile(wxFileName(wxString::FromUTF8(path))))
        frame->SetTitle(page->GetOpenedPageTitle());
    frame->Show();
    frame->Raise();
}

void OpenWithDesktop(const std::string& path)
{
    // The comparison is case-sensitive: "veskan-help.html" opens in the GUI's own window, while
    // "veskan.chm" goes to the desktop's default program.
    if (std::filesystem::path(path).extension() == ".html")
    {
        ShowHtmlHelp(path);
        return;
    }
    wxLaunchDefaultApplication(wxString::FromUTF8(path));
}

// An empty string means that no folder was set, and ShowHelp then derives one from the place of
// the GUI library.
std::string& HelpFolderHook()
{
    static std::string folder;
    return folder;
}

// Never holds an empty function, because SetHelpOpener puts the default back in that case.
// ShowHelp relies on this and calls the opener without testing it.
qvVeskFrame::HelpOpener& HelpOpenerHook()
{
    static qvVeskFrame::HelpOpener opener = &OpenWithDesktop;
    return opener;
}

} // namespace

// The filter is a list of label and pattern pairs separated by bars and closed by a double bar.
// OpenMachine and SaveMachineAs share it, so both dialogs offer the same file kinds.
std::string qvVeskFrame::GetMachineFileFilter()
{
    return GetResourceText(1, "qvVeskan") + " (*.xml)|*.xml| " + "All files (*.*)|*.*||";
}

// Hands back the previous dialog so that a caller can restore it afterwards. Since the hook is
// shared by all frames, the change affects every frame at once.
qvVeskFrame::SavePresentationDialog
qvVeskFrame::SetSavePresentationDialog(SavePresentationDialog dialog)
{
    SavePresentationDialog previous = std::move(SavePresentationHook());
    SavePresentationHook() = std::move(dialog);
    return previous;
}

qvVeskFrame::AboutDialog qvVeskFrame::SetAboutDialog(AboutDialog dialog)
{
    AboutDialog previous = std::move(AboutHook());
    AboutHook() = std::move(dialog);
    return previous;
}

// Returns the folder set before, which may be empty. Passing an empty string goes back to the
// folder derived from the library path.
std::string qvVeskFrame::SetHelpFolder(const std::string& folder)
{
    std::string previous = std::move(HelpFolderHook());
    HelpFolderHook() = folder;
    return previous;
}

qvVeskFrame::HelpOpener qvVeskFrame::SetHelpOpener(HelpOpener opener)
{
    HelpOpener previous = std::move(HelpOpenerHook());
    // An empty opener restores the desktop default instead of being stored, unlike the two dialog
    // setters, where an empty function is kept and switches the dialog off.
    HelpOpenerHook() = opener ? std::move(opener) : HelpOpener(&OpenWithDesktop);
    return previous;
}

// Expands the table into one wx binding per command number. The ranges must not overlap: wx tries
// the handler bound last first, and since these handlers do not skip the event, an earlier binding
// for the same number would never run.
void qvVeskFrame::BindCommandHandlers()
{
    typedef void (qvVeskFrame::*Command)(int);
    typedef void (qvVeskFrame::*Update)(int, wxUpdateUIEvent&);
    const struct
    {
        // Both ends are inclusive, and a single command has the same number twice. Every number
        // between the ends is bound too, so a range may only span numbers its handler knows.
        int first;
        int last;
        Command command;
        Update update;
    } handlers[] = {
        {kCommandOpenNc, kCommandCreatePresentation, &qvVeskFrame::OnFileCommand,
         &qvVeskFrame::OnUpdateFileCommand},
        {kCommandCreateReport, kCommandCreateReport, &qvVeskFrame::OnFileCommand,
         &qvVeskFrame::OnUpdateFileCommand},
        {kCommandTop, kCommandToolpath, &qvVeskFrame::OnViewCommand,
         &qvVeskFrame::OnUpdateViewCommand},
        {kCommandLeft, kCommandLeft, &qvVeskFrame::OnViewCommand,
         &qvVeskFrame::OnUpdateViewCommand},
        {kCommandZoomIn, kCommandZoomOut, &qvVeskFrame::OnViewCommand,
         &qvVeskFrame::OnUpdateViewCommand},
        {kCommandBack, kCommandBottom, &qvVeskFrame::OnViewCommand,
         &qvVeskFrame::OnUpdateViewCommand},
        {kCommandToolFocus, kCommandMachineFocus, &qvVeskFrame::OnViewCommand,
         &qvVeskFrame::OnUpdateViewCommand},
        {kCommandModeMaterial, kCommandModeToolpath, &qvVeskFrame::OnViewCommand,
         &qvVeskFrame::OnUpdateViewCommand},
        {37321, 37326, &qvVeskFrame::OnVisibilityCommand, &qvVeskFrame::OnUpdateVisibilityCommand},
        {37340, 37342, &qvVeskFrame::OnVisibilityCommand, &qvVeskFrame::OnUpdateVisibilityCommand},
        {37362, 37364, &qvVeskFrame::OnVisibilityCommand, &qvVeskFrame::OnUpdateVisibilityCommand},
        {kCommandInitialStock, kCommandInitialStock, &qvVeskFrame::OnVisibilityCommand,
         &qvVeskFrame::OnUpdateVisibilityCommand},
        {35918, 35918, &qvVeskFrame::OnVisibilityCycle, &qvVeskFrame::OnUpdateVisibilityCycle},
        {35921, 35921, &qvVeskFrame::OnVisibilityCycle, &qvVeskFrame::OnUpdateVisibilityCycle},
        {35939, 35939, &qvVeskFrame::OnVisibilityCycle, &qvVeskFrame::OnUpdateVisibilityCycle},
        {35818, 35818, &qvVeskFrame::OnVisibilityCycle, &qvVeskFrame::OnUpdateVisibilityCycle},
        {kCommandRuler, kCommandRuler, &qvVeskFrame::OnDecorationCommand,
         &qvVeskFrame::OnUpdateDecorationCommand},
        {kCommandCompass, kCommandCenterPoint, &qvVeskFrame::OnDecorationCommand,
         &qvVeskFrame::OnUpdateDecorationCommand},
        {kCommandGougeReport, kCommandGougeReport, &qvVeskFrame::OnDecorationCommand,
         &qvVeskFrame::OnUpdateDecorationCommand},
        {kCommandGougeLabels, kCommandGougeLabels, &qvVeskFrame::OnDecorationCommand,
         &qvVeskFrame::OnUpdateDecorationCommand},
        {kCommandLargeIcons, kCommandLargeIcons, &qvVeskFrame::OnDecorationCommand,
         &qvVeskFrame::OnUpdateDecorationCommand},
        {kCommandNothing, kCommandNothing, &qvVeskFrame::OnNothing, nullptr},
        {kCommandCurrentOperation, kCommandToolCenter, &qvVeskFrame::OnToolpathRendering,
         &qvVeskFrame::OnUpdateToolpathRendering},
        {kCommandToolTip, kCommandAllOperations, &qvVeskFrame::OnToolpathRendering,
         &qvVeskFrame::OnUpdateToolpathRendering},
        {kCommandToolpathPoints, kCommandToolpathPoints, &qvVeskFrame::OnToolpathRendering,
         &qvVeskFrame::OnUpdateToolpathRendering},
        {kCommandLeads, kCommandLeads, &qvVeskFrame::OnToolpathRendering,
         &qvVeskFrame::OnUpdateToolpathRendering},
        {kCommandLinks, kCommandLinks, &qvVeskFrame::OnToolpathRendering,
         &qvVeskFrame::OnUpdateToolpathRendering},
        {kCommandSegment, kCommandSegment, &qvVeskFrame::OnToolpathRendering,
         &qvVeskFrame::OnUpdateToolpathRendering},
        {kCommandNewMachine, kCommandOpenMachine, &qvVeskFrame::OnMachineCommand, nullptr},
        {kCommandSaveMachine, kCommandSaveMachineAs, &qvVeskFrame::OnMachineCommand, nullptr},
        {kCommandEditMachine, kCommandEditMachine, &qvVeskFrame::OnMachineCommand,
         &qvVeskFrame::OnUpdateMachineCommand},
        {kCommandRun, kCommandNextOperation, &qvVeskFrame::OnControlCommand,
         &qvVeskFrame::OnUpdateControlCommand},
        {kCommandFastRun, kCommandFastRun, &qvVeskFrame::OnControlCommand,
         &qvVeskFrame::OnUpdateControlCommand},
        {kCommandLoop, kCommandRestart, &qvVeskFrame::OnControlCommand,
         &qvVeskFrame::OnUpdateControlCommand},
        {kCommandSpeed, kCommandSpeed, &qvVeskFrame::OnControlCommand,
         &qvVeskFrame::OnUpdateControlCommand},
        {kCommandTimeBased, kCommandNcBased, &qvVeskFrame::OnControlCommand,
         &qvVeskFrame::OnUpdateControlCommand},
        {kCommandProperties, kCommandProperties, &qvVeskFrame::OnSettingsCommand,
         &qvVeskFrame::OnUpdateSettingsCommand},
        {kCommandHotKeys, kCommandHotKeys, &qvVeskFrame::OnSettingsCommand,
         &qvVeskFrame::OnUpdateSettingsCommand},
        {kCommandFirstToolbar, kCommandLastToolbar, &qvVeskFrame::OnToolbarToggle,
         &qvVeskFrame::OnUpdateToolbarToggle},
        {35940, 35944, &qvVeskFrame::OnWindowToggle, &qvVeskFrame::OnUpdateWindowToggle},
        {35946, 35946, &qvVeskFrame::OnWindowToggle, &qvVeskFrame::OnUpdateWindowToggle},
        {35999, 35999, &qvVeskFrame::OnWindowToggle, &qvVeskFrame::OnUpdateWindowToggle},
        {37394, 37394, &qvVeskFrame::OnWindowToggle, &qvVeskFrame::OnUpdateWindowToggle},
        {kCommandGraphicsOnly, kCommandAllWindows, &qvVeskFrame::OnLayoutCommand,
         &qvVeskFrame::OnUpdateLayoutCommand},
        {kCommandSaveLayout, kCommandLoadLayout, &qvVeskFrame::OnLayoutCommand,
         &qvVeskFrame::OnUpdateLayoutCommand},
        {kCommandResetLayout, kCommandResetLayout, &qvVeskFrame::OnLayoutCommand,
         &qvVeskFrame::OnUpdateLayoutCommand},
        {kCommandFirstLook, kCommandLastLook, &qvVeskFrame::OnLookCommand,
         &qvVeskFrame::OnUpdateLookCommand},
        {kCommandStatusBar, kCommandStatusBar, &qvVeskFrame::OnStatusBarCommand,
         &qvVeskFrame::OnUpdateStatusBarCommand},
        {kCommandHelp, kCommandHelp, &qvVeskFrame::OnHelpCommand, nullptr},
        {kCommandAbout, kCommandAbout, &qvVeskFrame::OnHelpCommand, nullptr},
        {kCommandExit, kCommandExit, &qvVeskFrame::OnExitCommand,
         &qvVeskFrame::OnUpdateExitCommand},
    };
    for (const auto& handler : handlers)
    {
        for (int command = handler.first; command <= handler.last; ++command)
        {
            // wx ids differ from the command numbers, so the binding uses the translated id, while
            // the lambda keeps the original number for the handler's switch.
            const int id = GetWxCommandId(command);
            // Copied out of the row because the lambda outlives the local table; capturing
            // `handler` by reference would leave it pointing at a dead stack frame.
            const Command run = handler.command;
            Bind(
                wxEVT_MENU, [this, run, command](wxCommandEvent&) { (this->*run)(command); }, id);
            // Rows with a null update, such as New, Open and Save machine, Help and About, get no
            // UI update binding here, so nothing in this table disables them. Their run handlers
            // have to cope with a missing controller themselves.
            if (handler.update != nullptr)
            {
                const Update update = handler.update;
                Bind(
                    wxEVT_UPDATE_UI,
                    [this, update, command](wxUpdateUIEvent& event)
                    { (this->*update)(command, event); },
                    id);
            }
        }
    }
}

// Null both without a controller and with a controller that has no core yet, so callers need only
// one test.
qvVeskanFacade* qvVeskFrame::GetCore() const
{
    qvVeskGuiController* controller = GetGuiController();
    return controller != nullptr ? controller->GetCoreFacade() : nullptr;
}

// The service is reached through controller and core. A non-null result therefore implies that
// both exist, which several handlers rely on when they test only the view.
qvIVeskinViewService* qvVeskFrame::GetViewService() const
{
    qvVeskanFacade* core = GetCore();
    return core != nullptr ? core->GetViewService() : nullptr;
}

void qvVeskFrame::Redraw()
{
    if (GetGuiController() != nullptr)
        GetGuiController()->ForceGLSceneRedraw();
}

// Takes null because a toolbar member may have no toolbar behind it; callers can pass any of them
// without asking first.
void qvVeskFrame::RefreshToolbar(qvVeskToolbar* toolbar)
{
    if (toolbar != nullptr)
        toolbar->UpdateButtons();
}

// Handling the event without doing anything still ends its way through wx: the bound lambda does
// not skip it, so no later handler sees it.
void qvVeskFrame::OnNothing(int) {}

// --- File menu -------------------------------------------------------------

void qvVeskFrame::OnFileCommand(int command)
{
    // This check also covers SavePresentation and CreateReport, which use GetGuiController()
    // without testing it. Another caller of those two has to make the same check.
    qvVeskGuiController* controller = GetGuiController();
    if (controller == nullptr)
        return;
    if (command == kCommandOpenNc)
        controller->OnNCLoadButton();
    else if (command == kCommandCreatePresentation)
        SavePresentation();
    else if (command == kCommandCreateReport)
        CreateReport();
}

void qvVeskFrame::OnUpdateFileCommand(int command, wxUpdateUIEvent& event)
{
    qvVeskGuiController* controller = GetGuiController();
    if (controller == nullptr)
    {
        event.Enable(false);
        return;
    }
    const qvVeskGuiState& state = controller->GetUIUpdateData();
    if (command == kCommandOpenNc)
    {
        // Two independent conditions: the simulation state must allow loading, and the layout
        // parameters must not have switched the menu entry off.
        event.Enable(state.IsOpenNcEnabled() &&
                     controller->GetParams().GetLayoutParams().GetEnableMenuLoadNC());
    }
    else if (command == kCommandCreatePresentation)
    {
        // A presentation carries the machine's definition: without it there
        // is nothing to pack, whatever the state.
        const qvVeskanFacade* core = controller->GetCoreFacade();
        // With no core or no machine file the name is empty. The definition check is then skipped
        // and the state alone decides. With a name, the definition must be available and the state
        // must agree.
        const std::string machine = core != nullptr ? core->GetMachineFileName() : "";
        event.Enable((machine.empty() || qvIMachineStream(machine).IsDefinitionAvailable()) &&
                     state.IsCreatePresentationEnabled());
    }
    else
    {
        // The report command. It follows the Run state because CreateReport has the controller
        // simulate everything before the report is written.
        event.Enable(state.IsRunEnabled());
    }
}

void qvVeskFrame::SavePresentation()
{
    // A copy, so that the function being executed stays alive even if the hook is replaced while
    // its dialog is open. The lambda below refers to it and to `this`, so it has to run before
    // this method returns.
    const SavePresentationDialog dialog = SavePresentationHook();
    if (!dialog)
        return;
    RunReported(
        [this, &dialog]
        {
            const std::string filter = GetResourceText(17, "qvVeskan") + "(Pandrel)|*||";
            PresentationRequest request;
            if (!dialog(this, filter, &qvVeskanUtils::CanAddDependences, request))
                return;
            // Reached only when the dialog returned true; a cancelled dialog leaves the lambda
            // earlier, before the controller is touched.
            GetGuiController()->CreatePresentation(request.path, request.platformOption,
                                                   request.caption);
        });
}

void qvVeskFrame::CreateReport()
{
    std::string path;
    // The resource text supplies the label of the filter, and only *.xml files are offered.
    const std::string filter = GetResourceTextOrLabel(kReportFilterText, "VeskReport") + "|*.xml||";
    // The first argument false asks for a save dialog, as in SaveMachineAs. Anything but
    // kKitFileOk ends the command before the simulation starts.
    if (platform::kit::RunFileDialog(false, "xml", "", filter, path) != platform::kit::kKitFileOk)
        return;
    GetGuiController()->SimulateAllAndWriteReport(path);
}

// --- View menu -------------------------------------------------------------

void qvVeskFrame::OnViewCommand(int command)
{
    qvVeskGuiController* controller = GetGuiController();
    if (controller == nullptr)
        return;
    // The standard views are made from the current view by its Create functions, not from a fixed
    // default, so the current view has to be fetched before a new one is set.
    const qvVeskanView current = controller->GetCurrentView();
    switch (command)
    {
    case kCommandFitToScreen:
        controller->FitToScreen();
        break;
    case kCommandZoomIn:
        controller->ZoomIn();
        break;
    case kCommandZoomOut:
        controller->ZoomOut();
        break;
    case kCommandIsometric:
        controller->SetCurrentView(current.CreateIso());
        break;
    case kCommandTop:
        controller->SetCurrentView(current.CreateTop());
        break;
    case kCommandFront:
        controller->SetCurrentView(current.CreateFront());
        break;
    case kCommandRight:
        controller->SetCurrentView(current.CreateRight());
        break;
    case kCommandBottom:
        controller->SetCurrentView(current.CreateBottom());
        break;
    case kCommandLeft:
        controller->SetCurrentView(current.CreateLeft());
        break;
    case kCommandBack:
        controller->SetCurrentView(current.CreateBack());
        break;
    case kCommandToolpath:
    {
        const qvVeskanFacade* core = GetCore();
        if (core == nullptr)
            return;
        // The tool path counts as on only when it is both enabled and displayed. If it is enabled
        // but not displayed, the inner test is false and the command switches it on rather than
        // off. OnUpdateViewCommand ticks the item by the same test, so tick and action agree.
        controller->EnableToolpath(!(core->IsToolpathEnabled() && core->IsToolpathDisplayed()));
        RefreshToolbar(m_toolbarToolpath);
        break;
    }
    case kCommandToolFocus:
        controller->EnableToolFocus(true);
        break;
    case kCommandWorkAreaFocus:
        controller->EnableWorkAreaFocus(true);
        // Cutting is watched in the stock, which the workpiece hides.
        if (controller->GetSimMode() == qvVeskGuiController::Verification)
        {
            // Hides the workpiece completely: the first argument is show, the second transparent.
            // The visibility toolbar has to follow, because its workpiece button would otherwise
            // still look pressed.
            controller->EnableWorkpiece(false, false);
            RefreshToolbar(m_toolbarVisibility);
        }
        break;
    case kCommandMachineFocus:
        controller->EnableMachineFocus(true);
        break;
    case kCommandModeToolpath:
        // The three mode commands leave by return, so the redraw and the toolbar refresh at the
        // end of this method do not apply to them.
        controller->ApplySimMode(qvVeskGuiController::Backplot);
        return;
    case kCommandModeMaterial:
        controller->ApplySimMode(qvVeskGuiController::Verification);
        return;
    case kCommandModeKinematic:
        controller->ApplySimMode(qvVeskGuiController::Kinematic);
        return;
    default:
        return;
    }
    Redraw();
    // The three focus commands have consecutive numbers, 35984 to 35986, so a range test is enough
    // to pick them out.
    if (command >= kCommandToolFocus && command <= kCommandMachineFocus)
        RefreshToolbar(m_toolbarVisibility);
}

// Works in two stages: standard views and modes are settled in the switch, while fit, zoom, tool
// path and focus fall through to the common state test below. The standard views stay enabled even
// without a controller; OnViewCommand then simply returns.
void qvVeskFrame::OnUpdateViewCommand(int command, wxUpdateUIEvent& event)
{
    qvVeskGuiController* controller = GetGuiController();
    switch (command)
    {
    case kCommandIsometric:
    case kCommandTop:
    case kCommandFront:
    case kCommandRight:
    case kCommandBottom:
    case kCommandLeft:
    case kCommandBack:
        event.Enable(true);
        return;
    case kCommandModeToolpath:
    case kCommandModeKinematic:
        event.Enable(controller != nullptr);
        event.Check(controller != nullptr &&
                    controller->GetSimMode() == (command == kCommandModeToolpath
                                                     ? qvVeskGuiController::Backplot
                                                     : qvVeskGuiController::Kinematic));
        return;
    case kCommandModeMaterial:
        // Material mode needs a verifier in the core, whereas the other two modes need only a
        // controller.
        event.Enable(GetCore() != nullptr && GetCore()->IsVerifierAvailable());
        event.Check(controller != nullptr &&
                    controller->GetSimMode() == qvVeskGuiController::Verification);
        return;
    default:
        break;
    }
    if (controller == nullptr)
    {
        DisableUnchecked(event);
        return;
    }
    event.Enable(controller->GetUIUpdateData().AreViewCommandsEnabled());
    const qvVeskanFacade* core = controller->GetCoreFacade();
    // Fit and zoom get no tick, as they are actions without a state. Machine focus has no flag of
    // its own: it is ticked when neither tool focus nor work-area focus is on.
    if (command == kCommandToolpath)
        event.Check(core != nullptr && core->IsToolpathEnabled() && core->IsToolpathDisplayed());
    else if (command == kCommandToolFocus)
        event.Check(controller->IsToolFocusEnabled());
    else if (command == kCommandWorkAreaFocus)
        event.Check(controller->IsWorkAreaFocusEnabled());
    else if (command == kCommandMachineFocus)
        event.Check(!controller->IsWorkAreaFocusEnabled() && !controller->IsToolFocusEnabled());
}

// --- visibility ------------------------------------------------------------

void qvVeskFrame::OnVisibilityCommand(int command)
{
    qvVeskGuiController* controller = GetGuiController();
    qvIVeskinViewService* view = GetViewService();
    if (controller == nullptr || view == nullptr)
        return;
    if (command == kCommandInitialStock)
    {
        // A plain toggle: the initial stock has no transparent state, so the second argument is
        // always false.
        controller->EnableInitialStock(!view->IsInitialStockEnabled(), false);
        Redraw();
        return;
    }
    // The distance from `show` selects the action. 37324 gives 0 and calls the workpiece function
    // with (true, false), 37325 gives 1 and (true, true), and 37326 gives 2 and (false, false).
    const SceneObject* object = FindSceneObject(command);
    if (object == nullptr)
        return;
    // Show, Transparent, Hide.
    const int choice = command - object->show;
    (controller->*object->controllerEnable)(choice != 2, choice == 1);
    RefreshToolbar(m_toolbarVisibility);
}

void qvVeskFrame::OnUpdateVisibilityCommand(int command, wxUpdateUIEvent& event)
{
    qvVeskGuiController* controller = GetGuiController();
    if (controller == nullptr)
    {
        DisableUnchecked(event);
        return;
    }
    const bool graphics = controller->GetUIUpdateData().AreViewCommandsEnabled();
    // The Show, Transparent and Hide items are only enabled or disabled here and get no tick. Only
    // the initial stock, being a toggle, has one.
    if (command != kCommandInitialStock)
    {
        event.Enable(graphics);
        return;
    }
    const qvIVeskinViewService* view = GetViewService();
    // Besides the general graphics state, the frame's own flag must say that there is an initial
    // stock to show.
    event.Enable(graphics && m_bInitialStockAvailable);
    event.Check(view != nullptr && view->IsInitialStockEnabled());
}

void qvVeskFrame::OnVisibilityCycle(int command)
{
    // No separate controller test is needed, because the view service can only be reached through
    // a controller.
    qvIVeskinViewService* view = GetViewService();
    const SceneObject* object = FindSceneObject(command);
    if (view == nullptr || object == nullptr)
        return;
    // Shown, then transparent, then hidden, then shown again.
    if (!(view->*object->isEnabled)())
        (view->*object->enable)(true, false);
    else if (!(view->*object->isTransparent)())
        (view->*object->enable)(true, true);
    else
        (view->*object->enable)(false, false);
    // Needed because the view service was changed directly, without going through the controller.
    Redraw();
}

void qvVeskFrame::OnUpdateVisibilityCycle(int command, wxUpdateUIEvent& event)
{
    qvVeskGuiController* controller = GetGuiController();
    const qvIVeskinViewService* view = GetViewService();
    const SceneObject* object = FindSceneObject(command);
    if (controller == nullptr || view == nullptr || object == nullptr)
    {
        DisableUnchecked(event);
        return;
    }
    // The general graphics state comes first, then the rule of the single object: workpiece and
    // machine housing depend on flags of the frame, the stock on the simulation mode, and the
    // tools on nothing more.
    bool enabled = controller->GetUIUpdateData().AreViewCommandsEnabled();
    if (command == kWorkpieceCycle)
        enabled = enabled && m_bWorkpieceAvailable;
    else if (command == kMachineHousingCycle)
        enabled = enabled && m_bMachineHousingAvailable;
    else if (command == kStockCycle &&
             controller->GetSimMode() != qvVeskGuiController::Verification)
    {
        // The stock exists only while the material is verified.
        DisableUnchecked(event);
        return;
    }
    event.Enable(enabled);
    // Ticked in the transparent state too, since a transparent object is still enabled. The cycle
    // button therefore looks pressed in two of its three states.
    event.Check((view->*object->isEnabled)());
}

// --- decorations, gouges, icons ------------------------------------------

void qvVeskFrame::OnDecorationCommand(int command)
{
    // Handled before core and view are looked up, so the icon size can be changed even when
    // neither exists.
    if (command == kCommandLargeIcons)
    {
        // The toolbars made next take it.
        SetLargeIcons(!GetLargeIcons());
        return;
    }
    qvVeskanFacade* core = GetCore();
    qvIVeskinViewService* view = GetViewService();
    if (core == nullptr || view == nullptr)
        return;
    switch (command)
    {
    case kCommandRuler:
        view->ShowRuler(!view->IsRulerShown());
        break;
    case kCommandCompass:
        view->ShowCompass(!view->IsCompassShown());
        break;
    case kCommandCenterPoint:
        view->ShowCenterPoint(!view->IsCenterPointShown());
        break;
    case kCommandGougeReport:
        // The core pointer is captured by value. This case and the gouge labels leave by return
        // and skip the redraw at the end, which only ruler, compass and center point reach.
        RunReported([core] { core->MakeGougeReport(); });
        return;
    case kCommandGougeLabels:
        view->ShowGouges(!view->IsShowGouges());
        return;
    default:
        return;
    }
    Redraw();
}

void qvVeskFrame::OnUpdateDecorationCommand(int command, wxUpdateUIEvent& event)
{
    if (command == kCommandLargeIcons)
    {
        event.Enable(true);
        event.Check(GetLargeIcons());
        return;
    }
    const qvVeskanFacade* core = GetCore();
    const qvIVeskinViewService* view = GetViewService();
    // Testing the view is enough for the uses of `core` below: GetViewService goes through
    // GetCore, so a view without a core cannot occur.
    if (view == nullptr)
    {
        DisableUnchecked(event);
        return;
    }
    switch (command)
    {
    case kCommandRuler:
        event.Enable(true);
        event.Check(view->IsRulerShown());
        break;
    case kCommandCompass:
        event.Enable(true);
        event.Check(view->IsCompassShown());
        break;
    case kCommandCenterPoint:
        event.Enable(true);
        event.Check(view->IsCenterPointShown());
        break;
    case kCommandGougeReport:
        // Both gouge commands need the verifier toolbar to exist in this frame and the verifier to
        // be enabled in the core.
        event.Enable(m_toolbarVerifier != nullptr && core->IsVerifierEnabled());
        break;
    case kCommandGougeLabels:
        event.Enable(m_toolbarVerifier != nullptr && core->IsVerifierEnabled());
        event.Check(view->IsShowGouges());
        break;
    default:
        break;
    }
}

// --- tool-path rendering ---------------------------------------------------

void qvVeskFrame::OnToolpathRendering(int command)
{
    // The tool-path manager is obtained from the analysis bar's window, so without that bar there
    // is nothing to command.
    if (m_barToolpathAnalysis.object == nullptr)
        return;
    // A counted copy: the bar may be given another manager meanwhile.
    const misc::qvAutoPointer<tpgraphic::qvToolpathBaseManager> manager =
        RequireVeskAnalysisWindows().GetToolpathManager(*m_barToolpathAnalysis.object);
    if (manager.IsNull())
        return;
    // Read before the switch, so that the test at the end sees the draw mode as it was before the
    // command ran.
    const bool plain = manager->GetGraphicIniParams().GetDrawMode() == 0;
    switch (command)
    {
    case kCommandToolCenter:
        manager->ShowToolCenterPoints();
        break;
    case kCommandToolTip:
        manager->ShowToolTipPoints();
        break;
    case kCommandAllOperations:
        manager->RenderAllOperations();
        break;
    case kCommandCurrentOperation:
        manager->RenderCurrentOperation();
        break;
    case kCommandFollow:
        manager->RenderFollow();
        break;
    case kCommandTrace:
        manager->RenderTrace();
        break;
    case kCommandSegment:
        manager->RenderSegment();
        break;
    case kCommandToolVector:
        // Tool vector, points, leads and links are independent toggles. The commands above them
        // pick one value out of a group and have no effect on a second click beyond setting it
        // again.
        manager->EnableToolAxis(!manager->IsToolAxisEnabled());
        break;
    case kCommandToolpathPoints:
        manager->SetToolTipPointsEnabled(!manager->GetToolTipPointsEnabled());
        break;
    case kCommandLeads:
        manager->EnableLead(!manager->IsLeadEnabled());
        break;
    case kCommandLinks:
        manager->EnableLink(!manager->IsLinkEnabled());
        break;
    default:
        return;
    }
    // The combo box of the analysis bar is brought up to date only if the draw mode was 0 when the
    // command started. The toolbar is refreshed either way, except for unknown commands, which
    // have already returned.
    if (plain)
        m_barToolpathAnalysis.driven->UpdateDrawModeCombo();
    RefreshToolbar(m_toolbarToolpath);
}

void qvVeskFrame::OnUpdateToolpathRendering(int command, wxUpdateUIEvent& event)
{
    qvVeskGuiController* controller = GetGuiController();
    // Without operations or with the tool path switched off, all rendering items are disabled
    // before any manager is fetched.
    if (controller == nullptr || !controller->AreOperationsAvailable() ||
        !controller->IsToolpathEnabled())
    {
        DisableUnchecked(event);
        return;
    }
    // The empty pointer in the last branch gives both sides of the conditional the same type and
    // lets a missing bar and a missing manager share one null test. Like in OnToolpathRendering,
    // the counted copy keeps the manager alive until the end of the update.
    const misc::qvAutoPointer<tpgraphic::qvToolpathBaseManager> manager =
        m_barToolpathAnalysis.object != nullptr
            ? RequireVeskAnalysisWindows().GetToolpathManager(*m_barToolpathAnalysis.object)
            : misc::qvAutoPointer<tpgraphic::qvToolpathBaseManager>();
    if (manager.IsNull())
    {
        DisableUnchecked(event);
        return;
    }
    const tpgraphic::qvToolpathBaseManager& m = *manager;
    bool enabled = true;
    bool checked = false;
    // The ticks form three separate groups: tip or center from the point kind, all or current from
    // the rendering mode, and follow, trace or segment from the complementary mode. One item of
    // each group can be ticked together, for example tool tip, current operation and trace.
    switch (command)
    {
    case kCommandToolTip:
        checked = m.GetToolPointKind() == tpgraphic::qvToolpathBaseManager::kToolTipPoints;
        break;
    case kCommandToolCenter:
        checked = m.GetToolPointKind() == tpgraphic::qvToolpathBaseManager::kToolCenterPoints;
        break;
    case kCommandAllOperations:
        checked = m.GetRenderingMode() == tpgraphic::qvToolpathBaseManager::kAllOperations;
        break;
    case kCommandCurrentOperation:
        checked = m.GetRenderingMode() == tpgraphic::qvToolpathBaseManager::kCurrentOperation;
        break;
    case kCommandFollow:
        checked = m.GetComplRenderingMode() == tpgraphic::qvToolpathBaseManager::kFollow;
        break;
    case kCommandTrace:
        checked = m.GetComplRenderingMode() == tpgraphic::qvToolpathBaseManager::kTrace;
        break;
    case kCommandSegment:
        checked = m.GetComplRenderingMode() == tpgraphic::qvToolpathBaseManager::kSegment;
        break;
    case kCommandToolVector:
        checked = m.IsToolAxisEnabled();
        break;
    case kCommandToolpathPoints:
        checked = m.GetToolTipPointsEnabled();
        break;
    case kCommandLeads:
        // Leads and links can be told apart only if the tool path carries that information. The
        // tick is still set from the flag, so a disabled item can show as ticked.
        enabled = m.HasLeadLinkInformation();
        checked = m.IsLeadEnabled();
        break;
    case kCommandLinks:
        enabled = m.HasLeadLinkInformation();
        checked = m.IsLinkEnabled();
        break;
    default:
        break;
    }
    event.Enable(enabled);
    event.Check(checked);
}

// --- Machine menu ----------------------------------------------------------

void qvVeskFrame::OnMachineCommand(int command)
{
    qvVeskGuiController* controller = GetGuiController();
    qvVeskanFacade* core = GetCore();
    // Also the guard for OpenMachine and SaveMachineAs, which use controller and core without
    // testing them.
    if (controller == nullptr || core == nullptr)
        return;
    switch (command)
    {
    case kCommandNewMachine:
        m_document.SetPathName("");
        RunReported([core] { core->NewMachineDefinition(); });
        break;
    case kCommandOpenMachine:
        OpenMachine();
        break;
    case kCommandSaveMachine:
    {
        // A machine without a file name has nowhere to be saved to, so Save becomes Save As. The
        // lambda refers to this local string and must have run before the case ends.
        const std::string name = core->GetMachineFileName();
        if (name.empty())
            SaveMachineAs();
        else
            RunReported([core, &name] { core->SaveMachineDefinition(name); });
        break;
    }
    case kCommandSaveMachineAs:
        SaveMachineAs();
        break;
    case kCommandEditMachine:
        // Through the controller, so that the commands follow the mode.
        controller->MachineEdit(!core->IsMachineInEditMode());
        break;
    default:
        break;
    }
}

// Bound only to the edit command, which is why the command number is ignored. The item is ticked
// while the machine is in edit mode, and the core's GetDisableMachineConfig switches it off
// altogether.
void qvVeskFrame::OnUpdateMachineCommand(int, wxUpdateUIEvent& event)
{
    const qvVeskanFacade* core = GetCore();
    if (core == nullptr || core->GetDisableMachineConfig())
    {
        DisableUnchecked(event);
        return;
    }
    event.Enable(true);
    event.Check(core->IsMachineInEditMode());
}

void qvVeskFrame::OpenMachine()
{
    RunReported(
        [this]
        {
            std::string path;
            if (platform::kit::RunFileDialog(true, "xml", "*.xml", GetMachineFileFilter(), path) !=
                platform::kit::kKitFileOk)
                return;
            // The order matters: the simulation is stopped only after a file was chosen, so a
            // cancelled dialog leaves it running, and before the machine it uses is replaced. The
            // document path is set last, so an exception while loading leaves the old path in
            // place.
            GetGuiController()->StopSimulation(false);
            GetCore()->LoadMachineDefinition(path, nullptr);
            SetDocumentPath(path);
        });
}

// Serves both Save As and a plain Save when the core reports no machine file name.
void qvVeskFrame::SaveMachineAs()
{
    RunReported(
        [this]
        {
            std::string path;
            if (platform::kit::RunFileDialog(false, "xml", "*.xml", GetMachineFileFilter(), path) !=
                platform::kit::kKitFileOk)
                return;
            GetCore()->SaveMachineDefinition(path);
        });
}

// --- Control menu ----------------------------------------------------------

void qvVeskFrame::OnControlCommand(int command)
{
    qvVeskGuiController* controller = GetGuiController();
    if (controller == nullptr)
        return;
    switch (command)
    {
    case kCommandRun:
        // One button: it pauses what plays.
        if (controller->GetPlayStatus())
            controller->PauseSimulation();
        else
            controller->RunSimulation();
        break;
    case kCommandPause:
        controller->PauseSimulation();
        break;
    case kCommandStop:
        controller->StopSimulation(true);
        break;
    case kCommandPrevOperation:
        controller->GoToPrevOperation();
        break;
    case kCommandStepBack:
        controller->GoToPrevMove();
        break;
    case kCommandStepForward:
        controller->GoToNextMove();
        break;
    case kCommandNextOperation:
        controller->GoToNextOperation();
        break;
    case kCommandFastRun:
        // The flag has to be set before the run starts. The ordinary Run command does not touch
        // it.
        controller->SetFastSimulationsFlag(true);
        controller->RunSimulation();
        break;
    case kCommandRestart:
        controller->Restart();
        break;
    case kCommandLoop:
        controller->SetPlayLoop(!controller->IsPlayLoop());
        break;
    case kCommandSpeed:
    {
        // The speed dialog is given the frame's parent rather than the frame. For a
        // qvVeskFrameChild attached to a host that is the host's top-level window.
        RequireVeskAnalysisWindows().RunSpeed(GetParent(), controller);
        break;
    }
    case kCommandTimeBased:
    case kCommandNcBased:
    {
        qvVeskanFacade* core = controller->GetCoreFacade();
        if (core == nullptr)
            return;
        // Only two numbers lead here, so anything that is not the time-based command means moves.
        const int metrics = command == kCommandTimeBased ? kMetricsByTime : kMetricsByMoves;
        RunReported([core, metrics] { core->SetSimulationMetrics(metrics); });
        // The two measures exclude each other, so the buttons must be updated together: one gains
        // the tick while the other loses it.
        RefreshToolbar(m_toolbarControl);
        break;
    }
    default:
        break;
    }
}

void qvVeskFrame::OnUpdateControlCommand(int command, wxUpdateUIEvent& event)
{
    qvVeskGuiController* controller = GetGuiController();
    const qvVeskanFacade* core = GetCore();
    // Settled before the controller test, so this item stays enabled even without a controller;
    // OnControlCommand then ignores the click.
    if (command == kCommandNcBased)
    {
        // Moves are always a measure; without time information the only one.
        event.Enable(true);
        // Missing time information overrides the stored measure. If the core still reports 2
        // (time) but its time information is invalid, this item is ticked and the time-based one
        // is disabled and unticked, so the pair never shows both or neither as long as the core
        // reports 1 or 2.
        event.Check(core != nullptr && (core->GetIsInvalidTimeBasedInfo() ||
                                        core->GetSimulationMetrics() == kMetricsByMoves));
        return;
    }
    if (controller == nullptr)
    {
        DisableUnchecked(event);
        return;
    }
    const qvVeskGuiState& state = controller->GetUIUpdateData();
    switch (command)
    {
    case kCommandRun:
        // The button also pauses, so it must stay enabled while only pausing is possible. An empty
        // move list disables it in either case.
        event.Enable((state.IsRunEnabled() || state.IsPauseEnabled()) &&
                     !controller->IsMoveListEmpty());
        break;
    case kCommandPause:
        event.Enable(state.IsPauseEnabled());
        break;
    case kCommandStop:
        event.Enable(state.IsStopEnabled());
        break;
    case kCommandPrevOperation:
        event.Enable(state.IsPrevOperationEnabled());
        break;
    case kCommandStepBack:
        event.Enable(state.IsStepBackEnabled());
        break;
    case kCommandStepForward:
        event.Enable(state.IsStepForwardEnabled());
        break;
    case kCommandNextOperation:
        event.Enable(state.IsNextOperationEnabled());
        break;
    case kCommandFastRun:
        // The state alone is not enough: at the last move there is nothing left to run fast
        // through.
        event.Enable(state.IsFastRunEnabled() && controller->IsNextMoveAvailable());
        break;
    case kCommandRestart:
        event.Enable(state.IsRestartEnabled());
        break;
    case kCommandLoop:
        event.Enable(state.IsLoopEnabled());
        event.Check(controller->IsPlayLoop());
        break;
    case kCommandSpeed:
        event.Enable(state.IsSpeedEnabled());
        break;
    case kCommandTimeBased:
    {
        const bool valid = core != nullptr && !core->GetIsInvalidTimeBasedInfo();
        event.Enable(valid);
        // `valid` includes the null test of the core, so the metrics are read only when there is a
        // core to ask.
        event.Check(valid && core->GetSimulationMetrics() == kMetricsByTime);
        break;
    }
    default:
        break;
    }
}

// --- Settings menu ---------------------------------------------------------

void qvVeskFrame::OnSettingsCommand(int command)
{
    qvVeskGuiController* controller = GetGuiController();
    if (controller == nullptr)
        return;
    // Only kCommandProperties and kCommandHotKeys are bound to this handler, so the else branch
    // stands for the hot keys. Everything is captured by reference, which requires the lambda to
    // run before the method returns.
    RunReported(
        [&]
        {
            if (command == kCommandProperties)
                controller->ShowPlayPropsDialog();
            else
                controller->ChangeGraphPluginKeyboardAndMouseBindingsDialog();
        });
}

void qvVeskFrame::OnUpdateSettingsCommand(int command, wxUpdateUIEvent& event)
{
    if (command == kCommandProperties)
    {
        event.Enable(true);
        return;
    }
    qvVeskGuiController* controller = GetGuiController();
    // The bindings cannot be changed while the simulation plays, even if the state would allow it.
    // The properties above have no such limit.
    event.Enable(controller != nullptr && !controller->GetPlayStatus() &&
                 controller->GetUIUpdateData().AreHotKeysEnabled());
}

void qvVeskFrame::OnToolbarToggle(int command)
{
    std::string name;
    // The lookup also fills in the pane name, which the show and hide calls need. An entry without
    // a toolbar gives null and the command is ignored.
    if (ToolbarOfListCommand(command, name) == nullptr)
        return;
    ShowPane(name, !IsPaneShown(name));
}

void qvVeskFrame::OnUpdateToolbarToggle(int command, wxUpdateUIEvent& event)
{
    std::string name;
    const qvVeskToolbar* toolbar = ToolbarOfListCommand(command, name);
    qvVeskGuiController* controller = GetGuiController();
    // The general rule is that the layout parameters decide over all toolbar entries; the two
    // exceptions follow.
    bool enabled =
        controller != nullptr && controller->GetParams().GetLayoutParams().GetEnableMenuToolbars();
    // The verifier toolbar must in addition exist. kCommandToolbarExit goes the other way and is
    // enabled even without a controller and against the layout flag.
    if (command == kCommandVerifierToolbar)
        enabled = enabled && toolbar != nullptr;
    else if (command == kCommandToolbarExit)
        enabled = true;
    event.Enable(enabled);
    // The toolbar is tested first because the pane name is only meaningful when the lookup
    // succeeded.
    event.Check(toolbar != nullptr && IsPaneShown(name));
}

void qvVeskFrame::OnWindowToggle(int command)
{
    for (const auto& window : kWindowCommands)
    {
        if (window.command != command)
            continue;
        // Hiding and showing are not symmetric: a hidden window is brought back with ActivatePane
        // instead of ShowPane. The layout is recalculated only when a row matched.
        if (IsPaneShown(window.pane))
            ShowPane(window.pane, false);
        else
            ActivatePane(window.pane);
        RecalcLayout();
    }
}

void qvVeskFrame::OnUpdateWindowToggle(int command, wxUpdateUIEvent& event)
{
    qvVeskGuiController* controller = GetGuiController();
    event.Enable(controller != nullptr &&
                 controller->GetParams().GetLayoutParams().GetEnableMenuWindows());
    // The tick is set even if the menu is disabled, so a grey entry still tells whether its window
    // is open.
    for (const auto& window : kWindowCommands)
        if (window.command == command)
            event.Check(IsPaneShown(window.pane));
}

void qvVeskFrame::OnUpdateLayoutCommand(int command, wxUpdateUIEvent& event)
{
    qvVeskGuiController* controller = GetGuiController();
    // Resetting is always offered; the others follow the host's layout flag.
    event.Enable(controller != nullptr &&
                 (command == kCommandResetLayout ||
                  controller->GetParams().GetLayoutParams().GetEnableMenuLayouts()));
}

void qvVeskFrame::OnLayoutCommand(int command)
{
    qvVeskGuiController* controller = GetGuiController();
    // ChooseLayoutFile uses the controller without testing it and depends on this check.
    if (controller == nullptr)
        return;
    switch (command)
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
    // Runs after every known command, also when a file dialog was cancelled; only an unknown
    // command returns before it.
    RecalcLayout();
}

// `load` selects both the kind of dialog, open or save, and the controller call made with the
// chosen path, so the two cannot disagree.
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

void qvVeskFrame::OnLookCommand(int command)
{
    // wx draws its own frames: the look is kept, to be saved with the layout.
    m_nAppLook = command;
    // m_nAppLook holds the command number itself, between 36032 and 36040, not an index.
    // OnUpdateLookCommand compares it directly with the number of each item, so exactly the chosen
    // one is ticked.
    RecalcLayout();
    // Refresh only marks the window as needing a repaint; the Update after it paints at once
    // instead of waiting for the event loop.
    Refresh(true);
    Update();
}

void qvVeskFrame::OnUpdateLookCommand(int command, wxUpdateUIEvent& event)
{
    qvVeskGuiController* controller = GetGuiController();
    event.Enable(controller != nullptr &&
                 controller->GetParams().GetLayoutParams().GetEnableMenuAppLook());
    event.Check(command == m_nAppLook);
}

void qvVeskFrame::OnStatusBarCommand(int)
{
    // Null when the frame made no status bar of its own, as with qvVeskFrameChild, whose
    // CreateStatusBar leaves that to the host.
    wxStatusBar* bar = GetStatusBar();
    if (bar == nullptr)
        return;
    bar->Show(!bar->IsShown());
    // Showing or hiding the bar does not by itself make the frame lay out its content again. The
    // size event does, so that the panes take over or give up the strip the bar occupies.
    SendSizeEvent();
}

void qvVeskFrame::OnUpdateStatusBarCommand(int, wxUpdateUIEvent& event)
{
    const wxStatusBar* bar = GetStatusBar();
    event.Enable(bar != nullptr);
    event.Check(bar != nullptr && bar->IsShown());
}

// --- Help, About, Exit -----------------------------------------------------

void qvVeskFrame::OnHelpCommand(int command)
{
    // Only the help and About numbers are bound to this handler, so every other value here means
    // About.
    if (command == kCommandHelp)
        ShowHelp();
    else
        ShowAbout();
}

// Returns the first existing candidate, or an empty string if there is none. For the folder
// /opt/app/lib it tries /opt/app/lib/veskan-help.html, then /opt/app/share/qvsim/veskan-help.html,
// then the two .chm files in /opt/app/lib.
std::string qvVeskFrame::FindHelpFile(const std::string& folder)
{
    if (folder.empty())
        return "";
    // The page the suite ships, beside the library in the build tree or in
    // the installed share folder, before the other systems' help files.
    const std::filesystem::path base(folder);
    const std::filesystem::path candidates[] = {base / kHelpPage,
                                                base.parent_path() / "share" / "qvsim" / kHelpPage,
                                                base / kHelpFile, base / kHelpFileFallback};
    for (const std::filesystem::path& path : candidates)
    {
        // With an error code the test returns false for a path that cannot be examined instead of
        // throwing, so the search goes on with the next candidate.
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error))
            return path.string();
    }
    return "";
}

void qvVeskFrame::ShowHelp()
{
    const std::string library = GetGuiLibraryPath();
    // A folder set with SetHelpFolder wins over the library's own. If neither is known the folder
    // is empty, FindHelpFile returns an empty string and the error message below is shown.
    const std::string folder = !HelpFolderHook().empty() ? HelpFolderHook()
                               : library.empty()
                                   ? ""
                                   : std::filesystem::path(library).parent_path().string();
    const std::string file = FindHelpFile(folder);
    if (!file.empty())
    {
        // A copy: the opener may replace itself.
        const HelpOpener opener = HelpOpenerHook();
        opener(file);
        return;
    }
    RunReported([] { qvVeskanUtils::MessageBoxA(GetResourceText(130, "ErrorMessages")); });
}

void qvVeskFrame::ShowAbout()
{
    // Only the host program's own folder, by absolute path: the loader's
    // search path may hold anybody's library of that name.
    const std::filesystem::path program(platform::GetExecutablePath());
    if (program.is_absolute())
    {
        // Built from the absolute program path, so Load gets a full path and the loader does not
        // search for the name elsewhere.
        const std::filesystem::path path = program.parent_path() / kCustomAboutLibrary;
        std::error_code error;
        platform::qvSharedLibrary library;
        // The existence test comes first, so an installation without a custom library never
        // reaches the loader.
        if (std::filesystem::is_regular_file(path, error) && library.Load(path.string()))
        {
            void* const symbol = library.GetSymbol(kCustomAboutExport);
            if (symbol != nullptr)
            {
                // The cast cannot check the signature: the export has to be a function without
                // parameters and without a result. The library object is declared outside the
                // test, so it lives until the dialog has returned. If the library or the symbol is
                // missing, control falls through to the built-in dialog.
                reinterpret_cast<void (*)()>(symbol)();
                return;
            }
        }
    }
    // Copied for the same reason as in SavePresentation: the hook may be replaced while the dialog
    // runs. An empty function shows nothing.
    const AboutDialog dialog = AboutHook();
    if (dialog)
        dialog(this);
}

void qvVeskFrame::OnExitCommand(int)
{
    Exit();
}

// Never closes the frame itself. With a live host it only posts kMsgChildExit, so this call
// returns before the host reacts. Otherwise the handler given to SetHostlessExitHandler decides,
// and without one nothing happens.
void qvVeskFrame::Exit()
{
    HWND host = GetHostWindow();
    // A host handle may outlast its window, so a non-null handle is not enough. A dead host counts
    // as no host and leads to the handler below.
    if (host != nullptr && platform::kit::IsWindowAlive(host))
    {
        platform::kit::PostWindowMessage(host, platform::kit::kMsgChildExit, 0, 0);
        return;
    }
    // A copy: the handler may replace itself.
    const std::function<void()> handler = m_hostlessExitHandler;
    if (handler)
        handler();
}

// Replaces any earlier handler. An empty function makes Exit do nothing when there is no live
// host.
void qvVeskFrame::SetHostlessExitHandler(std::function<void()> handler)
{
    m_hostlessExitHandler = std::move(handler);
}

void qvVeskFrame::OnUpdateExitCommand(int, wxUpdateUIEvent& event)
{
    // Affects only the toolbar's exit command, 36269; qvVeskFrameChild binds the application's own
    // exit command separately and keeps it disabled.
    event.Enable(IsExitEnabled());
}
