#include "gui/core/qvVeskDialogProcessRunner.h"

int qvVeskDialogProcessRunner::Run(qvIProgressProcess* process, qvIProgressHandler* handler)
{
    return process == nullptr ? 0 : process->Run(handler);
}
