#pragma once

#include <string>
#include <vector>

namespace qvtest
{

// Runs a program found on PATH with these arguments (the first is the
// program), without a shell, its output discarded; returns its exit status,
// or -1 when it cannot be started or does not exit normally.
int RunProgram(const std::vector<std::string>& arguments);

// The same in the given working folder, its standard error kept in errors
// (read from a file beside the folder, so nothing lands in it).
int RunProgramIn(const std::vector<std::string>& arguments, const std::string& folder,
                 std::string& errors);

} // namespace qvtest
