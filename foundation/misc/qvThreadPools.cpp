#include "foundation/misc/qvThreadPools.h"

#include "foundation/misc/qvException.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <unordered_map>

namespace misc
{

namespace
{

constexpr uint32_t DefaultArenaSize = 262144;
constexpr size_t ThreadHeapSize = 131072;

// Orders a thread's end against a registry's destruction: each removes
// entries the other could be looking at. Never destroyed, as threads may end
// during static destruction.
std::mutex& LifecycleLock()
{
    static std::mutex* s_lock = new std::mutex;
    return *s_lock;
}

// Trivial, so it can still be read after the thread's table is gone.
thread_local bool t_recordsGone = false;

std::atomic<uint64_t> g_nextSerial{1};

// The calling thread's last record found: a run of appends to one registry
// skips the table.
struct LastRecord
{
    uint64_t serial = 0;
    qvThreadPoolSet* record = nullptr;
};
thread_local LastRecord t_lastRecord;

} // namespace

// One thread's records, by registry. Only the owning thread reads or changes
// the entries, so a lookup takes no lock; a registry that dies on another
// thread queues itself, and the owner drops those entries before its next
// lookup (a new registry may have the dead one's address).
class qvThreadPools::ThreadRecords
{
public:
    ThreadRecords() : m_hasDead(false) {}
    ThreadRecords(const ThreadRecords&) = delete;
    ThreadRecords& operator=(const ThreadRecords&) = delete;

    ~ThreadRecords()
    {
        std::lock_guard<std::mutex> lifecycle(LifecycleLock());
        DropDead();
        for (const auto& entry : m_entries)
        {
            entry.first->RemoveRecord(entry.second);
            delete entry.second;
        }
        m_entries.clear();
        t_recordsGone = true;
    }

    // Called by the owning thread before it looks at the entries.
    void DropDead()
    {
        if (!m_hasDead.load(std::memory_order_acquire))
            return;
        std::lock_guard<std::mutex> guard(m_lock);
        for (qvThreadPools* registry : m_dead)
            m_entries.erase(registry);
        m_dead.clear();
        m_hasDead.store(false, std::memory_order_relaxed);
    }

    // Called by a dying registry, on any thread.
    void MarkDead(qvThreadPools* registry)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_dead.push_back(registry);
        m_hasDead.store(true, std::memory_order_release);
    }

    std::unordered_map<qvThreadPools*, qvThreadPoolSet*> m_entries;

private:
    std::mutex m_lock;
    std::atomic<bool> m_hasDead;
    std::vector<qvThreadPools*> m_dead;
};

qvThreadPools::qvThreadPools(bool releaseEmptyArenas)
    : m_arenaSize(0), m_releaseEmptyArenas(releaseEmptyArenas),
      m_serial(g_nextSerial.fetch_add(1, std::memory_order_relaxed))
{
}

qvThreadPools::~qvThreadPools()
{
    std::lock_guard<std::mutex> lifecycle(LifecycleLock());
    std::vector<RecordEntry> records;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        records.swap(m_records);
    }
    // Tables of threads that have ended are gone, but so are their entries:
    // the lifecycle lock keeps every table named here alive.
    for (const RecordEntry& entry : records)
        entry.thread->MarkDead(this);
    for (const RecordEntry& entry : records)
        delete entry.record;
}

qvThreadPools::ThreadRecords& qvThreadPools::CallingThreadRecords(const char* failure)
{
    // Asked for while the thread's own thread-local objects are being destroyed.
    if (t_recordsGone)
        throw qvException(0, failure, nullptr);
    static thread_local ThreadRecords s_records;
    return s_records;
}

void qvThreadPools::RemoveRecord(const qvThreadPoolSet* record)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_records.erase(std::remove_if(m_records.begin(), m_records.end(),
                                   [record](const RecordEntry& e) { return e.record == record; }),
                    m_records.end());
}

qvThreadPoolSet& qvThreadPools::GetThreadRecord()
{
    // A live registry's serial is its own, so a hit is this registry's record.
    if (t_lastRecord.serial == m_serial && !t_recordsGone)
        return *t_lastRecord.record;
    ThreadRecords& table = CallingThreadRecords("Failed to read TLS index");
    table.DropDead();
    const auto found = table.m_entries.find(this);
    if (found != table.m_entries.end())
    {
        t_lastRecord = {m_serial, found->second};
        return *found->second;
    }

    auto record = std::make_unique<qvThreadPoolSet>();
    {
        std::lock_guard<std::mutex> registryGuard(m_lock);
        m_records.push_back({record.get(), &table});
    }
    try
    {
        table.m_entries.emplace(this, record.get());
    }
    catch (...)
    {
        RemoveRecord(record.get());
        throw qvException(0, "Failed to set TLS value", nullptr);
    }
    t_lastRecord = {m_serial, record.get()};
    return *record.release();
}

qvAutoPointer<qvPrivateHeap> qvThreadPools::GetThreadHeap()
{
    qvThreadPoolSet& record = GetThreadRecord();
    // ReleaseUnusedHeaps may replace the heap from another thread.
    std::lock_guard<std::mutex> guard(record.m_heapLock);
    if (record.m_heap.IsNull())
        record.m_heap = qvAutoPointer<qvPrivateHeap>(new qvPrivateHeap(ThreadHeapSize));
    return record.m_heap;
}

qvAutoPointer<qvMemoryPool> qvThreadPools::GetThreadPool(uint32_t nodeSize)
{
    qvThreadPoolSet& record = GetThreadRecord();
    for (const qvAutoPointer<qvMemoryPool>& pool : record.m_pools)
    {
        if (pool->GetNodeSize() == nodeSize)
            return pool;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    qvAutoPointer<qvMemoryPool> pool(new qvMemoryPool(
        nodeSize, m_arenaSize != 0 ? m_arenaSize : DefaultArenaSize, m_releaseEmptyArenas));
    record.m_pools.push_back(pool);
    return pool;
}

void qvThreadPools::ReleaseThreadRecord()
{
    ThreadRecords& table = CallingThreadRecords("Failed to read TLS index");
    table.DropDead();
    const auto found = table.m_entries.find(this);
    if (found == table.m_entries.end())
        return;
    qvThreadPoolSet* record = found->second;
    if (t_lastRecord.record == record)
        t_lastRecord = LastRecord();
    table.m_entries.erase(found);
    RemoveRecord(record);
    delete record;
}

void qvThreadPools::ReleaseUnusedHeaps()
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (const RecordEntry& entry : m_records)
    {
        std::lock_guard<std::mutex> heapGuard(entry.record->m_heapLock);
        qvAutoPointer<qvPrivateHeap>& heap = entry.record->m_heap;
        // The registry's own pointer is the only one: no block of it is in use.
        if (!heap.IsNull() && heap.GetCount() == 1)
            heap = qvAutoPointer<qvPrivateHeap>(new qvPrivateHeap(ThreadHeapSize));
    }
}

} // namespace misc
