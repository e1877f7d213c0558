// The export of a three-view dexel block through its triangulator: about
// 10^6 triangles of a pocketed stock, built once, streamed to a binary STL
// file per iteration; and the same surface as a drawable result and as a
// container mesh.
#include "verifier/render/qvv3OrthoWorkpieceTriangulator.h"
#include "verifier/render/qvvEngineColorSchemes.h"
#include "verifier/tests/qvvChunkSolids.h"
#include "verifier/util/qvvBinarySTLWriter.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/workpiece/qvvDexelField.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace
{

using namespace Verifier;

// Collector off (the exact-weld surface an export reader expects), from a
// settings file of its own while it lives.
class ExportSettings
{
public:
    ExportSettings()
        : m_folder(std::filesystem::temp_directory_path() /
                   ("ortho_bench_" + std::to_string(reinterpret_cast<uintptr_t>(this))))
    {
        std::filesystem::create_directories(m_folder);
        std::ofstream(m_folder / "DoduzuvoVozovo.ini") << "[DebugEngine]\nUseMCCollector=0\n";
        qvvEngineDebug::SetSettingsFolder(m_folder.string());
        qvvEngineDebug::Acquire(nullptr, false);
    }
    ~ExportSettings()
    {
        qvvEngineDebug::Release(nullptr);
        qvvEngineDebug::SetSettingsFolder(std::string());
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    ExportSettings(const ExportSettings&) = delete;
    ExportSettings& operator=(const ExportSettings&) = delete;

    std::string File(const char* name) const { return (m_folder / name).string(); }

private:
    std::filesystem::path m_folder;
};

// A stock of n x n cells with a pocket in its middle.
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
    ExportSettings settings;
    std::unique_ptr<qvvExtFieldWorkpiece> workpiece = Pocketed(kCells, kHeight);
    const Transform transform(*workpiece);
    qvv3OrthoWorkpieceTriangulator triangulator;
    const std::string path = settings.File("export.stl");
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
    ExportSettings settings;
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
    ExportSettings settings;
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

} // namespace
