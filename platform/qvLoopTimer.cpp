/*
 * Connects loop timers to whichever provider is installed in one atomic global pointer. A started
 * timer remembers its id and the provider that issued it, and calls that provider only while it is
 * still the installed one.
 */
#include "platform/qvLoopTimer.h"

#include <atomic>
#include <utility>

namespace platform
{

namespace
{

std::atomic<qvTimerProvider*> g_provider{nullptr};

} // namespace

qvTimerProvider* SetTimerProvider(qvTimerProvider* provider)
{
    return g_provider.exchange(provider);
}

qvTimerProvider* GetTimerProvider()
{
    return g_provider.load();
}

qvLoopTimer::~qvLoopTimer()
{
    Stop();
}

bool qvLoopTimer::Start(unsigned intervalMs, std::function<void()> tick)
{
    // Comes before the checks, so a failed Start still leaves the old timer stopped.
    Stop();
    qvTimerProvider* provider = GetTimerProvider();
    if (provider == nullptr || !tick)
        return false;
    const unsigned id = provider->StartTimer(intervalMs, std::move(tick));
    if (id == 0)
        return false;
    m_provider = provider;
    m_id = id;
    return true;
}

void qvLoopTimer::Stop()
{
    if (m_id == 0)
        return;
    // Cleared first: the provider may run code that asks again.
    const unsigned id = std::exchange(m_id, 0u);
    qvTimerProvider* provider = std::exchange(m_provider, nullptr);
    // A provider that was removed took its timers with it.
    if (provider == GetTimerProvider())
        provider->StopTimer(id);
}

bool qvLoopTimer::IsRunning() const
{
    // The pointer is followed last, because a provider that is no longer installed may already be
    // destroyed.
    return m_id != 0 && m_provider == GetTimerProvider() && m_provider->IsTimerRunning(m_id);
}

} // namespace platform
