#pragma once

#include "gui/shell/qvVeskBar.h"
#include "platform/kit/qvBcgScrollContainer.h"

class qvVeskBarSimulation;
class wxSizeEvent;

// The docking bar of the stop conditions: it scrolls the simulation dialog
// when the bar is smaller than the dialog.
class qvVeskBarSimulationContainer : public qvVeskBar
{
public:
    // How the frame creates it.
    static constexpr int kCommandId = 1225;
    static constexpr int kTemplateId = 660;

    qvVeskBarSimulationContainer();
    ~qvVeskBarSimulationContainer() override;

    // The dialog reaches the controller through the bar.
    void SetGuiController(qvVeskGuiController* controller) override;

    // Creates the dialog inside the scroll container.
    bool InitializeBar() override;

    // Null until the bar is created.
    qvVeskBarSimulation* GetSimulation() const { return m_simulation; }
    const platform::kit::qvBcgScrollContainer& GetScrollContainer() const { return m_scroll; }

private:
    void OnSize(wxSizeEvent& event);

    qvVeskBarSimulation* m_simulation = nullptr;
    platform::kit::qvBcgScrollContainer m_scroll;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(qvVeskBarSimulationContainer);
};
