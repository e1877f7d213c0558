#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvMemoryPool.h"
#include "foundation/misc/qvPrivateHeap.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace misc
{

// What one thread holds of one registry: its heap (made on first request)
// and at most one node pool per node size.
struct qvThreadPoolSet
{
    qvAutoPointer<qvPrivateHeap> m_heap;
    std::vector<qvAutoPointer<qvMemoryPool>> m_pools;
    // Taken by the owner to read the heap and by ReleaseUnusedHeaps to
    // replace it: threads appending at once never meet on the registry's lock.
    std::mutex m_heapLock;
};

// Gives every thread its own private heap and node pools, so threads that
// allocate only from their own never contend. A thread's record goes when the
// thread ends, when it releases it, or when the registry is destroyed; shared
// pointers handed out keep a heap or pool alive beyond that.
//
// Records are found through a per-thread table keyed by the registry rather
// than an OS key per registry: there may be thousands of registries.
class qvThreadPools
{
public:
    // The choice of every pool the registry makes: give an empty arena back
    // (the posting creators, whose lists come and go) or only grow.
    explicit qvThreadPools(bool releaseEmptyArenas = false);
    ~qvThreadPools();
    qvThreadPools(const qvThreadPools&) = delete;
    qvThreadPools& operator=(const qvThreadPools&) = delete;

    // The calling thread's record, made on its first call.
    qvThreadPoolSet& GetThreadRecord();
    // The calling thread's heap, made with 128 KiB on first request.
    qvAutoPointer<qvPrivateHeap> GetThreadHeap();
    // The calling thread's pool of that node size, made on first request.
    qvAutoPointer<qvMemoryPool> GetThreadPool(uint32_t nodeSize);
    // Drops the calling thread's record (for a thread that is about to end
    // or will not use this registry again).
    void ReleaseThreadRecord();
    // Gives every thread's heap that no allocation holds any more back at
    // once: each is replaced by a new empty heap. Heaps still shared stay.
    void ReleaseUnusedHeaps();

    bool ReleasesEmptyArenas() const { return m_releaseEmptyArenas; }

private:
    class ThreadRecords;
    struct RecordEntry
    {
        qvThreadPoolSet* record;
        ThreadRecords* thread;
    };

    static ThreadRecords& CallingThreadRecords(const char* failure);
    void RemoveRecord(const qvThreadPoolSet* record);

    uint32_t m_arenaSize;
    bool m_releaseEmptyArenas;
    // Never reused, unlike an address: tells the calling thread's last
    // record apart from one of a dead registry at the same place.
    uint64_t m_serial;
    std::mutex m_lock;
    std::vector<RecordEntry> m_records;
};

} // namespace misc
