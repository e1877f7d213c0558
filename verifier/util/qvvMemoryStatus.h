#pragma once

#include "platform/qvMemoryStatus.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Verifier
{

// Answers of GetMemoryState.
enum qvvMemoryState : int
{
    QVV_MEMORY_SUFFICIENT = 0,
    QVV_MEMORY_LOW = 1,
    QVV_MEMORY_CRITICAL = 2,
    QVV_MEMORY_NOT_ENOUGH = 3
};

// Where the memory figures come from: the machine's by default. Tests put in
// figures of their own to drive the states.
typedef std::function<platform::MemoryStatus()> qvvMemoryStatusSource;

// Installs a source (an empty one restores the machine's); returns the one
// that was in force.
qvvMemoryStatusSource SetMemoryStatusSource(qvvMemoryStatusSource source);

// Whether requestedBytes more fit: below percentage percent of the physical
// memory in use afterwards 0, below all of it 1, a request no larger than
// the memory 2, else 3. The percentage is taken within 0 to 100. Never fails.
int GetMemoryState(uint64_t requestedBytes, int percentage);

// The memory-status text: the figures in KB at width 7, the virtual ones in hex.
std::string FormatMemoryStatus(const platform::MemoryStatus& status);

// Writes the text of the current figures as one debug line when
// "ShowDebugMessages" is on. Never throws.
void LogMemoryStatus();

} // namespace Verifier
