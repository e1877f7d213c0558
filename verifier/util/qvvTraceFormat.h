#pragma once

namespace Verifier
{

// Formats a printf-style failure report of the topology kit into a local
// buffer and discards it: the reports have no visible effect. A null format,
// or a call made while this thread is already formatting, returns at once.
void TraceFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace Verifier
