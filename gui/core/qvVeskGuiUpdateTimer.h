#pragma once

#include <functional>
#include <memory>

#include "gui/core/qvVeskGuiApi.h"

// The GUI's periodic refresh: a tick every 50 ms while started. The tick
// handler gets the tick's number (1, 2, ...); anything but -1 stops the timer.
class QVGUI_API qvVeskGuiUpdateTimer
{
public:
    static const int kPeriodMs = 50;

    qvVeskGuiUpdateTimer();
    virtual ~qvVeskGuiUpdateTimer();
    qvVeskGuiUpdateTimer(const qvVeskGuiUpdateTimer&) = delete;
    qvVeskGuiUpdateTimer& operator=(const qvVeskGuiUpdateTimer&) = delete;

    void SetTickHandler(std::function<int(long tick)> onTick);
    // Only when stopped.
    void Start();
    // Also sets the tick counter back to 0.
    void Stop();
    bool IsRunning() const;
    // One tick, as the timer gives it.
    void Tick();

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};
