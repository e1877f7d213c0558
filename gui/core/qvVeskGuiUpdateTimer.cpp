/*
 * Drives a periodic callback from a wxTimer hidden in Impl: each Notify goes to Tick, which counts
 * it and calls the handler.
 */
#include "gui/core/qvVeskGuiUpdateTimer.h"

#include "platform/kit/qvKitLoop.h"

#include <wx/timer.h>

class qvVeskGuiUpdateTimer::Impl : public wxTimer
{
public:
    explicit Impl(qvVeskGuiUpdateTimer& owner) : m_owner(owner) {}

    void Notify() override { m_owner.Tick(); }

    qvVeskGuiUpdateTimer& m_owner;
    std::function<int(long)> m_onTick;
    long m_ticks = 0;
};

qvVeskGuiUpdateTimer::qvVeskGuiUpdateTimer() : m_impl(new Impl(*this)) {}

// Defined here because the unique_ptr needs the complete Impl to delete it.
qvVeskGuiUpdateTimer::~qvVeskGuiUpdateTimer()
{
    Stop();
}

void qvVeskGuiUpdateTimer::SetTickHandler(std::function<int(long)> onTick)
{
    m_impl->m_onTick = std::move(onTick);
}

void qvVeskGuiUpdateTimer::Start()
{
    // Starting a running wxTimer would restart its period and delay the next tick.
    if (!m_impl->IsRunning())
        m_impl->Start(kPeriodMs);
}

void qvVeskGuiUpdateTimer::Stop()
{
    if (m_impl->IsRunning())
        m_impl->Stop();
    m_impl->m_ticks = 0;
}

bool qvVeskGuiUpdateTimer::IsRunning() const
{
    return m_impl->IsRunning();
}

void qvVeskGuiUpdateTimer::Tick()
{
    // A task pumping the GUI from inside its work gets no refresh meanwhile.
    if (platform::kit::AreTimersHeld())
        return;
    // Held ticks return before this, so the handler's numbers have no gaps.
    ++m_impl->m_ticks;
    if (m_impl->m_onTick && m_impl->m_onTick(m_impl->m_ticks) != -1)
        Stop();
}
