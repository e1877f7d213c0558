#pragma once

#include <cstdint>
#include <string>

namespace Verifier
{
namespace SI
{

// What the setters and the applications of intermediate fields did. 64-bit:
// the process-wide sum runs over every field of a long simulation.
struct qvvNailStatistics
{
    int64_t m_lowTaken = 0;
    int64_t m_lowRefused = 0;
    int64_t m_highTaken = 0;
    int64_t m_highRefused = 0;
    int64_t m_effectiveSubtractions = 0;
    int64_t m_subtractionsWithoutEffect = 0;

    // "SetHeight_Low: taken / offered, SetHeight_High: ..., Subtracts: ...".
    std::string GetText() const;
};

// The process-wide sum of the counters of destroyed intermediate fields: the
// fields add theirs when they go, the workpiece reports and resets the sum
// when it clears its intersection structures.
void AddToGlobalNailStats(const qvvNailStatistics& stats);
void ResetGlobalNailStats();
void PrintGlobalNailStats();
qvvNailStatistics GetGlobalNailStats();

} // namespace SI
} // namespace Verifier
