#pragma once

#include <functional>

namespace platform
{

// Periodic callbacks on the event loop's thread, as a window timer gives them.
// Code below the GUI (the simulation core) plays on such a clock without
// knowing the UI kit: the kit installs a provider while its loop runs, and
// without one there is no clock (headless callers drive time themselves).
class qvTimerProvider
{
public:
    virtual ~qvTimerProvider() = default;

    // Calls tick every intervalMs on the loop's thread until stopped; returns
    // the timer's id, never 0, or 0 when no timer can be made. Ids are not
    // used again.
    virtual unsigned StartTimer(unsigned intervalMs, std::function<void()> tick) = 0;
    // Also from inside the timer's own tick; an unknown id does nothing.
    virtual void StopTimer(unsigned id) = 0;
    virtual bool IsTimerRunning(unsigned id) const = 0;
};

// The provider in use (not owned), null when none; returns the previous one.
// A provider stops its timers when it is taken out of use.
qvTimerProvider* SetTimerProvider(qvTimerProvider* provider);
qvTimerProvider* GetTimerProvider();

// A timer of the installed provider, stopped when destroyed.
class qvLoopTimer
{
public:
    qvLoopTimer() = default;
    ~qvLoopTimer();
    qvLoopTimer(const qvLoopTimer&) = delete;
    qvLoopTimer& operator=(const qvLoopTimer&) = delete;

    // Replaces a running timer. False without a provider, an empty tick or
    // a timer the provider cannot make.
    bool Start(unsigned intervalMs, std::function<void()> tick);
    // Also from inside the tick.
    void Stop();
    // False once the provider that runs it is gone.
    bool IsRunning() const;

private:
    qvTimerProvider* m_provider = nullptr;
    unsigned m_id = 0;
};

} // namespace platform
