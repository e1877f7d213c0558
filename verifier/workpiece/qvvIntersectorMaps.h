#pragma once

#include "verifier/util/qvvFieldInterleaving.h"
#include "verifier/workpiece/qvvSolidIntersectorInterface.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <typeinfo>

// The keyed intersector maps of the move simulation beside the solid
// intersector map: polygon intersectors per view, turning intersection
// buffers per workpiece, accumulated cutting lengths per key object.

namespace Verifier
{

class qvvListSurface;
class qvvPolygonIntersector;
class qvvTurningIntersector;

namespace detail
{

inline bool ChangedOf(bool changed)
{
    return changed;
}
inline bool ChangedOf(const qvvSolidIntersectorFlushResult& result)
{
    return result.m_changed;
}

class qvvKeyedEntry
{
public:
    virtual ~qvvKeyedEntry() = default;
    virtual bool Flush() = 0;
    virtual void Reset() = 0;
    virtual const std::type_info& GetType() const = 0;
    virtual void* GetObject() = 0;
};

template <class T> class qvvTKeyedEntry : public qvvKeyedEntry
{
public:
    explicit qvvTKeyedEntry(T* object) : m_object(object) {}
    bool Flush() override { return ChangedOf(m_object->Flush()); }
    void Reset() override { m_object->Reset(); }
    const std::type_info& GetType() const override { return typeid(T); }
    void* GetObject() override { return m_object.get(); }

private:
    std::unique_ptr<T> m_object;
};

} // namespace detail

// Owned objects by int32 key, in key order, built from a parameter record and
// built again when a call brings other parameters. The stored kind T needs
// `T::Parameters`, a constructor from them, `HasParameters (parameters)`,
// `Flush ()` (bool or a flush result) and `Reset ()`. An object is flushed
// before it is deleted, so that nothing it buffers is lost.
class qvvKeyedObjectMap
{
public:
    qvvKeyedObjectMap() = default;
    // Flushes and deletes what is left; never throws.
    ~qvvKeyedObjectMap();
    qvvKeyedObjectMap(const qvvKeyedObjectMap&) = delete;
    qvvKeyedObjectMap& operator=(const qvvKeyedObjectMap&) = delete;

    template <class T> T* GetOrCreate(int32_t key, const typename T::Parameters& parameters)
    {
        auto found = m_entries.find(key);
        if (found != m_entries.end())
        {
            if (found->second->GetType() == typeid(T))
            {
                T* object = static_cast<T*>(found->second->GetObject());
                if (object->HasParameters(parameters))
                    return object;
            }
            DeleteEntry(found);
        }
        std::unique_ptr<T> object(new T(parameters));
        std::unique_ptr<detail::qvvKeyedEntry> entry(new detail::qvvTKeyedEntry<T>(object.get()));
        T* result = object.release();
        m_entries.emplace(key, std::move(entry));
        return result;
    }

    // Flushes every object in key order; whether any changed the workpiece.
    bool FlushEntries();
    void ResetEntries();
    // Flushes, then deletes every object in key order.
    void Clear();
    bool Contains(int32_t key) const { return m_entries.count(key) != 0; }
    size_t GetSize() const { return m_entries.size(); }
    // visit(T&) for each object of kind T, in key order.
    template <class T, class TVisit> void ForEachOf(TVisit visit)
    {
        for (auto& entry : m_entries)
            if (entry.second->GetType() == typeid(T))
                visit(*static_cast<T*>(entry.second->GetObject()));
    }

private:
    typedef std::map<int32_t, std::unique_ptr<detail::qvvKeyedEntry>> Entries;
    void DeleteEntry(Entries::iterator entry);

    Entries m_entries;
};

// The polygon intersectors of one view and interleaving.
class qvvPolygonIntersectorMap
{
public:
    explicit qvvPolygonIntersectorMap(qvvListSurface* surface) : m_surface(surface) {}

    template <class T = qvvPolygonIntersector>
    T* GetPolygonIntersector(int32_t key, const typename T::Parameters& parameters)
    {
        return m_objects.GetOrCreate<T>(key, parameters);
    }
    bool Flush() { return m_objects.FlushEntries(); }
    void Clear() { m_objects.Clear(); }
    size_t GetSize() const { return m_objects.GetSize(); }
    qvvListSurface* GetContext() const { return m_surface; }

private:
    qvvKeyedObjectMap m_objects;
    qvvListSurface* m_surface;
};

// The turning intersection buffers of one interleaving.
class qvvTurningIntersectorMap
{
public:
    qvvTurningIntersectorMap() = default;
    // As every per-interleaving structure is made; both are ignored.
    template <class TOwner> qvvTurningIntersectorMap(TOwner*, const FieldInterleaving&) {}

    template <class T = qvvTurningIntersector>
    T* GetTurningIntersector(int32_t key, const typename T::Parameters& parameters)
    {
        return m_objects.GetOrCreate<T>(key, parameters);
    }
    bool FlushAll() { return m_objects.FlushEntries(); }
    void ResetAll() { m_objects.ResetEntries(); }
    void Clear() { m_objects.Clear(); }
    size_t GetSize() const { return m_objects.GetSize(); }
    // visit(qvvTurningIntersector&) for each intersector (the debug drawing).
    template <class TVisit> void ForEachIntersector(TVisit visit)
    {
        m_objects.ForEachOf<qvvTurningIntersector>(visit);
    }

private:
    qvvKeyedObjectMap m_objects;
};

inline void qvvFlushInterleavedStructure(qvvTurningIntersectorMap& map)
{
    map.FlushAll();
}

// The cutting length accumulated per key object (a tool element, say).
class qvvAccumulatedLengthMap
{
public:
    qvvAccumulatedLengthMap() = default;
    template <class TOwner> qvvAccumulatedLengthMap(TOwner*, const FieldInterleaving&) {}

    // The entry of the key, made with 0 when absent.
    float& Get(const void* key) { return m_lengths[key]; }
    bool Contains(const void* key) const { return m_lengths.count(key) != 0; }
    void Clear() { m_lengths.clear(); }
    size_t GetSize() const { return m_lengths.size(); }

private:
    std::map<const void*, float> m_lengths;
};

// Lengths hold no buffered work.
inline void qvvFlushInterleavedStructure(qvvAccumulatedLengthMap&) {}

// Splits the traces where the length accumulated for the key passes the
// limit; position becomes the first trace beyond it (the end when every
// trace lies within it). Disabled, the length starts again from 0 and every
// trace counts as beyond. A trace kind needs start, end and interpolated
// frames and a constructor from two frames.
template <class Traces>
void SplitTracesAtAccumulatedLength(bool enabled, Traces& traces, const void* key,
                                    qvvAccumulatedLengthMap& map, float limit,
                                    typename Traces::iterator& position)
{
    typedef typename Traces::value_type Trace;
    float& accumulated = map.Get(key);
    position = traces.begin();
    if (!enabled)
    {
        accumulated = 0.0f;
        return;
    }
    if (limit <= accumulated)
        return;
    for (auto trace = traces.begin(); trace != traces.end(); ++trace)
    {
        const auto start = trace->GetStartFrame();
        const auto end = trace->GetEndFrame();
        const float length = (end.m_position - start.m_position).Length();
        accumulated += length;
        if (accumulated > limit)
        {
            const float t = 1.0f - (accumulated - limit) / length;
            const auto split = trace->GetInterpolatedFrame(t);
            *trace = Trace(start, split);
            position = traces.insert(std::next(trace), Trace(split, end));
            return;
        }
    }
    position = traces.end();
}

} // namespace Verifier
