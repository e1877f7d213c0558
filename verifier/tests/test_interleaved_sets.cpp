#include "verifier/util/qvvInterleavedStructures.h"

#include "verifier/tests/qvvSimulationListFixtures.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"
#include "verifier/workpiece/qvvGeometry.h"
#include "verifier/workpiece/qvvNailGroupField.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace test_interleaved_sets
{

namespace
{

using qvvtest::ExpectQvError;

// What happened to the structures, as "make 4/2", "flush 4/2", "delete 4/2".
struct Owner
{
    std::vector<std::string> m_log;
};

struct Structure
{
    Structure(Owner* owner, const FieldInterleaving& interleaving)
        : m_owner(owner), m_name(std::to_string(interleaving.GetDivisionCount()) + "/" +
                                 std::to_string(interleaving.GetDivisionNumber()))
    {
        if (interleaving.IsColumnTiled())
            m_name += "x" + std::to_string(interleaving.GetColumnTileWidth());
        m_owner->m_log.push_back("make " + m_name);
    }
    ~Structure() { m_owner->m_log.push_back("delete " + m_name); }

    Owner* m_owner;
    std::string m_name;
};

void qvvFlushInterleavedStructure(Structure& structure)
{
    structure.m_owner->m_log.push_back("flush " + structure.m_name);
}

typedef qvvInterleavedStructures<Structure, Owner> Set;

std::vector<std::string> Take(Owner& owner)
{
    std::vector<std::string> log;
    log.swap(owner.m_log);
    return log;
}

TEST(InterleavedSets, DivisionCountRebuildsTheInterleavedStructures)
{
    Owner owner;
    Set set(&owner);
    set.SetDivisionCount(4);
    EXPECT_EQ(Take(owner),
              (std::vector<std::string>{"make 4/0", "make 4/1", "make 4/2", "make 4/3"}));
    for (int32_t number = 0; number < 4; ++number)
        EXPECT_EQ(set.Get(FieldInterleaving(4, number)).m_name, "4/" + std::to_string(number));

    // The current count changes nothing.
    set.SetDivisionCount(4);
    EXPECT_TRUE(Take(owner).empty());

    // 1 means none; each old structure is flushed before it goes.
    set.SetDivisionCount(1);
    EXPECT_EQ(Take(owner),
              (std::vector<std::string>{"flush 4/0", "flush 4/1", "flush 4/2", "flush 4/3",
                                        "delete 4/0", "delete 4/1", "delete 4/2", "delete 4/3"}));
    EXPECT_EQ(set.GetInterleavedCount(), 0u);
    set.SetDivisionCount(0);
    EXPECT_TRUE(Take(owner).empty());

    set.SetDivisionCount(2);
    set.SetDivisionCount(3);
    EXPECT_EQ(Take(owner), (std::vector<std::string>{"make 2/0", "make 2/1", "flush 2/0",
                                                     "flush 2/1", "delete 2/0", "delete 2/1",
                                                     "make 3/0", "make 3/1", "make 3/2"}));
}

// Column tiles of another width are another division: the structures are
// rebuilt, and Get tells the divisions apart.
TEST(InterleavedSets, ColumnTileWidthIsPartOfTheDivision)
{
    Owner owner;
    Set set(&owner);
    set.SetDivision(2, 8);
    EXPECT_EQ(Take(owner), (std::vector<std::string>{"make 2/0x8", "make 2/1x8"}));
    EXPECT_EQ(set.Get(FieldInterleaving(2, 1, 8)).m_name, "2/1x8");
    for (const FieldInterleaving& other : {FieldInterleaving(2, 1), FieldInterleaving(2, 1, 16)})
        ExpectQvError([&] { set.Get(other); },
                      "Interleaving does not match interleaved-intersection-structure. Could "
                      "not get interleaved structure!");
    set.SetDivision(2, 8);
    EXPECT_TRUE(Take(owner).empty());

    set.SetDivisionCount(2);
    EXPECT_EQ(Take(owner), (std::vector<std::string>{"flush 2/0x8", "flush 2/1x8", "delete 2/0x8",
                                                     "delete 2/1x8", "make 2/0", "make 2/1"}));
    EXPECT_EQ(set.Get(FieldInterleaving(2, 0)).m_name, "2/0");
}

TEST(InterleavedSets, PlainMapSetsDeleteUnflushed)
{
    Owner owner;
    {
        Set set(&owner, false);
        set.SetDivisionCount(2);
        set.SetDivisionCount(3);
        EXPECT_EQ(Take(owner),
                  (std::vector<std::string>{"make 2/0", "make 2/1", "delete 2/0", "delete 2/1",
                                            "make 3/0", "make 3/1", "make 3/2"}));
    }
    // Destruction deletes everything, without flushing.
    EXPECT_EQ(Take(owner), (std::vector<std::string>{"delete 3/0", "delete 3/1", "delete 3/2"}));
}

TEST(InterleavedSets, GetRefusesWhatTheSetDoesNotHold)
{
    Owner owner;
    Set set(&owner);
    ExpectQvError([&] { set.Get(FieldInterleaving()); },
                  "Single-core intersection-structures are null. Could not get "
                  "intersection-structures!");
    set.ResetSingleCore();
    EXPECT_EQ(set.Get(FieldInterleaving()).m_name, "1/0");
    set.SetDivisionCount(3);
    ExpectQvError([&] { set.Get(FieldInterleaving(4, 2)); },
                  "Interleaving does not match interleaved-intersection-structure. Could not get "
                  "interleaved structure!");
}

TEST(InterleavedSets, FlushSelectsAsGetDoes)
{
    Owner owner;
    Set set(&owner);
    // Nothing to flush yet.
    set.Flush(FieldInterleaving());
    set.FlushAll();
    set.Reset();
    set.SetDivisionCount(4);
    Take(owner);

    set.Flush(FieldInterleaving(4, 2));
    set.Flush(FieldInterleaving());
    set.Flush(FieldInterleaving(8, 7));
    EXPECT_EQ(Take(owner), (std::vector<std::string>{"flush 4/2", "flush 1/0"}));

    set.FlushAll();
    EXPECT_EQ(Take(owner), (std::vector<std::string>{"flush 4/0", "flush 4/1", "flush 4/2",
                                                     "flush 4/3", "flush 1/0"}));

    // A new single-core structure is made before the old one goes.
    set.Reset();
    EXPECT_EQ(Take(owner), (std::vector<std::string>{"make 1/0", "delete 1/0", "delete 4/0",
                                                     "delete 4/1", "delete 4/2", "delete 4/3"}));
}

} // namespace

// Every column belongs to exactly the thread OwnsAnyColumn finds for it,
// and a range is owned where one of its columns is.
TEST(ColumnTiles, RangesAreOwnedWhereTheirColumnsAre)
{
    const ColumnTiles layouts[] = {{1, 1},    {8, 3},     {16, 4},  {5, 2},
                                   {8, 3, 5}, {16, 4, 8}, {5, 2, 4}};
    for (const ColumnTiles& tiles : layouts)
    {
        SCOPED_TRACE("width " + std::to_string(tiles.m_width) + " count " +
                     std::to_string(tiles.m_count) + " origin " + std::to_string(tiles.m_origin));
        for (int32_t first = -20; first < 70; first += 3)
            for (int32_t last = first - 1; last < first + 40; ++last)
                for (int32_t thread = 0; thread < tiles.m_count; ++thread)
                {
                    bool owned = false;
                    for (int32_t c = first; c <= last; ++c)
                        owned = owned || tiles.OwnerOf(c) == thread;
                    ASSERT_EQ(owned, tiles.OwnsAnyColumn(thread, first, last))
                        << first << ".." << last << " thread " << thread;
                }
        // Neighbouring tiles from the origin on go to the next thread.
        for (int32_t c = tiles.m_origin; c < tiles.m_origin + tiles.m_width; ++c)
        {
            EXPECT_EQ(0, tiles.OwnerOf(c));
            EXPECT_EQ(1 % tiles.m_count, tiles.OwnerOf(c + tiles.m_width));
            EXPECT_EQ(tiles.m_count - 1, tiles.OwnerOf(c - tiles.m_width));
        }
    }
}

// A thread's own columns, numbered in order, map to exactly the grid columns
// it owns; rounding a grid column to an own one finds the nearest own column
// on that side, also left of the grid.
TEST(ColumnTiles, OwnColumnsNumberTheThreadsColumnsInOrder)
{
    const ColumnTiles layouts[] = {{1, 1},    {8, 3},     {16, 4},   {5, 2},   {3, 1},
                                   {8, 3, 5}, {16, 4, 8}, {5, 2, 4}, {3, 1, 2}};
    for (const ColumnTiles& tiles : layouts)
        for (int32_t columns : {0, 1, 7, 47, 64, 101})
            for (int32_t thread = 0; thread < tiles.m_count; ++thread)
            {
                SCOPED_TRACE("width " + std::to_string(tiles.m_width) + " count " +
                             std::to_string(tiles.m_count) + " origin " +
                             std::to_string(tiles.m_origin) + " columns " +
                             std::to_string(columns) + " thread " + std::to_string(thread));
                std::vector<int64_t> own;
                for (int32_t c = -40; c < columns; ++c)
                    if (tiles.OwnerOf(c) == thread)
                        own.push_back(c);
                const int64_t firstInGrid =
                    std::lower_bound(own.begin(), own.end(), 0) - own.begin();
                EXPECT_EQ(int64_t(own.size()) - firstInGrid,
                          tiles.CountOwnColumns(thread, columns));
                for (size_t n = 0; n < own.size(); ++n)
                    ASSERT_EQ(own[n], tiles.ToGridColumn(thread, int64_t(n) - firstInGrid));
                // A run of own columns ends where the grid columns stop
                // neighbouring each other (or the list ends).
                for (size_t n = size_t(firstInGrid); n < own.size(); ++n)
                {
                    size_t end = n;
                    while (end + 1 < own.size() && own[end + 1] == own[end] + 1)
                        ++end;
                    const int32_t cell = int32_t(n - firstInGrid);
                    const int32_t lastCell = int32_t(own.size() - 1 - firstInGrid);
                    // Beyond the grid's last column the tile may go on.
                    if (end + 1 == own.size())
                        continue;
                    ASSERT_EQ(int32_t(end - firstInGrid),
                              tiles.OwnRunEnd(thread, cell, lastCell + 1000))
                        << "cell " << cell;
                    ASSERT_EQ(std::min(int32_t(end - firstInGrid), cell + 1),
                              tiles.OwnRunEnd(thread, cell, cell + 1))
                        << "cell " << cell;
                }
                for (int64_t c = -30; c + 1 < columns; ++c)
                {
                    const auto above = std::lower_bound(own.begin(), own.end(), c);
                    const auto below = std::upper_bound(own.begin(), own.end(), c);
                    if (above != own.end())
                    {
                        ASSERT_EQ((above - own.begin()) - firstInGrid,
                                  tiles.CeilOwnColumn(thread, c))
                            << c;
                    }
                    if (below != own.begin())
                    {
                        ASSERT_EQ((below - own.begin()) - 1 - firstInGrid,
                                  tiles.FloorOwnColumn(thread, c))
                            << c;
                    }
                }
            }
}

TEST(ColumnTiles, WidthIsWholeGroupsAndLeavesEveryThreadTiles)
{
    struct Case
    {
        int32_t columns, groupSize, count;
    } const cases[] = {{2000, 8, 4}, {2000, 8, 8}, {333, 4, 3}, {10, 8, 4}, {100000, 16, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.columns) + " columns, groups of " +
                     std::to_string(c.groupSize) + ", " + std::to_string(c.count) + " threads");
        const ColumnTiles tiles = ColumnTiles::Choose(c.columns, c.groupSize, c.count);
        EXPECT_EQ(c.count, tiles.m_count);
        ASSERT_GE(tiles.m_width, c.groupSize);
        EXPECT_EQ(0, tiles.m_width % c.groupSize);
        // Wide grids give each thread several tiles, so a batch in part of
        // the grid still reaches all of them.
        const int32_t tileCount = (c.columns + tiles.m_width - 1) / tiles.m_width;
        if (c.columns >= 2 * c.groupSize * c.count * ColumnTiles::kTilesPerThread)
        {
            EXPECT_GE(tileCount, c.count * ColumnTiles::kTilesPerThread / 2);
        }
    }
}

// Tiles fitted to the columns a batch reaches give each thread an even share
// of them, whole groups wide; a span they share out well already, or one too
// narrow to share, keeps them, since new tiles rebuild the structures.
TEST(ColumnTiles, FittedTilesShareTheBatchesColumnsOutEvenly)
{
    Verifier::qvvFieldWorkpiece workpiece;
    Verifier::qvvGeometry geometry;
    geometry.SetBox(cadcam::qvTPoint3d<float>(0.0f, 0.0f, 0.0f),
                    cadcam::qvTPoint3d<float>(100.0f, 30.0f, 20.0f));
    workpiece.SetPrecision(0.05f);
    workpiece.SetGeometry(geometry);
    const int32_t columns = workpiece.GetGrid().GetScalingX().m_count;
    const int32_t group = Verifier::GroupSize(FieldInterleaving());
    ASSERT_GE(columns, 1900);
    const auto shares = [](const ColumnTiles& tiles, int32_t first, int32_t last)
    {
        std::vector<int32_t> owned(size_t(tiles.m_count), 0);
        for (int32_t c = first; c <= last; ++c)
            ++owned[size_t(tiles.OwnerOf(c))];
        return owned;
    };
    struct Case
    {
        int32_t count, first, last;
    } const cases[] = {{4, 500, 1499},      {3, 37, 1900}, {8, 200, columns - 1},
                       {2, 0, columns - 1}, {4, 0, 1000},  {4, 1000, 1999}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.count) + " threads over " + std::to_string(c.first) + ".." +
                     std::to_string(c.last));
        workpiece.FitColumnTiles(c.count, c.first, c.last);
        const FieldInterleaving division = workpiece.GetParallelDivision(c.count);
        const ColumnTiles tiles = division.GetColumnTiles();
        EXPECT_EQ(c.count, tiles.m_count);
        EXPECT_EQ(0, tiles.m_width % group);
        EXPECT_EQ(0, tiles.m_origin % group);
        const int32_t span = c.last - c.first + 1;
        for (const int32_t owned : shares(tiles, c.first, c.last))
        {
            EXPECT_GT(owned, 0);
            // At most an eighth above the even share.
            EXPECT_LE(8 * owned * c.count, 9 * span);
        }
        // Nearly the same span keeps the tiles.
        workpiece.FitColumnTiles(c.count, c.first + group, c.last);
        EXPECT_TRUE(workpiece.GetParallelDivision(c.count) == division);
        // So does one too narrow to share out.
        workpiece.FitColumnTiles(c.count, c.first, c.first + group * c.count);
        EXPECT_TRUE(workpiece.GetParallelDivision(c.count) == division);
    }
    // Another count than the fitted one takes tiles over the whole grid.
    workpiece.FitColumnTiles(4, 100, 400);
    const ColumnTiles whole = workpiece.GetParallelDivision(3).GetColumnTiles();
    EXPECT_EQ(ColumnTiles::Choose(columns, group, 3).m_width, whole.m_width);
    EXPECT_EQ(0, whole.m_origin);
}

} // namespace test_interleaved_sets
