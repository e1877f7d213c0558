#pragma once

#include "platform/kit/qvKitLoop.h"
#include "testing/qvTempFolder.h"

#include <wx/dcmemory.h>
#include <wx/image.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

namespace qvshelltest
{

// Pumps the GUI until done() holds or the time is up; the X server answers
// moves and resizes on its own time.
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 3000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true)
    {
        platform::kit::PumpPending();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Pumps a while; true when a quit request was reached.
inline bool PumpReachesQuit(int rounds = 20)
{
    for (int round = 0; round < rounds; ++round)
    {
        if (platform::kit::PumpPending())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// What a control paints through its Paint(wxDC&), over its client area.
template <class Control> wxImage RenderPaint(Control& control)
{
    wxBitmap bitmap(control.GetClientSize());
    {
        wxMemoryDC dc(bitmap);
        control.Paint(dc);
    }
    return bitmap.ConvertToImage();
}

using qvtest::ScopedEnvironment;

} // namespace qvshelltest
