#pragma once

#include "foundation/cadcam/qv3dIDistCalcMesh.h"
#include "foundation/misc/qvAutoPointer.h"

#include <cstdint>
#include <vector>

namespace distcalc
{

// One remembered answer of a thread.
template <class T> struct qvProxyCacheEntry
{
    T m_pointX, m_pointY, m_pointZ;
    T m_closestX, m_closestY, m_closestZ;
    T m_normalX, m_normalY, m_normalZ;
    T m_distance;
    // Entries stored by a query without normal must not answer one with it.
    bool m_hasNormal;
};

// The recent answers of one thread, overwritten in ring order once full.
template <class T> class qvProxyThreadCache
{
public:
    typedef cadcam::qvTPoint3d<T> Point;

    static constexpr int32_t kCapacity = 10;

    qvProxyThreadCache();

    // The first entry whose query point is within the hit distance, or null.
    qvProxyCacheEntry<T>* Find(const Point& point);
    // Appends until full, then replaces the oldest entry.
    void Store(const qvProxyCacheEntry<T>& entry);

    int32_t GetCapacity() const { return m_capacity; }
    const std::vector<qvProxyCacheEntry<T>>& GetEntries() const { return m_entries; }

private:
    int32_t m_capacity;
    std::vector<qvProxyCacheEntry<T>> m_entries;
    int32_t m_next;
};

// Wraps a calculator and answers repeated queries of a thread from that
// thread's cache.
template <class T> class qv3dDistCalcMeshProxy : public qv3dIDistCalcMesh<T>
{
public:
    typedef typename qv3dIDistCalcMesh<T>::Point Point;
    typedef typename qv3dIDistCalcMesh<T>::Mesh Mesh;

    explicit qv3dDistCalcMeshProxy(const misc::qvAutoPointer<qv3dIDistCalcMesh<T>>& calculator);
    ~qv3dDistCalcMeshProxy() override;

    const Mesh* GetMesh() const override;
    T GetDistance(const Point& point, Point& closest, Point& normal) override;
    T GetDistance(const Point& point, Point& closest) override;
    T GetDistance(const Point& point) override;
    T GetSquaredDistance(const Point& point) override;

    std::size_t GetCacheCount() const { return m_caches.size(); }

private:
    qv3dIDistCalcMesh<T>& Calculator() const;
    // Null for a thread without a cache; such a thread is served uncached.
    qvProxyThreadCache<T>* ThreadCache() const;

    std::vector<misc::qvAutoPointer<qvProxyThreadCache<T>>> m_caches;
    misc::qvAutoPointer<qv3dIDistCalcMesh<T>> m_calculator;
};

extern template class qvProxyThreadCache<float>;
extern template class qv3dDistCalcMeshProxy<float>;

} // namespace distcalc
