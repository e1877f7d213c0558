// The marching-cubes walk of a three-view dexel block: cells and layers per
// second over a pocketed stock, with and without the flat-face collector;
// and the collector alone and in the walk over a flat 512 x 512 top, whose
// partner search must stay linear in the number of faces.
#include "verifier/render/qvvDexelCubeWalk.h"
#include "verifier/tests/qvvChunkSolids.h"
#include "verifier/tests/qvvDexelBlockFixtures.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace bench_verifier_mc_walk
{

namespace
{

using namespace Verifier;

// The debug settings with the collector switched as asked.
std::string CollectorSettings(bool on)
{
    return std::string("[DebugEngine]\nUseMCCollector=") + (on ? "1" : "0") + "\n";
}

// Counts what the walk emits; field space is its world.
class CountingWalk : public qvvDexelCubeWalk
{
public:
    void Walk(const qvvExtFieldWorkpiece& workpiece)
    {
        WalkCells(workpiece, -1.0f, workpiece.GetNailCountX(), -1.0f, workpiece.GetNailCountY());
    }
    size_t m_triangles = 0;

protected:
    void EmitCubeTriangle(Vertex vertices[3]) override
    {
        RepairMidpointVertices(vertices);
        ++m_triangles;
    }
    void EmitFaceTriangle(const Vertex&, const Vertex&, const Vertex&) override { ++m_triangles; }
    void MapToWorld(Vertex&) const override {}
};

std::unique_ptr<qvvExtFieldWorkpiece> Pocketed(float n, float height)
{
    const qvvtest::Solid solid = qvvtest::CentredPocketSolid(n, height);
    const float size[3] = {n, n, height + 0.6f};
    return qvvtest::MakeSolidWorkpiece(solid, true, size);
}

void BM_WalkPocketedBlock(benchmark::State& state)
{
    const float n = static_cast<float>(state.range(0));
    const float height = static_cast<float>(state.range(1));
    const bool collector = state.range(2) != 0;
    const qvvtest::ScopedDebugSettings setting(CollectorSettings(collector));
    const std::unique_ptr<qvvExtFieldWorkpiece> workpiece = Pocketed(n, height);
    const double cells = (workpiece->GetNailCountX() + 1.0) * (workpiece->GetNailCountY() + 1.0);
    // Every cell of the stock steps through the layers of its column.
    const double layers = cells * height;
    CountingWalk walk;
    for (auto _ : state)
    {
        walk.m_triangles = 0;
        walk.Walk(*workpiece);
        benchmark::DoNotOptimize(walk.m_triangles);
    }
    state.counters["cells/s"] =
        benchmark::Counter(cells * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["layers/s"] =
        benchmark::Counter(layers * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["triangles"] = static_cast<double>(walk.m_triangles);
}
BENCHMARK(BM_WalkPocketedBlock)
    ->Args({64, 32, 0})
    ->Args({64, 32, 1})
    ->Args({128, 64, 0})
    ->Args({128, 64, 1})
    ->Unit(benchmark::kMillisecond);

// The faces of a flat n x n top in walk order; doubling n must cost about
// four times as much, not sixteen.
void BM_CollectFlatTopFaces(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    qvvVertexDataPoint vertex;
    vertex.z = 3.5f;
    for (auto _ : state)
    {
        qvvFlatFaceList list;
        for (int x = 0; x < n; ++x)
            for (int y = 0; y < n; ++y)
            {
                const float corner[3] = {static_cast<float>(x + 1), static_cast<float>(y + 1),
                                         3.0f};
                list.Add(qvvFlatFace(corner, vertex, 15));
            }
        benchmark::DoNotOptimize(list.Size());
    }
    state.counters["faces/s"] = benchmark::Counter(static_cast<double>(n) * n * state.iterations(),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CollectFlatTopFaces)->Arg(128)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);

// The whole walk of a 512 x 512 slab with the collector on.
void BM_WalkFlatTop512(benchmark::State& state)
{
    const qvvtest::ScopedDebugSettings setting(CollectorSettings(true));
    const qvvtest::Solid slab = {{{-1.0f, -1.0f, 0.4f}, {513.0f, 513.0f, 1.6f}}};
    const float size[3] = {511.0f, 511.0f, 2.0f};
    const std::unique_ptr<qvvExtFieldWorkpiece> workpiece =
        qvvtest::MakeSolidWorkpiece(slab, true, size);
    CountingWalk walk;
    for (auto _ : state)
    {
        walk.m_triangles = 0;
        walk.Walk(*workpiece);
        benchmark::DoNotOptimize(walk.m_triangles);
    }
    state.counters["triangles"] = static_cast<double>(walk.m_triangles);
}
BENCHMARK(BM_WalkFlatTop512)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace bench_verifier_mc_walk
