/*
 * Judges whether a further request fits in physical memory and turns the memory figures into text
 * for the debug log. Both GetMemoryState and LogMemoryStatus get their figures from ReadFigures,
 * which calls the source installed by SetMemoryStatusSource. That source is process-wide state
 * behind one mutex. The arithmetic is done on unsigned 64-bit byte counts, and only the text uses
 * kilobytes.
 */
#include "verifier/util/qvvMemoryStatus.h"

#include "verifier/util/qvvDebugLog.h"

#include <cinttypes>
#include <cstdio>
#include <limits>
#include <mutex>
#include <utility>

namespace Verifier
{
namespace
{

// A minimum width, handed to the * in the formats: longer figures push the text to the right and
// are not cut.
const int kFigureWidth = 7;
// Figures are logged in kilobytes.
const int kKiloByteShift = 10;
const int kMaxPercentage = 100;

std::mutex& SourceMutex()
{
    static std::mutex s_mutex;
    return s_mutex;
}

platform::MemoryStatus MachineMemoryStatus()
{
    platform::MemoryStatus status;
    platform::GetMemoryStatus(status);
    return status;
}

// The reference may be used only while SourceMutex is held, since a swap can replace the function
// at any moment.
qvvMemoryStatusSource& CurrentSource()
{
    static qvvMemoryStatusSource s_source = MachineMemoryStatus;
    return s_source;
}

// The figures of the source in force; a source that fails gives no memory.
platform::MemoryStatus ReadFigures()
{
    // The source is copied under the lock and called after its release, so a source may itself
    // install another one without a deadlock.
    qvvMemoryStatusSource source;
    {
        std::lock_guard<std::mutex> lock(SourceMutex());
        source = CurrentSource();
    }
    try
    {
        return source();
    }
    catch (...)
    {
        return platform::MemoryStatus();
    }
}

// The test subtracts before anything is added, so it cannot wrap: with a = max - 5 and b = 10, a
// exceeds max - 10 and the answer is max.
uint64_t SaturatingAdd(uint64_t a, uint64_t b)
{
    const uint64_t max = std::numeric_limits<uint64_t>::max();
    return a > max - b ? max : a + b;
}

// One formatted piece; a piece that cannot be formatted is left out rather
// than failing the whole text.
template <class... Args> void AppendFormatted(std::string& text, const char* format, Args... args)
{
    // snprintf returns the length the whole piece would have had, so a piece of 256 or more
    // characters is cut to the 255 that were stored.
    char buffer[256];
    const int length = std::snprintf(buffer, sizeof(buffer), format, args...);
    if (length > 0)
        text.append(buffer,
                    static_cast<size_t>(length) < sizeof(buffer) ? length : sizeof(buffer) - 1);
}

long long KiloBytes(uint64_t bytes)
{
    return static_cast<long long>(bytes >> kKiloByteShift);
}

// Unsigned because %llx demands it, while KiloBytes is signed for %lld.
unsigned long long KiloBytesHex(uint64_t bytes)
{
    return static_cast<unsigned long long>(bytes >> kKiloByteShift);
}

} // namespace

qvvMemoryStatusSource SetMemoryStatusSource(qvvMemoryStatusSource source)
{
    // Replacing an empty function here keeps the installed source callable, which ReadFigures
    // relies on.
    if (!source)
        source = MachineMemoryStatus;
    std::lock_guard<std::mutex> lock(SourceMutex());
    // After the swap the parameter holds the former source; a caller can pass it back later to
    // restore it.
    std::swap(source, CurrentSource());
    return source;
}

// With a total of 1000, 400 available and 80 percent, the limit is 800 and 600 are used. A request
// of 100 gives 700, sufficient; 300 gives 900, low; 500 gives 1100, critical; 1200 exceeds the
// total, not enough.
int GetMemoryState(uint64_t requestedBytes, int percentage)
{
    const platform::MemoryStatus status = ReadFigures();
    const uint64_t total = status.m_totalPhys;
    const uint64_t available = status.m_availPhys;
    // Clamped before the cast below, where a negative value would become a huge unsigned one.
    if (percentage < 0)
        percentage = 0;
    if (percentage > kMaxPercentage)
        percentage = kMaxPercentage;
    // Dividing first keeps the product from overflowing, at the cost of rounding down: a total of
    // 1050 at 100 percent gives 1000.
    const uint64_t limit = (total / 100) * static_cast<uint64_t>(percentage);
    // A source that reports more available than total uses nothing.
    const uint64_t used = available >= total ? 0 : total - available;
    // Saturates: a wrapped sum would pass as a small one.
    const uint64_t needed = SaturatingAdd(used, requestedBytes);
    if (needed < limit)
        return QVV_MEMORY_SUFFICIENT;
    if (needed < total)
        return QVV_MEMORY_LOW;
    // Looks at the request alone, whatever is in use.
    if (requestedBytes <= total)
        return QVV_MEMORY_CRITICAL;
    return QVV_MEMORY_NOT_ENOUGH;
}

std::string FormatMemoryStatus(const platform::MemoryStatus& status)
{
    const char* const unit = "K";
    std::string text = "Memorystatus:\n";
    AppendFormatted(text, "%ld percent of memory is in use.\n\n",
                    static_cast<long>(status.m_memoryLoad));
    // The width must stand directly before its figure, because the * takes the argument ahead of
    // the value.
    AppendFormatted(text, "ullTotalPhys            = %*lld total %sbytes of physical memory.\n",
                    kFigureWidth, KiloBytes(status.m_totalPhys), unit);
    AppendFormatted(text, "ullAvailPhys            = %*lld free %sbytes of physical memory.\n\n",
                    kFigureWidth, KiloBytes(status.m_availPhys), unit);
    AppendFormatted(text, "ullTotalPageFile        = %*lld total %sbytes of paging file.\n",
                    kFigureWidth, KiloBytes(status.m_totalPageFile), unit);
    AppendFormatted(text, "ullAvailPageFile        = %*lld free %sbytes of paging file.\n\n",
                    kFigureWidth, KiloBytes(status.m_availPageFile), unit);
    AppendFormatted(text, "ullTotalVirtual         = %*llx total %sbytes of virtual memory.\n",
                    kFigureWidth, KiloBytesHex(status.m_totalVirtual), unit);
    AppendFormatted(text, "ullAvailVirtual         = %*llx free %sbytes of virtual memory.\n\n",
                    kFigureWidth, KiloBytesHex(status.m_availVirtual), unit);
    AppendFormatted(text, "ullAvailExtendedVirtual = %*llx free %sbytes of extended memory.\n",
                    kFigureWidth, KiloBytesHex(status.m_availExtendedVirtual), unit);
    return text;
}

void LogMemoryStatus()
{
    // A diagnostic never takes its caller down.
    try
    {
        QVV_DEBUG_LOG(FormatMemoryStatus(ReadFigures()));
    }
    catch (...)
    {
    }
}

} // namespace Verifier
