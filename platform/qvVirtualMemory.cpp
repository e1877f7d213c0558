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

namespace
{

// The large-page size blocks are aligned to and rounded up to.
constexpr size_t kLargePage = size_t(2) << 20;

size_t RoundToLargePages(size_t bytes)
{
    if (bytes == 0 || bytes > SIZE_MAX - 2 * kLargePage)
        return 0;
    return (bytes + kLargePage - 1) / kLargePage * kLargePage;
}

} // namespace

void* AllocateLargeBlock(size_t bytes)
{
    const size_t size = RoundToLargePages(bytes);
    if (size == 0)
        return nullptr;
    // Over-mapped by one large page and trimmed, so that the block starts on
    // a large-page boundary: only aligned stretches get large pages.
    void* mapped = mmap(nullptr, size + kLargePage, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + kLargePage - 1) / kLargePage * kLargePage;
    if (aligned > start)
        munmap(mapped, aligned - start);
    const size_t tail = kLargePage - (aligned - start);
    if (tail > 0)
        munmap(reinterpret_cast<void*>(aligned + size), tail);
    void* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    // Advice only: without large pages the block works the same.
    madvise(block, size, MADV_HUGEPAGE);
#endif
    return block;
}

bool FreeLargeBlock(void* address, size_t bytes)
{
    const size_t size = RoundToLargePages(bytes);
    if (address == nullptr || size == 0)
        return false;
    return munmap(address, size) == 0;
}

} // namespace platform
