#pragma once

#include <cstddef>

namespace platform
{

// The granularity of reservations and commits; sizes are rounded up to it.
size_t GetPageSize();

// Address space without storage; nullptr when the system refuses (or for 0 bytes).
void* ReserveMemory(size_t bytes);
// Makes a page-aligned part of a reservation readable and writable; false on failure.
bool CommitMemory(void* address, size_t bytes);
// Reserves and commits in one step; nullptr on failure.
void* ReserveAndCommitMemory(size_t bytes);
// Returns a whole reservation (its start and reserved size); false on failure.
bool ReleaseMemory(void* address, size_t bytes);

// Readable and writable storage for one large array, backed by large pages
// where the system gives them: a first touch of a fresh small page costs a
// fault each, which dominates filling a grid of millions of nails. nullptr
// on failure (or for 0 bytes). Freed with FreeLargeBlock and the same size,
// which is false when the system refuses (or for no block).
void* AllocateLargeBlock(size_t bytes);
bool FreeLargeBlock(void* address, size_t bytes);

} // namespace platform
