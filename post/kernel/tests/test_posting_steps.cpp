/*
 * Checks the steps that work on posted 3-axis moves: writing a run at either end of a list,
 * dropping repeated positions, following arcs along a move sequence, and testing an angle against
 * limits. The list tests turn plain x values into moves and read them back the same way, so a
 * whole list is compared as one vector of numbers. The arc cursor is asked about rising move
 * indices and is restarted before a second pass.
 */
#include "foundation/misc/qvThreadPools.h"
#include "post/kernel/qvPostingSteps.h"
#include "post/library/qvPostedLists.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace test_posting_steps
{
namespace
{

using P = cadcam::qvTPoint3d<double>;
using List = post::qvPosted3axList;
using ListPointer = post::qvPosted3axListPointer;
using Writer = qvPostedRunWriter<post::qvPosted3axMove>;

post::qvPosted3axMove At(double x)
{
    return post::qvPosted3axMove(P(x, 0, 0), P(x, 0, 0), P(0, 0, 1), 100.0, false,
                                 post::qvPostedMove::CONTOUR);
}

struct Lists
{
    // The list nodes come from these pools, so a Lists object is declared before the list pointers
    // it makes; the pointers are then destroyed first.
    misc::qvThreadPools pools{true};

    ListPointer Make(const std::vector<double>& xs)
    {
        ListPointer list(new List(pools.GetThreadPool(List::GetNodeSize())));
        for (double x : xs)
            list->Append(At(x));
        return list;
    }
    // The body runs before the member is destroyed, so the thread record is released while the
    // pools still exist.
    ~Lists() { pools.ReleaseThreadRecord(); }
};

std::vector<double> Xs(const ListPointer& list)
{
    std::vector<double> xs;
    for (const post::qvPosted3axMove& move : *list)
        xs.push_back(move.GetMachinePosition().x);
    return xs;
}

std::vector<double> RunXs(const Writer& writer)
{
    std::vector<double> xs;
    for (auto it = writer.RunBegin(); it != writer.RunEnd(); ++it)
        xs.push_back(it->GetMachinePosition().x);
    return xs;
}

TEST(PostingSteps, TheRunWriterAppendsOrPutsTheRunInFrontAndCanTakeItBack)
{
    struct Case
    {
        const char* name;
        std::vector<double> before;
        bool append;
        std::vector<double> after;
    };
    const Case cases[] = {
        {"append", {1, 2}, true, {1, 2, 7, 8, 9}},
        {"in front", {1, 2}, false, {7, 8, 9, 1, 2}},
        {"in front of nothing", {}, false, {7, 8, 9}},
        {"append to nothing", {}, true, {7, 8, 9}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Lists lists;
        const ListPointer list = lists.Make(c.before);
        Writer writer(list, c.append);
        EXPECT_TRUE(RunXs(writer).empty());
        for (double x : {7.0, 8.0, 9.0})
            EXPECT_EQ(writer.Add(At(x)).GetMachinePosition().x, x);
        // A run put in front keeps its own order: adding 7, 8, 9 to {1, 2} gives {7, 8, 9, 1, 2},
        // not 9, 8, 7 first.
        EXPECT_EQ(Xs(list), c.after);
        EXPECT_EQ(RunXs(writer), (std::vector<double>{7, 8, 9}));
        // A run that starts over leaves the earlier moves as they were.
        writer.EraseRun();
        EXPECT_EQ(Xs(list), c.before);
        EXPECT_TRUE(RunXs(writer).empty());
        writer.Add(At(5));
        std::vector<double> again = c.before;
        // After the erase the writer still works at its own end of the list: 5 gives {1, 2, 5}
        // when appending and {5, 1, 2} in front.
        again.insert(c.append ? again.end() : again.begin(), 5.0);
        EXPECT_EQ(Xs(list), again);
    }
    EXPECT_THROW(Writer(ListPointer(), true), misc::qvException);
}

TEST(PostingSteps, TheDuplicateFilterComparesWithTheLastKeptMove)
{
    Lists lists;
    const ListPointer list = lists.Make({0, 0, 0.6e-12, 1.2e-12, 3, 3 + 0.5e-12, 3 + 1.01e-11, 3});
    // 0.6e-12 is dropped against 0, and 1.2e-12 is measured from 0 again, so it stays although its
    // neighbour is just 0.6e-12 away. The closing 3 stays as well, because the last kept move is
    // then 3 + 1.01e-11.
    FilterDuplicatePostedMoves(list, IsSameMachinePosition);
    EXPECT_EQ(Xs(list), (std::vector<double>{0, 1.2e-12, 3, 3 + 1.01e-11, 3}));
    const ListPointer one = lists.Make({4});
    FilterDuplicatePostedMoves(one, IsSameMachinePosition);
    EXPECT_EQ(Xs(one), (std::vector<double>{4}));

    // Each coordinate on its own.
    post::qvPosted3axMove a = At(1), b = At(1);
    b.SetMachinePosition(P(1, 0, 2e-12));
    EXPECT_FALSE(IsSameMachinePosition(a, b));
    // Both offsets sit on the tolerance and still count as the same, although the straight
    // distance is about 1.41e-12.
    b.SetMachinePosition(P(1, -1e-12, 1e-12));
    EXPECT_TRUE(IsSameMachinePosition(a, b));
}

TEST(PostingSteps, TheArcCursorGivesPlacesAlongTheArcsAndStartsOver)
{
    // Moves 0 to 7: an arc over 1..3, a two-move arc right behind it over
    // 4..5, then plain moves.
    qvPostedTPCreator::qvArcListPointer arcs(new qvPostedTPCreator::qvArcList());
    for (const auto& range : {std::make_pair(1u, 3u), std::make_pair(4u, 5u)})
    {
        qvPostedTPCreator::qvArcContainer container;
        container.m_arc = qvArcCursor::ArcPointer(new post::qvPostedArcMove());
        container.m_arc->m_radius = range.first;
        container.m_first = range.first;
        container.m_last = range.second;
        arcs->push_back(container);
    }
    qvArcCursor cursor(arcs);
    auto walk = [&]
    {
        // For each move: the record's place before the inserted moves (-1
        // none), whether an arc starts, and the move's own place.
        std::vector<int> before, starts, places;
        for (uint64_t i = 0; i < 8; ++i)
        {
            // The first move has no predecessor to interpolate from, so this list starts at i = 1
            // and has seven entries.
            if (i > 0)
            {
                const qvArcCursor::ArcPointer& r = cursor.BeforeInterpolation(i);
                before.push_back(r.IsNull() ? -1 : r->m_place);
            }
            starts.push_back(cursor.StartsArc(i) ? 1 : 0);
            const qvArcCursor::ArcPointer& r = cursor.ForMove(i);
            places.push_back(r.IsNull() ? -1 : r->m_place);
        }
        // Ahead of moves 2 and 3 the inserted moves count as inner ones, place 1. The two-move arc
        // has no inner move and reports 0 ahead of move 5.
        EXPECT_EQ(before, (std::vector<int>{-1, 1, 1, -1, 0, -1, -1}));
        EXPECT_EQ(starts, (std::vector<int>{0, 1, 0, 0, 1, 0, 0, 0}));
        // Place 0 is the first move of an arc, 1 an inner one and 2 the last, so the arc over 4..5
        // goes from 0 straight to 2.
        EXPECT_EQ(places, (std::vector<int>{-1, 0, 1, 2, 0, 2, -1, -1}));
    };
    walk();
    cursor.Restart();
    EXPECT_TRUE(cursor.GetArc().IsNull());
    walk();

    // The extra parentheses keep this from being parsed as a function declaration. A cursor over a
    // null arc list has to answer as if there were no arcs.
    qvArcCursor none((qvPostedTPCreator::qvArcListPointer()));
    EXPECT_TRUE(none.BeforeInterpolation(3).IsNull());
    EXPECT_FALSE(none.StartsArc(0));
    EXPECT_TRUE(none.ForMove(0).IsNull());
}

} // namespace
// The angle check of the creators' limit fitting: widened by the tolerance,
// and a NaN outside every range.
TEST(PostingSteps, AnAngleOutsideItsLimitsAndANaNAlways)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        double angle, tolerance;
        bool outside;
    } cases[] = {
        {0.0, 0.0, false},  {-10.0, 0.0, false}, {10.0, 0.0, false}, {10.5, 0.0, true},
        {10.5, 1.0, false}, {-11.5, 1.0, true},  {nan, 0.0, true},   {nan, 1e6, true},
    };
    // The limits are -10 to 10 and belong to the range. A tolerance of 1 widens it to -11 to 11,
    // so 10.5 is inside and -11.5 is not. Comparisons with NaN are false, so a plain "below or
    // above" test would let it through.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.angle << " tolerance " << c.tolerance);
        EXPECT_EQ(c.outside, IsOutsideLimits(c.angle, -10.0, 10.0, c.tolerance));
    }
}

} // namespace test_posting_steps
