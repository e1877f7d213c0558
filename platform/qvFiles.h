#pragma once

#include <string>

namespace platform
{

// Existence tests; false on any failure.
bool IsExistingFile(const std::string& path);
bool IsExistingDirectory(const std::string& path);

// The process's current folder, without a trailing separator.
std::string GetCurrentFolder();

// The full path of the running program's executable; empty when it cannot be
// found.
std::string GetExecutablePath();

} // namespace platform
