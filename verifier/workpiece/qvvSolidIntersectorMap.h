#pragma once

#include "verifier/util/qvvFieldInterleaving.h"
#include "verifier/workpiece/qvvSolidIntersectorInterface.h"

#include <cstdint>
#include <functional>
#include <map>

namespace Verifier
{

class qvvListSurface;
class qvvToolElement;
class qvvWorkpiece;

// The intersectors of one thread, kept between moves and keyed by tool
// element, kind and options: building one is expensive. The map owns them; an
// entry may be null when its creation failed, so that it is not tried again.
class qvvSolidIntersectorMap
{
public:
    // What the factories are handed: the workpiece, or one view of it.
    struct Context
    {
        qvvWorkpiece* m_workpiece = nullptr;
        qvvListSurface* m_surface = nullptr;
    };

    // Builds an intersector for the element that the caller then owns, or
    // throws.
    typedef std::function<qvvSolidIntersectorInterface*(
        const qvvToolElement& element, const qvvSolidIntersectorSubtractionOptions& options,
        const Context& context)>
        FactoryCallback;

    // The interleaving is the caller's business; the map does not keep it.
    qvvSolidIntersectorMap(qvvWorkpiece* workpiece, const FieldInterleaving& interleaving);
    qvvSolidIntersectorMap(qvvListSurface* surface, const FieldInterleaving& interleaving);
    // Clear; never throws.
    ~qvvSolidIntersectorMap();
    qvvSolidIntersectorMap(const qvvSolidIntersectorMap&) = delete;
    qvvSolidIntersectorMap& operator=(const qvvSolidIntersectorMap&) = delete;

    // The intersector of the element for these options, made through the
    // factory on first use and made again when its static options no longer
    // fit; the options are made to conform to it. Null when the creation
    // failed, now or before. The map keeps the intersector.
    qvvSolidIntersectorInterface* GetIntersector(const qvvToolElement& element, bool threeAxis,
                                                 float firstOffset, float secondOffset,
                                                 qvvSolidIntersectorSubtractionOptions& options,
                                                 const FactoryCallback& factory);

    // Flushes every intersector in key order; whether any of them wrote.
    bool Flush();
    // Deletes every intersector in key order and empties the map; each is
    // flushed first so that nothing it buffers is lost.
    void Clear();

    // Takes ownership; an intersector already under the key is flushed and
    // deleted.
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
