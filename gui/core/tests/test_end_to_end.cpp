#include <gtest/gtest.h>

#include <GL/gl.h>

#include <string>
#include <vector>

#include "foundation/post/qvResourceDll.h"
#include "gui/analysis/qvVeskReport.h"
#include "gui/analysis/qvVeskViewReport.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/tests/qvGuiTestSupport.h"
#include "gui/shell/qvVeskBarMoveSlider.h"
#include "gui/shell/qvVeskFrame.h"
#include "gui/shell/qvVeskSliderMove.h"
#include "gui/shell/qvVeskViewGraphics.h"
#include "gui/shell/tests/qvShellTestSupport.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/qvVeskanViewService.h"
#include "platform/kit/qvKitLoop.h"
#include "testing/qvTempFolder.h"

namespace test_end_to_end
{

const std::string kData = QV_QVSIM_DATA_DIR;

// The whole road under a display: a machine and a CL file are loaded, the
// simulation plays on the core's clock, reports the move beyond the X limit
// and stops at the block asked for.
TEST(EndToEnd, AMachineAndACLFileLoadPlayReportAndStopAtABlock)
{
    qvtest::TempSettingsHome home;
    qvguitest::BoxRecorder boxes;
    ASSERT_TRUE(platform::kit::AcquireWx());
    qvVeskanFacade::ResetTestHooks();
    {
        qvVeskGuiController controller;
        qvguitest::CreateTestGui(controller, home.File("gui_settings.ini"));
        qvVeskanFacade* core = controller.GetCoreFacade();
        ASSERT_NE(core, nullptr);
        // The ticks given below play by moves, whatever the clock.
        core->SetSimulationMetrics(1);
        core->LoadMachineDefinition(kData + "/mill3x_small.xml", nullptr);

        // The third move goes to X 520, beyond the machine's 500.
        std::string cl = qvtest::ReadFileBytes(kData + "/pocket3x.cl");
        const std::string far = "X245.000 Y162.000 Z-234.000 F600 BLK3";
        ASSERT_NE(cl.find(far), std::string::npos);
        cl.replace(cl.find(far), far.size(), "X520.000 Y162.000 Z-234.000 F600 BLK3");
        qvtest::WriteFileBytes(home.File("part.cl"), cl);
        controller.LoadToolPath(home.File("part.cl"));
        ASSERT_TRUE(controller.IsToolPathInitialized());
        ASSERT_FALSE(controller.IsMoveListEmpty());

        qvVeskGuiControllerParams& params = controller.GetParams();
        params.SetStopAtBlockId(true);
        params.SetStopMode(1);
        params.SetStopOperationNumber(1);
        params.SetBlockId(6);
        controller.RunSimulation();
        core->Advance(2000);

        // Stopped where the block is, not rewound.
        EXPECT_EQ(core->GetSimulationStatus().GetState(), 0);
        double completion = 0.0;
        EXPECT_EQ(core->GetCurrentMove(completion).GetNciNr(), 6u);
        EXPECT_FALSE(controller.GetPlayStatus());

        qvVeskFrame* frame = controller.GetFrame();
        EXPECT_EQ(
            frame->GetBarMoveSlider()->GetSlider()->GetEventLines().GetLine(0)->intervals.size(),
            1u);
        size_t outOfRange = 0;
        for (const qvVeskReportRow* row : frame->GetViewReport()->GetReport()->GetGrid().GetRows())
        {
            if (row->type >= 3 && row->type <= 5)
            {
                ++outOfRange;
                EXPECT_NE(row->message.find(" X"), std::string::npos) << row->message;
            }
        }
        EXPECT_EQ(outOfRange, 1u);
        controller.ShutDown();
    }
    GetGuiResourceDll().Unload();
    qvVeskanFacade::ResetTestHooks();
    platform::kit::PumpPending();
    platform::kit::ReleaseWx();
}

// The graphics view's paint has the core draw its scene into it: after a
// machine and a CL file are loaded, the window shows more than the core's
// background, whose colour stays in the corners.
TEST(EndToEnd, TheGraphicsViewPaintsTheCoresScene)
{
    qvtest::TempSettingsHome home;
    qvguitest::BoxRecorder boxes;
    ASSERT_TRUE(platform::kit::AcquireWx());
    qvVeskanFacade::ResetTestHooks();
    {
        qvVeskGuiController controller;
        qvguitest::CreateTestGui(controller, home.File("gui_settings.ini"));
        qvVeskanFacade* core = controller.GetCoreFacade();
        ASSERT_NE(core, nullptr);
        qvVeskFrame* frame = controller.GetFrame();
        frame->Show();
        qvVeskViewGraphics* view = frame->GetGraphicsView();
        ASSERT_TRUE(qvshelltest::PumpUntil([&] { return view->IsShownOnScreen(); }));
        core->LoadMachineDefinition(kData + "/mill3x_small.xml", nullptr);
        controller.LoadToolPath(kData + "/pocket3x.cl");
        ASSERT_TRUE(controller.IsToolPathInitialized());
        qvVeskanViewService* scene = static_cast<qvVeskanViewService*>(core->GetViewService());
        scene->SetBgGradientEnabled(false);
        scene->SetBGColor(mmedia::qvColor(0.2f, 0.4f, 0.6f));
        platform::kit::PumpPending();

        const int renders = scene->GetRenderCount();
        view->Refresh();
        view->Update();
        ASSERT_TRUE(qvshelltest::PumpUntil([&] { return scene->GetRenderCount() > renders; }));
        // The core left the view's context current with the frame it drew.
        const wxSize size = view->GetClientSize();
        std::vector<unsigned char> pixels(static_cast<size_t>(size.x) * size.y * 4);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        const auto isBackground = [&](size_t i)
        { return pixels[i] == 51 && pixels[i + 1] == 102 && pixels[i + 2] == 153; };
        EXPECT_TRUE(isBackground(0));
        EXPECT_TRUE(isBackground(pixels.size() - 4));
        size_t drawn = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
            if (!isBackground(i))
                ++drawn;
        EXPECT_GT(drawn, 100u);
        controller.ShutDown();
    }
    GetGuiResourceDll().Unload();
    qvVeskanFacade::ResetTestHooks();
    platform::kit::PumpPending();
    platform::kit::ReleaseWx();
}

// Lets the core's clock run for one test of a program that replaces it.
class OwnClock
{
public:
    OwnClock() { qvVeskanFacade::ReplaceClockForTests(false); }
    ~OwnClock() { qvVeskanFacade::ReplaceClockForTests(true); }
    OwnClock(const OwnClock&) = delete;
    OwnClock& operator=(const OwnClock&) = delete;
};

// Run plays a CL file to its last move on the core's own clock while the
// window loop runs; the test gives no tick.
TEST(EndToEnd, RunPlaysACLFileToItsLastMoveOnTheCoresClock)
{
    qvtest::TempSettingsHome home;
    qvguitest::BoxRecorder boxes;
    ASSERT_TRUE(platform::kit::AcquireWx());
    qvVeskanFacade::ResetTestHooks();
    {
        OwnClock clock;
        qvVeskGuiController controller;
        qvguitest::CreateTestGui(controller, home.File("gui_settings.ini"));
        qvVeskanFacade* core = controller.GetCoreFacade();
        ASSERT_NE(core, nullptr);
        core->LoadMachineDefinition(kData + "/mill3x_small.xml", nullptr);
        controller.LoadToolPath(kData + "/pocket3x.cl");
        ASSERT_TRUE(controller.IsToolPathInitialized());
        unsigned lastNci = 0;
        size_t moves = 0;
        for (auto op = core->GetOperationsBegin(); op != core->GetOperationsEnd(); ++op)
            for (auto move = op.GetMovesBegin(); move != op.GetMovesEnd(); ++move, ++moves)
                lastNci = move.GetNciNr();
        ASSERT_GT(moves, 5u);

        // The fastest level: several moves a tick.
        controller.SetSimulationSpeed(23);
        controller.RunSimulation();
        ASSERT_EQ(core->GetSimulationStatus().GetState(), qvVeskanSimulationStatus::Running);
        double completion = 1.0;
        const unsigned firstNci = core->GetCurrentMove(completion).GetNciNr();
        // Nothing played before the loop ran.
        EXPECT_EQ(completion, 0.0);
        ASSERT_TRUE(qvshelltest::PumpUntil(
            [core]
            { return core->GetSimulationStatus().GetState() == qvVeskanSimulationStatus::Stopped; },
            20000));
        EXPECT_NE(firstNci, lastNci);
        EXPECT_EQ(core->GetCurrentMove(completion).GetNciNr(), lastNci);
        EXPECT_DOUBLE_EQ(completion, 1.0);
        EXPECT_FALSE(controller.GetPlayStatus());
        EXPECT_TRUE(boxes.Texts().empty());
        controller.ShutDown();
    }
    GetGuiResourceDll().Unload();
    qvVeskanFacade::ResetTestHooks();
    platform::kit::PumpPending();
    platform::kit::ReleaseWx();
}

} // namespace test_end_to_end
