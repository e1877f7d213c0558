/*
 * Checks a progress dialog from its creation to its end: when its window appears, what caption,
 * bar and times it shows, how cancelling works, and how it holds the main frame and the core while
 * a task runs. The first fixture supplies a frame and a settable clock, so elapsed time is a
 * number set by the test instead of real waiting. Its tests make a dialog, feed it ranges and
 * positions, then compare the real toolkit window with the expected values. The second fixture
 * runs small recording processes through the runner and the controller, to see which handler they
 * get and that it is ended. Both fixtures take the toolkit first and give it back last, after the
 * facades are destroyed and pending events handled.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "foundation/misc/qvException.h"
#include "gui/analysis/qvVeskDialogProgress.h"
#include "gui/core/qvVeskDialogProcessRunner.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiFacade.h"
#include "gui/core/qvVeskGuiUpdateTimer.h"
#include "gui/core/tests/qvGuiTestSupport.h"
#include "gui/shell/qvVeskFrame.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/model/qvIProgressHandler.h"
#include "platform/kit/qvKitDialogs.h"
#include "platform/kit/qvKitLoop.h"
#include "platform/kit/qvKitMessageEvent.h"
#include "platform/kit/qvKitMessages.h"
#include "platform/kit/qvKitWindow.h"
#include "platform/qvLoopTimer.h"
#include "testing/qvTempFolder.h"

#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/toplevel.h>

namespace test_progress_dialog
{

using platform::kit::ToHandle;
using platform::kit::ToWindow;
typedef qvVeskDialogProgress Dialog;

const char* const kCancelQuestion = "Wollen Sie den Vorgang wirklich abbrechen?";

// The GUI's one facade started against the core stand-in, with its settings
// in the folder given; returns the core the GUI drives.
qvVeskanFacade* StartGui(const qvtest::TempSettingsHome& folder)
{
    // The settings file has to exist before Initialize is called with its path. Its one entry
    // names the German text file as the resource file.
    const std::string ini = folder.File("gui_settings.ini");
    qvtest::WriteFileBytes(ini, std::string("[startup]\nresourcefilename=") +
                                    QV_GUI_GERMAN_TEXTS_FILE + "\n");
    qvVeskGuiFacade* facade = qvVeskGuiFacade::ConstructFacade();
    if (facade == nullptr)
        return nullptr;
    facade->Initialize(nullptr, ini);
    // Work queued by Initialize is handled here, so that it does not run in the middle of a test.
    platform::kit::PumpPending();
    return facade->GetCoreFacade();
}

// A hidden main frame that records the private messages it gets, and a
// clock the test sets.
class ProgressDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(platform::kit::AcquireWx());
        m_frame = new wxFrame(nullptr, wxID_ANY, "main");
        // The handler stores into this fixture and runs only when the frame receives a message, so
        // tests pump pending events before they look at m_frameMessages.
        m_frame->Bind(platform::kit::QV_EVT_KIT_MESSAGE,
                      [this](platform::kit::qvKitMessageEvent& event)
                      { m_frameMessages.push_back(event.GetNumber()); });
    }

    void TearDown() override
    {
        // Destroying a top-level frame only marks it for deletion. PumpPending below lets that
        // deletion happen while the toolkit is still held, so ReleaseWx must come last. The GUI
        // facade goes before the core facade it drives. Both Destroy calls are also reached after
        // tests that started no facade.
        m_frame->Destroy();
        qvVeskGuiFacade::Destroy();
        qvVeskanFacade::Destroy();
        platform::kit::PumpPending();
        platform::kit::ReleaseWx();
    }

    // The dialog reads the time through a lambda that looks at m_now on each call, so assigning
    // m_now moves time for a dialog that already exists. The task's start is the value m_now has
    // here. Options go in before the window can appear, because they decide which parts it is
    // built with; 0 removes none.
    std::unique_ptr<Dialog> Make(int options = 0)
    {
        auto dialog =
            std::make_unique<Dialog>(ToHandle(m_frame), nullptr, [this] { return m_now; });
        dialog->SetOptions(options);
        dialog->SetCaption("Load");
        return dialog;
    }

    static wxWindow* Window(const Dialog& dialog) { return ToWindow(dialog.GetWindowHandle()); }

    // Needs a dialog whose window exists, since the result of Window is used without a check.
    // Tests therefore assert the handle first or call Begin before they ask for the title.
    static std::string Title(const Dialog& dialog)
    {
        return dynamic_cast<wxTopLevelWindow*>(Window(dialog))->GetTitle().utf8_string();
    }

    static std::string Text(const Dialog& dialog, int id)
    {
        wxWindow* control = Window(dialog)->FindWindow(id);
        return control == nullptr ? "<none>" : control->GetLabel().utf8_string();
    }

    // Milliseconds, as seen by each dialog from Make. It starts at 0 and moves only when a test
    // changes it.
    int64_t m_now = 0;
    wxFrame* m_frame = nullptr;
    std::vector<unsigned> m_frameMessages;
    qvtest::TempSettingsHome m_folder;
    qvguitest::BoxRecorder m_boxes;
    qvguitest::ShippedTexts m_texts;
};

// Two conditions must both hold without a call to Begin: more than 500 ms elapsed, and a projected
// total, elapsed * range / position, of more than 3000 ms. At 600 ms, position 20 of 100 projects
// exactly 3000 and stays hidden, while 19 projects about 3157 and shows. Position 0 allows no
// projection, so even a minute does not open the window.
TEST_F(ProgressDialogTest, TheWindowAppearsOnlyForATaskOfNoticeableLength)
{
    const struct
    {
        const char* name;
        int64_t now;
        unsigned range;
        unsigned position;
        bool shown;
    } cases[] = {
        {"half a second is not enough", 500, 100, 1, false},
        {"just past half a second", 501, 100, 1, true},
        {"projected to end at three seconds", 600, 100, 20, false},
        {"projected past three seconds", 600, 100, 19, true},
        {"nothing done yet", 60000, 100, 0, false},
        // The range grows to 11: 600 * 11 ms projected.
        {"no range yet", 600, 0, 1, true},
        // 2^40 ms times the largest range does not fit 64 bits.
        {"a projection past 64 bits", int64_t(1) << 40, UINT_MAX, 1, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The clock goes back before Make, so that the elapsed time of each case equals its now
        // value and nothing carries over from the case before.
        m_now = 0;
        auto dialog = Make();
        dialog->SetRange(c.range);
        m_now = c.now;
        dialog->SetPosition(c.position);
        EXPECT_EQ(c.shown, dialog->GetWindowHandle() != nullptr);
        // The frame is disabled exactly when the window is shown. A task too short for a window
        // leaves the frame usable throughout.
        EXPECT_EQ(!c.shown, m_frame->IsEnabled());
        dialog->End();
        EXPECT_TRUE(m_frame->IsEnabled());
    }
}

// A position beyond the range sets the range to position + 10: 150 gives 160, and the step to 170
// gives 180. Going back leaves the widened range alone. The returned milliseconds count from the
// last measured moment, and a move back returns 0.
TEST_F(ProgressDialogTest, PositionsWidenTheRangeNeverGoBelowZeroAndTellTheMilliseconds)
{
    auto dialog = Make();
    dialog->SetRange(100);
    const struct
    {
        const char* name;
        int64_t now;
        bool step;
        int value;
        int64_t position;
        int64_t range;
        // What the call must return. In the last row it is 200 = 450 - 250: the move back at 400
        // returned 0 and did not restart the measurement.
        uint32_t milliseconds;
    } steps[] = {
        {"past the range", 100, false, 150, 150, 160, 100},
        {"a step past the range", 250, true, 20, 170, 180, 150},
        {"back", 250, true, -50, 120, 180, 0},
        {"back past the start", 400, true, -500, 0, 180, 0},
        {"again", 450, true, 4, 4, 180, 200},
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.name);
        m_now = s.now;
        const uint32_t milliseconds =
            s.step ? dialog->Step(s.value) : dialog->SetPosition(static_cast<unsigned>(s.value));
        EXPECT_EQ(s.position, dialog->GetPosition());
        EXPECT_EQ(s.range, dialog->GetRange());
        EXPECT_EQ(s.milliseconds, milliseconds);
    }
    // The last call comes at 450 ms, below the half second a window needs, so the numbers above
    // are kept without any window.
    EXPECT_EQ(nullptr, dialog->GetWindowHandle());
}

TEST_F(ProgressDialogTest, TheCaptionCarriesThePercentageAtMostEveryHalfSecond)
{
    auto dialog = Make();
    // Begin opens the window at once, without waiting for the elapsed time or the projection.
    dialog->Begin();
    ASSERT_NE(nullptr, dialog->GetWindowHandle());
    // No range yet: nothing done, whatever the position.
    EXPECT_EQ("Load (0%)", Title(*dialog));
    auto* bar = dynamic_cast<wxGauge*>(Window(*dialog)->FindWindow(Dialog::kIdProgressBar));
    ASSERT_NE(nullptr, bar);
    EXPECT_EQ(0, bar->GetValue());

    dialog->SetRange(200);
    // Exactly 500 ms since the last refresh is enough for a new caption, whereas opening the
    // window takes more than 500.
    m_now += 500;
    dialog->SetPosition(50);
    EXPECT_EQ("Load (25%)", Title(*dialog));
    m_now += 500;
    // The percentage is cut off, not rounded: 300 of 310 is 96.77 and shows as 96.
    dialog->SetPosition(300); // range 310
    EXPECT_EQ("Load (96%)", Title(*dialog));
    // Only 100 ms have passed, so the position is taken but the caption keeps its old percentage.
    // SetCaption below then brings out the position reached: 100 of 310 is 32.
    m_now += 100;
    dialog->SetPosition(100);
    EXPECT_EQ("Load (96%)", Title(*dialog));
    // A new caption is shown at once, with the position now reached.
    dialog->SetCaption("Other");
    EXPECT_EQ("Other (32%)", Title(*dialog));
    dialog->SetStepText("reading");
    EXPECT_EQ("reading", Text(*dialog, Dialog::kIdStepText));
    dialog->End();

    // Leaving out the remaining time also drops the percentage from the caption, which then stays
    // the bare text after a due refresh.
    auto plain = Make(Dialog::kNoRemainingTime);
    plain->Begin();
    m_now += 500;
    plain->SetPosition(50);
    EXPECT_EQ("Load", Title(*plain));
    plain->End();
}

// Days are not padded and have no upper limit, while the other fields have two digits. 93784 s =
// 86400 + 2 * 3600 + 3 * 60 + 4 gives 1:02:03:04. Negative durations are shown as zero.
TEST_F(ProgressDialogTest, DurationsAreDaysHoursMinutesSeconds)
{
    const struct
    {
        int64_t seconds;
        const char* text;
    } cases[] = {{0, "0:00:00:00"},     {59, "0:00:00:59"},    {3600, "0:01:00:00"},
                 {86399, "0:23:59:59"}, {93784, "1:02:03:04"}, {864000, "10:00:00:00"},
                 {-5, "0:00:00:00"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(c.text, Dialog::FormatDuration(c.seconds));
    }
}

TEST_F(ProgressDialogTest, AWindowShownByTheRuleShowsElapsedAndRemainingTime)
{
    auto dialog = Make();
    // The step text is set while no window exists. The dialog has to keep it and put it into the
    // window that opens later.
    dialog->SetStepText("first");
    dialog->SetRange(100);
    m_now = 10000;
    // 10 s for 10 of 100 projects 100 s, well past the limit, so this call opens the window and
    // fills in its texts straight away.
    dialog->SetPosition(10);
    ASSERT_NE(nullptr, dialog->GetWindowHandle());
    EXPECT_EQ("Load (10%)", Title(*dialog));
    EXPECT_EQ("first", Text(*dialog, Dialog::kIdStepText));
    EXPECT_EQ("Verstrichene Zeit :", Text(*dialog, Dialog::kIdElapsedLabel));
    EXPECT_EQ("Verbleibende Zeit :", Text(*dialog, Dialog::kIdRemainingLabel));
    EXPECT_EQ("0:00:00:10", Text(*dialog, Dialog::kIdElapsedValue));
    // 1 s per count, 90 counts to go.
    EXPECT_EQ("0:00:01:30", Text(*dialog, Dialog::kIdRemainingValue));

    m_now = 93784000;
    dialog->SetPosition(20);
    EXPECT_EQ("1:02:03:04", Text(*dialog, Dialog::kIdElapsedValue));
    // 4689.2 s per count, 80 counts to go: 375136 s.
    EXPECT_EQ("4:08:12:16", Text(*dialog, Dialog::kIdRemainingValue));
    auto* bar = dynamic_cast<wxGauge*>(Window(*dialog)->FindWindow(Dialog::kIdProgressBar));
    ASSERT_NE(nullptr, bar);
    // 20 of 100 is a fifth. The expected value is taken from the gauge's own range, which need not
    // equal the dialog's range.
    EXPECT_EQ(bar->GetRange() / 5, bar->GetValue());
    dialog->End();
}

// The full window is measured first, and each variant must then be lower by exactly the heights of
// the parts it lacks. A label and its value share a row, so that row is subtracted once, by the
// height of the value.
TEST_F(ProgressDialogTest, RemovedPartsMakeTheWindowLowerByTheirHeights)
{
    auto full = Make();
    full->Begin();
    ASSERT_NE(nullptr, full->GetWindowHandle());
    wxWindow* window = Window(*full);
    // The heights are copied as plain numbers because End closes this window, after which the
    // pointers to it and its controls must not be used.
    const int fullHeight = window->GetClientSize().y;
    const int barHeight = window->FindWindow(Dialog::kIdProgressBar)->GetSize().y;
    const int elapsedHeight = window->FindWindow(Dialog::kIdElapsedValue)->GetSize().y;
    const int remainingHeight = window->FindWindow(Dialog::kIdRemainingValue)->GetSize().y;
    EXPECT_TRUE(window->HasFlag(wxSYSTEM_MENU));
    EXPECT_TRUE(window->HasFlag(wxMINIMIZE_BOX));
    EXPECT_FALSE(window->GetCursor().IsOk());
    full->End();

    const std::vector<int> allIds = {Dialog::kIdStepText,       Dialog::kIdProgressBar,
                                     Dialog::kIdElapsedLabel,   Dialog::kIdElapsedValue,
                                     Dialog::kIdRemainingLabel, Dialog::kIdRemainingValue};
    const struct
    {
        const char* name;
        int options;
        int lower;
        std::vector<int> removed;
    } cases[] = {
        {"no bar", Dialog::kNoProgressBar, barHeight, {Dialog::kIdProgressBar}},
        {"no elapsed time",
         Dialog::kNoElapsedTime,
         elapsedHeight,
         {Dialog::kIdElapsedLabel, Dialog::kIdElapsedValue}},
        {"no remaining time",
         Dialog::kNoRemainingTime,
         remainingHeight,
         {Dialog::kIdRemainingLabel, Dialog::kIdRemainingValue}},
        {"all three",
         Dialog::kNoProgressBar | Dialog::kNoElapsedTime | Dialog::kNoRemainingTime,
         barHeight + elapsedHeight + remainingHeight,
         {Dialog::kIdProgressBar, Dialog::kIdElapsedLabel, Dialog::kIdElapsedValue,
          Dialog::kIdRemainingLabel, Dialog::kIdRemainingValue}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto dialog = Make(c.options);
        dialog->Begin();
        ASSERT_NE(nullptr, dialog->GetWindowHandle());
        wxWindow* lower = Window(*dialog);
        EXPECT_EQ(fullHeight - c.lower, lower->GetClientSize().y);
        for (const int id : allIds)
        {
            const bool removed =
                std::find(c.removed.begin(), c.removed.end(), id) != c.removed.end();
            EXPECT_EQ(removed, lower->FindWindow(id) == nullptr) << id;
        }
        // What is left stays inside the window.
        for (wxWindow* child : lower->GetChildren())
            EXPECT_LE(child->GetRect().GetBottom(), lower->GetClientSize().y) << child->GetId();
        // Position updates go on without a bar or texts.
        m_now += 500;
        dialog->SetPosition(5);
        dialog->End();
    }

    auto bare = Make(Dialog::kNoSystemMenu);
    bare->Begin();
    ASSERT_NE(nullptr, bare->GetWindowHandle());
    EXPECT_FALSE(Window(*bare)->HasFlag(wxSYSTEM_MENU));
    EXPECT_FALSE(Window(*bare)->HasFlag(wxMINIMIZE_BOX));
    // The wait cursor over the window.
    EXPECT_TRUE(Window(*bare)->GetCursor().IsOk());
    bare->End();
}

// The Cancel command and the close box lead to the same question, asked once. Yes merely sets the
// canceled flag; the window stays open and the frame disabled until the task calls End.
TEST_F(ProgressDialogTest, CancelAsksAndOnlyYesCancels)
{
    struct Asked
    {
        std::string caption;
        std::string text;
        std::vector<std::string> labels;
    };
    const struct
    {
        const char* name;
        int answer;
        bool closeBox;
        bool canceled;
    } cases[] = {
        {"Yes on the Cancel command", 6, false, true},
        {"No on the Cancel command", 7, false, false},
        {"Yes on the close box", 6, true, true},
        // 0: the box is dismissed without a button.
        {"the box dismissed", 0, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<Asked> asked;
        const int answer = c.answer;
        // The replacement runner answers at once instead of opening a box. It refers to asked,
        // which lives for one pass of the loop, so the previous runner has to be put back before
        // the pass ends.
        auto previous = platform::kit::SetMessageBoxRunner(
            [&asked, answer](const std::string& caption, const std::string& text,
                             const platform::kit::qvKitMessageBoxButtons& buttons,
                             int defaultResult)
            {
                Asked box{caption, text, {}};
                for (const auto& button : buttons)
                    box.labels.push_back(button.first);
                asked.push_back(box);
                // For a dismissed box the runner hands back the default result the dialog itself
                // passed in. That default must therefore not count as Yes, or dismissing the
                // question would cancel the task.
                return answer == 0 ? defaultResult : answer;
            });
        auto dialog = Make();
        dialog->Begin();
        ASSERT_NE(nullptr, dialog->GetWindowHandle());
        if (c.closeBox)
        {
            Window(*dialog)->Close();
        }
        else
        {
            // The command is sent straight to the window's event handler, so the Cancel path is
            // exercised without a button being clicked.
            wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
            Window(*dialog)->GetEventHandler()->ProcessEvent(cancel);
        }
        platform::kit::SetMessageBoxRunner(previous);
        ASSERT_EQ(1u, asked.size());
        EXPECT_EQ("", asked[0].caption);
        EXPECT_EQ(kCancelQuestion, asked[0].text);
        EXPECT_EQ((std::vector<std::string>{"Yes", "No"}), asked[0].labels);
        EXPECT_EQ(c.canceled, dialog->IsCanceled());
        // The task ends itself: the window stays until then.
        EXPECT_NE(nullptr, dialog->GetWindowHandle());
        EXPECT_FALSE(m_frame->IsEnabled());
        dialog->End();
        EXPECT_TRUE(m_frame->IsEnabled());
    }
}

// The lock is taken when the dialog is made, not when its window opens. With the clock still at 0
// no window appears here, yet the core stays locked until End. StartGui has to come before Make,
// as the dialog needs a core to lock.
TEST_F(ProgressDialogTest, TheCoreIsRenderLockedUntilEndEvenWithoutAWindow)
{
    qvVeskanFacade* core = StartGui(m_folder);
    ASSERT_NE(nullptr, core);
    ASSERT_FALSE(core->IsRenderLocked());
    auto dialog = Make();
    EXPECT_TRUE(core->IsRenderLocked());
    dialog->SetRange(10);
    dialog->SetPosition(5);
    dialog->End();
    EXPECT_EQ(nullptr, dialog->GetWindowHandle());
    EXPECT_FALSE(core->IsRenderLocked());
    platform::kit::PumpPending();
    // Exactly one task-ended message reaches the frame, even for a task that never had a window.
    // Pending events are pumped first, so a posted message is counted too.
    EXPECT_EQ((std::vector<unsigned>{platform::kit::kMsgTaskEnded}), m_frameMessages);

    // A dialog dropped without End gives the view back all the same.
    auto dropped = Make();
    dropped->Begin();
    EXPECT_TRUE(core->IsRenderLocked());
    // Destroying the dialog does the releasing part of End: the core is unlocked and the frame
    // enabled again. Without that, a task left early would keep the GUI blocked.
    dropped.reset();
    EXPECT_FALSE(core->IsRenderLocked());
    EXPECT_TRUE(m_frame->IsEnabled());
}

TEST_F(ProgressDialogTest, TheFrameIsDisabledWhileTheWindowIsShown)
{
    qvVeskanFacade* core = StartGui(m_folder);
    ASSERT_NE(nullptr, core);
    auto dialog = Make();
    dialog->Begin();
    wxWindow* window = Window(*dialog);
    ASSERT_NE(nullptr, window);
    EXPECT_TRUE(window->IsShown());
    EXPECT_EQ(m_frame, window->GetParent());
    EXPECT_FALSE(m_frame->IsEnabled());
    // A second Begin makes no second window.
    dialog->Begin();
    EXPECT_EQ(window, Window(*dialog));
    dialog->End();
    EXPECT_EQ(nullptr, dialog->GetWindowHandle());
    EXPECT_TRUE(m_frame->IsEnabled());
    EXPECT_FALSE(core->IsRenderLocked());
    platform::kit::PumpPending();
    EXPECT_EQ((std::vector<unsigned>{platform::kit::kMsgTaskEnded}), m_frameMessages);
}

// The window takes the same changes as messages. Setting carries the position in the last
// argument, adding carries the count in the one before it, and each handled message returns 1.
TEST_F(ProgressDialogTest, PrivateMessagesMoveTheBarAndClose)
{
    auto dialog = Make();
    dialog->SetRange(100);
    dialog->Begin();
    const HWND handle = dialog->GetWindowHandle();
    ASSERT_NE(nullptr, handle);
    auto* bar = dynamic_cast<wxGauge*>(ToWindow(handle)->FindWindow(Dialog::kIdProgressBar));
    ASSERT_NE(nullptr, bar);

    EXPECT_EQ(1, platform::kit::SendWindowMessage(handle, Dialog::kMsgSetPosition, 0, 40));
    EXPECT_EQ(40, dialog->GetPosition());
    // The gauge has its own scale, so 40 of 100 is expected as that share of its range.
    EXPECT_EQ(bar->GetRange() * 40 / 100, bar->GetValue());
    EXPECT_EQ(1, platform::kit::SendWindowMessage(handle, Dialog::kMsgAddPosition, 5, 0));
    EXPECT_EQ(45, dialog->GetPosition());
    EXPECT_EQ(bar->GetRange() * 45 / 100, bar->GetValue());
    // A count going back comes as its two's complement.
    EXPECT_EQ(1, platform::kit::SendWindowMessage(handle, Dialog::kMsgAddPosition,
                                                  static_cast<uintptr_t>(-15), 0));
    EXPECT_EQ(30, dialog->GetPosition());
    // The most negative count has no positive counterpart in its type, so it must be handled
    // without negating it. From 30 it ends at 0, as any step back past the start does.
    EXPECT_EQ(1, platform::kit::SendWindowMessage(handle, Dialog::kMsgAddPosition,
                                                  static_cast<uintptr_t>(INTPTR_MIN), 0));
    EXPECT_EQ(0, dialog->GetPosition());
    EXPECT_EQ(1, platform::kit::SendWindowMessage(handle, Dialog::kMsgSetPosition, 0, -7));
    EXPECT_EQ(0, dialog->GetPosition());
    EXPECT_EQ(0, bar->GetValue());
    EXPECT_EQ(1, platform::kit::SendWindowMessage(handle, Dialog::kMsgSetPosition, 0, 45));
    // The bar only: the caption waits for the next refresh.
    EXPECT_EQ("Load (0%)", Title(*dialog));

    EXPECT_EQ(1, platform::kit::SendWindowMessage(handle, Dialog::kMsgClose, 0, 0));
    // The close message removes the window and frees the frame before the task has ended. End is
    // still called afterwards and has to cope with the window being gone.
    EXPECT_EQ(nullptr, dialog->GetWindowHandle());
    EXPECT_TRUE(m_frame->IsEnabled());
    dialog->End();
}

// Each refresh lets the window repaint in the middle of a task. Timers that are due and calls
// already queued must wait, because their handlers would otherwise run while the task is halfway
// through its work.
TEST_F(ProgressDialogTest, ARefreshInsideTheTaskRunsNoTimerAndNoQueuedWork)
{
    // The GUI's refresh and the core's clock. The toolkit runs due timers
    // inside any yield; waits here are lower bounds only: however long they
    // take, the timers are due after them.
    const auto wait = std::chrono::milliseconds(2 * qvVeskGuiUpdateTimer::kPeriodMs);
    qvVeskGuiUpdateTimer refresh;
    int refreshTicks = 0;
    refresh.SetTickHandler(
        [&](long)
        {
            ++refreshTicks;
            return -1;
        });
    refresh.Start();
    platform::qvLoopTimer clock;
    int clockTicks = 0;
    ASSERT_TRUE(clock.Start(1, [&] { ++clockTicks; }));
    bool queuedRan = false;
    // Queued before the task starts, so it is pending during each refresh below and would show up
    // at once if a refresh ran queued work.
    m_frame->CallAfter([&] { queuedRan = true; });

    auto dialog = Make();
    dialog->SetRange(100);
    dialog->Begin();
    ASSERT_NE(nullptr, dialog->GetWindowHandle());
    // After this sleep both timers are overdue. A count of 0 after the loop therefore means they
    // were held back, not that their time had not come.
    std::this_thread::sleep_for(wait);
    for (int i = 1; i <= 3; ++i)
    {
        m_now += 500;
        dialog->SetPosition(10 * i);
        EXPECT_EQ(Title(*dialog), "Load (" + std::to_string(10 * i) + "%)");
    }
    EXPECT_EQ(0, refreshTicks);
    EXPECT_EQ(0, clockTicks);
    EXPECT_FALSE(queuedRan);
    // The hold must not outlast the refresh that set it, or the timers would stay silent after the
    // task returned to the loop.
    EXPECT_FALSE(platform::kit::AreTimersHeld());
    // A tick the timer gives outside a task counts.
    refresh.Tick();
    EXPECT_EQ(1, refreshTicks);

    // Once the task returns to the loop, all of it runs.
    std::this_thread::sleep_for(wait);
    platform::kit::PumpPending();
    // More than 1, because the direct Tick above already counted once; at least one further tick
    // has to come from the timer itself.
    EXPECT_GT(refreshTicks, 1);
    EXPECT_GT(clockTicks, 0);
    EXPECT_TRUE(queuedRan);
    // The handlers refer to local variables, so both timers are stopped before those go out of
    // scope.
    refresh.Stop();
    clock.Stop();
    dialog->End();
}

// Records what a process is run with.
class RecordingProcess : public qvIProgressProcess
{
public:
    explicit RecordingProcess(std::function<void(qvIProgressHandler*)> body = {})
        : m_body(std::move(body))
    {
    }
    // The handler is recorded before the body runs, so a body that throws still leaves a trace of
    // the call. The result 5 differs from the 0 that Execute returns, which lets a test see that
    // the process's own result is not passed on.
    int Run(qvIProgressHandler* handler) override
    {
        handlers.push_back(handler);
        if (m_body)
            m_body(handler);
        return 5;
    }
    // Borrowed pointers in call order, one per run. They serve for comparing and counting and must
    // not be followed once the run is over, since the handler may be gone by then.
    std::vector<qvIProgressHandler*> handlers;

private:
    std::function<void(qvIProgressHandler*)> m_body;
};

// Counts calls of End, so that a handler ended twice is told apart from one ended once.
class CountingHandler : public qvguitest::NoProgressHandler
{
public:
    void End() override { ++ends; }
    int ends = 0;
};

// The GUI's facade and controller against the core stand-in, with the
// settings in a temporary folder.
class ProcessRunTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(platform::kit::AcquireWx()); }
    void TearDown() override
    {
        qvVeskGuiFacade::Destroy();
        qvVeskanFacade::Destroy();
        platform::kit::PumpPending();
        platform::kit::ReleaseWx();
    }

    qvtest::TempSettingsHome m_folder;
    qvguitest::BoxRecorder m_boxes;
    // Whatever a GUI loads is unloaded with these, for the tests after.
    qvguitest::ShippedTexts m_texts;
};

TEST_F(ProcessRunTest, TheRunnerGoesThroughTheFacadesExecute)
{
    qvVeskDialogProcessRunner runner;
    RecordingProcess process;
    CountingHandler handler;
    // Without the GUI's facade nothing runs.
    EXPECT_EQ(0, runner.Run(&process, &handler));
    EXPECT_TRUE(process.handlers.empty());

    ASSERT_NE(nullptr, qvVeskGuiFacade::ConstructFacade());
    // The controller's Execute ends the handler and returns 0, not the
    // process's own result.
    EXPECT_EQ(0, runner.Run(&process, &handler));
    EXPECT_EQ((std::vector<qvIProgressHandler*>{&handler}), process.handlers);
    EXPECT_EQ(1, handler.ends);
    EXPECT_TRUE(m_boxes.Texts().empty());
}

// The exception does not leave Execute. Its text goes into one message box, the handler is ended
// as after a normal run, and the result is 0 again, so a caller cannot recognise a failure by the
// return value.
TEST_F(ProcessRunTest, AFailingProcessIsReportedAndItsHandlerStillEnded)
{
    ASSERT_NE(nullptr, qvVeskGuiFacade::ConstructFacade());
    qvVeskGuiController* controller = qvVeskGuiFacade::GetSingleFacade()->GetController();
    ASSERT_NE(nullptr, controller);
    RecordingProcess process([](qvIProgressHandler*)
                             { throw misc::qvException(5, "broken input", nullptr); });
    CountingHandler handler;
    EXPECT_EQ(0, controller->Execute(&process, &handler));
    EXPECT_EQ(1, handler.ends);
    EXPECT_EQ((std::vector<std::string>{"broken input"}), m_boxes.Texts());
}

TEST_F(ProcessRunTest, TheControllersDialogLocksTheCoreForTheTask)
{
    qvVeskanFacade* core = StartGui(m_folder);
    ASSERT_NE(nullptr, core);
    qvVeskGuiController& controller = *qvVeskGuiFacade::GetSingleFacade()->GetController();

    // The caller owns the dialog it gets and deletes it through the interface. It locks the core
    // from creation, like a dialog made directly.
    std::unique_ptr<qvIProgressHandler> handler(controller.CreateProgressDialog());
    ASSERT_NE(nullptr, handler);
    EXPECT_TRUE(core->IsRenderLocked());
    handler->End();
    EXPECT_FALSE(core->IsRenderLocked());
    // The first dialog is gone before Execute makes its own, so the lock seen during the run
    // belongs to the second one.
    handler.reset();

    // Without a handler Execute makes the dialog and ends it afterwards.
    bool lockedDuringRun = false;
    RecordingProcess process(
        [&](qvIProgressHandler* given)
        {
            // The lock can only be observed from inside the process, because by the time Execute
            // returns the dialog it made has been ended.
            lockedDuringRun = core->IsRenderLocked();
            given->SetCaption("Task");
        });
    EXPECT_EQ(0, controller.Execute(&process, nullptr));
    ASSERT_EQ(1u, process.handlers.size());
    EXPECT_NE(nullptr, process.handlers[0]);
    EXPECT_TRUE(lockedDuringRun);
    EXPECT_FALSE(core->IsRenderLocked());
    EXPECT_TRUE(controller.GetFrame()->IsEnabled());
}

} // namespace test_progress_dialog
