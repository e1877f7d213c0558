#pragma once

#include <string>

#include "gui/core/qvIVeskGuiWindows.h"
#include "gui/shell/qvVeskBar.h"

class qvVeskSliderMove;
class wxScrollEvent;
class wxSizeEvent;

// The docking bar of the move slider: what the controller talks to about
// the playback position and the events found.
class qvVeskBarMoveSlider : public qvVeskBar, public qvIVeskMoveSliderBar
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

    void AddOutOfRangeEvent(opCollection::qvVeskanComplexMoveIterator move, double factor) override;
    void AddCollisionEvent(opCollection::qvVeskanComplexMoveIterator move, double factor) override;
    void AddVerificationEvent(opCollection::qvVeskanComplexMoveIterator move,
                              double factor) override;
    void ClearEvents() override;
    // Only when the state differs.
    void EnableSlider(bool enable) override;
    void SetSliderPosition(opCollection::qvVeskanComplexMoveIterator move);
    void SetSliderPosition(const opCollection::qvVeskanComplexMove& move) override;
    // The slider at the core's current move; nothing while it has no scale.
    void UpdatePositionFromCore() override;
    void RebuildSlider() override;
    void RebuildEvents() override;

    qvVeskSliderMove* GetSlider() const { return m_slider; }

private:
    void OnSize(wxSizeEvent& event);
    void OnScroll(wxScrollEvent& event);

    qvVeskSliderMove* m_slider = nullptr;
    bool m_vertical = false;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(qvVeskBarMoveSlider);
};
