// The CL reader on an operation of machine-axis records: lines per second
// and peak memory, the rotary steps interpolated by a 3 degree threshold.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "bench/qvBenchCLFiles.h"
#include "bench/qvBenchFigures.h"
#include "opbuilder/qvCLFile.h"
#include "opbuilder/qvCimParserCL.h"
#include "testing/qvTempFolder.h"

namespace
{

// Every this many records the C axis jumps 10 degrees: two moves inserted.
const int kJumpEvery = 100;

// One operation of count records on mill5x_tt, written once per count.
const std::string& RecordFile(int64_t count)
{
    static qvtest::TempFolder folder;
    static std::string path;
    static int64_t written = -1;
    if (written == count)
        return path;
    path = folder.File("records.cl");
    std::ofstream out(path);
    out << "QV_OP_NUMBER 1\nQV_OP_COMMENT records\n"
        << "QV_MACHINE_AXIS_INTERPOLATION_BY_THRESHOLD_ANGLE 3\n";
    char line[160];
    double c = 0.0;
    for (int64_t i = 0; i < count; ++i)
    {
        c += i % kJumpEvery == 0 ? 10.0 : 0.5;
        std::snprintf(line, sizeof(line),
                      "QV_MACHMOVE FEED X%.3f Y%.3f Z%.3f A%.3f C%.3f F1000 BLK%lld\n",
                      100.0 + static_cast<double>(i % 500), 200.0 + static_cast<double>(i % 300),
                      -100.0 - static_cast<double>(i % 50), 15.0, c, static_cast<long long>(i));
        out << line;
    }
    out << "QV_OP_END\n";
    written = count;
    return path;
}

void BM_MachineMoveLines(benchmark::State& state)
{
    const int64_t count = state.range(0);
    const std::string& path = RecordFile(count);
    // The first record has no step before it.
    const int64_t expected = count + 2 * ((count - 1) / kJumpEvery);
    qvbench::ResetPeakResident();
    const int64_t before = qvbench::StatusKilobytes("VmHWM");
    uint32_t moves = 0;
    for (auto _ : state)
    {
        const qvCLFile::OperationListPointer list(new qvCLFile::OperationList());
        misc::qvAutoPointer<qvCLFile> file = qvbench::MakeBenchCLFile(list, "mill5x_tt.xml");
        qvCimParserCL parser(file);
        parser.Parse(path);
        moves = list->front().GetEnrichedPostedTP()->GetMoveCount();
        benchmark::DoNotOptimize(moves);
    }
    if (static_cast<int64_t>(moves) != expected)
        state.SkipWithError(("the interpolated move count is " + std::to_string(moves) + ", not " +
                             std::to_string(expected))
                                .c_str());
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["lines_per_s"] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
    qvbench::SetPeakMemoryCounters(state, before);
}
BENCHMARK(BM_MachineMoveLines)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
