/*
 * Looks for the library file from a module's absolute path, either in the module's own folder or
 * in the build folders upwards from it. An empty string means not found.
 */
#include "verifier/host/qvVerifierLibraryPath.h"

#include <filesystem>

const char* const kVerifierLibraryFileName = "libqvVerifier.so";
const char* const kVerifierBuildFolderName = "verifier";

namespace
{

bool IsFile(const std::filesystem::path& path)
{
    // With an error code a missing or unreadable path gives false instead of an exception.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

} // namespace

std::string FindVerifierLibraryBeside(const std::string& modulePath)
{
    const std::filesystem::path module(modulePath);
    if (modulePath.empty() || !module.is_absolute())
        return std::string();
    const std::filesystem::path beside = module.parent_path() / kVerifierLibraryFileName;
    return IsFile(beside) ? beside.string() : std::string();
}

std::string FindVerifierLibraryInBuild(const std::string& modulePath)
{
    const std::filesystem::path module(modulePath);
    if (modulePath.empty() || !module.is_absolute())
        return std::string();
    // Normalised first, so that "/b/bin/../lib/m.so" climbs from "/b/lib" and not through "..".
    std::filesystem::path folder = module.lexically_normal().parent_path();
    while (true)
    {
        const std::filesystem::path built =
            folder / kVerifierBuildFolderName / kVerifierLibraryFileName;
        if (IsFile(built))
            return built.string();
        // Tested after the lookup, so the root folder is searched too before the walk ends.
        if (folder == folder.root_path() || folder.parent_path() == folder)
            return std::string();
        folder = folder.parent_path();
    }
}
