#pragma once

#include <wx/gdicmn.h>

#include <string>

class qvVeskSliderSpeed;
class qvVeskToolbar;

// The simulation-speed slider as a button of a toolbar: while the button has
// a toolbar window its slider is a child of it, 137 pixels along the toolbar.
class qvVeskToolbarSpeed
{
public:
    // The command of the button.
    static const int kCommand = 35965;
    // Child, visible, tab stop, automatic ticks, ticks on top.
    static const long kSliderStyle = 0x50010005;
    static const int kLength = 137;
    static const int kMinimumLevel = 1;
    static const int kMaximumLevel = 23;

    qvVeskToolbarSpeed();
    virtual ~qvVeskToolbarSpeed();
    qvVeskToolbarSpeed(const qvVeskToolbarSpeed&) = delete;
    qvVeskToolbarSpeed& operator=(const qvVeskToolbarSpeed&) = delete;

    int GetCommand() const { return kCommand; }
    const std::string& GetText() const { return m_text; }

    // The button takes a toolbar window (null: it has none). A slider of
    // another window goes; with a window a new slider is made and placed.
    void OnChangeParentWnd(qvVeskToolbar* toolbar);
    // The button's size on its toolbar; follows the toolbar's orientation,
    // turning the slider with the same range and position.
    wxSize OnCalculateSize(bool horizontal);
    // Moves the slider to the button's rectangle.
    void OnMove(const wxRect& rect);
    void OnShow(bool show);

    // Makes the slider in the toolbar: levels 1 to 23, page 1, ticks at
    // every level, at the process-wide level. Null when it cannot be made.
    virtual qvVeskSliderSpeed* CreateSlider(qvVeskToolbar* parent, const wxRect& rect);

    // Shows the level when the slider exists; every new slider shows it.
    void SetSpeedLevel(int level);
    static int GetProcessSpeedLevel();

    // The tool tip: text 12 of "ToolTips" while the slider exists (unless
    // empty), else the command's text. Empty without a slider window.
    std::string GetToolTipText() const;

    qvVeskSliderSpeed* GetSlider() const { return m_slider; }
    bool IsHorizontal() const { return m_horizontal; }

private:
    // Makes the slider take the other orientation, keeping range and position.
    void TurnSlider(bool horizontal);

    qvVeskToolbar* m_toolbar = nullptr;
    qvVeskSliderSpeed* m_slider = nullptr;
    bool m_horizontal = true;
    std::string m_text;
};
