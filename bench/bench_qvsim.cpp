// qvsim run as the program a user runs, on a CL file and on a simulation
// text of a million 3-axis machine moves: ten levels of zigzag lines 0.5 mm apart over a 100 x 80
// mm stock with a flat D6. The stage times come from the program's report, the peak resident memory
// from the child's resource use.
#include "bench/qvvBenchJobs.h"
#include "testing/qvTempFolder.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

// POSIX leaves it to the program to declare this; Run passes it to posix_spawn so that the child
// sees the same environment as the benchmark.
extern char** environ;

namespace bench_qvsim
{

namespace
{

const char* const kProgram = QVSIM_PATH;
const std::string kMachine = std::string(QVSIM_DATA_DIR) + "/mill3x_small.xml";
// 10 levels x 160 lines x 625 moves give 1,000,000 feeds. The rapids before and after them bring
// both input files to 1,000,002 moves, the number the line counters show.
constexpr int kLevels = 10, kLines = 160, kMovesPerLine = 625;
constexpr double kStockX = 100.0, kStockY = 80.0, kStockZ = 20.0;

// The machine's axes of a part point (mill3x_small, tool length 0).
void WriteMove(std::FILE* out, const char* kind, double x, double y, double z, long block)
{
    // The offsets carry part coordinates to machine axes, so the part point (0, 0, 25) is written
    // as X200.000 Y150.000 Z-225.000. SimFile repeats the same offsets, and the two must stay
    // equal for both inputs to describe one job. Only a kind starting with F gets a feed rate.
    std::fprintf(out, "QV_MACHMOVE %s X%.3f Y%.3f Z%.3f%s BLK%ld\n", kind, x + 200.0, y + 150.0,
                 z - 250.0, kind[0] == 'F' ? " F1000" : "", block);
}

const std::string& CLFile(long& moves)
{
    // The statics keep the file for the life of the process: the first call writes it, later calls
    // return the same path and count. The folder has to be static too, since the path points into
    // it.
    static qvtest::TempFolder folder;
    static std::string path;
    static long count = 0;
    if (path.empty())
    {
        path = folder.File("million.cl");
        std::FILE* out = std::fopen(path.c_str(), "w");
        std::fprintf(out,
                     "QV_UNITS_METRIC 1\nQV_OP_START\nQV_OP_NUMBER 1\n"
                     "QV_OP_COMMENT \"zigzag\"\nQV_TOOL_NUMBER 1\nQV_TOOL_COMMENT \"flat D6\"\n"
                     "QV_TOOL_DEF_APT 6 20 30 0 0 0 0\nQV_TOOL_PROFILE_CHORDAL_TOL 0.01\n"
                     "QV_TOOL_LEN_COMPENSATION 0\n");
        WriteMove(out, "RAPID", 0.0, 0.0, kStockZ + 5.0, ++count);
        for (int level = 1; level <= kLevels; ++level)
        {
            // Levels count from 1, so the first cut lies at 19.5, half a millimetre below the
            // stock top, and the last at 15.
            const double z = kStockZ - 0.5 * level;
            for (int line = 0; line < kLines; ++line)
            {
                const double y = 0.5 * line;
                const bool back = line % 2 == 1;
                for (int i = 0; i < kMovesPerLine; ++i)
                {
                    const double share = double(i + 1) / kMovesPerLine;
                    const double x = kStockX * (back ? 1.0 - share : share);
                    WriteMove(out, "FEED", x, y, z, ++count);
                }
            }
        }
        WriteMove(out, "RAPID", 0.0, 0.0, kStockZ + 5.0, ++count);
        std::fprintf(out, "QV_OP_END\n");
        std::fclose(out);
    }
    moves = count;
    return path;
}

// The same moves as simulation text: machine axes with a label, the first
// line giving every attribute.
const std::string& SimFile(long& moves)
{
    static qvtest::TempFolder folder;
    static std::string path;
    static long count = 0;
    if (path.empty())
    {
        path = folder.File("million.sim");
        std::FILE* out = std::fopen(path.c_str(), "w");
        std::fprintf(out, "#AXISNAME \" X Y Z \"\n#TOOLCHANGE \"flat D6\" 10 0.01 6 0 0 0 20 30\n"
                          "#TOOLPARAMS 0 0 1 1 0\n#OPCOMMENT zigzag\n");
        // Counts the moves as it writes them, so the labels run from 1 without gaps and the last
        // one equals the total handed back to the caller.
        const auto move = [&](bool rapid, double x, double y, double z)
        {
            std::fprintf(out, "#M X=%.3f Y=%.3f Z=%.3f #%ld#%s\n", x + 200.0, y + 150.0, z - 250.0,
                         ++count, rapid ? "AG0" : "AG1 AF=1000");
        };
        move(true, 0.0, 0.0, kStockZ + 5.0);
        for (int level = 1; level <= kLevels; ++level)
            for (int line = 0; line < kLines; ++line)
                for (int i = 0; i < kMovesPerLine; ++i)
                {
                    const double share = double(i + 1) / kMovesPerLine;
                    move(false, kStockX * (line % 2 == 1 ? 1.0 - share : share), 0.5 * line,
                         kStockZ - 0.5 * level);
                }
        move(true, 0.0, 0.0, kStockZ + 5.0);
        std::fclose(out);
    }
    moves = count;
    return path;
}

// Runs the program; its exit status and peak resident bytes.
int Run(std::vector<std::string> arguments, double& peakResident)
{
    std::vector<char*> argv;
    // The program name has to go in before the pointers are collected, because inserting moves the
    // strings that argv points to. Taking the arguments by value gives this function its own
    // writable copies.
    arguments.insert(arguments.begin(), kProgram);
    for (std::string& a : arguments)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both output streams of the child are discarded, so that its messages do not mix with the
    // benchmark's own output.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    int result = -1;
    pid_t pid = 0;
    if (posix_spawn(&pid, kProgram, &actions, nullptr, argv.data(), environ) == 0)
    {
        int status = 0;
        rusage usage{};
        // wait4 gives the resource use of this one child, where RUSAGE_CHILDREN would give the
        // largest peak of all children waited for so far.
        wait4(pid, &status, 0, &usage);
        // A child ended by a signal gives -1, as does one that could not be started, so callers
        // need only test for non-zero. Linux reports ru_maxrss in kilobytes, hence the factor 1024
        // below.
        result = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        peakResident = double(usage.ru_maxrss) * 1024.0;
    }
    posix_spawn_file_actions_destroy(&actions);
    return result;
}

// Turns each entry of the report's stages block into a counter: "cut": 12.5 becomes cut_s = 12.5.
// The block is matched up to its first closing brace, so it must hold no nested object.
void StageCounters(benchmark::State& state, const std::string& report)
{
    std::ifstream in(report);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::smatch block;
    if (!std::regex_search(text, block, std::regex("\"stages\": \\{([^}]*)\\}")))
        return state.SkipWithError("report.json holds no stages");
    // A named copy, because the regex iterator keeps referring to this text throughout the loop.
    const std::string stages = block[1].str();
    const std::regex stage("\"([a-z]+)\": ([0-9.]+)");
    for (std::sregex_iterator it(stages.begin(), stages.end(), stage), end; it != end; ++it)
        state.counters[(*it)[1].str() + "_s"] = std::stod((*it)[2].str());
    std::smatch moves;
    if (std::regex_search(text, moves, std::regex("\"moves\": ([0-9]+)")))
        state.counters["moves"] = std::stod(moves[1].str());
}

void RunMillionMoves(benchmark::State& state, const std::string& input, const char* counter,
                     long moves)
{
    const std::string& cl = input;
    const std::string threads = std::to_string(state.range(0));
    for (auto _ : state)
    {
        // A new folder for each iteration, so a report can only come from the run just timed.
        qvtest::TempFolder folder;
        double peak = 0.0;
        const auto start = std::chrono::steady_clock::now();
        // The stock reaches 5 mm beyond the zigzag's nominal 100 x 80 mm on each side, which
        // leaves room for the 3 mm tool radius at the line ends.
        const int status =
            Run({cl, "--machine", kMachine, "--stock", "-5,-5,0,105,85,20", "--precision", "0.25",
                 "--threads", threads, "--out", folder.File("out")},
                peak);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (status != 0)
            return state.SkipWithError("qvsim failed");
        // The time covers the whole child process, from its start to its exit, but neither the
        // folder's creation nor the reading of the report.
        state.SetIterationTime(seconds);
        state.counters["peak_resident_bytes"] = peak;
        StageCounters(state, folder.File("out/report.json"));
    }
    state.counters[counter] = double(moves);
}

void BM_QvsimMillionMoves(benchmark::State& state)
{
    long moves = 0;
    // The input is made before the timed loop, so writing it never counts towards the result.
    const std::string& cl = CLFile(moves);
    RunMillionMoves(state, cl, "cl_lines", moves);
}

void BM_QvsimMillionMovesSimText(benchmark::State& state)
{
    long moves = 0;
    const std::string& sim = SimFile(moves);
    RunMillionMoves(state, sim, "sim_lines", moves);
}
// Job C of the speed goals as QV_5AXMOVE lines for mill5x_table: one level
// (about 10^5 moves) or ten (about 10^6).
const std::string& LeaningBallFile(int levels, long& moves)
{
    static qvtest::TempFolder folder;
    // Indexed directly by the level count, so levels must not exceed 10. Each count has its own
    // cached file and move total.
    static std::string paths[11];
    static long counts[11] = {};
    std::string& path = paths[levels];
    if (path.empty())
    {
        path = folder.File("leaning" + std::to_string(levels) + ".cl");
        std::FILE* out = std::fopen(path.c_str(), "w");
        std::fprintf(out, "QV_UNITS_METRIC 1\nQV_OP_START\nQV_OP_NUMBER 1\n"
                          "QV_OP_COMMENT \"leaning ball\"\nQV_TOOL_NUMBER 1\n"
                          "QV_TOOL_COMMENT \"ball D6\"\nQV_TOOL_DEF_APT 6 15 30 3 0 0 0\n"
                          "QV_TOOL_PROFILE_CHORDAL_TOL 0.01\nQV_TOOL_LEN_COMPENSATION 0\n");
        long block = 0;
        // Blocks are numbered from 1, so after the loop the last number is also the number of
        // moves, rapids included.
        for (const qvvbench::LeaningBallJob::Point& p : qvvbench::LeaningBallJob::Points(levels))
            std::fprintf(out, "QV_5AXMOVE %s X%.4f Y%.4f Z%.4f I%.6f J%.6f K%.6f F%d BLK%ld\n",
                         p.rapid ? "RAPID" : "FEED", p.x, p.y, p.z, p.i, p.j, p.k,
                         p.rapid ? 0 : 1000, ++block);
        std::fprintf(out, "QV_OP_END\n");
        std::fclose(out);
        counts[levels] = block;
    }
    moves = counts[levels];
    return path;
}

// range(0): levels (1 or 10); range(1): threads. moves/s counts the cut stage.
void BM_QvsimLeaningBall(benchmark::State& state)
{
    long moves = 0;
    const std::string& cl = LeaningBallFile(int(state.range(0)), moves);
    const std::string machine = std::string(QVSIM_DATA_DIR) + "/mill5x_table.xml";
    for (auto _ : state)
    {
        qvtest::TempFolder folder;
        double peak = 0.0;
        const auto start = std::chrono::steady_clock::now();
        const int status =
            Run({cl, "--machine", machine, "--stock", "-33,-23,-10,33,23,0", "--precision", "0.1",
                 "--threads", std::to_string(state.range(1)), "--out", folder.File("out")},
                peak);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (status != 0)
            return state.SkipWithError("qvsim failed");
        state.SetIterationTime(seconds);
        StageCounters(state, folder.File("out/report.json"));
    }
    state.counters["cl_moves"] = double(moves);
    // The lookup comes first because the subscript would otherwise add an empty cut_s counter. The
    // rate divides all moves by the cut stage alone: 1,000,000 moves with a cut of 4 s give
    // 250,000 moves/s, however long the other stages took.
    if (state.counters.count("cut_s") != 0 && state.counters["cut_s"] > 0.0)
        state.counters["moves/s"] = double(moves) / state.counters["cut_s"];
}
// Manual time makes the benchmark report the value given to SetIterationTime. The work happens in
// a child process, so the CPU time of this process would say little about it.
BENCHMARK(BM_QvsimLeaningBall)
    ->ArgNames({"levels", "threads"})
    ->Args({1, 1})
    ->Args({1, 4})
    ->Args({10, 4})
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

// The argument is the thread count; the second run reuses the input file the first one wrote.
BENCHMARK(BM_QvsimMillionMoves)
    ->Arg(1)
    ->Arg(4)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK(BM_QvsimMillionMovesSimText)
    ->Arg(1)
    ->Arg(4)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

} // namespace

} // namespace bench_qvsim
