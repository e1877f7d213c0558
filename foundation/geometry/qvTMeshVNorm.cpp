/*
 * Builds a mesh with one normal per vertex from a plain triangle mesh. Init copies the triangles,
 * sorts their corners into records grouped by source vertex, drops duplicates, links triangles
 * across shared edges, gives connected triangles a consistent winding, and finally makes new
 * points and averages the normals. From the corner build to the splitting step a triangle's vertex
 * indices hold record numbers, not point numbers, so the steps work only in this order. The
 * records and the stack of the orientation walk are released at the end.
 */
#include "foundation/geometry/qvTMeshVNorm.h"

#include "foundation/geometry/qvGeometryTolerances.h"
#include "foundation/misc/qvException.h"

#include <algorithm>
#include <cmath>

namespace cadcam
{
namespace
{

constexpr uint32_t kMeshUnitsMismatchError = 3513;
constexpr double kDefaultCreaseAngle = 15.0;
constexpr double kPi = 3.14159265358979323846;

// Generator of the outward test: the 0..32767 range its sample points are
// scaled for, with a fixed seed so that every build of a mesh gives the same
// result and no other user of a random generator is disturbed.
class qvSampleGenerator
{
public:
    static constexpr float kMax = 32767.0f;
    int Next()
    {
        // The product wraps modulo 2^32, which unsigned arithmetic defines, and bits 16 to 30 form
        // the result. From state 1 the first step gives 2745024, so Next returns 41.
        m_state = m_state * 214013u + 2531011u;
        return static_cast<int>((m_state >> 16) & 0x7fffu);
    }

private:
    uint32_t m_state = 1u;
};

template <class T> double SquaredDistance(const qvTPoint3d<T>& a, const qvTPoint3d<T>& b)
{
    const double dx = static_cast<double>(a.x) - b.x;
    const double dy = static_cast<double>(a.y) - b.y;
    const double dz = static_cast<double>(a.z) - b.z;
    return dx * dx + dy * dy + dz * dz;
}

template <class T> bool Coincide(const qvTPoint3d<T>& a, const qvTPoint3d<T>& b)
{
    return SquaredDistance(a, b) <= kZeroSquaredLength;
}

template <class T> bool Equal(const qvTPoint3d<T>& a, const qvTPoint3d<T>& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

template <class T> const T& Coordinate(const qvTPoint3d<T>& p, int axis)
{
    return axis == 0 ? p.x : (axis == 1 ? p.y : p.z);
}

template <class T>
qvTPoint3d<T> RightHandNormal(const qvTPoint3d<T>& p0, const qvTPoint3d<T>& p1,
                              const qvTPoint3d<T>& p2)
{
    // Twice the triangle's area in length, pointing to the side from which p0, p1, p2 run
    // counterclockwise: (0, 0, 0), (1, 0, 0), (0, 1, 0) give (0, 0, 1).
    return (p2 - p1).Cross(p0 - p1);
}

} // namespace

template <class T>
qvTMeshVNorm<T>::qvTMeshVNorm(const qvTMesh<T>& source, double creaseAngle, bool orientOutward)
    : qvTMesh<T>(source.GetUnits()), m_creaseAngle(creaseAngle)
{
    Init(source, creaseAngle, orientOutward);
}

template <class T>
qvTMeshVNorm<T>::qvTMeshVNorm(const misc::qvAutoPointer<qvTMesh<T>>& source)
    : qvTMesh<T>((*source).GetUnits()), m_creaseAngle(kDefaultCreaseAngle)
{
    Init(*source, kDefaultCreaseAngle, false);
}

template <class T>
qvTMeshVNorm<T>::qvTMeshVNorm(const qvTMeshVNorm& other)
    : qvTMesh<T>(other.GetUnits()), m_creaseAngle(other.m_creaseAngle)
{
    *this = other;
}

template <class T> qvTMeshVNorm<T>& qvTMeshVNorm<T>::operator=(const qvTMeshVNorm& other)
{
    // Clear would wipe the source as well if both were the same mesh.
    if (this == &other)
        return *this;
    Clear();
    this->SetUnits(other.GetUnits());
    m_creaseAngle = other.m_creaseAngle;
    *this->GetPointList() = *other.GetPointList();
    // Neighbours and split vertices are not copied; Clear has left them empty here.
    m_vertexNormals = other.m_vertexNormals;
    *this->GetTriangleList() = *other.GetTriangleList();
    return *this;
}

template <class T> qvTMeshVNorm<T>::~qvTMeshVNorm() = default;

template <class T> void qvTMeshVNorm<T>::Clear()
{
    qvTMesh<T>::Clear();
    m_vertexNormals.clear();
    // Neighbours and split vertices describe triangles that are gone.
    m_neighbours.clear();
    m_splitVertices.clear();
}

template <class T>
void qvTMeshVNorm<T>::Init(const qvTMesh<T>& source, double creaseAngle, bool orientOutward)
{
    const PointList& sourcePoints = *source.GetPointList();
    const TriangleList& sourceTriangles = *source.GetTriangleList();
    // The corner build writes through the vertex indices.
    CheckVertexIndices(sourceTriangles, sourcePoints.size());

    Clear();
    this->SetUnits(source.GetUnits(), true);
    m_creaseAngle = creaseAngle;
    *this->GetTriangleList() = sourceTriangles;

    BuildMeshVertexIncidence(source);
    // Removing duplicates leaves the records out of date, since triangle numbers shift and the
    // vertex indices are source indices again; hence the second build.
    RemoveDuplicateTriangles(source);
    BuildMeshVertexIncidence(source);
    BuildTriangleNeighbours();
    OrientTriangles(orientOutward);
    SplitVerticesByCreaseAngle();
    ComputeVertexNormals();

    // Swapping with an empty vector gives back the memory. CornerPosition cannot be used after
    // this.
    std::vector<Corner>().swap(m_corners);
    std::vector<uint32_t>().swap(m_stack);
}

template <class T> void qvTMeshVNorm<T>::BuildMeshVertexIncidence(const qvTMesh<T>& source)
{
    if (this->GetUnits() != source.GetUnits())
        throw misc::qvException(kMeshUnitsMismatchError,
                                "Operation failed because meshes have different units type",
                                nullptr);
    const PointList& points = *source.GetPointList();
    TriangleList& triangles = *this->GetTriangleList();

    // Counting sort of the corners by vertex: start[v] is the first slot of v.
    std::vector<uint32_t> start(points.size(), 0u);
    for (const qvMeshTriangle<qvTPoint3d<T>>& triangle : triangles)
        for (uint32_t vertex : triangle.m_vertexIndex)
            ++start[vertex];
    uint32_t sum = 0;
    // Turns counts into first slots. For triangles (0, 1, 2) and (0, 2, 3) the counts 2, 1, 2, 1
    // become 0, 2, 3, 5.
    for (uint32_t& slot : start)
    {
        const uint32_t count = slot;
        slot = sum;
        sum += count;
    }

    m_corners.assign(3 * triangles.size(), Corner());
    for (std::size_t t = 0; t < triangles.size(); ++t)
    {
        uint32_t* indices = triangles[t].m_vertexIndex;
        for (uint32_t k = 0; k < 3; ++k)
        {
            // Advancing per corner keeps a triangle that names one vertex
            // twice from sharing a slot (and leaving another one unwritten).
            const uint32_t vertex = indices[k];
            const uint32_t slot = start[vertex]++;
            m_corners[slot] = Corner{points[vertex], static_cast<uint32_t>(t), k};
            // From here on the index names a record: the triangles (0, 1, 2) and (0, 2, 3) become
            // (0, 2, 3) and (1, 4, 5).
            indices[k] = slot;
        }
    }
}

template <class T>
const qvTPoint3d<T>& qvTMeshVNorm<T>::CornerPosition(uint32_t triangle, unsigned int corner) const
{
    const TriangleList& triangles = *this->GetTriangleList();
    return m_corners[triangles[triangle].m_vertexIndex[corner]].m_position;
}

template <class T>
bool qvTMeshVNorm<T>::HasCornerAt(uint32_t triangle, const qvTPoint3d<T>& position) const
{
    for (unsigned int k = 0; k < 3; ++k)
        if (Coincide(CornerPosition(triangle, k), position))
            return true;
    return false;
}

// Extends from the record to both sides while the position is exactly the same. Records are
// ordered by source vertex, so the run holds all corners of one vertex, and those of adjacent
// vertices if their points are equal. Both first and last belong to the run.
template <class T>
void qvTMeshVNorm<T>::EqualRun(uint32_t record, uint32_t& first, uint32_t& last) const
{
    const qvTPoint3d<T>& position = m_corners[record].m_position;
    first = record;
    while (first > 0 && Equal(m_corners[first - 1].m_position, position))
        --first;
    last = record;
    while (last + 1 < m_corners.size() && Equal(m_corners[last + 1].m_position, position))
        ++last;
}

// Looks for copies only among the triangles that meet at one corner of t, which avoids comparing
// all pairs. Matches are only marked, because the records refer to triangle numbers that must not
// shift during the search.
template <class T> void qvTMeshVNorm<T>::RemoveDuplicateTriangles(const qvTMesh<T>& source)
{
    TriangleList& triangles = *this->GetTriangleList();
    const uint32_t count = static_cast<uint32_t>(triangles.size());
    std::vector<char> removed(count, 0);

    for (uint32_t t = 0; t < count; ++t)
    {
        if (removed[t])
            continue;
        int edge = -1;
        for (int k = 0; k < 3 && edge < 0; ++k)
            if (SquaredDistance(CornerPosition(t, k), CornerPosition(t, (k + 1) % 3)) >
                kZeroSquaredLength)
                edge = k;
        // All three corners coincide: never a reference.
        if (edge < 0)
            continue;

        const uint32_t own = triangles[t].m_vertexIndex[edge];
        const qvTPoint3d<T>& second = CornerPosition(t, (edge + 1) % 3);
        const qvTPoint3d<T> corners[3] = {CornerPosition(t, 0), CornerPosition(t, 1),
                                          CornerPosition(t, 2)};
        uint32_t first = 0;
        uint32_t last = 0;
        EqualRun(own, first, last);
        for (uint32_t r = first; r <= last; ++r)
        {
            const uint32_t other = m_corners[r].m_triangle;
            if (r == own || other == t || !HasCornerAt(other, second))
                continue;
            const qvTPoint3d<T> q[3] = {CornerPosition(other, 0), CornerPosition(other, 1),
                                        CornerPosition(other, 2)};
            static const int kOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2},
                                              {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
            // All six orders are tried, so a copy with the opposite winding counts as a duplicate
            // too.
            for (const auto& order : kOrders)
                if (Equal(q[order[0]], corners[0]) && Equal(q[order[1]], corners[1]) &&
                    Equal(q[order[2]], corners[2]))
                {
                    removed[other] = 1;
                    break;
                }
        }
    }

    // The mesh's own indices are record numbers by now, so the survivors are taken from the source
    // again with their vertex indices.
    const TriangleList& sourceTriangles = *source.GetTriangleList();
    triangles.clear();
    for (uint32_t t = 0; t < count; ++t)
        if (!removed[t])
            triangles.push_back(sourceTriangles[t]);
}

// Entry k of a triangle is the neighbour across the edge from corner k to the next corner. It
// stays -1 when the edge has no length within the tolerance or no sharing triangle is found. If
// several share it, the first in record order is taken, so the links there need not be mutual.
template <class T> void qvTMeshVNorm<T>::BuildTriangleNeighbours()
{
    const TriangleList& triangles = *this->GetTriangleList();
    const uint32_t count = static_cast<uint32_t>(triangles.size());
    m_neighbours.assign(count, Neighbours{{-1, -1, -1}});
    for (uint32_t t = 0; t < count; ++t)
        for (unsigned int k = 0; k < 3; ++k)
        {
            const uint32_t own = triangles[t].m_vertexIndex[k];
            const qvTPoint3d<T>& next = CornerPosition(t, (k + 1) % 3);
            if (Coincide(m_corners[own].m_position, next))
                continue;
            uint32_t first = 0;
            uint32_t last = 0;
            EqualRun(own, first, last);
            for (uint32_t r = first; r <= last; ++r)
            {
                const uint32_t other = m_corners[r].m_triangle;
                if (r == own || other == t)
                    continue;
                if (HasCornerAt(other, next))
                {
                    m_neighbours[t][k] = static_cast<int32_t>(other);
                    break;
                }
            }
        }
}

// Reverses the winding: (A, B, C) becomes (B, A, C). The records learn their new corner numbers
// because the splitting step writes back through them. The stored normal is not touched, so the
// callers follow up with AlignNormal.
template <class T> void qvTMeshVNorm<T>::FlipTriangle(uint32_t triangle)
{
    uint32_t* indices = (*this->GetTriangleList())[triangle].m_vertexIndex;
    std::swap(indices[0], indices[1]);
    m_corners[indices[0]].m_corner = 0;
    m_corners[indices[1]].m_corner = 1;
    // Edge 0 stays the same edge; edges 1 and 2 trade places.
    std::swap(m_neighbours[triangle][1], m_neighbours[triangle][2]);
}

template <class T> qvTPoint3d<T> qvTMeshVNorm<T>::GeometricNormal(uint32_t triangle) const
{
    return RightHandNormal(CornerPosition(triangle, 0), CornerPosition(triangle, 1),
                           CornerPosition(triangle, 2));
}

// Only the sign of the stored normal changes, never its length; a dot product of 0, as for a
// triangle without area, leaves it alone.
template <class T> void qvTMeshVNorm<T>::AlignNormal(uint32_t triangle)
{
    qvTPoint3d<T>& normal = (*this->GetTriangleList())[triangle].m_normal;
    if (normal.Dot(GeometricNormal(triangle)) < 0)
        normal = -normal;
}

// Gives the first edge of a whose two ends are also corners of b, in a's running direction, or the
// zero vector when there is none.
template <class T> qvTPoint3d<T> qvTMeshVNorm<T>::SharedEdgeDirection(uint32_t a, uint32_t b) const
{
    for (unsigned int k = 0; k < 3; ++k)
    {
        const qvTPoint3d<T>& from = CornerPosition(a, k);
        const qvTPoint3d<T>& to = CornerPosition(a, (k + 1) % 3);
        if (HasCornerAt(b, from) && HasCornerAt(b, to))
            return to - from;
    }
    return qvTPoint3d<T>();
}

// Triangles wound alike run their shared edge in opposite directions. With d1 = (1, 0, 0), a d2 of
// (-1, 0, 0) is consistent, while a d2 of (1, 0, 0) means n has to be flipped. A neighbour already
// marked keeps its winding and is not pushed again.
template <class T>
void qvTMeshVNorm<T>::AlignNeighbour(uint32_t triangle, int32_t neighbour,
                                     std::vector<int32_t>& marks)
{
    if (neighbour < 0 || static_cast<std::size_t>(neighbour) >= marks.size() ||
        marks[neighbour] != 0)
        return;
    const uint32_t n = static_cast<uint32_t>(neighbour);
    const qvTPoint3d<T> d1 = SharedEdgeDirection(triangle, n);
    const qvTPoint3d<T> d2 = SharedEdgeDirection(n, triangle);
    const bool d1Zero = d1.x == 0 && d1.y == 0 && d1.z == 0;
    // Both run along the shared edge the same way: the neighbour is turned.
    if (SquaredDistance(d1, d2) <= kZeroSquaredLength && !d1Zero)
        FlipTriangle(n);
    AlignNormal(n);
    marks[n] = 1;
    m_stack.push_back(n);
}

// Walks each connected component from its lowest unvisited triangle and passes the winding on
// through the neighbour links. Without the outward option the first triangle keeps its winding and
// the others follow it.
template <class T> void qvTMeshVNorm<T>::OrientTriangles(bool outward)
{
    const uint32_t count = static_cast<uint32_t>(this->GetTriangleList()->size());
    // 0 unvisited, 1 visited, 2 finished; outward components get 3, 4, ...
    std::vector<int32_t> marks(count, 0);
    const int32_t kUnvisited = 0;
    const int32_t kVisited = 1;
    const int32_t kFinished = 2;
    int32_t component = 3;
    std::vector<uint32_t> members;
    m_stack.clear();

    uint32_t seed = 0;
    while (true)
    {
        while (seed < count && marks[seed] != kUnvisited)
            ++seed;
        if (seed >= count)
            break;
        members.clear();
        m_stack.push_back(seed);
        while (!m_stack.empty())
        {
            const uint32_t t = m_stack.back();
            m_stack.pop_back();
            // Only a seed arrives unvisited; neighbours are marked before they are pushed.
            if (marks[t] == kUnvisited)
            {
                AlignNormal(t);
                marks[t] = kVisited;
                // The seed is tested against the whole mesh, so triangles of other components
                // count as well.
                if (outward && !IsOutwardFacing(t, nullptr))
                {
                    FlipTriangle(t);
                    AlignNormal(t);
                }
            }
            else if (marks[t] != kVisited)
                continue;
            for (unsigned int k = 0; k < 3; ++k)
                AlignNeighbour(t, m_neighbours[t][k], marks);
            marks[t] = kFinished;
            members.push_back(t);
        }
        if (!outward)
            continue;
        std::sort(members.begin(), members.end());
        for (uint32_t t : members)
            marks[t] = component;
        // A component that passes the count test is checked once more, against its own triangles
        // alone, and turned as a whole, which keeps its winding consistent. The sort makes back()
        // the highest triangle number, whatever the order of the walk.
        if (IsClosedGenusZero(members) && !IsOutwardFacing(members.back(), &members))
            for (uint32_t t : members)
            {
                FlipTriangle(t);
                AlignNormal(t);
            }
        ++component;
    }
}

// Compares counts only: a tetrahedron has 4 vertices and 4 faces, 8 = 4 + 4, and a cube of 12
// triangles has 8 vertices, 16 = 12 + 4.
template <class T>
bool qvTMeshVNorm<T>::IsClosedGenusZero(const std::vector<uint32_t>& component) const
{
    const std::size_t faces = component.size();
    if (faces <= 3)
        return false;
    // The component's corner records in record order.
    const TriangleList& triangles = *this->GetTriangleList();
    std::vector<uint32_t> records;
    records.reserve(3 * faces);
    for (uint32_t t : component)
        for (uint32_t record : triangles[t].m_vertexIndex)
            records.push_back(record);
    std::sort(records.begin(), records.end());
    std::size_t vertices = 0;
    const qvTPoint3d<T>* last = nullptr;
    for (uint32_t record : records)
    {
        const qvTPoint3d<T>& position = m_corners[record].m_position;
        if (last == nullptr || !Equal(*last, position))
            ++vertices;
        last = &position;
    }
    // Euler: V - E + F = 2 with E = 3F / 2.
    return 2 * vertices == faces + 4;
}

// Sends a ray from a point on the triangle along a coordinate axis and counts the triangles it
// passes through: an even number means the normal points outside. A null set stands for the whole
// mesh; the triangle itself is never counted.
template <class T>
bool qvTMeshVNorm<T>::IsOutwardFacing(uint32_t triangle, const std::vector<uint32_t>* set) const
{
    const TriangleList& triangles = *this->GetTriangleList();
    const uint32_t count = static_cast<uint32_t>(triangles.size());
    if (triangle >= count)
        return true;

    const T eps = static_cast<T>(kMeshRayEps);
    const T high = static_cast<T>(kMeshRayBarycentricMax);
    const T ambiguousHigh = static_cast<T>(kMeshRayBarycentricAmbiguous);
    const qvTPoint3d<T>& n = triangles[triangle].m_normal;
    // The z axis is preferred whenever the normal has a usable z part; otherwise the larger of x
    // and y is taken, so that the ray leaves the triangle's plane.
    int axis = 0;
    if (std::fabs(n.z) > eps)
        axis = 2;
    else if (std::fabs(n.y) > std::fabs(n.x))
        axis = 1;
    const int c1 = (axis + 1) % 3;
    const int c2 = (axis + 2) % 3;
    // +1 or -1 along the axis; 0 counts hits on both sides.
    int direction = 1;
    // For z the ray always goes up, and the answer is inverted at the end when the normal points
    // down.
    if (axis != 2)
    {
        const T component = Coordinate(n, axis);
        direction = component > 0 ? 1 : (component < 0 ? -1 : 0);
    }

    const qvTPoint3d<T> p0 = CornerPosition(triangle, 0);
    const qvTPoint3d<T> p1 = CornerPosition(triangle, 1);
    const qvTPoint3d<T> p2 = CornerPosition(triangle, 2);
    qvSampleGenerator generator;
    const std::size_t setSize = set == nullptr ? count : set->size();

    int hits = 0;
    for (int attempt = 0; attempt < kMeshRayAttempts; ++attempt)
    {
        qvTPoint3d<T> start;
        if (attempt == 0)
            start = (p0 + p1 + p2) * static_cast<T>(kMeshCentroidWeight);
        else
        {
            // u lies in [0, 1] and v in [0, 1 - u], so no weight is negative and the point stays
            // within the triangle.
            const T u = generator.Next() / qvSampleGenerator::kMax;
            const T v = (1 - u) * generator.Next() / qvSampleGenerator::kMax;
            start = p0 * u + p1 * v + p2 * (1 - u - v);
        }
        const T s1 = Coordinate(start, c1);
        const T s2 = Coordinate(start, c2);
        const T sAxis = Coordinate(start, axis);

        hits = 0;
        bool ambiguous = false;
        for (std::size_t i = 0; i < setSize && !ambiguous; ++i)
        {
            const uint32_t other = set == nullptr ? static_cast<uint32_t>(i) : (*set)[i];
            if (other == triangle)
                continue;
            const qvTPoint3d<T>& q0 = CornerPosition(other, 0);
            const qvTPoint3d<T>& q1 = CornerPosition(other, 1);
            const qvTPoint3d<T>& q2 = CornerPosition(other, 2);
            const T a0 = Coordinate(q0, c1), a1 = Coordinate(q1, c1), a2 = Coordinate(q2, c1);
            const T b0 = Coordinate(q0, c2), b1 = Coordinate(q1, c2), b2 = Coordinate(q2, c2);
            if ((a0 < s1 && a1 < s1 && a2 < s1) || (a0 > s1 && a1 > s1 && a2 > s1) ||
                (b0 < s2 && b1 < s2 && b2 < s2) || (b0 > s2 && b1 > s2 && b2 > s2))
                continue;
            const T denominator = (b1 - b2) * (a0 - a2) + (a2 - a1) * (b0 - b2);
            // Seen edge-on, the triangle has no projected area to hit, and the division below
            // would not be usable.
            if (std::fabs(denominator) <= eps)
                continue;
            // Barycentric weights of the ray in the projected triangle. For (0, 0), (1, 0), (0, 1)
            // and the ray at (0.25, 0.25) the denominator is 1 and the weights are 0.5, 0.25 and
            // 0.25.
            const T l0 = ((b1 - b2) * (s1 - a2) + (a2 - a1) * (s2 - b2)) / denominator;
            const T l1 = ((b2 - b0) * (s1 - a2) + (a0 - a2) * (s2 - b2)) / denominator;
            const T l2 = 1 - l0 - l1;
            const T l[3] = {l0, l1, l2};
            bool outside = false;
            bool nearEdge = false;
            for (T value : l)
            {
                outside = outside || value < -eps || value > high;
                nearEdge = nearEdge || value < eps || value > ambiguousHigh;
            }
            if (outside)
                continue;
            // A ray through an edge or corner touches several triangles and could be counted twice
            // or not at all, so another start point is tried. If the last attempt ends here too,
            // its partial count decides.
            if (nearEdge)
            {
                ambiguous = true;
                break;
            }
            const T h =
                l0 * Coordinate(q0, axis) + l1 * Coordinate(q1, axis) + l2 * Coordinate(q2, axis);
            if (direction == 0 || (direction > 0 && h >= sAxis) || (direction < 0 && h <= sAxis))
                ++hits;
        }
        if (!ambiguous)
            break;
    }
    const bool outward = hits % 2 == 0;
    return (axis == 2 && n.z < 0) ? !outward : outward;
}

// Corners at one position share a point when their normals lie within the crease angle, and
// closeness passes on through later records. Leaving the slack aside, with a crease angle of 15
// degrees normals at 0, 10 and 20 degrees in record order share one point, as 20 is close to 10,
// while 0 and 20 alone give two.
template <class T> void qvTMeshVNorm<T>::SplitVerticesByCreaseAngle()
{
    PointList& points = *this->GetPointList();
    TriangleList& triangles = *this->GetTriangleList();
    const std::size_t records = m_corners.size();
    points.clear();
    points.reserve(records + 2);
    m_splitVertices.clear();

    enum State : unsigned char
    {
        kUnassigned,
        kDeferred,
        kAssigned
    };
    std::vector<unsigned char> state(records, kUnassigned);
    std::vector<uint32_t> pointOf(records, 0u);
    const double threshold = std::cos(m_creaseAngle * kPi / 180.0) - kCreaseCosineSlack;

    auto isClose = [&](std::size_t a, std::size_t b)
    {
        const qvTPoint3d<T>& na = triangles[m_corners[a].m_triangle].m_normal;
        const qvTPoint3d<T>& nb = triangles[m_corners[b].m_triangle].m_normal;
        const double dot = static_cast<double>(na.x) * nb.x + static_cast<double>(na.y) * nb.y +
                           static_cast<double>(na.z) * nb.z;
        const double la = static_cast<double>(na.x) * na.x + static_cast<double>(na.y) * na.y +
                          static_cast<double>(na.z) * na.z;
        const double lb = static_cast<double>(nb.x) * nb.x + static_cast<double>(nb.y) * nb.y +
                          static_cast<double>(nb.z) * nb.z;
        // Dividing by both lengths makes unit normals unnecessary. For a zero normal this is 0 /
        // 0, the comparison with NaN is false, and the corner gets a point of its own.
        return dot / std::sqrt(la * lb) >= threshold;
    };
    auto assign = [&](std::size_t record, uint32_t point)
    {
        // Replaces the record number in the triangle by the final point number, after which
        // CornerPosition no longer applies to that corner.
        triangles[m_corners[record].m_triangle].SetTriangleVertexIndex(m_corners[record].m_corner,
                                                                       point);
        state[record] = kAssigned;
        pointOf[record] = point;
    };
    auto newPoint = [&](std::size_t record)
    {
        const uint32_t point = static_cast<uint32_t>(points.size());
        points.push_back(m_corners[record].m_position);
        assign(record, point);
        return point;
    };

    for (std::size_t i = 0; i < records; ++i)
    {
        const qvTPoint3d<T>& position = m_corners[i].m_position;
        // Read before newPoint changes it: the first record at a position is unassigned and may
        // report a split, while the later ones are by then assigned or deferred and do not report
        // it again.
        const unsigned char current = state[i];
        uint32_t point = 0;
        bool split = false;
        if (current == kAssigned)
            point = pointOf[i];
        else
            point = newPoint(i);
        for (std::size_t j = i + 1; j < records && Coincide(m_corners[j].m_position, position); ++j)
        {
            if (state[j] == kAssigned)
                continue;
            if (isClose(i, j))
                assign(j, point);
            else if (current == kUnassigned)
            {
                state[j] = kDeferred;
                split = true;
            }
        }
        if (split)
            m_splitVertices.push_back(point);
    }
}

// Sums the stored normals of the triangles at each point, so each one counts by the length of its
// stored normal, then scales the sums to unit length.
template <class T> void qvTMeshVNorm<T>::ComputeVertexNormals()
{
    const PointList& points = *this->GetPointList();
    TriangleList& triangles = *this->GetTriangleList();
    const std::size_t count = points.size();
    m_vertexNormals.assign(count, qvTPoint3d<T>());

    auto usable = [count](const uint32_t* v)
    {
        return v[0] < count && v[1] < count && v[2] < count && v[0] != v[1] && v[1] != v[2] &&
               v[0] != v[2];
    };
    for (const qvMeshTriangle<qvTPoint3d<T>>& triangle : triangles)
        if (usable(triangle.m_vertexIndex))
            for (uint32_t vertex : triangle.m_vertexIndex)
                m_vertexNormals[vertex] = m_vertexNormals[vertex] + triangle.m_normal;
    for (qvTPoint3d<T>& normal : m_vertexNormals)
    {
        const T length = normal.Length();
        // Opposite normals can cancel out; such a sum stays zero rather than being divided by 0.
        if (length != 0)
            normal = qvTPoint3d<T>(normal.x / length, normal.y / length, normal.z / length);
    }
    for (qvMeshTriangle<qvTPoint3d<T>>& triangle : triangles)
    {
        const uint32_t* v = triangle.m_vertexIndex;
        if (v[0] >= count || v[1] >= count || v[2] >= count)
            continue;
        const qvTPoint3d<T> g = RightHandNormal(points[v[0]], points[v[1]], points[v[2]]);
        if (triangle.m_normal.Dot(g) < 0)
            triangle.m_normal = -triangle.m_normal;
        // Turns the vertex normals to the front side of the triangle; where the triangles at a
        // point disagree, the later one in the list decides.
        for (unsigned int k = 0; k < 3; ++k)
            if (m_vertexNormals[v[k]].Dot(g) < 0)
                m_vertexNormals[v[k]] = -m_vertexNormals[v[k]];
    }
}

template class qvTMeshVNorm<float>;

} // namespace cadcam
