#include "foundation/geometry/qvContainerMesh.h"
#include "foundation/geometry/qvMeshBuild.h"
#include "foundation/geometry/qvTMesh.h"
#include "foundation/misc/qvException.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace test_tools_mesh_build
{

namespace
{

using cadcam::qvContainerMesh;
using cadcam::qvTPoint3d;
using measures::qvUnitsFactory;

typedef std::array<double, 3> Xyz;
typedef std::array<uint32_t, 3> Tri;

template <class T> qvTPoint3d<T> P(double x, double y, double z)
{
    return qvTPoint3d<T>(T(x), T(y), T(z));
}

template <class T> std::vector<Xyz> PointsOf(const qvContainerMesh<T>& mesh)
{
    std::vector<Xyz> out;
    for (const qvTPoint3d<T>& p : *mesh.GetPointList())
        out.push_back({double(p.x), double(p.y), double(p.z)});
    return out;
}

template <class T> std::vector<Tri> TrianglesOf(const qvContainerMesh<T>& mesh)
{
    std::vector<Tri> out;
    for (const auto& t : *mesh.GetTriangleList())
        out.push_back({t.m_vertexIndex[0], t.m_vertexIndex[1], t.m_vertexIndex[2]});
    return out;
}

template <class T> class MeshBuild : public ::testing::Test
{
};
typedef ::testing::Types<float, double> CoordinateTypes;
TYPED_TEST_SUITE(MeshBuild, CoordinateTypes);

TYPED_TEST(MeshBuild, SharedEdgeWeldsIntoFourSortedVertices)
{
    typedef TypeParam T;
    auto lists = cadcam::CreateMeshBuildLists<T>();
    cadcam::ReserveMeshBuildPoints(lists, 6);
    cadcam::AddMeshTriangle(lists, P<T>(1, 0, 0), P<T>(0, 1, 0), P<T>(0, 0, 0), P<T>(0, 0, 1));
    cadcam::AddMeshTriangle(lists, P<T>(1, 0, 0), P<T>(1, 1, 0), P<T>(0, 1, 0), P<T>(0, 0, -1));
    EXPECT_EQ(6u, lists.second->size());
    EXPECT_EQ(cadcam::kUnassignedVertexIndex, (*lists.first)[1].m_vertexIndex[2]);

    qvContainerMesh<T> mesh(qvUnitsFactory::INCH);
    mesh.GetPointList()->push_back(P<T>(9, 9, 9));
    cadcam::FillMeshFromBuildLists(mesh, lists);

    EXPECT_EQ(qvUnitsFactory::INCH, mesh.GetUnits());
    const std::vector<Xyz> expectedPoints = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}};
    EXPECT_EQ(expectedPoints, PointsOf(mesh));
    const std::vector<Tri> expectedTriangles = {{2, 1, 0}, {2, 3, 1}};
    EXPECT_EQ(expectedTriangles, TrianglesOf(mesh));
    EXPECT_EQ(T(-1), mesh.GetTriangleNormal(1).z);
}

TYPED_TEST(MeshBuild, LastBitDifferencesStayDistinctVertices)
{
    typedef TypeParam T;
    const T one = T(1);
    const T next = std::nextafter(one, T(2));
    auto lists = cadcam::CreateMeshBuildLists<T>();
    cadcam::AddMeshTriangle(lists, qvTPoint3d<T>(one, 0, 0), P<T>(0, 1, 0), P<T>(0, 0, 0),
                            P<T>(0, 0, 1));
    cadcam::AddMeshTriangle(lists, qvTPoint3d<T>(next, 0, 0), P<T>(0, 1, 0), P<T>(0, 0, 2),
                            P<T>(0, 0, 1));
    qvContainerMesh<T> mesh(qvUnitsFactory::METRIC);
    cadcam::FillMeshFromBuildLists(mesh, lists);
    EXPECT_EQ(5u, mesh.GetNumberOfPoints());
    EXPECT_EQ(one, (*mesh.GetPointList())[3].x);
    EXPECT_EQ(next, (*mesh.GetPointList())[4].x);
}

// Exact duplicates weld, points one step apart in any coordinate stay apart,
// -0 welds with +0; vertices ascend by x, then y, then z.
TYPED_TEST(MeshBuild, WeldOrderAndCornerIndicesArePinned)
{
    typedef TypeParam T;
    const T above = std::nextafter(T(1), T(2));
    const T below = std::nextafter(T(1), T(0));
    const qvTPoint3d<T> a = P<T>(0, 0, 0), b = P<T>(1, 0, 0), c = P<T>(0, 1, 0);
    const qvTPoint3d<T> d = P<T>(0, 0, 1), e = P<T>(-1, 0.5, 0);
    const qvTPoint3d<T> bNear(above, 0, 0), cNear(0, below, 0), dNear(0, 0, above);
    const qvTPoint3d<T> cSigned(-T(0), 1, 0);
    const qvTPoint3d<T> corners[5][3] = {
        {a, b, c}, {bNear, c, a}, {cNear, d, e}, {dNear, cSigned, b}, {e, a, d}};
    auto lists = cadcam::CreateMeshBuildLists<T>();
    for (int t = 0; t < 5; ++t)
        cadcam::AddMeshTriangle(lists, corners[t][0], corners[t][1], corners[t][2],
                                P<T>(0, 0, t + 1));
    ASSERT_EQ(15u, lists.second->size());

    cadcam::qvTMesh<T> mesh(qvUnitsFactory::METRIC);
    mesh.GetPointList()->push_back(P<T>(5, 5, 5));
    mesh.GetTriangleList()->emplace_back(0, 0, 0, P<T>(0, 0, 1));
    ASSERT_TRUE(mesh.GetBoundingBox().IsBox3dSet());
    const qvContainerMesh<T> sharer(mesh.GetPointList(), mesh.GetTriangleList(),
                                    qvUnitsFactory::METRIC);
    cadcam::FillMeshFromBuildLists(mesh, lists);

    const std::vector<Xyz> expectedPoints = {
        {-1, 0.5, 0},          {0, 0, 0}, {0, 0, 1}, {0, 0, double(above)},
        {0, double(below), 0}, {0, 1, 0}, {1, 0, 0}, {double(above), 0, 0}};
    EXPECT_EQ(expectedPoints, PointsOf(mesh));
    const std::vector<Tri> expectedTriangles = {
        {1, 6, 5}, {7, 5, 1}, {4, 2, 0}, {3, 5, 6}, {0, 1, 2}};
    EXPECT_EQ(expectedTriangles, TrianglesOf(mesh));
    for (unsigned int t = 0; t < 5; ++t)
        EXPECT_EQ(T(t + 1), mesh.GetTriangleNormal(t).z) << t;
    // The mesh keeps its own lists: their sharers see the new contents.
    EXPECT_EQ(expectedPoints, PointsOf(sharer));
    EXPECT_EQ(expectedTriangles, TrianglesOf(sharer));
    // The box cached from the old contents is dropped.
    EXPECT_EQ(T(-1), mesh.GetBoundingBox().m_min.x);
    EXPECT_EQ(above, mesh.GetBoundingBox().m_max.z);

    // The collected lists are left as they were, so they can fill another mesh.
    ASSERT_EQ(5u, lists.first->size());
    for (const auto& record : *lists.first)
        for (const uint32_t index : record.m_vertexIndex)
            EXPECT_EQ(cadcam::kUnassignedVertexIndex, index);
    EXPECT_EQ(above, (*lists.second)[3].x);
}

// Corners on a small lattice, some moved by one step or given a signed zero,
// so that a mesh of them has many equal and nearly equal corners. Every other
// triangle shares two corners with the one before, as neighbouring facets
// do, one of them with the signs of its zeros flipped.
template <class T> class LatticeTriangles
{
public:
    std::array<qvTPoint3d<T>, 3> Next()
    {
        std::array<qvTPoint3d<T>, 3> corners;
        for (qvTPoint3d<T>& corner : corners)
        {
            const T x = Coordinate();
            const T y = Coordinate();
            corner = qvTPoint3d<T>(x, y, Coordinate());
        }
        if (m_odd)
        {
            corners[0] = m_last[2];
            corners[1] =
                qvTPoint3d<T>(FlipZero(m_last[0].x), FlipZero(m_last[0].y), FlipZero(m_last[0].z));
        }
        m_odd = !m_odd;
        m_last = corners;
        return corners;
    }

private:
    static T FlipZero(T value) { return value == T(0) ? -value : value; }

    T Coordinate()
    {
        const T value = T(m_lattice(m_random)) / T(4);
        switch (m_twist(m_random))
        {
        case 0:
            return std::nextafter(value, T(10));
        case 1:
            return std::nextafter(value, T(-10));
        case 2:
            return value == T(0) ? -T(0) : value;
        default:
            return value;
        }
    }

    std::mt19937 m_random{53};
    std::uniform_int_distribution<int> m_lattice{-6, 6};
    std::uniform_int_distribution<int> m_twist{0, 9};
    std::array<qvTPoint3d<T>, 3> m_last;
    bool m_odd = false;
};

// Many corners on a small lattice, some moved by one step or signed zero:
// checked against an ordered map of the collected corners.
TYPED_TEST(MeshBuild, WeldMatchesAnOrderedMapOfTheCorners)
{
    typedef TypeParam T;
    LatticeTriangles<T> triangles;
    auto lists = cadcam::CreateMeshBuildLists<T>();
    for (int t = 0; t < 20000; ++t)
    {
        const std::array<qvTPoint3d<T>, 3> p = triangles.Next();
        cadcam::AddMeshTriangle(lists, p[0], p[1], p[2], P<T>(0, 0, t));
    }
    const std::vector<qvTPoint3d<T>>& collected = *lists.second;
    ASSERT_GT(collected.size(), 30000u);

    typedef std::tuple<T, T, T> Key;
    std::map<Key, uint32_t> order;
    for (const qvTPoint3d<T>& p : collected)
        order.emplace(Key(p.x, p.y, p.z), 0);
    std::vector<Xyz> expectedPoints;
    for (auto& entry : order)
    {
        entry.second = static_cast<uint32_t>(expectedPoints.size());
        expectedPoints.push_back({double(std::get<0>(entry.first)),
                                  double(std::get<1>(entry.first)),
                                  double(std::get<2>(entry.first))});
    }
    std::vector<Tri> expectedTriangles(collected.size() / 3);
    for (std::size_t i = 0; i < collected.size(); ++i)
    {
        const qvTPoint3d<T>& p = collected[i];
        expectedTriangles[i / 3][i % 3] = order.at(Key(p.x, p.y, p.z));
    }

    qvContainerMesh<T> mesh(qvUnitsFactory::METRIC);
    cadcam::FillMeshFromBuildLists(mesh, lists);
    EXPECT_EQ(expectedPoints, PointsOf(mesh));
    EXPECT_EQ(expectedTriangles, TrianglesOf(mesh));
    ASSERT_EQ(expectedTriangles.size(), mesh.GetNumberOfTriangles());
    for (unsigned int t = 0; t < mesh.GetNumberOfTriangles(); ++t)
        ASSERT_EQ((*lists.first)[t].m_normal.z, mesh.GetTriangleNormal(t).z);
}

// Welding while the triangles come, from a welder too small at first, gives
// the mesh of the build lists; refusals and drops are the same.
TYPED_TEST(MeshBuild, WelderFillsTheMeshOfTheBuildLists)
{
    typedef TypeParam T;
    LatticeTriangles<T> triangles;
    auto lists = cadcam::CreateMeshBuildLists<T>();
    cadcam::qvMeshWelder<T> welder(1);
    for (int t = 0; t < 5000; ++t)
    {
        const std::array<qvTPoint3d<T>, 3> p = triangles.Next();
        cadcam::AddMeshTriangle(lists, p[0], p[1], p[2], P<T>(t, 0, 1));
        welder.AddTriangle(p[0], p[1], p[2], P<T>(t, 0, 1));
        if (t == 2500)
        {
            const qvTPoint3d<T> far(std::numeric_limits<T>::max(), 0, 0);
            // Off the lattice: a corner welded before the refusal would show.
            const qvTPoint3d<T> a = P<T>(0.1, 0.2, 0.3), b = P<T>(0.7, 0.1, 0.2);
            EXPECT_THROW(cadcam::AddMeshTriangle(lists, a, b, far, P<T>(0, 0, 1)),
                         misc::qvException);
            try
            {
                welder.AddTriangle(a, b, far, P<T>(0, 0, 1));
                ADD_FAILURE() << "no exception";
            }
            catch (const misc::qvException& e)
            {
                EXPECT_EQ(3514u, e.GetErrorCode());
            }
            // Degenerate: dropped by both.
            cadcam::AddMeshTriangle(lists, a, a, b, P<T>(0, 0, 1));
            welder.AddTriangle(a, a, b, P<T>(0, 0, 1));
        }
    }
    qvContainerMesh<T> expected(qvUnitsFactory::INCH);
    cadcam::FillMeshFromBuildLists(expected, lists);
    qvContainerMesh<T> mesh(qvUnitsFactory::INCH);
    welder.FillMesh(mesh);
    EXPECT_EQ(PointsOf(expected), PointsOf(mesh));
    EXPECT_EQ(TrianglesOf(expected), TrianglesOf(mesh));
    ASSERT_EQ(expected.GetNumberOfTriangles(), mesh.GetNumberOfTriangles());
    for (unsigned int t = 0; t < mesh.GetNumberOfTriangles(); ++t)
        ASSERT_EQ(expected.GetTriangleNormal(t).x, mesh.GetTriangleNormal(t).x);

    // The welder is left empty: filling again changes nothing.
    welder.FillMesh(mesh);
    EXPECT_EQ(PointsOf(expected), PointsOf(mesh));
    welder.AddTriangle(P<T>(0, 0, 0), P<T>(1, 0, 0), P<T>(0, 1, 0), P<T>(0, 0, 1));
    welder.FillMesh(mesh);
    EXPECT_EQ(3u, mesh.GetNumberOfPoints());
    EXPECT_EQ(1u, mesh.GetNumberOfTriangles());
}

TYPED_TEST(MeshBuild, ShortEdgesDropAtTheThreshold)
{
    typedef TypeParam T;
    struct Case
    {
        double gap;
        int corner; // which corner sits next to corner 0
        bool kept;
    };
    const Case cases[] = {
        {1e-13, 1, false}, {1e-13, 2, false}, {0, 1, false}, {1e-11, 1, true}, {1e-11, 2, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.gap << " corner " << c.corner);
        qvTPoint3d<T> corners[3] = {P<T>(1, 1, 1), P<T>(2, 1, 1), P<T>(1, 2, 1)};
        // Offsets near 1 vanish in float; the close pair sits at the origin.
        corners[0] = P<T>(0, 0, 0);
        corners[c.corner] = P<T>(0, 0, c.gap);
        auto lists = cadcam::CreateMeshBuildLists<T>();
        cadcam::AddMeshTriangle(lists, corners[0], corners[1], corners[2], P<T>(0, 0, 1));
        EXPECT_EQ(c.kept ? 3u : 0u, lists.second->size());
        EXPECT_EQ(c.kept ? 1u : 0u, lists.first->size());
    }
}

TYPED_TEST(MeshBuild, EmptyListsLeaveTheMeshUnchanged)
{
    typedef TypeParam T;
    qvContainerMesh<T> mesh(qvUnitsFactory::METRIC);
    mesh.GetPointList()->push_back(P<T>(1, 2, 3));
    cadcam::FillMeshFromBuildLists(mesh, cadcam::CreateMeshBuildLists<T>());
    EXPECT_EQ(1u, mesh.GetNumberOfPoints());
}

TYPED_TEST(MeshBuild, FarCornersAfterTheEdgeTests)
{
    typedef TypeParam T;
    auto lists = cadcam::CreateMeshBuildLists<T>();
    // Two equal far corners: dropped as degenerate before the distance test.
    if (sizeof(T) == sizeof(double))
    {
        const T far = T(1.5e308);
        cadcam::AddMeshTriangle(lists, qvTPoint3d<T>(far, 0, 0), qvTPoint3d<T>(far, 0, 0),
                                P<T>(0, 0, 0), P<T>(0, 0, 1));
        EXPECT_EQ(0u, lists.second->size());
    }
    cadcam::AddMeshTriangle(lists, P<T>(0, 0, 0), P<T>(1, 0, 0), P<T>(0, 1, 0), P<T>(0, 0, 1));
    try
    {
        cadcam::AddMeshTriangle(lists, P<T>(0, 0, 0), P<T>(1, 0, 0),
                                qvTPoint3d<T>(std::numeric_limits<T>::max(), 0, 0), P<T>(0, 0, 1));
        ADD_FAILURE() << "no exception";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(3514u, e.GetErrorCode());
        EXPECT_EQ("Operation failed because meshes have infinity points", e.GetErrorMessage());
    }
    EXPECT_EQ(3u, lists.second->size());
    EXPECT_EQ(1u, lists.first->size());
}

TEST(MeshBuildLimits, DistanceLimitPerCoordinateType)
{
    auto doubles = cadcam::CreateMeshBuildLists<double>();
    cadcam::AddMeshTriangle(doubles, P<double>(1e200, 0, 0), P<double>(0, 1, 0), P<double>(0, 0, 0),
                            P<double>(0, 0, 1));
    // Squares would overflow double here; the point itself is within range.
    cadcam::AddMeshTriangle(doubles, P<double>(7e307, 7e307, 0), P<double>(0, 1, 0),
                            P<double>(0, 0, 0), P<double>(0, 0, 1));
    EXPECT_EQ(2u, doubles.first->size());
    EXPECT_THROW(cadcam::AddMeshTriangle(doubles, P<double>(0, 1, 0), P<double>(0, 0, 0),
                                         P<double>(1.2e308, 0, 0), P<double>(0, 0, 1)),
                 misc::qvException);

    auto floats = cadcam::CreateMeshBuildLists<float>();
    cadcam::AddMeshTriangle(floats, P<float>(1e18, 0, 0), P<float>(0, 1, 0), P<float>(0, 0, 0),
                            P<float>(0, 0, 1));
    EXPECT_EQ(1u, floats.first->size());
    try
    {
        cadcam::AddMeshTriangle(floats, P<float>(0, 1, 0), P<float>(1e20, 0, 0), P<float>(0, 0, 0),
                                P<float>(0, 0, 1));
        ADD_FAILURE() << "no exception";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(3514u, e.GetErrorCode());
    }
    EXPECT_EQ(1u, floats.first->size());
}

TEST(MeshBuildLimits, FaceNormalFollowsTheCornerOrder)
{
    auto lists = cadcam::CreateMeshBuildLists<float>();
    cadcam::AddTriangleWithFaceNormal(lists, P<float>(2, 0, 0), P<float>(0, 0, 0),
                                      P<float>(0, 3, 0));
    const qvTPoint3d<float>& n = (*lists.first)[0].m_normal;
    EXPECT_EQ(0.0f, n.x);
    EXPECT_EQ(0.0f, n.y);
    EXPECT_EQ(-6.0f, n.z);
}

TEST(MeshBuildLimits, MissingListsThrowNullAccess)
{
    cadcam::MeshBuildLists<double> lists;
    try
    {
        cadcam::ReserveMeshBuildPoints(lists, 4);
        ADD_FAILURE() << "no exception";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(0u, e.GetErrorCode());
        EXPECT_EQ("Accessing QV_NULL pointer", e.GetErrorMessage());
    }
    qvContainerMesh<double> mesh(qvUnitsFactory::METRIC);
    EXPECT_THROW(cadcam::FillMeshFromBuildLists(mesh, lists), misc::qvException);
    EXPECT_THROW(cadcam::AddMeshTriangle(lists, P<double>(0, 0, 0), P<double>(1, 0, 0),
                                         P<double>(0, 1, 0), P<double>(0, 0, 1)),
                 misc::qvException);
}

TYPED_TEST(MeshBuild, MergeWeldsEqualPointsOfBothMeshes)
{
    typedef TypeParam T;
    auto a = cadcam::CreateMeshBuildLists<T>();
    cadcam::AddMeshTriangle(a, P<T>(0, 0, 0), P<T>(1, 0, 0), P<T>(0, 1, 0), P<T>(0, 0, 1));
    auto b = cadcam::CreateMeshBuildLists<T>();
    cadcam::AddMeshTriangle(b, P<T>(1, 0, 0), P<T>(1, 1, 0), P<T>(0, 1, 0), P<T>(0, 0, 2));
    qvContainerMesh<T> first(qvUnitsFactory::METRIC);
    qvContainerMesh<T> second(qvUnitsFactory::METRIC);
    cadcam::FillMeshFromBuildLists(first, a);
    cadcam::FillMeshFromBuildLists(second, b);

    cadcam::MergeMesh(first, second);
    const std::vector<Xyz> expectedPoints = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}};
    EXPECT_EQ(expectedPoints, PointsOf(first));
    const std::vector<Tri> expectedTriangles = {{0, 2, 1}, {2, 3, 1}};
    EXPECT_EQ(expectedTriangles, TrianglesOf(first));
    EXPECT_EQ(T(2), first.GetTriangleNormal(1).z);

    // Into an empty mesh: a copy; an empty mesh merged in: no change.
    qvContainerMesh<T> empty(qvUnitsFactory::METRIC);
    cadcam::MergeMesh(empty, second);
    EXPECT_EQ(PointsOf(second), PointsOf(empty));
    EXPECT_EQ(TrianglesOf(second), TrianglesOf(empty));
    cadcam::MergeMesh(first, qvContainerMesh<T>(qvUnitsFactory::METRIC));
    EXPECT_EQ(expectedPoints, PointsOf(first));
}

TYPED_TEST(MeshBuild, MergeRefusesDifferentUnits)
{
    typedef TypeParam T;
    auto a = cadcam::CreateMeshBuildLists<T>();
    cadcam::AddMeshTriangle(a, P<T>(0, 0, 0), P<T>(1, 0, 0), P<T>(0, 1, 0), P<T>(0, 0, 1));
    qvContainerMesh<T> metric(qvUnitsFactory::METRIC);
    qvContainerMesh<T> inch(qvUnitsFactory::INCH);
    cadcam::FillMeshFromBuildLists(metric, a);
    cadcam::FillMeshFromBuildLists(inch, a);
    try
    {
        cadcam::MergeMesh(metric, inch);
        ADD_FAILURE() << "no exception";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(3512u, e.GetErrorCode());
        EXPECT_EQ("Could not merge two meshes with different units type", e.GetErrorMessage());
    }
    EXPECT_EQ(3u, metric.GetNumberOfPoints());
    EXPECT_EQ(1u, metric.GetNumberOfTriangles());
}

TEST(MeshBuildCopies, AssignAndConvertKeepUnitsPointsAndTriangles)
{
    auto lists = cadcam::CreateMeshBuildLists<double>();
    cadcam::AddMeshTriangle(lists, P<double>(0.1, 0, 0), P<double>(1, 0, 0), P<double>(0, 1, 0),
                            P<double>(0, 0, 1));
    qvContainerMesh<double> source(qvUnitsFactory::INCH);
    cadcam::FillMeshFromBuildLists(source, lists);

    qvContainerMesh<double> copy(qvUnitsFactory::METRIC);
    cadcam::AssignMeshContents(source, copy);
    EXPECT_EQ(qvUnitsFactory::INCH, copy.GetUnits());
    EXPECT_EQ(PointsOf(source), PointsOf(copy));
    EXPECT_EQ(TrianglesOf(source), TrianglesOf(copy));

    qvContainerMesh<float> target(qvUnitsFactory::METRIC);
    cadcam::ConvertMeshToFloat(source, target);
    EXPECT_EQ(qvUnitsFactory::INCH, target.GetUnits());
    EXPECT_EQ(0.1f, (*target.GetPointList())[1].x);
    EXPECT_EQ(TrianglesOf(source), TrianglesOf(target));
}

} // namespace

} // namespace test_tools_mesh_build
