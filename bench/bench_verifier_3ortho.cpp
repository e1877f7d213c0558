// The export of a three-view dexel block through its triangulator: about
// 10^6 triangles of a pocketed stock, built once, streamed to a binary STL
// file per iteration; and the same surface as a drawable result and as a
// container mesh; and the volume summed again over the whole stock.
#include "testing/qvTempFolder.h"
#include "verifier/render/qvv3OrthoWorkpieceTriangulator.h"
#include "verifier/tests/qvvChunkSolids.h"
#include "verifier/tests/qvvDexelBlockFixtures.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/util/qvvBinarySTLWriter.h"
#include "verifier/workpiece/qvvDexelField.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace bench_verifier_3ortho
{

namespace
{

using namespace Verifier;

// Collector off: the exact-weld surface an export reader expects.
const char kExportSettings[] = "[DebugEngine]\nUseMCCollector=0\n";

// A stock of n x n cells with a pocket in its middle.
std::unique_ptr<qvvExtFieldWorkpiece> Pocketed(float n, float height)
{
    const qvvtest::Solid solid = qvvtest::CentredPocketSolid(n, height);
    const float size[3] = {n, n, height + 1.0f};
    std::unique_ptr<qvvExtFieldWorkpiece> workpiece =
        qvvtest::MakeSolidWorkpiece(solid, true, size);
    workpiece->SetColorSchemes(
        misc::qvAutoPointer<qvvEngineColorSchemes>(new qvvEngineColorSchemes()));
    return workpiece;
}

struct Transform
{
    explicit Transform(qvvExtFieldWorkpiece& workpiece)
    {
        const qvvListSurfaceView grid(workpiece.GetView(qvvExtFieldWorkpiece::VIEW_XYZ));
        scale[0] = grid.GetXScaling().m_step;
        scale[1] = grid.GetYScaling().m_step;
        origin[0] = grid.GetXScaling().m_origin;
        origin[1] = grid.GetYScaling().m_origin;
        origin[2] = grid.GetZOffset();
    }
    float scale[3] = {1.0f, 1.0f, 1.0f};
    float origin[3] = {0.0f, 0.0f, 0.0f};
};

// About 10^6 triangles: 4 n^2 top and bottom plus the walls.
constexpr float kCells = 480.0f;
constexpr float kHeight = 12.0f;

void BM_ThreeOrthoStlExport(benchmark::State& state)
{
    const qvvtest::ScopedDebugSettings settings(kExportSettings);
    std::unique_ptr<qvvExtFieldWorkpiece> workpiece = Pocketed(kCells, kHeight);
    const Transform transform(*workpiece);
    qvv3OrthoWorkpieceTriangulator triangulator;
    const qvtest::TempFolder folder;
    const std::string path = folder.File("export.stl");
    uint32_t facets = 0;
    for (auto _ : state)
    {
        qvvBinarySTLWriter writer(path);
        benchmark::DoNotOptimize(
            triangulator.WriteSurface(&writer, *workpiece, transform.origin, transform.scale));
        facets = writer.GetFacetCount();
        writer.Close();
    }
    state.counters["triangles"] = facets;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(facets));
}
BENCHMARK(BM_ThreeOrthoStlExport)->Unit(benchmark::kMillisecond);

void BM_ThreeOrthoDrawableResult(benchmark::State& state)
{
    const qvvtest::ScopedDebugSettings settings(kExportSettings);
    std::unique_ptr<qvvExtFieldWorkpiece> workpiece = Pocketed(kCells, kHeight);
    const Transform transform(*workpiece);
    qvv3OrthoWorkpieceTriangulator triangulator;
    size_t triangles = 0;
    for (auto _ : state)
    {
        const qvvTriangulationResult* result =
            triangulator.WriteSurface(nullptr, *workpiece, transform.origin, transform.scale);
        triangles = result->m_flatVertices.size() / 3;
        benchmark::DoNotOptimize(result);
    }
    state.counters["triangles"] = static_cast<double>(triangles);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(triangles));
}
BENCHMARK(BM_ThreeOrthoDrawableResult)->Unit(benchmark::kMillisecond);

void BM_ThreeOrthoContainerMesh(benchmark::State& state)
{
    const qvvtest::ScopedDebugSettings settings(kExportSettings);
    std::unique_ptr<qvvExtFieldWorkpiece> workpiece = Pocketed(kCells, kHeight);
    qvv3OrthoWorkpieceTriangulator triangulator;
    size_t triangles = 0;
    for (auto _ : state)
    {
        misc::qvAutoPointer<qvvVertexDataMesh> mesh;
        triangulator.BuildMesh(mesh, *workpiece);
        triangles = mesh->GetNumberOfTriangles();
        benchmark::DoNotOptimize(mesh);
    }
    state.counters["triangles"] = static_cast<double>(triangles);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(triangles));
}
BENCHMARK(BM_ThreeOrthoContainerMesh)->Unit(benchmark::kMillisecond);

// The stock's volume summed again over the whole pocketed block, as after a
// cut across all of it: one view (0) against three (1), whose side views
// correct the XYZ view's sum along the pocket's walls.
void BM_ThreeOrthoVolumeUpdate(benchmark::State& state)
{
    const bool threeViews = state.range(0) != 0;
    const qvvtest::Solid solid = qvvtest::CentredPocketSolid(kCells, kHeight);
    const float size[3] = {kCells, kCells, kHeight + 1.0f};
    std::unique_ptr<qvvExtFieldWorkpiece> workpiece =
        qvvtest::MakeSolidWorkpiece(solid, threeViews, size);
    qvvFloatBox all;
    all.m_min.Set(-1.0f, -1.0f, -1.0f);
    all.m_max.Set(kCells + 1.0f, kCells + 1.0f, kHeight + 2.0f);
    float volume = 0.0f;
    for (auto _ : state)
    {
        workpiece->MarkChangedBox(all, true);
        volume = workpiece->ComputeVolume();
        benchmark::DoNotOptimize(volume);
    }
    state.counters["volume"] = volume;
}
BENCHMARK(BM_ThreeOrthoVolumeUpdate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace bench_verifier_3ortho
