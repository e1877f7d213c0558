/*
 * Counts logical processors and physical cores. The core count tries its sources in turn: the
 * kernel's topology folders, then the CPUID leaves on x86 builds, then the logical count. A count
 * below 1 from one source sends GetPhysicalCoreCount on to the next. Both counting steps take
 * their source as a parameter and nothing is cached, so calls share no state.
 */
#include "platform/qvProcessorInfo.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define QV_HAS_CPUID 1
#endif

namespace platform
{
namespace
{

const char* const kSystemCpuFolder = "/sys/devices/system/cpu";

// Leaves that are walked stop here even when a processor never reports the end.
const uint32_t kMaxSubLeaves = 256;

const uint32_t kTopologyLeaf = 11;
const uint32_t kCacheLeaf = 4;
const uint32_t kLevelSmt = 1;
const uint32_t kLevelCore = 2;

bool ReadNumber(const std::filesystem::path& file, long long& value)
{
    std::ifstream in(file);
    return static_cast<bool>(in >> value);
}

// "cpu" followed by digits only: cpufreq, cpuidle and the like are no processors.
bool IsCpuFolderName(const std::string& name)
{
    // The length test keeps out a bare "cpu", which the digit loop below would let through.
    if (name.size() <= 3 || name.compare(0, 3, "cpu") != 0)
        return false;
    for (size_t i = 3; i < name.size(); ++i)
    {
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return false;
    }
    return true;
}

#ifdef QV_HAS_CPUID
CpuidRegisters MachineCpuid(uint32_t leaf, uint32_t subLeaf)
{
    CpuidRegisters registers;
    __cpuid_count(leaf, subLeaf, registers.eax, registers.ebx, registers.ecx, registers.edx);
    return registers;
}
#endif

} // namespace

int32_t GetLogicalProcessorCount()
{
    // sysconf gives -1 on failure, which becomes 1 here.
    const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    return count < 1 ? 1 : static_cast<int32_t>(count);
}

int32_t CountCoresFromTopology(const std::string& cpuFolder)
{
    // Hardware threads of one core report the same pair and the set keeps it once: four folders
    // with (0,0), (0,1), (0,0), (0,1) give 2. Core ids can repeat between packages, so the package
    // belongs to the pair.
    std::set<std::pair<long long, long long>> cores;
    std::error_code error;
    for (std::filesystem::directory_iterator it(cpuFolder, error), end; !error && it != end;
         it.increment(error))
    {
        if (!IsCpuFolderName(it->path().filename().string()))
            continue;
        const std::filesystem::path topology = it->path() / "topology";
        long long package = 0;
        long long core = 0;
        // An offline processor has no topology.
        if (ReadNumber(topology / "physical_package_id", package) &&
            ReadNumber(topology / "core_id", core))
            cores.emplace(package, core);
    }
    return static_cast<int32_t>(cores.size());
}

int32_t CountCoresFromCpuid(const CpuidFunction& cpuid)
{
    const uint32_t highestLeaf = cpuid(0, 0).eax;
    if (highestLeaf == 0)
        return 0;

    if (highestLeaf >= kTopologyLeaf && cpuid(kTopologyLeaf, 0).ebx != 0)
    {
        // Each level counts the logical processors at and below it, so the cores are a quotient: 2
        // at the SMT level and 16 at the core level give 8.
        uint32_t threadsPerCore = 1;
        uint32_t threadsPerPackage = 0;
        for (uint32_t subLeaf = 0; subLeaf < kMaxSubLeaves; ++subLeaf)
        {
            const CpuidRegisters level = cpuid(kTopologyLeaf, subLeaf);
            if (level.ebx == 0)
                break;
            const uint32_t count = level.ebx & 0x1FFFF;
            const uint32_t type = (level.ecx >> 8) & 0xFF;
            if (type == kLevelSmt)
                threadsPerCore = count;
            else if (type == kLevelCore)
                threadsPerPackage = count;
        }
        // A leaf without a core level, or with nonsense counts, leaves it to the cache leaf.
        if (threadsPerCore > 0 && threadsPerPackage >= threadsPerCore)
            return static_cast<int32_t>(threadsPerPackage / threadsPerCore);
    }

    // A cache type of 0 means that the leaf describes no cache. The top six bits of EAX hold the
    // core count less one, so 7 there gives 8.
    if (highestLeaf >= kCacheLeaf && (cpuid(kCacheLeaf, 0).eax & 0x1F) != 0)
        return static_cast<int32_t>((cpuid(kCacheLeaf, 0).eax >> 26) + 1);
    return 1;
}

int32_t GetPhysicalCoreCount()
{
    int32_t count = CountCoresFromTopology(kSystemCpuFolder);
#ifdef QV_HAS_CPUID
    if (count < 1 && __get_cpuid_max(0, nullptr) != 0)
        count = CountCoresFromCpuid(MachineCpuid);
#endif
    return count < 1 ? GetLogicalProcessorCount() : count;
}

} // namespace platform
