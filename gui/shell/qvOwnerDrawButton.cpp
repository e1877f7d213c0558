/*
 * Draws a framed colour swatch and turns a left-button release into a button event. Painting and
 * clicking each go through a public method, DrawItem and Click, so both can also be called
 * directly, with another DC or without a mouse.
 */
#include "gui/shell/qvOwnerDrawButton.h"

#include <wx/dcclient.h>

namespace
{

wxColour FromColorRef(uint32_t color)
{
    // The lowest byte is red: 0x0000FF gives pure red, 0xFF0000 pure blue.
    return wxColour(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

} // namespace

qvOwnerDrawButton::qvOwnerDrawButton(wxWindow* parent, wxWindowID id, const wxPoint& position,
                                     const wxSize& size)
    : wxControl(parent, id, position, size, wxBORDER_NONE)
{
    // Every pixel is ours: nothing erases beneath the swatch.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &qvOwnerDrawButton::OnPaint, this);
    Bind(wxEVT_LEFT_UP, &qvOwnerDrawButton::OnLeftUp, this);
}

void qvOwnerDrawButton::SetBackgroundColor(uint32_t color)
{
    // The top byte is dropped, so 0xFF112233 is kept and reported as 0x112233.
    m_color = color & 0xFFFFFF;
    // Needed because black is 0, the same as the initial colour.
    m_hasBrush = true;
}

// Filled rectangles only: an outline pen may be smoothed across two pixel
// rows, the frame must be exactly one black pixel wide.
void qvOwnerDrawButton::DrawItem(wxDC& dc) const
{
    const wxRect item(GetClientSize());
    dc.SetPen(*wxTRANSPARENT_PEN);
    if (m_hasBrush)
    {
        dc.SetBrush(wxBrush(FromColorRef(m_color)));
        dc.DrawRectangle(item);
    }
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.DrawRectangle(item.GetLeft(), item.GetTop(), item.GetWidth(), 1);
    // GetBottom and GetRight name the last pixel inside the rectangle: for a 20 by 10 button they
    // are 9 and 19, so the frame stays within the client area.
    dc.DrawRectangle(item.GetLeft(), item.GetBottom(), item.GetWidth(), 1);
    dc.DrawRectangle(item.GetLeft(), item.GetTop(), 1, item.GetHeight());
    dc.DrawRectangle(item.GetRight(), item.GetTop(), 1, item.GetHeight());
    dc.SetBrush(wxNullBrush);
}

void qvOwnerDrawButton::Click()
{
    if (!IsEnabled())
        return;
    wxCommandEvent event(wxEVT_BUTTON, GetId());
    event.SetEventObject(this);
    ProcessWindowEvent(event);
}

void qvOwnerDrawButton::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    DrawItem(dc);
}

void qvOwnerDrawButton::OnLeftUp(wxMouseEvent& event)
{
    // A release outside the button, after dragging off it, is no click.
    if (wxRect(GetClientSize()).Contains(event.GetPosition()))
        Click();
    event.Skip();
}
