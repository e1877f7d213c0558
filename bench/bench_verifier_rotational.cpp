// The rotational field of a turned cylinder about x: the simple update (the
// nail lines through the axis) against the full update (every ortho and
// parallel nail), for axial x radial counts of 500 x 200 and 2000 x 500.

#include "verifier/tests/qvvTurnedStock.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace bench_verifier_rotational
{

using namespace Verifier;
using namespace Verifier::qvvConvert3dToRotational;

namespace
{

constexpr float kStep = 0.01f;

// A cylinder of the given length and radius about the x axis, its nails
// written in closed form into the three views.
struct TurnedStock
{
    qvvExtFieldWorkpiece workpiece;
    std::unique_ptr<qvvtest::Adapters> adapters;
    misc::qvAutoPointer<qvvDexelField2d> field;

    TurnedStock(float length, float radius)
    {
        qvvtest::SetUpWorkpiece(workpiece, qvvGeometry::Point(0.0f, -radius, -radius),
                                qvvGeometry::Point(length, radius, radius), kStep);
        qvvtest::FillTurned(workpiece, qvvtest::Turned{0.0f, length, 0.0f, radius});
        adapters.reset(new qvvtest::Adapters(workpiece));
        field = BuildRotationalField(*adapters->main, *adapters->parallel);
    }
};

std::unique_ptr<TurnedStock> MakeStock(const benchmark::State& state)
{
    const float length = static_cast<float>(state.range(0)) * kStep;
    const float radius = static_cast<float>(state.range(1)) * kStep;
    return std::unique_ptr<TurnedStock>(new TurnedStock(length, radius));
}

void ReportCounts(benchmark::State& state, const TurnedStock& stock)
{
    state.counters["axial"] = static_cast<double>(stock.field->GetFieldX().GetCount());
    state.counters["radial"] = static_cast<double>(stock.field->GetFieldY().GetCount());
}

void BM_RotationalSimpleUpdate(benchmark::State& state)
{
    std::unique_ptr<TurnedStock> stock = MakeStock(state);
    for (auto _ : state)
    {
        state.PauseTiming();
        qvvtest::ClearField(*stock->field);
        state.ResumeTiming();
        stock->adapters->SimpleUpdate(*stock->field);
    }
    ReportCounts(state, *stock);
}

void BM_RotationalFullUpdate(benchmark::State& state)
{
    std::unique_ptr<TurnedStock> stock = MakeStock(state);
    std::vector<qvvCollectedPoint> points;
    for (auto _ : state)
    {
        state.PauseTiming();
        qvvtest::ClearField(*stock->field);
        state.ResumeTiming();
        stock->adapters->FullUpdate(*stock->field, points);
    }
    ReportCounts(state, *stock);
}

} // namespace

BENCHMARK(BM_RotationalSimpleUpdate)
    ->Args({500, 200})
    ->Args({2000, 500})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotationalFullUpdate)
    ->Args({500, 200})
    ->Args({2000, 500})
    ->Unit(benchmark::kMillisecond);

} // namespace bench_verifier_rotational
