#include "gui/core/qvVeskGuiNotificationHandler.h"

#include "gui/core/qvVeskExceptionHandler.h"
#include "gui/core/qvVeskGuiController.h"

void qvVeskGuiNotificationHandler::OnApplyFacadeSettings()
{
    RunReported([this] { m_controller->ApplyFacadeSettings(m_controller->GetParams()); });
}
