#pragma once

#include "gui/core/qvVeskGuiApi.h"
#include "outside/veskan/model/qvIProgressHandler.h"

// Runs the core's processes for the GUI, under the handler it is given.
class QVGUI_API qvVeskDialogProcessRunner : public qvIProgressProcessRunner
{
public:
    int Run(qvIProgressProcess* process, qvIProgressHandler* handler) override;
};
