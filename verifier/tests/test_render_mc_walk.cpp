#include "verifier/render/qvvDexelCubeWalk.h"
#include "verifier/tests/qvvChunkSolids.h"
#include "verifier/tests/qvvDexelBlockFixtures.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"

#include "foundation/misc/qvcadcamException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace test_render_mc_walk
{

using namespace Verifier;

namespace
{

typedef qvvVertexDataPoint Vertex;
typedef std::array<float, 3> Key;

struct Triangle
{
    Vertex v[3];
    uint8_t cube;
    int32_t layer;
    float cellX;
    float cellY;
    bool collected;
};

// The walk with field space as its world; every triangle is kept.
class RecordingWalk : public qvvDexelCubeWalk
{
public:
    using qvvDexelCubeWalk::EmitCube;
    using qvvDexelCubeWalk::m_cornerNails;
    using qvvDexelCubeWalk::m_current;
    using qvvDexelCubeWalk::m_layer;
    using qvvDexelCubeWalk::m_remaining;
    using qvvDexelCubeWalk::RepairMidpointVertices;
    using qvvDexelCubeWalk::VertexOnXEdge;
    using qvvDexelCubeWalk::WalkCells;

    void Walk(const qvvExtFieldWorkpiece& workpiece, float c0, float c1, float r0, float r1)
    {
        WalkCells(workpiece, c0, c1, r0, r1);
    }
    void WalkAll(const qvvExtFieldWorkpiece& workpiece)
    {
        Walk(workpiece, -1.0f, workpiece.GetNailCountX(), -1.0f, workpiece.GetNailCountY());
    }

    std::vector<Triangle> m_triangles;
    float m_cellX = 0.0f;
    float m_cellY = 0.0f;

protected:
    bool IsRowWalked(float y) const override
    {
        // Remembers the cell for the triangles that follow.
        const_cast<RecordingWalk*>(this)->m_cellY = y;
        return true;
    }
    bool IsColumnWalked(float x) const override
    {
        const_cast<RecordingWalk*>(this)->m_cellX = x;
        return true;
    }
    void EmitCubeTriangle(Vertex vertices[3]) override
    {
        RepairMidpointVertices(vertices);
        Add(vertices[0], vertices[1], vertices[2], false);
    }
    void EmitFaceTriangle(const Vertex& a, const Vertex& b, const Vertex& c) override
    {
        Add(a, b, c, true);
    }
    void MapToWorld(Vertex&) const override {}

private:
    void Add(const Vertex& a, const Vertex& b, const Vertex& c, bool collected)
    {
        Triangle t;
        t.v[0] = a;
        t.v[1] = b;
        t.v[2] = c;
        t.cube = m_cubeIndex;
        t.layer = m_layer;
        t.cellX = m_cellX;
        t.cellY = m_cellY;
        t.collected = collected;
        m_triangles.push_back(t);
    }
};

Key KeyOf(const Vertex& v)
{
    return Key{{v.x, v.y, v.z}};
}

// Field space to world: columns and rows by the XYZ grid, heights from its
// z origin.
struct WorldMap
{
    explicit WorldMap(qvvExtFieldWorkpiece& workpiece)
    {
        const qvvListSurfaceView grid(workpiece.GetView(qvvExtFieldWorkpiece::VIEW_XYZ));
        step[0] = grid.GetXScaling().m_step;
        step[1] = grid.GetYScaling().m_step;
        origin[0] = grid.GetXScaling().m_origin;
        origin[1] = grid.GetYScaling().m_origin;
        origin[2] = grid.GetZOffset();
    }
    std::array<long double, 3> operator()(const Vertex& v) const
    {
        return {{static_cast<long double>(v.x) * step[0] + origin[0],
                 static_cast<long double>(v.y) * step[1] + origin[1],
                 static_cast<long double>(v.z) + origin[2]}};
    }
    float step[2];
    float origin[3];
};

// Divergence volume of the triangles, in world units.
long double Volume(const std::vector<Triangle>& triangles, const WorldMap& map)
{
    long double sum = 0.0L;
    for (const Triangle& t : triangles)
    {
        const auto a = map(t.v[0]);
        const auto b = map(t.v[1]);
        const auto c = map(t.v[2]);
        sum += a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
               a[2] * (b[0] * c[1] - b[1] * c[0]);
    }
    return sum / 6.0L;
}

// Every directed edge has exactly one opposite partner (with splitting,
// after cutting edges at the vertices inside them).
std::string ClosednessDefect(const std::vector<Triangle>& triangles, bool splitAtVertices)
{
    std::vector<qvvtest::PositionTriangle> keys;
    for (const Triangle& t : triangles)
        keys.push_back({{KeyOf(t.v[0]), KeyOf(t.v[1]), KeyOf(t.v[2])}});
    return qvvtest::ClosednessDefect(keys, splitAtVertices);
}

using qvvtest::SolidArea;
using qvvtest::SolidVolume;
typedef qvvtest::DexelFixture Fixture;

std::vector<Fixture> Fixtures()
{
    return qvvtest::DexelFixtures();
}

class DexelCubeWalk : public ::testing::Test
{
protected:
    void SetUp() override { m_schemes.reset(new qvvEngineColorSchemes()); }

    // The box fixture's block, walked cube by cube without the collector.
    static std::unique_ptr<qvvExtFieldWorkpiece> WalkBoxWithoutCollector(const Fixture& box,
                                                                         RecordingWalk& walk)
    {
        auto workpiece = qvvtest::MakeSolidWorkpiece(box.solid, true, box.size);
        qvvtest::ScopedDebugSettings settings("[DebugEngine]\nUseMCCollector=0\n");
        walk.WalkAll(*workpiece);
        return workpiece;
    }

    std::unique_ptr<qvvEngineColorSchemes> m_schemes;
};

// The walk of a block gives a closed surface of the solid's volume, within
// the cell-sized chamfers along its edges; with the collector on the merged
// squares leave T-junctions only and the same volume.
TEST_F(DexelCubeWalk, BoxAndPocketSurfacesAreClosedWithTheSolidsVolume)
{
    for (const Fixture& fixture : Fixtures())
    {
        auto workpiece = qvvtest::MakeSolidWorkpiece(fixture.solid, true, fixture.size);
        const WorldMap map(*workpiece);
        long double volumes[2] = {0.0L, 0.0L};
        size_t counts[2] = {0, 0};
        for (int collector = 0; collector < 2; ++collector)
        {
            SCOPED_TRACE(std::string(fixture.name) + (collector ? ", collector on" : ", off"));
            qvvtest::ScopedDebugSettings settings(std::string("[DebugEngine]\nUseMCCollector=") +
                                                  (collector ? "1" : "0") + "\n");
            RecordingWalk walk;
            walk.WalkAll(*workpiece);
            ASSERT_FALSE(walk.m_triangles.empty());
            EXPECT_EQ("", ClosednessDefect(walk.m_triangles, collector == 1));
            volumes[collector] = Volume(walk.m_triangles, map);
            counts[collector] = walk.m_triangles.size();
            // Material beyond the outermost nails ends in the middle of the
            // open cells outside them.
            qvvtest::Solid clipped = fixture.solid;
            for (qvvtest::SolidBox& b : clipped)
            {
                for (int k = 0; k < 2; ++k)
                {
                    const float count =
                        k == 0 ? workpiece->GetNailCountX() : workpiece->GetNailCountY();
                    b.lo[k] = std::max(b.lo[k], map.origin[k] - 0.5f * map.step[k]);
                    b.hi[k] = std::min(b.hi[k], map.origin[k] + (count - 0.5f) * map.step[k]);
                }
            }
            const long double expected = SolidVolume(clipped);
            // The faces are exact; the chamfers along the edges take less
            // than a quarter cell of the faces they join (about 0.08 here).
            const long double cell = std::max(map.step[0], map.step[1]);
            EXPECT_NEAR(static_cast<double>(expected), static_cast<double>(volumes[collector]),
                        static_cast<double>(0.25L * cell * SolidArea(clipped)));
            bool anyCollected = false;
            for (const Triangle& t : walk.m_triangles)
                anyCollected = anyCollected || t.collected;
            EXPECT_EQ(collector == 1, anyCollected);
        }
        EXPECT_NEAR(static_cast<double>(volumes[0]), static_cast<double>(volumes[1]), 1e-3);
        EXPECT_LT(counts[1], counts[0]) << fixture.name;
    }
}

// Every horizontal face of the box lies at its exact height, and every
// vertical face at its exact coordinate.
TEST_F(DexelCubeWalk, FacesOfABoxLieOnTheBoxPlanes)
{
    const Fixture box = Fixtures()[0];
    RecordingWalk walk;
    const auto workpiece = WalkBoxWithoutCollector(box, walk);
    const WorldMap map(*workpiece);
    const qvvtest::SolidBox& b = box.solid[0];
    for (const Triangle& t : walk.m_triangles)
    {
        for (const Vertex& v : t.v)
        {
            const auto p = map(v);
            int onPlanes = 0;
            for (int k = 0; k < 3; ++k)
                if (std::fabs(static_cast<double>(p[k] - b.lo[k])) < 1e-4 ||
                    std::fabs(static_cast<double>(p[k] - b.hi[k])) < 1e-4)
                    ++onPlanes;
            // Layer planes are no box planes: a wall vertex lies on one box
            // plane, a top or bottom vertex (an element) on its height.
            EXPECT_GE(onPlanes, 1)
                << "(" << static_cast<double>(p[0]) << ", " << static_cast<double>(p[1]) << ", "
                << static_cast<double>(p[2]) << ")";
            EXPECT_NE(-42.0f, v.m_data.m_value);
        }
    }
}

// A side of material several layers tall is built one wall cube (equal
// nibbles, here 0x33: material at the lower y) per layer between the top
// and the bottom crossing.
TEST_F(DexelCubeWalk, WallsAreBuiltLayerByLayer)
{
    const Fixture box = Fixtures()[0];
    RecordingWalk walk;
    const auto workpiece = WalkBoxWithoutCollector(box, walk);
    const WorldMap map(*workpiece);
    const qvvtest::SolidBox& b = box.solid[0];
    const float rZ = 1.0f / workpiece->GetView(qvvExtFieldWorkpiece::VIEW_ZXY).GetCellSize().x;
    // Cells whose lower row lies inside the box and whose upper row outside.
    std::map<std::pair<float, float>, std::vector<const Triangle*>> cells;
    for (const Triangle& t : walk.m_triangles)
        cells[std::make_pair(t.cellX, t.cellY)].push_back(&t);
    int wallCells = 0;
    for (const auto& cell : cells)
    {
        std::vector<std::pair<uint8_t, int32_t>> cubes;
        for (const Triangle* t : cell.second)
            if (cubes.empty() || cubes.back() != std::make_pair(t->cube, t->layer))
                cubes.push_back(std::make_pair(t->cube, t->layer));
        if (cubes.size() < 3 || cubes.front().first != 0x03 || cubes.back().first != 0x30)
            continue;
        ++wallCells;
        SCOPED_TRACE("cell " + std::to_string(cell.first.first) + ", " +
                     std::to_string(cell.first.second));
        // The material between the top and the bottom height spans more
        // than two layers, so there is at least one wall layer.
        const int layersInside = static_cast<int>(std::floor((b.hi[2] - map.origin[2]) / rZ)) -
                                 static_cast<int>(std::floor((b.lo[2] - map.origin[2]) / rZ));
        EXPECT_EQ(static_cast<size_t>(layersInside + 1), cubes.size());
        for (size_t k = 1; k + 1 < cubes.size(); ++k)
        {
            EXPECT_EQ(0x33, cubes[k].first);
            EXPECT_EQ(cubes[k - 1].second - 1, cubes[k].second) << "layers one by one";
        }
        EXPECT_EQ(cubes[cubes.size() - 2].second - 1, cubes.back().second);
        // Every wall triangle lies on the box's side at higher y, inside its
        // layer.
        for (const Triangle* t : cell.second)
        {
            if (t->cube != 0x33)
                continue;
            for (const Vertex& v : t->v)
            {
                EXPECT_NEAR(b.hi[1], static_cast<double>(map(v)[1]), 1e-4);
                EXPECT_GE(v.z, static_cast<float>(t->layer) * rZ - 1e-5f);
                EXPECT_LE(v.z, static_cast<float>(t->layer + 1) * rZ + 1e-5f);
            }
        }
    }
    EXPECT_GT(wallCells, 0);
}

// The vertex of a horizontal edge without a crossing element lies at the
// edge's middle and takes the data of the last vertex of its triangle that
// found one.
TEST(DexelCubeWalkRepair, MidpointVerticesTakeTheDataOfTheirTriangle)
{
    auto make = [](float value, float nx)
    {
        Vertex v;
        v.m_data.m_value = value;
        v.m_data.m_normalX = nx;
        v.m_data.m_normalZ = 0.0f;
        v.m_data.m_flag = static_cast<uint8_t>(value);
        v.x = value;
        return v;
    };
    struct Case
    {
        float values[3];
        float expected[3];
    };
    const Case cases[] = {
        {{-42.0f, 1.0f, 2.0f}, {2.0f, 1.0f, 2.0f}},
        {{1.0f, -42.0f, 2.0f}, {1.0f, 2.0f, 2.0f}},
        {{1.0f, 2.0f, -42.0f}, {1.0f, 2.0f, 2.0f}},
        // A vertex repaired earlier counts for the later ones.
        {{-42.0f, -42.0f, 3.0f}, {3.0f, 3.0f, 3.0f}},
        {{-42.0f, 3.0f, -42.0f}, {3.0f, 3.0f, 3.0f}},
        {{-42.0f, -42.0f, -42.0f}, {-42.0f, -42.0f, -42.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.values[0]) + " " + std::to_string(c.values[1]) + " " +
                     std::to_string(c.values[2]));
        Vertex v[3] = {make(c.values[0], 0.5f), make(c.values[1], 0.25f), make(c.values[2], 1.0f)};
        RecordingWalk::RepairMidpointVertices(v);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(c.expected[k], v[k].m_data.m_value);
            EXPECT_EQ(static_cast<uint8_t>(c.expected[k]), v[k].m_data.m_flag);
            EXPECT_EQ(c.values[k], v[k].x) << "positions stay";
        }
    }
}

TEST_F(DexelCubeWalk, AMissingCrossingGivesARepairedMidpointVertex)
{
    const Fixture box = Fixtures()[0];
    auto workpiece = qvvtest::MakeSolidWorkpiece(box.solid, true, box.size);
    // Values tell the views apart: Z nails 1, X nails 2, Y nails 3.
    const float values[3] = {1.0f, 2.0f, 3.0f};
    for (int view = 0; view < 3; ++view)
    {
        qvvListSurface& surface =
            workpiece->GetView(static_cast<qvvExtFieldWorkpiece::ViewIndex>(view));
        const qvvListSurfaceView grid(surface);
        for (int j = 0; j < grid.GetYScaling().m_count; ++j)
            for (int i = 0; i < grid.GetXScaling().m_count; ++i)
                if (grid.GetNail(i, j) != nullptr && !grid.GetNail(i, j)->empty())
                    for (qvvSurfaceElement& e : *grid.GetNailForWrite(i, j))
                        e.m_data.m_value = values[view];
    }
    // Take the exits out of one X nail (YZX cell (y, layer)) in the middle
    // of the box's side at higher x.
    qvvListSurface& yzx = workpiece->GetView(qvvExtFieldWorkpiece::VIEW_YZX);
    const float sX = workpiece->GetView(qvvExtFieldWorkpiece::VIEW_XYZ).GetCellSize().x;
    const int y = 3;
    const int layer = 2;
    qvvSurfaceElementList* nail = yzx.GetNailForWrite(y, layer);
    ASSERT_EQ(2u, nail->size());
    const float exitX = (*nail)[1].m_height * sX;
    nail->pop_back();
    const float column = std::floor(exitX);

    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nUseMCCollector=0\n");
    RecordingWalk walk;
    walk.WalkAll(*workpiece);
    int midpoints = 0;
    for (const Triangle& t : walk.m_triangles)
    {
        for (int k = 0; k < 3; ++k)
        {
            const Vertex& v = t.v[k];
            EXPECT_NE(-42.0f, v.m_data.m_value);
            if (std::fabs(v.x - (column + 0.5f)) < 1e-4f && v.y == static_cast<float>(y))
            {
                ++midpoints;
                // The data of another vertex of the triangle.
                bool fromTriangle = false;
                for (int other = 0; other < 3; ++other)
                    fromTriangle = fromTriangle || (other != k && EqualVertexData(t.v[other], v) &&
                                                    t.v[other].m_data.m_value != -42.0f);
                EXPECT_TRUE(fromTriangle);
            }
        }
    }
    EXPECT_GT(midpoints, 0);
}

// A triangle that needs the vertical-edge vertex of a corner without a
// current element is dropped; the other triangles of its cube stay.
TEST_F(DexelCubeWalk, AMissingZElementDropsTheTriangle)
{
    const Fixture box = Fixtures()[0];
    auto workpiece = qvvtest::MakeSolidWorkpiece(box.solid, true, box.size);
    struct Case
    {
        uint8_t cube;
        int missingCorner;
        size_t triangles;
    };
    // 1: (0 3 8). 3: (3 8 9), (1 3 9). 49: (3 7 5), (9 3 5), (0 3 9).
    const Case cases[] = {{1, -1, 1}, {1, 0, 0},  {3, -1, 2}, {3, 0, 1},
                          {3, 1, 0},  {49, 1, 1}, {49, 0, 3}};
    const qvvSurfaceElementList* nail = workpiece->GetNail(2, 2);
    ASSERT_TRUE(nail != nullptr && nail->size() == 2u);
    for (const Case& c : cases)
    {
        SCOPED_TRACE("cube " + std::to_string(c.cube) + ", missing " +
                     std::to_string(c.missingCorner));
        RecordingWalk walk;
        // Sets the walk up on the workpiece without visiting a cell.
        walk.Walk(*workpiece, 0.0f, 0.0f, 0.0f, 0.0f);
        for (int k = 0; k < 4; ++k)
        {
            walk.m_cornerNails[k] = nail;
            walk.m_remaining[k] = k == c.missingCorner ? -1 : 1;
            walk.m_current[k] = nail->data() + 1;
        }
        walk.m_layer = 1;
        walk.EmitCube(c.cube, 2.0f, 2.0f);
        EXPECT_EQ(c.triangles, walk.m_triangles.size());
    }
}

// Two elements of one Z nail inside one layer produce nothing. The walk
// leaves them in the model, and a range split anywhere gives the same
// triangles as the whole range, however often it is drawn.
TEST_F(DexelCubeWalk, ThinPairsAreSkippedWithoutChangingTheModel)
{
    const Fixture box = Fixtures()[0];
    auto plain = qvvtest::MakeSolidWorkpiece(box.solid, true, box.size);
    auto thin = qvvtest::MakeSolidWorkpiece(box.solid, true, box.size);
    const float rZ = 1.0f / thin->GetView(qvvExtFieldWorkpiece::VIEW_ZXY).GetCellSize().x;
    // A sliver above the box at nail (3, 2), and one below at nail (4, 2),
    // each within one layer.
    qvvListSurface& xyz = thin->GetView(qvvExtFieldWorkpiece::VIEW_XYZ);
    const float top = (*xyz.GetNail(3, 2))[1].m_height;
    const std::pair<int, float> slivers[2] = {{3, (std::floor(top / rZ) + 1.3f) * rZ},
                                              {4, 0.05f * rZ}};
    for (const auto& sliver : slivers)
    {
        qvvSurfaceElementList* nail = xyz.GetNailForWrite(sliver.first, 2);
        ASSERT_EQ(2u, nail->size());
        qvvSurfaceElementList changed;
        const float h = sliver.second;
        changed.push_back(qvvSurfaceElement(h, 0.0f, 0.0f, -1.0f, 0));
        changed.push_back(qvvSurfaceElement(h + 0.2f * rZ, 0.0f, 0.0f, 1.0f, 0));
        for (const qvvSurfaceElement& e : *nail)
            changed.push_back(e);
        std::sort(changed.begin(), changed.end(), LessByHeight);
        static_cast<qvvNailVector&>(*nail) = changed;
    }
    const qvvSurfaceElementList before3 = *xyz.GetNail(3, 2);

    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nUseMCCollector=0\n");
    auto sorted = [](const std::vector<Triangle>& triangles)
    {
        std::vector<std::array<float, 9>> keys;
        for (const Triangle& t : triangles)
            keys.push_back({{t.v[0].x, t.v[0].y, t.v[0].z, t.v[1].x, t.v[1].y, t.v[1].z, t.v[2].x,
                             t.v[2].y, t.v[2].z}});
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    RecordingWalk reference;
    reference.WalkAll(*plain);
    const auto expected = sorted(reference.m_triangles);

    const float countX = thin->GetNailCountX();
    const float countY = thin->GetNailCountY();
    for (int pass = 0; pass < 2; ++pass)
    {
        RecordingWalk whole;
        whole.WalkAll(*thin);
        EXPECT_EQ(expected, sorted(whole.m_triangles)) << "pass " << pass;
    }
    // Ranges ending at the thin nails' columns and starting there.
    for (float split : {3.0f, 4.0f, 5.0f})
    {
        SCOPED_TRACE("split at column " + std::to_string(split));
        RecordingWalk parts;
        parts.Walk(*thin, -1.0f, split, -1.0f, countY);
        parts.Walk(*thin, split, countX, -1.0f, countY);
        EXPECT_EQ(expected, sorted(parts.m_triangles));
    }
    const qvvSurfaceElementList& after3 = *xyz.GetNail(3, 2);
    ASSERT_EQ(before3.size(), after3.size());
    EXPECT_EQ(4u, after3.size());
    for (size_t k = 0; k < after3.size(); ++k)
        EXPECT_EQ(before3[k].m_height, after3[k].m_height);
    EXPECT_EQ(4u, xyz.GetNail(4, 2)->size());
}

TEST_F(DexelCubeWalk, CellsWithoutElementsGiveNothing)
{
    const float size[3] = {4.0f, 4.0f, 4.0f};
    auto workpiece = qvvtest::MakeSolidWorkpiece(qvvtest::Solid(), true, size);
    RecordingWalk walk;
    walk.WalkAll(*workpiece);
    EXPECT_TRUE(walk.m_triangles.empty());
}

// A zero element normal cannot be drawn: the walk throws 2189 and keeps
// what it emitted before.
TEST_F(DexelCubeWalk, AZeroElementNormalThrows2189)
{
    const Fixture box = Fixtures()[0];
    auto workpiece = qvvtest::MakeSolidWorkpiece(box.solid, true, box.size);
    qvvSurfaceElementList* nail =
        workpiece->GetView(qvvExtFieldWorkpiece::VIEW_XYZ).GetNailForWrite(3, 2);
    (*nail)[1].m_data.m_normalZ = 0.0f;
    RecordingWalk walk;
    try
    {
        walk.WalkAll(*workpiece);
        FAIL() << "no exception";
    }
    catch (const qvcadcamException& e)
    {
        EXPECT_EQ(2189u, e.GetErrorCode());
        EXPECT_EQ("Can't normalize null vector.", e.GetErrorMessage());
    }
    EXPECT_FALSE(walk.m_triangles.empty());
}

} // namespace

} // namespace test_render_mc_walk
