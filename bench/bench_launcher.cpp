#include "launcher/qvSolidArchive.h"
#include "outside/presentation/qvPresentationWriter.h"

#include "bench/qvBenchMemory.h"
#include "foundation/misc/qvConversions.h"
#include "testing/qvTempFolder.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace bench_launcher
{
namespace
{

const size_t kLargest = 13u << 20;
const size_t kTotal = 50u << 20;
const int kEntries = 43;

// Machine-file-like bytes: words and numbers, compressing about as much as
// libraries and STL files do.
std::string Content(size_t size, uint32_t seed)
{
    static const char* const kWords[] = {
        "G01 ",          "X",       "Y",         "Z",  "F600 ", "solid ",
        "facet normal ", "vertex ", "endloop\n", "0.", "-",     "\n"};
    std::mt19937 random(seed);
    std::string text;
    text.reserve(size + 32);
    while (text.size() < size)
    {
        text += kWords[random() % (sizeof(kWords) / sizeof(kWords[0]))];
        text += std::to_string(random() % 100000);
    }
    text.resize(size);
    return text;
}

// The presentation, written once for all runs.
struct Presentation
{
    qvtest::TempFolder folder;
    std::string path;
    uint64_t inflated = 0;

    Presentation() : path(folder.File("presentation"))
    {
        qvtest::WriteFileBytes(folder.File("launcher"), std::string(200000, '\x7F'));
        pack::qvPresentationWriter writer(folder.File("launcher"), path);
        const size_t rest = (kTotal - kLargest) / (kEntries - 1);
        for (int i = 0; i < kEntries; ++i)
        {
            const std::string bytes = Content(i == 1 ? kLargest : rest, 1000 + i);
            inflated += bytes.size();
            writer.AddEntry(misc::AnsiToWide("entry" + std::to_string(i)), bytes);
        }
        writer.Finish();
    }
};

void BM_ExtractPresentation(benchmark::State& state)
{
    static const std::unique_ptr<Presentation> presentation(new Presentation());
    std::u16string path;
    misc::Utf8ToUtf16(presentation->path, path);
    // Argument 1: into memory (tmpfs), so that the disk's speed under other
    // load does not hide the extraction's own.
    std::unique_ptr<qvtest::ScopedEnvironment> inMemory;
    if (state.range(0) == 1)
    {
        if (!std::filesystem::is_directory("/dev/shm"))
        {
            state.SkipWithError("no /dev/shm");
            return;
        }
        inMemory.reset(new qvtest::ScopedEnvironment("TMPDIR", "/dev/shm"));
    }
    const qvtest::TempFolder target;
    const std::string out = target.File("out");
    std::u16string out16;
    misc::Utf8ToUtf16(out, out16);

    // The peak counts from here, but what the writer freed may still be
    // resident: the figure bounds the extraction's own from above.
    qvbench::ResetPeakResident();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::filesystem::remove_all(out);
        std::filesystem::create_directory(out);
        state.ResumeTiming();
        pack::qvSolidArchive archive(path, pack::qvSolidArchive::kFindStart);
        archive.ExtractAll(out16, nullptr);
    }
    std::filesystem::remove_all(out);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(presentation->inflated));
    const double peak = static_cast<double>(qvbench::StatusKilobytes("VmHWM")) / 1024.0;
    state.counters["peak_rss_mb"] = peak;
    state.counters["limit_mb"] = 3.0 * static_cast<double>(kLargest >> 20) + 32.0;
}
// 0: into the temporary folder on disk; 1: into /dev/shm.
BENCHMARK(BM_ExtractPresentation)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();

} // namespace
} // namespace bench_launcher
