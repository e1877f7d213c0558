/*
 * Measures how long a distance calculator takes to build its tree over a triangle mesh, and how
 * fast closest-point queries run through a proxy in front of it. Both benchmarks use the same wavy
 * terrain, the build at three sizes and the queries at one. A query goes from the proxy to a
 * counting wrapper and from there to the calculator, so what the wrapper doesn't count was
 * answered by the proxy. The queries are either random or follow scan lines with repeated points,
 * on one thread or on all.
 */
#include "foundation/cadcam/qv3dDistCalcMeshProxy.h"
#include "foundation/cadcam/qvDistToolMeshPoint.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace bench_distance
{

namespace
{

typedef cadcam::qvTPoint3d<float> Point;
typedef distcalc::qv3dIDistCalcMesh<float> Interface;
typedef Interface::Mesh Mesh;
typedef distTool::qvDistToolMeshPoint<float> Calculator;
typedef distcalc::qvMeshBspNode<float> Node;

// A wavy height field of about `triangles` triangles over [0, n] x [0, n].
std::unique_ptr<Mesh> Terrain(int64_t triangles, int& n)
{
    // Two triangles per cell, rounded down: 100000 asked gives n = 223 and 2 * 223 * 223 = 99458
    // triangles. The caller needs n to place its queries.
    n = static_cast<int>(std::sqrt(triangles / 2.0));
    std::unique_ptr<Mesh> mesh(new Mesh(measures::qvUnitsFactory::METRIC));
    auto& points = *mesh->GetPointList();
    auto& list = *mesh->GetTriangleList();
    // Stretches the waves with the grid, so the shape has the same number of waves at any size and
    // only the triangles get finer.
    const float scale = 40.0f / float(n);
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j)
            points.emplace_back(float(i), float(j),
                                5.0f * std::sin(0.7f * i * scale) * std::cos(0.45f * j * scale));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
        {
            // Index of point (i, j) in the order the points were added, with n + 1 points per i; b
            // is its neighbour at i + 1. Both triangles share the diagonal from a to b + 1.
            const uint32_t a = i * (n + 1) + j;
            const uint32_t b = a + n + 1;
            list.emplace_back(a, b, b + 1, Point(0, 0, 1));
            list.emplace_back(a, b + 1, a + 1, Point(0, 0, 1));
        }
    return mesh;
}

// What the tree holds on the heap: nodes, leaf entries, the per-thread
// triangle caches, and the calculator's points and triangles.
double TreeBytes(const Calculator& calculator)
{
    double bytes = static_cast<double>(calculator.GetTree()->GetCacheBytes());
    // Walks the tree with its own stack instead of recursion. Missing children are pushed too and
    // dropped when popped.
    std::vector<const Node*> stack{calculator.GetTree()->GetRoot()};
    while (!stack.empty())
    {
        const Node* node = stack.back();
        stack.pop_back();
        if (node == nullptr)
            continue;
        bytes += sizeof(Node);
        for (const auto& entry : node->GetEntries())
            bytes += sizeof(entry);
        stack.push_back(node->GetBelow());
        stack.push_back(node->GetAbove());
    }
    const auto& data = calculator.GetMeshData();
    // Capacity rather than size, as the unused tail of a vector also takes heap.
    bytes += data.m_points.capacity() * sizeof(Point) +
             data.m_triangles.capacity() * sizeof(data.m_triangles[0]);
    return bytes;
}

void BM_DistanceTreeBuild(benchmark::State& state)
{
    int n = 0;
    const std::unique_ptr<Mesh> mesh = Terrain(state.range(0), n);
    double bytes = 0;
    for (auto _ : state)
    {
        Calculator calculator(mesh.get(), 100, 100);
        benchmark::DoNotOptimize(calculator.GetTree());
        // The walk over the tree is not part of the build, so the clock stands still for it.
        state.PauseTiming();
        bytes = TreeBytes(calculator);
        state.ResumeTiming();
    }
    state.counters["triangles"] = double(mesh->GetNumberOfTriangles());
    state.counters["treeBytes"] =
        benchmark::Counter(bytes, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
    state.counters["slots"] = double(distcalc::GetThreadSlotCount());
}
BENCHMARK(BM_DistanceTreeBuild)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Counts the queries that get past the proxy.
class Counting : public Interface
{
public:
    explicit Counting(const misc::qvAutoPointer<Interface>& inner) : m_inner(inner) {}
    const Mesh* GetMesh() const override { return m_inner->GetMesh(); }
    float GetDistance(const Point& p, Point& c, Point& n) override
    {
        // Threads call this at once, so the count is atomic. Relaxed order is enough: nothing else
        // depends on it, and it is read after the parallel loop has ended.
        m_calls.fetch_add(1, std::memory_order_relaxed);
        return m_inner->GetDistance(p, c, n);
    }
    float GetDistance(const Point& p, Point& c) override
    {
        m_calls.fetch_add(1, std::memory_order_relaxed);
        return m_inner->GetDistance(p, c);
    }
    // This and the squared form pass through uncounted; the query benchmark uses the overload that
    // returns the closest point.
    float GetDistance(const Point& p) override { return m_inner->GetDistance(p); }
    float GetSquaredDistance(const Point& p) override { return m_inner->GetSquaredDistance(p); }
    std::atomic<int64_t> m_calls{0};

private:
    misc::qvAutoPointer<Interface> m_inner;
};

// The values are the benchmark's first argument, cast back in BM_DistanceQuery.
enum Pattern
{
    kRandom = 0,
    // Cell corners along scan lines, as a field comparer asks them: each
    // corner is asked by two neighbouring cells in a row.
    kScanLines = 1
};

std::vector<Point> QueryPoints(Pattern pattern, int n)
{
    std::vector<Point> points;
    if (pattern == kRandom)
    {
        // A fixed seed repeats the same sequence from run to run. The ranges reach 2 past the
        // terrain's edges and 3 past its height of 5 either way.
        std::mt19937 random(3);
        std::uniform_real_distribution<float> xy(-2.0f, float(n) + 2.0f);
        std::uniform_real_distribution<float> z(-8.0f, 8.0f);
        for (int i = 0; i < 200000; ++i)
            points.emplace_back(xy(random), xy(random), z(random));
        return points;
    }
    // 200 lines of 500 cells with two corners make 200000 points, as many as the random pattern.
    const int lines = 200;
    const int cells = 500;
    for (int line = 0; line < lines; ++line)
    {
        const float y = (float(line) + 0.5f) * float(n) / float(lines);
        const float step = float(n) / float(cells);
        for (int cell = 0; cell < cells; ++cell)
        {
            points.emplace_back(step * float(cell), y, 6.0f);
            // Computed exactly as the next cell's first corner, so the two are equal to the bit. A
            // line asks 1000 points, of which 501 are distinct.
            points.emplace_back(step * float(cell + 1), y, 6.0f);
        }
    }
    return points;
}

void BM_DistanceQuery(benchmark::State& state)
{
    const Pattern pattern = static_cast<Pattern>(state.range(0));
    const int threads = state.range(1) == 0 ? 1 : omp_get_max_threads();
    // Built by the first run and kept for the others, so the mesh isn't timed and outlives the
    // calculators that point to it. n is set along with it and must stay static too.
    static int n = 0;
    static std::unique_ptr<Mesh> mesh;
    if (!mesh)
        mesh = Terrain(100000, n);
    const misc::qvAutoPointer<Interface> calculator(new Calculator(mesh.get(), 100, 100));
    // The proxy's pointer takes charge of this object, so it isn't deleted here. The raw pointer
    // serves to read the count at the end.
    Counting* counting = new Counting(calculator);
    distcalc::qv3dDistCalcMeshProxy<float> proxy{misc::qvAutoPointer<Interface>(counting)};
    const std::vector<Point> points = QueryPoints(pattern, n);
    const int count = static_cast<int>(points.size());
    int64_t queries = 0;
    double sum = 0;
    // The static schedule hands a thread one unbroken stretch of points, so neighbours on a scan
    // line mostly stay on the same thread. The reduction gives each thread its own sum.
    for (auto _ : state)
    {
#pragma omp parallel for num_threads(threads) schedule(static) reduction(+ : sum)
        for (int i = 0; i < count; ++i)
        {
            Point closest;
            sum += proxy.GetDistance(points[i], closest);
        }
        queries += count;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(queries);
    state.counters["threads"] = threads;
    // The share of queries that never reached the calculator, over all iterations: 150000 calls
    // for 200000 queries give 0.25.
    state.counters["hitRate"] = 1.0 - double(counting->m_calls.load()) / double(queries);
}
BENCHMARK(BM_DistanceQuery)
    ->ArgsProduct({{kRandom, kScanLines}, {0, 1}})
    ->ArgNames({"scanLines", "allThreads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

} // namespace bench_distance
