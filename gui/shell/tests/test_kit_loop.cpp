/*
 * Checks the kit's message loop on real wx windows: idle calls, quitting, posted and sent
 * messages, windows that go away, and loop timers. A posted message waits until the loop is
 * pumped, while a sent one is handled before the call returns and brings back the handler's
 * result. LoggingFrame writes what arrives into a log owned by the test, and the order of its
 * entries is what most checks compare. The queue is shared by the whole program, so leftovers are
 * pumped away before each test and after each LoggingFrame.
 */
#include "gui/shell/tests/qvShellTestSupport.h"
#include "platform/kit/qvKitLoop.h"
#include "platform/kit/qvKitMessageEvent.h"
#include "platform/kit/qvKitMessages.h"
#include "platform/kit/qvKitWindow.h"
#include "platform/qvLoopTimer.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace test_kit_loop
{
namespace
{

using namespace platform::kit;

// A hidden frame that logs the messages it gets and answers with a result.
class LoggingFrame
{
public:
    // The handler keeps a reference to the log but a copy of the name, so the log must be declared
    // before the frame.
    LoggingFrame(std::vector<std::string>& log, const std::string& name) : m_frame(new wxFrame)
    {
        m_frame->Create(nullptr, wxID_ANY, "log");
        m_frame->Bind(QV_EVT_KIT_MESSAGE,
                      [&log, name](qvKitMessageEvent& event)
                      {
                          // An entry reads name, number, wParam and lParam, as in "M1024:7:-1".
                          log.push_back(name + std::to_string(event.GetNumber()) + ":" +
                                        std::to_string(event.GetWParam()) + ":" +
                                        std::to_string(event.GetLParam()));
                          // The result mixes number and lParam, so a sender can tell that its own
                          // message was answered.
                          event.SetResult(static_cast<intptr_t>(event.GetNumber()) * 10 +
                                          event.GetLParam());
                      });
    }
    ~LoggingFrame()
    {
        // wx deletes a frame later than Destroy; the pump finishes that while the log still
        // exists.
        m_frame->Destroy();
        PumpPending();
    }
    HWND Handle() const { return ToHandle(m_frame); }
    wxFrame* Frame() const { return m_frame; }

private:
    wxFrame* m_frame;
};

class KitLoop : public ::testing::Test
{
protected:
    // Nothing left over from earlier tests reaches this one.
    void SetUp() override { PumpPending(); }
};

TEST_F(KitLoop, IdleCountsRestartAfterMessagesAndAQuitEndsTheLoop)
{
    std::vector<std::string> log;
    LoggingFrame window(log, "M");
    int round = 0;
    // The loop passes a count to the idle function. True asks for another idle call, false lets
    // the loop wait for messages, and a delivered message starts the count at 0 again.
    const int code = RunMessageLoop(
        [&](long count)
        {
            log.push_back(std::to_string(count));
            if (round == 0 && count == 2)
            {
                // Moving to the next round makes each branch run once, though the counts repeat.
                ++round;
                EXPECT_TRUE(PostWindowMessage(window.Handle(), kMsgUser, 7, -1));
                return false;
            }
            if (round == 1 && count == 1)
            {
                ++round;
                // The value given to the quit is what RunMessageLoop returns.
                PostQuitMessage(3);
                // Behind the quit: it waits for the next loop.
                PostWindowMessage(window.Handle(), kMsgDrawMode, 0, 2);
                return false;
            }
            return true;
        });
    EXPECT_EQ(3, code);
    // Counts 0 to 2, then the posted message, then 0 and 1 from the restarted count. The message
    // behind the quit does not appear yet.
    EXPECT_EQ((std::vector<std::string>{"0", "1", "2", "M1024:7:-1", "0", "1"}), log);
    log.clear();
    // The next pump delivers the message that was left behind the quit, so quitting loses nothing.
    EXPECT_FALSE(PumpPending());
    EXPECT_EQ(std::vector<std::string>{"M1136:0:2"}, log);
}

TEST_F(KitLoop, PostedMessagesArriveInPostingOrderAcrossWindows)
{
    std::vector<std::string> log;
    // Both frames write to one log, which makes the order between windows visible.
    LoggingFrame a(log, "A");
    LoggingFrame b(log, "B");
    const unsigned numbers[] = {kMsgUser, kMsgPageDefaults, kMsgChildExit, kMsgUpdateFrame,
                                kMsgDrawMode};
    std::vector<std::string> expected;
    for (size_t i = 0; i < std::size(numbers); ++i)
    {
        // Even indexes go to A and odd ones to B, and the index travels as wParam, so an exchange
        // of two messages would show.
        LoggingFrame& target = i % 2 == 0 ? a : b;
        ASSERT_TRUE(PostWindowMessage(target.Handle(), numbers[i], i, 0));
        expected.push_back((i % 2 == 0 ? "A" : "B") + std::to_string(numbers[i]) + ":" +
                           std::to_string(i) + ":0");
    }
    // Posting has only queued the messages; no handler has run.
    EXPECT_TRUE(log.empty());
    PumpPending();
    EXPECT_EQ(expected, log);
}

TEST_F(KitLoop, SentMessagesAreAnsweredAtOnce)
{
    std::vector<std::string> log;
    LoggingFrame window(log, "S");
    // The frame answers 1144 * 10 + 5 = 11445, and the log is filled without a pump.
    EXPECT_EQ(kMsgUpdateFrame * 10 + 5, SendWindowMessage(window.Handle(), kMsgUpdateFrame, 1, 5));
    EXPECT_EQ(std::vector<std::string>{"S1144:1:5"}, log);
    // A null handle is answered with 0 instead of being delivered.
    EXPECT_EQ(0, SendWindowMessage(nullptr, kMsgUpdateFrame, 0, 0));
}

TEST_F(KitLoop, IdleUpdateCmdUIUpdatesTheWindowAndItsChildren)
{
    std::vector<std::string> log;
    LoggingFrame window(log, "U");
    auto* panel = new wxPanel(window.Frame());
    // Window ids stay below 32767 in wx.
    const int buttonId = 1191;
    new wxButton(panel, buttonId, "b");
    int updates = 0;
    // Update events travel up from the button to its parents, so the frame can count those that
    // carry the button's id.
    window.Frame()->Bind(
        wxEVT_UPDATE_UI, [&updates](wxUpdateUIEvent&) { ++updates; }, buttonId);
    for (bool post : {false, true})
    {
        SCOPED_TRACE(post ? "posted" : "sent");
        updates = 0;
        if (post)
        {
            ASSERT_TRUE(PostWindowMessage(window.Handle(), kMsgIdleUpdateCmdUI, 1, 0));
            // Nothing happens at posting time; the update comes with the pump below.
            EXPECT_EQ(0, updates);
            // The delivery itself; idle work would update the button as well.
            qvshelltest::PumpUntil([&] { return updates > 0; }, 1000);
        }
        else
        {
            SendWindowMessage(window.Handle(), kMsgIdleUpdateCmdUI, 1, 0);
        }
        // At least one, since idle work may add updates of its own.
        EXPECT_GE(updates, 1);
        // Not a message event: the window's message handler sees nothing.
        EXPECT_TRUE(log.empty());
    }
}

TEST_F(KitLoop, WindowsThatAreGoneGetNothing)
{
    std::vector<std::string> log;
    LoggingFrame window(log, "D");
    EXPECT_FALSE(IsWindowAlive(nullptr));
    EXPECT_TRUE(IsWindowAlive(window.Handle()));

    // A child window deleted while a message for it waits.
    auto* panel = new wxPanel(window.Frame());
    panel->Bind(QV_EVT_KIT_MESSAGE, [&log](qvKitMessageEvent&) { log.push_back("panel"); });
    const HWND panelHandle = ToHandle(panel);
    EXPECT_TRUE(IsWindowAlive(panelHandle));
    ASSERT_TRUE(PostWindowMessage(panelHandle, kMsgUser, 0, 0));
    // The message for the panel is still queued and has to be dropped with it; otherwise the pump
    // would log "panel".
    delete panel;
    EXPECT_FALSE(IsWindowAlive(panelHandle));
    EXPECT_FALSE(PostWindowMessage(panelHandle, kMsgUser, 0, 0));
    PumpPending();
    EXPECT_TRUE(log.empty());

    // A frame is gone as soon as it is told to go, though wx deletes it later.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "gone");
    const HWND frameHandle = ToHandle(frame);
    frame->Destroy();
    EXPECT_FALSE(IsWindowAlive(frameHandle));
    EXPECT_FALSE(PostWindowMessage(frameHandle, kMsgUser, 0, 0));
    // The pump lets wx delete the frame for good, and the answer has to be the same before and
    // after.
    PumpPending();
    EXPECT_FALSE(IsWindowAlive(frameHandle));
}

TEST_F(KitLoop, UsersOfWxAreCounted)
{
    ASSERT_TRUE(IsWxRunning());
    ASSERT_TRUE(AcquireWx());
    // Gives back only the use acquired above.
    ReleaseWx();
    // The test program's own use keeps it running.
    EXPECT_TRUE(IsWxRunning());
}

// Pumps the loop for a while.
void PumpFor(int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end)
    {
        // Pumping in short steps keeps timers served without keeping the processor busy.
        PumpPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TEST_F(KitLoop, LoopTimersTickOnTheLoopUntilStoppedEvenFromTheirOwnTick)
{
    ASSERT_NE(platform::GetTimerProvider(), nullptr);
    // Another user of wx leaves the timers to the program's.
    ASSERT_TRUE(AcquireWx());
    ReleaseWx();
    // Acquiring and releasing wx a second time must not take the timer provider away.
    ASSERT_NE(platform::GetTimerProvider(), nullptr);

    const std::thread::id loopThread = std::this_thread::get_id();
    platform::qvLoopTimer timer;
    int ticks = 0;
    bool onLoopThread = true;
    ASSERT_TRUE(timer.Start(10,
                            [&]
                            {
                                // One tick on another thread makes the flag false for good, so a
                                // single check at the end covers them all.
                                onLoopThread =
                                    onLoopThread && std::this_thread::get_id() == loopThread;
                                // The third tick stops the timer while its own callback is still
                                // running.
                                if (++ticks == 3)
                                    timer.Stop();
                            }));
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_TRUE(qvshelltest::PumpUntil([&] { return ticks >= 3; }));
    EXPECT_FALSE(timer.IsRunning());
    // Ten periods pass, enough for a timer that was not really stopped to tick again.
    PumpFor(100);
    EXPECT_EQ(ticks, 3);
    EXPECT_TRUE(onLoopThread);

    // Restarted from its own tick with a new tick, then stopped from outside.
    int firstTicks = 0;
    int secondTicks = 0;
    ASSERT_TRUE(timer.Start(10,
                            [&]
                            {
                                ++firstTicks;
                                // Starting again inside the tick replaces the callback that is
                                // running. From then on only secondTicks grows, so firstTicks
                                // stays at 1.
                                timer.Start(10, [&] { ++secondTicks; });
                            }));
    EXPECT_TRUE(qvshelltest::PumpUntil([&] { return secondTicks >= 2; }));
    EXPECT_EQ(firstTicks, 1);
    EXPECT_TRUE(timer.IsRunning());
    // The callbacks refer to local counters, so the timer has to be stopped before the test ends.
    timer.Stop();
    EXPECT_FALSE(timer.IsRunning());
    const int stoppedAt = secondTicks;
    PumpFor(100);
    EXPECT_EQ(secondTicks, stoppedAt);
}

} // namespace
} // namespace test_kit_loop
