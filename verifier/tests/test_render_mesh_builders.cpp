/*
 * Checks what the triangulation classes hand on to drawing and file output: the clamping of cell
 * ranges, the base triangulator's defaults, the transform and reset of a result, and two mesh
 * builders. Both builders are driven in the same order, Begin, then additions, then Finish; the
 * container builder collects indexed points and triangles with raw normals, while the light one
 * collects flat, coloured vertices and needs its colour schemes before the first addition. Much of
 * the checking turns on strip state, that is, whether a quad stretches the one before it,
 * continues its strip or starts afresh. The helpers supply vertices, a small move list with tool
 * colours, and signed areas that show whether merging kept the covered surface.
 */
#include "verifier/render/qvvExtTriangulatorContainerMeshBuilder.h"
#include "verifier/render/qvvExtTriangulatorLightMeshBuilder.h"
#include "verifier/tests/qvvVertexDataPoints.h"
#include "verifier/util/qvvBinarySTLWriter.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvTriangulationResult.h"
#include "verifier/workpiece/qvvTriangulator.h"

#include "foundation/misc/qvException.h"
#include "foundation/tests/test_error_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace test_render_mesh_builders
{

using namespace Verifier;
using qvtest::ExpectPlainError;

namespace
{

typedef qvvVertexDataPoint V;
typedef measures::qvUnitsFactory Units;
// The message expected when a builder is used before its lists or its colour schemes exist.
const char kNullText[] = "Accessing QV_NULL pointer";

// The value comes before the normal here, while MakeDataPoint takes it last. The default value of
// -1 lies below the range ToolMoveList accepts, so a vertex made without a value counts as one
// without a tool.
V MakeVertex(float x, float y, float z, float value = -1.0f, float nx = 0.0f, float ny = 0.0f,
             float nz = 1.0f)
{
    return qvvtest::MakeDataPoint(x, y, z, nx, ny, nz, value);
}

// Moves 0 .. n-1, each with its tool id.
class ToolMoveList : public qvvColoringMoveList
{
public:
    explicit ToolMoveList(std::vector<int32_t> tools) : m_tools(std::move(tools)) {}
    bool IsValidMovePosition(float position) const override
    {
        // An empty list has no valid position. The upper end is the move count itself plus a small
        // tolerance, so with three moves 3.0 is still valid, and GetMoveIndex maps it to the last
        // move.
        return !m_tools.empty() && position >= -1e-6f && position <= m_tools.size() + 1e-6f;
    }
    uint32_t GetMoveIndex(float position) const override
    {
        // The cast cuts off the fraction, so every position within a move gives that move: 1.2 and
        // 1.7 both give 1. The clamp below then turns 3.0 with three moves into 2, and a slightly
        // negative position into 0.
        const long index = static_cast<long>(position);
        return static_cast<uint32_t>(std::max(0L, std::min<long>(index, m_tools.size() - 1)));
    }
    uint32_t GetMoveCount() const override { return static_cast<uint32_t>(m_tools.size()); }
    int32_t GetMoveKind(uint32_t) const override { return 0; }
    int32_t GetMoveOperationId(uint32_t) const override { return 0; }
    // at() throws for a move outside the list instead of reading past its end.
    int32_t GetMoveToolId(uint32_t move) const override { return m_tools.at(move); }
    void GetMoveTrace(uint32_t, cadcam::qvTPoint3d<float>&, cadcam::qvTPoint3d<float>&,
                      cadcam::qvTPoint3d<float>&, cadcam::qvTPoint3d<float>&) const override
    {
    }

private:
    std::vector<int32_t> m_tools;
};

// Tool colouring: tool 0 red, 1 green, 2 blue; the base colour grey with
// alpha 200 for vertices without a move.
misc::qvAutoPointer<qvvEngineColorSchemes> MakeToolSchemes(const qvvColoringMoveList* moves)
{
    misc::qvAutoPointer<qvvEngineColorSchemes> schemes(new qvvEngineColorSchemes());
    schemes->SetScheme(qvvVertexDataVisualizer::kToolScheme);
    qvvColorScheme& tools = schemes->GetScale(qvvVertexDataVisualizer::TOOL_SCALE);
    tools.Add(0.0f, 1.0f, 0.0f, 0.0f);
    tools.Add(1.0f, 0.0f, 1.0f, 0.0f);
    tools.Add(2.0f, 0.0f, 0.0f, 1.0f);
    // The alpha set here reaches the tool colours too: the scale entries above carry none, yet the
    // tests expect {255, 0, 0, 200} for tool 0.
    schemes->SetMeshColor(qvvColor(uint8_t(100), uint8_t(100), uint8_t(100), uint8_t(200)));
    // A null list is allowed and is used to test vertices whose schemes are set but which can have
    // no tool. The tests declare their list ahead of the builder, so it outlives the schemes that
    // refer to it.
    schemes->SetMoveList(moves);
    return schemes;
}

// Returning vectors lets one EXPECT_EQ compare all components and print both sides when they
// differ.
std::vector<float> Position(const qvvTriangulationVertex& v)
{
    return {v.m_position[0], v.m_position[1], v.m_position[2]};
}
std::vector<float> Normal(const qvvTriangulationVertex& v)
{
    return {v.m_normal[0], v.m_normal[1], v.m_normal[2]};
}
std::vector<int> Colour(const qvvTriangulationVertex& v)
{
    // The components become ints to match the int tables of expected colours.
    return {v.m_color[0], v.m_color[1], v.m_color[2], v.m_color[3]};
}

// The area a list of flat triangles covers, projected on z, in long double.
long double ProjectedArea(const std::vector<qvvTriangulationVertex>& flat)
{
    // The sum is signed: a triangle that runs counter-clockwise seen from +z adds its area and a
    // flipped one takes it away, so a matching total also speaks for the winding. Corners (0,0),
    // (2,0), (2,1) give (2 * 1 - 0 * 2) / 2 = 1.
    long double area = 0;
    // Testing i + 2 keeps the loop off an empty list and off a last group of fewer than three
    // vertices.
    for (std::size_t i = 0; i + 2 < flat.size(); i += 3)
    {
        const long double ux = flat[i + 1].m_position[0] - flat[i].m_position[0];
        const long double uy = flat[i + 1].m_position[1] - flat[i].m_position[1];
        const long double vx = flat[i + 2].m_position[0] - flat[i].m_position[0];
        const long double vy = flat[i + 2].m_position[1] - flat[i].m_position[1];
        area += (ux * vy - uy * vx) / 2;
    }
    return area;
}

// The same signed sum for an indexed mesh, with the corners looked up through the triangles. It
// allows the same area to be expected whether quads were merged or share points.
long double ProjectedArea(const qvvVertexDataMesh& mesh)
{
    long double area = 0;
    for (unsigned int t = 0; t < mesh.GetNumberOfTriangles(); ++t)
    {
        const V& a = mesh.GetTrianglePoint(t, 0);
        const V& b = mesh.GetTrianglePoint(t, 1);
        const V& c = mesh.GetTrianglePoint(t, 2);
        area +=
            ((long double)(b.x - a.x) * (c.y - a.y) - (long double)(b.y - a.y) * (c.x - a.x)) / 2;
    }
    return area;
}

// Looks at the flat vertices only, not at the shared ones, and is true for a result without flat
// vertices.
bool AllFinite(const qvvTriangulationResult& result)
{
    for (const qvvTriangulationVertex& v : result.m_flatVertices)
        for (int i = 0; i < 3; ++i)
            if (!std::isfinite(v.m_normal[i]) || !std::isfinite(v.m_position[i]))
                return false;
    return true;
}

} // namespace

// --- cell ranges and the base triangulator ---

TEST(TriangulatorCellRange, ClampsToMinusOneAndTheNailCounts)
{
    struct Case
    {
        // The order is x start, x end, y start, y end. A start of -1 is the lowest allowed, which
        // keeps the open cells before the first nail in range.
        int32_t in[4];
        int32_t out[4];
    };
    // Grid of 10 x 6 nails.
    const Case cases[] = {
        {{-1, 10, -1, 6}, {-1, 10, -1, 6}},
        {{-5, 20, -9, 7}, {-1, 10, -1, 6}},
        {{2, 4, 1, 3}, {2, 4, 1, 3}},
        {{-2, 3, 0, 6}, {-1, 3, 0, 6}},
        // Only the lower starts and upper ends are clamped.
        {{12, -4, 8, -3}, {12, -4, 8, -3}},
        {{-100000, 100000, 5, 5}, {-1, 10, 5, 5}},
    };
    for (const Case& c : cases)
    {
        int32_t x0 = c.in[0], x1 = c.in[1], y0 = c.in[2], y1 = c.in[3];
        SCOPED_TRACE(std::to_string(x0) + " " + std::to_string(x1) + " " + std::to_string(y0) +
                     " " + std::to_string(y1));
        // The range is changed in place, which is why the trace text is built before the call. For
        // {-5, 20, -9, 7} the starts rise to -1 and the ends drop to 10 and 6. A start of 12 is
        // not lowered to 10, so a reversed range comes back reversed and an empty one such as 5 to
        // 5 stays empty.
        qvvTriangulator::ClampCellRange(x0, x1, y0, y1, 10, 6);
        EXPECT_EQ(c.out[0], x0);
        EXPECT_EQ(c.out[1], x1);
        EXPECT_EQ(c.out[2], y0);
        EXPECT_EQ(c.out[3], y1);
    }
}

namespace
{
// Implements only what the interface leaves pure.
class MeshOnlyTriangulator : public qvvTriangulator
{
public:
    misc::qvAutoPointer<qvvVertexDataMesh>& BuildMesh(misc::qvAutoPointer<qvvVertexDataMesh>& mesh,
                                                      qvvWorkpiece&) override
    {
        return mesh;
    }
    misc::qvAutoPointer<qvvVertexDataMesh>&
    BuildMeshOfPatch(misc::qvAutoPointer<qvvVertexDataMesh>& mesh, qvvWorkpiece&, int32_t, int32_t,
                     int32_t, int32_t) override
    {
        return mesh;
    }
};
} // namespace

TEST(Triangulator, SurfaceOperationsOfTheBaseAreNotImplemented)
{
    MeshOnlyTriangulator triangulator;
    qvvExtFieldWorkpiece workpiece;
    const float origin[3] = {0, 0, 0};
    const float scale[3] = {1, 1, 1};
    ExpectPlainError([&] { triangulator.WriteSurface(nullptr, workpiece, origin, scale); },
                     "Not implemented");
    ExpectPlainError(
        [&] { triangulator.TriangulatePatch(nullptr, workpiece, origin, scale, -1, 2, -1, 2); },
        "Not implemented");
    // Unlike the two calls above, Refresh must work on the base class; an exception here would
    // fail the test.
    triangulator.Refresh();

    // UpdateAfterCut takes the block list by value and lets it go.
    misc::qvAutoPointer<qvvTriangulator::RenderBlocks> blocks(new qvvTriangulator::RenderBlocks());
    // The test holds the sole reference at this point, which makes the count after the call
    // meaningful.
    ASSERT_EQ(1, blocks.GetCount());
    qvvTriangulator& base = triangulator;
    base.UpdateAfterCut(workpiece, {qvvChangedCellRectangle()}, blocks);
    // A count of 2 would mean that the base had kept a copy of the list and with it the blocks.
    EXPECT_EQ(1, blocks.GetCount());
}

// --- triangulation result ---

TEST(TriangulationResult, TransformMapsPositionsAndKeepsNormalsPerpendicular)
{
    qvvTriangulationResult result;
    // A slanted triangle; its normal is carried by the inverse scale.
    qvvTriangulationVertex a, b, c;
    const float pa[3] = {0, 0, 0}, pb[3] = {1, 0, 1}, pc[3] = {0, 1, 2};
    std::memcpy(a.m_position, pa, sizeof(pa));
    std::memcpy(b.m_position, pb, sizeof(pb));
    std::memcpy(c.m_position, pc, sizeof(pc));
    // (1,0,1) x (0,1,2) = (-1,-2,1)
    for (qvvTriangulationVertex* v : {&a, &b, &c})
    {
        const float n[3] = {-1.0f / std::sqrt(6.0f), -2.0f / std::sqrt(6.0f),
                            1.0f / std::sqrt(6.0f)};
        std::memcpy(v->m_normal, n, sizeof(n));
    }
    result.m_flatVertices = {a, b, c};
    result.m_sharedVertices = {a, b};
    // This shared vertex gets a normal of length zero, which cannot be normalised, to check that
    // the transform passes it through instead of dividing by zero.
    result.m_sharedVertices[1].m_normal[0] = 0;
    result.m_sharedVertices[1].m_normal[1] = 0;
    result.m_sharedVertices[1].m_normal[2] = 0;
    result.m_indices = {0, 1, 0};

    const float scale[3] = {2.0f, 0.5f, 4.0f};
    const float offset[3] = {10.0f, -3.0f, 1.0f};
    // Scale is applied before offset: (1, 0, 1) becomes (1 * 2 + 10, 0 * 0.5 - 3, 1 * 4 + 1) =
    // (12, -3, 5).
    TransformTriangulationResult(result, scale, offset);
    ASSERT_EQ(3u, result.m_flatVertices.size());
    EXPECT_EQ((std::vector<float>{10, -3, 1}), Position(result.m_flatVertices[0]));
    EXPECT_EQ((std::vector<float>{12, -3, 5}), Position(result.m_flatVertices[1]));
    EXPECT_EQ((std::vector<float>{10, -2.5f, 9}), Position(result.m_flatVertices[2]));
    const std::vector<float> n = Normal(result.m_flatVertices[0]);
    // The two edges from the first corner after scaling: (1, 0, 1) becomes (2, 0, 4) and (0, 1, 2)
    // becomes (0, 0.5, 8). Dividing the direction (-1, -2, 1) by the scale gives (-0.5, -4, 0.25),
    // whose products with them are -1 + 1 and -2 + 2, both zero. Multiplying by the scale instead
    // would tilt the normal off the triangle.
    const long double u[3] = {2, 0, 4}, v[3] = {0, 0.5L, 8};
    EXPECT_NEAR(1.0L,
                (long double)n[0] * n[0] + (long double)n[1] * n[1] + (long double)n[2] * n[2],
                1e-6L);
    EXPECT_NEAR(0.0L, n[0] * u[0] + n[1] * u[1] + n[2] * u[2], 1e-6L);
    EXPECT_NEAR(0.0L, n[0] * v[0] + n[1] * v[1] + n[2] * v[2], 1e-6L);
    // The shared vertices move too; the zero normal stays zero.
    EXPECT_EQ((std::vector<float>{12, -3, 5}), Position(result.m_sharedVertices[1]));
    EXPECT_EQ((std::vector<float>{0, 0, 0}), Normal(result.m_sharedVertices[1]));

    // A zero scale component flattens positions but leaves no NaN normals.
    const float flatten[3] = {1.0f, 1.0f, 0.0f};
    const float none[3] = {0, 0, 0};
    // Taken after the first transform, since the flattening has no inverse scale in z to carry the
    // normal with and is expected to leave it as it is.
    const std::vector<float> before = Normal(result.m_flatVertices[0]);
    TransformTriangulationResult(result, flatten, none);
    EXPECT_TRUE(AllFinite(result));
    EXPECT_EQ(before, Normal(result.m_flatVertices[0]));
    EXPECT_EQ(0.0f, result.m_flatVertices[2].m_position[2]);

    // Clearing has to empty the lists but keep their storage, so that a result filled again and
    // again need not allocate each time.
    const std::size_t capacity = result.m_flatVertices.capacity();
    ClearTriangulationResult(result);
    EXPECT_TRUE(result.IsEmpty());
    EXPECT_TRUE(result.m_indices.empty());
    EXPECT_EQ(capacity, result.m_flatVertices.capacity());
}

// --- container mesh builder ---

TEST(ContainerMeshBuilder, AdditionsBeforeTheFirstBeginFailOnTheMissingLists)
{
    qvvExtTriangulatorContainerMeshBuilder builder;
    const V a = MakeVertex(0, 0, 0), b = MakeVertex(1, 0, 0), c = MakeVertex(0, 1, 0);
    ExpectPlainError([&] { builder.AddTriangle(a, b, c); }, kNullText);
    ExpectPlainError([&] { builder.AddQuad(a, b, c, a, false); }, kNullText);
    ExpectPlainError([&] { builder.Finish(Units::METRIC); }, kNullText);
    // The failed Finish must not leave a half-made mesh behind.
    EXPECT_TRUE(builder.GetMesh().IsNull());
    EXPECT_TRUE(builder.GetColorSchemes().IsNull());
}

TEST(ContainerMeshBuilder, DegenerateTrianglesAreDropped)
{
    struct Case
    {
        const char* name;
        V a, b, c;
        // The limit applies to the square of the cross product's length. For "tiny" the length is
        // 0.0005 * 0.0005 = 2.5e-7, far too small; for "small but kept" it is 0.01 * 0.2 = 2e-3,
        // whose square of 4e-6 is above 1e-6.
        bool kept;
    };
    // |(c - b) x (a - b)|^2 against 1e-6: legs of 1e-3 give a cross of 1e-6.
    const Case cases[] = {
        {"collinear", MakeVertex(0, 0, 0), MakeVertex(1, 1, 1), MakeVertex(2, 2, 2), false},
        {"first two equal", MakeVertex(3, 1, 0), MakeVertex(3, 1, 0), MakeVertex(0, 4, 1), false},
        {"last two equal", MakeVertex(0, 0, 0), MakeVertex(5, 1, 0), MakeVertex(5, 1, 0), false},
        {"tiny", MakeVertex(0, 0, 0), MakeVertex(0.0005f, 0, 0), MakeVertex(0, 0.0005f, 0), false},
        {"small but kept", MakeVertex(0, 0, 0), MakeVertex(0.01f, 0, 0), MakeVertex(0, 0.2f, 0),
         true},
        {"unit", MakeVertex(0, 0, 0), MakeVertex(1, 0, 0), MakeVertex(0, 1, 0), true},
        // A sliver with |n| = 9e-4 (|n|^2 = 8.1e-7) goes, |n| = 1.1e-3 stays.
        {"sliver below", MakeVertex(0, 0, 0), MakeVertex(1, 0, 0), MakeVertex(1, 0.0009f, 0),
         false},
        {"sliver above", MakeVertex(0, 0, 0), MakeVertex(1, 0, 0), MakeVertex(1, 0.0011f, 0), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new builder for each case keeps the strip flag and the counts of one case out of the
        // next.
        qvvExtTriangulatorContainerMeshBuilder builder;
        builder.Begin();
        // A quad first clears the new-strip flag; a dropped triangle leaves it.
        builder.AddQuad(MakeVertex(0, 0, 5), MakeVertex(1, 0, 5), MakeVertex(1, 1, 5),
                        MakeVertex(0, 1, 5), false);
        ASSERT_FALSE(builder.IsNewStrip());
        builder.AddTriangle(c.a, c.b, c.c);
        // The flag doubles as the sign of acceptance: a kept triangle ends the strip, while a
        // dropped one must leave it open so that the next quad can still join.
        EXPECT_EQ(c.kept, builder.IsNewStrip());
        // The quad brings 4 vertices and 2 triangles; a kept triangle adds 3 vertices of its own
        // and 1 triangle.
        EXPECT_EQ(c.kept ? 7u : 4u, builder.GetVertices()->size());
        EXPECT_EQ(c.kept ? 3u : 2u, builder.GetTriangles()->size());
    }
}

TEST(ContainerMeshBuilder, TriangleKeepsItsVerticesAndTheRawNormal)
{
    qvvExtTriangulatorContainerMeshBuilder builder;
    builder.Begin();
    const V a = MakeVertex(1, 1, 0, 4.0f, 1, 0, 0);
    const V b = MakeVertex(4, 1, 0, 5.0f);
    const V c = MakeVertex(1, 3, 1, 6.0f);
    builder.AddTriangle(a, b, c);
    // The same corners in reverse order. Their points are stored again rather than shared, which
    // gives 6 points, and the normal must come out negated.
    builder.AddTriangle(c, b, a);
    builder.Finish(Units::INCH);
    const misc::qvAutoPointer<qvvVertexDataMesh> mesh = builder.GetMesh();
    ASSERT_FALSE(mesh.IsNull());
    EXPECT_EQ(Units::INCH, mesh->GetUnits());
    ASSERT_EQ(6u, mesh->GetNumberOfPoints());
    ASSERT_EQ(2u, mesh->GetNumberOfTriangles());
    // The values 4, 5 and 6 mark the corners a, b and c, so a swapped corner shows up here.
    EXPECT_EQ(4.0f, mesh->GetTrianglePoint(0, 0).m_data.m_value);
    EXPECT_EQ(1.0f, mesh->GetTrianglePoint(0, 0).m_data.m_normalX);
    EXPECT_EQ(6.0f, mesh->GetTrianglePoint(0, 2).m_data.m_value);
    EXPECT_EQ(4.0f, mesh->GetTrianglePoint(1, 2).m_data.m_value);
    const cadcam::qvMeshTriangle<qvvPoint3f>& t = (*mesh->GetTriangleList())[1];
    EXPECT_EQ(3u, t.m_vertexIndex[0]);
    EXPECT_EQ(5u, t.m_vertexIndex[2]);
    // (c - b) x (a - b) of the first: (-3,2,1) x (-3,0,0) = (0,-3,6), not normalised.
    const qvvPoint3f n = mesh->GetTriangleNormal(0);
    EXPECT_EQ(0.0f, n.x);
    EXPECT_EQ(-3.0f, n.y);
    EXPECT_EQ(6.0f, n.z);
    EXPECT_EQ(-6.0f, mesh->GetTriangleNormal(1).z);
}

TEST(ContainerMeshBuilder, FlatStripCollapsesAndSteppedStripGrows)
{
    // Quads along y from y = 0 to y = 4, x from 0 to 2; p0, p1 at the near
    // edge, p2, p3 at the far one.
    const float steps[2][4] = {{1, 1, 1, 1}, {1, 2, 3, 4}};
    for (bool split13 : {false, true})
        for (int s = 0; s < 2; ++s)
        {
            SCOPED_TRACE(std::string(s == 0 ? "flat" : "stepped") + (split13 ? " split13" : ""));
            qvvExtTriangulatorContainerMeshBuilder builder;
            builder.Begin();
            for (int q = 0; q < 4; ++q)
            {
                // The first quad starts at its own far height, so it is level in both rows of
                // steps. In the stepped row the quads then run 1 to 1, 1 to 2, 2 to 3 and 3 to 4,
                // each starting on the far edge of the one before it, which a strip needs in order
                // to continue.
                const float zNear = q == 0 ? steps[s][0] : steps[s][q - 1];
                const float zFar = steps[s][q];
                builder.AddQuad(MakeVertex(0, float(q), zNear), MakeVertex(2, float(q), zNear),
                                MakeVertex(2, float(q + 1), zFar),
                                MakeVertex(0, float(q + 1), zFar), split13);
            }
            builder.Finish(Units::METRIC);
            const qvvVertexDataMesh& mesh = *builder.GetMesh();
            if (s == 0)
            {
                EXPECT_EQ(4u, mesh.GetNumberOfPoints());
                EXPECT_EQ(2u, mesh.GetNumberOfTriangles());
                // The far edge moved out to y = 4.
                EXPECT_EQ(4.0f, (*mesh.GetPointList())[2].y);
                EXPECT_EQ(4.0f, (*mesh.GetPointList())[3].y);
                // Index 3 has x = 2 because the far corners are stored swapped, p3 before p2.
                EXPECT_EQ(2.0f, (*mesh.GetPointList())[3].x);
            }
            else
            {
                // The first quad stands alone; each rising one adds two
                // vertices and two triangles.
                EXPECT_EQ(10u, mesh.GetNumberOfPoints());
                // Four quads of two triangles with none merged. The points come to 4 + 3 * 2 = 10,
                // because each rising quad reuses the two far points of the quad before it.
                EXPECT_EQ(8u, mesh.GetNumberOfTriangles());
            }
            // Whatever the merging, the strip covers 2 x 4, facing up.
            EXPECT_NEAR(8.0L, ProjectedArea(mesh), 1e-9L);
            // The area could still match if a flipped triangle were made up for by overlapping
            // ones, so each normal is checked by itself.
            for (unsigned int t = 0; t < mesh.GetNumberOfTriangles(); ++t)
                EXPECT_GT(mesh.GetTriangleNormal(t).z, 0.0f) << t;
        }
}

TEST(ContainerMeshBuilder, QuadCornersAndSplitsAreIndexedAsTheStripOrder)
{
    // Raising p2 alone makes the quad bent, so the two ways of splitting it give different
    // normals, and its z of 1 shows where p2 is stored.
    const V p0 = MakeVertex(0, 0, 0), p1 = MakeVertex(1, 0, 0), p2 = MakeVertex(1, 1, 1),
            p3 = MakeVertex(0, 1, 0);
    for (bool split13 : {false, true})
    {
        SCOPED_TRACE(split13 ? "split13" : "split02");
        qvvExtTriangulatorContainerMeshBuilder builder;
        builder.Begin();
        builder.AddQuad(p0, p1, p2, p3, split13);
        // The lists can be read while the mesh is still being built; no Finish is needed.
        const qvvVertexDataMesh::PointList& points = *builder.GetVertices();
        ASSERT_EQ(4u, points.size());
        // Stored p0, p1, p3, p2.
        EXPECT_EQ(1.0f, points[3].z);
        EXPECT_EQ(0.0f, points[2].x);
        EXPECT_EQ(1.0f, points[2].y);
        const qvvVertexDataMesh::TriangleList& triangles = *builder.GetTriangles();
        ASSERT_EQ(2u, triangles.size());
        // With the stored order p0, p1, p3, p2, the indices 0 1 2 and 3 2 1 are p0 p1 p3 and p2 p3
        // p1, cut along p1-p3. The others, 0 1 3 and 0 3 2, are p0 p1 p2 and p0 p2 p3, cut along
        // p0-p2. Both keep the winding of the quad.
        const std::vector<uint32_t> expected = split13 ? std::vector<uint32_t>{0, 1, 2, 3, 2, 1}
                                                       : std::vector<uint32_t>{0, 1, 3, 0, 3, 2};
        std::vector<uint32_t> got;
        for (const auto& t : triangles)
            got.insert(got.end(), t.m_vertexIndex, t.m_vertexIndex + 3);
        EXPECT_EQ(expected, got);
        // Normals are the raw cross products on the stored corners.
        for (const auto& t : triangles)
        {
            const V& a = points[t.m_vertexIndex[0]];
            const V& b = points[t.m_vertexIndex[1]];
            const V& c = points[t.m_vertexIndex[2]];
            // Exact comparison is possible because the coordinates are 0 or 1, so float holds
            // these products without rounding.
            const float ex = (b.y - a.y) * (c.z - a.z) - (b.z - a.z) * (c.y - a.y);
            const float ey = (b.z - a.z) * (c.x - a.x) - (b.x - a.x) * (c.z - a.z);
            const float ez = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
            EXPECT_EQ(ex, t.m_normal.x);
            EXPECT_EQ(ey, t.m_normal.y);
            EXPECT_EQ(ez, t.m_normal.z);
        }

        // An accepted triangle, or StartStrip, makes the next quad append four.
        builder.AddTriangle(MakeVertex(5, 5, 0), MakeVertex(6, 5, 0), MakeVertex(5, 6, 0));
        // This quad starts on the far edge of the first one and would share its two points if the
        // strip were still open. The triangle between them closed it, so the count is 4 + 3 + 4 =
        // 11.
        builder.AddQuad(p3, p2, MakeVertex(1, 2, 1), MakeVertex(0, 2, 1), split13);
        EXPECT_EQ(11u, builder.GetVertices()->size());
        // The explicit break has the same effect as the triangle: four more points, 11 + 4 = 15.
        builder.StartStrip();
        builder.AddQuad(p3, p2, MakeVertex(1, 2, 1), MakeVertex(0, 2, 1), split13);
        EXPECT_EQ(15u, builder.GetVertices()->size());
    }
}

TEST(ContainerMeshBuilder, ABeginLeavesEarlierMeshesAlone)
{
    qvvExtTriangulatorContainerMeshBuilder builder;
    builder.Begin();
    // Finishing without additions gives a mesh with no points, not a null pointer.
    builder.Finish(Units::METRIC);
    const misc::qvAutoPointer<qvvVertexDataMesh> empty = builder.GetMesh();
    ASSERT_FALSE(empty.IsNull());
    EXPECT_EQ(0u, empty->GetNumberOfPoints());
    EXPECT_EQ(0u, empty->GetNumberOfTriangles());

    builder.Begin();
    builder.AddTriangle(MakeVertex(0, 0, 0), MakeVertex(1, 0, 0), MakeVertex(0, 1, 0));
    builder.Finish(Units::METRIC);
    const misc::qvAutoPointer<qvvVertexDataMesh> first = builder.GetMesh();
    builder.Begin();
    builder.AddTriangle(MakeVertex(0, 0, 0), MakeVertex(1, 0, 0), MakeVertex(0, 1, 0));
    builder.AddTriangle(MakeVertex(0, 0, 1), MakeVertex(1, 0, 1), MakeVertex(0, 1, 1));
    // Checked before the next Finish, because additions go straight into the builder's lists: had
    // Begin emptied and reused the old lists, the earlier meshes would already have changed here.
    EXPECT_EQ(0u, empty->GetNumberOfTriangles());
    EXPECT_EQ(1u, first->GetNumberOfTriangles());
    EXPECT_EQ(3u, first->GetNumberOfPoints());
    builder.Finish(Units::METRIC);
    EXPECT_EQ(2u, builder.GetMesh()->GetNumberOfTriangles());
    EXPECT_NE(first.GetPointer(), builder.GetMesh().GetPointer());
    EXPECT_EQ(1u, first->GetNumberOfTriangles());
}

// --- light mesh builder ---

TEST(LightMeshBuilder, StartsEmptyAndNeedsColourSchemes)
{
    qvvExtTriangulatorLightMeshBuilder builder;
    for (int i = 0; i < 3; ++i)
    {
        // The scale starts at 0 and not at 1, so it has to be set before Finish is used to map
        // positions.
        EXPECT_EQ(0.0f, builder.GetScale()[i]);
        EXPECT_EQ(0.0f, builder.GetOffset()[i]);
    }
    EXPECT_EQ(nullptr, builder.GetWriter());
    EXPECT_TRUE(builder.GetResult().IsEmpty());
    // With Begin done, the errors below come from the missing colour schemes and not from a
    // missing start.
    builder.Begin();
    const V a = MakeVertex(0, 0, 0), b = MakeVertex(1, 0, 0), c = MakeVertex(0, 1, 0);
    ExpectPlainError([&] { builder.AddTriangle(a, b, c); }, kNullText);
    ExpectPlainError([&] { builder.AddQuad(a, b, c, a, false); }, kNullText);
    ExpectPlainError([&] { builder.MakeResultVertex(a); }, kNullText);
    // The schemes are needed before any vertex is stored, so a failed addition leaves no partial
    // triangle.
    EXPECT_TRUE(builder.GetResult().m_flatVertices.empty());
}

TEST(LightMeshBuilder, VertexDataGoesToTheLaterToolCorner)
{
    // Move i uses tool i.
    const ToolMoveList moves({0, 1, 2});
    struct Case
    {
        const char* name;
        float values[3];
        // Whose data (normal) each copy ends with: 0 = a, 1 = b, 2 = c.
        int source[3];
    };
    // Each copy looks at the other corners in the order a, b, c and takes the data of one whose
    // tool is later than its own original tool. For tools 0 2 1, a takes b's data and then c's,
    // since 1 is also above 0; b keeps its own; c takes b's. With tools 1 1 1 nothing moves
    // although the values differ, because the tool decides and not the position within the move.
    const Case cases[] = {
        {"tools 0 2 1", {0.5f, 2.5f, 1.5f}, {2, 1, 1}},
        {"tools 0 1 2", {0.5f, 1.5f, 2.5f}, {2, 2, 2}},
        // c first takes a's data, then b's: the later take-over wins.
        {"tools 2 1 0", {2.5f, 1.5f, 0.5f}, {0, 0, 1}},
        {"tools 1 1 1", {1.2f, 1.7f, 1.0f}, {0, 1, 2}},
        {"tools 1 0 0", {1.5f, 0.5f, 0.2f}, {0, 0, 0}},
    };
    // One axis per corner, so the normal of a copy tells whose data it carries.
    const float normals[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const int expectedColour[3][4] = {{255, 0, 0, 200}, {0, 255, 0, 200}, {0, 0, 255, 200}};
    qvvExtTriangulatorLightMeshBuilder builder;
    builder.SetColorSchemes(MakeToolSchemes(&moves));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The builder is shared by all cases, so Begin has to drop the triangle of the previous
        // one for the count of 3 below to hold.
        builder.Begin();
        V in[3];
        for (int k = 0; k < 3; ++k)
            in[k] = MakeVertex(float(k == 1), float(k == 2), 0.0f, c.values[k], normals[k][0],
                               normals[k][1], normals[k][2]);
        builder.AddTriangle(in[0], in[1], in[2]);
        const std::vector<qvvTriangulationVertex>& flat = builder.GetResult().m_flatVertices;
        ASSERT_EQ(3u, flat.size());
        for (int k = 0; k < 3; ++k)
        {
            // Positions stay, data (normal and colour by tool) moves.
            EXPECT_EQ((std::vector<float>{float(k == 1), float(k == 2), 0.0f}), Position(flat[k]));
            const int s = c.source[k];
            EXPECT_EQ((std::vector<float>{normals[s][0], normals[s][1], normals[s][2]}),
                      Normal(flat[k]))
                << "copy " << k;
            // Move i uses tool i and a position is cut down to its move, so the whole part of the
            // value is the tool: 2.5 gives 2, which is blue.
            const int tool = int(c.values[s]);
            EXPECT_EQ(std::vector<int>(expectedColour[tool], expectedColour[tool] + 4),
                      Colour(flat[k]))
                << "copy " << k;
        }
        EXPECT_TRUE(builder.IsNewStrip());
    }
}

TEST(LightMeshBuilder, TriangleWithoutToolOnItsFirstCornerGetsTheFaceNormal)
{
    const ToolMoveList moves({0, 1});
    struct Case
    {
        const char* name;
        bool withMoves;
        float values[3];
        bool faceNormal;
    };
    // The first corner alone decides. With two moves, -1 and 7 are not valid positions, so those
    // triangles get the face normal on all three corners, even on those that have a tool. A later
    // corner without a tool changes nothing.
    const Case cases[] = {
        {"first corner untouched", true, {-1.0f, 0.5f, 1.5f}, true},
        {"first corner past the moves", true, {7.0f, 0.5f, 0.5f}, true},
        {"set without move list", false, {0.5f, 0.5f, 0.5f}, true},
        {"all with tools", true, {0.5f, 0.5f, 0.5f}, false},
        {"only a later corner untouched", true, {0.5f, -1.0f, 0.5f}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvvExtTriangulatorLightMeshBuilder builder;
        builder.SetColorSchemes(MakeToolSchemes(c.withMoves ? &moves : nullptr));
        builder.Begin();
        // Counter-clockwise in a tilted plane: face normal (0, -1, 1) / sqrt 2.
        builder.AddTriangle(MakeVertex(0, 0, 0, c.values[0], 1, 0, 0),
                            MakeVertex(2, 0, 0, c.values[1], 1, 0, 0),
                            MakeVertex(0, 2, 2, c.values[2], 1, 0, 0));
        const std::vector<qvvTriangulationVertex>& flat = builder.GetResult().m_flatVertices;
        ASSERT_EQ(3u, flat.size());
        // The edges (2, 0, 0) and (0, 2, 2) have the cross product (0, -4, 4), which is (0, -r, r)
        // at unit length. The corners were given (1, 0, 0), so the two outcomes cannot be
        // confused.
        const float r = 1.0f / std::sqrt(2.0f);
        for (int k = 0; k < 3; ++k)
        {
            const std::vector<float> n = Normal(flat[k]);
            if (c.faceNormal)
            {
                EXPECT_FLOAT_EQ(0.0f, n[0]);
                EXPECT_FLOAT_EQ(-r, n[1]);
                EXPECT_FLOAT_EQ(r, n[2]);
            }
            else
                EXPECT_EQ((std::vector<float>{1, 0, 0}), n);
        }
    }
}

TEST(LightMeshBuilder, ZeroNormalsNeverBecomeNaN)
{
    const ToolMoveList moves({0});
    qvvExtTriangulatorLightMeshBuilder builder;
    builder.SetColorSchemes(MakeToolSchemes(&moves));
    builder.Begin();
    // With a tool the vertex keeps its own normal; a zero one takes the face's.
    builder.AddTriangle(MakeVertex(0, 0, 1, 0.5f, 0, 0, 0), MakeVertex(1, 0, 1, 0.5f, 0, 0, 3),
                        MakeVertex(0, 1, 1, 0.5f, 0, 0, 0));
    // No area and zero normals: (0, 0, 1).
    builder.AddTriangle(MakeVertex(0, 0, 0, 0.5f, 0, 0, 0), MakeVertex(0, 0, 0, 0.5f, 0, 0, 0),
                        MakeVertex(0, 0, 0, 0.5f, 0, 0, 0));
    const std::vector<qvvTriangulationVertex>& flat = builder.GetResult().m_flatVertices;
    ASSERT_EQ(6u, flat.size());
    // The middle corner of the first triangle reaches the same value another way: its own normal
    // (0, 0, 3) is brought to unit length.
    for (const qvvTriangulationVertex& v : flat)
        EXPECT_EQ((std::vector<float>{0, 0, 1}), Normal(v));
    // The bare conversion gives (0, 0, 1) as well.
    EXPECT_EQ((std::vector<float>{0, 0, 1}),
              Normal(builder.MakeResultVertex(MakeVertex(4, 4, 4, 0.5f, 0, 0, 0))));
    EXPECT_EQ((std::vector<float>{0.6f, 0.8f, 0}),
              Normal(builder.MakeResultVertex(MakeVertex(4, 4, 4, 0.5f, 3, 4, 0))));
    EXPECT_TRUE(AllFinite(builder.GetResult()));
}

TEST(LightMeshBuilder, FlatStripOfQuadsCollapsesIntoTheFirst)
{
    const ToolMoveList moves({0});
    for (bool split13 : {false, true})
    {
        SCOPED_TRACE(split13 ? "split13" : "split02");
        qvvExtTriangulatorLightMeshBuilder builder;
        builder.SetColorSchemes(MakeToolSchemes(&moves));
        builder.Begin();
        // Each quad starts on the far edge of the one before and lies in the same plane, so the
        // first quad is stretched rather than followed by new vertices, and ends up 3 wide and 5
        // long.
        for (int q = 0; q < 5; ++q)
            builder.AddQuad(MakeVertex(0, float(q), 2), MakeVertex(3, float(q), 2),
                            MakeVertex(3, float(q + 1), 2), MakeVertex(0, float(q + 1), 2),
                            split13);
        // A reference to the builder's own list, so the sizes read further down follow the later
        // additions.
        const std::vector<qvvTriangulationVertex>& flat = builder.GetResult().m_flatVertices;
        ASSERT_EQ(6u, flat.size());
        EXPECT_NEAR(15.0L, ProjectedArea(flat), 1e-9L);
        float maxY = 0;
        for (const qvvTriangulationVertex& v : flat)
        {
            maxY = std::max(maxY, v.m_position[1]);
            EXPECT_EQ((std::vector<float>{0, 0, 1}), Normal(v));
        }
        EXPECT_EQ(5.0f, maxY);

        // A step in z starts two new triangles, which continue the strip.
        builder.AddQuad(MakeVertex(0, 5, 2), MakeVertex(3, 5, 2), MakeVertex(3, 6, 3),
                        MakeVertex(0, 6, 3), split13);
        EXPECT_EQ(12u, flat.size());
        builder.AddQuad(MakeVertex(0, 6, 3), MakeVertex(3, 6, 3), MakeVertex(3, 7, 3),
                        MakeVertex(0, 7, 3), split13);
        // A level quad after a sloped one is in another plane, so it cannot stretch it and adds
        // six vertices; the next quad, level at the same height, is merged into this one.
        EXPECT_EQ(18u, flat.size());
        builder.AddQuad(MakeVertex(0, 7, 3), MakeVertex(3, 7, 3), MakeVertex(3, 8, 3),
                        MakeVertex(0, 8, 3), split13);
        EXPECT_EQ(18u, flat.size());
        // The projection on z counts the sloped quad as 3 x 1, so the whole strip gives 3 * 8 =
        // 24.
        EXPECT_NEAR(24.0L, ProjectedArea(flat), 1e-9L);
        // The sloped quad's normal is its own face normal.
        const float r = 1.0f / std::sqrt(2.0f);
        // Vertices 6 to 11 belong to the sloped quad. Its edges (3, 0, 0) and (0, 1, 1) give (0,
        // -3, 3), hence -r and r.
        EXPECT_FLOAT_EQ(-r, flat[6].m_normal[1]);
        EXPECT_FLOAT_EQ(r, flat[11].m_normal[2]);

        // A triangle ends the strip: the next flat quad is appended.
        builder.AddTriangle(MakeVertex(9, 9, 0, 0.5f), MakeVertex(10, 9, 0, 0.5f),
                            MakeVertex(9, 10, 0, 0.5f));
        builder.AddQuad(MakeVertex(0, 8, 3), MakeVertex(3, 8, 3), MakeVertex(3, 9, 3),
                        MakeVertex(0, 9, 3), split13);
        // The 18 vertices so far, 3 for the triangle and 6 for a quad that would have been merged
        // had the strip stayed open.
        EXPECT_EQ(27u, flat.size());
    }
}

TEST(LightMeshBuilder, MergeLastQuadsJoinsNeighboursAlongX)
{
    const ToolMoveList moves({0});
    for (bool split13 : {false, true})
    {
        SCOPED_TRACE(split13 ? "split13" : "split02");
        qvvExtTriangulatorLightMeshBuilder builder;
        builder.SetColorSchemes(MakeToolSchemes(&moves));
        builder.Begin();
        // Merging has to be harmless with no quad at all, and again below with just one.
        builder.MergeLastQuads();
        builder.AddQuad(MakeVertex(0, 0, 1), MakeVertex(2, 0, 1), MakeVertex(2, 1, 1),
                        MakeVertex(0, 1, 1), split13);
        builder.MergeLastQuads();
        EXPECT_EQ(6u, builder.GetResult().m_flatVertices.size());
        // The next quad lies beside the last one and not behind it, so it begins a strip of its
        // own; joining the two is left to MergeLastQuads.
        builder.StartStrip();
        builder.AddQuad(MakeVertex(2, 0, 1), MakeVertex(5, 0, 1), MakeVertex(5, 1, 1),
                        MakeVertex(2, 1, 1), split13);
        ASSERT_EQ(12u, builder.GetResult().m_flatVertices.size());
        // The quads share the edge at x = 2 and lie in one plane, so the pair becomes a single
        // rectangle from x = 0 to 5 and the second quad's six vertices go away.
        builder.MergeLastQuads();
        const std::vector<qvvTriangulationVertex>& flat = builder.GetResult().m_flatVertices;
        ASSERT_EQ(6u, flat.size());
        EXPECT_NEAR(5.0L, ProjectedArea(flat), 1e-9L);
        // Every corner lies on the joined rectangle's corners.
        for (const qvvTriangulationVertex& v : flat)
        {
            EXPECT_TRUE(v.m_position[0] == 0.0f || v.m_position[0] == 5.0f) << v.m_position[0];
            EXPECT_TRUE(v.m_position[1] == 0.0f || v.m_position[1] == 1.0f) << v.m_position[1];
        }

        // A quad in another row is left alone.
        builder.StartStrip();
        // Its x range begins where the joined rectangle ends, but its rows run from 2 to 3 instead
        // of 0 to 1, so there is no common edge. The area grows by 2 * 1 to 7.
        builder.AddQuad(MakeVertex(5, 2, 1), MakeVertex(7, 2, 1), MakeVertex(7, 3, 1),
                        MakeVertex(5, 3, 1), split13);
        builder.MergeLastQuads();
        EXPECT_EQ(12u, flat.size());
        EXPECT_NEAR(7.0L, ProjectedArea(flat), 1e-9L);
    }
}

TEST(LightMeshBuilder, FinishMapsTheResultAndStreamsTheSameFacets)
{
    const ToolMoveList moves({0});
    const std::string path = ::testing::TempDir() + "light_builder_facets.stl";
    qvvExtTriangulatorLightMeshBuilder builder;
    builder.SetColorSchemes(MakeToolSchemes(&moves));
    const float scale[3] = {2.0f, 3.0f, 0.5f};
    const float offset[3] = {1.0f, -1.0f, 10.0f};
    builder.SetScale(scale);
    builder.SetOffset(offset);
    {
        qvvBinarySTLWriter writer(path);
        // The builder is given a plain pointer to a writer that ends with this block, so it must
        // be replaced by null before the builder is used again.
        builder.SetWriter(&writer);
        builder.Begin();
        builder.AddTriangle(MakeVertex(0, 0, 0, 0.5f, 0, 0, 2), MakeVertex(1, 0, 0, 0.5f, 0, 0, 2),
                            MakeVertex(0, 1, 4, 0.5f, 0, 0, 2));
        builder.AddQuad(MakeVertex(0, 0, 2), MakeVertex(1, 0, 2), MakeVertex(1, 1, 2),
                        MakeVertex(0, 1, 2), false);
        builder.Finish(Units::METRIC);
        // One facet for the triangle and two for the quad.
        EXPECT_EQ(3u, writer.GetFacetCount());
        // The file must be closed before it is read back below, or its last bytes and the facet
        // count might still be missing.
        EXPECT_EQ(0, writer.Close());
    }
    const std::vector<qvvTriangulationVertex>& flat = builder.GetResult().m_flatVertices;
    ASSERT_EQ(9u, flat.size());
    EXPECT_EQ((std::vector<float>{1, -1, 10}), Position(flat[0]));
    // The corner (0, 1, 4) maps to (0 * 2 + 1, 1 * 3 - 1, 4 * 0.5 + 10) = (1, 2, 12).
    EXPECT_EQ((std::vector<float>{1, 2, 12}), Position(flat[2]));
    // The slanted normal (0, 0, 1) of a corner stays (0, 0, 1); the quad's
    // face normal too.
    EXPECT_EQ((std::vector<float>{0, 0, 1}), Normal(flat[0]));
    EXPECT_EQ((std::vector<float>{0, 0, 1}), Normal(flat[5]));

    // The file's facet corners are the result's positions, in order.
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    // A binary STL file has an 80-byte header, a 4-byte facet count and 50 bytes per facet: twelve
    // floats and a 2-byte attribute. Three facets make 84 + 150 = 234 bytes.
    ASSERT_EQ(84u + 3u * 50u, bytes.size());
    uint32_t count = 0;
    std::memcpy(&count, &bytes[80], 4);
    EXPECT_EQ(3u, count);
    for (std::size_t f = 0; f < 3; ++f)
        for (std::size_t k = 0; k < 3; ++k)
        {
            float p[3];
            // The 12 bytes skipped in each facet are its normal. Corner 2 of facet 1 thus starts
            // at 84 + 50 + 12 + 24 = 170. Copying the bytes avoids reading floats from unaligned
            // addresses.
            std::memcpy(p, &bytes[84 + f * 50 + 12 + k * 12], 12);
            EXPECT_EQ(Position(flat[3 * f + k]), std::vector<float>(p, p + 3))
                << "facet " << f << " corner " << k;
        }
    std::remove(path.c_str());

    // Without a writer and with the identity, only normals are renormalised.
    builder.SetWriter(nullptr);
    const float one[3] = {1, 1, 1};
    const float zero[3] = {0, 0, 0};
    builder.SetScale(one);
    builder.SetOffset(zero);
    builder.Begin();
    // Begin has to discard the nine vertices of the previous build.
    EXPECT_TRUE(builder.GetResult().IsEmpty());
    builder.AddTriangle(MakeVertex(0, 0, 0, 0.5f, 0, 3, 4), MakeVertex(1, 0, 0, 0.5f, 0, 3, 4),
                        MakeVertex(0, 1, 0, 0.5f, 0, 3, 4));
    // This must be a copy, since Finish changes the builder's result in place and a reference
    // would compare it with itself.
    const qvvTriangulationResult before = builder.GetResult();
    builder.Finish(Units::METRIC);
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Position(before.m_flatVertices[i]), Position(flat[i]));
        // The given normal (0, 3, 4) has length 5, so it becomes (0, 0.6, 0.8).
        EXPECT_FLOAT_EQ(0.6f, flat[i].m_normal[1]);
        EXPECT_FLOAT_EQ(0.8f, flat[i].m_normal[2]);
    }
}

} // namespace test_render_mesh_builders
