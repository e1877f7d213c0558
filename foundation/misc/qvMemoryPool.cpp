#include "foundation/misc/qvMemoryPool.h"

#include "foundation/misc/qvException.h"
#include "platform/qvVirtualMemory.h"

#include <algorithm>
#include <cstring>

namespace misc
{

namespace
{

void WriteLink(void* node, void* next)
{
    std::memcpy(node, &next, sizeof(next));
}

void* ReadLink(const void* node)
{
    void* next;
    std::memcpy(&next, node, sizeof(next));
    return next;
}

// Grown arenas of this size or more are made of large pages.
constexpr size_t LargeArenaSize = size_t(2) << 20;

} // namespace

qvMemoryPoolArena::qvMemoryPoolArena(uint32_t nodeSize, size_t bytes, bool large)
    : m_bytes(bytes), m_nodeSize(nodeSize), m_nodeCount(static_cast<uint32_t>(bytes / nodeSize)),
      m_inUse(0), m_touched(0), m_large(large), m_memory(nullptr), m_freeHead(nullptr)
{
    const size_t used = size_t(m_nodeSize) * m_nodeCount;
    m_memory = static_cast<unsigned char*>(large ? platform::AllocateLargeBlock(used)
                                                 : platform::ReserveAndCommitMemory(used));
    if (m_memory == nullptr)
        throw qvException(0, "Failed to allocate memory", nullptr);
}

qvMemoryPoolArena::~qvMemoryPoolArena()
{
    ReleaseMemory();
}

bool qvMemoryPoolArena::Contains(const void* node) const
{
    const unsigned char* p = static_cast<const unsigned char*>(node);
    const unsigned char* end = m_memory + size_t(m_nodeSize) * m_nodeCount;
    return m_memory != nullptr && p >= m_memory && p < end && size_t(end - p) >= m_nodeSize;
}

void* qvMemoryPoolArena::Pop()
{
    void* node;
    if (m_freeHead != nullptr)
    {
        node = m_freeHead;
        m_freeHead = ReadLink(node);
    }
    else
        node = m_memory + size_t(m_touched++) * m_nodeSize;
    ++m_inUse;
    return node;
}

bool qvMemoryPoolArena::Push(void* node)
{
    // A pointer into the middle of a node, a node never handed out, or one
    // more free than was taken, would corrupt the free list.
    const size_t offset = size_t(static_cast<unsigned char*>(node) - m_memory);
    if (offset % m_nodeSize != 0 || offset / m_nodeSize >= m_touched || m_inUse == 0)
        return false;
    WriteLink(node, m_freeHead);
    m_freeHead = node;
    --m_inUse;
    return true;
}

bool qvMemoryPoolArena::ReleaseMemory()
{
    if (m_memory == nullptr)
        return true;
    const size_t used = size_t(m_nodeSize) * m_nodeCount;
    const bool released = m_large ? platform::FreeLargeBlock(m_memory, used)
                                  : platform::ReleaseMemory(m_memory, used);
    m_memory = nullptr;
    m_freeHead = nullptr;
    m_inUse = m_nodeCount;
    return released;
}

qvMemoryPool::qvMemoryPool(uint32_t nodeSize, uint32_t arenaSize, bool releaseEmptyArenas)
    : m_nodeSize(nodeSize), m_arenaSize(arenaSize), m_nodesPerArena(0),
      m_releaseEmptyArenas(releaseEmptyArenas), m_currentArena(nullptr), m_currentPosition(NoArena),
      m_heldBytes(0)
{
    if (nodeSize < sizeof(void*))
        throw qvException(0, "qvMemoryPool: Node size must be at least the size of a pointer",
                          nullptr);
    m_nodesPerArena = arenaSize / nodeSize;
}

qvMemoryPool::~qvMemoryPool()
{
    try
    {
        ReleaseAll();
    }
    catch (const qvException&)
    {
        // The arenas are forgotten either way; nothing more can be done here.
    }
}

void* qvMemoryPool::Alloc(size_t size)
{
    if (size > m_nodeSize)
        throw qvException(0, "Allocation request size too big", nullptr);

    std::lock_guard<std::mutex> guard(m_lock);
    if (m_currentArena != nullptr && m_currentArena->HasFreeNode())
        return m_currentArena->Pop();

    m_currentArena = nullptr;
    m_currentPosition = NoArena;
    for (size_t i = 0; i < m_arenas.size(); ++i)
    {
        if (m_arenas[i]->HasFreeNode())
        {
            m_currentArena = m_arenas[i].get();
            m_currentPosition = i;
            return m_currentArena->Pop();
        }
    }

    // An empty arena would only be searched forever after.
    if (m_nodesPerArena == 0)
        throw qvException(0, "qvMemoryPool::Alloc: Node allocation failed", nullptr);
    AddArena();
    return m_currentArena->Pop();
}

void qvMemoryPool::AddArena()
{
    // As large as all the pool holds, so that arenas double while the pool
    // grows: few arenas to search and to map for a long list, none larger
    // than the first for a small pool.
    size_t bytes = m_arenaSize;
    if (m_heldBytes > bytes)
        bytes = std::min(m_heldBytes, std::max<size_t>(m_arenaSize, MaxGrownArenaSize));
    // Only a pool that already holds a large page's worth gets large pages:
    // the first touch of one commits all of it.
    const bool large = bytes > m_arenaSize && bytes >= LargeArenaSize;
    if (large)
        bytes = bytes / LargeArenaSize * LargeArenaSize;
    m_arenas.push_back(std::make_unique<qvMemoryPoolArena>(m_nodeSize, bytes, large));
    m_heldBytes += bytes;
    m_currentPosition = m_arenas.size() - 1;
    m_currentArena = m_arenas.back().get();
}

void qvMemoryPool::Free(void* node)
{
    if (node == nullptr)
        return;

    std::lock_guard<std::mutex> guard(m_lock);
    qvMemoryPoolArena* owner = nullptr;
    size_t position = m_currentPosition;
    if (m_currentArena != nullptr && m_currentArena->Contains(node))
        owner = m_currentArena;
    else
    {
        for (size_t i = 0; i < m_arenas.size(); ++i)
        {
            if (m_arenas[i]->Contains(node))
            {
                owner = m_arenas[i].get();
                position = i;
                break;
            }
        }
    }
    // Checked before anything changes, so a refused node leaves the pool as it was.
    if (owner == nullptr || !owner->Push(node))
        throw qvException(0, "qvMemoryPool::Free: Node not allocated by one of our arenas",
                          nullptr);
    m_currentArena = owner;
    m_currentPosition = position;

    if (m_releaseEmptyArenas && owner->IsEmpty() && m_arenas.size() > 1)
    {
        // Forgotten even when the system refuses the memory back: the arena
        // holds no node anyone could still free.
        m_heldBytes -= owner->GetBytes();
        m_arenas.erase(m_arenas.begin() + static_cast<std::ptrdiff_t>(position));
        m_currentArena = nullptr;
        m_currentPosition = NoArena;
    }
}

void qvMemoryPool::ReleaseAll()
{
    std::lock_guard<std::mutex> guard(m_lock);
    bool released = true;
    for (const std::unique_ptr<qvMemoryPoolArena>& arena : m_arenas)
        released = arena->ReleaseMemory() && released;
    // Forgotten even after a failure, so the pool stays consistent.
    m_arenas.clear();
    m_heldBytes = 0;
    m_currentArena = nullptr;
    m_currentPosition = NoArena;
    if (!released)
        throw qvException(0, "Failed to free memory", nullptr);
}

size_t qvMemoryPool::GetArenaCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_arenas.size();
}

} // namespace misc
