#include "foundation/cadcam/qv2dPolygonOffseter.h"
#include "foundation/cadcam/qvOffsetTrimming.h"
#include "foundation/geometry/qv2dPolyLine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace bench_offsets
{

namespace
{

typedef misc::qvAutoPointer<cadcam::qv2dPoint<double>> PointPtr;

constexpr double kWaveDistance = 0.3;
// Relative to the wave's box diagonal, as the offseter derives it.
constexpr double kWaveJoinTolerance = 1e-8;

// An open sine wave with a constant point spacing along x; its bends make both
// join arcs and trimmed pieces on the offset side.
cadcam::qv2dPolyLine<double> MakeWave(int64_t count)
{
    cadcam::qv2dPolyLine<double> wave;
    for (int64_t i = 0; i < count; ++i)
    {
        const double x = double(i) * 0.1;
        wave.AppendPoint(PointPtr(new cadcam::qv2dPoint<double>(x, 2.0 * std::sin(x))));
    }
    return wave;
}

// The grid searches of the trimming make both grow about linearly.
void BM_OffsetWave(benchmark::State& state)
{
    const cadcam::qv2dPolyLine<double> wave = MakeWave(state.range(0));
    const cadcam::qv2dPolygonOffseter<double> offseter;
    for (auto _ : state)
    {
        misc::qvAutoPointer<cadcam::qv2dContour<double>> result =
            offseter.Offset(wave, kWaveDistance);
        benchmark::DoNotOptimize(result->GetCount());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OffsetWave)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The trimming alone, on the raw curve of segments and join arcs.
void BM_OffsetTrimmingWave(benchmark::State& state)
{
    const std::vector<cadcam::qv2dPolyLine<double>> waves(1, MakeWave(state.range(0)));
    const cadcam::qv2dBoundingBox<double>& box = waves.front().GetBoundingBox();
    const double dx = box.m_max.x - box.m_min.x;
    const double dy = box.m_max.y - box.m_min.y;
    const double tolerance = kWaveJoinTolerance * std::sqrt(dx * dx + dy * dy);
    for (auto _ : state)
    {
        state.PauseTiming();
        misc::qvAutoPointer<cadcam::qv2dContour<double>> raw =
            cadcam::OffsetSegments(waves.front(), kWaveDistance);
        cadcam::AddJoinArcs(*raw, waves.front(), kWaveDistance, tolerance);
        state.ResumeTiming();
        intersect::TrimOffsetCurve(*raw, waves, kWaveDistance);
        benchmark::DoNotOptimize(raw->GetCount());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OffsetTrimmingWave)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace

} // namespace bench_offsets
