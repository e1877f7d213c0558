// The whole qvverify job, run as the program a user runs: the built-in
// pocket at two precisions and a 3-axis finishing job of about 70,000 short
// moves with a 2.5 mm flat mill over a 94 x 90 mm stock, each on one thread
// and on all of them. The stage times come from the program's report, the
// peak resident memory from the child's resource use, beside the field
// model's own estimate of its nails.
#include "foundation/misc/qvBOBasicTypes.h"
#include "foundation/tools/qvBOCadcamTypes.h"
#include "foundation/tools/qvCNCMove.h"
#include "foundation/tools/qvMills.h"
#include "testing/qvMemoryStreams.h"
#include "testing/qvTempFolder.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"
#include "verifier/workpiece/qvvWorkpieceHelpers.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace bench_qvverify
{

namespace
{

const char* const kProgram = QVVERIFY_PATH;
const auto kMetric = measures::qvUnitsFactory::METRIC;

// The finishing job: zigzag lines along x, 0.12 mm apart, of moves of
// about 1 mm over a gently waved surface 0.3 to 0.7 mm below the top.
constexpr double kGoalX = 94.0, kGoalY = 90.0, kGoalZ = 30.0;
constexpr double kGoalStepOver = 0.12, kGoalMoveLength = 1.0;

void WriteHeader(misc::qvBinOutputStream& out, uint32_t marker)
{
    misc::qvBOBasicTypes basic(out, false);
    basic << marker;
    basic << uint32_t(380);
    const unsigned char flags[2] = {0, 0};
    uint64_t count = 2;
    out.Write(flags, count);
}

// Writes the goal job's tool and tool-path records; returns the move count.
size_t WriteGoalJob(const std::string& toolFile, const std::string& pathFile)
{
    {
        qvtest::MemoryOutput out;
        WriteHeader(out, 0x4C543557u);
        const cadcam::qvEndMill mill(2.5, cadcam::qvHolderDefinition<double>(30, 20, kMetric), 40,
                                     15, cadcam::qvArborDefinition<double>(10, 10, kMetric),
                                     kMetric);
        cadcam::qvBOCadcamTypes(out, false).WriteTool(mill);
        qvtest::WriteFileBytes(toolFile, out.Bytes());
    }
    std::vector<cadcam::qv3axMove> moves;
    const int lines = int(kGoalY / kGoalStepOver);
    const int pieces = int(kGoalX / kGoalMoveLength);
    for (int line = 0; line <= lines; ++line)
    {
        const double y = line * kGoalStepOver;
        for (int k = 0; k <= pieces; ++k)
        {
            const double x = (line % 2 == 0 ? k : pieces - k) * kGoalX / pieces;
            const double z = kGoalZ - 0.5 - 0.2 * std::sin(x / 9.0) * std::cos(y / 7.0);
            cadcam::qv3axMove move;
            move.SetPosition(cadcam::qvTPoint3d<double>(x, y, z));
            move.SetOrientation(cadcam::qvTPoint3d<double>(0, 0, 1));
            moves.push_back(move);
        }
    }
    qvtest::MemoryOutput out;
    WriteHeader(out, 0x5461532Du);
    {
        misc::qvBOBasicTypes basic(out, false);
        // Units, one pass of one slice of one contour with one polyline fit.
        basic << int32_t(1);
        basic << uint32_t(1);
        basic << uint32_t(1);
        basic << uint32_t(1);
        basic << int32_t(0);
        basic << uint32_t(1);
        basic << int32_t(0);
        basic << uint32_t(moves.size());
        cadcam::qvBOCadcamTypes writer(out, false);
        for (const cadcam::qv3axMove& move : moves)
            writer.qvBinMove(move);
        // No section attributes, no markers.
        basic << uint32_t(0);
        basic << uint32_t(0);
    }
    qvtest::WriteFileBytes(pathFile, out.Bytes());
    return moves.size() - 1;
}

struct ChildRun
{
    int status = -1;
    // Peak resident set of the child, bytes.
    double peakResident = 0;
};

ChildRun Run(std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    arguments.insert(arguments.begin(), kProgram);
    for (std::string& a : arguments)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    ChildRun run;
    pid_t pid = 0;
    if (posix_spawn(&pid, kProgram, &actions, nullptr, argv.data(), environ) == 0)
    {
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.peakResident = double(usage.ru_maxrss) * 1024.0;
    }
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// The stage times of report.json.
void StageCounters(benchmark::State& state, const std::string& report)
{
    std::ifstream in(report);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::regex stage("\"(cut|triangulation|comparison|drawing)\": ([0-9.]+)");
    for (std::sregex_iterator it(text.begin(), text.end(), stage), end; it != end; ++it)
        state.counters[(*it)[1].str() + "_s"] = std::stod((*it)[2].str());
}

double NailEstimate(float precision, double x, double y, double z)
{
    Verifier::qvvFieldWorkpiece workpiece;
    const Verifier::qvvFloatBox box(cadcam::qvTPoint3d<float>(0, 0, 0),
                                    cadcam::qvTPoint3d<float>(float(x), float(y), float(z)));
    return double(workpiece.EstimateNailMemory(precision, box));
}

int Threads(const benchmark::State& state)
{
    return state.range(1) == 0 ? int(std::max(1u, std::thread::hardware_concurrency()))
                               : int(state.range(1));
}

void BM_BuiltInJob(benchmark::State& state)
{
    const float precision = float(state.range(0)) / 1000.0f;
    const int threads = Threads(state);
    qvtest::TempFolder folder;
    char text[32];
    std::snprintf(text, sizeof text, "%g", precision);
    for (auto _ : state)
    {
        const ChildRun run = Run({"--precision", text, "--threads", std::to_string(threads),
                                  "--out", folder.File("out")});
        if (run.status != 0)
        {
            state.SkipWithError("qvverify failed");
            return;
        }
        state.counters["peak_resident_bytes"] = run.peakResident;
    }
    StageCounters(state, folder.File("out/report.json"));
    state.counters["threads"] = threads;
    state.counters["nail_estimate_bytes"] = NailEstimate(precision, 60, 50, 25);
}
BENCHMARK(BM_BuiltInJob)
    ->ArgNames({"precision_um", "threads"})
    ->Args({100, 1})
    ->Args({100, 0})
    ->Args({50, 1})
    ->Args({50, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

void BM_FinishingJob(benchmark::State& state)
{
    const float precision = float(state.range(0)) / 1000.0f;
    const int threads = Threads(state);
    qvtest::TempFolder folder;
    const size_t moves = WriteGoalJob(folder.File("tool.bin"), folder.File("path.bin"));
    char text[32];
    std::snprintf(text, sizeof text, "%g", precision);
    char stock[96];
    std::snprintf(stock, sizeof stock, "0,0,0,%g,%g,%g", kGoalX, kGoalY, kGoalZ);
    for (auto _ : state)
    {
        const ChildRun run =
            Run({"--precision", text, "--threads", std::to_string(threads), "--toolpath",
                 folder.File("path.bin"), "--tool", folder.File("tool.bin"), "--stock", stock,
                 "--out", folder.File("out")});
        if (run.status != 0)
        {
            state.SkipWithError("qvverify failed");
            return;
        }
        state.counters["peak_resident_bytes"] = run.peakResident;
    }
    StageCounters(state, folder.File("out/report.json"));
    state.counters["moves"] = double(moves);
    state.counters["threads"] = threads;
    state.counters["nail_estimate_bytes"] = NailEstimate(precision, kGoalX, kGoalY, kGoalZ);
}
BENCHMARK(BM_FinishingJob)
    ->ArgNames({"precision_um", "threads"})
    ->Args({50, 1})
    ->Args({50, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace

} // namespace bench_qvverify
