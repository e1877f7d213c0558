/*
 * Checks how a path of moves stores and changes its records: access at both ends, insertion,
 * replacement, and the attribute list of a single move. MakeMove derives a record from one integer
 * seed and stores that seed as the kind, so a short list of seeds describes a whole path. Fill
 * turns such a list into a path, a test changes it, and ExpectFullPath compares order and contents
 * with the expected seeds. Where a change is refused, the same comparison shows that the old moves
 * are still there. The tests share no path; each builds its own.
 */
#include "foundation/tools/qvEnrichedPostedTP.h"
#include "foundation/tests/test_error_helpers.h"
#include "foundation/tools/qvExtendedMoveAttribute.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace test_enriched_path
{

using cadcam::qvEnrichedPostedMove;
using cadcam::qvEnrichedPostedTP;
using qvtest::ExpectError;

namespace
{

// Copies of this pointer share one object and one count, which the identity and GetCount checks
// below depend on.
typedef misc::qvAutoPointer<qvExtendedMoveAttribute> AttributePointer;

// Every field depends on the seed, so a field left behind by a move or swap
// shows up as a wrong seed. Even seeds are rapid, seeds divisible by three
// carry the second flag, odd seeds have no name.
qvEnrichedPostedMove MakeMove(uint32_t axes, int seed)
{
    // Seed 4 with two axes gives values 40 and 41, name N4, rapid on, second flag off and feed
    // 4.5. Seed 9 gives 90 and 91, no name, rapid off and second flag on. Sums this small are
    // exact in float, so ExpectMove can compare them with EXPECT_EQ.
    const float f = static_cast<float>(seed);
    qvEnrichedPostedMove move(axes);
    for (uint32_t i = 0; i < axes; ++i)
        move.SetAxisValue(i, f * 10.0f + static_cast<float>(i));
    // The string set here is the one ExpectMove reads back through GetName.
    move.SetOptionalString(seed % 2 == 0 ? "N" + std::to_string(seed) : std::string());
    move.SetRapid(seed % 2 == 0);
    move.SetSecondFlag(seed % 3 == 0);
    move.SetFeedRate(f + 0.5f);
    move.SetSpindleSpeed(f + 0.25f);
    move.SetTime(f + 0.125f);
    // The kind carries the seed unchanged; Seeds recovers the order of a path from it.
    move.SetKind(seed);
    move.GetAttributes().push_back(AttributePointer(new qvThreadAttribute(f, -f)));
    return move;
}

// Recomputes the fields with the formulas of MakeMove, so the two must be changed together. A
// failing ASSERT leaves this helper only, and the calling test goes on.
void ExpectMove(const qvEnrichedPostedMove& move, uint32_t axes, int seed)
{
    SCOPED_TRACE("seed " + std::to_string(seed));
    const float f = static_cast<float>(seed);
    ASSERT_EQ(move.GetAxisCount(), axes);
    for (uint32_t i = 0; i < axes; ++i)
        EXPECT_EQ(move.GetAxisValue(i), f * 10.0f + static_cast<float>(i));
    EXPECT_EQ(move.GetName(), seed % 2 == 0 ? "N" + std::to_string(seed) : std::string());
    EXPECT_EQ(move.GetRapid(), seed % 2 == 0);
    EXPECT_EQ(move.GetSecondFlag(), seed % 3 == 0);
    EXPECT_EQ(move.GetFeedRate(), f + 0.5f);
    EXPECT_EQ(move.GetSpindleSpeed(), f + 0.25f);
    EXPECT_EQ(move.GetTime(), f + 0.125f);
    EXPECT_EQ(move.GetKind(), seed);
    // The size is asserted before front() is called, and the cast result before it is
    // dereferenced, so a wrong list gives a failure instead of a crash.
    ASSERT_EQ(move.GetAttributes().size(), 1u);
    const auto* thread =
        dynamic_cast<const qvThreadAttribute*>(move.GetAttributes().front().GetPointer());
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(thread->GetFirstValue(), f);
}

// Gives a useful answer only for moves whose kind was set by MakeMove.
std::vector<int> Seeds(const qvEnrichedPostedTP& path)
{
    std::vector<int> seeds;
    for (const qvEnrichedPostedMove& move : path)
        seeds.push_back(move.GetKind());
    return seeds;
}

// Appends in list order and does not clear the path first.
void Fill(qvEnrichedPostedTP& path, uint32_t axes, const std::vector<int>& seeds)
{
    for (int seed : seeds)
        path.AddMove(MakeMove(axes, seed));
}

// The two asserts come first so that the iterator has a move for each seed; with a shorter path
// the loop would run past the end.
void ExpectFullPath(const qvEnrichedPostedTP& path, uint32_t axes, const std::vector<int>& seeds)
{
    ASSERT_EQ(Seeds(path), seeds);
    ASSERT_EQ(path.GetMoveCount(), seeds.size());
    auto move = path.begin();
    for (int seed : seeds)
        ExpectMove(*move++, axes, seed);
}

// Expected together with code 2052; the axis count message goes with 2156.
const char* const kOutOfBounds = "Index out of bounds";
const char* const kBadAxes = "Invalid number of axes";

} // namespace

TEST(EnrichedPath, FirstLastAndSecondToLastByMoveCount)
{
    struct Case
    {
        std::vector<int> seeds;
        int first;
        int last;
        int secondToLast; // -1: none
    };
    // With one move, first and last are the same record and there is no second to last. Two moves
    // are the fewest for which all three exist, and there first and second to last coincide.
    const std::vector<Case> cases = {
        {{}, -1, -1, -1}, {{4}, 4, 4, -1}, {{4, 7}, 4, 7, 4}, {{4, 7, 9}, 4, 9, 7}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.seeds.size());
        qvEnrichedPostedTP path;
        Fill(path, 2, c.seeds);
        // The const reference picks the const overloads, so both versions of each accessor are
        // called.
        const qvEnrichedPostedTP& constPath = path;
        // The lambdas spell out their reference return type. Without it they would return a copy,
        // and std::function would hand back a reference to a temporary that is already gone.
        const std::vector<std::pair<int, std::function<const qvEnrichedPostedMove&()>>> access = {
            {c.first, [&]() -> const qvEnrichedPostedMove& { return path.GetFirstMove(); }},
            {c.first, [&]() -> const qvEnrichedPostedMove& { return constPath.GetFirstMove(); }},
            {c.last, [&]() -> const qvEnrichedPostedMove& { return path.GetLastMove(); }},
            {c.last, [&]() -> const qvEnrichedPostedMove& { return constPath.GetLastMove(); }},
            {c.secondToLast,
             [&]() -> const qvEnrichedPostedMove& { return path.GetSecondToLastMove(); }},
            {c.secondToLast,
             [&]() -> const qvEnrichedPostedMove& { return constPath.GetSecondToLastMove(); }},
        };
        for (size_t i = 0; i < access.size(); ++i)
        {
            SCOPED_TRACE(i);
            // Seeds in the cases are positive, so a negative number can stand for an access that
            // must fail.
            if (access[i].first < 0)
                ExpectError([&] { access[i].second(); }, true, 2052, kOutOfBounds);
            else
                ExpectMove(access[i].second(), 2, access[i].first);
        }
    }
}

TEST(EnrichedPath, AccessedMovesAreThePathsOwnRecords)
{
    qvEnrichedPostedTP path;
    Fill(path, 3, {1, 2, 3});
    // Each edit goes through a returned reference to a different move: seed 3, then 2, then 1. The
    // walk below finds them in path order; an accessor returning a copy would lose its edit.
    path.GetLastMove().SetTime(99.0f);
    path.GetSecondToLastMove().SetOptionalString("changed");
    path.GetFirstMove().SetAxisValue(2, -5.0f);
    auto move = path.begin();
    EXPECT_EQ(move->GetAxisValue(2), -5.0f);
    EXPECT_EQ((++move)->GetName(), "changed");
    EXPECT_EQ((++move)->GetTime(), 99.0f);
}

TEST(EnrichedPath, InsertPutsTheCopyBeforeTheGivenMove)
{
    struct Case
    {
        const char* name;
        size_t index; // steps from begin; 3 is end()
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        {"front", 0, {9, 1, 2, 3}},
        {"middle", 1, {1, 9, 2, 3}},
        {"before last", 2, {1, 2, 9, 3}},
        {"end", 3, {1, 2, 3, 9}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvEnrichedPostedTP path;
        Fill(path, 4, {1, 2, 3});
        const qvEnrichedPostedMove source = MakeMove(4, 9);
        const qvEnrichedPostedTP::MoveList::iterator inserted =
            path.InsertMove(std::next(path.begin(), static_cast<std::ptrdiff_t>(c.index)), source);
        ExpectFullPath(path, 4, c.expected);
        ASSERT_NE(inserted, path.end());
        // The returned iterator must stand on the new move, as many steps from begin as the
        // position given.
        EXPECT_EQ(std::distance(path.begin(), inserted), static_cast<std::ptrdiff_t>(c.index));
        ExpectMove(*inserted, 4, 9);
        // A copied move shares its attribute objects with the source but has its own axis value
        // buffer.
        EXPECT_EQ(inserted->GetAttributes().front().GetPointer(),
                  source.GetAttributes().front().GetPointer());
        EXPECT_NE(inserted->GetAxisValues().GetData(), source.GetAxisValues().GetData());
        ExpectMove(source, 4, 9);
        // The list walks backwards as well as forwards after the insertion.
        std::vector<int> backwards;
        // The iterator is decremented before it is read, because end() refers to no move.
        for (auto move = path.end(); move != path.begin();)
            backwards.push_back((--move)->GetKind());
        EXPECT_EQ(std::vector<int>(backwards.rbegin(), backwards.rend()), c.expected);
    }
}

TEST(EnrichedPath, RepeatedInsertsBeforeOneMoveKeepTheirOrder)
{
    // Filling the gap between two moves: each insertion goes before the
    // original later move, and a position held to it stays on it.
    qvEnrichedPostedTP path;
    Fill(path, 2, {1, 5});
    // Held across all three insertions, so inserting must not invalidate iterators to other moves.
    const auto later = std::next(path.begin());
    // Each new move lands directly before 5 and therefore after the earlier ones: 1 2 5, then 1 2
    // 3 5, then 1 2 3 4 5.
    for (int seed : {2, 3, 4})
        EXPECT_EQ(std::next(path.InsertMove(later, MakeMove(2, seed))), later);
    ExpectMove(*later, 2, 5);
    ExpectFullPath(path, 2, {1, 2, 3, 4, 5});
}

TEST(EnrichedPath, InsertChecksTheAxisCountLikeAppend)
{
    qvEnrichedPostedTP empty;
    // An empty path accepts a move of 7 axes, and the next one matches it. Seed 2 goes in at begin
    // and so ends up ahead of seed 1.
    empty.InsertMove(empty.end(), MakeMove(7, 1));
    empty.InsertMove(empty.begin(), MakeMove(7, 2));
    ExpectFullPath(empty, 7, {2, 1});

    qvEnrichedPostedTP path;
    Fill(path, 3, {1, 2});
    // No axes, one too few and one too many for a path of 3, tried at both ends.
    for (uint32_t axes : {0u, 2u, 4u})
    {
        SCOPED_TRACE(axes);
        ExpectError([&] { path.InsertMove(path.begin(), MakeMove(axes, 8)); }, true, 2156,
                    kBadAxes);
        ExpectError([&] { path.InsertMove(path.end(), MakeMove(axes, 8)); }, true, 2156, kBadAxes);
    }
    ExpectFullPath(path, 3, {1, 2});
}

TEST(EnrichedPath, ReplacePutsACopyInPlaceAndLeavesTheOthers)
{
    for (size_t index : {0u, 1u, 2u})
    {
        SCOPED_TRACE(index);
        qvEnrichedPostedTP path;
        Fill(path, 3, {1, 2, 3});
        const qvEnrichedPostedMove source = MakeMove(3, 6);
        // Taken before the replacement and used after it: the iterator must stay valid and show
        // the new contents.
        auto position = std::next(path.begin(), static_cast<std::ptrdiff_t>(index));
        path.ReplaceMove(position, source);
        std::vector<int> expected = {1, 2, 3};
        // For index 1 the expected order is 1, 6, 3.
        expected[index] = 6;
        ExpectFullPath(path, 3, expected);
        EXPECT_EQ(position->GetAttributes().front().GetPointer(),
                  source.GetAttributes().front().GetPointer());
        // The copy is independent of the caller's record.
        EXPECT_NE(position->GetAxisValues().GetData(), source.GetAxisValues().GetData());
        ExpectMove(source, 3, 6);
    }
}

TEST(EnrichedPath, ReplaceClearsWhatTheNewMoveLacks)
{
    qvEnrichedPostedTP path;
    // Seed 2 has a name, the rapid flag, an attribute, kind 2 and 21 on axis 1, so each check
    // below fails if the old value survives.
    Fill(path, 2, {2});
    qvEnrichedPostedMove plain(2);
    path.ReplaceMove(path.begin(), plain);
    const qvEnrichedPostedMove& stored = path.GetFirstMove();
    EXPECT_EQ(stored.GetName(), "");
    EXPECT_TRUE(stored.GetAttributes().empty());
    EXPECT_FALSE(stored.GetRapid());
    EXPECT_EQ(stored.GetKind(), 0);
    EXPECT_EQ(stored.GetAxisValue(1), 0.0f);
}

TEST(EnrichedPath, RefusedReplacementsLeaveThePathUnchanged)
{
    qvEnrichedPostedTP path;
    Fill(path, 3, {1, 2});
    // The move has the right 3 axes, so the position alone causes this error.
    ExpectError([&] { path.ReplaceMove(path.end(), MakeMove(3, 5)); }, true, 2052, kOutOfBounds);
    for (uint32_t axes : {0u, 2u, 4u})
    {
        SCOPED_TRACE(axes);
        ExpectError([&] { path.ReplaceMove(path.begin(), MakeMove(axes, 5)); }, true, 2156,
                    kBadAxes);
    }
    ExpectFullPath(path, 3, {1, 2});

    // In an empty path there is no move to replace, and the refused call must not add one.
    qvEnrichedPostedTP empty;
    ExpectError([&] { empty.ReplaceMove(empty.end(), MakeMove(3, 5)); }, true, 2052, kOutOfBounds);
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(EnrichedPath, AttributeListIsSetAsSharedPointersInOrder)
{
    qvEnrichedPostedMove move(1);
    const AttributePointer first(new qvThreadAttribute(1.0, 2.0));
    const AttributePointer second(new qvAdditionalInfoAttribute());
    move.SetAttributes({first, second});
    ASSERT_EQ(move.GetAttributes().size(), 2u);
    EXPECT_EQ(move.GetAttributes().front().GetPointer(), first.GetPointer());
    EXPECT_EQ(move.GetAttributes().back().GetPointer(), second.GetPointer());
    // The temporary list passed in is gone by now; the two holders are first and the move's own
    // list.
    EXPECT_EQ(first.GetCount(), 2);
    move.SetAttributes({});
    EXPECT_TRUE(move.GetAttributes().empty());
    // Setting an empty list releases the move's share, leaving first as the sole holder.
    EXPECT_EQ(first.GetCount(), 1);
}

} // namespace test_enriched_path
