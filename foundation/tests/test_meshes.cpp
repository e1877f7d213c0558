/*
 * Tests the triangle mesh containers: index checks, bounding boxes, merging, copying, scaling,
 * unit changes and the building of per-vertex normals. Small meshes are built from plain
 * coordinate and index arrays, put through one operation, and read back into the same arrays for
 * comparison. The typed tests run once with float and once with double coordinates; the conversion
 * and vertex-normal tests use fixed types. Meshes hold their point and triangle lists through
 * shared pointers, so several tests write straight into a list to prepare a state that the mesh's
 * own methods did not see. The vertex-normal tests start from triangles with wrong winding or old
 * normals and check the rebuilt mesh by geometry, not by point order.
 */
#include "foundation/geometry/qv3dObjectVisitor.h"
#include "foundation/geometry/qvContainerMesh.h"
#include "foundation/geometry/qvTMesh.h"
#include "foundation/geometry/qvTMeshVNorm.h"
#include "foundation/misc/qvRangeException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace test_meshes
{

namespace
{

using cadcam::qvContainerMesh;
using cadcam::qvMeshTriangle;
using cadcam::qvTMesh;
using cadcam::qvTMeshVNorm;
using cadcam::qvTPoint3d;
using measures::qvUnitsFactory;
using misc::qvAutoPointer;

typedef std::array<double, 3> Xyz;
typedef std::array<uint32_t, 3> Tri;

const qvUnitsFactory::Units kMetric = qvUnitsFactory::METRIC;
const qvUnitsFactory::Units kInch = qvUnitsFactory::INCH;

// Every triangle gets the normal (0, 0, 1), whatever its winding or plane. Tests that depend on
// the normal overwrite it through the triangle list afterwards. Indices are stored as given, which
// lets a test build a triangle that names a point the mesh does not have.
template <class T>
qvTMesh<T> MakeMesh(const std::vector<Xyz>& points, const std::vector<Tri>& triangles,
                    qvUnitsFactory::Units units = kMetric)
{
    qvTMesh<T> mesh(units);
    for (const Xyz& p : points)
        mesh.GetPointList()->emplace_back(T(p[0]), T(p[1]), T(p[2]));
    for (const Tri& t : triangles)
        mesh.GetTriangleList()->emplace_back(t[0], t[1], t[2], qvTPoint3d<T>(0, 0, 1));
    return mesh;
}

// Widens the coordinates to double so that one expected list serves both coordinate types. Float
// to double is exact, so comparing the result with == hides no rounding.
template <class T> std::vector<Xyz> PointsOf(const qvContainerMesh<T>& mesh)
{
    std::vector<Xyz> out;
    for (const qvTPoint3d<T>& p : *mesh.GetPointList())
        out.push_back({double(p.x), double(p.y), double(p.z)});
    return out;
}

// Keeps triangle order and corner order but drops the normals, so equal results say nothing about
// m_normal; tests that care compare it separately.
template <class T> std::vector<Tri> TrianglesOf(const qvContainerMesh<T>& mesh)
{
    std::vector<Tri> out;
    for (const qvMeshTriangle<qvTPoint3d<T>>& t : *mesh.GetTriangleList())
        out.push_back({t.m_vertexIndex[0], t.m_vertexIndex[1], t.m_vertexIndex[2]});
    return out;
}

// Runs the call and checks the index error's message.
void ExpectIndexError(const std::function<void()>& call, unsigned int maxIndex, unsigned int index)
{
    try
    {
        call();
        // Reached only when the call returned normally. ADD_FAILURE records the failure without
        // throwing, so the handler below is not entered. An exception of an unrelated type leaves
        // the helper and fails the test in the framework.
        ADD_FAILURE() << "no exception";
    }
    catch (const misc::qvIdxRangeException<unsigned int>& e)
    {
        EXPECT_EQ(e.GetMaxIndex(), maxIndex);
        EXPECT_EQ(e.GetIndex(), index);
        EXPECT_EQ(e.GetErrorMessage(),
                  "Index out of bounds. Max index accepted: " + std::to_string(maxIndex) +
                      ", index given: " + std::to_string(index) + ".");
    }
}

// Matches the whole message, not a part of it, so a change of wording in the library breaks the
// tests that use this helper.
void ExpectError(const std::function<void()>& call, uint32_t code, const std::string& text)
{
    try
    {
        call();
        ADD_FAILURE() << "no exception";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), code);
        EXPECT_EQ(e.GetErrorMessage(), text);
    }
}

template <class T>
void ExpectBox(const cadcam::qv3dBoundingBox<T>& box, const Xyz& low, const Xyz& high)
{
    EXPECT_EQ(box.m_min.x, T(low[0]));
    EXPECT_EQ(box.m_min.y, T(low[1]));
    EXPECT_EQ(box.m_min.z, T(low[2]));
    EXPECT_EQ(box.m_max.x, T(high[0]));
    EXPECT_EQ(box.m_max.y, T(high[1]));
    EXPECT_EQ(box.m_max.z, T(high[2]));
}

// Empty on purpose: the fixture only carries the coordinate type, which the test bodies read as
// TypeParam.
template <class T> class Meshes : public ::testing::Test
{
};
using CoordinateTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(Meshes, CoordinateTypes);

TYPED_TEST(Meshes, IndexedAccessIsRangeChecked)
{
    using T = TypeParam;
    const qvTMesh<T> empty(kMetric);
    const qvTMesh<T> one = MakeMesh<T>({{0, 0, 0}, {1, 0, 0}, {0, 2, 0}}, {{0, 1, 2}});
    struct Case
    {
        const qvTMesh<T>* mesh;
        unsigned int triangle;
        unsigned int corner;
        unsigned int maxIndex;
        unsigned int index;
    };
    // The reported maximum is the count minus one in 32-bit unsigned arithmetic: 2 for three
    // corners, 0 for one triangle, and 0 - 1 = 4294967295 for an empty list. The first row must
    // still fail although index 0 is below that maximum, so a check has to compare with the count
    // and not with the wrapped value.
    const Case cases[] = {
        {&empty, 0, 0, 4294967295u, 0},
        {&one, 0, 3, 2, 3},
        {&one, 1, 0, 0, 1},
        {&one, 4294967295u, 0, 0, 4294967295u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        ExpectIndexError([&] { c.mesh->GetTrianglePoint(c.triangle, c.corner); }, c.maxIndex,
                         c.index);
    }
    ExpectIndexError([&] { empty.GetTriangleNormal(0); }, 4294967295u, 0);
    ExpectIndexError([&] { one.GetTriangleNormal(1); }, 0, 1);
    // One valid access among the refusals: corner 2 of triangle 0 is point 2, (0, 2, 0).
    EXPECT_EQ(one.GetTrianglePoint(0, 2).y, T(2));
    ExpectIndexError([&] { (*one.GetTriangleList())[0].GetTriangleVertexIndex(3); }, 2, 3);
}

TYPED_TEST(Meshes, VertexIndicesBeyondThePointsAreRefused)
{
    using T = TypeParam;
    // Filled through the shared list after construction: the read is checked.
    qvTMesh<T> mesh = MakeMesh<T>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 7}});
    // Only the requested corner is checked, so corner 1 can be read although corner 2 of the same
    // triangle names point 7 of a three-point list.
    EXPECT_EQ(mesh.GetTrianglePoint(0, 1).x, T(1));
    ExpectIndexError([&] { mesh.GetTrianglePoint(0, 2); }, 2, 7);
    // The box walks the triangle corners, so it meets the bad index as well and reports the same
    // numbers.
    ExpectIndexError([&] { mesh.GetBoundingBox(); }, 2, 7);

    // Given at construction: refused there.
    ExpectIndexError(
        [&] { qvTMesh<T> shared(mesh.GetPointList(), mesh.GetTriangleList(), kMetric); }, 2, 7);

    // A merge would index its tables with it: refused before any change.
    qvTMesh<T> target = MakeMesh<T>({{5, 5, 5}, {6, 5, 5}, {5, 6, 5}}, {{0, 1, 2}});
    ExpectIndexError([&] { target.Merge(mesh); }, 2, 7);
    // The target still has its own three points and one triangle, which shows that the indices are
    // checked before the first point is added.
    EXPECT_EQ(target.GetNumberOfPoints(), 3u);
    EXPECT_EQ(target.GetNumberOfTriangles(), 1u);
}

TYPED_TEST(Meshes, MissingListsThrowNullAccess)
{
    using T = TypeParam;
    // Construction with null lists succeeds; the error comes at the first use. A default
    // qvAutoPointer stands for the missing list here.
    const qvTMesh<T> mesh(qvAutoPointer<typename qvTMesh<T>::PointList>(),
                          qvAutoPointer<typename qvTMesh<T>::TriangleList>(), kMetric);
    const std::string text = "Accessing QV_NULL pointer";
    ExpectError([&] { mesh.GetNumberOfPoints(); }, 0, text);
    ExpectError([&] { mesh.GetNumberOfTriangles(); }, 0, text);
    ExpectError([&] { mesh.GetTrianglePoint(0, 0); }, 0, text);
    ExpectError([&] { qvTMesh<T> copy(mesh); }, 0, text);
    // The target has valid lists of its own here, so the error can only come from reading the
    // source.
    qvTMesh<T> other(kMetric);
    ExpectError([&] { other.Merge(mesh); }, 0, text);
    ExpectError([&] { other = mesh; }, 0, text);
}

TYPED_TEST(Meshes, BoundingBoxComesFromTheTriangleCorners)
{
    using T = TypeParam;
    const qvTMesh<T> empty(kMetric);
    // Without triangles there is no corner to enclose, and the box reports itself as not set
    // instead of collapsing to the origin.
    EXPECT_FALSE(empty.GetBoundingBox().IsBox3dSet());

    // The unused point (9, 9, 9) does not count.
    qvTMesh<T> mesh = MakeMesh<T>({{0, 0, 0}, {1, 0, 0}, {9, 9, 9}, {0, 2, 0}}, {{0, 1, 3}});
    ExpectBox(mesh.GetBoundingBox(), {0, 0, 0}, {1, 2, 0});

    // A single-point box is computed again on every request.
    qvTMesh<T> point = MakeMesh<T>({{1, 1, 1}}, {{0, 0, 0}});
    ExpectBox(point.GetBoundingBox(), {1, 1, 1}, {1, 1, 1});
    (*point.GetPointList())[0] = qvTPoint3d<T>(2, 3, 4);
    // The point was changed through the list, which tells the mesh nothing. A box kept from the
    // first request would still read (1, 1, 1).
    ExpectBox(point.GetBoundingBox(), {2, 3, 4}, {2, 3, 4});
}

TYPED_TEST(Meshes, EveryChangeMakesTheCachedBoxStale)
{
    using T = TypeParam;
    const qvTMesh<T> far = MakeMesh<T>({{10, 10, 10}, {12, 10, 10}, {10, 14, 10}}, {{0, 1, 2}});
    // Inch to metric grows the points by the float nearest to 25.4.
    const T inchFactor = static_cast<float>(25.4);
    // One way of changing a mesh, with the box expected afterwards. When set is false the box must
    // be unset, and low and high are not looked at.
    struct Case
    {
        const char* name;
        qvUnitsFactory::Units units;
        std::function<void(qvTMesh<T>&)> change;
        bool set;
        Xyz low;
        Xyz high;
    };
    // All rows start from a box of (0, 0, 0) to (1, 2, 0). Scaling by 2 gives (2, 4, 0), and the
    // unit change gives (f, 2f, 0) with f the rounded factor. Merging joins the start box with
    // that of far, (10, 10, 10) to (12, 14, 10), while assignment leaves only the box of far.
    const Case cases[] = {
        {"Clear", kMetric, [](qvTMesh<T>& m) { m.Clear(); }, false, {}, {}},
        {"Scale",
         kMetric,
         [](qvTMesh<T>& m) { m.Scale(kMetric, 2.0); },
         true,
         {0, 0, 0},
         {2, 4, 0}},
        {"SetUnits",
         kInch,
         [](qvTMesh<T>& m) { m.SetUnits(kMetric); },
         true,
         {0, 0, 0},
         {double(inchFactor), double(2 * inchFactor), 0}},
        {"Merge", kMetric, [&](qvTMesh<T>& m) { m.Merge(far); }, true, {0, 0, 0}, {12, 14, 10}},
        {"Assignment", kMetric, [&](qvTMesh<T>& m) { m = far; }, true, {10, 10, 10}, {12, 14, 10}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvTMesh<T> mesh = MakeMesh<T>({{0, 0, 0}, {1, 0, 0}, {0, 2, 0}}, {{0, 1, 2}}, c.units);
        // This request must come before the change: it computes the box of the unchanged mesh, so
        // that a kept result would show up as a wrong answer in the second request.
        ExpectBox(mesh.GetBoundingBox(), {0, 0, 0}, {1, 2, 0});
        c.change(mesh);
        if (c.set)
            ExpectBox(mesh.GetBoundingBox(), c.low, c.high);
        else
            EXPECT_FALSE(mesh.GetBoundingBox().IsBox3dSet());
    }
}

TYPED_TEST(Meshes, MergeWeldsPointsSharedByBothSortedLists)
{
    using T = TypeParam;
    // Point (1, 0, 0) is in both lists, at index 1 here and at index 0 in the other mesh. It must
    // appear once in the result, giving 3 + 3 - 1 = 5 points.
    qvTMesh<T> mesh = MakeMesh<T>({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2}});
    const qvTMesh<T> other = MakeMesh<T>({{1, 0, 0}, {2, 0, 0}, {2, 1, 0}}, {{0, 1, 2}});
    (*other.GetTriangleList())[0].m_normal = qvTPoint3d<T>(0, 0, -1);
    mesh.Merge(other);

    const std::vector<Xyz> expected = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}};
    EXPECT_EQ(PointsOf(mesh), expected);
    // The other mesh's corners 0, 1, 2 are renumbered to 1, 3, 4: its first point is welded to the
    // existing index 1, and the two new points sit at 3 and 4.
    const std::vector<Tri> triangles = {{0, 1, 2}, {1, 3, 4}};
    EXPECT_EQ(TrianglesOf(mesh), triangles);
    // MakeMesh gives every triangle +1, so the -1 proves that the normal travelled with the merged
    // triangle.
    EXPECT_EQ(mesh.GetTriangleNormal(1).z, T(-1));
    // The other mesh is only read.
    EXPECT_EQ(other.GetNumberOfPoints(), 3u);
}

TYPED_TEST(Meshes, MergeEdgeCases)
{
    using T = TypeParam;
    const std::string unitsText = "Could not merge two meshes with different units type";
    {
        SCOPED_TRACE("different units");
        qvTMesh<T> mesh = MakeMesh<T>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
        const qvTMesh<T> inch = MakeMesh<T>({{5, 0, 0}, {6, 0, 0}, {5, 1, 0}}, {{0, 1, 2}}, kInch);
        // A merge does not convert units. It refuses the mismatch, and both meshes keep their
        // three points.
        ExpectError([&] { mesh.Merge(inch); }, 3512, unitsText);
        EXPECT_EQ(mesh.GetNumberOfPoints(), 3u);
        EXPECT_EQ(inch.GetNumberOfPoints(), 3u);
    }
    {
        SCOPED_TRACE("into a mesh without points");
        qvTMesh<T> mesh(kInch);
        const qvTMesh<T> other = MakeMesh<T>({{5, 0, 0}, {6, 0, 0}, {5, 1, 0}}, {{0, 1, 2}}, kInch);
        mesh.Merge(other);
        EXPECT_EQ(PointsOf(mesh), PointsOf(other));
        EXPECT_EQ(TrianglesOf(mesh), TrianglesOf(other));
        // The contents are equal but the list objects differ. If the target took over the other
        // mesh's list, a later change to one mesh would alter the other.
        EXPECT_NE(mesh.GetPointList().GetPointer(), other.GetPointList().GetPointer());
    }
    {
        SCOPED_TRACE("a mesh without points");
        qvTMesh<T> mesh = MakeMesh<T>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
        // An empty source is accepted and adds nothing, provided that the units match.
        mesh.Merge(qvTMesh<T>(kMetric));
        EXPECT_EQ(mesh.GetNumberOfPoints(), 3u);
        EXPECT_EQ(mesh.GetNumberOfTriangles(), 1u);
    }
    {
        SCOPED_TRACE("with itself");
        qvTMesh<T> mesh = MakeMesh<T>({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2}});
        // Source and target are the same lists here, so a merge that reads the source while
        // appending to it would go wrong. Each point finds itself and no point is added, but the
        // triangles are still appended, which leaves the same triangle twice.
        mesh.Merge(mesh);
        EXPECT_EQ(mesh.GetNumberOfPoints(), 3u);
        const std::vector<Tri> triangles = {{0, 1, 2}, {0, 1, 2}};
        EXPECT_EQ(TrianglesOf(mesh), triangles);
    }
    {
        SCOPED_TRACE("repeats inside one list remain");
        qvTMesh<T> mesh = MakeMesh<T>({{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}, {{0, 1, 2}});
        const qvTMesh<T> other = MakeMesh<T>({{0, 0, 0}, {3, 0, 0}, {4, 0, 0}}, {{0, 1, 2}});
        mesh.Merge(other);
        // Only pairs across the two lists are welded. The two equal points inside mesh both stay,
        // and one of the other's three points is matched, so 3 + 3 - 1 = 5. The other's index 0
        // becomes 0, the first of the equal points, and its points at 3 and 4 on the x axis become
        // indices 3 and 4.
        EXPECT_EQ(mesh.GetNumberOfPoints(), 5u);
        const std::vector<Tri> triangles = {{0, 1, 2}, {0, 3, 4}};
        EXPECT_EQ(TrianglesOf(mesh), triangles);
    }
}

TYPED_TEST(Meshes, CopiesOwnTheirListsWhileSharersSeeChanges)
{
    using T = TypeParam;
    qvTMesh<T> source = MakeMesh<T>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    qvTMesh<T> copy(source);
    (*copy.GetPointList())[0].x = T(7);
    // The copy constructor duplicates the lists, so writing 7 into the copy leaves the source at
    // 0.
    EXPECT_EQ((*source.GetPointList())[0].x, T(0));

    // Built from the list pointers and not from the mesh, this one shares storage with source in
    // both directions.
    qvTMesh<T> sharer(source.GetPointList(), source.GetTriangleList(), kMetric);
    (*sharer.GetPointList())[0].x = T(3);
    EXPECT_EQ(source.GetTrianglePoint(0, 0).x, T(3));

    // Assignment fills the target's own lists, so its sharers see the new contents.
    const qvTMesh<T> other = MakeMesh<T>({{5, 5, 5}}, {}, kInch);
    source = other;
    EXPECT_EQ(sharer.GetNumberOfPoints(), 1u);
    EXPECT_EQ(sharer.GetNumberOfTriangles(), 0u);
    EXPECT_EQ(source.GetUnits(), kInch);
    // Units belong to each mesh object and not to the shared lists. After the assignment the
    // sharer therefore holds the new points while still reporting its old units.
    EXPECT_EQ(sharer.GetUnits(), kMetric);
}

TYPED_TEST(Meshes, ScaleUsesTheFactorRoundedToFloat)
{
    using T = TypeParam;
    qvTMesh<T> mesh = MakeMesh<T>({{25.4, -50.8, 1}}, {});
    mesh.SetUnits(kInch);
    // The factor passes through float even when T is double, so 25.4 mm need not come out as
    // exactly 1 inch in double. The expected values repeat the same rounding and multiplication,
    // which is what makes the exact comparison valid.
    const T factor = static_cast<float>(1.0 / 25.4);
    EXPECT_EQ((*mesh.GetPointList())[0].x, T(25.4) * factor);
    EXPECT_EQ((*mesh.GetPointList())[0].y, T(-50.8) * factor);
    EXPECT_EQ(mesh.GetUnits(), kInch);
}

TYPED_TEST(Meshes, AcceptsTheVisitorAsAMesh)
{
    using T = TypeParam;
    // Each overload appends its own word, so the string records which overloads ran and in what
    // order. All of them are overridden so that a call landing on the wrong one is visible in the
    // result.
    struct Recorder : public cadcam::qv3dObjectVisitor<T>
    {
        std::string seen;
        void Visit(const cadcam::qv3dObject<T>&) override { seen += "object "; }
        void Visit(cadcam::qv3dObject<T>&) override { seen += "object "; }
        void Visit(const qvTMesh<T>&) override { seen += "const mesh "; }
        void Visit(qvTMesh<T>&) override { seen += "mesh "; }
        void Visit(const qvTMeshVNorm<T>&) override { seen += "vnorm "; }
        void Visit(qvTMeshVNorm<T>&) override { seen += "vnorm "; }
        void Visit(const cadcam::qv3dGeometry<T>&) override { seen += "geometry "; }
        void Visit(cadcam::qv3dGeometry<T>&) override { seen += "geometry "; }
    } recorder;
    qvTMesh<T> mesh(kMetric);
    // Both calls go through the base type, so reaching the mesh overloads depends on virtual
    // dispatch in AcceptVisitor. The constness of the reference then selects the const or the
    // non-const overload.
    const cadcam::qv3dObject<T>& asConst = mesh;
    cadcam::qv3dObject<T>& asObject = mesh;
    asConst.AcceptVisitor(recorder);
    asObject.AcceptVisitor(recorder);
    EXPECT_EQ(recorder.seen, "const mesh mesh ");
}

TEST(MeshConversion, ConvertMeshRoundsToFloatAndKeepsIndices)
{
    qvTMesh<double> source =
        MakeMesh<double>({{0.1, 0.2, 0.3}, {1, 2, 3}, {4, 5, 6}}, {{2, 0, 1}}, kInch);
    (*source.GetTriangleList())[0].m_normal = qvTPoint3d<double>(0.1, 0, -1);
    // The target starts with other units, fewer points and more triangles than the source, so any
    // leftover from before the conversion would change a count or an index below.
    qvTMesh<float> target = MakeMesh<float>({{9, 9, 9}}, {{0, 0, 0}, {0, 0, 0}});
    // Has the box computed before the conversion, so that the later check also shows that the old
    // box is not reused.
    ExpectBox(target.GetBoundingBox(), {9, 9, 9}, {9, 9, 9});

    cadcam::ConvertMesh(source, target);
    EXPECT_EQ(target.GetUnits(), kInch);
    ASSERT_EQ(target.GetNumberOfPoints(), 3u);
    // Rounding 0.1 from double gives the same float as the literal 0.1f, so the comparison can be
    // exact.
    EXPECT_EQ((*target.GetPointList())[0].x, 0.1f);
    EXPECT_EQ((*target.GetPointList())[0].z, 0.3f);
    const std::vector<Tri> triangles = {{2, 0, 1}};
    EXPECT_EQ(TrianglesOf(target), triangles);
    EXPECT_EQ(target.GetTriangleNormal(0).x, 0.1f);
    ExpectBox(target.GetBoundingBox(), {0.1f, 0.2f, 0.3f}, {4, 5, 6});

    // A damaged source is refused before the target changes.
    (*source.GetTriangleList())[0].m_vertexIndex[1] = 3;
    // Index 3 is the first one past a three-point list, the smallest value that must be refused.
    ExpectIndexError([&] { cadcam::ConvertMesh(source, target); }, 2, 3);
    EXPECT_EQ(target.GetNumberOfPoints(), 3u);
}

TEST(MeshConversion, VertexDataMeshScalesOnlyThePositions)
{
    typedef cadcam::qvTPointData<float, Verifier::qvvVertexData> Vertex;
    typedef qvContainerMesh<float, Vertex, qvTPoint3d<float>> VertexMesh;
    // The list starts with one default-constructed point. The test sets only x, so the normal and
    // value read at the end are the ones that construction supplied.
    qvAutoPointer<VertexMesh::PointList> points(new VertexMesh::PointList(1));
    (*points)[0].x = 2.0f;
    qvAutoPointer<VertexMesh::TriangleList> triangles(new VertexMesh::TriangleList());
    triangles->emplace_back(0, 0, 0, qvTPoint3d<float>(0, 0, 1));
    VertexMesh mesh(points, triangles, kMetric);
    mesh.Scale(kMetric, 3.0);
    // The position is multiplied, 2 * 3 = 6. Had the factor also reached the extra vertex data,
    // the 1 and -1 below would read 3 and -3.
    EXPECT_EQ(mesh.GetTrianglePoint(0, 0).x, 6.0f);
    EXPECT_EQ((*points)[0].m_data.m_normalZ, 1.0f);
    EXPECT_EQ((*points)[0].m_data.m_value, -1.0f);
}

// ---- vertex-normal meshes ----

// Unit cube, vertex v at (v & 1, (v >> 1) & 1, (v >> 2) & 1), wound outward.
const std::vector<Tri> kCubeTriangles = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6},
                                         {0, 1, 5}, {0, 5, 4}, {2, 6, 7}, {2, 7, 3},
                                         {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};

// Bit 0 of the number is x, bit 1 is y and bit 2 is z, so vertex 6 is (0, 1, 1). The order must
// stay in step with the indices in kCubeTriangles.
std::vector<Xyz> CubePoints()
{
    std::vector<Xyz> points;
    for (int v = 0; v < 8; ++v)
        points.push_back({double(v & 1), double((v >> 1) & 1), double((v >> 2) & 1)});
    return points;
}

// Takes the direction from the corner order alone and ignores the stored normal. For (0, 0, 0),
// (1, 0, 0), (0, 1, 0) it is (-1, 1, 0) x (-1, 0, 0) = (0, 0, 1), so a counter-clockwise triangle
// faces the viewer. The result is not normalised, its length being twice the area, so callers use
// only its sign in a product.
qvTPoint3d<float> GeometricNormal(const qvTMesh<float>& mesh, unsigned int t)
{
    const qvTPoint3d<float>& p0 = mesh.GetTrianglePoint(t, 0);
    const qvTPoint3d<float>& p1 = mesh.GetTrianglePoint(t, 1);
    const qvTPoint3d<float>& p2 = mesh.GetTrianglePoint(t, 2);
    return (p2 - p1).Cross(p0 - p1);
}

// The cube with the listed triangles wound the wrong way and every stored
// normal stale (the negated geometric one).
qvTMesh<float> MisWoundCube(const std::vector<int>& reversed)
{
    std::vector<Tri> triangles = kCubeTriangles;
    // Exchanging two corners reverses the winding and keeps the same three vertices.
    for (int t : reversed)
        std::swap(triangles[t][0], triangles[t][1]);
    qvTMesh<float> mesh = MakeMesh<float>(CubePoints(), triangles);
    // Runs after the swaps, so each stored normal opposes the winding its triangle ends up with,
    // whether or not it was reversed.
    for (unsigned int t = 0; t < triangles.size(); ++t)
        (*mesh.GetTriangleList())[t].m_normal = -GeometricNormal(mesh, t);
    return mesh;
}

TEST(MeshVertexNormals, MisWoundCubeComesOutFacingOutward)
{
    // The second and third sets are complements, as are the first and last. Within such a pair
    // neighbouring triangles agree or disagree in the same places, so matching neighbours alone
    // cannot tell the two apart; the outward test has to choose the side.
    const std::vector<std::vector<int>> cases = {
        {}, {0, 3, 4, 9}, {1, 2, 5, 6, 7, 8, 10, 11}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
    const qvTPoint3d<float> centre(0.5f, 0.5f, 0.5f);
    for (const std::vector<int>& reversed : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(reversed));
        // The faces meet at 90 degrees, well above the crease angle of 30, while the two triangles
        // of one face are coplanar. Each corner therefore splits by face and not by triangle.
        const qvTMeshVNorm<float> mesh(MisWoundCube(reversed), 30.0, true);
        ASSERT_EQ(mesh.GetNumberOfTriangles(), 12u);
        // Every corner of the cube splits into its three faces.
        EXPECT_EQ(mesh.GetNumberOfPoints(), 24u);
        // Counts positions and not added points: 8 corners were split, although 24 - 8 = 16 points
        // were added.
        EXPECT_EQ(mesh.GetSplitVertices().size(), 8u);
        ASSERT_EQ(mesh.GetVertexNormals().size(), 24u);
        for (unsigned int t = 0; t < 12; ++t)
        {
            SCOPED_TRACE(t);
            const qvTPoint3d<float> g = GeometricNormal(mesh, t);
            const qvTPoint3d<float> outward =
                (mesh.GetTrianglePoint(t, 0) + mesh.GetTrianglePoint(t, 1) +
                 mesh.GetTrianglePoint(t, 2)) *
                    (1.0f / 3.0f) -
                centre;
            // The triangle's centroid minus the cube's centre points out of the cube, so a
            // positive product means outward winding. The next check ties the stored normal to
            // that winding.
            EXPECT_GT(g.Dot(outward), 0.0f);
            EXPECT_GT(mesh.GetTriangleNormal(t).Dot(g), 0.0f);
            // A closed surface has a neighbour across every edge, so no entry may be negative.
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(mesh.GetTriangleNeighbours()[t][k] >= 0, true);
        }
        for (unsigned int v = 0; v < 24; ++v)
        {
            const qvTPoint3d<float>& n = mesh.GetVertexNormals()[v];
            EXPECT_NEAR(n.Length(), 1.0f, 1e-6f);
            EXPECT_GT(n.Dot((*mesh.GetPointList())[v] - centre), 0.0f);
        }
    }
}

// Bends a two-triangle hinge by a known angle on either side of the crease limit. Above the limit
// both ends of the hinge edge split, giving 4 + 2 = 6 points; below it the four points stay
// shared.
TEST(MeshVertexNormals, CornersSplitWhereTheSurfaceBendsMoreThanTheCreaseAngle)
{
    struct Case
    {
        double bendDegrees;
        double crease;
        unsigned int points;
        std::size_t splits;
    };
    const Case cases[] = {
        {10.0, 15.0, 4, 0},
        {20.0, 15.0, 6, 2},
        {0.0, 15.0, 4, 0},
        {20.0, 30.0, 4, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bendDegrees);
        const double a = c.bendDegrees * 3.14159265358979323846 / 180.0;
        // Two triangles hinged on the edge from (0, 0, 0) to (0, 1, 0).
        qvTMesh<float> hinge =
            MakeMesh<float>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-std::cos(a), 0, std::sin(a)}},
                            {{0, 1, 2}, {0, 2, 3}});
        (*hinge.GetTriangleList())[1].m_normal =
            qvTPoint3d<float>(float(std::sin(a)), 0, float(std::cos(a)));
        const qvTMeshVNorm<float> mesh(hinge, c.crease, false);
        EXPECT_EQ(mesh.GetNumberOfPoints(), c.points);
        ASSERT_EQ(mesh.GetSplitVertices().size(), c.splits);
        for (uint32_t split : mesh.GetSplitVertices())
        {
            // The first point made at a shared position.
            const qvTPoint3d<float>& p = (*mesh.GetPointList())[split];
            // The hinge edge lies on the y axis, so only y may differ between the split positions.
            EXPECT_EQ(p.x, 0.0f);
            EXPECT_EQ(p.z, 0.0f);
        }
        if (c.splits == 0)
        {
            // A shared vertex gets the normalised sum of both normals.
            const uint32_t shared = (*mesh.GetTriangleList())[0].m_vertexIndex[0];
            const qvTPoint3d<float>& n = mesh.GetVertexNormals()[shared];
            // Two unit normals an angle a apart add up to a vector halfway between them. For a
            // bend of 10 degrees the shared normal leans by 5.
            EXPECT_NEAR(n.x, std::sin(a / 2), 1e-6);
            EXPECT_NEAR(n.z, std::cos(a / 2), 1e-6);
        }
    }
}

TEST(MeshVertexNormals, DuplicateTrianglesAreRemoved)
{
    const std::vector<Xyz> points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    struct Case
    {
        const char* name;
        std::vector<Tri> triangles;
        unsigned int remaining;
    };
    // A duplicate is a triangle with the same three vertices in any order, so rotated and reversed
    // copies count too. Triangles that name one vertex three times are exempt, and both copies
    // remain beside the real one.
    const Case cases[] = {
        {"same order", {{0, 1, 2}, {0, 1, 2}}, 1},
        {"reversed", {{0, 1, 2}, {2, 1, 0}}, 1},
        {"rotated", {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}}, 1},
        {"distinct", {{0, 1, 2}, {1, 3, 2}}, 2},
        {"collapsed triangle stays", {{0, 0, 0}, {0, 1, 2}, {0, 0, 0}}, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qvTMeshVNorm<float> mesh(MakeMesh<float>(points, c.triangles), 15.0, false);
        EXPECT_EQ(mesh.GetNumberOfTriangles(), c.remaining);
    }
}

TEST(MeshVertexNormals, OpenStripTakesTheWindingOfItsFirstTriangle)
{
    // The second triangle runs along the shared edge the same way as the first.
    qvTMesh<float> strip =
        MakeMesh<float>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {1, 2, 3}});
    // Both triangles run from vertex 1 to vertex 2, whereas consistent neighbours cross a shared
    // edge in opposite directions. The first already faces +z, so the second has to be flipped.
    const qvTMeshVNorm<float> mesh(strip, 15.0, false);
    ASSERT_EQ(mesh.GetNumberOfTriangles(), 2u);
    for (unsigned int t = 0; t < 2; ++t)
    {
        EXPECT_GT(GeometricNormal(mesh, t).z, 0.0f);
        EXPECT_EQ(mesh.GetTriangleNormal(t).z, 1.0f);
    }
    EXPECT_EQ(mesh.GetNumberOfPoints(), 4u);
    // The flip kept the neighbour across the shared edge (edge 0 of the second).
    const auto& neighbours = mesh.GetTriangleNeighbours();
    // Entry k is the triangle across the edge from corner k to the next corner, and -1 marks an
    // open edge. Vertices 1 and 2 form edge 1 of the first triangle. The extra parentheses keep
    // the commas from splitting the macro's arguments.
    EXPECT_EQ(neighbours[0], (qvTMeshVNorm<float>::Neighbours{{-1, 1, -1}}));
    EXPECT_EQ(neighbours[1], (qvTMeshVNorm<float>::Neighbours{{0, -1, -1}}));
}

TEST(MeshVertexNormals, SingleTriangleOrientation)
{
    struct Case
    {
        std::vector<Xyz> points;
        qvTPoint3d<float> normal;
        bool flipped;
    };
    // Each given normal agrees with its triangle's winding, so only the outward test can cause a
    // flip. The row along x also has a negative normal but must stay, which confines the special
    // case to z.
    const Case cases[] = {
        // Along z with a negative normal the empty count means inward.
        {{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {0, 0, -1}, true},
        {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 0, 1}, false},
        {{{0, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {-1, 0, 0}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.normal.x);
        qvTMesh<float> source = MakeMesh<float>(c.points, {{0, 1, 2}});
        (*source.GetTriangleList())[0].m_normal = c.normal;
        const qvTMeshVNorm<float> mesh(source, 30.0, true);
        const float sign = c.flipped ? -1.0f : 1.0f;
        EXPECT_EQ(mesh.GetTriangleNormal(0).x, sign * c.normal.x);
        EXPECT_EQ(mesh.GetTriangleNormal(0).z, sign * c.normal.z);
        // The winding has to turn together with the normal; negating just one of them would make
        // this product negative.
        EXPECT_GT(GeometricNormal(mesh, 0).Dot(mesh.GetTriangleNormal(0)), 0.0f);
    }
}

TEST(MeshVertexNormals, CopiesCarryNoNeighboursOrSplits)
{
    const qvTMeshVNorm<float> mesh(MisWoundCube({2, 5}), 30.0, true);
    ASSERT_EQ(mesh.GetTriangleNeighbours().size(), 12u);
    // A copy keeps points, triangles, vertex normals and the crease angle, but the neighbour and
    // split tables come back empty. Code that needs them must read them from the mesh that was
    // built.
    qvTMeshVNorm<float> copy(mesh);
    EXPECT_EQ(PointsOf(copy), PointsOf(mesh));
    EXPECT_EQ(TrianglesOf(copy), TrianglesOf(mesh));
    EXPECT_EQ(copy.GetVertexNormals().size(), 24u);
    EXPECT_EQ(copy.GetCreaseAngle(), 30.0);
    EXPECT_TRUE(copy.GetTriangleNeighbours().empty());
    EXPECT_TRUE(copy.GetSplitVertices().empty());

    // Assigned over a built mesh, the old neighbours go too.
    qvTMeshVNorm<float> target(MisWoundCube({}), 30.0, true);
    target = copy;
    EXPECT_TRUE(target.GetTriangleNeighbours().empty());
    EXPECT_EQ(target.GetNumberOfTriangles(), 12u);
}

TEST(MeshVertexNormals, BadInput)
{
    // The braces matter: with parentheses the line would declare a function named mesh instead of
    // constructing an object.
    ExpectError([] { qvTMeshVNorm<float> mesh{qvAutoPointer<qvTMesh<float>>()}; }, 0,
                "Accessing QV_NULL pointer");
    ExpectIndexError(
        [] {
            qvTMeshVNorm<float> mesh(MakeMesh<float>({{0, 0, 0}, {1, 0, 0}}, {{0, 1, 2}}), 15.0,
                                     true);
        },
        1, 2);
    // A triangle that names one vertex twice neither corrupts the corner
    // records nor contributes to the vertex normals.
    const std::vector<Xyz> points = {{5, 5, 5}, {6, 5, 5}, {5, 6, 5}};
    qvTMesh<float> source = MakeMesh<float>(points, {{0, 1, 2}, {1, 1, 2}});
    const qvTMeshVNorm<float> mesh(source, 15.0, true);
    ASSERT_EQ(mesh.GetNumberOfTriangles(), 2u);
    for (const Xyz& p : PointsOf(mesh))
        EXPECT_NE(std::find(points.begin(), points.end(), p), points.end());
    for (unsigned int k = 0; k < 3; ++k)
    {
        // The coordinate sums are 10 for (5, 5, 5) and 11 for the other two points. This fixes
        // corner 0 of the good triangle and allows the other two in either order.
        const qvTPoint3d<float>& p = mesh.GetTrianglePoint(0, k);
        EXPECT_EQ(p.x + p.y, k == 0 ? 10.0f : 11.0f);
    }
    // A vertex normal that was never filled, or was divided by zero, would have length 0 or NaN
    // and fail here.
    for (const qvTPoint3d<float>& n : mesh.GetVertexNormals())
        EXPECT_NEAR(n.Length(), 1.0f, 1e-6f);
}

TEST(MeshVertexNormals, BuildIsReproducibleAndLeavesTheLibraryGeneratorAlone)
{
    std::srand(1234);
    const int expected = std::rand();
    // Reseeding makes the next std::rand() return the expected value again, unless the build
    // between the two calls draws from the same generator.
    std::srand(1234);
    const qvTMeshVNorm<float> first(MisWoundCube({0, 3, 4, 9}), 30.0, true);
    EXPECT_EQ(std::rand(), expected);
    // The library generator has moved on since the first build, so equal meshes also show that the
    // result does not depend on its state.
    const qvTMeshVNorm<float> second(MisWoundCube({0, 3, 4, 9}), 30.0, true);
    EXPECT_EQ(PointsOf(first), PointsOf(second));
    EXPECT_EQ(TrianglesOf(first), TrianglesOf(second));
}

TEST(MeshVertexNormals, SharedPointerConstructorUsesFifteenDegrees)
{
    qvAutoPointer<qvTMesh<float>> source(new qvTMesh<float>(MakeMesh<float>(
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {1, 2, 3}}, kInch)));
    // Passes neither an angle nor an outward flag, so the checks below pin the defaults, along
    // with the units taken over from the source mesh.
    const qvTMeshVNorm<float> mesh(source);
    EXPECT_EQ(mesh.GetCreaseAngle(), 15.0);
    EXPECT_EQ(mesh.GetUnits(), kInch);
    // Without the outward test the strip keeps its first triangle's winding.
    EXPECT_GT(GeometricNormal(mesh, 1).z, 0.0f);
}

} // namespace

} // namespace test_meshes
