/*
 * Gathers memory figures for the machine and the process from Linux sources. GetMemoryStatus
 * resets the record, fills the physical and swap figures through ParseMemInfo or, if that fails,
 * ReadSysinfo, and then adds the address-space figures. Both physical routes end in SetPhysical,
 * so the sums and the load are worked out alike. Sums and products of byte counts stop at the
 * largest 64-bit value instead of wrapping.
 */
#include "platform/qvMemoryStatus.h"

#include <cctype>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <sys/resource.h>
#include <sys/sysinfo.h>

namespace platform
{
namespace
{

const uint64_t kMaxBytes = std::numeric_limits<uint64_t>::max();
const uint64_t kKiloByte = 1024;

// The user part of the address space when no limit is set.
#if UINTPTR_MAX > 0xFFFFFFFFu
const uint64_t kUserAddressSpace = uint64_t(1) << 47;
#else
// The cast comes before the shift because 3 << 30 does not fit a 32-bit int; the result is 3 GiB.
const uint64_t kUserAddressSpace = uint64_t(3) << 30;
#endif

uint64_t SaturatingAdd(uint64_t a, uint64_t b)
{
    // Tests against the room left above b, since a + b itself could wrap and hide the overflow.
    return a > kMaxBytes - b ? kMaxBytes : a + b;
}

uint64_t SaturatingMultiply(uint64_t a, uint64_t b)
{
    // Dividing keeps the test itself from overflowing, and b is checked first as it may be 0.
    return (b != 0 && a > kMaxBytes / b) ? kMaxBytes : a * b;
}

// "Key:   123 kB" lines of /proc/meminfo and /proc/self/status, in bytes. Lines
// without a number are left out; a number too large saturates.
std::map<std::string, uint64_t> ParseKeyValues(const std::string& text)
{
    std::map<std::string, uint64_t> values;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        const std::string::size_type colon = line.find(':');
        if (colon == std::string::npos || colon == 0)
            continue;
        std::string::size_type pos = colon + 1;
        while (pos < line.size() && std::isspace(static_cast<unsigned char>(line[pos])))
            ++pos;
        if (pos >= line.size() || !std::isdigit(static_cast<unsigned char>(line[pos])))
            continue;
        uint64_t value = 0;
        // Builds the number digit by digit: "123" goes 1, 12, 123, and a kB after it makes that
        // 125952.
        for (; pos < line.size() && std::isdigit(static_cast<unsigned char>(line[pos])); ++pos)
            value = SaturatingAdd(SaturatingMultiply(value, 10), uint64_t(line[pos] - '0'));
        while (pos < line.size() && std::isspace(static_cast<unsigned char>(line[pos])))
            ++pos;
        // pos may equal the line's length here; compare accepts that and finds no match, so the
        // value stays as it is.
        if (line.compare(pos, 2, "kB") == 0)
            value = SaturatingMultiply(value, kKiloByte);
        values[line.substr(0, colon)] = value;
    }
    return values;
}

std::string ReadWholeFile(const char* path)
{
    std::ifstream in(path);
    std::ostringstream text;
    // A file that cannot be opened leaves the text empty, which ParseKeyValues turns into an empty
    // map.
    text << in.rdbuf();
    return text.str();
}

uint32_t MemoryLoad(uint64_t total, uint64_t available)
{
    if (total == 0)
        return 0;
    // More available than total counts as nothing used, as the unsigned difference would wrap.
    const uint64_t used = available >= total ? 0 : total - available;
    // The fraction is cut off below: total 3 and available 1 give 66.
    const long double load = static_cast<long double>(used) * 100.0L / total;
    return load >= 100.0L ? 100u : static_cast<uint32_t>(load);
}

void SetPhysical(uint64_t total, uint64_t available, uint64_t swapTotal, uint64_t swapFree,
                 MemoryStatus& status)
{
    status.m_totalPhys = total;
    status.m_availPhys = available;
    status.m_totalPageFile = SaturatingAdd(total, swapTotal);
    status.m_availPageFile = SaturatingAdd(available, swapFree);
    status.m_memoryLoad = MemoryLoad(total, available);
}

bool ReadSysinfo(MemoryStatus& status)
{
    struct sysinfo info;
    if (::sysinfo(&info) != 0 || info.totalram == 0)
        return false;
    // The counts come in units of mem_unit bytes; a 0 is taken as 1 so that it does not wipe them
    // out.
    const uint64_t unit = info.mem_unit == 0 ? 1 : info.mem_unit;
    const uint64_t available = SaturatingAdd(SaturatingMultiply(info.freeram, unit),
                                             SaturatingMultiply(info.bufferram, unit));
    SetPhysical(SaturatingMultiply(info.totalram, unit), available,
                SaturatingMultiply(info.totalswap, unit), SaturatingMultiply(info.freeswap, unit),
                status);
    return true;
}

void ReadVirtual(MemoryStatus& status)
{
    uint64_t total = kUserAddressSpace;
    struct rlimit limit;
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<uint64_t>(limit.rlim_cur) < total)
        total = static_cast<uint64_t>(limit.rlim_cur);
    const std::map<std::string, uint64_t> values =
        ParseKeyValues(ReadWholeFile("/proc/self/status"));
    const auto size = values.find("VmSize");
    // Without a VmSize line the whole space counts as available.
    const uint64_t used = size == values.end() ? 0 : size->second;
    status.m_totalVirtual = total;
    status.m_availVirtual = used >= total ? 0 : total - used;
    status.m_availExtendedVirtual = 0;
}

} // namespace

bool ParseMemInfo(const std::string& text, MemoryStatus& status)
{
    const std::map<std::string, uint64_t> values = ParseKeyValues(text);
    const auto value = [&values](const char* key) -> uint64_t
    {
        const auto found = values.find(key);
        return found == values.end() ? 0 : found->second;
    };
    if (values.find("MemTotal") == values.end())
        return false;
    uint64_t available = value("MemAvailable");
    // Looks for the key rather than for a 0, because a reported 0 is a real figure and must not
    // bring in the estimate.
    if (values.find("MemAvailable") == values.end())
        available =
            SaturatingAdd(SaturatingAdd(value("MemFree"), value("Buffers")), value("Cached"));
    SetPhysical(value("MemTotal"), available, value("SwapTotal"), value("SwapFree"), status);
    return true;
}

bool GetMemoryStatus(MemoryStatus& status)
{
    status = MemoryStatus();
    const bool physical =
        ParseMemInfo(ReadWholeFile("/proc/meminfo"), status) || ReadSysinfo(status);
    // Runs whatever came before, so the virtual figures are filled even when the result is false.
    ReadVirtual(status);
    return physical;
}

} // namespace platform
