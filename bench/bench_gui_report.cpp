// The report during a run: 10^4 collisions on consecutive and on scattered
// blocks of 10^5 moves, and the layout of 10^4 rows. The view runs without a
// controller, so rows are appended as while the simulation runs (deferred)
// and laid out at once afterwards, all in one group. The layouts run once
// more in the view of the program's GUI, with the rows spread over the 100
// operations. Needs a display (scripts/with-display).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/qvBenchGui.h"
#include "bench/qvBenchGuiToolPath.h"
#include "foundation/post/qvResourceDll.h"
#include "gui/analysis/qvVeskReport.h"
#include "gui/analysis/qvVeskViewReport.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/shell/qvVeskFrame.h"
#include "outside/veskan/core/qvVeskanOperationStore.h"
#include "outside/veskan/core/tests/core_fixtures.h"
#include "platform/kit/qvKitLoop.h"
#include "testing/qvTempFolder.h"

#include <wx/frame.h>

namespace
{

const int kOperations = 100;
const int kMovesPerOperation = 1000;
const int kEvents = 10000;
// Scattered events leave this many blocks between them.
const unsigned kScatter = 7;

void PrintAssert(const wxString& file, int line, const wxString&, const wxString& condition,
                 const wxString& message)
{
    std::fprintf(stderr, "%s:%d: %s %s\n", file.utf8_string().c_str(), line,
                 condition.utf8_string().c_str(), message.utf8_string().c_str());
}

struct Place
{
    opCollection::qvVeskanOperationIterator operation;
    opCollection::qvVeskanComplexMoveIterator move;
};

std::vector<Place> Places(opCollection::qvVeskanOperationIterator op,
                          const opCollection::qvVeskanOperationIterator& end)
{
    std::vector<Place> places;
    for (; op != end; ++op)
        for (opCollection::qvVeskanComplexMoveIterator move = op.GetMovesBegin();
             move != op.GetMovesEnd(); ++move)
            places.push_back({op, move});
    return places;
}

// A report view and the places of the moves it reports on.
struct ReportBench
{
    ReportBench()
    {
        setenv("QV_SETTINGS_HOME", home.Path().c_str(), 1);
        platform::kit::AcquireWx();
        // A failed wx check is printed: a dialog would hold the run.
        wxSetAssertHandler(PrintAssert);
        GetGuiResourceDll().SetFile(QV_GUI_GERMAN_TEXTS_FILE);
    }
    virtual ~ReportBench() = default;

    // Collisions of one pair at every step-th move from the first.
    void AddCollisions(unsigned step)
    {
        qvVeskReport::DeferredLayout deferred(*view->GetReport());
        for (int i = 0; i < kEvents; ++i)
        {
            const Place& place = places[static_cast<size_t>(i) * step];
            view->AddEvent(place.move, place.operation, 2, "Kollision zwischen A und B", {"A", "B"},
                           {"0.000000", "0.000000"});
        }
    }

    qvtest::TempFolder home;
    std::vector<Place> places;
    qvVeskViewReport* view = nullptr;
};

// The view alone: every row in one operation group.
struct LoneViewBench : ReportBench
{
    LoneViewBench()
    {
        core_fixtures::OperationList list = BenchOperations(kOperations, kMovesPerOperation);
        operations = opCollection::qvVeskanOperationList(
            std::make_shared<opCollection::qvVeskanOperationStore>(list));
        places = Places(operations.begin(), operations.end());
        frame = new wxFrame(nullptr, wxID_ANY, "report", wxDefaultPosition, wxSize(600, 800));
        view = new qvVeskViewReport(frame);
        frame->Show();
        platform::kit::PumpPending();
    }

    opCollection::qvVeskanOperationList operations;
    wxFrame* frame = nullptr;
};

// The view of the program's GUI over the operations: each row in its
// operation's group.
struct GuiBench : ReportBench
{
    GuiBench()
    {
        core_fixtures::OperationList list = BenchOperations(kOperations, kMovesPerOperation);
        qvVeskGuiController& controller = LoadIntoBenchGui(list);
        places = Places(controller.GetOperationsBegin(), controller.GetOperationsEnd());
        view = controller.GetFrame()->GetViewReport();
        controller.GetFrame()->Show();
        platform::kit::PumpPending();
    }
};

ReportBench& TheBench()
{
    static ReportBench* bench = new LoneViewBench;
    return *bench;
}

ReportBench& TheGuiBench()
{
    static ReportBench* bench = new GuiBench;
    return *bench;
}

// Rows spread over all operations: one in every tenth move.
const unsigned kSpread = kOperations * kMovesPerOperation / kEvents;

void AddEvents(benchmark::State& state, unsigned step)
{
    ReportBench& bench = TheBench();
    for (auto _ : state)
    {
        state.PauseTiming();
        bench.view->ClearReport();
        state.ResumeTiming();
        bench.AddCollisions(step);
    }
    state.counters["rows"] = static_cast<double>(bench.view->GetReport()->GetGrid().GetRowCount());
    // Seconds per event.
    state.counters["per_event"] = benchmark::Counter(
        kEvents, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ReportAddEventConsecutive(benchmark::State& state)
{
    AddEvents(state, 1);
}
BENCHMARK(BM_ReportAddEventConsecutive)->Unit(benchmark::kMillisecond);

void BM_ReportAddEventScattered(benchmark::State& state)
{
    AddEvents(state, kScatter);
}
BENCHMARK(BM_ReportAddEventScattered)->Unit(benchmark::kMillisecond);

// The layout of a timer period during a run, with 10^4 rows shown: the
// rows that came meanwhile (ten, scattered) go into their places.
void Relayout(benchmark::State& state, ReportBench& bench, unsigned step)
{
    bench.view->ClearReport();
    bench.AddCollisions(step);
    qvVeskReport* report = bench.view->GetReport();
    report->FlushLayout();
    size_t next = 3;
    for (auto _ : state)
    {
        state.PauseTiming();
        {
            qvVeskReport::DeferredLayout deferred(*report);
            for (int i = 0; i < 10; ++i, next += kScatter)
            {
                const Place& place = bench.places[next % bench.places.size()];
                bench.view->AddEvent(place.move, place.operation, 2, "Kollision", {"A", "C"},
                                     {"0", "0"});
            }
        }
        state.ResumeTiming();
        report->FlushLayout();
    }
    state.counters["rows"] = static_cast<double>(report->GetGrid().GetShownRowCount());
    state.counters["groups"] = static_cast<double>(report->GetGrid().GetOperationGroups().size());
}

void BM_ReportRelayout(benchmark::State& state)
{
    Relayout(state, TheBench(), kScatter);
}
BENCHMARK(BM_ReportRelayout)->Unit(benchmark::kMillisecond);

void BM_ReportRelayoutSpread(benchmark::State& state)
{
    Relayout(state, TheGuiBench(), kSpread);
}
BENCHMARK(BM_ReportRelayoutSpread)->Unit(benchmark::kMillisecond);

// The whole layout anew with 10^4 rows, as after removing rows or a new
// sort order: the control rebuilds every row.
void RelayoutAll(benchmark::State& state, ReportBench& bench, unsigned step)
{
    bench.view->ClearReport();
    bench.AddCollisions(step);
    qvVeskReport* report = bench.view->GetReport();
    report->FlushLayout();
    for (auto _ : state)
        report->SetStateText("sort=0,1");
    state.counters["rows"] = static_cast<double>(report->GetGrid().GetShownRowCount());
    state.counters["groups"] = static_cast<double>(report->GetGrid().GetOperationGroups().size());
}

void BM_ReportRelayoutAll(benchmark::State& state)
{
    RelayoutAll(state, TheBench(), kScatter);
}
BENCHMARK(BM_ReportRelayoutAll)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReportRelayoutAllSpread(benchmark::State& state)
{
    RelayoutAll(state, TheGuiBench(), kSpread);
}
BENCHMARK(BM_ReportRelayoutAllSpread)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
