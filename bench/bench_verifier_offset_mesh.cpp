/*
 * Times interval queries on an offset mesh rasterizer, its construction, and the driver that fills
 * a whole list surface. Terrain makes the same kind of wavy sheet for each of the three
 * benchmarks, always before the timed loop. The query and build benchmarks make a Rasterizer over
 * that mesh themselves, while the surface benchmark passes the mesh straight to
 * RasterizeOffsettedMeshIntoListSurface. Only the query benchmark varies the cell divisions, and
 * it afterwards samples cells outside the timing, so that query times can be set against how full
 * the cells are.
 */
#include "verifier/workpiece/qvvDexelField.h"
#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvOffsetMesh.h"
#include "verifier/workpiece/qvvSolidRasterizationOffsettedMesh.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace bench_verifier_offset_mesh
{

namespace
{

typedef Verifier::qvvSolidRasterizationOffsettedMesh<float> Rasterizer;
typedef cadcam::qvTPoint3d<float> P3;
typedef misc::qvAutoPointer<Verifier::qvvOffsetMesh> MeshPointer;

constexpr float kSide = 100.0f;
constexpr float kOffset = 1.0f;
constexpr int kNailsPerAxis = 200;

// A wavy terrain of k x k quads (2 k^2 triangles) over a 100 x 100 square;
// cellDivisions sets the mesh's cell size to side / cellDivisions.
MeshPointer Terrain(int k, float cellDivisions)
{
    MeshPointer mesh(new Verifier::qvvOffsetMesh(kSide / cellDivisions, 0.001f));
    const float step = kSide / static_cast<float>(k);
    // Corners depend only on (i, j), so neighbouring quads get bit-identical vertices and the
    // sheet has no cracks.
    auto point = [step](int i, int j)
    {
        const float x = static_cast<float>(i) * step;
        const float y = static_cast<float>(j) * step;
        return P3(x, y, 5.0f * std::sin(x * 0.1f) * std::cos(y * 0.13f));
    };
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j)
        {
            // Both halves share the diagonal from (i, j) to (i + 1, j + 1) and run
            // counter-clockwise seen from above, so their normals point to the same side of the
            // sheet.
            mesh->AddTriangle(point(i, j), point(i + 1, j), point(i + 1, j + 1), kOffset, 1);
            mesh->AddTriangle(point(i, j), point(i + 1, j + 1), point(i, j + 1), kOffset, 2);
        }
    return mesh;
}

// Mean triangles per cell over all cells and the fullest cell.
void CellCounters(benchmark::State& state, const Rasterizer& rasterizer)
{
    const Rasterizer::Octree& octree = rasterizer.GetOctree();
    const uint32_t n = octree.GetCellsPerAxis();
    double total = 0.0;
    size_t fullest = 0;
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t j = 0; j < n; ++j)
        {
            // Only layer 0 of the third index is read, so the grid counts as n x n cells. A
            // triangle listed in several cells is counted in each of them.
            const size_t count = octree.GetCellData(i, j, 0)->size();
            total += static_cast<double>(count);
            fullest = std::max(fullest, count);
        }
    state.counters["grid"] = static_cast<double>(n);
    // The cast comes before the multiplication, so n * n is formed in double and cannot wrap in 32
    // bits.
    state.counters["tri_per_cell"] = total / (static_cast<double>(n) * n);
    state.counters["max_per_cell"] = static_cast<double>(fullest);
}

// Arguments: quads per side, cell divisions of the side.
void QueryArguments(benchmark::internal::Benchmark* b)
{
    // 2 k^2 gives 968, 10082 and 100352 triangles. With 256 divisions a cell is about 0.39 wide,
    // with 4096 about 0.024.
    for (int k : {22, 71, 224})
        for (int divisions : {256, 4096})
            b->Args({k, divisions});
}

void BM_OffsetMeshNailQuery(benchmark::State& state)
{
    const MeshPointer mesh =
        Terrain(static_cast<int>(state.range(0)), static_cast<float>(state.range(1)));
    const Rasterizer rasterizer(mesh, 0);
    const float step = kSide / static_cast<float>(kNailsPerAxis);
    for (auto _ : state)
    {
        size_t intervals = 0;
        for (int i = 0; i < kNailsPerAxis; ++i)
            for (int j = 0; j < kNailsPerAxis; ++j)
            {
                // Nails stand in the middle of their 0.5 wide squares, at 0.25, 0.75 up to 99.75,
                // so none lies on the border of the terrain.
                const Rasterizer::Point2 p((static_cast<float>(i) + 0.5f) * step,
                                           (static_cast<float>(j) + 0.5f) * step);
                intervals += rasterizer.GetNailIntervals(p)->GetIntervals().size();
            }
        benchmark::DoNotOptimize(intervals);
    }
    // Per nail: triangles of its cell, and those whose solid it meets.
    double candidates = 0.0;
    double hits = 0.0;
    Rasterizer::NailClass nail;
    // Untimed sampling of each fourth nail in both directions: 50 x 50 = 2500 nails, the number
    // the sums are divided by below.
    for (int i = 0; i < kNailsPerAxis; i += 4)
        for (int j = 0; j < kNailsPerAxis; j += 4)
        {
            const Rasterizer::Point2 p((static_cast<float>(i) + 0.5f) * step,
                                       (static_cast<float>(j) + 0.5f) * step);
            const Rasterizer::Octree::DataListPointer cell =
                rasterizer.GetOctree().GetPointData(P3(p.x, p.y, 0.0f));
            candidates += static_cast<double>(cell->size());
            // The nail object is reused from one triangle to the next, since only the returned
            // flag counts here. The gap between cand/nail and hits/nail is the share of tests that
            // find nothing.
            for (const Rasterizer::Octree::DataPointer& triangle : *cell)
                hits += triangle->IntersectNail(p, nail, false) ? 1.0 : 0.0;
        }
    const double sampled = (kNailsPerAxis / 4) * (kNailsPerAxis / 4);
    state.counters["cand/nail"] = candidates / sampled;
    state.counters["hits/nail"] = hits / sampled;
    state.counters["triangles"] = static_cast<double>(mesh->GetTriangles().size());
    state.counters["nails/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kNailsPerAxis * kNailsPerAxis,
                           benchmark::Counter::kIsRate);
    CellCounters(state, rasterizer);
}
BENCHMARK(BM_OffsetMeshNailQuery)->Apply(QueryArguments)->Unit(benchmark::kMillisecond);

// Building the offset triangles and the grid.
void BM_OffsetMeshBuild(benchmark::State& state)
{
    const MeshPointer mesh = Terrain(static_cast<int>(state.range(0)), 4096.0f);
    for (auto _ : state)
    {
        const Rasterizer rasterizer(mesh, 0);
        // Reading the depth keeps the otherwise unused rasterizer from being optimised away. It is
        // destroyed at the end of the body, so its release is timed too.
        benchmark::DoNotOptimize(rasterizer.GetOctreeDepth());
    }
    state.counters["triangles/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(mesh->GetTriangles().size()),
        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OffsetMeshBuild)->Arg(22)->Arg(71)->Arg(224)->Unit(benchmark::kMillisecond);

// The whole driver into a 256 x 256 list surface, build included.
void BM_OffsetMeshIntoListSurface(benchmark::State& state)
{
    const MeshPointer mesh = Terrain(static_cast<int>(state.range(0)), 4096.0f);
    Verifier::qvvListSurface surface(2);
    // The height range is -10 to 10. The terrain stays within -5 to 5, so an offset of 1 still
    // leaves room on both sides.
    const float extent[3] = {kSide, kSide, 20.0f};
    const float origin[3] = {0.0f, 0.0f, -10.0f};
    surface.Initialize(extent, origin, kSide / 255.0f, kSide / 255.0f);
    const Verifier::qvvListSurfaceView view(surface);
    for (auto _ : state)
    {
        state.PauseTiming();
        // Each run has to start from an empty surface, otherwise later runs would work on the
        // intervals left by earlier ones. The reset is kept out of the timing.
        surface.ResetToEmpty();
        state.ResumeTiming();
        Verifier::RasterizeOffsettedMeshIntoListSurface(view, mesh, 0);
    }
    state.counters["nails/s"] = benchmark::Counter(static_cast<double>(state.iterations()) *
                                                       static_cast<double>(surface.size()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OffsetMeshIntoListSurface)->Arg(22)->Arg(71)->Arg(224)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace bench_verifier_offset_mesh
