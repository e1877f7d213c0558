/*
 * Runs real main frames through creation, drawing, toolbar customisation, posted messages and
 * closing. Window work is partly asynchronous, so the tests pump the loop, either once for what is
 * pending or until a condition holds. The permission for the exit toolbar is a flag shared by the
 * process and read when a frame is created, so the fixture clears it before and after each test.
 * Closing a main frame also asks the loop to quit, and that request must be drained before the
 * next test starts.
 */
#include "gui/core/qvVeskGuiFlags.h"
#include "gui/shell/qvVeskFrame.h"
#include "gui/shell/qvVeskViewGraphics.h"
#include "gui/shell/tests/qvShellTestSupport.h"
#include "platform/kit/qvKitCommands.h"
#include "platform/kit/qvKitLoop.h"
#include "platform/kit/qvKitMessages.h"
#include "platform/kit/qvKitWindow.h"

#include <gtest/gtest.h>

#include <wx/aui/auibar.h>
#include <wx/glcanvas.h>

#include <string>
#include <vector>

namespace test_frame
{
namespace
{

using namespace platform::kit;

// In their docking order.
const std::vector<std::string> kStandardToolbars = {
    qvVeskFrame::kToolbarVisibility, qvVeskFrame::kToolbarView,  qvVeskFrame::kToolbarSettings,
    qvVeskFrame::kToolbarControl,    qvVeskFrame::kToolbarFocus, qvVeskFrame::kToolbarModes,
    qvVeskFrame::kToolbarToolpath};

// Holds the latest frame together with its window handle, because the handle can still be asked
// about after wx has deleted the frame.
class Frame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clears out what earlier tests left in the queue, so that it does not reach this test's
        // frame.
        PumpPending();
        qvVeskGuiFlags::SetAllowExitToolbar(false);
    }
    void TearDown() override
    {
        // The handle taken at creation: a frame wx has deleted is not read.
        if (m_frame != nullptr && IsWindowAlive(m_handle))
            m_frame->Destroy();
        // The main frame's quit request goes with it.
        PumpPending();
        qvVeskGuiFlags::SetAllowExitToolbar(false);
    }

    qvVeskFrame* MakeFrame()
    {
        // A second call forgets the first frame, so a test that makes several has to destroy each
        // one itself.
        m_frame = new qvVeskFrame;
        // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(m_frame->Create());
        m_handle = m_frame->GetFrameHandle();
        return m_frame;
    }

    qvVeskFrame* m_frame = nullptr;
    HWND m_handle = nullptr;
};

TEST_F(Frame, CreatesItsViewBarAndToolbars)
{
    qvVeskFrame* frame = MakeFrame();
    EXPECT_FALSE(frame->IsShown());
    EXPECT_EQ(kStandardToolbars, frame->GetToolbarNames());
    for (const std::string& name : kStandardToolbars)
    {
        SCOPED_TRACE(name);
        EXPECT_NE(nullptr, frame->FindToolbar(name));
        EXPECT_TRUE(frame->GetDockManager().GetPane(name).IsToolbar());
    }
    // The two optional toolbars are absent from a fresh frame: one needs the flag, the other is
    // added by CreateVerifierToolbar.
    EXPECT_FALSE(frame->HasPane(qvVeskFrame::kToolbarExit));
    EXPECT_FALSE(frame->HasPane(qvVeskFrame::kToolbarVerifier));

    wxWindow* view = ToWindow(frame->GetGraphicsViewHandle());
    EXPECT_EQ(frame->GetGraphicsView(), view);
    EXPECT_NE(nullptr, dynamic_cast<wxGLCanvas*>(view));
    EXPECT_EQ(view, frame->GetPaneWindow(qvVeskFrame::kPaneGraphicsView));
    EXPECT_EQ(wxAUI_DOCK_CENTRE,
              frame->GetDockManager().GetPane(qvVeskFrame::kPaneGraphicsView).dock_direction);
    EXPECT_EQ(ToWindow(frame->GetMachineBarHandle()),
              frame->GetPaneWindow(qvVeskFrame::kPaneMachineBar));
    EXPECT_EQ(frame, ToWindow(frame->GetFrameHandle()));
    EXPECT_EQ(nullptr, frame->GetHostWindow());

    frame->Show();
    // Show returns before the window is on the screen and laid out, so the sizes are read only
    // after this wait.
    ASSERT_TRUE(qvshelltest::PumpUntil([&] { return view->IsShownOnScreen(); }));
    const wxSize size = view->GetClientSize();
    EXPECT_GT(size.x, 100);
    EXPECT_GT(size.y, 100);
    // The centre takes what the bars leave of the frame's client area.
    EXPECT_LT(size.x, frame->GetClientSize().x);
    EXPECT_LT(size.y, frame->GetClientSize().y);
}

TEST_F(Frame, TheGraphicsViewShowsItsBackground)
{
    qvVeskFrame* frame = MakeFrame();
    frame->Show();
    qvVeskViewGraphics* view = frame->GetGraphicsView();
    ASSERT_TRUE(qvshelltest::PumpUntil([&] { return view->IsShownOnScreen(); }));
    // Three different channel values, so that swapped colours would be noticed.
    view->SetBackgroundColour(wxColour(200, 40, 10));
    ASSERT_TRUE(view->Render());
    unsigned char pixel[4] = {0, 0, 0, 0};
    // Reads the buffer that Render has just drawn, which relies on Render leaving its GL context
    // current.
    glReadBuffer(GL_BACK);
    // The centre pixel is the same place whether rows are counted from the top, as in wx, or from
    // the bottom, as in GL.
    glReadPixels(view->GetClientSize().x / 2, view->GetClientSize().y / 2, 1, 1, GL_RGBA,
                 GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(200, pixel[0]);
    EXPECT_EQ(40, pixel[1]);
    EXPECT_EQ(10, pixel[2]);
}

TEST_F(Frame, ExitToolbarOnlyWhileAllowed)
{
    for (bool allowed : {false, true})
    {
        SCOPED_TRACE(allowed);
        // Must come before MakeFrame, since the toolbar is added during creation: seven names
        // without it, eight with it.
        qvVeskGuiFlags::SetAllowExitToolbar(allowed);
        qvVeskFrame* frame = MakeFrame();
        EXPECT_EQ(allowed, frame->HasPane(qvVeskFrame::kToolbarExit));
        EXPECT_EQ(kStandardToolbars.size() + (allowed ? 1 : 0), frame->GetToolbarNames().size());
        frame->Destroy();
        // Destroy only schedules a top-level window's deletion; pumping completes it before the
        // next frame is made.
        PumpPending();
    }
    qvVeskGuiFlags::SetAllowExitToolbar(false);
    // This frame is never created, so AllowExitToolbar has to work without a window. The flag was
    // cleared just before, and TearDown clears it again.
    qvVeskFrame frame;
    frame.AllowExitToolbar();
    EXPECT_TRUE(qvVeskGuiFlags::GetAllowExitToolbar());
}

TEST_F(Frame, MaterialRemovalToolbarAndCustomisation)
{
    qvVeskFrame* frame = MakeFrame();
    for (const std::string& name : kStandardToolbars)
        EXPECT_FALSE(frame->FindToolbar(name)->GetOverflowVisible()) << name;

    frame->ApplyCustomizationSettings(true, true);
    EXPECT_TRUE(frame->IsCustomizeEnabled());
    EXPECT_TRUE(frame->IsControlBarMenuEnabled());
    for (const std::string& name : kStandardToolbars)
        EXPECT_TRUE(frame->FindToolbar(name)->GetOverflowVisible()) << name;

    frame->CreateVerifierToolbar();
    // The second call must change nothing: the name is expected once, at the end of the list.
    frame->CreateVerifierToolbar();
    std::vector<std::string> expected = kStandardToolbars;
    expected.push_back(qvVeskFrame::kToolbarVerifier);
    EXPECT_EQ(expected, frame->GetToolbarNames());
    // The toolbar was made after customisation was turned on, so it has to take over the current
    // setting by itself.
    EXPECT_TRUE(frame->FindToolbar(qvVeskFrame::kToolbarVerifier)->GetOverflowVisible());

    frame->ApplyCustomizationSettings(false, false);
    EXPECT_FALSE(frame->FindToolbar(qvVeskFrame::kToolbarView)->GetOverflowVisible());
    EXPECT_FALSE(frame->IsControlBarMenuEnabled());

    frame->SetSpeedButton(23);
    EXPECT_EQ(23, frame->GetSpeedButtonLevel());
}

TEST_F(Frame, VisibilityToolbarRefreshUpdatesItsButtons)
{
    qvVeskFrame* frame = MakeFrame();
    const int toolId = GetWxCommandId(35939);
    ASSERT_NE(nullptr, frame->FindToolbar(qvVeskFrame::kToolbarVisibility)->FindTool(toolId));
    int updates = 0;
    frame->Bind(
        wxEVT_UPDATE_UI, [&updates](wxUpdateUIEvent&) { ++updates; }, toolId);
    frame->UpdateVisibilityButtons();
    // At least one, because wx may send further update events of its own.
    EXPECT_GE(updates, 1);
}

TEST_F(Frame, UpdateMessageAndCloseRunTheirHandlers)
{
    qvVeskFrame* frame = MakeFrame();
    std::vector<std::string> calls;
    frame->SetFrameUpdateHandler([&calls] { calls.push_back("update"); });
    frame->SetCloseHandler([&calls] { calls.push_back("close"); });
    const HWND handle = frame->GetFrameHandle();

    // Posted first and without a handler here, so it must pass without a call; just the second
    // message leads to "update".
    ASSERT_TRUE(PostWindowMessage(handle, kMsgUser, 0, 0));
    ASSERT_TRUE(PostWindowMessage(handle, kMsgUpdateFrame, 0, 0));
    // Posting only queues the messages, so no handler has run until the loop is pumped.
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(PumpPending());
    EXPECT_EQ(std::vector<std::string>{"update"}, calls);

    frame->Show();
    frame->Close();
    // Checked without pumping: Close runs its handler before it returns, and the window is gone by
    // then too.
    EXPECT_EQ((std::vector<std::string>{"update", "close"}), calls);
    EXPECT_FALSE(IsWindowAlive(handle));
    // The main frame ends the loop when it goes.
    EXPECT_TRUE(qvshelltest::PumpReachesQuit());
    // The frame has deleted itself, so TearDown must not touch it.
    m_frame = nullptr;
}

} // namespace
} // namespace test_frame
