#pragma once

#include <cstdint>

namespace platform
{

// The calling thread's last error code, as functions that report by result
// also leave it for their callers. 0 on a new thread.
uint32_t GetLastError();
void SetLastError(uint32_t code);

} // namespace platform
