// The statistics view's walk over all moves when a tool path is loaded:
// 10^3 operations of 10^3 moves each, on the core stand-in's store (no
// facade, no display needed for this one).
#include <benchmark/benchmark.h>

#include <memory>

#include "gui/analysis/qvVeskViewStats.h"
#include "outside/veskan/core/qvVeskanOperationStore.h"
#include "outside/veskan/core/tests/core_fixtures.h"

namespace
{

const int kOperations = 1000;
const int kMovesPerOperation = 1000;

opCollection::qvVeskanOperationList Operations()
{
    std::vector<core_fixtures::Move> moves(kMovesPerOperation);
    for (int i = 0; i < kMovesPerOperation; ++i)
    {
        moves[i].values = {static_cast<float>(i), 10.0f, -5.0f};
        moves[i].rapid = i % 10 == 0;
        moves[i].time = 0.25f;
    }
    core_fixtures::OperationList operations;
    for (int op = 0; op < kOperations; ++op)
        operations.push_back(core_fixtures::Operation(
            op + 1, "op", moves, {core_fixtures::EndMill(1 + op % 3, 8.0, "")}));
    return opCollection::qvVeskanOperationList(
        std::make_shared<opCollection::qvVeskanOperationStore>(operations));
}

void BM_StatsUpdateTotals(benchmark::State& state)
{
    const opCollection::qvVeskanOperationList operations = Operations();
    qvVeskViewStats::Totals totals;
    for (auto _ : state)
    {
        totals.Compute(operations.begin(), operations.end(), false);
        benchmark::DoNotOptimize(totals.GetTotal().totalDistance);
    }
    state.counters["moves"] = static_cast<double>(kOperations) * kMovesPerOperation;
    state.counters["tool changes"] = totals.GetToolChangeCount();
}
BENCHMARK(BM_StatsUpdateTotals)->Unit(benchmark::kMillisecond);

} // namespace
