/*
 * Puts a small cache of recent answers in front of another mesh distance calculator. Each OpenMP
 * thread number has its own cache, so lookups need no lock. A query first searches the cache of
 * its thread, and on a miss asks the calculator and stores the answer. A thread without a slot
 * goes straight to the calculator.
 */
#include "foundation/cadcam/qv3dDistCalcMeshProxy.h"

#include "foundation/cadcam/qvCadcamTolerances.h"
#include "foundation/misc/qvOpenMPParams.h"

#include <omp.h>

#include <algorithm>

namespace distcalc
{

// Takes the larger of the configured thread count and OpenMP's own limit, and at least 1: 4
// configured and a limit of 8 give 8 slots.
int32_t GetThreadSlotCount()
{
    return std::max<int32_t>(std::max<int32_t>(qvOpenMPParams::GetThreadCount(), 1),
                             omp_get_max_threads());
}

int32_t GetThreadSlot(std::size_t slotCount)
{
    const int thread = omp_get_thread_num();
    // A team can be larger than the number of slots counted earlier; -1 tells the caller to work
    // without a cache.
    if (thread < 0 || static_cast<std::size_t>(thread) >= slotCount)
        return -1;
    return thread;
}

template <class T>
qvProxyThreadCache<T>::qvProxyThreadCache() : m_capacity(kCapacity), m_entries(), m_next(0)
{
    m_entries.reserve(m_capacity);
}

template <class T> qvProxyCacheEntry<T>* qvProxyThreadCache<T>::Find(const Point& point)
{
    for (qvProxyCacheEntry<T>& entry : m_entries)
    {
        const T dx = entry.m_pointX - point.x;
        const T dy = entry.m_pointY - point.y;
        const T dz = entry.m_pointZ - point.z;
        const T squared = (dx * dx + dy * dy) + dz * dz;
        // A nearby point also counts as a hit, so the caller may get the answer of a stored point
        // that differs slightly from its own.
        if (squared < kProxyHitSquaredDistance)
            return &entry;
    }
    return nullptr;
}

// Appends until the capacity is reached, then overwrites the slots in turn, starting with the
// first. With a capacity of 4 the fifth entry replaces slot 0 and the sixth slot 1. It does not
// look for duplicates, so callers search with Find first.
template <class T> void qvProxyThreadCache<T>::Store(const qvProxyCacheEntry<T>& entry)
{
    if (static_cast<int32_t>(m_entries.size()) < m_capacity)
    {
        m_entries.push_back(entry);
        return;
    }
    m_entries[m_next] = entry;
    m_next = (m_next + 1) % m_capacity;
}

namespace
{

template <class T>
qvProxyCacheEntry<T> MakeEntry(const cadcam::qvTPoint3d<T>& point,
                               const cadcam::qvTPoint3d<T>& closest,
                               const cadcam::qvTPoint3d<T>& normal, T distance, bool hasNormal)
{
    return qvProxyCacheEntry<T>{point.x,  point.y,  point.z,  closest.x, closest.y, closest.z,
                                normal.x, normal.y, normal.z, distance,  hasNormal};
}

} // namespace

template <class T>
qv3dDistCalcMeshProxy<T>::qv3dDistCalcMeshProxy(
    const misc::qvAutoPointer<qv3dIDistCalcMesh<T>>& calculator)
    : m_caches(), m_calculator(calculator)
{
    const int32_t count = GetThreadSlotCount();
    m_caches.reserve(count);
    for (int32_t i = 0; i < count; ++i)
        m_caches.emplace_back(new qvProxyThreadCache<T>());
}

template <class T> qv3dDistCalcMeshProxy<T>::~qv3dDistCalcMeshProxy() = default;

template <class T> qv3dIDistCalcMesh<T>& qv3dDistCalcMeshProxy<T>::Calculator() const
{
    if (m_calculator.IsNull())
        misc::ThrowNullPointerAccess();
    return *m_calculator.GetPointer();
}

// Returns null when the current thread has no slot, which callers treat as a request to bypass the
// cache.
template <class T> qvProxyThreadCache<T>* qv3dDistCalcMeshProxy<T>::ThreadCache() const
{
    const int32_t slot = GetThreadSlot(m_caches.size());
    if (slot < 0)
        return nullptr;
    if (m_caches[slot].IsNull())
        misc::ThrowNullPointerAccess();
    return m_caches[slot].GetPointer();
}

template <class T>
const typename qv3dDistCalcMeshProxy<T>::Mesh* qv3dDistCalcMeshProxy<T>::GetMesh() const
{
    return Calculator().GetMesh();
}

template <class T>
T qv3dDistCalcMeshProxy<T>::GetDistance(const Point& point, Point& closest, Point& normal)
{
    qv3dIDistCalcMesh<T>& calculator = Calculator();
    qvProxyThreadCache<T>* cache = ThreadCache();
    if (cache == nullptr)
        return calculator.GetDistance(point, closest, normal);
    qvProxyCacheEntry<T>* hit = cache->Find(point);
    // An entry stored by the overload without normal has only a zero placeholder there, so it
    // cannot answer this query and the calculator is asked again.
    if (hit != nullptr && hit->m_hasNormal)
    {
        closest.Set(hit->m_closestX, hit->m_closestY, hit->m_closestZ);
        normal.Set(hit->m_normalX, hit->m_normalY, hit->m_normalZ);
        return hit->m_distance;
    }
    const T distance = calculator.GetDistance(point, closest, normal);
    const qvProxyCacheEntry<T> entry = MakeEntry(point, closest, normal, distance, true);
    // An answer without normal for this point is replaced where it is, so the
    // cache never holds the point twice.
    if (hit != nullptr)
        *hit = entry;
    else
        cache->Store(entry);
    return distance;
}

template <class T> T qv3dDistCalcMeshProxy<T>::GetDistance(const Point& point, Point& closest)
{
    qv3dIDistCalcMesh<T>& calculator = Calculator();
    qvProxyThreadCache<T>* cache = ThreadCache();
    if (cache == nullptr)
        return calculator.GetDistance(point, closest);
    // Any hit will do here, with or without a normal, because only the closest point and the
    // distance are read.
    if (const qvProxyCacheEntry<T>* hit = cache->Find(point))
    {
        closest.Set(hit->m_closestX, hit->m_closestY, hit->m_closestZ);
        return hit->m_distance;
    }
    const T distance = calculator.GetDistance(point, closest);
    // The false flag marks the zero normal as missing, so that the overload with normal does not
    // return it.
    cache->Store(MakeEntry(point, closest, Point(0, 0, 0), distance, false));
    return distance;
}

template <class T> T qv3dDistCalcMeshProxy<T>::GetDistance(const Point& point)
{
    Point closest(0, 0, 0);
    // Goes through the overload with the closest point, so the answer is cached and can serve
    // later queries that want that point.
    return this->GetDistance(point, closest);
}

template <class T> T qv3dDistCalcMeshProxy<T>::GetSquaredDistance(const Point& point)
{
    Point closest(0, 0, 0);
    // Derived from the cached distance instead of the calculator's own squared distance, so both
    // kinds of query share the same entries.
    return SquaredDistanceOf(this->GetDistance(point, closest));
}

template class qvProxyThreadCache<float>;
template class qv3dDistCalcMeshProxy<float>;

} // namespace distcalc
