/*
 * Lays tick marks under a slider's thumb in DrawTicks and, from the kill-focus handler bound in
 * the constructor, destroys the parent window if it is the popup.
 */
#include "gui/shell/qvVeskSliderInPlace.h"

#include "gui/shell/qvVeskPopupSlider.h"

#include <wx/dc.h>
#include <wx/event.h>

qvVeskSliderInPlace::qvVeskSliderInPlace(wxWindow* parent, int id, const wxPoint& position,
                                         const wxSize& size)
    : qvBcgSlider(parent, id, position, size, 0)
{
    Bind(wxEVT_KILL_FOCUS, &qvVeskSliderInPlace::OnKillFocus, this);
}

qvVeskSliderInPlace::~qvVeskSliderInPlace() = default;

bool qvVeskSliderInPlace::DrawTicks(wxDC& dc)
{
    const wxRect channel = GetChannelRect();
    const wxRect thumb = GetThumbRect();
    // The thumb's centre starts half a thumb inside the channel, so the ticks share the channel's
    // length less one thumb.
    const int start = channel.x + thumb.width / 2;
    const int pixels = channel.width - thumb.width;
    // Without room along the channel there is nothing to divide by.
    if (pixels <= 0)
        return true;
    const int minimum = GetRangeMin();
    const int maximum = GetRangeMax();
    const int middle = (minimum + maximum) / 2;
    // Units per pixel: 0 to 100 over 200 pixels gives 0.5, so the tick for 10 lies 20 pixels from
    // the start. Equal ends give 0, which the loop tests before dividing.
    const double ratio = (static_cast<double>(maximum) - minimum) / pixels;
    const int bottom = thumb.GetBottom() + 1;
    // Filled one pixel wide: a line's end pixels differ between toolkits.
    const wxPen oldPen = dc.GetPen();
    const wxBrush oldBrush = dc.GetBrush();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
    // The counter is wider than int, so stepping past a maximum near INT_MAX cannot overflow.
    for (long long value = minimum; value <= maximum; value += kTickStep)
    {
        const int length =
            value == minimum || value == maximum || value == middle ? kLongTick : kShortTick;
        const double offset = ratio > 0.0 ? (value - minimum) / ratio : 0.0;
        const int at = static_cast<int>(start + offset + 0.5);
        dc.DrawRectangle(at, bottom, 1, length);
    }
    dc.SetBrush(oldBrush);
    dc.SetPen(oldPen);
    return true;
}

void qvVeskSliderInPlace::OnKillFocus(wxFocusEvent& event)
{
    event.Skip();
    // Only a popup goes with its slider.
    wxWindow* popup = dynamic_cast<qvVeskPopupSlider*>(GetParent());
    // A popup already being torn down can cost the slider its focus too; it must not be destroyed
    // twice.
    if (popup != nullptr && !popup->IsBeingDeleted())
        popup->Destroy();
}
