/*
 * Sums the counters of many statistics records into one process-wide set of atomics, and formats a
 * record as a line of text. Adding, resetting and reading go counter by counter without a common
 * lock. A copy taken while other threads add can therefore mix older and newer counters.
 */
#include "verifier/workpiece/qvvNailStatistics.h"

#include "verifier/util/qvvDebugLog.h"

#include <atomic>
#include <sstream>

namespace Verifier
{
namespace SI
{

namespace
{

// Fields of many threads add their counters when they go.
struct GlobalNailStats
{
    std::atomic<int64_t> m_lowTaken{0};
    std::atomic<int64_t> m_lowRefused{0};
    std::atomic<int64_t> m_highTaken{0};
    std::atomic<int64_t> m_highRefused{0};
    std::atomic<int64_t> m_effectiveSubtractions{0};
    std::atomic<int64_t> m_subtractionsWithoutEffect{0};
};

GlobalNailStats& GlobalStats()
{
    // Built on the first call, which the language makes thread-safe, so callers need no set-up
    // order.
    static GlobalNailStats stats;
    return stats;
}

} // namespace

std::string qvvNailStatistics::GetText() const
{
    std::ostringstream text;
    // The second number of each pair is the sum of both outcomes: 3 taken and 1 refused print as
    // "3 / 4".
    text << "SetHeight_Low: " << m_lowTaken << " / " << (m_lowTaken + m_lowRefused)
         << ", SetHeight_High: " << m_highTaken << " / " << (m_highTaken + m_highRefused)
         << ", Subtracts: " << m_effectiveSubtractions << " / "
         << (m_effectiveSubtractions + m_subtractionsWithoutEffect);
    return text.str();
}

void AddToGlobalNailStats(const qvvNailStatistics& stats)
{
    GlobalNailStats& global = GlobalStats();
    // Each += is one atomic step, so fields destroyed at the same time on different threads lose
    // no counts.
    global.m_lowTaken += stats.m_lowTaken;
    global.m_lowRefused += stats.m_lowRefused;
    global.m_highTaken += stats.m_highTaken;
    global.m_highRefused += stats.m_highRefused;
    global.m_effectiveSubtractions += stats.m_effectiveSubtractions;
    global.m_subtractionsWithoutEffect += stats.m_subtractionsWithoutEffect;
}

void ResetGlobalNailStats()
{
    GlobalNailStats& global = GlobalStats();
    // An add running during the reset may survive in some counters and be cleared in others.
    global.m_lowTaken = 0;
    global.m_lowRefused = 0;
    global.m_highTaken = 0;
    global.m_highRefused = 0;
    global.m_effectiveSubtractions = 0;
    global.m_subtractionsWithoutEffect = 0;
}

qvvNailStatistics GetGlobalNailStats()
{
    const GlobalNailStats& global = GlobalStats();
    qvvNailStatistics stats;
    stats.m_lowTaken = global.m_lowTaken;
    stats.m_lowRefused = global.m_lowRefused;
    stats.m_highTaken = global.m_highTaken;
    stats.m_highRefused = global.m_highRefused;
    stats.m_effectiveSubtractions = global.m_effectiveSubtractions;
    stats.m_subtractionsWithoutEffect = global.m_subtractionsWithoutEffect;
    return stats;
}

void PrintGlobalNailStats()
{
    QVV_DEBUG_LOG("GLOBAL NAILSTATS:");
    QVV_DEBUG_LOG(GetGlobalNailStats().GetText());
}

} // namespace SI
} // namespace Verifier
