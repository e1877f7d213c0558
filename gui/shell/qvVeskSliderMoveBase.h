#pragma once

#include <cstdint>

#include "gui/core/qvVeskGuiControl.h"
#include "platform/kit/qvBcgSlider.h"

namespace opCollection
{
class qvVeskanComplexMove;
} // namespace opCollection

namespace platform
{
namespace kit
{
class qvKitMessageEvent;
} // namespace kit
} // namespace platform

// The playback sliders' base: 64-bit positions on a 32-bit trackbar, and
// scrolling that pauses the simulation and steps the core. Verification is
// off while the thumb is dragged.
class qvVeskanFacade;

class qvVeskSliderMoveBase : public platform::kit::qvBcgSlider, public qvVeskGuiControl
{
public:
    // Posted to itself: a new position to step to (wParam: forced forward,
    // lParam: forced back), and the end of a drag.
    static constexpr unsigned kMsgPositionChanged = 0x709;
    static constexpr unsigned kMsgEndDrag = 0x70A;

    qvVeskSliderMoveBase();
    ~qvVeskSliderMoveBase() override;

    bool Create(wxWindow* parent, int id, const wxPoint& position, const wxSize& size,
                long trackbarStyle = 0);

    void SetRange64(int64_t minimum, int64_t maximum, bool redraw);
    void SetRange32(int minimum, int maximum, bool redraw);
    void SetPosition64(uint64_t value);
    uint64_t GetPosition64() const;
    void SetPageSize64(uint64_t size);
    bool IsRangeScaled() const { return m_scaled; }
    double GetRangeFactor() const { return m_factor; }

    virtual void SetMaximum(int maximum);
    // Not supported by the base.
    virtual void SetSliderPosition(const opCollection::qvVeskanComplexMove& move);
    virtual void SetSliderPosition(const opCollection::qvVeskanComplexMove& move,
                                   double completion);
    virtual void SetSliderPosition(int value);
    virtual void SliderHook() = 0;
    virtual int64_t PositionToMoveNumber(uint64_t position) const;
    virtual uint64_t ValueToPosition(uint64_t value) const;

    // A trackbar code from the slider (codes of qvBcgSlider) at a position.
    void OnSliderScroll(int code, int position);

    bool IsDragging() const { return m_dragging; }

protected:
    void OnPositionChanged(bool fromTrack, bool forceForward, bool forceBack);
    // Verification back on and the core placed again at its move.
    void EndDrag();
    // The thumb goes there unless the user holds it; the position is kept.
    void ShowPosition(uint64_t position);

private:
    void OnKitMessage(platform::kit::qvKitMessageEvent& event);
    void Post(unsigned message, bool first, bool second);
    void PauseHoldingThumb();
    // Puts the core at the end of its last move unless it stands there.
    static void GoToLastMove(qvVeskanFacade& core);

    bool m_scaled = false;
    double m_factor = 0.0;
    uint64_t m_position = 0;
    bool m_dragging = false;
    // While the slider itself pauses the simulation.
    bool m_holdingThumb = false;
    bool m_verificationWasOn = false;
};
