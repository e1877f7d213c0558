#include "gui/core/qvVeskGuiUpdateTimer.h"

#include <wx/timer.h>

class qvVeskGuiUpdateTimer::Impl : public wxTimer
{
public:
    void Notify() override
    {
        if (m_onTick)
            m_onTick();
    }

    std::function<void()> m_onTick;
};

qvVeskGuiUpdateTimer::qvVeskGuiUpdateTimer() : m_impl(new Impl) {}

qvVeskGuiUpdateTimer::~qvVeskGuiUpdateTimer()
{
    Stop();
}

void qvVeskGuiUpdateTimer::SetTickHandler(std::function<void()> onTick)
{
    m_impl->m_onTick = std::move(onTick);
}

void qvVeskGuiUpdateTimer::Start()
{
    m_impl->Start(kPeriodMs);
}

void qvVeskGuiUpdateTimer::Stop()
{
    if (m_impl->IsRunning())
        m_impl->Stop();
}

bool qvVeskGuiUpdateTimer::IsRunning() const
{
    return m_impl->IsRunning();
}
