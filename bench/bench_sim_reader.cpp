// The simulation text reader on one operation of 5-axis machine moves, as
// the writer lays them out: move lines per second, MB/s, the file's size and
// peak memory.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "bench/qvBenchFigures.h"
#include "opbuilder/qvVeskOperationBuilder.h"
#include "testing/qvTempFolder.h"

namespace
{

// Every this many moves the feed and time change, and a label is given.
const int kAttributesEvery = 50;
// A multiple of the attribute interval, so a labelled line also carries feed and time.
const int kLabelEvery = 100;

struct SimFile
{
    std::string path;
    int64_t bytes = 0;
};

// A tool block and count moves of X Y Z A B, written once per count.
const SimFile& MoveFile(int64_t count)
{
    // The statics keep the folder and its file alive between calls. Starting written at -1 means
    // that no real count, not even 0, matches before a file exists.
    static qvtest::TempFolder folder;
    static SimFile file;
    static int64_t written = -1;
    if (written == count)
        return file;
    file.path = folder.File("moves.sim");
    // Binary mode keeps each newline a single byte on any platform.
    std::ofstream out(file.path, std::ios::binary);
    out << "#AXISNAME \" X Y Z A B \"\n#TOOLCHANGE T1 10 0.01 10 0. 0. 0. 25 40\n"
        << "#TOOLPARAMS 0 0. 3 7 0\n#TOOLCOMMENT \"end mill\"\n#OPCOMMENT bench\n";
    char line[200];
    for (int64_t i = 0; i < count; ++i)
    {
        // The modulo terms keep coordinates in fixed ranges, such as X from 100 to 284.63, which
        // bounds the line length well below the 200-byte buffer. That matters because snprintf
        // returns the length it wanted, and n is used as an index. Move 1 becomes X=100.37000
        // Y=-199.29000 Z=-50.13000 A=15.05000 B=-29.97500.
        const double t = static_cast<double>(i);
        int n = std::snprintf(line, sizeof(line), "#M X=%.5f Y=%.5f Z=%.5f A=%.5f B=%.5f  #",
                              100.0 + (i % 500) * 0.37, -200.0 + (i % 300) * 0.71,
                              -50.0 - (i % 50) * 0.13, 15.0 + (i % 900) * 0.05,
                              -30.0 + (i % 1200) * 0.025);
        if (i % kLabelEvery == 0)
            n += std::snprintf(line + n, sizeof(line) - n, "N%lld", static_cast<long long>(i));
        // Written with or without a label, so the attributes stay in the same field: move 50 has
        // an empty label between two # signs, move 100 has N100.
        line[n++] = '#';
        if (i % kAttributesEvery == 0)
            n += std::snprintf(line + n, sizeof(line) - n, "AG1 AF=%.5f AT=%.6f APH0 CNT",
                               1000.0 + t * 1e-3, 0.01);
        line[n++] = '\n';
        out.write(line, n);
    }
    out.flush();
    file.bytes = static_cast<int64_t>(out.tellp());
    written = count;
    return file;
}

void BM_SimMoveLines(benchmark::State& state)
{
    const int64_t count = state.range(0);
    const SimFile& file = MoveFile(count);
    // Comes after the file is made, so that generating it does not count towards the peak. The
    // baseline read next lets run_peak_mb show only the growth during the loop.
    qvbench::ResetPeakResident();
    const int64_t before = qvbench::StatusKilobytes("VmHWM");
    uint32_t moves = 0;
    for (auto _ : state)
    {
        const qvVeskOperationBuilder::OperationList operations =
            qvVeskOperationBuilder::GetOperationsFromSimFile(file.path, nullptr);
        moves = operations.front().GetEnrichedPostedTP()->GetMoveCount();
        benchmark::DoNotOptimize(moves);
    }
    // A reader that drops lines would look faster than it is, so a wrong move count turns the run
    // into an error.
    if (static_cast<int64_t>(moves) != count)
        state.SkipWithError(("only " + std::to_string(moves) + " moves were read").c_str());
    state.SetItemsProcessed(state.iterations() * count);
    state.SetBytesProcessed(state.iterations() * file.bytes);
    state.counters["lines_per_s"] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["file_mb"] = static_cast<double>(file.bytes) / (1024.0 * 1024.0);
    state.counters["peak_rss_mb"] = static_cast<double>(qvbench::StatusKilobytes("VmHWM")) / 1024.0;
    state.counters["run_peak_mb"] =
        static_cast<double>(qvbench::StatusKilobytes("VmHWM") - before) / 1024.0;
}
// Three fixed iterations replace the library's own search for an iteration count.
BENCHMARK(BM_SimMoveLines)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
