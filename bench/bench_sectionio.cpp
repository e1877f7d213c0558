/*
 * Measures how fast a tool path of one million moves can be written, read back and walked, once
 * through memory and once through a file on disk. WriteToolPath lays out the binary stream by
 * hand, and ReadToolPath parses it with the library's reader, so the two must agree on field order
 * and widths. The read and walk benchmarks share one byte image, built on first use by
 * ToolPathBytes. Setup such as that image, the temporary folder and the input file stays outside
 * the timed loops.
 */
#include "foundation/misc/qvBOBasicTypes.h"
#include "foundation/misc/qvMeasurable.h"
#include "foundation/misc/qvStdStreams.h"
#include "foundation/tools/qvBICadcamTypes2.h"
#include "foundation/tools/qvBOCadcamTypes.h"
#include "testing/qvMemoryStreams.h"
#include "testing/qvTempFolder.h"
#include "testing/qvTestToolPath.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace bench_sectionio
{

namespace
{

// Given to the reader as the format version; the stream itself does not carry it, so it has to fit
// the layout WriteToolPath produces.
constexpr uint32_t kVersion = 380;
constexpr int64_t kMoves = 1000000;
constexpr uint32_t kMovesPerFit = 100;
constexpr uint32_t kFitsPerSection = 10;
constexpr uint32_t kSectionsPerSlice = 10;

using BenchToolPath = qvtest::ToolPath;

// A tool path of one pass in the current form: slices of 10 contours of 10
// polyline fits of 100 three-axis moves, one marker on the last move.
void WriteToolPath(misc::qvBinOutputStream& out, int64_t moves)
{
    // Both writers append to the same stream: counts and tags go through basic, moves through
    // writer, and their calls must interleave in exactly the order the reader expects.
    misc::qvBOBasicTypes basic(out, false);
    cadcam::qvBOCadcamTypes writer(out, false);
    const uint32_t perSlice = kMovesPerFit * kFitsPerSection * kSectionsPerSlice;
    // Rounds up so that a partial slice is still written. A slice holds 100 * 10 * 10 = 10000
    // moves, so 1000000 moves give 100 slices and 10001 would give 2.
    const uint32_t slices = static_cast<uint32_t>((moves + perSlice - 1) / perSlice);
    cadcam::qv3axMove move;
    move.SetOrientation(cadcam::qvTPoint3d<double>(0.0, 0.0, 1.0));
    int64_t written = 0;
    basic << int32_t(1);
    basic << uint32_t(1);
    basic << slices;
    for (uint32_t slice = 0; slice < slices; ++slice)
    {
        basic << kSectionsPerSlice;
        for (uint32_t section = 0; section < kSectionsPerSlice; ++section)
        {
            basic << int32_t(0);
            basic << kFitsPerSection;
            for (uint32_t fit = 0; fit < kFitsPerSection; ++fit)
            {
                // The fit count was already announced, so each fit must be written even when the
                // moves have run out. With 10050 moves, the second slice gets one fit of 50 and 99
                // fits of 0.
                const int64_t count =
                    std::max<int64_t>(0, std::min<int64_t>(kMovesPerFit, moves - written));
                basic << int32_t(0);
                basic << static_cast<uint32_t>(count);
                for (int64_t m = 0; m < count; ++m, ++written)
                {
                    // X and the first value both equal the running index, so consecutive moves
                    // differ; the orientation set before the loops is kept for all of them.
                    move.SetPosition(
                        cadcam::qvTPoint3d<double>(static_cast<double>(written), 0, 0));
                    move.SetValue1(static_cast<double>(written));
                    writer.qvBinMove(move);
                }
            }
            // No section attributes.
            basic << uint32_t(0);
        }
    }
    // One marker group on the last move: the marker walk crosses the path.
    basic << uint32_t(1);
    basic << uint32_t(1);
    // The index is zero-based and stored as a double: 999999 for a million moves.
    basic << static_cast<double>(moves - 1);
    basic << uint32_t(7);
    basic << int32_t(1);
}

const std::string& ToolPathBytes()
{
    // A function-local static is initialised once and lives until exit, so callers may hold the
    // reference. Call this before a timed loop, or the first iteration pays for building the path.
    static const std::string bytes = []
    {
        qvtest::MemoryOutput out;
        WriteToolPath(out, kMoves);
        return out.Bytes();
    }();
    return bytes;
}

void ReadToolPath(misc::qvBinInputStream& in, BenchToolPath& path)
{
    cadcam::LostDataList lost;
    cadcam::qvBICadcamTypes2 reader(in, kVersion, false, lost, false, false);
    // The path serves as two of the reader's targets, and its own marker list is the third.
    reader.ReadToolPath(path, path, path.m_markers);
}

void BM_WriteToolPathInMemory(benchmark::State& state)
{
    for (auto _ : state)
    {
        qvtest::MemoryOutput out;
        WriteToolPath(out, kMoves);
        benchmark::DoNotOptimize(out.Bytes().size());
    }
    state.SetItemsProcessed(state.iterations() * kMoves);
}
BENCHMARK(BM_WriteToolPathInMemory)->Unit(benchmark::kMillisecond);

void BM_ReadToolPathInMemory(benchmark::State& state)
{
    const std::string& bytes = ToolPathBytes();
    for (auto _ : state)
    {
        qvtest::MemoryInput in(bytes);
        BenchToolPath path;
        ReadToolPath(in, path);
        benchmark::DoNotOptimize(path.m_markers.size());
    }
    state.SetItemsProcessed(state.iterations() * kMoves);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadToolPathInMemory)->Unit(benchmark::kMillisecond);

void BM_WriteToolPathToFile(benchmark::State& state)
{
    qvtest::TempFolder folder;
    const std::string file = folder.File("path.bin");
    for (auto _ : state)
    {
        // The stream is destroyed at the end of each iteration, so its teardown is part of the
        // measured time. The next iteration opens the same name again.
        misc::qvStdOutputStream out(file);
        WriteToolPath(out, kMoves);
    }
    state.SetItemsProcessed(state.iterations() * kMoves);
}
BENCHMARK(BM_WriteToolPathToFile)->Unit(benchmark::kMillisecond);

void BM_ReadToolPathFromFile(benchmark::State& state)
{
    qvtest::TempFolder folder;
    const std::string file = folder.File("path.bin");
    qvtest::WriteFileBytes(file, ToolPathBytes());
    for (auto _ : state)
    {
        misc::qvStdInputStream in(file);
        BenchToolPath path;
        ReadToolPath(in, path);
        benchmark::DoNotOptimize(path.m_markers.size());
    }
    state.SetItemsProcessed(state.iterations() * kMoves);
}
BENCHMARK(BM_ReadToolPathFromFile)->Unit(benchmark::kMillisecond);

// A full walk of what was read: every move of every level, in order.
void BM_WalkReadToolPath(benchmark::State& state)
{
    qvtest::MemoryInput in(ToolPathBytes());
    BenchToolPath path;
    ReadToolPath(in, path);
    for (auto _ : state)
    {
        double sum = 0.0;
        // The end iterator is taken once per walk, before stepping starts. Summing X makes the
        // loop load data from each move, and handing the sum to DoNotOptimize keeps the compiler
        // from dropping the walk.
        const cadcam::qvTPPassCollection::const_iterator end = path.End();
        for (cadcam::qvTPPassCollection::const_iterator it = path.Begin(); it != end; it.Step())
            sum += (*it)->GetPosition().x;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kMoves);
}
BENCHMARK(BM_WalkReadToolPath)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace bench_sectionio
