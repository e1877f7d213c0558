// The core's own clock: the window loop's timer gives the ticks that tests
// give by hand with Advance.
#include "outside/veskan/core/qvVeskanFacade.h"

#include <atomic>
#include <exception>
#include <string>

#include "foundation/misc/qvException.h"

namespace
{

// Apart from the other test hooks: ResetTestHooks keeps it.
std::atomic<bool> g_clockReplaced{false};

} // namespace

void qvVeskanFacade::ReplaceClockForTests(bool replaced)
{
    g_clockReplaced = replaced;
}

void qvVeskanFacade::FollowStatusWithClock()
{
    const bool running = m_status.GetState() == qvVeskanSimulationStatus::Running;
    if (!running || g_clockReplaced)
        m_clock.Stop();
    else if (!m_clock.IsRunning())
        m_clock.Start(kClockPeriodMs, [this] { ClockTick(); });
}

void qvVeskanFacade::ClockTick()
{
    // A modal loop inside a reaction keeps the timer going; playback does
    // not enter itself.
    if (m_inClockTick)
        return;
    m_inClockTick = true;
    bool failed = true;
    misc::qvException error(0, "The simulation failed.", nullptr);
    try
    {
        Advance(1);
        failed = false;
    }
    catch (const misc::qvException& e)
    {
        error = e;
    }
    catch (const std::exception& e)
    {
        error = misc::qvException(0, std::string("The simulation failed: ") + e.what(), nullptr);
    }
    catch (...)
    {
    }
    m_inClockTick = false;
    if (!failed)
        return;
    // Nothing may unwind into the window loop: what the reactions to the
    // failure throw is dropped.
    m_clock.Stop();
    try
    {
        // The tool where the failed tick left it.
        FreshenViewTool();
        SetStatus(qvVeskanSimulationStatus::Stopped);
    }
    catch (...)
    {
    }
    const misc::qvAutoPointer<qvVeskanPluginNotificationHandler> handler = Handler();
    if (handler.IsNull())
        return;
    try
    {
        handler->OnSimulationError(error);
    }
    catch (...)
    {
    }
}
