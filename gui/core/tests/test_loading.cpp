/*
 * Tests of how the GUI controller loads tool paths and of how its Execute deals with a process
 * that throws. The fixture builds a new GUI with a small machine in a temporary home folder, and
 * the tests write or copy their input files there. Control then goes through the controller, and
 * results are read back from three places: the recorded message boxes, the core's move list and
 * status, and, in the last test, the report rows and the painted move slider. wx must be acquired
 * before the GUI is created and released after it has shut down.
 */
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/misc/qvException.h"
#include "foundation/post/qvResourceDll.h"
#include "gui/analysis/qvVeskReport.h"
#include "gui/analysis/qvVeskReportGrid.h"
#include "gui/analysis/qvVeskViewReport.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiLayoutParams.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/qvVeskGuiStartUpParams.h"
#include "gui/core/tests/qvGuiTestSupport.h"
#include "gui/shell/qvVeskBarMoveSlider.h"
#include "gui/shell/qvVeskFrame.h"
#include "gui/shell/qvVeskSliderEventLines.h"
#include "gui/shell/qvVeskSliderMove.h"
#include "gui/shell/qvVeskSliderScale.h"
#include "gui/shell/tests/qvShellTestSupport.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/qvVeskanStartUpParams.h"
#include "outside/veskan/model/qvIProgressHandler.h"
#include "platform/kit/qvKitDialogs.h"
#include "platform/kit/qvKitLoop.h"
#include "testing/qvTempFolder.h"
#include <wx/image.h>

namespace test_loading
{

using qvguitest::BoxRecorder;

const std::string kData = QV_QVSIM_DATA_DIR;

// A handler that records its End and its deletion.
class RecordingHandler : public qvIProgressHandler
{
public:
    explicit RecordingHandler(std::vector<std::string>& log) : m_log(log) {}
    ~RecordingHandler() override { m_log.push_back("deleted"); }
    bool IsCanceled() override { return false; }
    void SetRange(unsigned) override {}
    uint32_t SetPosition(unsigned) override { return 0; }
    uint32_t Step(int) override { return 0; }
    void SetStepText(const char*) override {}
    // Captions share the log with "end" and "deleted", so a caption set during Execute would break
    // the exact comparison with a lone "end".
    void SetCaption(const char* caption) override { m_log.push_back(caption); }
    void Begin() override {}
    void End() override { m_log.push_back("end"); }
    void SetOptions(int) override {}

    // A reference, because the destructor still writes to it: the log must be declared before the
    // handler and outlive it.
    std::vector<std::string>& m_log;
};

// Throws what it is given, or runs a step.
class Process : public qvIProgressProcess
{
public:
    explicit Process(std::function<void()> body) : m_body(std::move(body)) {}
    // An exception from the body leaves through here unhandled, so Execute itself has to catch it.
    // The 0 is reached only when the body returns.
    int Run(qvIProgressHandler*) override
    {
        m_body();
        return 0;
    }
    std::function<void()> m_body;
};

class Loading : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(platform::kit::AcquireWx());
        qvVeskanFacade::ResetTestHooks();
        qvguitest::CreateTestGui(m_controller, m_home.File("gui.ini"));
        m_core = m_controller.GetCoreFacade();
        ASSERT_NE(m_core, nullptr);
        // This machine supplies the travel limits; the last test relies on its lower Z limit of
        // -400.
        m_core->LoadMachineDefinition(kData + "/mill3x_small.xml", nullptr);
    }

    void TearDown() override
    {
        m_controller.ShutDown();
        // The GUI's texts outlive the GUI; later tests expect none.
        GetGuiResourceDll().Unload();
        qvVeskanFacade::ResetTestHooks();
        // Pending events are worked off after the shutdown, while wx is still held.
        platform::kit::PumpPending();
        platform::kit::ReleaseWx();
    }

    // Copies a file into the temporary home and returns its new path. Only the first occurrence of
    // "from" is replaced. If "from" does not occur, find gives npos and replace throws
    // std::out_of_range, so the test fails instead of running on unedited data.
    std::string Copy(const std::string& source, const std::string& name,
                     const std::string& from = "", const std::string& to = "")
    {
        std::string text = qvtest::ReadFileBytes(source);
        if (!from.empty())
            text.replace(text.find(from), from.size(), to);
        const std::string path = m_home.File(name);
        qvtest::WriteFileBytes(path, text);
        return path;
    }

    // Members are destroyed in reverse order, so the controller goes before the recorder and the
    // folder declared ahead of it. m_core is borrowed from the controller and not deleted here.
    qvtest::TempSettingsHome m_home;
    BoxRecorder m_boxes;
    qvVeskGuiController m_controller;
    qvVeskanFacade* m_core = nullptr;
};

TEST_F(Loading, ExecuteReportsEachKindOfFailureAndAlwaysEnds)
{
    const struct
    {
        const char* name;
        std::function<void()> body;
        // The whole expected text. A qvException shows its own message alone; a standard exception
        // gets a heading, a resource text and its what(), as in " - odd"; a thrown int has no
        // message, so nothing follows the resource text. The what() of bad_alloc is worded by the
        // standard library.
        std::string box;
    } rows[] = {
        {"qvException", [] { throw misc::qvException(7, "broken file", nullptr); }, "broken file"},
        {"bad_alloc", [] { throw std::bad_alloc(); },
         "Error occured in program: \n" + GetResourceText(131, "ErrorMessages") +
             " - std::bad_alloc"},
        {"runtime_error", [] { throw std::runtime_error("odd"); },
         "Error occured in program: \n" + GetResourceText(132, "ErrorMessages") + " - odd"},
        {"int", [] { throw 3; },
         "Error occured in program: \n" + GetResourceText(16, "ErrorMessages")},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::vector<std::string> log;
        // A new recorder for each row keeps the expected count at one instead of a running total.
        BoxRecorder boxes;
        RecordingHandler handler(log);
        Process process(row.body);
        // 0 is expected although Run never reached its return, so the result does not tell a
        // caller that the process failed.
        EXPECT_EQ(m_controller.Execute(&process, &handler), 0);
        ASSERT_EQ(boxes.Texts().size(), 1u);
        EXPECT_EQ(boxes.Texts()[0], row.box);
        // The caller's handler ends and is kept.
        EXPECT_EQ(log, std::vector<std::string>{"end"});
        EXPECT_TRUE(m_controller.AreMessageBoxesEnabled());
    }
}

TEST_F(Loading, ExecutePausesARunningSimulationAndHoldsTheBoxesBack)
{
    Copy(kData + "/pocket3x.cl", "part.cl");
    m_controller.LoadToolPath(m_home.File("part.cl"));
    ASSERT_FALSE(m_core->IsMoveListEmpty());
    m_controller.RunSimulation();
    // Both flags start at the opposite of what is expected, so a body that never runs fails the
    // test.
    bool pausedInside = false;
    bool boxesInside = true;
    Process process(
        [&]
        {
            // State 1 is paused and state 2, checked after Execute, is running.
            pausedInside = m_core->GetSimulationStatus().GetState() == 1;
            boxesInside = m_controller.AreMessageBoxesEnabled();
            throw misc::qvException(0, "failed load", nullptr);
        });
    m_controller.Execute(&process, nullptr);
    EXPECT_TRUE(pausedInside);
    EXPECT_FALSE(boxesInside);
    // Resumed after the failure, boxes allowed again.
    EXPECT_EQ(m_core->GetSimulationStatus().GetState(), 2);
    EXPECT_TRUE(m_controller.AreMessageBoxesEnabled());
    // The simulation is running again here, so it is stopped before the fixture shuts the
    // controller down.
    m_controller.StopSimulation(true);
}

TEST_F(Loading, TheRoadFollowsTheExtensionWhateverItsCase)
{
    const struct
    {
        std::string file;
        std::string from, to;
        // Expected unit system: 1 for metric, 2 once the file's metric switch is set to 0. The
        // rows share one controller, so the sequence 1, 2, 1 shows that each load sets the units
        // anew.
        int units;
    } rows[] = {
        {"part.Cl", "", "", 1},
        {"inch.cl", "QV_UNITS_METRIC 1", "QV_UNITS_METRIC 0", 2},
        {"PART.SIM", "", "", 1},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.file);
        // The search is case-sensitive and matches only "PART.SIM"; the other rows copy the .cl
        // sample.
        const bool sim = row.file.find("SIM") != std::string::npos;
        const std::string path =
            Copy(kData + (sim ? "/slots3x.sim" : "/pocket3x.cl"), row.file, row.from, row.to);
        m_controller.LoadToolPath(path);
        EXPECT_TRUE(m_boxes.Texts().empty());
        EXPECT_FALSE(m_core->IsMoveListEmpty());
        EXPECT_EQ(m_core->GetToolPathUnitSystem(), row.units);
    }
}

TEST_F(Loading, AForeignFileIsRefusedWithItsText)
{
    const std::string path = m_home.File("foreign.bin");
    qvtest::WriteFileBytes(path, "not a stored simulation");
    m_controller.LoadToolPath(path);
    ASSERT_EQ(m_boxes.Texts().size(), 1u);
    // Only the file name is looked for, which leaves the wording of the message free.
    EXPECT_NE(m_boxes.Texts()[0].find("foreign.bin"), std::string::npos);
    EXPECT_TRUE(m_core->IsMoveListEmpty());
}

TEST_F(Loading, TheOpenDialogAsksForNcFilesWithTheShippedTexts)
{
    std::string filter;
    const std::string chosen = Copy(kData + "/slots3x.sim", "PART.SIM");
    auto previous = platform::kit::SetFileDialogRunner(
        [&](bool open, const std::string&, const std::string&, const std::string& given,
            std::string& path)
        {
            EXPECT_TRUE(open);
            filter = given;
            path = chosen;
            return platform::kit::kKitFileOk;
        });
    m_controller.OnNCLoadButton();
    // The runner holds references to this test's locals, so the previous one must be back before
    // they go out of scope.
    platform::kit::SetFileDialogRunner(previous);
    EXPECT_EQ(filter, GetResourceText(176, "qvVeskan") + "(*.cl;*.sim;*.bin)|*.cl; *.sim; *.bin|" +
                          GetResourceText(23, "qvVeskan") + " (*.*)|*.*||");
    // Read as simulation text, though spelled in capitals.
    EXPECT_TRUE(m_boxes.Texts().empty());
    EXPECT_FALSE(m_core->IsMoveListEmpty());
}

TEST_F(Loading, AnEmptyListSetsOnlyTheLoadedFlag)
{
    const std::string path = m_home.File("empty.cl");
    // A units line and no moves: the file counts as loaded while its list is empty, so the loaded
    // flag cannot stand in for a check of the list.
    qvtest::WriteFileBytes(path, "QV_UNITS_METRIC 1\n");
    m_controller.LoadToolPath(path);
    EXPECT_TRUE(m_core->IsMoveListEmpty());
    EXPECT_TRUE(m_controller.IsMoveListLoaded());
    EXPECT_FALSE(m_controller.IsToolPathInitialized());
}

// One move of the program below the machine's Z travel (-400 on
// mill3x_small): the program is loaded, not refused, and the move is listed
// with its block and axis and marked on the move slider before it is played.
TEST_F(Loading, AProgramBeyondTheLimitsIsLoadedWithEachViolationListedAndMarked)
{
    const std::string path = Copy(kData + "/slots3x.sim", "deep.sim", "#M Z=-220 #N40#AG0 RET",
                                  "#M Z=-567.43 #N40#AG0 RET");
    m_controller.LoadToolPath(path);
    platform::kit::PumpPending();
    EXPECT_TRUE(m_boxes.Texts().empty());
    ASSERT_FALSE(m_core->IsMoveListEmpty());

    qvVeskFrame& frame = *m_controller.GetFrame();
    // Each row is flattened to label|operation|message. Comparing the whole vector also proves
    // that there is no second violation.
    std::vector<std::string> rows;
    for (const qvVeskReportRow* row : frame.GetViewReport()->GetReport()->GetGrid().GetRows())
        rows.push_back(row->label + "|" + std::to_string(row->operation) + "|" + row->message);
    // Block 40 of the first operation; text 5 "Wertunterschreitung".
    EXPECT_EQ((std::vector<std::string>{"N40|1|" + GetResourceText(5, "qvVeskan") +
                                        " Z = -567.43 (min.-400.00)"}),
              rows);

    // The out-of-range stripe (its background 0x808000 as a COLORREF, teal
    // on the screen) carries the mark, in red, over the first operation's
    // fourth and last move, nowhere else; no other stripe has one.
    qvVeskSliderMove& slider = *frame.GetBarMoveSlider()->GetSlider();
    // A fixed style and size come before Rebuild, so that the boundaries read below fit the
    // painted image.
    slider.SetTrackbarStyle(0);
    slider.SetSize(419, 56);
    slider.Rebuild();
    const wxImage image = qvshelltest::RenderPaint(slider);
    const std::vector<int>& boundaries = slider.GetScale().GetBoundaries();
    ASSERT_EQ(3u, boundaries.size());
    const auto is = [&image](int x, int y, int r, int g, int b)
    { return image.GetRed(x, y) == r && image.GetGreen(x, y) == g && image.GetBlue(x, y) == b; };
    std::vector<int> marked;
    int stripeRows = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
    {
        // The stripe is recognised by the background in the first operation's first column, which
        // stays free of red because the mark belongs to its last move.
        const bool outOfRangeStripe = is(boundaries[0], y, 0, 128, 128);
        stripeRows += outOfRangeStripe ? 1 : 0;
        for (int x = 0; x < image.GetWidth(); ++x)
            if (is(x, y, 255, 0, 0))
            {
                EXPECT_TRUE(outOfRangeStripe) << x << ", " << y;
                marked.push_back(x);
            }
    }
    // Without these two checks, an image lacking the stripe or the mark would pass, as the loops
    // would have nothing to compare.
    ASSERT_GT(stripeRows, 0);
    ASSERT_FALSE(marked.empty());
    // Moves 0..3 of the first operation share its pixels up to the next
    // operation's boundary: the fourth lies in their last quarter.
    const int lastQuarter = boundaries[0] + 3 * (boundaries[1] - boundaries[0]) / 4;
    for (const int x : marked)
    {
        // With boundaries at 10 and 90, for example, the last quarter starts at 10 + 3 * 80 / 4 =
        // 70, so marks may lie at 70 to 89; 90 already belongs to the next operation.
        EXPECT_GE(x, lastQuarter);
        EXPECT_LT(x, boundaries[1]);
    }
}

} // namespace test_loading
