/*
 * Measures elapsed time by subtracting two readings of the platform counter and scaling the
 * difference by a seconds-per-tick factor worked out once, at construction.
 */
#include "foundation/misc/qvPerformanceTimer.h"

#include "platform/qvPerformanceCounter.h"

namespace misc
{

qvPerformanceTimer::qvPerformanceTimer()
    : m_frequency(platform::QueryPerformanceFrequency()),
      m_start(platform::QueryPerformanceCounter()), m_stop(m_start),
      m_secondsPerTick(1.0 / static_cast<double>(m_frequency))
{
}

void qvPerformanceTimer::Start()
{
    m_start = platform::QueryPerformanceCounter();
}

double qvPerformanceTimer::GetElapsedSeconds()
{
    m_stop = platform::QueryPerformanceCounter();
    return static_cast<double>(m_stop - m_start) * m_secondsPerTick;
}

} // namespace misc
