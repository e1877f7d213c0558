// Chunk labelling of a list surface on a checkerboard of islands: blocks of
// 4 x 4 cells of material that touch their neighbours only at corners, so
// that every block is a chunk of its own. Islands of private nails, and
// islands that share the default nail (which labelling has to split into
// nails of their own, all but the largest group).
//
// Then the cross-section labelling of three-view workpieces: n x n columns
// of material standing apart, over cubic grids, on 1 and on 2 threads.

#include "verifier/workpiece/qvvChunkOperations.h"
#include "verifier/workpiece/qvvDexelField.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvGeometry.h"
#include "verifier/workpiece/qvvListSurface.h"

#include <benchmark/benchmark.h>

#include <omp.h>

#include <memory>

namespace bench_verifier_chunks
{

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

// A cube of `cells` cells a side holding columns x columns boxes, each
// spanning 80 % of the height and separated by a gap of a fifth of its
// pitch: columns^2 chunks. Every view gets the exact nails.
std::unique_ptr<Verifier::qvvExtFieldWorkpiece> MakeColumns(int cells, int columns)
{
    std::unique_ptr<Verifier::qvvExtFieldWorkpiece> workpiece(new Verifier::qvvExtFieldWorkpiece());
    workpiece->SetThreeViews(true);
    workpiece->SetPrecision(1.0f);
    const float size = static_cast<float>(cells - 1);
    Verifier::qvvGeometry geometry;
    geometry.SetBox(cadcam::qvTPoint3d<float>(0.0f, 0.0f, 0.0f),
                    cadcam::qvTPoint3d<float>(size, size, size));
    workpiece->SetGeometry(geometry);
    const float pitch = size / static_cast<float>(columns);
    const float gap = pitch / 5.0f;
    // Off the grid lines by a quarter cell.
    auto inColumn = [&](float p, float& lo, float& hi)
    {
        const int k = static_cast<int>(p / pitch);
        lo = static_cast<float>(k) * pitch + gap / 2.0f + 0.25f;
        hi = static_cast<float>(k + 1) * pitch - gap / 2.0f + 0.25f;
        return k < columns && lo < p && p < hi;
    };
    const float bottom = 0.1f * size + 0.25f;
    const float top = 0.9f * size + 0.25f;
    static const int axes[3][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}};
    for (int view = 0; view < 3; ++view)
    {
        Verifier::qvvListSurface& surface =
            workpiece->GetView(static_cast<Verifier::qvvExtFieldWorkpiece::ViewIndex>(view));
        const Verifier::qvvListSurfaceView grid(surface);
        for (int32_t j = 0; j < grid.GetYScaling().m_count; ++j)
        {
            for (int32_t i = 0; i < grid.GetXScaling().m_count; ++i)
            {
                float p[3];
                p[axes[view][0]] =
                    static_cast<float>(i) * grid.GetXScaling().m_step + grid.GetXScaling().m_origin;
                p[axes[view][1]] =
                    static_cast<float>(j) * grid.GetYScaling().m_step + grid.GetYScaling().m_origin;
                float lo[3] = {bottom, bottom, bottom};
                float hi[3] = {top, top, top};
                bool inside = true;
                for (int k = 0; k < 2; ++k)
                {
                    const int axis = axes[view][k];
                    inside = inside && (axis == 2 ? bottom < p[2] && p[2] < top
                                                  : inColumn(p[axis], lo[axis], hi[axis]));
                }
                if (!inside)
                {
                    surface.ResetCell(i, j);
                    continue;
                }
                const int w = axes[view][2];
                Verifier::qvvSurfaceElementList* nail = surface.GetNailForWrite(i, j);
                nail->clear();
                if (w == 2)
                {
                    nail->push_back(
                        qvvSurfaceElement(bottom - grid.GetZOffset(), 0.0f, 0.0f, -1.0f, 0));
                    nail->push_back(
                        qvvSurfaceElement(top - grid.GetZOffset(), 0.0f, 0.0f, 1.0f, 0));
                }
                else
                {
                    for (int k = 0; k < columns; ++k)
                    {
                        const float a = static_cast<float>(k) * pitch + gap / 2.0f + 0.25f;
                        const float b = static_cast<float>(k + 1) * pitch - gap / 2.0f + 0.25f;
                        nail->push_back(
                            qvvSurfaceElement(a - grid.GetZOffset(), 0.0f, 0.0f, -1.0f, 0));
                        nail->push_back(
                            qvvSurfaceElement(b - grid.GetZOffset(), 0.0f, 0.0f, 1.0f, 0));
                    }
                }
                nail->UpdateTopHeight();
            }
        }
    }
    return workpiece;
}

// Arguments: cells a side, columns a side (chunks = columns^2), threads.
void BM_MarkChunksInThreeViews(benchmark::State& state)
{
    const int cells = static_cast<int>(state.range(0));
    const int columns = static_cast<int>(state.range(1));
    const int threads = static_cast<int>(state.range(2));
    std::unique_ptr<Verifier::qvvExtFieldWorkpiece> workpiece = MakeColumns(cells, columns);
    const int previous = omp_get_max_threads();
    omp_set_num_threads(threads);
    int32_t chunks = 0;
    for (auto _ : state)
    {
        chunks = Verifier::qvvChunkOperations::MarkChunksInThreeViews(*workpiece);
        benchmark::DoNotOptimize(chunks);
    }
    omp_set_num_threads(previous);
    state.counters["chunks"] = chunks;
    state.counters["cells/s"] =
        benchmark::Counter(3.0 * cells * cells, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MarkChunksInThreeViews)
    ->ArgsProduct({{128, 256}, {1, 4, 10}, {1, 2}})
    ->Unit(benchmark::kMillisecond);
// The largest grids once per size: seconds a run.
BENCHMARK(BM_MarkChunksInThreeViews)
    ->ArgsProduct({{512}, {1, 10}, {1, 2}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

} // namespace bench_verifier_chunks
