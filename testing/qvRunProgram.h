#pragma once

#include <string>
#include <vector>

namespace qvtest
{

// Runs a program found on PATH with these arguments (the first is the
// program), without a shell, its output discarded; returns its exit status,
// or -1 when it cannot be started or does not exit normally.
int RunProgram(const std::vector<std::string>& arguments);

} // namespace qvtest
