// Full deviation calculations of the height-field comparer and of the two
// distance-tool comparers, on one thread and on all of them, and the cost of
// one distance query of each distance-tool comparer (the distance proxy and
// the ray tests behind it).
//
// Arguments: nails (the stock's surface cells; for three views the cells of
// all views), then threads (-1 all processors).
#include "verifier/engine/qvvDistToolComparer.h"
#include "verifier/engine/qvvFieldWorkpieceComparer.h"
#include "verifier/simulation/qvvToolMoveSimulationList.h"
#include "verifier/tests/qvvDexelBlockFixtures.h"
#include "verifier/tests/qvvTestMeshes.h"
#include "verifier/util/qvvTool.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace bench_verifier_comparers
{

namespace
{

using namespace Verifier;
typedef cadcam::qvTPoint3d<float> P3;
typedef misc::qvAutoPointer<qvvWorkpiece> WorkpiecePtr;

const float kSide = 100.0f;
const float kDepth = 50.0f;
// The target surface lies about this high; the stock stays this far above
// it, with pockets cut below it.
const float kSurface = 30.0f;
const float kAllowance = 0.3f;
// Triangles per side of the target terrain, twice as many per row.
const int kTerrainQuads = 150;

float Terrain(float x, float y)
{
    return kSurface + 2.0f * std::sin(0.11f * x) * std::cos(0.07f * y) + 0.02f * x;
}

// Pockets 0.2 below the target in a 10 x 10 pattern.
float StockHeight(float x, float y)
{
    const float u = std::fmod(x, 10.0f);
    const float v = std::fmod(y, 10.0f);
    const bool pocket = u > 4.0f && u < 6.0f && v > 4.0f && v < 6.0f;
    return Terrain(x, y) + (pocket ? -0.2f : kAllowance);
}

// The terrain over the stock's square, closed by walls and a floor at z 1,
// wound outwards.
misc::qvAutoPointer<qvvtest::FloatMesh> TerrainSolid()
{
    const int n = kTerrainQuads;
    const float step = kSide / static_cast<float>(n);
    std::vector<P3> points;
    const auto top = [n](int i, int j) { return static_cast<uint32_t>(j * (n + 1) + i); };
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
        {
            const float x = static_cast<float>(i) * step;
            const float y = static_cast<float>(j) * step;
            points.push_back(P3(x, y, Terrain(x, y)));
        }
    std::vector<std::vector<uint32_t>> faces;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
        {
            faces.push_back({top(i, j), top(i + 1, j), top(i + 1, j + 1)});
            faces.push_back({top(i, j), top(i + 1, j + 1), top(i, j + 1)});
        }
    // The floor's points below each border point of the terrain.
    const auto below = [&](uint32_t index)
    {
        points.push_back(P3(points[index].x, points[index].y, 1.0f));
        return static_cast<uint32_t>(points.size() - 1);
    };
    std::vector<uint32_t> ring;
    for (int i = 0; i < n; ++i)
        ring.push_back(top(i, 0));
    for (int j = 0; j < n; ++j)
        ring.push_back(top(n, j));
    for (int i = n; i > 0; --i)
        ring.push_back(top(i, n));
    for (int j = n; j > 0; --j)
        ring.push_back(top(0, j));
    std::vector<uint32_t> floorRing;
    for (uint32_t index : ring)
        floorRing.push_back(below(index));
    for (size_t k = 0; k < ring.size(); ++k)
    {
        const size_t next = (k + 1) % ring.size();
        faces.push_back({ring[k], floorRing[k], floorRing[next]});
        faces.push_back({ring[k], floorRing[next], ring[next]});
    }
    // The floor as a fan around its centre.
    points.push_back(P3(kSide / 2, kSide / 2, 1.0f));
    const uint32_t centre = static_cast<uint32_t>(points.size() - 1);
    for (size_t k = 0; k < floorRing.size(); ++k)
        faces.push_back({centre, floorRing[(k + 1) % floorRing.size()], floorRing[k]});
    return qvvtest::MakeMesh(points, faces);
}

const misc::qvAutoPointer<qvvtest::FloatMesh>& SharedTerrain()
{
    static const misc::qvAutoPointer<qvvtest::FloatMesh> mesh = TerrainSolid();
    return mesh;
}

qvvGeometry Box(float top)
{
    qvvGeometry geometry;
    geometry.SetBox(P3(0, 0, 0), P3(kSide, kSide, top));
    return geometry;
}

// A height field of about `nails` nodes over the square with the heights of
// the function.
misc::qvAutoPointer<qvvFieldWorkpiece> HeightField(int64_t nails, float (*height)(float, float))
{
    misc::qvAutoPointer<qvvFieldWorkpiece> field(new qvvFieldWorkpiece());
    field->SetPrecision(kSide / (std::sqrt(static_cast<float>(nails)) - 1.0f));
    field->SetGeometry(Box(kDepth));
    const float step = field->GetXScaling().m_step;
    const int32_t nx = field->GetXScaling().m_count;
    const int32_t ny = field->GetYScaling().m_count;
    qvvNailVector& nodes = field->GetGrid().GetElements();
#pragma omp parallel for
    for (int32_t r = 0; r < ny; ++r)
        for (int32_t c = 0; c < nx; ++c)
        {
            qvvSurfaceElement& node = nodes[static_cast<size_t>(c) + static_cast<size_t>(r) * nx];
            node.m_height = height(static_cast<float>(c) * step, static_cast<float>(r) * step);
            node.m_data.m_value = 0.0f;
        }
    return field;
}

int ThreadCount(int64_t argument)
{
    return argument < 0 ? omp_get_num_procs() : static_cast<int>(argument);
}

// Sets the thread count for the run and back afterwards.
class Threads
{
public:
    explicit Threads(int64_t argument) : m_previous(omp_get_max_threads())
    {
        omp_set_num_threads(ThreadCount(argument));
    }
    ~Threads() { omp_set_num_threads(m_previous); }

private:
    int m_previous;
};

void FullCalculation(benchmark::State& state, qvvWorkpieceComparer& comparer, int64_t nails)
{
    for (auto _ : state)
    {
        comparer.Invalidate();
        comparer.CalculateDeviations(nullptr);
    }
    state.SetItemsProcessed(state.iterations() * nails);
    state.counters["threads"] = ThreadCount(state.range(1));
}

// ---- height field against its rasterised target --------------------------------

void BM_FieldComparer(benchmark::State& state)
{
    const Threads threads(state.range(1));
    const WorkpiecePtr stock(HeightField(state.range(0), StockHeight));
    const WorkpiecePtr target(HeightField(state.range(0), Terrain));
    qvvToolMoveSimulationList list;
    qvvFieldWorkpieceComparer comparer(stock, target, &list);
    FullCalculation(state, comparer, state.range(0));
}
BENCHMARK(BM_FieldComparer)
    ->ArgsProduct({{1000000, 10000000}, {1, -1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// ---- height field against the target mesh --------------------------------------

WorkpiecePtr MeshTargetField()
{
    // The distance-tool comparer reads only the target's mesh: the target
    // is not rasterised.
    misc::qvAutoPointer<qvvFieldWorkpiece> target(new qvvFieldWorkpiece());
    target->SetComparerKind(1);
    target->SetTarget(true);
    target->SetPrecision(1.0f);
    qvvGeometry geometry;
    geometry.SetMesh(SharedTerrain());
    target->SetGeometry(geometry);
    return WorkpiecePtr(target);
}

void BM_FieldDistToolComparer(benchmark::State& state)
{
    const WorkpiecePtr stock(HeightField(state.range(0), StockHeight));
    qvvToolMoveSimulationList list;
    qvvFieldWorkPieceComparerDistTool comparer(stock, MeshTargetField(), &list);
    // After the comparer: its set-up takes the thread count of the settings.
    const Threads threads(state.range(1));
    FullCalculation(state, comparer, state.range(0));
}
BENCHMARK(BM_FieldDistToolComparer)
    ->ArgsProduct({{1000000, 10000000}, {1, -1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// ---- three views against the target mesh ---------------------------------------

// Cells of the three views.
int64_t ThreeViewCells(const qvvExtFieldWorkpiece& stock)
{
    int64_t cells = 0;
    for (const qvvExtFieldWorkpiece::ViewIndex view :
         {qvvExtFieldWorkpiece::VIEW_XYZ, qvvExtFieldWorkpiece::VIEW_YZX,
          qvvExtFieldWorkpiece::VIEW_ZXY})
        cells += static_cast<int64_t>(stock.GetView(view).GetXScaling().m_count) *
                 stock.GetView(view).GetYScaling().m_count;
    return cells;
}

struct ThreeViews
{
    explicit ThreeViews(int64_t nails)
        : stock(new qvvExtFieldWorkpiece()), target(new qvvExtFieldWorkpiece())
    {
        // n^2 cells in the x-y view, n^2 depth / side in each of the others.
        const float depth = kSurface + kAllowance;
        const float n = std::sqrt(static_cast<float>(nails) / (1.0f + 2.0f * depth / kSide));
        qvvtest::SetUpThreeViewStock(*stock, Box(depth), kSide / n, qvvColor(1.0f, 0.0f, 0.0f),
                                     qvvColor(0.0f, 1.0f, 0.0f));
        // Only the mesh counts: a coarse target grid.
        target->SetThreeViews(true);
        target->SetTarget(true);
        target->SetPrecision(2.0f);
        qvvGeometry geometry;
        geometry.SetMesh(SharedTerrain());
        target->SetGeometry(geometry);
    }

    misc::qvAutoPointer<qvvExtFieldWorkpiece> stock;
    misc::qvAutoPointer<qvvExtFieldWorkpiece> target;
    qvvToolMoveSimulationList list;
};

void BM_DistToolComparer(benchmark::State& state)
{
    ThreeViews views(state.range(0));
    qvvDistToolComparer comparer(WorkpiecePtr(views.stock), WorkpiecePtr(views.target),
                                 &views.list);
    // After the comparer: its set-up takes the thread count of the settings.
    const Threads threads(state.range(1));
    FullCalculation(state, comparer, ThreeViewCells(*views.stock));
}
BENCHMARK(BM_DistToolComparer)
    ->ArgsProduct({{1000000, 10000000}, {1, -1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// ---- one distance query ----------------------------------------------------------

std::vector<P3> QueryPoints()
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> across(0.0f, kSide);
    std::uniform_real_distribution<float> above(-1.0f, 2.0f);
    std::vector<P3> points;
    for (int i = 0; i < 4096; ++i)
    {
        const float x = across(random);
        const float y = across(random);
        points.push_back(P3(x, y, Terrain(x, y) + above(random)));
    }
    return points;
}

void Queries(benchmark::State& state, qvvWorkpieceComparer& comparer)
{
    const std::vector<P3> points = QueryPoints();
    const P3 up(0.0f, 0.0f, 1.0f);
    size_t next = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(comparer.CalcDistance(points[next], up, 0.0f));
        next = (next + 1) % points.size();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_FieldDistToolQuery(benchmark::State& state)
{
    const WorkpiecePtr stock(HeightField(10000, StockHeight));
    qvvToolMoveSimulationList list;
    qvvFieldWorkPieceComparerDistTool comparer(stock, MeshTargetField(), &list);
    Queries(state, comparer);
}
BENCHMARK(BM_FieldDistToolQuery);

void BM_DistToolQuery(benchmark::State& state)
{
    ThreeViews views(20000);
    qvvDistToolComparer comparer(WorkpiecePtr(views.stock), WorkpiecePtr(views.target),
                                 &views.list);
    Queries(state, comparer);
}
BENCHMARK(BM_DistToolQuery);

} // namespace

} // namespace bench_verifier_comparers
