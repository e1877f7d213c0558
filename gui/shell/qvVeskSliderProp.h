#pragma once

#include <wx/propgrid/property.h>

class qvVeskPopupSlider;
class wxPropertyGrid;
class wxTextCtrl;

// A property-list row that holds a whole percentage 0 to 100, shown as
// "37%"; its button opens a popup slider under the row to change it.
class qvVeskSliderProp : public wxPGProperty
{
public:
    static constexpr long kMinimum = 0;
    static constexpr long kMaximum = 100;

    qvVeskSliderProp(const wxString& name, long value, const wxString& description = wxString(),
                     long data = 0);
    ~qvVeskSliderProp() override;

    const wxPGEditor* DoGetEditorClass() const override;
    wxString ValueToString(wxVariant& value, int argFlags = 0) const override;
    // A whole number 0 to 100, the percent sign optional.
    bool StringToValue(wxVariant& variant, const wxString& text, int argFlags = 0) const override;
    bool OnEvent(wxPropertyGrid* grid, wxWindow* primary, wxEvent& event) override;

    int GetPercent() const;
    // Into the in-place edit, then the edit's value is taken; nothing
    // without an edit.
    void SetPercent(int value);
    // The edit's text as the value; the list hears of a change.
    bool UpdateValueFromEdit();

    // The button: the popup opens, or takes the focus back when open.
    void OnClickButton();
    // Editing may end when the focus leaves for any window but the popup.
    bool CanEndEditOnFocusChange(const wxWindow* newFocus) const;
    // Not while the popup is open.
    bool IsEditActive() const;

    qvVeskPopupSlider* GetPopup() const { return m_popup; }
    bool IsPopupOpen() const;
    bool IsButtonPressed() const { return m_buttonPressed; }
    // The popup is going.
    void OnPopupDestroyed();

private:
    wxPropertyGrid* GetList() const;
    wxTextCtrl* GetEdit() const;

    qvVeskPopupSlider* m_popup = nullptr;
    bool m_buttonPressed = false;
};
