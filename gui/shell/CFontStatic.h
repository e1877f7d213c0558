#pragma once

#include <cstdint>
#include <string>

#include <wx/control.h>
#include <wx/font.h>

class wxDC;

// A static text drawn in its parent dialog's font, optionally bold and
// anti-aliased, left, centred or right-aligned, with word breaks; an "&" is
// drawn as it is. The settings pages show their values in it.
class CFontStatic : public wxControl
{
public:
    CFontStatic(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& position,
                const wxSize& size);

    // Bits 0x01 bold and 0x10 anti-aliased (0x02, 0x04, 0x08 are kept but not
    // drawn) are only ever set; the alignment is chosen anew by every call:
    // 0x20 centred, else 0x80 right, else left.
    void SetFontStyle(uint8_t style);
    // 0x00BBGGRR.
    void SetTextColor(uint32_t color) { m_textColor = color; }

    bool IsBold() const { return m_bold; }

    // The label's picture within its client rectangle, on what lies beneath.
    void Draw(wxDC& dc);

protected:
    // The parent's font with the label's weight; a font that is not IsOk
    // could not be made.
    virtual wxFont MakeFont(const wxFont& parentFont) const;
    wxSize DoGetBestSize() const override;

private:
    void OnPaint(wxPaintEvent& event);
    wxFont ParentFont() const;
    // The font to draw with: the label's own, or the parent's when it cannot
    // be made (logged once, since painting must not stop for a box).
    wxFont DrawingFont();

    std::string m_fontName;
    bool m_bold = false;
    bool m_style2 = false;
    bool m_style4 = false;
    bool m_style8 = false;
    bool m_antiAliased = false;
    bool m_extraFlag = false;
    bool m_centered = false;
    bool m_left = true;
    bool m_right = false;
    uint32_t m_textColor = 0;
    int m_pointSize = 8;
    bool m_fontFailureLogged = false;
};
