/*
 * Tests the nested toolpath collections, in which a pass holds slices, slices hold sections,
 * sections hold fits and fits hold moves. Helpers fill a collection with a chosen number of moves
 * per fit and note the address of each move in walking order, which the tests compare with an
 * actual walk. On this basis the tests cover stepping over empty levels, comparing and copying
 * positions, inserting at the start, middle and end, and refusing null elements, end positions and
 * positions of another collection. Failed operations are also checked for leaving the collection
 * as it was.
 */
#include "test_toolpaths_helpers.h"

#include "foundation/misc/qvmiscException.h"
#include "foundation/tools/qvCollectionOfContainers.h"
#include "foundation/tools/qvTPPass.h"
#include "foundation/tools/qvTPSection.h"
#include "foundation/tools/qvTPSectionFit.h"
#include "foundation/tools/qvTPSlice.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace test_toolpaths_collections
{

using cadcam::qvTPPass;
using cadcam::qvTPPolyLineFit;
using cadcam::qvTPSection;
using cadcam::qvTPSectionFit;
using cadcam::qvTPSectionFitList;
using cadcam::qvTPSectionFitPointer;
using cadcam::qvTPSlice;
using toolpaths_test::ExpectError;
using toolpaths_test::ExpectNullAccess;
using toolpaths_test::MakeMove;
using toolpaths_test::Move;
using toolpaths_test::Walk;

namespace
{

// A collection of fits without the preparation of a section.
typedef misc::qvCollectionOfContainers<qvTPSectionFitList> FitCollection;
// Moves are compared by address, so two moves with equal values still count as different. The
// pointers own nothing; the fits keep the moves alive.
typedef std::vector<const cadcam::qvCNCMove*> Visits;

// Fills a collection with one polyline fit per count, holding that many new
// moves, and records the moves in walking order.
template <class Collection>
void AddFits(Collection& collection, const std::vector<int>& counts, Visits& order)
{
    // Appends to the order and does not clear it, so calls that share one list continue it. A
    // count of 0 still adds a fit, which is how the empty ones are made.
    for (int count : counts)
    {
        qvTPSectionFitPointer fit(new qvTPPolyLineFit());
        for (int i = 0; i < count; ++i)
        {
            // The running total gives each move its own value, which goes on counting across fits
            // and across calls with the same order.
            Move move = MakeMove(static_cast<double>(order.size()));
            fit->PushBack(move);
            // The address stays valid after the local pointer is gone because the fit received the
            // move in the line before.
            order.push_back(move.GetPointer());
        }
        collection.GetContainers().push_back(fit);
    }
}

struct WalkCase
{
    const char* name;
    // One entry per fit, giving the number of moves in it; {2, 0, 1} makes three fits with three
    // moves in all.
    std::vector<int> counts;
};

void PrintTo(const WalkCase& c, std::ostream* os)
{
    *os << c.name;
}

class ToolpathFitWalk : public ::testing::TestWithParam<WalkCase>
{
};

TEST_P(ToolpathFitWalk, VisitsEveryMoveOnceInOrderSkippingEmptyFits)
{
    FitCollection fits;
    Visits order;
    AddFits(fits, GetParam().counts, order);
    EXPECT_EQ(order, Walk(fits));
    // A collection whose fits are all empty must look empty as well: Begin skips them and arrives
    // at End.
    EXPECT_EQ(order.empty(), fits.Begin() == fits.End());
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ToolpathFitWalk,
    ::testing::Values(WalkCase{"TwoNoneOne", {2, 0, 1}}, WalkCase{"NoFits", {}},
                      WalkCase{"OnlyEmptyFits", {0, 0, 0}}, WalkCase{"EmptyFirst", {0, 3}},
                      WalkCase{"EmptyLast", {1, 2, 0}}, WalkCase{"Single", {1}},
                      WalkCase{"ManyEmptyBetween", {1, 0, 0, 0, 0, 1}}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

// A pass of two slices; the first holds a section with no fits and a section
// of fits (0, 2), the second an empty section and a section of fits (1, 0).
struct NestedPass
{
    // The pass ends up with three slices, the middle one empty, and three moves in all: two in the
    // first slice and one in the last. Contours must be created in walking order, because each
    // call appends its moves to the recorded order.
    NestedPass()
    {
        qvTPSlice* first = new qvTPSlice();
        // The smart pointer takes charge of the new contour, so no raw pointer has to be deleted.
        first->GetContainers().push_back(cadcam::qvTPSectionPointer(NewContour({})));
        first->GetContainers().push_back(cadcam::qvTPSectionPointer(NewContour({0, 2})));
        qvTPSlice* second = new qvTPSlice();
        second->GetContainers().push_back(cadcam::qvTPSectionPointer(NewContour({0})));
        second->GetContainers().push_back(cadcam::qvTPSectionPointer(NewContour({1, 0})));
        pass.GetContainers().push_back(cadcam::qvTPSlicePointer(first));
        pass.GetContainers().push_back(cadcam::qvTPSlicePointer(new qvTPSlice()));
        pass.GetContainers().push_back(cadcam::qvTPSlicePointer(second));
    }

    qvTPSection* NewContour(const std::vector<int>& counts)
    {
        // AddFits works on the contour directly, since a section holds fits in the same way as the
        // plain collection does.
        qvTPSection* contour = new cadcam::qvTPContour(cadcam::qvTPAttributes());
        AddFits(*contour, counts, order);
        return contour;
    }

    qvTPPass pass;
    Visits order;
};

TEST(ToolpathNestedWalk, PassWalksAllMovesThroughEmptySlicesSectionsAndFits)
{
    NestedPass nested;
    // Checks the fixture first, so that two empty lists cannot pass as an equal walk.
    ASSERT_EQ(3u, nested.order.size());
    EXPECT_EQ(nested.order, Walk(nested.pass));
}

TEST(ToolpathNestedWalk, InnerPositionNamesTheSliceLevelPositionOfTheMove)
{
    NestedPass nested;
    qvTPPass::const_iterator it = nested.pass.Begin();
    // A position consists of a node in this collection's own list and a position inside that
    // element; here these are the first slice and a move within it.
    const qvTPSlice::const_iterator inner = it.GetInnerPosition();
    EXPECT_EQ(nested.order[0], (*inner).GetPointer());
    EXPECT_EQ(nested.pass.GetContainers().begin(), it.GetNode());
    // The last move sits in the third slice.
    ++it;
    ++it;
    // The step from the second to the third move went over the empty middle slice, so the node is
    // now the last one.
    EXPECT_EQ(std::prev(nested.pass.GetContainers().end()), it.GetNode());
    EXPECT_TRUE(++it == nested.pass.End());
}

TEST(ToolpathPositions, EqualityFollowsCollectionElementAndInnerPosition)
{
    FitCollection fits;
    FitCollection others;
    Visits order;
    AddFits(fits, {2}, order);
    // Both collections have the same layout but different moves, so only the identity of the
    // collection or the position can tell them apart.
    AddFits(others, {2}, order);

    EXPECT_TRUE(fits.End() == fits.End());
    EXPECT_FALSE(fits.End() != fits.End());
    const FitCollection::const_iterator begin = fits.Begin();
    const FitCollection::const_iterator copy(begin);
    EXPECT_TRUE(copy == begin);
    EXPECT_FALSE(begin == fits.End());
    EXPECT_FALSE(fits.Begin() == others.Begin());
    // Even end positions belong to their collection, so those of two collections are not equal.
    EXPECT_FALSE(fits.End() == others.End());

    // The last move's position differs from the end position.
    FitCollection::const_iterator last = fits.Begin();
    // Stands on the second of two moves, where one more step would reach the end.
    ++last;
    EXPECT_FALSE(last == fits.End());
    EXPECT_FALSE(last == begin);
}

TEST(ToolpathPositions, AdvancingACopyLeavesTheOriginalInPlace)
{
    NestedPass nested;
    const qvTPPass::const_iterator first = nested.pass.Begin();
    qvTPPass::const_iterator copy = first;
    // The increment moves the copy and returns the position it has reached. The original must not
    // share its inner position with the copy, or it would move too.
    const qvTPPass::const_iterator returned = ++copy;
    EXPECT_EQ(nested.order[0], (*first).GetPointer());
    EXPECT_EQ(nested.order[1], (*copy).GetPointer());
    EXPECT_TRUE(returned == copy);

    qvTPPass::const_iterator assigned = nested.pass.End();
    // Assigning over an end position must also copy the inner position, so that the next step of
    // the source leaves the target on the second move.
    assigned = copy;
    ++copy;
    EXPECT_EQ(nested.order[1], (*assigned).GetPointer());
    EXPECT_EQ(nested.order[2], (*copy).GetPointer());
}

TEST(ToolpathPositions, EndCannotBeDereferencedOrAdvanced)
{
    NestedPass nested;
    qvTPPass::const_iterator end = nested.pass.End();
    ExpectNullAccess([&] { (void)*end; });
    ExpectNullAccess([&] { ++end; });
    ExpectNullAccess([&] { end.GetInnerPosition(); });
    // The failed calls must not have altered the position.
    EXPECT_TRUE(end == nested.pass.End());

    FitCollection empty;
    // Without any containers Begin already is the end, so it refuses to advance in the same way.
    FitCollection::const_iterator fitEnd = empty.Begin();
    ExpectNullAccess([&] { ++fitEnd; });
    ExpectNullAccess([&] { fitEnd.ChildBegin(); });
}

TEST(ToolpathNullElements, WalkingAndInsertingFailWithoutChangingTheCollection)
{
    FitCollection leadingNull;
    leadingNull.GetContainers().push_back(qvTPSectionFitPointer());
    // Begin has to look into the first fit to learn whether it holds a move, so a null there fails
    // at once.
    ExpectNullAccess([&] { leadingNull.Begin(); });
    // Inserting at the end goes to the last fit, which here is the null one. The size check below
    // shows that no replacement was added.
    ExpectNullAccess([&] { leadingNull.Insert(leadingNull.End(), MakeMove(1)); });
    EXPECT_EQ(1u, leadingNull.GetContainers().size());

    // Reached only when the walk leaves the first fit.
    FitCollection laterNull;
    Visits order;
    AddFits(laterNull, {1}, order);
    laterNull.GetContainers().push_back(qvTPSectionFitPointer());
    // Works because the first fit has a move; the null behind it is not touched until the step
    // that leaves this fit.
    FitCollection::const_iterator it = laterNull.Begin();
    EXPECT_EQ(order[0], (*it).GetPointer());
    ExpectNullAccess([&] { ++it; });
    EXPECT_EQ(1u, laterNull.GetContainers().front()->size());
}

TEST(ToolpathInsertion, IntoACollectionWithoutContainersFailsWith5503)
{
    // Insertion needs an existing fit to put the move into. The plain collection does not create
    // one, so both ways of inserting fail and the list stays empty.
    FitCollection fits;
    ExpectError<qvmiscException>([&] { fits.Insert(fits.End(), MakeMove(1)); }, 5503,
                                 "No container available, insertion failed.");
    ExpectError<qvmiscException>([&] { fits.InsertAtBegin(MakeMove(1)); }, 5503,
                                 "No container available, insertion failed.");
    EXPECT_TRUE(fits.GetContainers().empty());
}

TEST(ToolpathInsertion, AtEndAppendsToTheLastFitEvenWhenItIsEmpty)
{
    FitCollection fits;
    Visits order;
    AddFits(fits, {2, 1, 0}, order);
    const Move added = MakeMove(9);
    // The end means the last fit and not the fit of the last move: with {2, 1, 0} the move goes
    // into the empty third fit. In walking order it comes last either way.
    const FitCollection::const_iterator at = fits.Insert(fits.End(), added);
    EXPECT_EQ(added.GetPointer(), (*at).GetPointer());
    EXPECT_EQ(1u, fits.GetContainers().back()->size());
    EXPECT_EQ(added.GetPointer(), fits.GetContainers().back()->front().GetPointer());
    order.push_back(added.GetPointer());
    EXPECT_EQ(order, Walk(fits));
    // The position returned walks on to the end.
    FitCollection::const_iterator next = at;
    EXPECT_TRUE(++next == fits.End());
}

TEST(ToolpathInsertion, AtBeginGoesBeforeTheFirstMoveInTheFirstNonEmptyFit)
{
    FitCollection fits;
    Visits order;
    AddFits(fits, {0, 2}, order);
    const Move added = MakeMove(9);
    // The new move joins the fit that holds the current first move, so with {0, 2} the second fit
    // grows to three and the first stays empty.
    const FitCollection::const_iterator at = fits.InsertAtBegin(added);
    EXPECT_EQ(added.GetPointer(), (*at).GetPointer());
    EXPECT_TRUE(fits.GetContainers().front()->empty());
    EXPECT_EQ(3u, fits.GetContainers().back()->size());
    order.insert(order.begin(), added.GetPointer());
    EXPECT_EQ(order, Walk(fits));
}

TEST(ToolpathInsertion, BeforeAMiddlePositionOfAPassLandsInThatMovesFit)
{
    NestedPass nested;
    qvTPPass::const_iterator third = nested.pass.Begin();
    ++third;
    ++third;
    const Move added = MakeMove(9);
    // Inserts in front of the position, and the result points to the new move, not to the one it
    // was inserted before.
    const qvTPPass::const_iterator at = nested.pass.Insert(third, added);
    EXPECT_EQ(added.GetPointer(), (*at).GetPointer());
    Visits expected = nested.order;
    // Index 2 is the place of the third move, so the expected walk is first, second, added, third.
    expected.insert(expected.begin() + 2, added.GetPointer());
    EXPECT_EQ(expected, Walk(nested.pass));
    // The third move's fit (first fit of the last section) now holds both.
    const qvTPSection& section = *nested.pass.GetContainers().back()->GetContainers().back();
    // This section was made with counts {1, 0}; its first fit grows from one move to two, with the
    // new one in front.
    EXPECT_EQ(2u, section.GetContainers().front()->size());
    EXPECT_EQ(added.GetPointer(), section.GetContainers().front()->front().GetPointer());
}

TEST(ToolpathInsertion, APositionOfAnotherCollectionIsRefused)
{
    FitCollection fits;
    FitCollection others;
    Visits order;
    AddFits(fits, {1}, order);
    AddFits(others, {1}, order);
    // The position is valid in itself but comes from the other collection. Both must keep their
    // single move.
    ExpectError<misc::qvException>([&] { fits.Insert(others.Begin(), MakeMove(9)); }, 0,
                                   "The position does not belong to this collection");
    EXPECT_EQ(1u, others.GetContainers().front()->size());
    EXPECT_EQ(1u, fits.GetContainers().front()->size());
}

// The accessors prepare a missing child before they insert; a refused
// position must not leave that child behind.
template <class Accessor, class... Args>
void ExpectForeignPositionAddsNoChild(const char* name, const Args&... args)
{
    // The template is used for several classes, so the trace tells which one failed.
    SCOPED_TRACE(name);
    Accessor target(args...);
    Accessor other(args...);
    // Gives the other object a real move, so that its Begin is a proper position and not the end.
    other.PushBack(MakeMove(1));
    ExpectError<misc::qvException>([&] { target.Insert(other.Begin(), MakeMove(9)); }, 0,
                                   "The position does not belong to this collection");
    // The check for a foreign position has to come before the missing child is prepared; in the
    // reverse order an empty child would be left here.
    EXPECT_TRUE(target.GetContainers().empty());
    EXPECT_TRUE(target.Begin() == target.End());
    EXPECT_EQ(1u, Walk(other).size());
}

TEST(ToolpathInsertion, AForeignPositionThroughAnAccessorAddsNoChild)
{
    ExpectForeignPositionAddsNoChild<qvTPPass>("pass");
    ExpectForeignPositionAddsNoChild<qvTPSlice>("slice");
    // The extra argument goes to the constructor of both objects the helper creates.
    ExpectForeignPositionAddsNoChild<cadcam::qvTPLink>("link", 3);
}

TEST(ToolpathListAccessor, PushBackAndPushFrontExtendAFitAtEitherEnd)
{
    qvTPPolyLineFit fit;
    const Move first = MakeMove(1);
    const Move front = MakeMove(0);
    fit.PushBack(first);
    ASSERT_EQ(1u, fit.size());
    fit.PushFront(front);
    ASSERT_EQ(2u, fit.size());
    EXPECT_EQ(front.GetPointer(), fit.front().GetPointer());
    EXPECT_EQ(first.GetPointer(), fit.back().GetPointer());
    // Erasing the full range through the fit's own iterators empties it.
    fit.Erase(fit.begin(), fit.end());
    EXPECT_TRUE(fit.empty());
}

TEST(ToolpathRangeFor, WalksTheSameMovesAsBeginAndEnd)
{
    NestedPass nested;
    Visits visited;
    // The range form uses the lower-case begin and end of the pass, which must visit the same
    // moves as Begin and End, across the empty slice too.
    for (const Move& move : nested.pass)
        visited.push_back(move.GetPointer());
    EXPECT_EQ(nested.order, visited);
}

} // namespace

} // namespace test_toolpaths_collections
