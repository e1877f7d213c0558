#pragma once

#include <string>

namespace qvVeskanOperationDefines
{

// A tool job: the two words of its CL command, in order.
struct ToolJob
{
    ToolJob() = default;
    ToolJob(const std::string& first, const std::string& second) : m_first(first), m_second(second)
    {
    }

    std::string m_first;
    std::string m_second;
};

} // namespace qvVeskanOperationDefines
