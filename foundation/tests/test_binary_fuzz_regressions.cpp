/*
 * Replays stored fuzz inputs as ordinary tests: each non-hidden regular file in a target's
 * regressions and corpus folders is loaded whole and handed to that target's reader, which may
 * refuse it but may not let an exception out.
 */
#include "fuzz/fuzz_inputs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace test_binary_fuzz_regressions
{

namespace
{

namespace fs = std::filesystem;

std::vector<fs::path> InputsIn(const fs::path& folder)
{
    std::vector<fs::path> files;
    // directory_iterator throws on a folder that does not exist, so such a folder counts as empty
    // and a target may have only one of the two kinds.
    if (!fs::is_directory(folder))
        return files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename().string().front() != '.')
            files.push_back(entry.path());
    return files;
}

std::string Load(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Replay(const char* target, void (*read)(const uint8_t*, size_t))
{
    const fs::path root(QV_FUZZ_DIR);
    size_t count = 0;
    for (const char* kind : {"regressions", "corpus"})
        for (const fs::path& file : InputsIn(root / kind / target))
        {
            SCOPED_TRACE(file.string());
            const std::string bytes = Load(file);
            // Only errors of the system may leave the readers; the inputs
            // that once crashed must now be refused or read.
            EXPECT_NO_THROW(read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
            ++count;
        }
    // Without this check a wrong root or target name would find no files and the test would pass
    // without reading anything.
    EXPECT_GT(count, 0u) << "no inputs under " << root;
}

TEST(BinaryFuzzInputs, CadcamRecordInputsAreReadOrRefused)
{
    Replay("fuzz_cadcam_records", qvfuzz::ReadCadcamRecords);
}

TEST(BinaryFuzzInputs, ToolInputsAreReadOrRefused)
{
    Replay("fuzz_tools", qvfuzz::ReadToolRecord);
}

} // namespace

} // namespace test_binary_fuzz_regressions
