#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "verifier/api/qvVeskanVerifier.h"

// What the core's verifier cuts the loaded moves with.
struct qvVeskanVerificationJob
{
    // None when the moves have no feed move to size a stock by.
    bool m_hasStock = false;
    std::array<float, 6> m_stock{};
    qvVeskanVerifier::SetToolsParameters m_tools;
    // For each operation, its tool's place among the tools (-1 without one)
    // and the tool's name in the failures told.
    std::vector<int32_t> m_toolIndex;
    std::vector<std::string> m_toolName;
};
