// The store of machine-axis moves of one operation: flags, records, the
// axis-count check and the heaps given back.
#include "foundation/misc/qvcadcamException.h"
#include "foundation/opbuilder/qvMachineMoveStore.h"
#include "foundation/tests/test_error_helpers.h"

#include <gtest/gtest.h>

#include <future>
#include <iterator>
#include <thread>

namespace test_opbuilder_machine_moves
{

namespace
{

// Copies the axis values into a vector, so one comparison covers both their count and their
// values.
std::vector<float> Values(const cadcam::qvEnrichedPostedMove& move)
{
    std::vector<float> values;
    for (size_t i = 0; i < move.GetAxisCount(); ++i)
        values.push_back(move.GetAxisValue(i));
    return values;
}

} // namespace

TEST(MachineMoveStore, FlagsFollowTheNamesAndTheMoves)
{
    qvMachineMoveStore store;
    EXPECT_FALSE(store.HasAxisNames());
    EXPECT_FALSE(store.HasAxisNamesAndMoves());
    ASSERT_FALSE(store.GetRecordList().IsNull());
    EXPECT_TRUE(store.GetRecordList()->IsEmpty());

    store.SetAxisNames({"X", "Y", "Z", "A", "C"});
    EXPECT_TRUE(store.HasAxisNames());
    EXPECT_FALSE(store.HasAxisNamesAndMoves());
    store.AddMachineMove({1, 2, 3, 4, 5}, "", 0, 100, 0.5f);
    EXPECT_TRUE(store.HasAxisNamesAndMoves());

    // Moves without names do not count.
    qvMachineMoveStore unnamed;
    unnamed.AddMachineMove({1}, "", 0, 1, 1);
    EXPECT_FALSE(unnamed.HasAxisNamesAndMoves());
}

TEST(MachineMoveStore, RecordsKeepEveryFieldAndOnlyAGivenComment)
{
    qvMachineMoveStore store;
    store.AddMachineMove({1.5f, -2, 3}, "", 1, 250.5f, 0.25f);
    store.AddMachineMove({4, 5, 6}, "drill here", 0, 80, 2);
    store.AddMachineMove({7, 8, 9}, "x", 2, 0, 0);
    const misc::qvAutoPointer<cadcam::qvEnrichedPostedTP> list = store.GetRecordList();
    ASSERT_EQ(3u, list->GetMoveCount());
    auto it = list->begin();
    // The floats are compared without tolerance: a record must store them unchanged.
    EXPECT_EQ((std::vector<float>{1.5f, -2, 3}), Values(*it));
    EXPECT_EQ("", it->GetName());
    EXPECT_TRUE(it->GetRapid());
    EXPECT_EQ(250.5f, it->GetFeedRate());
    EXPECT_EQ(0.25f, it->GetTime());
    ++it;
    EXPECT_EQ((std::vector<float>{4, 5, 6}), Values(*it));
    EXPECT_EQ("drill here", it->GetName());
    EXPECT_FALSE(it->GetRapid());
    EXPECT_EQ(80.0f, it->GetFeedRate());
    EXPECT_EQ(2.0f, it->GetTime());
    ++it;
    // Any rapid mark other than 0 is rapid.
    EXPECT_TRUE(it->GetRapid());
}

// Moves one after another: nothing of a move passes to the next, a comment
// least of all.
TEST(MachineMoveStore, NoFieldOfAMovePassesToTheNext)
{
    struct Move
    {
        std::vector<float> values;
        const char* comment;
        int rapid;
        float feed, time;
    };
    // Comments change from long to empty, short, empty and long again, and the numbers between
    // zero and not zero, so a value left over from the move before would show in the next record.
    const Move moves[] = {
        {{1, 2, 3}, "a comment longer than a short string keeps", 1, 10, 1},
        {{4, 5, 6}, "", 0, 0, 0},
        {{7, 8, 9}, "b", 0, 20, 0.5f},
        {{-1, -2, -3}, "", 1, 0, 2},
        {{0, 0, 0}, "a comment longer than a short string keeps, again", 0, 30, 0},
    };
    qvMachineMoveStore store;
    for (const Move& m : moves)
        store.AddMachineMove(m.values, m.comment, m.rapid, m.feed, m.time);
    const misc::qvAutoPointer<cadcam::qvEnrichedPostedTP> list = store.GetRecordList();
    ASSERT_EQ(std::size(moves), list->GetMoveCount());
    auto it = list->begin();
    // The iterator has no end check in the loop; the count asserted above keeps it within the
    // list.
    for (const Move& m : moves)
    {
        SCOPED_TRACE(m.comment);
        EXPECT_EQ(m.values, Values(*it));
        EXPECT_EQ(m.comment, it->GetName());
        EXPECT_EQ(m.rapid != 0, it->GetRapid());
        EXPECT_EQ(m.feed, it->GetFeedRate());
        EXPECT_EQ(m.time, it->GetTime());
        ++it;
    }
}

TEST(MachineMoveStore, AnotherAxisCountThanTheFirstMovesIsRefused)
{
    struct Case
    {
        const char* name;
        std::vector<float> first, second;
    };
    // FromNone starts with a move of no axes: its count of 0 is a real count, not a sign that no
    // move has come yet, so a move with 1 axis is refused.
    const std::vector<Case> cases = {
        {"Fewer", {1, 2, 3, 4, 5}, {1, 2, 3}},
        {"More", {1, 2, 3}, {1, 2, 3, 4}},
        {"FromNone", {}, {1}},
        {"ToNone", {1}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvMachineMoveStore store;
        store.AddMachineMove(c.first, "first", 0, 1, 1);
        qvtest::ExpectError([&] { store.AddMachineMove(c.second, "second", 0, 2, 2); }, true, 2156,
                            "Invalid number of axes");
        const misc::qvAutoPointer<cadcam::qvEnrichedPostedTP> list = store.GetRecordList();
        ASSERT_EQ(1u, list->GetMoveCount());
        // The refusal must leave no trace: one record, with the first move's values and comment.
        EXPECT_EQ(c.first, Values(list->GetFirstMove()));
        EXPECT_EQ("first", list->GetFirstMove().GetName());
        // The count of the first move still holds for later ones.
        store.AddMachineMove(c.first, "", 0, 3, 3);
        // The pointer was fetched before this move and still sees it, so the store hands out its
        // live list and not a copy.
        EXPECT_EQ(2u, list->GetMoveCount());
    }
}

TEST(MachineMoveStore, ResetEmptiesTheListKeepsTheNamesAndLeavesAHandedOnList)
{
    qvMachineMoveStore store;
    store.SetAxisNames({"X", "Y"});
    for (float x : {1.0f, 2.0f, 3.0f})
        store.AddMachineMove({x, -x}, "", 0, 1, 1);
    // Holding the list across Reset shows that the store must start a new list and not clear the
    // old one, which its holder still reads.
    const misc::qvAutoPointer<cadcam::qvEnrichedPostedTP> handedOn = store.GetRecordList();
    store.Reset();
    // The flag goes to false although GetAxisNames still returns X and Y, so the names alone do
    // not tell whether they were set for the current operation.
    EXPECT_FALSE(store.HasAxisNames());
    EXPECT_FALSE(store.HasAxisNamesAndMoves());
    EXPECT_TRUE(store.GetRecordList()->IsEmpty());
    EXPECT_EQ((std::vector<std::string>{"X", "Y"}), store.GetAxisNames());
    // The next operation may start with another axis count.
    store.AddMachineMove({1, 2, 3}, "", 0, 1, 1);
    EXPECT_EQ(1u, store.GetRecordList()->GetMoveCount());
    // Records handed on before the reset are intact.
    ASSERT_EQ(3u, handedOn->GetMoveCount());
    EXPECT_EQ((std::vector<float>{3, -3}), Values(handedOn->GetLastMove()));
}

TEST(MachineMoveStore, ReleaseUnusedHeapsReplacesOnlyHeapsNobodyElseHolds)
{
    qvMachineMoveStore store;
    // Held only by the registry: replaced.
    const misc::qvPrivateHeap* unheld = store.GetThreadHeap().GetPointer();
    // The smart pointer returned above was a temporary, so nothing but the registry holds the heap
    // now. The saved address serves for comparing only; the heap behind it may be gone after the
    // release.
    store.ReleaseUnusedHeaps();
    const misc::qvAutoPointer<misc::qvPrivateHeap> held = store.GetThreadHeap();
    EXPECT_NE(unheld, held.GetPointer());

    // Held by an allocation: kept, with its blocks.
    int* block = static_cast<int*>(held->Alloc(sizeof(int)));
    *block = 4711;
    store.ReleaseUnusedHeaps();
    EXPECT_EQ(held.GetPointer(), store.GetThreadHeap().GetPointer());
    EXPECT_EQ(4711, *block);
    held->Free(block);

    // Another thread's heap counts alike, walked under the registry's lock.
    std::promise<const void*> gotHeap;
    // The promises force one order: the other thread takes its heap, the first release runs, the
    // thread drops its heap, the second release runs, and only then does the thread ask again.
    // Without them a release could fall before or after the moment it is meant to test.
    std::promise<void> released, dropped, checked;
    std::promise<const void*> afterwards;
    // The lambda captures the store and the promises by reference, so join comes before the first
    // assertion that can leave the test.
    std::thread other(
        [&]
        {
            misc::qvAutoPointer<misc::qvPrivateHeap> mine = store.GetThreadHeap();
            gotHeap.set_value(mine.GetPointer());
            released.get_future().wait();
            // Still held here: the same heap.
            const bool same = store.GetThreadHeap().GetPointer() == mine.GetPointer();
            // Assigning an empty pointer gives up this thread's reference. It must come before
            // dropped is set, or the second release could still find the heap held.
            mine = misc::qvAutoPointer<misc::qvPrivateHeap>();
            dropped.set_value();
            checked.get_future().wait();
            // A null result reports that the held heap was replaced, so one promise carries both
            // answers.
            afterwards.set_value(same ? store.GetThreadHeap().GetPointer() : nullptr);
        });
    const void* otherHeap = gotHeap.get_future().get();
    store.ReleaseUnusedHeaps();
    released.set_value();
    dropped.get_future().wait();
    store.ReleaseUnusedHeaps();
    checked.set_value();
    const void* otherAfter = afterwards.get_future().get();
    other.join();
    ASSERT_NE(nullptr, otherAfter) << "the held heap was replaced";
    EXPECT_NE(otherHeap, otherAfter);
    // The heap held here was left each time.
    EXPECT_EQ(held.GetPointer(), store.GetThreadHeap().GetPointer());
}

TEST(MachineMoveStore, ResetGivesBackTheHeapsNoLongerHeld)
{
    qvMachineMoveStore store;
    // Only the address is kept, so nothing outside the registry holds the heap when Reset runs,
    // and the next request must get another one.
    const misc::qvPrivateHeap* before = store.GetThreadHeap().GetPointer();
    store.Reset();
    EXPECT_NE(before, store.GetThreadHeap().GetPointer());
}

} // namespace test_opbuilder_machine_moves
