#include "verifier/util/qvvLargeBlockAllocator.h"

#include "foundation/misc/qvOpenMPParams.h"

#include <cstdint>

namespace Verifier
{

void* AllocateTouchedLargeBlock(size_t bytes)
{
    void* block = platform::AllocateLargeBlock(bytes);
    if (block == nullptr)
        return nullptr;
    // One write per small page: with or without large pages every page is
    // then present, and cleared by the thread that touched it.
    constexpr size_t kPage = 4096;
    char* const first = static_cast<char*>(block);
    const int64_t pages = static_cast<int64_t>((bytes + kPage - 1) / kPage);
    const int threads = static_cast<int>(qvOpenMPParams::GetThreadCount());
#pragma omp parallel for num_threads(threads) schedule(static) if (threads > 1)
    for (int64_t page = 0; page < pages; ++page)
        first[static_cast<size_t>(page) * kPage] = 0;
    return block;
}

} // namespace Verifier
