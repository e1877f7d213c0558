#include "foundation/geometry/qvMeshBuild.h"

#include "foundation/geometry/qvMeshBuildTolerances.h"
#include "foundation/misc/qvException.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace cadcam
{

namespace
{

// Rounded to T before the comparison, so the float instance overflows to
// infinity exactly where float arithmetic would.
template <class T> T SquaredDistance(const qvTPoint3d<T>& a, const qvTPoint3d<T>& b)
{
    const long double dx = static_cast<long double>(a.x) - b.x;
    const long double dy = static_cast<long double>(a.y) - b.y;
    const long double dz = static_cast<long double>(a.z) - b.z;
    return static_cast<T>(dx * dx + dy * dy + dz * dz);
}

// The double instance squares in extended precision so that only points
// beyond the limit itself are refused.
template <class T> bool IsBeyondLimit(const qvTPoint3d<T>& p)
{
    const T squared = SquaredDistance(p, qvTPoint3d<T>());
    // Written so that a NaN coordinate is refused too: it would break the
    // ordering of the weld.
    return !(std::sqrt(static_cast<long double>(squared)) <= kMeshBuildCoordinateLimit);
}

template <> bool IsBeyondLimit<double>(const qvTPoint3d<double>& p)
{
    const long double x = p.x;
    const long double y = p.y;
    const long double z = p.z;
    return !(std::sqrt(x * x + y * y + z * z) <= kMeshBuildCoordinateLimit);
}

template <class T> bool IsDegenerateEdge(const qvTPoint3d<T>& a, const qvTPoint3d<T>& b)
{
    return SquaredDistance(a, b) < static_cast<T>(kMeshBuildPointTolerance);
}

template <class T> bool LessXyz(const qvTPoint3d<T>& a, const qvTPoint3d<T>& b)
{
    if (a.x != b.x)
        return a.x < b.x;
    if (a.y != b.y)
        return a.y < b.y;
    return a.z < b.z;
}

template <class T> bool SamePoint(const qvTPoint3d<T>& a, const qvTPoint3d<T>& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Bits of a coordinate with -0 taken as +0, so that equal points hash alike.
inline uint64_t CoordinateBits(float value)
{
    const float canonical = value == 0.0f ? 0.0f : value;
    uint32_t bits;
    std::memcpy(&bits, &canonical, sizeof(bits));
    return bits;
}

inline uint64_t CoordinateBits(double value)
{
    const double canonical = value == 0.0 ? 0.0 : value;
    uint64_t bits;
    std::memcpy(&bits, &canonical, sizeof(bits));
    return bits;
}

template <class T> uint64_t HashPoint(const qvTPoint3d<T>& p)
{
    constexpr uint64_t kOdd = 0x9E3779B97F4A7C15ull;
    uint64_t h = CoordinateBits(p.x) * kOdd;
    h = (h ^ (h >> 29) ^ CoordinateBits(p.y)) * kOdd;
    h = (h ^ (h >> 29) ^ CoordinateBits(p.z)) * kOdd;
    return h ^ (h >> 32);
}

// False for a degenerate triangle; a corner beyond the limit throws 3514.
template <class T>
bool IsTriangleKept(const qvTPoint3d<T>& p1, const qvTPoint3d<T>& p2, const qvTPoint3d<T>& p3)
{
    if (IsDegenerateEdge(p1, p2) || IsDegenerateEdge(p2, p3) || IsDegenerateEdge(p3, p1))
        return false;
    if (IsBeyondLimit(p1) || IsBeyondLimit(p2) || IsBeyondLimit(p3))
        throw misc::qvException(kMeshInfinityPointsError,
                                "Operation failed because meshes have infinity points", nullptr);
    return true;
}

// A slot of the weld table that holds no point number.
constexpr uint32_t kEmptySlot = 0xFFFFFFFFu;

template <class T> struct NumberedPoint
{
    qvTPoint3d<T> m_point;
    uint32_t m_number;
};

template <class V> void ReserveGrowing(V& list, std::size_t more)
{
    const std::size_t needed = list.size() + more;
    if (needed > list.capacity())
        list.reserve(std::max(needed, 2 * list.capacity()));
}

} // namespace

template <class T> MeshBuildLists<T> CreateMeshBuildLists()
{
    return MeshBuildLists<T>(
        misc::qvAutoPointer<std::vector<qvMeshTriangle<qvTPoint3d<T>>>>(
            new std::vector<qvMeshTriangle<qvTPoint3d<T>>>()),
        misc::qvAutoPointer<std::vector<qvTPoint3d<T>>>(new std::vector<qvTPoint3d<T>>()));
}

template <class T> void ReserveMeshBuildPoints(const MeshBuildLists<T>& lists, std::size_t n)
{
    lists.second->reserve(n + 2);
}

template <class T>
void AddMeshTriangle(const MeshBuildLists<T>& lists, const qvTPoint3d<T>& p1,
                     const qvTPoint3d<T>& p2, const qvTPoint3d<T>& p3, const qvTPoint3d<T>& normal)
{
    if (!IsTriangleKept(p1, p2, p3))
        return;
    std::vector<qvTPoint3d<T>>& points = *lists.second;
    std::vector<qvMeshTriangle<qvTPoint3d<T>>>& triangles = *lists.first;
    // Both reservations first, so that a failed allocation leaves the lists
    // in step; doubled, so that filling stays linear.
    ReserveGrowing(points, 3);
    ReserveGrowing(triangles, 1);
    points.push_back(p1);
    points.push_back(p2);
    points.push_back(p3);
    triangles.emplace_back(kUnassignedVertexIndex, kUnassignedVertexIndex, kUnassignedVertexIndex,
                           normal);
}

void AddTriangleWithFaceNormal(const MeshBuildLists<float>& lists, const qvTPoint3d<float>& p1,
                               const qvTPoint3d<float>& p2, const qvTPoint3d<float>& p3)
{
    const float ax = p3.x - p2.x, ay = p3.y - p2.y, az = p3.z - p2.z;
    const float bx = p1.x - p2.x, by = p1.y - p2.y, bz = p1.z - p2.z;
    const qvTPoint3d<float> normal(ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx);
    AddMeshTriangle(lists, p1, p2, p3, normal);
}

template <class T>
void FillMeshFromBuildLists(qvContainerMesh<T>& mesh, const MeshBuildLists<T>& lists)
{
    const std::vector<qvTPoint3d<T>>& collected = *lists.second;
    // Missing lists fail before the mesh is looked at.
    static_cast<void>(*lists.first);
    // Touched before the early return so that a mesh without lists fails
    // the same way whatever the lists hold.
    if (mesh.GetPointList().IsNull() || mesh.GetTriangleList().IsNull())
        misc::ThrowNullPointerAccess();
    if (collected.empty())
        return;
    qvMeshWelder<T>(lists).FillMesh(mesh);
}

template <class T> qvMeshWelder<T>::qvMeshWelder(std::size_t triangles)
{
    m_triangles.reserve(triangles);
    // A closed surface has about half as many vertices as triangles.
    m_points.reserve(triangles / 2 + 16);
    Rehash(m_points.capacity());
}

template <class T>
qvMeshWelder<T>::qvMeshWelder(const MeshBuildLists<T>& lists) : qvMeshWelder(lists.first->size())
{
    const std::vector<qvTPoint3d<T>>& collected = *lists.second;
    m_triangles = *lists.first;
    // Corners without a record are left out, records without corners keep
    // their unassigned indices (and are refused by the mesh).
    const std::size_t corners = std::min(collected.size(), 3 * m_triangles.size());
    for (std::size_t i = 0; i < corners; ++i)
    {
        Reserve(1);
        m_triangles[i / 3].m_vertexIndex[i % 3] = Weld(collected[i], i % 3);
    }
}

template <class T>
void qvMeshWelder<T>::AddTriangle(const qvTPoint3d<T>& p1, const qvTPoint3d<T>& p2,
                                  const qvTPoint3d<T>& p3, const qvTPoint3d<T>& normal)
{
    if (!IsTriangleKept(p1, p2, p3))
        return;
    // All room first, so that a failed allocation leaves no point without
    // its triangle.
    Reserve(3);
    ReserveGrowing(m_triangles, 1);
    const uint32_t a = Weld(p1, 0);
    const uint32_t b = Weld(p2, 1);
    const uint32_t c = Weld(p3, 2);
    m_triangles.emplace_back(a, b, c, normal);
}

template <class T> void qvMeshWelder<T>::FillMesh(qvContainerMesh<T>& mesh)
{
    if (mesh.GetPointList().IsNull() || mesh.GetTriangleList().IsNull())
        misc::ThrowNullPointerAccess();
    if (m_triangles.empty())
        return;
    m_slots = std::vector<uint32_t>();

    // Only the distinct points are sorted, then the corners renumbered.
    std::vector<NumberedPoint<T>> sorted;
    sorted.reserve(m_points.size());
    for (std::size_t number = 0; number < m_points.size(); ++number)
        sorted.push_back(NumberedPoint<T>{m_points[number], static_cast<uint32_t>(number)});
    std::sort(sorted.begin(), sorted.end(),
              [](const NumberedPoint<T>& a, const NumberedPoint<T>& b)
              { return LessXyz(a.m_point, b.m_point); });
    std::vector<uint32_t> place(sorted.size());
    for (std::size_t i = 0; i < sorted.size(); ++i)
    {
        m_points[i] = sorted[i].m_point;
        place[sorted[i].m_number] = static_cast<uint32_t>(i);
    }
    for (qvMeshTriangle<qvTPoint3d<T>>& triangle : m_triangles)
        for (uint32_t& index : triangle.m_vertexIndex)
            if (index != kUnassignedVertexIndex)
                index = place[index];

    // Through the mesh so that its lists' sharers see the contents and
    // derived meshes refresh their caches.
    mesh.SwapContents(m_points, m_triangles);
    m_points = std::vector<qvTPoint3d<T>>();
    m_triangles = std::vector<qvMeshTriangle<qvTPoint3d<T>>>();
    Rehash(0);
}

template <class T> void qvMeshWelder<T>::Reserve(std::size_t points)
{
    ReserveGrowing(m_points, points);
    // Doubled, so that growing stays linear.
    if (2 * (m_points.size() + points) > m_slots.size())
        Rehash(2 * (m_points.size() + points));
}

template <class T> uint32_t qvMeshWelder<T>::Weld(const qvTPoint3d<T>& p, std::size_t corner)
{
    // Any number whose point equals p is p's number, whenever it was kept.
    for (const uint32_t number : m_recent)
        if (number < m_points.size() && SamePoint(m_points[number], p))
            return m_recent[corner] = number;
    return m_recent[corner] = LookUp(p);
}

template <class T> uint32_t qvMeshWelder<T>::LookUp(const qvTPoint3d<T>& p)
{
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t slot = HashPoint(p) & mask;; slot = (slot + 1) & mask)
    {
        const uint32_t number = m_slots[slot];
        if (number == kEmptySlot)
        {
            m_slots[slot] = static_cast<uint32_t>(m_points.size());
            m_points.push_back(p);
            return m_slots[slot];
        }
        if (SamePoint(m_points[number], p))
            return number;
    }
}

template <class T> void qvMeshWelder<T>::Rehash(std::size_t points)
{
    std::size_t size = 16;
    while (size < 2 * points)
        size *= 2;
    std::vector<uint32_t> slots(size, kEmptySlot);
    const std::size_t mask = size - 1;
    for (std::size_t number = 0; number < m_points.size(); ++number)
    {
        std::size_t slot = HashPoint(m_points[number]) & mask;
        while (slots[slot] != kEmptySlot)
            slot = (slot + 1) & mask;
        slots[slot] = static_cast<uint32_t>(number);
    }
    m_slots.swap(slots);
}

template <class T> void MergeMesh(qvContainerMesh<T>& mesh, const qvContainerMesh<T>& other)
{
    mesh.Merge(other);
}

void AssignMeshContents(const qvContainerMesh<double>& source, qvContainerMesh<double>& target)
{
    target = source;
}

void ConvertMeshToFloat(const qvContainerMesh<double>& source, qvContainerMesh<float>& target)
{
    ConvertMesh(source, target);
}

#define QV_MESH_BUILD_INSTANCE(T)                                                                  \
    template MeshBuildLists<T> CreateMeshBuildLists<T>();                                          \
    template void ReserveMeshBuildPoints<T>(const MeshBuildLists<T>&, std::size_t);                \
    template void AddMeshTriangle<T>(const MeshBuildLists<T>&, const qvTPoint3d<T>&,               \
                                     const qvTPoint3d<T>&, const qvTPoint3d<T>&,                   \
                                     const qvTPoint3d<T>&);                                        \
    template void FillMeshFromBuildLists<T>(qvContainerMesh<T>&, const MeshBuildLists<T>&);        \
    template void MergeMesh<T>(qvContainerMesh<T>&, const qvContainerMesh<T>&);                    \
    template class qvMeshWelder<T>;

QV_MESH_BUILD_INSTANCE(float)
QV_MESH_BUILD_INSTANCE(double)

#undef QV_MESH_BUILD_INSTANCE

} // namespace cadcam
