#include "foundation/geometry/qv2dArcFitter.h"
#include "foundation/geometry/qv2dConvexDecomposition.h"
#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/geometry/qv2dSelfintersectionResolver.h"
#include "foundation/geometry/qvConvexPartition.h"
#include "foundation/geometry/qvPolyLineSelfIntersection.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

namespace bench_polygons
{

// Heap accounting for the peak-memory counters: every allocation through the
// global operator new carries its size in a header, so that the live byte
// count and its high-water mark are exact. Single-threaded benchmarks only.
namespace
{

constexpr size_t kHeader = alignof(std::max_align_t);
size_t g_liveBytes = 0;
size_t g_peakBytes = 0;

void* CountedAlloc(size_t size)
{
    void* block = std::malloc(size + kHeader);
    if (block == nullptr)
        return nullptr;
    *static_cast<size_t*>(block) = size;
    g_liveBytes += size;
    if (g_liveBytes > g_peakBytes)
        g_peakBytes = g_liveBytes;
    return static_cast<char*>(block) + kHeader;
}

// Kept out of line: inlined into operator delete, g++ takes the free for a
// mismatched release.
__attribute__((noinline)) void CountedFree(void* pointer)
{
    if (pointer == nullptr)
        return;
    void* block = static_cast<char*>(pointer) - kHeader;
    g_liveBytes -= *static_cast<size_t*>(block);
    std::free(block);
}

} // namespace
} // namespace bench_polygons

// The replacements are global, so they count every allocation of the program.
void* operator new(size_t size)
{
    void* pointer = bench_polygons::CountedAlloc(size);
    if (pointer == nullptr)
        throw std::bad_alloc();
    return pointer;
}
void* operator new[](size_t size)
{
    return operator new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return bench_polygons::CountedAlloc(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return bench_polygons::CountedAlloc(size);
}
void operator delete(void* pointer) noexcept
{
    bench_polygons::CountedFree(pointer);
}
void operator delete[](void* pointer) noexcept
{
    bench_polygons::CountedFree(pointer);
}
void operator delete(void* pointer, size_t) noexcept
{
    bench_polygons::CountedFree(pointer);
}
void operator delete[](void* pointer, size_t) noexcept
{
    bench_polygons::CountedFree(pointer);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept
{
    bench_polygons::CountedFree(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept
{
    bench_polygons::CountedFree(pointer);
}

namespace bench_polygons
{

namespace
{

typedef cadcam::qv2dPolyLine<double> PolyLine;
typedef cadcam::qv2dPoint<double> Point;

const double kPi = 3.14159265358979323846;

// Heap bytes above the level at the call that one run of the work needs.
template <class Work> double PeakHeapBytes(Work work)
{
    const size_t base = g_liveBytes;
    g_peakBytes = base;
    work();
    return double(g_peakBytes - base);
}

// A simple star: vertices alternate between two radii. The closing point is
// counted, so pointCount is what the polyline reports.
PolyLine MakeStar(int pointCount)
{
    PolyLine star;
    const int vertices = pointCount - 1;
    for (int i = 0; i < vertices; ++i)
    {
        const double angle = 2.0 * kPi * i / vertices;
        const double radius = (i % 2 == 0) ? 100.0 : 60.0;
        star.AddPoint(Point(radius * std::cos(angle), radius * std::sin(angle)));
    }
    star.Close();
    return star;
}

// The star polygon {n/3}: every edge crosses four others, 2n crossings.
PolyLine MakeCrossingStar(int vertices)
{
    PolyLine star;
    for (int i = 0; i < vertices; ++i)
    {
        const double angle = 2.0 * kPi * ((3 * i) % vertices) / vertices + 0.1;
        star.AddPoint(Point(100.0 * std::cos(angle), 100.0 * std::sin(angle)));
    }
    star.Close();
    return star;
}

// A comb outline of about the given vertex count (four per tooth): a bar with
// thin teeth, each gap making two reflex vertices. Heights vary slightly so
// that no three vertices of different teeth are collinear.
PolyLine MakeComb(int vertices)
{
    const int teeth = vertices / 4;
    PolyLine comb;
    comb.AddPoint(Point(0.0, 0.0));
    comb.AddPoint(Point(teeth * 2.0 - 1.0, 0.0));
    for (int t = teeth - 1; t >= 0; --t)
    {
        const double x = t * 2.0;
        const double top = 10.0 + 0.003 * t * t;
        comb.AddPoint(Point(x + 1.0, top));
        comb.AddPoint(Point(x, top));
        if (t > 0)
        {
            const double gap = 1.0 + 0.002 * t * t;
            comb.AddPoint(Point(x, gap));
            comb.AddPoint(Point(x - 1.0, gap));
        }
    }
    comb.Close();
    return comb;
}

cadcam::qvPartitionPoints DistinctPoints(const PolyLine& polyline)
{
    cadcam::qvPartitionPoints points;
    cadcam::CollectPolygonPoints(polyline, points);
    return points;
}

// An open chain of quarter arcs of alternating turn, meeting tangentially.
PolyLine MakeArcChain(int pointCount, int pointsPerArc)
{
    PolyLine chain;
    const double radius = 20.0;
    double cx = 0.0;
    double cy = 0.0;
    double start = -0.5 * kPi;
    double turn = 1.0;
    int produced = 0;
    while (produced < pointCount)
    {
        const int steps = std::min(pointsPerArc, pointCount - produced);
        for (int j = (produced == 0 ? 0 : 1); j <= steps && produced < pointCount; ++j)
        {
            const double angle = start + turn * 0.5 * kPi * j / pointsPerArc;
            chain.AddPoint(Point(cx + radius * std::cos(angle), cy + radius * std::sin(angle)));
            ++produced;
        }
        // The next arc's centre lies opposite across the shared end point.
        const double end = start + turn * 0.5 * kPi;
        const double ex = cx + radius * std::cos(end);
        const double ey = cy + radius * std::sin(end);
        cx = 2.0 * ex - cx;
        cy = 2.0 * ey - cy;
        start = end + kPi;
        turn = -turn;
    }
    return chain;
}

// The entry point includes the segment length check and switches to the
// sweep at 55 points.
void BM_PolygonSelfIntersection(benchmark::State& state,
                                bool (*test)(const cadcam::qv2dPolyLine<double>&))
{
    const PolyLine star = MakeStar(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(test(star));
}
BENCHMARK_CAPTURE(BM_PolygonSelfIntersection, Pairwise, cadcam::HasSelfIntersectionsPairwise)
    ->Arg(54)
    ->Arg(55)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PolygonSelfIntersection, Sweep, cadcam::HasSelfIntersectionsSweep)
    ->Arg(54)
    ->Arg(55)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PolygonSelfIntersection, Entry, cadcam::HasSelfIntersections)
    ->Arg(54)
    ->Arg(55)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);

void BM_PolygonResolveCrossingStar(benchmark::State& state)
{
    const PolyLine star = MakeCrossingStar(int(state.range(0)));
    auto run = [&star]()
    {
        cadcam::qv2dSelfintersectionResolver resolver;
        std::vector<PolyLine> out;
        resolver.Resolve(star, out, 0.0, false);
        benchmark::DoNotOptimize(out.data());
    };
    state.counters["peak_heap_bytes"] = PeakHeapBytes(run);
    for (auto _ : state)
        run();
}
BENCHMARK(BM_PolygonResolveCrossingStar)
    ->Arg(20)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Unit(benchmark::kMicrosecond);

// A polyline without self-contact: the cost of finding there is nothing to do.
void BM_PolygonResolveSimpleStar(benchmark::State& state)
{
    const PolyLine star = MakeStar(int(state.range(0)) + 1);
    auto run = [&star]()
    {
        cadcam::qv2dSelfintersectionResolver resolver;
        std::vector<PolyLine> out;
        resolver.Resolve(star, out, 0.0, false);
        benchmark::DoNotOptimize(out.data());
    };
    state.counters["peak_heap_bytes"] = PeakHeapBytes(run);
    for (auto _ : state)
        run();
}
BENCHMARK(BM_PolygonResolveSimpleStar)
    ->Arg(20)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Unit(benchmark::kMicrosecond);

void BM_PolygonConvexPartitionComb(benchmark::State& state)
{
    const cadcam::qvPartitionPoints points = DistinctPoints(MakeComb(int(state.range(0))));
    size_t diagonals = 0;
    auto run = [&points, &diagonals]()
    {
        const cadcam::qvDiagonalList list = cadcam::FindConvexDiagonals(points);
        diagonals = list.size();
    };
    state.counters["peak_heap_bytes"] = PeakHeapBytes(run);
    for (auto _ : state)
        run();
    state.counters["vertices"] = double(points.size());
    state.counters["diagonals"] = double(diagonals);
}
BENCHMARK(BM_PolygonConvexPartitionComb)
    ->Arg(20)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond);

void BM_PolygonConvexPartitionStar(benchmark::State& state)
{
    const cadcam::qvPartitionPoints points = DistinctPoints(MakeStar(int(state.range(0)) + 1));
    size_t diagonals = 0;
    auto run = [&points, &diagonals]()
    {
        const cadcam::qvDiagonalList list = cadcam::FindConvexDiagonals(points);
        diagonals = list.size();
    };
    state.counters["peak_heap_bytes"] = PeakHeapBytes(run);
    for (auto _ : state)
        run();
    state.counters["vertices"] = double(points.size());
    state.counters["diagonals"] = double(diagonals);
}
BENCHMARK(BM_PolygonConvexPartitionStar)
    ->Arg(20)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond);

// The partition plus collecting the points and tracing the pieces.
void BM_PolygonConvexDecompositionComb(benchmark::State& state)
{
    const PolyLine comb = MakeComb(int(state.range(0)));
    size_t pieces = 0;
    auto run = [&comb, &pieces]()
    {
        std::vector<PolyLine> out;
        cadcam::qv2dConvexDecomposition(comb, out);
        pieces = out.size();
    };
    state.counters["peak_heap_bytes"] = PeakHeapBytes(run);
    for (auto _ : state)
        run();
    state.counters["pieces"] = double(pieces);
}
BENCHMARK(BM_PolygonConvexDecompositionComb)
    ->Arg(20)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond);

// Segments must stay within the tolerance too: with 50 points per quarter arc
// of radius 20 the sagitta of a segment is 0.0025, so 0.01 lets whole arcs fit.
const double kFitTolerance = 1e-2;

void BM_PolygonArcFit(benchmark::State& state)
{
    const PolyLine chain = MakeArcChain(int(state.range(0)), 50);
    const cadcam::qv2dArcFitter fitter(1000.0);
    size_t elements = 0;
    auto run = [&]()
    {
        misc::qvAutoPointer<cadcam::qv2dContour<double>> contour =
            fitter.TryFitArc(chain, kFitTolerance);
        elements = contour->GetCount();
    };
    state.counters["peak_heap_bytes"] = PeakHeapBytes(run);
    for (auto _ : state)
        run();
    state.counters["elements"] = double(elements);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PolygonArcFit)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace bench_polygons
