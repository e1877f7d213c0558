#pragma once

#include <cstdint>
#include <string>

namespace platform
{

// The machine's memory figures in bytes, field for field those of the
// status record the verifier logs. The "paging file" is physical memory plus
// swap (what can be committed); the virtual figures are this process's
// address space.
struct MemoryStatus
{
    // Percent of physical memory in use, 0 to 100.
    uint32_t m_memoryLoad = 0;
    uint64_t m_totalPhys = 0;
    uint64_t m_availPhys = 0;
    uint64_t m_totalPageFile = 0;
    uint64_t m_availPageFile = 0;
    uint64_t m_totalVirtual = 0;
    uint64_t m_availVirtual = 0;
    // Always 0 here, as on every system the record comes from.
    uint64_t m_availExtendedVirtual = 0;
};

// Fills the physical and paging-file figures (and the load) from the text of
// /proc/meminfo: MemTotal, MemAvailable (MemFree + Buffers + Cached on kernels
// without it), SwapTotal, SwapFree. Values in kB are turned into bytes,
// saturating. False, with those figures untouched, when MemTotal is missing.
bool ParseMemInfo(const std::string& text, MemoryStatus& status);

// The figures now: /proc/meminfo, else sysinfo; the address-space limit
// (RLIMIT_AS, else the user address space) and the process's VmSize for the
// virtual figures. False when no physical figures could be read (they stay 0).
bool GetMemoryStatus(MemoryStatus& status);

} // namespace platform
