#pragma once

#include "gui/core/qvVeskGuiApi.h"
#include "outside/veskan/core/qvVeskanPluginNotificationHandler.h"

class qvVeskGuiController;

// The GUI's receiver of the core's events; the controller makes one per GUI.
class QVGUI_API qvVeskGuiNotificationHandler : public qvVeskanPluginNotificationHandler
{
public:
    explicit qvVeskGuiNotificationHandler(qvVeskGuiController* controller)
        : m_controller(controller)
    {
    }

    qvVeskGuiController* GetController() const { return m_controller; }

    // Gives the controller's settings record to the core.
    virtual void OnApplyFacadeSettings();

private:
    qvVeskGuiController* m_controller;
};
