#pragma once

#include <functional>
#include <string>

namespace platform
{

typedef std::function<void(const std::string&)> DebugSink;

// Process-wide debugger output. Off by default; QV_DEBUG_OUTPUT=stderr or a
// file path turns it on. Each call is one line.
void OutputDebugString(const std::string& text);

// Replaces the sink (an empty sink turns the output off); returns the old one.
// Tests install a capturing sink.
DebugSink SetDebugSink(DebugSink sink);

} // namespace platform
