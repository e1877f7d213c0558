/*
 * Draws a horizontal or vertical slider by hand and turns mouse and key input into scroll events.
 * The channel and thumb rectangles are computed afresh from the client size, range and position,
 * and painting, hit testing and dragging share them, so what is drawn is what can be grabbed. User
 * input goes through Step, which stores the position first and then sends the event; SetPos and
 * SetRange called by the program send none. A press sets either the dragging or the paging flag,
 * and the release or the loss of the mouse capture clears it and sends the closing code.
 */
#include "platform/kit/qvBcgSlider.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include <algorithm>

namespace platform
{
namespace kit
{
namespace
{

// Ticks stand this long against the thumb's edge.
const int kTickLength = 3;
// Lying flat, this leaves a channel of 120 - 2 * 4 = 112 pixels and a thumb travel of 112 - 11 =
// 101, enough for the default range of 0 to 100 to have a pixel for each value.
const wxSize kDefaultSize(120, 26);

} // namespace

qvBcgSlider::qvBcgSlider()
{
    Init();
}

qvBcgSlider::qvBcgSlider(wxWindow* parent, int id, const wxPoint& position, const wxSize& size,
                         long trackbarStyle)
{
    Init();
    Create(parent, id, position, size, trackbarStyle);
}

qvBcgSlider::~qvBcgSlider() = default;

void qvBcgSlider::Init()
{
    m_tickFrequency = 1;
    m_hasFocus = false;
}

bool qvBcgSlider::Create(wxWindow* parent, int id, const wxPoint& position, const wxSize& size,
                         long trackbarStyle)
{
    // Stored before the window is made, because the best size depends on the orientation and may
    // be asked for during creation.
    m_trackbarStyle = trackbarStyle;
    // wxWANTS_CHARS keeps the arrow keys coming to the slider instead of moving the focus inside a
    // dialog.
    if (!wxControl::Create(parent, id, position, size, wxBORDER_NONE | wxWANTS_CHARS))
        return false;
    // wxAutoBufferedPaintDC in OnPaint requires this background style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &qvBcgSlider::OnPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, &qvBcgSlider::OnEraseBackground, this);
    Bind(wxEVT_LEFT_DOWN, &qvBcgSlider::OnLeftDown, this);
    // The second press of a quick pair arrives as a double click; without this binding fast clicks
    // beside the thumb would lose every other page step.
    Bind(wxEVT_LEFT_DCLICK, &qvBcgSlider::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &qvBcgSlider::OnLeftUp, this);
    Bind(wxEVT_MOTION, &qvBcgSlider::OnMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &qvBcgSlider::OnLeave, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &qvBcgSlider::OnCaptureLost, this);
    Bind(wxEVT_KEY_DOWN, &qvBcgSlider::OnKeyDown, this);
    Bind(wxEVT_KEY_UP, &qvBcgSlider::OnKeyUp, this);
    Bind(wxEVT_SET_FOCUS, &qvBcgSlider::OnSetFocus, this);
    Bind(wxEVT_KILL_FOCUS, &qvBcgSlider::OnKillFocus, this);
    return true;
}

wxSize qvBcgSlider::DoGetBestClientSize() const
{
    return IsVertical() ? wxSize(kDefaultSize.y, kDefaultSize.x) : kDefaultSize;
}

void qvBcgSlider::SetTrackbarStyle(long style)
{
    m_trackbarStyle = style;
    Refresh();
}

void qvBcgSlider::SetRange(int minimum, int maximum, bool redraw)
{
    m_minimum = minimum;
    m_maximum = maximum;
    // A position outside the new range moves to the nearer end without an event: 80 becomes 50
    // when the range shrinks to 0 to 50. Without redraw the old picture stays until the next
    // paint.
    m_position = std::max(m_minimum, std::min(m_position, m_maximum));
    if (redraw)
        Refresh();
}

void qvBcgSlider::SetPos(int position)
{
    // Clamping comes before the comparison, so a step past an end that the thumb already stands at
    // causes no redraw.
    position = std::max(m_minimum, std::min(position, m_maximum));
    if (position == m_position)
        return;
    m_position = position;
    Refresh();
}

int qvBcgSlider::SetPageSize(int size)
{
    const int old = m_pageSize;
    m_pageSize = size;
    return old;
}

void qvBcgSlider::SetTicFreq(int frequency)
{
    // Kept as given, even when zero or negative; DrawTicks raises it to 1 when it draws.
    m_tickFrequency = frequency;
    Refresh();
}

void qvBcgSlider::SetThumbThickness(int thickness)
{
    m_thumbThickness = std::max(0, thickness);
    Refresh();
}

wxRect qvBcgSlider::GetChannelRect() const
{
    const wxSize client = GetClientSize();
    // Along the channel and across it.
    const int along = IsVertical() ? client.y : client.x;
    const int across = IsVertical() ? client.x : client.y;
    const int start = kChannelMargin;
    // A control shorter than both margins gets an empty channel, not a negative length.
    const int length = std::max(0, along - 2 * kChannelMargin);
    const int middle = m_thumbThickness > 0 ? kTickRoom + m_thumbThickness / 2 : across / 2;
    const int side = middle - kChannelThickness / 2;
    return IsVertical() ? wxRect(side, start, kChannelThickness, length)
                        : wxRect(start, side, length, kChannelThickness);
}

wxRect qvBcgSlider::GetThumbRect() const
{
    // Scales the position to the thumb's free travel and rounds to the nearest pixel. At the
    // default size with range 0 to 100, position 25 gives 25 * 101 / 100 = 25.25, so offset 25,
    // and the thumb starts at 4 + 25 = 29. With an empty range or no room to travel it stays at
    // the channel's start.
    const wxRect channel = GetChannelRect();
    const wxSize client = GetClientSize();
    const int across = IsVertical() ? client.x : client.y;
    const int channelStart = IsVertical() ? channel.y : channel.x;
    const int channelLength = IsVertical() ? channel.height : channel.width;
    const int usable = channelLength - kThumbLength;
    int offset = 0;
    // Taken in 64 bits, since the distance between two int limits may not fit an int.
    const long long range = static_cast<long long>(m_maximum) - m_minimum;
    if (range > 0 && usable > 0)
        offset = static_cast<int>(
            static_cast<long double>(m_position - static_cast<long long>(m_minimum)) * usable /
                range +
            0.5L);
    // The thumb keeps the tick room free on both of its sides.
    const int thickness =
        m_thumbThickness > 0 ? m_thumbThickness : std::max(1, across - 2 * kTickRoom);
    return IsVertical() ? wxRect(kTickRoom, channelStart + offset, thickness, kThumbLength)
                        : wxRect(channelStart + offset, kTickRoom, kThumbLength, thickness);
}

void qvBcgSlider::OnEraseBackground(wxEraseEvent&)
{
    // Paint covers everything.
}

void qvBcgSlider::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    Paint(dc);
}

void qvBcgSlider::Paint(wxDC& dc)
{
    // Later parts cover earlier ones, so the order matters: background, channel, thumb, focus
    // frame, ticks. Nothing is erased beforehand, so the first rectangle must fill the whole
    // client area.
    const wxSize client = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(GetBackgroundColour()));
    dc.DrawRectangle(0, 0, client.x, client.y);

    const wxRect channel = GetChannelRect();
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
    dc.DrawRectangle(channel);

    const wxRect thumb = GetThumbRect();
    // The disabled look wins over the highlight, which hovering and keyboard focus share.
    wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    if (!IsEnabled())
        face = wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT);
    else if (m_hot || m_hasFocus)
        face = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    dc.SetPen(wxPen(wxSystemSettings::GetColour(IsEnabled() ? wxSYS_COLOUR_3DDKSHADOW
                                                            : wxSYS_COLOUR_GRAYTEXT)));
    dc.SetBrush(wxBrush(face));
    dc.DrawRectangle(thumb);

    if (m_hasFocus)
        wxRendererNative::Get().DrawFocusRect(this, dc, wxRect(client));
    if ((m_trackbarStyle & TBS_NOTICKS) == 0)
        DrawTicks(dc);
}

bool qvBcgSlider::DrawTicks(wxDC& dc)
{
    const wxRect channel = GetChannelRect();
    const wxRect thumb = GetThumbRect();
    const bool vertical = IsVertical();
    // The thumb's middle at the minimum, and how far it travels.
    const int first = vertical ? channel.y + thumb.height / 2 : channel.x + thumb.width / 2;
    // The thumb's own place cancels out here, leaving the channel length less the thumb length:
    // with the channel at 4 to 115 and the thumb at 4 to 14 it is 4 + 115 - 14 - 4 = 101, the same
    // travel that GetThumbRect uses.
    const int usable = vertical ? thumb.y + channel.GetBottom() - thumb.GetBottom() - channel.y
                                : thumb.x + channel.GetRight() - thumb.GetRight() - channel.x;
    const wxPen oldPen = dc.GetPen();
    dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_SOLID));
    // A step below 1 would keep the loop from ever reaching the maximum.
    const int step = std::max(1, m_tickFrequency);
    const long double range = static_cast<long double>(m_maximum) - m_minimum;
    if (usable > 0)
    {
        // Values per pixel. With range 0 to 100 and a travel of 101, value 25 lands at offset 25,
        // so its tick is at 9 + 25 = 34, right at the middle of a thumb that starts at 29.
        const long double scale = range / usable;
        // The 64-bit counter can step past the largest int without overflow. The maximum gets a
        // tick only when the step hits it: 0 to 100 by 30 ends at 90.
        for (long long value = m_minimum; value <= m_maximum; value += step)
        {
            // The scale is zero when minimum and maximum are equal; the single tick then stands at
            // the start and no division takes place.
            const int offset = scale > 0 ? static_cast<int>((value - m_minimum) / scale + 0.5L) : 0;
            if (vertical)
                dc.DrawLine(thumb.x - kTickLength, first + offset, thumb.x, first + offset);
            else
                dc.DrawLine(first + offset, thumb.y - kTickLength, first + offset, thumb.y);
        }
    }
    dc.SetPen(oldPen);
    return true;
}

int qvBcgSlider::GetTrackbarCode(wxEventType type)
{
    // Searches GetEventType backwards, so the two mappings cannot drift apart. This relies on the
    // codes running without gaps from TB_LINEUP to TB_ENDTRACK.
    for (int code = TB_LINEUP; code <= TB_ENDTRACK; ++code)
    {
        if (GetEventType(code) == type)
            return code;
    }
    return -1;
}

wxEventType qvBcgSlider::GetEventType(int code)
{
    switch (code)
    {
    case TB_LINEUP:
        return wxEVT_SCROLL_LINEUP;
    case TB_LINEDOWN:
        return wxEVT_SCROLL_LINEDOWN;
    case TB_PAGEUP:
        return wxEVT_SCROLL_PAGEUP;
    case TB_PAGEDOWN:
        return wxEVT_SCROLL_PAGEDOWN;
    case TB_THUMBPOSITION:
        return wxEVT_SCROLL_THUMBRELEASE;
    case TB_THUMBTRACK:
        return wxEVT_SCROLL_THUMBTRACK;
    case TB_TOP:
        return wxEVT_SCROLL_TOP;
    case TB_BOTTOM:
        return wxEVT_SCROLL_BOTTOM;
    case TB_ENDTRACK:
        return wxEVT_SCROLL_CHANGED;
    default:
        return wxEVT_NULL;
    }
}

void qvBcgSlider::SendTrackbarCode(int code)
{
    // The event carries the position as it is now, so a caller must store a new position before
    // sending.
    wxScrollEvent event(GetEventType(code), GetId(), m_position,
                        IsVertical() ? wxVERTICAL : wxHORIZONTAL);
    event.SetEventObject(this);
    // A scroll event climbs to the parent when the slider does not keep it.
    GetEventHandler()->ProcessEvent(event);
}

int qvBcgSlider::PositionAt(const wxPoint& point) const
{
    // The reverse of GetThumbRect. At the default size with range 0 to 100, a thumb held 5 pixels
    // in and dragged to x 60 has its start 60 - 4 - 5 = 51 pixels along, and 51 * 100 / 101 rounds
    // to 50.
    const wxRect channel = GetChannelRect();
    const int channelStart = IsVertical() ? channel.y : channel.x;
    const int usable = (IsVertical() ? channel.height : channel.width) - kThumbLength;
    const long long range = static_cast<long long>(m_maximum) - m_minimum;
    // Also keeps the division below from a zero travel.
    if (usable <= 0 || range <= 0)
        return m_minimum;
    const int along = (IsVertical() ? point.y : point.x) - channelStart - m_grip;
    const long double value = m_minimum + static_cast<long double>(along) * range / usable;
    // The cast cuts toward zero, so the half is added away from zero: -2.7 becomes -3.2 and then
    // -3. Points beyond the channel's ends are clamped afterwards.
    const long long rounded = static_cast<long long>(value < 0 ? value - 0.5L : value + 0.5L);
    return static_cast<int>(
        std::max<long long>(m_minimum, std::min<long long>(rounded, m_maximum)));
}

void qvBcgSlider::Step(int code, int position)
{
    // The code is sent even when clamping left the position unchanged, as when an arrow key is
    // pressed at the end of the range.
    SetPos(position);
    SendTrackbarCode(code);
}

void qvBcgSlider::OnLeftDown(wxMouseEvent& event)
{
    if (!HasFocus())
        SetFocus();
    const wxRect thumb = GetThumbRect();
    const wxPoint point = event.GetPosition();
    if (thumb.Contains(point))
    {
        m_dragging = true;
        // Remembering where the thumb was held keeps it from jumping to the pointer on the first
        // move.
        m_grip = IsVertical() ? point.y - thumb.y : point.x - thumb.x;
    }
    else
    {
        // A click beside the thumb moves a page toward the click.
        const bool before = IsVertical() ? point.y < thumb.y : point.x < thumb.x;
        // One press makes one page step; the flag lets the release send the closing code. With
        // position 50 and page size 20, a click to the right sends TB_PAGEDOWN at 70, then
        // TB_ENDTRACK.
        m_paging = true;
        if (before)
            Step(TB_PAGEUP, m_position - m_pageSize);
        else
            Step(TB_PAGEDOWN, m_position + m_pageSize);
    }
    // A window not on the screen cannot hold the mouse.
    if (!HasCapture() && IsShownOnScreen())
        CaptureMouse();
}

void qvBcgSlider::OnLeftUp(wxMouseEvent&)
{
    // Let go before the events are sent, so that their handlers run without the slider holding the
    // mouse.
    if (HasCapture())
        ReleaseMouse();
    if (m_dragging)
    {
        // Cleared first, so a handler that causes more mouse events no longer finds a drag in
        // progress.
        m_dragging = false;
        SendTrackbarCode(TB_THUMBPOSITION);
        SendTrackbarCode(TB_ENDTRACK);
    }
    else if (m_paging)
    {
        m_paging = false;
        SendTrackbarCode(TB_ENDTRACK);
    }
}

void qvBcgSlider::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The position stays where the drag had brought it, and only the closing code goes out,
    // without TB_THUMBPOSITION.
    if (m_dragging || m_paging)
    {
        m_dragging = false;
        m_paging = false;
        SendTrackbarCode(TB_ENDTRACK);
    }
}

void qvBcgSlider::OnMotion(wxMouseEvent& event)
{
    // Moving the pointer over the slider is enough to give it the keyboard focus.
    if (!HasFocus())
        SetFocus();
    if (m_dragging)
    {
        const int position = PositionAt(event.GetPosition());
        // Pixels that round to the same value send nothing, so the parent gets one event per
        // change of position.
        if (position != m_position)
            Step(TB_THUMBTRACK, position);
        // The hover state is left alone during a drag.
        return;
    }
    const bool hot = GetThumbRect().Contains(event.GetPosition());
    if (hot != m_hot)
    {
        m_hot = hot;
        Refresh();
    }
}

void qvBcgSlider::OnLeave(wxMouseEvent&)
{
    // Motion events stop once the pointer is outside, so the highlight has to be removed here.
    if (m_hot)
    {
        m_hot = false;
        Refresh();
    }
}

bool qvBcgSlider::IsTrackKey(int keyCode)
{
    // Must name the same keys that OnKeyDown steps on, or a step would go without its closing
    // code.
    switch (keyCode)
    {
    case WXK_LEFT:
    case WXK_UP:
    case WXK_RIGHT:
    case WXK_DOWN:
    case WXK_PAGEUP:
    case WXK_PAGEDOWN:
    case WXK_HOME:
    case WXK_END:
        return true;
    default:
        return false;
    }
}

void qvBcgSlider::OnKeyDown(wxKeyEvent& event)
{
    // A held key repeats this and sends a code each time; OnKeyUp then closes the series with a
    // single TB_ENDTRACK. Steps past either end are clamped by SetPos.
    switch (event.GetKeyCode())
    {
    case WXK_LEFT:
    case WXK_UP:
        Step(TB_LINEUP, m_position - kLineSize);
        break;
    case WXK_RIGHT:
    case WXK_DOWN:
        Step(TB_LINEDOWN, m_position + kLineSize);
        break;
    case WXK_PAGEUP:
        Step(TB_PAGEUP, m_position - m_pageSize);
        break;
    case WXK_PAGEDOWN:
        Step(TB_PAGEDOWN, m_position + m_pageSize);
        break;
    case WXK_HOME:
        Step(TB_TOP, m_minimum);
        break;
    case WXK_END:
        Step(TB_BOTTOM, m_maximum);
        break;
    default:
        event.Skip();
        break;
    }
}

void qvBcgSlider::OnKeyUp(wxKeyEvent& event)
{
    if (IsTrackKey(event.GetKeyCode()))
        SendTrackbarCode(TB_ENDTRACK);
    else
        event.Skip();
}

void qvBcgSlider::OnSetFocus(wxFocusEvent& event)
{
    // Skipped so that the base control's own focus handling still runs.
    event.Skip();
    m_hasFocus = true;
    Refresh();
}

void qvBcgSlider::OnKillFocus(wxFocusEvent& event)
{
    event.Skip();
    m_hasFocus = false;
    Refresh();
}

} // namespace kit
} // namespace platform
