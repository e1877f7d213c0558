/*
 * Times two operations on a posted tool path: reading it from a binary stream and inserting a move
 * into it. For reading, the stream is put together in memory field by field, in the order the
 * reader takes it, and parsed afresh in each iteration. For insertion, one path is filled first
 * and then grows by a move per iteration, with the position counted from its end.
 */
#include "foundation/tools/qvEnrichedPostedTP.h"
#include "foundation/tools/qvBICadcamTypes2.h"
#include "testing/qvMemoryStreams.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace bench_enriched
{

namespace
{

// Appends the value's bytes in the machine's own order. Callers name T outright, because it
// decides how many bytes go into the stream.
template <class T> void Put(std::string& bytes, T value)
{
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes.append(raw, sizeof(T));
}

// A version-380 stream of a path of six-axis moves, each with a short name
// and no attributes.
std::string PathBytes(uint32_t moves)
{
    std::string bytes;
    // The count comes first, then 55 bytes per move: 1000 moves make 55004 bytes. A field of
    // another width would shift everything after it.
    Put<uint32_t>(bytes, moves);
    for (uint32_t i = 0; i < moves; ++i)
    {
        Put<uint32_t>(bytes, 6);
        for (int axis = 0; axis < 6; ++axis)
            Put<float>(bytes, static_cast<float>(i + axis));
        // The name's length, then its characters with no terminating zero.
        Put<uint32_t>(bytes, 2);
        bytes += "G1";
        Put<uint8_t>(bytes, 0);
        Put<float>(bytes, 1000.0f);
        Put<float>(bytes, 12000.0f);
        Put<float>(bytes, 0.01f);
        Put<int32_t>(bytes, 3);
        Put<uint32_t>(bytes, 0);
    }
    return bytes;
}

void BM_EnrichedReadPath(benchmark::State& state)
{
    const uint32_t moves = static_cast<uint32_t>(state.range(0));
    const std::string bytes = PathBytes(moves);
    for (auto _ : state)
    {
        // Reading uses up the input, so the stream, reader and path are new each time.
        qvtest::MemoryInput in(bytes);
        cadcam::LostDataList lost;
        cadcam::qvBICadcamTypes2 reader(in, 380, false, lost, false, false);
        cadcam::qvEnrichedPostedTP path;
        reader >> path;
        benchmark::DoNotOptimize(path.GetMoveCount());
    }
    state.SetItemsProcessed(state.iterations() * moves);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

// Insertion hands the copy back from the end, so its cost grows with the
// number of moves behind the position; near the end it stays constant.
void BM_EnrichedInsertMove(benchmark::State& state)
{
    const int64_t moves = state.range(0);
    const int64_t behind = state.range(1);
    cadcam::qvEnrichedPostedTP path;
    cadcam::qvEnrichedPostedMove move(6);
    for (int64_t i = 0; i < moves; ++i)
        path.AddMove(move);
    for (auto _ : state)
    {
        // Found again for each insertion, counting back from the current end. `behind` must not
        // exceed the starting number of moves, or the first walk would pass the beginning.
        auto position = path.end();
        for (int64_t i = 0; i < behind; ++i)
            --position;
        benchmark::DoNotOptimize(&*path.InsertMove(position, move));
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_EnrichedReadPath)->Arg(1000)->Arg(100000);
// The count is fixed because the path keeps growing: from 10000 moves to 30000 in each case.
BENCHMARK(BM_EnrichedInsertMove)
    ->Iterations(20000)
    ->Args({10000, 1})
    ->Args({10000, 100})
    ->Args({10000, 10000});

} // namespace bench_enriched
