#include "verifier/render/qvvExtTriangulatorMarchingSegments.h"
#include "verifier/tests/qvvNailField.h"
#include "verifier/util/qvvBinarySTLWriter.h"
#include "verifier/workpiece/qvvTriangulationResult.h"

#include "foundation/misc/qvException.h"
#include "foundation/tests/test_error_helpers.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace test_render_segments
{

using namespace Verifier;
using qvtest::ExpectPlainError;
using qvvtest::LPoint;
using qvvtest::LTriangle;
using qvvtest::NailField;

namespace
{

typedef NailField::Segments Segments;

const long double kVolumeTolerance = 1e-9L;

LPoint ToL(const qvvVertexDataPoint& p)
{
    return {p.x, p.y, p.z};
}

std::vector<LTriangle> TrianglesOf(const qvvVertexDataMesh& mesh)
{
    std::vector<LTriangle> triangles;
    for (unsigned t = 0; t < mesh.GetNumberOfTriangles(); ++t)
        triangles.push_back({ToL(mesh.GetTrianglePoint(t, 0)), ToL(mesh.GetTrianglePoint(t, 1)),
                             ToL(mesh.GetTrianglePoint(t, 2))});
    return triangles;
}

misc::qvAutoPointer<qvvVertexDataMesh> BuildWhole(NailField& field)
{
    qvvExtTriangulatorMarchingSegments triangulator;
    misc::qvAutoPointer<qvvVertexDataMesh> mesh;
    triangulator.BuildMesh(mesh, field);
    return mesh;
}

// Closed in the T-junction tolerant sense: no net area and a volume that
// does not depend on where it is measured from.
void ExpectClosed(const std::vector<LTriangle>& triangles, long double volume)
{
    const LPoint area = qvvtest::AreaVectorSum(triangles);
    for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(static_cast<double>(area[a]), 0.0, 1e-9) << "axis " << a;
    const long double v0 = qvvtest::VolumeFrom(triangles, {0.0L, 0.0L, 0.0L});
    const long double v1 = qvvtest::VolumeFrom(triangles, {-7.0L, 13.0L, 29.0L});
    EXPECT_NEAR(static_cast<double>(v0), static_cast<double>(v1), 1e-9);
    EXPECT_NEAR(static_cast<double>(v0), static_cast<double>(volume),
                static_cast<double>(kVolumeTolerance));
}

// The volume under a top surface over the nails (bottom at 0), cell by cell
// with the diagonal that the flat-quad rule picks: along 0-2 when
// |h1 - h3| > |h0 - h2|, else along 1-3.
long double PiecewiseVolume(const std::function<float(int, int)>& top, int nx, int ny)
{
    long double volume = 0.0L;
    for (int j = 0; j + 1 < ny; ++j)
        for (int i = 0; i + 1 < nx; ++i)
        {
            const long double h0 = top(i, j), h1 = top(i + 1, j), h2 = top(i + 1, j + 1),
                              h3 = top(i, j + 1);
            if (std::fabs(static_cast<double>(h1 - h3)) > std::fabs(static_cast<double>(h0 - h2)))
                volume += (h0 + h1 + h2) / 6.0L + (h0 + h2 + h3) / 6.0L;
            else
                volume += (h0 + h1 + h3) / 6.0L + (h1 + h2 + h3) / 6.0L;
        }
    return volume;
}

struct FieldCase
{
    const char* name;
    int nx;
    int ny;
    // Segments of nail (i, j).
    std::function<Segments(int, int)> nail;
    long double volume;
    // Exact weld: every edge used once each way (no T-junctions).
    bool manifold;
    // -1: not checked.
    int triangles;
};

void PrintTo(const FieldCase& c, std::ostream* out)
{
    *out << c.name;
}

void Fill(NailField& field, const FieldCase& c)
{
    for (int j = 0; j < c.ny; ++j)
        for (int i = 0; i < c.nx; ++i)
            field.SetNail(i, j, c.nail(i, j));
}

float PocketTop(int i, int j)
{
    return (i >= 2 && i <= 3 && j >= 2 && j <= 3) ? 6.0f : 10.0f;
}

float SlopeTop(int i, int j)
{
    return 1.0f + static_cast<float>(i) + 2.0f * static_cast<float>(j);
}

const Segments kTwoSlabs = {{0.0f, 2.0f}, {5.0f, 8.0f}};
const Segments kTall = {{0.0f, 8.0f}};
const Segments kFiveSlabs = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {8, 9}};

std::vector<FieldCase> FieldCases()
{
    return {
        // Top and bottom cap two triangles each, four walls of two.
        {"Box2x2", 2, 2,
         [](int, int) {
             return Segments{{0.0f, 10.0f}};
         },
         10.0L, true, 12},
        {"Box5x4", 5, 4,
         [](int, int) {
             return Segments{{0.0f, 3.0f}};
         },
         4.0L * 3.0L * 3.0L, false, -1},
        {"Pocket", 6, 6,
         [](int i, int j) {
             return Segments{{0.0f, PocketTop(i, j)}};
         },
         PiecewiseVolume(PocketTop, 6, 6), false, -1},
        // A plane: the diagonals do not matter, the integral is closed-form.
        {"Slope", 4, 3,
         [](int i, int j) {
             return Segments{{0.0f, SlopeTop(i, j)}};
         },
         // integral of 1 + x + 2y over [0, 3] x [0, 2]
         6.0L + 4.5L * 2.0L + 3.0L * 4.0L, false, -1},
        {"TwoSlabs", 3, 3, [](int, int) { return kTwoSlabs; }, 4.0L * 5.0L, false, -1},
        // Rows 0 and 3 hold two slabs, rows 1 and 2 one tall segment: the
        // gap of the outer rows lies on the border plane, so the field is a
        // full 1 x 3 x 8 block. Row 0's bottom sits two layers deeper than
        // row 1's (blocked steps), so the strip of that layer must not run on
        // over rows 1..2.
        {"GapRows", 2, 4, [](int, int j) { return (j == 0 || j == 3) ? kTwoSlabs : kTall; }, 24.0L,
         false, -1},
        // Columns A B B A, A = [0, 10], B = [0, 2] + [5, 10]: the slot of the
        // B nails runs between them through the field (walls stand on the
        // nails), 1 x 1 x 3 out of a 3 x 1 x 10 block.
        {"Undercut", 4, 2,
         [](int i, int) {
             return (i == 1 || i == 2) ? Segments{{0.0f, 2.0f}, {5.0f, 10.0f}}
                                       : Segments{{0.0f, 10.0f}};
         },
         27.0L, false, -1},
        // Ten boundaries: caps of layers 0..7 merge along each column (8
        // layers x 2 columns x 2), layers 8 and 9 give two per block
        // (2 x 4 x 2), walls two per slab and wall block (8 x 5 x 2).
        {"ManyLayers", 3, 3, [](int, int) { return kFiveSlabs; }, 4.0L * 5.0L, false, 128},
    };
}

class MarchingSegmentsFields : public ::testing::TestWithParam<FieldCase>
{
};

TEST_P(MarchingSegmentsFields, ClosedWithTheFieldVolume)
{
    const FieldCase& c = GetParam();
    NailField field(c.nx, c.ny);
    Fill(field, c);
    const misc::qvAutoPointer<qvvVertexDataMesh> mesh = BuildWhole(field);
    ASSERT_FALSE(mesh.IsNull());
    const std::vector<LTriangle> triangles = TrianglesOf(*mesh);
    if (c.triangles >= 0)
    {
        EXPECT_EQ(static_cast<int>(triangles.size()), c.triangles);
    }
    for (const LTriangle& t : triangles)
        EXPECT_FALSE(qvvtest::IsDegenerate(t));
    ExpectClosed(triangles, c.volume);
    if (c.manifold)
    {
        EXPECT_EQ(qvvtest::CountUnpairedEdges(triangles), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Fields, MarchingSegmentsFields, ::testing::ValuesIn(FieldCases()),
                         [](const ::testing::TestParamInfo<FieldCase>& info)
                         { return std::string(info.param.name); });

TEST(MarchingSegments, BoxWallsTakeValueMinusOneAndFaceOutward)
{
    NailField field(2, 2);
    field.SetAll({{0.0f, 10.0f}}, 3.0f);
    const misc::qvAutoPointer<qvvVertexDataMesh> mesh = BuildWhole(field);
    ASSERT_EQ(mesh->GetNumberOfTriangles(), 12u);
    int walls = 0;
    for (unsigned t = 0; t < mesh->GetNumberOfTriangles(); ++t)
    {
        const qvvVertexDataPoint& a = mesh->GetTrianglePoint(t, 0);
        const qvvVertexDataPoint& b = mesh->GetTrianglePoint(t, 1);
        const qvvVertexDataPoint& c = mesh->GetTrianglePoint(t, 2);
        const bool cap = a.z == b.z && b.z == c.z;
        for (const qvvVertexDataPoint* p : {&a, &b, &c})
            EXPECT_EQ(p->m_data.m_value, cap ? 3.0f : -1.0f) << "triangle " << t;
        walls += cap ? 0 : 1;
        // Outward: away from the box centre.
        const LTriangle l = {ToL(a), ToL(b), ToL(c)};
        const LPoint n = qvvtest::LFaceVector(l);
        const LPoint centroid = {(l[0][0] + l[1][0] + l[2][0]) / 3 - 0.5L,
                                 (l[0][1] + l[1][1] + l[2][1]) / 3 - 0.5L,
                                 (l[0][2] + l[1][2] + l[2][2]) / 3 - 5.0L};
        EXPECT_GT(static_cast<double>(qvvtest::LDot(n, centroid)), 0.0) << "triangle " << t;
    }
    EXPECT_EQ(walls, 8);
}

TEST(MarchingSegments, EmptyFieldAndLoneNailGiveNoTriangles)
{
    NailField empty(4, 3);
    misc::qvAutoPointer<qvvVertexDataMesh> mesh = BuildWhole(empty);
    ASSERT_FALSE(mesh.IsNull());
    EXPECT_EQ(mesh->GetNumberOfTriangles(), 0u);

    // Every vertex of a lone nail lies on that nail: degenerate only.
    NailField lone(3, 3);
    lone.SetNail(1, 1, {{0.0f, 5.0f}});
    mesh = BuildWhole(lone);
    EXPECT_EQ(mesh->GetNumberOfTriangles(), 0u);
}

TEST(MarchingSegments, FullCapDiagonalFollowsTheHeights)
{
    // Tops of nails 0..3 of the one cell; the diagonal edge of the top.
    struct Case
    {
        float h[4];
        bool along02;
    };
    const Case cases[] = {
        {{2.0f, 1.0f, 2.0f, 3.0f}, true},  // |h1 - h3| = 2 > |h0 - h2| = 0
        {{1.0f, 2.0f, 3.0f, 2.0f}, false}, // 0 < 2
        {{1.0f, 2.0f, 3.0f, 4.0f}, false}, // tie: along 1-3
        {{0.0f, 0.0f, 2.0f, 0.5f}, false}, // 0.5 < 2
        {{0.0f, 0.0f, 0.5f, 2.0f}, true},  // 2 > 0.5
    };
    const int cx[4] = {0, 1, 1, 0};
    const int cy[4] = {0, 0, 1, 1};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message()
                     << c.h[0] << " " << c.h[1] << " " << c.h[2] << " " << c.h[3]);
        NailField field(2, 2);
        for (int k = 0; k < 4; ++k)
            field.SetNail(cx[k], cy[k], {{-1.0f, c.h[k]}});
        const std::vector<LTriangle> triangles = TrianglesOf(*BuildWhole(field));
        const LPoint p0 = {0, 0, c.h[0]}, p2 = {1, 1, c.h[2]};
        const LPoint p1 = {1, 0, c.h[1]}, p3 = {0, 1, c.h[3]};
        auto hasEdge = [&](const LPoint& a, const LPoint& b)
        {
            for (const LTriangle& t : triangles)
                for (int k = 0; k < 3; ++k)
                    if ((t[k] == a && t[(k + 1) % 3] == b) || (t[k] == b && t[(k + 1) % 3] == a))
                        return true;
            return false;
        };
        EXPECT_EQ(hasEdge(p0, p2), c.along02);
        EXPECT_EQ(hasEdge(p1, p3), !c.along02);
        ExpectClosed(triangles, PiecewiseVolume(
                                    [&](int i, int j)
                                    {
                                        for (int k = 0; k < 4; ++k)
                                            if (cx[k] == i && cy[k] == j)
                                                return c.h[k] + 1.0f;
                                        return 0.0f;
                                    },
                                    2, 2));
    }
}

TEST(MarchingSegments, RangesClampAndPatchesAddUp)
{
    NailField field(6, 6);
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i)
            field.SetNail(i, j, {{0.0f, PocketTop(i, j)}});
    const std::vector<LTriangle> whole = TrianglesOf(*BuildWhole(field));

    qvvExtTriangulatorMarchingSegments triangulator;
    misc::qvAutoPointer<qvvVertexDataMesh> mesh;
    triangulator.BuildMeshOfPatch(mesh, field, -5, 100, -9, 7);
    EXPECT_EQ(TrianglesOf(*mesh), whole);

    // Four patches around x = 2, y = 3 cover every block once.
    std::vector<LTriangle> joined;
    const int32_t xs[3] = {-1, 2, 6};
    const int32_t ys[3] = {-1, 3, 6};
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
        {
            triangulator.BuildMeshOfPatch(mesh, field, xs[a], xs[a + 1], ys[b], ys[b + 1]);
            const std::vector<LTriangle> part = TrianglesOf(*mesh);
            EXPECT_FALSE(part.empty());
            joined.insert(joined.end(), part.begin(), part.end());
        }
    ExpectClosed(joined, PiecewiseVolume(PocketTop, 6, 6));

    // An empty range gives an empty mesh.
    triangulator.BuildMeshOfPatch(mesh, field, 3, 3, 0, 6);
    EXPECT_EQ(mesh->GetNumberOfTriangles(), 0u);
}

TEST(MarchingSegments, NoColourSchemesIsANullAccess)
{
    NailField field(2, 2);
    field.SetAll({{0.0f, 1.0f}});
    field.DropColorSchemes();
    qvvExtTriangulatorMarchingSegments triangulator;
    misc::qvAutoPointer<qvvVertexDataMesh> mesh;
    ExpectPlainError([&]() { triangulator.BuildMesh(mesh, field); }, "Accessing QV_NULL pointer");
    const float origin[3] = {0, 0, 0};
    const float scale[3] = {1, 1, 1};
    ExpectPlainError([&]() { triangulator.WriteSurface(nullptr, field, origin, scale); },
                     "Accessing QV_NULL pointer");
}

// Facet corners of a binary STL file.
std::vector<LTriangle> ReadStl(const std::string& path, uint32_t& count)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    count = 0;
    std::vector<LTriangle> triangles;
    if (bytes.size() < 84)
        return triangles;
    std::memcpy(&count, &bytes[80], 4);
    for (size_t f = 0; f < count && 84 + 50 * (f + 1) <= bytes.size(); ++f)
    {
        float v[12];
        std::memcpy(v, &bytes[84 + 50 * f], sizeof(v));
        triangles.push_back(
            {LPoint{v[3], v[4], v[5]}, LPoint{v[6], v[7], v[8]}, LPoint{v[9], v[10], v[11]}});
    }
    return triangles;
}

TEST(MarchingSegments, SurfaceIsMappedByOriginAndScaleAndExported)
{
    NailField field(3, 2);
    field.SetAll({{0.0f, 4.0f}});
    field.SetNail(2, 1, {{0.0f, 2.0f}});
    const std::vector<LTriangle> mesh = TrianglesOf(*BuildWhole(field));
    const long double volume =
        PiecewiseVolume([](int i, int j) { return (i == 2 && j == 1) ? 2.0f : 4.0f; }, 3, 2);

    const float origin[3] = {10.0f, -20.0f, 30.0f};
    const float scale[3] = {2.0f, 3.0f, 0.5f};
    qvtest::TempFolder folder;
    const std::string path = folder.File("surface.stl");
    qvvExtTriangulatorMarchingSegments triangulator;
    uint32_t written = 0;
    {
        qvvBinarySTLWriter writer(path);
        const qvvTriangulationResult* result =
            triangulator.WriteSurface(&writer, field, origin, scale);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result, &triangulator.GetLightBuilder().GetResult());
        ASSERT_EQ(result->m_flatVertices.size() % 3, 0u);
        EXPECT_TRUE(result->m_sharedVertices.empty());
        // The drawable result keeps the degenerate corner triangles; the
        // others are the mesh's, mapped.
        std::vector<LTriangle> drawn;
        for (size_t v = 0; v < result->m_flatVertices.size(); v += 3)
        {
            LTriangle t;
            for (int k = 0; k < 3; ++k)
                for (int a = 0; a < 3; ++a)
                    t[k][a] = result->m_flatVertices[v + k].m_position[a];
            if (!qvvtest::IsDegenerate(t))
                drawn.push_back(t);
        }
        ASSERT_EQ(drawn.size(), mesh.size());
        for (size_t t = 0; t < mesh.size(); ++t)
            for (int k = 0; k < 3; ++k)
                for (int a = 0; a < 3; ++a)
                    EXPECT_EQ(static_cast<float>(drawn[t][k][a]),
                              static_cast<float>(mesh[t][k][a]) * scale[a] + origin[a]);
        written = writer.GetFacetCount();
        EXPECT_EQ(writer.Close(), 0);
    }
    uint32_t count = 0;
    const std::vector<LTriangle> facets = ReadStl(path, count);
    EXPECT_EQ(count, written);
    EXPECT_EQ(facets.size(), mesh.size());
    const long double scaleVolume = static_cast<long double>(scale[0]) * scale[1] * scale[2];
    const LPoint area = qvvtest::AreaVectorSum(facets);
    for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(static_cast<double>(area[a]), 0.0, 1e-4);
    EXPECT_NEAR(static_cast<double>(qvvtest::VolumeFrom(facets, {0, 0, 0})),
                static_cast<double>(volume * scaleVolume), 1e-3);
}

TEST(MarchingSegments, PatchesOfTheWorkpieceDrawTheirBlocks)
{
    NailField field(4, 4);
    field.SetAll({{0.0f, 2.0f}});
    const float origin[3] = {0, 0, 0};
    const float scale[3] = {1, 1, 1};
    qvvExtTriangulatorMarchingSegments triangulator;
    // Only the interior block (1, 1): one flat top and one flat bottom,
    // flushed as two triangles each.
    const qvvTriangulationResult* result =
        triangulator.TriangulatePatch(nullptr, field, origin, scale, 1, 2, 1, 2);
    ASSERT_EQ(result->m_flatVertices.size(), 12u);
    for (const qvvTriangulationVertex& v : result->m_flatVertices)
    {
        EXPECT_GE(v.m_position[0], 1.0f);
        EXPECT_LE(v.m_position[0], 2.0f);
        EXPECT_GE(v.m_position[1], 1.0f);
        EXPECT_LE(v.m_position[1], 2.0f);
    }
    // A range beyond the grid is clamped to the whole grid.
    const size_t all =
        triangulator.WriteSurface(nullptr, field, origin, scale)->m_flatVertices.size();
    EXPECT_EQ(triangulator.TriangulatePatch(nullptr, field, origin, scale, -3, 9, -4, 8)
                  ->m_flatVertices.size(),
              all);
}

} // namespace

} // namespace test_render_segments
