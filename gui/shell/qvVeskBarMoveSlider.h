#pragma once

#include <vector>

#include "gui/core/qvVeskGuiControl.h"
#include "gui/shell/qvVeskSliderMove.h"

#include <wx/panel.h>

namespace opCollection
{
class qvVeskanComplexMove;
class qvVeskanComplexMoveIterator;
} // namespace opCollection

// The bar of the move slider: where the simulation stands in the whole tool
// path and where it found events.
class qvVeskBarMoveSlider : public wxPanel, public qvVeskGuiControl
{
public:
    // Mark kinds.
    static const int kOutOfRange = 0;
    static const int kCollision = 1;
    static const int kVerificationFailure = 2;

    explicit qvVeskBarMoveSlider(wxWindow* parent);
    ~qvVeskBarMoveSlider() override;

    void SetGuiController(qvVeskGuiController* controller) override;

    void AddEventMark(int kind, opCollection::qvVeskanComplexMoveIterator move, double completion);
    void ClearEventMarks();
    void SetProgressPosition(const opCollection::qvVeskanComplexMove& move);
    void EnableSlider(bool enable);
    // Places the slider at the controller's current move; nothing while the
    // slider has no ranges.
    void ShowCurrentMove();
    qvVeskSliderMove* GetSlider() const { return m_slider; }

    const std::vector<double>& GetEventMarks(int kind) const { return m_slider->GetMarks(kind); }
    double GetProgressPosition() const { return m_slider->GetPosition(); }
    bool IsSliderEnabled() const { return m_slider->IsEnabled(); }

private:
    qvVeskSliderMove* m_slider = nullptr;
};
