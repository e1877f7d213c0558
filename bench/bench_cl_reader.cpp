// The CL reader on one operation of 5-axis line moves: reading into the tool
// path alone, the whole road with posting, labels and the enriched path, and
// the road of a caller that gives the tools of the operation. Lines per
// second and the peak memory per move.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "bench/qvBenchFigures.h"
#include "foundation/opbuilder/qvEnrichedTool.h"
#include "foundation/tools/qvMills.h"
#include "opbuilder/qvCLFile.h"
#include "opbuilder/qvCimParserCL.h"
#include "opbuilder/qvVeskOperationBuilder.h"
#include "testing/qvTempFolder.h"

namespace
{

const measures::qvUnitsFactory::Units kMetric = measures::qvUnitsFactory::METRIC;
const int64_t kLines = 1000000;
const int kInfoTools = 5;
const int kKeptHeap = 1 << 30;
// The largest M_MMAP_THRESHOLD glibc takes on 64 bits.
const int kLargestHeapBlock = 32 << 20;
const char* const kMachines[] = {"mill3x.xml", "mill5x_tt.xml"};

std::string MachinePath(int64_t machine)
{
    return std::string(QV_MACHINES_DIR) + "/" + kMachines[machine];
}

// One operation of count moves over a 100 x 80 part; on five axes the tool
// axis tilts slowly about X and Y, never by a posting step between two moves.
// Without the end line the file stops after the moves. Written once per
// kind.
const std::string& MoveFile(int64_t count, bool fiveAxes, bool withEnd)
{
    static qvtest::TempFolder folder;
    static std::map<int, std::string> paths;
    const int key = (fiveAxes ? 1 : 0) + (withEnd ? 2 : 0);
    std::string& path = paths[key];
    if (!path.empty())
        return path;
    path = folder.File("moves" + std::to_string(key) + ".cl");
    std::ofstream out(path);
    out << "QV_UNITS_METRIC 1\nQV_OP_START\nQV_OP_NUMBER 1\nQV_OP_COMMENT lines\n"
        << "QV_TOOL_NUMBER 1\nQV_TOOL_DEF_APT 10 20 30 0 0 0 0\n"
        << "QV_TOOL_PROFILE_CHORDAL_TOL 0.01\nQV_TOOL_LEN_COMPENSATION 20\n";
    char line[200];
    for (int64_t i = 0; i < count; ++i)
    {
        const double t = static_cast<double>(i);
        const double x = 50.0 + 45.0 * std::sin(t * 1e-3);
        const double y = 40.0 + 35.0 * std::cos(t * 7e-4);
        const double z = 20.0 + 10.0 * std::sin(t * 3e-4);
        double a = 0.0, b = 0.0;
        if (fiveAxes)
        {
            a = 0.35 * std::sin(t * 2e-5);
            b = 0.30 * std::cos(t * 3e-5);
        }
        std::snprintf(line, sizeof(line),
                      "QV_5AXMOVE FEED X%.4f Y%.4f Z%.4f I%.6f J%.6f K%.6f F1000 BLK%lld\n", x, y,
                      z, std::sin(b), -std::sin(a) * std::cos(b), std::cos(a) * std::cos(b),
                      static_cast<long long>(i + 1));
        out << line;
    }
    if (withEnd)
        out << "QV_OP_END\n";
    return path;
}

// The peak resident memory of a run over what the process held before it;
// free heap is handed back first, or a run after another would show none.
struct Peak
{
    int64_t before;
    Peak() : before(Start()) {}
    static int64_t Start()
    {
        malloc_trim(0);
        qvbench::ResetPeakResident();
        return qvbench::StatusKilobytes("VmRSS");
    }
    double BytesPerMove(int64_t moves) const
    {
        return 1024.0 * static_cast<double>(qvbench::StatusKilobytes("VmHWM") - before) /
               static_cast<double>(moves);
    }
};

// Argument 1: 0 a cold run on a heap handed back to the system, whose peak
// memory is measured; 1 a warm run after an untimed one on the same heap.
template <class Run> void Measure(benchmark::State& state, int64_t lines, Run run)
{
    const bool warm = state.range(1) == 1;
    if (warm)
    {
        // The heap keeps what it has mapped, as a process that reads one
        // file after another does; a cold run hands it back first.
        mallopt(M_TRIM_THRESHOLD, kKeptHeap);
        mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
        run();
    }
    const std::unique_ptr<Peak> peak(warm ? nullptr : new Peak());
    for (auto _ : state)
        run();
    state.SetItemsProcessed(state.iterations() * lines);
    state.counters["lines_per_s"] = benchmark::Counter(
        static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
    if (!warm)
        state.counters["peak_bytes_per_move"] = peak->BytesPerMove(lines);
    state.SetLabel(std::string(kMachines[state.range(0)]) + (warm ? " warm" : " cold"));
}

void Arguments(benchmark::internal::Benchmark* b)
{
    for (int64_t machine = 0; machine < 2; ++machine)
        for (int64_t warm = 0; warm < 2; ++warm)
            b->Args({machine, warm});
    b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
}

// (a) The lines read into the operation's tool path; nothing posted.
void BM_ReadIntoToolPath(benchmark::State& state)
{
    const bool fiveAxes = state.range(0) == 1;
    const std::string& path = MoveFile(kLines, fiveAxes, false);
    Measure(state, kLines,
            [&]
            {
                const qvCLFile::OperationListPointer list(new qvCLFile::OperationList());
                misc::qvAutoPointer<qvCLFile> file(new qvCLFile(
                    list, MachinePath(state.range(0)), cadcam::qvTPoint3d<double>(0, 0, 0), true,
                    post::qvLTXParam::NO_LIMITS, "", 1, 0.01));
                qvCimParserCL parser(file);
                parser.Parse(path);
                const uint32_t moves = file->GetToolPath()->GetMoveCount();
                if (moves != kLines)
                    state.SkipWithError("not every line became a move");
                benchmark::DoNotOptimize(moves);
            });
}
BENCHMARK(BM_ReadIntoToolPath)->Apply(Arguments);

// (b) The GUI road: read, posted, labelled, the enriched path handed over.
void BM_WholeRoad(benchmark::State& state)
{
    const bool fiveAxes = state.range(0) == 1;
    const std::string& path = MoveFile(kLines, fiveAxes, true);
    uint32_t posted = 0;
    Measure(state, kLines,
            [&]
            {
                const misc::qvAutoPointer<qvVeskOperationBuilder::OperationList> list(
                    new qvVeskOperationBuilder::OperationList());
                measures::qvUnitsFactory::Units units = kMetric;
                qvVeskOperationBuilder::GetOperationsFromCLFile(
                    list, units, path, MachinePath(state.range(0)),
                    cadcam::qvTPoint3d<double>(0, 0, 0), post::qvLTXParam::NO_LIMITS, 0.01,
                    std::string());
                posted = list->front().GetEnrichedPostedTP()->GetMoveCount();
                if (list->front().GetEnrichedPostedTP()->GetFirstMove().GetName() != "   1")
                    state.SkipWithError("the first move is not labelled");
                benchmark::DoNotOptimize(posted);
            });
    if (posted < kLines)
        state.SkipWithError("not every move was posted");
    state.counters["posted"] = static_cast<double>(posted);
}
BENCHMARK(BM_WholeRoad)->Apply(Arguments);

// (c) The road of a caller that holds the machine and gives the operation's
// five tools: the tools are taken once, not at every move.
void BM_OperationInfos(benchmark::State& state)
{
    const bool fiveAxes = state.range(0) == 1;
    const std::string& path = MoveFile(kLines, fiveAxes, true);
    qvCLFile reading(MachinePath(state.range(0)), cadcam::qvTPoint3d<double>(0, 0, 0), false,
                     post::qvLTXParam::NO_LIMITS, std::string(), 1, 0.01);
    reading.ReadMachineDefinition();
    qvVeskOperationBuilder::OperationInfoList infos(1);
    for (int t = 0; t < kInfoTools; ++t)
        infos.front().tools.push_back(cadcam::qvEnrichedTool(
            misc::qvAutoPointer<cadcam::qvTool>(new cadcam::qvEndMill(
                10.0 + t, cadcam::qvHolderDefinition<double>(40.0, 30.0, kMetric), 30.0, 20.0,
                cadcam::qvArborDefinition<double>(8.0, 10.0, kMetric), kMetric)),
            "tool" + std::to_string(t + 1), "info", t + 1, 0.01));
    infos.front().comment = "from infos";
    infos.front().number = 1;
    size_t tools = 0;
    Measure(state, kLines,
            [&]
            {
                misc::qvAutoPointer<post::qvMachDef> machine;
                reading.GetMachineDefinition()->Clone(machine);
                const qvVeskOperationBuilder::OperationList ops =
                    qvVeskOperationBuilder::GetOperationsFromCLFile(
                        path, infos, machine, cadcam::qvTPoint3d<double>(0, 0, 0),
                        post::qvLTXParam::NO_LIMITS, std::map<std::string, unsigned int>());
                tools = ops.front().GetTools().size();
                benchmark::DoNotOptimize(tools);
            });
    if (tools != static_cast<size_t>(kInfoTools))
        state.SkipWithError("the operation has not its five tools");
}
BENCHMARK(BM_OperationInfos)->Apply(Arguments);

} // namespace
