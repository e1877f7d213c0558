#pragma once

// The inputs a fuzz target keeps beside its sources, read for the tests.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fuzz_kept_inputs
{

struct FuzzInput
{
    std::filesystem::path path;
    std::string bytes;
};

// The files of the target's folder of this kind ("regressions": what once
// failed, "corpus": the seeds); none when the folder is missing.
inline std::vector<FuzzInput> KeptInputs(const char* kind, const char* target)
{
    namespace fs = std::filesystem;
    std::vector<FuzzInput> inputs;
    const fs::path folder = fs::path(QV_FUZZ_DIR) / kind / target;
    if (!fs::is_directory(folder))
        return inputs;
    for (const auto& entry : fs::directory_iterator(folder))
    {
        if (!entry.is_regular_file() || entry.path().filename().string().front() == '.')
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        inputs.push_back({entry.path(), std::string((std::istreambuf_iterator<char>(in)),
                                                    std::istreambuf_iterator<char>())});
    }
    return inputs;
}

// A seed named "refused_..." holds what the reader must refuse (a number
// that does not read, say): it leads the fuzzer to the refusals, and the
// tests expect its error instead of its reading.
inline bool IsRefusedSeed(const FuzzInput& input)
{
    return input.path.filename().string().rfind("refused_", 0) == 0;
}

} // namespace fuzz_kept_inputs
