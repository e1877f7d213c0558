#include "fuzz/fuzz_verifier_inputs.h"

#include <filesystem>
#include <random>
#include <string>

namespace
{

// One scratch file per process, so that parallel jobs do not share it.
std::string ScratchFile()
{
    std::random_device random;
    const std::string name = "fuzz_verifier_files_" + std::to_string(random()) + ".bin";
    return (std::filesystem::temp_directory_path() / name).string();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string scratch = ScratchFile();
    qvfuzz::ReadVerifierFile(data, size, scratch);
    return 0;
}
