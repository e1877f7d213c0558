// The window timers of the kit: the loop timers' provider while wx runs.
#include "platform/kit/qvKitInternal.h"
#include "platform/kit/qvKitLoop.h"

#include "platform/qvDebugOutput.h"
#include "platform/qvLoopTimer.h"

#include <wx/app.h>
#include <wx/timer.h>

#include <algorithm>
#include <climits>
#include <exception>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace platform
{
namespace kit
{
namespace
{

class WxTimerProvider;

class KitTimer : public wxTimer
{
public:
    KitTimer(WxTimerProvider& owner, std::function<void()> tick)
        : m_owner(owner), m_tick(std::move(tick))
    {
    }

    void Notify() override;

    WxTimerProvider& m_owner;
    std::function<void()> m_tick;
};

class WxTimerProvider : public qvTimerProvider
{
public:
    unsigned StartTimer(unsigned intervalMs, std::function<void()> tick) override
    {
        if (wxTheApp == nullptr || !tick)
            return 0;
        if (m_ticking == 0)
            DeleteStopped(nullptr);
        auto timer = std::make_unique<KitTimer>(*this, std::move(tick));
        const unsigned period = std::clamp(intervalMs, 1u, unsigned(INT_MAX));
        if (!timer->Start(static_cast<int>(period)))
            return 0;
        const unsigned id = ++m_lastId;
        m_timers[id] = std::move(timer);
        return id;
    }

    void StopTimer(unsigned id) override
    {
        const auto found = m_timers.find(id);
        if (found == m_timers.end())
            return;
        found->second->Stop();
        // wx still uses a timer after its Notify returns: one stopped from
        // inside a tick is deleted once no tick runs.
        m_stopped.push_back(std::move(found->second));
        m_timers.erase(found);
        if (m_ticking == 0)
            DeleteStopped(nullptr);
    }

    bool IsTimerRunning(unsigned id) const override { return m_timers.count(id) != 0; }

    void Fire(KitTimer& timer)
    {
        if (m_ticking == 0)
            DeleteStopped(&timer);
        // A copy: the tick may stop its own timer.
        const std::function<void()> tick = timer.m_tick;
        ++m_ticking;
        try
        {
            tick();
        }
        catch (const std::exception& e)
        {
            // Nothing may unwind into the toolkit's loop.
            OutputDebugString(std::string("A timer's tick failed: ") + e.what());
        }
        catch (...)
        {
            OutputDebugString("A timer's tick failed.");
        }
        --m_ticking;
    }

    void StopAll()
    {
        while (!m_timers.empty())
            StopTimer(m_timers.begin()->first);
    }

private:
    void DeleteStopped(const KitTimer* keep)
    {
        std::vector<std::unique_ptr<KitTimer>> kept;
        for (std::unique_ptr<KitTimer>& timer : m_stopped)
            if (timer.get() == keep)
                kept.push_back(std::move(timer));
        m_stopped.swap(kept);
    }

    std::map<unsigned, std::unique_ptr<KitTimer>> m_timers;
    std::vector<std::unique_ptr<KitTimer>> m_stopped;
    unsigned m_lastId = 0;
    int m_ticking = 0;
};

void KitTimer::Notify()
{
    if (AreTimersHeld())
        return;
    m_owner.Fire(*this);
}

// Never destroyed: a timer left at exit would outlive wx.
WxTimerProvider& Provider()
{
    static WxTimerProvider* provider = new WxTimerProvider;
    return *provider;
}

} // namespace

namespace detail
{

void InstallTimerProvider()
{
    SetTimerProvider(&Provider());
}

void RemoveTimerProvider()
{
    if (GetTimerProvider() == &Provider())
        SetTimerProvider(nullptr);
    Provider().StopAll();
}

} // namespace detail
} // namespace kit
} // namespace platform
