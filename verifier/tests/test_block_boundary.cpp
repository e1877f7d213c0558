#include "foundation/misc/qvException.h"
#include "verifier/render/qvvFieldSubVolumes2d.h"
#include "verifier/tests/qvvTestFields.h"
#include "verifier/workpiece/qvvBlockBoundaryGrid.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace test_block_boundary
{

using namespace Verifier;

namespace
{

typedef qvvExtFieldWorkpiece::ViewIndex View;
typedef std::array<float, 3> World;

// Three views over the world box (10, 20, 30) + [0, 4]^3 with unit cells, so
// nail k of an axis lies at its origin + k. The material is the box
// [11, 13] x [21, 23] x [31, 33], filled into every view by hand.
class BlockStock : public ::testing::Test
{
public:
    static constexpr float kOrigin[3] = {10.0f, 20.0f, 30.0f};
    static constexpr float kLow = 1.0f;
    static constexpr float kHigh = 3.0f;

protected:
    void SetUp() override
    {
        const float extent[3] = {4.0f, 4.0f, 4.0f};
        // A view's first grid axis is world axis v, its second v + 1, its
        // nails run along v + 2 (modulo 3).
        for (const View view : {qvvExtFieldWorkpiece::VIEW_XYZ, qvvExtFieldWorkpiece::VIEW_YZX,
                                qvvExtFieldWorkpiece::VIEW_ZXY})
        {
            const int first = FirstAxis(view);
            const float origin[3] = {kOrigin[first], kOrigin[(first + 1) % 3],
                                     kOrigin[(first + 2) % 3]};
            qvvListSurface& surface = m_workpiece.GetView(view);
            surface.Initialize(extent, origin, 1.0f, 1.0f);
            for (int i = 1; i <= 3; ++i)
                for (int j = 1; j <= 3; ++j)
                {
                    qvvSurfaceElementList& nail = *surface.GetNailForWrite(i, j);
                    nail.clear();
                    nail.push_back(qvvSurfaceElement(kLow, 0.0f, 0.0f, -1.0f, 0));
                    nail.push_back(qvvSurfaceElement(kHigh, 0.0f, 0.0f, 1.0f, 0));
                }
        }
        misc::qvAutoPointer<qvvEngineColorSchemes> schemes(new qvvEngineColorSchemes());
        schemes->SetMeshColor(qvvColor(uint8_t(10), uint8_t(20), uint8_t(30)));
        m_workpiece.SetColorSchemes(schemes);
    }

    static int FirstAxis(View view)
    {
        return view == qvvExtFieldWorkpiece::VIEW_XYZ   ? 0
               : view == qvvExtFieldWorkpiece::VIEW_YZX ? 1
                                                        : 2;
    }
    static int NailAxis(View view) { return (FirstAxis(view) + 2) % 3; }

    // The block of all 5 x 5 nails and cells [0, 4) along them.
    std::vector<qvvBlockBoundaryPoint> CollectAll(View view)
    {
        qvvBlockBoundaryGrid grid;
        grid.m_rowLength = 5;
        grid.m_nails.resize(25);
        CollectBlockBoundaryPoints(m_workpiece, view, 0, 0, 0, 4, grid);
        std::vector<qvvBlockBoundaryPoint> all;
        for (const std::vector<qvvBlockBoundaryPoint>& nail : grid.m_nails)
            all.insert(all.end(), nail.begin(), nail.end());
        return all;
    }

    static World Position(const qvvBlockBoundaryPoint& p) { return World{p.m_x, p.m_y, p.m_z}; }

    qvvExtFieldWorkpiece m_workpiece;
};

constexpr float BlockStock::kOrigin[3];

bool OnFace(float value, int axis)
{
    const float o = BlockStock::kOrigin[axis];
    return value == o + BlockStock::kLow || value == o + BlockStock::kHigh;
}

} // namespace

// Every point lies on the box surface, on the face across its view's nails,
// with that face's outward normal in world axes. Where two faces meet, the
// view along the other face's axis finds the same world point.
TEST_F(BlockStock, ThreeViewsGiveTheSameWorldPoints)
{
    const View views[3] = {qvvExtFieldWorkpiece::VIEW_XYZ, qvvExtFieldWorkpiece::VIEW_YZX,
                           qvvExtFieldWorkpiece::VIEW_ZXY};
    std::vector<qvvBlockBoundaryPoint> points[3];
    for (int v = 0; v < 3; ++v)
        points[v] = CollectAll(views[v]);
    auto viewAlong = [&](int axis) -> const std::vector<qvvBlockBoundaryPoint>&
    {
        for (int v = 0; v < 3; ++v)
            if (NailAxis(views[v]) == axis)
                return points[v];
        throw std::logic_error("no view");
    };

    size_t shared = 0;
    for (int v = 0; v < 3; ++v)
    {
        SCOPED_TRACE("view " + std::to_string(v));
        // 3 x 3 nails with one interval each.
        ASSERT_EQ(points[v].size(), 18u);
        const int along = NailAxis(views[v]);
        for (const qvvBlockBoundaryPoint& p : points[v])
        {
            const World w = Position(p);
            const World n = {p.m_normalX, p.m_normalY, p.m_normalZ};
            for (int axis = 0; axis < 3; ++axis)
            {
                EXPECT_GE(w[axis], kOrigin[axis] + kLow);
                EXPECT_LE(w[axis], kOrigin[axis] + kHigh);
            }
            ASSERT_TRUE(OnFace(w[along], along));
            const bool lowFace = w[along] == kOrigin[along] + kLow;
            EXPECT_EQ(p.m_entering, lowFace);
            EXPECT_FLOAT_EQ(p.m_height, lowFace ? kLow : kHigh);
            EXPECT_EQ(p.m_cellIndex, lowFace ? 1 : 3);
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_EQ(n[axis], axis == along ? (lowFace ? -1.0f : 1.0f) : 0.0f);

            for (int axis = 0; axis < 3; ++axis)
            {
                if (axis == along || !OnFace(w[axis], axis))
                    continue;
                const std::vector<qvvBlockBoundaryPoint>& other = viewAlong(axis);
                bool found = false;
                for (const qvvBlockBoundaryPoint& q : other)
                    found = found || Position(q) == w;
                EXPECT_TRUE(found) << w[0] << ", " << w[1] << ", " << w[2];
                ++shared;
            }
        }
    }
    // Per view: 8 of 9 nails are on the rim, the 4 corner nails on two faces.
    EXPECT_EQ(shared, 3u * 2u * (8u + 4u));
}

// A block at the last nails reads only the nails that exist; the grid must
// hold every nail position the block spans.
TEST_F(BlockStock, BlockAtTheLastNailsIsClipped)
{
    qvvBlockBoundaryGrid grid;
    grid.m_rowLength = 3;
    grid.m_nails.resize(9);
    // Nails 2..4 on both axes: (2, 2), (2, 3), (3, 2), (3, 3) hold material.
    CollectBlockBoundaryPoints(m_workpiece, qvvExtFieldWorkpiece::VIEW_XYZ, 2, 2, 0, 4, grid);
    const std::vector<size_t> expected = {2, 2, 0, 2, 2, 0, 0, 0, 0};
    for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_EQ(grid.m_nails[k].size(), expected[k]) << k;
    EXPECT_FLOAT_EQ(grid.m_nails[4][0].m_x, 13.0f);
    EXPECT_FLOAT_EQ(grid.m_nails[4][0].m_y, 23.0f);
    // The nail axis of XYZ is z: the ZXY view's first axis.
    EXPECT_EQ(grid.m_nailScaling.m_count, 5);
    EXPECT_FLOAT_EQ(grid.m_nailScaling.m_origin, 30.0f);

    qvvBlockBoundaryGrid small;
    small.m_rowLength = 3;
    small.m_nails.resize(4);
    EXPECT_THROW(
        CollectBlockBoundaryPoints(m_workpiece, qvvExtFieldWorkpiece::VIEW_XYZ, 2, 2, 0, 4, small),
        std::out_of_range);
    // A block beyond the grid reads nothing.
    EXPECT_NO_THROW(
        CollectBlockBoundaryPoints(m_workpiece, qvvExtFieldWorkpiece::VIEW_XYZ, 7, 7, 0, 4, small));
}

// Along the nail the block holds the cells [c, c + d): an element in cell
// c + d ends the walk, one in cell c is taken.
TEST_F(BlockStock, CellsAlongTheNailAreHalfOpen)
{
    struct Case
    {
        int32_t c;
        int32_t d;
        std::vector<float> heights;
    };
    const std::vector<Case> cases = {
        {1, 2, {kLow}},        {0, 3, {kLow}},  {2, 1, {}},
        {1, 3, {kLow, kHigh}}, {3, 1, {kHigh}}, {0, 1, {}},
    };
    for (const View view : {qvvExtFieldWorkpiece::VIEW_XYZ, qvvExtFieldWorkpiece::VIEW_ZXY})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::to_string(c.c) + " + " + std::to_string(c.d));
            qvvBlockBoundaryGrid grid;
            grid.m_rowLength = 5;
            grid.m_nails.resize(25);
            // The block's first nail is (2, 2), inside the material.
            CollectBlockBoundaryPoints(m_workpiece, view, 2, 2, c.c, c.d, grid);
            const std::vector<qvvBlockBoundaryPoint>& nail = grid.m_nails[0];
            ASSERT_EQ(nail.size(), c.heights.size());
            for (size_t k = 0; k < nail.size(); ++k)
                EXPECT_EQ(nail[k].m_height, c.heights[k]);
        }
    }
}

TEST_F(BlockStock, PointsCarryChunkAndColour)
{
    qvvListSurface& yzx = m_workpiece.GetView(qvvExtFieldWorkpiece::VIEW_YZX);
    (*yzx.GetNailForWrite(2, 2))[1].m_data.m_marker = 7.9f;
    qvvBlockBoundaryGrid grid;
    grid.m_rowLength = 5;
    grid.m_nails.resize(25);
    CollectBlockBoundaryPoints(m_workpiece, qvvExtFieldWorkpiece::VIEW_YZX, 0, 0, 0, 4, grid);
    const std::vector<qvvBlockBoundaryPoint>& nail = grid.m_nails[2 + 2 * 5];
    ASSERT_EQ(nail.size(), 2u);
    EXPECT_EQ(nail[0].m_chunkId, 0);
    EXPECT_EQ(nail[1].m_chunkId, 7);
    EXPECT_TRUE(nail[1].m_color == qvvColor(uint8_t(10), uint8_t(20), uint8_t(30)));
    // YZX cell (2, 2) is y = 22, z = 32; its exit lies at x = 13.
    EXPECT_FLOAT_EQ(nail[1].m_x, 13.0f);
    EXPECT_FLOAT_EQ(nail[1].m_y, 22.0f);
    EXPECT_FLOAT_EQ(nail[1].m_z, 32.0f);

    qvvExtFieldWorkpiece bare;
    const float extent[3] = {4.0f, 4.0f, 4.0f};
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    bare.GetView(qvvExtFieldWorkpiece::VIEW_XYZ).Initialize(extent, origin, 1.0f, 1.0f);
    // Without material no point is made, so the missing colours do not matter.
    EXPECT_NO_THROW(
        CollectBlockBoundaryPoints(bare, qvvExtFieldWorkpiece::VIEW_XYZ, 0, 0, 0, 4, grid));
    qvvSurfaceElementList& nail00 =
        *bare.GetView(qvvExtFieldWorkpiece::VIEW_XYZ).GetNailForWrite(0, 0);
    nail00.push_back(qvvSurfaceElement(1.0f, 0.0f, 0.0f, -1.0f, 0));
    nail00.push_back(qvvSurfaceElement(2.0f, 0.0f, 0.0f, 1.0f, 0));
    try
    {
        CollectBlockBoundaryPoints(bare, qvvExtFieldWorkpiece::VIEW_XYZ, 0, 0, 0, 4, grid);
        FAIL() << "no exception";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(e.GetErrorMessage(), "Accessing QV_NULL pointer");
    }
}

// Blocks of S nails per axis: ceil(count / S) per axis, row by row.
TEST(RenderSubVolumes2d, OneEntryPerBlock)
{
    struct Case
    {
        int32_t countX;
        int32_t countY;
        int32_t size;
        int32_t blocksX;
        int32_t blocksY;
    };
    for (const Case& c : {Case{5, 30, 3, 2, 10}, Case{5, 5, 1, 5, 5}, Case{16, 17, 16, 1, 2},
                          Case{0, 4, 2, 0, 2}, Case{1, 1, 32, 1, 1}})
    {
        SCOPED_TRACE(std::to_string(c.countX) + " x " + std::to_string(c.countY));
        const qvVeskanVerifier::FieldCoordinateScaling x =
            qvvtest::MakeScaling(c.countX, 0.5f, 1.0f);
        const qvVeskanVerifier::FieldCoordinateScaling y =
            qvvtest::MakeScaling(c.countY, 2.0f, -3.0f);
        qvvFieldRenderSubVolumes2d<> blocks(x, y, c.size, c.size);
        EXPECT_EQ(blocks.GetCount(), static_cast<size_t>(c.blocksX * c.blocksY));
        EXPECT_EQ(blocks.GetAxisX().m_blockCount, c.blocksX);
        EXPECT_EQ(blocks.GetAxisY().m_blockCount, c.blocksY);
        EXPECT_FLOAT_EQ(blocks.GetAxisX().m_blockLength, 0.5f * static_cast<float>(c.size));
        EXPECT_FLOAT_EQ(blocks.GetAxisY().m_coveredLength,
                        2.0f * static_cast<float>(c.size * c.blocksY));
        EXPECT_EQ(blocks.GetScalingY().m_origin, -3.0f);
        for (const qvvOpenGLRenderSubVolume& block : blocks.GetSubVolumes())
        {
            EXPECT_EQ(block.m_displayList, -1);
            EXPECT_EQ(block.m_changed, 1);
        }
        if (c.blocksX > 0)
        {
            EXPECT_EQ(&blocks.At(c.blocksX - 1, 0), &blocks.GetSubVolumes()[c.blocksX - 1]);
        }
        EXPECT_THROW(blocks.At(c.blocksX, 0), std::out_of_range);
        EXPECT_THROW(blocks.At(0, -1), std::out_of_range);
    }
    try
    {
        qvvFieldRenderSubVolumes2d<> blocks(qvvtest::MakeScaling(4, 1.0f, 0.0f),
                                            qvvtest::MakeScaling(4, 1.0f, 0.0f), 0, 1);
        FAIL() << "no exception";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(e.GetErrorMessage(), "Render block size must be at least 1");
    }
}

} // namespace test_block_boundary
