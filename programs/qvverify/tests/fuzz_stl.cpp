#include "programs/qvverify/tests/fuzz_stl_inputs.h"

#include <filesystem>
#include <random>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One scratch file per process, so that parallel jobs do not share it.
    static const std::string scratch = []
    {
        std::random_device random;
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("fuzz_stl_" + std::to_string(random()));
        std::filesystem::create_directories(folder);
        return (folder / "input.stl").string();
    }();
    qvfuzz::ReadStlBytes(data, size, scratch);
    return 0;
}
