#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/post/qvResourceDll.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/tests/qvGuiTestSupport.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "platform/kit/qvKitLoop.h"
#include "platform/qvFiles.h"
#include "platform/qvSharedLibrary.h"
#include "testing/qvRunProgram.h"
#include "testing/qvTempFolder.h"
#include "testing/qvXWindows.h"

namespace test_presentation
{

const std::string kData = QV_QVSIM_DATA_DIR;
const char* const kCaption = "Pocket demo";
const char* const kProgram = "qvveskanpresentation";
const char* const kGuiLibrary = "libqvVeskDefGui.so";
// GTK, GL and the GUI start in a fresh process under a loaded machine.
const double kTimeout = 120.0;

// The presentation the GUI writes of a machine and a CL file, made once for
// all tests of the suite.
class PresentationFolder : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_folder = new qvtest::TempFolder;
        qvtest::TempSettingsHome home;
        qvguitest::BoxRecorder boxes;
        qvVeskanFacade::ResetTestHooks();
        {
            qvVeskGuiController controller;
            qvguitest::CreateTestGui(controller, home.File("gui_settings.ini"));
            controller.GetCoreFacade()->LoadMachineDefinition(kData + "/mill3x_small.xml", nullptr);
            controller.LoadToolPath(kData + "/pocket3x.cl");
            controller.CreatePresentation(Folder(), false, kCaption);
            controller.ShutDown();
        }
        GetGuiResourceDll().Unload();
        qvVeskanFacade::ResetTestHooks();
        platform::kit::PumpPending();
        s_boxes = boxes.Texts();
    }

    static void TearDownTestSuite()
    {
        delete s_folder;
        s_folder = nullptr;
    }

    static std::string Folder() { return s_folder->File("show"); }
    static std::string File(const std::string& name) { return Folder() + "/" + name; }

    // The program of a folder started with its own settings and the variables given.
    static std::unique_ptr<qvtest::ChildProgram> Start(const std::string& program,
                                                       const qvtest::TempFolder& settings,
                                                       std::vector<std::string> variables = {})
    {
        variables.push_back("QV_SETTINGS_HOME=" + settings.Path());
        return std::unique_ptr<qvtest::ChildProgram>(
            new qvtest::ChildProgram({program, "ignored", "arguments"}, variables));
    }

    static qvtest::TempFolder* s_folder;
    static std::vector<std::string> s_boxes;
};

qvtest::TempFolder* PresentationFolder::s_folder = nullptr;
std::vector<std::string> PresentationFolder::s_boxes;

// The libraries a running process has mapped, from the system's view of it.
std::set<std::string> MappedLibraries(long process)
{
    std::set<std::string> libraries;
    std::ifstream maps("/proc/" + std::to_string(process) + "/maps");
    std::string line;
    while (std::getline(maps, line))
    {
        const size_t slash = line.find('/');
        if (slash != std::string::npos && line.find(".so", slash) != std::string::npos)
            libraries.insert(line.substr(slash));
    }
    return libraries;
}

TEST_F(PresentationFolder, HoldsTheProgramItsLibrariesAndItsFiles)
{
    EXPECT_TRUE(s_boxes.empty());
    const std::set<std::string> files = qvtest::ListFolder(Folder());
    for (const char* name :
         {kProgram, "qvveskanpresentation.bin", kGuiLibrary, "libqvVeskApp.so", "qvVeskan_res.dll",
          "gui_settings.ini", "default.layout", "simulation.bin", "machine/mill3x_small.xml"})
        EXPECT_EQ(files.count(name), 1u) << name;
    // The program is the one the library carries, byte for byte.
    const qvVeskGuiResource stub = FindGuiResource(kExeStubResourceType, kExeStubResourceId);
    ASSERT_NE(stub.data, nullptr);
    EXPECT_EQ(qvtest::ReadFileBytes(File(kProgram)),
              std::string(reinterpret_cast<const char*>(stub.data), stub.size));
    EXPECT_EQ(FindGuiResource(kExeStubResourceType, kExeStubResourceId + 1).data, nullptr);
    EXPECT_EQ(FindGuiResource("LAYOUT", kExeStubResourceId).size, 0u);
}

// The program ends by itself once its GUI closed after the loop's first idle.
TEST_F(PresentationFolder, RunsAndEndsWhenItsFrameCloses)
{
    qvtest::TempFolder settings;
    std::unique_ptr<qvtest::ChildProgram> child =
        Start(File(kProgram), settings, {"QV_GUI_CLOSE_AFTER_IDLE=1"});
    ASSERT_TRUE(child->IsStarted());
    EXPECT_EQ(child->Wait(kTimeout), 0) << child->GetErrors();
    EXPECT_EQ(child->GetErrors().find("Error occured"), std::string::npos) << child->GetErrors();
    // Closing saved the presentation's window layout under its own settings.
    EXPECT_FALSE(qvtest::ListFolder(settings.Path()).empty());
}

// Under the user's eyes: the frame fills the work area, carries the core's
// caption, runs on the folder's own libraries and closes from the display.
TEST_F(PresentationFolder, ShowsItsFrameOverTheWorkAreaAndClosesFromTheDisplay)
{
    qvtest::XDisplay display;
    ASSERT_TRUE(display.IsOpen());
    if (display.HasWindowManager())
        GTEST_SKIP() << "a window manager places and frames the windows of this display";
    qvtest::TempFolder settings;
    std::unique_ptr<qvtest::ChildProgram> child = Start(File(kProgram), settings);
    ASSERT_TRUE(child->IsStarted());
    // Other tests may show windows of the same caption on the same display.
    const long process = child->GetId();
    qvtest::XWindowState frame;
    ASSERT_TRUE(display.WaitForWindow(kCaption, kTimeout, frame, process)) << child->GetErrors();

    int x = 0, y = 0, width = 0, height = 0;
    display.GetWorkArea(x, y, width, height);
    // The frame settles on its size once the GUI's loop runs.
    for (int i = 0; i < 100 && (frame.width != width || frame.height != height); ++i)
    {
        child->Wait(0.05);
        display.WaitForWindow(kCaption, 1.0, frame, process);
    }
    EXPECT_EQ(frame.x, 0);
    EXPECT_EQ(frame.y, 0);
    EXPECT_EQ(frame.width, width);
    EXPECT_EQ(frame.height, height);

    const std::set<std::string> libraries = MappedLibraries(child->GetId());
    EXPECT_EQ(libraries.count(File(kGuiLibrary)), 1u);
    for (const std::string& library : libraries)
    {
        if (!platform::IsSystemLibrary(library))
        {
            EXPECT_EQ(library.rfind(Folder() + "/", 0), 0u) << library << " is not the folder's";
        }
    }

    ASSERT_TRUE(display.RequestClose(frame.id));
    EXPECT_EQ(child->Wait(kTimeout), 0) << child->GetErrors();
    EXPECT_TRUE(display.FindWindows(kCaption, process).empty());
}

// A presentation whose machine cannot be read reports it and ends instead of
// waiting for a frame that is never shown.
TEST_F(PresentationFolder, ADamagedPresentationReportsItAndEnds)
{
    qvtest::TempFolder copy;
    for (const std::string& name : qvtest::ListFolder(Folder()))
    {
        if (platform::IsExistingDirectory(File(name)))
            ASSERT_TRUE(platform::CreateFolder(copy.File(name)));
        else
            ASSERT_TRUE(platform::CopyFile(File(name), copy.File(name), false));
    }
    qvtest::WriteFileBytes(copy.File("machine/mill3x_small.xml"), "<machine_data");
    qvtest::TempFolder settings;
    std::unique_ptr<qvtest::ChildProgram> child = Start(copy.File(kProgram), settings);
    EXPECT_EQ(child->Wait(kTimeout), 0);
    EXPECT_NE(child->GetErrors().find("Error occured in program: "), std::string::npos)
        << child->GetErrors();
}

// Without the GUI library beside it the program names it and the system's
// text, and ends.
TEST_F(PresentationFolder, WithoutItsGuiLibraryTheProgramSaysSoAndEnds)
{
    qvtest::TempFolder copy;
    const std::string program = copy.File("demo.exe");
    ASSERT_TRUE(platform::CopyFile(File(kProgram), program, false));
    ASSERT_TRUE(platform::CopyFile(File("qvveskanpresentation.bin"), copy.File("demo.bin"), false));
    platform::qvSharedLibrary probe;
    ASSERT_FALSE(probe.Load(copy.File(kGuiLibrary)));

    qvtest::TempFolder settings;
    std::unique_ptr<qvtest::ChildProgram> child = Start(program, settings);
    EXPECT_EQ(child->Wait(kTimeout), 1);
    EXPECT_EQ(child->GetErrors(), std::string(kProgram) + "\n" +
                                      "qvVeskDefGUI.dll could not be loaded. \n" +
                                      probe.GetLastError() + "\n");
}

} // namespace test_presentation
