#pragma once

#include <functional>
#include <memory>

#include "gui/core/qvVeskGuiApi.h"

// The GUI's periodic refresh: a tick every period while started.
class QVGUI_API qvVeskGuiUpdateTimer
{
public:
    static const int kPeriodMs = 50;

    qvVeskGuiUpdateTimer();
    ~qvVeskGuiUpdateTimer();
    qvVeskGuiUpdateTimer(const qvVeskGuiUpdateTimer&) = delete;
    qvVeskGuiUpdateTimer& operator=(const qvVeskGuiUpdateTimer&) = delete;

    void SetTickHandler(std::function<void()> onTick);
    void Start();
    void Stop();
    bool IsRunning() const;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};
