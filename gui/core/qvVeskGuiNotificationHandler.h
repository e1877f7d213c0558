#pragma once

#include <string>
#include <vector>

#include "gui/core/qvVeskGuiApi.h"
#include "outside/veskan/core/qvVeskanPluginNotificationHandler.h"

class qvVeskGuiController;

// The GUI's receiver of the core's events; the controller makes one per GUI.
// Each slot hands its event to one reaction of the controller, and nothing a
// reaction throws goes back into the core.
class QVGUI_API qvVeskGuiNotificationHandler : public qvVeskanPluginNotificationHandler
{
public:
    explicit qvVeskGuiNotificationHandler(qvVeskGuiController* controller)
        : m_controller(controller)
    {
    }

    qvVeskGuiController* GetController() const { return m_controller; }

    void OnCollisionEvent(const qvVeskanCollisionInformation& info) override;
    void OnOutOfRangeEvent(const std::string& axis, const oorType& kind) override;
    void OnSimulationError(misc::qvException e) override;
    void OnChangedSimulationState(qvVeskanSimulationStatus& status) override;
    void OnLastSimulationStepCompleted() override;
    void OnChangedToolPathPosition() override;
    void OnChangedOperation() override;
    void OnChangedHeads() override;
    void OnToolPathInvalidated() override;
    void OnNewToolPathLoaded() override;
    void OnChangedMachineDefinitionAxes() override;
    void OnMachineDefinitionInvalidated() override;
    void OnNewMachineDefinitionLoaded() override;
    // Adds the window layout and the settings, each in a new temporary file;
    // its errors go to the core's presentation writer.
    void OnCreatePresentation(std::vector<qvVeskanDependence>& files) override;
    void OnVerificationFailed(opCollection::qvVeskanOperationIterator op,
                              opCollection::qvVeskanComplexMoveIterator move,
                              const std::string& first, const std::string& second,
                              const double& completion, unsigned int kinds) override;
    void OnGougeReport(qvVeskanGougeReport& report) override;
    void OnGougeReportInvalidate() override;
    void OnToolColorSchemeChanged() override;
    void OnOperationColorSchemeChanged() override;
    void OnChangedToolpathGraphic() override;
    void OnBeginRestart() override;
    void OnRestart() override;
    void OnVisibilityChanged() override;
    void OnChangedVerifierSettings() override;
    void OnSimulationMetricsChanged() override;

    // Gives the controller's settings record to the core.
    virtual void OnApplyFacadeSettings();

    // The three reactions of a changed simulation state.
    void OnSimulationStarted();
    void OnSimulationPaused();
    void OnSimulationStopped();

private:
    qvVeskGuiController* m_controller;
};
