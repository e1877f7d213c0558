// The GUI's window as its user drives it, on a real machine and CL file:
// the statistics of what the builder posted, the slider, the move list and
// the operation mark moving together, a collision's row and stripe, and a
// packed presentation that the launcher starts unattended.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <wx/aui/framemanager.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/statusbr.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "foundation/post/qvResourceDll.h"
#include "gui/analysis/qvBcgPropertySheet.h"
#include "gui/analysis/qvBcgSimulationProcessPage.h"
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
#include "gui/shell/qvVeskGuiFactory.h"
#include "gui/shell/qvVeskMoveList.h"
#include "gui/shell/qvVeskOperationList.h"
#include "gui/shell/qvVeskSliderMove.h"
#include "gui/shell/qvVeskViewGraphics.h"
#include "gui/shell/tests/qvShellTestSupport.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/qvVeskanNotificationRecords.h"
#include "outside/veskan/core/qvVeskanViewService.h"
#include "platform/kit/qvBcgSlider.h"
#include "platform/kit/qvKitLoop.h"
#include "platform/kit/qvKitMessages.h"
#include "platform/kit/qvKitWindow.h"
#include "platform/qvPrivateProfile.h"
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
const int kProperties = 35804;
const int kTop = 35912;
const int kModeMaterial = 36207;
const int kGougeReport = 37384;
const uint32_t kGougeRowType = 10;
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
    // What the fixture loads; a derived one may make its own files first.
    virtual std::string Machine() { return kMachine; }
    virtual std::string ToolPath() { return kSquares; }

    void SetUp() override
    {
        ASSERT_TRUE(platform::kit::AcquireWx());
        qvVeskanFacade::ResetTestHooks();
        qvguitest::CreateTestGui(m_controller, m_home.File("gui_settings.ini"));
        m_core = m_controller.GetCoreFacade();
        ASSERT_NE(nullptr, m_core);
        // The trackbar counts moves, and ticks play shares of them.
        m_core->SetSimulationMetrics(1);
        m_core->LoadMachineDefinition(Machine(), nullptr);
        m_controller.LoadToolPath(ToolPath());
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

    // The view's pixels as the core drew them last, rows from the bottom.
    std::vector<unsigned char> ViewPixels(wxSize& size)
    {
        qvVeskViewGraphics* view = m_frame->GetGraphicsView();
        auto* scene = static_cast<qvVeskanViewService*>(m_core->GetViewService());
        const int renders = scene->GetRenderCount();
        view->Refresh();
        view->Update();
        EXPECT_TRUE(qvshelltest::PumpUntil([&] { return scene->GetRenderCount() > renders; }));
        size = view->GetClientSize();
        std::vector<unsigned char> pixels(static_cast<size_t>(size.x) * size.y * 4);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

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
        // The axes stand between the block and the move's kind and feed.
        const std::vector<std::string>& row =
            layout.GetRows()[static_cast<size_t>(layout.GetCurrentRow())].cells;
        ASSERT_EQ(cells.size() + 3, row.size());
        EXPECT_EQ(cells, std::vector<std::string>(row.begin() + 1, row.end() - 2));
        EXPECT_EQ(move->IsRapid() ? "G0" : "G1", row[row.size() - 2]);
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
    const wxImage image = qvshelltest::RenderPaint(*m_slider);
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
    report->Select(report->ItemOf(collisions.front()));
    wxDataViewEvent selected(wxEVT_DATAVIEW_SELECTION_CHANGED, report, nullptr,
                             report->ItemOf(collisions.front()));
    report->ProcessWindowEvent(selected);
    platform::kit::PumpPending();
    EXPECT_EQ(nci, CurrentNci());
    ExpectWindowsAtTheCore();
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
    const std::vector<std::string> entries = qvtest::SplitLines(python.GetOutput());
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
    EXPECT_EQ(qvtest::ReadFileBytes(QV_GUI_GERMAN_TEXTS_FILE),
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

// The settings sheet opened by its command writes its keys on OK.
TEST_F(WindowEndToEnd, TheSettingsSheetWritesItsKeys)
{
    const std::string ini = m_home.File("gui_settings.ini");
    const auto previous = qvBcgPropertySheet::SetDriver(
        [](qvBcgPropertySheet& sheet)
        {
            // Notify on mismatches, on the first page.
            static_cast<qvBcgSimulationProcessPage*>(sheet.GetPages()[0])->PressButton(1022);
            sheet.PressButton(qvBcgPropertySheet::kIdOk);
        });
    const bool ran = platform::kit::RunWindowCommand(Frame(), kProperties);
    qvBcgPropertySheet::SetDriver(previous);
    ASSERT_TRUE(ran);
    EXPECT_TRUE(m_boxes.Texts().empty());
    const std::string text = qvtest::ReadFileBytes(ini);
    for (const char* key :
         {"NotifyCol", "NotifyMismatch", "NotifyOOL", "NotifyVrf", "bgred", "bggreen", "bgblue",
          "bggradientenabled", "bggradienttype", "coordinatecrossposition",
          "referencerulerposition", "animationeffectslength"})
        EXPECT_NE("<none>", platform::GetPrivateProfileString("startup", key, "<none>", 256, ini))
            << key << "\n"
            << text;
    EXPECT_EQ("1", platform::GetPrivateProfileString("startup", "NotifyMismatch", "", 256, ini));
}

// The panes as the frame docks them: name, shown, floating, direction.
std::vector<std::string> Panes(platform::kit::qvBcgFrame& frame)
{
    std::vector<std::string> panes;
    wxAuiPaneInfoArray& all = frame.GetDockManager().GetAllPanes();
    for (size_t i = 0; i < all.GetCount(); ++i)
        panes.push_back(all[i].name.ToStdString() + (all[i].IsShown() ? " shown" : " hidden") +
                        (all[i].IsFloating() ? " floating " : " docked ") +
                        std::to_string(all[i].dock_direction));
    std::sort(panes.begin(), panes.end());
    return panes;
}

TEST_F(WindowEndToEnd, ALayoutSavedAndLoadedGivesTheSamePanes)
{
    const std::string layout = m_home.File("mine.layout");
    // One pane hidden before the save, another after it.
    wxAuiPaneInfoArray& all = m_frame->GetDockManager().GetAllPanes();
    std::vector<size_t> shown;
    for (size_t i = 0; i < all.GetCount(); ++i)
        if (all[i].IsShown() && !all[i].IsToolbar() && all[i].dock_direction != wxAUI_DOCK_CENTER)
            shown.push_back(i);
    ASSERT_GE(shown.size(), 2u);
    all[shown[0]].Hide();
    m_frame->GetDockManager().Update();
    const std::vector<std::string> saved = Panes(*m_frame);
    m_controller.SaveLayout(layout);
    ASSERT_TRUE(fs::is_regular_file(layout));
    all[shown[0]].Show();
    all[shown[1]].Hide();
    m_frame->GetDockManager().Update();
    ASSERT_NE(saved, Panes(*m_frame));
    m_controller.LoadLayout(layout);
    platform::kit::PumpPending();
    EXPECT_EQ(saved, Panes(*m_frame));
    EXPECT_TRUE(m_boxes.Texts().empty());
}

// The machine with a stock on its workpiece, in a folder of its own, and a
// cut 0.5 below the workpiece's top across its left half.
// Colours 0xRRGGBB within the shading's noise.
bool Near(uint32_t a, uint32_t b)
{
    const int kTolerance = 12;
    for (int shift = 0; shift <= 16; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > kTolerance)
            return false;
    return true;
}

class MaterialEndToEnd : public WindowEndToEnd
{
protected:
    std::string Machine() override
    {
        const fs::path machines = QV_MACHINES_DIR;
        for (const char* name : {"mill5x_tt_bed.stl", "mill5x_tt_c_table.stl",
                                 "mill5x_tt_cradle.stl", "mill5x_tt_trunnion.stl",
                                 "spindle_head.stl", "workpiece.stl", "stock.stl", "head2.stl"})
            fs::copy_file(machines / name, m_files.File(name));
        std::string xml = qvtest::ReadFileBytes((machines / "mill5x_tt.xml").string());
        const std::string workpiece = "<geometry name=\"workpiece\"";
        const size_t at = xml.find(workpiece);
        EXPECT_NE(std::string::npos, at);
        xml.insert(at, "<geometry name=\"stock\" objtype=\"stock\" geo=\"stock.stl\" clrr=\"0.8\" "
                       "clrg=\"0.6\" clrb=\"0.2\" alpha=\"0.0\" reflectivity=\"0.0\" />\n");
        qvtest::WriteFileBytes(m_files.File("mill5x_tt.xml"), xml);
        return m_files.File("mill5x_tt.xml");
    }

    std::string ToolPath() override
    {
        // Down beside the stock, across 0.5 below the top (40), up.
        const std::string moves[] = {"RAPID X-70 Y0 Z45", "FEED X-70 Y0 Z39.5",
                                     "FEED X-20 Y0 Z39.5", "FEED X-20 Y0 Z45"};
        std::string cl = "QV_UNITS_METRIC 1\nQV_OP_START\nQV_OP_NUMBER 1\nQV_OP_COMMENT \"deep\"\n"
                         "QV_TOOL_NUMBER 1\nQV_TOOL_COMMENT \"flat D10\"\n"
                         "QV_TOOL_DEF_APT 10 20 30 0 0 0 0\nQV_TOOL_PROFILE_CHORDAL_TOL 0.01\n"
                         "QV_TOOL_LEN_COMPENSATION 0\n";
        int block = 0;
        for (const std::string& move : moves)
            cl += "QV_5AXMOVE " + move + " I0 J0 K1 F600 BLK" + std::to_string(++block) + "\n";
        cl += "QV_OP_END\n";
        qvtest::WriteFileBytes(m_files.File("deep.cl"), cl);
        return m_files.File("deep.cl");
    }

    qvtest::TempFolder m_files;
    // The core loads the verifier when it is made, in the fixture's set-up.
    qvtest::ScopedEnvironment m_verifier{"QV_VERIFIER_LIBRARY", QV_VERIFIER_PATH};
};

TEST_F(MaterialEndToEnd, AMoveTooDeepGivesOneGougeRowAndCutsTheStockWhereTheToolPassed)
{
    ASSERT_TRUE(m_core->IsVerifierAvailable());
    m_frame->Show();
    ASSERT_TRUE(
        qvshelltest::PumpUntil([&] { return m_frame->GetGraphicsView()->IsShownOnScreen(); }));
    // The host's part: the report takes the gouge rows.
    auto* factory = reinterpret_cast<qvVeskGuiFactory*>(
        platform::kit::SendWindowMessage(Frame(), platform::kit::kMsgGuiFactory, 0, 0));
    ASSERT_NE(nullptr, factory);
    factory->SetPendingGougeRows(true);
    ASSERT_TRUE(platform::kit::RunWindowCommand(Frame(), kModeMaterial));
    ASSERT_TRUE(m_core->IsVerifierEnabled());

    // The stock alone, from above.
    qvIVeskinViewService& view = *m_core->GetViewService();
    view.EnableMachineHousing(false, false);
    view.EnableWorkpiece(false, false);
    view.EnableTools(false, false);
    view.EnableToolpath(false, false);
    view.EnableStock(true, false);
    view.SetBgGradientEnabled(false);
    view.SetBGColor(mmedia::qvColor(0.0f, 0.0f, 0.0f));
    ASSERT_TRUE(platform::kit::RunWindowCommand(Frame(), kTop));
    view.SetZoom(6.0f);
    platform::kit::PumpPending();
    wxSize size;
    const std::vector<unsigned char> before = ViewPixels(size);

    m_controller.RunSimulation();
    for (int tick = 0; tick < 5000 && m_core->GetSimulationStatus().GetState() != 0; ++tick)
        m_core->Advance(1);
    ASSERT_EQ(0, m_core->GetSimulationStatus().GetState());
    m_controller.UpdateGUI(true);
    const std::vector<unsigned char> after = ViewPixels(size);

    // The stock's top shows one colour before and after, each time the most
    // frequent one that is not the background (the verifier's stock has its
    // own); the cut shows others within the top, where the stock was.
    const auto colour = [](const std::vector<unsigned char>& p, size_t i)
    { return uint32_t(p[i]) << 16 | uint32_t(p[i + 1]) << 8 | p[i + 2]; };
    const auto dominant = [&colour](const std::vector<unsigned char>& p)
    {
        std::map<uint32_t, long> colours;
        for (size_t i = 0; i < p.size(); i += 4)
            if (colour(p, i) != 0)
                ++colours[colour(p, i)];
        return colours.empty() ? 0u
                               : std::max_element(colours.begin(), colours.end(),
                                                  [](const auto& a, const auto& b)
                                                  { return a.second < b.second; })
                                     ->first;
    };
    const uint32_t uncutBefore = dominant(before);
    const uint32_t uncutAfter = dominant(after);
    ASSERT_NE(0u, uncutBefore);
    ASSERT_NE(0u, uncutAfter);
    long top = 0;
    long cut = 0;
    int left = size.x, right = -1, low = size.y, high = -1;
    for (size_t i = 0; i < before.size(); i += 4)
    {
        if (colour(before, i) != uncutBefore)
            continue;
        ++top;
        // The verifier's stock may stop a pixel short of the drawn one.
        if (Near(colour(after, i), uncutAfter) || colour(after, i) == 0)
            continue;
        ++cut;
        const int x = static_cast<int>((i / 4) % size.x);
        const int y = static_cast<int>((i / 4) / size.x);
        left = std::min(left, x);
        right = std::max(right, x);
        low = std::min(low, y);
        high = std::max(high, y);
    }
    ASSERT_GT(cut, 50);
    // A slot the tool's width wide, along one screen axis, from the stock's
    // edge (-52) to the end of the travel (-20) and the tool's radius: 37
    // by 10 of the stock's 104 by 84.
    const double longSide = std::max(right - left, high - low) + 1;
    const double shortSide = std::min(right - left, high - low) + 1;
    EXPECT_NEAR(37.0 / 10.0, longSide / shortSide, 0.8) << longSide << " x " << shortSide;
    EXPECT_NEAR(37.0 * 10.0 / (104.0 * 84.0), double(cut) / double(top), 0.02)
        << cut << " / " << top;

    // The gouge report: one row, of the move across (block 3).
    ASSERT_TRUE(platform::kit::RunWindowCommand(Frame(), kGougeReport));
    platform::kit::PumpPending();
    std::vector<const qvVeskReportRow*> gouges;
    for (const qvVeskReportRow* row : m_frame->GetViewReport()->GetReport()->GetGrid().GetRows())
        if (row->type == kGougeRowType)
            gouges.push_back(row);
    ASSERT_EQ(1u, gouges.size());
    EXPECT_EQ("3", gouges.front()->label);
    EXPECT_NE(std::string::npos, gouges.front()->message.find("Block: 3"))
        << gouges.front()->message;
}

// The stock alone, from above, on black: what the verifier draws.
class MaterialPictures : public MaterialEndToEnd
{
protected:
    void SetUp() override
    {
        MaterialEndToEnd::SetUp();
        ASSERT_TRUE(m_core->IsVerifierAvailable());
        m_frame->Show();
        ASSERT_TRUE(
            qvshelltest::PumpUntil([&] { return m_frame->GetGraphicsView()->IsShownOnScreen(); }));
        ASSERT_TRUE(platform::kit::RunWindowCommand(Frame(), kModeMaterial));
        ASSERT_TRUE(m_core->IsVerifierEnabled());
        qvIVeskinViewService& view = *m_core->GetViewService();
        view.EnableMachineHousing(false, false);
        view.EnableWorkpiece(false, false);
        view.EnableFixture(false, false);
        view.EnableTools(false, false);
        view.EnableToolpath(false, false);
        view.EnableStock(true, false);
        view.SetBgGradientEnabled(false);
        view.SetBGColor(mmedia::qvColor(0.0f, 0.0f, 0.0f));
        ASSERT_TRUE(platform::kit::RunWindowCommand(Frame(), kTop));
        view.SetZoom(6.0f);
        platform::kit::PumpPending();
    }

    std::vector<unsigned char> Picture()
    {
        m_controller.UpdateGUI(true);
        platform::kit::PumpPending();
        wxSize size;
        return ViewPixels(size);
    }

    static long StockPixels(const std::vector<unsigned char>& picture)
    {
        long count = 0;
        for (size_t i = 0; i < picture.size(); i += 4)
            count += picture[i] != 0 || picture[i + 1] != 0 || picture[i + 2] != 0 ? 1 : 0;
        return count;
    }

    static long Differences(const std::vector<unsigned char>& a,
                            const std::vector<unsigned char>& b)
    {
        long count = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); i += 4)
            count += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2] ? 1 : 0;
        return count +
               static_cast<long>(std::max(a.size(), b.size()) - std::min(a.size(), b.size()));
    }

    // Playback from the start, one move entered at a time, to the end of
    // the move.
    void PlayTo(unsigned nci)
    {
        m_core->RestartSimulation();
        // Ten steps a tick: each move is entered and cut by itself.
        m_core->SetSimulationSpeed(0);
        m_controller.RunSimulation();
        const auto reached = [this, nci]
        {
            double completion = 0.0;
            const unsigned at = m_core->GetCurrentMove(completion).GetNciNr();
            return at > nci || (at == nci && completion >= 1.0);
        };
        for (int tick = 0;
             tick < 5000 && m_core->GetSimulationStatus().GetState() == 2 && !reached(); ++tick)
            m_core->Advance(1);
        m_controller.PauseSimulation();
        ASSERT_EQ(nci, CurrentNci());
    }

    // A drag of the slider's thumb to the position, let go there.
    void Drag(int position)
    {
        for (const int code : {Kit::TB_THUMBTRACK, Kit::TB_THUMBPOSITION, Kit::TB_ENDTRACK})
        {
            m_slider->SetPos(position);
            m_slider->OnSliderScroll(code, position);
        }
        platform::kit::PumpPending();
    }
};

// The stock shows uncut from the load on; a jump back (the slider, a step
// back) shows it as playback leaves it at that move, and a drag to the
// slider's end as a run to the end.
TEST_F(MaterialPictures, AJumpShowsTheStockAsPlaybackLeavesItAtTheMove)
{
    const std::vector<unsigned char> uncut = Picture();
    // The stock's top of 104 x 84 at this zoom: thousands of pixels.
    ASSERT_GT(StockPixels(uncut), 2000);
    // Played move by move: the cut shows from the move across (3) on.
    std::vector<std::vector<unsigned char>> played;
    for (unsigned nci = 0; nci < 4; ++nci)
    {
        PlayTo(nci);
        played.push_back(Picture());
    }
    EXPECT_EQ(0, Differences(uncut, played[1]));
    EXPECT_GT(Differences(uncut, played[2]), 50);
    EXPECT_EQ(0, Differences(played[2], played[3]));

    const struct
    {
        const char* name;
        std::function<void()> jump;
        unsigned nci;
    } cases[] = {
        {"dragged back to the second move", [this] { Drag(1); }, 1},
        {"dragged back to the first move", [this] { Drag(0); }, 0},
        {"a step back",
         [this] { ASSERT_TRUE(platform::kit::RunWindowCommand(Frame(), kStepBack)); }, 2},
        {"dragged to the end", [this] { Drag(3); }, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // From the end, but for the drag to the end, which starts anew.
        if (c.nci == 3)
            m_core->RestartSimulation();
        else
            PlayTo(3);
        c.jump();
        platform::kit::PumpPending();
        double completion = 0.0;
        m_core->GetCurrentMove(completion);
        EXPECT_EQ(c.nci, CurrentNci());
        EXPECT_EQ(1.0, completion);
        EXPECT_EQ(0, Differences(played[c.nci], Picture()));
    }
}

// A 5-axis job whose table turns on every move: the path the view draws in
// the workpiece's frame must pass under the tool's tip as playback goes.
class ToolTipOnPath : public WindowEndToEnd
{
protected:
    std::string ToolPath() override
    {
        std::string cl = "QV_UNITS_METRIC 1\nQV_OP_START\nQV_OP_NUMBER 1\nQV_OP_COMMENT \"turn\"\n"
                         "QV_TOOL_NUMBER 1\nQV_TOOL_COMMENT \"flat D10\"\n"
                         "QV_TOOL_DEF_APT 10 20 30 0 0 0 0\nQV_TOOL_PROFILE_CHORDAL_TOL 0.01\n"
                         "QV_TOOL_LEN_COMPENSATION 0\n";
        for (int k = 0; k < kMoves; ++k)
        {
            char line[160];
            std::snprintf(line, sizeof line,
                          "QV_MACHMOVE FEED X%.3f Y%.3f Z-400.000 C%.3f A%.3f F600 BLK%d\n",
                          360.0 + 3.0 * k, 398.0 + (k % 2 == 0 ? -12.0 : 12.0), 17.0 * k,
                          -10.0 - 2.5 * k, k + 1);
            cl += line;
        }
        cl += "QV_OP_END\n";
        qvtest::WriteFileBytes(m_files.File("turn.cl"), cl);
        return m_files.File("turn.cl");
    }

    static constexpr int kMoves = 30;
    qvtest::TempFolder m_files;
};

TEST_F(ToolTipOnPath, AtTwentyMovesTheTipLiesOnTheDrawnPath)
{
    m_frame->Show();
    ASSERT_TRUE(
        qvshelltest::PumpUntil([&] { return m_frame->GetGraphicsView()->IsShownOnScreen(); }));
    auto* scene = static_cast<qvVeskanViewService*>(m_core->GetViewService());
    qvIVeskinViewService& view = *scene;
    view.EnableMachineHousing(false, false);
    view.EnableWorkpiece(false, false);
    view.EnableFixture(false, false);
    view.EnableStock(false, false);
    view.SetBgGradientEnabled(false);
    view.SetBGColor(mmedia::qvColor(0.0f, 0.0f, 0.0f));
    platform::kit::PumpPending();

    // Played from the start to the end of the move.
    const unsigned nci = 20;
    m_core->RestartSimulation();
    m_core->SetSimulationSpeed(0);
    m_controller.RunSimulation();
    const auto reached = [this, nci]
    {
        double completion = 0.0;
        const unsigned at = m_core->GetCurrentMove(completion).GetNciNr();
        return at > nci || (at == nci && completion >= 1.0);
    };
    for (int tick = 0; tick < 5000 && m_core->GetSimulationStatus().GetState() == 2 && !reached();
         ++tick)
        m_core->Advance(1);
    m_controller.PauseSimulation();
    ASSERT_EQ(nci, CurrentNci());
    m_controller.UpdateGUI(true);
    platform::kit::PumpPending();

    // The pictures of the path alone and of the tool alone.
    const auto picture = [&](bool path, wxSize& size)
    {
        view.EnableToolpath(path, false);
        view.EnableTools(!path, false);
        platform::kit::PumpPending();
        return ViewPixels(size);
    };
    wxSize size;
    const std::vector<unsigned char> path = picture(true, size);
    wxSize toolSize;
    const std::vector<unsigned char> tool = picture(false, toolSize);
    ASSERT_EQ(size, toolSize);

    // Where the tip falls: the view's camera on the tip in the workpiece's
    // frame (matrices column by column), rows from the bottom as GL reads.
    const qvVeskanViewScene& now = scene->GetScene();
    ASSERT_TRUE(now.m_hasTool);
    const qvVeskanViewService::Camera camera = scene->GetCamera(size.x, size.y);
    const auto apply = [](const auto& m, const std::array<double, 4>& v)
    {
        std::array<double, 4> r{};
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 4; ++k)
                r[row] += double(m[k * 4 + row]) * v[k];
        return r;
    };
    const std::array<double, 4> clip = apply(
        camera.m_projection,
        apply(camera.m_modelview, apply(now.m_workpieceFrame,
                                        {now.m_toolTip.x, now.m_toolTip.y, now.m_toolTip.z, 1.0})));
    ASSERT_NE(0.0, clip[3]);
    const double tipX = (clip[0] / clip[3] + 1.0) / 2.0 * size.x;
    const double tipY = (clip[1] / clip[3] + 1.0) / 2.0 * size.y;
    ASSERT_GT(tipX, 0.0);
    ASSERT_LT(tipX, size.x);
    ASSERT_GT(tipY, 0.0);
    ASSERT_LT(tipY, size.y);

    // The nearest drawn pixel of each picture to the tip.
    const auto nearest = [&size, tipX, tipY](const std::vector<unsigned char>& p)
    {
        double best = 1e9;
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
            {
                const size_t i = (static_cast<size_t>(y) * size.x + x) * 4;
                if (p[i] != 0 || p[i + 1] != 0 || p[i + 2] != 0)
                    best = std::min(best, std::hypot(x + 0.5 - tipX, y + 0.5 - tipY));
            }
        return best;
    };
    // The tool stands on the tip: its picture covers it.
    EXPECT_LE(nearest(tool), 2.0);
    EXPECT_LE(nearest(path), 2.0) << "tip at " << tipX << ", " << tipY;
}

// Without a verifier the material mode tells why, in the status bar and in
// one row of the report, and cuts nothing.
class MaterialWithoutVerifier : public WindowEndToEnd
{
protected:
    qvtest::ScopedEnvironment m_verifier{"QV_VERIFIER_LIBRARY", "libqvVerifier.so"};
};

TEST_F(MaterialWithoutVerifier, TheStatusBarAndOneReportRowSayWhy)
{
    ASSERT_FALSE(m_core->IsVerifierAvailable());
    m_frame->Show();
    ASSERT_TRUE(
        qvshelltest::PumpUntil([&] { return m_frame->GetGraphicsView()->IsShownOnScreen(); }));
    const std::string message =
        "Verification unavailable: QV_VERIFIER_LIBRARY is not an absolute path: libqvVerifier.so";
    // The mode's command is off without a verifier; the settings still
    // start the GUI in it.
    EXPECT_FALSE(platform::kit::RunWindowCommand(Frame(), kModeMaterial));
    m_controller.ApplySimMode(qvVeskGuiController::Verification);
    // The report is cleared on restarts: the row comes back.
    for (int restart = 0; restart < 2; ++restart)
    {
        SCOPED_TRACE(restart);
        m_controller.UpdateGUI(true);
        platform::kit::PumpPending();
        wxStatusBar* bar = m_frame->GetStatusBar();
        ASSERT_NE(nullptr, bar);
        EXPECT_TRUE(bar->IsShownOnScreen());
        EXPECT_EQ(message, bar->GetStatusText().ToStdString());
        long rows = 0;
        for (const qvVeskReportRow* row :
             m_frame->GetViewReport()->GetReport()->GetGrid().GetRows())
            rows += row->message == message ? 1 : 0;
        EXPECT_EQ(1, rows);
        m_core->RestartSimulation();
    }
    EXPECT_FALSE(m_core->IsVerifierEnabled());
}

} // namespace
} // namespace test_window_end_to_end
