#pragma once

#include <string>

namespace platform
{

// The path with both separators turned into the native '/'.
std::string ToNativePath(const std::string& path);

// Existence tests on the native form of the path; false on any failure.
bool IsExistingFile(const std::string& path);
bool IsExistingDirectory(const std::string& path);

// The process's current folder, without a trailing separator.
std::string GetCurrentFolder();

} // namespace platform
