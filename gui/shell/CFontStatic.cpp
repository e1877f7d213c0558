/*
 * Paints a label whose font comes from its parent window. A paint event leads to Draw, which picks
 * the font, breaks the text to the client width and places each line by the alignment flags. The
 * best size is measured with the same MakeFont result but without word breaks, so a narrower
 * control grows in lines, not in width.
 */
#include "gui/shell/CFontStatic.h"

#include <vector>

#include <wx/dcclient.h>
#include <wx/tokenzr.h>

#include "platform/qvDebugOutput.h"

namespace
{

const int kBoldWeight = 900;
const int kNormalWeight = 400;

// Lines of the text as DT_WORDBREAK breaks them: at line ends, and between
// words where the next one would pass the width; a word wider than the width
// stands alone on its line.
std::vector<wxString> BreakLines(wxDC& dc, const wxString& text, int width)
{
    std::vector<wxString> lines;
    // Empty tokens are kept so that blank lines survive: "a\n\nb" gives three lines, the middle
    // one empty.
    wxStringTokenizer paragraphs(text, "\n", wxTOKEN_RET_EMPTY_ALL);
    while (paragraphs.HasMoreTokens())
    {
        const wxString paragraph = paragraphs.GetNextToken();
        wxString line;
        // In this mode runs of spaces count as one separator and leading spaces vanish; words are
        // joined again with single spaces.
        wxStringTokenizer words(paragraph, " ", wxTOKEN_STRTOK);
        while (words.HasMoreTokens())
        {
            const wxString word = words.GetNextToken();
            const wxString longer = line.empty() ? word : line + " " + word;
            // With width 50, words 20 wide and spaces 5, "aa bb" (45) fits and "aa bb cc" (70)
            // does not, so "cc" starts a new line. The empty check keeps an overwide first word
            // from pushing a blank line before it.
            if (!line.empty() && dc.GetTextExtent(longer).GetWidth() > width)
            {
                lines.push_back(line);
                line = word;
            }
            else
            {
                line = longer;
            }
        }
        lines.push_back(line);
    }
    return lines;
}

} // namespace

CFontStatic::CFontStatic(wxWindow* parent, wxWindowID id, const wxString& label,
                         const wxPoint& position, const wxSize& size)
    : wxControl(parent, id, position, size, wxBORDER_NONE), m_fontName("MS Sans Serif")
{
    SetLabel(label);
    Bind(wxEVT_PAINT, &CFontStatic::OnPaint, this);
}

void CFontStatic::SetFontStyle(uint8_t style)
{
    // Style bits accumulate: 0x01 followed by a call with 0x20 leaves the label bold and centred.
    if (style & 0x01)
        m_bold = true;
    if (style & 0x02)
        m_style2 = true;
    if (style & 0x04)
        m_style4 = true;
    if (style & 0x08)
        m_style8 = true;
    if (style & 0x10)
        m_antiAliased = true;
    // Exactly one alignment flag ends up true; centring wins, so 0xA0 is centred and not
    // right-aligned.
    m_centered = (style & 0x20) != 0;
    m_right = !m_centered && (style & 0x80) != 0;
    m_left = !m_centered && !m_right;
    // The weight changes the text's extent, so the cached best size must be measured again.
    InvalidateBestSize();
}

wxFont CFontStatic::ParentFont() const
{
    return GetParent() != nullptr ? GetParent()->GetFont() : GetFont();
}

// Anti-aliasing is the toolkit's to choose on this platform: the flag is kept
// for the label's callers, the face and size come from the parent.
wxFont CFontStatic::MakeFont(const wxFont& parentFont) const
{
    wxFont font(parentFont);
    // The weight replaces the parent's own, so a label that is not bold stays normal even in a
    // bold dialog.
    if (font.IsOk())
        font.SetNumericWeight(m_bold ? kBoldWeight : kNormalWeight);
    return font;
}

wxFont CFontStatic::DrawingFont()
{
    const wxFont parent = ParentFont();
    const wxFont font = MakeFont(parent);
    if (font.IsOk())
        return font;
    // The flag is kept per label, so repeated paints give one message and not one each.
    if (!m_fontFailureLogged)
    {
        m_fontFailureLogged = true;
        platform::OutputDebugString("ZIDEZIVO: Font could not be created! (label " +
                                    std::to_string(GetId()) + ")");
    }
    return parent;
}

void CFontStatic::Draw(wxDC& dc)
{
    const wxString text = GetLabel();
    const wxRect client(GetClientSize());
    dc.SetTextForeground(
        wxColour(m_textColor & 0xFF, (m_textColor >> 8) & 0xFF, (m_textColor >> 16) & 0xFF));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    // The font must be selected before the line height is read and the text broken, since both
    // measure with the font in the DC.
    const wxFont font = DrawingFont();
    if (font.IsOk())
        dc.SetFont(font);
    const int lineHeight = dc.GetCharHeight();
    int y = client.GetTop();
    for (const wxString& line : BreakLines(dc, text, client.GetWidth()))
    {
        const int width = dc.GetTextExtent(line).GetWidth();
        int x = client.GetLeft();
        // In a client 100 wide, a line of 40 starts at 30 when centred and at 60 when
        // right-aligned. A line wider than the client gets a negative offset and overhangs.
        if (m_centered)
            x += (client.GetWidth() - width) / 2;
        else if (m_right)
            x += client.GetWidth() - width;
        // DrawText takes the text as it is: no mnemonic processing.
        dc.DrawText(line, x, y);
        y += lineHeight;
    }
    dc.SetFont(wxNullFont);
}

wxSize CFontStatic::DoGetBestSize() const
{
    // The DC only measures here; its constructor wants a non-const window, hence the cast.
    wxClientDC dc(const_cast<CFontStatic*>(this));
    const wxFont font = MakeFont(ParentFont());
    if (font.IsOk())
        dc.SetFont(font);
    wxCoord width = 0;
    wxCoord height = 0;
    dc.GetMultiLineTextExtent(GetLabel(), &width, &height);
    return wxSize(width, height);
}

void CFontStatic::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    Draw(dc);
}
