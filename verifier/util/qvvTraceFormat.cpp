#include "verifier/util/qvvTraceFormat.h"

#include <cstdarg>
#include <cstdio>

namespace Verifier
{

namespace
{

const int kTraceBufferSize = 8096;

// Per thread: a report made while another thread formats is no re-entry.
thread_local bool t_formatting = false;

} // namespace

void TraceFormat(const char* format, ...)
{
    if (format == nullptr || t_formatting)
    {
        return;
    }
    t_formatting = true;
    char buffer[kTraceBufferSize];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    t_formatting = false;
}

} // namespace Verifier
