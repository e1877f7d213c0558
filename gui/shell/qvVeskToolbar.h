#pragma once

#include "platform/kit/qvBcgToolbar.h"

#include <memory>
#include <string>
#include <vector>

class qvVeskToolbarSpeed;

// The toolbars of the main frame. A button's tool tip is the command table's
// text of its command; a command without one shows the kit's own tip. Slider
// buttons (the speed button) live on the toolbar as controls and follow its
// orientation; their scroll events reach the frame by themselves, docked or
// floating.
class qvVeskToolbar : public platform::kit::qvBcgToolbar
{
public:
    // No window yet: CreateToolbar (qvVeskCommandImages.h) makes it.
    qvVeskToolbar();
    ~qvVeskToolbar() override;

    std::string GetButtonText(unsigned command) override;
    // A slider button's tip is its own.
    wxString GetToolTipText(int toolId) override;
    // The tool tip the button of the command shows; empty when there is none.
    std::string GetButtonToolTip(int command);

    // Puts the button in place of the toolbar's button of the command (at
    // its end when there is none); the toolbar owns it. Null when the button
    // could not take the toolbar.
    qvVeskToolbarSpeed* ReplaceButton(int command, std::unique_ptr<qvVeskToolbarSpeed> button);
    // The slider button of the command; null when there is none.
    qvVeskToolbarSpeed* FindSpeedButton(int command) const;

    bool IsHorizontal() const { return m_orientation == wxHORIZONTAL; }
    // Turns the toolbar (wxHORIZONTAL or wxVERTICAL), as docking on a side
    // does, and its slider buttons with it.
    void SetLayoutOrientation(int orientation);
    // The size of a plain button, which slider buttons take across the toolbar.
    wxSize GetDefaultButtonSize() const;
    // Sizes the slider buttons for the toolbar's orientation and lays the
    // toolbar out again; runs by itself when the orientation changes.
    void UpdateSliderButtons();

private:
    void OnIdleCheck(wxIdleEvent& event);

    std::vector<std::unique_ptr<qvVeskToolbarSpeed>> m_sliderButtons;
    int m_laidOutOrientation = wxHORIZONTAL;
};

// A toolbar inside a bar or view: never saved with the workspace, nor listed
// among the frame's toolbars; its buttons always come from its resource.
// Its tips are the command table's, as the frame's toolbars'.
class qvVeskToolbarBar : public platform::kit::qvBcgToolbarBar
{
public:
    // No window yet: CreateToolbar (qvVeskCommandImages.h) makes it.
    qvVeskToolbarBar() = default;

    std::string GetButtonText(unsigned command) override;
};
