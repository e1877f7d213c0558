/*
 * Tests a GUI controller through its life: without a core, while texts load, at creation from
 * saved settings, in its display modes and at shut-down. A shared fixture holds the toolkit, a
 * temporary settings folder and a message box recorder; a typical test writes an ini file, creates
 * the GUI, and reads back the controller, the core or the file. Several tests run once per row of
 * a table, whose name field becomes part of the test's name. The core facade, window factory,
 * resource texts and registry identity are shared by the process, so the tests put them back after
 * changing them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "foundation/misc/qvException.h"
#include "foundation/misc/qvFileName.h"
#include "foundation/post/qvResourceDll.h"
#include "gui/analysis/qvBcgPropertySheet.h"
#include "gui/core/qvIVeskGuiWindowFactory.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiDll.h"
#include "gui/core/qvVeskGuiFacade.h"
#include "gui/core/qvVeskGuiLayoutParams.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/qvVeskGuiStartUpParams.h"
#include "gui/core/tests/qvGuiTestSupport.h"
#include "gui/core/zeltVeskGuiController.h"
#include "gui/shell/qvVeskFrame.h"
#include "gui/shell/qvVeskFrameChild.h"
#include "gui/shell/zeltVeskFrame.h"
#include "outside/veskan/core/qvIVeskinViewService.h"
#include "outside/veskan/core/qvToolpathBaseManager.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/qvVeskanOperationCollection.h"
#include "outside/veskan/core/qvVeskanStartUpParams.h"
#include "outside/veskan/core/qvVeskanView.h"
#include "outside/veskan/core/qvVeskanViewService.h"
#include "platform/kit/qvKitApp.h"
#include "platform/kit/qvKitDialogs.h"
#include "platform/kit/qvKitLoop.h"
#include "platform/kit/qvKitMessages.h"
#include "platform/qvFiles.h"
#include "platform/qvSettingsStore.h"
#include "testing/qvTempFolder.h"

#include <wx/frame.h>

namespace test_controller
{

using qvguitest::StartupKeys;

using qvguitest::BoxRecorder;

// Reads in binary so that two contents compare byte for byte, line endings included. A file that
// cannot be opened reads as an empty string.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the whole file. The stream is a temporary that closes at the end of the statement, so
// the text is written out before the caller goes on to create a controller.
void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Counts the saves of the record and exposes what tests look at.
class RecordingController : public qvVeskGuiController
{
public:
    // Counts before it delegates, so a save that ends in an exception is still counted.
    void SaveParams(qvVeskGuiControllerParams& params) override
    {
        ++saveCount;
        qvVeskGuiController::SaveParams(params);
    }

    using qvVeskGuiController::PrepareAlternateResourceFileName;

    int saveCount = 0;
};

// A GUI created against the core stand-in, its settings and registry in a
// temporary folder.
class ControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Taken first, since the windows that the tests create need the toolkit; a failed
        // assertion here keeps the test body from running.
        ASSERT_TRUE(platform::kit::AcquireWx());
        // The hooks are static state of the facade, so a verifier setting from an earlier test
        // would otherwise decide the start mode here.
        qvVeskanFacade::ResetTestHooks();
        m_ini = m_folder.File("gui_settings.ini");
    }

    void TearDown() override
    {
        // Ends a core that the test left behind, such as the one ShutDownSavesAndEndsOnce creates
        // itself. The pending events run afterwards, while the toolkit is still held, so that
        // windows waiting for deletion go before it is released.
        qvVeskanFacade::Destroy();
        qvVeskanFacade::ResetTestHooks();
        platform::kit::PumpPending();
        platform::kit::ReleaseWx();
    }

    // Passes the fixture's ini file on. Without a host the GUI gets a top-level frame. Settings
    // that should count at start must be in the file before this call.
    void Create(qvVeskGuiController& controller, HWND host = nullptr)
    {
        qvguitest::CreateTestGui(controller, m_ini, host);
    }

    qvtest::TempSettingsHome m_folder;
    std::string m_ini;
    // Lives until the fixture is destroyed, which is after TearDown, so boxes raised while the
    // core ends are recorded too instead of waiting for a user.
    BoxRecorder m_boxes;
};

TEST_F(ControllerTest, TheDefaultSettingsLieBesideTheProgram)
{
    qvVeskGuiController controller;
    misc::qvFileName program(platform::GetExecutablePath(), false);
    // The directory is joined without a separator, so the expected path depends on
    // GetFileDirectory ending in one.
    EXPECT_EQ(controller.GetIniFileName(), program.GetFileDirectory() + "gui_settings.ini");
    EXPECT_EQ(controller.GetFrame(), nullptr);
    EXPECT_EQ(controller.GetFrameHandle(), nullptr);
    EXPECT_EQ(controller.GetCoreFacade(), nullptr);
}

// The windows read the operations before the core is there (and after it
// is gone): they see an empty list, and the reactions that reach the
// analysis bar pass without a frame.
TEST_F(ControllerTest, WithoutACoreTheOperationsAreAnEmptyList)
{
    qvVeskGuiController controller;
    ASSERT_EQ(controller.GetCoreFacade(), nullptr);
    // Begin and end must compare equal even with no collection behind them, because a loop over
    // the operations relies on that to stop at once.
    EXPECT_TRUE(controller.GetOperationsBegin() == controller.GetOperationsEnd());
    EXPECT_TRUE(controller.GetCurrentOperation() == controller.GetOperationsEnd());
    EXPECT_TRUE(controller.IsMoveListEmpty());
    controller.OnToolColorSchemeChanged();
    controller.OnOperationColorSchemeChanged();
    controller.OnChangedToolpathGraphic();
    EXPECT_TRUE(m_boxes.Texts().empty());
}

// Every window command and query that reaches the core, called while there
// is none (before creation, after shut-down): nothing happens, queries give
// their neutral answer, and no error is reported.
struct CorelessCall
{
    const char* name;
    // Receives a controller that has no core. The function makes its own expectations on the
    // neutral answers; the test around it checks what holds for the whole table.
    std::function<void(qvVeskGuiController&)> call;
};

// GoogleTest finds this overload through the namespace of its argument, so it has to stay beside
// the type. Without it a failure would print the row as raw bytes.
void PrintTo(const CorelessCall& row, std::ostream* out)
{
    *out << row.name;
}

// The rows are independent, as each one gets a new controller. A name becomes part of a test name,
// so it must be unique and made of letters and digits.
const CorelessCall kCorelessCalls[] = {
    {"GetCurrentMove",
     [](qvVeskGuiController& c)
     {
         // Starts at a value other than the expected 0.0, which proves that the call writes the
         // output even without a core.
         double completion = 0.5;
         EXPECT_TRUE(c.GetCurrentMove(completion) == opCollection::qvVeskanComplexMoveIterator());
         EXPECT_EQ(0.0, completion);
     }},
    {"GetCurrentMoveUsingTimeBasedInfo",
     [](qvVeskGuiController& c) { EXPECT_TRUE(c.GetCurrentMoveUsingTimeBasedInfo().IsNull()); }},
    {"GoNStepsBk", [](qvVeskGuiController& c) { c.GoNStepsBk(3); }},
    {"GoNStepsFw", [](qvVeskGuiController& c) { c.GoNStepsFw(3); }},
    {"GoToNextMove", [](qvVeskGuiController& c) { c.GoToNextMove(); }},
    {"GoToPrevMove", [](qvVeskGuiController& c) { c.GoToPrevMove(); }},
    {"GoToNextOperation", [](qvVeskGuiController& c) { c.GoToNextOperation(); }},
    {"GoToPrevOperation", [](qvVeskGuiController& c) { c.GoToPrevOperation(); }},
    {"SetCurrentOperation",
     [](qvVeskGuiController& c)
     {
         // A default-constructed iterator belongs to no collection, so the call must not look
         // through it.
         opCollection::qvVeskanOperationIterator operation;
         c.SetCurrentOperation(operation);
     }},
    {"SetCurrentMove",
     [](qvVeskGuiController& c)
     {
         c.SetCurrentMove(opCollection::qvVeskanOperationIterator(),
                          opCollection::qvVeskanComplexMoveIterator());
     }},
    {"FitToScreen", [](qvVeskGuiController& c) { c.FitToScreen(); }},
    {"SetZoom", [](qvVeskGuiController& c) { c.SetZoom(2.0f); }},
    {"ZoomIn", [](qvVeskGuiController& c) { c.ZoomIn(); }},
    {"ZoomOut", [](qvVeskGuiController& c) { c.ZoomOut(); }},
    {"GetZoom", [](qvVeskGuiController& c) { EXPECT_EQ(1.0f, c.GetZoom()); }},
    {"SetPan", [](qvVeskGuiController& c) { c.SetPan(cadcam::qvTPoint2d<float>(1.0f, 2.0f)); }},
    {"GetPan",
     [](qvVeskGuiController& c)
     {
         const cadcam::qvTPoint2d<float> pan = c.GetPan();
         EXPECT_EQ(0.0f, pan.x);
         EXPECT_EQ(0.0f, pan.y);
     }},
    {"SetCurrentView",
     [](qvVeskGuiController& c) { c.SetCurrentView(qvVeskanView().CreateTop()); }},
    {"GetCurrentView", [](qvVeskGuiController& c) { c.GetCurrentView(); }},
    {"ApplyAxisValue", [](qvVeskGuiController& c) { c.ApplyAxisValue("X", 1.0); }},
    {"MachineHousing",
     [](qvVeskGuiController& c)
     {
         // The request to enable comes before the query, so the false answer shows that it was
         // dropped and not kept for a later core. The rows for stock, workpiece, tool and the
         // focus modes work the same way.
         c.EnableMachineHousing(true, false);
         EXPECT_FALSE(c.IsMachineHousingEnabled());
     }},
    {"Stock",
     [](qvVeskGuiController& c)
     {
         c.EnableStock(true, false);
         EXPECT_FALSE(c.IsStockEnabled());
     }},
    {"InitialStock",
     [](qvVeskGuiController& c)
     {
         c.EnableInitialStock(true, false);
         EXPECT_FALSE(c.IsInitialStockEnabled());
     }},
    {"Workpiece",
     [](qvVeskGuiController& c)
     {
         c.EnableWorkpiece(true, false);
         EXPECT_FALSE(c.IsWorkpieceEnabled());
     }},
    {"Tool",
     [](qvVeskGuiController& c)
     {
         c.EnableTool(true, false);
         EXPECT_FALSE(c.IsToolEnabled());
     }},
    {"Fixture", [](qvVeskGuiController& c) { c.EnableFixture(true, false); }},
    {"Toolpath",
     [](qvVeskGuiController& c)
     {
         c.EnableToolpath(true);
         EXPECT_FALSE(c.IsToolpathEnabled());
     }},
    {"ToolFocus",
     [](qvVeskGuiController& c)
     {
         c.EnableToolFocus(true);
         EXPECT_FALSE(c.IsToolFocusEnabled());
     }},
    {"WorkAreaFocus",
     [](qvVeskGuiController& c)
     {
         c.EnableWorkAreaFocus(true);
         EXPECT_FALSE(c.IsWorkAreaFocusEnabled());
     }},
    {"MachineFocus",
     [](qvVeskGuiController& c)
     {
         c.EnableMachineFocus(true);
         EXPECT_FALSE(c.IsMachineFocusEnabled());
     }},
    {"IsCollControlEnabled",
     [](qvVeskGuiController& c) { EXPECT_FALSE(c.IsCollControlEnabled()); }},
    {"IsVeskanCoreInManualMode",
     [](qvVeskGuiController& c) { EXPECT_FALSE(c.IsVeskanCoreInManualMode()); }},
    {"MachineEdit",
     [](qvVeskGuiController& c)
     {
         // Takes the explicit on and off paths and then the toggle, which has to cope with there
         // being no state to invert.
         c.MachineEdit(true);
         c.MachineEdit(false);
         c.ToggleMachineEdit();
     }},
    {"CreatePresentation", [](qvVeskGuiController& c) { c.CreatePresentation("p", false, "c"); }},
    {"MoveSliderAndList",
     [](qvVeskGuiController& c)
     {
         c.UpdateMoveSliderPosition();
         c.UpdateMoveListContent();
     }},
    {"Axes",
     [](qvVeskGuiController& c)
     {
         c.UpdateAxesRepresentation();
         c.UpdateAccessibleAxesValues();
         // The axis updates run first, so the empty range also shows that they added no entries.
         EXPECT_TRUE(c.GetUIUpdateData().GetAxesBegin() == c.GetUIUpdateData().GetAxesEnd());
     }},
    {"PrevNext",
     [](qvVeskGuiController& c)
     {
         c.CalculatePrevNextUI();
         c.CalculatePrevNextMoveUI();
         EXPECT_FALSE(c.IsNextMoveAvailable());
         EXPECT_FALSE(c.AreOperationsAvailable());
     }},
    {"Refresh",
     [](qvVeskGuiController& c)
     {
         c.UpdateGUI(true);
         c.UpdateUI(true);
         c.OnTick(0);
     }},
    {"Playback",
     [](qvVeskGuiController& c)
     {
         // The calls follow a whole playback, from run to restart, and the state must still be 0
         // at the end.
         c.RunSimulation();
         c.PauseSimulation();
         c.StopSimulation(false);
         c.Restart();
         EXPECT_EQ(0, c.GetSimulationStatus().GetState());
     }},
    {"SimulationNotifications",
     [](qvVeskGuiController& c)
     {
         c.OnSimulationStartedNotification();
         c.OnChangedToolPathPosition();
         c.OnSimulationStoppedNotification();
     }},
    {"SimMode",
     [](qvVeskGuiController& c)
     {
         c.ApplySimMode(true);
         c.ShowVerificationUnavailable();
     }},
    {"SettingsDialogs",
     [](qvVeskGuiController& c)
     {
         // No driver is installed for the property sheet in this test, so both calls have to
         // return by themselves.
         c.ShowPlayPropsDialog();
         c.ChangeGraphPluginKeyboardAndMouseBindingsDialog();
     }},
};

// Joins the fixture with a table row, so the toolkit and the core hooks are set up afresh around
// each call.
class CorelessCalls : public ControllerTest, public ::testing::WithParamInterface<CorelessCall>
{
};

TEST_P(CorelessCalls, DoNothingAndReportNothing)
{
    qvVeskGuiController controller;
    ASSERT_EQ(controller.GetCoreFacade(), nullptr);
    GetParam().call(controller);
    // Checked again after the call, because a command must not create a core as a side effect.
    EXPECT_EQ(controller.GetCoreFacade(), nullptr);
    // The streamed part is evaluated only when the check fails, so front() is not reached on an
    // empty list.
    EXPECT_TRUE(m_boxes.Texts().empty()) << m_boxes.Texts().front();
}

// The last argument turns the row's name into the test's suffix, so a failure names the call
// instead of an index.
INSTANTIATE_TEST_SUITE_P(ControllerTest, CorelessCalls, ::testing::ValuesIn(kCorelessCalls),
                         [](const ::testing::TestParamInfo<CorelessCall>& info)
                         { return std::string(info.param.name); });

TEST_F(ControllerTest, TheFirstTextsStay)
{
    qvVeskGuiController controller;
    controller.LoadResources(QV_GUI_TEXTS_FILE);
    // This file is not written by the test. The second load must be ignored before the file is
    // looked for, since a missing file is reported with a box, as the next test shows.
    controller.LoadResources(m_folder.File("other_res.dll"));
    EXPECT_EQ(controller.GetResourceFileName(), QV_GUI_TEXTS_FILE);
    // Looks a text up to show that the first file is still the one in use, beyond its name being
    // remembered.
    EXPECT_FALSE(GetResourceText(16, "ErrorMessages").empty());
    EXPECT_TRUE(m_boxes.Texts().empty());
    // The loaded texts belong to the process and not to the controller. Left loaded, they would
    // let the lookup succeed that the next test expects to throw.
    GetGuiResourceDll().Unload();
}

TEST_F(ControllerTest, AMissingTextFileIsReportedAndTheGuiGoesOn)
{
    qvVeskGuiController controller;
    controller.LoadResources(m_folder.File("absent_res.dll"));
    ASSERT_EQ(m_boxes.Texts().size(), 1u);
    EXPECT_NE(m_boxes.Texts()[0].find("absent_res.dll"), std::string::npos);
    // With no texts loaded, a lookup throws instead of giving an empty string. This holds only if
    // earlier tests have unloaded theirs.
    EXPECT_THROW(GetResourceText(16, "ErrorMessages"), misc::qvException);
}

TEST_F(ControllerTest, TheAlternateTextsBesideTheProgramWinOverThoseBesideTheTexts)
{
    misc::qvFileName program(platform::GetExecutablePath(), false);
    const std::string besideProgram = program.GetFileDirectory() + "qvVeskanCustomIcons.dll";
    const std::string besideTexts = m_folder.File("qvVeskanCustomIcons.dll");
    const std::string texts = m_folder.File("qvVeskan_res.dll");
    // The plain controller would not do here: the recording one makes
    // PrepareAlternateResourceFileName callable from outside.
    RecordingController controller;

    // Neither file exists yet, so the name is empty. The next two steps add the files from the
    // lower to the higher precedence, and the choice has to change each time.
    controller.PrepareAlternateResourceFileName(texts);
    EXPECT_EQ(qvVeskGuiController::GetAlternateResourcesFileName(), "");

    // An empty file is enough, because the choice depends on the file being there and not on its
    // content.
    WriteText(besideTexts, "");
    controller.PrepareAlternateResourceFileName(texts);
    EXPECT_EQ(qvVeskGuiController::GetAlternateResourcesFileName(), besideTexts);

    WriteText(besideProgram, "");
    controller.PrepareAlternateResourceFileName(texts);
    EXPECT_EQ(qvVeskGuiController::GetAlternateResourcesFileName(), besideProgram);
    // The program's directory is outside the temporary folder, so this file must be removed by
    // hand; it would otherwise win in later runs too.
    platform::RemoveFile(besideProgram);
}

// One start of the GUI: the saved settings and the verifier's availability go in; the mode, the
// forced visibility and the key saved at the end come out.
struct StartMode
{
    const char* name;
    // Lines that go below the "[startup]" heading, each with its own line end.
    const char* settings;
    bool verifierAvailable;
    qvVeskGuiController::SimModes mode;
    // The mode's visibility is forced on the core's view.
    bool forced;
    // The value expected in the file after shut-down, or null where the key must not be there at
    // all.
    const char* wasVerifierEnabled;
};

void PrintTo(const StartMode& mode, std::ostream* out)
{
    *out << mode.name;
}

// The start mode depends on the saved availability compared with the present one. In
// VerifierArrived the file says 0 and the verifier is there, so the saved toolpath mode gives way
// to Verification and 1 is saved. In VerifierStayed both agree, so the saved mode stands and
// nothing is forced. Without a saved availability the saved kinematic mode is kept, but its
// visibility is forced.
const StartMode kStartModes[] = {
    {"NoSavedStateWithVerifier", "saveuistate=0\n", true, qvVeskGuiController::Verification, true,
     nullptr},
    {"NoSavedStateWithoutVerifier", "saveuistate=0\n", false, qvVeskGuiController::Backplot, true,
     nullptr},
    {"UnknownAvailabilityKeepsTheSavedMode", "simmode=kinematic\n", true,
     qvVeskGuiController::Kinematic, true, "1"},
    {"VerifierArrived", "simmode=toolpath\nwasverifierenabled=0\n", true,
     qvVeskGuiController::Verification, true, "1"},
    {"VerifierLeft", "simmode=material\nwasverifierenabled=1\n", false,
     qvVeskGuiController::Backplot, true, "0"},
    {"VerifierStayed", "simmode=material\nwasverifierenabled=1\n", true,
     qvVeskGuiController::Verification, false, "1"},
    {"VerifierStayedAway", "simmode=kinematic\nwasverifierenabled=0\n", false,
     qvVeskGuiController::Kinematic, false, "0"},
    {"AnUnknownWordIsTheDefault", "simmode=none\n", false, qvVeskGuiController::Backplot, true,
     "0"},
};

class StartModes : public ControllerTest, public ::testing::WithParamInterface<StartMode>
{
};

TEST_P(StartModes, TheModeAndWhetherItsVisibilityIsForced)
{
    const StartMode& row = GetParam();
    WriteText(m_ini, std::string("[startup]\n") + row.settings);
    // Has to be set before creation, since the mode is checked as creation leaves it.
    qvVeskanFacade::SetVerifierAvailableForTests(row.verifierAvailable);
    RecordingController controller;
    Create(controller);
    ASSERT_NE(controller.GetCoreFacade(), nullptr);
    EXPECT_EQ(controller.GetSimMode(), row.mode);

    // The cast reaches the call record of the concrete service, which the interface pointer is not
    // used for here.
    auto* view = dynamic_cast<qvVeskanViewService*>(controller.GetCoreFacade()->GetViewService());
    ASSERT_NE(view, nullptr);
    bool forced = false;
    // rfind with position 0 tests for a prefix, so the arguments recorded after the name do not
    // matter. One such call during creation counts as forced visibility.
    for (const std::string& call : view->GetCalls())
        forced = forced || call.rfind("EnableTools", 0) == 0;
    EXPECT_EQ(forced, row.forced);

    // The file is read after shut-down, because that is when the final settings are saved.
    controller.ShutDown();
    const auto keys = StartupKeys(m_ini);
    // Absence needs its own check: at() would throw for a missing key, and an empty value would
    // not be the same as no key.
    if (row.wasVerifierEnabled == nullptr)
        EXPECT_EQ(keys.count("wasverifierenabled"), 0u);
    else
        EXPECT_EQ(keys.at("wasverifierenabled"), row.wasVerifierEnabled);
    EXPECT_TRUE(m_boxes.Texts().empty());
}

INSTANTIATE_TEST_SUITE_P(Creation, StartModes, ::testing::ValuesIn(kStartModes),
                         [](const ::testing::TestParamInfo<StartMode>& info)
                         { return std::string(info.param.name); });

// The flags expected once the mode is applied, in the order in which the rows list them.
struct ModeVisibility
{
    int mode;
    bool tool, toolPath, workpiece, fixture, stock, housing, verification, collision;
};

TEST_F(ControllerTest, EachModeShowsItsObjects)
{
    // The rows run in order on one controller, so a mode must also switch off what the one before
    // left on. Mode 2 has to hide the toolpath and the workpiece that mode 1 showed, and mode 7
    // then has to clear the tool, fixture, stock, housing and verification.
    const ModeVisibility rows[] = {
        {0, true, false, true, true, false, true, false, true},
        {1, true, true, true, true, false, true, false, true},
        // Collision control in verification follows the record's flag (off).
        {2, true, false, false, true, true, true, true, false},
        {7, false, false, false, false, false, false, false, false},
    };
    // Both are made available before creation, so a false in the last two columns comes from the
    // mode and not from a missing engine.
    qvVeskanFacade::SetVerifierAvailableForTests(true);
    qvVeskanFacade::SetCollisionControlEngineEnabledForTests(true);
    RecordingController controller;
    Create(controller);
    qvVeskanFacade* core = controller.GetCoreFacade();
    qvIVeskinViewService* view = core->GetViewService();
    for (const ModeVisibility& row : rows)
    {
        SCOPED_TRACE(row.mode);
        controller.ApplySimMode(static_cast<qvVeskGuiController::SimModes>(row.mode));
        EXPECT_EQ(view->IsToolsEnabled(), row.tool);
        EXPECT_EQ(core->IsToolpathEnabled(), row.toolPath);
        EXPECT_EQ(view->IsWorkpieceEnabled(), row.workpiece);
        EXPECT_EQ(view->IsFixtureEnabled(), row.fixture);
        EXPECT_EQ(view->IsStockEnabled(), row.stock);
        EXPECT_EQ(view->IsMachineHousingEnabled(), row.housing);
        // Has no column in the table, because it is expected to be off in the four modes.
        EXPECT_FALSE(view->IsInitialStockEnabled());
        EXPECT_EQ(core->IsVerifierEnabled(), row.verification);
        EXPECT_EQ(core->IsCollisionControlEnabled(), row.collision);
    }
    controller.ShutDown();
}

TEST_F(ControllerTest, ShutDownSavesAndEndsOnce)
{
    RecordingController controller;
    Create(controller);
    ASSERT_NE(controller.GetFrame(), nullptr);
    EXPECT_TRUE(controller.GetFrame()->IsShown());
    controller.ShutDown();
    EXPECT_EQ(controller.saveCount, 1);
    EXPECT_EQ(qvVeskanFacade::GetFacade(), nullptr);
    EXPECT_EQ(controller.GetFrame(), nullptr);

    // A second shut-down neither saves nor ends a core it no longer holds.
    qvVeskanStartUpParams other("other");
    // A core that this controller did not create. If ShutDown went by the process-wide facade
    // instead of its own, it would end this one; TearDown destroys it later.
    ASSERT_NE(qvVeskanFacade::Create(nullptr, nullptr, other, nullptr), nullptr);
    // Replaces the saved file with a marker, so that even a write which bypassed the counter would
    // show in the comparison below.
    WriteText(m_ini, "[startup]\nkept=1\n");
    controller.ShutDown();
    EXPECT_EQ(controller.saveCount, 1);
    EXPECT_NE(qvVeskanFacade::GetFacade(), nullptr);
    EXPECT_EQ(ReadText(m_ini), "[startup]\nkept=1\n");
}

TEST_F(ControllerTest, AFrameClosedByItselfSavesOnceAndTheLaterShutDownNothing)
{
    RecordingController controller;
    Create(controller);
    ASSERT_NE(controller.GetFrame(), nullptr);
    // Closes the frame directly, without going through the controller, which has to notice it and
    // then save and end the core itself.
    controller.GetFrame()->Close(true);
    // wxWidgets deletes a closed top-level window from the event loop and not inside Close, so the
    // events must run before the frame is expected to be gone.
    platform::kit::PumpPending();
    EXPECT_EQ(controller.GetFrame(), nullptr);
    EXPECT_EQ(controller.saveCount, 1);
    EXPECT_EQ(qvVeskanFacade::GetFacade(), nullptr);
    controller.ShutDown();
    EXPECT_EQ(controller.saveCount, 1);
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(ControllerTest, AFrameInsideAHostWindowFollowsItsHostAndGoesWithTheGui)
{
    wxFrame* host = new wxFrame(nullptr, wxID_ANY, "host", wxPoint(50, 60), wxSize(700, 500));
    host->Show();
    // Lets the host be shown and laid out first, as its client area is what the child frame is
    // measured against.
    platform::kit::PumpPending();
    RecordingController controller;
    Create(controller, static_cast<HWND>(host));
    qvVeskFrame* frame = controller.GetFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(dynamic_cast<qvVeskFrameChild*>(frame), nullptr);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(frame->GetHostWindow(), static_cast<HWND>(host));
    // The child must cover the client area and not the whole window, so the host's border and
    // title are left out. The origin is converted because GetScreenRect answers in screen
    // coordinates.
    const wxRect client(host->ClientToScreen(wxPoint(0, 0)), host->GetClientSize());
    EXPECT_EQ(frame->GetScreenRect(), client);

    controller.ShutDown();
    platform::kit::PumpPending();
    EXPECT_EQ(controller.GetFrame(), nullptr);
    // The one window left is the host, so shut-down removed the GUI's frame without taking the
    // host with it.
    EXPECT_EQ(wxTopLevelWindows.GetCount(), 1u);
    // The host belongs to the test. Its deletion is deferred too, and TearDown handles the pending
    // events while the toolkit is still there.
    host->Destroy();
}

TEST_F(ControllerTest, TheCustomerFrameIsHostedKeepsItsExitBarAndIsNotShownByTheGui)
{
    // The file asks for no exit toolbar. This controller is expected to override that: the pane
    // exists after creation, and 1 replaces the 0 at shut-down.
    WriteText(m_ini, "[startup]\nallowexittoolbar=0\n");
    zeltVeskGuiController controller;
    Create(controller);
    qvVeskFrame* frame = controller.GetFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_NE(dynamic_cast<zeltVeskFrame*>(frame), nullptr);
    // Without a caption the frame has no title bar of its own, although no host window was passed
    // here.
    EXPECT_FALSE(frame->HasFlag(wxCAPTION));
    EXPECT_TRUE(frame->HasPane(qvVeskFrame::kToolbarExit));
    EXPECT_FALSE(frame->IsShown());
    // The frame's own update message shows it.
    platform::kit::SendWindowMessage(frame->GetFrameHandle(), platform::kit::kMsgUpdateFrame, 0, 0);
    EXPECT_TRUE(frame->IsShown());
    controller.ShutDown();
    EXPECT_EQ(StartupKeys(m_ini).at("allowexittoolbar"), "1");
}

// Which frame class each controller gets from the window factory, at the
// top level and inside a host window.
struct FrameClassRow
{
    const char* name;
    bool customer;
    bool hosted;
    // Holds an address because type_info objects cannot be copied; they last until the program
    // ends, so the pointer stays valid.
    const std::type_info* frameClass;
};

void PrintTo(const FrameClassRow& kind, std::ostream* out)
{
    *out << kind.name;
}

// The four combinations of controller and host, each with a frame class of its own.
const FrameClassRow kFrameClasses[] = {
    {"StandardTopLevel", false, false, &typeid(qvVeskFrame)},
    {"StandardHosted", false, true, &typeid(qvVeskFrameChild)},
    {"CustomerTopLevel", true, false, &typeid(zeltVeskFrame)},
    {"CustomerHosted", true, true, &typeid(zeltVeskFrameChild)},
};

class FrameClasses : public ControllerTest, public ::testing::WithParamInterface<FrameClassRow>
{
};

TEST_P(FrameClasses, EachControllerGetsItsOwnFrameClass)
{
    const FrameClassRow& row = GetParam();
    wxFrame* host = nullptr;
    if (row.hosted)
    {
        host = new wxFrame(nullptr, wxID_ANY, "host", wxPoint(50, 60), wxSize(700, 500));
        host->Show();
        platform::kit::PumpPending();
    }
    std::unique_ptr<qvVeskGuiController> controller(row.customer ? new zeltVeskGuiController
                                                                 : new qvVeskGuiController);
    // Without a host the pointer is null and stays null through the cast, so the same call makes a
    // top-level frame.
    Create(*controller, static_cast<HWND>(host));
    qvVeskFrame* frame = controller->GetFrame();
    ASSERT_NE(frame, nullptr);
    // Compares the exact dynamic type. A dynamic_cast would also accept a derived class, and so
    // could not tell a hosted frame from a plain one.
    EXPECT_EQ(typeid(*frame), *row.frameClass);
    EXPECT_EQ(frame->GetHostWindow(), static_cast<HWND>(host));
    // The links must hold in both directions: the frame knows its controller, and the controller
    // hands out the frame's own handle.
    EXPECT_EQ(frame->GetGuiController(), controller.get());
    EXPECT_EQ(controller->GetFrameHandle(), frame->GetFrameHandle());
    controller->ShutDown();
    platform::kit::PumpPending();
    // Both accessors must give null after the end, so that a caller does not keep using a handle
    // to a deleted window.
    EXPECT_EQ(controller->GetFrame(), nullptr);
    EXPECT_EQ(controller->GetFrameHandle(), nullptr);
    if (host != nullptr)
        host->Destroy();
    EXPECT_TRUE(m_boxes.Texts().empty());
}

INSTANTIATE_TEST_SUITE_P(Creation, FrameClasses, ::testing::ValuesIn(kFrameClasses),
                         [](const ::testing::TestParamInfo<FrameClassRow>& info)
                         { return std::string(info.param.name); });

// A window factory that makes no frame, as when the window system refuses one.
class RefusingWindowFactory : public qvIVeskGuiWindowFactory
{
public:
    // Notes the kind before refusing, so the test can tell a factory that was asked from one that
    // was not reached.
    qvIVeskFrame* CreateFrame(FrameKind kind) override
    {
        kinds.push_back(kind);
        return nullptr;
    }
    qvIVeskFrame* CreateFrameChild(FrameKind kind, HWND) override
    {
        kinds.push_back(kind);
        return nullptr;
    }
    // The kinds requested so far, in order, from both methods.
    std::vector<FrameKind> kinds;
};

struct FrameRefusal
{
    const char* name;
    // When false, the test installs a null factory, which is a different failure from a factory
    // that returns no frame.
    bool factoryInstalled;
    bool customer;
    bool hosted;
    // The whole message of the expected exception, compared for equality.
    const char* text;
};

void PrintTo(const FrameRefusal& refusal, std::ostream* out)
{
    *out << refusal.name;
}

// Without a factory the message is the same for top-level and hosted frames, as the null pointer
// is met before a frame is requested. With one that refuses, the text depends on whether the frame
// was to be hosted, and not on the controller's class.
const FrameRefusal kFrameRefusals[] = {
    {"NoFactoryTopLevel", false, false, false, "Accessing QV_NULL pointer"},
    {"NoFactoryHosted", false, false, true, "Accessing QV_NULL pointer"},
    {"NoFactoryCustomer", false, true, false, "Accessing QV_NULL pointer"},
    {"RefusedTopLevel", true, false, false, "The main frame could not be created."},
    {"RefusedHosted", true, false, true, "The frame could not be attached to its host window."},
    {"CustomerRefusedTopLevel", true, true, false, "The main frame could not be created."},
    {"CustomerRefusedHosted", true, true, true,
     "The frame could not be attached to its host window."},
};

class FrameRefusals : public ControllerTest, public ::testing::WithParamInterface<FrameRefusal>
{
};

TEST_P(FrameRefusals, AFrameThatIsNotMadeIsReportedWithItsText)
{
    const FrameRefusal& row = GetParam();
    RefusingWindowFactory refusing;
    // The setter returns the factory it replaces. It is kept because the setting is shared by the
    // process and must be put back before the local factory goes out of scope.
    qvIVeskGuiWindowFactory* installed =
        SetVeskGuiWindowFactory(row.factoryInstalled ? &refusing : nullptr);
    ASSERT_NE(installed, nullptr);
    std::unique_ptr<qvVeskGuiController> controller(row.customer ? new zeltVeskGuiController
                                                                 : new qvVeskGuiController);
    // Only its address is used, as a host handle that is not null. The refusing factory ignores
    // that parameter, so no real window is needed.
    int host = 0;
    std::string text;
    // Starts at 1 so that the 0 expected below must come from the exception. The empty text
    // likewise matches no row if nothing is thrown.
    uint32_t code = 1;
    try
    {
        // Calls the creation step directly instead of going through Create, so the exception
        // arrives here unhandled.
        if (row.hosted)
            controller->CreateFrameChild(static_cast<HWND>(&host));
        else
            controller->CreateFrame();
    }
    catch (const misc::qvException& e)
    {
        text = e.GetErrorMessage();
        code = e.GetErrorCode();
    }
    // Restored before the checks, so a failed expectation cannot leave the local factory
    // installed.
    SetVeskGuiWindowFactory(installed);
    EXPECT_EQ(text, row.text);
    EXPECT_EQ(code, 0u);
    const qvIVeskGuiWindowFactory::FrameKind kind = row.customer
                                                        ? qvIVeskGuiWindowFactory::CustomerFrame
                                                        : qvIVeskGuiWindowFactory::StandardFrame;
    // Exactly one request is expected where a factory is installed, so a second attempt after the
    // refusal would fail the test, as would the wrong kind.
    EXPECT_EQ(refusing.kinds, row.factoryInstalled
                                  ? std::vector<qvIVeskGuiWindowFactory::FrameKind>{kind}
                                  : std::vector<qvIVeskGuiWindowFactory::FrameKind>{});
    EXPECT_EQ(controller->GetFrame(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Creation, FrameRefusals, ::testing::ValuesIn(kFrameRefusals),
                         [](const ::testing::TestParamInfo<FrameRefusal>& info)
                         { return std::string(info.param.name); });

TEST_F(ControllerTest, TheControllersOwnKeys)
{
    struct Row
    {
        const char* key;
        const char* written;
        const char* read;
    };
    // Flags are brought to 0 or 1 on the way through: hidemenu is read as 2 and saved as 1, and
    // tabsalwaysontop goes from 7 to 1. The numbers and the layout name come back as they were
    // written.
    const Row rows[] = {
        {"simspeed", "-10", "-10"},
        {"movelistprec", "5", "5"},
        {"movelistINCHprec", "6", "6"},
        {"hidemenu", "2", "1"},
        {"allowexittoolbar", "0", "0"},
        {"largeicons", "0", "0"},
        {"tabsalwaysontop", "7", "1"},
        {"StatisticsType", "3", "3"},
        {"layoutfilename", "mine.layout", "mine.layout"},
    };
    std::string settings = "[startup]\n";
    for (const Row& row : rows)
        settings += std::string(row.key) + "=" + row.written + "\n";
    // MoveListType is kept out of the table, because its value 1 follows a rule of its own that is
    // checked at the end.
    WriteText(m_ini, settings + "MoveListType=1\n");
    {
        // The inner scope ends the controller before the file is read, so nothing can still be
        // written afterwards.
        RecordingController controller;
        Create(controller);
        EXPECT_EQ(controller.GetSimulationSpeed(), -10);
        controller.ShutDown();
    }
    const auto keys = StartupKeys(m_ini);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.key);
        // Stops here if the key is missing, because at() below would throw without saying which
        // check failed.
        ASSERT_EQ(keys.count(row.key), 1u);
        EXPECT_EQ(keys.at(row.key), row.read);
    }
    // "saveuistate" is added; a type 1 is left as the file had it.
    EXPECT_EQ(keys.at("saveuistate"), "1");
    EXPECT_EQ(keys.at("MoveListType"), "1");
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(ControllerTest, SpeedsOutsideTheCoresRangeAreHeldToIt)
{
    const struct
    {
        // The value as the file holds it, beside the speed expected after it is limited to the
        // range from -11 to 11.
        const char* written;
        short speed;
    } rows[] = {{"99", 11}, {"-40", -11}, {"11", 11}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.written);
        // Rewrites the whole file for each row, so the speed saved by the previous row does not
        // carry over.
        WriteText(m_ini, std::string("[startup]\nsimspeed=") + row.written + "\n");
        RecordingController controller;
        Create(controller);
        EXPECT_EQ(controller.GetSimulationSpeed(), row.speed);
        EXPECT_EQ(controller.GetCoreFacade()->GetSimulationSpeed(), row.speed);
        // The button's level is the speed moved up by 12: a written 99 is held to 11 and shows
        // level 23, and -40 is held to -11 and shows level 1.
        EXPECT_EQ(controller.GetFrame()->GetSpeedButtonLevel(), row.speed + 12);
        controller.ShutDown();
        // The limited value is what gets saved, so the out-of-range number is gone from the file
        // after one session.
        EXPECT_EQ(StartupKeys(m_ini).at("simspeed"), std::to_string(row.speed));
    }
}

TEST_F(ControllerTest, StatisticsTypeOneIsNeverWritten)
{
    WriteText(m_ini, "[startup]\nStatisticsType=1\n");
    RecordingController controller;
    Create(controller);
    controller.ShutDown();
    // Left as it was, since the file already had it; a fresh file gets none.
    EXPECT_EQ(StartupKeys(m_ini).at("StatisticsType"), "1");
    // With the file gone, the second controller starts from its defaults, and a key found later
    // can only come from its own save.
    platform::RemoveFile(m_ini);
    RecordingController fresh;
    Create(fresh);
    fresh.ShutDown();
    // The count is checked instead of a value, because the point is that the key is not in the
    // file.
    EXPECT_EQ(StartupKeys(m_ini).count("StatisticsType"), 0u);
    EXPECT_EQ(StartupKeys(m_ini).count("MoveListType"), 0u);
}

TEST_F(ControllerTest, AnUnknownGradientIsReportedAndTheFileKeptAsItWas)
{
    RecordingController controller;
    Create(controller);
    // Taken after creation, so it already includes what starting up may have written and differs
    // afterwards only if shut-down writes.
    const std::string before = ReadText(m_ini);
    mmedia::qvColorGradient gradient = controller.GetParams().GetBackgroundGradient();
    // 9 is a kind that saving does not know. Setting it on a copy and putting that back into the
    // record makes the failure appear at shut-down and not here.
    gradient.SetKind(9);
    controller.GetParams().SetBackgroundGradient(gradient);
    controller.ShutDown();
    ASSERT_EQ(m_boxes.Texts().size(), 1u);
    EXPECT_EQ(m_boxes.Texts()[0], "Error occured in program: \nUnknown gradient type.");
    // The failure must come before anything reaches the file; a save that stopped halfway would
    // leave a mix of old and new settings.
    EXPECT_EQ(ReadText(m_ini), before);
    // The GUI still ended.
    EXPECT_EQ(qvVeskanFacade::GetFacade(), nullptr);
    EXPECT_EQ(controller.GetFrame(), nullptr);
}

TEST_F(ControllerTest, CancellingTheSettingsRestoresTheRecordAndStillWritesIt)
{
    RecordingController controller;
    Create(controller);
    // Set in the record without a save, so the file does not have it. This shows later which of
    // the two the dialog starts from.
    controller.GetParams().SetMoveStopCount(3);
    std::vector<std::string> pages;
    // Cancel comes first, while the file still has the defaults 0 and 600 to go back to; after OK
    // it would hold 17 and 900.
    const int answers[] = {qvBcgPropertySheet::kIdCancel, qvBcgPropertySheet::kIdOk};
    for (int answer : answers)
    {
        SCOPED_TRACE(answer);
        // The driver takes the user's place: it receives the sheet, makes the edits and presses a
        // button. It captures local variables by reference, so it must be removed before they go.
        auto previous = qvBcgPropertySheet::SetDriver(
            [&](qvBcgPropertySheet& sheet)
            {
                // Emptied for each run, so the check after the loop sees the pages of the last
                // sheet and not those of both.
                pages.clear();
                for (const qvBcgPropertyPage* page : sheet.GetPages())
                    pages.push_back(page->GetTitle());
                // The user's edits on the pages.
                controller.GetParams().SetMoveStopCount(17);
                controller.GetParams().SetAnimationLength(900);
                // The graphics page shows 900 as position 7 and would store
                // 840 when left: it is not visited here.
                sheet.PressButton(answer);
            });
        const int saves = controller.saveCount;
        controller.ShowPlayPropsDialog();
        // Puts back the earlier driver before the loop variable captured by this one ends.
        qvBcgPropertySheet::SetDriver(previous);
        // One save is expected for either button. After Cancel it writes the restored values, so
        // the file shows 0 and 600 even though the record held 17 and 900 while the sheet was
        // open.
        EXPECT_EQ(controller.saveCount, saves + 1);
        const auto keys = StartupKeys(m_ini);
        const bool cancelled = answer == qvBcgPropertySheet::kIdCancel;
        // The sheet starts from the file, so the record's unsaved 3 is gone.
        EXPECT_EQ(keys.at("MoveStopCount"), cancelled ? "0" : "17");
        EXPECT_EQ(keys.at("animationeffectslength"), cancelled ? "600" : "900");
        // The core has to follow the outcome as well: an animation length set on the page must not
        // stay active after Cancel.
        EXPECT_EQ(controller.GetCoreFacade()->GetViewService()->GetAnimationLength(),
                  cancelled ? 600u : 900u);
    }
    // Compares the titles in order, so a page that is missing, added or moved fails the test. They
    // are looked up by number, which keeps the test independent of the language.
    EXPECT_EQ(pages, (std::vector<std::string>{GetResourceText(27, "VeskUI-PARAMPAGES"),
                                               GetResourceText(28, "VeskUI-PARAMPAGES"),
                                               GetResourceText(1, "VeskUI-PARAMPAGES")}));
    controller.ShutDown();
}

TEST_F(ControllerTest, TheGuisLoopRunsUntilItsQuitMessage)
{
    ASSERT_NE(qvVeskGuiFacade::ConstructFacade(), nullptr);
    // Posted before the loop starts, so the loop finds it waiting and returns. Without it
    // RunApplication would not come back.
    platform::kit::PostQuitMessage(0);
    qvVeskGuiFacade::GetSingleFacade()->RunApplication();
    EXPECT_TRUE(m_boxes.Texts().empty());
    qvVeskGuiFacade::Destroy();
    // The accessor must give null after Destroy, which also leaves room for the next test to
    // construct a facade.
    EXPECT_EQ(qvVeskGuiFacade::GetSingleFacade(), nullptr);
}

TEST_F(ControllerTest, RegistryIdentityFollowsTheHost)
{
    const struct
    {
        const char* hostKey;
        const char* hostProfile;
        // Tells a host that gives two empty strings from no host at all. The first two rows differ
        // only in this and expect the same root.
        bool hasHost;
        // Made of the key, the GUI's own name and the profile. An empty host key or profile leaves
        // the built-in one in place, and a backslash at the end of the host's key is not doubled,
        // so the third and fourth rows give the same root.
        const char* root;
    } rows[] = {
        {"", "", false, "SOFTWARE\\Quorvin\\qvVeskDefGUI.dll\\qvVeskDefGUI.dll\\"},
        {"", "", true, "SOFTWARE\\Quorvin\\qvVeskDefGUI.dll\\qvVeskDefGUI.dll\\"},
        {"Acme\\Cam", "", true, "SOFTWARE\\Acme\\Cam\\qvVeskDefGUI.dll\\qvVeskDefGUI.dll\\"},
        {"Acme\\Cam\\", "", true, "SOFTWARE\\Acme\\Cam\\qvVeskDefGUI.dll\\qvVeskDefGUI.dll\\"},
        {"", "CamPro", true, "SOFTWARE\\Quorvin\\qvVeskDefGUI.dll\\CamPro\\"},
        {"Acme", "CamPro", true, "SOFTWARE\\Acme\\qvVeskDefGUI.dll\\CamPro\\"},
    };
    qvVeskGuiDll& application = qvVeskGuiDll::Instance();
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.root);
        // The application object is shared, so its key and profile are set back for each row;
        // otherwise one row's result could feed the next.
        application.SetRegistryKey("Quorvin\\qvVeskDefGUI.dll");
        application.SetProfileName("qvVeskDefGUI.dll");
        if (row.hasHost)
            platform::kit::qvKitApp::SetHostIdentity(row.hostKey, row.hostProfile);
        else
            platform::kit::qvKitApp::ClearHostIdentity();
        // The host's identity has to be in place before this call, and the root is read while the
        // facade still exists.
        ASSERT_NE(qvVeskGuiFacade::ConstructFacade(), nullptr);
        EXPECT_EQ(qvVeskGuiController::GetRegistry(), row.root);
        qvVeskGuiFacade::Destroy();
    }
    // Leaves the shared identity at its built-in values, so tests that run later do not work below
    // the last row's root.
    platform::kit::qvKitApp::ClearHostIdentity();
    application.SetRegistryKey("Quorvin\\qvVeskDefGUI.dll");
    application.SetProfileName("qvVeskDefGUI.dll");
}

} // namespace test_controller
