/*
 * Keeps a triangle mesh as a shared point list and a shared list of triangles that name their
 * points by index. Indices are checked when lists are passed to the constructor, swapped in,
 * merged or converted, and for the last three before the mesh is altered, so a refusal leaves it
 * as it was. Members that rewrite the contents finish with OnContentsChanged. The lists can also
 * be changed through their pointers, without that call, so point lookups check the vertex index
 * again.
 */
#include "foundation/geometry/qvContainerMesh.h"

#include "foundation/misc/qvException.h"

#include <limits>

namespace cadcam
{
namespace
{

// Exact comparison without a tolerance. Other data carried by the point is ignored, and a NaN
// coordinate makes the result false.
template <class P> bool SamePosition(const P& a, const P& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Largest valid index of a list, 4294967295 for an empty one.
unsigned int LastIndex(std::size_t count)
{
    return static_cast<unsigned int>(count) - 1u;
}

template <class P> void ScalePoint(P& point, float factor)
{
    point.x *= factor;
    point.y *= factor;
    point.z *= factor;
}

} // namespace

// Stops at the first bad index and reports the largest allowed one with it: for 4 points, index 4
// throws (3, 4). A list without triangles passes even when there are no points.
template <class N>
void CheckVertexIndices(const std::vector<qvMeshTriangle<N>>& triangles, std::size_t pointCount)
{
    for (const qvMeshTriangle<N>& triangle : triangles)
        for (uint32_t index : triangle.m_vertexIndex)
            if (index >= pointCount)
                throw misc::qvIdxRangeException<unsigned int>(LastIndex(pointCount), index);
}

template <class T, class P, class N>
qvContainerMesh<T, P, N>::qvContainerMesh(Units units)
    : measures::qvMeasurable(units), m_triangles(), m_points(new PointList())
{
    m_triangles = misc::qvAutoPointer<TriangleList>(new TriangleList());
}

template <class T, class P, class N>
qvContainerMesh<T, P, N>::qvContainerMesh(const misc::qvAutoPointer<PointList>& points,
                                          const misc::qvAutoPointer<TriangleList>& triangles,
                                          Units units)
    : measures::qvMeasurable(units), m_triangles(triangles), m_points(points)
{
    // A null list skips the check, as there is nothing to compare. The counting, lookup and
    // editing methods dereference the lists, so they need non-null ones.
    if (!m_points.IsNull() && !m_triangles.IsNull())
        CheckVertexIndices(*m_triangles, m_points->size());
}

template <class T, class P, class N>
qvContainerMesh<T, P, N>::qvContainerMesh(const qvContainerMesh& other)
    : measures::qvMeasurable(other), m_triangles(), m_points(new PointList(*other.m_points))
{
    m_triangles = misc::qvAutoPointer<TriangleList>(new TriangleList(*other.m_triangles));
}

template <class T, class P, class N>
qvContainerMesh<T, P, N>& qvContainerMesh<T, P, N>::operator=(const qvContainerMesh& other)
{
    *m_points = *other.m_points;
    *m_triangles = *other.m_triangles;
    // The copied coordinates are already in the source's units, so only the label may change here;
    // scaling them would alter the geometry.
    SetUnits(other.GetUnits(), true);
    OnContentsChanged();
    return *this;
}

template <class T, class P, class N> qvContainerMesh<T, P, N>::~qvContainerMesh() = default;

template <class T, class P, class N>
unsigned int qvContainerMesh<T, P, N>::GetNumberOfPoints() const
{
    return static_cast<unsigned int>(m_points->size());
}

template <class T, class P, class N>
unsigned int qvContainerMesh<T, P, N>::GetNumberOfTriangles() const
{
    return static_cast<unsigned int>(m_triangles->size());
}

template <class T, class P, class N>
N qvContainerMesh<T, P, N>::GetTriangleNormal(unsigned int triangle) const
{
    const TriangleList& triangles = *m_triangles;
    if (triangle >= triangles.size())
        throw misc::qvIdxRangeException<unsigned int>(LastIndex(triangles.size()), triangle);
    return triangles[triangle].m_normal;
}

// Looks up the triangle's vertex index first and then the point, with a range check at both steps.
// The result refers into the shared list, so it dangles once that list is cleared, reallocated or
// swapped away and destroyed.
template <class T, class P, class N>
const P& qvContainerMesh<T, P, N>::GetTrianglePoint(unsigned int triangle,
                                                    unsigned int corner) const
{
    const TriangleList& triangles = *m_triangles;
    if (triangle >= triangles.size())
        throw misc::qvIdxRangeException<unsigned int>(LastIndex(triangles.size()), triangle);
    const uint32_t vertex = triangles[triangle].GetTriangleVertexIndex(corner);
    const PointList& points = *m_points;
    // The lists are shared and filled from outside; never read past them.
    if (vertex >= points.size())
        throw misc::qvIdxRangeException<unsigned int>(LastIndex(points.size()), vertex);
    return points[vertex];
}

template <class T, class P, class N>
P& qvContainerMesh<T, P, N>::GetTrianglePoint(unsigned int triangle, unsigned int corner)
{
    // The const reference selects the const overload, which holds the checks; calling through this
    // directly would recurse without end. Casting const away is valid because the list's points
    // are not const objects.
    const qvContainerMesh& self = *this;
    return const_cast<P&>(self.GetTrianglePoint(triangle, corner));
}

template <class T, class P, class N> void qvContainerMesh<T, P, N>::Clear()
{
    PointList& points = *m_points;
    TriangleList& triangles = *m_triangles;
    points.clear();
    triangles.clear();
    OnContentsChanged();
}

template <class T, class P, class N>
void qvContainerMesh<T, P, N>::SwapContents(PointList& points, TriangleList& triangles)
{
    CheckVertexIndices(triangles, points.size());
    m_points->swap(points);
    m_triangles->swap(triangles);
    OnContentsChanged();
}

template <class T, class P, class N>
void qvContainerMesh<T, P, N>::Scale(Units /*units*/, const double& factor)
{
    // Both instances scale by the float nearest to the factor.
    const float rounded = static_cast<float>(factor);
    for (P& point : *m_points)
        ScalePoint(point, rounded);
    // The normals are not touched: a uniform positive factor leaves their directions as they were.
    OnContentsChanged();
}

// Works like the merge step of a merge sort: points go into a new list in order, and one table per
// mesh records where each old index went. For sorted lists A = {p, q} and B = {q, r} the result is
// {p, q, r}, with tableA = {0, 1} and tableB = {1, 2}, so index 0 in a triangle of B becomes 1.
// Points are welded only where the two walks meet, so unsorted lists may keep equal points apart,
// and duplicates within one list are not joined.
template <class T, class P, class N>
void qvContainerMesh<T, P, N>::Merge(const qvContainerMesh& other)
{
    if (GetUnits() != other.GetUnits())
        throw misc::qvException(kMeshMergeUnitsError,
                                "Could not merge two meshes with different units type", nullptr);
    const PointList& otherPoints = *other.m_points;
    if (otherPoints.empty())
        return;
    const TriangleList& otherTriangles = *other.m_triangles;
    // Checked before anything changes: the index tables below are read
    // through these indices.
    CheckVertexIndices(otherTriangles, otherPoints.size());
    PointList& points = *m_points;
    // An empty mesh takes over a plain copy, keeping the other's point order and numbering. The
    // assignment already calls OnContentsChanged, so the early return misses nothing.
    if (points.empty())
    {
        *this = other;
        return;
    }
    TriangleList& triangles = *m_triangles;
    CheckVertexIndices(triangles, points.size());

    // A mesh merged with itself (or with a sharer of its lists) would read
    // lists that the merge rewrites.
    PointList otherPointsCopy;
    TriangleList otherTrianglesCopy;
    const PointList* listB = &otherPoints;
    const TriangleList* trianglesB = &otherTriangles;
    if (&otherPoints == &points)
    {
        otherPointsCopy = otherPoints;
        listB = &otherPointsCopy;
    }
    // Tested apart from the points, since two meshes may share just one of the lists. Without the
    // copy, the loop that appends B's triangles would be growing the very list it iterates over.
    if (&otherTriangles == &triangles)
    {
        otherTrianglesCopy = otherTriangles;
        trianglesB = &otherTrianglesCopy;
    }

    const PointList& listA = points;
    PointList merged;
    merged.reserve(listA.size() + listB->size() + 2);
    triangles.reserve(triangles.size() + trianglesB->size() + 2);
    std::vector<uint32_t> tableA(listA.size());
    std::vector<uint32_t> tableB(listB->size());

    std::size_t a = 0;
    std::size_t b = 0;
    while (a < listA.size() && b < listB->size())
    {
        const P& pointA = listA[a];
        const P& pointB = (*listB)[b];
        // The index that the next appended point will have in the merged list.
        const uint32_t next = static_cast<uint32_t>(merged.size());
        if (LexicographicLess(pointA, pointB))
        {
            merged.push_back(pointA);
            tableA[a++] = next;
        }
        else if (LexicographicLess(pointB, pointA))
        {
            merged.push_back(pointB);
            tableB[b++] = next;
        }
        else if (SamePosition(pointA, pointB))
        {
            // The point of A stands for both, so any extra data that B's point carries at this
            // position is dropped.
            merged.push_back(pointA);
            tableA[a++] = next;
            tableB[b++] = next;
        }
        else
        {
            // Unordered (NaN): keep both, A first.
            merged.push_back(pointA);
            tableA[a++] = next;
        }
    }
    // At most one of the two lists has points left here; they have no partner to weld with and are
    // appended as they are.
    for (; a < listA.size(); ++a)
    {
        tableA[a] = static_cast<uint32_t>(merged.size());
        merged.push_back(listA[a]);
    }
    for (; b < listB->size(); ++b)
    {
        tableB[b] = static_cast<uint32_t>(merged.size());
        merged.push_back((*listB)[b]);
    }

    // This mesh's own triangles must be renumbered before those of B are appended, or the appended
    // ones would be translated a second time through the wrong table.
    for (qvMeshTriangle<N>& triangle : triangles)
        for (uint32_t& index : triangle.m_vertexIndex)
            index = tableA[index];
    for (const qvMeshTriangle<N>& source : *trianglesB)
    {
        // Renumbers a copy, so the other mesh keeps its own indices.
        qvMeshTriangle<N> triangle(source);
        for (uint32_t& index : triangle.m_vertexIndex)
            index = tableB[index];
        triangles.push_back(triangle);
    }
    merged.shrink_to_fit();
    // listA refers to this same list, so the swap has to wait until the last point has been read.
    // Swapping the contents keeps the list object that sharers hold.
    points.swap(merged);
    triangles.shrink_to_fit();
    OnContentsChanged();
}

// Points keep their order and number, so triangle indices carry over unchanged; two double points
// that round to the same float remain two points. A refused source leaves the target untouched,
// because the check comes before Clear.
void ConvertMesh(const qvContainerMesh<double>& source, qvContainerMesh<float>& target)
{
    const qvContainerMesh<double>::PointList& sourcePoints = *source.GetPointList();
    const qvContainerMesh<double>::TriangleList& sourceTriangles = *source.GetTriangleList();
    CheckVertexIndices(sourceTriangles, sourcePoints.size());
    target.Clear();
    // Set while the target has no points, so no coordinates exist that a change of units could
    // rescale.
    target.SetUnits(source.GetUnits());
    qvContainerMesh<float>::PointList& points = *target.GetPointList();
    qvContainerMesh<float>::TriangleList& triangles = *target.GetTriangleList();
    points.reserve(sourcePoints.size());
    triangles.reserve(sourceTriangles.size());
    for (const qvTPoint3d<double>& point : sourcePoints)
        points.emplace_back(static_cast<float>(point.x), static_cast<float>(point.y),
                            static_cast<float>(point.z));
    for (const qvMeshTriangle<qvTPoint3d<double>>& triangle : sourceTriangles)
    {
        const qvTPoint3d<double>& n = triangle.m_normal;
        triangles.emplace_back(triangle.m_vertexIndex[0], triangle.m_vertexIndex[1],
                               triangle.m_vertexIndex[2],
                               qvTPoint3d<float>(static_cast<float>(n.x), static_cast<float>(n.y),
                                                 static_cast<float>(n.z)));
    }
}

// The templates are defined in this source file, so a mesh type used elsewhere has to be
// instantiated here to link.
template void CheckVertexIndices(const std::vector<qvMeshTriangle<qvTPoint3d<float>>>&,
                                 std::size_t);
template void CheckVertexIndices(const std::vector<qvMeshTriangle<qvTPoint3d<double>>>&,
                                 std::size_t);

template class qvContainerMesh<float>;
template class qvContainerMesh<double>;
template class qvContainerMesh<float, qvTPointData<float, Verifier::qvvVertexData>,
                               qvTPoint3d<float>>;

} // namespace cadcam
