#pragma once

#include <string>
#include <vector>

#include "gui/core/qvVeskGuiControl.h"

#include <wx/scrolwin.h>

class qvVeskGuiState;
namespace platform
{
namespace kit
{
class qvBcgSlider;
} // namespace kit
} // namespace platform
class wxStaticText;

// The axis bar: one slider row per visible machine axis, linear axes first
// group, rotary axes the second.
class qvVeskBarAxisSliders : public wxScrolledWindow, public qvVeskGuiControl
{
public:
    // Slider steps between an axis' limits.
    static const int kSliderSteps = 1000;

    struct Row
    {
        std::string name;
        int type = 0;
        double minimum = 0.0;
        double maximum = 0.0;
        platform::kit::qvBcgSlider* slider = nullptr;
        wxStaticText* value = nullptr;
    };

    explicit qvVeskBarAxisSliders(wxWindow* parent);
    ~qvVeskBarAxisSliders() override;

    bool Enable(bool enable = true) override;
    // With rebuild, one row per visible axis of the state, the panel shown
    // only when there is one; else the sliders move to the axes' values.
    void RefreshSliders(qvVeskGuiState& state, bool rebuild, bool force);

    const std::vector<Row>& GetRows() const { return m_rows; }
    std::string GetValueText(size_t row) const;
    int GetSliderPosition(size_t row) const;
    bool IsPanelShown() const;

private:
    void Rebuild(const qvVeskGuiState& state);
    void SetRowValue(Row& row, double value);
    int Precision() const;

    wxPanel* m_panel = nullptr;
    std::vector<Row> m_rows;
};
