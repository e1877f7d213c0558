#pragma once

#include <cstdint>

namespace platform
{

// A monotonic counter and its ticks per second.
int64_t QueryPerformanceFrequency();
int64_t QueryPerformanceCounter();

} // namespace platform
