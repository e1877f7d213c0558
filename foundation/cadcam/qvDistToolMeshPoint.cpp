/*
 * Answers point-to-mesh distance queries with a BSP tree over a private copy of the mesh. The
 * constructor imports the triangles into m_data, merging equal corners, and then builds the tree,
 * which keeps a pointer to m_data and numbers triangles by their position there. The searching
 * overloads all end in the tree's FindClosest and differ in what they hand out, while the
 * GetTriangleDistance pair measures one triangle without a search.
 */
#include "foundation/cadcam/qvDistToolMeshPoint.h"

#include "foundation/cadcam/qv3dDistCalcMeshProxy.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvRangeException.h"

#include <cmath>
#include <exception>
#include <map>
#include <new>
#include <stdexcept>

namespace distTool
{

namespace
{

template <class T> bool IsFinite(const cadcam::qvTPoint3d<T>& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

} // namespace

// Import has to run before Build, which makes one tree entry for each imported triangle.
template <class T>
qvDistToolMeshPoint<T>::qvDistToolMeshPoint(const Mesh* mesh, int32_t minimumTriangles,
                                            int32_t depth)
    : distcalc::qv3dDistCalcMeshBase<T>(mesh)
{
    if (mesh == nullptr)
        misc::ThrowNullPointerAccess();
    Import(*mesh);
    Build(minimumTriangles, depth);
}

template <class T> qvDistToolMeshPoint<T>::~qvDistToolMeshPoint() = default;

// Gives each distinct corner an index in order of first appearance and stores triangles as index
// triples. With corners A, B, C and then A, C, D the points become A, B, C, D and the triangles 0,
// 1, 2 and 0, 2, 3.
template <class T> void qvDistToolMeshPoint<T>::Import(const Mesh& mesh)
{
    std::map<Point, int32_t> indices;
    const unsigned int count = mesh.GetNumberOfTriangles();
    this->m_data.m_triangles.reserve(count);
    for (unsigned int i = 0; i < count; ++i)
    {
        const Point corners[3] = {mesh.GetTrianglePoint(i, 0), mesh.GetTrianglePoint(i, 1),
                                  mesh.GetTrianglePoint(i, 2)};
        // A NaN breaks the point order and every box it touches.
        if (!IsFinite(corners[0]) || !IsFinite(corners[1]) || !IsFinite(corners[2]))
            continue;
        std::array<int32_t, 3> triangle;
        for (int j = 0; j < 3; ++j)
        {
            // The size before the insertion is the index a new point will get. For a known point
            // emplace changes nothing and returns the existing entry, so the old index is used.
            const auto inserted =
                indices.emplace(corners[j], static_cast<int32_t>(this->m_data.m_points.size()));
            if (inserted.second)
                this->m_data.m_points.push_back(corners[j]);
            triangle[j] = inserted.first->second;
        }
        // Equal corners share one index, so comparing indices finds collapsed triangles. Their
        // points stay in m_points and still count towards the tree's coordinate scale. Later
        // triangles move up: if mesh triangle 1 is dropped, mesh triangle 2 gets number 1.
        if (triangle[0] != triangle[1] && triangle[0] != triangle[2] && triangle[1] != triangle[2])
            this->m_data.m_triangles.push_back(triangle);
    }
}

// Fills the tree's entry list, which BuildTree then consumes. Running out of memory and asking a
// vector for more than its maximum length both become error 2913. Their handlers must stand before
// the one for std::exception, their base class, which reports error 0.
template <class T> void qvDistToolMeshPoint<T>::Build(int32_t minimumTriangles, int32_t depth)
{
    try
    {
        this->m_tree = misc::qvAutoPointer<distcalc::qvMeshBspTree<T>>(
            new distcalc::qvMeshBspTree<T>(&this->m_data));
        std::vector<typename distcalc::qvMeshBspTree<T>::Entry>& entries =
            this->m_tree->GetEntries();
        const std::size_t count = this->m_data.m_triangles.size();
        entries.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            entries.push_back(this->m_tree->InitTriangleEntry(static_cast<int32_t>(i)));
        this->m_tree->BuildTree(minimumTriangles, depth);
    }
    catch (const misc::qvException&)
    {
        throw;
    }
    catch (const std::bad_alloc&)
    {
        throw misc::qvException(2913, "Error alloc memory.", nullptr);
    }
    catch (const std::length_error&)
    {
        throw misc::qvException(2913, "Error alloc memory.", nullptr);
    }
    catch (const std::exception&)
    {
        throw misc::qvException(0, "Failed build the bsp", nullptr);
    }
}

// The normal is the cross product of two triangle edges, not a unit vector. For an empty mesh the
// distance is the largest value of T, the closest point is the query point and the normal is zero.
template <class T>
T qvDistToolMeshPoint<T>::GetDistance(const Point& point, Point& closest, Point& normal)
{
    const distcalc::qvMeshDistanceResult<T> result = this->Tree().FindClosest(point);
    closest = result.m_closest;
    normal = result.m_normal;
    return result.m_distance;
}

template <class T> T qvDistToolMeshPoint<T>::GetDistance(const Point& point, Point& closest)
{
    const distcalc::qvMeshDistanceResult<T> result = this->Tree().FindClosest(point);
    closest = result.m_closest;
    return result.m_distance;
}

template <class T> T qvDistToolMeshPoint<T>::GetDistance(const Point& point)
{
    this->Tree();
    Point closest(0, 0, 0);
    return this->GetDistance(point, closest);
}

template <class T> T qvDistToolMeshPoint<T>::GetSquaredDistance(const Point& point)
{
    this->Tree();
    Point closest(0, 0, 0);
    return distcalc::SquaredDistanceOf(this->GetDistance(point, closest));
}

template <class T>
T qvDistToolMeshPoint<T>::GetDistance(const Point& point, Point& closest, Point& normal,
                                      Point& first, Point& second, Point& third)
{
    const distcalc::qvMeshDistanceResult<T> result = this->Tree().FindClosest(point);
    closest = result.m_closest;
    normal = result.m_normal;
    // A negative index means that no triangle was found, so there are no corners to look up.
    if (result.m_index < 0)
    {
        first = second = third = Point(0, 0, 0);
        return result.m_distance;
    }
    const std::array<int32_t, 3>& triangle = this->m_data.m_triangles[result.m_index];
    first = this->m_data.m_points[triangle[0]];
    second = this->m_data.m_points[triangle[1]];
    third = this->m_data.m_points[triangle[2]];
    return result.m_distance;
}

template <class T>
T qvDistToolMeshPoint<T>::GetDistance(const Point& point, Point& closest, Point& normal,
                                      int32_t& triangle)
{
    const distcalc::qvMeshDistanceResult<T> result = this->Tree().FindClosest(point);
    closest = result.m_closest;
    normal = result.m_normal;
    triangle = result.m_index;
    return result.m_distance;
}

// The triangle need not belong to the mesh, since its edge data is computed afresh on each call.
// One too thin for a usable normal is measured by its edges.
template <class T>
T qvDistToolMeshPoint<T>::GetTriangleDistance(const Point& point, const Point& a, const Point& b,
                                              const Point& c, Point& closest, Point& normal)
{
    this->Tree();
    distcalc::qvTriangleDistanceData<T> data;
    distcalc::qvMeshBspTree<T>::PrepareTriangleDistanceData(a, b, c, data);
    const T squared =
        distcalc::qvMeshBspTree<T>::ClosestPointOnTriangle(point, a, b, c, data, closest);
    normal = data.m_normal;
    return std::sqrt(squared);
}

template <class T>
T qvDistToolMeshPoint<T>::GetTriangleDistance(const Point& point, int32_t triangle, Point& closest,
                                              Point& normal)
{
    this->Tree();
    const std::size_t count = this->m_data.m_triangles.size();
    if (triangle < 0 || static_cast<std::size_t>(triangle) >= count)
        throw misc::qvIdxRangeException<unsigned int>(static_cast<unsigned int>(count) - 1u,
                                                      static_cast<unsigned int>(triangle));
    const std::array<int32_t, 3>& corners = this->m_data.m_triangles[triangle];
    return GetTriangleDistance(point, this->m_data.m_points[corners[0]],
                               this->m_data.m_points[corners[1]], this->m_data.m_points[corners[2]],
                               closest, normal);
}

misc::qvAutoPointer<distcalc::qv3dIDistCalcMesh<float>>
CreateDistCalcMeshProxy(const cadcam::qvContainerMesh<float, cadcam::qvTPoint3d<float>,
                                                      cadcam::qvTPoint3d<float>>* mesh)
{
    // A node with at most 100 triangles stays a leaf, and no path has more than 100 splits.
    const misc::qvAutoPointer<distcalc::qv3dIDistCalcMesh<float>> calculator(
        new qvDistToolMeshPoint<float>(mesh, 100, 100));
    return misc::qvAutoPointer<distcalc::qv3dIDistCalcMesh<float>>(
        new distcalc::qv3dDistCalcMeshProxy<float>(calculator));
}

// The member bodies are in this source file, so another element type needs its own instantiation
// here.
template class qvDistToolMeshPoint<float>;

} // namespace distTool
