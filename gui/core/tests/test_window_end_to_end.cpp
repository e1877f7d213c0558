// The GUI's window as its user drives it, on a real machine and CL file:
// the statistics of what the builder posted, the slider, the move list and
// the operation mark moving together, a collision's row and stripe, and a
// packed presentation that the launcher starts unattended.
#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/image.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "foundation/post/qvResourceDll.h"
#include "gui/analysis/qvVeskReport.h"
#include "gui/analysis/qvVeskViewReport.h"
#include "gui/analysis/qvVeskViewStats.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/tests/qvGuiTestSupport.h"
#include "gui/shell/qvVeskBarMoveList.h"
#include "gui/shell/qvVeskBarMoveSlider.h"
#include "gui/shell/qvVeskDialogMoveList.h"
#include "gui/shell/qvVeskFrame.h"
#include "gui/shell/qvVeskMoveList.h"
#include "gui/shell/qvVeskOperationList.h"
#include "gui/shell/qvVeskSliderMove.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/qvVeskanNotificationRecords.h"
#include "platform/kit/qvBcgSlider.h"
#include "platform/kit/qvKitLoop.h"
#include "platform/kit/qvKitMessages.h"
#include "platform/kit/qvKitWindow.h"
#include "testing/qvRunProgram.h"
#include "testing/qvTempFolder.h"
#include "testing/qvXWindows.h"

namespace test_window_end_to_end
{
namespace
{

namespace fs = std::filesystem;

const std::string kMachine = std::string(QV_MACHINES_DIR) + "/mill5x_tt.xml";
const std::string kSquares = std::string(QV_QVSIM_DATA_DIR) + "/square5x.cl";
const int kStepForward = 35780;
const int kStepBack = 35779;
// Four 100 mm sides at F600 in each of the file's two operations.
const int kOperations = 2;
const int kMovesPerOperation = 5;
const double kSideSeconds = 100.0 / 600.0 * 60.0;
const int kSliderWidth = 600;
const int kSliderHeight = 60;

using Kit = platform::kit::qvBcgSlider;

// The GUI of the 5-axis machine with the squares loaded through the builder.
class WindowEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(platform::kit::AcquireWx());
        qvVeskanFacade::ResetTestHooks();
        qvguitest::CreateTestGui(m_controller, m_home.File("gui_settings.ini"));
        m_core = m_controller.GetCoreFacade();
        ASSERT_NE(nullptr, m_core);
        m_core->LoadMachineDefinition(kMachine, nullptr);
        m_controller.LoadToolPath(kSquares);
        ASSERT_TRUE(m_controller.IsToolPathInitialized());
        platform::kit::PumpPending();
        m_frame = m_controller.GetFrame();
        m_slider = m_frame->GetBarMoveSlider()->GetSlider();
        m_slider->SetTrackbarStyle(0);
        m_slider->SetSize(kSliderWidth, kSliderHeight);
        m_slider->Rebuild();
        m_controller.UpdateGUI(true);
    }

    void TearDown() override
    {
        m_controller.ShutDown();
        GetGuiResourceDll().Unload();
        qvVeskanFacade::ResetTestHooks();
        platform::kit::PumpPending();
        platform::kit::ReleaseWx();
    }

    HWND Frame() const { return platform::kit::ToHandle(m_frame); }

    // The core's move number, counted from 0 over both operations.
    unsigned CurrentNci() const
    {
        double completion = 0.0;
        return m_core->GetCurrentMove(completion).GetNciNr();
    }

    opCollection::qvVeskanComplexMoveIterator MoveOfNci(unsigned nci) const
    {
        for (auto op = m_core->GetOperationsBegin(); op != m_core->GetOperationsEnd(); ++op)
            for (auto move = op.GetMovesBegin(); move != op.GetMovesEnd(); ++move)
                if (move->GetNciNr() == nci)
                    return move;
        return opCollection::qvVeskanComplexMoveIterator();
    }

    // The slider, the move list's current row and the operation mark all
    // show where the core stands.
    void ExpectWindowsAtTheCore()
    {
        m_controller.UpdateGUI(true);
        platform::kit::PumpPending();
        double completion = 0.0;
        const auto move = m_core->GetCurrentMove(completion);
        const auto op = m_core->GetCurrentOperation();
        // The trackbar's positions are the moves, one a step, from 0.
        EXPECT_EQ(static_cast<int>(move->GetNciNr()), m_slider->GetPos());
        EXPECT_EQ(static_cast<int>(op.GetIndex()),
                  m_frame->GetBarMoveList()->GetOperationList()->GetCurrentRow());
        qvVeskMoveList* list = m_frame->GetBarMoveList()->GetMoveListDialog()->GetMoveList();
        const qvVeskMoveList::Layout& layout = list->GetLayout();
        ASSERT_GE(layout.GetCurrentRow(), 0);
        std::vector<std::string> cells;
        m_core->GetMoveListTextRow(cells, op, move);
        EXPECT_EQ(cells, layout.GetRows()[static_cast<size_t>(layout.GetCurrentRow())].cells);
    }

    wxImage RenderSlider()
    {
        wxBitmap bitmap(m_slider->GetClientSize());
        {
            wxMemoryDC dc(bitmap);
            m_slider->Paint(dc);
        }
        return bitmap.ConvertToImage();
    }

    qvtest::TempSettingsHome m_home;
    qvguitest::BoxRecorder m_boxes;
    qvVeskGuiController m_controller;
    qvVeskanFacade* m_core = nullptr;
    qvVeskFrame* m_frame = nullptr;
    qvVeskSliderMove* m_slider = nullptr;
};

TEST_F(WindowEndToEnd, StatisticsCountTenSecondsASideAndOneToolChange)
{
    ASSERT_FALSE(m_core->GetIsInvalidTimeBasedInfo());
    qvVeskViewStats* stats = m_frame->GetViewStats();
    ASSERT_NE(nullptr, stats);
    stats->UpdateTotals(false);
    const qvVeskViewStats::Totals& totals = stats->GetTotals();
    ASSERT_EQ(static_cast<size_t>(kOperations), totals.GetRecords().size());
    for (int op = 0; op < kOperations; ++op)
    {
        SCOPED_TRACE(op);
        const auto& record = totals.GetRecords()[static_cast<size_t>(op)];
        // The first move goes to the start corner and counts nothing.
        EXPECT_NEAR(4 * kSideSeconds, record.totalTime, 1e-3);
        EXPECT_NEAR(4 * kSideSeconds, record.feedTime, 1e-3);
        EXPECT_NEAR(400.0, record.feedDistance, 1e-2);
        EXPECT_NEAR(0.0, record.rapidTime, 1e-9);
    }
    EXPECT_NEAR(kOperations * 4 * kSideSeconds, totals.GetTotal().totalTime, 1e-3);
    EXPECT_EQ(1, totals.GetToolChangeCount());
    // Each side on its own, as the core times it; the operations' first
    // moves (0 and 5) take none.
    for (unsigned nci = 0; nci < kOperations * kMovesPerOperation; ++nci)
    {
        SCOPED_TRACE(nci);
        const bool first = nci % kMovesPerOperation == 0;
        EXPECT_NEAR(first ? 0.0 : kSideSeconds, MoveOfNci(nci)->GetTime(), 1e-3);
    }
}

TEST_F(WindowEndToEnd, SteppingAndDraggingMoveTheSliderTheListAndTheMarkTogether)
{
    ASSERT_EQ(0u, CurrentNci());
    ExpectWindowsAtTheCore();
    // Forward over the operations' boundary and back again, by the commands.
    const struct
    {
        int command;
        int times;
        unsigned nci;
    } steps[] = {{kStepForward, 1, 0},
                 {kStepForward, 4, 4},
                 {kStepForward, 1, 5},
                 {kStepForward, 2, 7},
                 {kStepBack, 3, 4}};
    for (const auto& step : steps)
    {
        SCOPED_TRACE(std::to_string(step.command) + " to " + std::to_string(step.nci));
        for (int i = 0; i < step.times; ++i)
            ASSERT_TRUE(platform::kit::RunWindowCommand(Frame(), step.command));
        platform::kit::PumpPending();
        EXPECT_EQ(step.nci, CurrentNci());
        ExpectWindowsAtTheCore();
    }
    // Dragged to the last operation's third move and let go.
    for (const int code : {Kit::TB_THUMBTRACK, Kit::TB_THUMBPOSITION, Kit::TB_ENDTRACK})
    {
        m_slider->SetPos(7);
        m_slider->OnSliderScroll(code, 7);
    }
    platform::kit::PumpPending();
    EXPECT_EQ(7u, CurrentNci());
    ExpectWindowsAtTheCore();
    EXPECT_EQ(1, m_frame->GetBarMoveList()->GetOperationList()->GetCurrentRow());
}

TEST_F(WindowEndToEnd, ACollisionAtItsBlockHasItsRowItsStripeAndItsJump)
{
    // Move 7, the third of the second square, is block 8 of the file.
    const unsigned nci = 7;
    m_core->InjectCollisionForTests(nci,
                                    qvVeskanCollisionInformation("head", "workpiece", 0.0, 0.0));
    m_controller.RunSimulation();
    for (int tick = 0; tick < 5000 && m_core->GetSimulationStatus().GetState() != 0; ++tick)
        m_core->Advance(1);
    ASSERT_EQ(0, m_core->GetSimulationStatus().GetState());
    m_controller.UpdateGUI(true);
    platform::kit::PumpPending();

    // One row of the collision, labelled with its block, in its operation.
    qvVeskReport* report = m_frame->GetViewReport()->GetReport();
    std::vector<const qvVeskReportRow*> collisions;
    for (const qvVeskReportRow* row : report->GetGrid().GetRows())
        if (row->message.find("head") != std::string::npos)
            collisions.push_back(row);
    ASSERT_EQ(1u, collisions.size());
    EXPECT_EQ("8", collisions.front()->label);
    EXPECT_EQ(2, collisions.front()->operation);
    EXPECT_NE(std::string::npos, collisions.front()->message.find("workpiece"));

    // Red on the collision stripe where the trackbar puts the block's move:
    // its positions are the moves, spread evenly over the channel.
    const wxImage image = RenderSlider();
    const int moves = kOperations * kMovesPerOperation;
    const int offset = m_slider->GetScale().GetPixelOffset();
    const int length = m_slider->GetScale().GetPixelLength();
    const int x = offset + static_cast<int>(std::lround(double(nci) * length / (moves - 1)));
    int stripeRows = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        if (image.GetRed(x, y) == 255 && image.GetGreen(x, y) == 0 && image.GetBlue(x, y) == 0)
            ++stripeRows;
    EXPECT_GT(stripeRows, 2) << "x " << x;
    // The neighbouring moves' pixels show none.
    for (const unsigned other : {nci - 1, nci + 1})
    {
        const int at = offset + static_cast<int>(std::lround(double(other) * length / (moves - 1)));
        int red = 0;
        for (int y = 0; y < image.GetHeight(); ++y)
            red += image.GetRed(at, y) == 255 && image.GetGreen(at, y) == 0 &&
                           image.GetBlue(at, y) == 0
                       ? 1
                       : 0;
        EXPECT_EQ(0, red) << other;
    }

    // Selecting the row puts the core at the block.
    m_core->SetCurrentOperation(m_core->GetOperationsBegin());
    ASSERT_EQ(0u, CurrentNci());
    report->Select(qvVeskReport::ItemOf(collisions.front()));
    wxDataViewEvent selected(wxEVT_DATAVIEW_SELECTION_CHANGED, report, nullptr,
                             qvVeskReport::ItemOf(collisions.front()));
    report->ProcessWindowEvent(selected);
    platform::kit::PumpPending();
    EXPECT_EQ(nci, CurrentNci());
    ExpectWindowsAtTheCore();
}

// The lines of a text, without their ends.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size())
    {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

size_t Entries(const std::string& folder)
{
    size_t count = 0;
    for (auto entry = fs::directory_iterator(folder); entry != fs::directory_iterator(); ++entry)
        ++count;
    return count;
}

TEST_F(WindowEndToEnd, APackedPresentationIsOneFileThatTheLauncherStartsAndRemoves)
{
    qvtest::TempFolder work;
    // Other tests may show presentations on the same display.
    const std::string caption = "Squares " + std::to_string(::getpid());
    m_core->SetPresentationLauncher(QV_PANDREL);
    const std::string file = work.File("squares");
    m_controller.CreatePresentation(file, false, caption);
    EXPECT_TRUE(m_boxes.Texts().empty());
    ASSERT_TRUE(fs::is_regular_file(file));
    const std::string packed = qvtest::ReadFileBytes(file);
    const std::string launcher = qvtest::ReadFileBytes(QV_PANDREL);
    ASSERT_GT(packed.size(), launcher.size());
    EXPECT_EQ(0, packed.compare(0, launcher.size(), launcher)) << "the launcher comes first";

    // Inflated apart from the launcher, the entries are the files packed.
    const std::string inflated = work.File("inflated");
    fs::create_directory(inflated);
    qvtest::ChildProgram python({QV_PYTHON, QV_READ_PRESENTATION, file, inflated}, {});
    ASSERT_EQ(0, python.Wait(120)) << python.GetErrors();
    const std::vector<std::string> entries = Lines(python.GetOutput());
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(0u, entries.back().rfind("parameters.bin ", 0)) << entries.back();
    const fs::path machines = QV_MACHINES_DIR;
    for (const char* name : {"mill5x_tt.xml", "mill5x_tt_bed.stl", "mill5x_tt_c_table.stl",
                             "workpiece.stl", "spindle_head.stl"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(qvtest::ReadFileBytes((machines / name).string()),
                  qvtest::ReadFileBytes(inflated + "/" + name));
    }
    EXPECT_EQ(qvtest::ReadFileBytes(QV_GUI_TEXTS_FILE),
              qvtest::ReadFileBytes(inflated + "/qvVeskan_res.dll"));
    // Unattended (mode 3), the folder deleted afterwards (flag 1).
    const std::string parameters = qvtest::ReadFileBytes(inflated + "/parameters.bin");
    ASSERT_GE(parameters.size(), 9u);
    EXPECT_EQ("0MRP", parameters.substr(0, 4));
    EXPECT_EQ(std::string("\x03\x00\x00\x00\x01", 5), parameters.substr(4, 5));

    // Started by its user: the presentation's window comes, and its folder
    // goes once the window closed.
    qvtest::XDisplay display;
    ASSERT_TRUE(display.IsOpen());
    qvtest::TempFolder temp;
    qvtest::TempFolder settings;
    qvtest::ChildProgram pandrel({file},
                                 {"TMPDIR=" + temp.Path(), "QV_SETTINGS_HOME=" + settings.Path()});
    ASSERT_TRUE(pandrel.IsStarted());
    qvtest::XWindowState window;
    ASSERT_TRUE(display.WaitForWindow(caption, 120.0, window)) << pandrel.GetErrors();
    EXPECT_EQ(1u, Entries(temp.Path()));
    EXPECT_TRUE(pandrel.IsRunning());
    ASSERT_TRUE(display.RequestClose(window.id));
    EXPECT_EQ(0, pandrel.Wait(120.0)) << pandrel.GetErrors();
    EXPECT_EQ(0u, Entries(temp.Path()));
    EXPECT_TRUE(display.FindWindows(caption).empty());
}

} // namespace
} // namespace test_window_end_to_end
