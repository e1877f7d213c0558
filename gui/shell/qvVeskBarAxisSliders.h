#pragma once

#include "gui/core/qvIVeskGuiWindows.h"
#include "gui/core/qvVeskGuiControl.h"
#include "platform/kit/qvBcgBar.h"
#include "platform/kit/qvBcgScrollContainer.h"

class qvVeskDialogAxisSliders;
class qvVeskGuiState;

// The axis bar: scrolls the dialog of axis sliders when it is wider or
// taller than the bar.
class qvVeskBarAxisSliders : public platform::kit::qvBcgBar,
                             public qvVeskGuiControl,
                             public qvIVeskAxisSlidersBar
{
public:
    explicit qvVeskBarAxisSliders(wxWindow* parent);
    ~qvVeskBarAxisSliders() override;

    bool InitializeBar() override;
    void SetGuiController(qvVeskGuiController* controller) override;

    // Rebuild makes the rows anew; force sets every row's limits and value
    // again (after a change of precision).
    void UpdateAxes(const qvVeskGuiState& state, bool rebuild, bool force) override;
    void EnableSliders(bool enable) override;

    qvVeskDialogAxisSliders* GetDialog() const { return m_dialog; }
    platform::kit::qvBcgScrollContainer& GetScrollContainer() { return m_scroll; }

private:
    void OnSize(wxSizeEvent& event);

    qvVeskDialogAxisSliders* m_dialog = nullptr;
    platform::kit::qvBcgScrollContainer m_scroll;
};
