#include "fuzz/fuzz_call_log_inputs.h"

#include <filesystem>
#include <random>
#include <string>

namespace
{

// One scratch folder per process, so that parallel jobs do not share it.
const std::string& ScratchFolder()
{
    static const std::string folder = []
    {
        std::random_device random;
        const std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("fuzz_call_log_" + std::to_string(random()));
        std::filesystem::create_directories(path);
        return path.string();
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string scratch = ScratchFolder() + "/input.csb";
    qvfuzz::ReplayCallLog(data, size, scratch, ScratchFolder());
    return 0;
}
