#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform
{

// Processors online, hardware threads included; at least 1.
int32_t GetLogicalProcessorCount();

// Physical cores, detected afresh on each call: the kernel's CPU topology,
// else the processor identification instruction, else the logical count.
int32_t GetPhysicalCoreCount();

// The steps of the detection, open to tests with sources of their own.

// Distinct (physical_package_id, core_id) pairs of the cpuN/topology folders
// under cpuFolder (normally /sys/devices/system/cpu); 0 when none is readable.
int32_t CountCoresFromTopology(const std::string& cpuFolder);

struct CpuidRegisters
{
    uint32_t eax = 0;
    uint32_t ebx = 0;
    uint32_t ecx = 0;
    uint32_t edx = 0;
};
typedef std::function<CpuidRegisters(uint32_t leaf, uint32_t subLeaf)> CpuidFunction;

// Cores from the identification leaves (the topology leaf 11, else the cache
// leaf 4, else 1); 0 when the processor reports no basic leaf beyond 0.
int32_t CountCoresFromCpuid(const CpuidFunction& cpuid);

} // namespace platform
