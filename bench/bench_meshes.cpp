/*
 * Measures three mesh operations at about 10^5 and 10^6 triangles: merging two meshes, deriving a
 * mesh with vertex normals, and adding triangles one by one to build lists. The first two get
 * their input from Sheet and CubeSurface before the timing starts, while the last computes its
 * corners inside the timed loop. The generators place points on whole-number coordinates, so
 * points meant to coincide are exactly equal. The requested size is only approximated, so the item
 * counts of the first two come from the meshes themselves.
 */
#include "foundation/geometry/qvTMesh.h"
#include "foundation/geometry/qvTMeshVNorm.h"
#include "foundation/geometry/qvMeshBuild.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>

namespace bench_meshes
{

namespace
{

typedef cadcam::qvTPoint3d<float> Point;
typedef cadcam::qvTMesh<float> Mesh;

const measures::qvUnitsFactory::Units kMetric = measures::qvUnitsFactory::METRIC;

// A flat n x n grid of points starting at x0, listed x-major so that the point
// list is sorted lexicographically.
Mesh Sheet(int n, float x0)
{
    Mesh mesh(kMetric);
    auto& points = *mesh.GetPointList();
    auto& triangles = *mesh.GetTriangleList();
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            points.emplace_back(x0 + i, float(j), 0.0f);
    for (int i = 0; i + 1 < n; ++i)
        for (int j = 0; j + 1 < n; ++j)
        {
            // Points lie column by column, so a + 1 is the neighbour in y and a + n the one in x.
            // With n = 4, i = 1 and j = 2, a is 6 and b is 10, giving triangles 6, 10, 11 and 6,
            // 11, 7. Both run counterclockwise seen from +z, matching the stored normal.
            const uint32_t a = i * n + j;
            const uint32_t b = a + n;
            triangles.emplace_back(a, b, b + 1, Point(0, 0, 1));
            triangles.emplace_back(a, b + 1, a + 1, Point(0, 0, 1));
        }
    return mesh;
}

// Two sheets that share one column of points, each with about range(0)
// triangles.
void BM_MeshMerge(benchmark::State& state)
{
    // A sheet has 2(n - 1)^2 triangles, hence the halving and the added point. For 100000 the root
    // is 223.6, n becomes 224 and each sheet gets 99458 triangles.
    const int n = static_cast<int>(std::sqrt(state.range(0) / 2.0)) + 1;
    const Mesh first = Sheet(n, 0.0f);
    // Starts at x = n - 1, the last column of the first sheet, so n points occur in both.
    const Mesh second = Sheet(n, float(n - 1));
    for (auto _ : state)
    {
        state.PauseTiming();
        // Merge changes its target, so each pass needs a fresh copy; without it the mesh would
        // keep growing. Copying is kept out of the time.
        Mesh target(first);
        state.ResumeTiming();
        target.Merge(second);
        benchmark::DoNotOptimize(target.GetNumberOfPoints());
    }
    state.SetItemsProcessed(state.iterations() * 2 * first.GetNumberOfTriangles());
}
BENCHMARK(BM_MeshMerge)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The closed surface of a cube, each face an n x n grid, points welded.
Mesh CubeSurface(int n)
{
    // Needs n of at least 1: with 0 the loop over the sides would never advance. The result has
    // 12n^2 triangles.
    Mesh mesh(kMetric);
    auto& points = *mesh.GetPointList();
    auto& triangles = *mesh.GetTriangleList();
    std::map<std::tuple<int, int, int>, uint32_t> index;
    // Returns the index of a grid point, adding it on first use. Faces meeting at an edge or
    // corner thereby share points: (0, 0, 0) is asked for by three faces but stored once. The
    // integer key makes this an exact match without a tolerance.
    auto pointAt = [&](int x, int y, int z)
    {
        const auto key = std::make_tuple(x, y, z);
        const auto found = index.find(key);
        if (found != index.end())
            return found->second;
        const uint32_t id = static_cast<uint32_t>(points.size());
        points.emplace_back(float(x), float(y), float(z));
        index.emplace(key, id);
        return id;
    };
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side <= n; side += n)
            for (int u = 0; u < n; ++u)
                for (int v = 0; v < n; ++v)
                {
                    int c[4][3];
                    const int uv[4][2] = {{u, v}, {u + 1, v}, {u + 1, v + 1}, {u, v + 1}};
                    for (int k = 0; k < 4; ++k)
                    {
                        // The other two coordinates follow the axis cyclically. For axis 1, y is
                        // the side, z takes u and x takes v.
                        c[k][axis] = side;
                        c[k][(axis + 1) % 3] = uv[k][0];
                        c[k][(axis + 2) % 3] = uv[k][1];
                    }
                    uint32_t q[4];
                    for (int k = 0; k < 4; ++k)
                        q[k] = pointAt(c[k][0], c[k][1], c[k][2]);
                    // Half the faces wound inward, normals along the winding.
                    const Point& p0 = points[q[0]];
                    // The cross product points along the positive axis on both sides, outward at n
                    // and inward at 0. Its length is 1, as the cell edges are.
                    const Point normal = (points[q[2]] - points[q[1]]).Cross(p0 - points[q[1]]);
                    triangles.emplace_back(q[0], q[1], q[2], normal);
                    triangles.emplace_back(q[0], q[2], q[3], normal);
                }
    return mesh;
}

void BM_MeshVertexNormals(benchmark::State& state)
{
    // Each of the six faces has 2n^2 triangles, hence the 12. For 100000 the root is 91.3, n
    // becomes 92 and the surface has 101568 triangles, which the counter reports.
    const int n = static_cast<int>(std::sqrt(state.range(0) / 12.0)) + 1;
    const Mesh source = CubeSurface(n);
    for (auto _ : state)
    {
        const cadcam::qvTMeshVNorm<float> mesh(source, 30.0, true);
        benchmark::DoNotOptimize(mesh.GetNumberOfPoints());
    }
    state.SetItemsProcessed(state.iterations() * source.GetNumberOfTriangles());
    state.counters["triangles"] = source.GetNumberOfTriangles();
}
BENCHMARK(BM_MeshVertexNormals)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Triangles of a strip added one at a time to fresh build lists, with no room
// reserved beforehand: the growth of the lists alone must keep this linear.
void BM_MeshBuildAddWithoutReserve(benchmark::State& state)
{
    const int64_t count = state.range(0);
    for (auto _ : state)
    {
        // Created inside the loop, so every pass pays for the whole growth from empty lists.
        const cadcam::MeshBuildLists<float> lists = cadcam::CreateMeshBuildLists<float>();
        for (int64_t i = 0; i < count; ++i)
        {
            // Rows of 1000 triangles: i = 1234 gives x = 234 and y = 1, so the corners are (234,
            // 1), (235, 1) and (234, 2).
            const float x = static_cast<float>(i % 1000);
            const float y = static_cast<float>(i / 1000);
            cadcam::AddTriangleWithFaceNormal(lists, Point(x, y, 0), Point(x + 1, y, 0),
                                              Point(x, y + 1, 0));
        }
        benchmark::DoNotOptimize(lists.first->size());
    }
    // With linear growth the items per second stay about the same for both counts; a clear drop at
    // 1000000 points to costlier growth.
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_MeshBuildAddWithoutReserve)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace bench_meshes
