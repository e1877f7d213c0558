#pragma once

#include <wx/dialog.h>

class qvVeskSliderInPlace;
class qvVeskSliderProp;
class wxPropertyGrid;
class wxScrollEvent;

// The small slider that a percentage property opens under its row.
class qvVeskPopupSlider : public wxDialog
{
public:
    static constexpr int kTemplateId = 610;
    static constexpr int kIdSlider = 2051;
    static constexpr int kIdLabelLow = 2243;
    static constexpr int kIdLabelHigh = 2244;
    static constexpr int kIdLabelMiddle = 2245;

    qvVeskPopupSlider(qvVeskSliderProp* property, wxPropertyGrid* list);
    ~qvVeskPopupSlider() override;

    // Creates the popup at the row's bottom-right corner (screen
    // coordinates), above the row when it would leave the work area below.
    bool CreateUnderRow(const wxPoint& rowBottomRight, int rowHeight);

    // The popup's top-left corner for a row and a work area.
    static wxPoint Place(const wxPoint& rowBottomRight, int rowHeight, const wxSize& popup,
                         const wxRect& workArea);

    qvVeskSliderInPlace* GetSlider() const { return m_slider; }
    qvVeskSliderProp* GetProperty() const { return m_property; }
    // The property goes first: the popup then closes without it.
    void DetachProperty() { m_property = nullptr; }

private:
    void OnInitDialog();
    void OnSliderScroll(wxScrollEvent& event);

    qvVeskSliderInPlace* m_slider = nullptr;
    wxPropertyGrid* m_list;
    qvVeskSliderProp* m_property;
};
