#pragma once

#include "foundation/misc/qvException.h"
#include "verifier/util/qvvFieldInterleaving.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The cutting structures of one kind that a workpiece or a view keeps: one for
// single-threaded work and one per division number of the current division
// count, each made from the owner and its FieldInterleaving. A structure is
// used by one thread at a time; the set itself is rebuilt only between runs.
//
// T is constructed as T(TOwner*, const FieldInterleaving&); `Flushed` says
// whether a structure is flushed before it is deleted by a rebuild, and the
// flush itself is qvvFlushInterleavedStructure(T&), found by argument lookup.
template <class T, class TOwner> class qvvInterleavedStructures
{
public:
    explicit qvvInterleavedStructures(TOwner* owner, bool flushBeforeDelete = true)
        : m_owner(owner), m_flushBeforeDelete(flushBeforeDelete)
    {
    }
    ~qvvInterleavedStructures()
    {
        ClearInterleaved();
        delete m_singleCore;
    }
    qvvInterleavedStructures(const qvvInterleavedStructures&) = delete;
    qvvInterleavedStructures& operator=(const qvvInterleavedStructures&) = delete;

    T& Get(const FieldInterleaving& interleaving) const
    {
        if (interleaving.GetDivisionCount() == 1)
        {
            if (m_singleCore == nullptr)
                Fail("Single-core intersection-structures are null. Could not get "
                     "intersection-structures!");
            return *m_singleCore;
        }
        if (static_cast<size_t>(interleaving.GetDivisionCount()) != m_interleaved.size() ||
            interleaving.GetColumnTileWidth() != m_columnTileWidth ||
            interleaving.GetColumnTileOrigin() != m_columnTileOrigin)
            Fail("Interleaving does not match interleaved-intersection-structure. Could not get "
                 "interleaved structure!");
        T* structure = m_interleaved[static_cast<size_t>(interleaving.GetDivisionNumber())];
        if (structure == nullptr)
            Fail("Intersection-structure is null. Could not get interleaved structure!");
        return *structure;
    }

    // The structure Get would answer, or null where Get would throw.
    T* Find(const FieldInterleaving& interleaving) const
    {
        if (interleaving.GetDivisionCount() == 1)
            return m_singleCore;
        const size_t number = static_cast<size_t>(interleaving.GetDivisionNumber());
        return number < m_interleaved.size() ? m_interleaved[number] : nullptr;
    }

    // A division number outside the set or a missing structure is ignored.
    void Flush(const FieldInterleaving& interleaving)
    {
        T* structure = Find(interleaving);
        if (structure != nullptr)
            qvvFlushInterleavedStructure(*structure);
    }

    // Interleaved structures in order, then the single-core one.
    void FlushAll()
    {
        for (T* structure : m_interleaved)
            if (structure != nullptr)
                qvvFlushInterleavedStructure(*structure);
        if (m_singleCore != nullptr)
            qvvFlushInterleavedStructure(*m_singleCore);
    }

    // A count of 1 means no interleaved structures. The current count changes
    // nothing.
    void SetDivisionCount(int32_t count) { SetDivision(count, 0); }
    // The same for a division into column tiles of the given width (0 for
    // interleaved rows) from the origin column on; new tiles rebuild the
    // structures.
    void SetDivision(int32_t count, int32_t columnTileWidth, int32_t columnTileOrigin = 0)
    {
        if (count == 1)
            count = 0;
        if (count < 0)
            count = 0;
        if (count == 0 || columnTileWidth == 0)
            columnTileOrigin = 0;
        if (count == 0)
            columnTileWidth = 0;
        if (static_cast<size_t>(count) == m_interleaved.size() &&
            columnTileWidth == m_columnTileWidth && columnTileOrigin == m_columnTileOrigin)
            return;
        if (m_flushBeforeDelete)
            for (T* structure : m_interleaved)
                if (structure != nullptr)
                    qvvFlushInterleavedStructure(*structure);
        ClearInterleaved();
        m_columnTileWidth = columnTileWidth;
        m_columnTileOrigin = columnTileOrigin;
        m_interleaved.resize(static_cast<size_t>(count), nullptr);
        for (int32_t i = 0; i < count; ++i)
            m_interleaved[static_cast<size_t>(i)] =
                new T(m_owner, FieldInterleaving(count, i, columnTileWidth, columnTileOrigin));
    }

    void ResetSingleCore()
    {
        T* fresh = new T(m_owner, FieldInterleaving(1, 0));
        delete m_singleCore;
        m_singleCore = fresh;
    }

    void ClearInterleaved()
    {
        for (T*& structure : m_interleaved)
        {
            delete structure;
            structure = nullptr;
        }
        m_interleaved.clear();
    }

    void Reset()
    {
        ResetSingleCore();
        ClearInterleaved();
    }

    T* GetSingleCore() const { return m_singleCore; }
    const std::vector<T*>& GetInterleaved() const { return m_interleaved; }
    size_t GetInterleavedCount() const { return m_interleaved.size(); }

private:
    [[noreturn]] static void Fail(const char* text) { throw misc::qvException(0, text, nullptr); }

    T* m_singleCore = nullptr;
    std::vector<T*> m_interleaved;
    int32_t m_columnTileWidth = 0;
    int32_t m_columnTileOrigin = 0;
    TOwner* m_owner;
    bool m_flushBeforeDelete;
};
