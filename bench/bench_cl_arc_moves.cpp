// The CL reader on an operation of five-axis arcs on mill5x_tt: lines per
// second and peak memory, read alone and read and posted.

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

// Shared by the arcs in the file and the start move in RunArcs. The first arc runs from (10, 0) to
// (0, 10), so both places must use the same radius.
const double kRadius = 10.0;

// Quarter circles of radius 10 about the Z axis, each rising by 0.001,
// written once per count; with an operation end when posted.
std::string ArcFile(int64_t count, bool posted)
{
    // Static, so the folder object outlives this call and the returned path can still be opened by
    // the parser.
    static qvtest::TempFolder folder;
    const std::string path = folder.File(posted ? "arcs_posted.cl" : "arcs.cl");
    std::ofstream out(path);
    // End points of the four quarters, picked by i % 4: (0, 10), (-10, 0), (0, -10), (10, 0). Each
    // arc starts where the one before it ended, and the fourth closes the turn.
    const double x[] = {0.0, -kRadius, 0.0, kRadius};
    const double y[] = {kRadius, 0.0, -kRadius, 0.0};
    char line[200];
    for (int64_t i = 0; i < count; ++i)
    {
        // Z uses i + 1, so the first arc already rises, to 0.001, and arc 100000 ends at 100.000.
        // A longer format must still fit the buffer, or snprintf cuts off the newline and two
        // records run together.
        std::snprintf(line, sizeof(line),
                      "QV_5AXARCMOVE FEED X%.3f Y%.3f Z%.3f R%.3f NI0 NJ0 NK1 F1000 BLK%lld\n",
                      x[i % 4], y[i % 4], 0.001 * static_cast<double>(i + 1), kRadius,
                      static_cast<long long>(i));
        out << line;
    }
    if (posted)
        out << "QV_OP_END\n";
    return path;
}

// Each iteration makes its own list, CL file and parser, so no moves carry over from the last one.
// The moves are counted in the first listed operation when posted, and otherwise in the file's own
// tool path.
void RunArcs(benchmark::State& state, bool posted)
{
    const int64_t count = state.range(0);
    const std::string path = ArcFile(count, posted);
    // Done after the input is written, so that writing it does not raise the peak. VmHWM is the
    // peak resident size Linux reports, and this reading is the base for the memory counters.
    qvbench::ResetPeakResident();
    const int64_t before = qvbench::StatusKilobytes("VmHWM");
    uint64_t moves = 0;
    for (auto _ : state)
    {
        const qvCLFile::OperationListPointer list(new qvCLFile::OperationList());
        misc::qvAutoPointer<qvCLFile> file = qvbench::MakeBenchCLFile(list, "mill5x_tt.xml");
        file->SetOpNumber(1);
        file->SetOpComment("arcs");
        // The arcs start from a tool-path move, as after a "QV_5AXMOVE".
        const cadcam::qvTPoint3d<double> none(0, 0, 0);
        file->SetMoveMode(qvCLFile::MOVE_MODE_CL);
        file->PrepareOperation();
        file->GetToolPath()->AddMove(cadcam::qvTPoint3d<double>(kRadius, 0, 0),
                                     cadcam::qvTPoint3d<double>(0, 0, 1), none, none, 0.0, 0,
                                     1000.0, 0, 6, 6, cadcam::qvTPAttributes(), 0, "");
        qvCimParserCL parser(file);
        parser.Parse(path);
        moves = posted ? list->front().GetEnrichedPostedTP()->GetMoveCount()
                       : file->GetToolPath()->GetMoveCount();
        benchmark::DoNotOptimize(moves);
    }
    // Rates are per arc line in the file, however many moves those lines became; that number has
    // its own counter.
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["lines_per_s"] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["moves"] = static_cast<double>(moves);
    qvbench::SetPeakMemoryCounters(state, before);
}

void BM_ArcLinesRead(benchmark::State& state)
{
    RunArcs(state, false);
}
BENCHMARK(BM_ArcLinesRead)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ArcLinesPosted(benchmark::State& state)
{
    RunArcs(state, true);
}
BENCHMARK(BM_ArcLinesPosted)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
