#pragma once

#include "platform/kit/qvBcgSlider.h"

// The simulation-speed slider: one position per speed level, a tick at
// every level, long ticks at both ends and in the middle. Its hosts set the
// range and pass the level on; the slider itself only draws and takes the
// focus when the mouse comes over it.
class qvVeskSliderSpeed : public platform::kit::qvBcgSlider
{
public:
    static constexpr int kShortTick = 3;
    static constexpr int kLongTick = 5;

    qvVeskSliderSpeed();
    qvVeskSliderSpeed(wxWindow* parent, int id, const wxPoint& position, const wxSize& size,
                      long trackbarStyle);
    ~qvVeskSliderSpeed() override;

    // A tick per level, whatever the tick frequency.
    bool DrawTicks(wxDC& dc) override;

    // One pixel taller without redraw, then back with redraw: the toolbar
    // makes the slider lay itself out again this way.
    static void NudgeWindowSize(wxWindow* window);
};
