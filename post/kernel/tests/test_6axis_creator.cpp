/*
 * Checks the 6-axis post creator, which handles a third rotary axis standing at a constant angle
 * by deriving a 5-axis machine and shifting the result. A Machine describes the test machine, and
 * a Rig turns it into both a creator and an independent forward kinematics chain, so posted axis
 * values can be sent back through the chain and compared with the path points and orientations
 * they came from. Paths are built from the chain at chosen angles, which makes their orientations
 * reachable by construction. Other tests pin down error codes, list ownership, copying, duplicate
 * filtering, limit checks, arc records and the refusal of a head axis followed by a table axis.
 */
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvMemoryPool.h"
#include "foundation/misc/qvcadcamException.h"
#include "post/kernel/qvMachDefReader.h"
#include "post/kernel/qvPosted5axTPCreator.h"
#include "post/kernel/qvPosted6axTPCreator.h"
#include "post/kernel/qvPostedTPCreatorCaster.h"
#include "post/library/qv5axMachDef.h"
#include "post/library/qv6axMachDef.h"
#include "post/library/qvMachDefUtils.h"
#include "post/library/qvPostException.h"
#include "testing/qvExpectError.h"
#include "testing/qvPostKinematics.h"
#include "testing/qvPostToolPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace test_6axis_creator
{
namespace
{

using namespace qvtest::kinematics;
using measures::qvUnitsFactory;
using P = cadcam::qvTPoint3d<double>;
using Matrix = post::qvMachDef::Matrix;
using MatrixPointer = post::qvMachDef::MatrixPointer;
using MovePointer = misc::qvAutoPointer<cadcam::qvCNCMove>;
using Creator = qvPosted6axTPCreator;
using qvtest::ExpectError;

// Side value of a rotary axis that carries the tool. With the value below it decides the derived
// 5-axis configuration: head and head give 1, table and head give 2, table and table give 3.
constexpr int32_t kHead = 0;
// Side value of a rotary axis that carries the part. A table axis must come before a head axis;
// the other order is refused with error 5031.
constexpr int32_t kTable = 1;

// Builds a pure translation for the holder and workpiece transforms. The offset sits in column 3,
// the same place from which the holder offset is read back in the spindle test.
MatrixPointer Shift(double x, double y, double z)
{
    MatrixPointer m(new Matrix());
    // Has to come before the three writes below, which set the offset alone and leave the rotation
    // part to this call.
    m->SetIdentity();
    (*m)(0, 3) = x;
    (*m)(1, 3) = y;
    (*m)(2, 3) = z;
    return m;
}

// A 6-axis machine of the tests, by its physical values.
struct Machine
{
    // Sides of the first, second and third axis. The defaults give C on the table and B and A on
    // the head; the arrays for directions and points use the same index.
    int32_t sides[3] = {kTable, kHead, kHead};
    P spindle{0, 0, 1};
    P directions[3] = {P(0, 0, 1), P(0, 1, 0), P(1, 0, 0)};
    // One point on the line of each axis. Sliding a point along its own axis direction describes
    // the same line, so just the offset across the axis matters.
    P points[3] = {P(600, 450, -700), P(0, 0, -200), P(0, 0, -260)};
    // Angle in degrees at which the third axis stands. It belongs to the definition and not to a
    // move, so posted moves are expected to report exactly this value as GetAngle(2).
    double third = 0.0;
    // Null means no workpiece transform. Copies of a Machine share the matrix behind the pointer,
    // so a test that wants none assigns a new null pointer instead of changing the matrix.
    MatrixPointer workpiece;
    MatrixPointer holder;
    // Box for the linear axes, wide enough that runs with ALL_LIMITS stay inside it. The tests for
    // error 5008 narrow one side of it.
    P minimum{-1e4, -1e4, -1e4}, maximum{1e4, 1e4, 1e4};

    // Makes a new definition from the current fields, so a change to a field takes effect at the
    // next call. The four angles are passed as first minimum, second minimum, first maximum,
    // second maximum: -360 and 360 for the first axis, -120 and 120 for the second.
    post::qv6axMachDef Definition() const
    {
        return post::qv6axMachDef(sides[0], sides[1], sides[2], qvUnitsFactory::METRIC, spindle,
                                  directions[0], directions[1], directions[2], points[0], points[1],
                                  points[2], -360, -120, 360, 120, third, minimum, maximum,
                                  P(1, 0, 0), P(0, 1, 0), P(0, 0, 1), workpiece, holder, true);
    }
};

// C table, B head, a third head axis A below B, holder and workpiece shifts.
Machine HeadMachine(double third)
{
    Machine m;
    m.third = third;
    m.holder = Shift(0, 0, -120);
    // Puts the workpiece origin over the C axis, whose default point is (600, 450, -700): the same
    // x and y, and 60 higher.
    m.workpiece = Shift(600, 450, -640);
    return m;
}

// C table, B head, and a third table axis A under the part, off the origin.
Machine TableMachine(double third)
{
    Machine m;
    m.sides[2] = kTable;
    // The axis runs along X, so its line is y 450, z -660. That is 20 below the workpiece origin,
    // and a turn therefore moves the part as well as tilting it.
    m.points[2] = P(20, 450, -660);
    m.third = third;
    m.holder = Shift(0, 0, -120);
    m.workpiece = Shift(600, 450, -640);
    return m;
}

// All three on the head (the first point relative to the second), or all
// three on the table.
Machine AllHeadMachine(double third)
{
    Machine m;
    // Overrides the table side that C has by default. The workpiece transform stays null on this
    // machine, so part and path coordinates start from the same frame.
    m.sides[0] = m.sides[1] = m.sides[2] = kHead;
    m.points[0] = P(3, -5, 150);
    m.points[1] = P(0, 3, -300);
    m.points[2] = P(1, 2, -380);
    m.third = third;
    m.holder = Shift(0, 0, -450);
    return m;
}

// Uses the axis order Z, X, Y instead of the default Z, Y, X, with three lines that do not meet in
// one point. A mistake in the order in which the table turns are combined then shows in the pose
// checks, where a common centre could hide it.
Machine AllTableMachine(double third)
{
    Machine m;
    m.sides[0] = m.sides[1] = m.sides[2] = kTable;
    m.directions[1] = P(1, 0, 0);
    m.directions[2] = P(0, 1, 0);
    m.points[0] = P(402, 398, -750);
    m.points[1] = P(150, 400, -700);
    m.points[2] = P(400, 380, -720);
    m.third = third;
    m.holder = Shift(0, 0, -160);
    return m;
}

// Holds the constructor arguments of a creator. Make and Chain read the same machine, origin and
// tool length, which is what allows the chain to judge the creator's output; a test that changes a
// field after calling one of them must call it again.
struct Rig
{
    Machine machine;
    post::qvLTXParam parameters = post::qvLTXParam(qvUnitsFactory::METRIC);
    post::qv5axControlDef control;
    P origin{0, 0, 0};
    double toolLength = 0.0;

    // Returns a new creator without a posted list. Two calls on an unchanged Rig give creators
    // that compare equal.
    Creator Make() const
    {
        return Creator(machine.Definition(), control, parameters, origin, toolLength,
                       post::qvMachDynamics());
    }
    // Builds the forward chain with the machine's workpiece transform in it, as fits whole runs.
    // Single moves are given in the workpiece frame, so their tests build a chain from a copy of
    // the machine with that transform removed.
    ForwardKinematics Chain() const
    {
        return ForwardKinematics(machine.Definition(), ToV(origin), toolLength);
    }
};

// Parameters for tests in which reach is not the question. With NO_LIMITS neither solution is
// dropped for its travel, so primary and mirror can both be compared.
post::qvLTXParam NoLimits()
{
    post::qvLTXParam parameters(qvUnitsFactory::METRIC);
    parameters.SetMachineLimits(post::qvLTXParam::NO_LIMITS);
    return parameters;
}

// A single input move with feed rate 300, the value that the PostMove test expects to find again
// on the mirror solution.
MovePointer Move(const P& position, const P& orientation)
{
    return qvtest::Move5ax(position, orientation, 300.0);
}

// Copies the posted moves out of the creator. The copies outlast the creator, whose destructor
// empties its list, and a creator that has no list yet gives an empty vector instead of a null
// pointer error.
std::vector<post::qvPosted6axMove> Moves(const Creator& creator)
{
    std::vector<post::qvPosted6axMove> moves;
    if (!creator.GetPostedList().IsNull())
        for (const post::qvPosted6axMove& m : *creator.GetPostedList())
            moves.push_back(m);
    return moves;
}

// A compact posted move in which just the machine position and the three angles vary. Part
// position, orientation and feed rate are the same for each call, so a duplicate test can trace
// its outcome to the values it passed in.
post::qvPosted6axMove At(const P& machine, double a1, double a2, double a3)
{
    return post::qvPosted6axMove(machine, P(), P(0, 0, 1), a1, a2, a3, 0, 100.0, false,
                                 post::qvPostedMove::CONTOUR);
}

// Compares without tolerance. It is meant for values that are copied or come from the same
// calculation; values rebuilt through the chain go through ExpectNear instead.
bool Same(const P& a, const P& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Builds a list on a memory pool of its own, separate from that of a creator. SetPostedList
// therefore has to carry the moves over, and the list test checks that the creator ends up with a
// different list object.
Creator::PostedListPointer ListOf(const std::vector<post::qvPosted6axMove>& moves)
{
    const misc::qvAutoPointer<misc::qvMemoryPool> pool(
        new misc::qvMemoryPool(Creator::PostedList::GetNodeSize(), 0x10000));
    Creator::PostedListPointer list(new Creator::PostedList(pool));
    for (const post::qvPosted6axMove& m : moves)
        list->Append(m);
    return list;
}

// A path of contour and link sections whose orientation turns every move;
// the orientations are those of the chain at smoothly changing angles, so
// every one is reachable.
struct PathMove
{
    // Held in the vector type of the chain and converted with ToP just before going into a tool
    // path, so the expected values are not rounded to double before the comparison.
    V point;
    V orientation;
};

// Samples a slow curve in angle space and asks the chain for the orientation at each sample. The
// first angle stays within -5 and 45, the second within 20 and 40, and the third is constant. For
// i = 0 the angles are 20 and 40 and the point is (40, 0, 5); z then climbs by 0.2 per move, which
// keeps neighbouring points distinct.
std::vector<PathMove> SmoothMoves(const ForwardKinematics& chain, double third, int count)
{
    std::vector<PathMove> moves;
    for (int i = 0; i < count; ++i)
    {
        const double t = 0.05 * i;
        Axes at;
        at.first = 20.0 + 25.0 * std::sin(t);
        at.second = 30.0 + 10.0 * std::cos(1.3 * t);
        at.third = third;
        moves.push_back({{40.0L * std::cos(t), 30.0L * std::sin(t), 5.0L + 0.2L * i},
                         chain.OnTable(at).orientation});
    }
    return moves;
}

// Link (type 2), contour, link (type 0), contour: the moves in this order.
misc::qvAutoPointer<cadcam::qvToolPath> PathOf(const std::vector<PathMove>& moves)
{
    qvtest::PostToolPathBuilder builder;
    // Integer division, so up to three moves can be left over; the last section takes them.
    const std::size_t quarter = moves.size() / 4;
    for (std::size_t part = 0; part < 4; ++part)
    {
        // Parts 0 and 2 are links and parts 1 and 3 are contours. The first link has type 2 and
        // the second type 0, so a run passes through two different link types.
        if (part % 2 == 0)
            builder.Link(part == 0 ? 2 : 0);
        else
            builder.Contour();
        std::vector<cadcam::qvMovePointer> section;
        // For 10 moves a quarter is 2: the first three sections hold moves 0 to 5 and the last one
        // holds 6 to 9. Cutting at a multiple of the quarter there would lose moves 8 and 9, and
        // the count of path moves would no longer match.
        const std::size_t end = part == 3 ? moves.size() : (part + 1) * quarter;
        // The last argument marks a move as rapid, which applies to the first link section and not
        // to the second. Order is kept, because the input index of a posted move is later used
        // directly as an index into the same vector.
        for (std::size_t i = part * quarter; i < end; ++i)
            section.push_back(
                qvtest::Move5ax(ToP(moves[i].point), ToP(moves[i].orientation), 400.0, part == 0));
        builder.Lines(section);
    }
    return builder.Get();
}

// Every posted move meets its own part position and orientation through the
// chain, and a move that stands for a path move meets that move too.
void ExpectRunMeetsTheChain(const ForwardKinematics& chain, const Creator& creator,
                            const std::vector<PathMove>& path, double third)
{
    // Works on copies of the posted moves. A failing ASSERT in this helper leaves the helper
    // alone, and the calling test goes on with its next machine.
    const std::vector<post::qvPosted6axMove> moves = Moves(creator);
    // At least as many, not equally many, because the creator may put moves in between when an
    // angle or linear step is exceeded.
    ASSERT_GE(moves.size(), path.size());
    std::size_t fromPath = 0;
    for (std::size_t i = 0; i < moves.size(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "posted move " << i);
        const post::qvPosted6axMove& move = moves[i];
        // Exact, since the third angle is handed through from the definition and not calculated
        // for the move.
        EXPECT_EQ(move.GetAngle(2), third);
        // Runs the posted axis values forward to a tip and a tool direction on the table. This
        // check also covers moves that were put in between, for which there is no path move to
        // compare with.
        const Pose onTable = chain.OnTable(AxesOf(move));
        ExpectNear(move.GetPartPosition(), onTable.tip, 1e-9, "own part position");
        EXPECT_LT(
            static_cast<double>(AngleBetween(ToV(move.GetToolOrientation()), onTable.orientation)),
            1e-9);
        // Such moves have no path point of their own. They have passed the chain check above and
        // must not enter the count below.
        if (move.HasNoInput() || move.IsInputInserted())
            continue;
        // A negative index would become a very large unsigned value here and fail the next check,
        // so the access to the path stays in range.
        const std::size_t source = static_cast<std::size_t>(move.GetInputMoveIndex());
        ASSERT_LT(source, path.size());
        ExpectPose(chain, move, path[source].point, path[source].orientation, 1e-9, 1e-9, "path");
        ++fromPath;
    }
    // Catches a path move that was dropped or posted twice, which the pose checks alone would let
    // through, as they look at moves that exist.
    EXPECT_EQ(fromPath, path.size());
}

} // namespace

// Covers the constructor that takes a base class pointer. The object behind it must really be a
// 6-axis definition: a 5-axis one gives post error 5043, and a null pointer fails earlier with the
// general pointer exception and code 0.
TEST(SixAxisCreator, OnlyASixAxisDefinitionMakesACreator)
{
    const Rig rig;
    const post::qv5axMachDef five = Creator::Get5axMachDef(rig.machine.Definition());
    misc::qvAutoPointer<post::qvMachDef> wrong(new post::qv5axMachDef(five));
    ExpectError<post::qvPostException>(
        [&]
        { Creator(wrong, rig.control, rig.parameters, rig.origin, 0.0, post::qvMachDynamics()); },
        5043, "Wrong static method called.");
    ExpectError<misc::qvException>(
        [&]
        {
            Creator(misc::qvAutoPointer<post::qvMachDef>(), rig.control, rig.parameters, rig.origin,
                    0.0, post::qvMachDynamics());
        },
        0, "Accessing QV_NULL pointer");
    misc::qvAutoPointer<post::qvMachDef> right(new post::qv6axMachDef(rig.machine.Definition()));
    const Creator creator(right, rig.control, rig.parameters, rig.origin, 0.0,
                          post::qvMachDynamics());
    EXPECT_EQ(creator.GetInstanceType(), qvPostedTPCreator::INSTANCE_6AX);
    EXPECT_TRUE(creator.GetMachDef() == rig.machine.Definition());
    // There is no list until a run or SetPostedList makes one, so callers have to test for null
    // before reading it.
    EXPECT_TRUE(creator.GetPostedList().IsNull());
    const misc::qvAutoPointer<post::qvMachDef> copy = creator.GetMachDefPtr();
    EXPECT_EQ(copy->GetNumberOfAxes(), post::qvMachDef::AXES_6);
    // The returned definition is a different object from the one passed in, though it has the same
    // number of axes.
    EXPECT_NE(copy.GetPointer(), right.GetPointer());
}

// Checks the reference form, the pointer form and the pointer form on a const pointer. On success
// they hand back the same object and not a copy; for a creator of the other kind they throw 5043
// and do not return null.
TEST(SixAxisCreator, TheCasterTakesOnlyASixAxisCreator)
{
    const Rig rig;
    misc::qvAutoPointer<qvPostedTPCreator> six(new Creator(rig.Make()));
    const misc::qvAutoPointer<qvPostedTPCreator> constSix = six;
    EXPECT_EQ(&qvPostedTPCreatorCaster::SafeCast6ax(*six), six.GetPointer());
    EXPECT_EQ(qvPostedTPCreatorCaster::SafeCast6ax(six).GetPointer(), six.GetPointer());
    EXPECT_EQ(qvPostedTPCreatorCaster::SafeCast6ax(constSix).GetPointer(), six.GetPointer());
    ExpectError<post::qvPostException>([&] { qvPostedTPCreatorCaster::SafeCast5ax(*six); }, 5043,
                                       "Wrong static method called.");

    // A 5-axis creator made from the derived definition of the same machine, so the two objects
    // differ in kind and not in their data.
    misc::qvAutoPointer<qvPostedTPCreator> five(
        new qvPosted5axTPCreator(Creator::Get5axMachDef(rig.machine.Definition()), rig.control,
                                 rig.parameters, rig.origin, 0.0, post::qvMachDynamics()));
    ExpectError<post::qvPostException>([&] { qvPostedTPCreatorCaster::SafeCast6ax(*five); }, 5043,
                                       "Wrong static method called.");
    ExpectError<post::qvPostException>([&] { qvPostedTPCreatorCaster::SafeCast6ax(five); }, 5043,
                                       "Wrong static method called.");
}

// The derived machine: configuration by the sides of the first two axes,
// their directions, points and limits unchanged, the third angle turning a
// head's spindle only.
TEST(SixAxisCreator, TheDerivedFiveAxisDefinition)
{
    // The two sides and the configuration number expected for them. The pair of head first and
    // table second is missing here because it has no number; it is checked after the loop.
    const struct
    {
        int32_t first, second;
        int32_t configuration;
    } sides[] = {{kHead, kHead, 1}, {kTable, kTable, 3}, {kTable, kHead, 2}};
    for (const auto& s : sides)
    {
        SCOPED_TRACE(testing::Message() << "sides " << s.first << " " << s.second);
        Machine m;
        m.sides[0] = s.first;
        m.sides[1] = s.second;
        // A shift with three different components. The derived definition must carry this very
        // matrix object when the third angle is 0, which the pointer comparison below proves.
        m.workpiece = Shift(1, 2, 3);
        const post::qv6axMachDef six = m.Definition();
        const post::qv5axMachDef five = Creator::Get5axMachDef(six);
        EXPECT_EQ(five.GetConfiguration(), s.configuration);
        EXPECT_TRUE(five.IsValidated());
        EXPECT_TRUE(Same(five.GetFirstRotaryDirection(), six.GetFirstRotaryDirection()));
        EXPECT_TRUE(Same(five.GetSecondRotaryDirection(), six.GetSecondRotaryDirection()));
        EXPECT_TRUE(Same(five.GetFirstRotaryPoint(), six.GetFirstRotaryPoint()));
        EXPECT_TRUE(Same(five.GetSecondRotaryPoint(), six.GetSecondRotaryPoint()));
        EXPECT_EQ(five.GetFirstMinAngle(), -360);
        EXPECT_EQ(five.GetSecondMinAngle(), -120);
        EXPECT_EQ(five.GetFirstMaxAngle(), 360);
        EXPECT_EQ(five.GetSecondMaxAngle(), 120);
        EXPECT_TRUE(Same(five.GetMinimum(), six.GetMinimum()));
        EXPECT_TRUE(Same(five.GetMaximum(), six.GetMaximum()));
        EXPECT_TRUE(Same(five.GetSpindleDirection(), six.GetSpindleDirection()));
        // Third angle 0: the transforms pass as they are.
        EXPECT_EQ(five.GetWorkpieceTransform().GetPointer(),
                  six.GetWorkpieceTransform().GetPointer());
        // The machine has no holder and the third axis is not turned, so there is nothing to put
        // into a holder transform and it stays null.
        EXPECT_TRUE(five.GetHolderTransform().IsNull());
    }

    // A head axis first and a table axis second has no 5-axis configuration.
    Machine headThenTable;
    // The same two kinds of axis in table and head order are accepted above as configuration 2, so
    // the order of the axes is what gets refused.
    headThenTable.sides[0] = kHead;
    headThenTable.sides[1] = kTable;
    ExpectError<post::qvPostException>([&] { Creator::Get5axMachDef(headThenTable.Definition()); },
                                       5031, "Machine type is unknown.");

    // The pointer form casts first.
    const Machine m;
    // Goes through the base class pointer. The result must equal that of the direct form, and a
    // pointer to a 5-axis definition must be rejected before anything is derived.
    misc::qvAutoPointer<post::qvMachDef> six(new post::qv6axMachDef(m.Definition()));
    EXPECT_TRUE(Creator::Get5axMachDef(six) == Creator::Get5axMachDef(m.Definition()));
    misc::qvAutoPointer<post::qvMachDef> five(
        new post::qv5axMachDef(Creator::Get5axMachDef(m.Definition())));
    ExpectError<post::qvPostException>([&] { Creator::Get5axMachDef(five); }, 5043,
                                       "Wrong static method called.");
}

// Follows the third angle into the spindle direction and holder transform of the derived machine.
// A turn by a about X takes the spindle (0, 0, 1) to (0, -sin a, cos a), so 90 gives (0, -1, 0)
// and -30 gives (0, 0.5, sqrt(0.75)). A table axis leaves both as they are, because it turns the
// part and not the tool.
TEST(SixAxisCreator, AThirdHeadAxisTurnsTheSpindleAndTheToolAboutItsLine)
{
    const struct
    {
        const char* label;
        int32_t side;
        double third;
        P point;
        MatrixPointer holder;
        P spindle;
        // Whether the derived machine has a holder transform. One appears without a holder in the
        // input when a turned head axis misses the reference point, since the turn then displaces
        // the tip: (0, 0, 0) about the line through (0, 0, -100) lands on (0, -100, -100). With
        // angle 0 the same line gives none.
        bool holderExpected;
        P offset;
    } cases[] = {
        // Through the reference point: only the spindle turns.
        {"head 90 about X", kHead, 90, P(0, 0, 0), MatrixPointer(), P(0, -1, 0), false, P()},
        // The holder's offset turns about the line through (0, 0, -260):
        // (0, 0, -120) - c = (0, 0, 140) -> (0, -140, 0), plus c.
        {"head with holder", kHead, 90, P(0, 0, -260), Shift(0, 0, -120), P(0, -1, 0), true,
         P(0, -140, -260)},
        // No holder but a line off the reference point: the tip moves.
        {"head off the line", kHead, 90, P(0, 0, -100), MatrixPointer(), P(0, -1, 0), true,
         P(0, -100, -100)},
        {"head -30", kHead, -30, P(0, 0, 0), MatrixPointer(), P(0, 0.5, std::sqrt(0.75)), false,
         P()},
        {"table 90", kTable, 90, P(0, 0, -100), Shift(0, 0, -120), P(0, 0, 1), true, P(0, 0, -120)},
        {"head 0", kHead, 0, P(0, 0, -100), MatrixPointer(), P(0, 0, 1), false, P()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        Machine m;
        // Off the spindle's turned directions.
        m.directions[1] = P(0.6, 0.8, 0);
        m.sides[2] = c.side;
        m.third = c.third;
        m.points[2] = c.point;
        m.holder = c.holder;
        const post::qv5axMachDef five = Creator::Get5axMachDef(m.Definition());
        // Not an exact comparison, because the cosine of 90 degrees comes out as a tiny non-zero
        // number in double arithmetic.
        ExpectNear(five.GetSpindleDirection(), ToV(c.spindle), 1e-15, "spindle");
        // Must stop the test on a mismatch, as the next step dereferences the holder transform.
        ASSERT_EQ(!five.GetHolderTransform().IsNull(), c.holderExpected);
        if (c.holderExpected)
        {
            const Matrix& h = *five.GetHolderTransform();
            ExpectNear(P(h(0, 3), h(1, 3), h(2, 3)), ToV(c.offset), 1e-12, "holder offset");
        }
    }
}

// Every single move the engine posts on a 6-axis machine meets its point and
// orientation through the forward chain of the 6-axis definition, primary
// and mirror alike. Orientations come from random angles, so each is
// reachable with the third axis where it stands.
TEST(SixAxisCreator, SingleMovesMeetTheForwardChainOfTheSixAxisMachine)
{
    // Covers the third axis on the head and on the table, at zero and with both signs, and
    // machines that have all axes on one side.
    const struct
    {
        const char* label;
        Machine machine;
    } machines[] = {
        {"head third 0", HeadMachine(0)},       {"head third 35", HeadMachine(35)},
        {"head third -60", HeadMachine(-60)},   {"table third 0", TableMachine(0)},
        {"table third 40", TableMachine(40)},   {"table third -120", TableMachine(-120)},
        {"all head 25", AllHeadMachine(25)},    {"all table 30", AllTableMachine(30)},
        {"all table -65", AllTableMachine(-65)}};
    // A constant seed, so a failure can be repeated. One generator feeds all entries in order:
    // adding a machine at the end leaves the earlier values alone, while inserting one changes the
    // values for those after it.
    std::mt19937 random(122);
    std::uniform_real_distribution<double> coordinate(-150.0, 150.0);
    std::uniform_real_distribution<double> angle(-100.0, 100.0);
    for (const auto& entry : machines)
    {
        SCOPED_TRACE(entry.label);
        Rig rig;
        rig.machine = entry.machine;
        rig.parameters = NoLimits();
        // Drawn anew for each machine so that the origin has no component that happens to be zero
        // and could hide a missing shift.
        rig.origin = P(coordinate(random), coordinate(random), coordinate(random));
        rig.toolLength = 75.0;
        const Creator creator = rig.Make();
        // Single moves are given in the workpiece frame.
        Machine bare = rig.machine;
        bare.workpiece = MatrixPointer();
        const ForwardKinematics chain(bare.Definition(), ToV(rig.origin), rig.toolLength);
        for (int i = 0; i < 30; ++i)
        {
            Axes at;
            at.first = angle(random);
            at.second = angle(random);
            at.third = rig.machine.third;
            // Taken from the 6-axis chain at the machine's own third angle. A freely chosen
            // direction might lie out of reach while that axis stands still.
            const V orientation = chain.OnTable(at).orientation;
            const V part{coordinate(random), coordinate(random), coordinate(random)};
            const std::pair<post::qvPosted6axMove, post::qvPosted6axMove> moves =
                creator.PostMove(Move(ToP(part), ToP(orientation)), post::qvPostedMove::CONTOUR);
            // Both solutions have to reach the same pose even though their angles differ, so they
            // go through identical checks; the address tells which label to print.
            for (const post::qvPosted6axMove* move : {&moves.first, &moves.second})
            {
                EXPECT_EQ(move->GetAngle(2), rig.machine.third);
                ExpectPose(chain, *move, part, orientation, 1e-9, 1e-9,
                           move == &moves.first ? "primary" : "mirror");
                // Part position and orientation are the move's own.
                ExpectNear(move->GetPartPosition(), part, 1e-9, "part position");
                // Tighter than the pose check, because this orientation is carried over from the
                // input and not rebuilt from rotary angles.
                EXPECT_LT(
                    static_cast<double>(AngleBetween(ToV(move->GetToolOrientation()), orientation)),
                    1e-12);
            }
        }
    }
}

// The mirror is the primary with the second solution's position and angles.
TEST(SixAxisCreator, PostMoveAndPostMove2)
{
    Rig rig;
    rig.machine = HeadMachine(20);
    rig.parameters = NoLimits();
    const Creator creator = rig.Make();
    // The orientation has unit length: 0.09 + 0.16 + 0.75 = 1.
    const MovePointer move = Move(P(10, -20, 5), P(0.3, 0.4, std::sqrt(0.75)));
    // Returns the primary as a full move but the mirror as a position and two angles. The second
    // call below gives the mirror as a full move, and the two forms must agree exactly.
    const std::pair<post::qvPosted6axMove, post::qvMirrorAngle> two =
        creator.PostMove2(move, post::qvPostedMove::CONTOUR);
    const std::pair<post::qvPosted6axMove, post::qvPosted6axMove> one =
        creator.PostMove(move, post::qvPostedMove::CONTOUR);
    EXPECT_TRUE(Same(one.first.GetMachinePosition(), two.first.GetMachinePosition()));
    EXPECT_EQ(one.second.GetMachinePosition().x, two.second.x);
    EXPECT_EQ(one.second.GetMachinePosition().y, two.second.y);
    EXPECT_EQ(one.second.GetMachinePosition().z, two.second.z);
    EXPECT_EQ(one.second.GetAngle(0), two.second.firstAngle);
    EXPECT_EQ(one.second.GetAngle(1), two.second.secondAngle);
    // The mirror record holds no third angle. The full move takes it from the machine, which
    // stands at 20 for both solutions.
    EXPECT_EQ(one.second.GetAngle(2), 20.0);
    EXPECT_TRUE(Same(one.second.GetPartPosition(), one.first.GetPartPosition()));
    EXPECT_EQ(one.second.GetFeedRate(), 300.0);
    EXPECT_EQ(one.first.GetType(), post::qvPostedMove::CONTOUR);
    // The two solutions differ.
    EXPECT_GT(std::fabs(one.first.GetAngle(1) - one.second.GetAngle(1)), 1.0);
    // A null move fails on the pointer access itself, hence the general exception with code 0 and
    // not a post error.
    ExpectError<misc::qvException>(
        [&] { creator.PostMove(MovePointer(), post::qvPostedMove::CONTOUR); }, 0,
        "Accessing QV_NULL pointer");
}

// Converts a 5-axis move whose fields were filled with different values, so that two swapped
// fields or one left at its default show up. The third angle is the one value that comes from the
// creator's machine, here 12.5.
TEST(SixAxisCreator, TheSixAxisMoveKeepsEveryRecordOfTheFiveAxisMove)
{
    Rig rig;
    rig.machine = TableMachine(12.5);
    const Creator creator = rig.Make();
    post::qvPosted5axMove five(P(1, 2, 3), P(4, 5, 6), P(0, 1, 0), 30, -40, 2, 250.0, true,
                               static_cast<post::qvPostedMove::Types>(2), P(7, 8, 9), P(0, 0, 1),
                               11, true, 42, true);
    five.SetTime(0.75);
    // Like the 0.75 above, 3.5 is represented exactly in binary, so the comparisons below can
    // demand equality.
    five.SetAuxiliaryValue(3.5f);
    misc::qvAutoPointer<post::qvPostedArcMove> arc(new post::qvPostedArcMove());
    arc->m_radius = 9.0;
    five.SetArcMove(arc);
    const post::qvPosted6axMove six = creator.Create6axMove(five);
    EXPECT_TRUE(Same(six.GetMachinePosition(), P(1, 2, 3)));
    EXPECT_TRUE(Same(six.GetPartPosition(), P(4, 5, 6)));
    EXPECT_TRUE(Same(six.GetToolOrientation(), P(0, 1, 0)));
    EXPECT_EQ(six.GetAngle(0), 30);
    EXPECT_EQ(six.GetAngle(1), -40);
    EXPECT_EQ(six.GetAngle(2), 12.5);
    EXPECT_EQ(six.GetSingularity(), 2);
    EXPECT_EQ(six.GetFeedRate(), 250.0);
    EXPECT_TRUE(six.IsRapid());
    EXPECT_EQ(six.GetType(), static_cast<post::qvPostedMove::Types>(2));
    // Asserted before the extra point, vector, value and input index are read, which belong to the
    // full form of a move.
    ASSERT_FALSE(six.HasNoInput());
    EXPECT_TRUE(Same(six.GetExtraPoint(), P(7, 8, 9)));
    EXPECT_TRUE(Same(six.GetExtraVector(), P(0, 0, 1)));
    EXPECT_EQ(six.GetExtraValue(), 11);
    EXPECT_EQ(six.GetInputMoveIndex(), 42);
    EXPECT_EQ(six.GetTime(), 0.75);
    EXPECT_EQ(six.GetAuxiliaryValue(), 3.5f);
    // Has to hold before the radius is read through the pointer on the next line.
    ASSERT_FALSE(six.GetArcMove().IsNull());
    EXPECT_EQ(six.GetArcMove()->m_radius, 9.0);

    // The compact form stays compact.
    const post::qvPosted5axMove compact(P(1, 2, 3), P(4, 5, 6), P(0, 1, 0), 30, -40, 0, 250.0,
                                        false, post::qvPostedMove::CONTOUR);
    EXPECT_TRUE(creator.Create6axMove(compact).HasNoInput());
}

// Places the tolerance between two values: a difference of 5e-13 in the third angle still counts
// as equal, while 1e-9 does not. The rows vary one quantity at a time, so a comparison that forgot
// the third angle would fail the row named "third beyond".
TEST(SixAxisCreator, DuplicatesNeedAllThreeAnglesAndThePositionWithinTolerance)
{
    const struct
    {
        const char* label;
        post::qvPosted6axMove second;
        bool dropped;
    } cases[] = {
        {"same", At(P(1, 2, 3), 10, 20, 30), true},
        {"third within 1e-12", At(P(1, 2, 3), 10, 20, 30 + 5e-13), true},
        {"third beyond", At(P(1, 2, 3), 10, 20, 30 + 1e-9), false},
        {"first beyond", At(P(1, 2, 3), 10 + 1e-9, 20, 30), false},
        {"second beyond", At(P(1, 2, 3), 10, 20 - 1e-9, 30), false},
        {"x beyond", At(P(1 + 1e-9, 2, 3), 10, 20, 30), false},
    };
    const Rig rig;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        Creator creator = rig.Make();
        // The first move is the same for each row and the second comes from the row, so the count
        // afterwards is 1 if it was dropped and 2 if it was kept.
        creator.SetPostedList(ListOf({At(P(1, 2, 3), 10, 20, 30), c.second}));
        creator.FilterDuplicateMoves();
        EXPECT_EQ(Moves(creator).size(), c.dropped ? 1u : 2u);
    }
    Creator creator = rig.Make();
    // Filtering needs a list. Without one the call throws, while a list with a single move is left
    // as it is.
    ExpectError<misc::qvException>([&] { creator.FilterDuplicateMoves(); }, 0,
                                   "Accessing QV_NULL pointer");
    creator.SetPostedList(ListOf({At(P(1, 2, 3), 10, 20, 30)}));
    creator.FilterDuplicateMoves();
    EXPECT_EQ(Moves(creator).size(), 1u);
}

// Pins down who owns the posted list. SetPostedList copies the moves, a copied creator starts
// without a list, assignment leaves the target's list in place, and the destructor empties the
// list even if another pointer still refers to it.
TEST(SixAxisCreator, ListHandlingCopiesAndComparison)
{
    const Rig rig;
    Creator creator = rig.Make();
    const std::vector<post::qvPosted6axMove> moves = {At(P(1, 2, 3), 1, 2, 0),
                                                      At(P(4, 5, 6), 3, 4, 0)};
    const Creator::PostedListPointer given = ListOf(moves);
    creator.SetPostedList(given);
    ASSERT_FALSE(creator.GetPostedList().IsNull());
    EXPECT_NE(creator.GetPostedList().GetPointer(), given.GetPointer());
    // The given list still has both moves, so setting it copies from it and does not drain it.
    EXPECT_EQ(given->GetCount(), 2u);
    // Its own list given back keeps the moves.
    creator.SetPostedList(creator.GetPostedList());
    ASSERT_EQ(Moves(creator).size(), 2u);
    EXPECT_TRUE(Same(Moves(creator)[1].GetMachinePosition(), P(4, 5, 6)));

    // A copy has no list and compares unequal until it shares one.
    Creator copy(creator);
    EXPECT_TRUE(copy.GetPostedList().IsNull());
    EXPECT_FALSE(copy == creator);
    Creator other = rig.Make();
    // Two creators from the same settings are equal while neither has a list; a different third
    // angle alone makes them unequal.
    EXPECT_TRUE(other == rig.Make());
    Rig changed = rig;
    changed.machine.third = 5.0;
    EXPECT_TRUE(changed.Make() != rig.Make());

    // Assignment takes settings and definition, keeps the list.
    Creator target = changed.Make();
    target.SetPostedList(ListOf(moves));
    // Keeps a second reference to the list, so that its identity can be compared after the
    // assignment.
    const Creator::PostedListPointer kept = target.GetPostedList();
    target = rig.Make();
    EXPECT_TRUE(target.GetMachDef() == rig.machine.Definition());
    EXPECT_EQ(target.GetPostedList().GetPointer(), kept.GetPointer());

    creator.ClearPostedList();
    // Clearing empties the list but keeps the object, so the pointer can still be followed.
    EXPECT_EQ(creator.GetPostedList()->GetCount(), 0u);

    // The destructor empties a list someone else still holds.
    Creator::PostedListPointer held;
    {
        // The inner scope ends the creator's life while the outer pointer still holds its list.
        // Anyone who needs the moves for longer has to copy them, as Moves does.
        Creator local = rig.Make();
        local.SetPostedList(ListOf(moves));
        held = local.GetPostedList();
        EXPECT_EQ(held->GetCount(), 2u);
    }
    EXPECT_EQ(held->GetCount(), 0u);
}

// SetMachDef and assignment rebuild the engine: single moves post for the
// new machine.
TEST(SixAxisCreator, SetMachDefAndAssignmentRebuildTheEngine)
{
    // Two rigs that differ just in the third angle, 0 and 30. A creator that took over the new
    // definition but kept its old engine would still post the angles of the first.
    Rig a;
    a.machine = HeadMachine(0);
    a.parameters = NoLimits();
    Rig b = a;
    b.machine = HeadMachine(30);
    const MovePointer move = Move(P(5, 6, 7), P(0.5, 0.5, std::sqrt(0.5)));
    // Reference result from a creator made directly for the second machine. The three changed
    // creators must match it exactly, since they should run the same calculation.
    const post::qvPosted6axMove expected =
        b.Make().PostMove(move, post::qvPostedMove::CONTOUR).first;
    // The two machines post the move apart.
    EXPECT_GT(std::fabs(a.Make().PostMove(move, post::qvPostedMove::CONTOUR).first.GetAngle(1) -
                        expected.GetAngle(1)),
              1.0);

    Creator set = a.Make();
    set.SetMachDef(b.machine.Definition());
    Creator assigned = a.Make();
    assigned = b.Make();
    // Uses the base class pointer form of SetMachDef, which checks the type and is tried with a
    // 5-axis definition at the end of the test.
    Creator byPointer = a.Make();
    byPointer.SetMachDef(
        misc::qvAutoPointer<post::qvMachDef>(new post::qv6axMachDef(b.machine.Definition())));
    for (const Creator* c : {&set, &assigned, &byPointer})
    {
        const post::qvPosted6axMove got = c->PostMove(move, post::qvPostedMove::CONTOUR).first;
        EXPECT_TRUE(Same(got.GetMachinePosition(), expected.GetMachinePosition()));
        EXPECT_EQ(got.GetAngle(0), expected.GetAngle(0));
        EXPECT_EQ(got.GetAngle(1), expected.GetAngle(1));
        EXPECT_EQ(got.GetAngle(2), 30.0);
    }
    ExpectError<post::qvPostException>(
        [&]
        {
            set.SetMachDef(misc::qvAutoPointer<post::qvMachDef>(
                new post::qv5axMachDef(Creator::Get5axMachDef(a.machine.Definition()))));
        },
        5043, "Wrong static method called.");
}

// The machine-position shift for the third angle, worked by hand.
TEST(SixAxisCreator, RotatePosShiftsTheMachinePositionForTheThirdAngle)
{
    // With P the part position, the table case adds turned minus P to the machine position and the
    // head case adds P minus turned. In the first row turned minus P is (0, 40, -60), which takes
    // (1, 2, 3) to (1, 42, -57). In the third row P minus turned is (-115, 0, 105), which takes
    // (5, 0, 0) to (-110, 0, 105).
    const struct
    {
        const char* label;
        int32_t firstSide;
        int32_t thirdSide;
        double third;
        P point;
        P expected;
    } cases[] = {
        // P (0, 0, 10) turned 90 about X through (0, 50, 0) is (0, 40, -50).
        {"table", kTable, kTable, 90, P(0, 50, 0), P(1, 42, -57)},
        // At M (5, 0, 0): P turned 90 about X through (5, 0, -100) is
        // (0, -110, -100); M + (P - turned).
        {"head", kTable, kHead, 90, P(0, 0, -100), P(5, 110, 110)},
        // The first head axis at 90 about Z carries the third onto Y: P turned
        // about Y through (5, 0, -100) is (115, 0, -95).
        {"head on a head", kHead, kHead, 90, P(0, 0, -100), P(-110, 0, 105)},
        {"third 0", kTable, kTable, 0, P(0, 50, 0), P(1, 2, 3)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        Rig rig;
        rig.machine.sides[0] = c.firstSide;
        rig.machine.sides[1] = kHead;
        // A direction away from the main axes. The move has second angle 0, so this axis adds no
        // turn of its own to the expected values.
        rig.machine.directions[1] = P(0.6, 0.8, 0);
        rig.machine.sides[2] = c.thirdSide;
        rig.machine.third = c.third;
        rig.machine.points[2] = c.point;
        rig.parameters = NoLimits();
        const Creator creator = rig.Make();
        // The first angle is 90 in each row, yet it affects the result just where the first axis
        // is on the head, because there it carries the third axis round with it.
        post::qvPosted6axMove move(c.thirdSide == kHead ? P(5, 0, 0) : P(1, 2, 3), P(0, 0, 10),
                                   P(0, 0, 1), 90, 0, c.third, 0, 100, false,
                                   post::qvPostedMove::CONTOUR);
        creator.RotatePos(move);
        ExpectNear(move.GetMachinePosition(), ToV(c.expected), 1e-12, "machine");
    }

    // Limit modes 1 and 3 check the shifted position.
    for (const post::qvLTXParam::MachineLimits mode :
         {post::qvLTXParam::TRANSLATION_LIMITS, post::qvLTXParam::ALL_LIMITS})
    {
        Rig rig;
        rig.machine.sides[2] = kTable;
        rig.machine.third = 90;
        rig.machine.points[2] = P(0, 50, 0);
        // The unshifted y of 2 is inside this box, while the shifted y of 42 is beyond the maximum
        // of 20. The error can therefore come from the position after the turn alone.
        rig.machine.maximum = P(100, 20, 100);
        rig.parameters.SetMachineLimits(mode);
        const Creator creator = rig.Make();
        post::qvPosted6axMove move(P(1, 2, 3), P(0, 0, 10), P(0, 0, 1), 0, 0, 90, 0, 100, false,
                                   post::qvPostedMove::CONTOUR);
        try
        {
            creator.RotatePos(move);
            ADD_FAILURE() << "no limit error";
        }
        catch (const post::qvPostException& e)
        {
            EXPECT_EQ(e.GetErrorCode(), 5008u);
        }
    }
}

// With the third angle 0 the 6-axis run is the 5-axis run on the derived
// definition, move for move.
TEST(SixAxisPosting, ThirdAngleZeroPostsAsTheDerivedFiveAxisMachine)
{
    // Posts one path through both creators. The machines include one with the third axis on the
    // table and one with all three axes on the head, so angle 0 is tried on either side.
    for (const Machine& machine : {HeadMachine(0), TableMachine(0), AllHeadMachine(0)})
    {
        Rig rig;
        rig.machine = machine;
        rig.origin = P(3, -4, 5);
        rig.toolLength = 50;
        const std::vector<PathMove> path = SmoothMoves(rig.Chain(), 0.0, 80);
        Creator six = rig.Make();
        six.Post(*PathOf(path), false);
        qvPosted5axTPCreator five(Creator::Get5axMachDef(machine.Definition()), rig.control,
                                  rig.parameters, rig.origin, rig.toolLength,
                                  post::qvMachDynamics());
        five.Post(*PathOf(path), false);
        const std::vector<post::qvPosted6axMove> sixMoves = Moves(six);
        // Must stop on a difference in length, because the loop below walks the 5-axis list and
        // indexes the 6-axis vector with it.
        ASSERT_EQ(sixMoves.size(), five.GetPostedList()->GetCount());
        std::size_t i = 0;
        for (const post::qvPosted5axMove& m : *five.GetPostedList())
        {
            SCOPED_TRACE(testing::Message() << "move " << i);
            const post::qvPosted6axMove& s6 = sixMoves[i++];
            // Exact equality: with angle 0 the extra axis may not change a coordinate even by
            // rounding.
            EXPECT_TRUE(Same(s6.GetMachinePosition(), m.GetMachinePosition()));
            EXPECT_TRUE(Same(s6.GetPartPosition(), m.GetPartPosition()));
            EXPECT_TRUE(Same(s6.GetToolOrientation(), m.GetToolOrientation()));
            EXPECT_EQ(s6.GetAngle(0), m.GetAngle(0));
            EXPECT_EQ(s6.GetAngle(1), m.GetAngle(1));
            EXPECT_EQ(s6.GetAngle(2), 0.0);
            EXPECT_EQ(s6.GetType(), m.GetType());
            EXPECT_EQ(s6.GetTime(), m.GetTime());
        }
    }
}

// Runs with the third axis turned, on head and table machines with holder
// and workpiece transforms, an origin and a tool length: every posted move
// goes back through the chain of the 6-axis definition to its path move.
TEST(SixAxisPosting, RunsMeetTheForwardChainOfTheSixAxisMachine)
{
    // Positive and negative angles on head and table, plus the two machines with all axes on one
    // side. A wrong sense of rotation would show for either sign.
    const struct
    {
        const char* label;
        Machine machine;
    } machines[] = {{"head 35", HeadMachine(35)},        {"head -50", HeadMachine(-50)},
                    {"table 40", TableMachine(40)},      {"table -120", TableMachine(-120)},
                    {"all head 25", AllHeadMachine(25)}, {"all table 30", AllTableMachine(30)}};
    // Without limits, and with all limits where the machine's hold the job.
    for (const post::qvLTXParam::MachineLimits mode :
         {post::qvLTXParam::NO_LIMITS, post::qvLTXParam::ALL_LIMITS})
        for (const auto& entry : machines)
        {
            SCOPED_TRACE(testing::Message() << entry.label << ", limit mode " << mode);
            Rig rig;
            rig.machine = entry.machine;
            rig.parameters.SetMachineLimits(mode);
            rig.origin = P(7, -3, 11);
            rig.toolLength = 60;
            const ForwardKinematics chain = rig.Chain();
            // Generated from the same chain that judges the result, with the machine's own third
            // angle, so the creator is not asked for an orientation it cannot reach.
            const std::vector<PathMove> path = SmoothMoves(chain, entry.machine.third, 120);
            Creator creator = rig.Make();
            creator.Post(*PathOf(path), false);
            ExpectRunMeetsTheChain(chain, creator, path, entry.machine.third);
        }
}

// The table case reports the path's own frame: part positions are the path
// points (no workpiece transform), only the machine positions turn.
TEST(SixAxisPosting, ATableThirdAxisTurnsOnlyTheMachinePositions)
{
    Rig rig;
    rig.machine = TableMachine(90);
    // With this transform gone, the workpiece frame and the path frame coincide and part positions
    // can be compared with the path points directly.
    rig.machine.workpiece = MatrixPointer();
    rig.parameters = NoLimits();
    const std::vector<PathMove> path = SmoothMoves(rig.Chain(), 90, 40);
    Creator creator = rig.Make();
    creator.Post(*PathOf(path), false);
    Rig flat = rig;
    // The same machine with its third axis at 0, given the identical path. What differs in its
    // machine positions is due to the table turn.
    flat.machine.third = 0;
    Creator unturned = flat.Make();
    unturned.Post(*PathOf(path), false);
    const std::vector<post::qvPosted6axMove> moves = Moves(creator);
    const std::vector<post::qvPosted6axMove> plain = Moves(unturned);
    // Equal and not merely at least as many: no moves are put in between here, so index i means
    // the same move in the path and in the posted list.
    ASSERT_EQ(moves.size(), path.size());
    for (std::size_t i = 0; i < moves.size(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "move " << i);
        ExpectNear(moves[i].GetPartPosition(), path[i].point, 1e-9, "part position");
        EXPECT_LT(static_cast<double>(
                      AngleBetween(ToV(moves[i].GetToolOrientation()), path[i].orientation)),
                  1e-9);
        // The turned part stands elsewhere on the machine.
        const V shift = ToV(moves[i].GetMachinePosition()) - ToV(plain[i].GetMachinePosition());
        // Makes sure that the turn really reached the machine axes. A creator that ignored the
        // third angle for the table could still report the right part positions.
        EXPECT_GT(static_cast<double>(Length(shift)), 1.0);
    }
}

// The caller's align matrix reaches the inner creator: head case as it is,
// table case behind the turn.
TEST(SixAxisPosting, TheAlignMatrixIsPassedOn)
{
    Matrix a;
    a.SetIdentity();
    const double c = std::cos(0.4), s = std::sin(0.4);
    // A turn by 0.4 radians about Z. Together with the shift below, which has different x and z
    // parts, it makes a wrong order of align and table turn visible.
    a(0, 0) = c, a(0, 1) = -s, a(1, 0) = s, a(1, 1) = c;
    a(0, 3) = 15.0, a(2, 3) = -4.0;
    const MatrixPointer align(new Matrix(a));
    for (const Machine& machine : {HeadMachine(35), TableMachine(40), HeadMachine(0)})
    {
        SCOPED_TRACE(testing::Message()
                     << "third " << machine.third << " side " << machine.sides[2]);
        Rig rig;
        rig.machine = machine;
        rig.parameters = NoLimits();
        rig.origin = P(1, 2, 3);
        rig.toolLength = 40;
        ForwardKinematics chain = rig.Chain();
        // Path moves whose aligned orientations are reachable.
        std::vector<PathMove> path = SmoothMoves(chain, machine.third, 60);
        // The creator applies the align matrix to the path, so the test applies its inverse
        // beforehand. After alignment the moves are back at the reachable poses that SmoothMoves
        // produced.
        const Affine back = Inverse(ToAffine(a));
        for (PathMove& m : path)
        {
            m.point = back.ToPoint(m.point);
            // Directions take the rotation without the shift, and are brought back to unit length
            // to remove rounding.
            m.orientation = Unit(back.ToDirection(m.orientation));
        }
        Creator creator = rig.Make();
        creator.SetAlignMatrix(align);
        creator.Post(*PathOf(path), false);
        // After posting, the creator still holds the caller's own matrix, even for the table,
        // where the matrix used inside also contains the turn.
        EXPECT_EQ(creator.GetAlignMatrix().GetPointer(), align.GetPointer());
        // Set after the path was generated, because SmoothMoves needs the chain without alignment.
        // From here on the chain maps the unaligned path moves as the creator does.
        chain.SetAlign(a);
        ExpectRunMeetsTheChain(chain, creator, path, machine.third);
    }
}

// Append off puts the run in front of the moves already there; errors of the
// inner creator pass through and add nothing.
TEST(SixAxisPosting, AppendFlagAndErrorsOfTheInnerCreator)
{
    Rig rig;
    rig.machine = TableMachine(40);
    rig.machine.workpiece = MatrixPointer();
    rig.parameters = NoLimits();
    const std::vector<PathMove> first = SmoothMoves(rig.Chain(), 40, 20);
    // The same path raised by 100. The z values of the first path run from 5 to 8.8 and those of
    // the second from 105 to 108.8, so the limit of 99 tells which run a posted move came from.
    std::vector<PathMove> second = first;
    for (PathMove& m : second)
        m.point = m.point + V{0, 0, 100};
    Creator creator = rig.Make();
    creator.PostRun(*PathOf(first), false, true);
    const std::size_t firstCount = Moves(creator).size();
    // With the last argument false the new run goes in front, so the raised path is expected at
    // the front and the first one at the back.
    creator.PostRun(*PathOf(second), false, false);
    const std::vector<post::qvPosted6axMove> moves = Moves(creator);
    ASSERT_GT(moves.size(), firstCount);
    EXPECT_GT(moves.front().GetPartPosition().z, 99.0);
    EXPECT_LT(moves.back().GetPartPosition().z, 99.0);
    creator.PostRun(*PathOf(first), false, true);
    EXPECT_LT(Moves(creator).back().GetPartPosition().z, 99.0);

    // Counted before the failing call: a run that throws must leave the moves already posted
    // untouched.
    const std::size_t before = Moves(creator).size();
    qvtest::PostToolPathBuilder inch(qvUnitsFactory::INCH);
    inch.Lines({qvtest::Move5ax(P(0, 0, 0), P(0, 0.5, std::sqrt(0.75)))});
    ExpectError<post::qvPostException>([&] { creator.Post(*inch.Get(), false); }, 5033,
                                       "Toolpath is in inch and machine definition is in metric.");
    EXPECT_EQ(Moves(creator).size(), before);
}

// A third table axis about X keeps a helix about X on a principal axis: its
// record comes back in the path's frame, and its machine centre is where
// the chain puts the centre at the arc's angles.
TEST(SixAxisPosting, ArcRecordsComeBackInThePathFrame)
{
    Rig rig;
    rig.machine = TableMachine(40);
    rig.machine.workpiece = MatrixPointer();
    rig.parameters = NoLimits();
    // Linear steps are switched off and the angle step is set to 0, so that the arc comes out with
    // the points given to it and the count at the end can be exact.
    rig.parameters.SetUseLinearStep(false);
    rig.parameters.SetAngleStep(0.0);
    rig.origin = P(2, -1, 4);
    rig.toolLength = 30;
    const ForwardKinematics chain = rig.Chain();
    // The first angle changes along the arc while the second stays at 35, so the arc is a
    // simultaneous move: at t = 0.3 the first angle is 16, at t = 0.9 it is 28.
    auto orientation = [&](double t)
    {
        Axes at;
        at.first = 10.0 + 20.0 * t;
        at.second = 35.0;
        at.third = 40.0;
        return ToP(chain.OnTable(at).orientation);
    };
    // The vectors u, v and w form a right-handed frame with w along X, the direction of the third
    // axis. A turn about X leaves that normal where it is.
    const P centre(5, 10, -20), u(0, 1, 0), v(0, 0, 1), w(1, 0, 0);
    auto at = [&](double t)
    {
        return qvtest::Move5ax(qvtest::CirclePoint(centre, u, v, 25.0, t, w, 0.5), orientation(t),
                               400.0);
    };
    qvtest::PostToolPathBuilder builder;
    builder.Contour().Lines({qvtest::Move5ax(P(0, 40, -20), orientation(-0.2), 400.0)});
    // The third argument is the tangent of a quarter of the sweep. The arc runs from t = 0 to 0.9
    // radians, so it is tan(0.225), about 0.229, and must be changed together with the last point.
    builder.Helix(at(0.0), w, std::tan(0.9 / 4), {at(0.3), at(0.6), at(0.9)});
    builder.Lines({qvtest::Move5ax(P(10, 0, 0), orientation(1.1), 400.0)});
    Creator creator = rig.Make();
    creator.Post(*builder.Get(), false);
    const std::vector<post::qvPosted6axMove> moves = Moves(creator);
    std::size_t arcs = 0;
    // The machine centre is posted with the angles of the arc's first move.
    const post::qvPosted6axMove* first = nullptr;
    // Moves without an arc record, such as the straight lines before and after the helix, are
    // skipped. The pointer to the first arc move stays valid because the vector is not changed in
    // the loop.
    for (std::size_t i = 0; i < moves.size(); ++i)
    {
        if (!moves[i].HasArcMove())
            continue;
        SCOPED_TRACE(testing::Message() << "arc move " << i);
        ++arcs;
        if (first == nullptr)
            first = &moves[i];
        const post::qvPostedArcMove& arc = *moves[i].GetArcMove();
        ExpectNear(arc.m_centre, ToV(centre), 1e-9, "centre");
        ExpectNear(arc.m_normal, ToV(w), 1e-12, "normal");
        // Treats the machine centre as if it were a posted position, with the angles of the first
        // arc move. Sent through the chain, its tip must land on the centre given in the path.
        const post::qvPosted6axMove probe(arc.m_machineCentre, centre, P(0, 0, 1),
                                          first->GetAngle(0), first->GetAngle(1), 40.0, 0, 0.0,
                                          false, post::qvPostedMove::CONTOUR);
        ExpectNear(ToP(chain.OnTable(AxesOf(probe)).tip), ToV(centre), 1e-9, "machine centre");
    }
    // The three points after the start of the helix give three arc moves. It also proves that the
    // loop above checked something.
    EXPECT_EQ(arcs, 3u);
}

// Within the limits: both solutions of a turned table posted and checked;
// each meets the chain, none left when the box holds neither.
TEST(SixAxisCreator, PostMoveWithinMachLimitsPostsForTheTurnedMachine)
{
    Rig rig;
    rig.machine = TableMachine(40);
    rig.parameters = NoLimits();
    rig.origin = P(4, 5, -6);
    rig.toolLength = 20;
    Machine bare = rig.machine;
    // The input move is given in the workpiece frame, so the chain that checks it leaves this
    // transform out, while the creator's machine keeps it.
    bare.workpiece = MatrixPointer();
    const ForwardKinematics chain(bare.Definition(), ToV(rig.origin), rig.toolLength);
    Axes at;
    at.first = 25;
    at.second = 40;
    at.third = 40;
    const V orientation = chain.OnTable(at).orientation;
    const V part{12, -8, 30};
    const MovePointer move = Move(ToP(part), ToP(orientation));
    {
        const Creator creator = rig.Make();
        const std::pair<Creator::PostedMovePointer, Creator::PostedMovePointer> within =
            creator.PostMoveWithinMachLimits(move, post::qvPostedMove::CONTOUR);
        // A solution outside the limits would come back as a null pointer. With NO_LIMITS both
        // must be there, and the checks below dereference them.
        ASSERT_FALSE(within.first.IsNull());
        ASSERT_FALSE(within.second.IsNull());
        const std::pair<post::qvPosted6axMove, post::qvPosted6axMove> plain =
            creator.PostMove(move, post::qvPostedMove::CONTOUR);
        ExpectPose(chain, *within.first, part, orientation, 1e-9, 1e-9, "first");
        ExpectPose(chain, *within.second, part, orientation, 1e-9, 1e-9, "second");
        // Without limits the result has to be the same as that of PostMove to the last bit.
        EXPECT_TRUE(Same(within.first->GetMachinePosition(), plain.first.GetMachinePosition()));
        EXPECT_TRUE(Same(within.second->GetMachinePosition(), plain.second.GetMachinePosition()));
        EXPECT_EQ(within.first->GetAngle(2), 40.0);
        ExpectNear(within.first->GetPartPosition(), part, 1e-9, "part position");
    }
    rig.parameters.SetMachineLimits(post::qvLTXParam::TRANSLATION_LIMITS);
    // Raises the lower corner so that the box spans 5000 to 10000 on each linear axis, far from
    // either solution. With neither left the call throws 5008 and does not return two null
    // pointers.
    rig.machine.minimum = P(5000, 5000, 5000);
    const Creator outside = rig.Make();
    try
    {
        outside.PostMoveWithinMachLimits(move, post::qvPostedMove::CONTOUR);
        ADD_FAILURE() << "no limit error";
    }
    catch (const post::qvPostException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), 5008u);
    }
}

// Two creators posting on two threads at once give their serial results.
TEST(SixAxisPosting, TwoThreadsGiveTheSerialResults)
{
    // One rig has its third axis on the head and the other on the table, so the two threads run
    // different branches at the same time.
    Rig head;
    head.machine = HeadMachine(35);
    head.parameters = NoLimits();
    Rig table;
    table.machine = TableMachine(40);
    table.parameters = NoLimits();
    const misc::qvAutoPointer<cadcam::qvToolPath> headPath =
        PathOf(SmoothMoves(head.Chain(), 35, 400));
    const misc::qvAutoPointer<cadcam::qvToolPath> tablePath =
        PathOf(SmoothMoves(table.Chain(), 40, 400));
    // Creates its own creator, so none is shared between threads. The moves are copied into the
    // return value before the local creator is destroyed and empties its list.
    auto run = [](const Rig& rig, const cadcam::qvToolPath& path)
    {
        Creator creator = rig.Make();
        creator.Post(path, false);
        return Moves(creator);
    };
    const std::vector<post::qvPosted6axMove> headSerial = run(head, *headPath);
    const std::vector<post::qvPosted6axMove> tableSerial = run(table, *tablePath);
    std::vector<post::qvPosted6axMove> headParallel, tableParallel;
    std::thread a([&] { headParallel = run(head, *headPath); });
    std::thread b([&] { tableParallel = run(table, *tablePath); });
    // Both threads must have finished before their result vectors are read, and a std::thread that
    // is still joinable when destroyed ends the program.
    a.join();
    b.join();
    for (const auto& pair :
         {std::make_pair(&headSerial, &headParallel), std::make_pair(&tableSerial, &tableParallel)})
    {
        // Same length first, because the loop uses one index for both vectors. The values are then
        // compared exactly, as the same calculation has to give the same bits on either thread.
        ASSERT_EQ(pair.first->size(), pair.second->size());
        for (std::size_t i = 0; i < pair.first->size(); ++i)
        {
            const post::qvPosted6axMove& x = (*pair.first)[i];
            const post::qvPosted6axMove& y = (*pair.second)[i];
            EXPECT_TRUE(Same(x.GetMachinePosition(), y.GetMachinePosition())) << i;
            EXPECT_TRUE(Same(x.GetPartPosition(), y.GetPartPosition())) << i;
            EXPECT_EQ(x.GetAngle(0), y.GetAngle(0)) << i;
            EXPECT_EQ(x.GetAngle(1), y.GetAngle(1)) << i;
        }
    }
}

namespace
{

// A head axis first and a table axis second: none of the 5-axis
// configurations the run is posted on. Each way of posting is refused; the
// creator itself is made, so that a stored job of such a machine reads back.
enum HeadThenTableEntry
{
    // The values serve as indices into the name table of HeadThenTableName, so a new entry has to
    // be added there at the same place, as well as to the switch and the list of test values.
    ENTRY_POST,
    ENTRY_POST_RUN,
    ENTRY_POST_MOVE,
    ENTRY_POST_MOVE2,
    ENTRY_WITHIN_LIMITS,
    ENTRY_ROTATE_POS,
    ENTRY_DERIVED_DEFINITION
};

// Side of the third axis and the way of posting. The test body and the name function both read the
// elements by position.
typedef std::tuple<int32_t, HeadThenTableEntry> HeadThenTableCase;

// Joins both parameters into the test name, for example ThirdHeadPostRun for kHead and
// ENTRY_POST_RUN. GoogleTest requires such names to be unique and to consist of letters, digits
// and underscores.
std::string HeadThenTableName(const testing::TestParamInfo<HeadThenTableCase>& info)
{
    static const char* const entries[] = {
        "Post",      "PostRun",      "PostMove", "PostMove2", "PostMoveWithinMachLimits",
        "RotatePos", "Get5axMachDef"};
    return std::string(std::get<0>(info.param) == kHead ? "ThirdHead" : "ThirdTable") +
           entries[std::get<1>(info.param)];
}

// B about y on the head, C about z on the table, a third axis about x
// turned by 20.
Machine HeadThenTableMachine(int32_t thirdSide)
{
    Machine m;
    m.sides[0] = kHead;
    m.sides[1] = kTable;
    m.directions[0] = P(0, 1, 0);
    m.directions[1] = P(0, 0, 1);
    m.sides[2] = thirdSide;
    m.points[0] = P(0, 0, -200);
    m.points[1] = P(600, 450, -700);
    // The point has to suit the side: these are the default head line and the table line of
    // TableMachine.
    m.points[2] = thirdSide == kHead ? P(0, 0, -260) : P(20, 450, -660);
    m.third = 20.0;
    m.holder = Shift(0, 0, -120);
    return m;
}

// Adds nothing to the base class and exists to give the parameterised tests their name and
// parameter type.
class SixAxisHeadThenTable : public testing::TestWithParam<HeadThenTableCase>
{
};

} // namespace

// Runs one way of posting for one side of the third axis and expects error 5031 from it. The
// forward chain works from the 6-axis definition directly, so it can still supply a path for a
// machine that the creator refuses.
TEST_P(SixAxisHeadThenTable, IsRefusedWhenPosted)
{
    Rig rig;
    rig.machine = HeadThenTableMachine(std::get<0>(GetParam()));
    rig.parameters = NoLimits();
    rig.toolLength = 40;
    const ForwardKinematics chain = rig.Chain();
    const std::vector<PathMove> path = SmoothMoves(chain, rig.machine.third, 8);
    const MovePointer move = Move(ToP(path[1].point), ToP(path[1].orientation));
    // Stands outside the expected error on purpose: making the creator has to succeed, and the
    // refusal must come from the call that posts.
    Creator creator = rig.Make();
    ExpectError<post::qvPostException>(
        [&]
        {
            switch (std::get<1>(GetParam()))
            {
            case ENTRY_POST:
                creator.Post(*PathOf(path), false);
                break;
            case ENTRY_POST_RUN:
                creator.PostRun(*PathOf(path), false, false);
                break;
            case ENTRY_POST_MOVE:
                creator.PostMove(move, post::qvPostedMove::CONTOUR);
                break;
            case ENTRY_POST_MOVE2:
                creator.PostMove2(move, post::qvPostedMove::CONTOUR);
                break;
            case ENTRY_WITHIN_LIMITS:
                creator.PostMoveWithinMachLimits(move, post::qvPostedMove::CONTOUR);
                break;
            case ENTRY_ROTATE_POS:
            {
                post::qvPosted6axMove six = At(P(1, 2, 3), 10, 20, rig.machine.third);
                creator.RotatePos(six);
                break;
            }
            case ENTRY_DERIVED_DEFINITION:
                // Takes the definition from the creator and derives the 5-axis machine from it
                // without posting, which shows that the derivation itself raises the error.
                Creator::Get5axMachDef(creator.GetMachDefPtr());
                break;
            }
        },
        5031, "Machine type is unknown.");
    // Holds for a creator without a list as well as for one with an empty list, since Moves treats
    // both alike.
    EXPECT_TRUE(Moves(creator).empty());
}

// Two sides times seven entries make 14 tests.
INSTANTIATE_TEST_SUITE_P(EveryEntry, SixAxisHeadThenTable,
                         testing::Combine(testing::Values(kHead, kTable),
                                          testing::Values(ENTRY_POST, ENTRY_POST_RUN,
                                                          ENTRY_POST_MOVE, ENTRY_POST_MOVE2,
                                                          ENTRY_WITHIN_LIMITS, ENTRY_ROTATE_POS,
                                                          ENTRY_DERIVED_DEFINITION)),
                         HeadThenTableName);

// The same machine with its two axes given table first posts, and every move
// meets the chain of the machine.
TEST(SixAxisPosting, TheSameMachineTableFirstPosts)
{
    for (const int32_t thirdSide : {kHead, kTable})
    {
        SCOPED_TRACE(testing::Message() << "third side " << thirdSide);
        const Machine headFirst = HeadThenTableMachine(thirdSide);
        Rig rig;
        rig.machine = headFirst;
        // Side, direction and point have to be swapped together, so that each physical axis keeps
        // its own line. The angle limits go by position in Definition, which gives the C axis, now
        // first, -360 to 360 and the B axis -120 to 120.
        std::swap(rig.machine.sides[0], rig.machine.sides[1]);
        std::swap(rig.machine.directions[0], rig.machine.directions[1]);
        std::swap(rig.machine.points[0], rig.machine.points[1]);
        rig.parameters = NoLimits();
        rig.toolLength = 40;
        const ForwardKinematics chain = rig.Chain();
        const std::vector<PathMove> path = SmoothMoves(chain, rig.machine.third, 60);
        Creator creator = rig.Make();
        creator.Post(*PathOf(path), false);
        // Checks against the chain of the reordered machine, whose first and second angles now
        // belong to C and B.
        ExpectRunMeetsTheChain(chain, creator, path, rig.machine.third);
    }
}

} // namespace test_6axis_creator
