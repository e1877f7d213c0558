#pragma once

namespace platform
{

// Whether the process's standard error is a terminal, where progress may be
// drawn in place.
bool IsStandardErrorTerminal();

} // namespace platform
