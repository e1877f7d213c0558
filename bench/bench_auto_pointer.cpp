#include "foundation/misc/qvAutoPointer.h"

#include <benchmark/benchmark.h>

namespace bench_auto_pointer
{

namespace
{

struct Payload
{
    double values[4];
};

// One copy and its release: an atomic increment and decrement of the count.
// With several threads all of them share one count.
void BM_AutoPointerCopyRelease(benchmark::State& state)
{
    static misc::qvAutoPointer<Payload> shared(new Payload());
    for (auto _ : state)
    {
        misc::qvAutoPointer<Payload> copy(shared);
        benchmark::DoNotOptimize(copy.GetPointer());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AutoPointerCopyRelease)->Threads(1)->Threads(2);

// Taking over a fresh object and deleting it with the last release.
void BM_AutoPointerFromRawPointer(benchmark::State& state)
{
    for (auto _ : state)
    {
        misc::qvAutoPointer<Payload> owner(new Payload());
        benchmark::DoNotOptimize(owner.GetPointer());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AutoPointerFromRawPointer);

} // namespace

} // namespace bench_auto_pointer
