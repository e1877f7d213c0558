/*
 * Drives the real GUI library through qvGuiHost and checks what a host can observe: the pointers
 * returned, the debug lines written, the boxes shown and the settings file left behind. The
 * fixture redirects debug output and message boxes into vectors, loads the library for each of its
 * tests, and afterwards frees the facade, unloads and restores both handlers. The last test needs
 * no library and uses a host of its own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/core/qvVeskanGui.h"
#include "platform/qvDebugOutput.h"
#include "platform/qvMessageBox.h"
#include "programs/guihost/qvGuiHost.h"
#include "testing/qvTempFolder.h"

namespace test_gui_host
{

// The library as a host sees it, with what it writes to the debugger and
// the boxes it shows.
class GuiHostTest : public ::testing::Test
{
protected:
    // Both handlers are in place before the library is loaded, so that nothing it writes or shows
    // from then on is missed. The earlier handlers are kept for TearDown.
    void SetUp() override
    {
        m_previousSink = platform::SetDebugSink([this](const std::string& line)
                                                { m_debugLines.push_back(line); });
        m_previousBox = platform::SetMessageBoxHandler(
            [this](const std::string&, const std::string& text, uint32_t)
            {
                m_boxes.push_back(text);
                // Answering at once keeps a box from waiting for a user; the tests look at its
                // text later.
                return platform::MessageBoxAnswerOk;
            });
        ASSERT_TRUE(m_host.Load(QV_GUI_PATH)) << m_host.GetLastError();
    }

    // The order matters: the facade is freed while the library's code is still loaded, and the
    // handlers go back last because freeing still writes a debug line. They capture this, so they
    // must not outlive the fixture.
    void TearDown() override
    {
        // GoogleTest runs TearDown even when the assertion in SetUp failed; the pointer is then
        // null, since a failed Load binds nothing.
        if (m_host.FreeVeskanGui != nullptr)
            m_host.FreeVeskanGui(nullptr);
        m_host.Unload();
        platform::SetMessageBoxHandler(m_previousBox);
        platform::SetDebugSink(m_previousSink);
    }

    // Compares whole lines, so the expected text must include its closing newline.
    int CountLines(const std::string& line) const
    {
        int count = 0;
        for (const std::string& written : m_debugLines)
            count += written == line ? 1 : 0;
        return count;
    }

    // Declared before the host, so it is constructed first and destroyed after it.
    qvtest::TempSettingsHome m_settings;
    qvGuiHost m_host;
    std::vector<std::string> m_debugLines;
    std::vector<std::string> m_boxes;
    platform::DebugSink m_previousSink;
    platform::MessageBoxHandler m_previousBox;
};

// The made-up address 0x1234 is no facade, yet the existing one is destroyed: the count of destroy
// lines goes to 1, stays there for a free without a facade, and reaches 2 after a second create
// and free.
TEST_F(GuiHostTest, OneFacadeUntilItIsFreedWhateverPointerIsGiven)
{
    qvVeskanGui* first = m_host.CreateVeskanGui();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(m_host.CreateVeskanGui(), first);
    EXPECT_EQ(first->GetViewHWND(), nullptr);
    EXPECT_EQ(first->GetCoreFacade(), nullptr);

    m_host.FreeVeskanGui(reinterpret_cast<qvVeskanGui*>(0x1234));
    EXPECT_EQ(CountLines("ZIDEZIVO: Destroy Application\n"), 1);
    // Without a facade, freeing does nothing.
    m_host.FreeVeskanGui(nullptr);
    EXPECT_EQ(CountLines("ZIDEZIVO: Destroy Application\n"), 1);

    ASSERT_NE(m_host.CreateVeskanGui(), nullptr);
    m_host.FreeVeskanGui(nullptr);
    EXPECT_EQ(CountLines("ZIDEZIVO: Destroy Application\n"), 2);
    EXPECT_TRUE(m_boxes.empty());
}

// The same missing file is passed twice: without a facade the call is silent, with one it shows a
// single box naming the file.
TEST_F(GuiHostTest, LayoutFilesWithAndWithoutAFacade)
{
    const std::string missing = m_settings.File("none.layout");
    m_host.LoadLayoutFromFile(missing.c_str());
    EXPECT_TRUE(m_boxes.empty());

    ASSERT_NE(m_host.CreateVeskanGui(), nullptr);
    m_host.LoadLayoutFromFile(missing.c_str());
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], "Error occured in program: \nFile " + missing + " does not exist.");
}

TEST_F(GuiHostTest, TheLibraryTracesItsResourcesAndFiltersNoMessage)
{
    qvVeskanGui* gui = m_host.CreateVeskanGui();
    ASSERT_NE(gui, nullptr);
    gui->InitializeResources(m_settings.File("absent_res.dll"));
    EXPECT_EQ(CountLines("ZIDEZIVO: InitializeResources\n"), 1);
    // A missing text file is reported once and the GUI goes on without texts.
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_NE(m_boxes[0].find("absent_res.dll"), std::string::npos);
    EXPECT_EQ(m_host.FilterDllMsg(nullptr), 0);
}

// Whichever creator runs first makes the facade, and both then return that pointer. One free ends
// it for both, so the second free adds no destroy line and the count stays at 1.
TEST_F(GuiHostTest, TheCustomerPairSharesTheOneFacade)
{
    qvVeskanGui* customer = m_host.CreateZeltVeskanGui();
    ASSERT_NE(customer, nullptr);
    EXPECT_EQ(m_host.CreateZeltVeskanGui(), customer);
    EXPECT_EQ(m_host.CreateVeskanGui(), customer);
    m_host.FreeZEltVeskanGui(nullptr);
    EXPECT_EQ(CountLines("ZIDEZIVO: Destroy Application\n"), 1);
    m_host.FreeZEltVeskanGui(nullptr);
    EXPECT_EQ(CountLines("ZIDEZIVO: Destroy Application\n"), 1);

    // A standard facade stays what it is for the customer's entry point.
    qvVeskanGui* standard = m_host.CreateVeskanGui();
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(m_host.CreateZeltVeskanGui(), standard);
}

// The settings file exists but no qvVeskan_res.dll lies beside it. Initialize is entered, as its
// trace line shows, but stops before the application is initialized; the facade pointer stays
// usable and reports neither core nor window.
TEST_F(GuiHostTest, WithoutItsTextsTheGuiIsNotCreated)
{
    const std::string settings = m_settings.File("gui_settings.ini");
    qvtest::WriteFileBytes(settings, "[startup]\n");
    qvVeskanGui* gui = m_host.CreateVeskanGui();
    ASSERT_NE(gui, nullptr);
    gui->Initialize(nullptr, settings);
    EXPECT_EQ(m_boxes, (std::vector<std::string>{
                           "Error occured in program: \nResource file not be found, program "
                           "execution will be aborted!"}));
    EXPECT_EQ(CountLines("ZIDEZIVO: Initialize\n"), 1);
    EXPECT_EQ(CountLines("ZIDEZIVO: Initialize Application\n"), 0);
    EXPECT_EQ(gui->GetCoreFacade(), nullptr);
    EXPECT_EQ(gui->GetViewHWND(), nullptr);
}

TEST_F(GuiHostTest, ASettingsFileWithItsTextsBesideItCreatesTheGui)
{
    const std::string settings = m_settings.File("gui_settings.ini");
    qvtest::WriteFileBytes(settings, "[startup]\ndisablemenuloadnc=1\n");
    qvtest::WriteFileBytes(m_settings.File("qvVeskan_res.dll"),
                           qvtest::ReadFileBytes(QV_GUI_TEXTS_FILE));
    qvVeskanGui* gui = m_host.CreateVeskanGui();
    ASSERT_NE(gui, nullptr);
    gui->Initialize(nullptr, settings);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_NE(gui->GetCoreFacade(), nullptr);
    EXPECT_NE(gui->GetViewHWND(), nullptr);
    EXPECT_EQ(CountLines("ZIDEZIVO: Initialize Application\n"), 1);
    EXPECT_EQ(CountLines("ZIDEZIVO: qvVeskGuiFacade::Initialize\n"), 1);
    // Freed here rather than left to TearDown, because the checks below read the file after the
    // GUI has closed. TearDown's second free then finds no facade and does nothing.
    m_host.FreeVeskanGui(gui);
    // The layout flags read from the file are written back, with the others.
    const std::string text = qvtest::ReadFileBytes(settings);
    EXPECT_NE(text.find("disablemenuloadnc=1"), std::string::npos);
    EXPECT_NE(text.find("disablemenumachine=0"), std::string::npos);
    EXPECT_NE(text.find("saveuistate=1"), std::string::npos);
}

TEST(GuiHostLoad, ALibraryWithoutTheExportsIsRefused)
{
    qvGuiHost host;
    EXPECT_FALSE(host.Load("/nonexistent/libqvVeskDefGui.so"));
    EXPECT_FALSE(host.GetLastError().empty());
    // A failed library load returns before any export is bound, so the pointers are still null.
    EXPECT_EQ(host.CreateVeskanGui, nullptr);
}

} // namespace test_gui_host
