#include "verifier/util/qvvInterleavedStructures.h"

#include "verifier/tests/qvvSimulationListFixtures.h"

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
    const ColumnTiles layouts[] = {{1, 1}, {8, 3}, {16, 4}, {5, 2}};
    for (const ColumnTiles& tiles : layouts)
    {
        SCOPED_TRACE("width " + std::to_string(tiles.m_width) + " count " +
                     std::to_string(tiles.m_count));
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
        // Neighbouring tiles go to the next thread.
        EXPECT_EQ(0, tiles.OwnerOf(0));
        EXPECT_EQ(1 % tiles.m_count, tiles.OwnerOf(tiles.m_width));
        EXPECT_EQ(tiles.m_count - 1, tiles.OwnerOf(-1));
    }
}

// A thread's own columns, numbered in order, map to exactly the grid columns
// it owns; rounding a grid column to an own one finds the nearest own column
// on that side, also left of the grid.
TEST(ColumnTiles, OwnColumnsNumberTheThreadsColumnsInOrder)
{
    const ColumnTiles layouts[] = {{1, 1}, {8, 3}, {16, 4}, {5, 2}, {3, 1}};
    for (const ColumnTiles& tiles : layouts)
        for (int32_t columns : {0, 1, 7, 47, 64, 101})
            for (int32_t thread = 0; thread < tiles.m_count; ++thread)
            {
                SCOPED_TRACE("width " + std::to_string(tiles.m_width) + " count " +
                             std::to_string(tiles.m_count) + " columns " + std::to_string(columns) +
                             " thread " + std::to_string(thread));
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

} // namespace test_interleaved_sets
