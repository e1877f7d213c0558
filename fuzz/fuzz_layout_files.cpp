#include "fuzz/fuzz_layout_files_inputs.h"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A settings root of the process's own, so that parallel jobs and the
    // user's settings stay apart.
    static const bool rooted = []
    {
        std::random_device random;
        const std::filesystem::path root = std::filesystem::temp_directory_path() /
                                           ("fuzz_layout_files_" + std::to_string(random()));
        std::filesystem::create_directories(root);
        return setenv("QV_SETTINGS_HOME", root.c_str(), 1) == 0;
    }();
    if (rooted)
        qvfuzz::ReadLayoutBytes(data, size);
    return 0;
}
