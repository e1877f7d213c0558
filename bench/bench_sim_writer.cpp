// The simulation writer on one operation of a million five-axis moves: lines
// and megabytes per second, and the size of the file.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/misc/qvFileStreams.h"
#include "foundation/opbuilder/qvEnrichedTool.h"
#include "foundation/tools/qvEnrichedPostedTP.h"
#include "foundation/tools/qvMills.h"
#include "opbuilder/qvVeskanWriter.h"
#include "testing/qvTempFolder.h"

namespace
{

const measures::qvUnitsFactory::Units kMetric = measures::qvUnitsFactory::METRIC;

// A spiral with tilting rotary axes: every axis changes on every move, the
// feed every 100 moves, a rapid every 1000.
const cadcam::qvEnrichedPostedTP& Moves(int64_t count)
{
    // Built on the first call and kept until exit, so the reference stays valid and generating the
    // moves is never timed.
    static cadcam::qvEnrichedPostedTP moves;
    if (moves.GetMoveCount() == count)
        return moves;
    for (int64_t i = 0; i < count; ++i)
    {
        // One radian per 1000 moves, so a million moves make about 159 turns. At move 1000, t is
        // 1, X is about 193.22 and Y about -52.68.
        const double t = static_cast<double>(i) * 1e-3;
        cadcam::qvEnrichedPostedMove move(5);
        move.SetAxisValue(0, static_cast<float>(150.0 + 80.0 * std::cos(t)));
        move.SetAxisValue(1, static_cast<float>(-120.0 + 80.0 * std::sin(t)));
        // A sawtooth: Z climbs from -300 to just under -280 over 20000 moves, then drops back.
        move.SetAxisValue(2, static_cast<float>(-300.0 + 1e-3 * static_cast<double>(i % 20000)));
        move.SetAxisValue(3, static_cast<float>(30.0 * std::sin(0.1 * t)));
        // Converts radians to degrees and wraps at 360: move 6284 comes to about 360.05 degrees
        // and is stored as 0.05.
        move.SetAxisValue(4, static_cast<float>(std::fmod(57.29577951 * t, 360.0)));
        move.SetRapid(i % 1000 == 0);
        // Cycles through 1000, 1010, 1020, 1030 and 1040, repeating after 500 moves.
        move.SetFeedRate(static_cast<float>(1000 + 10 * ((i / 100) % 5)));
        move.SetSpindleSpeed(12000.0f);
        move.SetTime(static_cast<float>(i) * 0.01f);
        move.SetKind(7);
        moves.AddMove(move);
    }
    return moves;
}

void BM_SimulationWriter(benchmark::State& state)
{
    const int64_t count = state.range(0);
    const cadcam::qvEnrichedPostedTP& moves = Moves(count);
    // The order must follow the axis indices filled in Moves: index 3 is A and index 4 is C. The
    // axis string passed to the writer lists the same order.
    const std::vector<std::string> axisNames = {"X", "Y", "Z", "A", "C"};
    const std::vector<cadcam::qvEnrichedTool> tools = {cadcam::qvEnrichedTool(
        misc::qvAutoPointer<cadcam::qvTool>(new cadcam::qvEndMill(
            10.0, cadcam::qvHolderDefinition<double>(40.0, 30.0, kMetric), 30.0, 20.0,
            cadcam::qvArborDefinition<double>(8.0, 10.0, kMetric), kMetric)),
        "T1", "flat", 1, 0.01)};
    qvtest::TempFolder folder;
    const std::string path = folder.File("moves.sim");
    for (auto _ : state)
    {
        // Truncation makes each iteration replace the previous output, so the size read after the
        // loop is that of one export, not five. The stream's scope ends within the iteration,
        // which puts its destruction inside the timing and ahead of the size query.
        misc::qvOFStream out(path.c_str(), std::ios_base::out | std::ios_base::trunc,
                             misc::qvOFStream::ENCODING_ASCII);
        qvVeskanWriter("X Y Z A C", axisNames, tools, moves, {}, "spiral", 1, out);
    }
    const double bytes = static_cast<double>(std::filesystem::file_size(path));
    state.SetItemsProcessed(state.iterations() * count);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
    state.counters["lines_per_s"] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["mb_per_s"] = benchmark::Counter(bytes / (1024.0 * 1024.0),
                                                    benchmark::Counter::kIsIterationInvariantRate);
    state.counters["file_mb"] = bytes / (1024.0 * 1024.0);
}
// Wall-clock time is the basis for the rates, so time spent waiting on the disk counts, which CPU
// time would leave out.
BENCHMARK(BM_SimulationWriter)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

} // namespace
