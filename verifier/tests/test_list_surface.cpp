/*
 * Tests a grid of cells, each pointing to a nail (a list of boundary heights), and the triangle
 * scan converter that fills it. Helpers build a surface, write private nails and read back
 * segments or changed render blocks, which the tests compare with results worked out separately.
 * Pointer identity matters throughout: a cell points either at a shared nail (empty, default, min
 * or max) or at a private one, so comparing addresses shows whether a step copied, freed or wrote
 * through. Heights inside a nail are relative to the field's origin, while fills, boxes, clips and
 * planes come in world coordinates. Tests that read changed blocks call ClearBlockFlags first,
 * because Initialize leaves blocks marked as changed.
 */
#include "foundation/misc/qvBIBasicTypes.h"
#include "foundation/misc/qvmiscException.h"
#include "foundation/tests/test_error_helpers.h"
#include "testing/qvMemoryStreams.h"
#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvTriangleScanRasterizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace test_list_surface
{

namespace
{

using Verifier::qvvListSurface;
using Verifier::qvvOpenGLRenderSubVolume;
using Verifier::qvvSurfaceElement;
using Verifier::qvvSurfaceElementList;
using Verifier::qvvVertexData;
typedef cadcam::qvTPoint3d<float> P3;

// 41 x 31 cells of size 1 (three blocks per axis), nails along z from 3.
const float kExtent[3] = {40.0f, 30.0f, 10.0f};
// The three offsets differ and none is zero, so mixing up axes, or world and field coordinates,
// changes the numbers. World height 4 is height 4 - 3 = 1 in a nail.
const float kOrigin[3] = {1.0f, 2.0f, 3.0f};

// One precision serves both grid axes, so cells are square. Cells sit on both ends of the extent,
// which gives 40 / 1 + 1 = 41 columns and 30 / 1 + 1 = 31 rows. The caller owns the surface.
std::unique_ptr<qvvListSurface> MakeSurface(const float* extent = kExtent,
                                            const float* origin = kOrigin, float precision = 1.0f)
{
    // The argument is the nail axis, here z; GetNailAxis answers it, as the set-up test shows with
    // axis 0.
    std::unique_ptr<qvvListSurface> surface(new qvvListSurface(2));
    surface->Initialize(extent, origin, precision, precision);
    return surface;
}

// Counts cells whose nail is not one of the shared ones. Zero means that no cell holds storage of
// its own, which is how the tests prove that a step allocated nothing or freed what was there.
size_t PrivateCount(const qvvListSurface& surface)
{
    size_t count = 0;
    for (const qvvSurfaceElementList* nail : surface)
        count += surface.IsSharedNail(nail) ? 0 : 1;
    return count;
}

// The sign of normalZ gives the side of a boundary: -1 opens a solid stretch and 1 closes it. With
// pending 1 the boundary still waits for a merge or a normalisation; with 0 it is settled stock.
// Fields not set here keep whatever qvvVertexData starts with.
qvvVertexData Data(float normalZ, uint8_t pending, float value = -1.0f)
{
    qvvVertexData data;
    data.m_normalZ = normalZ;
    data.m_pending = pending;
    data.m_value = value;
    return data;
}

// A private nail holding the given clean segments.
qvvSurfaceElementList* SetSegments(qvvListSurface& surface, int x, int y,
                                   const std::vector<std::pair<float, float>>& segments)
{
    // The cell may still point at a shared nail, so the write accessor has to come first: it swaps
    // in a private copy, and the clear below then empties this cell alone. Clearing the shared
    // nail would change each cell that points to it.
    qvvSurfaceElementList* nail = surface.GetNailForWrite(x, y);
    nail->clear();
    for (const std::pair<float, float>& segment : segments)
    {
        // Lower boundary with normal z -1, upper one with 1, both settled. Nothing here sorts or
        // checks the pairs, so callers pass them in ascending order and without overlap.
        nail->push_back(qvvSurfaceElement(segment.first, 0.0f, 0.0f, -1.0f, 0));
        nail->push_back(qvvSurfaceElement(segment.second, 0.0f, 0.0f, 1.0f, 0));
    }
    // The nail keeps its top height apart from its elements, so it is refreshed after the last
    // push_back. A nail that has merely had boundaries appended by AddDepth still reports 3e38.
    nail->UpdateTopHeight();
    return nail;
}

// Pairs elements 0 and 1, 2 and 3 and so on by position, without looking at normals or the pending
// flag. It therefore makes sense only for sorted, settled nails. An empty nail gives no pairs, and
// the last element of an odd count is dropped: three elements give one pair.
std::vector<std::pair<float, float>> Segments(const qvvSurfaceElementList& nail)
{
    std::vector<std::pair<float, float>> segments;
    for (size_t i = 0; i + 1 < nail.size(); i += 2)
        segments.emplace_back(nail[i].m_height, nail[i + 1].m_height);
    return segments;
}

// Sets the reverse of what Initialize leaves (changed 1, untouched 0), so that whatever
// ChangedBlocks reports afterwards comes from the call under test. Both flags have to be reset,
// because ChangedBlocks checks them as a pair.
void ClearBlockFlags(qvvListSurface& surface)
{
    for (qvvOpenGLRenderSubVolume& block : *surface.GetRenderBlocks())
    {
        block.m_changed = 0;
        block.m_untouched = 1;
    }
}

// Returns indices into the row-major block list, so that results can be compared as sets with
// those of BlocksOfCell and BlockOf.
std::set<size_t> ChangedBlocks(const qvvListSurface& surface)
{
    std::set<size_t> changed;
    const qvvListSurface::RenderBlocks& blocks = *surface.GetRenderBlocks();
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        if (blocks[i].m_changed != 0)
        {
            // Marking a block has to clear its untouched flag as well. Checking it here covers the
            // rule in each test that uses this helper; a block whose m_changed is set by hand
            // without the other flag would fail.
            EXPECT_EQ(blocks[i].m_untouched, 0);
            changed.insert(i);
        }
    }
    return changed;
}

// The blocks whose geometry a cell's nail feeds: a block reaches from its
// first to one past its last column and row.
std::set<size_t> BlocksOfCell(const qvvListSurface& surface, int x, int y)
{
    std::set<size_t> blocks;
    const qvvListSurface::RenderBlocks& records = *surface.GetRenderBlocks();
    for (size_t i = 0; i < records.size(); ++i)
    {
        const qvvOpenGLRenderSubVolume& r = records[i];
        // Block column i runs from 16 * i - 1 to 16 * i + 15, and one more column feeds it. Column
        // 0 thus takes cells -1 to 16 and column 1 takes 15 to 32: cells 15 and 16 belong to both,
        // cell 14 to the first alone and cell 17 to the second alone. Rows work the same way.
        if (r.m_firstColumn <= x && x <= r.m_lastColumn + 1 && r.m_firstRow <= y &&
            y <= r.m_lastRow + 1)
            blocks.insert(i);
    }
    return blocks;
}

// Gives the one block a cell falls in by plain division, without the neighbours that share its
// border. On the 41 x 31 grid, three blocks wide, cell (15, 5) is in block 0 and cell (16, 16) in
// block 1 * 3 + 1 = 4. The division truncates towards zero, so coordinates must not be negative.
size_t BlockOf(const qvvListSurface& surface, int x, int y)
{
    return static_cast<size_t>((y / 16) * surface.GetBlocksX() + x / 16);
}

// Compares values exactly, without a tolerance, since the elements are expected to be copies.
// m_pending and m_id are left out: the stream does not carry them, and ExpectLoaded checks them on
// its own.
void ExpectSameElements(const qvvSurfaceElementList& actual, const qvvSurfaceElementList& expected)
{
    // Protects the indexing below from lists of different length. A failure leaves this helper but
    // not the test that called it.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(actual[i].m_height, expected[i].m_height);
        EXPECT_EQ(actual[i].m_data.m_normalX, expected[i].m_data.m_normalX);
        EXPECT_EQ(actual[i].m_data.m_normalY, expected[i].m_data.m_normalY);
        EXPECT_EQ(actual[i].m_data.m_normalZ, expected[i].m_data.m_normalZ);
        EXPECT_EQ(actual[i].m_data.m_value, expected[i].m_data.m_value);
        EXPECT_EQ(actual[i].m_data.m_marker, expected[i].m_data.m_marker);
        EXPECT_EQ(actual[i].m_data.m_flag, expected[i].m_data.m_flag);
    }
}

// ---------------------------------------------------------------- set-up

TEST(ListSurfaceSetup, InitializeBuildsEmptyGridBlocksAndRasterizer)
{
    // Before Initialize the scalings answer with count 0 and step 1, while calls that need the
    // grid throw instead of returning a made-up value.
    qvvListSurface surface(0);
    EXPECT_FALSE(surface.IsInitialized());
    EXPECT_EQ(surface.GetXScaling().m_count, 0);
    EXPECT_EQ(surface.GetXScaling().m_step, 1.0f);
    qvtest::ExpectPlainError([&] { surface.GetCellSize(); }, "Accessing QV_NULL pointer");
    qvtest::ExpectPlainError([&] { surface.MarkCellChanged(0, 0); }, "Accessing QV_NULL pointer");

    // Different steps tell the axes apart: 40 / 1 + 1 = 41 columns, but 30 / 0.5 + 1 = 61 rows.
    surface.Initialize(kExtent, kOrigin, 1.0f, 0.5f);
    EXPECT_TRUE(surface.IsInitialized());
    EXPECT_EQ(surface.GetNailAxis(), 0);
    EXPECT_EQ(surface.GetCountX(), 41.0f);
    EXPECT_EQ(surface.GetCountY(), 61.0f);
    EXPECT_EQ(surface.GetXScaling().m_origin, 1.0f);
    EXPECT_EQ(surface.GetYScaling().m_step, 0.5f);
    EXPECT_EQ(surface.GetPrecision(), 0.5f);
    ASSERT_EQ(surface.size(), 41u * 61u);
    for (const qvvSurfaceElementList* nail : surface)
        ASSERT_EQ(nail, &surface.GetEmptyNail());

    // ceil((41 + 2) / 16) by ceil((61 + 2) / 16) blocks of 16 cells, sharing borders.
    EXPECT_EQ(surface.GetBlocksX(), 3);
    EXPECT_EQ(surface.GetBlocksY(), 4);
    const qvvListSurface::RenderBlocks& blocks = *surface.GetRenderBlocks();
    ASSERT_EQ(blocks.size(), 12u);
    // Block column 2 in block row 1. Columns run from 2 * 16 - 1 = 31 to 47 and rows from 1 * 16 -
    // 1 = 15 to 31. Column 47 lies past the last cell, 40, so code that walks a block's range must
    // expect cells that do not exist.
    const qvvOpenGLRenderSubVolume& b = blocks[1 * 3 + 2];
    EXPECT_EQ(b.m_firstColumn, 31);
    EXPECT_EQ(b.m_firstRow, 15);
    EXPECT_EQ(b.m_lastColumn, 47);
    EXPECT_EQ(b.m_lastRow, 31);
    EXPECT_EQ(b.m_displayList, -1);
    EXPECT_EQ(b.m_changed, 1);
    EXPECT_EQ(b.m_untouched, 0);

    // The y value is 60 steps over a length of 30, which is 2: cells per unit of length, the
    // reciprocal of the 0.5 step. With a step of 1, as on x, the two cannot be told apart.
    const P3 cellSize = surface.GetCellSize();
    EXPECT_FLOAT_EQ(cellSize.x, 40.0f / 40.0f);
    EXPECT_FLOAT_EQ(cellSize.y, 60.0f / 30.0f);
    EXPECT_EQ(cellSize.z, 1.0f);
    // The changed range grows to the whole grid. Its limits are inclusive, hence 40 and 60 for 41
    // columns and 61 rows.
    surface.MarkAllForRasterization();
    const Verifier::qvvTriangleScanRasterizer& rasterizer = *surface.GetRasterizer();
    EXPECT_TRUE(rasterizer.HasRange());
    EXPECT_EQ(rasterizer.GetMinColumn(), 0);
    EXPECT_EQ(rasterizer.GetMaxColumn(), 40);
    EXPECT_EQ(rasterizer.GetMinRow(), 0);
    EXPECT_EQ(rasterizer.GetMaxRow(), 60);
}

TEST(ListSurfaceSetup, RefusedInitializeKeepsTheOldGrid)
{
    std::unique_ptr<qvvListSurface> surface = MakeSurface();
    qvvSurfaceElementList* nail = SetSegments(*surface, 3, 4, {{1.0f, 2.0f}});
    // A precision of zero is refused, and the refusal has to come before the old cells are given
    // up. The same nail pointer, not just an equal nail, must still be in its cell afterwards.
    EXPECT_THROW(surface->Initialize(kExtent, kOrigin, 0.0f, 1.0f), misc::qvException);
    EXPECT_EQ(surface->size(), 41u * 31u);
    EXPECT_EQ(surface->GetNail(3, 4), nail);
    EXPECT_EQ(surface->GetCountX(), 41.0f);
}

TEST(ListSurfaceSetup, SharedNailsInitialiseOncePerInitialize)
{
    std::unique_ptr<qvvListSurface> surface = MakeSurface();
    // The range is read from the default nail's two boundaries, so asking for it while that nail
    // is empty is an error.
    qvtest::ExpectPlainError(
        [&]
        {
            float b, t;
            surface->GetDefaultNailRange(b, t);
        },
        "Invalid DefaultNail size");
    surface->InitDefaultNail(1.0f, 7.0f);
    surface->InitMinNail(1.0f);
    surface->InitMaxNail(7.0f);
    // Cells may point at these nails, so initialising one a second time would change their
    // contents behind their backs. The call is refused until Initialize starts afresh.
    qvtest::ExpectPlainError([&] { surface->InitDefaultNail(1.0f, 7.0f); },
                             "DefaultNail is already initialized");
    qvtest::ExpectPlainError([&] { surface->InitMinNail(1.0f); }, "MinNail is already initialized");
    qvtest::ExpectPlainError([&] { surface->InitMaxNail(7.0f); }, "MaxNail is already initialized");

    // The min nail holds a lone lower boundary, still pending, because a fill has yet to pair it
    // with an upper one. Its marker and id are the same values that AddDepth gives a new boundary.
    const qvvSurfaceElementList& minNail = surface->GetMinNail();
    ASSERT_EQ(minNail.size(), 1u);
    EXPECT_EQ(minNail[0].m_data.m_normalZ, -1.0f);
    EXPECT_EQ(minNail[0].m_data.m_pending, 1);
    EXPECT_EQ(minNail[0].m_data.m_value, -1.0f);
    EXPECT_EQ(minNail[0].m_data.m_marker, -2147483648.0f);
    EXPECT_EQ(minNail[0].m_id, -1);
    EXPECT_EQ(surface->GetMaxNail()[0].m_data.m_normalZ, 1.0f);

    // Initialising again empties the default nail and puts its top height back to 3e38, after
    // which InitDefaultNail is allowed once more.
    surface->Initialize(kExtent, kOrigin, 1.0f, 1.0f);
    EXPECT_TRUE(surface->GetDefaultNail().empty());
    EXPECT_EQ(surface->GetDefaultNail().GetTopHeight(), 3e38f);
    surface->InitDefaultNail(1.0f, 7.0f);
}

TEST(ListSurfaceSetup, FillWithDefaultNailSharesOneCleanColumn)
{
    std::unique_ptr<qvvListSurface> surface = MakeSurface();
    // A private nail from before the fill. It has to be gone afterwards, which the count of 0
    // private cells shows.
    SetSegments(*surface, 5, 5, {{0.0f, 1.0f}});
    // World heights 4 and 9 become 4 - 3 = 1 and 9 - 3 = 6 in the nail.
    surface->FillWithDefaultNail(4.0f, 9.0f);
    float bottom = 0.0f;
    float top = 0.0f;
    surface->GetDefaultNailRange(bottom, top);
    EXPECT_EQ(bottom, 1.0f);
    EXPECT_EQ(top, 6.0f);
    EXPECT_EQ(PrivateCount(*surface), 0u);
    for (const qvvSurfaceElementList* nail : *surface)
        ASSERT_EQ(nail, &surface->GetDefaultNail());
    // A merge after the fill must not take the stock for appended boundaries.
    EXPECT_FALSE(surface->MergePendingAll());
    EXPECT_EQ(Segments(surface->GetDefaultNail()), (std::vector<std::pair<float, float>>{{1, 6}}));
    // The estimate charges each cell for a list of 24 bytes and two boundaries of 32, plus 4 bytes
    // once: 4 + 1271 * 88 = 111852. It does so although the cells share a single nail here, so it
    // is no measure of what is really allocated.
    EXPECT_EQ(surface->EstimateMemory(), 4u + surface->size() * (24u + 2u * 32u));
}

TEST(ListSurfaceSetup, DestroyFieldAndReleaseLeaveNoDanglingCell)
{
    std::unique_ptr<qvvListSurface> surface = MakeSurface();
    SetSegments(*surface, 1, 1, {{1.0f, 2.0f}});
    SetSegments(*surface, 40, 30, {{1.0f, 2.0f}});
    // Freeing the private nails is half the work; their cells must be pointed back at the shared
    // empty nail too, or a later read would follow a pointer to freed memory. Cell (40, 30) is the
    // last of the grid and catches a loop that ends too early.
    surface->DestroyField();
    for (const qvvSurfaceElementList* nail : *surface)
        ASSERT_EQ(nail, &surface->GetEmptyNail());

    SetSegments(*surface, 2, 2, {{1.0f, 2.0f}});
    surface->ResetCell(2, 2);
    EXPECT_EQ(surface->GetNail(2, 2), &surface->GetEmptyNail());
    // Index 0 + 41 * 31 = 1271 equals the number of cells and is the first one out of range.
    qvtest::ExpectError([&] { surface->ResetCell(0, 31); }, false, 2052, "Index out of bounds");

    // Unlike DestroyField, Release gives up the cell array as well. The bounded accessors then
    // answer null for a cell that existed before, so callers have to test the result.
    surface->Release();
    EXPECT_EQ(surface->size(), 0u);
    EXPECT_EQ(surface->capacity(), 0u);
    EXPECT_EQ(surface->GetNail(0, 0), nullptr);
    EXPECT_EQ(surface->GetNailForWrite(0, 0), nullptr);
    // The scalings outlive Release. The same call throws on a surface that was never initialised.
    EXPECT_NO_THROW(surface->GetCellSize());
}

// ---------------------------------------------------------------- access

TEST(ListSurfaceAccess, BoundedAccessorsAnswerNullOutsideTheGrid)
{
    std::unique_ptr<qvvListSurface> surface = MakeSurface();
    const qvvSurfaceElementList* empty = &surface->GetEmptyNail();
    struct Case
    {
        float x;
        float y;
        bool inside;
        int cellX;
        int cellY;
    };
    const float nan = std::nanf("");
    // Coordinates are cut towards zero, so values above -1 still land in cell 0, and 40.9 lands in
    // 40. NaN and 1e30 have to be turned away while they are still floats, since converting a
    // value that does not fit to an integer is undefined behaviour.
    const Case cases[] = {{-0.5f, 0.0f, true, 0, 0},    {0.0f, -0.5f, true, 0, 0},
                          {-1.0f, 0.0f, false, 0, 0},   {0.0f, -1.0f, false, 0, 0},
                          {40.9f, 30.9f, true, 40, 30}, {41.0f, 0.0f, false, 0, 0},
                          {0.0f, 31.0f, false, 0, 0},   {nan, 0.0f, false, 0, 0},
                          {1e30f, 0.0f, false, 0, 0},   {7.99f, 3.5f, true, 7, 3}};
    qvvSurfaceElementList* marked = SetSegments(*surface, 7, 3, {{1.0f, 2.0f}});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        const qvvSurfaceElementList* nail = surface->GetNail(c.x, c.y);
        if (!c.inside)
        {
            EXPECT_EQ(nail, nullptr);
            EXPECT_EQ(surface->GetNailForWrite(c.x, c.y), nullptr);
            continue;
        }
        EXPECT_EQ(nail, surface->GetNail(c.cellX, c.cellY));
        EXPECT_EQ(nail, c.cellX == 7 ? marked : empty);
    }
    EXPECT_EQ(surface->GetNail(-1, 0), nullptr);
    EXPECT_EQ(surface->GetNail(41, 0), nullptr);
    EXPECT_EQ(surface->GetNail(0, 31), nullptr);
    EXPECT_EQ(surface->GetNail(0, -1), nullptr);

    // The index-tested accessors let a row run on into the next one.
    EXPECT_EQ(surface->GetCell(41 + 7, 2), marked);
    // These accessors form x + 41 * y and test the sum, not x by itself. Cell (48, 2) gives 48 +
    // 82 = 130 and (7, 3) gives 7 + 123 = 130, hence the same nail. (-1, 0) gives -1 and (0, 31)
    // gives 1271, just outside at either end.
    EXPECT_EQ(&surface->GetCellRef(7, 3), &(*surface)[7 + 41 * 3]);
    qvtest::ExpectError([&] { surface->GetCell(-1, 0); }, false, 2052, "Index out of bounds");
    qvtest::ExpectError([&] { surface->GetCellRef(0, 31); }, false, 2052, "Index out of bounds");
    qvtest::ExpectError([&] { surface->GetNailForWriteAt(41 * 31); }, false, 2052,
                        "Index out of bounds");
    // The nail is private already, so the write accessor returns it as it is and makes no further
    // copy.
    EXPECT_EQ(surface->GetNailForWriteAt(7 + 41 * 3), marked);
}

TEST(ListSurfaceAccess, IsInsideGridIsStrictAtZero)
{
    std::unique_ptr<qvvListSurface> surface = MakeSurface();
    // Column 0 and row 0 count as outside although they hold cells, while the last column, 40, and
    // last row, 30, count as inside. This test therefore cannot replace the null check on GetNail,
    // which does find a nail at (0, 5).
    const std::tuple<int, int, bool> cases[] = {{0, 5, false},  {5, 0, false},  {1, 1, true},
                                                {40, 30, true}, {41, 5, false}, {5, 31, false},
                                                {-1, 5, false}, {40, 31, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::get<0>(c) << ", " << std::get<1>(c));
        // 99 and -99 lie beyond the grid's limits, so a result that took the first or last
        // argument into account would be false throughout.
        EXPECT_EQ(surface->IsInsideGrid(99, std::get<0>(c), std::get<1>(c), -99), std::get<2>(c));
    }
    EXPECT_NE(surface->GetNail(0, 5), nullptr);
}

TEST(ListSurfaceAccess, CopyOnWriteLeavesTheSharedNailsUntouched)
{
    std::unique_ptr<qvvListSurface> surface = MakeSurface();
    surface->FillWithDefaultNail(4.0f, 9.0f);
    surface->InitMinNail(2.0f);
    surface->InitMaxNail(5.0f);
    // A copy by value, taken before the first write, as the reference for showing that the shared
    // nail stays the same.
    const qvvSurfaceElementList defaultCopy(surface->GetDefaultNail());

    // The first write access replaces the shared pointer with a copy that has the same boundaries
    // and top height. The second returns the same copy, so earlier changes are not lost.
    qvvSurfaceElementList* written = surface->GetNailForWrite(3, 4);
    ASSERT_NE(written, nullptr);
    EXPECT_FALSE(surface->IsSharedNail(written));
    ExpectSameElements(*written, defaultCopy);
    EXPECT_EQ(written->GetTopHeight(), defaultCopy.GetTopHeight());
    EXPECT_EQ(surface->GetNailForWrite(3, 4), written);
    written->Clear();
    EXPECT_TRUE(written->AddInterval(0.5f, 0.7f, Data(-1.0f, 0), Data(1.0f, 0)));

    ExpectSameElements(surface->GetDefaultNail(), defaultCopy);
    // The neighbours in both directions must still share the default nail; a wrong cell index in
    // the copy step would show up here.
    EXPECT_EQ(surface->GetNail(3, 5), &surface->GetDefaultNail());
    EXPECT_EQ(surface->GetNail(4, 4), &surface->GetDefaultNail());
    EXPECT_EQ(PrivateCount(*surface), 1u);

    // A cell on the min or max nail (during a fill) is copied too, never
    // written through.
    (*surface)[0] = const_cast<qvvSurfaceElementList*>(&surface->GetMinNail());
    (*surface)[1] = const_cast<qvvSurfaceElementList*>(&surface->GetMaxNail());
    surface->GetNailForWrite(0, 0)->Clear();
    surface->GetNailForWrite(1, 0)->Clear();
    EXPECT_EQ(surface->GetMinNail().size(), 1u);
    EXPECT_EQ(surface->GetMaxNail().size(), 1u);
    EXPECT_TRUE(surface->GetEmptyNail().empty());
}

TEST(ListSurfaceAccess, CellsBeyondTwoToTheTwentyFourAreAddressedExactly)
{
    // 4097 x 4097 cells: float index arithmetic would merge neighbouring cells.
    const float extent[3] = {4096.0f, 4096.0f, 1.0f};
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    std::unique_ptr<qvvListSurface> surface = MakeSurface(extent, origin, 1.0f);
    ASSERT_EQ(surface->size(), 4097u * 4097u);
    // The index is 4095 + 4097 * 4096 = 16785407, above 2^24 = 16777216. Floats of that size lie 2
    // apart, so this odd number has no exact float; the two checks below make sure the example
    // really has that property.
    const int64_t index = 4095 + int64_t(4097) * 4096;
    ASSERT_GT(index, int64_t(1) << 24);
    ASSERT_NE(static_cast<int64_t>(static_cast<float>(index)), index);

    qvvSurfaceElementList* nail = surface->GetNailForWrite(4095, 4096);
    EXPECT_EQ((*surface)[static_cast<size_t>(index)], nail);
    // Rounded to a float the index would become 16785408, which is exactly this neighbour. It must
    // still be on the empty nail.
    EXPECT_EQ(surface->GetNail(4096, 4096), &surface->GetEmptyNail());
    EXPECT_EQ(surface->GetNail(4095.5f, 4096.0f), nail);
    EXPECT_EQ(surface->GetCell(4095, 4096), nail);
    EXPECT_EQ(surface->GetNailForWriteAt(index), nail);
    EXPECT_EQ(PrivateCount(*surface), 1u);
}

// ---------------------------------------------------------------- rasterizer target

TEST(ListSurfaceTarget, AddDepthAppendsAnUnsortedPendingBoundary)
{
    std::unique_ptr<qvvListSurface> surface = MakeSurface();
    qvvVertexData data = Data(-0.6f, 1, 12.0f);
    data.m_normalX = 0.8f;
    data.m_flag = 3;
    data.m_marker = 5.0f;
    // The return value tells whether a boundary was stored: 0 for columns -1 and 41 outside the
    // grid, 1 inside. Coordinates are cut to whole cells, so (6.7, 2.2) and (6, 2) feed the same
    // nail.
    EXPECT_EQ(surface->AddDepth(-1.0f, 0.0f, 2.0f, data), 0);
    EXPECT_EQ(surface->AddDepth(41.0f, 0.0f, 2.0f, data), 0);
    EXPECT_EQ(surface->AddDepth(6.7f, 2.2f, 4.0f, data), 1);
    EXPECT_EQ(surface->AddDepth(6.0f, 2.0f, 1.0f, data), 1);
    const qvvSurfaceElementList* nail = surface->GetNail(6, 2);
    ASSERT_EQ(nail->size(), 2u);
    // Boundaries stay in call order, 4 before 1. A scan delivers triangles in no particular height
    // order, so such a nail must be normalised or merged before it is read as segments.
    EXPECT_EQ((*nail)[0].m_height, 4.0f);
    EXPECT_EQ((*nail)[1].m_height, 1.0f);
    EXPECT_EQ((*nail)[0].m_data.m_normalX, 0.8f);
    EXPECT_EQ((*nail)[0].m_data.m_normalZ, -0.6f);
    EXPECT_EQ((*nail)[0].m_data.m_value, 12.0f);
    EXPECT_EQ((*nail)[0].m_data.m_flag, 3);
    EXPECT_EQ((*nail)[0].m_data.m_pending, 1);
    // The marker of 5 passed in is not taken over: a new boundary starts with the fixed marker and
    // id -1, whereas normal, value, flag and pending come from the caller.
    EXPECT_EQ((*nail)[0].m_data.m_marker, -2147483648.0f);
    EXPECT_EQ((*nail)[0].m_id, -1);
    EXPECT_EQ(nail->GetTopHeight(), 3e38f);
    EXPECT_TRUE(surface->GetEmptyNail().empty());
}

// Prepares the shared nails that face marks rely on, with heights 1 and 8 in field coordinates.
// The default nail spans exactly what the min and max nails bound between them, which is what lets
// a cell marked on both sides move to the default nail.
class ListSurfaceFaceMarks : public testing::Test
{
protected:
    void SetUp() override
    {
        m_surface = MakeSurface();
        m_surface->InitDefaultNail(1.0f, 8.0f);
        m_surface->InitMinNail(1.0f);
        m_surface->InitMaxNail(8.0f);
    }

    // Turns the letters of the case table into shared nails. An unknown letter gives null, which
    // no cell is expected to hold.
    const qvvSurfaceElementList* Shared(char kind) const
    {
        switch (kind)
        {
        case 'E':
            return &m_surface->GetEmptyNail();
        case 'D':
            return &m_surface->GetDefaultNail();
        case 'm':
            return &m_surface->GetMinNail();
        case 'M':
            return &m_surface->GetMaxNail();
        }
        return nullptr;
    }

    std::unique_ptr<qvvListSurface> m_surface;
};

TEST_F(ListSurfaceFaceMarks, SharedNailTransitionsAllocateNothing)
{
    // Start nail, marks applied in order, the nail the cell ends on.
    const std::tuple<char, const char*, char> cases[] = {
        {'E', "m", 'm'}, {'E', "M", 'M'}, {'E', "mM", 'D'}, {'E', "Mm", 'D'},  {'m', "m", 'm'},
        {'M', "M", 'M'}, {'D', "m", 'D'}, {'D', "M", 'D'},  {'E', "mMmM", 'D'}};
    // Each case puts its start nail straight into cell (5, 5). That loses nothing, because the
    // cell holds shared nails throughout and so owns no memory.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::get<0>(c) << " " << std::get<1>(c));
        (*m_surface)[5 + 41 * 5] = const_cast<qvvSurfaceElementList*>(Shared(std::get<0>(c)));
        // Each mark reports 1, even when the cell stays where it is, as on the default nail. The
        // order of min and max does not matter, and repeating a mark does not either: from empty,
        // mMmM reaches the default nail after two marks and stays there.
        for (const char* mark = std::get<1>(c); *mark != '\0'; ++mark)
            EXPECT_EQ(*mark == 'm' ? m_surface->SetMinDepth(5, 5) : m_surface->SetMaxDepth(5, 5),
                      1);
        EXPECT_EQ(m_surface->GetNail(5, 5), Shared(std::get<2>(c)));
        EXPECT_EQ(PrivateCount(*m_surface), 0u);
    }
    // The sizes show that the marks moved pointers and appended nothing to the shared nails
    // themselves.
    EXPECT_EQ(m_surface->GetMinNail().size(), 1u);
    EXPECT_EQ(m_surface->GetMaxNail().size(), 1u);
    EXPECT_EQ(m_surface->GetDefaultNail().size(), 2u);
}

TEST_F(ListSurfaceFaceMarks, PrivateCellGetsTheSharedBoundaryAppended)
{
    // This append makes the cell private, so the marks that follow can no longer just swap a
    // pointer. They append a copy of the shared boundary instead, giving heights 4.5, 1 and 8 in
    // call order.
    m_surface->AddDepth(2.0f, 3.0f, 4.5f, Data(1.0f, 1));
    m_surface->SetMinDepth(2, 3);
    m_surface->SetMaxDepth(2, 3);
    const qvvSurfaceElementList* nail = m_surface->GetNail(2, 3);
    ASSERT_EQ(nail->size(), 3u);
    EXPECT_EQ((*nail)[1].m_height, 1.0f);
    EXPECT_EQ((*nail)[1].m_data.m_normalZ, -1.0f);
    EXPECT_EQ((*nail)[1].m_data.m_pending, 1);
    EXPECT_EQ((*nail)[2].m_height, 8.0f);
    EXPECT_EQ((*nail)[2].m_data.m_normalZ, 1.0f);

    // A fill leaves no cell on the min or max nail.
    m_surface->SetMinDepth(7, 7);
    m_surface->SetMaxDepth(8, 7);
    // Cells that received one mark alone get private copies of the min or max nail. Together with
    // cell (2, 3) from above that makes the three private nails counted below.
    m_surface->UnifyDanglingNails();
    for (const qvvSurfaceElementList* cell : *m_surface)
    {
        ASSERT_NE(cell, &m_surface->GetMinNail());
        ASSERT_NE(cell, &m_surface->GetMaxNail());
    }
    ExpectSameElements(*m_surface->GetNail(7, 7), m_surface->GetMinNail());
    ExpectSameElements(*m_surface->GetNail(8, 7), m_surface->GetMaxNail());
    EXPECT_EQ(PrivateCount(*m_surface), 3u);
}

TEST(ListSurfaceTarget, FaceMarksNeedTheirSharedNailAndACell)
{
    std::unique_ptr<qvvListSurface> surface = MakeSurface();
    qvtest::ExpectPlainError([&] { surface->SetMinDepth(1, 1); }, "MinNail is not initialized");
    qvtest::ExpectPlainError([&] { surface->SetMaxDepth(1, 1); }, "MaxNail is not initialized");
    surface->InitMinNail(1.0f);
    surface->InitMaxNail(8.0f);
    surface->SetMinDepth(1, 1);
    // min + max is the full column: without the default nail it would be lost.
    qvtest::ExpectPlainError([&] { surface->SetMaxDepth(1, 1); }, "DefaultNail is not initialized");
    // The refused mark must leave the cell on the min nail, so the mark it already had is still
    // there.
    EXPECT_EQ(surface->GetNail(1, 1), &surface->GetMinNail());
    qvtest::ExpectError([&] { surface->SetMinDepth(0, 31); }, false, 2052, "Index out of bounds");
    qvtest::ExpectError([&] { surface->SetMaxDepth(-1, 0); }, false, 2052, "Index out of bounds");
}

// ---------------------------------------------------------------- render blocks

TEST(ListSurfaceBlocks, BorderCellsMarkTheFourBlocksThatMeetThere)
{
    std::unique_ptr<qvvListSurface> surface = MakeSurface();
    // Each case gives the cell to mark and the cells whose blocks must be reported. (16, 16)
    // expects blocks 4, 1, 0 and 3: its own, the one below it in y, the diagonal one and the one
    // before it in x. Cell (5, 5) lies away from a border and marks just its own block.
    const std::tuple<int, int, std::set<std::pair<int, int>>> cases[] = {
        {16, 16, {{16, 16}, {16, 15}, {15, 15}, {15, 16}}},
        {15, 15, {{15, 15}, {15, 16}, {16, 16}, {16, 15}}},
        // A block column border inside a block row: both blocks of that column.
        {16, 5, {{16, 5}, {15, 5}}},
        {15, 5, {{15, 5}, {16, 5}}},
        {5, 16, {{5, 16}, {5, 15}}},
        {5, 5, {{5, 5}}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::get<0>(c) << ", " << std::get<1>(c));
        ClearBlockFlags(*surface);
        surface->MarkCellChanged(std::get<0>(c), std::get<1>(c));
        std::set<size_t> expected;
        for (const std::pair<int, int>& cell : std::get<2>(c))
            expected.insert(BlockOf(*surface, cell.first, cell.second));
        EXPECT_EQ(ChangedBlocks(*surface), expected);
    }
}

TEST(ListSurfaceBlocks, EveryCellMarksExactlyTheBlocksItFeeds)
{
    std::unique_ptr<qvvListSurface> surface = MakeSurface();
    // The loops run one cell past the grid on each side, because the block ranges do so too: the
    // first starts at -1, and a box widened by one cell can reach that far.
    for (int y = -1; y <= 31; ++y)
    {
        for (int x = -1; x <= 41; ++x)
        {
            ClearBlockFlags(*surface);
            surface->MarkCellChanged(x, y);
            ASSERT_EQ(ChangedBlocks(*surface), BlocksOfCell(*surface, x, y)) << x << ", " << y;
        }
    }
    // Row 48 falls in block row 48 / 16 = 3, past the last of the three, and column -17 lies
    // before the first block. Both are errors, unlike the cells one step outside the grid.
    qvtest::ExpectError([&] { surface->MarkCellChanged(0, 48); }, false, 2052,
                        "Index out of bounds");
    qvtest::ExpectError([&] { surface->MarkCellChanged(-17, 0); }, false, 2052,
                        "Index out of bounds");
}

TEST(ListSurfaceBlocks, BoxMarksItsCellsAndOneMoreAround)
{
    std::unique_ptr<qvvListSurface> surface = MakeSurface();
    struct Case
    {
        P3 low;
        P3 high;
        // Inclusive cell ranges expected to be marked. In the first case x runs from 18.5 - 1 =
        // 17.5 to 20 - 1 = 19, so cells 17 to 19, widened to 16 to 20. In the clamped cases the
        // limits are -1, 41 and 31, one beyond the grid.
        int x0, x1, y0, y1;
    };
    // World box -> cells floor .. ceil, widened by one and clamped to the grid.
    const Case cases[] = {{P3(18.5f, 20.2f, 0), P3(20.0f, 21.0f, 0), 16, 20, 17, 20},
                          {P3(-50.0f, -50.0f, 0), P3(1.5f, 2.0f, 0), -1, 2, -1, 1},
                          {P3(40.0f, 30.0f, 0), P3(90.0f, 90.0f, 0), 38, 41, 27, 31}};
    for (const Case& c : cases)
    {
        ClearBlockFlags(*surface);
        surface->MarkBoxChanged(c.low, c.high);
        std::set<size_t> expected;
        for (int y = c.y0; y <= c.y1; ++y)
            for (int x = c.x0; x <= c.x1; ++x)
            {
                const std::set<size_t> blocks = BlocksOfCell(*surface, x, y);
                expected.insert(blocks.begin(), blocks.end());
            }
        EXPECT_EQ(ChangedBlocks(*surface), expected);
    }
    // Boxes wholly off the grid, at either end, mark nothing. Clamping alone would pull them on to
    // the border cells, so they need a test of their own.
    ClearBlockFlags(*surface);
    surface->MarkBoxChanged(P3(500.0f, 500.0f, 0), P3(600.0f, 600.0f, 0));
    surface->MarkBoxChanged(P3(-600.0f, -600.0f, 0), P3(-500.0f, -500.0f, 0));
    EXPECT_TRUE(ChangedBlocks(*surface).empty());
}

// Accepts some lists and refuses others in a predictable way: 7 passes, while 8 and 0 do not. It
// is installed through SetDisplayListTest and so needs this plain function signature.
bool AcceptOddLists(int32_t list)
{
    return list % 2 == 1;
}

TEST(ListSurfaceBlocks, CollectDisplayListsTakesEveryListOnce)
{
    qvvListSurface bare(2);
    std::vector<int32_t> lists;
    qvtest::ExpectPlainError([&] { bare.CollectDisplayLists(lists); }, "Accessing QV_NULL pointer");

    std::unique_ptr<qvvListSurface> surface = MakeSurface();
    ClearBlockFlags(*surface);
    qvvListSurface::RenderBlocks& blocks = *surface->GetRenderBlocks();
    // Blocks 0, 4 and 5 hold a list. Zero counts as one, because -1 is the value for none. Block 6
    // has no list and is there to show that its flags are left alone.
    blocks[0].m_displayList = 7;
    blocks[4].m_displayList = 8;
    blocks[5].m_displayList = 0;
    blocks[6].m_changed = 1;
    Verifier::SetDisplayListTest(&AcceptOddLists);
    // An entry already in the vector must survive, as lists are appended and not assigned.
    lists.push_back(99);
    surface->CollectDisplayLists(lists);
    // The test function is set through a free function rather than on this surface, so it is reset
    // before the checks to keep it from acting on other tests.
    Verifier::SetDisplayListTest(nullptr);

    EXPECT_EQ(lists, (std::vector<int32_t>{99, 7, 8, 0}));
    for (size_t i : {0u, 4u, 5u})
    {
        EXPECT_EQ(blocks[i].m_displayList, -1);
        EXPECT_EQ(blocks[i].m_changed, 0);
    }
    // The lists are handed over whether or not the installed test accepts them, and their blocks
    // drop to -1 so that none is collected twice. Acceptance decides m_untouched alone: it is
    // cleared for the odd list 7 and kept for 8 and 0.
    EXPECT_EQ(blocks[0].m_untouched, 0);
    EXPECT_EQ(blocks[4].m_untouched, 1);
    EXPECT_EQ(blocks[5].m_untouched, 1);
    EXPECT_EQ(blocks[6].m_changed, 1);
    EXPECT_EQ(blocks[6].m_untouched, 1);
}

// ---------------------------------------------------------------- whole-surface passes

TEST(ListSurfacePasses, CropToBoxEmptiesTheCellsOutsideTheBox)
{
    std::unique_ptr<qvvListSurface> surface = MakeSurface();
    surface->FillWithDefaultNail(4.0f, 9.0f);
    SetSegments(*surface, 0, 0, {{1.0f, 2.0f}});
    ClearBlockFlags(*surface);
    // Columns up to floor(5.5) and from ceil(10.2), rows up to 3 and from 9.
    EXPECT_TRUE(surface->CropToBox(1.0f + 5.5f, 2.0f + 3.0f, 1.0f + 10.2f, 2.0f + 9.0f));
    for (int y = 0; y < 31; ++y)
        for (int x = 0; x < 41; ++x)
        {
            // The cells kept are columns 6 to 10 and rows 4 to 8. A limit that falls exactly on a
            // cell, such as row 3 or row 9, removes that cell as well.
            const bool kept = x > 5 && x < 11 && y > 3 && y < 9;
            ASSERT_EQ(surface->GetNail(x, y),
                      kept ? &surface->GetDefaultNail() : &surface->GetEmptyNail())
                << x << ", " << y;
        }
    // The private nail at (0, 0) lies outside the box and must have been given up for the shared
    // empty nail.
    EXPECT_EQ(PrivateCount(*surface), 0u);
    EXPECT_FALSE(ChangedBlocks(*surface).empty());
    // The result says whether a cell changed, so the same crop a second time answers false. So
    // does a box that holds the whole field, while a reversed one empties everything; 1e30 also
    // checks that limits too large for an integer are handled.
    EXPECT_FALSE(surface->CropToBox(1.0f + 5.5f, 2.0f + 3.0f, 1.0f + 10.2f, 2.0f + 9.0f));
    EXPECT_FALSE(surface->CropToBox(-1e30f, -1e30f, 1e30f, 1e30f));
    EXPECT_TRUE(surface->CropToBox(1e30f, 1e30f, -1e30f, -1e30f));
    // A cell on the empty nail still counts as untouched, although the crop took its stock away.
    EXPECT_TRUE(surface->IsRangeUntouched(0, 40, 0, 30));
}

TEST(ListSurfacePasses, IsRangeUntouchedClampsAndSeesPrivateNails)
{
    std::unique_ptr<qvvListSurface> surface = MakeSurface();
    surface->FillWithDefaultNail(4.0f, 9.0f);
    EXPECT_TRUE(surface->IsRangeUntouched(-100, 100, -100, 100));
    // Asking for write access is enough to make the cell private, and with that touched, even
    // though no height changes.
    surface->GetNailForWrite(20, 10);
    EXPECT_FALSE(surface->IsRangeUntouched(-100, 100, -100, 100));
    // The limits are inclusive: a range starting at column 21 misses the private cell, while the
    // range 20 to 20 and 10 to 10 finds it.
    EXPECT_TRUE(surface->IsRangeUntouched(21, 100, 0, 30));
    EXPECT_FALSE(surface->IsRangeUntouched(20, 20, 10, 10));
}

TEST(ListSurfacePasses, ClipHeightsCutsEveryNailAndMarksNothing)
{
    std::unique_ptr<qvvListSurface> surface = MakeSurface();
    surface->FillWithDefaultNail(3.0f, 13.0f);
    SetSegments(*surface, 2, 2, {{0.5f, 1.0f}, {2.0f, 4.0f}, {6.0f, 9.0f}});
    ClearBlockFlags(*surface);
    // In field heights the limits are 1.5 and 7. The segment [0.5, 1] disappears, [2, 4] stays
    // whole and [6, 9] is cut to [6, 7]. The shared default nail goes from [0, 10] to [1.5, 7] in
    // one go.
    EXPECT_TRUE(surface->ClipHeights(3.0f + 1.5f, 3.0f + 7.0f));
    EXPECT_EQ(Segments(*surface->GetNail(2, 2)),
              (std::vector<std::pair<float, float>>{{2, 4}, {6, 7}}));
    EXPECT_EQ(Segments(*surface->GetNail(3, 3)), (std::vector<std::pair<float, float>>{{1.5f, 7}}));
    // Clipping marks no render block, so a caller that wants the change shown has to mark the
    // blocks itself.
    EXPECT_TRUE(ChangedBlocks(*surface).empty());
    // The nails already lie within this wider range, so nothing changes and the result is false.
    EXPECT_FALSE(surface->ClipHeights(3.0f + 1.0f, 3.0f + 8.0f));
}

TEST(ListSurfacePasses, MergePendingAllSubtractsAppendedBoundaries)
{
    std::unique_ptr<qvvListSurface> surface = MakeSurface();
    surface->FillWithDefaultNail(3.0f, 13.0f);
    qvvSurfaceElementList* nail = SetSegments(*surface, 17, 3, {{1.0f, 5.0f}});
    // A pending entry and exit: the volume [2, 3] to take away.
    surface->AddDepth(17.0f, 3.0f, 3.0f, Data(1.0f, 1));
    // The exit at 3 was appended before this entry at 2, so the merge has to sort before it
    // subtracts: [1, 5] less [2, 3] leaves [1, 2] and [3, 5].
    surface->AddDepth(17.0f, 3.0f, 2.0f, Data(-1.0f, 1));
    ClearBlockFlags(*surface);
    EXPECT_TRUE(surface->MergePendingAll());
    EXPECT_EQ(surface->GetNail(17, 3), nail);
    EXPECT_EQ(Segments(*nail), (std::vector<std::pair<float, float>>{{1, 2}, {3, 5}}));
    // The new boundary at 2 comes from the subtracted volume and must now be settled. If it stayed
    // pending, the next merge would take it for another volume to remove, and the last call of
    // this test would not answer false.
    EXPECT_EQ((*nail)[1].m_data.m_pending, 0);
    EXPECT_EQ(ChangedBlocks(*surface), BlocksOfCell(*surface, 17, 3));
    EXPECT_EQ(Segments(surface->GetDefaultNail()), (std::vector<std::pair<float, float>>{{0, 10}}));
    EXPECT_FALSE(surface->MergePendingAll());
}

TEST(ListSurfacePasses, ForcedRangeMergeWorksOnEachCellsOwnNail)
{
    std::unique_ptr<qvvListSurface> surface = MakeSurface();
    surface->FillWithDefaultNail(3.0f, 13.0f);
    const qvvSurfaceElementList defaultCopy(surface->GetDefaultNail());
    // Cell (5, 5): stock [0, 10] with a tool reaching from below the field to
    // 4 (only its exit is in the nail): the nail starts inside the tool.
    qvvSurfaceElementList* below = surface->GetNailForWrite(5, 5);
    surface->AddDepth(5.0f, 5.0f, 4.0f, Data(1.0f, 1));
    // Cell (6, 5): the tool passes through [6, 7].
    qvvSurfaceElementList* through = surface->GetNailForWrite(6, 5);
    surface->AddDepth(6.0f, 5.0f, 6.0f, Data(-1.0f, 1));
    surface->AddDepth(6.0f, 5.0f, 7.0f, Data(1.0f, 1));
    // Cell (7, 5): only appended boundaries, no stock.
    surface->ResetCell(7, 5);
    surface->AddDepth(7.0f, 5.0f, 6.0f, Data(-1.0f, 1));
    ClearBlockFlags(*surface);

    // Columns -10 to 100 are clamped to the grid, so a caller may pass a tool's range without
    // cutting it down first.
    EXPECT_TRUE(surface->MergePendingInRange(-10, 100, 4, 6, true));
    // The first pending boundary is an exit, so the stock below it counts as inside the tool: [0,
    // 10] loses everything up to 4.
    EXPECT_EQ(Segments(*below), (std::vector<std::pair<float, float>>{{4, 10}}));
    EXPECT_EQ(Segments(*through), (std::vector<std::pair<float, float>>{{0, 6}, {7, 10}}));
    EXPECT_TRUE(surface->GetNail(7, 5)->empty());
    // Untouched stock keeps sharing the one default nail, unchanged.
    ExpectSameElements(surface->GetDefaultNail(), defaultCopy);
    EXPECT_EQ(surface->GetNail(8, 5), &surface->GetDefaultNail());
    EXPECT_EQ(surface->GetNail(0, 4), &surface->GetDefaultNail());
    // The private cells are (5, 5), (6, 5) and (7, 5). The last keeps its own nail although the
    // merge left it empty.
    EXPECT_EQ(PrivateCount(*surface), 3u);
    EXPECT_TRUE(ChangedBlocks(*surface).count(BlockOf(*surface, 6, 5)) == 1);
}

TEST(ListSurfacePasses, RangeMergeNeverWritesThroughASharedNail)
{
    std::unique_ptr<qvvListSurface> surface = MakeSurface();
    surface->InitDefaultNail(0.0f, 10.0f);
    // A default nail still waiting for its merge (pending boundaries, as a
    // fill leaves it before normalisation) in every cell.
    for (size_t i = 0; i < surface->size(); ++i)
        (*surface)[i] = const_cast<qvvSurfaceElementList*>(&surface->GetDefaultNail());
    const qvvSurfaceElementList defaultCopy(surface->GetDefaultNail());
    ClearBlockFlags(*surface);
    // Each boundary of this nail is pending, so there is no settled stock and the merge leaves
    // nothing. The two cells in the range have to move to the empty nail; merging in place would
    // empty the default nail under the whole grid.
    EXPECT_TRUE(surface->MergePendingInRange(2, 3, 2, 2, true));
    ExpectSameElements(surface->GetDefaultNail(), defaultCopy);
    EXPECT_EQ(surface->GetNail(2, 2), &surface->GetEmptyNail());
    EXPECT_EQ(surface->GetNail(3, 2), &surface->GetEmptyNail());
    EXPECT_EQ(surface->GetNail(4, 2), &surface->GetDefaultNail());
    EXPECT_EQ(PrivateCount(*surface), 0u);
}

TEST(ListSurfacePasses, NormalizeAllAndChunkRemoval)
{
    std::unique_ptr<qvvListSurface> surface = MakeSurface();
    // A fill appends the boundaries in scan order.
    surface->AddDepth(4.0f, 4.0f, 6.0f, Data(1.0f, 1));
    surface->AddDepth(4.0f, 4.0f, 2.0f, Data(-1.0f, 1));
    // Here the pending boundaries become the stock itself, whereas a merge would subtract them: 6
    // and 2 are sorted to the segment [2, 6], the flags are cleared and the top height becomes 6.
    EXPECT_TRUE(surface->NormalizeAll(0));
    const qvvSurfaceElementList* nail = surface->GetNail(4, 4);
    EXPECT_EQ(Segments(*nail), (std::vector<std::pair<float, float>>{{2, 6}}));
    EXPECT_EQ((*nail)[0].m_data.m_pending, 0);
    EXPECT_EQ(nail->GetTopHeight(), 6.0f);

    qvvSurfaceElementList* a = SetSegments(*surface, 1, 1, {{1.0f, 2.0f}, {3.0f, 4.0f}});
    (*a)[0].m_data.m_marker = 2.0f;
    (*a)[1].m_data.m_marker = 2.0f;
    (*a)[2].m_data.m_marker = 3.0f;
    (*a)[3].m_data.m_marker = 3.0f;
    ClearBlockFlags(*surface);
    // The result counts boundaries, not segments: marker 2 sits on both ends of [1, 2], so 2 are
    // removed and [3, 4] with marker 3 stays. A second call finds none left.
    EXPECT_EQ(surface->RemoveChunkElements(2, false), 2u);
    EXPECT_EQ(Segments(*a), (std::vector<std::pair<float, float>>{{3, 4}}));
    EXPECT_EQ(ChangedBlocks(*surface), BlocksOfCell(*surface, 1, 1));
    EXPECT_EQ(surface->RemoveChunkElements(2, false), 0u);
}

// ---------------------------------------------------------------- contours

// Even-odd ray test along +x, half-open on y: the textbook oracle.
bool InsideByRay(const Verifier::qvvContours& contours, float px, float py)
{
    // One flag serves all contours, so a hole flips the answer back. For (1.5, 1.5) in
    // LShapeWithHole the ray crosses the hole at x = 2 and the outline at x = 8: two crossings,
    // outside. Contours have to repeat their first point at the end, as the loop does not close
    // them.
    bool inside = false;
    for (const std::vector<P3>& contour : contours)
        for (size_t i = 0; i + 1 < contour.size(); ++i)
        {
            const P3& a = contour[i];
            const P3& b = contour[i + 1];
            // An edge counts if exactly one of its ends lies above py. A vertex on the ray is thus
            // not counted twice where the contour passes through, and horizontal edges are
            // skipped, which keeps the division below away from zero.
            if ((a.y > py) != (b.y > py))
            {
                const double x =
                    a.x + (double(py) - a.y) * (double(b.x) - a.x) / (double(b.y) - a.y);
                if (x > px)
                    inside = !inside;
            }
        }
    return inside;
}

double DistanceToContours(const Verifier::qvvContours& contours, float px, float py)
{
    // Also the answer when there are no edges at all.
    double best = 1e30;
    for (const std::vector<P3>& contour : contours)
        for (size_t i = 0; i + 1 < contour.size(); ++i)
        {
            const double ax = contour[i].x, ay = contour[i].y;
            const double bx = contour[i + 1].x, by = contour[i + 1].y;
            const double dx = bx - ax, dy = by - ay;
            // t is the foot of the perpendicular as a fraction of the edge. It is clamped to 0 to
            // 1 next, so that past an end the distance is taken to the vertex. Two equal points in
            // a row would make this 0 / 0.
            double t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
            t = std::max(0.0, std::min(1.0, t));
            best = std::min(best, std::hypot(ax + t * dx - px, ay + t * dy - py));
        }
    return best;
}

// An L with arms 3 wide and 8 long, and a unit square hole in its corner. Both contours run the
// same way round, so a test that tells holes by their direction would fail; counting crossings is
// what works.
Verifier::qvvContours LShapeWithHole()
{
    return {
        {P3(0, 0, 0), P3(8, 0, 0), P3(8, 3, 0), P3(3, 3, 0), P3(3, 8, 0), P3(0, 8, 0), P3(0, 0, 0)},
        {P3(1, 1, 0), P3(2, 1, 0), P3(2, 2, 0), P3(1, 2, 0), P3(1, 1, 0)}};
}

TEST(ListSurfaceContours, PointInContoursAgreesWithARayOracle)
{
    const Verifier::qvvContours contours = LShapeWithHole();
    const P3 normal(0, 0, 1);
    const P3 planePoint(0, 0, 5);
    // A fixed seed keeps the points the same on each run. They range one unit past the shape on
    // all sides, so that outside points occur as well.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-1.0f, 9.0f);
    int checked = 0;
    for (int i = 0; i < 2000; ++i)
    {
        const float x = coordinate(random);
        const float y = coordinate(random);
        // This close to an edge the two methods may round to different sides, so such points are
        // skipped rather than compared.
        if (DistanceToContours(contours, x, y) < 0.01)
            continue;
        ++checked;
        // The point is taken into the plane first: its own height is irrelevant.
        ASSERT_EQ(
            qvvListSurface::IsPointInsideContours(contours, P3(x, y, -3.0f), normal, planePoint),
            InsideByRay(contours, x, y))
            << x << ", " << y;
    }
    // Without this the test could pass by skipping nearly all of its points.
    EXPECT_GT(checked, 1500);
}

TEST(ListSurfaceContours, VerticesAndEdgesAreDecidedDeterministically)
{
    const Verifier::qvvContours square = {
        {P3(0, 0, 0), P3(4, 0, 0), P3(4, 4, 0), P3(0, 4, 0), P3(0, 0, 0)}};
    const P3 normal(0, 0, 1);
    const P3 origin(0, 0, 0);
    // (2, 2) and (-1, -1): the first test segment runs through the corner
    // (4, 4), so the far point is moved until it misses every vertex.
    const std::tuple<P3, bool> cases[] = {{P3(2, 2, 0), true},        {P3(-1, -1, 0), false},
                                          {P3(4, 2, 0), true},        {P3(0, 0, 0), true},
                                          {P3(2, 4.00005f, 0), true}, {P3(6, 1, 0), false}};
    // Points on an edge, (4, 2), or on a vertex, (0, 0), count as inside. So does (2, 4.00005),
    // which lies 0.00005 past the edge: the border has a small tolerance.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::get<0>(c).x << ", " << std::get<0>(c).y);
        // Moving the far point must not depend on state left by an earlier call, so the same
        // question has to get the same answer three times.
        for (int repeat = 0; repeat < 3; ++repeat)
            EXPECT_EQ(qvvListSurface::IsPointInsideContours(square, std::get<0>(c), normal, origin),
                      std::get<1>(c));
    }
    EXPECT_FALSE(qvvListSurface::IsPointInsideContours({}, P3(1, 1, 0), normal, origin));
}

TEST(ListSurfaceContours, MaxPlaneDistanceOverBoundariesInsideTheContours)
{
    std::unique_ptr<qvvListSurface> surface = MakeSurface();
    std::mt19937 random(3);
    std::uniform_real_distribution<float> height(0.0f, 9.0f);
    // No cell is written twice: the column repeats after 41 steps, by which time the row has moved
    // on by 7 * 41 mod 31 = 8.
    for (int i = 0; i < 60; ++i)
    {
        const float a = height(random);
        const float b = height(random);
        SetSegments(*surface, i % 41, (i * 7) % 31, {{std::min(a, b), std::max(a, b)}});
    }
    // Plane z = 8 (world), normal up; contours around cells x 2..10, y 3..12.
    const P3 planePoint(0.0f, 0.0f, 8.0f);
    const P3 up(0.0f, 0.0f, 1.0f);
    // The sides run halfway between cells, for example from 1.5 to 10.5 in x, so no cell centre
    // lies on the contour and it is clear that columns 2 to 10 and rows 3 to 12 count.
    const Verifier::qvvContours box = {{P3(1 + 1.5f, 2 + 2.5f, 8), P3(1 + 10.5f, 2 + 2.5f, 8),
                                        P3(1 + 10.5f, 2 + 12.5f, 8), P3(1 + 1.5f, 2 + 12.5f, 8),
                                        P3(1 + 1.5f, 2 + 2.5f, 8)}};
    // A boundary at height h lies at 3 + h in the world, so its distance from the plane is h - 5.
    // Starting from 0 means that points behind the plane add nothing.
    float expected = 0.0f;
    for (int x = 2; x <= 10; ++x)
        for (int y = 3; y <= 12; ++y)
            for (const qvvSurfaceElement& e : *surface->GetNail(x, y))
                expected = std::max(expected, 3.0f + e.m_height - 8.0f);
    // Makes sure the random nails do put a boundary above the plane; otherwise the comparison
    // would hold for a function that returns 0.
    ASSERT_GT(expected, 0.0f);
    EXPECT_FLOAT_EQ(surface->GetMaxPlaneDistance(planePoint, up, box), expected);
    // Facing down, the points above the plane do not count; those below do.
    float below = 0.0f;
    for (int x = 2; x <= 10; ++x)
        for (int y = 3; y <= 12; ++y)
            for (const qvvSurfaceElement& e : *surface->GetNail(x, y))
                below = std::max(below, 8.0f - (3.0f + e.m_height));
    EXPECT_FLOAT_EQ(surface->GetMaxPlaneDistance(planePoint, P3(0, 0, -1), box), below);
    // A contour away from the whole grid takes in no cell, and the distance is then 0 rather than
    // an error.
    const Verifier::qvvContours far = {
        {P3(100, 100, 8), P3(101, 100, 8), P3(101, 101, 8), P3(100, 100, 8)}};
    EXPECT_EQ(surface->GetMaxPlaneDistance(planePoint, up, far), 0.0f);
}

// ---------------------------------------------------------------- stream

struct StreamFlags
{
    // Becomes the suffix of the test name, which googletest limits to letters, digits and
    // underscores.
    const char* name;
    bool compact;
    bool sizes64;
};

// Supplies the tests that run once per count encoding. Encode builds the bytes without calling the
// writer, so a mistake shared by writer and reader cannot cancel out, and ExpectLoaded also checks
// what the stream does not carry.
class ListSurfaceStream : public testing::TestWithParam<StreamFlags>
{
protected:
    // 3 x 3 cells: shared default, private nails with data, an empty private nail.
    static std::unique_ptr<qvvListSurface> MakeSmall()
    {
        const float extent[3] = {2.0f, 2.0f, 10.0f};
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        return MakeSurface(extent, origin, 1.0f);
    }

    static void Fill(qvvListSurface& surface)
    {
        surface.FillWithDefaultNail(1.0f, 9.0f);
        // Each of the four boundaries gets an unusual value in a different field, so that fields
        // swapped or skipped in the stream show up. The id of 99 is not stored and has to come
        // back as -1.
        qvvSurfaceElementList* a = SetSegments(surface, 1, 0, {{0.25f, 2.5f}, {3.0f, 7.75f}});
        (*a)[0].m_data.m_normalX = -0.5f;
        (*a)[1].m_data.m_value = 42.0f;
        (*a)[2].m_data.m_flag = 7;
        (*a)[3].m_data.m_marker = 3.0f;
        (*a)[3].m_id = 99;
        // Private but empty. It is written like any empty cell, with a count of 0, and comes back
        // on the shared empty nail.
        surface.GetNailForWrite(2, 2)->Clear();
    }

    // The stream as the reader expects it, encoded here independently.
    static std::string Encode(const qvvListSurface& surface, const StreamFlags& flags)
    {
        std::string bytes;
        auto count = [&](uint64_t value)
        {
            // Counts take 8, 2 or 4 bytes, with sizes64 taking precedence over compact. They are
            // written low byte first and cut to the width without a check, which is enough for the
            // nine cells used here.
            const int width = flags.sizes64 ? 8 : (flags.compact ? 2 : 4);
            for (int i = 0; i < width; ++i)
                bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
        };
        auto real = [&](float value)
        {
            char raw[4];
            std::memcpy(raw, &value, 4);
            bytes.append(raw, 4);
        };
        count(surface.size());
        // Cells that share the default nail are written out in full, one after the other; the
        // stream has no notion of a shared nail.
        for (const qvvSurfaceElementList* nail : surface)
        {
            count(nail->size());
            // A boundary takes 25 bytes: five floats, the flag byte and the marker. m_pending and
            // m_id are left out.
            for (const qvvSurfaceElement& e : *nail)
            {
                real(e.m_height);
                real(e.m_data.m_normalX);
                real(e.m_data.m_normalY);
                real(e.m_data.m_normalZ);
                real(e.m_data.m_value);
                bytes.push_back(static_cast<char>(e.m_data.m_flag));
                real(e.m_data.m_marker);
            }
        }
        return bytes;
    }

    static void ExpectLoaded(const qvvListSurface& loaded, const qvvListSurface& saved)
    {
        ASSERT_EQ(loaded.size(), saved.size());
        for (size_t i = 0; i < saved.size(); ++i)
        {
            SCOPED_TRACE(i);
            const qvvSurfaceElementList& nail = *loaded[i];
            ExpectSameElements(nail, *saved[i]);
            if (nail.empty())
            {
                // An empty cell must point at the shared nail after loading, even if it had a
                // private one when it was saved.
                EXPECT_EQ(&nail, &loaded.GetEmptyNail());
                continue;
            }
            // Sharing is not restored: a cell that was on the default nail comes back with a
            // private nail of equal contents. The top height is not in the stream either and has
            // to be set from the last boundary.
            EXPECT_FALSE(loaded.IsSharedNail(&nail));
            EXPECT_EQ(nail.GetTopHeight(), nail.back().m_height);
            for (const qvvSurfaceElement& e : nail)
            {
                EXPECT_EQ(e.m_data.m_pending, 0);
                EXPECT_EQ(e.m_id, -1);
            }
        }
    }
};

TEST_P(ListSurfaceStream, RoundTripInEveryCountEncoding)
{
    const StreamFlags flags = GetParam();
    std::unique_ptr<qvvListSurface> saved = MakeSmall();
    Fill(*saved);
    const std::string expected = Encode(*saved, flags);

    std::string bytes = expected;
    if (!flags.sizes64)
    {
        // The writer has no 64-bit counts; those streams come from elsewhere.
        qvtest::MemoryOutput output;
        saved->Serialize(output, flags.compact);
        EXPECT_EQ(output.Bytes(), expected);
        bytes = output.Bytes();
    }
    std::unique_ptr<qvvListSurface> loaded = MakeSmall();
    // The target already has a nail in this cell. Loading has to replace it; if it added to it,
    // the element counts would differ.
    SetSegments(*loaded, 0, 0, {{5.0f, 6.0f}});
    qvtest::MemoryInput input(bytes);
    misc::qvBIBasicTypes reader(input, flags.compact, false, flags.sizes64);
    loaded->Deserialize(reader);
    // The reader must use up the stream exactly, since other data may follow the surface in a
    // longer one.
    EXPECT_EQ(input.Left(), 0u);
    ExpectLoaded(*loaded, *saved);
}

TEST_P(ListSurfaceStream, RefusedStreamsLeaveTheSurfaceAsItWas)
{
    const StreamFlags flags = GetParam();
    std::unique_ptr<qvvListSurface> source = MakeSmall();
    Fill(*source);
    const std::string good = Encode(*source, flags);

    std::unique_ptr<qvvListSurface> target = MakeSmall();
    qvvSurfaceElementList* kept = SetSegments(*target, 1, 1, {{4.0f, 5.0f}});
    // Keeps the pointers, not copies of the nails. A refused stream must leave the very same nails
    // in place, so the whole stream has to be read before the grid is changed.
    const std::vector<qvvSurfaceElementList*> before(target->begin(), target->end());
    auto read = [&](const std::string& bytes)
    {
        qvtest::MemoryInput input(bytes);
        misc::qvBIBasicTypes reader(input, flags.compact, false, flags.sizes64);
        target->Deserialize(reader);
    };
    auto unchanged = [&]
    {
        EXPECT_TRUE(std::equal(before.begin(), before.end(), target->begin()));
        EXPECT_EQ(Segments(*kept), (std::vector<std::pair<float, float>>{{4, 5}}));
    };

    // N = 0: nothing to read, nothing changes.
    const size_t width = flags.sizes64 ? 8 : (flags.compact ? 2 : 4);
    // A cell count of 0 is accepted although the grid has nine cells, and it leaves them as they
    // are.
    read(std::string(width, '\0'));
    unchanged();

    std::string wrongCount = good;
    // Changes the low byte of the cell count from 9 to 8, one short of the grid's size.
    wrongCount[0] = 8;
    qvtest::ExpectPlainError([&] { read(wrongCount); },
                             "Cannot deserialize ListSurface: Different nailcount.");
    unchanged();

    // Cut inside the cell count, inside an element count, inside a height,
    // just before a flag byte, and one byte short of the end.
    const size_t firstElement = 2 * width;
    // With 4-byte counts the first element starts at byte 8. Length 11 then ends inside its
    // height, and length 28 ends after its five floats, right where the flag byte should follow.
    for (size_t length :
         {size_t(1), width + 1, firstElement + 3, firstElement + 20, good.size() - 1})
    {
        SCOPED_TRACE(length);
        qvtest::ExpectError([&] { read(good.substr(0, length)); }, false, 2018,
                            "Unexpected end of binary log stream!");
        unchanged();
    }
}

// Runs both tests once per encoding. The last argument names each run after the encoding instead
// of its number.
INSTANTIATE_TEST_SUITE_P(Encodings, ListSurfaceStream,
                         testing::Values(StreamFlags{"Normal", false, false},
                                         StreamFlags{"Compact", true, false},
                                         StreamFlags{"Sizes64", false, true}),
                         [](const testing::TestParamInfo<StreamFlags>& info)
                         { return std::string(info.param.name); });

TEST(ListSurfaceStreamLimits, ElementLayoutByteForByte)
{
    const float extent[3] = {1.0f, 1.0f, 10.0f};
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    std::unique_ptr<qvvListSurface> surface = MakeSurface(extent, origin, 1.0f);
    qvvSurfaceElementList* nail = surface->GetNailForWrite(1, 0);
    // The final argument, 1, leaves no trace in the bytes expected below.
    qvvSurfaceElement e(1.0f, 0.0f, 0.0f, -1.0f, 1);
    e.m_data.m_value = 2.0f;
    // A value above 127 shows that the flag is written as a raw byte.
    e.m_data.m_flag = 0xAB;
    e.m_data.m_marker = -2.0f;
    nail->push_back(e);
    qvtest::MemoryOutput output;
    surface->Serialize(output, false);
    // N = 4; cell 0 empty; cell 1: one element of 25 bytes (height 1, normal
    // (0, 0, -1), value 2, flag 0xAB, marker -2); cells 2 and 3 empty.
    // clang-format off
    const unsigned char expected[] = {
        4, 0, 0, 0,                                  // N
        0, 0, 0, 0,                                  // cell 0: M = 0
        1, 0, 0, 0,                                  // cell 1: M = 1
        0x00, 0x00, 0x80, 0x3F,                      //   height 1
        0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0xBF, //   normal (0, 0, -1)
        0x00, 0x00, 0x00, 0x40,                      //   value 2
        0xAB,                                        //   flag
        0x00, 0x00, 0x00, 0xC0,                      //   marker -2
        0, 0, 0, 0,                                  // cell 2: M = 0
        0, 0, 0, 0};                                 // cell 3: M = 0
    // clang-format on
    EXPECT_EQ(output.Bytes(),
              std::string(reinterpret_cast<const char*>(expected), sizeof(expected)));
}

TEST(ListSurfaceStreamLimits, CountsTheStreamCannotHoldAreRefused)
{
    // 301 x 301 cells do not fit a 2-byte count: nothing is written.
    const float extent[3] = {300.0f, 300.0f, 10.0f};
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    std::unique_ptr<qvvListSurface> surface = MakeSurface(extent, origin, 1.0f);
    qvtest::MemoryOutput output;
    // 301 * 301 = 90601 is more than the 65535 that two bytes can hold. The check has to come
    // before the first byte goes out, or a broken stream would be left behind.
    qvtest::ExpectPlainError([&] { surface->Serialize(output, true); },
                             "Cannot serialize ListSurface: count too large for the stream.");
    EXPECT_TRUE(output.Bytes().empty());

    // A 64-bit cell count beyond 32 bits.
    std::string huge(8, '\0');
    // Sets the fifth byte, so the count is 2 * 2^32 while its low 32 bits are 0. Simply cut to 32
    // bits it would read as 0, which is accepted as nothing to load, and the error would go
    // unnoticed.
    huge[4] = 2;
    qvtest::MemoryInput hugeInput(huge);
    misc::qvBIBasicTypes reader64(hugeInput, false, false, true);
    qvtest::ExpectError([&] { surface->Deserialize(reader64); }, false, 2157,
                        "Conversion from 64 bytes data to 32 bytes data failed.");

    // An element count far beyond what memory may hold is refused before any
    // element is read; a large one on a short stream fails at its end.
    const float small[3] = {1.0f, 1.0f, 1.0f};
    std::unique_ptr<qvvListSurface> target = MakeSurface(small, origin, 1.0f);
    // Four cells, then an element count of 0x10000001 = 268435457 for the first. The length is
    // given because the literal contains zero bytes and would otherwise end at the first of them.
    std::string corrupt("\x04\x00\x00\x00\x01\x00\x00\x10", 8);
    qvtest::MemoryInput corruptInput(corrupt);
    misc::qvBIBasicTypes reader(corruptInput, false, false, false);
    qvtest::ExpectPlainError([&] { target->Deserialize(reader); },
                             "Cannot deserialize ListSurface: Too many elements.");
    // The element count here is 0x0FFFFFFF = 268435455. It gets past the limit on elements, and
    // reading then fails for want of data.
    std::string shortStream("\x04\x00\x00\x00\xFF\xFF\xFF\x0F", 8);
    qvtest::MemoryInput shortInput(shortStream);
    misc::qvBIBasicTypes shortReader(shortInput, false, false, false);
    qvtest::ExpectError([&] { target->Deserialize(shortReader); }, false, 2018,
                        "Unexpected end of binary log stream!");
    // Neither refusal may leave a half-built nail behind in a cell.
    for (const qvvSurfaceElementList* nail : *target)
        EXPECT_EQ(nail, &target->GetEmptyNail());
}

// ---------------------------------------------------------------- scan converter

// Cell centres a triangle covers, decided in double precision with the scan's
// own biases; cells within `margin` of an edge are left undecided.
int CoverOracle(const P3 g[3], double c, double r, double margin)
{
    // Signed distance of the cell centre from the line through a and b, positive on its left.
    // Dividing by the edge's length makes it a real distance, so that one margin suits long and
    // short edges.
    auto side = [&](const P3& a, const P3& b)
    {
        const double ex = double(b.x) - a.x, ey = double(b.y) - a.y;
        return (ex * (r - a.y) - ey * (c - a.x)) / std::hypot(ex, ey);
    };
    const double s0 = side(g[0], g[1]), s1 = side(g[1], g[2]), s2 = side(g[2], g[0]);
    const bool allPositive = s0 > margin && s1 > margin && s2 > margin;
    const bool allNegative = s0 < -margin && s1 < -margin && s2 < -margin;
    // Either sign will do as long as the three agree, because the random triangles run both ways
    // round.
    if (allPositive || allNegative)
        return 1;
    // The cell is surely uncovered when the signs differ and it is clear of all three lines. With
    // margin 0.001 a distance of 0.0004 from one line gives -1, undecided, even where that line
    // runs outside the triangle.
    const double smallest = std::min({std::fabs(s0), std::fabs(s1), std::fabs(s2)});
    const bool mixed = (s0 > 0) != (s1 > 0) || (s1 > 0) != (s2 > 0);
    return mixed && smallest > margin ? 0 : -1;
}

TEST(ListSurfaceRasterizer, RandomTrianglesSampleTheCellsTheyCoverAtTheirPlaneHeight)
{
    std::mt19937 random(11);
    // The range goes past both ends of the 41 columns, and scaled by 0.75 it also goes past the 31
    // rows, so triangles that stick out of the grid are covered too.
    std::uniform_real_distribution<float> coordinate(-3.0f, 44.0f);
    std::uniform_real_distribution<float> height(0.5f, 9.5f);
    for (int t = 0; t < 60; ++t)
    {
        SCOPED_TRACE(t);
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        std::unique_ptr<qvvListSurface> surface = MakeSurface(kExtent, origin, 1.0f);
        Verifier::qvvVertexTriangle::Point points[3];
        for (Verifier::qvvVertexTriangle::Point& p : points)
        {
            p.x = coordinate(random);
            p.y = coordinate(random) * 0.75f;
            p.z = height(random);
        }
        points[0].m_data.m_value = 5.0f;
        // Not the real normal of the triangles. The heights must therefore come from the corners,
        // while this vector is just passed on to the boundaries.
        const P3 normal(0.0f, 0.6f, 0.8f);
        const Verifier::qvvVertexTriangle triangle(points[0], points[1], points[2], normal, false);
        surface->GetRasterizer()->ScanTriangle(triangle);

        // Grid coordinates are the field's (cells of size 1 from 0) plus the biases.
        P3 g[3];
        for (int i = 0; i < 3; ++i)
            g[i] = P3(points[i].x + 0.00001f, points[i].y + 0.00003f, points[i].z + 0.00002f);
        // Two edges and their cross product, in double precision, give the plane on which the
        // expected heights lie.
        const double ax = g[1].x - g[0].x, ay = g[1].y - g[0].y, az = g[1].z - g[0].z;
        const double bx = g[2].x - g[0].x, by = g[2].y - g[0].y, bz = g[2].z - g[0].z;
        const double nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
        for (int r = 0; r < 31; ++r)
            for (int c = 0; c < 41; ++c)
            {
                const int covered = CoverOracle(g, c, r, 1e-3);
                const qvvSurfaceElementList* nail = surface->GetNail(c, r);
                if (covered < 0)
                    continue;
                // A covered cell gets exactly one boundary and an uncovered one none; two would
                // mean that a scan line was visited twice.
                ASSERT_EQ(nail->size(), static_cast<size_t>(covered)) << c << ", " << r;
                if (covered == 0)
                    continue;
                // The plane equation solved for z at the cell centre. nz is 0 for a triangle seen
                // edge-on, but such a triangle covers no cell, so this line is not reached for it.
                const double z = g[0].z - ((r - g[0].y) * ny + (c - g[0].x) * nx) / nz;
                EXPECT_NEAR((*nail)[0].m_height, z, 1e-3);
                EXPECT_EQ((*nail)[0].m_data.m_normalY, 0.6f);
                EXPECT_EQ((*nail)[0].m_data.m_pending, 0);
            }
    }
}

TEST(ListSurfaceRasterizer, FacesMarkCellsAndDegenerateTrianglesAreSkipped)
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    std::unique_ptr<qvvListSurface> surface = MakeSurface(kExtent, origin, 1.0f);
    surface->InitDefaultNail(1.0f, 8.0f);
    surface->InitMinNail(1.0f);
    surface->InitMaxNail(8.0f);
    Verifier::qvvVertexTriangle::Point a, b, c;
    // A right triangle whose long side lies on x + y = 11. Cells (3, 3) and (7, 3), with sums 6
    // and 10, are inside it, and (2, 2) lies before its corner at 2.5.
    a.x = 2.5f, a.y = 2.5f, b.x = 8.5f, b.y = 2.5f, c.x = 2.5f, c.y = 8.5f;
    Verifier::qvvTriangleScanRasterizer& rasterizer = *surface->GetRasterizer();
    rasterizer.ScanTriangle(Verifier::qvvVertexTriangle(a, b, c, P3(0, 0, -1), false),
                            Verifier::qvvTriangleScanRasterizer::ACTION_BOTTOM_FACE);
    // The same triangle the other way round, as a top face. Each covered cell now has both marks
    // and ends on the shared default nail, so nothing is allocated.
    rasterizer.ScanTriangle(Verifier::qvvVertexTriangle(a, c, b, P3(0, 0, 1), true),
                            Verifier::qvvTriangleScanRasterizer::ACTION_TOP_FACE);
    EXPECT_EQ(surface->GetNail(3, 3), &surface->GetDefaultNail());
    EXPECT_EQ(surface->GetNail(7, 3), &surface->GetDefaultNail());
    EXPECT_EQ(surface->GetNail(2, 2), &surface->GetEmptyNail());
    EXPECT_EQ(PrivateCount(*surface), 0u);
    // The range follows the triangle's bounding box, 2.5 to 8.5, cut to whole cells. It can
    // include cells that were not marked, such as column 2.
    EXPECT_EQ(rasterizer.GetMinColumn(), 2);
    EXPECT_EQ(rasterizer.GetMaxColumn(), 8);
    EXPECT_EQ(rasterizer.GetMaxRow(), 8);

    // Zero projected area: nothing written, the changed range stays.
    rasterizer.ResetRange();
    // Shares its x and y with b, so the triangle a, b, d stands upright and shrinks to a line when
    // seen along the nails. The range is reset first, which lets the check show that such a
    // triangle does not widen it.
    Verifier::qvvVertexTriangle::Point d = b;
    d.z = 5.0f;
    rasterizer.ScanTriangle(Verifier::qvvVertexTriangle(a, b, d, P3(0, 1, 0), false));
    EXPECT_FALSE(rasterizer.HasRange());

    // With a null pointer handed in, a rasterizer can be built and asked for its mode, but
    // scanning a triangle throws.
    Verifier::qvvTriangleScanRasterizer detached(41, 31, 10.0f, P3(0, 0, 0), P3(40, 30, 10),
                                                 nullptr, 0);
    EXPECT_EQ(detached.GetMode(), 3);
    qvtest::ExpectPlainError(
        [&] { detached.ScanTriangle(Verifier::qvvVertexTriangle(a, b, c, P3(0, 0, 1), false)); },
        "Accessing QV_NULL pointer");
}

} // namespace

} // namespace test_list_surface
