#include "foundation/geometry/qv2dPolyLine.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace bench_polyline
{

namespace
{

typedef misc::qvAutoPointer<cadcam::qv2dPoint<double>> PointPtr;

// Points on a spiral, so that no point is dropped as a near duplicate.
cadcam::qv2dPoint<double> SpiralPoint(int64_t i)
{
    const double t = double(i) * 1e-3;
    return cadcam::qv2dPoint<double>(t * std::cos(t), t * std::sin(t));
}

// Two heap objects per point (the point and its segment) plus the list nodes
// and count blocks; the box is extended in constant time per point.
void BM_PolyLineBuild(benchmark::State& state)
{
    const int64_t count = state.range(0);
    for (auto _ : state)
    {
        cadcam::qv2dPolyLine<double> polyline;
        for (int64_t i = 0; i < count; ++i)
            polyline.AddPoint(PointPtr(new cadcam::qv2dPoint<double>(SpiralPoint(i))));
        benchmark::DoNotOptimize(polyline.GetBoundingBox());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PolyLineBuild)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Closing and walking the segments, which makes a line per step.
void BM_PolyLineSignedArea(benchmark::State& state)
{
    const int64_t count = state.range(0);
    cadcam::qv2dPolyLine<double> polyline;
    for (int64_t i = 0; i < count; ++i)
        polyline.AddPoint(SpiralPoint(i));
    polyline.Close();
    for (auto _ : state)
        benchmark::DoNotOptimize(cadcam::GetSignedArea(polyline));
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PolyLineSignedArea)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace bench_polyline
