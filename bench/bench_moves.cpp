#include "foundation/tools/qvEnrichedPostedTP.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace bench_moves
{

namespace
{

constexpr int64_t kTotalMoves = 1000000;

// 10^6 six-axis moves split over the threads, each thread filling its own
// path; with per-thread heaps the wall time should fall with the thread count.
void BM_EnrichedAddMoveSeparatePaths(benchmark::State& state)
{
    const int64_t perThread = kTotalMoves / state.threads();
    cadcam::qvEnrichedPostedMove move(6);
    move.SetFeedRate(1000.0f);
    move.SetOptionalString("G1");
    for (auto _ : state)
    {
        std::unique_ptr<cadcam::qvEnrichedPostedTP> path(new cadcam::qvEnrichedPostedTP);
        for (int64_t i = 0; i < perThread; ++i)
        {
            move.GetAxisValues()[0] = static_cast<float>(i);
            path->AddMove(move);
        }
        benchmark::DoNotOptimize(path->GetMoveCount());
        state.PauseTiming();
        path.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * perThread);
}

} // namespace

BENCHMARK(BM_EnrichedAddMoveSeparatePaths)
    ->Threads(1)
    ->Threads(2)
    ->Threads(4)
    ->Threads(8)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace bench_moves
