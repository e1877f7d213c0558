/*
 * Measures the speed and memory cost of writing a binary STL file triangle by triangle. Each
 * iteration opens a writer on the same path in a randomly named folder, feeds it a generated strip
 * and closes it, so closing counts towards the time. Resident memory is read before the first
 * writer and after the last, to show what streaming leaves behind. The folder object must live
 * until the file size has been read, because its destructor deletes the file.
 */
#include "bench/qvBenchFigures.h"
#include "verifier/util/qvvBinarySTLWriter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>

namespace bench_verifier_stl
{

namespace
{

using Point = cadcam::qvTPoint3d<float>;

// A folder of its own under the system's temporary folder, removed at the end.
class BenchFolder
{
public:
    BenchFolder()
    {
        std::random_device random;
        std::ostringstream name;
        name << "qv_stl_bench_" << std::hex << random() << random();
        m_path = std::filesystem::temp_directory_path() / name.str();
        std::filesystem::create_directories(m_path);
    }
    ~BenchFolder()
    {
        std::error_code ignored;
        // The overload with an error code reports failure without a filesystem exception, which
        // must not leave a destructor.
        std::filesystem::remove_all(m_path, ignored);
    }
    std::string File(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

using qvbench::StatusKilobytes;

// Streams a strip of a height field: two triangles per step, all written.
void BM_StreamBinarySTL(benchmark::State& state)
{
    const int64_t facets = state.range(0);
    const BenchFolder folder;
    const std::string path = folder.File("stock.stl");
    const int64_t rssBefore = StatusKilobytes("VmRSS");
    uint64_t written = 0;
    for (auto _ : state)
    {
        Verifier::qvvBinarySTLWriter writer(path);
        for (int64_t i = 0; i < facets / 2; ++i)
        {
            // Steps wrap into rows of 4096: i = 5000 gives x = 904, y = 1 and z = 2.
            const float x = static_cast<float>(i % 4096);
            const float y = static_cast<float>(i / 4096);
            const float z = static_cast<float>(i & 15) * 0.25f;
            const Point a(x, y, z);
            const Point b(x + 1, y, z + 0.5f);
            const Point c(x, y + 1, z);
            const Point d(x + 1, y + 1, z + 0.25f);
            writer.AddTriangle(a, b, c);
            // The shared edge runs from b to c above and from c to b here, so both triangles face
            // the same way.
            writer.AddTriangle(b, d, c);
        }
        if (writer.Close() != 0)
            state.SkipWithError("close failed");
        written += static_cast<uint64_t>(facets / 2 * 2);
    }
    state.SetItemsProcessed(static_cast<int64_t>(written));
    // A binary STL facet takes 50 bytes: twelve floats and a two-byte attribute.
    state.SetBytesProcessed(static_cast<int64_t>(written * 50));
    state.counters["rss_before_kb"] = static_cast<double>(rssBefore);
    state.counters["rss_after_kb"] = static_cast<double>(StatusKilobytes("VmRSS"));
    state.counters["max_rss_kb"] = static_cast<double>(StatusKilobytes("VmHWM"));
    state.counters["file_mb"] =
        static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
}

BENCHMARK(BM_StreamBinarySTL)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamBinarySTL)->Arg(10000000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace bench_verifier_stl
