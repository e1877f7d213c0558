#include "verifier/host/qvVerifierLibraryPath.h"

#include <filesystem>

const char* const kVerifierLibraryFileName = "libqvVerifier.so";

std::string FindVerifierLibraryBeside(const std::string& modulePath)
{
    const std::filesystem::path module(modulePath);
    if (modulePath.empty() || !module.is_absolute())
        return std::string();
    const std::filesystem::path beside = module.parent_path() / kVerifierLibraryFileName;
    std::error_code error;
    return std::filesystem::is_regular_file(beside, error) ? beside.string() : std::string();
}
