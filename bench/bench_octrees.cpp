#include "foundation/cadcam/qvCoarseMeshBoundary.h"
#include "foundation/cadcam/qvLine3dOctree.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace bench_octrees
{

namespace
{

// An n x n grid of unit squares, two triangles each, on a gentle wave; with
// holes, every third square of every third row is left out. n = 183 gives
// about 100k edges.
qvOpenTriMesh Grid(int n, bool holes)
{
    qvOpenTriMesh mesh;
    std::vector<qvOpenTriMesh::VertexHandle> v;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            v.push_back(mesh.add_vertex(qvOpenTriMesh::Point(
                float(i), float(j), float(0.3 * std::sin(0.1 * i + 0.07 * j)))));
    auto at = [&](int i, int j) { return v[static_cast<std::size_t>(j * (n + 1) + i)]; };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
        {
            if (holes && i % 3 == 1 && j % 3 == 1)
                continue;
            mesh.add_face(at(i, j), at(i + 1, j), at(i + 1, j + 1));
            mesh.add_face(at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
    return mesh;
}

void BM_CoarseBoundary(benchmark::State& state)
{
    qvOpenTriMesh mesh = Grid(183, state.range(0) != 0);
    std::size_t boundary = 0;
    for (auto edge : mesh.edges())
        boundary += mesh.is_boundary(edge) ? 1 : 0;
    for (auto _ : state)
    {
        std::vector<qvBoundaryPolyline> result = GetCoarseBoundary(mesh, 0.5, 0);
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["edges"] = double(mesh.n_edges());
    state.counters["boundary_edges"] = double(boundary);
}
BENCHMARK(BM_CoarseBoundary)->Arg(0)->Arg(1)->ArgNames({"holes"})->Unit(benchmark::kMillisecond);

// Cell lists of short segments with a tolerance, the query of the overlap test.
void BM_SegmentCells(benchmark::State& state)
{
    typedef cadcam::qvTPoint3d<double> P;
    const uint32_t depth = static_cast<uint32_t>(state.range(0));
    const cadcam::qvLine3dOctree<double, int> tree(
        cadcam::qv3dBoundingBox<double>(P(0, 0, 0), P(100, 100, 10)), depth);
    std::vector<P> ends;
    for (int s = 0; s < 1000; ++s)
        ends.push_back(
            P(std::fmod(s * 7.31, 99.0), std::fmod(s * 3.17, 99.0), std::fmod(s * 0.37, 9.0)));
    std::size_t cells = 0;
    for (auto _ : state)
        for (std::size_t s = 0; s + 1 < ends.size(); ++s)
        {
            const P end = ends[s] + P(1, 0.5, 0.1);
            cells += tree.GetSegmentCells(ends[s], end, 0.5).size();
        }
    benchmark::DoNotOptimize(cells);
    state.SetItemsProcessed(int64_t(state.iterations()) * 999);
}
BENCHMARK(BM_SegmentCells)->Arg(4)->Arg(6)->Arg(8)->ArgNames({"depth"});

} // namespace

} // namespace bench_octrees
