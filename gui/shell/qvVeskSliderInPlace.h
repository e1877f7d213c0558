#pragma once

#include "platform/kit/qvBcgSlider.h"

// The popup's slider: ticks every 10 units below the thumb, and the popup
// closes when the slider loses the focus.
class qvVeskSliderInPlace : public platform::kit::qvBcgSlider
{
public:
    static constexpr int kTickStep = 10;
    static constexpr int kShortTick = 3;
    static constexpr int kLongTick = 5;

    qvVeskSliderInPlace(wxWindow* parent, int id, const wxPoint& position, const wxSize& size);
    ~qvVeskSliderInPlace() override;

    bool DrawTicks(wxDC& dc) override;

private:
    void OnKillFocus(wxFocusEvent& event);
};
