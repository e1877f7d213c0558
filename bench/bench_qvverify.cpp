// The whole qvverify job, run as the program a user runs: the built-in
// pocket at two precisions, a 3-axis finishing job of about 70,000 short
// moves with a 2.5 mm flat mill over a 94 x 90 mm stock, the roughing job A
// and the relief job B, each on one thread and on more, job A also with
// every processor busy with other work. The stage times come from the program's report, the
// peak resident memory from the child's resource use, beside the field
// model's own estimate of its nails.
#include "bench/qvvBenchJobs.h"
#include "foundation/misc/qvBOBasicTypes.h"
#include "foundation/tools/qvBOCadcamTypes.h"
#include "foundation/tools/qvCNCMove.h"
#include "foundation/tools/qvMills.h"
#include "testing/qvBinaryToolRecordWriters.h"
#include "testing/qvMemoryStreams.h"
#include "testing/qvTempFolder.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"
#include "verifier/workpiece/qvvWorkpieceHelpers.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

void WriteToolFile(const std::string& file, const cadcam::qvTool& tool)
{
    qvtest::MemoryOutput out;
    qvtest::WriteBinaryToolRecord(out, tool);
    qvtest::WriteFileBytes(file, out.Bytes());
}

// One pass of one slice of one contour with one polyline fit holding the
// points in order; the move to each point is rapid when its flag says so.
void WritePathFile(const std::string& file, const std::vector<cadcam::qv3axMove>& moves)
{
    qvtest::MemoryOutput out;
    WriteHeader(out, 0x5461532Du);
    {
        misc::qvBOBasicTypes basic(out, false);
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
    qvtest::WriteFileBytes(file, out.Bytes());
}

void Append(std::vector<cadcam::qv3axMove>& moves, double x, double y, double z, bool rapid)
{
    cadcam::qv3axMove move;
    move.SetPosition(cadcam::qvTPoint3d<double>(x, y, z));
    move.SetOrientation(cadcam::qvTPoint3d<double>(0, 0, 1));
    move.SetFlag(rapid);
    moves.push_back(move);
}

size_t RapidCount(const std::vector<cadcam::qv3axMove>& moves)
{
    size_t count = 0;
    for (size_t i = 1; i < moves.size(); ++i)
        count += moves[i].GetFlag() ? 1 : 0;
    return count;
}

struct WrittenJob
{
    size_t moves = 0;
    size_t rapids = 0;
};

// Writes the goal job's tool and tool-path records.
WrittenJob WriteGoalJob(const std::string& toolFile, const std::string& pathFile)
{
    WriteToolFile(toolFile, cadcam::qvEndMill(
                                2.5, cadcam::qvHolderDefinition<double>(30, 20, kMetric), 40, 15,
                                cadcam::qvArborDefinition<double>(10, 10, kMetric), kMetric));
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
            Append(moves, x, y, z, false);
        }
    }
    WritePathFile(pathFile, moves);
    return {moves.size() - 1, 0};
}

std::vector<cadcam::qv3axMove> Moves(const std::vector<qvvbench::JobPoint>& points)
{
    std::vector<cadcam::qv3axMove> moves;
    for (const qvvbench::JobPoint& p : points)
        Append(moves, p.x, p.y, p.z, p.rapid);
    return moves;
}

WrittenJob WriteRoughingJob(const std::string& toolFile, const std::string& pathFile)
{
    typedef qvvbench::RoughingJob Job;
    WriteToolFile(toolFile,
                  cadcam::qvEndMill(Job::kToolDiameter,
                                    cadcam::qvHolderDefinition<double>(30, 20, kMetric), 40,
                                    Job::kFluteLength,
                                    cadcam::qvArborDefinition<double>(10, 10, kMetric), kMetric));
    const std::vector<cadcam::qv3axMove> moves = Moves(Job::Points());
    WritePathFile(pathFile, moves);
    return {moves.size() - 1, RapidCount(moves)};
}

WrittenJob WriteReliefJob(const std::string& toolFile, const std::string& pathFile)
{
    typedef qvvbench::ReliefJob Job;
    WriteToolFile(toolFile,
                  cadcam::qvSpherMill(
                      Job::kToolDiameter, cadcam::qvHolderDefinition<double>(30, 20, kMetric), 40,
                      Job::kFluteLength, cadcam::qvArborDefinition<double>(10, 10, kMetric),
                      cadcam::qvTypedRevolvedTool::qvShoulderDefinitionExtender(
                          Job::kToolDiameter, Job::kFluteLength, kMetric),
                      kMetric));
    const std::vector<cadcam::qv3axMove> moves = Moves(Job::Points());
    WritePathFile(pathFile, moves);
    return {moves.size() - 1, 0};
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
    std::smatch block;
    if (!std::regex_search(text, block, std::regex("\"stages\": \\{([^}]*)\\}")))
        return;
    const std::string stages = block[1].str();
    const std::regex stage("\"(cut|triangulation|comparison|drawing)\": ([0-9.]+)");
    for (std::sregex_iterator it(stages.begin(), stages.end(), stage), end; it != end; ++it)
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

// Keeps every processor busy with a process of its own for as long as it
// lives: the machine a user shares with other work.
class SpinningLoad
{
public:
    explicit SpinningLoad(bool on)
    {
        if (!on)
            return;
        const unsigned count = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < count; ++i)
        {
            const pid_t pid = fork();
            if (pid == 0)
            {
                volatile unsigned long spin = 0;
                for (;;)
                    spin = spin + 1;
            }
            if (pid > 0)
                m_children.push_back(pid);
        }
    }
    ~SpinningLoad()
    {
        for (pid_t pid : m_children)
            kill(pid, SIGKILL);
        for (pid_t pid : m_children)
            waitpid(pid, nullptr, 0);
    }
    SpinningLoad(const SpinningLoad&) = delete;
    SpinningLoad& operator=(const SpinningLoad&) = delete;

private:
    std::vector<pid_t> m_children;
};

// The removed volume and each stage's thread count of report.json.
void ResultCounters(benchmark::State& state, const std::string& report)
{
    std::ifstream in(report);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::smatch match;
    if (std::regex_search(text, match, std::regex("\"removed_volume\": ([-0-9.e+]+)")))
        state.counters["removed_mm3"] = std::stod(match[1].str());
    if (!std::regex_search(text, match, std::regex("\"stage_threads\": \\{([^}]*)\\}")))
        return;
    const std::string block = match[1].str();
    const std::regex threads("\"([a-z]+)\": ([0-9]+)");
    for (std::sregex_iterator it(block.begin(), block.end(), threads), end; it != end; ++it)
        state.counters[(*it)[1].str() + "_threads"] = std::stod((*it)[2].str());
}

typedef WrittenJob (*JobWriter)(const std::string&, const std::string&);

// Runs a job from tool and tool-path files. Thread argument: -1 leaves the
// verifier's own counts, 0 asks for every processor, otherwise that many;
// the third argument 1 runs it with every processor busy.
void RunFileJob(benchmark::State& state, JobWriter writer, double x, double y, double z)
{
    const float precision = float(state.range(0)) / 1000.0f;
    qvtest::TempFolder folder;
    const WrittenJob job = writer(folder.File("tool.bin"), folder.File("path.bin"));
    char text[32];
    std::snprintf(text, sizeof text, "%g", precision);
    char stock[96];
    std::snprintf(stock, sizeof stock, "0,0,0,%g,%g,%g", x, y, z);
    std::vector<std::string> arguments = {"--precision", text,
                                          "--toolpath",  folder.File("path.bin"),
                                          "--tool",      folder.File("tool.bin"),
                                          "--stock",     stock,
                                          "--out",       folder.File("out")};
    if (state.range(1) >= 0)
    {
        arguments.push_back("--threads");
        arguments.push_back(std::to_string(Threads(state)));
    }
    for (auto _ : state)
    {
        const SpinningLoad load(state.range(2) != 0);
        const ChildRun run = Run(arguments);
        if (run.status != 0)
        {
            state.SkipWithError("qvverify failed");
            return;
        }
        state.counters["peak_resident_bytes"] = run.peakResident;
    }
    StageCounters(state, folder.File("out/report.json"));
    ResultCounters(state, folder.File("out/report.json"));
    state.counters["moves"] = double(job.moves);
    state.counters["rapids"] = double(job.rapids);
    state.counters["nail_estimate_bytes"] = NailEstimate(precision, x, y, z);
}

void BM_FinishingJob(benchmark::State& state)
{
    RunFileJob(state, WriteGoalJob, kGoalX, kGoalY, kGoalZ);
}
BENCHMARK(BM_FinishingJob)
    ->ArgNames({"precision_um", "threads", "loaded"})
    ->Args({50, 1, 0})
    ->Args({50, 0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// Job A of the speed goals: the cut on the default threads against one
// thread, idle and with every processor busy.
void BM_RoughingJob(benchmark::State& state)
{
    typedef qvvbench::RoughingJob Job;
    RunFileJob(state, WriteRoughingJob, Job::kX, Job::kY, Job::kZ);
}
BENCHMARK(BM_RoughingJob)
    ->ArgNames({"precision_um", "threads", "loaded"})
    ->Args({50, 1, 0})
    ->Args({50, 2, 0})
    ->Args({50, -1, 0})
    ->Args({50, 8, 0})
    ->Args({50, 1, 1})
    ->Args({50, -1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// Job B: a big stock, whose triangulation and drawing weigh most.
void BM_ReliefJob(benchmark::State& state)
{
    typedef qvvbench::ReliefJob Job;
    RunFileJob(state, WriteReliefJob, Job::kX, Job::kY, Job::kZ);
}
BENCHMARK(BM_ReliefJob)
    ->ArgNames({"precision_um", "threads", "loaded"})
    ->Args({50, 1, 0})
    ->Args({50, -1, 0})
    ->Args({50, 0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace

} // namespace bench_qvverify
