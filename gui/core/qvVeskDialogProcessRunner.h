#pragma once

#include "gui/core/qvVeskGuiApi.h"
#include "outside/veskan/model/qvIProgressHandler.h"

// Runs the core's processes through the GUI facade's Execute; without a
// facade nothing runs and 0 is returned.
class QVGUI_API qvVeskDialogProcessRunner : public qvIProgressProcessRunner
{
public:
    int Run(qvIProgressProcess* process, qvIProgressHandler* handler) override;
};
