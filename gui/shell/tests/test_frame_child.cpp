/*
 * Checks the frame that lives over a window of a host application: attaching by window handle,
 * following the host's size and position, exit, keys, full screen and stacking. The child is a
 * top-level window whose parent is the host's frame, kept exactly over the host panel's client
 * area. A test calls AttachToHost first, then shows the child and waits, since the window system
 * applies sizes and positions later. The hook tests add controls to the host and press keys in
 * them to see which ones the child's accelerators take.
 */
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/tests/qvGuiTestSupport.h"
#include "gui/shell/qvVeskFrameChild.h"
#include "gui/shell/qvVeskViewGraphics.h"
#include "gui/shell/tests/qvShellTestSupport.h"
#include "platform/kit/qvBcgFrame.h"
#include "platform/kit/qvKitCommands.h"
#include "platform/kit/qvKitLoop.h"
#include "platform/kit/qvKitMessageEvent.h"
#include "platform/kit/qvKitMessages.h"
#include "platform/kit/qvKitWindow.h"

#include <gtest/gtest.h>

#include "testing/qvTempFolder.h"
#include "testing/qvXWindows.h"

#include <wx/accel.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <unistd.h>

#include <string>
#include <typeinfo>
#include <vector>

namespace test_frame_child
{
namespace
{

using namespace platform::kit;

// The client area in screen coordinates.
wxRect ScreenClientRect(const wxWindow* window)
{
    // Leaves out borders and title bars, so a decorated host and an undecorated child can be
    // compared directly.
    return wxRect(window->ClientToScreen(wxPoint(0, 0)), window->GetClientSize());
}

// The host's window is a panel in a frame with a status bar, so that its
// client area starts neither at the frame's origin nor ends at its bottom.
class FrameChild : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PumpPending();
        m_hostFrame = new wxFrame(nullptr, wxID_ANY, "frame child host", wxPoint(100, 80));
        m_hostFrame->CreateStatusBar();
        m_host = new wxPanel(m_hostFrame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_host, 1, wxEXPAND);
        m_hostFrame->SetSizer(sizer);
        m_hostFrame->SetClientSize(600, 400);
        m_hostFrame->Show();
        // Waits for the full layout, because the tests compare with exactly 600 by 400 and would
        // otherwise start from a passing size.
        ASSERT_TRUE(qvshelltest::PumpUntil(
            [&]
            { return m_host->IsShownOnScreen() && m_host->GetClientSize() == wxSize(600, 400); }));
        // Only constructed: it has no window until a test attaches it.
        m_child = new qvVeskFrameChild;
    }
    // The child can be in three states here: without a window, when plain delete is right; alive,
    // when Destroy is; or already gone, when nothing is left to do. The host frame follows, and
    // the last pump completes the deferred deletions before the next test.
    void TearDown() override
    {
        // The host takes the child with it when it goes.
        if (m_child != nullptr && m_child->GetHandle() == nullptr)
            delete m_child;
        else if (IsWindowAlive(ToHandle(m_child)))
            m_child->Destroy();
        if (IsWindowAlive(ToHandle(m_hostFrame)))
            m_hostFrame->Destroy();
        PumpPending();
    }

    // Attached and shown over its host.
    void Attach()
    {
        // An ASSERT in here leaves only this helper, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(m_child->AttachToHost(ToHandle(m_host)));
        m_child->Show();
        ASSERT_TRUE(qvshelltest::PumpUntil([&] { return m_child->IsShownOnScreen(); }));
        m_child->FitToHost();
        ASSERT_TRUE(qvshelltest::PumpUntil([&] { return FitsHost(); }));
    }

    wxRect ChildArea() const { return ScreenClientRect(m_child); }
    bool FitsHost() const { return ChildArea() == ScreenClientRect(m_host); }

    wxFrame* m_hostFrame = nullptr;
    wxPanel* m_host = nullptr;
    qvVeskFrameChild* m_child = nullptr;
};

TEST_F(FrameChild, FitsTheHostsClientAreaAndFollowsIt)
{
    // A null host is refused and leaves the child unharmed, as the attach right after it succeeds.
    EXPECT_FALSE(m_child->AttachToHost(nullptr));
    ASSERT_TRUE(m_child->AttachToHost(ToHandle(m_host)));
    EXPECT_EQ(ToHandle(m_host), m_child->GetHostWindow());
    // The parent is the frame around the host panel, not the panel itself, while GetHostWindow
    // still names the panel.
    EXPECT_EQ(m_hostFrame, m_child->GetParent());
    EXPECT_EQ(nullptr, m_child->GetStatusBar());
    EXPECT_TRUE(m_child->IsHookInstalled());
    EXPECT_TRUE(m_child->HasFlag(wxFRAME_FLOAT_ON_PARENT));
    EXPECT_FALSE(m_child->HasFlag(wxCAPTION));
    m_child->Show();
    ASSERT_TRUE(qvshelltest::PumpUntil([&] { return m_child->IsShownOnScreen(); }));
    m_child->FitToHost();
    EXPECT_TRUE(qvshelltest::PumpUntil([&] { return FitsHost(); }))
        << "child " << ScreenClientRect(m_child).x << "," << ScreenClientRect(m_child).y;
    EXPECT_EQ(wxSize(600, 400), ChildArea().GetSize());

    // From here the test no longer calls FitToHost: the child has to notice the host's resize and
    // move by itself.
    m_hostFrame->SetClientSize(500, 300);
    EXPECT_TRUE(qvshelltest::PumpUntil([&] { return ChildArea().GetSize() == wxSize(500, 300); }));
    EXPECT_TRUE(FitsHost());

    // Measured as a difference, so the place the window manager gave the frame does not matter.
    const wxPoint before = ScreenClientRect(m_child).GetTopLeft();
    m_hostFrame->Move(m_hostFrame->GetPosition() + wxPoint(60, 40));
    EXPECT_TRUE(qvshelltest::PumpUntil(
        [&] { return ScreenClientRect(m_child).GetTopLeft() == before + wxPoint(60, 40); }));
    EXPECT_TRUE(FitsHost());

    // Moved away by hand, the fit message puts it back.
    m_child->Move(m_child->GetPosition() + wxPoint(35, 25));
    // Without this wait the last check could pass before the move had even happened.
    ASSERT_TRUE(qvshelltest::PumpUntil([&] { return !FitsHost(); }));
    EXPECT_EQ(0, SendWindowMessage(ToHandle(m_child), kMsgFitToHost, 0, 0));
    EXPECT_TRUE(qvshelltest::PumpUntil([&] { return FitsHost(); }));
}

TEST_F(FrameChild, ExitAsksTheHostOrRunsTheHandlerWithoutOne)
{
    ASSERT_TRUE(m_child->AttachToHost(ToHandle(m_host)));
    std::vector<unsigned> hostMessages;
    // Collects the number of every kit message the host panel gets, so an unexpected one would
    // show up too.
    m_host->Bind(QV_EVT_KIT_MESSAGE,
                 [&](qvKitMessageEvent& event) { hostMessages.push_back(event.GetNumber()); });
    int hostless = 0;
    m_child->SetHostlessExitHandler([&hostless] { ++hostless; });

    m_child->Exit();
    // The request reaches the host through the message loop, so it is counted only after pumping.
    PumpPending();
    EXPECT_EQ(std::vector<unsigned>{kMsgChildExit}, hostMessages);
    EXPECT_EQ(0, hostless);

    // The frame's Exit command does the same, but its state never offers it.
    const int exitCommand = static_cast<int>(qvBcgFrame::kCommandAppExit);
    wxCommandEvent exit(wxEVT_MENU, GetWxCommandId(exitCommand));
    exit.SetEventObject(m_child);
    // The event goes straight to the handler, past the check of the command's state, and so a
    // second request arrives. The two routes below do check the state; they are refused and the
    // count stays at 2.
    m_child->GetEventHandler()->ProcessEvent(exit);
    PumpPending();
    EXPECT_EQ(std::vector<unsigned>(2, kMsgChildExit), hostMessages);
    EXPECT_FALSE(RunWindowCommand(ToHandle(m_child), exitCommand));
    EXPECT_EQ(0, SendWindowMessage(ToHandle(m_child), kMsgCommand, exitCommand, 0));
    PumpPending();
    EXPECT_EQ(2u, hostMessages.size());
    // Nor is the status bar's command: there is no status bar.
    wxUpdateUIEvent statusBar(GetWxCommandId(59393));
    statusBar.SetEventObject(m_child);
    m_child->GetEventHandler()->ProcessEvent(statusBar);
    // Tells that a handler really set the state; GetEnabled alone would not show whether anyone
    // had answered.
    EXPECT_TRUE(statusBar.GetSetEnabled());
    EXPECT_FALSE(statusBar.GetEnabled());

    // With the panel gone there is no one to ask, so Exit runs the handler at once, without
    // pumping, and the host's count stays at 2.
    m_host->Destroy();
    m_child->Exit();
    EXPECT_EQ(1, hostless);
    EXPECT_EQ(2u, hostMessages.size());
}

// A main frame ends the loop when it goes, but here the loop belongs to the host, so no quit may
// be requested.
TEST_F(FrameChild, ItsWindowGoingLeavesTheHostsLoopRunning)
{
    ASSERT_TRUE(m_child->AttachToHost(ToHandle(m_host)));
    m_child->Destroy();
    // Keeps TearDown from using the pointer to the destroyed child.
    m_child = nullptr;
    EXPECT_FALSE(qvshelltest::PumpReachesQuit());
}

// Keys of the host's windows, as the hook sees them before the windows do.
class FrameChildHook : public FrameChild
{
protected:
    static constexpr int kCommandTaken = 40101;
    static constexpr int kCommandDisabled = 40102;

    void SetUp() override
    {
        FrameChild::SetUp();
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        m_toolbar = new wxToolBar(m_host, wxID_ANY);
        m_text = new wxTextCtrl(m_host, wxID_ANY);
        m_list = new wxListCtrl(m_host, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
        for (wxWindow* window : {static_cast<wxWindow*>(m_toolbar), static_cast<wxWindow*>(m_text),
                                 static_cast<wxWindow*>(m_list)})
            sizer->Add(window, 0, wxEXPAND);
        m_host->SetSizer(sizer);
        m_host->Layout();
        // Comes after the host's controls are laid out, and before the accelerators and handlers
        // are set on the attached child.
        ASSERT_NO_FATAL_FAILURE(Attach());
        // Ctrl+R runs a command of the frame, Ctrl+D one its state disables,
        // F1 the help command: each key at most once.
        wxAcceleratorEntry entries[3];
        entries[0].Set(wxACCEL_CTRL, 'R', GetWxCommandId(kCommandTaken));
        entries[1].Set(wxACCEL_CTRL, 'D', GetWxCommandId(kCommandDisabled));
        entries[2].Set(wxACCEL_NORMAL, WXK_F1, GetWxCommandId(qvVeskFrame::kCommandHelp));
        m_child->SetAcceleratorTable(wxAcceleratorTable(3, entries));
        // The help command gets no recording handler, so m_ran stays empty when F1 is pressed.
        for (const int command : {kCommandTaken, kCommandDisabled})
            m_child->Bind(
                wxEVT_MENU, [this, command](wxCommandEvent&) { m_ran.push_back(command); },
                GetWxCommandId(command));
        // Only the state is disabled; the command's handler stays bound, so m_ran would show it if
        // the hook ignored the state.
        m_child->Bind(
            wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) { event.Enable(false); },
            GetWxCommandId(kCommandDisabled));
    }

    // Presses the key in the window; true when the hook consumed it.
    bool Press(wxWindow* window, int key, bool control)
    {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = key;
        event.SetControlDown(control);
        event.SetEventObject(window);
        bool reached = false;
        // Bound last, so it runs before the window's other handlers; if it is not reached, the key
        // was taken earlier. Skip lets the window handle the key as usual.
        const auto seen = [&reached](wxKeyEvent& key)
        {
            reached = true;
            key.Skip();
        };
        window->Bind(wxEVT_KEY_DOWN, seen);
        window->GetEventHandler()->ProcessEvent(event);
        // Unbind recognises a function object by its address, so it needs the same variable that
        // Bind was given.
        window->Unbind(wxEVT_KEY_DOWN, seen);
        return !reached;
    }

    // The generic list control's window that takes its keys.
    wxWindow* ListKeyWindow() const
    {
        // The class is internal to wx and cannot be named in a cast, so it is found by its
        // run-time type name. The result is null where the list control has no such child.
        for (wxWindow* child : m_list->GetChildren())
            if (std::string(typeid(*child).name()).find("wxListMainWindow") != std::string::npos)
                return child;
        return nullptr;
    }

    wxToolBar* m_toolbar = nullptr;
    wxTextCtrl* m_text = nullptr;
    wxListCtrl* m_list = nullptr;
    // The commands run so far, in order; a test clears it between cases.
    std::vector<int> m_ran;
};

TEST_F(FrameChildHook, F1InAHostTextFieldOpensTheHelpOnce)
{
    qvguitest::ShippedTexts texts;
    qvguitest::BoxRecorder boxes;
    // No help there: its message shows each opening.
    qvtest::TempFolder empty;
    // The folder is a setting of the class, not of one frame, so the old one is kept and put back
    // at the end.
    const std::string previousFolder = qvVeskFrame::SetHelpFolder(empty.Path());
    EXPECT_TRUE(Press(m_text, WXK_F1, false));
    PumpPending();
    // Exactly one message for one key press: the hook must not open the help and then pass the key
    // on to open it again.
    EXPECT_EQ(std::vector<std::string>{GetResourceText(130, "ErrorMessages")}, boxes.Texts());
    EXPECT_TRUE(m_ran.empty());

    // In the GUI's own windows F1 opens it too, and the window still has its key.
    EXPECT_FALSE(Press(m_child->GetGraphicsView(), WXK_F1, false));
    PumpPending();
    EXPECT_EQ(2u, boxes.Texts().size());
    qvVeskFrame::SetHelpFolder(previousFolder);
}

TEST_F(FrameChildHook, TheFramesAcceleratorsTakeHostKeysExceptInListsAndSuchControls)
{
    // Each row gives the commands expected to run and whether the hook keeps the key. Ctrl+R in
    // the toolbar runs 40101 and does not reach it, whereas in the list it runs nothing and gets
    // through. Ctrl+D has an accelerator, but a disabled command must not swallow the key.
    const struct
    {
        const char* name;
        wxWindow* window;
        int key;
        std::vector<int> ran;
        bool consumed;
    } cases[] = {
        {"Toolbar", m_toolbar, 'R', {kCommandTaken}, true},
        {"TextField", m_text, 'R', {kCommandTaken}, true},
        {"ListView", m_list, 'R', {}, false},
        {"ListViewsKeyWindow", ListKeyWindow(), 'R', {}, false},
        {"DisabledCommand", m_toolbar, 'D', {}, false},
        {"NoAccelerator", m_toolbar, 'Q', {}, false},
        // The frame's own windows have its accelerators from wx itself.
        {"FramesOwnWindow", m_child->GetGraphicsView(), 'R', {}, false},
    };
    // Checked before the loop, since one row presses a key in this window.
    ASSERT_NE(nullptr, ListKeyWindow());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_ran.clear();
        const bool consumed = Press(c.window, c.key, true);
        // Pumped before m_ran is read, so a command that was queued is counted as well.
        PumpPending();
        EXPECT_EQ(c.ran, m_ran);
        EXPECT_EQ(c.consumed, consumed);
    }
}

TEST_F(FrameChild, FullScreenLeavesTheHostAndComesBackFitted)
{
    ASSERT_NO_FATAL_FAILURE(Attach());
    ASSERT_TRUE(RunWindowCommand(ToHandle(m_child), qvVeskFrame::kCommandFullScreen));
    EXPECT_TRUE(m_child->IsFullScreen());
    // The child lets go of its parent in full screen, which keeps it independent of the host
    // frame's changes.
    EXPECT_EQ(nullptr, m_child->GetParent());
    const wxSize screen = wxDisplay(0u).GetGeometry().GetSize();
    const auto covers = [&]
    { return m_child->GetClientSize().x >= screen.x && m_child->GetClientSize().y >= screen.y; };
    EXPECT_TRUE(qvshelltest::PumpUntil(covers));
    // The host's changes leave the full-screen frame alone.
    m_hostFrame->SetClientSize(520, 330);
    // Waits until the host really has its new size, so the check after it would see a child that
    // had wrongly followed.
    EXPECT_TRUE(
        qvshelltest::PumpUntil([&] { return m_host->GetClientSize() == wxSize(520, 330); }));
    EXPECT_TRUE(covers());

    // The same command switches back. The child then takes the size the host has now, 520 by 330,
    // and not the 600 by 400 it had before.
    ASSERT_TRUE(RunWindowCommand(ToHandle(m_child), qvVeskFrame::kCommandFullScreen));
    EXPECT_FALSE(m_child->IsFullScreen());
    EXPECT_EQ(m_hostFrame, m_child->GetParent());
    EXPECT_TRUE(qvshelltest::PumpUntil([&] { return FitsHost(); }));
    EXPECT_EQ(wxSize(520, 330), ChildArea().GetSize());
}

TEST_F(FrameChild, AClickIntoItBringsTheHostForward)
{
    qvtest::XDisplay display;
    ASSERT_TRUE(display.IsOpen());
    ASSERT_NO_FATAL_FAILURE(Attach());
    // Has no parent and is not known to the fixture, so the test destroys it at its end.
    auto* other =
        new wxFrame(nullptr, wxID_ANY, "frame child other", wxPoint(400, 80), wxSize(600, 400));
    other->Show();
    other->Raise();
    // Stacking positions, the lowest first; -1 for a window not mapped.
    const auto place = [&display](const std::string& title)
    {
        // Limited to this process, so windows of other programs do not count. The child is
        // recognised by elimination, which works as long as the test has no further titled window
        // open.
        const std::vector<qvtest::XWindowState> windows = display.FindWindowsOf(getpid());
        // The frame takes the document's title; it is the window with another.
        for (size_t i = 0; i < windows.size(); ++i)
            if (windows[i].title == title ||
                (title == "frame child gui" && windows[i].title != "frame child host" &&
                 windows[i].title != "frame child other"))
                return static_cast<int>(i);
        return -1;
    };
    // The starting order: the other frame lies above both. The two checks against 0 are needed
    // because an unmapped window has place -1 and would pass as lying below.
    ASSERT_TRUE(qvshelltest::PumpUntil(
        [&]
        {
            return place("frame child other") > place("frame child host") &&
                   place("frame child other") > place("frame child gui") &&
                   place("frame child host") >= 0 && place("frame child gui") >= 0;
        }));

    wxMouseEvent click(wxEVT_LEFT_DOWN);
    click.SetEventObject(m_child->GetGraphicsView());
    // The event is handed to the view directly, so the mouse pointer and the real stacking do not
    // decide who gets it.
    m_child->GetGraphicsView()->GetEventHandler()->ProcessEvent(click);
    // Both must rise, and in order: the host above the other frame and the child still above its
    // host, or the host would cover it.
    EXPECT_TRUE(qvshelltest::PumpUntil(
        [&]
        {
            return place("frame child host") > place("frame child other") &&
                   place("frame child gui") > place("frame child host");
        }))
        << place("frame child other") << " " << place("frame child host") << " "
        << place("frame child gui");
    other->Destroy();
}

} // namespace
} // namespace test_frame_child
