/*
 * Checks how the GUI's main frame answers commands: whether one is offered and marked, and what
 * running it does to the controller, the core facade and the view service. The fixture builds a
 * GUI on a temporary settings home for each test and sends the frame toolkit events, an update-UI
 * event to ask a state and a menu event to run a command. The larger tests walk tables whose rows
 * begin with a common reset and then differ in setup and controller state. Dialogs are answered by
 * replaceable hooks that record what they were asked, and the hooks are put back before the test
 * ends.
 */
#include "foundation/post/qvResourceDll.h"
#include "gui/analysis/qvVeskBarToolpathAnalysis.h"
#include "gui/analysis/qvVeskDialogAbout.h"
#include "gui/analysis/qvVeskDialogSpeed.h"
#include "gui/analysis/qvVeskModalDialog.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiFlags.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/qvVeskGuiState.h"
#include "gui/core/tests/qvGuiTestSupport.h"
#include "gui/shell/qvVeskFrame.h"
#include "gui/shell/qvVeskToolbar.h"
#include "gui/shell/tests/qvShellTestSupport.h"
#include "outside/veskan/core/qvToolpathBaseManager.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/qvVeskanMDef.h"
#include "outside/veskan/core/qvVeskanView.h"
#include "outside/veskan/core/qvVeskanViewService.h"
#include "outside/veskan/core/tests/core_fixtures.h"
#include "platform/kit/qvKitCommands.h"
#include "platform/kit/qvKitDialogs.h"
#include "platform/kit/qvKitLoop.h"
#include "platform/kit/qvKitMessages.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <wx/statusbr.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace test_frame_commands
{
namespace
{

using namespace platform::kit;

// What a command's state query answered: enabled (true when nothing set
// it), and checked (-1 when nothing set it).
struct CommandState
{
    bool enabled;
    int checked;
};

// States of the controller's UI data the rows start from.
enum class Preset
{
    // The state as constructed: MakeState returns before any setter has touched it.
    Fresh,
    Stopped,
    // Stopped first, then moved to running, so it is built on top of the stopped state.
    Running,
    // Stopped, with the four navigation flags set as well.
    Navigable,
    // Stopped, with neither loop nor speed offered.
    Restricted,
};

// Builds the UI data for a preset from a new object, so nothing carries over from the previous
// row. The setters layer: stopped is the base, and at most one of the later branches adds to it.
qvVeskGuiState MakeState(Preset preset)
{
    qvVeskGuiState state;
    if (preset == Preset::Fresh)
        return state;
    // Has to come before the branches below, which adjust the stopped state; called after them it
    // could undo what they set.
    state.SetStoppedState();
    if (preset == Preset::Running)
        state.SetRunningState();
    // Sets the four flags together, which is what lets the rows for 35778 to 35781 expect an
    // enabled answer with this preset.
    if (preset == Preset::Navigable)
        state.SetNavigation(true, true, true, true);
    if (preset == Preset::Restricted)
    {
        state.SetLoopEnabled(false);
        state.SetSpeedEnabled(false);
    }
    return state;
}

// A file dialog that answers with a path (empty: cancel) and keeps what it
// was asked.
struct FileDialogCall
{
    // True when the caller asked to open a file, false when it asked for a name to save under.
    bool open;
    std::string extension;
    std::string initialName;
    std::string filter;
};

// Takes over the kit's file dialog runner for as long as the object lives and puts the earlier one
// back at its end. Two of them may overlap as long as they go in reverse order: the later one then
// restores the earlier one's runner, which in turn restores the original.
class ScriptedFileDialog
{
public:
    explicit ScriptedFileDialog(std::string answer) : m_answer(std::move(answer))
    {
        // The lambda keeps a pointer to this object, so the object must stay at its address while
        // the runner is installed.
        m_previous = SetFileDialogRunner(
            [this](bool open, const std::string& extension, const std::string& initialName,
                   const std::string& filter, std::string& path)
            {
                // Recorded before the answer is chosen, so a cancelled dialog counts as asked too.
                m_calls.push_back({open, extension, initialName, filter});
                // A cancel leaves the caller's path untouched; it is written only together with
                // the Ok result.
                if (m_answer.empty())
                    return kKitFileCancel;
                path = m_answer;
                return kKitFileOk;
            });
    }
    ~ScriptedFileDialog() { SetFileDialogRunner(m_previous); }
    // A copy would restore the runner a second time, while the installed lambda would still record
    // into the original object.
    ScriptedFileDialog(const ScriptedFileDialog&) = delete;
    ScriptedFileDialog& operator=(const ScriptedFileDialog&) = delete;

    const std::vector<FileDialogCall>& Calls() const { return m_calls; }

private:
    std::string m_answer;
    std::vector<FileDialogCall> m_calls;
    qvKitFileDialogRunner m_previous;
};

// The controller's GUI with the three operations of the core's fixtures
// loaded, a workpiece, an initial stock and a housing with geometry, and
// the verifier offered.
class FrameCommands : public ::testing::Test
{
public:
    // Order matters here: the facade's test hooks are set before the controller creates its GUI,
    // and the frame and core pointers are fetched before SetAvailability uses them. A failed
    // ASSERT skips the test's body, but TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(AcquireWx());
        // Clears what an earlier test may have left in the static hooks before this one sets its
        // own.
        qvVeskanFacade::ResetTestHooks();
        qvVeskanFacade::SetVerifierAvailableForTests(true);
        // The build's verifier library is found, but not its plug-in.
        qvVeskanFacade::SetVerifierPluginAvailableForTests(false);
        qvguitest::CreateTestGui(m_controller, m_home.File("gui.ini"));
        m_frame = m_controller.GetFrame();
        ASSERT_NE(nullptr, m_frame);
        m_core = m_controller.GetCoreFacade();
        // An unchecked downcast to the concrete service, needed for the recording and query
        // methods the tests read. It holds only while the facade hands out this very type.
        m_service = static_cast<qvVeskanViewService*>(m_core->GetViewService());
        core_fixtures::OperationList list = core_fixtures::ThreeOperations();
        m_core->LoadOperations(list, qvVeskanFacade::kMetric, qvVeskanFacade::GraphicPointer());
        SetAvailability(true, true, true);
        // The flag is static and outlives the controller, so its value is kept here for TearDown
        // to put back.
        m_largeIcons = qvVeskGuiFlags::GetLargeIcons();
    }
    // Undoes SetUp from the outside in: the controller is shut down while the toolkit is still
    // held, then the resource library and the hooks go, and the toolkit is released last.
    void TearDown() override
    {
        qvVeskGuiFlags::SetLargeIcons(m_largeIcons);
        m_controller.ShutDown();
        GetGuiResourceDll().Unload();
        qvVeskanFacade::ResetTestHooks();
        // Lets events still queued by the shutdown run while the toolkit is there to handle them.
        PumpPending();
        ReleaseWx();
    }

    // The state of a command as the frame answers its state query.
    CommandState Query(int command)
    {
        // The tables use the program's own command numbers; the kit maps them to the ids the
        // toolkit's events carry.
        wxUpdateUIEvent event(GetWxCommandId(command));
        event.SetEventObject(m_frame);
        // Handled synchronously, so the handler's answer is in the event when the call returns.
        m_frame->ProcessWindowEvent(event);
        // An event nobody answers reads as enabled with no check mark, {true, -1}. A handler that
        // sets a cleared mark gives 0, which keeps "not checked" apart from "has no mark".
        return {event.GetSetEnabled() ? event.GetEnabled() : true,
                event.GetSetChecked() ? (event.GetChecked() ? 1 : 0) : -1};
    }
    // Sends the menu event straight to the frame without asking the command's state first, so a
    // command that Query reports as disabled still reaches its handler.
    void Run(int command)
    {
        wxCommandEvent event(wxEVT_MENU, GetWxCommandId(command));
        event.SetEventObject(m_frame);
        m_frame->ProcessWindowEvent(event);
    }
    // What the rows of a table change, back as SetUp left it.
    void Reset()
    {
        // Ends a simulation a row may have started before the flags and modes it could depend on
        // are changed.
        m_controller.StopSimulation(false);
        m_controller.SetPlayStatus(false);
        m_controller.SetFastSimulationsFlag(false);
        SetLayoutMenus(true);
        // Comes before the visibility calls below, so that whatever a change of mode does to the
        // shown objects is overwritten by them.
        m_controller.ApplySimMode(qvVeskGuiController::Kinematic);
        if (m_controller.IsPlayLoop())
            m_controller.SetPlayLoop(false);
        m_core->EditMachineDefinition(false);
        m_core->SetDisableMachineConfig(false);
        // 1 is the measure by moves and 2 the one by time, as the rows for 37388 and 37389 read
        // them.
        m_core->SetSimulationMetrics(1);
        m_core->EnableVerification(false, false);
        m_core->EnableToolpath(true);
        // The one focus call here, relied on to undo a tool or work area focus from an earlier
        // row: the row "focus, fresh" follows one that sets the tool focus and still expects the
        // machine focus to be marked.
        m_service->EnableMachineFocus(true);
        // The first argument shows the object and the second makes it transparent, so this pair
        // means opaque. The same holds for the three calls after it.
        m_service->EnableTools(true, false);
        m_service->EnableWorkpiece(true, false);
        m_service->EnableMachineHousing(true, false);
        m_service->EnableInitialStock(false, false);
        m_service->ShowRuler(true);
        m_service->ShowCompass(true);
        m_service->ShowCenterPoint(false);
        m_service->ShowGouges(false);
        // Set to a fixed value, not to m_largeIcons: rows need a known start, and the user's value
        // comes back in TearDown.
        qvVeskGuiFlags::SetLargeIcons(false);
        // Gives back the three nodes that a row such as "housing cycle unavailable" took the
        // geometry from.
        SetAvailability(true, true, true);
    }
    // Replaces the whole set of layout parameters, with everything either allowed or refused;
    // there is no way here to switch off a single menu.
    void SetLayoutMenus(bool enabled)
    {
        qvVeskGuiLayoutParams layout;
        if (enabled)
            layout.SetAllEnabled();
        else
            layout.SetAllDisabled();
        m_controller.GetParams().SetLayoutParams(layout);
    }
    // Overwrites the controller's UI data as a whole, including what the controller itself put
    // there. It therefore matters whether this runs before or after an action that changes that
    // data.
    void SetState(Preset preset) { m_controller.GetUIUpdateData() = MakeState(preset); }
    // Machine nodes with or without geometry for the workpiece, the initial
    // stock and the housing, as the frame reads them.
    void SetAvailability(bool workpiece, bool initialStock, bool housing)
    {
        qvVeskanMDef& mdef = *m_core->GetMDef();
        // Starts from a new definition, since Reset calls this for each row and the nodes would
        // otherwise pile up.
        mdef.New();
        qvshelltest::AddMachineNode(mdef, "workpiece", qvVeskFrame::kNodeWorkpiece, workpiece);
        qvshelltest::AddMachineNode(mdef, "initial", qvVeskFrame::kNodeInitialStock, initialStock);
        qvshelltest::AddMachineNode(mdef, "housing", qvVeskFrame::kNodeMachineHousing, housing);
        // Tells the frame to look at the definition again; the nodes were changed behind its back.
        m_frame->UpdateObjectAvailability();
    }
    // Goes through the frame's analysis bar, not the core, so the tests see the manager the
    // commands work on. The bar has none to give until SetToolpathManager has been called with
    // one.
    misc::qvAutoPointer<tpgraphic::qvToolpathBaseManager> Manager()
    {
        return m_frame->GetBarToolpathAnalysis()->GetToolpathManager();
    }

    // Declared before the controller so that it is constructed first and destroyed last: the
    // settings file the controller was given lives in this folder.
    qvtest::TempSettingsHome m_home;
    qvVeskGuiController m_controller;
    // This pointer and the two after it are borrowed from the controller. TearDown does not delete
    // them, and they are not to be used once the controller has shut down.
    qvVeskFrame* m_frame = nullptr;
    qvVeskanFacade* m_core = nullptr;
    qvVeskanViewService* m_service = nullptr;
    bool m_largeIcons = false;
    // A count a row's setup keeps to compare with after the command.
    int m_mark = 0;
};

// Receives the fixture as an argument, so the rows' lambdas need no captures. This is also why the
// fixture's members are public.
typedef std::function<void(FrameCommands&)> RowSetup;

// Stands in where a row needs nothing beyond Reset, so the loops can call the setup without
// testing for an empty function.
void NoSetup(FrameCommands&) {}

void Mode(FrameCommands& f, qvVeskGuiController::SimModes mode)
{
    f.m_controller.ApplySimMode(mode);
}

// Compares the frame's answer with a table of expected ones. The enabled flag and the mark are
// separate rules: "tool path, fresh" expects {false, 1}, because the fresh state offers no
// graphics while Reset has left the tool path on.
TEST_F(FrameCommands, EachCommandIsEnabledAndCheckedByItsRule)
{
    const auto kinematic = [](FrameCommands& f) { Mode(f, qvVeskGuiController::Kinematic); };
    const auto material = [](FrameCommands& f) { Mode(f, qvVeskGuiController::Verification); };
    const auto backplot = [](FrameCommands& f) { Mode(f, qvVeskGuiController::Backplot); };
    const auto noWorkpiece = [](FrameCommands& f) { f.SetAvailability(false, true, true); };
    const auto noInitialStock = [](FrameCommands& f) { f.SetAvailability(true, false, true); };
    const auto noHousing = [](FrameCommands& f) { f.SetAvailability(true, true, false); };
    const auto noLayoutMenus = [](FrameCommands& f) { f.SetLayoutMenus(false); };
    // Sets the play status alone, without starting a simulation, so the row tests the rule for
    // that flag and nothing else.
    const auto playing = [](FrameCommands& f) { f.m_controller.SetPlayStatus(true); };
    const auto editing = [](FrameCommands& f) { f.m_core->EditMachineDefinition(true); };
    const auto noMachineConfig = [](FrameCommands& f) { f.m_core->SetDisableMachineConfig(true); };
    // Selects the measure by time: with it 37388 is marked and 37389 is not, and with Reset's
    // value of 1 it is the other way round.
    const auto byTime = [](FrameCommands& f) { f.m_core->SetSimulationMetrics(2); };
    const auto looping = [](FrameCommands& f) { f.m_controller.SetPlayLoop(true); };
    // Moves the focus away from the machine, so the same setup serves two rows: 35984 becomes
    // marked and 35986 loses its mark.
    const auto toolFocus = [](FrameCommands& f) { f.m_service->EnableToolFocus(true); };
    const auto verifying = [](FrameCommands& f) { f.m_core->EnableVerification(true, false); };
    const auto largeIcons = [](FrameCommands&) { qvVeskGuiFlags::SetLargeIcons(true); };
    const auto noToolpath = [](FrameCommands& f) { f.m_core->EnableToolpath(false); };
    // Reset does not bring panes back, so the sliders stay hidden for the rows after the one that
    // uses this.
    const auto hideAxisSliders = [](FrameCommands& f)
    { f.m_frame->ShowPane(qvVeskFrame::kPaneAxisSliders, false); };
    const struct
    {
        const char* name;
        int command;
        // Applied after the setup, so it decides the UI data the query sees.
        Preset state;
        RowSetup setup;
        bool enabled;
        // 1 or 0 for a mark that is set or cleared, -1 for a command whose handler sets none.
        int checked;
    } rows[] = {
        // File menu.
        {"open NC, fresh", 35783, Preset::Fresh, NoSetup, false, -1},
        {"open NC, stopped", 35783, Preset::Stopped, NoSetup, true, -1},
        {"open NC, menu off", 35783, Preset::Stopped, noLayoutMenus, false, -1},
        {"presentation, fresh", 35784, Preset::Fresh, NoSetup, false, -1},
        {"presentation, no machine file", 35784, Preset::Stopped, NoSetup, true, -1},
        {"report, fresh", 35966, Preset::Fresh, NoSetup, false, -1},
        {"report, stopped", 35966, Preset::Stopped, NoSetup, true, -1},
        // View menu.
        {"fit, fresh", 35916, Preset::Fresh, NoSetup, false, -1},
        {"fit, graphics", 35916, Preset::Stopped, NoSetup, true, -1},
        {"zoom in, fresh", 35919, Preset::Fresh, NoSetup, false, -1},
        {"zoom in, graphics", 35919, Preset::Stopped, NoSetup, true, -1},
        {"zoom out, fresh", 35920, Preset::Fresh, NoSetup, false, -1},
        {"zoom out, graphics", 35920, Preset::Stopped, NoSetup, true, -1},
        {"isometric always", 35915, Preset::Fresh, NoSetup, true, -1},
        {"top always", 35912, Preset::Fresh, NoSetup, true, -1},
        {"back always", 35991, Preset::Fresh, NoSetup, true, -1},
        {"tool path shown", 35917, Preset::Stopped, NoSetup, true, 1},
        {"tool path off", 35917, Preset::Stopped, noToolpath, true, 0},
        {"tool path, fresh", 35917, Preset::Fresh, NoSetup, false, 1},
        {"tool show, fresh", 37321, Preset::Fresh, NoSetup, false, -1},
        {"tool hide, graphics", 37323, Preset::Stopped, NoSetup, true, -1},
        {"workpiece transparent", 37325, Preset::Stopped, NoSetup, true, -1},
        {"stock show", 37340, Preset::Stopped, NoSetup, true, -1},
        {"housing hide, fresh", 37364, Preset::Fresh, NoSetup, false, -1},
        {"initial stock", 35819, Preset::Stopped, NoSetup, true, 0},
        {"initial stock unavailable", 35819, Preset::Stopped, noInitialStock, false, 0},
        {"tool focus off", 35984, Preset::Stopped, NoSetup, true, 0},
        {"tool focus on", 35984, Preset::Stopped, toolFocus, true, 1},
        {"work area focus", 35985, Preset::Stopped, NoSetup, true, 0},
        {"machine focus when neither", 35986, Preset::Stopped, NoSetup, true, 1},
        {"machine focus, tool focus on", 35986, Preset::Stopped, toolFocus, true, 0},
        {"focus, fresh", 35986, Preset::Fresh, NoSetup, false, 1},
        {"mode tool path", 36209, Preset::Fresh, backplot, true, 1},
        {"mode kinematic", 36208, Preset::Fresh, kinematic, true, 1},
        {"mode kinematic in material", 36208, Preset::Fresh, material, true, 0},
        {"mode material", 36207, Preset::Fresh, material, true, 1},
        {"mode material, kinematic", 36207, Preset::Fresh, kinematic, true, 0},
        // Toolbar-only view commands.
        {"tool cycle, fresh", 35939, Preset::Fresh, NoSetup, false, 1},
        {"tool cycle", 35939, Preset::Stopped, NoSetup, true, 1},
        {"workpiece cycle", 35818, Preset::Stopped, NoSetup, true, 1},
        {"workpiece cycle unavailable", 35818, Preset::Stopped, noWorkpiece, false, 1},
        {"housing cycle", 35918, Preset::Stopped, NoSetup, true, 1},
        {"housing cycle unavailable", 35918, Preset::Stopped, noHousing, false, 1},
        {"stock cycle in material", 35921, Preset::Stopped, material, true, 1},
        {"stock cycle in kinematic", 35921, Preset::Stopped, kinematic, false, 0},
        {"stock cycle in tool path", 35921, Preset::Stopped, backplot, false, 0},
        {"ruler", 35973, Preset::Fresh, NoSetup, true, 1},
        {"compass", 35981, Preset::Fresh, NoSetup, true, 1},
        {"centre point", 35982, Preset::Fresh, NoSetup, true, 0},
        {"gouge report without the Verifier toolbar", 37384, Preset::Stopped, verifying, false, -1},
        {"gouge labels without the Verifier toolbar", 37386, Preset::Stopped, verifying, false, 0},
        {"large icons off", 37393, Preset::Fresh, NoSetup, true, 0},
        {"large icons on", 37393, Preset::Fresh, largeIcons, true, 1},
        {"exit without exit toolbar", 36269, Preset::Stopped, NoSetup, false, -1},
        // Machine menu.
        {"edit machine", 35838, Preset::Fresh, NoSetup, true, 0},
        {"edit machine, editing", 35838, Preset::Fresh, editing, true, 1},
        {"edit machine, configuration off", 35838, Preset::Fresh, noMachineConfig, false, 0},
        // Control menu.
        {"run, fresh", 35775, Preset::Fresh, NoSetup, false, -1},
        {"run, stopped", 35775, Preset::Stopped, NoSetup, true, -1},
        {"run, running (it pauses)", 35775, Preset::Running, NoSetup, true, -1},
        {"pause, stopped", 35776, Preset::Stopped, NoSetup, false, -1},
        {"pause, running", 35776, Preset::Running, NoSetup, true, -1},
        {"stop, stopped", 35777, Preset::Stopped, NoSetup, false, -1},
        {"stop, running", 35777, Preset::Running, NoSetup, true, -1},
        {"previous operation", 35778, Preset::Stopped, NoSetup, false, -1},
        {"previous operation, navigable", 35778, Preset::Navigable, NoSetup, true, -1},
        {"step back, navigable", 35779, Preset::Navigable, NoSetup, true, -1},
        {"step forward", 35780, Preset::Stopped, NoSetup, false, -1},
        {"step forward, navigable", 35780, Preset::Navigable, NoSetup, true, -1},
        {"next operation, navigable", 35781, Preset::Navigable, NoSetup, true, -1},
        {"fast run, stopped", 35814, Preset::Stopped, NoSetup, true, -1},
        {"fast run, running", 35814, Preset::Running, NoSetup, false, -1},
        {"restart, fresh", 36211, Preset::Fresh, NoSetup, false, -1},
        {"restart, running", 36211, Preset::Running, NoSetup, true, -1},
        {"loop", 36210, Preset::Fresh, NoSetup, true, 0},
        {"loop on", 36210, Preset::Fresh, looping, true, 1},
        {"loop, not offered", 36210, Preset::Restricted, looping, false, 1},
        {"speed, fresh", 35965, Preset::Fresh, NoSetup, true, -1},
        {"speed, not offered", 35965, Preset::Restricted, NoSetup, false, -1},
        {"time based, by moves", 37388, Preset::Fresh, NoSetup, true, 0},
        {"time based, by time", 37388, Preset::Fresh, byTime, true, 1},
        {"NC based, by moves", 37389, Preset::Fresh, NoSetup, true, 1},
        {"NC based, by time", 37389, Preset::Fresh, byTime, true, 0},
        // Settings menu.
        {"properties always", 35804, Preset::Fresh, NoSetup, true, -1},
        {"hot keys", 35790, Preset::Fresh, NoSetup, true, -1},
        {"hot keys while playing", 35790, Preset::Fresh, playing, false, -1},
        {"Control toolbar shown", 37366, Preset::Fresh, NoSetup, true, 1},
        {"Control toolbar, menu off", 37366, Preset::Fresh, noLayoutMenus, false, 1},
        {"Verifier toolbar missing", 37374, Preset::Fresh, NoSetup, false, 0},
        {"Exit toolbar missing, always", 37373, Preset::Fresh, noLayoutMenus, true, 0},
        {"machine window", 35940, Preset::Fresh, NoSetup, true, 1},
        {"axis sliders hidden", 35943, Preset::Fresh, hideAxisSliders, true, 0},
        {"move slider, menu off", 35944, Preset::Fresh, noLayoutMenus, false, 1},
        {"reset layout, menu off", 35972, Preset::Fresh, noLayoutMenus, true, -1},
        {"all windows, menu off", 35960, Preset::Fresh, noLayoutMenus, false, -1},
        {"save layout", 35967, Preset::Fresh, NoSetup, true, -1},
        {"look of the frame", 36033, Preset::Fresh, NoSetup, true, 1},
        {"another look", 36032, Preset::Fresh, NoSetup, true, 0},
        {"look, menu off", 36033, Preset::Fresh, noLayoutMenus, false, 1},
        {"status bar", 59393, Preset::Fresh, NoSetup, true, 1},
    };
    for (const auto& row : rows)
    {
        // Names the row in a failure message, since the expectations below are the same lines for
        // the whole table.
        SCOPED_TRACE(row.name);
        // Every row from the same start; the setup may move the state on.
        Reset();
        row.setup(*this);
        SetState(row.state);
        // One query serves both checks, so they judge the same answer.
        const CommandState state = Query(row.command);
        // EXPECT lets the remaining rows run after a mismatch; an ASSERT would end the table at
        // the first one.
        EXPECT_EQ(row.enabled, state.enabled);
        EXPECT_EQ(row.checked, state.checked);
    }
}

// Takes the controller away from the frame and asks the commands again. Those whose rule needs the
// controller must answer disabled instead of using the null pointer, and the few that do not need
// it must stay enabled.
TEST_F(FrameCommands, WithoutControllerEveryCommandThatAsksItIsDisabled)
{
    // With a controller this state offers 35778, so its disabled answer below comes from the
    // missing controller and not from the state.
    SetState(Preset::Navigable);
    m_frame->SetGuiController(nullptr);
    for (const int command :
         {35783, 35784, 35966, 35916, 35919, 35920, 35917, 37321, 35819, 35984, 36209,
          36207, 35939, 35921, 35973, 37384, 35838, 35775, 35776, 35777, 35778, 35814,
          36211, 36210, 35965, 37388, 35790, 37366, 35940, 35960, 36033, 36243})
    {
        SCOPED_TRACE(command);
        EXPECT_FALSE(Query(command).enabled);
    }
    // Those that do not ask it stay offered.
    for (const int command : {35915, 35804, 37389, 37393})
    {
        SCOPED_TRACE(command);
        EXPECT_TRUE(Query(command).enabled);
    }
    // Needed before TearDown, which shuts the controller down with the frame expected to be
    // attached to it. The checks above do not leave the test early, so this line is reached even
    // when they fail.
    m_frame->SetGuiController(&m_controller);
}

// Runs each command from a state in which its effect is not there yet and then asks whether it has
// appeared. "tool path off", for instance, starts from Reset's enabled tool path and expects it
// disabled, while "tool path on" first disables it in its setup. Rows that switch a pane set its
// visibility themselves, because Reset leaves panes alone.
TEST_F(FrameCommands, EachCommandCallsItsOperation)
{
    const struct
    {
        const char* name;
        int command;
        // Brings about the opposite of the expected result where Reset does not already give it,
        // or records a count in m_mark.
        RowSetup setup;
        // True when the command's effect can be seen; it must change nothing, as it only judges
        // the row.
        std::function<bool(FrameCommands&)> done;
    } rows[] = {
        {"fit to screen", 35916, NoSetup,
         [](FrameCommands& f)
         {
             const std::vector<std::string>& calls = f.m_service->GetCalls();
             return std::find(calls.begin(), calls.end(), "FitToScreen") != calls.end();
         }},
        {"top view", 35912, NoSetup,
         [](FrameCommands& f)
         { return f.m_service->GetCurrentView() == qvVeskanView().CreateTop(); }},
        {"left view", 35989, NoSetup,
         [](FrameCommands& f)
         { return f.m_service->GetCurrentView() == qvVeskanView().CreateLeft(); }},
        {"isometric view", 35915,
         [](FrameCommands& f) { f.m_service->SetCurrentView(qvVeskanView().CreateBack()); },
         [](FrameCommands& f) { return f.m_service->GetCurrentView() == qvVeskanView(); }},
        {"tool path off", 35917, NoSetup,
         [](FrameCommands& f) { return !f.m_core->IsToolpathEnabled(); }},
        {"tool path on", 35917, [](FrameCommands& f) { f.m_core->EnableToolpath(false); },
         [](FrameCommands& f) { return f.m_core->IsToolpathEnabled(); }},
        {"tool transparent", 37322, NoSetup,
         [](FrameCommands& f)
         { return f.m_service->IsToolsEnabled() && f.m_service->IsToolsTransparent(); }},
        {"workpiece hidden", 37326, NoSetup,
         [](FrameCommands& f) { return !f.m_service->IsWorkpieceEnabled(); }},
        {"housing transparent", 37363, NoSetup,
         [](FrameCommands& f) { return f.m_service->IsMachineHousingTransparent(); }},
        {"initial stock toggled", 35819, NoSetup,
         [](FrameCommands& f) { return f.m_service->IsInitialStockEnabled(); }},
        {"tool focus", 35984, NoSetup,
         [](FrameCommands& f) { return f.m_service->IsToolFocusEnabled(); }},
        {"work area focus hides the workpiece in material mode", 35985,
         [](FrameCommands& f) { Mode(f, qvVeskGuiController::Verification); },
         [](FrameCommands& f)
         { return f.m_service->IsWorkAreaFocusEnabled() && !f.m_service->IsWorkpieceEnabled(); }},
        {"work area focus keeps the workpiece otherwise", 35985, NoSetup,
         [](FrameCommands& f)
         { return f.m_service->IsWorkAreaFocusEnabled() && f.m_service->IsWorkpieceEnabled(); }},
        {"machine focus", 35986, [](FrameCommands& f) { f.m_service->EnableToolFocus(true); },
         [](FrameCommands& f) { return f.m_service->IsMachineFocusEnabled(); }},
        {"tool path mode", 36209, NoSetup,
         [](FrameCommands& f)
         { return f.m_controller.GetSimMode() == qvVeskGuiController::Backplot; }},
        {"material mode", 36207, NoSetup,
         [](FrameCommands& f)
         { return f.m_controller.GetSimMode() == qvVeskGuiController::Verification; }},
        {"ruler", 35973, NoSetup, [](FrameCommands& f) { return !f.m_service->IsRulerShown(); }},
        {"compass", 35981, NoSetup,
         [](FrameCommands& f) { return !f.m_service->IsCompassShown(); }},
        {"centre point", 35982, NoSetup,
         [](FrameCommands& f) { return f.m_service->IsCenterPointShown(); }},
        {"gouge report", 37384,
         [](FrameCommands& f) { f.m_mark = f.m_core->GetGougeReportRequests(); },
         [](FrameCommands& f) { return f.m_core->GetGougeReportRequests() == f.m_mark + 1; }},
        {"gouge labels", 37386, NoSetup,
         [](FrameCommands& f) { return f.m_service->IsShowGouges(); }},
        {"large icons", 37393, [](FrameCommands&) { qvVeskGuiFlags::SetLargeIcons(false); },
         [](FrameCommands&) { return qvVeskGuiFlags::GetLargeIcons(); }},
        {"edit machine", 35838, NoSetup,
         [](FrameCommands& f) { return f.m_core->IsMachineInEditMode(); }},
        {"new machine", 57600, [](FrameCommands& f) { f.m_frame->SetDocumentPath("/m.xml"); },
         [](FrameCommands& f)
         {
             // Both halves are needed: the core must have been asked for a new definition as its
             // latest call, and the path "/m.xml" given in the setup must be gone from the
             // document.
             return f.m_core->GetCalls().back() == "NewMachineDefinition" &&
                    f.m_frame->GetDocument().GetPathName().empty();
         }},
        {"run", 35775, NoSetup, [](FrameCommands& f) { return f.m_controller.GetPlayStatus(); }},
        {"run while playing pauses", 35775,
         [](FrameCommands& f) { f.m_controller.RunSimulation(); },
         [](FrameCommands& f) {
             // Looks at the controller's flag and at the core's own status, because a pause has to
             // reach both.
             return !f.m_controller.GetPlayStatus() &&
                    f.m_core->GetSimulationStatus().GetState() != 2;
         }},
        {"pause", 35776, [](FrameCommands& f) { f.m_controller.RunSimulation(); },
         [](FrameCommands& f) { return !f.m_controller.GetPlayStatus(); }},
        {"stop rewinds", 35777,
         [](FrameCommands& f)
         {
             // Moves off the start and then plays, so the stop has something to rewind and state 0
             // cannot simply be where the row began.
             f.m_controller.GoToNextMove();
             f.m_controller.RunSimulation();
         },
         [](FrameCommands& f) { return f.m_core->GetSimulationStatus().GetState() == 0; }},
        {"step forward", 35780, [](FrameCommands& f) { f.m_core->ClearNavigationCalls(); },
         [](FrameCommands& f)
         { return f.m_core->GetNavigationCalls() == std::vector<std::string>{"GoNStepsFw(1)"}; }},
        {"step back", 35779,
         [](FrameCommands& f)
         {
             // A step back needs moves behind it. Two steps forward provide them, and clearing the
             // log afterwards leaves "GoNStepsBk(1)" as the one entry the command should add.
             f.m_core->GoNStepsFw(2);
             f.m_core->ClearNavigationCalls();
         },
         [](FrameCommands& f)
         { return f.m_core->GetNavigationCalls() == std::vector<std::string>{"GoNStepsBk(1)"}; }},
        {"next operation", 35781,
         [](FrameCommands& f) { f.m_core->SetCurrentOperation(f.m_core->GetOperationsBegin()); },
         [](FrameCommands& f)
         { return f.m_core->GetCurrentOperation() != f.m_core->GetOperationsBegin(); }},
        {"fast run", 35814, NoSetup,
         [](FrameCommands& f) {
             // An ordinary run sets the play status as well; the fast flag, which Reset cleared,
             // tells the two commands apart.
             return f.m_controller.GetPlayStatus() && f.m_controller.IsFastSimulationsFlagEnabled();
         }},
        {"restart", 36211, [](FrameCommands& f) { f.m_mark = f.m_core->GetRestartCount(); },
         [](FrameCommands& f) { return f.m_core->GetRestartCount() == f.m_mark + 1; }},
        {"loop", 36210, NoSetup, [](FrameCommands& f) { return f.m_controller.IsPlayLoop(); }},
        {"time based", 37388, NoSetup,
         [](FrameCommands& f) { return f.m_core->GetSimulationMetrics() == 2; }},
        {"NC based", 37389, [](FrameCommands& f) { f.m_core->SetSimulationMetrics(2); },
         [](FrameCommands& f) { return f.m_core->GetSimulationMetrics() == 1; }},
        {"hide the Control toolbar", 37366,
         [](FrameCommands& f) { f.m_frame->ShowPane(qvVeskFrame::kToolbarControl, true); },
         [](FrameCommands& f) { return !f.m_frame->IsPaneShown(qvVeskFrame::kToolbarControl); }},
        {"show the Focus toolbar", 37369,
         [](FrameCommands& f) { f.m_frame->ShowPane(qvVeskFrame::kToolbarFocus, false); },
         [](FrameCommands& f) { return f.m_frame->IsPaneShown(qvVeskFrame::kToolbarFocus); }},
        {"hide the statistics", 35946,
         [](FrameCommands& f) { f.m_frame->ShowPane(qvVeskFrame::kPaneStats, true); },
         [](FrameCommands& f) { return !f.m_frame->IsPaneShown(qvVeskFrame::kPaneStats); }},
        {"show the axis sliders", 35943,
         [](FrameCommands& f) { f.m_frame->ShowPane(qvVeskFrame::kPaneAxisSliders, false); },
         [](FrameCommands& f) { return f.m_frame->IsPaneShown(qvVeskFrame::kPaneAxisSliders); }},
        {"hide the status bar", 59393, NoSetup,
         [](FrameCommands& f) { return !f.m_frame->GetStatusBar()->IsShown(); }},
        {"tool centre points", 36243, NoSetup,
         [](FrameCommands& f) {
             // In a new GUI this kind is not the chosen one: the rendering test finds 36243
             // unmarked at the start, so the row sees a real change.
             return f.Manager()->GetToolPointKind() ==
                    tpgraphic::qvToolpathBaseManager::kToolCenterPoints;
         }},
        {"current operation", 36239, NoSetup,
         [](FrameCommands& f) {
             return f.Manager()->GetRenderingMode() ==
                    tpgraphic::qvToolpathBaseManager::kCurrentOperation;
         }},
        {"trace", 36241, NoSetup,
         [](FrameCommands& f) {
             // Read from a different property than the rendering mode of the row before, so
             // setting one does not stand in for the other.
             return f.Manager()->GetComplRenderingMode() ==
                    tpgraphic::qvToolpathBaseManager::kTrace;
         }},
        {"tool vector", 36242, NoSetup,
         [](FrameCommands& f) { return f.Manager()->IsToolAxisEnabled(); }},
        {"leads", 36266, NoSetup, [](FrameCommands& f) { return !f.Manager()->IsLeadEnabled(); }},
    };
    // Must come before the loop, as the last rows reach the manager through the bar and would find
    // none there.
    m_frame->SetToolpathManager(m_core->GetToolpathManager());
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        Reset();
        // Before the setup here, unlike in the state test: a setup such as RunSimulation moves the
        // UI data on, and the command has to meet that newer state, not a stopped one written over
        // it.
        SetState(Preset::Stopped);
        row.setup(*this);
        Run(row.command);
        EXPECT_TRUE(row.done(*this));
        // Rows like "run" and "fast run" leave a simulation playing; it is ended before the next
        // row, and before TearDown after the last one.
        m_controller.StopSimulation(false);
    }
}

// Walks the rendering commands through the conditions they depend on, one at a time: a manager in
// the bar, the lead and link information, the tool path being on and operations being loaded.
TEST_F(FrameCommands, ToolpathRenderingFollowsTheManagerAndTheToolPath)
{
    SetState(Preset::Stopped);
    m_core->EnableToolpath(true);
    // No manager in the bar yet.
    m_frame->SetToolpathManager(misc::qvAutoPointer<tpgraphic::qvToolpathBaseManager>());
    // An empty pointer counts as having no manager, although the tool path is on and operations
    // are loaded.
    EXPECT_FALSE(Query(36243).enabled);
    m_frame->SetToolpathManager(m_core->GetToolpathManager());
    // The manager the bar now uses, kept so that a change made to it further down shows in the
    // next query.
    const misc::qvAutoPointer<tpgraphic::qvToolpathBaseManager> manager = Manager();
    // The state a new manager starts with. 36266 and 36268 are marked but not offered, {false, 1}:
    // their settings are on, yet nothing is known about leads and links so far.
    const struct
    {
        int command;
        bool enabled;
        int checked;
    } rows[] = {{36244, true, 1}, {36243, true, 0},  {36245, true, 1}, {36239, true, 0},
                {36240, true, 1}, {36241, true, 0},  {36270, true, 0}, {36242, true, 0},
                {36254, true, 0}, {36266, false, 1}, {36268, false, 1}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.command);
        const CommandState state = Query(row.command);
        EXPECT_EQ(row.enabled, state.enabled);
        EXPECT_EQ(row.checked, state.checked);
    }
    // Leads and links once the operations tell them.
    manager->SetLeadLinkInformation(true);
    // The same query gave false in the table; only the information set on the manager has changed
    // in between.
    EXPECT_TRUE(Query(36266).enabled);
    EXPECT_TRUE(Query(36268).enabled);
    // Off with the tool path, and without operations.
    m_core->EnableToolpath(false);
    EXPECT_FALSE(Query(36245).enabled);
    // This command was marked in the table. Turning the tool path off takes its mark away too,
    // whereas 36266 kept its mark while it was disabled.
    EXPECT_EQ(0, Query(36245).checked);
    // Switched on again so that the next disabled answer can only come from the unloaded
    // operations.
    m_core->EnableToolpath(true);
    m_core->UnloadToolpath();
    EXPECT_FALSE(Query(36245).enabled);
}

// Follows the three steps of the cycle on the tools, hidden to opaque to transparent to hidden,
// and then samples the stock and the housing to show that they take the same path.
TEST_F(FrameCommands, TheVisibilityCycleShowsMakesTransparentAndHides)
{
    SetState(Preset::Stopped);
    // Each step gives the visibility before the command and the one expected after it; the end of
    // one step is the start of the next, and the last returns to the first.
    const struct
    {
        const char* name;
        bool shown;
        bool transparent;
        bool nextShown;
        bool nextTransparent;
    } steps[] = {{"hidden comes back opaque", false, false, true, false},
                 {"opaque becomes transparent", true, false, true, true},
                 {"transparent is hidden", true, true, false, false}};
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        // Sets the start directly instead of relying on the previous step's result, so one wrong
        // step does not make the others fail.
        m_service->EnableTools(step.shown, step.transparent);
        const int renders = m_service->GetRenderCount();
        Run(35939);
        EXPECT_EQ(step.nextShown, m_service->IsToolsEnabled());
        EXPECT_EQ(step.nextTransparent, m_service->IsToolsTransparent());
        // The mark follows visibility alone: a transparent tool is still shown and stays marked.
        EXPECT_EQ(step.nextShown ? 1 : 0, Query(35939).checked);
        // Asks for at least one new render, not for an exact number, since how many the command
        // causes is not part of the rule.
        EXPECT_GT(m_service->GetRenderCount(), renders);
    }
    // The other objects go the same way.
    Mode(*this, qvVeskGuiController::Verification);
    // Shown and transparent, the last stage of the cycle, so the command must hide it. The
    // material mode set above is needed, because the state table has 35921 disabled in the other
    // two modes.
    m_service->EnableStock(true, true);
    Run(35921);
    EXPECT_FALSE(m_service->IsStockEnabled());
    // Hidden, the first stage, so the command must bring it back opaque and not transparent.
    m_service->EnableMachineHousing(false, false);
    Run(35918);
    EXPECT_TRUE(m_service->IsMachineHousingEnabled());
    EXPECT_FALSE(m_service->IsMachineHousingTransparent());
}

// Shows that the frame looks at the move list itself and not only at the controller's UI data.
TEST_F(FrameCommands, RunIsDisabledOnAnEmptyMoveListWhateverTheState)
{
    for (const Preset preset : {Preset::Stopped, Preset::Running})
    {
        SetState(preset);
        // The control case: with SetUp's three operations loaded, 35775 is offered in both states,
        // to run in one and to pause in the other.
        EXPECT_TRUE(Query(35775).enabled);
    }
    m_core->UnloadToolpath();
    for (const Preset preset : {Preset::Stopped, Preset::Running})
    {
        SetState(preset);
        // Confirms that the UI data still offers run or pause, so the disabled answer below has
        // the empty list as its cause.
        EXPECT_TRUE(m_controller.GetUIUpdateData().IsRunEnabled() ||
                    m_controller.GetUIUpdateData().IsPauseEnabled());
        EXPECT_FALSE(Query(35775).enabled);
    }
}

// Covers both paths of saving. With no file name, Save and Save As each show the same save dialog;
// with a machine loaded, Save goes straight to its file and Save As still asks.
TEST_F(FrameCommands, SaveMachineWithoutAFileNameIsSaveAs)
{
    // Compared character by character, so the space after the second bar is part of the expected
    // text.
    const std::string filter =
        GetResourceText(1, "qvVeskan") + " (*.xml)|*.xml| " + "All files (*.*)|*.*||";
    // The first half of the test has no meaning if a machine is already loaded, so it stops here
    // in that case.
    ASSERT_TRUE(m_core->GetMachineFileName().empty());
    // Without a file name both ask for one the same way.
    for (const int command : {57603, 57604})
    {
        SCOPED_TRACE(command);
        // Answers with a cancel, so nothing is saved and the file name is still empty when the
        // second command has its turn.
        ScriptedFileDialog dialog("");
        Run(command);
        // An ASSERT, because the lines after it index the first call and would read past an empty
        // list.
        ASSERT_EQ(1u, dialog.Calls().size());
        EXPECT_FALSE(dialog.Calls()[0].open);
        EXPECT_EQ("xml", dialog.Calls()[0].extension);
        // With no name to suggest, the pattern itself is what the dialog starts with.
        EXPECT_EQ("*.xml", dialog.Calls()[0].initialName);
        EXPECT_EQ(filter, dialog.Calls()[0].filter);
    }
    // With a machine loaded, Save writes to its file and asks nothing. The
    // save rewrites the file: a copy of the test machine is loaded.
    const std::string machine = m_home.File("mill3x.xml");
    qvtest::WriteFileBytes(machine,
                           qvtest::ReadFileBytes(std::string(QV_MACHINES_DIR) + "/mill3x.xml"));
    // The parts go next to the copied definition, laid out as they are in the folder it came from.
    for (const char* part : {"mill3x_bed.stl", "mill3x_column.stl", "spindle_head.stl", "stock.stl",
                             "vise.stl", "workpiece.stl", "head2.stl"})
        qvtest::WriteFileBytes(m_home.File(part),
                               qvtest::ReadFileBytes(std::string(QV_MACHINES_DIR) + "/" + part));
    m_core->LoadMachineDefinition(machine, nullptr);
    {
        // Only Save As should use this answer; Save must finish without asking for it.
        ScriptedFileDialog dialog(m_home.File("other.xml"));
        Run(57603);
        // Checked between the two commands, since afterwards the single call could not be told to
        // belong to the second.
        EXPECT_TRUE(dialog.Calls().empty());
        Run(57604);
        EXPECT_EQ(1u, dialog.Calls().size());
    }
    // Gives the order as well as the files: Save wrote the machine's own file, then Save As the
    // other one. The two cancelled dialogs earlier must have added nothing, or the list would be
    // longer.
    EXPECT_EQ((std::vector<std::string>{machine, m_home.File("other.xml")}),
              m_core->GetSavedMachineFiles());
}

// A file that cannot be read as a machine must cost the user one message and leave the document's
// path as it was. A second open with a real machine then shows that the path does change on
// success.
TEST_F(FrameCommands, AFailedMachineOpenGivesOneBoxAndChangesNothing)
{
    // Only a marker to recognise afterwards; nothing opens this path.
    m_frame->SetDocumentPath("/kept.xml");
    const std::string bad = m_home.File("bad.xml");
    // Not even complete XML, so the load fails while the file itself exists.
    qvtest::WriteFileBytes(bad, "<not a machine");
    ScriptedFileDialog dialog(bad);
    qvguitest::BoxRecorder boxes;
    Run(57601);
    ASSERT_EQ(1u, dialog.Calls().size());
    EXPECT_TRUE(dialog.Calls()[0].open);
    EXPECT_EQ("*.xml", dialog.Calls()[0].initialName);
    EXPECT_EQ(1u, boxes.Texts().size());
    EXPECT_EQ("/kept.xml", m_frame->GetDocument().GetPathName());

    // A machine that loads becomes the document's path.
    ScriptedFileDialog good(std::string(QV_MACHINES_DIR) + "/mill3x.xml");
    // The second scripted dialog has replaced the first one's runner, so this open gets the good
    // path.
    Run(57601);
    EXPECT_EQ(std::string(QV_MACHINES_DIR) + "/mill3x.xml", m_frame->GetDocument().GetPathName());
    // Still the one box from the failed open: the successful one adds none.
    EXPECT_EQ(1u, boxes.Texts().size());
}

// Has two parts. The first asks for help where there is none and expects a message; the second
// checks which file FindHelpFile picks when several are present.
TEST_F(FrameCommands, HelpWithoutAFileShowsText130)
{
    std::vector<std::string> opened;
    // The hook is static and holds a reference to the local list, so it has to be put back before
    // the test returns.
    const qvVeskFrame::HelpOpener previous =
        qvVeskFrame::SetHelpOpener([&opened](const std::string& path) { opened.push_back(path); });
    // A folder without help, in place of the library's, which has the page.
    qvtest::TempFolder empty;
    const std::string previousFolder = qvVeskFrame::SetHelpFolder(empty.Path());
    {
        qvguitest::BoxRecorder boxes;
        Run(qvVeskFrame::kCommandHelp);
        // The message a hosted frame's F1 sends does the same.
        SendWindowMessage(m_frame->GetFrameHandle(), kMsgHelp, 0, 0);
        // Two copies of the same text, one for the menu command and one for the F1 message, so
        // each way must have shown exactly one box.
        EXPECT_EQ((std::vector<std::string>(2, GetResourceText(130, "ErrorMessages"))),
                  boxes.Texts());
    }
    EXPECT_TRUE(opened.empty());
    qvVeskFrame::SetHelpOpener(previous);
    qvVeskFrame::SetHelpFolder(previousFolder);

    // Which file of a folder is the help.
    qvtest::TempFolder folder;
    // A folder with no help gives an empty string, which is the result the message above depends
    // on.
    EXPECT_EQ("", qvVeskFrame::FindHelpFile(folder.Path()));
    // The files are added from the lowest rank to the highest. Each new one has to win while the
    // earlier ones are still there, which proves the order and not just that the file is found.
    qvtest::WriteFileBytes(folder.File("Quorvin_-_Documentation.chm"), "");
    EXPECT_EQ(folder.File("Quorvin_-_Documentation.chm"), qvVeskFrame::FindHelpFile(folder.Path()));
    qvtest::WriteFileBytes(folder.File("veskan.chm"), "");
    EXPECT_EQ(folder.File("veskan.chm"), qvVeskFrame::FindHelpFile(folder.Path()));
    // The suite's own page before them, beside the library or in the share
    // folder of an installed one.
    std::filesystem::create_directories(folder.File("share/qvsim"));
    qvtest::WriteFileBytes(folder.File("share/qvsim/veskan-help.html"), "");
    // Called with a "lib" folder beside "share", as in an installed tree, so the search has to
    // step out of the folder it is given. The test does not create "lib" itself.
    EXPECT_EQ(folder.File("share/qvsim/veskan-help.html"),
              qvVeskFrame::FindHelpFile(folder.File("lib")));
    qvtest::WriteFileBytes(folder.File("veskan-help.html"), "");
    EXPECT_EQ(folder.File("veskan-help.html"), qvVeskFrame::FindHelpFile(folder.Path()));
    // No folder name gives no file.
    EXPECT_EQ("", qvVeskFrame::FindHelpFile(""));
}

// First lets the GUI's own About dialog appear and then replaces the whole box through the frame's
// hook. In both cases the frame must be the parent, and exactly one box must be shown.
TEST_F(FrameCommands, AboutWithoutTheHostsLibraryShowsTheBuiltInDialog)
{
    // The GUI's own About box, closed by its driver.
    std::vector<wxWindow*> shown;
    const qvVeskModalDialog::Driver driver = qvVeskModalDialog::SetDriver(
        [&shown](qvVeskModalDialog& dialog)
        {
            // Another kind of dialog is not recorded but is still closed by PressOk below, so a
            // wrong dialog shows up as an empty list.
            if (dynamic_cast<qvVeskDialogAbout*>(&dialog) != nullptr)
                shown.push_back(dialog.GetParent());
            dialog.PressOk();
        });
    Run(qvVeskFrame::kCommandAbout);
    // Put back right after the command, because the driver refers to a local list.
    qvVeskModalDialog::SetDriver(driver);
    EXPECT_EQ(std::vector<wxWindow*>{m_frame}, shown);

    // A replaced box is the one shown.
    std::vector<wxWindow*> parents;
    const qvVeskFrame::AboutDialog previous =
        qvVeskFrame::SetAboutDialog([&parents](wxWindow* parent) { parents.push_back(parent); });
    Run(qvVeskFrame::kCommandAbout);
    EXPECT_EQ(std::vector<wxWindow*>{m_frame}, parents);
    qvVeskFrame::SetAboutDialog(previous);
}

// Ties the command to the definition file on disk. The state table offers it when no machine is
// loaded; here a machine is loaded and its file then disappears, and the command must no longer be
// offered.
TEST_F(FrameCommands, CreatePresentationNeedsTheMachinesDefinition)
{
    SetState(Preset::Stopped);
    // A machine whose definition file goes away after loading.
    qvtest::TempFolder folder;
    const std::string source = std::string(QV_MACHINES_DIR) + "/mill3x.xml";
    const std::string copy = folder.File("mill3x.xml");
    qvtest::WriteFileBytes(copy, qvtest::ReadFileBytes(source));
    for (const char* part : {"mill3x_bed.stl", "mill3x_column.stl"})
        qvtest::WriteFileBytes(folder.File(part),
                               qvtest::ReadFileBytes(std::string(QV_MACHINES_DIR) + "/" + part));
    m_core->LoadMachineDefinition(copy, nullptr);
    // If the core held another path, deleting the copy would prove nothing, so the test stops.
    ASSERT_EQ(copy, m_core->GetMachineFileName());
    // Set again because loading a machine may have changed the controller's UI data.
    SetState(Preset::Stopped);
    EXPECT_TRUE(Query(35784).enabled);
    std::remove(copy.c_str());
    // Nothing told the frame about the deletion, so the answer shows that the file is looked for
    // at the time of the query.
    EXPECT_FALSE(Query(35784).enabled);

    // The dialog gets the filter and the platform question; a cancel creates nothing.
    std::vector<std::string> filters;
    // Starts as false, so a true value later means that the dialog ran and that canAdd agreed.
    bool offered = false;
    const qvVeskFrame::SavePresentationDialog previous = qvVeskFrame::SetSavePresentationDialog(
        [&](wxWindow* parent, const std::string& filter, const std::function<bool()>& canAdd,
            qvVeskFrame::PresentationRequest&)
        {
            EXPECT_EQ(m_frame, parent);
            filters.push_back(filter);
            offered = canAdd();
            // False stands for a cancel; the request is left unfilled.
            return false;
        });
    // The command was just reported as disabled, but Run does not ask the state, so the dialog is
    // still reached.
    Run(35784);
    // One entry, so the dialog was shown once, with the resource text joined to the pattern
    // without a space.
    EXPECT_EQ(std::vector<std::string>{GetResourceText(17, "qvVeskan") + "(Pandrel)|*||"}, filters);
    EXPECT_TRUE(offered);
    qvVeskFrame::SetSavePresentationDialog(previous);
}

// Checks only what the save dialog is asked for; the empty answer cancels it, so no report is
// written.
TEST_F(FrameCommands, CreateReportAsksForAnXmlFile)
{
    ScriptedFileDialog dialog("");
    Run(35966);
    ASSERT_EQ(1u, dialog.Calls().size());
    EXPECT_FALSE(dialog.Calls()[0].open);
    EXPECT_EQ("xml", dialog.Calls()[0].extension);
    // The filter's name is the texts' (German here), its patterns the program's.
    EXPECT_EQ("XML-Bericht (*.xml)|*.xml||", dialog.Calls()[0].filter);
}

// Chooses two looks in turn. The second pass is the telling one: 36039 was marked by the first, so
// the mark has to move to 36040 and not merely appear there.
TEST_F(FrameCommands, TheLookStoresItsCommandAndMarksItsItem)
{
    for (const int look : {36039, 36040})
    {
        SCOPED_TRACE(look);
        Run(look);
        EXPECT_EQ(look, m_frame->GetApplicationLook());
        EXPECT_EQ(1, Query(look).checked);
        // Picks the other of the two: with 36039 chosen, 36040 is asked and must be unmarked.
        EXPECT_EQ(0, Query(look == 36039 ? 36040 : 36039).checked);
    }
}

// Intercepts the dialog through the modal driver and reads which controller it was given.
TEST_F(FrameCommands, TheSpeedDialogGetsTheController)
{
    SetState(Preset::Stopped);
    std::vector<qvVeskGuiController*> controllers;
    const qvVeskModalDialog::Driver previous = qvVeskModalDialog::SetDriver(
        [&controllers](qvVeskModalDialog& dialog)
        {
            auto* speed = dynamic_cast<qvVeskDialogSpeed*>(&dialog);
            // A dialog of another type is recorded as null, so it fails the comparison instead of
            // going unnoticed.
            controllers.push_back(speed != nullptr ? speed->GetGuiController() : nullptr);
        });
    Run(35965);
    qvVeskModalDialog::SetDriver(previous);
    // One entry that is the fixture's own controller: the dialog opened once and works on the same
    // object as the frame.
    EXPECT_EQ(std::vector<qvVeskGuiController*>{&m_controller}, controllers);
}

} // namespace
} // namespace test_frame_commands
