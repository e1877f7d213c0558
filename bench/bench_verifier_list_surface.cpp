// The write path of a list surface: the first write of a cell copies the
// shared nail it points to, later writes find the cell's own nail. And what a
// written cell costs in memory on this platform, beside the surface's own
// estimate (laid out for a 32-bit build).

#include "verifier/workpiece/qvvListSurface.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

namespace bench_verifier_list_surface
{

using Verifier::qvvListSurface;

namespace
{

constexpr float kExtent[3] = {511.0f, 511.0f, 50.0f};
constexpr float kOrigin[3] = {0.0f, 0.0f, 0.0f};

// 512 x 512 cells, all on the one-segment default nail.
std::unique_ptr<qvvListSurface> MakeStock()
{
    std::unique_ptr<qvvListSurface> surface(new qvvListSurface(2));
    surface->Initialize(kExtent, kOrigin, 1.0f, 1.0f);
    surface->FillWithDefaultNail(0.0f, 50.0f);
    return surface;
}

// Resident set of the process in bytes, from the kernel's status file.
long long ResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key)
    {
        if (key == "VmRSS:")
        {
            long long kilobytes = 0;
            status >> kilobytes;
            return kilobytes * 1024;
        }
        status.ignore(1 << 20, '\n');
    }
    return 0;
}

void BM_GetNailForWrite_CopiesSharedNail(benchmark::State& state)
{
    std::unique_ptr<qvvListSurface> surface = MakeStock();
    const int count = 512;
    int x = 0;
    int y = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(surface->GetNailForWrite(x, y));
        if (++x == count)
        {
            x = 0;
            if (++y == count)
            {
                y = 0;
                state.PauseTiming();
                surface = MakeStock();
                state.ResumeTiming();
            }
        }
    }
}
BENCHMARK(BM_GetNailForWrite_CopiesSharedNail);

void BM_GetNailForWrite_AlreadyPrivate(benchmark::State& state)
{
    std::unique_ptr<qvvListSurface> surface = MakeStock();
    const int count = 512;
    for (int y = 0; y < count; ++y)
        for (int x = 0; x < count; ++x)
            surface->GetNailForWrite(x, y);
    int x = 0;
    int y = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(surface->GetNailForWrite(x, y));
        if (++x == count)
        {
            x = 0;
            y = (y + 1) % count;
        }
    }
}
BENCHMARK(BM_GetNailForWrite_AlreadyPrivate);

// Touches every cell of a fresh surface once and reports what a touched cell
// costs on this platform against EstimateMemory's per-cell figure:
// requested = its 8-byte cell pointer + the nail object + its element storage;
// resident = the growth of the resident set (allocator overhead included). The
// resident figure holds only in a fresh process, where the heap cannot reuse
// memory that earlier benchmarks freed: run it alone
// (--benchmark_filter=TouchedCell).
void BM_TouchedCellMemory(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::unique_ptr<qvvListSurface> surface = MakeStock();
        const double cells = static_cast<double>(surface->size());
        const long long before = ResidentBytes();
        double requested = 0.0;
        for (size_t i = 0; i < surface->size(); ++i)
        {
            const Verifier::qvvSurfaceElementList* nail =
                surface->GetNailForWriteAt(static_cast<int64_t>(i));
            requested += static_cast<double>(
                sizeof(*nail) + nail->capacity() * sizeof(Verifier::qvvSurfaceElement));
        }
        const long long after = ResidentBytes();
        state.counters["requestedPerTouchedCell"] = requested / cells + sizeof(void*);
        state.counters["residentPerTouchedCell"] =
            static_cast<double>(after - before) / cells + sizeof(void*);
        state.counters["estimatePerCell"] = static_cast<double>(surface->EstimateMemory()) / cells;
    }
}
BENCHMARK(BM_TouchedCellMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace bench_verifier_list_surface
