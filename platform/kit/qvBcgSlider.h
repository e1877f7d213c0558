#pragma once

#include <wx/control.h>

class wxDC;

namespace platform
{
namespace kit
{

// The GUI's trackbar, drawn by itself so that its channel, thumb and ticks
// lie on known pixels. It tells its parent what the user did as scroll
// events, one per trackbar code (GetTrackbarCode gives the code back).
class qvBcgSlider : public wxControl
{
public:
    // Styles.
    static constexpr long TBS_VERT = 0x0002;
    static constexpr long TBS_TOP = 0x0004;
    static constexpr long TBS_BOTH = 0x0008;
    static constexpr long TBS_NOTICKS = 0x0010;
    // Trackbar codes.
    static constexpr int TB_LINEUP = 0;
    static constexpr int TB_LINEDOWN = 1;
    static constexpr int TB_PAGEUP = 2;
    static constexpr int TB_PAGEDOWN = 3;
    static constexpr int TB_THUMBPOSITION = 4;
    static constexpr int TB_THUMBTRACK = 5;
    static constexpr int TB_TOP = 6;
    static constexpr int TB_BOTTOM = 7;
    static constexpr int TB_ENDTRACK = 8;

    // Geometry, in pixels: the thumb's extent along the channel, the room
    // kept for ticks on each side of the thumb, the channel's thickness and
    // its margin at both ends.
    static constexpr int kThumbLength = 11;
    static constexpr int kTickRoom = 5;
    static constexpr int kChannelThickness = 4;
    static constexpr int kChannelMargin = 4;
    // An arrow key moves the thumb by this many values.
    static constexpr int kLineSize = 1;

    // No window yet: Create makes it.
    qvBcgSlider();
    qvBcgSlider(wxWindow* parent, int id, const wxPoint& position, const wxSize& size,
                long trackbarStyle = 0);
    ~qvBcgSlider() override;

    bool Create(wxWindow* parent, int id, const wxPoint& position, const wxSize& size,
                long trackbarStyle = 0);

    long GetTrackbarStyle() const { return m_trackbarStyle; }
    void SetTrackbarStyle(long style);
    bool IsVertical() const { return (m_trackbarStyle & TBS_VERT) != 0; }

    void SetRange(int minimum, int maximum, bool redraw = false);
    int GetRangeMin() const { return m_minimum; }
    int GetRangeMax() const { return m_maximum; }
    // Kept within the range.
    void SetPos(int position);
    int GetPos() const { return m_position; }
    // Returns the old size.
    int SetPageSize(int size);
    int GetPageSize() const { return m_pageSize; }
    // A tick every so many values from the minimum.
    void SetTicFreq(int frequency);
    int GetTicFreq() const { return m_tickFrequency; }

    // The thumb's extent across the channel, the channel centred on it; 0
    // fills the control but the tick room on both sides.
    void SetThumbThickness(int thickness);

    // In client coordinates, as drawn.
    wxRect GetChannelRect() const;
    wxRect GetThumbRect() const;

    bool HasFocusFlag() const { return m_hasFocus; }

    // The whole control: background, channel, thumb, focus and ticks.
    void Paint(wxDC& dc);
    // The ticks only; true when drawn.
    virtual bool DrawTicks(wxDC& dc);

    // The trackbar code of one of the slider's events; -1 for other events.
    static int GetTrackbarCode(wxEventType type);
    static wxEventType GetEventType(int code);

protected:
    // Tells the parent, as a scroll event carrying the position.
    void SendTrackbarCode(int code);
    wxSize DoGetBestClientSize() const override;

private:
    void Init();
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    // The position under a point along the channel, the thumb's grip kept.
    int PositionAt(const wxPoint& point) const;
    // Moves to the position and sends the code.
    void Step(int code, int position);
    static bool IsTrackKey(int keyCode);

    long m_trackbarStyle = 0;
    int m_minimum = 0;
    int m_maximum = 100;
    int m_position = 0;
    int m_pageSize = 20;
    int m_tickFrequency = 1;
    int m_thumbThickness = 0;
    bool m_hasFocus = false;
    bool m_hot = false;
    bool m_dragging = false;
    bool m_paging = false;
    // Where in the thumb the drag took hold, along the channel.
    int m_grip = 0;
};

} // namespace kit
} // namespace platform
