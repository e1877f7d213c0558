#pragma once

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "platform/qvLoopTimer.h"

namespace qvtest
{

// A loop-timer provider whose ticks the test gives by hand; in use while
// alive, then the one before it is again.
class FakeTimerProvider : public platform::qvTimerProvider
{
public:
    FakeTimerProvider() : m_previous(platform::SetTimerProvider(this)) {}
    ~FakeTimerProvider() override { platform::SetTimerProvider(m_previous); }
    FakeTimerProvider(const FakeTimerProvider&) = delete;
    FakeTimerProvider& operator=(const FakeTimerProvider&) = delete;

    unsigned StartTimer(unsigned intervalMs, std::function<void()> tick) override
    {
        const unsigned id = ++m_lastId;
        m_timers[id] = Timer{intervalMs, std::move(tick)};
        return id;
    }
    void StopTimer(unsigned id) override { m_timers.erase(id); }
    bool IsTimerRunning(unsigned id) const override { return m_timers.count(id) != 0; }

    size_t RunningCount() const { return m_timers.size(); }
    // The intervals of the running timers, in the order they were started.
    std::vector<unsigned> Intervals() const
    {
        std::vector<unsigned> intervals;
        for (const auto& timer : m_timers)
            intervals.push_back(timer.second.m_intervalMs);
        return intervals;
    }
    // One tick of each timer running now, in the order they were started;
    // a tick may stop or start timers.
    void TickAll()
    {
        std::vector<unsigned> ids;
        for (const auto& timer : m_timers)
            ids.push_back(timer.first);
        for (unsigned id : ids)
        {
            const auto found = m_timers.find(id);
            if (found == m_timers.end())
                continue;
            const std::function<void()> tick = found->second.m_tick;
            tick();
        }
    }

private:
    struct Timer
    {
        unsigned m_intervalMs = 0;
        std::function<void()> m_tick;
    };
    platform::qvTimerProvider* m_previous;
    std::map<unsigned, Timer> m_timers;
    unsigned m_lastId = 0;
};

} // namespace qvtest
