/*
 * Reports through isatty whether standard error leads to a terminal; a file or pipe gives false.
 */
#include "platform/qvTerminal.h"

#include <unistd.h>

namespace platform
{

bool IsStandardErrorTerminal()
{
    return ::isatty(STDERR_FILENO) != 0;
}

} // namespace platform
