#pragma once

#include "gui/analysis/qvVeskModalDialog.h"
#include "gui/core/qvVeskGuiControl.h"

class qvVeskSliderSpeed;
class wxScrollEvent;

// The simulation speed: the slider sets the controller's speed as it moves.
class qvVeskDialogSpeed : public qvVeskModalDialog, public qvVeskGuiControl
{
public:
    static constexpr int kIdSlider = 2051;
    static constexpr int kIdFirstLabel = 2069;
    static constexpr int kLabelCount = 5;
    static constexpr int kFirstLabelText = 115;
    // The controller's speed is the level less this.
    static constexpr int kLevelOffset = 12;

    explicit qvVeskDialogSpeed(wxWindow* parent);
    ~qvVeskDialogSpeed() override;

    qvVeskSliderSpeed* GetSlider() const { return m_slider; }

protected:
    void OnInitDialog() override;

private:
    void OnSliderScroll(wxScrollEvent& event);

    qvVeskSliderSpeed* m_slider = nullptr;
};
