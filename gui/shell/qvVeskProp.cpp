/*
 * Property grid entries for a yes/no value, a colour and a file name, whose value cells show a
 * button even when no editor is open. The button is only painted, by two shared renderers; the
 * clickable one belongs to the grid's editor. The colour and file properties convert between
 * stored value and text in ValueToString and StringToValue, and open a dialog in
 * DisplayEditorDialog. Their StringToValue returns false for unchanged text as well as for text it
 * rejects, and the value then stays as it was.
 */
#include "gui/shell/qvVeskProp.h"

#include "foundation/misc/qvFileName.h"
#include "platform/kit/qvKitDialogs.h"
#include "platform/kit/qvKitWindow.h"

#include <wx/dc.h>
#include <wx/propgrid/editors.h>
#include <wx/propgrid/propgrid.h>
#include <wx/renderer.h>

#include <cstdio>

namespace
{

// Keeps one 8-bit colour component after the shift.
const unsigned kComponentMask = 0xFF;

// Paints the button at the right end of the value cell and leaves the rest of the cell to the
// default renderer.
class qvVeskValueButtonRenderer : public wxPGDefaultRenderer
{
public:
    explicit qvVeskValueButtonRenderer(qvVeskValueButton::Kind kind) : m_kind(kind) {}

    bool Render(wxDC& dc, const wxRect& rect, const wxPropertyGrid* grid, wxPGProperty* property,
                int column, int item, int flags) const override
    {
        // The editor's own controls and the choice popup draw their own button.
        if (column != 1 || (flags & (Control | ChoicePopup)) != 0)
            return wxPGDefaultRenderer::Render(dc, rect, grid, property, column, item, flags);
        const wxRect button = qvVeskValueButton::GetButtonRect(rect);
        // The native renderer wants a non-const window, though the grid is only drawn on.
        wxWindow* window = const_cast<wxPropertyGrid*>(grid);
        if (m_kind == qvVeskValueButton::kDropDown)
            wxRendererNative::Get().DrawComboBoxDropButton(window, dc, button);
        else
        {
            wxRendererNative::Get().DrawPushButton(window, dc, button);
            dc.SetTextForeground(grid->GetCellTextColour());
            dc.DrawLabel("...", button, wxALIGN_CENTRE);
        }
        wxRect value = rect;
        // The value gets only the space left of the button, so a long text does not run under it.
        value.width = std::max(0, rect.width - button.width);
        return wxPGDefaultRenderer::Render(dc, value, grid, property, column, item, flags);
    }

private:
    qvVeskValueButton::Kind m_kind;
};

} // namespace

wxPGCellRenderer* qvVeskValueButton::GetRenderer(Kind kind)
{
    // Shared by every property of the kind for the process's life.
    static qvVeskValueButtonRenderer* dropDown = new qvVeskValueButtonRenderer(kDropDown);
    static qvVeskValueButtonRenderer* ellipsis = new qvVeskValueButtonRenderer(kEllipsis);
    return kind == kDropDown ? dropDown : ellipsis;
}

// The button is as wide as the cell is high, at the right edge. A cell at x 100, 80 wide and 20
// high, ends at pixel 179, so the button starts at 160 and leaves 60 pixels for the value. In a
// cell narrower than its height the button takes the whole width.
wxRect qvVeskValueButton::GetButtonRect(const wxRect& valueCell)
{
    const int side = std::min(valueCell.height, valueCell.width);
    return wxRect(valueCell.GetRight() + 1 - side, valueCell.y, side, valueCell.height);
}

// --- qvVeskProp ------------------------------------------------------------

qvVeskProp::qvVeskProp(const wxString& label, const wxString& name, bool value)
    : wxBoolProperty(label, name, value)
{
}

// Column 1 holds the value; the label column keeps its usual renderer.
wxPGCellRenderer* qvVeskProp::GetCellRenderer(int column) const
{
    return column == 1 ? qvVeskValueButton::GetRenderer(qvVeskValueButton::kDropDown)
                       : wxBoolProperty::GetCellRenderer(column);
}

// --- qvVeskColorProp -------------------------------------------------------

qvVeskColorProp::qvVeskColorProp(const wxString& label, const wxString& name, uint32_t rgb,
                                 const wxString& buttonTitle)
    : wxEditorDialogProperty(label, name), m_buttonTitle(buttonTitle)
{
    // The colour is stored as a long, the type that GetRGB, ValueToString and StringToValue read
    // back.
    SetValue(wxVariant(static_cast<long>(rgb)));
    m_dlgTitle = buttonTitle;
}

uint32_t qvVeskColorProp::GetRGB() const
{
    const wxVariant value = GetValue();
    // An unset value counts as 0, which is black.
    return value.IsNull() ? 0 : static_cast<uint32_t>(value.GetLong());
}

wxColour qvVeskColorProp::ToColour(uint32_t rgb)
{
    // Red is in the lowest byte, unlike the 0xRRGGBB constants of the move list: 0x336699 gives
    // red 153, green 102 and blue 51. ToRGB packs in the same order, so the two must change
    // together.
    return wxColour(rgb & kComponentMask, (rgb >> 8) & kComponentMask,
                    (rgb >> 16) & kComponentMask);
}

uint32_t qvVeskColorProp::ToRGB(const wxColour& colour)
{
    return static_cast<uint32_t>(colour.Red()) | static_cast<uint32_t>(colour.Green()) << 8 |
           static_cast<uint32_t>(colour.Blue()) << 16;
}

const wxPGEditor* qvVeskColorProp::DoGetEditorClass() const
{
    return wxPGEditor_TextCtrlAndButton;
}

wxString qvVeskColorProp::ValueToString(wxVariant& value, int) const
{
    const wxColour colour = ToColour(value.IsNull() ? 0 : static_cast<uint32_t>(value.GetLong()));
    // StringToValue reads this same form back, so an edit that leaves the text alone gives the
    // same colour.
    return wxString::Format("(%d,%d,%d)", colour.Red(), colour.Green(), colour.Blue());
}

bool qvVeskColorProp::StringToValue(wxVariant& variant, const wxString& text, int) const
{
    int red = 0;
    int green = 0;
    int blue = 0;
    char end = 0;
    // The fourth match is the character after the blue value, which proves that the bracket was
    // closed: "(1,2,3" gives only three matches and is refused. The spaces in the format let
    // blanks stand between the parts.
    if (std::sscanf(text.utf8_str(), " ( %d , %d , %d %c", &red, &green, &blue, &end) != 4 ||
        end != ')')
        return false;
    // Checked before wxColour is built, as its components are bytes and 256 would wrap to 0.
    for (int component : {red, green, blue})
        if (component < 0 || component > 255)
            return false;
    const long rgb = static_cast<long>(ToRGB(wxColour(red, green, blue)));
    // The grid takes false as "no change", so typing the same colour again raises no change.
    if (!variant.IsNull() && variant.GetLong() == rgb)
        return false;
    variant = wxVariant(rgb);
    return true;
}

wxSize qvVeskColorProp::OnMeasureImage(int) const
{
    // Reserves the room for the swatch that OnCustomPaint fills with the current colour.
    return wxPG_DEFAULT_IMAGE_SIZE;
}

void qvVeskColorProp::OnCustomPaint(wxDC& dc, const wxRect& rect, wxPGPaintData&)
{
    dc.SetBrush(wxBrush(ToColour(GetRGB())));
    dc.DrawRectangle(rect);
}

wxPGCellRenderer* qvVeskColorProp::GetCellRenderer(int column) const
{
    return column == 1 ? qvVeskValueButton::GetRenderer(qvVeskValueButton::kEllipsis)
                       : wxEditorDialogProperty::GetCellRenderer(column);
}

bool qvVeskColorProp::DisplayEditorDialog(wxPropertyGrid* grid, wxVariant& value)
{
    // Starts as the present colour and holds the picked one after kKitColourOk. With any other
    // result the value is left alone.
    uint32_t chosen = GetRGB();
    if (platform::kit::RunColourDialog(chosen, chosen, platform::kit::ToHandle(grid)) !=
        platform::kit::kKitColourOk)
        return false;
    value = wxVariant(static_cast<long>(chosen));
    return true;
}

// --- qvVeskFileNameProp ----------------------------------------------------

qvVeskFileNameProp::qvVeskFileNameProp(const wxString& label, const wxString& name,
                                       const std::string& path,
                                       const std::string& defaultExtension,
                                       const std::string& filter)
    : wxFileProperty(label, name, wxString::FromUTF8(path)), m_defaultExtension(defaultExtension),
      m_filter(filter)
{
    // Needed although OnSetValue does the same: while the base constructor sets the path, virtual
    // calls do not reach this class yet.
    UpdateDisplayText();
}

std::string qvVeskFileNameProp::GetPath() const
{
    return GetValue().GetString().utf8_string();
}

void qvVeskFileNameProp::UpdateDisplayText()
{
    // A path that qvFileName refuses with an exception shows as an empty name; the stored path is
    // not touched.
    try
    {
        m_displayText = misc::qvFileName(GetPath(), true).GetFileName();
    }
    catch (...)
    {
        m_displayText.clear();
    }
}

void qvVeskFileNameProp::OnSetValue()
{
    wxFileProperty::OnSetValue();
    // Whoever sets the path, the name shown follows it.
    UpdateDisplayText();
}

wxString qvVeskFileNameProp::ValueToString(wxVariant& value, int argFlags) const
{
    // The editor gets the full path, so that editing does not lose the folder; the cell shows only
    // the name kept in m_displayText, whatever value is passed in.
    if ((argFlags & wxPG_EDITABLE_VALUE) != 0)
        return value.IsNull() ? wxString() : value.GetString();
    return wxString::FromUTF8(m_displayText);
}

bool qvVeskFileNameProp::StringToValue(wxVariant& variant, const wxString& text, int) const
{
    // Unchanged text is reported as no change, as in the colour property.
    if (!variant.IsNull() && variant.GetString() == text)
        return false;
    variant = text;
    return true;
}

wxPGCellRenderer* qvVeskFileNameProp::GetCellRenderer(int column) const
{
    return column == 1 ? qvVeskValueButton::GetRenderer(qvVeskValueButton::kEllipsis)
                       : wxFileProperty::GetCellRenderer(column);
}

bool qvVeskFileNameProp::DisplayEditorDialog(wxPropertyGrid*, wxVariant& value)
{
    // The dialog gets the current path and returns the chosen one in the same variable, as UTF-8.
    // If it is not confirmed, the value stays.
    std::string path = GetPath();
    if (platform::kit::RunFileDialog(true, m_defaultExtension, "", m_filter, path) !=
        platform::kit::kKitFileOk)
        return false;
    value = wxString::FromUTF8(path);
    return true;
}
