#include "foundation/misc/qvException.h"
#include "foundation/misc/qvThreadPools.h"
#include "foundation/misc/qvcadcamException.h"
#include "foundation/post/qvToolPath.h"
#include "post/kernel/qvPosted4axTPCreator.h"
#include "post/kernel/qvPosted5axTPCreator.h"
#include "post/kernel/qvPostedTPCreatorCaster.h"
#include "post/kernel/tests/five_axis_paths.h"
#include "post/library/qv4axMachDef.h"
#include "post/library/qv5axKinematics.h"
#include "post/library/qv5axMachDef.h"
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
#include <vector>

// The 5-axis creator's runs against the forward chain of the test machines:
// the move loop, the fallbacks, the whole-list passes, errors and threads.
namespace test_5axis_creator
{
namespace
{

using namespace qvtest::kinematics;
using namespace five_axis_paths;
using Matrix = post::qvMachDef::Matrix;
using MatrixPointer = post::qvMachDef::MatrixPointer;
using Definition = misc::qvAutoPointer<post::qvMachDef>;
using Creator = qvPosted5axTPCreator;
using Move = post::qvPosted5axMove;

const char* const kMachines[] = {"mill5x_hh.xml", "mill5x_tt.xml", "mill5x_ht.xml"};

Creator MakeCreator(const post::qv5axMachDef& definition, const post::qvLTXParam& parameters,
                    const P& origin = P(), double toolLength = 0.0,
                    const post::qv5axControlDef& control = post::qv5axControlDef())
{
    return Creator(definition, control, parameters, origin, toolLength, post::qvMachDynamics());
}

// The hh machine without its workpiece transform, the path in machine-near
// coordinates.
post::qv5axMachDef HeadHead()
{
    post::qv5axMachDef d = ReadMachine("mill5x_hh.xml");
    d.SetWorkpieceTransform(MatrixPointer());
    return d;
}

std::vector<Move> Copy(const post::qvPosted5axList& list)
{
    return std::vector<Move>(list.begin(), list.end());
}

void ExpectSameMoves(const std::vector<Move>& expected, const post::qvPosted5axList& actual)
{
    ASSERT_EQ(expected.size(), static_cast<size_t>(actual.GetCount()));
    size_t i = 0;
    for (const Move& move : actual)
    {
        const Move& e = expected[i++];
        EXPECT_EQ(e.GetAngle(0), move.GetAngle(0)) << i;
        EXPECT_EQ(e.GetAngle(1), move.GetAngle(1)) << i;
        EXPECT_EQ(e.GetMachinePosition().x, move.GetMachinePosition().x) << i;
        EXPECT_EQ(e.GetMachinePosition().y, move.GetMachinePosition().y) << i;
        EXPECT_EQ(e.GetMachinePosition().z, move.GetMachinePosition().z) << i;
    }
}

} // namespace

// ---- Kinematics ----

// Random smooth paths with link sections on the three machines (the
// table-table one with its quarter-turned workpiece), limit modes 0 and 3,
// with a part origin and a tool length, compact and full: every move meets
// the chain, and every path move is posted.
TEST(FiveAxisCreatorKinematics, EveryPostedMoveMeetsTheChain)
{
    std::mt19937 random(5501);
    for (const char* file : kMachines)
        for (post::qvLTXParam::MachineLimits limits :
             {post::qvLTXParam::NO_LIMITS, post::qvLTXParam::ALL_LIMITS})
        {
            SCOPED_TRACE(testing::Message() << file << ", limit mode " << limits);
            const post::qv5axMachDef definition = ReadMachine(file);
            const P origin(3.0, -4.0, 5.0);
            const double toolLength = 60.0;
            const ForwardKinematics chain(definition, ToV(origin), toolLength);
            const std::vector<PathMove> path = RandomWalk(definition, chain, random, 200, 2.0);
            Creator creator = MakeCreator(definition, Parameters(limits), origin, toolLength);
            creator.PostRun(*ToToolPath(path), false, true);
            EXPECT_EQ(path.size(), ExpectPosted(chain, *creator.GetPostedList(), path));

            // Compact moves carry no record but stand where the full ones do.
            Creator compact = MakeCreator(definition, Parameters(limits), origin, toolLength);
            compact.PostRun(*ToToolPath(path), true, true);
            ASSERT_EQ(creator.GetPostedList()->GetCount(), compact.GetPostedList()->GetCount());
            auto full = creator.GetPostedList()->begin();
            for (const Move& move : *compact.GetPostedList())
            {
                EXPECT_TRUE(move.HasNoInput());
                EXPECT_EQ(full->GetMachinePosition().x, move.GetMachinePosition().x);
                EXPECT_EQ(full->GetAngle(0), move.GetAngle(0));
                EXPECT_EQ(full->GetAngle(1), move.GetAngle(1));
                ++full;
            }
        }
}

// Primary and mirror of one move reach the same tip and orientation, on the
// three machines, through PostMove and PostMove2 alike; the machine
// positions are those of Compute5axMachinePosition, which Compute5axPartPoint
// inverts.
TEST(FiveAxisCreatorKinematics, PrimaryAndMirrorOfOneMoveMeetTheChain)
{
    std::mt19937 random(5502);
    std::uniform_real_distribution<double> angle(-100.0, 100.0);
    std::uniform_real_distribution<double> coordinate(-200.0, 200.0);
    for (const char* file : kMachines)
    {
        SCOPED_TRACE(file);
        post::qv5axMachDef definition = ReadMachine(file);
        definition.SetWorkpieceTransform(MatrixPointer());
        const P origin(10.0, 20.0, -30.0);
        const double toolLength = 75.0;
        const ForwardKinematics chain(definition, ToV(origin), toolLength);
        const Creator creator =
            MakeCreator(definition, Parameters(post::qvLTXParam::NO_LIMITS), origin, toolLength);
        for (int i = 0; i < 30; ++i)
        {
            const PathMove m =
                At(chain, MakeAxes(coordinate(random), coordinate(random), coordinate(random),
                                   angle(random), angle(random)));
            const cadcam::qvMovePointer move = qvtest::Move5ax(ToP(m.point), ToP(m.orientation));
            const std::pair<Move, Move> both = creator.PostMove(move, post::qvPostedMove::CONTOUR);
            ExpectPose(chain, both.first, m.point, m.orientation, 1e-9, 1e-9, "primary");
            ExpectPose(chain, both.second, m.point, m.orientation, 1e-9, 1e-9, "mirror");
            const std::pair<Move, post::qvMirrorAngle> two =
                creator.PostMove2(move, post::qvPostedMove::CONTOUR);
            EXPECT_EQ(both.second.GetAngle(0), two.second.firstAngle);
            EXPECT_EQ(both.second.GetAngle(1), two.second.secondAngle);
            EXPECT_EQ(both.second.GetMachinePosition().x, two.second.x);
            EXPECT_FALSE(both.first.HasNoInput());
            for (const Move* solution : {&both.first, &both.second})
            {
                const P part = post::Compute5axPartPoint(
                    definition, origin, toolLength, solution->GetMachinePosition(),
                    solution->GetAngle(0), solution->GetAngle(1));
                EXPECT_LT(static_cast<double>(Length(ToV(part) - m.point)), 1e-9);
            }
        }
    }
}

// A helix fit inside a 5-axis path: its moves carry the arc record, places
// 0, 1 and 2, and the machine centre is the arc centre posted at the move's
// angles (the chain puts the tip there).
TEST(FiveAxisCreatorKinematics, ArcRecordsGetTheirMachineCentre)
{
    for (const char* file : kMachines)
    {
        SCOPED_TRACE(file);
        const post::qv5axMachDef definition = ReadMachine(file);
        const ForwardKinematics chain(definition, Origin(), 30.0);
        const P lo = definition.GetMinimum(), hi = definition.GetMaximum();
        const Axes axes = MakeAxes((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2, 20, 15);
        const PathMove start = At(chain, axes);
        const P o = ToP(start.orientation);
        // The arc about Z (arcs must turn about a coordinate axis), about a
        // centre 20 away, with the tool tilted.
        const V u{1, 0, 0}, v{0, 1, 0};
        const P centre = ToP(start.point - u * 20.0L);
        std::vector<cadcam::qvMovePointer> arc;
        for (int k = 1; k <= 6; ++k)
            arc.push_back(
                qvtest::Move5ax(qvtest::CirclePoint(centre, ToP(u), ToP(v), 20.0, 0.1 * k), o));
        qvtest::PostToolPathBuilder builder;
        builder.Contour()
            .Lines({qvtest::Move5ax(
                ToP(At(chain, MakeAxes(axes.x, axes.y, axes.z, 25, 12)).point),
                ToP(At(chain, MakeAxes(axes.x, axes.y, axes.z, 25, 12)).orientation))})
            .Lines({qvtest::Move5ax(ToP(start.point), o)})
            .Helix(qvtest::Move5ax(ToP(start.point), o), ToP(Cross(u, v)), std::tan(0.6 / 4), arc)
            .Lines({qvtest::Move5ax(centre, o)});
        Creator creator =
            MakeCreator(definition, Parameters(post::qvLTXParam::ALL_LIMITS), P(), 30.0);
        creator.PostRun(*builder.Get(), false, true);
        std::vector<int32_t> places;
        for (const Move& move : *creator.GetPostedList())
        {
            if (!move.HasArcMove())
                continue;
            const misc::qvAutoPointer<post::qvPostedArcMove> record = move.GetArcMove();
            places.push_back(record->m_place);
            const P& m = record->m_machineCentre;
            Axes at = AxesOf(move);
            at.x = m.x, at.y = m.y, at.z = m.z;
            EXPECT_LT(static_cast<double>(Length(chain.OnTable(at).tip - ToV(record->m_centre))),
                      1e-9);
        }
        ASSERT_GE(places.size(), 6u);
        EXPECT_EQ(0, places.front());
        EXPECT_EQ(2, places.back());
        for (size_t i = 1; i + 1 < places.size(); ++i)
            EXPECT_EQ(1, places[i]) << i;
    }
}

// ---- Fallbacks ----

// One orientation throughout posts through the 3-axis creator at fixed
// angles: on the hh machine the tool along Z leaves C free, and selection 1
// puts the reference angle there. An align matrix (even the identity),
// interpolation 1 or 4 keep the 5-axis loop, which leaves C as the solver
// gives it; the 3-axis path also skips the control's angle modes.
TEST(FiveAxisCreatorFallbacks, OneOrientationPostsAtFixedAngles)
{
    const post::qv5axMachDef definition = HeadHead();
    const ForwardKinematics chain(definition);
    std::vector<PathMove> path;
    for (int i = 0; i < 6; ++i)
        path.push_back(At(chain, MakeAxes(900 + 20 * i, 500 + 7 * i, -300, 0, 0)));
    const misc::qvAutoPointer<cadcam::qvToolPath> toolPath = ToToolPath(path);

    struct Case
    {
        const char* name;
        int32_t interpolation;
        bool align;
        bool fallback;
    };
    const Case cases[] = {{"interpolation 3", 3, false, true},
                          {"interpolation 2", 2, false, true},
                          {"interpolation 1", 1, false, false},
                          {"interpolation 4", 4, false, false},
                          {"align matrix", 3, true, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        post::qvLTXParam parameters = Parameters(post::qvLTXParam::NO_LIMITS);
        parameters.SetInterpolationType(c.interpolation);
        parameters.SetFirstSelectionMode(1);
        parameters.SetSelectionValue(250.0);
        post::qv5axControlDef control;
        control.SetFirstAngleLimit(post::qv5axControlDef::LIMIT_180_180);
        Creator creator = MakeCreator(definition, parameters, P(), 0.0, control);
        if (c.align)
        {
            MatrixPointer identity(new Matrix());
            identity->SetIdentity();
            creator.SetAlignMatrix(identity);
        }
        creator.PostRun(*toolPath, false, true);
        const post::qvPosted5axList& list = *creator.GetPostedList();
        EXPECT_EQ(path.size(), ExpectPosted(chain, list, path));
        for (const Move& move : list)
        {
            EXPECT_EQ(0.0, move.GetAngle(1));
            // The loop leaves a path of undetermined moves as the solver
            // posted them.
            EXPECT_EQ(c.fallback ? 0 : 1, move.GetSingularity());
            if (c.fallback) // 250 wrapped once, at the choice, into (-180, 180]
                EXPECT_DOUBLE_EQ(-110.0, move.GetAngle(0));
            else
                EXPECT_NE(-110.0, move.GetAngle(0));
        }
    }
}

// A tilted single orientation: every 3-axis move carries the angles of the
// first move's chosen solution and meets the chain, on all three machines
// and with the tt machine's turned workpiece; automatic alignment (which
// would turn the path onto the spindle first) changes nothing.
TEST(FiveAxisCreatorFallbacks, TiltedSingleOrientationMeetsTheChain)
{
    for (const char* file : kMachines)
        for (bool alignment : {false, true})
        {
            SCOPED_TRACE(testing::Message() << file << (alignment ? ", automatic alignment" : ""));
            const post::qv5axMachDef definition = ReadMachine(file);
            const P origin(1.0, 2.0, 3.0);
            const ForwardKinematics chain(definition, ToV(origin), 50.0);
            const P lo = definition.GetMinimum(), hi = definition.GetMaximum();
            const P mid((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
            std::vector<PathMove> path;
            for (int i = 0; i < 5; ++i)
                path.push_back(
                    At(chain, MakeAxes(mid.x + 10 * i, mid.y - 5 * i, mid.z + 2 * i, 30, 25)));
            // The orientations agree to the last bit: the chain turns them alike.
            for (PathMove& m : path)
                m.orientation = path[0].orientation;
            post::qvLTXParam parameters = Parameters(post::qvLTXParam::ALL_LIMITS);
            parameters.SetAlignToolPath(alignment);
            Creator creator = MakeCreator(definition, parameters, origin, 50.0);
            creator.PostRun(*ToToolPath(path), false, true);
            const post::qvPosted5axList& list = *creator.GetPostedList();
            EXPECT_EQ(path.size(), ExpectPosted(chain, list, path));
            EXPECT_FALSE(creator.IsAlignMatrixValide());
            const Move& first = *list.begin();
            for (const Move& move : list)
            {
                EXPECT_EQ(first.GetAngle(0), move.GetAngle(0));
                EXPECT_EQ(first.GetAngle(1), move.GetAngle(1));
            }
        }
}

// Interpolation 4 on a machine with a table axis along the spindle, every
// orientation the spindle: the 4-axis creator posts, and its angle lands in
// the slot of that axis: the first on the tt machine (C is its first axis),
// the second on a table-table machine whose outer axis is C. Arc records
// stay; the control mode of the slot is the one used.
TEST(FiveAxisCreatorFallbacks, AlongTheSpindleThroughTheFourAxisCreator)
{
    const post::qv5axMachDef tt = ReadMachine("mill5x_tt.xml");
    // The same trunnion with the axes the other way round, A on C (the
    // validation refuses a second axis along the spindle: only the 4-axis
    // path can post for it).
    const post::qv5axMachDef turned(
        3, measures::qvUnitsFactory::METRIC, P(0, 0, 1), P(1, 0, 0), P(0, 0, 1), P(150, 400, -700),
        P(402, 398, -750), -135, -360, 115, 360, tt.GetMinimum(), tt.GetMaximum(), P(1, 0, 0),
        P(0, 1, 0), P(0, 0, 1), MatrixPointer(), tt.GetHolderTransform(), false);
    struct Case
    {
        const char* name;
        const post::qv5axMachDef* definition;
        int slot;
    };
    const Case cases[] = {{"C first", &tt, 0}, {"C second", &turned, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        post::qvLTXParam parameters = Parameters(post::qvLTXParam::ALL_LIMITS);
        parameters.SetInterpolationType(4);
        post::qv5axControlDef control;
        // Only the slot's mode counts: 0..360 there, -180..180 in the other.
        if (c.slot == 0)
        {
            control.SetFirstAngleLimit(post::qv5axControlDef::LIMIT_0_360);
            control.SetSecondAngleLimit(post::qv5axControlDef::LIMIT_180_180);
        }
        else
        {
            control.SetFirstAngleLimit(post::qv5axControlDef::LIMIT_180_180);
            control.SetSecondAngleLimit(post::qv5axControlDef::LIMIT_0_360);
        }
        Creator creator = MakeCreator(*c.definition, parameters, P(), 40.0, control);
        EXPECT_TRUE(creator.Is4axCapable());
        const ForwardKinematics chain(*c.definition, Origin(), 40.0);
        // A quarter arc about the table centre in the part frame, then lines.
        const P centre = ToP(chain.InPart(MakeAxes(400, 400, -300, 0, 0)).tip);
        qvtest::PostToolPathBuilder builder;
        std::vector<cadcam::qvMovePointer> arc;
        for (int k = 1; k <= 4; ++k)
            arc.push_back(qvtest::Move3ax(qvtest::CirclePoint(centre, P(1, 0, 0), P(0, 1, 0), 50.0,
                                                              k * std::atan(1.0) / 2.0)));
        builder.Contour()
            .Helix(qvtest::Move3ax(centre + P(50, 0, 0)), P(0, 0, 1), std::tan(std::atan(1.0) / 2),
                   arc)
            .Lines(
                {qvtest::Move3ax(centre + P(-20, 60, 0)), qvtest::Move3ax(centre + P(-40, 30, 0))});
        try
        {
            creator.PostRun(*builder.Get(), false, true);
        }
        catch (const misc::qvException& e)
        {
            FAIL() << e.GetErrorCode() << " " << e.GetErrorMessage();
        }
        const post::qvPosted5axList& list = *creator.GetPostedList();
        ASSERT_GE(list.GetCount(), 7u);
        size_t arcs = 0;
        for (const Move& move : list)
        {
            const Pose pose = chain.OnTable(AxesOf(move));
            EXPECT_LT(static_cast<double>(Length(pose.tip - ToV(move.GetPartPosition()))), 1e-9);
            EXPECT_LT(static_cast<double>(AngleBetween(pose.orientation, {0, 0, 1})), 1e-9);
            EXPECT_EQ(0.0, move.GetAngle(1 - c.slot));
            EXPECT_GE(move.GetAngle(c.slot), 0.0);
            EXPECT_LT(move.GetAngle(c.slot), 360.0);
            arcs += move.HasArcMove() ? 1 : 0;
        }
        EXPECT_GE(arcs, 4u);
        // Not every orientation along the spindle: the 5-axis loop.
        if (c.slot == 1)
            continue;
        qvtest::PostToolPathBuilder tilted;
        tilted.Contour().Lines({qvtest::Move5ax(centre, P(0, 0, 1)),
                                qvtest::Move5ax(centre + P(5, 0, 0), P(0, 0.1, 0.995))});
        Creator loop = MakeCreator(*c.definition, parameters, P(), 40.0, control);
        loop.PostRun(*tilted.Get(), false, true);
        EXPECT_NE(0.0, loop.GetPostedList()->begin()->GetAngle(1 - c.slot) +
                           std::next(loop.GetPostedList()->begin())->GetAngle(1 - c.slot));
    }
    // Interpolation 3, or a machine without a table axis along the spindle,
    // is not 4-axis capable; CheckTableRotation follows the definition.
    EXPECT_FALSE(MakeCreator(tt, Parameters(post::qvLTXParam::NO_LIMITS)).Is4axCapable());
    post::qvLTXParam four = Parameters(post::qvLTXParam::NO_LIMITS);
    four.SetInterpolationType(4);
    Creator creator = MakeCreator(HeadHead(), four);
    EXPECT_FALSE(creator.Is4axCapable());
    creator.SetMachDef(tt);
    EXPECT_TRUE(creator.Is4axCapable());
}

// ---- Whole list ----

namespace
{

// Orientations of the hh machine at A = 30 with C running as given; the
// angle and linear steps are so large that nothing is put in between.
std::vector<PathMove> SweepC(const ForwardKinematics& chain, const std::vector<double>& c,
                             bool rapid = false)
{
    std::vector<PathMove> path;
    for (size_t i = 0; i < c.size(); ++i)
        path.push_back(At(chain, MakeAxes(900 + i, 600, -300, c[i], 30), -1, rapid));
    return path;
}

post::qvLTXParam NoSteps(post::qvLTXParam::MachineLimits limits = post::qvLTXParam::NO_LIMITS)
{
    post::qvLTXParam parameters = Parameters(limits);
    parameters.SetAngleStep(1000.0);
    parameters.SetUseLinearStep(false);
    return parameters;
}

std::vector<double> FirstAngles(const post::qvPosted5axList& list)
{
    std::vector<double> angles;
    for (const Move& move : list)
        angles.push_back(move.GetAngle(0));
    return angles;
}

} // namespace

// Winding: C from 150 over 180 to 230 is posted as one rising run, and the
// control's mode then writes it 0..360, -180..180 or as it is.
TEST(FiveAxisCreatorWholeList, WindsAndWritesByTheControlMode)
{
    const post::qv5axMachDef definition = HeadHead();
    const ForwardKinematics chain(definition);
    const std::vector<PathMove> path = SweepC(chain, {150, 170, 190, 210, 230});
    struct Case
    {
        post::qv5axControlDef::angleLimit mode;
        std::vector<double> expected;
    };
    const Case cases[] = {{post::qv5axControlDef::NO_LIMIT, {150, 170, 190, 210, 230}},
                          {post::qv5axControlDef::LIMIT_180_180, {150, 170, -170, -150, -130}},
                          {post::qv5axControlDef::LIMIT_0_360, {150, 170, 190, 210, 230}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        post::qvLTXParam parameters = NoSteps();
        // The first move takes the solution nearest C = 150.
        parameters.SetFirstSelectionMode(1);
        parameters.SetSelectionValue(150.0);
        post::qv5axControlDef control;
        control.SetFirstAngleLimit(c.mode);
        Creator creator = MakeCreator(definition, parameters, P(), 0.0, control);
        creator.PostRun(*ToToolPath(path), false, true);
        const std::vector<double> angles = FirstAngles(*creator.GetPostedList());
        ASSERT_EQ(c.expected.size(), angles.size());
        for (size_t i = 0; i < angles.size(); ++i)
            EXPECT_NEAR(c.expected[i], angles[i], 1e-9) << i;
        for (const Move& move : *creator.GetPostedList())
            EXPECT_NEAR(30.0, move.GetAngle(1), 1e-9);
    }
}

// A step equal to the threshold inserts nothing, a larger one a retract and
// an approach before the move (rapid, the retract distance along each
// move's tool axis, marked inserted with the block of their source), a rapid
// move never gets any.
TEST(FiveAxisCreatorWholeList, LargeJumpsGetRetractAndApproach)
{
    const post::qv5axMachDef definition = HeadHead();
    const ForwardKinematics chain(definition);
    const std::vector<PathMove> path = SweepC(chain, {10, 60});
    post::qvLTXParam parameters = NoSteps();
    parameters.SetFirstSelectionMode(1);
    parameters.SetSelectionValue(10.0);
    parameters.SetLargeAngleJumpLimit(1000.0);
    Creator probe = MakeCreator(definition, parameters);
    probe.PostRun(*ToToolPath(path), false, true);
    ASSERT_EQ(2u, probe.GetPostedList()->GetCount());
    const Move first = *probe.GetPostedList()->begin();
    const Move second = *std::next(probe.GetPostedList()->begin());
    const double step = second.MaxAngleDistance(first);
    EXPECT_NEAR(50.0, step, 1e-9);

    struct Case
    {
        const char* name;
        double threshold;
        bool rapid;
        size_t count;
    };
    const Case cases[] = {{"equal", step, false, 2},
                          {"larger", std::nextafter(step, 0.0), false, 4},
                          {"rapid", std::nextafter(step, 0.0), true, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        parameters.SetLargeAngleJumpLimit(c.threshold);
        parameters.SetRetractDistance(25.0);
        Creator creator = MakeCreator(definition, parameters);
        creator.PostRun(*ToToolPath(SweepC(chain, {10, 60}, c.rapid)), false, true);
        const std::vector<Move> moves = Copy(*creator.GetPostedList());
        ASSERT_EQ(c.count, moves.size());
        if (c.count != 4)
            continue;
        for (int k : {1, 2})
        {
            const Move& inserted = moves[k];
            const Move& source = k == 1 ? moves[0] : moves[3];
            EXPECT_TRUE(inserted.IsRapid());
            EXPECT_TRUE(inserted.IsInputInserted());
            EXPECT_EQ(source.GetInputMoveIndex(), inserted.GetInputMoveIndex());
            EXPECT_EQ(source.GetAngle(0), inserted.GetAngle(0));
            EXPECT_EQ(source.GetAngle(1), inserted.GetAngle(1));
            // 25 up the tool axis from the source's tip, by the chain.
            const Pose from = chain.OnTable(AxesOf(source));
            const Pose to = chain.OnTable(AxesOf(inserted));
            EXPECT_LT(static_cast<double>(Length(to.tip - (from.tip + from.orientation * 25.0L))),
                      1e-9);
        }
    }
}

// Limit mode 5 is no mode: post error 5046 after a clean posting.
TEST(FiveAxisCreatorWholeList, UnknownLimitModeFails)
{
    const post::qv5axMachDef definition = HeadHead();
    const ForwardKinematics chain(definition);
    Creator creator = MakeCreator(definition, Parameters(post::qvLTXParam::MachineLimits(5)));
    qvtest::ExpectError<post::qvPostException>(
        [&]() {
            creator.PostRun(*ToToolPath(SweepC(chain, {10, 12, 14})), false, true);
        },
        5046, "Unknown machine limits.");
}

// Two moves equal in x, y, z and both angles within 1e-12 leave one; the
// filter compares with the last kept move.
TEST(FiveAxisCreatorWholeList, DuplicateFilterKeepsTheFirstOfARun)
{
    const post::qv5axMachDef definition = HeadHead();
    Creator creator = MakeCreator(definition, Parameters(post::qvLTXParam::NO_LIMITS));
    misc::qvThreadPools pools(true);
    Creator::PostedListPointer list(
        new post::qvPosted5axList(pools.GetThreadPool(post::qvPosted5axList::GetNodeSize())));
    const double e = 4e-13;
    struct Row
    {
        double x, a1, a2;
        bool kept;
    };
    const Row rows[] = {
        {0, 10, 20, true},     {e, 10 + e, 20 - e, false},    {2 * e, 10, 20, false},
        {3 * e, 10, 20, true}, {3 * e, 10, 20 + 2e-12, true}, {3 * e, 10, 20 + 2e-12, false}};
    for (const Row& r : rows)
        list->Append(Move(P(r.x, 0, 0), P(), P(0, 0, 1), r.a1, r.a2, 0, 0.0, false,
                          post::qvPostedMove::CONTOUR));
    creator.SetPostedList(list);
    creator.FilterDuplicateMoves();
    std::vector<double> kept;
    for (const Move& move : *creator.GetPostedList())
        kept.push_back(move.GetMachinePosition().x + move.GetAngle(1));
    std::vector<double> expected;
    for (const Row& r : rows)
        if (r.kept)
            expected.push_back(r.x + r.a2);
    EXPECT_EQ(expected, kept);
    list->Clear();
    pools.ReleaseThreadRecord();
}

// Interpolation 4 with limit mode 1: a move outside the box starts the run
// over three times with the table placed one step further, then post error
// 5008, and the list holds the earlier run's moves and what the last attempt
// posted before that move. Without table placement the whole-list check
// finds it after everything is posted.
TEST(FiveAxisCreatorWholeList, TranslationalRestartsThenFail)
{
    const post::qv5axMachDef definition = HeadHead();
    const ForwardKinematics chain(definition);
    std::vector<PathMove> clean = SweepC(chain, {10, 12, 14});
    std::vector<PathMove> leaving = SweepC(chain, {10, 12, 14, 16});
    leaving[2] = At(chain, MakeAxes(2100, 600, -300, 14, 30));
    for (int32_t interpolation : {4, 3})
    {
        SCOPED_TRACE(interpolation);
        post::qvLTXParam parameters = NoSteps(post::qvLTXParam::TRANSLATION_LIMITS);
        parameters.SetInterpolationType(interpolation);
        Creator creator = MakeCreator(definition, parameters);
        creator.PostRun(*ToToolPath(clean), false, true);
        const std::vector<Move> before = Copy(*creator.GetPostedList());
        ASSERT_EQ(3u, before.size());
        try
        {
            creator.PostRun(*ToToolPath(leaving), false, true);
            ADD_FAILURE() << "no error";
        }
        catch (const post::qvPostException& e)
        {
            EXPECT_EQ(5008u, e.GetErrorCode());
            EXPECT_TRUE(e.GetLimits()[post::qvPostLimitType::X_MAX].m_reached);
            EXPECT_NEAR(2100.0, e.GetLimits()[post::qvPostLimitType::X_MAX].m_value, 1e-9);
        }
        const std::vector<Move> after = Copy(*creator.GetPostedList());
        ASSERT_EQ(interpolation == 4 ? 5u : 7u, after.size());
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(before[i].GetMachinePosition().x, after[i].GetMachinePosition().x);
    }
}

// A rotary overrun that no rewinding mends (A 50 against a travel of
// -45 .. 45 in both solutions) posts the run once more from the other first
// solution, then fails with 5008. Only this run's moves went for the retry,
// the moves of the earlier run stay, and the creator's parameters keep their
// preferred solution.
TEST(FiveAxisCreatorWholeList, RotaryOverrunRetriesFromTheOtherSolution)
{
    const post::qv5axMachDef definition = WithRotaryLimits(HeadHead(), -360, 360, -45, 45);
    const ForwardKinematics chain(definition);
    std::vector<PathMove> clean, overrun;
    for (double a : {30.0, 32.0, 34.0})
        clean.push_back(At(chain, MakeAxes(900, 600, -300, 20, a)));
    for (double a : {30.0, 35.0, 40.0, 45.0, 50.0, 50.0})
        overrun.push_back(At(chain, MakeAxes(900, 600, -300, 20, a)));
    post::qvLTXParam parameters = NoSteps(post::qvLTXParam::ROTARY_LIMITS);
    parameters.Set3axFallback(false);
    Creator creator = MakeCreator(definition, parameters);
    creator.PostRun(*ToToolPath(clean), false, true);
    const std::vector<Move> before = Copy(*creator.GetPostedList());
    ASSERT_EQ(3u, before.size());
    // The first move takes the primary, at A -30.
    EXPECT_NEAR(-30.0, before[0].GetAngle(1), 1e-9);
    try
    {
        creator.PostRun(*ToToolPath(overrun), false, true);
        ADD_FAILURE() << "no error";
    }
    catch (const post::qvPostException& e)
    {
        EXPECT_EQ(5008u, e.GetErrorCode());
        EXPECT_TRUE(e.GetLimits()[post::qvPostLimitType::SECOND_ROTARY_MAX].m_reached);
    }
    const std::vector<Move> after = Copy(*creator.GetPostedList());
    ASSERT_GT(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
    {
        EXPECT_EQ(before[i].GetAngle(1), after[i].GetAngle(1));
        EXPECT_EQ(before[i].GetMachinePosition().x, after[i].GetMachinePosition().x);
    }
    // One attempt's moves, the second one's: it started at the mirror.
    EXPECT_LT(after.size() - before.size(), 2 * overrun.size());
    size_t first = before.size();
    while (first < after.size() && after[first].IsInputInserted())
        ++first;
    ASSERT_LT(first, after.size());
    EXPECT_EQ(0, after[first].GetInputMoveIndex());
    EXPECT_NEAR(30.0, after[first].GetAngle(1), 1e-9);
    EXPECT_EQ(parameters, creator.GetPar());
    EXPECT_EQ(0, creator.GetPar().GetSecondSelectionMode());
}

// ---- Errors and the caster ----

TEST(FiveAxisCreatorErrors, DefinitionsUnitsAndEmptyPaths)
{
    const post::qv4axMachDef four(
        post::qv4axMachDef::ROTARY_TABLE, measures::qvUnitsFactory::METRIC, P(0, 0, 1), P(1, 0, 0),
        P(0, 0, 0), -360, 360, P(-1e3, -1e3, -1e3), P(1e3, 1e3, 1e3), P(1, 0, 0), P(0, 1, 0),
        P(0, 0, 1), MatrixPointer(), MatrixPointer(), true);
    const post::qvLTXParam parameters = Parameters(post::qvLTXParam::NO_LIMITS);
    qvtest::ExpectError<post::qvPostException>(
        [&]()
        {
            Creator(Definition(new post::qv4axMachDef(four)), post::qv5axControlDef(), parameters,
                    P(), 0.0, post::qvMachDynamics());
        },
        5043, "Wrong static method called.");
    qvtest::ExpectError<misc::qvException>(
        [&]() {
            Creator(Definition(), post::qv5axControlDef(), parameters, P(), 0.0,
                    post::qvMachDynamics());
        },
        0, "Accessing QV_NULL pointer");

    Creator creator(Definition(new post::qv5axMachDef(HeadHead())), post::qv5axControlDef(),
                    parameters, P(), 0.0, post::qvMachDynamics());
    EXPECT_EQ(qvPostedTPCreator::INSTANCE_5AX, creator.GetInstanceType());
    // No pass, or an empty first pass: the list, empty, and no unit check.
    qvtest::PostToolPathBuilder inch(measures::qvUnitsFactory::INCH);
    creator.PostRun(*inch.Get(), false, true);
    ASSERT_FALSE(creator.GetPostedList().IsNull());
    EXPECT_EQ(0u, creator.GetPostedList()->GetCount());
    inch.Pass();
    creator.PostRun(*inch.Get(), false, true);
    EXPECT_EQ(0u, creator.GetPostedList()->GetCount());
    qvtest::PostToolPathBuilder units(measures::qvUnitsFactory::INCH);
    units.Contour().Lines({qvtest::Move5ax(P(0, 0, 0), P(0, 0, 1))});
    qvtest::ExpectError<post::qvPostException>(
        [&]() { creator.PostRun(*units.Get(), false, true); }, 5033,
        "Toolpath is in inch and machine definition is in metric.");

    // The caster: the 5-axis creator and only it.
    const misc::qvAutoPointer<qvPostedTPCreator> pointer(new Creator(creator));
    EXPECT_EQ(&*pointer, &*qvPostedTPCreatorCaster::SafeCast5ax(pointer));
    EXPECT_EQ(&creator, &qvPostedTPCreatorCaster::SafeCast5ax(
                            static_cast<const qvPostedTPCreator&>(creator)));
    const qvPosted4axTPCreator fourCreator(four, post::qv5axControlDef(), parameters, P(), 0.0,
                                           post::qvMachDynamics());
    qvtest::ExpectError<post::qvPostException>(
        [&]() { qvPostedTPCreatorCaster::SafeCast5ax(fourCreator); }, 5043,
        "Wrong static method called.");
    qvtest::ExpectError<post::qvPostException>([&]()
                                               { qvPostedTPCreatorCaster::SafeCast4ax(creator); },
                                               5043, "Wrong static method called.");
}

// Copies, assignment and equality; the destructor empties the shared list.
TEST(FiveAxisCreatorErrors, CopiesAndTheListsLifetime)
{
    const post::qv5axMachDef definition = HeadHead();
    const ForwardKinematics chain(definition);
    Creator creator = MakeCreator(definition, NoSteps());
    const Creator copy(creator);
    EXPECT_TRUE(copy == creator);
    creator.PostRun(*ToToolPath(SweepC(chain, {10, 20})), false, true);
    EXPECT_TRUE(copy != creator);
    Creator other = MakeCreator(ReadMachine("mill5x_tt.xml"), NoSteps());
    other = creator;
    EXPECT_EQ(definition, other.GetMachDef());
    EXPECT_TRUE(other != creator); // another posted list
    // The assigned creator posts for the assigned machine.
    other.PostRun(*ToToolPath(SweepC(chain, {10, 20})), false, true);
    ExpectSameMoves(Copy(*creator.GetPostedList()), *other.GetPostedList());
    Creator::PostedListPointer kept;
    {
        Creator scoped = MakeCreator(definition, NoSteps());
        scoped.PostRun(*ToToolPath(SweepC(chain, {10, 20})), false, true);
        kept = scoped.GetPostedList();
        EXPECT_EQ(2u, kept->GetCount());
    }
    EXPECT_EQ(0u, kept->GetCount());
}

// ---- Threads ----

// Two creators post two paths on two threads at once and give exactly what
// each gives alone.
TEST(FiveAxisCreatorThreads, TwoCreatorsOnTwoThreadsGiveTheirSerialResults)
{
    std::mt19937 random(5503);
    const post::qv5axMachDef hh = ReadMachine("mill5x_hh.xml");
    const post::qv5axMachDef tt = ReadMachine("mill5x_tt.xml");
    const std::vector<PathMove> a = RandomWalk(hh, ForwardKinematics(hh), random, 400, 3.0);
    const std::vector<PathMove> b = RandomWalk(tt, ForwardKinematics(tt), random, 400, 3.0);
    const misc::qvAutoPointer<cadcam::qvToolPath> pathA = ToToolPath(a), pathB = ToToolPath(b);
    post::qvLTXParam parameters = Parameters(post::qvLTXParam::ALL_LIMITS);
    parameters.SetInterpolationType(4);
    auto post = [&](const post::qv5axMachDef& d, const cadcam::qvToolPath& path)
    {
        Creator creator = MakeCreator(d, parameters);
        creator.PostRun(path, false, true);
        return Copy(*creator.GetPostedList());
    };
    const std::vector<Move> serialA = post(hh, *pathA);
    const std::vector<Move> serialB = post(tt, *pathB);
    for (int round = 0; round < 3; ++round)
    {
        Creator first = MakeCreator(hh, parameters);
        Creator second = MakeCreator(tt, parameters);
        std::thread one([&]() { first.PostRun(*pathA, false, true); });
        std::thread two([&]() { second.PostRun(*pathB, false, true); });
        one.join();
        two.join();
        ExpectSameMoves(serialA, *first.GetPostedList());
        ExpectSameMoves(serialB, *second.GetPostedList());
    }
}

} // namespace test_5axis_creator
