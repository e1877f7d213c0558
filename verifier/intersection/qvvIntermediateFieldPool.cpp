/*
 * Lends intermediate dexel fields to the intersectors working on one interleaved share of a
 * surface's rows. Reserving and unreserving move a buffer between the free and the reserved list,
 * whose joint size is limited, while the shared buffer stands outside that count. Cached nail
 * pointers are dropped whenever a buffer changes hands. The pool takes no lock, so its calls must
 * not overlap between threads, and reserved buffers should be back before the memory is freed.
 */
#include "verifier/intersection/qvvIntermediateFieldPool.h"

#include "foundation/misc/qvException.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/workpiece/qvvListSurface.h"

#include <algorithm>
#include <sstream>

namespace Verifier
{

namespace
{

typedef qvvIntermediateFieldPool::Buffer Buffer;

// Compares the field's address, so any copy of a buffer finds its entry; a miss gives end().
std::vector<Buffer>::iterator Find(std::vector<Buffer>& buffers, const Buffer& buffer)
{
    return std::find_if(buffers.begin(), buffers.end(),
                        [&](const Buffer& b) { return b.GetPointer() == buffer.GetPointer(); });
}

void DropCaches(const std::vector<Buffer>& buffers)
{
    for (const Buffer& b : buffers)
        b->DropCachedNails();
}

// Nothing here keeps the new pool: the caller of the maker owns it.
qvvIntermediateFieldPoolInterface* MakePool(qvvListSurface& surface, qvvNailGroupField* groups,
                                            const FieldInterleaving& interleaving)
{
    return new qvvIntermediateFieldPool(surface, groups, interleaving);
}

// The views' intersection structures make their pools through the
// workpiece's interface.
struct MakerInstaller
{
    // Runs during static initialization, so static initializers in other source files cannot rely
    // on the maker being set yet.
    MakerInstaller() { qvvIntermediateFieldPoolInterface::SetMaker(&MakePool); }
} g_makerInstaller;

} // namespace

// The limit is read once, so a later change of the setting does not reach this pool. Buffers are
// made on first demand.
qvvIntermediateFieldPool::qvvIntermediateFieldPool(qvvListSurface& surface,
                                                   qvvNailGroupField* groups,
                                                   const FieldInterleaving& interleaving)
    : m_surface(&surface), m_groups(groups), m_interleaving(interleaving),
      m_maximum(qvvEngineDebug::GetInstance()->MaxFieldBuffers)
{
}

qvvIntermediateFieldPool::~qvvIntermediateFieldPool()
{
    // Leftover reserved buffers are only logged here, unlike in FreeAllMemory, since an exception
    // leaving a destructor ends the process.
    try
    {
        Log("Buffer-Pool: freeing all memory. ");
        if (!m_reserved.empty())
            QVV_DEBUG_LOG("Freed field-buffers, that are marked as used in "
                          "qvvIntermediateFieldPool::FreeAllMemory!");
    }
    catch (...)
    {
        // Destruction goes on without its debug line.
    }
    // Holders of reserved buffers keep their fields alive; only the pool's
    // references go.
}

void qvvIntermediateFieldPool::Log(const std::string& text) const
{
    const std::shared_ptr<const qvvEngineDebug> debug = qvvEngineDebug::GetInstance();
    if (debug->DebugFieldBufferPool && debug->ShowDebugMessages)
        QVV_DEBUG_LOG(text);
}

Buffer qvvIntermediateFieldPool::CreateBuffer() const
{
    // The scalings are read at this moment, and a field keeps the size it was built with.
    const qvvInterleavedFieldScaling rows(m_surface->GetYScaling(), m_interleaving);
    return Buffer(
        new SI::qvvIntermediateDexelField(*m_surface, m_groups, m_surface->GetXScaling(), rows));
}

bool qvvIntermediateFieldPool::CanProvideFieldBuffers(int32_t n) const
{
    if (int64_t(m_free.size()) + int64_t(m_reserved.size()) > m_maximum)
        throw misc::qvException(0,
                                "There are too many created buffers in "
                                "qvvIntermediateFieldPool::CanProvideFieldBuffers!",
                                nullptr);
    // Free buffers do not lower the answer, as they can be reserved again. With a maximum of 4, 1
    // reserved and 2 free, 3 more are possible: two reused and one created.
    return int64_t(m_maximum) - int64_t(m_reserved.size()) >= n;
}

// Every caller gets the same field. Only its nail pointers are reset, so a holder has to apply its
// pending cells before the next one asks.
Buffer qvvIntermediateFieldPool::GetSharedBuffer()
{
    Log("Buffer-Pool: returning shared buffer");
    if (m_shared.IsNull())
        m_shared = CreateBuffer();
    else
        m_shared->DropCachedNails();
    return m_shared;
}

// Creates only when no free buffer is left and the limit allows one more, which keeps free plus
// reserved within the maximum.
Buffer qvvIntermediateFieldPool::ReserveBuffer()
{
    if (!CanProvideFieldBuffers(1))
        throw misc::qvException(0, "Not allowed to create new field-buffer!", nullptr);
    const char* what;
    if (!m_free.empty())
    {
        // Reserve first, then give up the free slot: a failing push_back
        // leaves the pool as it was.
        m_reserved.push_back(m_free.back());
        m_free.pop_back();
        m_reserved.back()->DropCachedNails();
        what = "Buffer-Pool: reusing buffer. now used/available: ";
    }
    else
    {
        Buffer created = CreateBuffer();
        // The local reference releases the new field if push_back throws.
        m_reserved.push_back(created);
        what = "Buffer-Pool: creating new buffer. now used/available: ";
    }
    std::ostringstream text;
    text << what << m_reserved.size() << "/" << m_free.size();
    Log(text.str());
    return m_reserved.back();
}

void qvvIntermediateFieldPool::UnreserveBuffer(const Buffer& buffer)
{
    // An empty pointer names no buffer, not even a shared one not made yet.
    if (!buffer.IsNull() && buffer.GetPointer() == m_shared.GetPointer())
    {
        Log("Buffer-Pool: unreserving shared buffer. ");
        return;
    }
    // Checked first so that a buffer given back twice gets its own message instead of being called
    // foreign.
    if (!buffer.IsNull() && Find(m_free, buffer) != m_free.end())
        throw misc::qvException(0,
                                "Cannot unreserve buffer in "
                                "qvvIntermediateFieldPool::UnreserveBuffer: it is already "
                                "available!",
                                nullptr);
    const std::vector<Buffer>::iterator found =
        buffer.IsNull() ? m_reserved.end() : Find(m_reserved, buffer);
    if (found == m_reserved.end())
        throw misc::qvException(0,
                                "Cannot unreserve buffer in "
                                "qvvIntermediateFieldPool::UnreserveBuffer: it is not stored in "
                                "this pool!",
                                nullptr);
    // Added before it is erased: if push_back throws, the buffer is still reserved. Growing the
    // free list does not invalidate the iterator into the reserved one.
    m_free.push_back(*found);
    m_reserved.erase(found);
    // Dropped here and again on reuse, because a former holder's copy could fill the cache in
    // between.
    m_free.back()->DropCachedNails();
    std::ostringstream text;
    text << "Buffer-Pool: unreserving buffer. now used/available: " << m_reserved.size() << "/"
         << m_free.size();
    Log(text.str());
}

void qvvIntermediateFieldPool::FreeAllMemory()
{
    Log("Buffer-Pool: freeing all memory. ");
    // Whoever still holds one of them must not reach nails that are rebuilt.
    if (!m_shared.IsNull())
        m_shared->DropCachedNails();
    DropCaches(m_free);
    DropCaches(m_reserved);
    m_shared = Buffer();
    m_free.clear();
    // Thrown last, when the shared and free buffers are already gone. The reserved ones can still
    // be given back, and a further call then frees them.
    if (!m_reserved.empty())
        throw misc::qvException(0,
                                "Freed field-buffers, that are marked as used in "
                                "qvvIntermediateFieldPool::FreeAllMemory!",
                                nullptr);
}

} // namespace Verifier
