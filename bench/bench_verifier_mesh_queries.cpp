// The target-mesh queries of the comparers: building the vertical-ray grid
// over 10^6 triangles, rays up and inside tests against it, and the signed
// distance of the dexel-block comparer (distance proxy plus inside test) on
// one thread and on all of them.

#include "foundation/geometry/qvTMesh.h"
#include "verifier/engine/qvvDistToolComparer.h"
#include "verifier/engine/qvvMeshQueries.h"
#include "verifier/simulation/qvvToolMoveSimulationList.h"
#include "verifier/util/qvvTool.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace bench_verifier_mesh_queries
{

using namespace Verifier;

namespace
{

// Times spatial queries on generated terrain meshes: building the ray index, casting rays, testing
// points and measuring signed distances. Terrain makes the meshes and RandomPoints the query
// positions, both before the timed loops. The first three benchmarks share one static mesh of
// about a million triangles, while the distance benchmark builds a smaller one as the target of a
// comparer. In the two threaded benchmarks all threads query one shared object, and the argument
// chooses between one thread and the OpenMP maximum.
typedef cadcam::qvTPoint3d<float> Point;
typedef cadcam::qvTMesh<float> FloatMesh;

// A wavy terrain of k x k squares over [0, k]^2, two triangles each, closed
// by a flat bottom at z = -2 and four walls.
misc::qvAutoPointer<FloatMesh> Terrain(int k)
{
    misc::qvAutoPointer<FloatMesh::PointList> points(new FloatMesh::PointList());
    misc::qvAutoPointer<FloatMesh::TriangleList> triangles(new FloatMesh::TriangleList());
    // Heights stay within 0.5 of zero, well above the bottom at -2, so the top never meets it.
    const auto height = [](int i, int j)
    { return 0.5f * std::sin(0.05f * float(i)) * std::cos(0.07f * float(j)); };
    // The points go in row by row with i running fastest, which the index formula in top relies
    // on: with k = 2, node (1, 2) is point 2 * 3 + 1 = 7.
    for (int j = 0; j <= k; ++j)
        for (int i = 0; i <= k; ++i)
            points->push_back(Point(float(i), float(j), height(i, j)));
    const auto top = [k](int i, int j) { return static_cast<uint32_t>(j * (k + 1) + i); };
    const auto add = [&](uint32_t a, uint32_t b, uint32_t c)
    { triangles->push_back(cadcam::qvMeshTriangle<Point>(a, b, c, Point(0, 0, 1))); };
    for (int j = 0; j < k; ++j)
        for (int i = 0; i < k; ++i)
        {
            // Both triangles share the diagonal from (i, j) to (i + 1, j + 1) and run
            // counter-clockwise seen from above.
            add(top(i, j), top(i + 1, j), top(i + 1, j + 1));
            add(top(i, j), top(i + 1, j + 1), top(i, j + 1));
        }
    // The bottom corners, then walls from the border of the top down to them.
    const uint32_t b0 = static_cast<uint32_t>(points->size());
    // The corners follow the (k + 1)^2 top points, so their indices are b0 to b0 + 3,
    // counter-clockwise from the origin.
    points->push_back(Point(0, 0, -2));
    points->push_back(Point(float(k), 0, -2));
    points->push_back(Point(float(k), float(k), -2));
    points->push_back(Point(0, float(k), -2));
    // The bottom triangles wind the other way from the top ones, so they face down.
    add(b0, b0 + 2, b0 + 1);
    add(b0, b0 + 3, b0 + 2);
    for (int i = 0; i < k; ++i)
    {
        add(top(i, 0), b0, top(i + 1, 0));
        add(top(i + 1, k), b0 + 2, top(i, k));
        add(top(0, i + 1), b0 + 3, top(0, i));
        add(top(k, i), b0 + 1, top(k, i + 1));
    }
    add(top(k, 0), b0, b0 + 1);
    add(top(0, k), b0 + 2, b0 + 3);
    return misc::qvAutoPointer<FloatMesh>(
        new FloatMesh(points, triangles, measures::qvUnitsFactory::METRIC));
}

// 707^2 squares: 10^6 triangles.
const int kMillionSide = 707;

// Built on the first call and then shared; callers fetch it ahead of their timed loops, so the
// construction of the mesh is not measured.
const misc::qvAutoPointer<FloatMesh>& MillionTriangles()
{
    static const misc::qvAutoPointer<FloatMesh> mesh = Terrain(kMillionSide);
    return mesh;
}

// The generator starts from the same seed on each call, so repeated calls with the same arguments
// give the same points and runs stay comparable.
std::vector<Point> RandomPoints(int count, float side, float low, float high)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> xy(0.0f, side);
    std::uniform_real_distribution<float> z(low, high);
    std::vector<Point> points;
    for (int i = 0; i < count; ++i)
        points.emplace_back(xy(random), xy(random), z(random));
    return points;
}

void BM_RayGridBuild(benchmark::State& state)
{
    const misc::qvAutoPointer<MeshRayIntersector::Mesh> mesh(MillionTriangles());
    for (auto _ : state)
    {
        // Constructed and destroyed within each iteration, so the time covers both the build of
        // the grid and its release.
        MeshRayIntersector intersector(mesh);
        benchmark::DoNotOptimize(intersector.GetCellCount());
    }
    state.counters["triangles"] = double(mesh->GetNumberOfTriangles());
}
BENCHMARK(BM_RayGridBuild)->Unit(benchmark::kMillisecond);

void BM_CastUp(benchmark::State& state)
{
    const misc::qvAutoPointer<MeshRayIntersector::Mesh> mesh(MillionTriangles());
    const MeshRayIntersector intersector(mesh);
    // The heights run from below the bottom at -2 to above the highest crest at 0.5, so some rays
    // start under the mesh, some within it and some over it.
    const std::vector<Point> points = RandomPoints(100000, float(kMillionSide), -3.0f, 3.0f);
    std::vector<float> hits;
    int64_t rays = 0;
    for (auto _ : state)
        for (const Point& p : points)
        {
            // Empties the list for the next ray but keeps its memory, so after the first rays the
            // loop hardly allocates.
            hits.clear();
            benchmark::DoNotOptimize(intersector.CastUp(p, hits));
            ++rays;
        }
    // One iteration casts 100,000 rays: the printed time is for the whole set, while the item rate
    // counts single rays.
    state.SetItemsProcessed(rays);
}
BENCHMARK(BM_CastUp)->Unit(benchmark::kMillisecond);

void BM_IsInside(benchmark::State& state)
{
    // The argument is a switch, not a thread count: 0 means one thread and 1 means as many as
    // OpenMP offers.
    const int threads = state.range(0) == 0 ? 1 : omp_get_max_threads();
    const PointInMeshVolumeTester tester{
        misc::qvAutoPointer<MeshRayIntersector::Mesh>(MillionTriangles())};
    const std::vector<Point> points = RandomPoints(200000, float(kMillionSide), -3.0f, 3.0f);
    const int count = static_cast<int>(points.size());
    int64_t tests = 0;
    int inside = 0;
    for (auto _ : state)
    {
#pragma omp parallel for num_threads(threads) schedule(static) reduction(+ : inside)
        // The reduction gives each thread its own counter and adds them up at the end, so the
        // threads share nothing they write to.
        for (int i = 0; i < count; ++i)
            inside += tester.IsInside(points[i]) ? 1 : 0;
        tests += count;
    }
    state.SetItemsProcessed(tests);
    state.counters["threads"] = threads;
    // Both totals run over all iterations, so the quotient is a share. About 2 of the 6 units of
    // height lie between bottom and terrain, so roughly a third is to be expected.
    state.counters["insideShare"] = double(inside) / double(tests);
}
// Real time is needed because the work is spread over OpenMP threads, and the CPU time of the
// calling thread would not show how long a pass takes.
BENCHMARK(BM_IsInside)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("allThreads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The dexel-block comparer's signed distance (mode 5) against a terrain of
// 2 * 300^2 triangles, as CalculateDeviations asks it from its threads.
void BM_SignedDistance(benchmark::State& state)
{
    const int threads = state.range(0) == 0 ? 1 : omp_get_max_threads();
    const int side = 300;
    qvvGeometry stockGeometry;
    // The box has the footprint of the terrain and reaches from its bottom at -2 to 1, above the
    // highest crest at 0.5.
    stockGeometry.SetBox(Point(0, 0, -2), Point(float(side), float(side), 1));
    misc::qvAutoPointer<qvvExtFieldWorkpiece> stock(new qvvExtFieldWorkpiece());
    stock->SetThreeViews(true);
    stock->SetPrecision(2.0f);
    stock->SetGeometry(stockGeometry);
    stock->SetColorSchemes(misc::qvAutoPointer<qvvEngineColorSchemes>(new qvvEngineColorSchemes()));
    qvvGeometry targetGeometry;
    targetGeometry.SetMesh(Terrain(side));
    misc::qvAutoPointer<qvvExtFieldWorkpiece> target(new qvvExtFieldWorkpiece());
    target->SetThreeViews(true);
    target->SetTarget(true);
    target->SetPrecision(2.0f);
    target->SetGeometry(targetGeometry);
    // The comparer is handed the address of this list, so the list is declared first and outlives
    // it. It stays empty, as no moves are simulated.
    qvvToolMoveSimulationList list;
    qvvDistToolComparer comparer{misc::qvAutoPointer<qvvWorkpiece>(stock),
                                 misc::qvAutoPointer<qvvWorkpiece>(target), &list};
    // Heights from -1 to 1.5 around a surface within 0.5 of zero give points on both sides of it.
    const std::vector<Point> points = RandomPoints(100000, float(side), -1.0f, 1.5f);
    const int count = static_cast<int>(points.size());
    int64_t queries = 0;
    double sum = 0.0;
    for (auto _ : state)
    {
#pragma omp parallel for num_threads(threads) schedule(dynamic, 256) reduction(+ : sum)
        // Threads fetch 256 points at a time, about 391 portions for 100,000 points, which evens
        // out the load when some distances take longer than others.
        for (int i = 0; i < count; ++i)
            sum += comparer.CalcDistance(points[i], Point(0, 0, 1), -1.0f);
        queries += count;
    }
    // The sum has no meaning of its own; using it keeps the compiler from dropping the distance
    // calls.
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(queries);
    state.counters["threads"] = threads;
}
BENCHMARK(BM_SignedDistance)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("allThreads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

} // namespace bench_verifier_mesh_queries
