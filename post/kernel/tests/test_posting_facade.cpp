/*
 * Drives the posting facade from input to result: helpers build machines and tool paths of known
 * geometry, the facade posts them, and the machine positions are compared with values found
 * another way. That reference is a plain sum for three axes, an oracle for four, and a forward
 * kinematic chain for five and six. Post hands out a result the facade holds and replaces on its
 * next run, so borrowed moves are read before posting again. Single moves come back as a pair
 * whose second member, a mirror solution, is null for three and four axes. Other tests cover
 * ownership, copying, the align matrix, move types and error codes.
 */
#include "foundation/misc/qvcadcamException.h"
#include "post/kernel/qvLTX5AxBase.h"
#include "post/kernel/qvLintrexException.h"
#include "post/kernel/qvMachDefReader.h"
#include "post/kernel/qvPosted3axTPCreator.h"
#include "post/kernel/qvPosted4axTPCreator.h"
#include "post/library/qv3axMachDef.h"
#include "post/library/qvMachDefUtils.h"
#include "post/library/qvPostException.h"
#include "post/tests/four_axis_oracle.h"
#include "testing/qvExpectError.h"
#include "testing/qvPostKinematics.h"
#include "testing/qvPostToolPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <typeinfo>
#include <vector>

namespace test_posting_facade
{
namespace
{

using measures::qvUnitsFactory;
using qvtest::PostToolPathBuilder;
using P = cadcam::qvTPoint3d<double>;
using Matrix = post::qvMachDef::Matrix;
using MatrixPointer = post::qvMachDef::MatrixPointer;
using MovePointer = misc::qvAutoPointer<cadcam::qvCNCMove>;
using Types = post::qvPostedMove::Types;
using four_axis_oracle::Machine4;
using qvtest::kinematics::ToV;
using qvtest::kinematics::V;

const P kZ(0.0, 0.0, 1.0);
// The text expected from dereferencing an empty smart pointer; the null definition test compares
// the exception message with it.
const char* const kNullAccess = "Accessing QV_NULL pointer";

typedef std::tuple<double, double, double> Triple;
// Turns a point into a tuple so that one EXPECT_EQ compares all three coordinates exactly, with no
// tolerance.
Triple T(const P& p)
{
    return Triple(p.x, p.y, p.z);
}

// Checks the error code together with its text, which is looked up in the exception's own table. A
// reworded table entry therefore needs no change here, while a changed code does.
void ExpectPostError(const std::function<void()>& call, uint32_t code)
{
    qvtest::ExpectError<post::qvPostException>(call, code,
                                               post::qvPostException::GetTableText(code));
}

// Switches the linear step off and sets the angle step to zero. Several tests expect exactly as
// many posted moves as input moves, so a change here can break their counts.
post::qvLTXParam Parameters()
{
    post::qvLTXParam parameters(qvUnitsFactory::METRIC);
    parameters.SetUseLinearStep(false);
    parameters.SetAngleStep(0.0);
    return parameters;
}

// A metric machine with its spindle along +z and axes parallel to the part's x, y and z. With no
// workpiece matrix the expected positions stay simple sums. The limit test depends on the 500
// here, since it posts a move to x = 505.
post::qv3axMachDef Machine3ax(const MatrixPointer& workpiece = MatrixPointer())
{
    return post::qv3axMachDef(qvUnitsFactory::METRIC, kZ, P(-500, -400, -300), P(500, 400, 300),
                              P(1, 0, 0), P(0, 1, 0), P(0, 0, 1), workpiece, MatrixPointer(),
                              false);
}

// The rotation axis runs along x but through (0, 10, -20) rather than the origin, so a turn also
// displaces the part. A chain that ignored the axis point would give wrong positions at any angle
// but zero.
Machine4 Table4ax()
{
    Machine4 m;
    m.configuration = 1;
    m.axis = P(1, 0, 0);
    m.axisPoint = P(0, 10, -20);
    return m;
}

// A post definition of the test machines.
misc::qvAutoPointer<post::qvMachDef> ReadMachine(const std::string& file)
{
    const qvMachDefReader reader(std::string(QV_MACHINES_DIR) + "/post/" + file, "", false, false,
                                 qvMachDefReader::ReparentingsPointer(), false, true, false);
    // The definition is returned in a smart pointer because the reader is a local that ends with
    // this function.
    return reader.GetMachDefBuilder().GetMachDef();
}

// A definition of a kind no machine has.
class Kind4MachDef : public post::qv3axMachDef
{
public:
    // The five-axis definitions here report kind 2 and the six-axis one kind 3, so 4 lies just
    // past them. The cast is needed because the setter takes the enumeration.
    Kind4MachDef() { SetNumberOfAxes(static_cast<NumbersOfAxes>(4)); }
    // Creates the derived type, so a clone made through the base class remains a Kind4MachDef
    // instead of turning into an ordinary three-axis definition.
    void Clone(misc::qvAutoPointer<post::qvMachDef>& target) const override
    {
        target = misc::qvAutoPointer<post::qvMachDef>(new Kind4MachDef(*this));
    }
};

// Cutting moves along x at height z, tool along +z (or turned about x by
// the given angles, degrees).
misc::qvAutoPointer<cadcam::qvToolPath> Path(const std::vector<double>& xs,
                                             const std::vector<double>& tilts = {})
{
    std::vector<MovePointer> moves;
    for (size_t i = 0; i < xs.size(); ++i)
    {
        // An empty tilts means upright tools throughout; otherwise it must hold at least as many
        // entries as xs, because it is indexed without a check.
        const double t = tilts.empty() ? 0.0 : tilts[i] * qvtest::kinematics::kPi / 180.0;
        // Turning +z about x by t gives (0, -sin t, cos t), so 20 degrees yields about (0, -0.342,
        // 0.940). The fixed y = 5 and z = 2 reappear in the expected values of the tests that use
        // this path.
        moves.push_back(
            qvtest::Move5ax(P(xs[i], 5.0, 2.0), P(0.0, -std::sin(t), std::cos(t)), 100.0));
    }
    return PostToolPathBuilder().Contour().Lines(moves).Get();
}

// Returns borrowed pointers that keep no move alive. They hold only while the posted path, or
// another smart pointer, still owns the moves, so read them before the same facade posts again.
std::vector<const post::qvPostedMove*> Moves(const post::qvPostedTP& path)
{
    std::vector<const post::qvPostedMove*> moves;
    for (auto it = path.Begin(); it != path.End(); ++it)
        moves.push_back(&**it);
    return moves;
}

// ---- dispatch by kind ----

TEST(PostingFacade, ThreeAxesGiveTheClosedFormMachinePositions)
{
    const P origin(1.0, -2.0, 3.0);
    const double length = 40.0;
    qvLTX5AxBase facade(Machine3ax(), post::qv5axControlDef(), Parameters(), origin, length);
    const auto path = Path({0.0, 10.0, 20.0});
    const post::qvPostedTP& result = facade.Post(*path);
    const std::vector<const post::qvPostedMove*> moves = Moves(result);
    ASSERT_EQ(3u, moves.size());
    for (size_t i = 0; i < moves.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NE(nullptr, dynamic_cast<const post::qvPosted3axMove*>(moves[i]));
        const P part(10.0 * i, 5.0, 2.0);
        const P expected(part.x + origin.x, part.y + origin.y, part.z + origin.z + length);
        EXPECT_NEAR(expected.x, moves[i]->GetMachinePosition().x, 1e-12);
        EXPECT_NEAR(expected.y, moves[i]->GetMachinePosition().y, 1e-12);
        EXPECT_NEAR(expected.z, moves[i]->GetMachinePosition().z, 1e-12);
        // The compact flag is clear: every move keeps its source record.
        ASSERT_FALSE(moves[i]->HasNoInput());
        EXPECT_EQ(int32_t(i), moves[i]->GetInputMoveIndex());
        EXPECT_EQ(post::qvPostedMove::CONTOUR, moves[i]->GetType());
    }
}

// Takes the angle from the posted move instead of solving for it, then feeds it to the oracle. The
// orientation check shows that the angle is right for the tool, and the position check that the
// linear axes fit that angle.
TEST(PostingFacade, FourAxesMeetTheForwardChainOfTheTable)
{
    const Machine4 machine = Table4ax();
    const P origin(0.5, 1.5, -2.5);
    const double length = 30.0;
    qvLTX5AxBase facade(four_axis_oracle::MakeDefinition(machine), post::qv5axControlDef(),
                        Parameters(), origin, length);
    const std::vector<double> tilts = {0.0, 20.0, 45.0, 60.0};
    const auto path = Path({0.0, 10.0, 20.0, 30.0}, tilts);
    const std::vector<const post::qvPostedMove*> moves = Moves(facade.Post(*path));
    ASSERT_EQ(4u, moves.size());
    for (size_t i = 0; i < moves.size(); ++i)
    {
        SCOPED_TRACE(i);
        const auto* move = dynamic_cast<const post::qvPosted4axMove*>(moves[i]);
        // A fatal assertion, because the next line dereferences the pointer, which is null if the
        // move is of another kind.
        ASSERT_NE(nullptr, move);
        const long double angle = move->GetAngle();
        const double t = tilts[i] * qvtest::kinematics::kPi / 180.0;
        const V orientation = four_axis_oracle::OracleOrientation(machine, angle);
        // The turned spindle must be the path's tool direction.
        qvtest::kinematics::ExpectNear(P(0.0, -std::sin(t), std::cos(t)), orientation, 1e-9,
                                       "orientation");
        // Origin and tool length are both nonzero, so leaving either out of the chain would show
        // up as a position error.
        const V expected = four_axis_oracle::OracleMachinePosition(
            machine, ToV(origin), length, ToV(P(10.0 * i, 5.0, 2.0)), angle);
        qvtest::kinematics::ExpectNear(move->GetMachinePosition(), expected, 1e-9, "machine");
    }
}

// The path of the 5- and 6-axis runs: along x near the machine's table
// point, the tool leaning further about y and about x at every move; never
// less than 15 degrees from the vertical, which the 6-axis machine cannot
// reach with its fixed third axis.
struct TiltedPath
{
    // Points and axes are stored in input order, so the source index of a posted move finds the
    // pose it has to reproduce.
    std::vector<P> points;
    std::vector<P> axes;
    misc::qvAutoPointer<cadcam::qvToolPath> path;

    TiltedPath(const P& start, int count)
    {
        std::vector<MovePointer> moves;
        for (int i = 0; i < count; ++i)
        {
            // The lean about y starts at 20 degrees and grows by 3 a move, while the second angle
            // runs up from -10 in steps of 2. At i = 5 they are 35 and 0 degrees.
            const double a = (20.0 + 3.0 * i) * qvtest::kinematics::kPi / 180.0;
            const double b = (2.0 * i - 10.0) * qvtest::kinematics::kPi / 180.0;
            points.push_back(P(start.x + 2.0 * i, start.y + 0.5 * i, start.z));
            // This is a unit vector by construction. Its z part is cos(a) * cos(b), which cannot
            // exceed cos(a), so the tool leans at least a degrees from the vertical. At i = 0 that
            // is cos 20 * cos 10 = 0.925, about 22.3 degrees.
            axes.push_back(P(std::sin(a) * std::cos(b), -std::sin(b), std::cos(a) * std::cos(b)));
            moves.push_back(qvtest::Move5ax(points.back(), axes.back(), 500.0));
        }
        path = PostToolPathBuilder().Contour().Lines(moves).Get();
    }
};

TEST(PostingFacade, FiveAndSixAxesMeetTheForwardChainAtEveryPathMove)
{
    struct Case
    {
        const char* file;
        P start;
        int kind;
    };
    // The start points differ by machine because the path has to lie near that machine's own
    // table; one point would not suit all three.
    for (const Case& c : {Case{"mill5x_tt.xml", P(402, 398, -700), 2},
                          Case{"mill5x_ht.xml", P(367.5, 325, -640), 2},
                          Case{"mill6x_ht.xml", P(600, 450, -650), 3}})
    {
        SCOPED_TRACE(c.file);
        const misc::qvAutoPointer<post::qvMachDef> definition = ReadMachine(c.file);
        ASSERT_EQ(c.kind, definition->GetNumberOfAxes());
        const P origin(0.5, -1.0, 2.0);
        const double length = 60.0;
        qvLTX5AxBase facade(definition, post::qv5axControlDef(), Parameters(), origin, length);
        const TiltedPath path(c.start, 12);
        const std::vector<const post::qvPostedMove*> moves = Moves(facade.Post(*path.path));
        // Not an equality, since posting may insert moves between the input ones. The exact check
        // on the input moves follows after the loop.
        ASSERT_GE(moves.size(), path.points.size());
        const qvtest::kinematics::ForwardKinematics chain(*definition, ToV(origin), length);
        std::vector<int32_t> sources;
        for (const post::qvPostedMove* move : moves)
        {
            ASSERT_FALSE(move->HasNoInput());
            // An inserted move has no path point of its own to be compared with, so it is left out
            // of both the pose check and the list of sources.
            if (move->IsInputInserted())
                continue;
            const int32_t source = move->GetInputMoveIndex();
            sources.push_back(source);
            if (c.kind == 2)
            {
                const auto* five = dynamic_cast<const post::qvPosted5axMove*>(move);
                ASSERT_NE(nullptr, five);
                qvtest::kinematics::ExpectPose(chain, *five, ToV(path.points[source]),
                                               ToV(path.axes[source]), 1e-8, 1e-9);
            }
            else
            {
                const auto* six = dynamic_cast<const post::qvPosted6axMove*>(move);
                ASSERT_NE(nullptr, six);
                qvtest::kinematics::ExpectPose(chain, *six, ToV(path.points[source]),
                                               ToV(path.axes[source]), 1e-8, 1e-9);
            }
        }
        std::vector<int32_t> expected;
        for (int32_t i = 0; i < int32_t(path.points.size()); ++i)
            expected.push_back(i);
        // Comparing the whole list shows that the twelve input moves each appear once and in
        // order; a lost, doubled or swapped move makes it fail.
        EXPECT_EQ(expected, sources);
    }
}

// PostMove of 5 and 6 axes gives the primary move and the mirror record:
// both stand the tool at the same place the same way.
TEST(PostingFacade, PostMoveOfFiveAndSixAxesPairsTheMoveWithItsMirror)
{
    struct Case
    {
        const char* file;
        P point;
    };
    for (const Case& c :
         {Case{"mill5x_tt.xml", P(410, 400, -700)}, Case{"mill6x_ht.xml", P(610, 440, -650)}})
    {
        SCOPED_TRACE(c.file);
        const misc::qvAutoPointer<post::qvMachDef> definition = ReadMachine(c.file);
        const double length = 40.0;
        qvLTX5AxBase facade(definition, post::qv5axControlDef(), Parameters(), P(), length);
        const double t = 20.0 * qvtest::kinematics::kPi / 180.0;
        // The tool leans 20 degrees about y. A lean away from the vertical lets the two solutions
        // differ clearly in their rotary angles.
        const P axis(std::sin(t), 0.0, std::cos(t));
        const auto pair =
            facade.PostMove(qvtest::Move5ax(c.point, axis, 300.0), static_cast<Types>(3));
        ASSERT_FALSE(pair.first.IsNull());
        ASSERT_FALSE(pair.second.IsNull());
        // The type is passed as a bare number cast to the enumeration and must come back unchanged
        // on the primary move.
        EXPECT_EQ(3, pair.first->GetType());
        const qvtest::kinematics::ForwardKinematics chain(*definition, ToV(P()), length);
        // The mirror is a record of axis values, not a posted move, so it is copied into the form
        // the kinematic chain accepts.
        qvtest::kinematics::Axes mirror;
        mirror.x = pair.second->x;
        mirror.y = pair.second->y;
        mirror.z = pair.second->z;
        mirror.first = pair.second->firstAngle;
        mirror.second = pair.second->secondAngle;
        qvtest::kinematics::Axes primary;
        if (const auto* six = dynamic_cast<const post::qvPosted6axMove*>(&*pair.first))
        {
            qvtest::kinematics::ExpectPose(chain, *six, ToV(c.point), ToV(axis), 1e-8, 1e-9);
            primary = qvtest::kinematics::AxesOf(*six);
            // The mirror record supplies two angles only. The third axis is fixed, so its value is
            // taken from the primary move; without it the chain would place the mirrored tool
            // using an unrelated angle.
            mirror.third = six->GetAngle(2);
        }
        else
        {
            const auto* five = dynamic_cast<const post::qvPosted5axMove*>(&*pair.first);
            ASSERT_NE(nullptr, five);
            qvtest::kinematics::ExpectPose(chain, *five, ToV(c.point), ToV(axis), 1e-8, 1e-9);
            primary = qvtest::kinematics::AxesOf(*five);
        }
        // Runs the mirrored axis values forward to a tool tip and direction in the part, which
        // must equal the pose that was asked for.
        const qvtest::kinematics::Pose pose = chain.InPart(mirror);
        qvtest::kinematics::ExpectNear(c.point, pose.tip, 1e-8, "mirror tip");
        qvtest::kinematics::ExpectNear(axis, pose.orientation, 1e-9, "mirror orientation");
        // Two solutions, not one twice.
        EXPECT_GT(std::fabs(std::remainder(double(primary.second - mirror.second), 360.0)), 1.0);

        const auto limited = facade.PostMoveWithinMachLimits(qvtest::Move5ax(c.point, axis, 300.0),
                                                             post::qvPostedMove::CONTOUR);
        ASSERT_FALSE(limited.first.IsNull());
        // Compared exactly: for this reachable point the entry that heeds the limits has to choose
        // the same primary solution as the plain one.
        EXPECT_EQ(T(pair.first->GetMachinePosition()), T(limited.first->GetMachinePosition()));
    }
}

TEST(PostingFacade, EveryEntryRefusesAnUnknownKindWith5031)
{
    // Construction with the unknown kind succeeds; the refusal comes from each posting call. That
    // is why the facade is built outside the checks.
    qvLTX5AxBase facade(Kind4MachDef(), post::qv5axControlDef(), Parameters(), P(), 0.0);
    const auto path = Path({0.0, 1.0});
    const MovePointer move = qvtest::Move3ax(P(1, 2, 3));
    ExpectPostError([&] { facade.Post(*path); }, 5031);
    ExpectPostError([&] { facade.PostMove(move, post::qvPostedMove::CONTOUR); }, 5031);
    ExpectPostError([&] { facade.PostMoveWithinMachLimits(move, post::qvPostedMove::CONTOUR); },
                    5031);
}

// The refusal happens in the constructor, so no facade with a null definition ever exists. The
// error is the general exception with code 0, not a posting error.
TEST(PostingFacade, ANullDefinitionIsRefused)
{
    qvtest::ExpectError<misc::qvException>(
        []
        {
            qvLTX5AxBase(misc::qvAutoPointer<post::qvMachDef>(), post::qv5axControlDef(),
                         Parameters(), P(), 0.0);
        },
        0, kNullAccess);
}

// ---- the result ----

TEST(PostingFacade, AnEmptyToolPathEmptiesAPreviousResult)
{
    struct Case
    {
        const char* name;
        std::function<misc::qvAutoPointer<cadcam::qvToolPath>()> path;
    };
    // Three ways for a path to hold nothing: no pass at all, a pass without content, and a contour
    // without moves. Each can fail differently in code that reaches for the first move.
    const std::vector<Case> cases = {
        {"no pass",
         []
         {
             return misc::qvAutoPointer<cadcam::qvToolPath>(
                 new cadcam::qvToolPath(qvUnitsFactory::METRIC));
         }},
        {"empty first pass", [] { return PostToolPathBuilder().Pass().Get(); }},
        {"first pass without moves",
         [] { return PostToolPathBuilder().Contour().Lines({}).Get(); }},
    };
    // Factories rather than finished objects, so every combination of machine and empty path
    // starts from a fresh definition.
    const std::vector<std::function<misc::qvAutoPointer<post::qvMachDef>()>> machines = {
        [] { return misc::qvAutoPointer<post::qvMachDef>(new post::qv3axMachDef(Machine3ax())); },
        []
        {
            return misc::qvAutoPointer<post::qvMachDef>(
                new post::qv4axMachDef(four_axis_oracle::MakeDefinition(Table4ax())));
        },
        [] { return ReadMachine("mill5x_tt.xml"); }, [] { return ReadMachine("mill6x_ht.xml"); }};
    // Moves each kind can post.
    const auto twoMoves = [](int kind) {
        // Kinds below 2, with three and four axes, get upright tools near the origin. The others
        // need a leaning tool near their table. The returned smart pointer keeps the path alive
        // after the temporary TiltedPath is gone.
        return kind < 2 ? Path({0.0, 1.0}) : TiltedPath(P(402, 398, -700), 2).path;
    };
    for (const auto& make : machines)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            const misc::qvAutoPointer<post::qvMachDef> definition(make());
            SCOPED_TRACE(definition->GetNumberOfAxes());
            qvLTX5AxBase facade(definition, post::qv5axControlDef(), Parameters(), P(), 0.0);
            // Posting two moves first matters: without a filled result, the zero on the next line
            // would also hold for a facade that does nothing with empty paths.
            ASSERT_EQ(2u, facade.Post(*twoMoves(definition->GetNumberOfAxes())).Size());
            EXPECT_EQ(0u, facade.Post(*c.path()).Size());
        }
}

TEST(PostingFacade, AFailedRunLeavesNothingOfIt)
{
    qvLTX5AxBase facade(Machine3ax(), post::qv5axControlDef(), Parameters(), P(), 0.0);
    ASSERT_EQ(2u, facade.Post(*Path({0.0, 1.0})).Size());
    // An inch path on a metric machine: the creator refuses it.
    const auto inch = PostToolPathBuilder(qvUnitsFactory::INCH)
                          .Contour()
                          .Lines({qvtest::Move3ax(P(0, 0, 0)), qvtest::Move3ax(P(1, 0, 0))})
                          .Get();
    // The following run must give exactly 3 moves. Had the two from the first run stayed and been
    // appended to, the count would be 5.
    ExpectPostError([&] { facade.Post(*inch); }, 5033);
    // The facade's result is the one a later successful run gives.
    EXPECT_EQ(3u, facade.Post(*Path({0.0, 1.0, 2.0})).Size());
}

// Shows that the facade keeps its own copies of the definition, control, parameters and origin,
// and does not rely on the caller's objects after construction.
TEST(PostingFacade, PostsAfterTheCallersObjectsAreGone)
{
    auto workpiece = std::make_unique<Matrix>();
    workpiece->SetIdentity();
    (*workpiece)(0, 3) = 7.0;
    auto definition =
        std::make_unique<post::qv3axMachDef>(Machine3ax(MatrixPointer(new Matrix(*workpiece))));
    auto control = std::make_unique<post::qv5axControlDef>();
    auto parameters = std::make_unique<post::qvLTXParam>(Parameters());
    auto origin = std::make_unique<P>(1.0, 2.0, 3.0);
    // The facade receives this very pointer, and the matrix behind it is set to 1000 after
    // construction. If the facade shared the matrix, x would come out as 4 + 1000 + 1 = 1005
    // instead of 12.
    misc::qvAutoPointer<post::qvMachDef> shared(new post::qv3axMachDef(*definition));
    std::unique_ptr<qvLTX5AxBase> facade(
        new qvLTX5AxBase(shared, *control, *parameters, *origin, 10.0));
    // The caller changes its matrix and lets everything go.
    (*shared->GetWorkpieceTransform())(0, 3) = 1000.0;
    shared = misc::qvAutoPointer<post::qvMachDef>();
    definition.reset();
    control.reset();
    parameters.reset();
    origin.reset();
    const std::vector<const post::qvPostedMove*> moves = Moves(facade->Post(*Path({4.0})));
    ASSERT_EQ(1u, moves.size());
    // 4 + 7 (workpiece) + 1 (origin); z 2 + 3 + 10.
    EXPECT_DOUBLE_EQ(12.0, moves[0]->GetMachinePosition().x);
    // The workpiece matrix shifts x alone, so y is the path's 5 plus the origin's 2.
    EXPECT_DOUBLE_EQ(7.0, moves[0]->GetMachinePosition().y);
    EXPECT_DOUBLE_EQ(15.0, moves[0]->GetMachinePosition().z);
    EXPECT_EQ(Triple(1.0, 2.0, 3.0), T(facade->GetPartOrigin()));
    EXPECT_EQ(10.0, facade->GetToolLengthCompensationValue());
    // The getter must show the value from the time of construction too, not the 1000 written
    // later.
    EXPECT_EQ(7.0, (*facade->GetMachDef().GetWorkpieceTransform())(0, 3));
}

TEST(PostingFacade, TheResultOutlivesThePostingCreator)
{
    qvLTX5AxBase facade(four_axis_oracle::MakeDefinition(Table4ax()), post::qv5axControlDef(),
                        Parameters(), P(), 0.0);
    // Taken by value, so the moves are read from a separate path object instead of through the
    // facade.
    const post::qvPostedTP copy = facade.Post(*Path({0.0, 1.0, 2.0}, {0.0, 10.0, 20.0}));
    ASSERT_EQ(3u, copy.Size());
    double x = 0.0;
    // The part position is the programmed point, untouched by the table's turn, so x counts 0, 1,
    // 2 although the tilts differ.
    for (auto it = copy.Begin(); it != copy.End(); ++it, x += 1.0)
        EXPECT_NEAR(x, (*it)->GetPartPosition().x, 1e-12);
}

// The result's moves share their memory with nothing the facade or its
// creator keeps: each lives as long as a pointer to it, beyond the next run
// and the facade, and may be let go on another thread.
TEST(PostingFacade, TheResultsMovesLiveAsLongAsTheirPointers)
{
    // Holds smart pointers, unlike the Moves helper, because these moves must survive both the
    // next run and the facade itself.
    std::vector<post::qvPostedTP::MovePointer> kept;
    post::qvPostedTP second;
    {
        qvLTX5AxBase facade(four_axis_oracle::MakeDefinition(Table4ax()), post::qv5axControlDef(),
                            Parameters(), P(), 0.0);
        // A reference to the facade's own result, which the next Post overwrites. The moves
        // therefore have to be copied into kept before that call.
        const post::qvPostedTP& first = facade.Post(*Path({0.0, 1.0, 2.0}, {0.0, 10.0, 20.0}));
        ASSERT_EQ(3u, first.Size());
        for (auto it = first.Begin(); it != first.End(); ++it)
            kept.push_back(*it);
        // The next run replaces the result; the kept moves stay.
        second = facade.Post(*Path({5.0, 6.0, 7.0, 8.0}, {0.0, 5.0, 10.0, 15.0}));
        ASSERT_EQ(4u, second.Size());
    }
    // The facade has been destroyed at the end of the block above, so from here on the pointers
    // alone keep the moves alive.
    ASSERT_EQ(3u, kept.size());
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_NEAR(double(i), kept[i]->GetPartPosition().x, 1e-12);
    // A copy of a kept move is a plain move of its kind.
    post::qvPostedTP::MovePointer clone;
    kept[1]->Clone(clone);
    // Comparing typeid demands the exact class, whereas a dynamic_cast would also accept a class
    // derived from it.
    EXPECT_EQ(typeid(post::qvPosted4axMove), typeid(*clone));
    EXPECT_TRUE(*clone == *kept[1]);
    // Releases the moves on a thread other than the one that made them. The immediate join means
    // the two threads never touch the vector at the same time.
    std::thread([&kept] { kept.clear(); }).join();
    double x = 5.0;
    for (auto it = second.Begin(); it != second.End(); ++it, x += 1.0)
        EXPECT_NEAR(x, (*it)->GetPartPosition().x, 1e-12);
    std::thread([&second] { second.Clear(); }).join();
    // Read last, after the original and the second result are gone, to show that the clone depends
    // on neither. It came from kept[1], hence x = 1.
    EXPECT_NEAR(1.0, clone->GetPartPosition().x, 1e-12);
}

TEST(PostingFacade, ACopyHasTheSettingsButNoResultAndNoMatrix)
{
    post::qvLTXParam parameters = Parameters();
    // A value different from the one in Parameters(), so that equal parameters below mean the
    // setting really was copied.
    parameters.SetAngleStep(2.5);
    qvLTX5AxBase facade(Machine3ax(), post::qv5axControlDef(), parameters, P(1, 2, 3), 8.0);
    MatrixPointer align(new Matrix());
    align->SetIdentity();
    facade.SetAlignMatrix(align);
    ASSERT_EQ(1u, facade.Post(*Path({0.0})).Size());
    // Copying carries over definition, parameters, origin and tool length, but the align matrix
    // stays with the source. A caller that needs it in the copy must set it again.
    const qvLTX5AxBase copy(facade);
    EXPECT_FALSE(copy.IsAlignMatrixValide());
    EXPECT_TRUE(copy.GetAlignMatrix().IsNull());
    EXPECT_TRUE(facade.IsAlignMatrixValide());
    EXPECT_EQ(facade.GetMachDef(), copy.GetMachDef());
    EXPECT_EQ(facade.GetPar(), copy.GetPar());
    EXPECT_EQ(Triple(1.0, 2.0, 3.0), T(copy.GetPartOrigin()));
    EXPECT_EQ(8.0, copy.GetToolLengthCompensationValue());
    // A copy of a copy must be able to post for itself; an empty pass has to leave it with an
    // empty result.
    qvLTX5AxBase second(copy);
    EXPECT_EQ(0u, second.Post(*PostToolPathBuilder().Pass().Get()).Size());
}

// Fixes a difference between the entries: Post ignores the align matrix while PostMove applies it.
// With a shift of 100 in x, the same x = 3 gives 3 from Post and 103 from PostMove.
TEST(PostingFacade, PostDoesNotHandItsAlignMatrixToTheCreators)
{
    qvLTX5AxBase facade(Machine3ax(), post::qv5axControlDef(), Parameters(), P(), 0.0);
    MatrixPointer shift(new Matrix());
    shift->SetIdentity();
    (*shift)(0, 3) = 100.0;
    facade.SetAlignMatrix(shift);
    const std::vector<const post::qvPostedMove*> moves = Moves(facade.Post(*Path({3.0})));
    ASSERT_EQ(1u, moves.size());
    EXPECT_DOUBLE_EQ(3.0, moves[0]->GetMachinePosition().x);
    // PostMove does.
    const auto pair = facade.PostMove(qvtest::Move3ax(P(3, 0, 0)), post::qvPostedMove::CONTOUR);
    EXPECT_DOUBLE_EQ(103.0, pair.first->GetMachinePosition().x);
}

// ---- single moves ----

TEST(PostingFacade, PostMoveOfThreeAndFourAxesHasNoMirror)
{
    const Machine4 machine = Table4ax();
    const std::vector<misc::qvAutoPointer<post::qvMachDef>> definitions = {
        misc::qvAutoPointer<post::qvMachDef>(new post::qv3axMachDef(Machine3ax())),
        misc::qvAutoPointer<post::qvMachDef>(
            new post::qv4axMachDef(four_axis_oracle::MakeDefinition(machine)))};
    for (size_t kind = 0; kind < definitions.size(); ++kind)
    {
        SCOPED_TRACE(kind);
        qvLTX5AxBase facade(definitions[kind], post::qv5axControlDef(), Parameters(), P(), 5.0);
        const MovePointer move = qvtest::Move5ax(P(1, 2, 3), kZ, 100.0);
        const auto pair = facade.PostMove(move, static_cast<Types>(2));
        ASSERT_FALSE(pair.first.IsNull());
        EXPECT_TRUE(pair.second.IsNull());
        EXPECT_EQ(2, pair.first->GetType());
        // Both machines give 3 + 5 = 8: the tool is upright, so the four-axis table does not turn
        // and its offset axis has no effect. The four-axis result passes through trigonometry and
        // gets a wider tolerance.
        EXPECT_NEAR(8.0, pair.first->GetMachinePosition().z, kind == 0 ? 1e-12 : 1e-9);
        if (kind == 0)
            EXPECT_NE(nullptr, dynamic_cast<const post::qvPosted3axMove*>(&*pair.first));
        else
            EXPECT_NE(nullptr, dynamic_cast<const post::qvPosted4axMove*>(&*pair.first));
        const auto limited = facade.PostMoveWithinMachLimits(move, post::qvPostedMove::CONTOUR);
        ASSERT_FALSE(limited.first.IsNull());
        EXPECT_TRUE(limited.second.IsNull());
        EXPECT_EQ(T(pair.first->GetMachinePosition()), T(limited.first->GetMachinePosition()));
    }
}

// An unreachable move has to surface as the exception itself, not as a pair of null pointers.
TEST(PostingFacade, PostMoveWithinLimitsPassesTheCreatorsLimitError)
{
    post::qvLTXParam parameters = Parameters();
    // The limits are switched on explicitly, so that x = 505 is measured against the machine's
    // maximum of 500.
    parameters.SetMachineLimits(post::qvLTXParam::ALL_LIMITS);
    qvLTX5AxBase facade(Machine3ax(), post::qv5axControlDef(), parameters, P(), 0.0);
    try
    {
        facade.PostMoveWithinMachLimits(qvtest::Move3ax(P(505, 0, 0)), post::qvPostedMove::CONTOUR);
        // Reached only if the call returns normally. Without it, a missing exception would let the
        // test pass.
        ADD_FAILURE() << "nothing thrown";
    }
    catch (const post::qvPostException& e)
    {
        EXPECT_EQ(5008u, e.GetErrorCode());
    }
}

// ---- move types ----

TEST(PostingFacade, PostedMoveTypeIsSixForContoursAndTheLinkTypeForLinks)
{
    // One contour followed by links of type 0, 5, 6 and -1. The first two are the ends of the
    // accepted range tried here, and the last two lie just outside it.
    auto path = PostToolPathBuilder()
                    .Contour()
                    .Lines({qvtest::Move3ax(P(0, 0, 0))})
                    .Link(0)
                    .Lines({qvtest::Move3ax(P(1, 0, 0))})
                    .Link(5)
                    .Lines({qvtest::Move3ax(P(2, 0, 0))})
                    .Link(6)
                    .Lines({qvtest::Move3ax(P(3, 0, 0))})
                    .Link(-1)
                    .Lines({qvtest::Move3ax(P(4, 0, 0))})
                    .Get();
    qvLTX5AxBase facade(Machine3ax(), post::qv5axControlDef(), Parameters(), P(), 0.0);
    // One move per section: the move positions walk the sections.
    auto it = path->begin();
    EXPECT_EQ(6, facade.GetPostedMoveType(*path, it));
    // Stepping the iterator inside the argument moves it to the next section, which works because
    // each section holds a single move.
    EXPECT_EQ(0, facade.GetPostedMoveType(*path, ++it));
    EXPECT_EQ(5, facade.GetPostedMoveType(*path, ++it));
    // Visits the links of type 6 and -1. The comma operator advances the iterator before the check
    // runs, and the lambda reads it by reference. Type 6 is refused for a link, although it is the
    // value returned for contours.
    for (int i = 0; i < 2; ++i)
        ++it, qvtest::ExpectError<qvLintrexException>([&] { facade.GetPostedMoveType(*path, it); },
                                                      2637, "Unknown move type.");
}

} // namespace
} // namespace test_posting_facade
