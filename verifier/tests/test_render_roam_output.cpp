/*
 * Checks the surface that a ROAM triangulator builds from a height field, in the three forms it
 * can leave in: drawable vertex lists, a vertex mesh and a binary STL file. A test fills a small
 * Field with heights, markers or move values and runs a triangulator on its workpiece, and the
 * SoupOf overloads then turn each form into one plain list of long double triangles. The same
 * geometric measures (closedness, volume, coverage from above) are applied to those lists, so the
 * outputs can be compared with each other and with volumes worked out by hand. Markers and values
 * have to be set after the heights, because SetHeights replaces whole nails. Once a triangulator
 * has seen a field, direct changes to its nails are followed by Refresh or UpdateAfterCut before
 * the surface is read again.
 */
#include "foundation/cadcam/qvOpenMeshTraits.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvRangeException.h"
#include "platform/qvGL.h"
#include "testing/qvTempFolder.h"
#include "verifier/render/qvvROAMLandscape.h"
#include "verifier/render/qvvROAMMeshBuild.h"
#include "verifier/render/qvvROAMPatchSmooth.h"
#include "verifier/render/qvvROAMTerrain.h"
#include "verifier/render/qvvROAMTriangulator.h"
#include "verifier/render/qvvROAMWall.h"
#include "verifier/tests/qvvGLTestContext.h"
#include "verifier/tests/qvvStlFacets.h"
#include "verifier/util/qvvBinarySTLWriter.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"
#include "verifier/workpiece/qvvGeometry.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace test_render_roam_output
{

using namespace Verifier;
using Verifier::Roam::qvvROAMTerrain;
using Verifier::Roam::qvvROAMWall;

namespace
{

typedef cadcam::qvTPoint3d<float> P3;

// Runs the action and demands a qvException with exactly this code and this text. The failures
// recorded here do not stop the calling test, so its later checks still run. An exception of any
// other type is not caught and leaves this helper.
template <class F> void ExpectQvException(F&& action, uint32_t code, const std::string& text)
{
    try
    {
        action();
        ADD_FAILURE() << "no exception, expected \"" << text << "\"";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(code, e.GetErrorCode());
        EXPECT_EQ(text, e.GetErrorMessage());
    }
}

// --- geometry oracles, in long double ---------------------------------------

struct Tri
{
    // Indexed as p[corner][axis]. The corner order matters, because it decides which way the area
    // vector points.
    std::array<long double, 3> p[3];
};

typedef std::vector<Tri> Soup;

// Each pointer must lead to at least three floats. Widening a float to long double is exact, so
// rounding enters only in the arithmetic done later.
Tri MakeTri(const float* a, const float* b, const float* c)
{
    Tri t;
    for (int k = 0; k < 3; ++k)
    {
        t.p[0][k] = a[k];
        t.p[1][k] = b[k];
        t.p[2][k] = c[k];
    }
    return t;
}

std::array<long double, 3> Cross(const std::array<long double, 3>& u,
                                 const std::array<long double, 3>& v)
{
    return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

std::array<long double, 3> Sub(const std::array<long double, 3>& a,
                               const std::array<long double, 3>& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

// Twice the vector area of a triangle, by its corner order.
std::array<long double, 3> AreaVector(const Tri& t)
{
    // For (0,0,0), (1,0,0), (0,1,0) this is (1,0,0) x (0,1,0) = (0,0,1): corners running
    // counterclockwise seen from above give a vector pointing up. Its length is 1, twice the area
    // of 0.5, and a zero-area triangle gives the zero vector.
    return Cross(Sub(t.p[1], t.p[0]), Sub(t.p[2], t.p[0]));
}

// Divergence volume about a reference point.
long double Volume(const Soup& soup, const std::array<long double, 3>& ref = {0, 0, 0})
{
    // Each triangle adds the signed volume of the tetrahedron it spans with the reference point,
    // six times over, hence the division at the end. The sum is positive when the triangles face
    // outwards. In the tetrahedron (0,0,0), (1,0,0), (0,1,0), (0,0,1) only the slanted face misses
    // the origin; it adds 1, so the volume is 1/6.
    long double v = 0;
    for (const Tri& t : soup)
    {
        const auto a = Sub(t.p[0], ref);
        const auto b = Sub(t.p[1], ref);
        const auto c = Sub(t.p[2], ref);
        const auto bc = Cross(b, c);
        v += a[0] * bc[0] + a[1] * bc[1] + a[2] * bc[2];
    }
    return v / 6;
}

// Closed in the T-junction tolerant sense: the area vectors cancel and the
// volume does not depend on the reference point.
void ExpectClosed(const Soup& soup, long double volume, long double tolerance)
{
    // Comparing edges would reject a surface where one long edge borders two short ones, though it
    // has no gap. Summed area vectors accept it. Moving the reference point by d changes the
    // volume by d dotted with this sum, divided by 6, so a missing or flipped triangle tends to
    // show in both measures. The one tolerance serves areas and volumes alike, so callers scale it
    // to the size of their solid.
    std::array<long double, 3> sum = {0, 0, 0};
    for (const Tri& t : soup)
    {
        const auto a = AreaVector(t);
        for (int k = 0; k < 3; ++k)
            sum[k] += a[k];
    }
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(0.0, static_cast<double>(sum[k]), static_cast<double>(tolerance)) << k;
    EXPECT_NEAR(static_cast<double>(volume), static_cast<double>(Volume(soup)),
                static_cast<double>(tolerance));
    EXPECT_NEAR(static_cast<double>(volume), static_cast<double>(Volume(soup, {-7, 13, 3})),
                static_cast<double>(tolerance));
}

Soup SoupOf(const qvvTriangulationResult& r)
{
    Soup soup;
    // Shared triangles come first and flat ones after them, so the index of a triangle in the soup
    // follows the order of the two lists. Writing the bound as i + 2 < size keeps the unsigned
    // arithmetic from wrapping on an empty list. An index beyond the shared vertices makes at()
    // throw instead of reading past the end.
    for (std::size_t i = 0; i + 2 < r.m_indices.size(); i += 3)
        soup.push_back(MakeTri(r.m_sharedVertices.at(r.m_indices[i]).m_position,
                               r.m_sharedVertices.at(r.m_indices[i + 1]).m_position,
                               r.m_sharedVertices.at(r.m_indices[i + 2]).m_position));
    for (std::size_t i = 0; i + 2 < r.m_flatVertices.size(); i += 3)
        soup.push_back(MakeTri(r.m_flatVertices[i].m_position, r.m_flatVertices[i + 1].m_position,
                               r.m_flatVertices[i + 2].m_position));
    return soup;
}

Soup SoupOf(const qvvVertexDataMesh& mesh)
{
    // Triangle t of the mesh becomes entry t of the soup; the tests on mesh normals rely on this
    // to pair a normal with its corners.
    Soup soup;
    for (unsigned int t = 0; t < mesh.GetNumberOfTriangles(); ++t)
    {
        float c[3][3];
        for (unsigned int k = 0; k < 3; ++k)
        {
            const qvvVertexDataPoint& p = mesh.GetTrianglePoint(t, k);
            c[k][0] = p.x;
            c[k][1] = p.y;
            c[k][2] = p.z;
        }
        soup.push_back(MakeTri(c[0], c[1], c[2]));
    }
    return soup;
}

// How many triangles of the soup whose area vector points up (or down)
// cover the point seen from above.
int CoverCount(const Soup& soup, long double x, long double y, bool up)
{
    int count = 0;
    for (const Tri& t : soup)
    {
        // Only the sign of z is used to choose a side. Walls stand upright and have z = 0, so they
        // are skipped whichever side is asked for.
        const long double z = AreaVector(t)[2];
        if (up ? z <= 0 : z >= 0)
            continue;
        int inside = 0;
        for (int k = 0; k < 3; ++k)
        {
            const auto& a = t.p[k];
            const auto& b = t.p[(k + 1) % 3];
            // Positive when the point lies to the left of the edge from a to b. Seen from above,
            // upward triangles run counterclockwise and have their inside on the left, downward
            // ones on the right, so the sign test flips with the side asked for. A point exactly
            // on an edge gives 0 and counts as outside, so sample points have to stay off the
            // edges.
            const long double side = (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]);
            inside += (up ? side > 0 : side < 0) ? 1 : 0;
        }
        count += inside == 3 ? 1 : 0;
    }
    return count;
}

// Every sample point of the footprint is covered exactly once from above
// and once from below; none outside.
void ExpectFullCoverage(const Soup& soup, int cellsX, int cellsY, const float scale[2],
                        const float offset[2])
{
    // The loops run one cell beyond the footprint on each side, so a surface that spills over its
    // border is caught as well as one with a gap or a double layer. Misses are counted and
    // reported once, which keeps a broken surface from printing a message per cell.
    int wrong = 0;
    for (int j = -1; j <= cellsY; ++j)
        for (int i = -1; i <= cellsX; ++i)
        {
            // The fractions keep each sample off the grid lines and off both cell diagonals: 0.37
            // differs from 0.61, and their sum is 0.98, not 1. The same holds for longer edges
            // along those directions, so a sample never falls between two triangles that meet
            // there.
            const long double x = offset[0] + scale[0] * (i + 0.37L);
            const long double y = offset[1] + scale[1] * (j + 0.61L);
            const int expected = (i >= 0 && j >= 0 && i < cellsX && j < cellsY) ? 1 : 0;
            if (CoverCount(soup, x, y, true) != expected ||
                CoverCount(soup, x, y, false) != expected)
                ++wrong;
        }
    EXPECT_EQ(0, wrong);
}

// --- a height field ----------------------------------------------------------

const qvvColor kStock(uint8_t(90), uint8_t(90), uint8_t(90), uint8_t(255));
// Chunk markers pick an entry by index, so marker 1 shows the green one. The tool test gives the
// same three colours to tools 1 to 3.
const qvvColor kPalette[] = {qvvColor(uint8_t(200), uint8_t(0), uint8_t(0), uint8_t(255)),
                             qvvColor(uint8_t(0), uint8_t(200), uint8_t(0), uint8_t(255)),
                             qvvColor(uint8_t(0), uint8_t(0), uint8_t(200), uint8_t(255))};

// nx x ny nails one step apart from (0, 0, 0), all at one height. Chunk
// colouring: marker k gives palette colour k, unmarked nails the stock.
struct Field
{
    // The workpiece and this object hold the same colour schemes, so a test can change the stock
    // colour or the scheme through the member after construction.
    Field(int nx, int ny, float height, float step = 1.0f) : schemes(new qvvEngineColorSchemes)
    {
        qvvGeometry geometry;
        // n nails span n - 1 steps: 33 nails with step 0.5 give a box 16 wide. The 10 is just the
        // height of the box; the nails get their own heights below.
        geometry.SetBox(qvvPoint3f(0, 0, 0), qvvPoint3f((nx - 1) * step, (ny - 1) * step, 10));
        workpiece.SetPrecision(step);
        workpiece.SetGeometry(geometry);
        schemes->SetScheme(qvvVertexDataVisualizer::kChunkScheme);
        schemes->SetMeshColor(kStock);
        for (const qvvColor& c : kPalette)
            schemes->GetScale(qvvVertexDataVisualizer::CHUNK_SCALE).push_back({0.0f, c});
        workpiece.SetColorSchemes(schemes);
        // Comes after the geometry, because the loops in SetHeights take their limits from the
        // workpiece's grid.
        SetHeights([height](int, int) { return height; });
    }
    int Nx() { return workpiece.GetGrid().GetScalingX().m_count; }
    int Ny() { return workpiece.GetGrid().GetScalingY().m_count; }
    qvvSurfaceElement& Nail(int i, int j) { return workpiece.GetGrid().GetElement(i, j); }
    // Replaces the whole nail, including its marker and move value, so these have to be set
    // afterwards. The callback is called row by row with the column running fastest; with a seeded
    // random generator that order decides which nail gets which height.
    void SetHeights(const std::function<float(int, int)>& height)
    {
        for (int j = 0; j < Ny(); ++j)
            for (int i = 0; i < Nx(); ++i)
                Nail(i, j) = qvvSurfaceElement(height(i, j), 0.0f, 0.0f, 1.0f, 0);
    }

    qvvFieldWorkpiece workpiece;
    misc::qvAutoPointer<qvvEngineColorSchemes> schemes;
};

const float kUnitScale[3] = {1, 1, 1};
const float kNoOffset[3] = {0, 0, 0};

bool SameColour(const uint8_t* c, const qvvColor& colour)
{
    return c[0] == colour.GetRedByte() && c[1] == colour.GetGreenByte() &&
           c[2] == colour.GetBlueByte() && c[3] == colour.GetAlphaByte();
}

// Triangles of the result by kind: the bottom lies at 0 facing down, the
// walls face sideways, the rest is top.
struct Kinds
{
    int topShared = 0;
    int topFlat = 0;
    int bottomShared = 0;
    int wallFlat = 0;
    // Flat triangles that face down. The bottom is drawn with shared vertices, so the flat box
    // expects none here.
    int other = 0;
};

// Sorts by the stored normal of the first corner, not by position. Shared triangles are bottom
// only at a normal z of exactly -1; anything else among them counts as top.
Kinds Classify(const qvvTriangulationResult& r)
{
    Kinds k;
    for (std::size_t i = 0; i + 2 < r.m_indices.size(); i += 3)
    {
        const qvvTriangulationVertex& v = r.m_sharedVertices.at(r.m_indices[i]);
        if (v.m_normal[2] == -1.0f)
            ++k.bottomShared;
        else
            ++k.topShared;
    }
    for (std::size_t i = 0; i + 2 < r.m_flatVertices.size(); i += 3)
    {
        const float nz = r.m_flatVertices[i].m_normal[2];
        // The comparison with 0 is exact, since the walls' outward normals lie along the x or y
        // axis. A normal that is not a number fails both this test and the next one and ends up in
        // the last group.
        if (nz == 0.0f)
            ++k.wallFlat;
        else if (nz > 0.0f)
            ++k.topFlat;
        else
            ++k.other;
    }
    return k;
}

// --- the STL writer's facet with its own normal ------------------------------

using qvvtest::StlFacet;

Soup SoupOf(const std::vector<StlFacet>& facets)
{
    Soup soup;
    for (const StlFacet& f : facets)
    {
        const float a[3] = {f.corner[0].x, f.corner[0].y, f.corner[0].z};
        const float b[3] = {f.corner[1].x, f.corner[1].y, f.corner[1].z};
        const float c[3] = {f.corner[2].x, f.corner[2].y, f.corner[2].z};
        soup.push_back(MakeTri(a, b, c));
    }
    return soup;
}

// Follows single facets through the writer into the file. With scale (2, 3, 4) and offset (10, 20,
// 30) the corner (1, 0, 1) becomes (2 + 10, 0 + 20, 4 + 30) = (12, 20, 34). A corner with a hugely
// negative height is stored at z = 30, as if its height were 0, provided another corner of the
// facet has a height; if none has, no facet is written.
TEST(RoamOutputStlWriter, WriteFacetKeepsItsNormalAndAppliesScaleAndOffset)
{
    struct Case
    {
        const char* name;
        P3 a, b, c;
        bool written;
        P3 expected[3];
    };
    // Scale (2, 3, 4), offset (10, 20, 30).
    const Case cases[] = {
        {"plain",
         P3(0, 0, 1),
         P3(1, 0, 1),
         P3(0, 1, 1),
         true,
         {P3(10, 20, 34), P3(12, 20, 34), P3(10, 23, 34)}},
        {"one corner without height",
         P3(0, 0, -1e6f),
         P3(1, 0, 1),
         P3(0, 1, 1),
         true,
         {P3(10, 20, 30), P3(12, 20, 34), P3(10, 23, 34)}},
        {"no corner with height", P3(0, 0, -1e6f), P3(1, 0, -950000), P3(0, 1, -2e6f), false, {}},
        // The given normal is taken as it is, even for a zero-area facet.
        {"zero area",
         P3(0, 0, 1),
         P3(0, 0, 1),
         P3(0, 0, 1),
         true,
         {P3(10, 20, 34), P3(10, 20, 34), P3(10, 20, 34)}},
    };
    const float scale[3] = {2, 3, 4};
    const float offset[3] = {10, 20, 30};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvtest::TempFolder folder;
        const std::string path = folder.File("facet.stl");
        {
            // The inner block ends the writer's life before the file is read back. Close has to
            // return 0 first, otherwise the contents on disk say nothing about WriteFacet.
            qvvBinarySTLWriter writer(path);
            writer.SetScaleAndOffset(scale, offset);
            writer.WriteFacet(c.a, c.b, c.c, P3(0, 0, -1));
            EXPECT_EQ(c.written ? 1u : 0u, writer.GetFacetCount());
            ASSERT_EQ(0, writer.Close());
        }
        const std::vector<StlFacet> facets = qvvtest::ReadStlFacets(path);
        ASSERT_EQ(c.written ? 1u : 0u, facets.size());
        if (!c.written)
            continue;
        // The corners of the plain case run counterclockwise, so a normal worked out from them
        // would point up. Finding -1 in the file shows that the normal passed in is stored and not
        // computed again.
        EXPECT_EQ(0.0f, facets[0].normal.x);
        EXPECT_EQ(0.0f, facets[0].normal.y);
        EXPECT_EQ(-1.0f, facets[0].normal.z);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(c.expected[k].x, facets[0].corner[k].x) << k;
            EXPECT_EQ(c.expected[k].y, facets[0].corner[k].y) << k;
            EXPECT_EQ(c.expected[k].z, facets[0].corner[k].z) << k;
        }
    }
}

TEST(RoamOutputStlWriter, ClosedWriterRefusesFacets)
{
    qvtest::TempFolder folder;
    qvvBinarySTLWriter writer(folder.File("closed.stl"));
    // Closing a writer that received no facets counts as success, so the exception below comes
    // from the late WriteFacet alone.
    ASSERT_EQ(0, writer.Close());
    ExpectQvException([&]
                      { writer.WriteFacet(P3(0, 0, 0), P3(1, 0, 0), P3(0, 1, 0), P3(0, 0, 1)); },
                      0, "STL writer used after Close");
}

// --- working mesh and merging -------------------------------------------------

qvvVertexDataPoint DataPoint(float x, float y, float z, float value = -1.0f)
{
    qvvVertexDataPoint p;
    p.x = x;
    p.y = y;
    p.z = z;
    // The default of -1 is also the value that the flat box test finds on bottom corners. Two
    // points made with different values here count as different when meshes are merged.
    p.m_data.m_value = value;
    return p;
}

// Feeds triangles straight into a working mesh, where nothing is merged yet: each accepted
// triangle appends three points of its own, so the point count is three times the number accepted.
TEST(RoamOutputMeshBuild, DegenerateTrianglesAreDroppedAndInfiniteCornersRefused)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    qvvVertexDataMesh mesh(measures::qvUnitsFactory::METRIC);
    const P3 n(0, 0, 1);
    Roam::AddMeshTriangle(mesh, DataPoint(0, 0, 0), DataPoint(1, 0, 0), DataPoint(0, 1, 0), n);
    ASSERT_EQ(3u, mesh.GetPointList()->size());

    // An edge of squared length below 1e-24 drops the triangle.
    Roam::AddMeshTriangle(mesh, DataPoint(0, 0, 0), DataPoint(1e-13f, 0, 0), DataPoint(0, 1, 0), n);
    // The short edge is 1e-13 long and its square 1e-26, below the limit of 1e-24, so the triangle
    // is gone. The next call repeats a corner exactly, with an edge of length 0.
    EXPECT_EQ(3u, mesh.GetPointList()->size());
    Roam::AddMeshTriangle(mesh, DataPoint(0, 0, 0), DataPoint(0, 1, 0), DataPoint(0, 1, 0), n);
    EXPECT_EQ(3u, mesh.GetPointList()->size());
    Roam::AddMeshTriangle(mesh, DataPoint(0, 0, 0), DataPoint(1e-11f, 0, 0), DataPoint(0, 1, 0), n);
    // Here the short edge is 1e-11 long and its square 1e-22, above the limit, so even this sliver
    // is kept. Together the two lengths enclose the limit from both sides.
    EXPECT_EQ(6u, mesh.GetPointList()->size());

    // One bad value in each coordinate: plus infinity, minus infinity and not-a-number. The bad
    // corner is passed second, between two finite ones.
    const P3 bad[] = {P3(inf, 0, 0), P3(0, -inf, 0), P3(0, 0, nan)};
    for (const P3& b : bad)
    {
        SCOPED_TRACE(std::to_string(b.x) + " " + std::to_string(b.y) + " " + std::to_string(b.z));
        ExpectQvException(
            [&]
            {
                Roam::AddMeshTriangle(mesh, DataPoint(5, 5, 5), DataPoint(b.x, b.y, b.z),
                                      DataPoint(5, 6, 5), n);
            },
            3514, "Operation failed because meshes have infinity points");
        // The refusal happens before anything is appended: both lists still hold the two triangles
        // accepted earlier.
        EXPECT_EQ(6u, mesh.GetPointList()->size());
        EXPECT_EQ(2u, mesh.GetTriangleList()->size());
    }
}

// Merging works on position and data together. Equal positions alone are not enough, because a
// vertex can carry just one value and a change of value between neighbouring triangles would
// otherwise be lost.
TEST(RoamOutputMeshBuild, EqualCornersMergeUnlessTheirDataDiffers)
{
    // Two triangles sharing the edge (1,0)-(0,1); the second has another
    // value at (0,1) only.
    qvvVertexDataMesh working(measures::qvUnitsFactory::INCH);
    const P3 n(0, 0, 1);
    Roam::AddMeshTriangle(working, DataPoint(0, 0, 0), DataPoint(1, 0, 0), DataPoint(0, 1, 0), n);
    Roam::AddMeshTriangle(working, DataPoint(1, 0, 0), DataPoint(1, 1, 0), DataPoint(0, 1, 0, 7.0f),
                          n);
    const misc::qvAutoPointer<qvvVertexDataMesh> merged =
        Roam::MergeWorkingMesh(working, measures::qvUnitsFactory::INCH);
    EXPECT_EQ(measures::qvUnitsFactory::INCH, merged->GetUnits());
    ASSERT_EQ(2u, merged->GetNumberOfTriangles());
    // Six corners go in. The two at (1,0) become one, while the two at (0,1) stay apart because
    // one has the value -1 and the other 7, which leaves five.
    EXPECT_EQ(5u, merged->GetNumberOfPoints());
    const auto& t = *merged->GetTriangleList();
    EXPECT_EQ(t[0].m_vertexIndex[1], t[1].m_vertexIndex[0]) << "(1,0) is shared";
    EXPECT_NE(t[0].m_vertexIndex[2], t[1].m_vertexIndex[2]) << "(0,1) carries two values";
    // Corners keep their positions and data through the merge.
    for (unsigned int tri = 0; tri < 2; ++tri)
        for (unsigned int c = 0; c < 3; ++c)
        {
            const qvvVertexDataPoint& p = merged->GetTrianglePoint(tri, c);
            // The working mesh holds three separate points per triangle, so corner c of triangle
            // tri is point 3 * tri + c. Comparing this way also shows that merging keeps the order
            // of triangles and of corners, and with it the winding.
            const qvvVertexDataPoint& w = (*working.GetPointList())[3 * tri + c];
            EXPECT_EQ(w.x, p.x);
            EXPECT_EQ(w.y, p.y);
            EXPECT_EQ(w.z, p.z);
            EXPECT_EQ(w.m_data.m_value, p.m_data.m_value);
        }
    // Points come out in ascending position order.
    const auto& points = *merged->GetPointList();
    // Asks only that no point is smaller than the one before it. Equal neighbours are allowed and
    // do occur: both points at (0,1) are in the list.
    for (std::size_t i = 1; i < points.size(); ++i)
        EXPECT_FALSE(P3(points[i].x, points[i].y, points[i].z) <
                     P3(points[i - 1].x, points[i - 1].y, points[i - 1].z));

    const qvvVertexDataMesh empty(measures::qvUnitsFactory::METRIC);
    const misc::qvAutoPointer<qvvVertexDataMesh> none =
        Roam::MergeWorkingMesh(empty, measures::qvUnitsFactory::METRIC);
    // An empty working mesh yields an empty mesh object and no exception.
    EXPECT_EQ(0u, none->GetNumberOfPoints());
    EXPECT_EQ(0u, none->GetNumberOfTriangles());
}

// --- walls -------------------------------------------------------------------

TEST(RoamOutputWall, StripsRiseToTheMarkedPointsAndFaceOutwards)
{
    // 33 x 33 nails of height 1 + column + 2 row: each wall of the one
    // patch, marked at three points of its line and one point off it.
    Field field(33, 33, 1.0f);
    // The factors for column and row differ, so a wall that read the wrong line or swapped x and y
    // would come out with another area. The heights are set before the terrain is made from the
    // workpiece.
    field.SetHeights([](int i, int j) { return 1.0f + i + 2.0f * j; });
    qvvROAMTerrain terrain(field.workpiece);
    const Roam::qvvROAMPatchBase& patch = terrain.GetTopLandscape().GetPatch(0);
    struct Case
    {
        const char* name;
        bool alongRow;
        int line;
        P3 outward;
    };
    const Case cases[] = {{"bottom row", true, 0, P3(0, -1, 0)},
                          {"top row", true, 32, P3(0, 1, 0)},
                          {"left column", false, 0, P3(-1, 0, 0)},
                          {"right column", false, 32, P3(1, 0, 0)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvvROAMWall wall(&patch, c.alongRow, c.line, 33, 33, 33, 1, 1);
        const auto at = [&](int position, int& x, int& y)
        {
            x = c.alongRow ? position : c.line;
            y = c.alongRow ? c.line : position;
        };
        int x = 0, y = 0;
        // The marks come out of order and 5 comes twice. The wall has to sort them and count 5
        // once, or the strip would fold back on itself.
        for (int position : {32, 5, 0, 5})
        {
            at(position, x, y);
            wall.Mark(x, y);
        }
        // The point (7, 16), or (16, 7) for the columns, lies on none of the four border lines and
        // must leave the count at 3.
        wall.Mark(c.alongRow ? 7 : 16, c.alongRow ? 16 : 7); // off the line
        EXPECT_EQ(3, wall.GetMarkedCount());
        EXPECT_EQ(c.outward.x, wall.GetOutwardNormal().x);
        EXPECT_EQ(c.outward.y, wall.GetOutwardNormal().y);

        qvvTriangulationResult result;
        wall.SetColor(kPalette[1]);
        wall.WriteTriangulation(result);
        // The strip takes two vertices for a marked point, one at the bottom and one at the
        // surface, so three points give 6. A strip of 6 vertices makes 4 triangles, which are
        // written out as 12 separate vertices.
        EXPECT_EQ(4, wall.GetFanVertexCount());
        EXPECT_EQ(6, wall.GetStripVertexCount());
        // Fans lie at 0 and never show; the strip gives two triangles per
        // marked gap.
        ASSERT_EQ(12u, result.m_flatVertices.size());
        EXPECT_TRUE(result.m_sharedVertices.empty());
        long double area = 0;
        for (std::size_t i = 0; i < 12; i += 3)
        {
            const Tri t = MakeTri(result.m_flatVertices[i].m_position,
                                  result.m_flatVertices[i + 1].m_position,
                                  result.m_flatVertices[i + 2].m_position);
            const auto a = AreaVector(t);
            // Dotting the area vector with the unit normal gives twice the area when the triangle
            // faces straight outwards, and a negative number when it is wound the wrong way. Half
            // of it is added to the total below.
            const long double along = a[0] * c.outward.x + a[1] * c.outward.y;
            EXPECT_GT(along, 0) << "triangle " << i / 3 << " faces outwards";
            area += along / 2;
            for (int k = 0; k < 3; ++k)
            {
                EXPECT_EQ(c.outward.x, result.m_flatVertices[i + k].m_normal[0]);
                EXPECT_EQ(c.outward.y, result.m_flatVertices[i + k].m_normal[1]);
                EXPECT_TRUE(SameColour(result.m_flatVertices[i + k].m_color, kPalette[1]));
            }
        }
        // The wall area is the trapezoid integral of the heights between
        // the marked points 0, 5 and 32.
        const auto h = [&](int position)
        {
            int px = 0, py = 0;
            at(position, px, py);
            return 1.0L + px + 2.0L * py;
        };
        // On the bottom row the heights at 0, 5 and 32 are 1, 6 and 33, so the area is (1 + 6) / 2
        // * 5 + (6 + 33) / 2 * 27 = 17.5 + 526.5 = 544. On the left column they are 1, 11 and 65,
        // which gives 30 + 1026 = 1056.
        const long double expected = (h(0) + h(5)) / 2 * 5 + (h(5) + h(32)) / 2 * 27;
        EXPECT_NEAR(static_cast<double>(expected), static_cast<double>(area), 1e-3);

        // After a build pass the next mark starts afresh.
        wall.SetDirty();
        at(9, x, y);
        wall.Mark(x, y);
        // Positions 0, 5 and 32 from the earlier pass are gone and only 9 is left. Marks carried
        // over from an older tessellation would put strip vertices where the surface no longer has
        // any.
        EXPECT_EQ(1, wall.GetMarkedCount());
        EXPECT_TRUE(wall.IsMarked(9));
        EXPECT_FALSE(wall.IsMarked(5));
    }
}

// A wall never reaches below the field bottom. Negative heights are lifted to 0 first, and a
// triangle is then dropped if none of its corners lies above 0.
TEST(RoamOutputWall, TrianglesAtOrBelowZeroAreDroppedAndNegativeHeightsRaised)
{
    // Heights along the bottom row: 0 at column 0, -3 at 1, 4 at 2.
    Field field(33, 33, 1.0f);
    field.Nail(0, 0).m_height = 0.0f;
    field.Nail(1, 0).m_height = -3.0f;
    field.Nail(2, 0).m_height = 4.0f;
    qvvROAMTerrain terrain(field.workpiece);
    qvvROAMWall wall(&terrain.GetTopLandscape().GetPatch(0), true, 0, 33, 33, 33, 1, 0);
    // Marked from left to right, while the strip runs from the highest position down; the wall
    // does not depend on the order of the marks.
    for (int x : {0, 1, 2})
        wall.Mark(x, 0);
    qvvTriangulationResult result;
    wall.WriteTriangulation(result);
    // Strip (descending): (2,0,0) (2,0,4) (1,0,0) (1,0,-3) (0,0,0) (0,0,0):
    // four triangles, of which the two between columns 0 and 1 lie at 0.
    ASSERT_EQ(6u, result.m_flatVertices.size());
    for (const qvvTriangulationVertex& v : result.m_flatVertices)
        EXPECT_GE(v.m_position[2], 0.0f);
    // Two triangles remain. With -3 raised to 0, (2,0,0) (2,0,4) (1,0,0) has the area 1 * 4 / 2 =
    // 2, and (2,0,4) (1,0,0) (1,0,0) has none, but it is kept because one corner lies above 0. The
    // outward direction of this wall is -y, hence the minus sign in the sum.
    const Soup soup = SoupOf(result);
    long double area = 0;
    for (const Tri& t : soup)
        area += -AreaVector(t)[1] / 2;
    EXPECT_NEAR(2.0, static_cast<double>(area), 1e-6) << "half of the 1 x 4 cell";
}

// --- the flat box --------------------------------------------------------------

TEST(RoamOutputFlatBox, TwelveTrianglesClosedWithTheBoxVolumeAndFullCoverage)
{
    struct Case
    {
        const char* name;
        float step;
        float scale[3];
        float offset[3];
    };
    // A flat field needs no refinement: the top and the bottom take two triangles each and the
    // four walls two each, 12 in all. The second case uses a different scale per axis and an
    // offset with a negative part, so that a mix-up between axes would show.
    const Case cases[] = {{"unit", 1.0f, {1, 1, 1}, {0, 0, 0}},
                          {"scaled and moved", 0.5f, {0.5f, 0.5f, 2.0f}, {100, -50, 7}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Field field(33, 33, 5.0f, c.step);
        qvvROAMTriangulator triangulator;
        const qvvTriangulationResult* result =
            triangulator.WriteSurface(nullptr, field.workpiece, c.offset, c.scale);
        // The returned pointer leads to the triangulator's own result. It must not be used after
        // the triangulator is gone, and a later call may refill it, so whatever has to last is
        // copied into a soup.
        ASSERT_EQ(&triangulator.GetResult(), result);
        const Kinds kinds = Classify(*result);
        EXPECT_EQ(2, kinds.topShared);
        EXPECT_EQ(2, kinds.bottomShared);
        EXPECT_EQ(8, kinds.wallFlat);
        EXPECT_EQ(0, kinds.topFlat + kinds.other);
        // Four corners on top and four at the bottom. The wall triangles bring their own vertices
        // and share none of these.
        EXPECT_EQ(8u, result->m_sharedVertices.size());

        const Soup soup = SoupOf(*result);
        ASSERT_EQ(12u, soup.size());
        // The footprint is 32 cells wide, not 33. The first case gives 32 * 32 * 5 = 5120, the
        // second 16 * 16 * 10 = 2560; the offset moves the box without changing its volume.
        const long double volume = 32.0L * c.scale[0] * 32.0L * c.scale[1] * 5.0L * c.scale[2];
        ExpectClosed(soup, volume, 1e-6L * volume);
        // Twelve triangles could enclose the right volume and still overlap in one place and leave
        // a gap in another. Sampling each cell from both sides rules that out.
        ExpectFullCoverage(soup, 32, 32, c.scale, c.offset);

        // Every drawn colour is the stock colour: no nail is marked.
        for (const qvvTriangulationVertex& v : result->m_sharedVertices)
            EXPECT_TRUE(SameColour(v.m_color, kStock));
        for (const qvvTriangulationVertex& v : result->m_flatVertices)
            EXPECT_TRUE(SameColour(v.m_color, kStock));
    }
}

// The flat box again, this time as a mesh. There are no T-junctions in it, so the strict test on
// edges can be used in addition to the volume.
TEST(RoamOutputFlatBox, MeshIsAClosedManifoldWithWeldedFaces)
{
    Field field(33, 33, 5.0f);
    qvvROAMTriangulator triangulator;
    misc::qvAutoPointer<qvvVertexDataMesh> mesh;
    triangulator.BuildMesh(mesh, field.workpiece);
    ASSERT_FALSE(mesh.IsNull());
    ASSERT_EQ(12u, mesh->GetNumberOfTriangles());
    // The two triangles of a face share their corners; faces meeting at an
    // edge keep apart (their normals differ).
    EXPECT_EQ(24u, mesh->GetNumberOfPoints());
    EXPECT_EQ(measures::qvUnitsFactory::METRIC, mesh->GetUnits());

    // Welded by position, every edge is used once in each direction.
    std::map<std::array<float, 3>, int> ids;
    // Keyed by the start and end corner, so the two directions of an edge are separate entries.
    std::map<std::pair<int, int>, int> edges;
    for (unsigned int t = 0; t < mesh->GetNumberOfTriangles(); ++t)
    {
        int id[3];
        for (unsigned int k = 0; k < 3; ++k)
        {
            const qvvVertexDataPoint& p = mesh->GetTrianglePoint(t, k);
            // The current size is the next free number. For a position met before, emplace inserts
            // nothing and returns the entry with its earlier number, so points that differ only in
            // their normals get the same id.
            id[k] = ids.emplace(std::array<float, 3>{p.x, p.y, p.z}, int(ids.size())).first->second;
        }
        for (int k = 0; k < 3; ++k)
            ++edges[{id[k], id[(k + 1) % 3]}];
        // The stored normal is the unit normal of the corner order.
        const Tri tri = SoupOf(*mesh)[t];
        // The mesh keeps its triangle order in the soup, so entry t belongs to normal t. The
        // length is not zero here, because the box has no degenerate triangles.
        const auto a = AreaVector(tri);
        const P3 n = mesh->GetTriangleNormal(t);
        const long double length = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        EXPECT_NEAR(static_cast<double>(a[0] / length), n.x, 1e-6);
        EXPECT_NEAR(static_cast<double>(a[1] / length), n.y, 1e-6);
        EXPECT_NEAR(static_cast<double>(a[2] / length), n.z, 1e-6);
    }
    EXPECT_EQ(8u, ids.size());
    // Twelve triangles have 36 directed edges. Each must occur once and its reverse must exist as
    // well, which makes 18 edges with two triangles on each. An edge used twice in the same
    // direction would mean that neighbouring triangles are wound against each other.
    for (const auto& e : edges)
    {
        EXPECT_EQ(1, e.second);
        EXPECT_EQ(1u, edges.count({e.first.second, e.first.first}));
    }
    ExpectClosed(SoupOf(*mesh), 32.0L * 32 * 5, 1e-6L);

    // Bottom corners carry no move and face down; wall corners no marker.
    for (const qvvVertexDataPoint& p : *mesh->GetPointList())
    {
        if (p.m_data.m_normalZ == -1.0f)
        {
            EXPECT_EQ(0.0f, p.z);
            EXPECT_EQ(-1.0f, p.m_data.m_value);
        }
        if (p.m_data.m_normalZ == 0.0f)
        {
            // The number is minus two to the power of 31, which a float holds exactly, so
            // comparing for equality is sound.
            EXPECT_EQ(-2147483648.0f, p.m_data.m_marker);
        }
    }
}

// Goes all the way through the file: the triangulator writes facets, and two readers, the test's
// own and the one of OpenMesh, have to find the same closed box.
TEST(RoamOutputFlatBox, StlOfTheFirstBlockReadsBackClosedWithTheFieldVolume)
{
    Field field(33, 33, 5.0f, 0.5f);
    const float scale[3] = {0.5f, 0.5f, 1.0f};
    const float offset[3] = {10, 20, 30};
    qvvROAMTriangulator triangulator;
    struct Case
    {
        const char* name;
        bool whole;
        int x0, y0;
        unsigned facets;
    };
    // The export visits the blocks in turn: the block at (0, 0) writes the
    // whole surface, the others nothing; the call for every patch writes
    // it too.
    const Case cases[] = {{"every patch", true, -1, -1, 12},
                          {"first block", false, 0, 0, 12},
                          {"block (32, 0)", false, 32, 0, 0},
                          {"block (0, 32)", false, 0, 32, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvtest::TempFolder folder;
        const std::string path = folder.File("surface.stl");
        {
            qvvBinarySTLWriter writer(path);
            // One triangulator serves all the cases, so a block that writes nothing is quiet by
            // its position and not because the triangulator is new. The result pointer is the same
            // whether or not facets were written.
            const qvvTriangulationResult* result =
                c.whole ? triangulator.WriteSurface(&writer, field.workpiece, offset, scale)
                        : triangulator.TriangulatePatch(&writer, field.workpiece, offset, scale,
                                                        c.x0, c.x0 + 32, c.y0, c.y0 + 32);
            EXPECT_EQ(&triangulator.GetResult(), result);
            ASSERT_EQ(0, writer.Close());
        }
        const std::vector<StlFacet> facets = qvvtest::ReadStlFacets(path);
        ASSERT_EQ(c.facets, facets.size());
        if (c.facets == 0)
            continue;
        // 32 cells with scale 0.5 are 16 wide, and the height scale is 1, so the volume is 16 * 16
        // * 5 = 1280.
        const long double volume = 16.0L * 16.0L * 5.0L;
        ExpectClosed(SoupOf(facets), volume, 1e-4L);
        // Stored normals agree with the corner order.
        for (const StlFacet& f : facets)
        {
            const Soup one = SoupOf(std::vector<StlFacet>{f});
            const auto a = AreaVector(one[0]);
            // Only the sign is compared, so the lengths of the two vectors and small rounding do
            // not matter. The sign alone decides whether a facet faces outwards.
            EXPECT_GT(a[0] * f.normal.x + a[1] * f.normal.y + a[2] * f.normal.z, 0);
        }

        // OpenMesh reads the same closed solid (its reader welds corners).
        qvOpenTriMesh read;
        OpenMesh::IO::Options options;
        ASSERT_TRUE(OpenMesh::IO::read_mesh(read, path, options));
        EXPECT_EQ(12u, read.n_faces());
        // The file stores three corners per facet, 36 in all. They weld to the 8 box corners only
        // if equal corners were written with identical coordinates.
        EXPECT_EQ(8u, read.n_vertices());
        Soup back;
        for (const auto face : read.faces())
        {
            std::vector<float> corners;
            for (const auto v : read.fv_range(face))
                for (int k = 0; k < 3; ++k)
                    corners.push_back(read.point(v)[k]);
            // Three corners with three coordinates each. The reader walks around a face in its
            // winding order; starting at another corner would not change the area vector.
            ASSERT_EQ(9u, corners.size());
            back.push_back(MakeTri(&corners[0], &corners[3], &corners[6]));
        }
        ExpectClosed(back, volume, 1e-4L);
        for (const auto v : read.vertices())
        {
            const float z = read.point(v)[2];
            // The offset puts the bottom at 30 and the top at 30 + 5. The exact comparison works
            // because these values have no rounding in a float.
            EXPECT_TRUE(z == 30.0f || z == 35.0f) << z;
        }
    }
}

// --- holes ---------------------------------------------------------------------

TEST(RoamOutputHoles, ACutThroughPatchSetsItsHolesFlagAndStaysClosed)
{
    // 65 x 33 nails: the left patch at 5, the right patch cut through to 0
    // apart from its shared border column 32.
    Field field(65, 33, 5.0f);
    // Column 32 belongs to both patches and keeps its material, so the left patch stays whole and
    // the drop lies completely in the right one.
    field.SetHeights([](int i, int) { return i <= 32 ? 5.0f : 0.0f; });
    qvvROAMTriangulator triangulator;
    const qvvTriangulationResult* result =
        triangulator.WriteSurface(nullptr, field.workpiece, kNoOffset, kUnitScale);
    const qvvROAMTerrain& terrain = *triangulator.GetTerrain();
    const uint8_t* holes = terrain.GetTopLandscape().GetHolesFlags();
    // Patch 0 spans columns 0 to 32 and patch 1 columns 32 to 64, so only the second flag is set.
    EXPECT_EQ(0, holes[0]);
    EXPECT_EQ(1, holes[1]);
    EXPECT_EQ(holes, terrain.GetBottomLandscape().GetHolesFlags()) << "one array for both";

    // The surface slopes down to the first empty column, over at most the
    // four cells of the finest error-tested triangles.
    const Soup soup = SoupOf(*result);
    const long double volume = Volume(soup);
    ExpectClosed(soup, volume, 1e-3L);
    // The full part holds 32 * 32 * 5 = 5120. A slope over one cell adds half of 1 * 32 * 5, which
    // is 80, and a slope over four cells adds 320. The volume therefore lies between 5200 and
    // 5440, depending on how finely the edge is resolved.
    EXPECT_GE(static_cast<double>(volume), 32.0 * 32 * 5 + 0.5 * 32 * 5);
    EXPECT_LE(static_cast<double>(volume), 32.0 * 32 * 5 + 0.5 * 4 * 32 * 5);
    // 36 is the shared column 32 plus the four cells that the slope may take.
    for (const Tri& t : soup)
        for (const auto& p : t.p)
            EXPECT_LE(p[0], 36.0L) << "nothing is drawn where the material is gone";
}

// A field with all heights at 0 has nothing above the bottom, so neither top, bottom nor walls are
// drawn. The walls still receive their marks, because marking does not depend on whether a
// triangle is kept.
TEST(RoamOutputHoles, APatchWithoutMaterialEmitsNothingButMarksItsWalls)
{
    Field field(33, 33, 0.0f);
    qvvROAMTriangulator triangulator;
    const qvvTriangulationResult* result =
        triangulator.WriteSurface(nullptr, field.workpiece, kNoOffset, kUnitScale);
    EXPECT_TRUE(result->m_indices.empty());
    EXPECT_TRUE(result->m_flatVertices.empty());
    const qvvROAMTerrain& terrain = *triangulator.GetTerrain();
    EXPECT_EQ(1, terrain.GetTopLandscape().GetHolesFlags()[0]);
    const Roam::qvvROAMPatchBase& patch = terrain.GetTopLandscape().GetPatch(0);
    for (int side = 0; side < Roam::qvvROAMPatchBase::WALL_COUNT; ++side)
    {
        const qvvROAMWall* wall =
            patch.GetWall(static_cast<Roam::qvvROAMPatchBase::WallSide>(side));
        ASSERT_NE(nullptr, wall) << side;
        // The two ends of each side. With no corner above 0 these marks produce no wall triangles.
        EXPECT_EQ(2, wall->GetMarkedCount()) << "the corners of the dropped roots";
    }
    misc::qvAutoPointer<qvvVertexDataMesh> mesh;
    triangulator.BuildMesh(mesh, field.workpiece);
    // The mesh pointer is filled even for an empty surface, so a caller finds a mesh without
    // triangles and not a null pointer.
    EXPECT_EQ(0u, mesh->GetNumberOfTriangles());
}

TEST(RoamOutputHoles, StlRaisesHeightsBelowTheBottomLikeTheOtherOutputs)
{
    // The right half is cut 2 below the field bottom; the triangles down to
    // it must not dip below the bottom in the file either.
    Field field(65, 33, 5.0f);
    field.SetHeights([](int i, int) { return i <= 32 ? 5.0f : -2.0f; });
    qvvROAMTriangulator triangulator;
    // The triangles are copied into a soup at once, because the same triangulator is used twice
    // more below and its result object may change.
    const Soup drawn =
        SoupOf(*triangulator.WriteSurface(nullptr, field.workpiece, kNoOffset, kUnitScale));
    misc::qvAutoPointer<qvvVertexDataMesh> mesh;
    triangulator.BuildMesh(mesh, field.workpiece);

    qvtest::TempFolder folder;
    const std::string path = folder.File("cut.stl");
    {
        qvvBinarySTLWriter writer(path);
        triangulator.WriteSurface(&writer, field.workpiece, kNoOffset, kUnitScale);
        ASSERT_EQ(0, writer.Close());
    }
    const std::vector<StlFacet> facets = qvvtest::ReadStlFacets(path);
    ASSERT_FALSE(facets.empty());
    for (const StlFacet& f : facets)
        for (const P3& c : f.corner)
            EXPECT_GE(c.z, 0.0f);
    // The volume of the drawn surface serves as the yardstick for the mesh and the file, so the
    // three outputs must agree on how the slope is cut off at 0. It exceeds the 5120 of the left
    // half by the slope beyond column 32.
    const long double volume = Volume(drawn);
    EXPECT_GT(static_cast<double>(volume), 32.0 * 32 * 5);
    ExpectClosed(drawn, volume, 1e-3L);
    ExpectClosed(SoupOf(*mesh), volume, 1e-3L);
    ExpectClosed(SoupOf(facets), volume, 1e-3L);
}

// --- smooth and flat shading ---------------------------------------------------

TEST(RoamOutputShading, TopTrianglesSteeperThanTheLimitGetTheirOwnVertices)
{
    // A plane h = 10 + s x has the unit normal z 1 / sqrt(1 + s^2).
    struct Case
    {
        long double normalZ;
        bool shared;
    };
    // The limit is enclosed from both sides: 0.7005 still shares its vertices and 0.6995 no longer
    // does.
    const Case cases[] = {{1.0L, true}, {0.7005L, true}, {0.6995L, false}, {0.69L, false}};
    for (const Case& c : cases)
    {
        // Turns the wanted normal into a slope. For 0.7005 it is the root of 1 / 0.4907 - 1, about
        // 1.019, and for 1 it is 0, a level plane.
        const long double s = std::sqrt(1.0L / (c.normalZ * c.normalZ) - 1.0L);
        SCOPED_TRACE("n.z " + std::to_string(static_cast<double>(c.normalZ)));
        Field field(33, 33, 1.0f);
        field.SetHeights([s](int i, int) { return static_cast<float>(10.0L + s * i); });
        qvvROAMTriangulator triangulator;
        const qvvTriangulationResult* result =
            triangulator.WriteSurface(nullptr, field.workpiece, kNoOffset, kUnitScale);
        const Kinds kinds = Classify(*result);
        // Triangles fit a plane without error, so the patch stays at two top triangles. Both have
        // the same slope and end up on the same side of the limit.
        EXPECT_EQ(c.shared ? 2 : 0, kinds.topShared);
        EXPECT_EQ(c.shared ? 0 : 2, kinds.topFlat);
        EXPECT_EQ(2, kinds.bottomShared);
        for (const qvvTriangulationVertex& v : result->m_flatVertices)
            if (v.m_normal[2] > 0.0f)
            {
                // The plane has the direction (-s, 0, 1); dividing by its length is the same as
                // multiplying by the wanted z.
                EXPECT_NEAR(static_cast<double>(-s * c.normalZ), v.m_normal[0], 1e-5);
                EXPECT_NEAR(0.0, v.m_normal[1], 1e-6);
                EXPECT_NEAR(static_cast<double>(c.normalZ), v.m_normal[2], 1e-5);
            }
        // The height of a plane averages to its value in the middle, at x = 16, so the volume is
        // the 32 x 32 footprint times 10 + 16 s.
        const long double volume = 32.0L * 32 * (10 + 16 * s);
        ExpectClosed(SoupOf(*result), volume, 1e-5L * volume);
    }
}

TEST(RoamOutputShading, VertexNormalsAverageTheCellsAndFollowTheScale)
{
    // A plane h = 3 + 0.3 x + 0.2 y; the four patch corners are the only
    // vertices. Points in the first two columns or rows face straight up.
    Field field(33, 33, 1.0f);
    field.SetHeights([](int i, int j) { return 3.0f + 0.3f * i + 0.2f * j; });
    // The scale differs per axis because normals do not scale like points: stretching x makes a
    // slope in x gentler, so that part of the normal has to be divided by the factor, not
    // multiplied.
    const float scale[3] = {2.0f, 0.5f, 1.0f};
    const float offset[3] = {10, 20, 30};
    qvvROAMTriangulator triangulator;
    const qvvTriangulationResult* result =
        triangulator.WriteSurface(nullptr, field.workpiece, offset, scale);
    int checked = 0;
    for (const qvvTriangulationVertex& v : result->m_sharedVertices)
    {
        if (v.m_normal[2] < 0.0f)
            continue;
        // Undoes the offset and the scale to get back to grid positions, where the formula of the
        // plane applies.
        const long double column = (v.m_position[0] - offset[0]) / scale[0];
        const long double row = (v.m_position[1] - offset[1]) / scale[1];
        EXPECT_NEAR(static_cast<double>(offset[2] + 3 + 0.3L * column + 0.2L * row),
                    v.m_position[2], 1e-4);
        long double n[3] = {0, 0, 1};
        // Of the four corners only (32, 32) passes this test. The other three lie in column 0 or
        // row 0 and are expected to point straight up, although the plane slopes there too.
        if (column > 1 && row > 1)
        {
            n[0] = -0.3L;
            n[1] = -0.2L;
        }
        long double length = 0;
        for (int k = 0; k < 3; ++k)
        {
            // At (32, 32) the vector (-0.3, -0.2, 1) becomes (-0.15, -0.4, 1), whose length is
            // about 1.087, so the expected normal is about (-0.138, -0.368, 0.920).
            n[k] /= scale[k];
            length += n[k] * n[k];
        }
        length = std::sqrt(length);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(static_cast<double>(n[k] / length), v.m_normal[k], 1e-5) << k;
        ++checked;
    }
    // Makes sure that the loop has really checked the four top corners. Without it, a result
    // lacking shared top vertices would pass.
    EXPECT_EQ(4, checked);
}

TEST(RoamOutputShading, TrianglesTouchingTheBottomShowTheStockColour)
{
    // Every nail marked with chunk 1 (palette green) apart from one nail
    // at 0; markers count as error, so the field is refined to half cells.
    Field field(33, 33, 4.0f);
    for (int j = 0; j < 33; ++j)
        for (int i = 0; i < 33; ++i)
            field.Nail(i, j).m_data.m_marker = 1.0f;
    // The height is changed directly and not through SetHeights, so this nail keeps the marker set
    // just before. Any stock colour found there comes from the height and not from a missing
    // marker.
    field.Nail(10, 12).m_height = 0.0f;
    qvvROAMTriangulator triangulator;
    const qvvTriangulationResult* result =
        triangulator.WriteSurface(nullptr, field.workpiece, kNoOffset, kUnitScale);
    // The grid points of every top triangle (shared or flat) with a corner
    // at the bottom.
    std::set<std::pair<int, int>> touching;
    int topTriangles = 0;
    for (const Tri& t : SoupOf(*result))
    {
        if (AreaVector(t)[2] <= 0)
            continue;
        ++topTriangles;
        // The bottom is exactly 0 here, because there is no offset and the scale is 1. For the
        // same reason the cast of positions to int gives the grid point.
        if (t.p[0][2] == 0 || t.p[1][2] == 0 || t.p[2][2] == 0)
            for (const auto& p : t.p)
                touching.insert({int(p[0]), int(p[1])});
    }
    // 32 x 32 cells with two halves each, 2048 triangles: the markers have refined the whole
    // field, and flat triangles are counted along with shared ones.
    EXPECT_EQ(2 * 32 * 32, topTriangles);
    // Depending on how the diagonals run, four or eight triangles meet at the emptied nail. Four
    // of them touch the nail and its four direct neighbours, which is the smallest possible set.
    EXPECT_GE(touching.size(), 5u);
    EXPECT_EQ(1u, touching.count({10, 12}));
    int top = 0;
    for (const qvvTriangulationVertex& v : result->m_sharedVertices)
    {
        const std::pair<int, int> at(int(v.m_position[0]), int(v.m_position[1]));
        SCOPED_TRACE(std::to_string(at.first) + ", " + std::to_string(at.second));
        if (v.m_normal[2] == -1.0f)
        {
            EXPECT_TRUE(SameColour(v.m_color, kStock));
            continue;
        }
        ++top;
        // A shared vertex turns to the stock colour as soon as one triangle at its grid point
        // reaches the bottom, even if that triangle is drawn flat with vertices of its own.
        EXPECT_TRUE(SameColour(v.m_color, touching.count(at) != 0 ? kStock : kPalette[1]));
    }
    // 1089 vertices, one for each grid point. A duplicate vertex or a missing one would change the
    // count.
    EXPECT_EQ(33 * 33, top);
}

// Three moves made by tools 1, 2 and 3.
class ThreeMoves : public qvvColoringMoveList
{
public:
    // Accepts positions from 0 to 3, with a little room for rounding at both ends. The value -1
    // that the other tests use falls outside.
    bool IsValidMovePosition(float position) const override
    {
        return position >= -1e-6f && position <= 3.0f + 1e-6f;
    }
    uint32_t GetMoveIndex(float position) const override
    {
        // The whole part of the position is the index of the move: 0.5 gives move 0 and 1.5 gives
        // move 1. The clamp is needed at both ends: a position just below 0 is accepted above, and
        // converting a negative float to an unsigned integer is undefined, while 3.0 would
        // otherwise give an index past the last move.
        return static_cast<uint32_t>(std::min(2.0f, std::max(0.0f, position)));
    }
    uint32_t GetMoveCount() const override { return 3; }
    int32_t GetMoveKind(uint32_t) const override { return 0; }
    int32_t GetMoveOperationId(uint32_t) const override { return 0; }
    // Move 0 belongs to tool 1, so the values 0.5 and 1.5 in the test below stand for tools 1 and
    // 2.
    int32_t GetMoveToolId(uint32_t move) const override { return static_cast<int32_t>(move) + 1; }
    void GetMoveTrace(uint32_t, cadcam::qvTPoint3d<float>& startPosition,
                      cadcam::qvTPoint3d<float>& endPosition, cadcam::qvTPoint3d<float>& startAxis,
                      cadcam::qvTPoint3d<float>& endAxis) const override
    {
        startPosition = endPosition = P3(0, 0, 0);
        startAxis = endAxis = P3(0, 0, 1);
    }
};

TEST(RoamOutputShading, TrianglesBetweenToolsAreFlatInTheColourOfTheHigherTool)
{
    // A flat field cut by tool 1 left of column 16 and by tool 2 from
    // there on, coloured by tool.
    Field field(33, 33, 5.0f);
    // Handed to the schemes by address, so the list has to stay alive until the last surface is
    // written.
    ThreeMoves moves;
    field.schemes->SetMoveList(&moves);
    field.schemes->SetScheme(qvvVertexDataVisualizer::kToolScheme);
    for (int tool = 1; tool <= 3; ++tool)
        field.schemes->GetScale(qvvVertexDataVisualizer::TOOL_SCALE)
            .push_back({static_cast<float>(tool), kPalette[tool - 1]});
    // Column 16 already belongs to tool 2, so the change lies in the cells between columns 15 and
    // 16.
    const auto valueAt = [](int i) { return i < 16 ? 0.5f : 1.5f; };
    for (int j = 0; j < 33; ++j)
        for (int i = 0; i < 33; ++i)
            field.Nail(i, j).m_data.m_value = valueAt(i);
    // The colours the scheme gives a nail of each tool.
    qvvColor colour[2];
    // The expected colours are asked from the scheme itself, using a nail at each end of the first
    // row, and are not assumed to be plain palette entries.
    for (int k = 0; k < 2; ++k)
    {
        const qvvVertexDataVisualizer::Vector unused(0, 0, 0);
        field.schemes->ComputeColor(field.Nail(k == 0 ? 0 : 32, 0).m_data, unused, unused,
                                    colour[k]);
    }
    // If both tools had the same colour, the colour checks below would hold whatever the
    // triangulator did.
    ASSERT_FALSE(colour[0] == colour[1]);

    qvvROAMTriangulator triangulator;
    const qvvTriangulationResult* result =
        triangulator.WriteSurface(nullptr, field.workpiece, kNoOffset, kUnitScale);
    const auto mixed = [&](const float* a, const float* b, const float* c)
    {
        // A triangle is mixed when it has corners on both sides of column 16. Comparing positions
        // with columns works because the surface is written with unit scale and no offset.
        const bool left = a[0] < 16 || b[0] < 16 || c[0] < 16;
        const bool right = a[0] >= 16 || b[0] >= 16 || c[0] >= 16;
        return left && right;
    };
    int flat = 0;
    for (std::size_t i = 0; i + 2 < result->m_indices.size(); i += 3)
    {
        const qvvTriangulationVertex* v[3];
        for (int k = 0; k < 3; ++k)
            v[k] = &result->m_sharedVertices[result->m_indices[i + k]];
        if (v[0]->m_normal[2] == -1.0f)
            continue;
        EXPECT_FALSE(mixed(v[0]->m_position, v[1]->m_position, v[2]->m_position))
            << "a shared triangle lies on one side of the tool change";
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(SameColour(v[k]->m_color, colour[v[k]->m_position[0] < 16 ? 0 : 1]));
    }
    for (std::size_t i = 0; i + 2 < result->m_flatVertices.size(); i += 3)
    {
        const qvvTriangulationVertex* v = &result->m_flatVertices[i];
        // The field is level, so its flat top triangles have a normal z of exactly 1, while walls
        // have 0.
        if (v[0].m_normal[2] != 1.0f)
            continue; // walls
        ++flat;
        EXPECT_TRUE(mixed(v[0].m_position, v[1].m_position, v[2].m_position));
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(SameColour(v[k].m_color, colour[1])) << "tool 2 wins";
    }
    // Without at least one flat top triangle the loop above would have checked nothing.
    EXPECT_GT(flat, 0);
    ExpectClosed(SoupOf(*result), 32.0L * 32 * 5, 1e-4L);
}

// --- winding --------------------------------------------------------------------

TEST(RoamOutputWinding, BottomFacesDownAndTopUpInEveryOutput)
{
    // The fixed seed repeats the same terrain on every run with a given standard library. The
    // heights start at 1, so no part of the surface reaches the bottom and no triangle is dropped
    // for lack of material.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> height(1.0f, 6.0f);
    // 39 x 36 cells do not divide by the patch size of 32, so the field also has patches that are
    // only partly filled.
    Field field(40, 37, 1.0f);
    field.SetHeights([&](int, int) { return height(random); });
    qvvROAMTriangulator triangulator;

    const qvvTriangulationResult* result =
        triangulator.WriteSurface(nullptr, field.workpiece, kNoOffset, kUnitScale);
    int bottom = 0;
    for (std::size_t i = 0; i + 2 < result->m_indices.size(); i += 3)
    {
        const Tri t = MakeTri(result->m_sharedVertices[result->m_indices[i]].m_position,
                              result->m_sharedVertices[result->m_indices[i + 1]].m_position,
                              result->m_sharedVertices[result->m_indices[i + 2]].m_position);
        const bool isBottom = result->m_sharedVertices[result->m_indices[i]].m_normal[2] == -1.0f;
        bottom += isBottom ? 1 : 0;
        // Must hold in both directions: a bottom triangle points down, and any other shared
        // triangle points up or has no z part.
        EXPECT_EQ(isBottom, AreaVector(t)[2] < 0) << i / 3;
    }
    EXPECT_GT(bottom, 0);
    for (std::size_t i = 0; i + 2 < result->m_flatVertices.size(); i += 3)
    {
        const qvvTriangulationVertex* v = &result->m_flatVertices[i];
        const auto a = AreaVector(MakeTri(v[0].m_position, v[1].m_position, v[2].m_position));
        EXPECT_GT(a[0] * v[0].m_normal[0] + a[1] * v[0].m_normal[1] + a[2] * v[0].m_normal[2], 0);
    }
    // The expected volume is the surface's own, since random heights give no simple formula. What
    // is tested here is that the area vectors cancel and that the volume does not depend on the
    // reference point.
    ExpectClosed(SoupOf(*result), Volume(SoupOf(*result)), 1e-2L);
    ExpectFullCoverage(SoupOf(*result), 39, 36, kUnitScale, kNoOffset);

    misc::qvAutoPointer<qvvVertexDataMesh> mesh;
    triangulator.BuildMesh(mesh, field.workpiece);
    const Soup meshSoup = SoupOf(*mesh);
    int meshBottom = 0;
    for (unsigned int t = 0; t < mesh->GetNumberOfTriangles(); ++t)
    {
        const P3 n = mesh->GetTriangleNormal(t);
        const auto a = AreaVector(meshSoup[t]);
        EXPECT_GT(a[0] * n.x + a[1] * n.y + a[2] * n.z, 0) << t;
        meshBottom += (n.x == 0.0f && n.y == 0.0f && n.z == -1.0f) ? 1 : 0;
    }
    // All three outputs must hold the same number of bottom triangles, so a bottom that was
    // written twice or left out in one of them shows here.
    EXPECT_EQ(bottom, meshBottom);
    // The mesh is measured against the volume of the drawn surface, which ties the two outputs
    // together.
    ExpectClosed(meshSoup, Volume(SoupOf(*result)), 1e-2L);

    qvtest::TempFolder folder;
    const std::string path = folder.File("bumpy.stl");
    {
        qvvBinarySTLWriter writer(path);
        triangulator.WriteSurface(&writer, field.workpiece, kNoOffset, kUnitScale);
        ASSERT_EQ(0, writer.Close());
    }
    const std::vector<StlFacet> facets = qvvtest::ReadStlFacets(path);
    int stlBottom = 0;
    for (const StlFacet& f : facets)
    {
        const auto a = AreaVector(SoupOf(std::vector<StlFacet>{f})[0]);
        EXPECT_GT(a[0] * f.normal.x + a[1] * f.normal.y + a[2] * f.normal.z, 0);
        stlBottom += f.normal.z == -1.0f ? 1 : 0;
    }
    EXPECT_EQ(bottom, stlBottom);
    // No facet may be lost or added on the way into the file. The equal volume below then shows
    // that the corners are the same as well, up to rounding.
    EXPECT_EQ(SoupOf(*result).size(), facets.size());
    ExpectClosed(SoupOf(facets), Volume(SoupOf(*result)), 1e-2L);
}

// --- the cell diagonal -------------------------------------------------------------

// Cell -> the diagonals its top triangles use: 1 for (x, y)-(x+1, y+1), 2
// for (x, y+1)-(x+1, y). Every top triangle must be half a cell.
std::map<std::pair<int, int>, std::set<int>> CellDiagonals(const qvvTriangulationResult& result,
                                                           int& halves)
{
    std::map<std::pair<int, int>, std::set<int>> diagonals;
    // The count goes out separately, because the sets drop repeats: two halves that agree on their
    // diagonal leave a single entry in the map.
    halves = 0;
    for (const Tri& t : SoupOf(result))
    {
        if (AreaVector(t)[2] <= 0)
            continue; // bottom and walls
        // The limits start beyond any grid position, so the first corner sets all four of them.
        int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
        for (const auto& p : t.p)
        {
            minX = std::min(minX, int(p[0]));
            minY = std::min(minY, int(p[1]));
            maxX = std::max(maxX, int(p[0]));
            maxY = std::max(maxY, int(p[1]));
        }
        EXPECT_EQ(1, maxX - minX);
        EXPECT_EQ(1, maxY - minY);
        // The checks above only record a failure and go on. A larger triangle has to be skipped
        // here, or its corners would index outside the 2 x 2 table below.
        if (maxX - minX != 1 || maxY - minY != 1)
            continue;
        ++halves;
        // The corner of the cell the triangle leaves out tells the
        // diagonal.
        bool has[2][2] = {{false, false}, {false, false}};
        for (const auto& p : t.p)
            has[int(p[0]) - minX][int(p[1]) - minY] = true;
        // The triangle (0,0), (1,0), (0,1) leaves out (1,1), so its long side runs from (0,1) to
        // (1,0), which is diagonal 2. If (1,0) or (0,1) is the one missing, the long side joins
        // (0,0) and (1,1), which is diagonal 1.
        diagonals[{minX, minY}].insert((!has[0][0] || !has[1][1]) ? 2 : 1);
    }
    return diagonals;
}

TEST(RoamOutputDiagonal, WithoutAPreferenceCellsAlternateTheirDiagonals)
{
    // Equal heights with markers refine every cell to its two halves; no
    // cell has a flatter diagonal, so the triangle tree's own pattern shows.
    const int n = 33;
    Field field(n, n, 2.0f);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            field.Nail(i, j).m_data.m_marker = 1.0f;
    qvvROAMTriangulator triangulator;
    int halves = 0;
    const auto diagonals = CellDiagonals(
        *triangulator.WriteSurface(nullptr, field.workpiece, kNoOffset, kUnitScale), halves);
    // 32 x 32 cells with two halves each, 2048.
    EXPECT_EQ(2 * (n - 1) * (n - 1), halves);
    ASSERT_EQ(static_cast<std::size_t>((n - 1) * (n - 1)), diagonals.size());
    const int first = *diagonals.at({0, 0}).begin();
    for (const auto& cell : diagonals)
    {
        const int x = cell.first.first, y = cell.first.second;
        ASSERT_EQ(1u, cell.second.size());
        // The cells follow a chessboard pattern set by the cell at (0, 0). Since the diagonals are
        // numbered 1 and 2, 3 - first gives the other one.
        EXPECT_EQ(((x + y) & 1) == 0 ? first : 3 - first, *cell.second.begin()) << x << ", " << y;
    }
}

TEST(RoamOutputDiagonal, RefinedCellsTakeTheFlatterDiagonal)
{
    // Markers refine every cell of random heights to its two halves, and
    // each cell takes the diagonal with the smaller height difference, also
    // in the last row and column of the field and at patch borders.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> height(1.0f, 9.0f);
    const int nx = 40, ny = 36;
    Field field(nx, ny, 1.0f);
    field.SetHeights([&](int, int) { return height(random); });
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
            field.Nail(i, j).m_data.m_marker = 1.0f;
    qvvROAMTriangulator triangulator;
    const qvvTriangulationResult* result =
        triangulator.WriteSurface(nullptr, field.workpiece, kNoOffset, kUnitScale);

    int halves = 0;
    const auto diagonals = CellDiagonals(*result, halves);
    // 39 x 35 cells with two halves each, 2730.
    EXPECT_EQ(2 * (nx - 1) * (ny - 1), halves);
    ASSERT_EQ(static_cast<std::size_t>((nx - 1) * (ny - 1)), diagonals.size());
    int used1 = 0;
    for (const auto& cell : diagonals)
    {
        const int x = cell.first.first, y = cell.first.second;
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        ASSERT_EQ(1u, cell.second.size()) << "both halves agree";
        const int used = *cell.second.begin();
        const float d1 = std::fabs(field.Nail(x, y).m_height - field.Nail(x + 1, y + 1).m_height);
        const float d2 = std::fabs(field.Nail(x, y + 1).m_height - field.Nail(x + 1, y).m_height);
        // A cell with equal differences would have no preferred diagonal and the expectation below
        // would be arbitrary, so such a field ends the test here.
        ASSERT_NE(d1, d2);
        EXPECT_EQ(d1 < d2 ? 1 : 2, used);
        used1 += used == 1 ? 1 : 0;
    }
    // Both diagonals have to occur. Otherwise a triangulator that used the same one everywhere
    // might pass on an unlucky field.
    EXPECT_GT(used1, 0);
    EXPECT_LT(used1, (nx - 1) * (ny - 1));
}

// --- pixels seen from above ----------------------------------------------------

class RoamOutputPixels : public qvvtest::GLTest
{
protected:
    // Pixels a draw of the result covers, with the given faces culled (0:
    // none).
    int Covered(const qvvTriangulationResult& result, GLenum cull)
    {
        const platform::gl::GLApi& gl = Gl();
        UsePixelCamera(100);
        ClearTo(0, 0, 0, 0);
        // Without a depth test a triangle is drawn even where another one lies in front of it, so
        // only culling decides what is visible. Lighting is off as well, so what gets drawn is
        // plain white and differs from the cleared background.
        gl.Disable(GL_DEPTH_TEST);
        gl.Disable(GL_LIGHTING);
        if (cull == 0)
        {
            gl.Disable(GL_CULL_FACE);
        }
        else
        {
            gl.Enable(GL_CULL_FACE);
            gl.CullFace(cull);
        }
        gl.Color4ub(255, 255, 255, 255);
        gl.Begin(GL_TRIANGLES);
        for (uint32_t index : result.m_indices)
            gl.Vertex3fv(result.m_sharedVertices.at(index).m_position);
        for (const qvvTriangulationVertex& v : result.m_flatVertices)
            gl.Vertex3fv(v.m_position);
        gl.End();
        gl.Disable(GL_CULL_FACE);
        // Asked only after End, because OpenGL does not allow the error query between Begin and
        // End.
        EXPECT_EQ(GLenum(GL_NO_ERROR), gl.GetError());
        const uint8_t clear[4] = {0, 0, 0, 0};
        // A pixel counts once however many triangles cover it, so this finds gaps and spills but
        // not double layers.
        return CountPixelsUnlike(Context().ReadPixelsRGBA(), clear, 0, 0, kSize, kSize);
    }
};

TEST_F(RoamOutputPixels, TopAndBottomEachCoverTheFootprintOnce)
{
    // 4 pixels per cell from pixel (64, 64): a 128 x 128 footprint whose
    // edges lie between pixel centres.
    const float scale[3] = {4, 4, 1};
    // 32 cells of 4 pixels each reach from 64 to 192. Edges on whole numbers pass between pixel
    // centres, so no pixel depends on how the rasterizer treats a centre lying on an edge.
    const float offset[3] = {64, 64, 0};
    struct Case
    {
        const char* name;
        bool bumpy;
    };
    const Case cases[] = {{"flat", false}, {"bumpy", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Field field(33, 33, 5.0f);
        if (c.bumpy)
        {
            std::mt19937 random(3);
            std::uniform_real_distribution<float> height(0.5f, 8.0f);
            field.SetHeights([&](int, int) { return height(random); });
        }
        qvvROAMTriangulator triangulator;
        const qvvTriangulationResult* result =
            triangulator.WriteSurface(nullptr, field.workpiece, offset, scale);
        // Culling back faces shows the top, culling front faces the
        // bottom; a flipped triangle would leave a hole in one of them.
        EXPECT_EQ(128 * 128, Covered(*result, GL_BACK));
        EXPECT_EQ(128 * 128, Covered(*result, GL_FRONT));
        // With nothing culled the walls are drawn too. From straight above they are seen edge-on
        // and must not add pixels around the footprint.
        EXPECT_EQ(128 * 128, Covered(*result, 0));
    }
}

// --- the triangulator --------------------------------------------------------------

TEST(RoamOutputTriangulator, BindsOnceAndRefreshesTheStockColourOnEveryCall)
{
    Field field(33, 33, 5.0f);
    qvvROAMTriangulator triangulator;
    // A new triangulator has no terrain and no workpiece; both appear with the first call that
    // writes a surface.
    EXPECT_TRUE(triangulator.GetTerrain().IsNull());
    EXPECT_EQ(nullptr, triangulator.GetBoundWorkpiece());
    triangulator.WriteSurface(nullptr, field.workpiece, kNoOffset, kUnitScale);
    const qvvROAMTerrain* first = triangulator.GetTerrain().GetPointer();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(&field.workpiece, triangulator.GetBoundWorkpiece());
    EXPECT_EQ(1, first->GetParameters().m_markersInError);

    const qvvColor other(uint8_t(1), uint8_t(2), uint8_t(3), uint8_t(4));
    field.schemes->SetMeshColor(other);
    const qvvTriangulationResult* result =
        triangulator.WriteSurface(nullptr, field.workpiece, kNoOffset, kUnitScale);
    // Changing colours does not call for a new terrain. The terrain stays, yet the new stock
    // colour appears in the vertices, so the colour must be read again on each call.
    EXPECT_EQ(first, triangulator.GetTerrain().GetPointer()) << "the same terrain";
    for (const qvvTriangulationVertex& v : result->m_sharedVertices)
        EXPECT_TRUE(SameColour(v.m_color, other));
    for (const qvvTriangulationVertex& v : result->m_flatVertices)
        EXPECT_TRUE(SameColour(v.m_color, other));

    // Another workpiece gets a terrain of its own; the old one lives on
    // while a reference holds it.
    const misc::qvAutoPointer<qvvROAMTerrain> kept = triangulator.GetTerrain();
    // Larger than the first field, so a terrain that was wrongly kept could not produce the volume
    // expected below.
    Field second(65, 33, 2.0f);
    result = triangulator.WriteSurface(nullptr, second.workpiece, kNoOffset, kUnitScale);
    EXPECT_NE(first, triangulator.GetTerrain().GetPointer());
    EXPECT_EQ(&second.workpiece, triangulator.GetBoundWorkpiece());
    EXPECT_EQ(first, kept.GetPointer());
    // 64 x 32 cells of height 2, which is 4096.
    ExpectClosed(SoupOf(*result), 64.0L * 32 * 2, 1e-4L);

    // A workpiece without colour schemes is refused.
    second.workpiece.SetColorSchemes(misc::qvAutoPointer<qvvEngineColorSchemes>());
    ExpectQvException(
        [&] { triangulator.WriteSurface(nullptr, second.workpiece, kNoOffset, kUnitScale); }, 0,
        "Accessing QV_NULL pointer");
}

TEST(RoamOutputTriangulator, PatchSelectorsPickOnePatchOrAll)
{
    // 3 x 2 patches; each patch alone is a closed box of its own cells
    // (walls only on the field border, so an inner patch is open there).
    Field field(97, 65, 3.0f);
    qvvROAMTriangulator triangulator;
    struct Case
    {
        int x0, y0;
        int top, bottom, walls;
    };
    // -1 selects all six patches: 12 triangles on top, 12 at the bottom and 10 patch sides on the
    // border with two wall triangles each. The corner patches at (0, 0) and (64, 32) have two
    // border sides. (32, 0) and (40, 33) lie in the middle column and have one. Column 96 is the
    // last line of nails; no patch starts there, so nothing is drawn.
    const Case cases[] = {{-1, -1, 12, 12, 2 * 10}, {0, 0, 2, 2, 2 * 2},   {32, 0, 2, 2, 2 * 1},
                          {64, 32, 2, 2, 2 * 2},    {40, 33, 2, 2, 2 * 1}, {96, 0, 0, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x0) + ", " + std::to_string(c.y0));
        // The end values are senseless on purpose: 9999 and -9999 must not matter, because the
        // first column and row alone select the patch. A start inside a patch, such as (40, 33),
        // selects the patch around it.
        const qvvTriangulationResult* result = triangulator.TriangulatePatch(
            nullptr, field.workpiece, kNoOffset, kUnitScale, c.x0, 9999, c.y0, -9999);
        const Kinds kinds = Classify(*result);
        EXPECT_EQ(c.top, kinds.topShared);
        EXPECT_EQ(c.bottom, kinds.bottomShared);
        EXPECT_EQ(c.walls, kinds.wallFlat);

        misc::qvAutoPointer<qvvVertexDataMesh> mesh;
        triangulator.BuildMeshOfPatch(mesh, field.workpiece, c.x0, 0, c.y0, 0);
        // The mesh of the same patch, called with 0 for the ends, must have as many triangles as
        // the drawn result.
        EXPECT_EQ(static_cast<unsigned>(c.top + c.bottom + c.walls), mesh->GetNumberOfTriangles());
    }
}

TEST(RoamOutputTriangulator, CutsReTessellateTheirPatchesAndFlagTheirBlocks)
{
    // 5 x 5 patches of a flat field, one render block per patch.
    Field field(161, 161, 5.0f);
    qvvROAMTriangulator triangulator;
    triangulator.WriteSurface(nullptr, field.workpiece, kNoOffset, kUnitScale);
    const qvvROAMTerrain& terrain = *triangulator.GetTerrain();
    const auto makeBlocks = []
    {
        // Fresh blocks for each update, listed row by row, so the block at column c and row r has
        // the index 5 * r + c. They match the patches one to one, which lets the index serve for
        // the terrain's flags too.
        misc::qvAutoPointer<qvvTriangulator::RenderBlocks> blocks(
            new qvvTriangulator::RenderBlocks());
        for (int row = 0; row < 5; ++row)
            for (int column = 0; column < 5; ++column)
            {
                qvvOpenGLRenderSubVolume block;
                block.m_firstColumn = 32 * column;
                block.m_firstRow = 32 * row;
                block.m_lastColumn = 32 * column + 32;
                block.m_lastRow = 32 * row + 32;
                // The two flags start as opposites and are expected to stay so after an update.
                block.m_changed = 0;
                block.m_untouched = 1;
                blocks->push_back(block);
            }
        return blocks;
    };

    // No rectangle: nothing changes.
    misc::qvAutoPointer<qvvTriangulator::RenderBlocks> blocks = makeBlocks();
    triangulator.UpdateAfterCut(field.workpiece, {}, blocks);
    for (const qvvOpenGLRenderSubVolume& block : *blocks)
    {
        EXPECT_EQ(0, block.m_changed);
        EXPECT_EQ(1, block.m_untouched);
    }

    // A pocket 2 deep in patch (2, 2), and a second one in patch (0, 4):
    // the flags of each rectangle are read before the next update.
    for (int j = 70; j <= 80; ++j)
        for (int i = 70; i <= 80; ++i)
            field.Nail(i, j).m_height = 3.0f;
    // The nails are written directly; the triangulator learns of the change only through the
    // rectangles given to UpdateAfterCut.
    for (int j = 140; j <= 150; ++j)
        for (int i = 5; i <= 15; ++i)
            field.Nail(i, j).m_height = 3.0f;
    // Each rectangle reaches one nail beyond its pocket on all sides, because the cells around the
    // cut nails change their shape as well.
    qvvChangedCellRectangle first;
    first.m_firstColumn = 69;
    first.m_lastColumn = 81;
    first.m_firstRow = 69;
    first.m_lastRow = 81;
    qvvChangedCellRectangle second;
    second.m_firstColumn = 4;
    second.m_lastColumn = 16;
    second.m_firstRow = 139;
    second.m_lastRow = 151;
    blocks = makeBlocks();
    triangulator.UpdateAfterCut(field.workpiece, {first, second}, blocks);
    // The terrain keeps the flags of the last rectangle only. The blocks collect those of both, so
    // a flagged patch must have a changed block, but a changed block need not be flagged here.
    const uint8_t* topChanged = terrain.GetTopLandscape().GetChangedFlags();
    const uint8_t* bottomChanged = terrain.GetBottomLandscape().GetChangedFlags();
    int flagged = 0;
    for (int index = 0; index < 25; ++index)
    {
        const qvvOpenGLRenderSubVolume& block = (*blocks)[index];
        SCOPED_TRACE("block " + std::to_string(index));
        // The last rectangle's flags are still there to compare with.
        if (topChanged[index] != 0 || bottomChanged[index] != 0)
        {
            EXPECT_EQ(1, block.m_changed);
        }
        EXPECT_EQ(block.m_changed == 1 ? 0 : 1, block.m_untouched);
        flagged += block.m_changed;
    }
    // Column 2 and row 2 give the index 5 * 2 + 2 = 12, and column 0 with row 4 gives 20.
    EXPECT_EQ(1, (*blocks)[12].m_changed) << "the first pocket's block";
    EXPECT_EQ(1, (*blocks)[20].m_changed) << "the second pocket's block";
    EXPECT_EQ(0, (*blocks)[4].m_changed) << "a far corner";
    // Neighbouring patches may be split along with a cut one, so no exact number is asked for, but
    // two small pockets must not redraw the whole field.
    EXPECT_LT(flagged, 25);

    // The surface follows the pockets: closed, and within a cell ring of
    // each pocket of its exact volume.
    const qvvTriangulationResult* result =
        triangulator.WriteSurface(nullptr, field.workpiece, kNoOffset, kUnitScale);
    // The uncut block is 160 * 160 * 5 = 128000.
    const long double full = 160.0L * 160 * 5;
    // The 11 lowered nails along each side enclose 10 cells, so a pocket floor removes 10 * 10 * 2
    // = 200, and the two pockets 400.
    const long double pockets = 2 * 10.0L * 10 * 2;
    // The sloping sides take away more, at most about 11 * 2 on each of the four sides, 176 for
    // both pockets. The volume must therefore lie between 127424 and 127600.
    const long double ring = 2 * 4 * 11.0L * 2;
    const Soup soup = SoupOf(*result);
    ExpectClosed(soup, Volume(soup), 1e-2L);
    EXPECT_LT(static_cast<double>(Volume(soup)), static_cast<double>(full - pockets));
    EXPECT_GT(static_cast<double>(Volume(soup)), static_cast<double>(full - pockets - ring));

    // Refresh tessellates in full again and keeps the volume.
    triangulator.Refresh();
    // A full tessellation may choose other triangles than the step by step update did, so the
    // volume is held to the same limits and not compared with the earlier value.
    result = triangulator.WriteSurface(nullptr, field.workpiece, kNoOffset, kUnitScale);
    const Soup refreshed = SoupOf(*result);
    ExpectClosed(refreshed, Volume(refreshed), 1e-2L);
    EXPECT_GT(static_cast<double>(Volume(refreshed)), static_cast<double>(full - pockets - ring));
    EXPECT_LT(static_cast<double>(Volume(refreshed)), static_cast<double>(full - pockets));
}

// A build that fails must leave the caller's mesh as it was, so the pointer can be changed only
// once the new mesh is complete.
TEST(RoamOutputTriangulator, AnInfiniteHeightAbortsTheMeshAndKeepsTheOutPointer)
{
    Field field(33, 33, 5.0f);
    qvvROAMTriangulator triangulator;
    misc::qvAutoPointer<qvvVertexDataMesh> mesh;
    triangulator.BuildMesh(mesh, field.workpiece);
    const qvvVertexDataMesh* before = mesh.GetPointer();
    ASSERT_NE(nullptr, before);

    // The nail at (32, 32) is a corner of the single patch, so it is a vertex at any level of
    // refinement and the infinite height is sure to reach the mesh.
    field.Nail(32, 32).m_height = std::numeric_limits<float>::infinity();
    // The nail was changed behind the triangulator's back; this makes it tessellate again with the
    // new height.
    triangulator.Refresh();
    ExpectQvException([&] { triangulator.BuildMesh(mesh, field.workpiece); }, 3514,
                      "Operation failed because meshes have infinity points");
    // Comparing addresses is enough: the first mesh is still held by the pointer, so a new mesh
    // could not have been placed at the same address.
    EXPECT_EQ(before, mesh.GetPointer());
}

} // namespace

} // namespace test_render_roam_output
