#include "platform/qvVirtualMemory.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace platform
{

namespace
{

// 0 when the rounded size would not fit.
size_t RoundToPages(size_t bytes)
{
    const size_t page = GetPageSize();
    if (bytes > SIZE_MAX - (page - 1))
        return 0;
    return (bytes + page - 1) / page * page;
}

} // namespace

size_t GetPageSize()
{
    static const size_t s_pageSize = []
    {
        const long size = sysconf(_SC_PAGESIZE);
        return size > 0 ? static_cast<size_t>(size) : size_t(4096);
    }();
    return s_pageSize;
}

void* ReserveMemory(size_t bytes)
{
    const size_t size = RoundToPages(bytes);
    if (size == 0)
        return nullptr;
    void* address =
        mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return address == MAP_FAILED ? nullptr : address;
}

bool CommitMemory(void* address, size_t bytes)
{
    const size_t size = RoundToPages(bytes);
    if (address == nullptr || size == 0)
        return false;
    return mprotect(address, size, PROT_READ | PROT_WRITE) == 0;
}

void* ReserveAndCommitMemory(size_t bytes)
{
    const size_t size = RoundToPages(bytes);
    if (size == 0)
        return nullptr;
    // Charged against the commit limit at once, as a committed region should be.
    void* address = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return address == MAP_FAILED ? nullptr : address;
}

bool ReleaseMemory(void* address, size_t bytes)
{
    const size_t size = RoundToPages(bytes);
    if (address == nullptr || size == 0)
        return false;
    return munmap(address, size) == 0;
}

} // namespace platform
