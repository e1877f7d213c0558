// The posting facade on the sample job of qvpost, on the 5-axis table-table
// test machine, from 1e5 to 1e6 moves, beside the 5-axis creator alone on the
// same job; and the whole qvpost program on the 1e6-move job as a user runs
// it: its stage times from its report, its peak resident memory from the
// child's resource use. The posting runs count their minor page faults per
// move: fresh memory, whose first touch costs more than the posting itself
// on a virtual machine.
#include "bench/qvBenchFigures.h"
#include "post/kernel/qvLTX5AxBase.h"
#include "post/kernel/qvMachDefReader.h"
#include "post/kernel/qvPosted5axTPCreator.h"
#include "post/library/qvMachDefUtils.h"
#include "testing/qvPostSampleJob.h"
#include "testing/qvTempFolder.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace bench_qvpost
{
namespace
{

const std::string kMachine = std::string(QV_MACHINES_DIR) + "/mill5x_tt.xml";
// Moves of one level of the sample; the level count sets the size.
constexpr size_t kMovesPerLevel = 2000;

// Minor page faults of the process so far: fresh memory the run touched.
int64_t MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// What a posting run of the sample reports: moves per second, the posted
// count, fresh memory as minor faults per move, and the peak resident memory
// the runs added.
void ReportSampleRuns(benchmark::State& state, const cadcam::qvToolPath& path, size_t posted,
                      int64_t faultsBefore, int64_t residentBefore)
{
    const int64_t moves = int64_t(path.GetMoveCount());
    state.counters["faults_per_move"] =
        double(MinorFaults() - faultsBefore) / double(state.iterations() * moves);
    state.SetItemsProcessed(state.iterations() * moves);
    state.SetComplexityN(moves);
    state.counters["posted"] = double(posted);
    state.counters["run_peak_mb"] =
        double(qvbench::StatusKilobytes("VmHWM") - residentBefore) / 1024.0;
}

misc::qvAutoPointer<post::qvMachDef> Machine()
{
    const qvMachDefReader reader(kMachine, "", false, false, qvMachDefReader::ReparentingsPointer(),
                                 false, true, false);
    return reader.GetMachDefBuilder().GetMachDef();
}

void BM_FacadePosts5axSample(benchmark::State& state)
{
    const size_t levels = static_cast<size_t>(state.range(0)) / kMovesPerLevel;
    const auto path = qvtest::PostSampleJob::MakeToolPath(levels, kMovesPerLevel);
    const misc::qvAutoPointer<post::qvMachDef> machine = Machine();
    qvLTX5AxBase facade(machine, post::qv5axControlDef(),
                        post::qvLTXParam(measures::qvUnitsFactory::METRIC),
                        post::qvMachDef::Point(), 90.0);
    const int64_t before = qvbench::StatusKilobytes("VmRSS");
    qvbench::ResetPeakResident();
    size_t posted = 0;
    const int64_t faults = MinorFaults();
    for (auto _ : state)
    {
        posted = facade.Post(*path).Size();
        benchmark::DoNotOptimize(posted);
    }
    ReportSampleRuns(state, *path, posted, faults, before);
}
BENCHMARK(BM_FacadePosts5axSample)
    ->Arg(100000)
    ->Arg(300000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The 5-axis creator alone on the same sample, machine and settings as the
// facade above (full records, the facade's dynamics): what the facade adds
// is the difference.
void BM_CreatorPosts5axSample(benchmark::State& state)
{
    const size_t levels = static_cast<size_t>(state.range(0)) / kMovesPerLevel;
    const auto path = qvtest::PostSampleJob::MakeToolPath(levels, kMovesPerLevel);
    const misc::qvAutoPointer<post::qvMachDef> machine = Machine();
    const post::qv5axMachDef definition = post::qvMachDefUtils::Cast5axMachDef(*machine);
    const post::qvLTXParam parameters(measures::qvUnitsFactory::METRIC);
    const post::qvMachDynamics dynamics(measures::qvUnitsFactory::METRIC, 5000.0, 10000.0, 5.0);
    const int64_t before = qvbench::StatusKilobytes("VmRSS");
    qvbench::ResetPeakResident();
    size_t posted = 0;
    const int64_t faults = MinorFaults();
    for (auto _ : state)
    {
        qvPosted5axTPCreator creator(definition, post::qv5axControlDef(), parameters,
                                     post::qvMachDef::Point(), 90.0, dynamics);
        posted = creator.Post(*path, false)->GetCount();
        benchmark::DoNotOptimize(posted);
    }
    ReportSampleRuns(state, *path, posted, faults, before);
}
BENCHMARK(BM_CreatorPosts5axSample)
    ->Arg(100000)
    ->Arg(300000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The number after "key": behind the given place in the report.
double JsonNumber(const std::string& json, const std::string& key, size_t from = 0)
{
    const std::string wanted = "\"" + key + "\": ";
    const size_t at = json.find(wanted, from);
    return at == std::string::npos ? -1.0 : std::strtod(json.c_str() + at + wanted.size(), nullptr);
}

void BM_QvpostProgramOnAMillionMoves(benchmark::State& state)
{
    qvtest::TempFolder folder;
    if (!qvtest::PostSampleJob::Write(folder.Path(), 1000000 / kMovesPerLevel, kMovesPerLevel))
    {
        state.SkipWithError("cannot write the job");
        return;
    }
    std::string report;
    long peakKb = 0;
    for (auto _ : state)
    {
        const std::vector<std::string> arguments = {QVPOST_PATH,
                                                    "--toolpath",
                                                    folder.File("toolpath.bin"),
                                                    "--tool",
                                                    folder.File("tool.bin"),
                                                    "--machine",
                                                    kMachine,
                                                    "--out",
                                                    folder.File("out")};
        std::vector<char*> argv;
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        rusage usage{};
        if (spawned != 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0)
        {
            state.SkipWithError("qvpost failed");
            return;
        }
        peakKb = std::max(peakKb, usage.ru_maxrss);
    }
    report = qvtest::ReadFileBytes(folder.File("out/report.json"));
    const size_t stages = report.find("\"stages\"");
    for (const char* stage : {"read", "post", "analysis", "moves.csv"})
    {
        const size_t at = report.find(std::string("\"") + stage + "\"", stages);
        state.counters[std::string(stage) + "_s"] = JsonNumber(report, "seconds", at);
    }
    state.counters["moves"] = JsonNumber(report, "toolpath", report.find("\"moves\": {"));
    state.counters["posted_per_s"] = JsonNumber(report, "moves_per_second");
    state.counters["peak_rss_mb"] = double(peakKb) / 1024.0;
}
BENCHMARK(BM_QvpostProgramOnAMillionMoves)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
} // namespace bench_qvpost
