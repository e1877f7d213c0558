// The engine's gouge list over a height-field stock with many separate
// gouges: built again for another maximum (clustering, sorting by move,
// completion from the moves) against the cached list handed out again.
//
// Argument: the number of gouging plunges, each its own move and gouge.
#include "verifier/engine/qvvEngine.h"
#include "verifier/tests/qvvEngineTestSupport.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/tests/qvvSimulationListFixtures.h"
#include "verifier/tests/qvvTestMeshes.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace bench_verifier_gouge_list
{

namespace
{

typedef cadcam::qvTPoint3d<float> P3;

const float kSize = 100.0f;
const float kTargetTop = 15.0f;
const float kPrecision = 0.25f;

// A stock faced down to the target, then `plunges` holes 0.5 below it on a
// square grid, one move each, numbered as the list counts them.
std::unique_ptr<Verifier::qvvEngine> GougedEngine(int64_t plunges)
{
    std::unique_ptr<Verifier::qvvEngine> engine(new Verifier::qvvEngine());
    engine->SuspendThreads();
    engine->SetPrecision(kPrecision);
    engine->SetStockCube(0, 0, 0, kSize, kSize, 20);
    engine->SetTarget(qvvtest::MakeBoxMesh(P3(0, 0, 0), P3(kSize, kSize, kTargetTop)), false,
                      false);
    engine->SetTool(qvvtest::EndMill(2.0), 7);
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(plunges))));
    const float pitch = (kSize - 4.0f) / static_cast<float>(side);
    int64_t made = 0;
    for (int i = 0; i < side && made < plunges; ++i)
        for (int j = 0; j < side && made < plunges; ++j, ++made)
        {
            engine->SetMoveID(static_cast<float>(made));
            engine->SetMoveDescription("N" + std::to_string(made));
            const float x = 2.0f + pitch * (static_cast<float>(i) + 0.5f);
            const float y = 2.0f + pitch * (static_cast<float>(j) + 0.5f);
            engine->Cut(qvvtest::FrameAt(x, y, kTargetTop + 1.0f),
                        qvvtest::FrameAt(x, y, kTargetTop - 0.5f));
        }
    engine->OnSimulationEnded();
    return engine;
}

void BM_GougeListRebuilt(benchmark::State& state)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nMaxNumberOfGougesToReport=100000\n");
    const std::unique_ptr<Verifier::qvvEngine> engine = GougedEngine(state.range(0));
    std::vector<qvVeskanVerifier::GougeReport> list;
    // The deviations once; every iteration then rebuilds only the list.
    engine->GetGougeList(-0.1f, list);
    bool other = false;
    for (auto _ : state)
    {
        other = !other;
        engine->GetGougeList(other ? -0.11f : -0.1f, list);
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["gouges"] = static_cast<double>(list.size());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(list.size()));
}
BENCHMARK(BM_GougeListRebuilt)->Arg(16)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_GougeListCached(benchmark::State& state)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nMaxNumberOfGougesToReport=100000\n");
    const std::unique_ptr<Verifier::qvvEngine> engine = GougedEngine(state.range(0));
    std::vector<qvVeskanVerifier::GougeReport> list;
    engine->GetGougeList(-0.1f, list);
    for (auto _ : state)
    {
        engine->GetGougeList(-0.1f, list);
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["gouges"] = static_cast<double>(list.size());
}
BENCHMARK(BM_GougeListCached)->Arg(16)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace bench_verifier_gouge_list
