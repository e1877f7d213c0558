#pragma once

#include <cstdint>

#include <wx/control.h>

class wxDC;

// A push button shown as a flat swatch of one colour in a black frame; the
// settings pages put one beside each colour they let the user choose. A click
// tells the parent as a button does. Caption and pressed state are not drawn.
class qvOwnerDrawButton : public wxControl
{
public:
    qvOwnerDrawButton(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size);

    // The swatch's colour as 0x00BBGGRR; the caller repaints the button.
    void SetBackgroundColor(uint32_t color);
    uint32_t GetBrushColor() const { return m_color; }

    // The button's picture within its client rectangle.
    void DrawItem(wxDC& dc) const;

    // A click as the user makes it: the parent hears of it when enabled.
    void Click();

    bool AcceptsFocusFromKeyboard() const override { return IsEnabled(); }

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftUp(wxMouseEvent& event);

    bool m_hasBrush = false;
    uint32_t m_color = 0;
};
