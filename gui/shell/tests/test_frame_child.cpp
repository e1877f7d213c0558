#include "gui/shell/qvVeskFrameChild.h"
#include "gui/shell/tests/qvShellTestSupport.h"
#include "platform/kit/qvKitLoop.h"
#include "platform/kit/qvKitMessageEvent.h"
#include "platform/kit/qvKitMessages.h"
#include "platform/kit/qvKitWindow.h"

#include <gtest/gtest.h>

#include <wx/statusbr.h>

#include <wx/frame.h>

#include <vector>

namespace test_frame_child
{
namespace
{

using namespace platform::kit;

// The client area in screen coordinates.
wxRect ScreenClientRect(const wxWindow* window)
{
    return wxRect(window->ClientToScreen(wxPoint(0, 0)), window->GetClientSize());
}

class FrameChild : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PumpPending();
        m_host = new wxFrame(nullptr, wxID_ANY, "host", wxPoint(100, 80), wxDefaultSize);
        m_host->SetClientSize(600, 400);
        m_host->Show();
        ASSERT_TRUE(qvshelltest::PumpUntil(
            [&]
            { return m_host->IsShownOnScreen() && m_host->GetClientSize() == wxSize(600, 400); }));
        m_child = new qvVeskFrameChild;
    }
    void TearDown() override
    {
        // The host takes the child with it when it goes.
        if (m_child != nullptr && m_child->GetHandle() == nullptr)
            delete m_child;
        else if (IsWindowAlive(ToHandle(m_child)))
            m_child->Destroy();
        if (IsWindowAlive(ToHandle(m_host)))
            m_host->Destroy();
        PumpPending();
    }

    // The frame's client area and its status bar cover the host's client area.
    wxRect ChildArea() const
    {
        wxRect child = ScreenClientRect(m_child);
        if (m_child->GetStatusBar() != nullptr)
            child.height += m_child->GetStatusBar()->GetSize().y;
        return child;
    }
    bool FitsHost() const { return ChildArea() == ScreenClientRect(m_host); }

    wxFrame* m_host = nullptr;
    qvVeskFrameChild* m_child = nullptr;
};

TEST_F(FrameChild, FitsTheHostsClientAreaAndFollowsIt)
{
    EXPECT_FALSE(m_child->AttachToHost(nullptr));
    ASSERT_TRUE(m_child->AttachToHost(ToHandle(m_host)));
    EXPECT_EQ(ToHandle(m_host), m_child->GetHostWindow());
    EXPECT_EQ(m_host, m_child->GetParent());
    EXPECT_TRUE(m_child->HasFlag(wxFRAME_FLOAT_ON_PARENT));
    EXPECT_FALSE(m_child->HasFlag(wxCAPTION));
    m_child->Show();
    ASSERT_TRUE(qvshelltest::PumpUntil([&] { return m_child->IsShownOnScreen(); }));
    m_child->FitToHost();
    EXPECT_TRUE(qvshelltest::PumpUntil([&] { return FitsHost(); }))
        << "child " << ScreenClientRect(m_child).x << "," << ScreenClientRect(m_child).y;
    EXPECT_EQ(wxSize(600, 400), ChildArea().GetSize());

    m_host->SetClientSize(500, 300);
    EXPECT_TRUE(qvshelltest::PumpUntil([&] { return ChildArea().GetSize() == wxSize(500, 300); }));
    EXPECT_TRUE(FitsHost());

    const wxPoint before = ScreenClientRect(m_child).GetTopLeft();
    m_host->Move(m_host->GetPosition() + wxPoint(60, 40));
    EXPECT_TRUE(qvshelltest::PumpUntil(
        [&] { return ScreenClientRect(m_child).GetTopLeft() == before + wxPoint(60, 40); }));
    EXPECT_TRUE(FitsHost());
}

TEST_F(FrameChild, ExitAsksTheHostOrRunsTheHandlerWithoutOne)
{
    ASSERT_TRUE(m_child->AttachToHost(ToHandle(m_host)));
    std::vector<unsigned> hostMessages;
    m_host->Bind(QV_EVT_KIT_MESSAGE,
                 [&](qvKitMessageEvent& event) { hostMessages.push_back(event.GetNumber()); });
    int hostless = 0;
    m_child->SetHostlessExitHandler([&hostless] { ++hostless; });

    m_child->Exit();
    PumpPending();
    EXPECT_EQ(std::vector<unsigned>{kMsgChildExit}, hostMessages);
    EXPECT_EQ(0, hostless);

    m_host->Destroy();
    m_child->Exit();
    EXPECT_EQ(1, hostless);
    EXPECT_EQ(1u, hostMessages.size());
}

TEST_F(FrameChild, ItsWindowGoingLeavesTheHostsLoopRunning)
{
    ASSERT_TRUE(m_child->AttachToHost(ToHandle(m_host)));
    m_child->Destroy();
    m_child = nullptr;
    EXPECT_FALSE(qvshelltest::PumpReachesQuit());
}

} // namespace
} // namespace test_frame_child
