#include "verifier/tests/qvvTestFields.h"
#include "verifier/tests/qvvTestMeshes.h"
#include "verifier/workpiece/qvvDepthRasterization.h"
#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvTriangleScanRasterizer.h"

#include "foundation/misc/qvException.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace test_depth_rasterisation
{

using namespace Verifier;
using qvvtest::P3;

namespace
{

// A view over [0, n - 1]^2 with unit steps and nails of height h, origin 0.
void SetUpUnitView(qvvListSurface& surface, int n, float h)
{
    const float extent[3] = {static_cast<float>(n - 1), static_cast<float>(n - 1), h};
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    surface.Initialize(extent, origin, 1.0f, 1.0f);
}

using qvvtest::CountPrivateNails;

qvvVertexTriangle::Point At(float x, float y, float z)
{
    qvvVertexTriangle::Point p;
    p.x = x;
    p.y = y;
    p.z = z;
    return p;
}

// Whether p lies in or on the triangle (a, b, c), in double precision.
bool InsideOrOn(double px, double py, const P3& a, const P3& b, const P3& c)
{
    auto side = [&](const P3& u, const P3& v)
    { return (v.x - u.x) * (py - u.y) - (v.y - u.y) * (px - u.x); };
    const double d1 = side(a, b);
    const double d2 = side(b, c);
    const double d3 = side(c, a);
    const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
    const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

TEST(DepthRasterisation, ConvertGivesDefaultVertexDataAndKeepsTrianglesAndUnits)
{
    misc::qvAutoPointer<qvvtest::FloatMesh> mesh = qvvtest::MakeOctahedron(P3(1, 2, 3), 2.0f);
    mesh->SetUnits(measures::qvUnitsFactory::INCH, true);
    const misc::qvAutoPointer<qvvVertexDataMesh> converted = ConvertToVertexDataMesh(*mesh);
    ASSERT_EQ(mesh->GetNumberOfPoints(), converted->GetNumberOfPoints());
    ASSERT_EQ(mesh->GetNumberOfTriangles(), converted->GetNumberOfTriangles());
    EXPECT_EQ(measures::qvUnitsFactory::INCH, converted->GetUnits());
    const qvvVertexData defaults;
    for (unsigned int i = 0; i < mesh->GetNumberOfPoints(); ++i)
    {
        const qvvVertexDataPoint& p = (*converted->GetPointList())[i];
        const P3& q = (*mesh->GetPointList())[i];
        EXPECT_EQ(q.x, p.x);
        EXPECT_EQ(q.y, p.y);
        EXPECT_EQ(q.z, p.z);
        EXPECT_EQ(defaults.m_normalZ, p.m_data.m_normalZ);
        EXPECT_EQ(-1.0f, p.m_data.m_value);
        EXPECT_EQ(-2147483648.0f, p.m_data.m_marker);
    }
    for (unsigned int t = 0; t < mesh->GetNumberOfTriangles(); ++t)
    {
        const auto& a = (*mesh->GetTriangleList())[t];
        const auto& b = (*converted->GetTriangleList())[t];
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(a.m_vertexIndex[c], b.m_vertexIndex[c]);
        EXPECT_EQ(a.m_normal.z, b.m_normal.z);
    }
    // The converted mesh owns its own lists.
    (*converted->GetPointList())[0].x = 99.0f;
    EXPECT_NE(99.0f, (*mesh->GetPointList())[0].x);
}

// STL files often carry facets with a zero normal. Converted, such a facet
// gets the normal its corners' winding gives (outward on an outward box),
// so that the fields do not take it for a wall and drop it; a stored normal
// is kept as it is.
TEST(DepthRasterisation, ConvertGivesAZeroNormalItsWindingsNormal)
{
    const struct
    {
        const char* name;
        float angle;
    } cases[] = {{"axis-aligned box", 0.0f}, {"box turned 30 degrees", 30.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const misc::qvAutoPointer<qvvtest::FloatMesh> stored =
            qvvtest::MakeBoxMesh(P3(2, 1, 1), P3(6, 5, 4), c.angle);
        const misc::qvAutoPointer<qvvtest::FloatMesh> zeroed =
            qvvtest::MakeBoxMesh(P3(2, 1, 1), P3(6, 5, 4), c.angle);
        for (auto& triangle : *zeroed->GetTriangleList())
            triangle.m_normal = P3(0, 0, 0);
        const misc::qvAutoPointer<qvvVertexDataMesh> converted = ConvertToVertexDataMesh(*zeroed);
        ASSERT_EQ(stored->GetNumberOfTriangles(), converted->GetNumberOfTriangles());
        for (unsigned int t = 0; t < stored->GetNumberOfTriangles(); ++t)
        {
            SCOPED_TRACE(t);
            const P3& want = (*stored->GetTriangleList())[t].m_normal;
            const P3& got = (*converted->GetTriangleList())[t].m_normal;
            const double length = std::sqrt(double(want.x) * want.x + double(want.y) * want.y +
                                            double(want.z) * want.z);
            ASSERT_GT(length, 0.0);
            EXPECT_NEAR(want.x / length, got.x, 1e-5);
            EXPECT_NEAR(want.y / length, got.y, 1e-5);
            EXPECT_NEAR(want.z / length, got.z, 1e-5);
        }
    }
    // A stored normal, even one not of unit length, stays as it was.
    const misc::qvAutoPointer<qvvtest::FloatMesh> box =
        qvvtest::MakeBoxMesh(P3(0, 0, 0), P3(1, 1, 1));
    (*box->GetTriangleList())[0].m_normal = P3(0, 0, -3);
    EXPECT_EQ(-3.0f, (*ConvertToVertexDataMesh(*box)->GetTriangleList())[0].m_normal.z);
}

TEST(DepthRasterisation, TranslateMeshIgnoresVectorsUpTo1e6)
{
    const misc::qvAutoPointer<qvvVertexDataMesh> mesh =
        ConvertToVertexDataMesh(*qvvtest::MakeOctahedron(P3(0, 0, 0), 1.0f));
    TranslateMesh(*mesh, P3(1e-6f, 0.0f, 0.0f));
    EXPECT_EQ(1.0f, (*mesh->GetPointList())[0].x);
    TranslateMesh(*mesh, P3(2e-6f, 0.0f, 0.0f));
    EXPECT_EQ(1.0f + 2e-6f, (*mesh->GetPointList())[0].x);
    TranslateMesh(*mesh, P3(-1.0f, 2.0f, 3.0f));
    EXPECT_FLOAT_EQ(2.0f, (*mesh->GetPointList())[0].y);
    EXPECT_FLOAT_EQ(3.0f, (*mesh->GetPointList())[0].z);
}

// Nails exactly on an edge or a vertex of a triangle: the scan behaves as if
// the cell centre sat 1e-5 cells left of and 3e-5 cells below its place, so
// it falls to one side reproducibly. The oracle tests that shifted point
// against the triangle, edges included.
TEST(DepthRasterisation, NailsOnEdgesAreDecidedByTheBiases)
{
    const int n = 9;
    const std::vector<std::vector<P3>> triangles = {
        {P3(0, 0, 1), P3(4, 0, 1), P3(0, 4, 1)},    {P3(1, 1, 1), P3(7, 3, 1), P3(2, 7, 1)},
        {P3(2, 6, 1), P3(8, 6, 1), P3(5, 1, 1)},    {P3(0, 8, 1), P3(8, 8, 1), P3(8, 0, 1)},
        {P3(1, 2, 1), P3(6, 2, 1), P3(6, 5, 1)},    {P3(4, 0, 1), P3(8, 4, 1), P3(4, 8, 1)},
        {P3(-2, -2, 1), P3(10, 3, 1), P3(3, 10, 1)}};
    for (size_t k = 0; k < triangles.size(); ++k)
    {
        SCOPED_TRACE("triangle " + std::to_string(k));
        const std::vector<P3>& t = triangles[k];
        qvvListSurface surface(2);
        SetUpUnitView(surface, n, 2.0f);
        const qvvVertexTriangle record(At(t[0].x, t[0].y, t[0].z), At(t[1].x, t[1].y, t[1].z),
                                       At(t[2].x, t[2].y, t[2].z), P3(0, 0, 1), false);
        surface.GetRasterizer()->ScanTriangle(record, qvvTriangleScanRasterizer::ACTION_DEPTH);
        for (int y = 0; y < n; ++y)
        {
            for (int x = 0; x < n; ++x)
            {
                const bool expected = InsideOrOn(x - 1e-5, y - 3e-5, t[0], t[1], t[2]);
                const qvvSurfaceElementList* nail = surface.GetNail(x, y);
                EXPECT_EQ(expected, !nail->empty()) << "cell " << x << ", " << y;
                if (!nail->empty())
                {
                    EXPECT_NEAR(1.0f, (*nail)[0].m_height, 1e-4f);
                }
            }
        }
    }
}

TEST(DepthRasterisation, GridAlignedBoxGivesOnlyFaceMarksInTheNailDirection)
{
    qvvListSurface surface(2);
    SetUpUnitView(surface, 9, 6.0f);
    const misc::qvAutoPointer<qvvVertexDataMesh> mesh =
        ConvertToVertexDataMesh(*qvvtest::MakeBoxMesh(P3(2, 1, 1), P3(6, 5, 4)));
    RasterizeVertexMeshIntoView(surface, QVV_DEPTH_VIEW_XYZ, mesh, false);
    // The box's faces lie on nails: every covered cell shares the default
    // nail from the lowest to the highest flat height.
    EXPECT_EQ(0u, CountPrivateNails(surface));
    ASSERT_EQ(2u, surface.GetDefaultNail().size());
    EXPECT_EQ(1.0f, surface.GetDefaultNail()[0].m_height);
    EXPECT_EQ(4.0f, surface.GetDefaultNail()[1].m_height);
    for (int y = 0; y < 9; ++y)
    {
        for (int x = 0; x < 9; ++x)
        {
            // Cells on the left and bottom border of the footprint fall
            // outside by the biases, those on the right and top inside.
            const bool inside = x > 2 && x <= 6 && y > 1 && y <= 5;
            EXPECT_EQ(inside ? &surface.GetDefaultNail() : &surface.GetEmptyNail(),
                      surface.GetNail(x, y))
                << x << ", " << y;
        }
    }
}

TEST(DepthRasterisation, FlatTriangleBetweenLowestAndHighestIsSampled)
{
    qvvListSurface surface(2);
    SetUpUnitView(surface, 9, 6.0f);
    const std::vector<P3> points = {P3(0, 0, 1), P3(8, 0, 1), P3(0, 8, 1), P3(0, 0, 5), P3(8, 0, 5),
                                    P3(0, 8, 5), P3(0, 0, 3), P3(4, 0, 3), P3(0, 4, 3)};
    // Bottom at 1, top at 5, and a downward face at 3 under a part of it.
    const misc::qvAutoPointer<qvvVertexDataMesh> mesh =
        ConvertToVertexDataMesh(*qvvtest::MakeMesh(points, {{0, 2, 1}, {3, 4, 5}, {6, 8, 7}}));
    RasterizeFlatTriangles(surface, QVV_DEPTH_VIEW_XYZ, mesh, false, {0, 1, 2}, 1.0f, 5.0f);
    const qvvSurfaceElementList* middle = surface.GetNail(1, 1);
    ASSERT_FALSE(surface.IsSharedNail(middle));
    ASSERT_EQ(3u, middle->size());
    EXPECT_EQ(1.0f, (*middle)[0].m_height);
    EXPECT_EQ(5.0f, (*middle)[1].m_height);
    EXPECT_NEAR(3.0f, (*middle)[2].m_height, 1e-4f);
    EXPECT_EQ(-1.0f, (*middle)[2].m_data.m_normalZ);
    // Beyond the middle face the cell keeps the shared default nail.
    EXPECT_EQ(&surface.GetDefaultNail(), surface.GetNail(6, 1));
}

TEST(DepthRasterisation, FlipNegatesTheSampleNormals)
{
    for (bool flip : {false, true})
    {
        SCOPED_TRACE(flip ? "flip" : "no flip");
        qvvListSurface surface(2);
        SetUpUnitView(surface, 9, 8.0f);
        const std::vector<P3> points = {P3(0, 0, 1), P3(8, 0, 3), P3(0, 8, 5)};
        const misc::qvAutoPointer<qvvVertexDataMesh> mesh =
            ConvertToVertexDataMesh(*qvvtest::MakeMesh(points, {{0, 1, 2}}));
        const P3 n = mesh->GetTriangleNormal(0);
        RasterizeVertexMeshIntoView(surface, QVV_DEPTH_VIEW_XYZ, mesh, flip);
        const qvvSurfaceElementList* nail = surface.GetNail(2, 2);
        ASSERT_EQ(1u, nail->size());
        const float sign = flip ? -1.0f : 1.0f;
        EXPECT_FLOAT_EQ(sign * n.x, (*nail)[0].m_data.m_normalX);
        EXPECT_FLOAT_EQ(sign * n.z, (*nail)[0].m_data.m_normalZ);
        // The plane z = 1 + x / 4 + y / 2 at (2, 2).
        EXPECT_NEAR(2.5f, (*nail)[0].m_height, 1e-4f);
    }
}

// The three views run in parallel sections; each must get exactly what a
// rasterization of that view alone gives.
TEST(DepthRasterisation, ParallelViewsEqualSingleViewRuns)
{
    const misc::qvAutoPointer<qvvtest::FloatMesh> source =
        qvvtest::MakeOctahedron(P3(4.1f, 3.9f, 4.05f), 3.3f);
    auto setUp = [](qvvListSurface* views)
    {
        for (int v = 0; v < 3; ++v)
            SetUpUnitView(views[v], 9, 8.0f);
    };
    qvvListSurface parallel[3] = {qvvListSurface(2), qvvListSurface(1), qvvListSurface(0)};
    qvvListSurface single[3] = {qvvListSurface(2), qvvListSurface(1), qvvListSurface(0)};
    setUp(parallel);
    setUp(single);
    const misc::qvAutoPointer<qvvVertexDataMesh> mesh = ConvertToVertexDataMesh(*source);
    RasterizeVertexMeshIntoViews(&parallel[0], &parallel[1], &parallel[2], mesh, false);
    const qvvDepthView orders[3] = {QVV_DEPTH_VIEW_XYZ, QVV_DEPTH_VIEW_ZXY, QVV_DEPTH_VIEW_YZX};
    for (int v = 0; v < 3; ++v)
        RasterizeVertexMeshIntoView(single[v], orders[v], mesh, false);
    EXPECT_EQ(1, mesh.GetCount());
    for (int v = 0; v < 3; ++v)
    {
        size_t withMaterial = 0;
        for (size_t c = 0; c < parallel[v].size(); ++c)
        {
            const qvvSurfaceElementList& a = *parallel[v][c];
            const qvvSurfaceElementList& b = *single[v][c];
            ASSERT_EQ(b.size(), a.size()) << "view " << v << " cell " << c;
            for (size_t e = 0; e < a.size(); ++e)
                EXPECT_EQ(b[e].m_height, a[e].m_height);
            withMaterial += a.empty() ? 0 : 1;
        }
        EXPECT_GT(withMaterial, 10u) << "view " << v;
    }
}

TEST(DepthRasterisation, AnErrorInOneSectionReachesTheCallerAfterTheOthersFinish)
{
    qvvListSurface views[3] = {qvvListSurface(2), qvvListSurface(1), qvvListSurface(0)};
    for (qvvListSurface& view : views)
        SetUpUnitView(view, 9, 8.0f);
    // The YZX view (third section) cannot set up its shared nails.
    views[2].InitDefaultNail(0.0f, 1.0f);
    const misc::qvAutoPointer<qvvVertexDataMesh> mesh =
        ConvertToVertexDataMesh(*qvvtest::MakeOctahedron(P3(4, 4, 4), 3.0f));
    try
    {
        RasterizeVertexMeshIntoViews(&views[0], &views[1], &views[2], mesh, false);
        FAIL() << "no exception";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(std::string("DefaultNail is already initialized"), e.GetErrorMessage());
    }
    EXPECT_FALSE(views[0].GetNail(4, 4)->empty());
    EXPECT_FALSE(views[1].GetNail(4, 4)->empty());
    EXPECT_EQ(1, mesh.GetCount());
}

} // namespace

} // namespace test_depth_rasterisation
