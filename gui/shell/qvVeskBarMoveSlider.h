#pragma once

#include <string>

#include "gui/shell/qvVeskBar.h"

class qvVeskSliderMove;
class wxScrollEvent;
class wxSizeEvent;

namespace opCollection
{
class qvVeskanComplexMove;
class qvVeskanComplexMoveIterator;
} // namespace opCollection

// The docking bar of the move slider: what the controller talks to about
// the playback position and the events found.
class qvVeskBarMoveSlider : public qvVeskBar
{
public:
    static constexpr int kCommandId = 1196;
    static constexpr int kTemplateId = 402;
    static constexpr int kSliderId = 2051;

    // No window yet: Create makes it.
    qvVeskBarMoveSlider();
    qvVeskBarMoveSlider(platform::kit::qvBcgFrame* frame, const std::string& caption);
    ~qvVeskBarMoveSlider() override;

    bool InitializeBar() override;
    void SetGuiController(qvVeskGuiController* controller) override;

    void AddOutOfRangeEvent(opCollection::qvVeskanComplexMoveIterator move, double factor);
    void AddCollisionEvent(opCollection::qvVeskanComplexMoveIterator move, double factor);
    void AddVerificationEvent(opCollection::qvVeskanComplexMoveIterator move, double factor);
    void ClearEvents();
    // Only when the state differs.
    void EnableSlider(bool enable);
    void SetSliderPosition(opCollection::qvVeskanComplexMoveIterator move);
    void SetSliderPosition(const opCollection::qvVeskanComplexMove& move);
    // The slider at the core's current move; nothing while it has no scale.
    void UpdatePositionFromCore();

    qvVeskSliderMove* GetSlider() const { return m_slider; }

private:
    void OnSize(wxSizeEvent& event);
    void OnScroll(wxScrollEvent& event);

    qvVeskSliderMove* m_slider = nullptr;
    bool m_vertical = false;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(qvVeskBarMoveSlider);
};
