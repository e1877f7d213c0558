/*
 * Draws a speed slider's ticks, mapping each level of the range to a pixel along the channel,
 * horizontal or vertical. The marks end at the thumb's near edge, and the device context gets its
 * pen and brush back afterwards. A separate static helper takes a window through two size changes
 * and leaves it at its old size.
 */
#include "gui/shell/qvVeskSliderSpeed.h"

#include <wx/dc.h>

qvVeskSliderSpeed::qvVeskSliderSpeed() = default;

qvVeskSliderSpeed::qvVeskSliderSpeed(wxWindow* parent, int id, const wxPoint& position,
                                     const wxSize& size, long trackbarStyle)
    : qvBcgSlider(parent, id, position, size, trackbarStyle)
{
}

qvVeskSliderSpeed::~qvVeskSliderSpeed() = default;

bool qvVeskSliderSpeed::DrawTicks(wxDC& dc)
{
    const wxRect channel = GetChannelRect();
    const wxRect thumb = GetThumbRect();
    const bool vertical = IsVertical();
    const int extent = vertical ? thumb.height : thumb.width;
    const int start = (vertical ? channel.y : channel.x) + extent / 2;
    // The thumb's centre stays half a thumb away from either end. A 110 pixel channel at 0 with a
    // 10 pixel thumb gives start 5 and pixels 100.
    const int pixels = (vertical ? channel.height : channel.width) - extent;
    // A channel no longer than the thumb has no room for ticks.
    if (pixels <= 0)
        return true;
    const int minimum = GetRangeMin();
    const int maximum = GetRangeMax();
    const int middle = (minimum + maximum) / 2;
    const double ratio = (static_cast<double>(maximum) - minimum) / pixels;
    // Filled one pixel wide: a line's end pixels differ between toolkits.
    const wxPen oldPen = dc.GetPen();
    const wxBrush oldBrush = dc.GetBrush();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
    // The counter is wider than int, so stepping past a maximum of INT_MAX still ends the loop.
    for (long long level = minimum; level <= maximum; ++level)
    {
        const int length =
            level == minimum || level == maximum || level == middle ? kLongTick : kShortTick;
        // A range of one level has ratio 0 and puts its single tick at start. For 0 to 10 over 100
        // pixels the ratio is 0.1, so level 3 lies 30 pixels on.
        const double offset = ratio > 0.0 ? (level - minimum) / ratio : 0.0;
        const int at = static_cast<int>(start + offset + 0.5);
        if (vertical)
            dc.DrawRectangle(thumb.x - length, at, length, 1);
        else
            dc.DrawRectangle(at, thumb.y - length, 1, length);
    }
    dc.SetBrush(oldBrush);
    dc.SetPen(oldPen);
    return true;
}

void qvVeskSliderSpeed::NudgeWindowSize(wxWindow* window)
{
    if (window == nullptr)
        return;
    const wxSize size = window->GetSize();
    window->Freeze();
    // Setting the current size again would change nothing, so the height passes through another
    // value, say 24, 25, 24.
    window->SetSize(wxSize(size.x, size.y + 1));
    window->Thaw();
    window->SetSize(size);
    window->Refresh();
}
