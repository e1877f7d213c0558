#pragma once

#include "foundation/cadcam/qvOctreeNode.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

namespace cadcam
{

// Sparse tree over a grid of 2^depth cells per axis; nodes exist only on the
// paths to cells that received an element.
template <class T> class qvSimpleOctree
{
public:
    typedef misc::qvAutoPointer<T> DataPointer;
    typedef std::vector<DataPointer> DataList;
    typedef misc::qvAutoPointer<DataList> DataListPointer;
    typedef std::vector<qvOctreeCellIndex> CellList;

    explicit qvSimpleOctree(uint32_t depth) : m_root(new qvOctreeNode<T>()), m_depth(0), m_n(0)
    {
        if (depth == 0 || depth > 31)
            throw misc::qvException(0, "Cannot create Octree with Deep = 0  or Deep > 31 !!!",
                                    nullptr);
        m_depth = depth;
        m_n = 1u << depth;
    }

    virtual ~qvSimpleOctree() = default;

    qvSimpleOctree(const qvSimpleOctree&) = delete;
    qvSimpleOctree& operator=(const qvSimpleOctree&) = delete;

    uint32_t GetDepth() const { return m_depth; }
    uint32_t GetCellsPerAxis() const { return m_n; }

    // The cell's own list, or a new empty list for a missing or invalid cell.
    DataListPointer GetCellData(uint32_t i, uint32_t j, uint32_t k) const
    {
        const qvOctreeLeaf<T>* leaf = FindLeaf(i, j, k);
        if (leaf == nullptr)
            return DataListPointer(new DataList());
        return leaf->GetData();
    }

    bool AddToCell(uint32_t i, uint32_t j, uint32_t k, const DataPointer& element)
    {
        if (!IsInRange(i, j, k))
            return false;
        typename qvOctreeElemClass<T>::ElemPointer current(m_root);
        for (uint32_t level = 0; level < m_depth; ++level)
        {
            const unsigned slot = ChildSlot(i, j, k, level);
            typename qvOctreeElemClass<T>::ElemPointer child = current->GetNode(slot);
            if (child.IsNull())
            {
                if (level + 1 == m_depth)
                    child = current->AddNode(
                        typename qvOctreeElemClass<T>::ElemPointer(new qvOctreeLeaf<T>()), slot);
                else
                    child = current->AddNode(
                        typename qvOctreeElemClass<T>::ElemPointer(new qvOctreeNode<T>()), slot);
            }
            current = child;
        }
        current->AddData(element);
        return true;
    }

    // Every element of the listed cells once, in order of first occurrence.
    DataListPointer GetCellsData(const CellList& cells) const
    {
        DataListPointer result(new DataList());
        std::unordered_set<const T*> seen;
        for (const qvOctreeCellIndex& cell : cells)
        {
            const qvOctreeLeaf<T>* leaf = FindLeaf(cell.i, cell.j, cell.k);
            if (leaf == nullptr)
                continue;
            for (const DataPointer& element : leaf->PeekData())
            {
                // Short results are searched directly, long ones through a set.
                bool known = false;
                if (result->size() < kDirectSearch)
                {
                    for (const DataPointer& kept : *result)
                        known = known || kept.GetPointer() == element.GetPointer();
                }
                else
                {
                    if (seen.empty())
                        for (const DataPointer& kept : *result)
                            seen.insert(kept.GetPointer());
                    known = !seen.insert(element.GetPointer()).second;
                }
                if (!known)
                    result->push_back(element);
            }
        }
        return result;
    }

    void RemoveOutOfRangeCells(CellList& cells) const
    {
        std::size_t kept = 0;
        for (std::size_t c = 0; c < cells.size(); ++c)
            if (IsInRange(cells[c].i, cells[c].j, cells[c].k))
                cells[kept++] = cells[c];
        cells.resize(kept);
    }

    // Keeps the first of equal entries; the others keep their order.
    static void RemoveDuplicateCells(CellList& cells)
    {
        const std::size_t count = cells.size();
        std::vector<bool> keep(count, true);
        if (count <= kDirectSearch)
        {
            for (std::size_t c = 0; c < count; ++c)
                for (std::size_t d = 0; d < c && keep[c]; ++d)
                    keep[c] = !(cells[d] == cells[c]);
        }
        else
        {
            // Sorted by cell and then position, the first of a run is the
            // first occurrence.
            std::vector<std::size_t> order(count);
            for (std::size_t c = 0; c < count; ++c)
                order[c] = c;
            std::sort(order.begin(), order.end(),
                      [&cells](std::size_t a, std::size_t b)
                      { return CellLess(cells[a], cells[b]) || (cells[a] == cells[b] && a < b); });
            for (std::size_t c = 1; c < count; ++c)
                if (cells[order[c]] == cells[order[c - 1]])
                    keep[order[c]] = false;
        }
        std::size_t kept = 0;
        for (std::size_t c = 0; c < count; ++c)
            if (keep[c])
                cells[kept++] = cells[c];
        cells.resize(kept);
    }

    static bool CellLess(const qvOctreeCellIndex& a, const qvOctreeCellIndex& b)
    {
        if (a.i != b.i)
            return a.i < b.i;
        if (a.j != b.j)
            return a.j < b.j;
        return a.k < b.k;
    }

protected:
    const misc::qvAutoPointer<qvOctreeNode<T>>& GetRoot() const { return m_root; }

    bool IsInRange(uint32_t i, uint32_t j, uint32_t k) const
    {
        return i < m_n && j < m_n && k < m_n;
    }

    // Lists up to this long are searched directly instead of sorted or hashed.
    static constexpr std::size_t kDirectSearch = 32;

private:
    // The leaf of a cell, or null when the cell is invalid or was never used.
    // Inner levels hold nodes and the last level leaves, so the casts hold.
    const qvOctreeLeaf<T>* FindLeaf(uint32_t i, uint32_t j, uint32_t k) const
    {
        if (!IsInRange(i, j, k))
            return nullptr;
        const qvOctreeElemClass<T>* current = m_root.GetPointer();
        for (uint32_t level = 0; level < m_depth; ++level)
        {
            current =
                static_cast<const qvOctreeNode<T>*>(current)->PeekNode(ChildSlot(i, j, k, level));
            if (current == nullptr)
                return nullptr;
        }
        return static_cast<const qvOctreeLeaf<T>*>(current);
    }

    // The most significant index bit picks the root's child.
    unsigned ChildSlot(uint32_t i, uint32_t j, uint32_t k, uint32_t level) const
    {
        const uint32_t bit = m_depth - level - 1;
        return ((i >> bit) & 1u) + 2u * ((j >> bit) & 1u) + 4u * ((k >> bit) & 1u);
    }

    misc::qvAutoPointer<qvOctreeNode<T>> m_root;
    uint32_t m_depth;
    uint32_t m_n;
};

} // namespace cadcam
