/*
 * Checks a list of posted moves through its public calls: the ranges of machine and part values
 * folded over its moves, insertion, clearing and copying. Small factories build moves of three to
 * six axes and fix the arguments no test varies, so a case states positions and angles alone. A
 * bad entry goes in through PushBack unnoticed and is reported when a range is read. A path holds
 * pointers, so copies of it lead to the same move objects.
 */
#include "post/library/qvPostException.h"
#include "post/library/qvPostedTP.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace test_posted_tool_path
{

namespace
{

using post::qvPostedPoint;
using MovePointer = post::qvPostedTP::MovePointer;
using Values = std::vector<double>;

const auto kContour = post::qvPostedMove::CONTOUR;

MovePointer Move3(qvPostedPoint machine, qvPostedPoint part = qvPostedPoint())
{
    return MovePointer(
        new post::qvPosted3axMove(machine, part, qvPostedPoint(0, 0, 1), 100.0, false, kContour));
}

// The angle becomes the fourth value of both the machine and the part ranges, after x, y and z.
MovePointer Move4(qvPostedPoint machine, qvPostedPoint part, double angle)
{
    return MovePointer(new post::qvPosted4axMove(machine, part, qvPostedPoint(0, 0, 1), angle,
                                                 100.0, false, kContour));
}

MovePointer Move5(qvPostedPoint machine, qvPostedPoint part, double a, double b)
{
    return MovePointer(new post::qvPosted5axMove(machine, part, qvPostedPoint(0, 0, 1), a, b, 0,
                                                 100.0, false, kContour));
}

// One point serves as machine and part position, since the ranges expected of six-axis moves are
// empty anyway.
MovePointer Move6(qvPostedPoint machine)
{
    return MovePointer(new post::qvPosted6axMove(machine, machine, qvPostedPoint(0, 0, 1), 1.0, 2.0,
                                                 3.0, 0, 100.0, false, kContour));
}

// Overrides only Accept and Clone, so whatever a path asks of it for a range is answered by the
// base class itself. That is how the tests reach the base class's error.
class PlainMove : public post::qvPostedMove
{
public:
    void Accept(post::qvPostedVisitor& visitor) override
    {
        visitor.Visit(static_cast<post::qvPostedMove&>(*this));
    }
    misc::qvAutoPointer<post::qvPostedMove>&
    Clone(misc::qvAutoPointer<post::qvPostedMove>& target) const override
    {
        target = MovePointer(new PlainMove(*this));
        return target;
    }
};

// A filled vector lists x, y, z and then the rotary angles, so its length is the axis count; an
// empty one means that no range is given.
struct RangeCase
{
    const char* name;
    std::vector<MovePointer> moves;
    Values machMin;
    Values machMax;
    Values partMin;
    Values partMax;
};

TEST(PostedToolPath, RangesFoldEveryValueOfTheMovesKind)
{
    // Each component is folded on its own, so one result can mix several moves: with four axes the
    // minimum takes machine x -1 from the second move and z -2 from the third. The angles 90, -45
    // and 10 give -45 and 90.
    const RangeCase cases[] = {
        {"3 axes",
         {Move3(qvPostedPoint(1, 5, 3), qvPostedPoint(-1, 0, 7)),
          Move3(qvPostedPoint(2, 4, 9), qvPostedPoint(0, -3, 8))},
         {1, 4, 3},
         {2, 5, 9},
         {-1, -3, 7},
         {0, 0, 8}},
        {"one move",
         {Move3(qvPostedPoint(1, 5, 3), qvPostedPoint(6, 7, 8))},
         {1, 5, 3},
         {1, 5, 3},
         {6, 7, 8},
         {6, 7, 8}},
        {"4 axes",
         {Move4(qvPostedPoint(0, 0, 0), qvPostedPoint(1, 1, 1), 90.0),
          Move4(qvPostedPoint(-1, 2, 0), qvPostedPoint(3, -1, 2), -45.0),
          Move4(qvPostedPoint(5, 1, -2), qvPostedPoint(2, 0, 0), 10.0)},
         {-1, 0, -2, -45},
         {5, 2, 0, 90},
         {1, -1, 0, -45},
         {3, 1, 2, 90}},
        {"5 axes",
         {Move5(qvPostedPoint(1, 1, 1), qvPostedPoint(0, 0, 0), 30.0, 200.0),
          Move5(qvPostedPoint(2, 0, 3), qvPostedPoint(-4, 4, 1), -30.0, 300.0)},
         {1, 0, 1, -30, 200},
         {2, 1, 3, 30, 300},
         {-4, 0, 0, -30, 200},
         {0, 4, 1, 30, 300}},
        {"empty", {}, {}, {}, {}, {}},
        {"6 axes", {Move6(qvPostedPoint(1, 2, 3)), Move6(qvPostedPoint(4, 5, 6))}, {}, {}, {}, {}},
    };
    for (const RangeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        post::qvPostedTP path;
        for (const MovePointer& move : c.moves)
            path.PushBack(move);
        // Exact comparison works because a range repeats stored values without arithmetic;
        // comparing vectors also checks the number of axes.
        EXPECT_EQ(path.GetMachMin(), c.machMin);
        EXPECT_EQ(path.GetMachMax(), c.machMax);
        EXPECT_EQ(path.GetPartMin(), c.partMin);
        EXPECT_EQ(path.GetPartMax(), c.partMax);
    }
}

// Requires both the code and the text to match. An exception of an unrelated type is not caught
// here and fails the test in the framework.
void ExpectRangeError(const std::function<void()>& call, uint32_t code, const std::string& text)
{
    try
    {
        call();
        ADD_FAILURE() << "no error";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), code);
        EXPECT_EQ(e.GetErrorMessage(), text);
    }
}

TEST(PostedToolPath, RangesRejectEmptyEntriesAndPlainMoves)
{
    const std::function<Values(const post::qvPostedTP&)> ranges[] = {
        [](const post::qvPostedTP& p) { return p.GetMachMin(); },
        [](const post::qvPostedTP& p) { return p.GetMachMax(); },
        [](const post::qvPostedTP& p) { return p.GetPartMin(); },
        [](const post::qvPostedTP& p) { return p.GetPartMax(); },
    };
    post::qvPostedTP withNull;
    // A good move comes first, so the getters must look past the first entry to meet the bad one.
    withNull.PushBack(Move3(qvPostedPoint(1, 2, 3)));
    withNull.PushBack(MovePointer());
    post::qvPostedTP withPlain;
    withPlain.PushBack(Move3(qvPostedPoint(1, 2, 3)));
    withPlain.PushBack(MovePointer(new PlainMove));
    int index = 0;
    for (const auto& range : ranges)
    {
        SCOPED_TRACE(index++);
        ExpectRangeError([&] { range(withNull); }, 0, "Accessing QV_NULL pointer");
        // The handler names qvPostException, so this ties down the exception's type as well as its
        // code and text.
        try
        {
            range(withPlain);
            ADD_FAILURE() << "no error";
        }
        catch (const post::qvPostException& e)
        {
            EXPECT_EQ(e.GetErrorCode(), 2503u);
            EXPECT_EQ(e.GetErrorMessage(), "Use of a member function of an abstract class.");
        }
    }
}

TEST(PostedToolPath, InsertPlacesBeforeThePositionAndReturnsTheNewMove)
{
    post::qvPostedTP path;
    const MovePointer first = Move3(qvPostedPoint(1, 0, 0));
    const MovePointer last = Move3(qvPostedPoint(3, 0, 0));
    const MovePointer middle = Move3(qvPostedPoint(2, 0, 0));
    auto at = path.Insert(path.End(), first);
    EXPECT_TRUE(*at == first);
    at = path.Insert(path.End(), last);
    EXPECT_TRUE(*at == last);
    // The iterator stands on the last move, so the new one lands between the two: 1, 2, 3.
    // Inserting at End() would give 1, 3, 2.
    at = path.Insert(at, middle);
    EXPECT_TRUE(*at == middle);
    ASSERT_EQ(path.Size(), 3u);
    std::vector<double> xs;
    for (auto it = path.Begin(); it != path.End(); ++it)
        xs.push_back((*it)->GetMachinePosition().x);
    EXPECT_EQ(xs, (std::vector<double>{1, 2, 3}));

    path.Clear();
    EXPECT_EQ(path.Size(), 0u);
    EXPECT_TRUE(path.Begin() == path.End());
}

TEST(PostedToolPath, CopiesShareMovesAndMatrixButNotTheList)
{
    post::qvPostedTP path;
    path.PushBack(Move3(qvPostedPoint(1, 5, 3)));
    post::qvPostedTP::MatrixPointer matrix(new cadcam::qvMatrix<double, 4, 4>);
    matrix->SetIdentity();
    path.SetAlignMatrix(matrix);

    post::qvPostedTP copy(path);
    post::qvPostedTP assigned;
    assigned = path;
    for (post::qvPostedTP* other : {&copy, &assigned})
    {
        ASSERT_EQ(other->Size(), 1u);
        EXPECT_EQ(other->Begin()->GetPointer(), path.Begin()->GetPointer());
        ASSERT_TRUE(other->HasAlignMatrix());
        EXPECT_EQ(other->GetAlignMatrix().GetPointer(), matrix.GetPointer());
    }

    (*copy.Begin())->SetMachinePosition(qvPostedPoint(-7, 5, 3));
    // The position was changed through the copy; the path sees it because both lists point at one
    // move object.
    EXPECT_EQ((*path.Begin())->GetMachinePosition().x, -7.0);
    EXPECT_EQ(path.GetMachMin(), (Values{-7, 5, 3}));

    // Adding to one copy and emptying the other leaves the path at one move, since each has its
    // own list.
    copy.PushBack(Move3(qvPostedPoint(0, 0, 0)));
    assigned.Clear();
    EXPECT_EQ(path.Size(), 1u);
    EXPECT_EQ(copy.Size(), 2u);

    post::qvPostedTP plain;
    // Without a matrix the getter hands back a null pointer instead of throwing.
    EXPECT_FALSE(plain.HasAlignMatrix());
    EXPECT_TRUE(plain.GetAlignMatrix().IsNull());
}

} // namespace

} // namespace test_posted_tool_path
