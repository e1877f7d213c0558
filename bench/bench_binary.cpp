/*
 * Times the binary writer and reader of cadcam types on in-memory streams, so no disk access
 * enters the figures. The benchmarks that read moves and meshes first write their input with
 * qvBOCadcamTypes, then open a new stream and reader on the same bytes in each iteration. The last
 * one feeds bytes made by hand and times the way to the exception.
 */
#include "foundation/tools/qvBICadcamTypes2.h"
#include "foundation/tools/qvBOCadcamTypes.h"
#include "foundation/tools/qvMills.h"
#include "testing/qvMemoryStreams.h"

#include <benchmark/benchmark.h>

namespace bench_binary
{

namespace
{

// Writes three-axis moves at even indices and five-axis moves at odd ones, so a reader meets a
// change of type at every step: a count of 3 gives three-axis, five-axis, three-axis. No count is
// written in front of the moves.
std::string WrittenMoves(int64_t count)
{
    qvtest::MemoryOutput out;
    cadcam::qvBOCadcamTypes writer(out, false);
    for (int64_t i = 0; i < count; ++i)
    {
        if (i % 2 == 0)
        {
            cadcam::qv3axMove move;
            move.SetPosition({double(i), 1, 2});
            writer.qvBinMove(move);
        }
        else
        {
            cadcam::qv5axMove move(cadcam::qvCNCMove(), {1, 0, 0}, {0, 1, 0}, 3, true);
            writer.qvBinMove(move);
        }
    }
    return out.Bytes();
}

// Moves per second through the current-version reader.
void BM_ReadMoves(benchmark::State& state)
{
    const std::string bytes = WrittenMoves(state.range(0));
    for (auto _ : state)
    {
        qvtest::MemoryInput in(bytes);
        // Declared before the reader and so destroyed after it, which keeps the list alive for as
        // long as the reader may use it.
        cadcam::LostDataList notes;
        cadcam::qvBICadcamTypes2 reader(in, 380, false, notes, false, false);
        // The bytes do not say how many moves they hold, so the loop must ask for exactly as many
        // as were written.
        for (int64_t i = 0; i < state.range(0); ++i)
        {
            misc::qvAutoPointer<cadcam::qvCNCMove> move;
            reader.ReadMove(move);
            benchmark::DoNotOptimize(move.GetPointer());
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadMoves)->Arg(1000)->Arg(100000);

// The time covers building the moves and the output string as well as the writer's own calls.
void BM_WriteMoves(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(WrittenMoves(state.range(0)).size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteMoves)->Arg(1000)->Arg(100000);

// A mesh of n triangles over a strip of points, read in the current form.
void BM_ReadMesh(benchmark::State& state)
{
    const int64_t n = state.range(0);
    typedef cadcam::qvTMesh<double> Mesh;
    misc::qvAutoPointer<Mesh::PointList> points(new Mesh::PointList());
    misc::qvAutoPointer<Mesh::TriangleList> triangles(new Mesh::TriangleList());
    // Triangle i takes points i, i + 1 and i + 2, so the last one, n - 1, reaches index n + 1 and
    // n + 2 points are needed. The y values alternate between 0 and 1, which keeps the three
    // corners off one line.
    for (int64_t i = 0; i < n + 2; ++i)
        points->push_back({double(i), double(i % 2), 0});
    for (int64_t i = 0; i < n; ++i)
        triangles->push_back(cadcam::qvMeshTriangle<cadcam::qvTPoint3d<double>>(
            uint32_t(i), uint32_t(i + 1), uint32_t(i + 2), {0, 0, 1}));
    qvtest::MemoryOutput out;
    cadcam::qvBOCadcamTypes(out, false)
        .WriteMesh(Mesh(points, triangles, measures::qvUnitsFactory::METRIC));
    for (auto _ : state)
    {
        qvtest::MemoryInput in(out.Bytes());
        cadcam::LostDataList notes;
        cadcam::qvBICadcamTypes2 reader(in, 380, false, notes, false, false);
        Mesh mesh(measures::qvUnitsFactory::METRIC);
        reader.ReadMesh(mesh);
        benchmark::DoNotOptimize(mesh.GetNumberOfTriangles());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ReadMesh)->Arg(1000)->Arg(100000);

// How fast a corrupt count is refused: the stream ends long before the count.
void BM_RefuseHugeMatrix(benchmark::State& state)
{
    // The whole input is 72 bytes: eight with every bit set, then 64 zero bytes.
    std::string bytes(8, '\xFF');
    bytes.append(64, '\0');
    for (auto _ : state)
    {
        qvtest::MemoryInput in(bytes);
        cadcam::LostDataList notes;
        cadcam::qvBICadcamTypes2 reader(in, 380, false, notes, false, false);
        cadcam::qvMatrixOfDoubles matrix;
        try
        {
            reader.ReadDoubleMatrix(matrix);
        }
        catch (const misc::qvException& error)
        {
            // The exception is caught inside the loop, so throwing and catching are part of each
            // measured iteration.
            benchmark::DoNotOptimize(error.GetErrorCode());
        }
    }
}
BENCHMARK(BM_RefuseHugeMatrix);

} // namespace

} // namespace bench_binary
