#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace qvbench
{

// A figure of /proc/self/status in KB ("VmRSS", "VmHWM"); 0 when unknown.
inline int64_t StatusKilobytes(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
    {
        if (line.compare(0, key.size() + 1, key + ":") == 0)
            return std::stoll(line.substr(key.size() + 1));
    }
    return 0;
}

// Starts the peak resident figure again from the present one (Linux 4.0+).
inline void ResetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace qvbench
