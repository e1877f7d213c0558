#include "gui/shell/qvVeskFrame.h"
#include "gui/shell/tests/qvShellTestSupport.h"
#include "platform/kit/qvKitLoop.h"
#include "platform/qvSettingsStore.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test_workspace
{
namespace
{

using platform::SettingsKey;

const char* const kKeyPath = "Quorvin\\qvVeskDefGUI.dll\\Veskan BCGCB v64\\qvVeskDefGUI.dll";

class Workspace : public ::testing::Test
{
protected:
    void SetUp() override { platform::kit::PumpPending(); }
    void TearDown() override
    {
        for (qvVeskFrame* frame : m_frames)
            frame->Destroy();
        platform::kit::PumpPending();
    }

    qvVeskFrame* MakeFrame()
    {
        auto* frame = new qvVeskFrame;
        EXPECT_TRUE(frame->Create());
        m_frames.push_back(frame);
        return frame;
    }

    qvtest::TempFolder m_settings;
    qvshelltest::ScopedEnvironment m_home{"QV_SETTINGS_HOME", m_settings.Path().c_str()};
    std::vector<qvVeskFrame*> m_frames;
};

TEST_F(Workspace, SavedArrangementComesBackInAnotherFrame)
{
    qvVeskFrame* saved = MakeFrame();
    saved->ShowPane(qvVeskFrame::kPaneMachineBar, false);
    saved->ShowPane(qvVeskFrame::kToolbarFocus, false);
    saved->GetDockManager().GetPane(qvVeskFrame::kToolbarView).Row(1).Position(0);
    saved->RecalcLayout();
    ASSERT_TRUE(saved->SaveWorkspace(kKeyPath));

    // One value for the arrangement, one per toolbar and one per tabbed bar.
    SettingsKey key;
    ASSERT_EQ(platform::kSettingsSuccess, key.Create(kKeyPath));
    std::vector<std::string> values;
    ASSERT_EQ(platform::kSettingsSuccess, key.ListValues(values));
    std::vector<std::string> expected = {qvVeskFrame::kPerspectiveValue};
    for (const std::string& name : saved->GetToolbarNames())
        expected.push_back(qvVeskFrame::GetToolbarValueName(name));
    expected.push_back(qvVeskFrame::GetTabbedBarName(qvVeskFrame::kPaneMoveList));
    expected.push_back(qvVeskFrame::GetTabbedBarName(qvVeskFrame::kPaneReport));
    EXPECT_EQ(expected, values);

    qvVeskFrame* loaded = MakeFrame();
    EXPECT_TRUE(loaded->IsPaneShown(qvVeskFrame::kPaneMachineBar));
    ASSERT_TRUE(loaded->LoadWorkspace(kKeyPath));
    EXPECT_FALSE(loaded->IsPaneShown(qvVeskFrame::kPaneMachineBar));
    EXPECT_FALSE(loaded->IsPaneShown(qvVeskFrame::kToolbarFocus));
    EXPECT_TRUE(loaded->IsPaneShown(qvVeskFrame::kToolbarSettings));
    EXPECT_EQ(1, loaded->GetDockManager().GetPane(qvVeskFrame::kToolbarView).dock_row);
    EXPECT_EQ(saved->GetDockManager().SavePerspective(),
              loaded->GetDockManager().SavePerspective());
}

TEST_F(Workspace, NothingStoredLoadsNothingAndCreatesNoKey)
{
    qvVeskFrame* frame = MakeFrame();
    const wxString before = frame->GetDockManager().SavePerspective();
    EXPECT_FALSE(frame->LoadWorkspace(kKeyPath));
    EXPECT_FALSE(SettingsKey::Exists(kKeyPath));

    // A key without the arrangement is nothing stored either.
    SettingsKey key;
    ASSERT_EQ(platform::kSettingsSuccess, key.Create(kKeyPath));
    EXPECT_FALSE(frame->LoadWorkspace(kKeyPath));
    // A damaged arrangement is refused.
    const std::string bad = "not a perspective";
    ASSERT_EQ(platform::kSettingsSuccess,
              key.SetValue(qvVeskFrame::kPerspectiveValue, platform::kSettingsTypeString,
                           bad.data(), static_cast<uint32_t>(bad.size())));
    EXPECT_FALSE(frame->LoadWorkspace(kKeyPath));
    EXPECT_EQ(before, frame->GetDockManager().SavePerspective());
}

} // namespace
} // namespace test_workspace
