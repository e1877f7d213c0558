/*
 * Checks two octrees laid over a bounding box, one filing elements by point and the other by line
 * segment. The box is split into 2^depth equal cells per axis, and a coordinate off the grid gets
 * the index kOutside. Segments are filed and looked up by the cells around them, so a lookup finds
 * an element when the two segments share a cell, and a tolerance widens that reach. Many cases
 * compare whole cell lists, so the order of the cells is fixed here too.
 */
#include "foundation/cadcam/qvLine3dOctree.h"
#include "foundation/cadcam/qvPoint3dOctree.h"
#include "foundation/misc/qvException.h"
#include "foundation/tests/test_octrees_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace test_octrees_lines
{

namespace
{

using cadcam::qv3dBoundingBox;
using cadcam::qvLine3dOctree;
using cadcam::qvPoint3dOctree;
using misc::qvAutoPointer;

typedef cadcam::qvTPoint3d<double> P;
typedef qvAutoPointer<int> Element;
typedef std::vector<qvOctreeCellIndex> Cells;

// Marks one axis as off the grid; the other axes keep their real index, as {kOut, 1, 1} in
// CellOfPoint shows.
const uint32_t kOut = qvPoint3dOctree<double, int>::kOutside;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The grid of most cases: 4 cells of size 1 per axis.
qv3dBoundingBox<double> Box4()
{
    return qv3dBoundingBox<double>(P(0, 0, 0), P(4, 4, 4));
}

std::string ErrorText(const qv3dBoundingBox<double>& box, uint32_t depth)
{
    try
    {
        qvPoint3dOctree<double, int> tree(box, depth);
    }
    catch (const misc::qvException& error)
    {
        EXPECT_EQ(error.GetErrorCode(), 0u);
        return error.GetErrorMessage();
    }
    return "no error";
}

TEST(PointOctree, FlatBoxAndDepthAreRefused)
{
    const std::string flat = "Cannot create octree with zero dimension";
    struct Case
    {
        const char* name;
        P corner;
        uint32_t depth;
        std::string text;
    };
    // A box that is flat on one axis is refused. The fourth case breaks both rules and must report
    // the depth, which fixes the order of the two checks.
    const Case cases[] = {
        {"zero width", P(0, 4, 4), 2, flat},
        {"zero depth", P(4, 0, 4), 2, flat},
        {"zero height", P(4, 4, 0), 2, flat},
        {"depth checked first", P(4, 4, 0), 0,
         "Cannot create Octree with Deep = 0  or Deep > 31 !!!"},
        {"depth 32", P(4, 4, 4), 32, "Cannot create Octree with Deep = 0  or Deep > 31 !!!"},
        {"valid", P(4, 4, 4), 31, "no error"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ErrorText(qv3dBoundingBox<double>(P(0, 0, 0), c.corner), c.depth), c.text);
    }
}

TEST(PointOctree, CellOfPoint)
{
    const qvPoint3dOctree<double, int> tree(Box4(), 2);
    EXPECT_EQ(tree.GetCellSize().x, 1.0);
    struct Case
    {
        const char* name;
        P point;
        qvOctreeCellIndex cell;
    };
    // The grid has a margin at both ends: 4.5 counts as cell 3 and -0.5 as cell 0, while 5 and
    // -1.5 are outside. Converting a double such as 1e10 to uint32_t is undefined in C++, so the
    // range has to be tested before a cast. NaN fails every ordered comparison, so rejecting what
    // is below or above the limits would let it through.
    const Case cases[] = {
        {"inside", P(2.5, 0.2, 3.99), {2, 0, 3}},
        {"maximum corner", P(4, 4, 4), {3, 3, 3}},
        {"half a cell beyond the maximum", P(4.5, 1, 1), {3, 1, 1}},
        {"a cell beyond the maximum", P(5, 1, 1), {kOut, 1, 1}},
        {"half a cell below the minimum", P(-0.5, 1, 1), {0, 1, 1}},
        {"a cell below the minimum", P(-1.5, 1, 1), {kOut, 1, 1}},
        {"no number", P(1, kNaN, 1), {1, kOut, 1}},
        {"huge", P(1, 1, 1e300), {1, 1, kOut}},
        {"huge negative", P(-1e300, 1, 1), {kOut, 1, 1}},
        {"beyond 32 bits", P(1e10, 1, 1), {kOut, 1, 1}},
        {"infinite", P(1, -std::numeric_limits<double>::infinity(), 1), {1, kOut, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tree.GetCellOfPoint(c.point), c.cell);
    }
}

TEST(PointOctree, StoresAndFindsByPoint)
{
    qvPoint3dOctree<double, int> tree(qv3dBoundingBox<double>(P(-2, 10, 0), P(2, 14, 8)), 3);
    const Element a(new int(1));
    const Element b(new int(2));
    // Cell sizes are 0.5, 0.5 and 1. On x this point lies 0.1 from the minimum and its lookup 0.4,
    // both in cell 0; -1.4 lies 0.6 from it, in the empty cell 1. The maximum corner counts as
    // cell (7, 7, 7), where 1.6 also falls: 3.6 / 0.5 = 7.2.
    ASSERT_TRUE(tree.AddPointData(P(-1.9, 10.1, 0.5), a));
    ASSERT_TRUE(tree.AddPointData(P(2, 14, 8), b));
    ASSERT_EQ(tree.GetPointData(P(-1.6, 10.4, 0.9))->size(), 1u);
    EXPECT_EQ(tree.GetPointData(P(-1.6, 10.4, 0.9))->front().GetPointer(), a.GetPointer());
    ASSERT_EQ(tree.GetPointData(P(1.6, 13.6, 7.1))->size(), 1u);
    EXPECT_EQ(tree.GetPointData(P(1.6, 13.6, 7.1))->front().GetPointer(), b.GetPointer());
    EXPECT_TRUE(tree.GetPointData(P(-1.4, 10.4, 0.9))->empty());
}

TEST(PointOctree, OutsidePointsStoreNothing)
{
    qvPoint3dOctree<double, int> tree(Box4(), 2);
    const Element element(new int(1));
    for (const P& point : {P(-1.5, 1, 1), P(kNaN, kNaN, kNaN), P(1, 1e300, 1), P(6, 1, 1)})
    {
        SCOPED_TRACE(testing::Message() << point.x << " " << point.y << " " << point.z);
        EXPECT_FALSE(tree.AddPointData(point, element));
        EXPECT_TRUE(tree.GetPointData(point)->empty());
    }
    EXPECT_EQ(element.GetCount(), 1);
}

TEST(PointOctree, FloatCoordinates)
{
    typedef cadcam::qvTPoint3d<float> F;
    qvPoint3dOctree<float, int> tree(qv3dBoundingBox<float>(F(0, 0, 0), F(8, 8, 8)), 3);
    EXPECT_EQ(tree.GetCellOfPoint(F(2.5f, 7.99f, 8)), (qvOctreeCellIndex{2, 7, 7}));
    EXPECT_TRUE(tree.AddPointData(F(0.5f, 0.5f, 0.5f), Element(new int(4))));
    EXPECT_EQ(tree.GetPointData(F(0.9f, 0.1f, 0.2f))->size(), 1u);
}

TEST(LineOctree, SegmentCells)
{
    const qvLine3dOctree<double, int> tree(Box4(), 2);
    struct Case
    {
        const char* name;
        P start;
        P end;
        double tolerance;
        Cells cells;
    };
    // Order counts: the first case lists the cell above face x = 1, then the one below it, then
    // cell 2 past face x = 2. A list may hold more than the segment enters: through two corners x
    // + y stays 3, yet (2, 2, 0) is listed, where the sum is at least 4. Tolerance adds
    // neighbours: at y = 0.9 the face y = 1 is 0.1 away, within 0.25, so row 1 joins.
    const Case cases[] = {
        {"along x", P(0.5, 0.5, 0.5), P(2.5, 0.5, 0.5), 0, {{1, 0, 0}, {0, 0, 0}, {2, 0, 0}}},
        {"inside one cell", P(1.2, 1.3, 1.4), P(1.8, 1.7, 1.6), 0, {{1, 1, 1}}},
        {"zero length", P(1.5, 1.5, 1.5), P(1.5, 1.5, 1.5), 0, {{1, 1, 1}}},
        {"through two corners",
         P(0.5, 2.5, 0.5),
         P(2.5, 0.5, 0.5),
         0,
         {{1, 2, 0}, {0, 2, 0}, {1, 1, 0}, {0, 1, 0}, {2, 1, 0}, {2, 0, 0}, {1, 0, 0}, {2, 2, 0}}},
        // Every face of the cell lies 0.5 from the point.
        {"point with tolerance", P(0.5, 0.5, 0.5), P(0.5, 0.5, 0.5), 0.25, {{0, 0, 0}}},
        // Both x faces lie within 0.25, the y and z faces 0.5 away.
        {"short segment with tolerance",
         P(1.1, 0.5, 0.5),
         P(1.9, 0.5, 0.5),
         0.25,
         {{1, 0, 0}, {0, 0, 0}, {2, 0, 0}}},
        {"far from the y face",
         P(0.5, 0.1, 0.5),
         P(2.5, 0.1, 0.5),
         0.25,
         {{1, 0, 0}, {0, 0, 0}, {2, 0, 0}, {3, 0, 0}}},
        {"near the upper y face",
         P(0.5, 0.9, 0.5),
         P(2.5, 0.9, 0.5),
         0.25,
         {{1, 0, 0}, {0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 1, 0}, {3, 0, 0}, {3, 1, 0}}},
        {"on the maximum face",
         P(0.5, 4, 0.5),
         P(2.5, 4, 0.5),
         0,
         {{1, 3, 0}, {0, 3, 0}, {2, 3, 0}}},
        {"entering from below", P(-1.5, 0.5, 0.5), P(1.5, 0.5, 0.5), 0, {{0, 0, 0}, {1, 0, 0}}},
        {"through the whole box",
         P(-1e300, 0.5, 0.5),
         P(1e300, 0.5, 0.5),
         0,
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}},
        {"beyond the maximum", P(5.5, 0.5, 0.5), P(6.5, 0.5, 0.5), 0, {{3, 0, 0}}},
        {"below the minimum", P(-6.5, 0.5, 0.5), P(-5.5, 0.5, 0.5), 0, {}},
        {"no number", P(0.5, 0.5, 0.5), P(kNaN, 0.5, 0.5), 0.25, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tree.GetSegmentCells(c.start, c.end, c.tolerance), c.cells);
    }
}

TEST(LineOctree, SegmentCellsAreInRangeAndUnique)
{
    // Diagonals and grazing segments on a finer grid.
    const qvLine3dOctree<double, int> tree(qv3dBoundingBox<double>(P(-1, -1, -1), P(1, 1, 1)), 4);
    // Depth 4 gives 16 cells of 0.125 per axis, so a tolerance of 0.3 spans more than two cells,
    // and the segment at x = 0.125 runs exactly along a cell face: 1.125 / 0.125 = 9.
    const uint32_t n = tree.GetCellsPerAxis();
    const P ends[][2] = {{P(-1, -1, -1), P(1, 1, 1)},  {P(1, -1, 0.3), P(-1, 1, -0.3)},
                         {P(-2, 0, 0), P(2, 0.01, 0)}, {P(0.125, -1, 0.25), P(0.125, 1, 0.25)},
                         {P(1, 1, 1), P(1, 1, 1)},     {P(-0.99, 0.5, 0.2), P(0.7, -0.6, 0.9)}};
    for (const auto& segment : ends)
        for (double tolerance : {0.0, 0.05, 0.3})
        {
            SCOPED_TRACE(testing::Message()
                         << segment[0].x << " " << segment[1].x << " t " << tolerance);
            const Cells cells = tree.GetSegmentCells(segment[0], segment[1], tolerance);
            ASSERT_FALSE(cells.empty());
            for (std::size_t c = 0; c < cells.size(); ++c)
            {
                EXPECT_LT(cells[c].i, n);
                EXPECT_LT(cells[c].j, n);
                EXPECT_LT(cells[c].k, n);
                for (std::size_t d = 0; d < c; ++d)
                    EXPECT_NE(cells[c], cells[d]);
            }
            // Every point of the segment lies in a listed cell.
            for (int step = 0; step <= 64; ++step)
            {
                // Samples 65 points, both ends included. On the main diagonal a step is 2 / 64 =
                // 0.03125 per axis, a quarter of a cell.
                const P point = segment[0] + (segment[1] - segment[0]) * (step / 64.0);
                // Points past the box are skipped, because GetCellOfPoint can answer kOutside
                // there, an index that the list must not contain.
                if (std::abs(point.x) > 1 || std::abs(point.y) > 1 || std::abs(point.z) > 1)
                    continue;
                const qvOctreeCellIndex cell = tree.GetCellOfPoint(point);
                EXPECT_NE(std::find(cells.begin(), cells.end(), cell), cells.end()) << step;
            }
        }
}

TEST(LineOctree, DilateCells)
{
    const qvLine3dOctree<double, int> tree(Box4(), 2);
    struct Case
    {
        const char* name;
        Cells cells;
        uint32_t counts[6]; // +x, -x, +y, -y, +z, -z
        Cells expected;
    };
    // Growth fills a box, not a cross: from (2, 2, 2), one step up y and two down z give 2 * 3 = 6
    // cells, (2, 3, 0) among them. Valid originals stay in front and new cells follow. Steps past
    // the grid are cut, so 3 down from index 0 must not wrap to a huge unsigned value. Six zero
    // counts leave the list untouched, repeats and invalid cells included.
    const Case cases[] = {
        {"no growth leaves even bad lists alone",
         {{1, 1, 1}, {1, 1, 1}, {9, 9, 9}},
         {0, 0, 0, 0, 0, 0},
         {{1, 1, 1}, {1, 1, 1}, {9, 9, 9}}},
        {"neighbours stop the growth between them",
         {{1, 1, 1}, {2, 1, 1}},
         {1, 1, 0, 0, 0, 0},
         {{1, 1, 1}, {2, 1, 1}, {0, 1, 1}, {3, 1, 1}}},
        {"clamped to the grid",
         {{0, 0, 0}},
         {5, 3, 0, 0, 0, 0},
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}},
        {"x outermost, z innermost",
         {{2, 2, 2}},
         {0, 0, 1, 0, 0, 2},
         {{2, 2, 2}, {2, 2, 0}, {2, 2, 1}, {2, 3, 0}, {2, 3, 1}, {2, 3, 2}}},
        {"out of range entries dropped",
         {{2, 2, 2}, {4, 0, 0}},
         {0, 0, 0, 0, 1, 0},
         {{2, 2, 2}, {2, 2, 3}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Cells cells = c.cells;
        tree.DilateCells(cells, c.counts[0], c.counts[1], c.counts[2], c.counts[3], c.counts[4],
                         c.counts[5]);
        EXPECT_EQ(cells, c.expected);
    }
}

TEST(LineOctree, DilateCellsGrowsABox)
{
    const qvLine3dOctree<double, int> tree(Box4(), 2);
    Cells cells{{1, 1, 1}};
    tree.DilateCells(cells, 1, 1, 1, 1, 1, 1);
    // That is 3 * 3 * 3 cells. The original stays first and is not added again, so the 26 others
    // follow with z running fastest, from (0, 0, 0) to (2, 2, 2).
    ASSERT_EQ(cells.size(), 27u);
    EXPECT_EQ(cells[0], (qvOctreeCellIndex{1, 1, 1}));
    EXPECT_EQ(cells[1], (qvOctreeCellIndex{0, 0, 0}));
    EXPECT_EQ(cells[2], (qvOctreeCellIndex{0, 0, 1}));
    EXPECT_EQ(cells[26], (qvOctreeCellIndex{2, 2, 2}));

    // A long list takes the same flags as a short one.
    Cells row;
    // These 48 cells cover k = 0 to 2, so one step up z finds new cells at k = 3 alone: 4 * 4 = 16
    // of them, at positions 48 to 63.
    for (uint32_t i = 0; i < 4; ++i)
        for (uint32_t j = 0; j < 4; ++j)
            for (uint32_t k = 0; k < 3; ++k)
                row.push_back({i, j, k});
    tree.DilateCells(row, 0, 0, 0, 0, 1, 0);
    ASSERT_EQ(row.size(), 64u);
    EXPECT_EQ(row[48], (qvOctreeCellIndex{0, 0, 3}));
    EXPECT_EQ(row[63], (qvOctreeCellIndex{3, 3, 3}));
}

TEST(LineOctree, StoresAndFindsBySegment)
{
    qvLine3dOctree<double, int> tree(qv3dBoundingBox<double>(P(0, 0, 0), P(8, 8, 8)), 3);
    const Element along(new int(1));
    const Element across(new int(2));
    const Element far(new int(3));
    // Cells are 1 wide. The element along lies in x cells 0 to 7 of the row y = 0, z = 0, and
    // across in y cells 0 to 7 at x = 3. They share cell (3, 0, 0), where the first lookup finds
    // both.
    tree.AddSegmentData(P(0.5, 0.5, 0.5), P(7.5, 0.5, 0.5), along, 0);
    tree.AddSegmentData(P(3.5, 0.5, 0.5), P(3.5, 7.5, 0.5), across, 0);
    tree.AddSegmentData(P(6.5, 6.5, 6.5), P(7.5, 7.5, 7.5), far, 0);

    const qvAutoPointer<std::vector<Element>> near =
        tree.GetSegmentData(P(3.2, 0.8, 0.5), P(3.8, 0.8, 0.5), 0);
    ASSERT_EQ(near->size(), 2u) << "each element once";
    EXPECT_EQ((*near)[0].GetPointer(), along.GetPointer());
    EXPECT_EQ((*near)[1].GetPointer(), across.GetPointer());

    EXPECT_TRUE(tree.GetSegmentData(P(0.5, 4.5, 4.5), P(1.5, 4.5, 4.5), 0)->empty());
    // The tolerance reaches the neighbouring cell row.
    const qvAutoPointer<std::vector<Element>> grown =
        tree.GetSegmentData(P(0.5, 1.1, 0.5), P(1.5, 1.1, 0.5), 0.2);
    // Row 0 ends at y = 1, just 0.1 from the query and within 0.2, so along is found; across is
    // not, because the query ends at x = 1.5. At y = 1.5 the faces are 0.5 away and row 0 is out
    // of reach.
    ASSERT_EQ(grown->size(), 1u);
    EXPECT_EQ(grown->front().GetPointer(), along.GetPointer());
    EXPECT_TRUE(tree.GetSegmentData(P(0.5, 1.5, 0.5), P(1.5, 1.5, 0.5), 0.2)->empty());
}

} // namespace

} // namespace test_octrees_lines
