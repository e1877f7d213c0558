/*
 * Counts nanoseconds of the standard steady clock, so a difference of two counts divided by
 * 1000000000 is in seconds.
 */
#include "platform/qvPerformanceCounter.h"

#include <chrono>

namespace platform
{

int64_t QueryPerformanceFrequency()
{
    return 1000000000;
}

int64_t QueryPerformanceCounter()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
}

} // namespace platform
