#pragma once

#include <cstddef>
#include <memory>
#include <mutex>

namespace misc
{

// A heap of its own with its own lock: threads that each use their own heap
// never contend, and destroying the heap frees all its blocks at once.
class qvPrivateHeap
{
public:
    explicit qvPrivateHeap(size_t initialSize);
    ~qvPrivateHeap();
    qvPrivateHeap(const qvPrivateHeap&) = delete;
    qvPrivateHeap& operator=(const qvPrivateHeap&) = delete;

    // Blocks are aligned for any fundamental type; their contents are undefined.
    void* Alloc(size_t bytes);
    // A null block does nothing; a block of another heap, or one freed twice, throws.
    void Free(void* block);
    // Frees every block at once; the heap stays usable.
    void Destroy();

private:
    class Blocks;

    std::unique_ptr<Blocks> m_heap;
    std::mutex m_lock;
};

} // namespace misc
