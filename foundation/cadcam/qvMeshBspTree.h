#pragma once

#include "foundation/geometry/qvTPoint3d.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace distcalc
{

// The calculator's own copy of a mesh: merged points and index triangles
// whose corners A, B, C are points[i[0]], points[i[1]], points[i[2]].
template <class T> struct qvDistCalcMeshData
{
    std::vector<cadcam::qvTPoint3d<T>> m_points;
    std::vector<std::array<int32_t, 3>> m_triangles;
};

// Where a thread's last query ended, to bound its next search.
template <class T> struct alignas(64) qvThreadLastPoint
{
    cadcam::qvTPoint3d<T> m_point;
    bool m_firstQuery = true;
};

// The last exact answer one thread computed for one triangle entry.
template <class T> struct qvTriangleQueryCache
{
    cadcam::qvTPoint3d<T> m_query;
    // Unit direction from the query point to the closest point.
    cadcam::qvTPoint3d<T> m_direction;
    T m_squaredDistance = 0;
    T m_distance = 0;
    bool m_valid = false;
};

// Precomputed from A, B, C so that a distance test needs no division.
template <class T> struct qvTriangleDistanceData
{
    cadcam::qvTPoint3d<T> m_normal;
    T m_normalSquared = 0;
    // 0 for a triangle too thin to have a plane: its edges give the distance.
    T m_inverseNormalSquared = 0;
    T m_inverseABSquared = 0;
    T m_inverseACSquared = 0;
    T m_inverseBCSquared = 0;
};

template <class T> struct qvBspTriangleEntry
{
    int32_t m_index = -1;
    qvTriangleDistanceData<T> m_data;
};

template <class T> class qvMeshBspNode
{
public:
    typedef cadcam::qvTPoint3d<T> Point;

    qvMeshBspNode(std::vector<qvBspTriangleEntry<T>>&& entries, qvMeshBspNode* parent);

    bool IsLeaf() const { return !m_below; }
    uint8_t GetSplitAxis() const { return m_axis; }
    const std::vector<qvBspTriangleEntry<T>>& GetEntries() const { return m_entries; }
    const qvMeshBspNode* GetParent() const { return m_parent; }
    const qvMeshBspNode* GetBelow() const { return m_below.get(); }
    const qvMeshBspNode* GetAbove() const { return m_above.get(); }
    // Squared distance from the point to the leaf box; 0 inside.
    T GetBoxSquaredDistance(const Point& point) const;

private:
    template <class U> friend class qvMeshBspTree;

    T m_split;
    uint8_t m_axis;
    std::vector<qvBspTriangleEntry<T>> m_entries;
    qvMeshBspNode* m_parent;
    std::unique_ptr<qvMeshBspNode> m_below;
    std::unique_ptr<qvMeshBspNode> m_above;
    Point m_center;
    std::array<Point, 3> m_axes;
    std::array<T, 3> m_extents;
};

template <class T> struct qvMeshDistanceResult
{
    // -1 when no triangle was found.
    int32_t m_index = -1;
    T m_distance = 0;
    cadcam::qvTPoint3d<T> m_closest;
    cadcam::qvTPoint3d<T> m_normal;
};

// Binary space partition over the triangles of a mesh data, with oriented
// boxes at the leaves. Queries from OpenMP threads run without locks.
template <class T> class qvMeshBspTree
{
public:
    typedef cadcam::qvTPoint3d<T> Point;
    typedef qvBspTriangleEntry<T> Entry;
    typedef qvMeshBspNode<T> Node;

    explicit qvMeshBspTree(const qvDistCalcMeshData<T>* data);
    ~qvMeshBspTree();
    qvMeshBspTree(const qvMeshBspTree&) = delete;
    qvMeshBspTree& operator=(const qvMeshBspTree&) = delete;

    // An entry for the triangle with its per-thread caches, all invalid.
    Entry InitTriangleEntry(int32_t index) const;
    // Filled before the build and emptied by it.
    std::vector<Entry>& GetEntries() { return m_entries; }

    // Moves the entries into a new tree; no entries give an empty tree. An
    // entry naming no triangle of the mesh data is an index range error.
    void BuildTree(int32_t minimumTriangles, int32_t depth);

    // Safe from several OpenMP threads at once; an empty tree answers index
    // -1, the largest float distance and the query point as closest point.
    qvMeshDistanceResult<T> FindClosest(const Point& point);

    const Node* GetRoot() const { return m_root.get(); }
    std::size_t GetSlotCount() const { return m_lastPoints.size(); }
    // Bytes of the per-thread triangle caches.
    std::size_t GetCacheBytes() const
    {
        std::size_t bytes = 0;
        for (const std::vector<qvTriangleQueryCache<T>>& caches : m_slotCaches)
            bytes += caches.capacity() * sizeof(qvTriangleQueryCache<T>);
        return bytes;
    }

    static void PrepareTriangleDistanceData(const Point& a, const Point& b, const Point& c,
                                            qvTriangleDistanceData<T>& data);
    // The squared distance from p to the triangle, and the closest point.
    static T ClosestPointOnTriangle(const Point& p, const Point& a, const Point& b, const Point& c,
                                    const qvTriangleDistanceData<T>& data, Point& closest);

private:
    struct SearchState;

    void BuildNode(Node& node, int32_t minimumTriangles, int32_t depth);
    void FitLeafBox(Node& node, const std::vector<Point>& points) const;
    bool Search(SearchState& state, T startBound);
    void SearchNode(Node& node, SearchState& state);
    void ScanLeaf(Node& node, SearchState& state);

    std::vector<qvThreadLastPoint<T>> m_lastPoints;
    // Per thread slot, the last answer for each triangle. Each thread writes
    // only its own array: caches of different threads beside each other
    // would share cache lines, and threads on the same triangles would stall.
    std::vector<std::vector<qvTriangleQueryCache<T>>> m_slotCaches;
    double m_leafRatio;
    const qvDistCalcMeshData<T>* m_data;
    std::vector<Entry> m_entries;
    std::unique_ptr<Node> m_root;
    // Largest coordinate magnitude of the mesh, for the pruning slack.
    T m_scale;
};

extern template class qvMeshBspNode<float>;
extern template class qvMeshBspTree<float>;

} // namespace distcalc
