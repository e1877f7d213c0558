#include "foundation/misc/qvcadcamException.h"
#include "foundation/tests/test_error_helpers.h"
#include "platform/qvGL.h"
#include "testing/qvTempFolder.h"
#include "verifier/render/qvv3OrthoWorkpieceRenderer.h"
#include "verifier/render/qvv3OrthoWorkpieceRendererDebug.h"
#include "verifier/render/qvv3OrthoWorkpieceTriangulator.h"
#include "verifier/tests/qvvDexelBlockFixtures.h"
#include "verifier/tests/qvvGLTestContext.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/tests/qvvStlReadBack.h"
#include "verifier/util/qvvBinarySTLWriter.h"
#include "verifier/workpiece/qvvDexelField.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace test_render_3ortho
{

using namespace Verifier;
using qvtest::ExpectPlainError;
using qvvtest::DexelFixture;
using qvvtest::PositionKey;
using qvvtest::PositionTriangle;

namespace
{

typedef std::unique_ptr<qvvExtFieldWorkpiece> Workpiece;

// The world transform of the XYZ grid: columns and rows by its steps,
// heights from its z offset.
struct GridTransform
{
    explicit GridTransform(qvvExtFieldWorkpiece& workpiece)
    {
        const qvvListSurfaceView grid(workpiece.GetView(qvvExtFieldWorkpiece::VIEW_XYZ));
        scale[0] = grid.GetXScaling().m_step;
        scale[1] = grid.GetYScaling().m_step;
        scale[2] = 1.0f;
        origin[0] = grid.GetXScaling().m_origin;
        origin[1] = grid.GetYScaling().m_origin;
        origin[2] = grid.GetZOffset();
    }
    std::array<long double, 3> operator()(const PositionKey& p) const
    {
        return {{static_cast<long double>(p[0]) * scale[0] + origin[0],
                 static_cast<long double>(p[1]) * scale[1] + origin[1],
                 static_cast<long double>(p[2]) * scale[2] + origin[2]}};
    }
    float scale[3];
    float origin[3];
};

std::vector<PositionTriangle> TrianglesOf(const qvvVertexDataMesh& mesh)
{
    std::vector<PositionTriangle> triangles;
    for (unsigned t = 0; t < mesh.GetNumberOfTriangles(); ++t)
    {
        PositionTriangle triangle;
        for (int k = 0; k < 3; ++k)
        {
            const qvvVertexDataPoint& p = mesh.GetTrianglePoint(t, k);
            triangle[k] = PositionKey{{p.x, p.y, p.z}};
        }
        triangles.push_back(triangle);
    }
    return triangles;
}

std::vector<PositionTriangle> TrianglesOf(const qvvTriangulationResult& result)
{
    std::vector<PositionTriangle> triangles;
    const std::vector<qvvTriangulationVertex>& v = result.m_flatVertices;
    for (size_t t = 0; t + 2 < v.size(); t += 3)
    {
        PositionTriangle triangle;
        for (int k = 0; k < 3; ++k)
            triangle[k] = PositionKey{
                {v[t + k].m_position[0], v[t + k].m_position[1], v[t + k].m_position[2]}};
        triangles.push_back(triangle);
    }
    return triangles;
}

// Divergence volume; with a transform the positions are mapped first.
long double Volume(const std::vector<PositionTriangle>& triangles, const GridTransform* map)
{
    long double sum = 0.0L;
    for (const PositionTriangle& t : triangles)
    {
        std::array<long double, 3> p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = map != nullptr ? (*map)(t[k])
                                  : std::array<long double, 3>{{t[k][0], t[k][1], t[k][2]}};
        const auto& a = p[0];
        const auto& b = p[1];
        const auto& c = p[2];
        sum += a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
               a[2] * (b[0] * c[1] - b[1] * c[0]);
    }
    return sum / 6.0L;
}

std::vector<PositionTriangle> Sorted(std::vector<PositionTriangle> triangles)
{
    std::sort(triangles.begin(), triangles.end());
    return triangles;
}

// The solid as the grid can hold it: material beyond the outermost nails
// ends in the middle of the open cells outside them.
qvvtest::Solid ClippedToGrid(const DexelFixture& fixture, qvvExtFieldWorkpiece& workpiece,
                             const GridTransform& map)
{
    qvvtest::Solid clipped = fixture.solid;
    for (qvvtest::SolidBox& b : clipped)
        for (int k = 0; k < 2; ++k)
        {
            const float count = k == 0 ? workpiece.GetNailCountX() : workpiece.GetNailCountY();
            b.lo[k] = std::max(b.lo[k], map.origin[k] - 0.5f * map.scale[k]);
            b.hi[k] = std::min(b.hi[k], map.origin[k] + (count - 0.5f) * map.scale[k]);
        }
    return clipped;
}

// The faces are exact; the chamfers along the edges take less than a
// quarter cell of the faces they join.
double ShellTolerance(const qvvtest::Solid& solid, const GridTransform& map)
{
    const long double cell = std::max(map.scale[0], map.scale[1]);
    return static_cast<double>(0.25L * cell * qvvtest::SolidArea(solid));
}

// Every element of every view takes the value.
void SetElementValues(qvvExtFieldWorkpiece& workpiece, float value)
{
    for (int view = 0; view < 3; ++view)
    {
        qvvListSurface& surface =
            workpiece.GetView(static_cast<qvvExtFieldWorkpiece::ViewIndex>(view));
        const qvvListSurfaceView grid(surface);
        for (int j = 0; j < grid.GetYScaling().m_count; ++j)
            for (int i = 0; i < grid.GetXScaling().m_count; ++i)
                if (grid.GetNail(i, j) != nullptr && !grid.GetNail(i, j)->empty())
                    for (qvvSurfaceElement& e : *grid.GetNailForWrite(i, j))
                        e.m_data.m_value = value;
    }
}

// The volume the Z nails hold: segment lengths times the cell area.
double DexelVolume(qvvExtFieldWorkpiece& workpiece, const GridTransform& map)
{
    double volume = 0.0;
    const int countX = static_cast<int>(workpiece.GetNailCountX());
    const int countY = static_cast<int>(workpiece.GetNailCountY());
    for (int i = 0; i < countX; ++i)
        for (int j = 0; j < countY; ++j)
            if (const qvvSurfaceElementList* nail = workpiece.GetNail(i, j))
                for (size_t k = 0; k + 1 < nail->size(); k += 2)
                    volume += ((*nail)[k + 1].m_height - (*nail)[k].m_height) * map.scale[0] *
                              map.scale[1];
    return volume;
}

class ThreeOrthoTest : public ::testing::Test
{
protected:
    void SetUp() override { m_schemes->SetSharpEdgesVisible(false); }
    Workpiece Make(const DexelFixture& fixture)
    {
        Workpiece workpiece = qvvtest::MakeSolidWorkpiece(fixture.solid, true, fixture.size);
        workpiece->SetColorSchemes(m_schemes);
        return workpiece;
    }
    static std::string Collector(bool on)
    {
        return std::string("[DebugEngine]\nUseMCCollector=") + (on ? "1" : "0") + "\n";
    }

    misc::qvAutoPointer<qvvEngineColorSchemes> m_schemes{new qvvEngineColorSchemes()};
};

// Mesh and drawable result of every fixture are closed (exactly welded
// without the collector; up to the T-junctions of merged squares with it)
// and hold the solid's volume and the workpiece's own volume, in field
// space and mapped to world by the caller's transform alike.
TEST_F(ThreeOrthoTest, SurfacesAreClosedWithTheSolidsVolume)
{
    for (const DexelFixture& fixture : qvvtest::DexelFixtures())
    {
        Workpiece workpiece = Make(fixture);
        const GridTransform map(*workpiece);
        const qvvtest::Solid clipped = ClippedToGrid(fixture, *workpiece, map);
        const long double expected = qvvtest::SolidVolume(clipped);
        const double tolerance = ShellTolerance(clipped, map);
        const double own = DexelVolume(*workpiece, map);
        size_t counts[2] = {0, 0};
        long double volumes[2] = {0.0L, 0.0L};
        for (int collector = 0; collector < 2; ++collector)
        {
            SCOPED_TRACE(std::string(fixture.name) + (collector ? ", collector on" : ", off"));
            qvvtest::ScopedDebugSettings settings(Collector(collector == 1));
            qvv3OrthoWorkpieceTriangulator triangulator;
            misc::qvAutoPointer<qvvVertexDataMesh> mesh;
            triangulator.BuildMesh(mesh, *workpiece);
            ASSERT_FALSE(mesh.IsNull());
            const std::vector<PositionTriangle> field = TrianglesOf(*mesh);
            ASSERT_FALSE(field.empty());
            EXPECT_EQ("", qvvtest::ClosednessDefect(field, collector == 1));
            volumes[collector] = Volume(field, &map);
            counts[collector] = field.size();
            EXPECT_NEAR(static_cast<double>(expected), static_cast<double>(volumes[collector]),
                        tolerance);
            EXPECT_NEAR(own, static_cast<double>(volumes[collector]), tolerance);

            const qvvTriangulationResult* result =
                triangulator.WriteSurface(nullptr, *workpiece, map.origin, map.scale);
            const std::vector<PositionTriangle> world = TrianglesOf(*result);
            EXPECT_EQ(field.size(), world.size());
            EXPECT_EQ("", qvvtest::ClosednessDefect(world, collector == 1));
            EXPECT_NEAR(static_cast<double>(volumes[collector]),
                        static_cast<double>(Volume(world, nullptr)), 1e-3);
        }
        EXPECT_NEAR(static_cast<double>(volumes[0]), static_cast<double>(volumes[1]), 1e-3);
        EXPECT_LT(counts[1], counts[0]) << fixture.name;
    }
}

// Without the collector a flat top of n x m cells is two triangles per
// cell; with it the merged squares cover the same area with fewer.
TEST_F(ThreeOrthoTest, AFlatTopIsTwoTrianglesPerCellWithoutTheCollector)
{
    const DexelFixture box{"slab", {{{0.6f, 0.6f, 0.5f}, {6.4f, 5.4f, 2.1f}}}, {7.0f, 6.0f, 5.0f}};
    Workpiece workpiece = Make(box);
    // The nails inside the box form a rectangle of nx x ny nails.
    int nx = 0;
    int ny = 0;
    for (int i = 0; i < static_cast<int>(workpiece->GetNailCountX()); ++i)
    {
        const qvvSurfaceElementList* nail = workpiece->GetNail(i, 2);
        nx += nail != nullptr && !nail->empty() ? 1 : 0;
    }
    for (int j = 0; j < static_cast<int>(workpiece->GetNailCountY()); ++j)
    {
        const qvvSurfaceElementList* nail = workpiece->GetNail(2, j);
        ny += nail != nullptr && !nail->empty() ? 1 : 0;
    }
    ASSERT_GT(nx, 2);
    ASSERT_GT(ny, 2);
    const float top = box.solid[0].hi[2] - GridTransform(*workpiece).origin[2];
    const long double cellArea = static_cast<long double>(nx - 1) * (ny - 1);
    for (int collector = 0; collector < 2; ++collector)
    {
        SCOPED_TRACE(collector ? "collector on" : "collector off");
        qvvtest::ScopedDebugSettings settings(Collector(collector == 1));
        qvv3OrthoWorkpieceTriangulator triangulator;
        misc::qvAutoPointer<qvvVertexDataMesh> mesh;
        triangulator.BuildMesh(mesh, *workpiece);
        size_t topTriangles = 0;
        long double area = 0.0L;
        for (const PositionTriangle& t : TrianglesOf(*mesh))
        {
            if (std::fabs(t[0][2] - top) > 1e-4f || std::fabs(t[1][2] - top) > 1e-4f ||
                std::fabs(t[2][2] - top) > 1e-4f)
                continue;
            ++topTriangles;
            area += 0.5L * ((static_cast<long double>(t[1][0]) - t[0][0]) * (t[2][1] - t[0][1]) -
                            (static_cast<long double>(t[2][0]) - t[0][0]) * (t[1][1] - t[0][1]));
        }
        // The top between the nails, facing up, in field cells.
        EXPECT_NEAR(static_cast<double>(cellArea), static_cast<double>(area), 1e-4);
        if (collector == 0)
            EXPECT_EQ(static_cast<size_t>(2 * (nx - 1) * (ny - 1)), topTriangles);
        else
            EXPECT_LT(topTriangles, static_cast<size_t>(2 * (nx - 1) * (ny - 1)));
    }
}

// Exposes the border rule of the triangulator.
class BorderTriangulator : public qvv3OrthoWorkpieceTriangulator
{
public:
    using qvv3OrthoWorkpieceTriangulator::MarkBorderTriangle;
};

// Triangles lying wholly in the planes x = 0, y = 0, x = x1 - 1 or
// y = y1 - 1 of the range (field space, before the transform) carry the
// stock value -1; all others keep their values.
TEST_F(ThreeOrthoTest, BorderPlaneTrianglesCarryTheStockValue)
{
    const DexelFixture box = qvvtest::DexelFixtures()[0];
    Workpiece workpiece = Make(box);
    BorderTriangulator triangulator;
    misc::qvAutoPointer<qvvVertexDataMesh> mesh;
    // Range x 1..4, y -1..3: the border planes x = 0, y = 0, x = 3, y = 2.
    triangulator.BuildMeshOfPatch(mesh, *workpiece, 1, 4, -1, 3);
    struct Case
    {
        float xy[3][2];
        bool marked;
    };
    const Case cases[] = {
        {{{0.0f, 1.0f}, {0.0f, 2.0f}, {0.0f, 1.5f}}, true},
        {{{1.0f, 0.0f}, {2.0f, 0.0f}, {1.5f, 0.0f}}, true},
        {{{3.0f, 1.0f}, {3.0f, 2.0f}, {3.0f, 0.5f}}, true},
        {{{1.0f, 2.0f}, {2.5f, 2.0f}, {1.5f, 2.0f}}, true},
        // Two vertices in a plane are not enough; nor are three in two.
        {{{0.0f, 1.0f}, {0.0f, 2.0f}, {0.5f, 1.5f}}, false},
        {{{0.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}}, false},
        {{{3.0f, 2.0f}, {3.0f, 2.0f + 1e-6f}, {2.9f, 2.0f}}, false},
        // The planes of the range's start (x0 = 1, y0 = -1) are none.
        {{{1.0f, 1.0f}, {1.0f, 2.0f}, {1.0f, 0.5f}}, false},
        {{{1.0f, -1.0f}, {2.0f, -1.0f}, {1.5f, -1.0f}}, false},
        {{{4.0f, 1.0f}, {4.0f, 2.0f}, {4.0f, 0.5f}}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.xy[0][0]) + "," + std::to_string(c.xy[0][1]) + " " +
                     std::to_string(c.xy[2][0]) + "," + std::to_string(c.xy[2][1]));
        qvvVertexDataPoint v[3];
        for (int k = 0; k < 3; ++k)
        {
            v[k].x = c.xy[k][0];
            v[k].y = c.xy[k][1];
            v[k].z = 0.5f * static_cast<float>(k);
            v[k].m_data.m_value = 7.0f;
        }
        triangulator.MarkBorderTriangle(v);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(c.marked ? -1.0f : 7.0f, v[k].m_data.m_value);
    }

    // In a whole mesh of the pocket every triangle keeps its elements'
    // value (or the -42 of a midpoint vertex, passed on unrepaired) unless
    // it lies in a border plane.
    const DexelFixture pocket = qvvtest::DexelFixtures()[1];
    Workpiece pocketed = Make(pocket);
    SetElementValues(*pocketed, 5.0f);
    triangulator.BuildMesh(mesh, *pocketed);
    const float lastX = pocketed->GetNailCountX() - 1.0f;
    const float lastY = pocketed->GetNailCountY() - 1.0f;
    ASSERT_GT(mesh->GetNumberOfTriangles(), 0u);
    for (unsigned t = 0; t < mesh->GetNumberOfTriangles(); ++t)
    {
        const qvvVertexDataPoint* v[3] = {&mesh->GetTrianglePoint(t, 0),
                                          &mesh->GetTrianglePoint(t, 1),
                                          &mesh->GetTrianglePoint(t, 2)};
        auto all = [&v](float value, bool alongX)
        {
            for (const qvvVertexDataPoint* p : v)
                if ((alongX ? p->x : p->y) != value)
                    return false;
            return true;
        };
        const bool inBorder =
            all(0.0f, true) || all(0.0f, false) || all(lastX, true) || all(lastY, false);
        for (const qvvVertexDataPoint* p : v)
        {
            if (inBorder)
            {
                EXPECT_EQ(-1.0f, p->m_data.m_value);
            }
            else if (p->m_data.m_value != -42.0f)
            {
                EXPECT_EQ(5.0f, p->m_data.m_value);
            }
        }
    }
}

// Meshes and STL exports are the same whether the display shows sharp
// edges or not; only a drawing run splits at them.
TEST_F(ThreeOrthoTest, ExportsDoNotDependOnTheSharpEdgeFlag)
{
    const DexelFixture pocket = qvvtest::DexelFixtures()[1];
    Workpiece workpiece = Make(pocket);
    const GridTransform map(*workpiece);
    qvtest::TempFolder folder;
    std::vector<PositionTriangle> meshes[2], exports[2], drawn[2];
    uint32_t facets[2] = {0, 0};
    size_t edgePoints[2] = {0, 0};
    for (int flag = 0; flag < 2; ++flag)
    {
        m_schemes->SetSharpEdgesVisible(flag == 1);
        // A threshold every wall-to-floor triangle exceeds.
        m_schemes->SetSharpEdgeThreshold(0.2f);
        qvv3OrthoWorkpieceTriangulator triangulator;
        misc::qvAutoPointer<qvvVertexDataMesh> mesh;
        triangulator.BuildMesh(mesh, *workpiece);
        meshes[flag] = Sorted(TrianglesOf(*mesh));
        {
            qvvBinarySTLWriter writer(folder.File("pocket" + std::to_string(flag) + ".stl"));
            exports[flag] = Sorted(TrianglesOf(
                *triangulator.WriteSurface(&writer, *workpiece, map.origin, map.scale)));
            facets[flag] = writer.GetFacetCount();
            EXPECT_EQ(0, writer.Close());
        }
        drawn[flag] = Sorted(
            TrianglesOf(*triangulator.WriteSurface(nullptr, *workpiece, map.origin, map.scale)));
        edgePoints[flag] = triangulator.GetEdgePoints().size();
    }
    EXPECT_EQ(meshes[0], meshes[1]);
    EXPECT_EQ(exports[0], exports[1]);
    EXPECT_EQ(facets[0], facets[1]);
    EXPECT_EQ(exports[0], drawn[0]);
    EXPECT_EQ(0u, edgePoints[0]);
    EXPECT_GT(drawn[1].size(), drawn[0].size()) << "drawing splits at the sharp edges";
    EXPECT_GT(edgePoints[1], 0u);
    EXPECT_EQ(0u, edgePoints[1] % 2);
}

// A patch range is clamped to -1 and the nail counts; patches that meet
// give the triangles of the whole grid.
TEST_F(ThreeOrthoTest, PatchesAreClampedAndTileTheWhole)
{
    const DexelFixture pocket = qvvtest::DexelFixtures()[1];
    Workpiece workpiece = Make(pocket);
    const GridTransform map(*workpiece);
    qvvtest::ScopedDebugSettings settings(Collector(false));
    qvv3OrthoWorkpieceTriangulator triangulator;
    const std::vector<PositionTriangle> whole =
        Sorted(TrianglesOf(*triangulator.WriteSurface(nullptr, *workpiece, map.origin, map.scale)));
    const int32_t countX = static_cast<int32_t>(workpiece->GetNailCountX());
    const int32_t countY = static_cast<int32_t>(workpiece->GetNailCountY());
    EXPECT_EQ(whole, Sorted(TrianglesOf(*triangulator.TriangulatePatch(
                         nullptr, *workpiece, map.origin, map.scale, -9, 1000, -5, 777))));
    const float expectedRange[4] = {-1.0f, static_cast<float>(countX), -1.0f,
                                    static_cast<float>(countY)};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(expectedRange[k], triangulator.GetRange()[k]) << k;

    for (int32_t split = 0; split <= countX; split += 3)
    {
        SCOPED_TRACE("split at column " + std::to_string(split));
        std::vector<PositionTriangle> parts = TrianglesOf(*triangulator.TriangulatePatch(
            nullptr, *workpiece, map.origin, map.scale, -1, split, -1, countY));
        const std::vector<PositionTriangle> right = TrianglesOf(*triangulator.TriangulatePatch(
            nullptr, *workpiece, map.origin, map.scale, split, countX, -1, countY));
        parts.insert(parts.end(), right.begin(), right.end());
        EXPECT_EQ(whole, Sorted(parts));
    }
    misc::qvAutoPointer<qvvVertexDataMesh> mesh;
    triangulator.BuildMeshOfPatch(mesh, *workpiece, 2, 4, 1, 3);
    EXPECT_GT(mesh->GetNumberOfTriangles(), 0u);
    const float patchRange[4] = {2.0f, 4.0f, 1.0f, 3.0f};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(patchRange[k], triangulator.GetRange()[k]) << k;
    for (const PositionTriangle& t : TrianglesOf(*mesh))
        for (const PositionKey& p : t)
        {
            // Cells 2..3 along x and 1..2 along y, in field space.
            EXPECT_GE(p[0], 2.0f);
            EXPECT_LE(p[0], 5.0f);
            EXPECT_GE(p[1], 1.0f);
            EXPECT_LE(p[1], 4.0f);
        }
}

TEST_F(ThreeOrthoTest, ErrorsOfARun)
{
    const DexelFixture box = qvvtest::DexelFixtures()[0];
    {
        SCOPED_TRACE("no colour-scheme set");
        Workpiece workpiece = Make(box);
        const GridTransform map(*workpiece);
        qvv3OrthoWorkpieceTriangulator triangulator;
        const size_t before = triangulator.WriteSurface(nullptr, *workpiece, map.origin, map.scale)
                                  ->m_flatVertices.size();
        ASSERT_GT(before, 0u);
        workpiece->SetColorSchemes(misc::qvAutoPointer<qvvEngineColorSchemes>());
        misc::qvAutoPointer<qvvVertexDataMesh> mesh;
        ExpectPlainError([&] { triangulator.BuildMesh(mesh, *workpiece); },
                         "Accessing QV_NULL pointer");
        ExpectPlainError([&]
                         { triangulator.WriteSurface(nullptr, *workpiece, map.origin, map.scale); },
                         "Accessing QV_NULL pointer");
        EXPECT_TRUE(mesh.IsNull());
        // Nothing was begun: the last result stands.
        EXPECT_EQ(before, triangulator.GetLightBuilder().GetResult().m_flatVertices.size());
    }
    {
        SCOPED_TRACE("zero element normal");
        Workpiece workpiece = Make(box);
        (*workpiece->GetView(qvvExtFieldWorkpiece::VIEW_XYZ).GetNailForWrite(3, 2))[1]
            .m_data.m_normalZ = 0.0f;
        qvv3OrthoWorkpieceTriangulator triangulator;
        misc::qvAutoPointer<qvvVertexDataMesh> mesh;
        try
        {
            triangulator.BuildMesh(mesh, *workpiece);
            FAIL() << "no exception";
        }
        catch (const qvcadcamException& e)
        {
            EXPECT_EQ(2189u, e.GetErrorCode());
            EXPECT_EQ("Can't normalize null vector.", e.GetErrorMessage());
        }
        EXPECT_TRUE(mesh.IsNull());
    }
}

// The STL export of a pocketed stock, read back by OpenMesh, is one closed
// surface holding the workpiece's volume. Without the collector, so that no
// merged square leaves a T-junction that OpenMesh would count as boundary.
TEST_F(ThreeOrthoTest, TheExportedStlOfAPocketIsClosedWithTheWorkpiecesVolume)
{
    const DexelFixture pocket = qvvtest::DexelFixtures()[1];
    Workpiece workpiece = Make(pocket);
    const GridTransform map(*workpiece);
    qvvtest::ScopedDebugSettings settings(Collector(false));
    m_schemes->SetSharpEdgesVisible(true);
    qvtest::TempFolder folder;
    const std::string path = folder.File("pocket.stl");
    qvv3OrthoWorkpieceTriangulator triangulator;
    size_t triangles = 0;
    {
        qvvBinarySTLWriter writer(path);
        const qvvTriangulationResult* result =
            triangulator.WriteSurface(&writer, *workpiece, map.origin, map.scale);
        triangles = result->m_flatVertices.size() / 3;
        EXPECT_EQ(triangles, writer.GetFacetCount());
        EXPECT_EQ(0, writer.Close());
    }
    const qvvtest::StlFacts facts = qvvtest::ReadStlBack(path);
    ASSERT_TRUE(facts.read);
    EXPECT_EQ(triangles, facts.faces);
    EXPECT_EQ(0u, facts.boundaryEdges);
    const qvvtest::Solid clipped = ClippedToGrid(pocket, *workpiece, map);
    const double tolerance = ShellTolerance(clipped, map);
    EXPECT_NEAR(DexelVolume(*workpiece, map), facts.volume, tolerance);
    EXPECT_NEAR(static_cast<double>(qvvtest::SolidVolume(clipped)), facts.volume, tolerance);
}

// --- the renderer -------------------------------------------------------

// World positions of every glVertex3fv while a recorder is installed.
std::vector<PositionKey>& CapturedVertices()
{
    static std::vector<PositionKey> vertices;
    return vertices;
}

void CaptureVertex3fv(const GLfloat* v)
{
    CapturedVertices().push_back(PositionKey{{v[0], v[1], v[2]}});
}

class RecordedDrawing
{
public:
    RecordedDrawing() : m_scoped(m_recorder.Table())
    {
        CapturedVertices().clear();
        m_recorder.Table().Vertex3fv = &CaptureVertex3fv;
    }
    platform::gl::GLRecorder& Recorder() { return m_recorder; }
    std::vector<PositionTriangle> Triangles() const
    {
        std::vector<PositionTriangle> triangles;
        const std::vector<PositionKey>& v = CapturedVertices();
        for (size_t k = 0; k + 2 < v.size(); k += 3)
            triangles.push_back({{v[k], v[k + 1], v[k + 2]}});
        return triangles;
    }

private:
    platform::gl::GLRecorder m_recorder;
    platform::gl::ScopedApi m_scoped;
};

// The renderer draws the triangulator's surface of the block: the same
// triangles in world space, closed, of the same volume.
TEST_F(ThreeOrthoTest, TheRendererDrawsTheTriangulatorsSurface)
{
    for (const DexelFixture& fixture : qvvtest::DexelFixtures())
    {
        Workpiece workpiece = Make(fixture);
        const GridTransform map(*workpiece);
        for (int collector = 0; collector < 2; ++collector)
        {
            SCOPED_TRACE(std::string(fixture.name) + (collector ? ", collector on" : ", off"));
            qvvtest::ScopedDebugSettings settings(Collector(collector == 1));
            qvv3OrthoWorkpieceTriangulator triangulator;
            const std::vector<PositionTriangle> expected = Sorted(TrianglesOf(
                *triangulator.WriteSurface(nullptr, *workpiece, map.origin, map.scale)));
            qvv3OrthoWorkpieceRenderer renderer;
            RecordedDrawing drawing;
            renderer.DrawAll(*workpiece, map.origin, map.scale);
            const std::vector<PositionTriangle> drawn = drawing.Triangles();
            EXPECT_EQ(expected, Sorted(drawn));
            EXPECT_EQ("", qvvtest::ClosednessDefect(drawn, collector == 1));
            EXPECT_EQ(1u, drawing.Recorder().Count("Begin(4)"));
            EXPECT_EQ(1u, drawing.Recorder().Count("End"));
            EXPECT_EQ(0u, drawing.Recorder().Count("Begin(1)")) << "no edge lines";
            EXPECT_EQ(0u, drawing.Recorder().Count("PolygonOffset"));
            // A block range beyond the grid draws the clamped range.
            CapturedVertices().clear();
            renderer.DrawBlock(*workpiece, map.origin, map.scale, -20, 500, -3, 99);
            EXPECT_EQ(expected, Sorted(drawing.Triangles()));
        }
    }
}

// With sharp edges shown the drawing is offset and the crease lines follow
// the surface, each segment's ends in one order whichever way it was found.
TEST_F(ThreeOrthoTest, SharpEdgesAreDrawnAsLinesOverOffsetFaces)
{
    const DexelFixture box = qvvtest::DexelFixtures()[0];
    Workpiece workpiece = Make(box);
    const GridTransform map(*workpiece);
    m_schemes->SetSharpEdgesVisible(true);
    m_schemes->SetSharpEdgeThreshold(0.2f);
    qvv3OrthoWorkpieceRenderer renderer;
    RecordedDrawing drawing;
    renderer.DrawAll(*workpiece, map.origin, map.scale);
    const platform::gl::GLRecorder& r = drawing.Recorder();
    EXPECT_EQ(1u, r.Count("PolygonOffset(1, 1)"));
    EXPECT_EQ(1u, r.Count("Begin(1)"));
    const size_t lineVertices = r.Count("Vertex3f");
    EXPECT_GT(lineVertices, 0u);
    EXPECT_EQ(renderer.GetEdgePoints().size(), lineVertices);
    EXPECT_EQ(1u, r.Count("Disable(32823)")) << "polygon offset off at the end";
}

// Dump mode 3 draws nothing at all, overlays included.
TEST_F(ThreeOrthoTest, DumpModeThreeDrawsNothing)
{
    const DexelFixture box = qvvtest::DexelFixtures()[0];
    Workpiece workpiece = Make(box);
    const GridTransform map(*workpiece);
    qvvtest::ScopedDebugSettings settings(
        "[DebugEngine]\nDumpNailSegmentsToTriangleLines =3\nShowSegments=1\nShowPoints=1\n"
        "ShowFieldData=1\n");
    m_schemes->SetSharpEdgesVisible(true);
    qvv3OrthoWorkpieceRenderer renderer;
    RecordedDrawing drawing;
    renderer.DrawAll(*workpiece, map.origin, map.scale);
    for (const std::string& call : drawing.Recorder().Calls())
        EXPECT_EQ("PointSize(3)", call);
    EXPECT_TRUE(CapturedVertices().empty());
}

// The dump modes show the Z-nail segments: two triangles per segment, or
// its two ends as points; a skip step below 0 counts as every nail.
TEST_F(ThreeOrthoTest, DumpModesShowTheZNailSegments)
{
    const DexelFixture pocket = qvvtest::DexelFixtures()[1];
    Workpiece workpiece = Make(pocket);
    const GridTransform map(*workpiece);
    size_t segments = 0;
    const int countX = static_cast<int>(workpiece->GetNailCountX());
    const int countY = static_cast<int>(workpiece->GetNailCountY());
    for (int i = 0; i < countX; ++i)
        for (int j = 0; j < countY; ++j)
            if (const qvvSurfaceElementList* nail = workpiece->GetNail(i, j))
                segments += nail->size() / 2;
    ASSERT_GT(segments, 0u);
    struct Case
    {
        const char* ini;
        const char* begin;
        size_t vertices;
    };
    const Case cases[] = {
        {"DumpNailSegmentsToTriangleLines =1\n", "Begin(4)", 6 * segments},
        {"DumpNailSegmentsToTriangleLines =1\nDumpNailSkipStep=-5\n", "Begin(4)", 6 * segments},
        {"DumpNailSegmentsToTriangleLines =2\n", "Begin(0)", 2 * segments},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ini);
        qvvtest::ScopedDebugSettings settings(std::string("[DebugEngine]\n") + c.ini);
        qvv3OrthoWorkpieceRenderer renderer;
        RecordedDrawing drawing;
        renderer.DrawAll(*workpiece, map.origin, map.scale);
        EXPECT_EQ(1u, drawing.Recorder().Count(c.begin));
        EXPECT_EQ(c.vertices, CapturedVertices().size() + drawing.Recorder().Count("Vertex3f"));
    }
}

// An untouched block is its part of the stock box in the colour of its
// first element; a block without elements draws nothing.
TEST_F(ThreeOrthoTest, AnUntouchedBlockDrawsItsPartOfTheStockBox)
{
    const DexelFixture box = qvvtest::DexelFixtures()[0];
    Workpiece workpiece = Make(box);
    const GridTransform map(*workpiece);
    qvv3OrthoWorkpieceRenderer renderer;
    {
        RecordedDrawing drawing;
        // Columns 0 and 1 lie before the box.
        renderer.DrawUntouchedBlock(*workpiece, map.origin, map.scale, 0, 1, 0, 4);
        EXPECT_TRUE(drawing.Recorder().Calls().empty());
    }
    struct Case
    {
        int c0, c1;
        size_t faces;
        size_t edgePoints;
    };
    const int countX = static_cast<int>(workpiece->GetNailCountX());
    const int countY = static_cast<int>(workpiece->GetNailCountY());
    // The whole grid holds the six faces and twelve edges of the stock
    // box; a block inside it along x the four faces across y and z and
    // the four edges along x.
    const Case cases[] = {{-1, countX, 6, 24}, {2, 4, 4, 8}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.c0) + ".." + std::to_string(c.c1));
        m_schemes->SetSharpEdgesVisible(true);
        RecordedDrawing drawing;
        renderer.DrawUntouchedBlock(*workpiece, map.origin, map.scale, c.c0, c.c1, -1, countY);
        EXPECT_EQ(c.faces, drawing.Recorder().Count("Begin(7)"));
        EXPECT_EQ(c.edgePoints, renderer.GetEdgePoints().size());
        EXPECT_EQ(1u, drawing.Recorder().Count("Begin(1)"));
        m_schemes->SetSharpEdgesVisible(false);
    }
}

TEST_F(ThreeOrthoTest, DrawingWithoutAColourSchemeSetThrows)
{
    const DexelFixture box = qvvtest::DexelFixtures()[0];
    Workpiece workpiece = Make(box);
    const GridTransform map(*workpiece);
    workpiece->SetColorSchemes(misc::qvAutoPointer<qvvEngineColorSchemes>());
    qvv3OrthoWorkpieceRenderer renderer;
    RecordedDrawing drawing;
    ExpectPlainError([&] { renderer.DrawAll(*workpiece, map.origin, map.scale); },
                     "Accessing QV_NULL pointer");
    ExpectPlainError(
        [&] { renderer.DrawUntouchedBlock(*workpiece, map.origin, map.scale, -1, 9, -1, 9); },
        "Accessing QV_NULL pointer");
    EXPECT_TRUE(drawing.Recorder().Calls().empty());
}

// --- the debug renderer ------------------------------------------------

// Points of one colour ("Color4f(r, g, b," prefix) among the calls.
size_t CountColor(const platform::gl::GLRecorder& recorder, const std::string& rgb)
{
    size_t count = 0;
    for (const std::string& call : recorder.Calls())
        count += call.compare(0, rgb.size(), rgb) == 0 ? 1 : 0;
    return count;
}

// The nail ends of one view as the debug renderer must show them over the
// whole grid: every end once per cell cube that holds it (ends on a layer
// boundary in both cubes, within 1e-5), and each nail is an edge of four
// cubes around it along the other two axes.
size_t ExpectedEnds(qvvExtFieldWorkpiece& workpiece, qvvExtFieldWorkpiece::ViewIndex view,
                    int layers, float cell)
{
    const qvvListSurfaceView grid(workpiece.GetView(view));
    size_t ends = 0;
    for (int j = 0; j < grid.GetYScaling().m_count; ++j)
        for (int i = 0; i < grid.GetXScaling().m_count; ++i)
            if (const qvvSurfaceElementList* nail = grid.GetNail(i, j))
                for (const qvvSurfaceElement& e : *nail)
                    for (int k = -1; k < layers; ++k)
                        if (e.m_height >= k * cell - 1e-5f && e.m_height <= (k + 1) * cell + 1e-5f)
                            ends += 4;
    return ends;
}

TEST_F(ThreeOrthoTest, TheDebugRendererShowsEveryNailEndInItsCubes)
{
    const DexelFixture box = qvvtest::DexelFixtures()[0];
    Workpiece workpiece = Make(box);
    const GridTransform map(*workpiece);
    const float cells[3] = {
        1.0f / workpiece->GetView(qvvExtFieldWorkpiece::VIEW_XYZ).GetCellSize().x,
        1.0f / workpiece->GetView(qvvExtFieldWorkpiece::VIEW_YZX).GetCellSize().x,
        1.0f / workpiece->GetView(qvvExtFieldWorkpiece::VIEW_ZXY).GetCellSize().x};
    const int counts[3] = {
        workpiece->GetView(qvvExtFieldWorkpiece::VIEW_XYZ).GetXScaling().m_count,
        workpiece->GetView(qvvExtFieldWorkpiece::VIEW_YZX).GetXScaling().m_count,
        workpiece->GetView(qvvExtFieldWorkpiece::VIEW_ZXY).GetXScaling().m_count};
    qvv3OrthoWorkpieceRendererDebug renderer;
    RecordedDrawing drawing;
    renderer.DrawAll(*workpiece, map.origin, map.scale);
    const platform::gl::GLRecorder& r = drawing.Recorder();
    // Z nails run along z, X nails along x, Y nails along y.
    EXPECT_EQ(ExpectedEnds(*workpiece, qvvExtFieldWorkpiece::VIEW_XYZ, counts[2], cells[2]),
              CountColor(r, "Color4f(0, 0, 1,"));
    EXPECT_EQ(ExpectedEnds(*workpiece, qvvExtFieldWorkpiece::VIEW_YZX, counts[0], cells[0]),
              CountColor(r, "Color4f(1, 0, 0,"));
    EXPECT_EQ(ExpectedEnds(*workpiece, qvvExtFieldWorkpiece::VIEW_ZXY, counts[1], cells[1]),
              CountColor(r, "Color4f(0, 1, 0,"));
    const size_t points = r.Count("Begin(0)");
    const size_t lines = r.Count("Begin(1)");
    EXPECT_GT(points, 0u);
    EXPECT_EQ(0u, lines % 12) << "twelve edges per cube";
    // Two colours per line, one per point; grey is 127 of 255.
    EXPECT_EQ(2 * lines, CountColor(r, "Color4f(0.498039, 0.498039, 0.498039,"));
    EXPECT_EQ(points + 2 * lines, CapturedVertices().size());
    // Every point lies on its cube's edges: in world, within the box's
    // cells plus one cell of the open layer around.
    for (const PositionKey& p : CapturedVertices())
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_GE(p[k], map.origin[k] - cells[k] - 1e-4f);
            EXPECT_LE(p[k], map.origin[k] + (counts[k] + 1) * cells[k] + 1e-4f);
        }
    EXPECT_EQ("Enable(2896)", r.Calls().back()) << "lighting on at the end";
}

TEST_F(ThreeOrthoTest, TheDebugRendererDrawsNothingWithoutTriangles)
{
    const DexelFixture box = qvvtest::DexelFixtures()[0];
    Workpiece workpiece = Make(box);
    const GridTransform map(*workpiece);
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nGenerateTriangles=0\n");
    qvv3OrthoWorkpieceRendererDebug renderer;
    RecordedDrawing drawing;
    renderer.DrawUntouchedBlock(*workpiece, map.origin, map.scale, -1, 9, -1, 9);
    ASSERT_EQ(1u, drawing.Recorder().Calls().size());
    EXPECT_EQ("Enable(2896)", drawing.Recorder().Calls()[0]);
    workpiece->SetColorSchemes(misc::qvAutoPointer<qvvEngineColorSchemes>());
    ExpectPlainError([&] { renderer.DrawAll(*workpiece, map.origin, map.scale); },
                     "Accessing QV_NULL pointer");
    EXPECT_EQ(1u, drawing.Recorder().Calls().size());
}

// Off screen, seen from above: the drawn block covers the box's footprint,
// the same with back faces culled as with front faces culled (a flipped
// triangle would show as a hole in one of them).
class ThreeOrthoPixels : public qvvtest::GLTest
{
};

TEST_F(ThreeOrthoPixels, TheBlockCoversTheBoxFootprint)
{
    const DexelFixture box = qvvtest::DexelFixtures()[0];
    Workpiece workpiece = qvvtest::MakeSolidWorkpiece(box.solid, true, box.size);
    misc::qvAutoPointer<qvvEngineColorSchemes> schemes(new qvvEngineColorSchemes());
    workpiece->SetColorSchemes(schemes);
    const GridTransform map(*workpiece);
    // World to pixels: 30 pixels per unit, the world origin at pixel 20.
    const float pixels = 30.0f;
    const float shift = 20.0f;
    const float scale[3] = {map.scale[0] * pixels, map.scale[1] * pixels, pixels};
    const float origin[3] = {map.origin[0] * pixels + shift, map.origin[1] * pixels + shift,
                             map.origin[2] * pixels};
    const qvvtest::SolidBox& b = box.solid[0];
    // The footprint without the four corner triangles that the cells at the
    // box's corners cut off: from the wall crossings on the edges to the
    // first nail inside.
    auto insetToNail = [&map](int axis, float wall, bool fromBelow)
    {
        const float k = (wall - map.origin[axis]) / map.scale[axis];
        const float nail = fromBelow ? std::ceil(k) : std::floor(k);
        return std::fabs(nail * map.scale[axis] + map.origin[axis] - wall);
    };
    double corners = 0.0;
    for (const bool xLow : {true, false})
        for (const bool yLow : {true, false})
            corners += 0.5 * insetToNail(0, xLow ? b.lo[0] : b.hi[0], xLow) *
                       insetToNail(1, yLow ? b.lo[1] : b.hi[1], yLow);
    const double footprint =
        ((b.hi[0] - b.lo[0]) * (b.hi[1] - b.lo[1]) - corners) * pixels * pixels;
    const double perimeter = 2.0 * ((b.hi[0] - b.lo[0]) + (b.hi[1] - b.lo[1])) * pixels;
    const platform::gl::GLApi& gl = Gl();
    // A clear colour far from the stock colour in every channel.
    qvvColor stock;
    const qvvVertexDataVisualizer::Vector unused(0.0f, 0.0f, 0.0f);
    schemes->ComputeColor((*workpiece->GetNail(3, 2))[0].m_data, unused, unused, stock);
    auto far = [](uint8_t channel) { return static_cast<uint8_t>(channel < 128 ? 255 : 0); };
    const uint8_t clear[4] = {far(stock.GetRedByte()), far(stock.GetGreenByte()),
                              far(stock.GetBlueByte()), 255};
    for (const GLenum cull : {GLenum(GL_BACK), GLenum(GL_FRONT)})
    {
        SCOPED_TRACE(cull == GL_BACK ? "back faces culled" : "front faces culled");
        UsePixelCamera(1000.0);
        ClearTo(clear[0] / 255.0f, clear[1] / 255.0f, clear[2] / 255.0f, 1.0f);
        gl.Disable(GL_LIGHTING);
        gl.Disable(GL_DEPTH_TEST);
        gl.Enable(GL_CULL_FACE);
        gl.CullFace(cull);
        qvv3OrthoWorkpieceRenderer renderer;
        renderer.DrawAll(*workpiece, origin, scale);
        gl.Disable(GL_LIGHTING);
        gl.Disable(GL_CULL_FACE);
        EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), gl.GetError());
        const std::vector<uint8_t> rgba = Context().ReadPixelsRGBA();
        // Alpha is not compared: the context may keep none.
        const uint8_t clearRgb[4] = {clear[0], clear[1], clear[2], rgba[3]};
        const int covered = CountPixelsUnlike(rgba, clearRgb, 0, 0, kSize, kSize, 40);
        // Edge pixels go either way; a quarter of the perimeter is ample.
        EXPECT_NEAR(footprint, covered, 0.25 * perimeter);
    }
}

} // namespace

} // namespace test_render_3ortho
