#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/qvSettingsStore.h"
#include "testing/qvRunProgram.h"
#include "testing/qvTempFolder.h"
#include "testing/qvXWindows.h"

namespace test_gui_end_to_end
{

const std::string kGuiRoot = "SOFTWARE\\Quorvin\\qvVeskDefGUI.dll\\qvVeskDefGUI.dll\\";
// The core's colour of the tool path, (0, 0.45, 1) in bytes.
const int kPathRed = 0;
const int kPathGreen = 115;
const int kPathBlue = 255;

std::vector<std::string> Values(const std::string& path)
{
    std::vector<std::string> names;
    platform::SettingsKey key;
    if (platform::SettingsKey::Exists(path) && key.Create(path) == platform::kSettingsSuccess)
        key.ListValues(names);
    return names;
}

// A host starts the GUI from a settings file that loads a machine and a CL
// file and starts them; the GUI plays to the last move on the core's own
// clock, shows the tool path and closes (a test hook), leaving its settings,
// its layout and its bindings behind.
TEST(GuiEndToEnd, AHostStartsLoadsPlaysToTheEndAndCloses)
{
    qvtest::TempSettingsHome home;
    qvtest::XDisplay display;
    ASSERT_TRUE(display.IsOpen()) << "no display";
    const std::string settings = home.File("gui_settings.ini");
    qvtest::WriteFileBytes(home.File("qvVeskan_res.dll"), qvtest::ReadFileBytes(QV_GUI_TEXTS_FILE));
    // In tool-path mode, which shows the path: with the build's verifier
    // found the GUI would start in material mode.
    qvtest::WriteFileBytes(settings, std::string("[startup]\n") + "autoload=1\n" + "autostart=1\n" +
                                         "simmode=toolpath\n" + "machinefile=" + QV_QVSIM_DATA_DIR +
                                         "/mill3x_small.xml\n" + "ncfile=" + QV_QVSIM_DATA_DIR +
                                         "/pocket3x.cl\n");
    qvtest::ChildProgram host({QV_SIMGUI_PATH, "--settings", settings},
                              {"QV_GUI_CLOSE_AFTER_LAST_STEP=1", "QV_MESSAGEBOX=stderr"});
    ASSERT_TRUE(host.IsStarted());
    // While it plays, its windows show the tool path in its colour. Other
    // tests may show windows on the same display at the same time, so ours
    // is raised and read once the core's clock has drawn it again.
    long most = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (host.IsRunning() && std::chrono::steady_clock::now() < deadline)
    {
        for (const qvtest::XWindowState& window : display.FindWindowsOf(host.GetId()))
        {
            display.Raise(window.id);
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            most = std::max(
                most, display.CountWindowPixels(window.id, kPathRed, kPathGreen, kPathBlue, 12));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(0, host.Wait(30)) << host.GetErrors();
    // No box was shown (they go to standard error here).
    EXPECT_EQ(std::string::npos, host.GetErrors().find("Error occured")) << host.GetErrors();
    EXPECT_GT(most, 50) << "tool-path pixels seen: " << most;

    // Closing wrote the settings, the layout of the profile and all bindings.
    const std::string text = qvtest::ReadFileBytes(settings);
    EXPECT_NE(text.find("autoload=1"), std::string::npos);
    EXPECT_NE(text.find("simspeed="), std::string::npos);
    EXPECT_NE(text.find("showToolpath="), std::string::npos);
    EXPECT_TRUE(platform::SettingsKey::Exists(kGuiRoot + "Veskan BCGCB v64\\simulation") ||
                platform::SettingsKey::Exists(kGuiRoot + "Veskan BCGCB v64\\verification"));
    EXPECT_FALSE(Values(kGuiRoot + "Veskan BCGCB v64\\simulation").empty() &&
                 Values(kGuiRoot + "Veskan BCGCB v64\\verification").empty());
    EXPECT_EQ(58u, Values(kGuiRoot + "ActionBindings").size());
}

} // namespace test_gui_end_to_end
