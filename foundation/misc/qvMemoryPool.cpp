#include "foundation/misc/qvMemoryPool.h"

#include "foundation/misc/qvException.h"
#include "platform/qvVirtualMemory.h"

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

} // namespace

qvMemoryPoolArena::qvMemoryPoolArena(uint32_t nodeSize, uint32_t nodeCount)
    : m_nodeSize(nodeSize), m_nodeCount(nodeCount), m_inUse(0), m_memory(nullptr),
      m_freeHead(nullptr)
{
    const size_t bytes = size_t(nodeSize) * nodeCount;
    m_memory = static_cast<unsigned char*>(platform::ReserveAndCommitMemory(bytes));
    if (m_memory == nullptr)
        throw qvException(0, "Failed to allocate memory", nullptr);
    // Address order, so that a fresh arena hands out its nodes front to back.
    void* next = nullptr;
    for (uint32_t i = nodeCount; i > 0; --i)
    {
        unsigned char* node = m_memory + size_t(i - 1) * nodeSize;
        WriteLink(node, next);
        next = node;
    }
    m_freeHead = next;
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
    void* node = m_freeHead;
    m_freeHead = ReadLink(node);
    ++m_inUse;
    return node;
}

bool qvMemoryPoolArena::Push(void* node)
{
    // A pointer into the middle of a node, or one more free than was taken,
    // would corrupt the free list.
    const size_t offset = size_t(static_cast<unsigned char*>(node) - m_memory);
    if (offset % m_nodeSize != 0 || m_inUse == 0)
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
    const bool released = platform::ReleaseMemory(m_memory, size_t(m_nodeSize) * m_nodeCount);
    m_memory = nullptr;
    m_freeHead = nullptr;
    m_inUse = m_nodeCount;
    return released;
}

qvMemoryPool::qvMemoryPool(uint32_t nodeSize, uint32_t arenaSize, bool releaseEmptyArenas)
    : m_nodeSize(nodeSize), m_nodesPerArena(0), m_releaseEmptyArenas(releaseEmptyArenas),
      m_currentArena(nullptr), m_currentPosition(NoArena)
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
    m_arenas.push_back(std::make_unique<qvMemoryPoolArena>(m_nodeSize, m_nodesPerArena));
    m_currentPosition = m_arenas.size() - 1;
    m_currentArena = m_arenas.back().get();
    return m_currentArena->Pop();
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
