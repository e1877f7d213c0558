#include "fuzz/fuzz_engine_files_inputs.h"

#include <filesystem>
#include <random>
#include <string>

namespace
{

// One folder per process, so that parallel jobs do not share it.
std::string ScratchFolder()
{
    std::random_device random;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("fuzz_engine_files_" + std::to_string(random()));
    std::filesystem::create_directories(folder);
    return folder.string();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = ScratchFolder();
    qvfuzz::ReadEngineFiles(data, size, folder);
    return 0;
}
