#pragma once

#include <cstdint>

namespace misc
{

// A stopwatch on the high-resolution counter.
class qvPerformanceTimer
{
public:
    qvPerformanceTimer();

    void Start();
    // Seconds since the last Start (since construction before any Start);
    // may be read any number of times.
    double GetElapsedSeconds();

private:
    int64_t m_frequency;
    int64_t m_start;
    int64_t m_stop;
    double m_secondsPerTick;
};

} // namespace misc
