#pragma once

#include "verifier/collision/kblCycle.h"
#include "verifier/collision/kblEdgeVertex.h"
#include "verifier/collision/kblRefCounted.h"
#include "verifier/collision/kblVector.h"

#include <set>

namespace Korbel
{

// An unordered side of a cycle: first is the smaller vertex by
// EdgeVertex::Less (on equality the second argument).
class EdgeKey
{
public:
    EdgeKey(const ReferencePtr<EdgeVertex>& a, const ReferencePtr<EdgeVertex>& b);

    const ReferencePtr<EdgeVertex>& First() const noexcept { return m_first; }
    const ReferencePtr<EdgeVertex>& Second() const noexcept { return m_second; }

    // Both members are the same objects.
    bool IsSameSide(const EdgeKey& other) const noexcept
    {
        return m_first == other.m_first && m_second == other.m_second;
    }

    // By first, then (for the same first object) by second, both by
    // EdgeVertex::Less. Distinct objects that Less cannot tell apart are
    // ordered by address, which keeps the order strict for the map.
    friend bool operator<(const EdgeKey& a, const EdgeKey& b) noexcept;

private:
    ReferencePtr<EdgeVertex> m_first;
    ReferencePtr<EdgeVertex> m_second;
};

// Collects the cycles the renderer defers, welds their equal vertices and
// merges cycles of neighbouring cells across the sides they share.
class CycleCollection : public RefCounted
{
public:
    // Orders by position only (x, y, z, exact); null before every vertex.
    struct PositionLess
    {
        using is_transparent = void;
        bool operator()(const ReferencePtr<EdgeVertex>& a,
                        const ReferencePtr<EdgeVertex>& b) const noexcept;
        bool operator()(const ReferencePtr<EdgeVertex>& a,
                        const Vector<float, 3>& b) const noexcept;
        bool operator()(const Vector<float, 3>& a,
                        const ReferencePtr<EdgeVertex>& b) const noexcept;
    };
    using VertexSet = std::set<ReferencePtr<EdgeVertex>, PositionLess>;

    // The most merges one MergeCycles call makes.
    static constexpr int kMaxMerges = 50;

    CycleCollection() = default;
    CycleCollection(const CycleCollection&) = default;
    CycleCollection& operator=(const CycleCollection&) = default;
    ~CycleCollection() override = default;

    // Appends a copy of cycle whose vertices are welded by exact position
    // with those added before; an empty cycle is ignored.
    void AddCycle(const Cycle& cycle);
    // Merges pairs of cycles that share exactly one axis-parallel side.
    void MergeCycles();
    CycleList& GetCycles() noexcept { return m_cycles; }
    const CycleList& GetCycles() const noexcept { return m_cycles; }
    const VertexSet& GetVertices() const noexcept { return m_vertices; }
    void Clear();

private:
    VertexSet m_vertices;
    CycleList m_cycles;
};

} // namespace Korbel
