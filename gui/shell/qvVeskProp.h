#pragma once

#include <wx/propgrid/props.h>

#include <cstdint>
#include <string>

class wxPGCellRenderer;

// The value button of the machine node's properties is drawn with the value
// on every row, not only on the selected one, so that the user sees which
// values open a choice or a dialog.
namespace qvVeskValueButton
{
enum Kind
{
    kDropDown,
    kEllipsis
};
// The renderer that draws the button at the value's right end, then the value.
wxPGCellRenderer* GetRenderer(Kind kind);
// The button's place in the value cell: square, at its right end.
wxRect GetButtonRect(const wxRect& valueCell);
} // namespace qvVeskValueButton

// A boolean property with its drop-down button always drawn.
class qvVeskProp : public wxBoolProperty
{
public:
    qvVeskProp(const wxString& label, const wxString& name, bool value);

    wxPGCellRenderer* GetCellRenderer(int column) const override;
};

// A colour property (a Windows RGB value, 0x00BBGGRR) shown as a swatch and
// "(r,g,b)"; its button, titled as given, opens the full colour dialog.
class qvVeskColorProp : public wxEditorDialogProperty
{
public:
    qvVeskColorProp(const wxString& label, const wxString& name, uint32_t rgb,
                    const wxString& buttonTitle);

    uint32_t GetRGB() const;
    static wxColour ToColour(uint32_t rgb);
    static uint32_t ToRGB(const wxColour& colour);

    const wxPGEditor* DoGetEditorClass() const override;
    wxString ValueToString(wxVariant& value, int argFlags = 0) const override;
    // "(r,g,b)" with components 0 to 255.
    bool StringToValue(wxVariant& variant, const wxString& text, int argFlags = 0) const override;
    wxSize OnMeasureImage(int item) const override;
    void OnCustomPaint(wxDC& dc, const wxRect& rect, wxPGPaintData& paintData) override;
    wxPGCellRenderer* GetCellRenderer(int column) const override;
    const wxString& GetButtonTitle() const { return m_buttonTitle; }

protected:
    bool DisplayEditorDialog(wxPropertyGrid* grid, wxVariant& value) override;

private:
    wxString m_buttonTitle;
};

// A file property that holds the full path and shows only the file's name;
// its button opens the file dialog with the extension and filter given.
class qvVeskFileNameProp : public wxFileProperty
{
public:
    qvVeskFileNameProp(const wxString& label, const wxString& name, const std::string& path,
                       const std::string& defaultExtension, const std::string& filter);

    std::string GetPath() const;
    // The file-name part, lower-cased; empty when it cannot be had.
    const std::string& GetDisplayText() const { return m_displayText; }

    void OnSetValue() override;
    // The name; the full path while it is edited.
    wxString ValueToString(wxVariant& value, int argFlags = 0) const override;
    bool StringToValue(wxVariant& variant, const wxString& text, int argFlags = 0) const override;
    wxPGCellRenderer* GetCellRenderer(int column) const override;

protected:
    bool DisplayEditorDialog(wxPropertyGrid* grid, wxVariant& value) override;

private:
    void UpdateDisplayText();

    std::string m_defaultExtension;
    std::string m_filter;
    std::string m_displayText;
};
