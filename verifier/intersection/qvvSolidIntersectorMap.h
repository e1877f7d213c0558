#pragma once

#include "verifier/intersection/qvvSolidIntersectorInterface.h"
#include "verifier/simulation/qvvFieldInterleaving.h"

#include <cstdint>
#include <map>

namespace Verifier
{

class qvvListSurface;
class qvvWorkpiece;

// The intersectors of one thread, kept between moves and keyed by tool
// element: building one is expensive. The map owns them; an entry may be null
// when its creation failed, so that it is not tried again.
class qvvSolidIntersectorMap
{
public:
    // What the factories are handed: the workpiece, or one view of it.
    struct Context
    {
        qvvWorkpiece* m_workpiece = nullptr;
        qvvListSurface* m_surface = nullptr;
    };

    // The interleaving is the caller's business; the map does not keep it.
    qvvSolidIntersectorMap(qvvWorkpiece* workpiece, const FieldInterleaving& interleaving);
    qvvSolidIntersectorMap(qvvListSurface* surface, const FieldInterleaving& interleaving);
    ~qvvSolidIntersectorMap();
    qvvSolidIntersectorMap(const qvvSolidIntersectorMap&) = delete;
    qvvSolidIntersectorMap& operator=(const qvvSolidIntersectorMap&) = delete;

    // Flushes every intersector in key order; whether any of them wrote.
    bool Flush();
    // Deletes every intersector in key order, unflushed, and empties the map.
    void Clear();

    // Takes ownership; an intersector already under the key is deleted.
    void Insert(int32_t key, qvvSolidIntersectorInterface* intersector);
    bool Contains(int32_t key) const { return m_intersectors.count(key) != 0; }
    qvvSolidIntersectorInterface* Find(int32_t key) const;
    size_t GetSize() const { return m_intersectors.size(); }
    const Context& GetContext() const { return m_context; }

private:
    std::map<int32_t, qvvSolidIntersectorInterface*> m_intersectors;
    Context m_context;
};

// Rebuilding a set of maps flushes them first.
inline void qvvFlushInterleavedStructure(qvvSolidIntersectorMap& map)
{
    map.Flush();
}

} // namespace Verifier
