// The marching-cubes walk of a three-view dexel block: cells and layers per
// second over a pocketed stock, with and without the flat-face collector;
// and the collector alone and in the walk over a flat 512 x 512 top, whose
// partner search must stay linear in the number of faces.
#include "verifier/render/qvvDexelCubeWalk.h"
#include "verifier/render/qvvEngineColorSchemes.h"
#include "verifier/tests/qvvChunkSolids.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace
{

using namespace Verifier;

// The debug settings with the collector switched as asked, from a settings
// file of its own while it lives.
class CollectorSetting
{
public:
    explicit CollectorSetting(bool on)
        : m_folder(std::filesystem::temp_directory_path() /
                   ("mc_walk_bench_" + std::to_string(reinterpret_cast<uintptr_t>(this))))
    {
        std::filesystem::create_directories(m_folder);
        std::ofstream(m_folder / "DoduzuvoVozovo.ini")
            << "[DebugEngine]\nUseMCCollector=" << (on ? 1 : 0) << "\n";
        qvvEngineDebug::SetSettingsFolder(m_folder.string());
        qvvEngineDebug::Acquire(nullptr, false);
    }
    ~CollectorSetting()
    {
        qvvEngineDebug::Release(nullptr);
        qvvEngineDebug::SetSettingsFolder(std::string());
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    CollectorSetting(const CollectorSetting&) = delete;
    CollectorSetting& operator=(const CollectorSetting&) = delete;

private:
    std::filesystem::path m_folder;
};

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
    const float lo = 0.3f, hi = n - 0.3f;
    const float a = n * 0.25f + 0.4f, b = n * 0.75f + 0.4f;
    const float floor = height * 0.4f + 0.3f;
    const qvvtest::Solid solid = {
        {{lo, lo, 0.3f}, {hi, hi, floor}},  {{lo, lo, floor}, {a, hi, height}},
        {{b, lo, floor}, {hi, hi, height}}, {{a, lo, floor}, {b, a, height}},
        {{a, b, floor}, {b, hi, height}},
    };
    const float size[3] = {n, n, height + 0.6f};
    return qvvtest::MakeSolidWorkpiece(solid, true, size);
}

void BM_WalkPocketedBlock(benchmark::State& state)
{
    const float n = static_cast<float>(state.range(0));
    const float height = static_cast<float>(state.range(1));
    const bool collector = state.range(2) != 0;
    const CollectorSetting setting(collector);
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
    const CollectorSetting setting(true);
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
