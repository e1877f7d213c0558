// The move slider's scale and event lines on a large tool path: 10^6 moves
// in 300 operations on a 1600-pixel channel, and 10^5 event marks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "gui/shell/qvVeskSliderEventLines.h"
#include "gui/shell/qvVeskSliderScale.h"

namespace
{

const uint64_t kMoves = 1000000;
const size_t kOperations = 300;
const int kPixels = 1600;
const int kOffset = 9;
const size_t kMarks = 100000;

// Uneven operations, a few of a single move, summing to kMoves.
std::vector<uint64_t> OperationCounts()
{
    std::vector<uint64_t> counts(kOperations);
    std::mt19937_64 random(7);
    uint64_t sum = 0;
    for (size_t i = 0; i < kOperations; ++i)
    {
        counts[i] = i % 50 == 7 ? 1 : 1 + random() % 6000;
        sum += counts[i];
    }
    counts.back() += kMoves > sum ? kMoves - sum : 0;
    return counts;
}

void BM_SliderRebuild(benchmark::State& state)
{
    uint64_t total = 0;
    const std::vector<qvVeskSliderScale::Segment> segments =
        qvVeskSliderScale::SegmentsOfCounts(OperationCounts(), total);
    qvVeskSliderScale scale;
    for (auto _ : state)
    {
        scale.Rebuild(segments, total, false, kOffset, kPixels);
        benchmark::DoNotOptimize(scale.GetBoundaries().data());
    }
    state.counters["compressed"] = scale.IsCompressed();
}
BENCHMARK(BM_SliderRebuild)->Unit(benchmark::kMicrosecond);

// One position to value and one value to position, at spread places.
void BM_SliderMapping(benchmark::State& state)
{
    uint64_t total = 0;
    qvVeskSliderScale scale;
    const std::vector<qvVeskSliderScale::Segment> segments =
        qvVeskSliderScale::SegmentsOfCounts(OperationCounts(), total);
    scale.Rebuild(segments, total, false, kOffset, kPixels);
    uint64_t position = 0;
    uint64_t value = 0;
    for (auto _ : state)
    {
        position = (position + 997) % (kPixels + 1);
        value = (value + 7919) % total;
        benchmark::DoNotOptimize(scale.PositionToValue(position));
        benchmark::DoNotOptimize(scale.ValueToPosition(value));
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_SliderMapping)->Unit(benchmark::kNanosecond);

// Marks as playback brings them (rising, often on the same or the next
// value) or scattered over the tool path.
void BM_SliderEventMarks(benchmark::State& state)
{
    const bool random = state.range(0) != 0;
    std::vector<uint64_t> values(kMarks);
    std::mt19937_64 generator(11);
    uint64_t value = 0;
    for (size_t i = 0; i < kMarks; ++i)
    {
        value += generator() % 20;
        values[i] = random ? generator() % kMoves : value;
    }
    size_t intervals = 0;
    for (auto _ : state)
    {
        qvVeskSliderEventLines lines;
        for (size_t i = 0; i < kMarks; ++i)
            lines.Add(static_cast<int>(i % 3), values[i], values[i]);
        intervals = 0;
        for (const auto& line : lines.GetLines())
            intervals += line.second.intervals.size();
        benchmark::DoNotOptimize(intervals);
    }
    state.counters["intervals"] = static_cast<double>(intervals);
}
BENCHMARK(BM_SliderEventMarks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
