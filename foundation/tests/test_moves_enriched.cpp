/*
 * Checks the enriched posted move record and the path that stores copies of it. MakeMove derives a
 * record's fields from one seed, so a value read back later tells which record it came from, and
 * ExpectSameRecord compares two records through their getters. A record made on its own has no
 * heap for its axis values, while the copy stored by AddMove keeps them in a private heap that
 * belongs to the adding thread. The tests follow values across that border by adding, copying and
 * assigning, and then fill paths from several threads.
 */
#include "foundation/tools/qvEnrichedPostedTP.h"
#include "foundation/tests/test_moves_helpers.h"
#include "foundation/tools/qvExtendedMoveAttribute.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace test_moves_enriched
{

using cadcam::qvEnrichedPostedMove;
using cadcam::qvEnrichedPostedTP;
using movestest::ExpectError;

namespace
{

// A record with every field away from its default; axis value i is seed + i.
qvEnrichedPostedMove MakeMove(uint32_t axes, float seed)
{
    // With 3 axes and seed 5 the axis values are 5, 6 and 7, the name is N5, the feed rate 10, the
    // spindle speed 15, the time 20 and the kind 6.
    qvEnrichedPostedMove move(axes);
    for (uint32_t i = 0; i < axes; ++i)
        move.SetAxisValue(i, seed + static_cast<float>(i));
    move.SetOptionalString("N" + std::to_string(static_cast<int>(seed)));
    move.SetRapid(true);
    move.SetSecondFlag(true);
    move.SetFeedRate(seed * 2.0f);
    move.SetSpindleSpeed(seed * 3.0f);
    move.SetTime(seed * 4.0f);
    move.SetKind(static_cast<int32_t>(seed) + 1);
    return move;
}

// Copies the values out through the raw data pointer and the axis count, so that whole records can
// be compared at once. With no axes the range is empty and so is the result.
std::vector<float> Values(const qvEnrichedPostedMove& move)
{
    const float* data = move.GetAxisValues().GetData();
    return std::vector<float>(data, data + move.GetAxisCount());
}

// Attributes are compared by number only. Tests that care whether the same attribute object is
// shared compare the pointers themselves.
void ExpectSameRecord(const qvEnrichedPostedMove& actual, const qvEnrichedPostedMove& expected)
{
    EXPECT_EQ(Values(actual), Values(expected));
    EXPECT_EQ(actual.GetName(), expected.GetName());
    EXPECT_EQ(actual.GetRapid(), expected.GetRapid());
    EXPECT_EQ(actual.GetSecondFlag(), expected.GetSecondFlag());
    EXPECT_EQ(actual.GetFeedRate(), expected.GetFeedRate());
    EXPECT_EQ(actual.GetSpindleSpeed(), expected.GetSpindleSpeed());
    EXPECT_EQ(actual.GetTime(), expected.GetTime());
    EXPECT_EQ(actual.GetKind(), expected.GetKind());
    EXPECT_EQ(actual.GetAttributes().size(), expected.GetAttributes().size());
}

// Reads axis 0 of each move, so every move in the path needs at least one axis. For moves from
// MakeMove that value is the seed, which makes the result the list of seeds in path order.
std::vector<float> FirstValues(const qvEnrichedPostedTP& path)
{
    std::vector<float> values;
    for (const qvEnrichedPostedMove& move : path)
        values.push_back(move.GetAxisValue(0));
    return values;
}

} // namespace

TEST(MovesEnriched, NewRecordsHoldZeroValuesAndNoExtras)
{
    // 65,535 is the largest count that fits in 16 bits, and it has to work in full.
    for (uint32_t axes : {0u, 1u, 3u, 65535u})
    {
        SCOPED_TRACE(axes);
        const qvEnrichedPostedMove move(axes);
        EXPECT_EQ(move.GetAxisCount(), axes);
        EXPECT_EQ(Values(move), std::vector<float>(axes, 0.0f));
        EXPECT_TRUE(move.GetAxisValues().GetHeap().IsNull());
        EXPECT_EQ(move.GetName(), "");
        EXPECT_FALSE(move.GetRapid());
        EXPECT_FALSE(move.GetSecondFlag());
        EXPECT_EQ(move.GetFeedRate(), 0.0f);
        EXPECT_EQ(move.GetSpindleSpeed(), 0.0f);
        EXPECT_EQ(move.GetTime(), 0.0f);
        EXPECT_EQ(move.GetKind(), 0);
        EXPECT_TRUE(move.GetAttributes().empty());
    }
}

TEST(MovesEnriched, AxisCountsBeyondSixteenBitsAreRefusedNotCut)
{
    // 65,536 and 65,539 would become 0 and 3 axes if cut to 16 bits.
    for (uint32_t axes : {65536u, 65539u, 0xFFFFFFFFu})
    {
        SCOPED_TRACE(axes);
        // The record is built inside the lambda because the constructor itself has to throw.
        ExpectError([&] { qvEnrichedPostedMove move(axes); }, true, 2156, "Invalid number of axes");
    }
}

TEST(MovesEnriched, AxisValueIndicesAreChecked)
{
    qvEnrichedPostedMove move(2);
    move.SetAxisValue(1, 4.5f);
    EXPECT_EQ(move.GetAxisValue(1), 4.5f);
    // With two axes, 2 is the first index past the end. The last check of this test shows that the
    // refused write left 0 and 4.5 in place.
    ExpectError([&] { move.SetAxisValue(2, 1.0f); }, true, 2052, "Index out of bounds");
    ExpectError([&] { move.GetAxisValue(2); }, true, 2052, "Index out of bounds");
    // Without axes there is no valid index, so even 0 is refused.
    const qvEnrichedPostedMove none(0);
    ExpectError([&] { none.GetAxisValue(0); }, true, 2052, "Index out of bounds");
    EXPECT_EQ(Values(move), std::vector<float>({0.0f, 4.5f}));
}

TEST(MovesEnriched, EmptyNameMeansNoName)
{
    qvEnrichedPostedMove move(1);
    move.SetOptionalString("G1 X10");
    EXPECT_EQ(move.GetName(), "G1 X10");
    move.SetOptionalString("other");
    EXPECT_EQ(move.GetName(), "other");
    // Setting an empty string has to remove the earlier name, not leave it standing.
    move.SetOptionalString("");
    EXPECT_EQ(move.GetName(), "");
}

TEST(MovesEnriched, AssignmentCopiesEverythingAndKeepsTheTargetsHeap)
{
    qvEnrichedPostedTP path;
    path.AddMove(MakeMove(3, 1.0f));
    // This refers to the record inside the path, so the assignments below write to the stored
    // record in place.
    qvEnrichedPostedMove& target = *path.begin();
    const misc::qvPrivateHeap* heap = target.GetAxisValues().GetHeap().GetPointer();
    ASSERT_NE(heap, nullptr);

    // The source has five axes and the target three, so the assignment has to replace the value
    // storage with a larger one and still take it from the target's heap.
    qvEnrichedPostedMove source = MakeMove(5, 7.0f);
    source.GetAttributes().push_back(
        misc::qvAutoPointer<qvExtendedMoveAttribute>(new qvThreadAttribute(1.0, 2.0)));
    target = source;
    ExpectSameRecord(target, source);
    EXPECT_EQ(target.GetAxisCount(), 5);
    EXPECT_EQ(target.GetAxisValues().GetHeap().GetPointer(), heap);
    // Equal pointers show that the attribute object is shared, not cloned.
    EXPECT_EQ(target.GetAttributes().front().GetPointer(),
              source.GetAttributes().front().GetPointer());

    // An unnamed source clears the target's name.
    target = qvEnrichedPostedMove(5);
    EXPECT_EQ(target.GetName(), "");
    EXPECT_TRUE(target.GetAttributes().empty());
}

TEST(MovesEnriched, SelfAssignmentChangesNothing)
{
    qvEnrichedPostedMove move = MakeMove(4, 2.0f);
    const float* data = move.GetAxisValues().GetData();
    // Assigning through the reference is still self-assignment. An assignment that released the
    // target's values before reading the source would lose them here, and the unchanged data
    // pointer shows that the storage stayed where it was.
    qvEnrichedPostedMove& same = move;
    move = same;
    EXPECT_EQ(move.GetAxisValues().GetData(), data);
    ExpectSameRecord(move, MakeMove(4, 2.0f));
}

TEST(MovesEnriched, AddMoveKeepsTheFirstRecordsAxisCount)
{
    qvEnrichedPostedTP path;
    EXPECT_TRUE(path.IsEmpty());
    // The first record fixes the count at 5. Both 4 and 6 are then refused and the path keeps its
    // single move.
    path.AddMove(MakeMove(5, 1.0f));
    ExpectError([&] { path.AddMove(MakeMove(4, 2.0f)); }, true, 2156, "Invalid number of axes");
    ExpectError([&] { path.AddMove(MakeMove(6, 2.0f)); }, true, 2156, "Invalid number of axes");
    EXPECT_EQ(path.GetMoveCount(), 1u);
    path.AddMove(MakeMove(5, 3.0f));
    EXPECT_EQ(path.GetMoveCount(), 2u);
    EXPECT_EQ(FirstValues(path), std::vector<float>({1.0f, 3.0f}));

    // A first record without axes fixes the count at 0. It does not leave the choice to the next
    // record.
    qvEnrichedPostedTP empty;
    empty.AddMove(qvEnrichedPostedMove(0));
    ExpectError([&] { empty.AddMove(MakeMove(1, 1.0f)); }, true, 2156, "Invalid number of axes");
    empty.AddMove(qvEnrichedPostedMove(0));
    EXPECT_EQ(empty.GetMoveCount(), 2u);
}

TEST(MovesEnriched, StoredCopyIsIndependentButSharesAttributes)
{
    qvEnrichedPostedTP path;
    qvEnrichedPostedMove move = MakeMove(3, 5.0f);
    const misc::qvAutoPointer<qvExtendedMoveAttribute> attribute(new qvAdditionalInfoAttribute);
    move.GetAttributes().push_back(attribute);
    path.AddMove(move);

    const qvEnrichedPostedMove& stored = *path.begin();
    ExpectSameRecord(stored, move);
    EXPECT_EQ(stored.GetAttributes().front().GetPointer(), attribute.GetPointer());
    // The three owners are the local pointer, the list in move and the list in the stored copy.
    EXPECT_EQ(attribute.GetCount(), 3);
    EXPECT_NE(stored.GetAxisValues().GetData(), move.GetAxisValues().GetData());
    EXPECT_TRUE(move.GetAxisValues().GetHeap().IsNull());
    EXPECT_FALSE(stored.GetAxisValues().GetHeap().IsNull());

    // Changes to the source after AddMove must not reach the stored copy, which keeps 5, N5 and
    // the feed rate 5 * 2 = 10.
    move.SetAxisValue(0, -1.0f);
    move.SetOptionalString("");
    move.SetFeedRate(0.0f);
    move.GetAttributes().clear();
    EXPECT_EQ(stored.GetAxisValue(0), 5.0f);
    EXPECT_EQ(stored.GetName(), "N5");
    EXPECT_EQ(stored.GetFeedRate(), 10.0f);
    EXPECT_EQ(stored.GetAttributes().size(), 1u);
}

TEST(MovesEnriched, PlainCopyTakesArrayStorage)
{
    qvEnrichedPostedTP path;
    path.AddMove(MakeMove(2, 1.0f));
    const qvEnrichedPostedMove copy(*path.begin());
    ExpectSameRecord(copy, *path.begin());
    // The copied record lives in a path and has a heap, but the copy does not take that heap over.
    EXPECT_TRUE(copy.GetAxisValues().GetHeap().IsNull());
}

TEST(MovesEnriched, ThreadsFillingSeparatePathsKeepEveryMoveInTheirOwnHeaps)
{
    const int threadCount = 4;
    const int movesPerThread = 2000;
    std::vector<std::unique_ptr<qvEnrichedPostedTP>> paths;
    for (int t = 0; t < threadCount; ++t)
        paths.push_back(std::make_unique<qvEnrichedPostedTP>());

    // Each thread writes only its own slot, so no lock is needed. An exception that left the
    // thread function would end the whole program, so its text is kept here and checked after the
    // join.
    std::vector<std::string> failures(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back(
            [&, t]
            {
                try
                {
                    // Seeds do not repeat across threads: move 5 of thread 2 gets 2 * 2000 + 5 =
                    // 4005. The largest value is 7999 + 5, which a float holds exactly, so the
                    // comparisons below can be exact.
                    for (int i = 0; i < movesPerThread; ++i)
                        paths[t]->AddMove(MakeMove(6, static_cast<float>(t * movesPerThread + i)));
                }
                catch (const misc::qvException& e)
                {
                    failures[t] = e.GetErrorMessage();
                }
            });
    for (std::thread& thread : threads)
        thread.join();

    // The threads have ended; their heaps live on with the values.
    std::set<const misc::qvPrivateHeap*> heaps;
    for (int t = 0; t < threadCount; ++t)
    {
        SCOPED_TRACE(t);
        EXPECT_EQ(failures[t], "");
        ASSERT_EQ(paths[t]->GetMoveCount(), static_cast<uint32_t>(movesPerThread));
        std::set<const misc::qvPrivateHeap*> pathHeaps;
        int i = 0;
        for (const qvEnrichedPostedMove& move : *paths[t])
        {
            const float seed = static_cast<float>(t * movesPerThread + i);
            ASSERT_EQ(move.GetAxisValue(0), seed);
            ASSERT_EQ(move.GetAxisValue(5), seed + 5.0f);
            // One thread filled this path, so all its moves must name the same heap and the set
            // must end with one entry.
            pathHeaps.insert(move.GetAxisValues().GetHeap().GetPointer());
            ++i;
        }
        EXPECT_EQ(pathHeaps.size(), 1u);
        // The count asserted above makes the set non-empty, so begin() can be dereferenced.
        heaps.insert(*pathHeaps.begin());
    }
    EXPECT_EQ(heaps.size(), static_cast<size_t>(threadCount));
    EXPECT_EQ(heaps.count(nullptr), 0u);
}

TEST(MovesEnriched, OnePathFilledByTwoThreadsInTurnUsesEachThreadsHeap)
{
    qvEnrichedPostedTP path;
    std::thread first([&] { path.AddMove(MakeMove(2, 1.0f)); });
    // Joining before the second thread starts keeps the two AddMove calls from overlapping and
    // fixes the order of the moves.
    first.join();
    std::thread second([&] { path.AddMove(MakeMove(2, 2.0f)); });
    second.join();
    ASSERT_EQ(path.GetMoveCount(), 2u);
    auto it = path.begin();
    const misc::qvPrivateHeap* heap1 = it->GetAxisValues().GetHeap().GetPointer();
    ++it;
    const misc::qvPrivateHeap* heap2 = it->GetAxisValues().GetHeap().GetPointer();
    EXPECT_NE(heap1, heap2);
    EXPECT_EQ(FirstValues(path), std::vector<float>({1.0f, 2.0f}));
}

} // namespace test_moves_enriched
