#include "gui/core/qvVeskDialogProcessRunner.h"

#include "gui/core/qvVeskGuiFacade.h"

int qvVeskDialogProcessRunner::Run(qvIProgressProcess* process, qvIProgressHandler* handler)
{
    // The core's processes run as the GUI's own: through the one facade,
    // under its dialog when the core brings no handler.
    qvVeskGuiFacade* facade = qvVeskGuiFacade::GetSingleFacade();
    return facade == nullptr ? 0 : facade->Execute(process, handler);
}
