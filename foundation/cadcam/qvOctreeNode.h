/*
 * Provides the two kinds of element an octree is built from, and an integer cell position to go
 * with them. Both kinds are held through shared pointers to one base class: an inner node stores
 * children by slot and a leaf stores a list of data, and each throws misc::qvException when asked
 * for the other's operation. The base has no query for the kind, so a caller has to know which one
 * it holds before it adds or reads.
 */
#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvException.h"

#include <cstdint>
#include <vector>

// Position of a cell along x, y and z.
struct qvOctreeCellIndex
{
    uint32_t i;
    uint32_t j;
    uint32_t k;
};

inline bool operator==(const qvOctreeCellIndex& a, const qvOctreeCellIndex& b)
{
    return a.i == b.i && a.j == b.j && a.k == b.k;
}

inline bool operator!=(const qvOctreeCellIndex& a, const qvOctreeCellIndex& b)
{
    return !(a == b);
}

namespace cadcam
{

// An element of the tree: an inner node with eight children or a leaf with a
// list of shared elements.
template <class T> class qvOctreeElemClass
{
public:
    typedef misc::qvAutoPointer<qvOctreeElemClass> ElemPointer;
    typedef misc::qvAutoPointer<T> DataPointer;
    typedef std::vector<DataPointer> DataList;
    typedef misc::qvAutoPointer<DataList> DataListPointer;

    // Elements are owned through pointers to this base, so destruction has to be virtual to
    // release a node's children or a leaf's list.
    virtual ~qvOctreeElemClass() = default;

    virtual ElemPointer AddNode(const ElemPointer& child, unsigned index) = 0;
    virtual ElemPointer GetNode(unsigned index) const = 0;
    virtual void AddData(const DataPointer& element) = 0;
    virtual DataListPointer GetData() const = 0;
};

template <class T> class qvOctreeNode : public qvOctreeElemClass<T>
{
public:
    typedef typename qvOctreeElemClass<T>::ElemPointer ElemPointer;
    typedef typename qvOctreeElemClass<T>::DataPointer DataPointer;
    typedef typename qvOctreeElemClass<T>::DataListPointer DataListPointer;

    // All eight slots exist from the start, so an index that passes CheckIndex is always inside
    // the vector.
    qvOctreeNode() : m_children(8) {}

    ElemPointer AddNode(const ElemPointer& child, unsigned index) override
    {
        CheckIndex(index);
        // Replaces whatever the slot held, with no test for an earlier child.
        m_children[index] = child;
        return m_children[index];
    }

    ElemPointer GetNode(unsigned index) const override
    {
        CheckIndex(index);
        return m_children[index];
    }

    void AddData(const DataPointer&) override
    {
        throw misc::qvException(0, "Can`t add Leaf to not Leaf Node!", nullptr);
    }

    DataListPointer GetData() const override
    {
        throw misc::qvException(0, "Can`t get any leaf from not leaf Node!", nullptr);
    }

    // Lookups of the tree walk without copying shared pointers; the index is
    // a child slot, always below 8.
    const qvOctreeElemClass<T>* PeekNode(unsigned index) const
    {
        // CheckIndex is not run here, so the caller's guarantee is the only bound. The raw pointer
        // is valid only while this node keeps that child.
        return m_children[index].GetPointer();
    }

private:
    static void CheckIndex(unsigned index)
    {
        // The index is unsigned, so one comparison covers both ends: -1 converts to the largest
        // unsigned value and is refused too.
        if (index > 7)
            throw misc::qvException(0, "Incorrect Node Index", nullptr);
    }

    std::vector<ElemPointer> m_children;
};

template <class T> class qvOctreeLeaf : public qvOctreeElemClass<T>
{
public:
    typedef typename qvOctreeElemClass<T>::ElemPointer ElemPointer;
    typedef typename qvOctreeElemClass<T>::DataPointer DataPointer;
    typedef typename qvOctreeElemClass<T>::DataList DataList;
    typedef typename qvOctreeElemClass<T>::DataListPointer DataListPointer;

    qvOctreeLeaf() : m_data(new DataList()) {}

    ElemPointer AddNode(const ElemPointer&, unsigned) override
    {
        throw misc::qvException(0, "Can`t add new node at LEAF level!", nullptr);
    }

    ElemPointer GetNode(unsigned) const override
    {
        throw misc::qvException(0, "Can`t get next node at LEAF level!", nullptr);
    }

    // Elements stay in the order of their addition, and one added twice is listed twice.
    void AddData(const DataPointer& element) override { m_data->push_back(element); }

    // The leaf's own list, so later additions show through it.
    DataListPointer GetData() const override { return m_data; }
    const DataList& PeekData() const { return *m_data; }

private:
    // The pointer is const but the list is not: AddData can grow it, while lists handed out by
    // GetData stay the leaf's own for its whole life.
    const DataListPointer m_data;
};

} // namespace cadcam
