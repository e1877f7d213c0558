/*
 * Finds the triangle of a mesh closest to a point with a binary space partition. The entries must
 * be filled first; BuildTree then splits them at median planes down to leaves, each with a fitted
 * box and precomputed edge data. FindClosest descends to the nearer side first and uses the best
 * distance so far to skip far sides, boxes and single triangles. Thread slots carry the last
 * closest point and a cache per triangle from one query to the next, and BuildTree starts both
 * afresh.
 */
#include "foundation/cadcam/qvMeshBspTree.h"

#include "foundation/cadcam/qv3dIDistCalcMesh.h"
#include "foundation/cadcam/qvCadcamTolerances.h"
#include "foundation/cadcam/qvWMAdapter.h"
#include "foundation/misc/qvRangeException.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace distcalc
{

namespace
{

template <class T> T Largest()
{
    return std::numeric_limits<T>::max();
}

template <class T> T MaxAbs(const cadcam::qvTPoint3d<T>& p)
{
    return std::max(std::fabs(p.x), std::max(std::fabs(p.y), std::fabs(p.z)));
}

template <class T> bool IsFinite(const cadcam::qvTPoint3d<T>& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// 0 stands for "no usable reciprocal", so no division ever overflows.
template <class T> T SafeInverse(T value)
{
    // Below the smallest normal number the reciprocal can overflow: in float, 1 divided by 1e-40
    // exceeds the largest value. A NaN fails the comparison and also gives 0.
    return value >= std::numeric_limits<T>::min() ? T(1) / value : T(0);
}

// The closest point of the segment a + u (b - a), u in [0, 1].
template <class T>
cadcam::qvTPoint3d<T> OnSegment(const cadcam::qvTPoint3d<T>& p, const cadcam::qvTPoint3d<T>& a,
                                const cadcam::qvTPoint3d<T>& b, T inverseSquared)
{
    // An edge without usable length is treated as its first end point.
    if (inverseSquared == T(0))
        return a;
    // The position of the foot of p along the edge. With a at 0, b at 4 and p above 1 it is 4 * 1
    // / 16 = 0.25.
    const T u = (p - a).Dot(b - a) * inverseSquared;
    if (u <= T(0))
        return a;
    if (u >= T(1))
        return b;
    return a + u * (b - a);
}

template <class T> T SquaredLength(const cadcam::qvTPoint3d<T>& v)
{
    return v.Dot(v);
}

} // namespace

template <class T>
qvMeshBspNode<T>::qvMeshBspNode(std::vector<qvBspTriangleEntry<T>>&& entries, qvMeshBspNode* parent)
    : m_split(0), m_axis(0), m_entries(std::move(entries)), m_parent(parent), m_below(), m_above(),
      m_center(), m_axes{Point(1, 0, 0), Point(0, 1, 0), Point(0, 0, 1)}, m_extents{0, 0, 0}
{
}

// Adds up how far the point sticks out of the box along each box axis; a point inside gives 0.
// With extents 1, 1, 1 and offsets 3, 0.5, 2 the excesses are 2 and 1, so the result is 5. This is
// a distance only while the axes are perpendicular unit vectors.
template <class T> T qvMeshBspNode<T>::GetBoxSquaredDistance(const Point& point) const
{
    const Point d = point - m_center;
    T sum = 0;
    for (int i = 0; i < 3; ++i)
    {
        const T excess = std::fabs(d.Dot(m_axes[i])) - m_extents[i];
        if (excess > T(0))
            sum += excess * excess;
    }
    return sum;
}

// The data is referenced, not copied, and the triangles and points are read again during each
// query, so they must not change once the tree is built.
template <class T>
qvMeshBspTree<T>::qvMeshBspTree(const qvDistCalcMeshData<T>* data)
    : m_lastPoints(), m_leafRatio(0.9), m_data(data), m_entries(), m_root(), m_scale(0)
{
}

template <class T> qvMeshBspTree<T>::~qvMeshBspTree() = default;

// Only the index is set here. BuildNode computes the edge data once the entry has reached its
// leaf.
template <class T>
typename qvMeshBspTree<T>::Entry qvMeshBspTree<T>::InitTriangleEntry(int32_t index) const
{
    Entry entry;
    entry.m_index = index;
    return entry;
}

template <class T>
void qvMeshBspTree<T>::PrepareTriangleDistanceData(const Point& a, const Point& b, const Point& c,
                                                   qvTriangleDistanceData<T>& data)
{
    const Point ab = b - a;
    const Point ac = c - a;
    const Point bc = c - b;
    // The length of this vector is twice the triangle's area. It is left unnormalised, and the
    // squared length is divided out where it is used.
    data.m_normal = ab.Cross(ac);
    data.m_normalSquared = data.m_normal.Dot(data.m_normal);
    const T abSquared = SquaredLength(ab);
    const T acSquared = SquaredLength(ac);
    data.m_inverseABSquared = SafeInverse(abSquared);
    data.m_inverseACSquared = SafeInverse(acSquared);
    data.m_inverseBCSquared = SafeInverse(SquaredLength(bc));
    // The normal of a sliver is rounding noise; projecting onto it would land
    // anywhere, so such a triangle is measured by its edges.
    const bool thin = !(data.m_normalSquared > kDegenerateTriangleSine2 * abSquared * acSquared);
    // The squared normal equals the product of both squared edge lengths and the squared sine of
    // the angle at a, so the test above does not depend on the triangle's size. The negated
    // comparison also counts NaN as thin. A 0 here sends ClosestPointOnTriangle to its edge
    // branch.
    data.m_inverseNormalSquared = thin ? T(0) : SafeInverse(data.m_normalSquared);
}

// Returns the squared distance. The data must come from PrepareTriangleDistanceData with the same
// corners in the same order, because the reciprocals belong to particular edges.
template <class T>
T qvMeshBspTree<T>::ClosestPointOnTriangle(const Point& p, const Point& a, const Point& b,
                                           const Point& c, const qvTriangleDistanceData<T>& data,
                                           Point& closest)
{
    if (data.m_inverseNormalSquared == T(0))
    {
        const Point candidates[3] = {OnSegment(p, a, b, data.m_inverseABSquared),
                                     OnSegment(p, a, c, data.m_inverseACSquared),
                                     OnSegment(p, b, c, data.m_inverseBCSquared)};
        // The nearest of the three edge points wins, and on a tie the earlier edge is kept.
        T best = SquaredLength(candidates[0] - p);
        closest = candidates[0];
        for (int i = 1; i < 3; ++i)
        {
            const T squared = SquaredLength(candidates[i] - p);
            if (squared < best)
            {
                best = squared;
                closest = candidates[i];
            }
        }
        return best;
    }

    const Point& n = data.m_normal;
    const Point w = p - a;
    const Point ab = b - a;
    const Point ac = c - a;
    const Point bc = c - b;
    // The projection of p onto the plane is a + s * ab + t * ac. For a = (0, 0, 0), b = (2, 0, 0),
    // c = (0, 2, 0) and p = (0.5, 0.5, 3) the normal is (0, 0, 4) with squared length 16, and s
    // and t are both 4 / 16 = 0.25.
    const T s = n.Cross(w).Dot(ac) * data.m_inverseNormalSquared;
    const T t = w.Cross(n).Dot(ab) * data.m_inverseNormalSquared;
    // The feet of p on the three edge lines, where 0 is the first corner named and 1 the second.
    const T dAB = w.Dot(ab) * data.m_inverseABSquared;
    const T dAC = w.Dot(ac) * data.m_inverseACSquared;
    const T dBC = (p - b).Dot(bc) * data.m_inverseBCSquared;

    auto onAB = [&]() -> Point
    {
        if (dAB <= T(0))
            return a;
        if (dAB >= T(1))
            return b;
        return a + dAB * ab;
    };
    auto onAC = [&]() -> Point
    {
        if (dAC <= T(0))
            return a;
        if (dAC >= T(1))
            return c;
        return a + dAC * ac;
    };
    auto onBC = [&]() -> Point
    {
        if (dBC >= T(1))
            return c;
        if (dBC <= T(0))
            return b;
        return b + dBC * bc;
    };

    Point q;
    // A negative s puts the projection beyond edge ac, a negative t beyond ab, and a sum above 1
    // beyond bc. The edge concerned is tried first; if the foot falls past one of its ends, the
    // answer lies on the other edge at that corner, possibly at the corner itself. Otherwise the
    // projection is inside the triangle and is the closest point.
    if (s < T(0))
    {
        if (dAC < T(0))
            q = onAB();
        else if (dAC > T(1))
            q = onBC();
        else
            q = a + dAC * ac;
    }
    else if (t < T(0))
    {
        if (dAB < T(0))
            q = onAC();
        else if (dAB <= T(1))
            q = a + dAB * ab;
        else
            q = onBC();
    }
    else if (s + t <= T(1))
        q = p - (n.Dot(w) * data.m_inverseNormalSquared) * n;
    else if (dBC > T(0) && dBC < T(1))
        q = b + dBC * bc;
    else if (dBC <= T(0))
        q = onAB();
    else
        q = onAC();

    closest = q;
    return SquaredLength(q - p);
}

// Consumes the entries, so another build needs them filled in again. The old tree goes first, and
// an index outside the triangles stops the build before any node exists.
template <class T> void qvMeshBspTree<T>::BuildTree(int32_t minimumTriangles, int32_t depth)
{
    m_root.reset();
    const std::size_t triangleCount = m_data->m_triangles.size();
    for (const Entry& entry : m_entries)
        if (entry.m_index < 0 || static_cast<std::size_t>(entry.m_index) >= triangleCount)
            throw misc::qvIdxRangeException<unsigned int>(static_cast<unsigned int>(triangleCount) -
                                                              1u,
                                                          static_cast<unsigned int>(entry.m_index));
    // The largest coordinate magnitude in the mesh. FindClosest derives its rounding allowance
    // from it, so a non-finite point must not enter.
    m_scale = 0;
    for (const Point& p : m_data->m_points)
        if (IsFinite(p))
            m_scale = std::max(m_scale, MaxAbs(p));
    // Without entries there is no root, and queries then report index -1.
    if (!m_entries.empty())
    {
        m_root.reset(new Node(std::move(m_entries), nullptr));
        std::vector<Entry>().swap(m_entries);
        BuildNode(*m_root, minimumTriangles, depth);
    }
    std::vector<Entry>().swap(m_entries);
    // Both per-slot arrays get the same length, so a slot number valid for one is valid for the
    // other.
    const std::size_t slots = static_cast<std::size_t>(GetThreadSlotCount());
    m_lastPoints.assign(slots, qvThreadLastPoint<T>());
    for (qvThreadLastPoint<T>& last : m_lastPoints)
        last.m_firstQuery = true;
    // The caches are numbered by triangle, not by leaf entry. A triangle stored in several leaves
    // therefore shares one cache within a slot, at the cost of memory for slots times triangles.
    m_slotCaches.assign(slots, std::vector<qvTriangleQueryCache<T>>(m_data->m_triangles.size()));
}

// Chooses a split plane, then either finishes the node as a leaf or hands its entries to two
// children. Nodes are never empty: if one side received nothing, the other would hold all entries,
// exceed the leaf ratio and make this node a leaf.
template <class T>
void qvMeshBspTree<T>::BuildNode(Node& node, int32_t minimumTriangles, int32_t depth)
{
    const std::vector<Point>& points = m_data->m_points;
    const auto vertex = [&](const Entry& entry, int corner) -> const Point&
    { return points[m_data->m_triangles[entry.m_index][corner]]; };
    const std::size_t count = node.m_entries.size();

    // The median of the corner coordinates on each axis; the axis that cuts
    // the fewest triangles wins, the lower one on a tie. An axis on which the
    // split separates nothing (a flat region has no straddlers there) would
    // end the node as one large leaf, so axes that split count first.
    const double n = static_cast<double>(count);
    std::vector<T> values(3 * count);
    T splits[3];
    std::size_t belows[3];
    std::size_t aboves[3];
    std::size_t straddlings[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        for (std::size_t i = 0; i < count; ++i)
            for (int corner = 0; corner < 3; ++corner)
                values[3 * i + corner] = vertex(node.m_entries[i], corner)[axis];
        // With an even number of values this is the upper of the two middle ones: 1 to 6 gives 4.
        // Only the scratch array is reordered, and it is refilled for the next axis.
        const std::size_t middle = values.size() / 2;
        std::nth_element(values.begin(), values.begin() + middle, values.end());
        const T split = values[middle];
        std::size_t below = 0;
        std::size_t above = 0;
        std::size_t straddling = 0;
        for (const Entry& entry : node.m_entries)
        {
            const T a = vertex(entry, 0)[axis];
            const T b = vertex(entry, 1)[axis];
            const T c = vertex(entry, 2)[axis];
            // A corner on the plane counts as above. A triangle with corners on both sides counts
            // twice, so the two counts add up to the entries plus the straddling ones.
            const bool isBelow = a < split || b < split || c < split;
            const bool isAbove = a >= split || b >= split || c >= split;
            below += isBelow;
            above += isAbove;
            straddling += isBelow && isAbove;
        }
        splits[axis] = split;
        belows[axis] = below;
        aboves[axis] = above;
        straddlings[axis] = straddling;
    }
    // An axis is useful only if neither side keeps more than 0.9 of the entries. Of 100 triangles,
    // 95 below would be too many, while 60 below and 50 above, 10 of them straddling, pass.
    const auto splitsNode = [&](int axis)
    {
        return !(static_cast<double>(belows[axis]) / n > m_leafRatio) &&
               !(static_cast<double>(aboves[axis]) / n > m_leafRatio);
    };
    int chosen = -1;
    for (int axis = 0; axis < 3; ++axis)
        if (splitsNode(axis) && (chosen < 0 || straddlings[axis] < straddlings[chosen]))
            chosen = axis;
    // No axis separates enough, so whichever is chosen here fails the ratio test below and the
    // node becomes a leaf.
    if (chosen < 0)
    {
        chosen = 0;
        for (int axis = 1; axis < 3; ++axis)
            if (straddlings[axis] < straddlings[chosen])
                chosen = axis;
    }
    node.m_split = splits[chosen];
    node.m_axis = static_cast<uint8_t>(chosen);
    const std::size_t belowCount = belows[chosen];
    const std::size_t aboveCount = aboves[chosen];

    const bool leaf = depth <= 0 ||
                      count <= static_cast<std::size_t>(std::max(minimumTriangles, 0)) ||
                      static_cast<double>(belowCount) / n > m_leafRatio ||
                      static_cast<double>(aboveCount) / n > m_leafRatio;
    if (leaf)
    {
        std::vector<Point> boxPoints;
        boxPoints.reserve(3 * count);
        // Edge data is computed only now, so entries are not burdened with it while they are still
        // being passed down.
        for (Entry& entry : node.m_entries)
        {
            const Point& a = vertex(entry, 0);
            const Point& b = vertex(entry, 1);
            const Point& c = vertex(entry, 2);
            boxPoints.push_back(a);
            boxPoints.push_back(b);
            boxPoints.push_back(c);
            PrepareTriangleDistanceData(a, b, c, entry.m_data);
        }
        FitLeafBox(node, boxPoints);
        return;
    }

    std::vector<Entry> below;
    std::vector<Entry> above;
    below.reserve(belowCount);
    above.reserve(aboveCount);
    const int axis = node.m_axis;
    const T split = node.m_split;
    for (Entry& entry : node.m_entries)
    {
        const T a = vertex(entry, 0)[axis];
        const T b = vertex(entry, 1)[axis];
        const T c = vertex(entry, 2)[axis];
        // This must be the same test as in the counting loop, or the sides would differ from the
        // counts that the split was judged by.
        const bool isBelow = a < split || b < split || c < split;
        const bool isAbove = a >= split || b >= split || c >= split;
        // A straddling triangle goes to both children. That is what allows the search to skip a
        // whole side by its distance from the plane, since a triangle missing from the near side
        // lies entirely on the far one.
        if (isBelow && isAbove)
        {
            below.push_back(entry);
            above.push_back(std::move(entry));
        }
        else if (isBelow)
            below.push_back(std::move(entry));
        else
            above.push_back(std::move(entry));
    }
    // The list is released before the recursion, so a chain of parents does not hold on to its
    // entries while the children are built.
    std::vector<Entry>().swap(node.m_entries);
    node.m_below.reset(new Node(std::move(below), &node));
    node.m_above.reset(new Node(std::move(above), &node));
    BuildNode(*node.m_below, minimumTriangles, depth - 1);
    BuildNode(*node.m_above, minimumTriangles, depth - 1);
}

// Takes the box from the oriented fit, replaces it if any value is not finite, and finally widens
// it until it holds every point. The points must not be empty, because the replacement starts from
// the first one.
template <class T>
void qvMeshBspTree<T>::FitLeafBox(Node& node, const std::vector<Point>& points) const
{
    geoDef::qvTBoxBase<T> box(0, 0, 0);
    typedef mathdef::qvTVector3<T> Vector;
    geoDef::qvTijkCoordSystem3d<T> frame(Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0),
                                         Vector(0, 0, 1));
    cadcam::FitOrientedBox(points, box, frame);
    const Vector axes[3] = {frame.GetI(), frame.GetJ(), frame.GetK()};
    node.m_center = Point(frame.GetOrigin().x, frame.GetOrigin().y, frame.GetOrigin().z);
    for (int i = 0; i < 3; ++i)
        node.m_axes[i] = Point(axes[i].x, axes[i].y, axes[i].z);
    node.m_extents = {box.GetExtentI(), box.GetExtentJ(), box.GetExtentK()};

    bool usable = IsFinite(node.m_center);
    for (int i = 0; i < 3; ++i)
        usable = usable && IsFinite(node.m_axes[i]) && std::isfinite(node.m_extents[i]);
    if (!usable)
    {
        // An axis-aligned box is always sound.
        Point low = points.front();
        Point high = points.front();
        for (const Point& p : points)
            for (int k = 0; k < 3; ++k)
            {
                low[k] = std::min(low[k], p[k]);
                high[k] = std::max(high[k], p[k]);
            }
        node.m_center = T(0.5) * (low + high);
        node.m_axes = {Point(1, 0, 0), Point(0, 1, 0), Point(0, 0, 1)};
        // Zero is enough as a start, because the loop below widens the extents to reach the
        // points.
        node.m_extents = {T(0), T(0), T(0)};
    }
    // The box must hold every corner as the query measures it, whatever the
    // fit rounded away.
    for (const Point& p : points)
    {
        const Point d = p - node.m_center;
        // Extents only grow here. A corner left outside would make the box distance too large, and
        // a leaf holding the nearest triangle could be skipped.
        for (int i = 0; i < 3; ++i)
            node.m_extents[i] = std::max(node.m_extents[i], std::fabs(d.Dot(node.m_axes[i])));
    }
}

// What one query carries through the recursion. The best distance and its square change together,
// and UpdateLimit has to follow each change, or pruning would work with an old limit.
template <class T> struct qvMeshBspTree<T>::SearchState
{
    Point m_point;
    T m_bestSquared;
    T m_bestDistance;
    int32_t m_index;
    Point m_closest;
    Point m_normal;
    // Pruning compares against (best distance + slack) squared.
    T m_slack;
    T m_limitSquared;
    int32_t m_slot;

    void UpdateLimit()
    {
        // Near the top of the number range, squaring the widened distance could overflow, so the
        // limit is set to the largest value instead.
        if (m_bestSquared >= Largest<T>() * T(0.25))
        {
            m_limitSquared = Largest<T>();
            return;
        }
        // With a best distance of 2 and a slack of 0.01 the limit is 4.0401 rather than 4, so a
        // candidate that rounding makes slightly too distant is still examined.
        const T limit = m_bestDistance + m_slack;
        m_limitSquared = limit * limit;
    }
};

template <class T> qvMeshDistanceResult<T> qvMeshBspTree<T>::FindClosest(const Point& point)
{
    qvMeshDistanceResult<T> result;
    result.m_index = -1;
    result.m_distance = Largest<T>();
    result.m_closest = point;
    result.m_normal = Point(0, 0, 0);
    const int32_t slot = GetThreadSlot(m_lastPoints.size());
    if (!m_root)
        return result;

    SearchState state;
    state.m_point = point;
    state.m_slot = slot;
    // Rounding errors grow with the size of the coordinates, so the allowance scales with the
    // query point and the mesh together.
    state.m_slack = kPruneSlack * (MaxAbs(point) + m_scale);
    state.m_closest = point;
    state.m_normal = Point(0, 0, 0);

    T start = Largest<T>();
    if (slot >= 0)
    {
        qvThreadLastPoint<T>& last = m_lastPoints[slot];
        if (last.m_firstQuery)
            last.m_firstQuery = false;
        else
        {
            // The last closest point lies on the mesh, so the new answer cannot be farther away
            // than that point. From (0, 0, 0) to a query at (3, 4, 0) the bound is 25 plus the
            // slack. The slack is needed because the search accepts only values strictly below its
            // start.
            const T bound = SquaredLength(last.m_point - point) + kLastPointBoundSlack;
            if (bound < Largest<T>())
                start = bound;
        }
    }
    bool found = Search(state, start);
    // Rounding can keep the nearest triangle above the bound from the last
    // point; the thread must not be left without an answer.
    if (!found && start < Largest<T>())
        found = Search(state, Largest<T>());
    // Even the unbounded search can come back empty, for instance when the query has a NaN
    // coordinate and no comparison succeeds. The slot then forgets its last point, and the next
    // query starts without a bound.
    if (!found)
    {
        if (slot >= 0)
            m_lastPoints[slot].m_firstQuery = true;
        return result;
    }
    if (slot >= 0)
        m_lastPoints[slot].m_point = state.m_closest;
    result.m_index = state.m_index;
    result.m_distance = state.m_bestDistance;
    result.m_closest = state.m_closest;
    result.m_normal = state.m_normal;
    return result;
}

// The start bound only limits the search and is no result in itself; success shows solely in the
// index. The root must exist.
template <class T> bool qvMeshBspTree<T>::Search(SearchState& state, T startBound)
{
    state.m_bestSquared = startBound;
    state.m_bestDistance = std::sqrt(startBound);
    state.m_index = -1;
    state.UpdateLimit();
    SearchNode(*m_root, state);
    return state.m_index >= 0;
}

// Recurses into the side that holds the point and loops on to the other, so by the time the far
// side is considered the limit has usually shrunk.
template <class T> void qvMeshBspTree<T>::SearchNode(Node& start, SearchState& state)
{
    Node* node = &start;
    while (!node->IsLeaf())
    {
        if (state.m_bestSquared == T(0))
            return;
        // A point exactly on the plane goes to the upper side, just as corners on the plane do in
        // BuildNode.
        const T delta = node->m_split - state.m_point[node->m_axis];
        Node* nearChild = delta > T(0) ? node->m_below.get() : node->m_above.get();
        Node* farChild = delta > T(0) ? node->m_above.get() : node->m_below.get();
        SearchNode(*nearChild, state);
        // Whatever lies only on the far side is at least delta away. With delta 3 and a squared
        // limit of 4, 9 is too much and that side is skipped. A best distance of 0 cannot be
        // improved.
        if (state.m_bestSquared == T(0) || delta * delta >= state.m_limitSquared)
            return;
        node = farChild;
    }
    if (state.m_bestSquared == T(0))
        return;
    if (node->GetBoxSquaredDistance(state.m_point) > state.m_limitSquared)
        return;
    ScanLeaf(*node, state);
}

// Measures the leaf's triangles, skipping those that their cached last measurement rules out, and
// keeps the best in the search state. Without a slot, each triangle is measured.
template <class T> void qvMeshBspTree<T>::ScanLeaf(Node& node, SearchState& state)
{
    const Point& p = state.m_point;
    const std::vector<Point>& points = m_data->m_points;
    for (Entry& entry : node.m_entries)
    {
        qvTriangleQueryCache<T>* cache = nullptr;
        if (state.m_slot >= 0 && static_cast<std::size_t>(state.m_slot) < m_slotCaches.size())
        {
            std::vector<qvTriangleQueryCache<T>>& caches = m_slotCaches[state.m_slot];
            if (entry.m_index >= 0 && static_cast<std::size_t>(entry.m_index) < caches.size())
                cache = &caches[entry.m_index];
        }
        if (cache != nullptr && cache->m_valid)
        {
            const Point moved = p - cache->m_query;
            if (SquaredLength(moved) < cache->m_squaredDistance)
            {
                // The triangle lies beyond the plane through the cached
                // closest point, normal to the cached direction.
                const T bound = cache->m_distance - moved.Dot(cache->m_direction);
                if (bound > T(0) && bound * bound > state.m_limitSquared)
                    continue;
            }
        }
        const std::array<int32_t, 3>& triangle = m_data->m_triangles[entry.m_index];
        Point q;
        const T squared = ClosestPointOnTriangle(p, points[triangle[0]], points[triangle[1]],
                                                 points[triangle[2]], entry.m_data, q);
        const T distance = std::sqrt(squared);
        const bool onTriangle = distance <= kOnTriangleDistance;
        // The cache is renewed even if the triangle does not win, since its distance serves as a
        // bound for the next query.
        if (cache != nullptr)
        {
            cache->m_query = p;
            cache->m_squaredDistance = squared;
            cache->m_distance = distance;
            // Close to the triangle the direction is left at zero, which also avoids dividing by a
            // distance of 0.
            cache->m_direction = onTriangle ? Point(0, 0, 0) : (T(1) / distance) * (q - p);
            cache->m_valid = true;
        }
        // Distances within the contact tolerance count as 0, while the closest point keeps its
        // computed position. The strict comparison leaves the first triangle found in place on a
        // tie.
        const T effective = onTriangle ? T(0) : squared;
        if (effective < state.m_bestSquared)
        {
            state.m_bestSquared = effective;
            state.m_bestDistance = onTriangle ? T(0) : distance;
            state.m_index = entry.m_index;
            state.m_closest = q;
            state.m_normal = entry.m_data.m_normal;
            state.UpdateLimit();
            // A distance of 0 ends this scan, and SearchNode's checks for 0 then end the rest of
            // the search.
            if (onTriangle)
                return;
        }
    }
}

// The member bodies are in this source file, so only the types instantiated here can be linked
// from elsewhere.
template class qvMeshBspNode<float>;
template class qvMeshBspTree<float>;

} // namespace distcalc
