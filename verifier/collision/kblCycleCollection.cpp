/*
 * Collects the cycles of many cells and joins those that meet at a common side into larger
 * polygons. AddCycle welds vertices with exactly equal positions into one shared object kept in
 * m_vertices, so cycles with a common side hold the same two pointers. MergeCycles depends on
 * this, as it recognises sides by vertex address: it maps candidate sides to the cycles holding
 * them and merges pairs until none qualifies or the limit is reached. Cycles added afterwards take
 * part only in the next MergeCycles call.
 */
#include "verifier/collision/kblCycleCollection.h"

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

namespace Korbel
{

namespace
{

using VertexPtr = ReferencePtr<EdgeVertex>;
using CyclePtr = ReferencePtr<Cycle>;
using SideMap = std::map<EdgeKey, std::vector<CyclePtr>>;

// Null first, then EdgeVertex::Less.
bool VertexLess(const EdgeVertex* a, const EdgeVertex* b) noexcept
{
    if (a == nullptr || b == nullptr)
    {
        return a == nullptr && b != nullptr;
    }
    return EdgeVertex::Less(*a, *b);
}

// VertexLess refined by address for distinct objects it cannot tell apart.
bool StrictVertexLess(const EdgeVertex* a, const EdgeVertex* b) noexcept
{
    // The address as last resort keeps separate objects with equal values apart as map keys;
    // otherwise unrelated sides could end up in one entry.
    if (a == b)
    {
        return false;
    }
    if (VertexLess(a, b))
    {
        return true;
    }
    if (VertexLess(b, a))
    {
        return false;
    }
    return std::less<const EdgeVertex*>()(a, b);
}

bool PositionLessThan(const Vector<float, 3>& a, const Vector<float, 3>& b) noexcept
{
    for (int i = 0; i < 3; ++i)
    {
        if (a[i] < b[i])
        {
            return true;
        }
        if (b[i] < a[i])
        {
            return false;
        }
    }
    return false;
}

// Two vertices agreeing exactly in two coordinates span a side parallel to
// a coordinate axis, that is a side along a cell face.
bool IsAxisParallel(const EdgeVertex& v, const EdgeVertex& w) noexcept
{
    const Vector<float, 3>& a = v.m_position;
    const Vector<float, 3>& b = w.m_position;
    const bool x = a[0] == b[0];
    const bool y = a[1] == b[1];
    const bool z = a[2] == b[2];
    return (x && y) || (y && z) || (z && x);
}

std::vector<VertexPtr> Snapshot(const Cycle& cycle)
{
    return std::vector<VertexPtr>(cycle.begin(), cycle.end());
}

// Calls visit(v, w) for every pair of cyclic neighbours that are both set,
// in order, and stops at the first that answers false; true when none did.
template <class Visit> bool VisitSides(const Cycle& cycle, Visit visit)
{
    // The snapshot gives indexed access, which a list lacks, and its references keep the vertices
    // alive during the visit. A cycle of two vertices reports its side twice, once in each
    // direction.
    const std::vector<VertexPtr> vertices = Snapshot(cycle);
    const std::size_t n = vertices.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        const VertexPtr& v = vertices[i];
        const VertexPtr& w = vertices[(i + 1) % n];
        if (v && w && !visit(v, w))
        {
            return false;
        }
    }
    return true;
}

// Index of the first entry holding vertex, or -1.
long FirstIndexOf(const std::vector<VertexPtr>& vertices, const EdgeVertex* vertex)
{
    for (std::size_t i = 0; i < vertices.size(); ++i)
    {
        if (vertices[i].Get() == vertex)
        {
            return static_cast<long>(i);
        }
    }
    return -1;
}

// At the first position holding the key's first vertex, the cyclic
// successor or predecessor is the key's second vertex.
bool HasSide(const Cycle& cycle, const EdgeKey& key)
{
    if (cycle.size() < 2)
    {
        return false;
    }
    const std::vector<VertexPtr> vertices = Snapshot(cycle);
    const long n = static_cast<long>(vertices.size());
    const long i = FirstIndexOf(vertices, key.First().Get());
    if (i < 0)
    {
        return false;
    }
    const EdgeVertex* second = key.Second().Get();
    // Adding n before the modulo keeps the predecessor's index from going negative when i is 0.
    return vertices[(i + 1) % n].Get() == second || vertices[(i + n - 1) % n].Get() == second;
}

bool PassesPairTest(const CyclePtr& a, const CyclePtr& b, const EdgeKey& key)
{
    // The same cycle can be entered twice for one side, and a cycle must not be merged with
    // itself.
    if (!a || !b || a == b || !HasSide(*a, key) || !HasSide(*b, key))
    {
        return false;
    }
    // Cycles sharing a second side would merge into a cycle that visits a
    // vertex twice.
    return VisitSides(*a,
                      [&](const VertexPtr& v, const VertexPtr& w)
                      {
                          // For a = p q r s and b = p q r t, a merge at (p, q) would give q r s p
                          // t r, with r in it twice. The second common side (q, r) rules the pair
                          // out.
                          const EdgeKey side(v, w);
                          return side.IsSameSide(key) || !HasSide(*b, side);
                      });
}

// Reverses cycle in place when the first occurrence of p is preceded by q,
// so that q follows p.
void OrientSoThatSecondFollowsFirst(Cycle& cycle, const EdgeVertex* p, const EdgeVertex* q)
{
    const std::vector<VertexPtr> vertices = Snapshot(cycle);
    const long n = static_cast<long>(vertices.size());
    const long i = FirstIndexOf(vertices, p);
    if (i >= 0 && vertices[(i + n - 1) % n].Get() == q)
    {
        cycle.Reverse();
    }
}

// Joins a and b at their common side (p, q): a from q forward up to p, then
// b from p backward down to q; the side itself disappears.
CyclePtr MergeAtSide(Cycle& a, Cycle& b, const EdgeKey& key)
{
    // With a = p q r s and b = p q t u the result is q r s p u t. Both cycles must contain the
    // side, which PassesPairTest has checked. Orienting them may reverse a and b themselves, which
    // is acceptable only because the caller then drops both.
    const EdgeVertex* p = key.First().Get();
    const EdgeVertex* q = key.Second().Get();
    OrientSoThatSecondFollowsFirst(a, p, q);
    OrientSoThatSecondFollowsFirst(b, p, q);

    CyclePtr merged(new Cycle(a.m_box));
    merged->m_box.Extend(b.m_box);

    const std::vector<VertexPtr> va = Snapshot(a);
    const long na = static_cast<long>(va.size());
    const long ia = FirstIndexOf(va, p);
    // Starts after p, because the walk through b contributes p as its first vertex.
    for (long k = 1; k < na && va[(ia + k) % na].Get() != p; ++k)
    {
        merged->push_back(va[(ia + k) % na]);
    }
    const std::vector<VertexPtr> vb = Snapshot(b);
    const long nb = static_cast<long>(vb.size());
    const long ib = FirstIndexOf(vb, p);
    // Stops before q, which the walk through a has already added.
    for (long k = 0; k < nb && vb[(ib - k + nb) % nb].Get() != q; ++k)
    {
        merged->push_back(vb[(ib - k + nb) % nb]);
    }
    return merged;
}

void EraseFirst(CycleList& cycles, const CyclePtr& cycle)
{
    const CycleList::iterator it = std::find(cycles.begin(), cycles.end(), cycle);
    if (it != cycles.end())
    {
        cycles.erase(it);
    }
}

} // namespace

// The lesser vertex goes first, so a side gets the same key from either direction of travel as
// long as VertexLess can tell its ends apart.
EdgeKey::EdgeKey(const ReferencePtr<EdgeVertex>& a, const ReferencePtr<EdgeVertex>& b)
    : m_first(VertexLess(a.Get(), b.Get()) ? a : b), m_second(VertexLess(a.Get(), b.Get()) ? b : a)
{
}

bool operator<(const EdgeKey& a, const EdgeKey& b) noexcept
{
    if (StrictVertexLess(a.m_first.Get(), b.m_first.Get()))
    {
        return true;
    }
    // The first vertices differ and a's is not the lesser, so a's key comes later; the second
    // vertices decide only between keys with the same first one.
    if (a.m_first != b.m_first)
    {
        return false;
    }
    return StrictVertexLess(a.m_second.Get(), b.m_second.Get());
}

bool CycleCollection::PositionLess::operator()(const ReferencePtr<EdgeVertex>& a,
                                               const ReferencePtr<EdgeVertex>& b) const noexcept
{
    if (!a || !b)
    {
        return !a && b;
    }
    // Positions are compared without a tolerance, so vertices from two cells are welded only if
    // both cells computed identical coordinates.
    return PositionLessThan(a->m_position, b->m_position);
}

bool CycleCollection::PositionLess::operator()(const ReferencePtr<EdgeVertex>& a,
                                               const Vector<float, 3>& b) const noexcept
{
    // This overload and the next let m_vertices be searched by a bare position, without building a
    // vertex. Null sorts before any position, as in the overload for two vertices.
    return !a || PositionLessThan(a->m_position, b);
}

bool CycleCollection::PositionLess::operator()(const Vector<float, 3>& a,
                                               const ReferencePtr<EdgeVertex>& b) const noexcept
{
    return b && PositionLessThan(a, b->m_position);
}

void CycleCollection::AddCycle(const Cycle& cycle)
{
    if (cycle.empty())
    {
        return;
    }
    CyclePtr welded(new Cycle(cycle.m_box));
    for (const VertexPtr& vertex : cycle)
    {
        if (!vertex)
        {
            continue;
        }
        const VertexSet::iterator found = m_vertices.find(vertex->m_position);
        if (found != m_vertices.end())
        {
            // The first vertex stored at a position stands for all later ones, whose own edge
            // number, normal and colour are not taken over.
            welded->push_back(*found);
        }
        else
        {
            // A copy goes into the set, so the caller's vertices are not shared with the
            // collection.
            const VertexPtr copy(new EdgeVertex(*vertex));
            m_vertices.insert(copy);
            welded->push_back(copy);
        }
    }
    m_cycles.push_back(welded);
}

void CycleCollection::MergeCycles()
{
    if (m_cycles.empty())
    {
        return;
    }
    SideMap sides;
    for (const CyclePtr& cycle : m_cycles)
    {
        if (!cycle)
        {
            continue;
        }
        VisitSides(*cycle,
                   [&](const VertexPtr& v, const VertexPtr& w)
                   {
                       if (v->m_edge != kNoCubeEdge && IsAxisParallel(*v, *w))
                       {
                           sides[EdgeKey(v, w)].push_back(cycle);
                       }
                       return true;
                   });
    }

    int merges = 0;
    while (m_cycles.size() > 1)
    {
        SideMap::iterator taken = sides.end();
        for (SideMap::iterator it = sides.begin(); it != sides.end(); ++it)
        {
            // A side held by one cycle has nothing to merge with, and one held by three or more
            // gives no clear pair. Holders are replaced but not added during merging, so these
            // counts do not change.
            if (it->second.size() == 2 && PassesPairTest(it->second[0], it->second[1], it->first))
            {
                taken = it;
                break;
            }
        }
        if (taken == sides.end())
        {
            break;
        }
        // These references keep both cycles alive after they leave m_cycles, since the holder
        // lists below are still compared with them.
        const CyclePtr a = taken->second[0];
        const CyclePtr b = taken->second[1];
        const CyclePtr merged = MergeAtSide(*a, *b, taken->first);
        EraseFirst(m_cycles, a);
        EraseFirst(m_cycles, b);
        m_cycles.push_back(merged);

        // The remaining sides of a and b now belong to the merged cycle. Without this update later
        // rounds would merge cycles that are no longer in the collection.
        VisitSides(*merged,
                   [&](const VertexPtr& v, const VertexPtr& w)
                   {
                       const SideMap::iterator entry = sides.find(EdgeKey(v, w));
                       if (entry == sides.end())
                       {
                           return true;
                       }
                       for (CyclePtr& holder : entry->second)
                       {
                           if (holder == a || holder == b)
                           {
                               holder = merged;
                           }
                       }
                       return true;
                   });
        // The joined side is now inside the polygon. The iterator is still valid, because the map
        // was only searched since it was found.
        sides.erase(taken);
        if (++merges >= kMaxMerges)
        {
            break;
        }
    }
}

void CycleCollection::Clear()
{
    // Both are emptied together, or new cycles would be welded to vertices left from the old ones.
    m_vertices.clear();
    m_cycles.clear();
}

} // namespace Korbel
