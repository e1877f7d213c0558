/*
 * Sends hand-made wx key and size events to the graphics view of a test controller and checks what
 * follows. Key bindings live in the controller, while the commands they start are registered in
 * the view, so a press passes from view to command and then to the core's view service or the
 * controller's own state. The service records its calls by name, and most tests compare that
 * record. The fixture first blanks the bindings, so a test must bind a key before pressing it.
 * Commands that throw are checked through the recorded message boxes.
 */
#include "foundation/misc/qvException.h"
#include "foundation/post/qvResourceDll.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiKeyboardBindings.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/tests/qvGuiTestSupport.h"
#include "gui/shell/qvVeskFrame.h"
#include "gui/shell/qvVeskGuiCommands.h"
#include "gui/shell/qvVeskViewGraphics.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/qvVeskanViewService.h"
#include "platform/kit/qvKitLoop.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <wx/event.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace test_graphics_view
{
namespace
{

using qvguitest::BoxRecorder;

// These are the character codes of the letters, so a binding on 0x46 answers to a press sent with
// 'F'.
const uint32_t kKeyF = 0x46;
const uint32_t kKeyR = 0x52;
const uint32_t kKeyU = 0x55;
const uint16_t kShift = 1;

// A command that fails in the way it is made to.
class FailingCommand : public qvVeskGuiCommand
{
public:
    // The vector is held by reference and must outlive any run of the command, while the view owns
    // the command itself.
    FailingCommand(bool gui, std::vector<std::string>& runs)
        : qvVeskGuiCommand(nullptr), m_gui(gui), m_runs(runs)
    {
    }
    bool IsEnabled() override { return true; }
    void Execute() override
    {
        // The run is noted before the throw, so the test can tell a command that ran and failed
        // from one that was skipped.
        m_runs.push_back("failing");
        if (m_gui)
            throw misc::qvException(0, "The command failed.", nullptr);
        // A standard exception, unlike qvException, is expected to show a general resource text
        // instead of its own message.
        throw std::runtime_error("other");
    }

private:
    bool m_gui;
    std::vector<std::string>& m_runs;
};

class GraphicsView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The controller creates windows, so wx must be held before it is set up and until it is
        // shut down.
        ASSERT_TRUE(platform::kit::AcquireWx());
        qvVeskanFacade::ResetTestHooks();
        qvguitest::CreateTestGui(m_controller, m_home.File("gui.ini"));
        ASSERT_NE(nullptr, m_controller.GetFrame());
        m_view = m_controller.GetFrame()->GetGraphicsView();
        m_service =
            static_cast<qvVeskanViewService*>(m_controller.GetCoreFacade()->GetViewService());
        // No key does anything until the test binds it.
        m_bindings = m_controller.GetKeyboardBindings();
        // Each setter in the list gets key 0 without a modifier, so a press can't start a command
        // the test didn't bind.
        for (auto setter : kSetters)
            (m_bindings.*setter)(misc::qvActionKeyBinding(0, 0));
        m_controller.SetKeyboardBindings(m_bindings);
        // A machine is shown: the view's commands are offered.
        m_controller.GetUIUpdateData().SetMachineLoadedState();
        // Creating the GUI may already have called the service. Dropping those calls lets the
        // tests compare whole lists from here on.
        m_service->ClearCalls();
    }

    void TearDown() override
    {
        // The controller is a member and is destroyed only after this method. Its explicit
        // shutdown takes place while wx is still held, and pending events are pumped before wx is
        // released.
        m_controller.ShutDown();
        GetGuiResourceDll().Unload();
        qvVeskanFacade::ResetTestHooks();
        platform::kit::PumpPending();
        platform::kit::ReleaseWx();
    }

    void Bind(void (qvVeskGuiKeyboardBindings::*setter)(const misc::qvActionKeyBinding&),
              uint32_t key, uint16_t modifier = 0)
    {
        // The whole current set is copied, changed in one entry and stored back, so earlier Bind
        // calls keep their effect and two commands can share a key.
        m_bindings = m_controller.GetKeyboardBindings();
        (m_bindings.*setter)(misc::qvActionKeyBinding(key, modifier));
        m_controller.SetKeyboardBindings(m_bindings);
    }

    // A key pressed in the view, as wx delivers it.
    void Press(int wxKey, bool shift = false)
    {
        // The event goes directly to the view's handler and is processed before Press returns.
        // Neither keyboard focus nor a running event loop is needed, and results can be checked at
        // once.
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = wxKey;
        event.m_shiftDown = shift;
        event.SetEventObject(m_view);
        m_view->GetEventHandler()->ProcessEvent(event);
    }

    // The focus calls the core received, in order.
    std::vector<std::string> FocusCalls() const
    {
        // Calls are picked by the substring "Focus", so others, such as SetSceneSize, don't
        // disturb the comparison. The order of the record is kept.
        std::vector<std::string> calls;
        for (const std::string& call : m_service->GetCalls())
            if (call.find("Focus") != std::string::npos)
                calls.push_back(call);
        return calls;
    }

    using Setter = void (qvVeskGuiKeyboardBindings::*)(const misc::qvActionKeyBinding&);
    // A binding left out of this list would keep the key the controller gave it and could answer a
    // test's key press.
    const std::vector<Setter> kSetters = {&qvVeskGuiKeyboardBindings::SetToolPathBackplotMode,
                                          &qvVeskGuiKeyboardBindings::SetMaterialVerificationMode,
                                          &qvVeskGuiKeyboardBindings::SetMachineKinematicMode,
                                          &qvVeskGuiKeyboardBindings::SetToolFocus,
                                          &qvVeskGuiKeyboardBindings::SetWorkpieceFocus,
                                          &qvVeskGuiKeyboardBindings::SetMachineFocus,
                                          &qvVeskGuiKeyboardBindings::SetStepForward,
                                          &qvVeskGuiKeyboardBindings::SetStepBackwards,
                                          &qvVeskGuiKeyboardBindings::SetRun,
                                          &qvVeskGuiKeyboardBindings::SetStop,
                                          &qvVeskGuiKeyboardBindings::SetPause,
                                          &qvVeskGuiKeyboardBindings::SetPreviousOpertaion,
                                          &qvVeskGuiKeyboardBindings::SetNextOperation,
                                          &qvVeskGuiKeyboardBindings::SetRestart,
                                          &qvVeskGuiKeyboardBindings::SetLoop,
                                          &qvVeskGuiKeyboardBindings::SetFastRun,
                                          &qvVeskGuiKeyboardBindings::SetSpeedUp,
                                          &qvVeskGuiKeyboardBindings::SetSpeedDown};

    // Members are destroyed in reverse order, so m_home outlives the controller that was created
    // on its gui.ini.
    qvtest::TempSettingsHome m_home;
    qvVeskGuiController m_controller;
    qvVeskGuiKeyboardBindings m_bindings;
    // The view and the service are borrowed from the controller and must not be used after its
    // shutdown.
    qvVeskViewGraphics* m_view = nullptr;
    qvVeskanViewService* m_service = nullptr;
};

TEST_F(GraphicsView, TheControllerRegistersTheEighteenCommandsOnce)
{
    EXPECT_EQ(18u, m_view->GetCommandCount());
    // The controller has registered the commands already. A second registration must replace them
    // rather than add to them, otherwise the count would be 36 and each key would act twice.
    m_view->RegisterCommands(m_controller.GetKeyboardBindings());
    EXPECT_EQ(18u, m_view->GetCommandCount());
    m_view->ClearCommands();
    EXPECT_EQ(0u, m_view->GetCommandCount());
    // A view without commands ignores bound keys.
    Bind(&qvVeskGuiKeyboardBindings::SetToolFocus, kKeyF);
    Press('F');
    EXPECT_TRUE(FocusCalls().empty());
}

TEST_F(GraphicsView, TwoBindingsOnOneKeyBothRunInRegistrationOrder)
{
    // With the view commands disabled the press would do nothing, and the order check below would
    // fail for the wrong reason.
    ASSERT_TRUE(m_controller.GetUIUpdateData().AreViewCommandsEnabled());
    // Bound in the opposite order of registration.
    Bind(&qvVeskGuiKeyboardBindings::SetMachineFocus, kKeyF);
    Bind(&qvVeskGuiKeyboardBindings::SetToolFocus, kKeyF);
    Press('F');
    // The tool focus was bound last but runs first, and the search goes on after the first match.
    EXPECT_EQ((std::vector<std::string>{"EnableToolFocus", "EnableMachineFocus"}), FocusCalls());
}

TEST_F(GraphicsView, ModifiersMustMatchExactly)
{
    Bind(&qvVeskGuiKeyboardBindings::SetToolFocus, kKeyR);
    // The workpiece binding shows up in the service as EnableWorkAreaFocus, the name the first row
    // expects.
    Bind(&qvVeskGuiKeyboardBindings::SetWorkpieceFocus, kKeyR, kShift);
    const struct
    {
        const char* name;
        bool shift;
        std::vector<std::string> calls;
    } cases[] = {
        {"Shift+R runs only the Shift binding", true, {"EnableWorkAreaFocus"}},
        {"R runs only the plain binding", false, {"EnableToolFocus"}},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        // Without this the second row would still see the call of the first.
        m_service->ClearCalls();
        Press('R', row.shift);
        EXPECT_EQ(row.calls, FocusCalls());
    }
}

TEST_F(GraphicsView, ABindingChangedAfterRegistrationTakesEffectAtOnce)
{
    Bind(&qvVeskGuiKeyboardBindings::SetToolFocus, kKeyF);
    Press('R');
    EXPECT_TRUE(FocusCalls().empty());
    // The tool focus moves from F to R. The test registers no commands in between, so the same R
    // that did nothing before must now find the new key.
    Bind(&qvVeskGuiKeyboardBindings::SetToolFocus, kKeyR);
    Press('R');
    EXPECT_EQ(std::vector<std::string>{"EnableToolFocus"}, FocusCalls());
}

TEST_F(GraphicsView, ADisabledCommandDoesNothing)
{
    BoxRecorder boxes;
    Bind(&qvVeskGuiKeyboardBindings::SetSpeedUp, kKeyU);
    const short before = m_controller.GetSimulationSpeed();
    // The last check needs room for one step up, so the test stops here if the speed starts at 11
    // or higher.
    ASSERT_LT(before, 11);
    m_controller.GetUIUpdateData().SetSpeedEnabled(false);
    Press('U');
    EXPECT_EQ(before, m_controller.GetSimulationSpeed());
    m_controller.GetUIUpdateData().SetSpeedEnabled(true);
    Press('U');
    EXPECT_EQ(before + 1, m_controller.GetSimulationSpeed());
    // The disabled press must also be silent: neither it nor the enabled one may open a message
    // box.
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(GraphicsView, TheModeKeysChooseTheirModes)
{
    const struct
    {
        Setter setter;
        int key;
        qvVeskGuiController::SimModes mode;
    } cases[] = {
        {&qvVeskGuiKeyboardBindings::SetToolPathBackplotMode, '1', qvVeskGuiController::Backplot},
        {&qvVeskGuiKeyboardBindings::SetMachineKinematicMode, '2', qvVeskGuiController::Kinematic},
        {&qvVeskGuiKeyboardBindings::SetMaterialVerificationMode, '3',
         qvVeskGuiController::Verification},
    };
    // The three keys are bound before the first press, so every press has to pick its mode from
    // among three live bindings.
    for (const auto& row : cases)
        Bind(row.setter, static_cast<uint32_t>(row.key));
    for (const auto& row : cases)
    {
        // The key is an int, so the trace prints its code: '1' appears as 49.
        SCOPED_TRACE(row.key);
        Press(row.key);
        EXPECT_EQ(row.mode, m_controller.GetSimMode());
    }
}

TEST_F(GraphicsView, AFailingCommandShowsOneBoxAndTheRestStillRun)
{
    Bind(&qvVeskGuiKeyboardBindings::SetToolFocus, kKeyF);
    // The first pass throws a qvException, the second a std::runtime_error. Each pass has its own
    // recorder and run list, so the counts start from zero.
    for (bool gui : {true, false})
    {
        SCOPED_TRACE(gui);
        BoxRecorder boxes;
        m_service->ClearCalls();
        std::vector<std::string> runs;
        m_view->RegisterCommands(m_controller.GetKeyboardBindings());
        // Tried before the eighteen: the tool focus comes after it.
        auto& bindings = m_controller.GetKeyboardBindings();
        // After the clear the view holds just the two commands added below, both on the tool focus
        // key and the failing one first. The focus call therefore proves that the search went on
        // after the exception.
        m_view->ClearCommands();
        m_view->AddCommand(bindings, &qvVeskGuiKeyboardBindings::GetToolFocus,
                           std::make_unique<FailingCommand>(gui, runs));
        m_view->AddCommand(bindings, &qvVeskGuiKeyboardBindings::GetToolFocus,
                           std::make_unique<qvVeskGuiCommandToolFocus>(&m_controller));
        Press('F');
        EXPECT_EQ(std::vector<std::string>{"failing"}, runs);
        EXPECT_EQ(std::vector<std::string>{"EnableToolFocus"}, FocusCalls());
        // This has to be an ASSERT, because the check below reads the first box.
        ASSERT_EQ(1u, boxes.Texts().size());
        // A qvException shows its own message. For the other exception the box must hold text 16
        // of ErrorMessages, not the word "other".
        const std::string shown =
            gui ? std::string("The command failed.") : GetResourceText(16, "ErrorMessages");
        EXPECT_NE(std::string::npos, boxes.Texts()[0].find(shown)) << boxes.Texts()[0];
    }
}

TEST_F(GraphicsView, KeysPressedElsewhereRunNothing)
{
    Bind(&qvVeskGuiKeyboardBindings::SetToolFocus, kKeyF);
    // The same bound key goes to the simulation pane's window, so a binding that acted for the
    // whole frame would be caught here.
    wxWindow* bar = m_controller.GetFrame()->GetPaneWindow(qvVeskFrame::kPaneSimulation);
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = 'F';
    event.SetEventObject(bar);
    bar->GetEventHandler()->ProcessEvent(event);
    EXPECT_TRUE(FocusCalls().empty());
}

TEST_F(GraphicsView, OnlyANonEmptySizeReachesTheCore)
{
    const struct
    {
        int width;
        int height;
        bool passed;
    } cases[] = {{200, 0, false}, {0, 150, false}, {0, 0, false}, {200, 150, true}};
    for (const auto& row : cases)
    {
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
        m_service->ClearCalls();
        // The size exists only in the event and the window itself isn't resized, so even 0x0 can
        // be tried without depending on the platform's limits.
        wxSizeEvent event(wxSize(row.width, row.height), m_view->GetId());
        event.SetEventObject(m_view);
        m_view->GetEventHandler()->ProcessEvent(event);
        const std::vector<std::string>& calls = m_service->GetCalls();
        // One zero side is enough to hold the size back: 200x0 gives no call, 200x150 exactly one.
        EXPECT_EQ(row.passed ? 1 : 0, std::count(calls.begin(), calls.end(), "SetSceneSize"));
        if (row.passed)
        {
            // Width and height differ in the passing row, so swapped arguments would be noticed.
            EXPECT_EQ(row.width, m_service->GetSceneWidth());
            EXPECT_EQ(row.height, m_service->GetSceneHeight());
        }
    }
}

} // namespace
} // namespace test_graphics_view
