// Chunk labelling of a list surface on a checkerboard of islands: blocks of
// 4 x 4 cells of material that touch their neighbours only at corners, so
// that every block is a chunk of its own. Islands of private nails, and
// islands that share the default nail (which labelling has to split into
// nails of their own, all but the largest group).

#include "verifier/workpiece/qvvListSurface.h"

#include <benchmark/benchmark.h>

#include <memory>

using Verifier::qvvListSurface;
using Verifier::qvvSurfaceElement;
using Verifier::qvvSurfaceElementList;

namespace
{

constexpr int kIsland = 4;

bool IsMaterial(int x, int y)
{
    return (x / kIsland + y / kIsland) % 2 == 0;
}

std::unique_ptr<qvvListSurface> MakeIslands(int cells, bool shared)
{
    const float extent[3] = {static_cast<float>(cells - 1), static_cast<float>(cells - 1), 10.0f};
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    std::unique_ptr<qvvListSurface> surface(new qvvListSurface(2));
    surface->Initialize(extent, origin, 1.0f, 1.0f);
    if (shared)
        surface->FillWithDefaultNail(1.0f, 9.0f);
    for (int y = 0; y < cells; ++y)
    {
        for (int x = 0; x < cells; ++x)
        {
            if (!IsMaterial(x, y))
            {
                surface->ResetCell(x, y);
                continue;
            }
            if (shared)
                continue;
            qvvSurfaceElementList* nail = surface->GetNailForWrite(x, y);
            // Two stacked segments per cell.
            nail->push_back(qvvSurfaceElement(1.0f, 0.0f, 0.0f, -1.0f, 0));
            nail->push_back(qvvSurfaceElement(4.0f, 0.0f, 0.0f, 1.0f, 0));
            nail->push_back(qvvSurfaceElement(6.0f, 0.0f, 0.0f, -1.0f, 0));
            nail->push_back(qvvSurfaceElement(9.0f, 0.0f, 0.0f, 1.0f, 0));
            nail->UpdateTopHeight();
        }
    }
    return surface;
}

void BM_LabelChunksPrivateIslands(benchmark::State& state)
{
    const int cells = static_cast<int>(state.range(0));
    std::unique_ptr<qvvListSurface> surface = MakeIslands(cells, false);
    int32_t chunks = 0;
    for (auto _ : state)
    {
        chunks = surface->LabelChunks(0);
        benchmark::DoNotOptimize(chunks);
    }
    state.counters["chunks"] = chunks;
    state.counters["cells/s"] = benchmark::Counter(static_cast<double>(cells) * cells,
                                                   benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LabelChunksPrivateIslands)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

// Each round starts from islands on the shared nail again.
void BM_LabelChunksSharedIslands(benchmark::State& state)
{
    const int cells = static_cast<int>(state.range(0));
    int32_t chunks = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<qvvListSurface> surface = MakeIslands(cells, true);
        state.ResumeTiming();
        chunks = surface->LabelChunks(0);
        benchmark::DoNotOptimize(chunks);
        state.PauseTiming();
        surface.reset();
        state.ResumeTiming();
    }
    state.counters["chunks"] = chunks;
    state.counters["cells/s"] = benchmark::Counter(static_cast<double>(cells) * cells,
                                                   benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LabelChunksSharedIslands)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

} // namespace
