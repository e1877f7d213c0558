/*
 * Tests how a stock made of nails is divided into blocks for rendering, and how a block is found
 * to be all air, all material or crossed by the surface. The early tests take the parts alone: the
 * outside-in box walk, world box to block range, range arithmetic, the cell grid and the interval
 * lists. The next ones build on them: a nail group condenses its nails into free and common
 * material intervals, and a RenderInstance uses groups from three views to set a cell's state.
 * That state is compared with the geometry of a cylinder. A group is recomputed after its nails
 * change only if it is marked dirty first.
 */
#include "verifier/render/qvvBoxIteratorRadiusLike.h"
#include "verifier/render/qvvCellBox.h"
#include "verifier/render/qvvFieldSubVolumes3d.h"
#include "verifier/render/qvvIntervalList.h"
#include "verifier/render/qvvNailGroupIntervals.h"
#include "verifier/render/qvvRenderInstance.h"
#include "verifier/render/qvvSubVolumeAxis.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/tests/qvvTestFields.h"
#include "verifier/tests/qvvTestMeshes.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvSurfaceElementList.h"

#include "foundation/tests/test_error_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace test_render_subvolumes
{

using namespace Verifier;
using qvvtest::MakeScaling;
using qvvtest::P3;

namespace
{

// A cell as (i, j, k). Tuples compare element by element, which lets the tests put cells in a
// std::set to find repeats.
typedef std::tuple<int, int, int> Triple;

std::vector<Triple> Walk(int a, int b, int c)
{
    // Drains the iterator into a list. The cap lies far above the largest box walked here, 6 x 4 x
    // 10 = 240 cells, so an iterator that never ends fails a size check instead of hanging the
    // test.
    qvvBoxIteratorRadiusLike it(a, b, c);
    std::vector<Triple> out;
    int32_t i = -1, j = -1, k = -1;
    while (it.Next(i, j, k))
    {
        out.emplace_back(i, j, k);
        if (out.size() > 100000)
            break;
    }
    return out;
}

// Distance of a cell to the surface of the box, counted in cells.
int Depth(const Triple& t, int a, int b, int c)
{
    // In a box one cell thick, such as 5 x 5 x 1, k and c - 1 - k are both 0. Each cell then has
    // depth 0, and only the level and ring order are left to check.
    const int i = std::get<0>(t), j = std::get<1>(t), k = std::get<2>(t);
    return std::min({i, a - 1 - i, j, b - 1 - j, k, c - 1 - k});
}

// The same measure within one level, leaving k out: in a 3 x 3 level (2, 1) is on ring 0 and (1,
// 1) on ring 1.
int RingOf(const Triple& t, int a, int b)
{
    const int i = std::get<0>(t), j = std::get<1>(t);
    return std::min({i, a - 1 - i, j, b - 1 - j});
}

TEST(RenderBoxIterator, ThreeCubedGivesTheTwentySixShellCellsFirst)
{
    const std::vector<Triple> walk = Walk(3, 3, 3);
    ASSERT_EQ(27u, walk.size());
    EXPECT_EQ(Triple(0, 0, 0), walk.front());
    std::set<Triple> shell;
    for (size_t n = 0; n < 26; ++n)
    {
        EXPECT_NE(Triple(1, 1, 1), walk[n]) << n;
        shell.insert(walk[n]);
    }
    // The set drops repeats, so 26 entries from 26 steps mean that no shell cell came twice.
    EXPECT_EQ(26u, shell.size());
    EXPECT_EQ(Triple(1, 1, 1), walk[26]);
    // The bottom level's nine cells, then the middle ring of eight, then the top.
    for (size_t n = 0; n < 9; ++n)
        EXPECT_EQ(0, std::get<2>(walk[n])) << n;
    // This level has eight cells rather than nine, because its centre is the core of the cube and
    // is held back to the very end.
    for (size_t n = 9; n < 17; ++n)
        EXPECT_EQ(1, std::get<2>(walk[n])) << n;
    for (size_t n = 17; n < 26; ++n)
        EXPECT_EQ(2, std::get<2>(walk[n])) << n;
    // The first ring is walked along i, then j, then back.
    const std::vector<Triple> ring = {Triple(0, 0, 0), Triple(1, 0, 0), Triple(2, 0, 0),
                                      Triple(2, 1, 0), Triple(2, 2, 0), Triple(1, 2, 0),
                                      Triple(0, 2, 0), Triple(0, 1, 0), Triple(1, 1, 0)};
    // The centre of the bottom level, (1, 1, 0), still belongs to the outer shell, so it follows
    // its ring at once.
    EXPECT_EQ(ring, std::vector<Triple>(walk.begin(), walk.begin() + 9));
}

TEST(RenderBoxIterator, EveryBoxYieldsEachTripleOnceFromTheOutsideIn)
{
    // Odd and even sides, flat boxes and single rows: the innermost shell or ring may shrink to a
    // block, a line or one cell, and the walk has to end properly in each form.
    const int boxes[][3] = {{1, 1, 1}, {2, 2, 2},  {3, 3, 3}, {4, 4, 4}, {5, 5, 5}, {4, 6, 3},
                            {7, 3, 5}, {5, 5, 1},  {6, 6, 2}, {1, 7, 4}, {2, 9, 9}, {8, 5, 3},
                            {3, 8, 8}, {6, 4, 10}, {1, 1, 6}, {9, 1, 1}};
    for (const auto& box : boxes)
    {
        const int a = box[0], b = box[1], c = box[2];
        SCOPED_TRACE(std::to_string(a) + "x" + std::to_string(b) + "x" + std::to_string(c));
        const std::vector<Triple> walk = Walk(a, b, c);
        // The right length, no repeats and all indices in range together prove that each cell of
        // the box comes exactly once.
        ASSERT_EQ(size_t(a * b * c), walk.size());
        const std::set<Triple> distinct(walk.begin(), walk.end());
        EXPECT_EQ(walk.size(), distinct.size());
        for (const Triple& t : walk)
        {
            ASSERT_TRUE(std::get<0>(t) >= 0 && std::get<0>(t) < a);
            ASSERT_TRUE(std::get<1>(t) >= 0 && std::get<1>(t) < b);
            ASSERT_TRUE(std::get<2>(t) >= 0 && std::get<2>(t) < c);
        }
        EXPECT_EQ(Triple(0, 0, 0), walk.front());
        // Shells never go back outwards; within a shell levels rise, and
        // within a level rings go inwards; one ring is a walk of neighbours.
        for (size_t n = 1; n < walk.size(); ++n)
        {
            const Triple& p = walk[n - 1];
            const Triple& q = walk[n];
            // Depth, level and ring act as a sort key in that order, so a later part is compared
            // only while the earlier ones are equal. On entering a new shell the level may fall:
            // in 3 x 3 x 3 the walk goes from level 2 back to the core on level 1.
            const int dp = Depth(p, a, b, c), dq = Depth(q, a, b, c);
            ASSERT_LE(dp, dq) << n;
            if (dp != dq)
                continue;
            ASSERT_LE(std::get<2>(p), std::get<2>(q)) << n;
            if (std::get<2>(p) != std::get<2>(q))
                continue;
            const int rp = RingOf(p, a, b), rq = RingOf(q, a, b);
            ASSERT_LE(rp, rq) << n;
            if (rp == rq)
            {
                // Level and ring are equal here, so a step of one along i or j is the only move
                // allowed. This would catch a ring walked with jumps.
                ASSERT_EQ(1, std::abs(std::get<0>(p) - std::get<0>(q)) +
                                 std::abs(std::get<1>(p) - std::get<1>(q)))
                    << n;
            }
        }
    }
}

TEST(RenderBoxIterator, EmptyBoxesAreDoneAtOnce)
{
    // One side of zero or less is enough to make the box empty, whatever the others are.
    const int boxes[][3] = {{0, 3, 3}, {3, 0, 3}, {3, 3, 0}, {-2, 3, 3}, {0, 0, 0}};
    for (const auto& box : boxes)
    {
        qvvBoxIteratorRadiusLike it(box[0], box[1], box[2]);
        // The 7 is a marker: a call that returns false must leave the output alone.
        int32_t i = 7, j = 7, k = 7;
        EXPECT_FALSE(it.Next(i, j, k));
        EXPECT_EQ(0, it.GetProduced());
        EXPECT_EQ(7, i);
        // Asking again stays false.
        EXPECT_FALSE(it.Next(i, j, k));
    }
    qvvBoxIteratorRadiusLike one(1, 1, 1);
    int32_t i, j, k;
    EXPECT_TRUE(one.Next(i, j, k));
    EXPECT_EQ(0, i + j + k);
    EXPECT_FALSE(one.Next(i, j, k));
    // The failed call after the last cell is not counted.
    EXPECT_EQ(1, one.GetProduced());
}

// An axis of count nails, step apart from origin, cut into blocks of size nails.
SubVolumeAxis Axis(int32_t count, float step, float origin, int32_t size)
{
    return SubVolumeAxis(MakeScaling(count, step, origin), size);
}

TEST(RenderCellBox, WorldBoxesClampToTheGrid)
{
    // 10 nails of 0.5 from -1 in blocks of 4: blocks [-1, 1), [1, 3), [3, 5).
    const SubVolumeAxis x = Axis(10, 0.5f, -1.0f, 4);
    // Two full blocks, [0, 4) and [4, 8). The z axis below has only 3 nails for a block of 4, so
    // it gets one partial block starting at 10.
    const SubVolumeAxis y = Axis(8, 1.0f, 0.0f, 4);
    const SubVolumeAxis z = Axis(3, 2.0f, 10.0f, 4);
    EXPECT_EQ(3, x.m_blockCount);
    EXPECT_EQ(2, y.m_blockCount);
    EXPECT_EQ(1, z.m_blockCount);
    // The partial last block counts in full: 3 blocks of 4 nails at 0.5 cover 6, although the 10
    // nails account for only 5.
    EXPECT_FLOAT_EQ(6.0f, x.m_coveredLength);
    struct Case
    {
        const char* name;
        float lo[3];
        float hi[3];
        CellBox expected;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Boxes are half open, so the upper end is the block of hi plus one. The lower end is clamped
    // only from below and the upper only from above. In "entirely above", x = 20 is cell (20 + 1)
    // / 0.5 = 42, block 10, while the upper end stops at 3. In "entirely below", x = -20 is cell
    // -38, block -10, which gives -9 as the upper end. A NaN opens its axis to the full range, so
    // nothing is missed.
    const Case cases[] = {
        {"inside one block", {-0.9f, 0.5f, 10.5f}, {0.9f, 3.5f, 11.0f}, CellBox(0, 1, 0, 1, 0, 1)},
        {"on a block border", {1.0f, 4.0f, 10.0f}, {1.0f, 4.0f, 10.0f}, CellBox(1, 2, 1, 2, 0, 1)},
        {"just below a border",
         {0.999f, 3.999f, 10},
         {0.999f, 3.999f, 10},
         CellBox(0, 1, 0, 1, 0, 1)},
        {"below the origin", {-7.0f, -3.0f, 0.0f}, {-0.5f, 1.0f, 10.5f}, CellBox(0, 1, 0, 1, 0, 1)},
        {"beyond the partial last block",
         {4.5f, 7.5f, 11},
         {100.0f, 100.0f, 50},
         CellBox(2, 3, 1, 2, 0, 1)},
        // Outside the grid the clamped ends cross: an empty range.
        {"entirely above",
         {20.0f, 20.0f, 40.0f},
         {30.0f, 30.0f, 50.0f},
         CellBox(10, 3, 5, 2, 3, 1)},
        {"entirely below",
         {-30.0f, -30.0f, -50.0f},
         {-20.0f, -20.0f, -40.0f},
         CellBox(0, -9, 0, -4, 0, -6)},
        {"infinite", {-inf, -inf, -inf}, {inf, inf, inf}, CellBox(0, 3, 0, 2, 0, 1)},
        {"float extremes",
         {-FLT_MAX, -FLT_MAX, -FLT_MAX},
         {FLT_MAX, FLT_MAX, FLT_MAX},
         CellBox(0, 3, 0, 2, 0, 1)},
        {"NaN widens", {nan, 1.0f, 10.0f}, {nan, 1.0f, 10.0f}, CellBox(0, 3, 0, 1, 0, 1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CellBox b =
            WorldBoxToCellBox(x, y, z, c.lo[0], c.lo[1], c.lo[2], c.hi[0], c.hi[1], c.hi[2]);
        EXPECT_EQ(c.expected.m_x0, b.m_x0);
        EXPECT_EQ(c.expected.m_x1, b.m_x1);
        EXPECT_EQ(c.expected.m_y0, b.m_y0);
        EXPECT_EQ(c.expected.m_y1, b.m_y1);
        EXPECT_EQ(c.expected.m_z0, b.m_z0);
        EXPECT_EQ(c.expected.m_z1, b.m_z1);
    }
    // Crossed ends must read as empty, since the conversion does not reduce them to a zero box.
    EXPECT_TRUE(WorldBoxToCellBox(x, y, z, 20, 20, 40, 30, 30, 50).IsEmpty());
    EXPECT_TRUE(WorldBoxToCellBox(x, y, z, -30, -30, -50, -20, -20, -40).IsEmpty());
    // Negative cells round towards minus infinity: -1 and -4 are block -1,
    // -5 is block -2.
    EXPECT_EQ(-1, WorldToBlock(x, -1.25f, true));
    // (-2.9 + 1) / 0.5 = -3.8 falls in cell -4, the last of block -1, and -3.1 gives -4.2, cell
    // -5. Division that truncates towards zero would merge the blocks on both sides of the origin
    // into block 0.
    EXPECT_EQ(-1, WorldToBlock(x, -2.9f, true));
    EXPECT_EQ(-2, WorldToBlock(x, -3.1f, true));
    EXPECT_EQ(0, WorldToBlock(x, -1.0f, true));
}

TEST(RenderCellBox, UniteAndIntersectPerAxis)
{
    struct Case
    {
        const char* name;
        CellBox a;
        CellBox b;
        CellBox united;
        CellBox intersected;
    };
    // Unite takes the smaller low and the larger high end of each axis, but a first box of zeros
    // is replaced, or its 0 would drag the result to the origin. An empty second box is not
    // skipped: (1, 3) with (0, 0) gives (0, 3). Intersect leaves crossed ends as they fall, (0, 2)
    // with (5, 7) giving (5, 2), while an empty second box is taken over unchanged. The INT_MIN to
    // INT_MAX box stands for everything and shrinks to the grid when clipped.
    const Case cases[] = {
        {"overlapping", CellBox(0, 4, 1, 3, 2, 5), CellBox(2, 6, 0, 2, 3, 4),
         CellBox(0, 6, 0, 3, 2, 5), CellBox(2, 4, 1, 2, 3, 4)},
        {"empty first takes the other", CellBox(0, 0, 0, 0, 0, 0), CellBox(2, 6, 1, 2, 3, 4),
         CellBox(2, 6, 1, 2, 3, 4), CellBox(2, 0, 1, 0, 3, 0)},
        {"empty other", CellBox(1, 3, 1, 3, 1, 3), CellBox(0, 0, 5, 5, 2, 1),
         CellBox(0, 3, 1, 5, 1, 3), CellBox(0, 0, 5, 5, 2, 1)},
        {"disjoint", CellBox(0, 2, 0, 2, 0, 2), CellBox(5, 7, 5, 7, 5, 7),
         CellBox(0, 7, 0, 7, 0, 7), CellBox(5, 2, 5, 2, 5, 2)},
        {"whole grid clip", CellBox(INT_MIN, INT_MAX, INT_MIN, INT_MAX, INT_MIN, INT_MAX),
         CellBox(0, 3, 0, 2, 0, 1), CellBox(INT_MIN, INT_MAX, INT_MIN, INT_MAX, INT_MIN, INT_MAX),
         CellBox(0, 3, 0, 2, 0, 1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CellBox u = c.a;
        u.Unite(c.b);
        EXPECT_TRUE(u == c.united);
        CellBox i = c.a;
        i.Intersect(c.b);
        EXPECT_TRUE(i == c.intersected);
    }
    EXPECT_TRUE(CellBox().IsZero());
    // Zero is stricter than having no cells: this box is flat in y and z, yet it is not the zero
    // box.
    EXPECT_FALSE(CellBox(0, 1, 0, 0, 0, 0).IsZero());
}

// Receives the calls of ForEachCellInBox, which takes an object and a member function, and keeps
// their order.
struct Visits
{
    std::vector<Triple> m_cells;
    void Visit(int32_t x, int32_t y, int32_t z) { m_cells.emplace_back(x, y, z); }
};

TEST(RenderCellGrid, CellsIndexAndStartChanged)
{
    qvvRenderCellGrid grid(MakeScaling(10, 0.5f, -1.0f), MakeScaling(8, 1.0f, 0.0f),
                           MakeScaling(9, 2.0f, 10.0f), 4, 4, 4);
    // Counts round up to whole blocks of 4: 10 nails give 3, 8 give 2 and 9 give 3.
    ASSERT_EQ(3u * 2u * 3u, grid.GetCellCount());
    for (const qvvRenderCell& cell : grid.GetCells())
    {
        // A new cell counts as changed and not uniform until an update has looked at it.
        EXPECT_EQ(0, cell.m_uniform);
        EXPECT_EQ(1, cell.m_changed);
        EXPECT_EQ(0, cell.m_cleared);
        EXPECT_EQ(0, cell.m_untouched);
        EXPECT_EQ(-1, cell.m_list);
    }
    for (size_t i = 0; i < grid.GetCellCount(); ++i)
    {
        int32_t x, y, z;
        grid.Coordinates(i, x, y, z);
        EXPECT_EQ(i, grid.Index(x, y, z));
        // x runs fastest, then y, then z. The last cell (2, 1, 2) has index 2 + 3 * (1 + 2 * 2) =
        // 17 of 18.
        EXPECT_EQ(i, size_t(x + 3 * (y + 2 * z)));
    }
    // Each coordinate has to be checked by itself: x = 3 would otherwise give index 3, which is
    // the valid cell (0, 1, 0).
    EXPECT_THROW(grid.At(3, 0, 0), std::out_of_range);
    EXPECT_THROW(grid.At(0, -1, 0), std::out_of_range);
    // Cleared first, because cells start as changed and the mark would otherwise prove nothing.
    grid.At(2, 1, 2).m_changed = 0;
    grid.MarkCellChanged(2, 1, 2);
    EXPECT_EQ(1, grid.At(2, 1, 2).m_changed);

    float lo[3], hi[3];
    // Box of the last cell: x starts at -1 + 2 * 2 = 3 and z at 10 + 2 * 8 = 26. It has full block
    // size even in z, where only the ninth nail falls into it.
    GetCellWorldBox(2, 1, 2, grid.GetAxisX(), grid.GetAxisY(), grid.GetAxisZ(), lo, hi);
    EXPECT_FLOAT_EQ(3.0f, lo[0]);
    EXPECT_FLOAT_EQ(5.0f, hi[0]);
    EXPECT_FLOAT_EQ(4.0f, lo[1]);
    EXPECT_FLOAT_EQ(8.0f, hi[1]);
    EXPECT_FLOAT_EQ(26.0f, lo[2]);
    EXPECT_FLOAT_EQ(34.0f, hi[2]);

    Visits visits;
    // The upper ends are left out, and y advances before x does.
    ForEachCellInBox(CellBox(1, 3, 0, 2, 1, 2), visits, &Visits::Visit);
    const std::vector<Triple> expected = {Triple(1, 0, 1), Triple(1, 1, 1), Triple(2, 0, 1),
                                          Triple(2, 1, 1)};
    EXPECT_EQ(expected, visits.m_cells);
}

TEST(RenderCellGrid, SubVolumeSizeIsClampedAndLogged)
{
    struct Case
    {
        const char* value;
        int32_t expected;
        bool logged;
    };
    // The accepted range is 1 to 1024 with both ends included. A value outside it is replaced by
    // the nearer end and reported.
    const Case cases[] = {{"32", 32, false}, {"1", 1, false},       {"0", 1, true},
                          {"-1", 1, true},   {"1024", 1024, false}, {"5000", 1024, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        // Made anew for each case, so that one case's setting and messages do not reach the next.
        qvvtest::ScopedDebugSettings settings(
            std::string("[DebugEngine]\nShowDebugMessages=1\nSubVolumeSize=") + c.value + "\n");
        qvvtest::DebugCapture capture;
        EXPECT_EQ(c.expected, GetRenderSubVolumeSize());
        bool found = false;
        for (const std::string& line : capture.Lines())
            found = found ||
                    line.find("SubVolumeSize " + std::string(c.value) + " out of range, using " +
                              std::to_string(c.expected)) != std::string::npos;
        // Also fails if a value within the range is reported.
        EXPECT_EQ(c.logged, found);
    }
}

typedef qvvFloatIntervalNail List;

// Builds a list from braces. The intervals are written in rising order and do not overlap.
List L(std::initializer_list<std::pair<float, float>> items)
{
    return List(items.begin(), items.end());
}

TEST(RenderIntervalList, ClipsAndContainment)
{
    const List base = L({{0, 1}, {2, 3}, {5, 8}});
    struct Clip
    {
        float x;
        List below;
        List above;
    };
    // ClipBelow drops what lies below x and ClipAbove what lies above it, so x = 6 cuts [5, 8]
    // into [6, 8] and [5, 6]. No interval of zero length is left behind: ClipAbove at 0 gives an
    // empty list, not [0, 0].
    const Clip clips[] = {
        {-1, L({{0, 1}, {2, 3}, {5, 8}}), L({})},
        {0, L({{0, 1}, {2, 3}, {5, 8}}), L({})},
        {0.5f, L({{0.5f, 1}, {2, 3}, {5, 8}}), L({{0, 0.5f}})},
        // An interval whose end is x goes; one starting at x stays below.
        {1, L({{2, 3}, {5, 8}}), L({{0, 1}})},
        {2, L({{2, 3}, {5, 8}}), L({{0, 1}})},
        {4, L({{5, 8}}), L({{0, 1}, {2, 3}})},
        {6, L({{6, 8}}), L({{0, 1}, {2, 3}, {5, 6}})},
        {8, L({}), L({{0, 1}, {2, 3}, {5, 8}})},
        {9, L({}), L({{0, 1}, {2, 3}, {5, 8}})},
    };
    for (const Clip& c : clips)
    {
        SCOPED_TRACE(c.x);
        // Both clips change the list in place, so each gets its own copy of the base.
        List below = base;
        qvvIntervalList::ClipBelow(below, c.x);
        EXPECT_EQ(c.below, below);
        List above = base;
        qvvIntervalList::ClipAbove(above, c.x);
        EXPECT_EQ(c.above, above);
    }

    struct Range
    {
        float a;
        float b;
        bool inside;
    };
    // Ends belong to their interval, but a range must fit into a single one: [3, 5] fails although
    // both of its ends are covered, because the gap between them is not. A range shorter than 1e-6
    // is judged by its first point alone, which is why 3.0 to 3.0000005 passes with [2, 3].
    const Range ranges[] = {
        {0, 1, true},
        {0.2f, 0.8f, true},
        {0.5f, 2.5f, false},
        {2, 3, true},
        {3, 5, false},
        {4, 4, false},
        {5, 5, true},
        {8, 8, true},
        {8.5f, 8.5f, false},
        {-1, -1, false},
        {3.0f, 3.0000005f, true},
        // Shorter than 1e-6: the point 1.0000005 lies outside [0, 1]...
        {1.0000005f, 1.0f, false},
        // ...but a longer inverted range lies nowhere.
        {0.8f, 0.2f, false},
        {6, 7.9f, true},
        {6, 8.1f, false},
    };
    for (const Range& r : ranges)
    {
        SCOPED_TRACE(std::to_string(r.a) + " " + std::to_string(r.b));
        EXPECT_EQ(r.inside, qvvIntervalList::ContainsRange(base, r.a, r.b));
        // A dense-sampling oracle: inside one interval means the same
        // interval holds both ends and every point between.
        if (r.b - r.a > 1e-3f)
        {
            bool oracle = false;
            for (const auto& i : base)
                oracle = oracle || (i.first <= r.a && r.b <= i.second);
            // Tests the table rather than the function, which was already held against r.inside
            // above.
            EXPECT_EQ(oracle, r.inside);
        }
    }
    const float values[] = {-0.5f, 0, 1, 1.5f, 2.5f, 4, 8, 9};
    const bool inside[] = {false, true, true, false, true, false, true, false};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(inside[i], qvvIntervalList::ContainsValue(base, values[i])) << values[i];

    List full;
    qvvIntervalList::Reset(full);
    ASSERT_EQ(1u, full.size());
    uint32_t bits[2];
    // Compared bit by bit: the reset list has to reach exactly from -FLT_MAX to FLT_MAX, finite at
    // both ends.
    std::memcpy(&bits[0], &full[0].first, 4);
    std::memcpy(&bits[1], &full[0].second, 4);
    EXPECT_EQ(0xFF7FFFFFu, bits[0]);
    EXPECT_EQ(0x7F7FFFFFu, bits[1]);
    qvvIntervalList::Subtract(full, 1, 2);
    // Taking out a single point must not split the interval around it.
    qvvIntervalList::Subtract(full, 5, 5);
    EXPECT_EQ(L({{-FLT_MAX, 1}, {2, FLT_MAX}}), full);
}

// A 6 x 6 grid of nails along z, one unit apart, nails measured from 0.
class NailGroupRecompute : public ::testing::Test
{
protected:
    NailGroupRecompute() : m_surface(2)
    {
        const float extent[3] = {5.0f, 5.0f, 20.0f};
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        m_surface.Initialize(extent, origin, 1.0f, 1.0f);
    }
    // Replaces the whole nail. Heights are given in rising order, and each pair bounds one segment
    // of material: {2, 6, 8, 9} is [2, 6] and [8, 9].
    void SetNail(int u, int v, std::initializer_list<float> heights)
    {
        qvvSurfaceElementList* nail = m_surface.GetNailForWrite(u, v);
        nail->clear();
        for (const float h : heights)
            nail->push_back(qvvSurfaceElement(h, 0.0f, 0.0f, 1.0f, 0));
    }
    // Starts from a new group on each call, so no result carries over. The dirty mark is set to
    // show later that Recompute leaves it as it is.
    qvvIntervalNailGroup Group(int gu, int gv, int size = 2)
    {
        qvvIntervalNailGroup g;
        g.m_dirty = 1;
        NailGroupIntervals::Recompute(g, m_surface, gu, gv, size);
        return g;
    }

    qvvListSurface m_surface;
};

TEST_F(NailGroupRecompute, GroupsSpanOneNailIntoTheNextGroup)
{
    ASSERT_EQ(6, m_surface.GetXScaling().m_count);
    SetNail(2, 2, {1, 4});
    SetNail(4, 4, {2, 6, 8, 9});
    SetNail(5, 5, {3, 7});
    // A lone element bounds no segment, so this nail must leave both lists of its group untouched.
    SetNail(1, 1, {5});

    struct Case
    {
        int gu;
        int gv;
        List empty;
        List material;
    };
    // A group reads one nail past its own, so the strip up to its neighbour is covered too. Free
    // intervals are the full range minus every segment. Common material is the full range cut down
    // by each segment in turn. Nails without a segment cut nothing, so group (2, 0), which has
    // none, keeps the full range in both lists.
    const Case cases[] = {
        // Nails 0..2: only (2, 2) and the lone element at (1, 1).
        {0, 0, L({{-FLT_MAX, 1}, {4, FLT_MAX}}), L({{1, 4}})},
        // Nails 2..4: (2, 2) and both segments of (4, 4): nothing is
        // material in every segment.
        {1, 1, L({{-FLT_MAX, 1}, {6, 8}, {9, FLT_MAX}}), L({})},
        // The last group holds nails 4..5 only.
        {2, 2, L({{-FLT_MAX, 2}, {7, 8}, {9, FLT_MAX}}), L({})},
        {2, 0, L({{-FLT_MAX, FLT_MAX}}), L({{-FLT_MAX, FLT_MAX}})},
        // (2, 2) is the first nail of group (1, 0)'s neighbour row.
        {1, 0, L({{-FLT_MAX, 1}, {4, FLT_MAX}}), L({{1, 4}})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.gu) + "," + std::to_string(c.gv));
        const qvvIntervalNailGroup g = Group(c.gu, c.gv);
        EXPECT_EQ(c.empty, g.m_freeIntervals);
        EXPECT_EQ(c.material, g.m_secondIntervals);
        // Clearing the mark is left to the caller.
        EXPECT_EQ(1, g.m_dirty);
    }
    // Every segment clips the common material.
    SetNail(3, 2, {2, 6});
    // [1, 4] and [2, 6] share [2, 4], while together they block 1 to 6.
    EXPECT_EQ(L({{2, 4}}), Group(1, 0).m_secondIntervals);
    EXPECT_EQ(L({{-FLT_MAX, 1}, {6, FLT_MAX}}), Group(1, 0).m_freeIntervals);
}

// A vertical cylinder stock in a three-view block: corner cells are air,
// the core is material, the cells the mantle runs through are not uniform.
class RenderInstanceStates : public ::testing::Test
{
protected:
    static constexpr float kRadius = 5.0f;
    static constexpr float kHeight = 6.0f;
    static constexpr float kPrecision = 0.25f;
    static constexpr int32_t kSize = 4;
    static constexpr float kBaseX = 0.0f;
    static constexpr float kBaseY = 3.0f;
    static constexpr float kBaseZ = 8.0f;

    void SetUp() override
    {
        // Has to be on before the render instance is made, which refuses a stock with one view.
        m_workpiece.SetThreeViews(true);
        m_workpiece.SetPrecision(kPrecision);
        qvvGeometry geometry;
        // Off the origin by different amounts, so that each view's height
        // offset differs from the others.
        geometry.SetCylinder(kHeight, kRadius, P3(kBaseX, kBaseY, kBaseZ), P3(0, 0, 1));
        m_workpiece.SetGeometry(geometry);
        ASSERT_TRUE(m_workpiece.IsInitialized());
        m_instance.reset(new RenderInstance(&m_workpiece, kSize));
    }

    // -1 air, 1 material, 0 the surface runs through; 2 too close to tell
    // with the sampling.
    int Expected(int32_t x, int32_t y, int32_t z) const
    {
        // Works the state out from the cylinder itself, without using nails or groups, so that it
        // can serve as a check on them.
        const qvvRenderCellGrid& g = m_instance->GetGrid();
        float lo[3], hi[3];
        GetCellWorldBox(x, y, z, g.GetAxisX(), g.GetAxisY(), g.GetAxisZ(), lo, hi);
        const float base[3] = {kBaseX, kBaseY, kBaseZ};
        for (int a = 0; a < 3; ++a)
        {
            lo[a] -= base[a];
            hi[a] -= base[a];
        }
        // Two nail steps, 0.5 here. A cell is judged only if it clears the surface or crosses it
        // by more than that. One reaching from 4.8 to 6.2 off the axis is left open as 2, since
        // 4.8 is not below 5 - 0.5.
        const double slack = 2.0 * kPrecision;
        // Nearest and farthest distance of the cell's xy rectangle from the axis.
        const double nx = std::max({0.0, double(lo[0]), -double(hi[0])});
        // The result is 0 when the range spans the axis, lo on its positive side and -hi on its
        // negative side: [-3, -2] gives 2.
        const double ny = std::max({0.0, double(lo[1]), -double(hi[1])});
        const double fx = std::max(std::fabs(lo[0]), std::fabs(hi[0]));
        const double fy = std::max(std::fabs(lo[1]), std::fabs(hi[1]));
        const double nearest = std::sqrt(nx * nx + ny * ny);
        const double farthest = std::sqrt(fx * fx + fy * fy);
        if (nearest > kRadius + slack || lo[2] > kHeight + slack || hi[2] < -slack)
            return -1;
        if (farthest < kRadius - slack && lo[2] > slack && hi[2] < kHeight - slack)
            return 1;
        const bool spansRadius = nearest < kRadius - slack && farthest > kRadius + slack;
        const bool spansTop =
            lo[2] < kHeight - slack && hi[2] > kHeight + slack && nearest < kRadius - slack;
        const bool spansBottom = lo[2] < -slack && hi[2] > slack && nearest < kRadius - slack;
        // Crossing the radius counts only at heights where the cylinder has a mantle. Above or
        // below it the same rectangle holds air.
        if ((spansRadius && lo[2] < kHeight - slack && hi[2] > slack) || spansTop || spansBottom)
            return 0;
        return 2;
    }

    // Declared before the instance, which holds a pointer to it, so that the instance is destroyed
    // first.
    qvvExtFieldWorkpiece m_workpiece;
    std::unique_ptr<RenderInstance> m_instance;
};

TEST_F(RenderInstanceStates, UniformCellsAreAirOrMaterialInAllViews)
{
    qvvRenderCellGrid& grid = m_instance->GetGrid();
    ASSERT_GT(grid.GetCellCount(), 27u);
    int counts[3] = {0, 0, 0};
    for (int32_t z = 0; z < grid.GetCountZ(); ++z)
        for (int32_t y = 0; y < grid.GetCountY(); ++y)
            for (int32_t x = 0; x < grid.GetCountX(); ++x)
            {
                // Cleared so that a mark found after the update can only come from the update.
                grid.At(x, y, z).m_changed = 0;
                m_instance->UpdateCellState(x, y, z);
                const qvvRenderCell& cell = grid.At(x, y, z);
                const int expected = Expected(x, y, z);
                SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z));
                if (expected == 2)
                    continue;
                // The flag does not tell air from material; both count as uniform.
                EXPECT_EQ(expected != 0 ? 1 : 0, int(cell.m_uniform)) << expected;
                // Starting non-uniform, a cell is never marked by this.
                EXPECT_EQ(0, cell.m_changed);
                // Shifts -1, 0 and 1 to the slots 0, 1 and 2. The open cells were skipped above
                // and would fall outside the array.
                ++counts[expected + 1];
            }
    // Without these the test could pass with a whole kind of cell never judged.
    EXPECT_GT(counts[0], 0) << "air";
    EXPECT_GT(counts[1], 0) << "surface";
    EXPECT_GT(counts[2], 0) << "material";
    // The updates of all cells together must have refreshed every group in each view.
    for (int view = 0; view < RenderInstance::GROUP_VIEW_COUNT; ++view)
        for (const qvvIntervalNailGroup& g :
             m_instance->GetNailGroups(RenderInstance::GroupView(view)).GetIntervalGroups())
            EXPECT_EQ(0, g.m_dirty);
}

TEST_F(RenderInstanceStates, GainingASurfaceMarksTheCellChanged)
{
    qvvRenderCellGrid& grid = m_instance->GetGrid();
    // Finds the first cell that is surely material. The test on cx in each loop condition ends all
    // three loops at once.
    int32_t cx = -1, cy = -1, cz = -1;
    for (int32_t z = 0; z < grid.GetCountZ() && cx < 0; ++z)
        for (int32_t y = 0; y < grid.GetCountY() && cx < 0; ++y)
            for (int32_t x = 0; x < grid.GetCountX() && cx < 0; ++x)
                if (Expected(x, y, z) == 1)
                {
                    cx = x;
                    cy = y;
                    cz = z;
                }
    ASSERT_GE(cx, 0);
    m_instance->UpdateCellState(cx, cy, cz);
    // A reference into the grid, so it shows the outcome of each later update.
    qvvRenderCell& cell = grid.At(cx, cy, cz);
    ASSERT_EQ(1, cell.m_uniform);

    // Updating again without a change keeps it uniform and unchanged.
    cell.m_changed = 0;
    m_instance->UpdateCellState(cx, cy, cz);
    EXPECT_EQ(1, cell.m_uniform);
    EXPECT_EQ(0, cell.m_changed);

    // A gap inside the cube's z range in one XYZ nail of the cube.
    const float step = grid.GetAxisZ().m_cellSize;
    // Nail heights count from the start of the view, so the grid origin is not added. With cz = 2
    // and a step of 0.25 the gap runs from 2.375 to 2.625, well inside the cell's 2 to 3.
    const float z0 = float(cz * kSize) * step + 1.5f * step;
    qvvListSurface& xyz = m_workpiece.GetView(qvvExtFieldWorkpiece::VIEW_XYZ);
    // One nail in from the block's edge: the nail on the edge is also read by the neighbouring
    // group.
    qvvSurfaceElementList* nail = xyz.GetNailForWrite(cx * kSize + 1, cy * kSize + 1);
    ASSERT_EQ(2u, nail->size());
    const qvvSurfaceElementList original = *nail;
    const qvvSurfaceElement top = nail->back();
    // The top is taken off and put back last to keep the heights rising. One segment becomes two,
    // with the gap between them.
    nail->pop_back();
    nail->push_back(qvvSurfaceElement(z0, 0, 0, 1, 0));
    nail->push_back(qvvSurfaceElement(z0 + step, 0, 0, -1, 0));
    nail->push_back(top);

    // Not seen until the group is dirty.
    m_instance->UpdateCellState(cx, cy, cz);
    EXPECT_EQ(1, cell.m_uniform);
    // Writing to a nail does not mark its group. Whoever changes nails has to do so, or updates go
    // on using the old intervals.
    m_instance->GetGroupOfBlock(RenderInstance::GROUPS_XYZ, cx, cy, cz).m_dirty = 1;
    m_instance->UpdateCellState(cx, cy, cz);
    EXPECT_EQ(0, cell.m_uniform);
    EXPECT_EQ(1, cell.m_changed);

    // Turning uniform again does not mark it.
    *nail = original;
    // Putting the nail back is a change like any other and needs the mark again.
    m_instance->GetGroupOfBlock(RenderInstance::GROUPS_XYZ, cx, cy, cz).m_dirty = 1;
    cell.m_changed = 0;
    m_instance->UpdateCellState(cx, cy, cz);
    EXPECT_EQ(1, cell.m_uniform);
    EXPECT_EQ(0, cell.m_changed);
}

TEST(RenderInstanceCreation, OneViewBlocksAreRefused)
{
    qvvExtFieldWorkpiece workpiece;
    workpiece.SetPrecision(0.5f);
    qvvGeometry geometry;
    geometry.SetBox(P3(0, 0, 0), P3(4, 4, 4));
    workpiece.SetGeometry(geometry);
    // The constructor itself must throw, and with exactly this text.
    qvtest::ExpectPlainError(
        [&] { RenderInstance instance(&workpiece, 4); },
        "Can't create render-instance for simple dexel-field. Please use 3-ortho-field!");

    qvvExtFieldWorkpiece block;
    block.SetThreeViews(true);
    block.SetPrecision(0.5f);
    block.SetGeometry(geometry);
    RenderInstance instance(&block, 4);
    const qvvRenderCellGrid& grid = instance.GetGrid();
    const qvvListSurface& yzx = block.GetView(qvvExtFieldWorkpiece::VIEW_YZX);
    // Adding 3 before dividing by 4 rounds up, so 9 nails make 3 blocks. The first axis of the YZX
    // view runs along the grid's y.
    EXPECT_EQ((yzx.GetXScaling().m_count + 3) / 4, grid.GetCountY());
    // The first axis of each view matches the first letter of its name, so its groups must line up
    // one to one with the blocks on that axis.
    EXPECT_EQ(grid.GetCountX(),
              instance.GetNailGroups(RenderInstance::GROUPS_XYZ).GetLayout().m_x.m_groupCount);
    EXPECT_EQ(grid.GetCountZ(),
              instance.GetNailGroups(RenderInstance::GROUPS_ZXY).GetLayout().m_x.m_groupCount);
    EXPECT_EQ(grid.GetCountY(),
              instance.GetNailGroups(RenderInstance::GROUPS_YZX).GetLayout().m_x.m_groupCount);
    // Every cell is pending until the first update.
    const CellBox& changed = instance.GetChangedBox();
    // These ends are not cell indices; the box has to be intersected with the grid before its
    // cells can be visited.
    EXPECT_EQ(INT_MIN, changed.m_x0);
    EXPECT_EQ(INT_MAX, changed.m_z1);
}

} // namespace

} // namespace test_render_subvolumes
