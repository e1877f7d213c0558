// The GUI's refresh on a large tool path: 10^4 operations of 100 moves each
// on the core stand-in. Run it with a display (scripts/with-display).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>
#include <string>

#include "bench/qvBenchGui.h"
#include "bench/qvBenchGuiToolPath.h"
#include "foundation/post/qvResourceDll.h"
#include "gui/analysis/qvVeskReport.h"
#include "gui/analysis/qvVeskViewReport.h"
#include "gui/analysis/qvVeskViewStats.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiLayoutParams.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/qvVeskGuiStartUpParams.h"
#include "gui/shell/qvVeskDialogMoveList.h"
#include "gui/shell/qvVeskFrame.h"
#include "gui/shell/qvVeskMoveList.h"
#include "outside/veskan/core/qvIVeskinViewService.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/qvVeskanStartUpParams.h"
#include "outside/veskan/core/tests/core_fixtures.h"
#include "platform/kit/qvKitLoop.h"
#include "testing/qvTempFolder.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

namespace
{

const int kOperations = 10000;
const int kMovesPerOperation = 100;

class BigController : public qvVeskGuiController
{
public:
    using qvVeskGuiController::AfterLoadToolPathInitialization;
};

// The GUI created once, the tool path loaded once, for both benchmarks.
struct Gui
{
    Gui()
    {
        qvVeskanStartUpParams startUp(QV_GUI_GERMAN_TEXTS_FILE);
        qvVeskGuiLayoutParams layout;
        qvVeskGuiStartUpParams record(startUp, layout);
        controller.CreateGUI(nullptr, QV_GUI_GERMAN_TEXTS_FILE, record, home.File("gui.ini"));
        core_fixtures::OperationList operations = BenchOperations(kOperations, kMovesPerOperation);
        controller.GetCoreFacade()->LoadOperations(
            operations, 1, misc::qvAutoPointer<veskan::qvToolPathGraphic<float>>());
    }

    // wx runs before the controller exists: its timer needs wx.
    struct WxFirst
    {
        explicit WxFirst(const std::string& home)
        {
            setenv("QV_SETTINGS_HOME", home.c_str(), 1);
            platform::kit::AcquireWx();
            // The benchmark gives the ticks it measures.
            qvVeskanFacade::ReplaceClockForTests(true);
        }
    };

    qvtest::TempFolder home;
    WxFirst wx{home.Path()};
    BigController controller;
};

Gui& TheGui()
{
    static Gui* gui = new Gui;
    return *gui;
}

} // namespace

qvVeskGuiController& LoadIntoBenchGui(core_fixtures::OperationList& operations)
{
    Gui& gui = TheGui();
    gui.controller.GetCoreFacade()->LoadOperations(
        operations, 1, misc::qvAutoPointer<veskan::qvToolPathGraphic<float>>());
    gui.controller.AfterLoadToolPathInitialization();
    return gui.controller;
}

namespace
{

void BM_AfterLoadToolPathInitialization(benchmark::State& state)
{
    Gui& gui = TheGui();
    for (auto _ : state)
        gui.controller.AfterLoadToolPathInitialization();
    state.counters["moves"] = static_cast<double>(kOperations) * kMovesPerOperation;
}
BENCHMARK(BM_AfterLoadToolPathInitialization)->Unit(benchmark::kMillisecond)->Iterations(3);

// A tick of the timer while the simulation plays: the frame's refresh.
void BM_TickUpdateGUI(benchmark::State& state)
{
    Gui& gui = TheGui();
    gui.controller.AfterLoadToolPathInitialization();
    qvVeskanFacade* core = gui.controller.GetCoreFacade();
    core->SetSimulationSpeed(0);
    core->RunSimulation();
    for (auto _ : state)
    {
        // The core's own drawing of the scene is not the GUI's refresh.
        state.PauseTiming();
        core->Advance(1);
        state.ResumeTiming();
        gui.controller.UpdateGUI(false);
    }
    core->StopSimulation(true);
}
BENCHMARK(BM_TickUpdateGUI)->Unit(benchmark::kMicrosecond);

// The statistics view on a tick: the move group of the new current move,
// with its redraw. Each tick goes 7 moves on (not rendered: the scene is
// the core's work), so every 15th enters the next operation.
void BM_StatsUpdateMoveGroup(benchmark::State& state)
{
    Gui& gui = TheGui();
    gui.controller.AfterLoadToolPathInitialization();
    qvVeskanFacade* core = gui.controller.GetCoreFacade();
    qvVeskViewStats* view = gui.controller.GetFrame()->GetViewStats();
    const bool automatic = core->SetAutomaticRenderingScene(false);
    opCollection::qvVeskanOperationIterator operation = core->GetOperationsBegin();
    opCollection::qvVeskanComplexMoveIterator move = operation.GetMovesBegin();
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < 7; ++i)
            if (++move == operation.GetMovesEnd())
            {
                if (++operation == core->GetOperationsEnd())
                    operation = core->GetOperationsBegin();
                move = operation.GetMovesBegin();
            }
        core->SetCurrentMove(operation, move);
        state.ResumeTiming();
        view->UpdateMoveGroup(true);
    }
    core->SetAutomaticRenderingScene(automatic);
    state.counters["operation"] = static_cast<double>(view->GetCurrentOperationIndex());
}
BENCHMARK(BM_StatsUpdateMoveGroup)->Unit(benchmark::kMicrosecond);

// The view's own walk of the totals over the 10^6 moves of 10^4 operations.
void BM_StatsViewUpdateTotals(benchmark::State& state)
{
    Gui& gui = TheGui();
    gui.controller.AfterLoadToolPathInitialization();
    qvVeskViewStats* view = gui.controller.GetFrame()->GetViewStats();
    for (auto _ : state)
        view->UpdateTotals(false);
    state.counters["moves"] = static_cast<double>(kOperations) * kMovesPerOperation;
}
BENCHMARK(BM_StatsViewUpdateTotals)->Unit(benchmark::kMillisecond);

// The core's drawing of the whole scene on the frame's canvas (Mesa's
// software renderer under Xvfb): the machine box, 10^6 path points, the tool.
void BM_CoreRenderScene(benchmark::State& state)
{
    Gui& gui = TheGui();
    qvIVeskinViewService* view = gui.controller.GetCoreFacade()->GetViewService();
    for (auto _ : state)
        view->RenderScene();
    state.counters["points"] = static_cast<double>(kOperations) * kMovesPerOperation;
}
BENCHMARK(BM_CoreRenderScene)->Unit(benchmark::kMillisecond);

// The timer's refresh with every window on a job: 10^6 moves in 10^3
// operations and 10^4 collision rows in the report. Each tick's time is
// kept, so the slow ticks show beside the median.
void BM_TickUpdateGUIJob(benchmark::State& state)
{
    const int kJobOperations = 1000;
    const int kJobMoves = 1000;
    const int kReportRows = 10000;
    Gui& gui = TheGui();
    qvVeskanFacade* core = gui.controller.GetCoreFacade();
    core_fixtures::OperationList job = BenchOperations(kJobOperations, kJobMoves);
    core->LoadOperations(job, 1, qvVeskanFacade::GraphicPointer());
    gui.controller.AfterLoadToolPathInitialization();
    qvVeskViewReport* report = gui.controller.GetFrame()->GetViewReport();
    {
        qvVeskReport::DeferredLayout deferred(*report->GetReport());
        const qvVeskanCollisionInformation collision("A", "B", 0.0, 0.0);
        int row = 0;
        const int step = kJobOperations * kJobMoves / kReportRows;
        for (opCollection::qvVeskanOperationIterator op = core->GetOperationsBegin();
             op != core->GetOperationsEnd(); ++op)
        {
            int index = 0;
            for (opCollection::qvVeskanComplexMoveIterator move = op.GetMovesBegin();
                 move != op.GetMovesEnd() && row < kReportRows; ++move, ++index)
                if (index % step == 0)
                {
                    report->AddCollision(collision, op, move);
                    ++row;
                }
        }
    }
    report->GetReport()->FlushLayout();
    core->SetSimulationSpeed(0);
    core->RunSimulation();
    std::vector<double> ticks;
    for (auto _ : state)
    {
        core->Advance(1);
        const auto start = std::chrono::steady_clock::now();
        gui.controller.UpdateGUI(false);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        ticks.push_back(took.count() * 1e3);
    }
    core->StopSimulation(true);
    std::sort(ticks.begin(), ticks.end());
    if (!ticks.empty())
    {
        state.counters["p50_ms"] = ticks[ticks.size() / 2];
        state.counters["p99_ms"] = ticks[std::min(ticks.size() - 1, ticks.size() * 99 / 100)];
    }
    state.counters["rows"] =
        static_cast<double>(report->GetReport()->GetGrid().GetShownRowCount());

    report->ClearReport();
    core_fixtures::OperationList large = BenchOperations(kOperations, kMovesPerOperation);
    core->LoadOperations(large, 1, qvVeskanFacade::GraphicPointer());
    gui.controller.AfterLoadToolPathInitialization();
}
BENCHMARK(BM_TickUpdateGUIJob)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(400);

// One step of playback in the move list: the rows around the new current
// move from the core, then their paint, 40 rows of 8 columns, into a memory
// DC. Registered last: it loads its own tool path and puts the large one back.
void BM_MoveListUpdateAndPaint(benchmark::State& state)
{
    const int kRows = 40;
    const int kMoves = 1000;
    Gui& gui = TheGui();
    qvVeskanFacade* core = gui.controller.GetCoreFacade();
    std::vector<core_fixtures::Move> moves(kMoves);
    for (int i = 0; i < kMoves; ++i)
        moves[i].values = {i * 0.5f, 10.0f, -5.0f, i * 0.25f, 90.0f, 0.0f, 1234.5f, -i * 1.5f};
    core_fixtures::OperationList operations;
    operations.push_back(core_fixtures::Operation(1, "eight axes", moves, {},
                                                  {"X", "Y", "Z", "A", "B", "C", "U", "V"}));
    core->LoadOperations(operations, 1, qvVeskanFacade::GraphicPointer());
    gui.controller.AfterLoadToolPathInitialization();

    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "move list");
    wxWindow* holder = new wxWindow(frame, wxID_ANY);
    qvVeskDialogMoveList* dialog = new qvVeskDialogMoveList(holder);
    dialog->SetGuiController(&gui.controller);
    dialog->SetHeldOperation(core->GetOperationsEnd());
    qvVeskMoveList* list = dialog->GetMoveList();
    const qvVeskMoveList::Layout& layout = list->GetLayout();
    list->SetClientSize(800, layout.GetHeaderHeight() + 2 * qvVeskMoveList::Layout::kBandOverhang +
                                 qvVeskMoveList::Layout::kBandExtraHeight +
                                 kRows * layout.GetRowHeight());
    dialog->UpdateContent();
    const wxSize size = list->GetClientSize();
    wxBitmap bitmap(size.x, size.y, 24);
    wxMemoryDC dc(bitmap);

    opCollection::qvVeskanOperationIterator operation = core->GetOperationsBegin();
    opCollection::qvVeskanComplexMoveIterator move = operation.GetMovesBegin();
    for (int i = 0; i < kMoves / 2; ++i)
        ++move;
    bool forward = true;
    for (auto _ : state)
    {
        // The core's step is not the list's work.
        state.PauseTiming();
        core->SetCurrentMove(operation, move);
        if (forward)
            ++move;
        else
            --move;
        if (move.GetMoveIndex() == kMoves - kRows || move.GetMoveIndex() == kRows)
            forward = !forward;
        state.ResumeTiming();
        list->Update(gui.controller.GetUIUpdateData());
        list->Paint(dc);
    }
    state.counters["rows"] = static_cast<double>(layout.GetRows().size());
    state.counters["columns"] = static_cast<double>(layout.GetColumns().size());

    dc.SelectObject(wxNullBitmap);
    frame->Destroy();
    platform::kit::PumpPending();
    core_fixtures::OperationList large = BenchOperations(kOperations, kMovesPerOperation);
    core->LoadOperations(large, 1, qvVeskanFacade::GraphicPointer());
    gui.controller.AfterLoadToolPathInitialization();
}
BENCHMARK(BM_MoveListUpdateAndPaint)->Unit(benchmark::kMicrosecond);

} // namespace
