// Depth rasterization of closed meshes into dexel views: one view, three
// views one after the other, and three views in parallel sections (the
// speed-up is the ratio of the last two).
#include "verifier/workpiece/qvvDepthRasterization.h"
#include "verifier/workpiece/qvvListSurface.h"

#include "foundation/geometry/qvTMesh.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <utility>

namespace bench_verifier_rasterise
{

namespace
{

using Verifier::qvvListSurface;
using Verifier::qvvVertexDataMesh;
typedef cadcam::qvTPoint3d<float> P3;

constexpr float kRadius = 50.0f;

// A closed UV sphere of about `triangles` triangles around (R, R, R).
misc::qvAutoPointer<qvvVertexDataMesh> MakeSphere(int triangles)
{
    // A sphere has 2 * slices * (stacks - 1) triangles, so twice as many slices as stacks comes
    // close to the request. For 10000: stacks = 50, slices = 100, which gives 9800 triangles. The
    // lower bound of 4 keeps tiny requests a closed solid.
    const int stacks = std::max(4, static_cast<int>(std::sqrt(triangles / 4.0)));
    const int slices = std::max(4, triangles / (2 * stacks));
    typedef cadcam::qvTMesh<float> Mesh;
    misc::qvAutoPointer<Mesh::PointList> points(new Mesh::PointList());
    misc::qvAutoPointer<Mesh::TriangleList> list(new Mesh::TriangleList());
    const double pi = 3.14159265358979323846;
    // Point order matters to the indices below: the bottom pole is 0, then come the rings from the
    // bottom up, and the top pole is last.
    points->push_back(P3(kRadius, kRadius, 0.0f));
    for (int i = 1; i < stacks; ++i)
    {
        const double theta = pi * i / stacks;
        for (int j = 0; j < slices; ++j)
        {
            const double phi = 2.0 * pi * j / slices;
            points->push_back(
                P3(static_cast<float>(kRadius + kRadius * std::sin(theta) * std::cos(phi)),
                   static_cast<float>(kRadius + kRadius * std::sin(theta) * std::sin(phi)),
                   static_cast<float>(kRadius - kRadius * std::cos(theta))));
        }
    }
    points->push_back(P3(kRadius, kRadius, 2.0f * kRadius));
    const uint32_t top = static_cast<uint32_t>(points->size() - 1);
    // Index of point j on ring i, for i from 1 to stacks - 1. The modulo joins the last slice to
    // the first: with 100 slices, ring(2, 100) is 101, the same as ring(2, 0).
    auto ring = [slices](int i, int j)
    { return static_cast<uint32_t>(1 + (i - 1) * slices + (j % slices)); };
    auto add = [&](uint32_t a, uint32_t b, uint32_t c)
    {
        const P3& p = (*points)[a];
        const P3& q = (*points)[b];
        const P3& r = (*points)[c];
        const P3 u(q.x - p.x, q.y - p.y, q.z - p.z);
        const P3 v(r.x - p.x, r.y - p.y, r.z - p.z);
        P3 n(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
        const float l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        // A triangle without area keeps its zero normal instead of being divided by zero.
        if (l > 0.0f)
            n.Set(n.x / l, n.y / l, n.z / l);
        list->push_back(cadcam::qvMeshTriangle<P3>(a, b, c, n));
    };
    // Each slice gets one triangle at either pole and two per quad between neighbouring rings. The
    // corners are ordered so that the cross product in add points out of the sphere, at the poles
    // as well as on the sides.
    for (int j = 0; j < slices; ++j)
    {
        add(0, ring(1, j + 1), ring(1, j));
        for (int i = 1; i + 1 < stacks; ++i)
        {
            add(ring(i, j), ring(i, j + 1), ring(i + 1, j + 1));
            add(ring(i, j), ring(i + 1, j + 1), ring(i + 1, j));
        }
        add(top, ring(stacks - 1, j), ring(stacks - 1, j + 1));
    }
    const Mesh mesh(points, list, measures::qvUnitsFactory::METRIC);
    return Verifier::ConvertToVertexDataMesh(mesh);
}

const misc::qvAutoPointer<qvvVertexDataMesh>& Sphere(int triangles)
{
    // Meshes are kept for the whole process, so the cases of one size share one sphere. The
    // returned reference stays valid because inserting into a std::map does not move its other
    // entries.
    static std::map<int, misc::qvAutoPointer<qvvVertexDataMesh>> cache;
    auto found = cache.find(triangles);
    if (found == cache.end())
        found = cache.emplace(triangles, MakeSphere(triangles)).first;
    return found->second;
}

void SetUp(qvvListSurface& surface, int cells)
{
    const float extent[3] = {2.0f * kRadius, 2.0f * kRadius, 2.0f * kRadius};
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    // The factor makes the grid slightly longer than the sphere: for 256 cells the step is about
    // 0.3922, and 255 steps span 100.01 instead of 100.
    const float step = 2.0f * kRadius / static_cast<float>(cells - 1) * 1.0001f;
    surface.Initialize(extent, origin, step, step);
}

// The values travel as the third benchmark argument and are cast back in BM_DepthRasterise.
enum Mode
{
    ONE_VIEW = 0,
    THREE_SEQUENTIAL = 1,
    THREE_PARALLEL = 2
};

void BM_DepthRasterise(benchmark::State& state)
{
    const int triangles = static_cast<int>(state.range(0));
    const int cells = static_cast<int>(state.range(1));
    const Mode mode = static_cast<Mode>(state.range(2));
    const misc::qvAutoPointer<qvvVertexDataMesh>& mesh = Sphere(triangles);
    const int viewCount = mode == ONE_VIEW ? 1 : 3;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Fresh surfaces for each run, so nothing carries over from the last one. Three are
        // constructed in every mode, but only the first viewCount get a grid.
        std::unique_ptr<qvvListSurface> views[3] = {std::make_unique<qvvListSurface>(2),
                                                    std::make_unique<qvvListSurface>(1),
                                                    std::make_unique<qvvListSurface>(0)};
        for (int v = 0; v < viewCount; ++v)
            SetUp(*views[v], cells);
        state.ResumeTiming();
        if (mode == THREE_PARALLEL)
            Verifier::RasterizeVertexMeshIntoViews(views[0].get(), views[1].get(), views[2].get(),
                                                   mesh, false);
        else
        {
            // The orders pair up by position with the surfaces above: 2 with XYZ, 1 with ZXY, 0
            // with YZX. The parallel call takes the surfaces in that same sequence.
            const Verifier::qvvDepthView orders[3] = {Verifier::QVV_DEPTH_VIEW_XYZ,
                                                      Verifier::QVV_DEPTH_VIEW_ZXY,
                                                      Verifier::QVV_DEPTH_VIEW_YZX};
            for (int v = 0; v < viewCount; ++v)
                Verifier::RasterizeVertexMeshIntoView(*views[v], orders[v], mesh, false);
        }
        benchmark::DoNotOptimize(views[0]->GetNail(cells / 2, cells / 2));
        state.PauseTiming();
        // Released by hand while the clock is stopped; left to the end of the body, the freeing of
        // the nails would be timed.
        for (std::unique_ptr<qvvListSurface>& view : views)
            view.reset();
        state.ResumeTiming();
    }
    state.counters["triangles"] = static_cast<double>(mesh->GetNumberOfTriangles());
    // Nails over the views in use, for example 256 * 256 * 3 = 196608.
    state.counters["cells"] = static_cast<double>(cells) * cells * viewCount;
}

void Cases(benchmark::internal::Benchmark* b)
{
    const std::pair<int, int> sizes[] = {
        {10000, 256}, {100000, 256}, {100000, 1024}, {1000000, 1024}, {1000000, 2048}};
    for (const auto& size : sizes)
        for (int mode : {ONE_VIEW, THREE_SEQUENTIAL, THREE_PARALLEL})
            b->Args({size.first, size.second, mode});
    // Wall-clock time is needed for the comparison of modes, since CPU time of the main thread
    // would leave out work done on other threads.
    b->ArgNames({"triangles", "grid", "mode"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_DepthRasterise)->Apply(Cases);

} // namespace

} // namespace bench_verifier_rasterise
