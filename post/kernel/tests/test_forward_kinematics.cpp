#include "post/kernel/qvMachDefReader.h"
#include "post/library/qv3axMachDef.h"
#include "post/library/qv4axKinematics.h"
#include "post/library/qv4axMachDef.h"
#include "post/library/qv5axKinematics.h"
#include "post/library/qv5axMachDef.h"
#include "post/library/qv5axPostSolver.h"
#include "post/library/qv6axMachDef.h"
#include "post/library/qvLTXParam.h"
#include "post/library/qvMachDefUtils.h"
#include "post/library/qvMovePosters.h"
#include "post/library/qvPostConstants.h"
#include "testing/qvPostKinematics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

// The forward chain of testing/qvPostKinematics.h, proved by hand on the test
// machines and by round trips through the post library's inverse kinematics.
namespace test_forward_kinematics
{

namespace
{

using namespace qvtest::kinematics;
using P = post::qvMachDef::Point;
using Matrix = post::qvMachDef::Matrix;
using MatrixPointer = post::qvMachDef::MatrixPointer;
using Definition = misc::qvAutoPointer<post::qvMachDef>;

const std::string kMachineFolder = std::string(QV_MACHINES_DIR) + "/";

// The definition the reader makes of a machine file: the simulation model
// gives the holder and workpiece transforms as well.
Definition ReadMachine(const std::string& file)
{
    const qvMachDefReader reader(kMachineFolder + file, "", false, false,
                                 qvMachDefReader::ReparentingsPointer(), false, true, false);
    Definition definition;
    reader.GetMachDefBuilder().GetMachDef()->Clone(definition);
    return definition;
}

void ExpectV(V actual, V expected, long double tolerance, const std::string& what)
{
    EXPECT_NEAR(static_cast<double>(actual.x), static_cast<double>(expected.x),
                static_cast<double>(tolerance))
        << what;
    EXPECT_NEAR(static_cast<double>(actual.y), static_cast<double>(expected.y),
                static_cast<double>(tolerance))
        << what;
    EXPECT_NEAR(static_cast<double>(actual.z), static_cast<double>(expected.z),
                static_cast<double>(tolerance))
        << what;
}

Axes MakeAxes(long double x, long double y, long double z, long double first = 0,
              long double second = 0, long double third = 0)
{
    Axes a;
    a.x = x;
    a.y = y;
    a.z = z;
    a.first = first;
    a.second = second;
    a.third = third;
    return a;
}

MatrixPointer Translation(double x, double y, double z)
{
    Matrix m;
    m.SetIdentity();
    m(0, 3) = x;
    m(1, 3) = y;
    m(2, 3) = z;
    return MatrixPointer(new Matrix(m));
}

// A unit vector of the sphere from two uniform numbers.
V RandomDirection(std::mt19937& random)
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::uniform_real_distribution<double> phi(0.0, 2.0 * static_cast<double>(kPi));
    const long double z = u(random), a = phi(random);
    const long double r = std::sqrt(1.0L - z * z);
    return {r * std::cos(a), r * std::sin(a), z};
}

} // namespace

// Axis values worked out by hand from the machines' README tables: each row
// gives the axes and the tip and tool axis in part coordinates.
TEST(ForwardKinematicsOracle, HandWorkedPosesOfTheTestMachines)
{
    const struct
    {
        const char* file;
        Axes axes;
        long double toolLength;
        V tip;
        V orientation;
    } cases[] = {
        // Tip (400, 200, -450) less the workpiece shift.
        {"mill3x.xml", MakeAxes(400, 200, -300), 0, {19, -3, 200}, {0, 0, 1}},
        // Tool length adds along -Z.
        {"mill3x.xml", MakeAxes(400, 200, -300), 25, {19, -3, 175}, {0, 0, 1}},
        // Tip (350, 254, -480), turned back -90 about the A line.
        {"mill4x.xml", MakeAxes(350, 254, -300, 90), 0, {50, 40, 0}, {0, 1, 0}},
        // A 90 about (0, 3, -300) from the Z frame, then C 90 about (3, -2, -150).
        {"mill5x_hh.xml", MakeAxes(1000, 600, -100, 90, 90), 0, {-152, -5, 547}, {1, 0, 0}},
        // Tip (402, 400, -560); A undone, then C, then the quarter-turned workpiece.
        {"mill5x_tt.xml", MakeAxes(402, 400, -400, 90, -90), 0, {0, 138, 20}, {0, 1, 0}},
        // B 90 about (2, 0, -180) from the Z frame; C 180 undone about its line.
        {"mill5x_ht.xml", MakeAxes(300, 325, -100, 180, 90), 0, {265.5, 0, 362}, {-1, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        const Definition definition = ReadMachine(c.file);
        ASSERT_FALSE(definition->GetHolderTransform().IsNull());
        ASSERT_FALSE(definition->GetWorkpieceTransform().IsNull());
        const ForwardKinematics chain(*definition, Origin(), c.toolLength);
        const Pose pose = chain.InPart(c.axes);
        ExpectV(pose.tip, c.tip, 1e-12L, "tip");
        ExpectV(pose.orientation, c.orientation, 1e-15L, "orientation");
    }
}

// The 6-axis post file: Y on the table runs the other way, C turns the
// table, B and the third axis A turn the head, A innermost.
TEST(ForwardKinematicsOracle, HandWorkedPoseOfTheSixAxisMachine)
{
    const qvMachDefReader reader(kMachineFolder + "post/mill6x_ht.xml", false, true);
    const post::qvMachDef& definition = *reader.GetMachDefBuilder().GetMachDef();
    ASSERT_EQ(definition.GetNumberOfAxes(), post::qvMachDef::AXES_6);
    const ForwardKinematics chain(definition, Origin(), 100);
    // Reference (500, -100, -50); the tip 100 below it turned 90 about X
    // through (0, 0, -260) from there: (500, -260, -310); C 90 undone about
    // (600, 450, -700).
    const Pose pose = chain.InPart(MakeAxes(500, 100, -50, 90, 0, 90));
    ExpectV(pose.tip, {-110, 550, -310}, 1e-12L, "tip");
    ExpectV(pose.orientation, {-1, 0, 0}, 1e-15L, "orientation");
    // With B at 90 as well: A then B about (0, 0, -200) turn the tip.
    // After A: offset (0, -160, -260) from the reference; B 90 about Y through
    // (0, 0, -200): r = (0, -160, -60) -> (-60, -160, 0), at (-60, -160, -200).
    const Pose both = chain.InPart(MakeAxes(500, 100, -50, 0, 90, 90));
    ExpectV(both.tip, {440, -260, -250}, 1e-12L, "tip with B");
    ExpectV(both.orientation, {0, -1, 0}, 1e-15L, "orientation with B");
}

// A table third axis turns the part about its own line, innermost; with
// an origin and a rotated workpiece transform.
TEST(ForwardKinematicsOracle, SixAxisTableThirdAxisTurnsThePartFirst)
{
    Matrix w;
    w.SetIdentity();
    // A quarter turn about Z and a shift.
    w(0, 0) = 0;
    w(0, 1) = -1;
    w(1, 0) = 1;
    w(1, 1) = 0;
    w(0, 3) = 10;
    w(1, 3) = 20;
    w(2, 3) = 30;
    // First C table about (0, 0, 1) through (100, 0, 0), second B head,
    // third A table about (1, 0, 0) through (0, 50, 0).
    const post::qv6axMachDef definition(
        1, 0, 1, measures::qvUnitsFactory::METRIC, P(0, 0, 1), P(0, 0, 1), P(0, 1, 0), P(1, 0, 0),
        P(100, 0, 0), P(0, 0, -40), P(0, 50, 0), -360, -120, 360, 120, 0, P(-1e5, -1e5, -1e5),
        P(1e5, 1e5, 1e5), P(1, 0, 0), P(0, 1, 0), P(0, 0, 1), MatrixPointer(new Matrix(w)),
        Translation(0, 0, -10), true);
    const ForwardKinematics chain(definition, {1, 2, 3}, 5);
    // Tip at rest: reference (0, 0, 100) + (0, 0, -10) - 5 (0, 0, 1) = (0, 0, 85).
    // A 90 undone about (0, 50, 0): r = (0, -50, 85) turned -90 about X ->
    // (0, 85, 50), at (0, 135, 50). Less the origin: (-1, 133, 47).
    // Undo W: (x - 10, y - 20, z - 30) = (-11, 113, 17), then the quarter turn
    // back: (113, 11, 17). Tool axis (0, 0, 1) -> (0, 1, 0) -> (1, 0, 0).
    const Pose pose = chain.InPart(MakeAxes(0, 0, 100, 0, 0, 90));
    ExpectV(pose.tip, {113, 11, 17}, 1e-12L, "tip");
    ExpectV(pose.orientation, {1, 0, 0}, 1e-15L, "orientation");
    // OnTable stops before the workpiece transform.
    ExpectV(chain.OnTable(MakeAxes(0, 0, 100, 0, 0, 90)).tip, {-1, 133, 47}, 1e-12L, "on table");
}

// The oracle inverts the library's machine positions and agrees with its
// tool orientations on the test machines, variants with turned translation
// axes, no holder, configuration 0, and random origins and tool lengths.
TEST(ForwardKinematicsOracle, InvertsTheFiveAxisMachinePosition)
{
    std::vector<post::qv5axMachDef> definitions;
    for (const char* file : {"mill5x_hh.xml", "mill5x_tt.xml", "mill5x_ht.xml"})
        definitions.push_back(post::qvMachDefUtils::Cast5axMachDef(*ReadMachine(file)));
    // Turned translation axes and a holder with a sideways offset.
    const long double c = std::cos(0.3L), s = std::sin(0.3L);
    const P x(static_cast<double>(c), static_cast<double>(s), 0);
    const P y(static_cast<double>(-s), static_cast<double>(c), 0);
    const P z(0, 0, 1);
    for (int32_t configuration = 0; configuration < 4; ++configuration)
        definitions.push_back(post::qv5axMachDef(
            configuration, measures::qvUnitsFactory::METRIC, P(0, 0.6, 0.8), P(0, 0, 1), P(0, 1, 0),
            P(12, -7, 30), P(-3, 4, -60), -360, -120, 360, 120, P(-1e5, -1e5, -1e5),
            P(1e5, 1e5, 1e5), x, y, z, MatrixPointer(), Translation(1.5, -2.5, -20), true));
    std::mt19937 random(55);
    std::uniform_real_distribution<double> coordinate(-300.0, 300.0);
    std::uniform_real_distribution<double> angle(-170.0, 170.0);
    std::uniform_real_distribution<double> length(0.0, 150.0);
    for (std::size_t d = 0; d < definitions.size(); ++d)
    {
        const post::qv5axMachDef& definition = definitions[d];
        SCOPED_TRACE(testing::Message()
                     << "definition " << d << ", configuration " << definition.GetConfiguration());
        for (int i = 0; i < 50; ++i)
        {
            const P origin(coordinate(random), coordinate(random), coordinate(random));
            const double toolLength = length(random);
            const P part(coordinate(random), coordinate(random), coordinate(random));
            const double a1 = angle(random), a2 = angle(random);
            const P machine =
                post::Compute5axMachinePosition(definition, origin, toolLength, part, a1, a2);
            const ForwardKinematics chain(definition, ToV(origin), toolLength);
            const Pose pose = chain.OnTable(MakeAxes(machine.x, machine.y, machine.z, a1, a2));
            ExpectV(pose.tip, ToV(part), 1e-9L, "tip");
            const V orientation = ToV(
                post::Compute5axToolOrientation(definition, a1 * static_cast<double>(kPi) / 180.0,
                                                a2 * static_cast<double>(kPi) / 180.0));
            EXPECT_LT(static_cast<double>(AngleBetween(pose.orientation, orientation)), 1e-9);
        }
    }
}

// The same for 3 and 4 axes, head and table, through the move posters'
// machine positions.
TEST(ForwardKinematicsOracle, InvertsTheThreeAndFourAxisMachinePositions)
{
    const post::qvLTXParam parameters(measures::qvUnitsFactory::METRIC);
    const P x(0.6, 0.8, 0), y(-0.8, 0.6, 0), z(0, 0, 1);
    const post::qv3axMachDef three(measures::qvUnitsFactory::METRIC, P(0, 0, 1),
                                   P(-1e5, -1e5, -1e5), P(1e5, 1e5, 1e5), x, y, z, MatrixPointer(),
                                   Translation(3, -1, -150), true);
    const post::qv4axMachDef head(post::qv4axMachDef::ROTARY_HEAD, measures::qvUnitsFactory::METRIC,
                                  P(0, 0, 1), P(1, 0, 0), P(4, 9, -120), -360, 360,
                                  P(-1e5, -1e5, -1e5), P(1e5, 1e5, 1e5), x, y, z, MatrixPointer(),
                                  Translation(0, 2, -200), true);
    const post::qv4axMachDef table(
        post::qv4axMachDef::ROTARY_TABLE, measures::qvUnitsFactory::METRIC, P(0, 0, 1),
        P(0, 0.6, 0.8), P(100, 254, -520), -360, 360, P(-1e5, -1e5, -1e5), P(1e5, 1e5, 1e5), x, y,
        z, MatrixPointer(), Translation(0, 0, -180), true);
    std::mt19937 random(56);
    std::uniform_real_distribution<double> coordinate(-300.0, 300.0);
    std::uniform_real_distribution<double> angle(-350.0, 350.0);
    std::uniform_real_distribution<double> length(0.0, 150.0);
    for (int i = 0; i < 50; ++i)
    {
        const P origin(coordinate(random), coordinate(random), coordinate(random));
        const double toolLength = length(random);
        const P part(coordinate(random), coordinate(random), coordinate(random));
        {
            const post::qv3axMovePoster poster(three, parameters, origin, toolLength);
            const P m = post::Compute3axMachinePosition(poster, origin, toolLength, part);
            const Pose pose =
                ForwardKinematics(three, ToV(origin), toolLength).OnTable(MakeAxes(m.x, m.y, m.z));
            ExpectV(pose.tip, ToV(part), 1e-9L, "3 axes");
            ExpectV(pose.orientation, {0, 0, 1}, 1e-15L, "3 axes");
        }
        const double a = angle(random);
        for (const post::qv4axMachDef* four : {&head, &table})
        {
            SCOPED_TRACE(four == &head ? "head" : "table");
            const post::qv4axMovePoster poster(*four, parameters, origin, toolLength);
            const P m = post::Compute4axMachinePosition(poster, origin, toolLength, part, a);
            const Pose pose = ForwardKinematics(*four, ToV(origin), toolLength)
                                  .OnTable(MakeAxes(m.x, m.y, m.z, a));
            ExpectV(pose.tip, ToV(part), 1e-9L, "tip");
            // The head turns the spindle by +a, the table the part by +a.
            const V k = ToV(four->GetRotaryAxisDirection());
            const V expected = Turn({0, 0, 1}, k, Origin(), four == &head ? a : -a);
            EXPECT_LT(static_cast<double>(AngleBetween(pose.orientation, expected)), 1e-12);
        }
    }
}

// Both solutions the solver posts for one CNC move give back its point and
// orientation.
TEST(ForwardKinematicsOracle, ThePrimaryAndMirrorSolutionsOfTheSolverMeetTheMove)
{
    post::qvLTXParam parameters(measures::qvUnitsFactory::METRIC);
    parameters.SetMachineLimits(post::qvLTXParam::NO_LIMITS);
    std::mt19937 random(57);
    std::uniform_real_distribution<double> coordinate(-200.0, 200.0);
    for (const char* file : {"mill5x_hh.xml", "mill5x_tt.xml", "mill5x_ht.xml"})
    {
        SCOPED_TRACE(file);
        post::qv5axMachDef definition = post::qvMachDefUtils::Cast5axMachDef(*ReadMachine(file));
        // The solver works in the workpiece frame.
        definition.SetWorkpieceTransform(MatrixPointer());
        const P origin(coordinate(random), coordinate(random), coordinate(random));
        const double toolLength = 80.0;
        const post::qv5axPostSolver solver(definition, parameters, origin, toolLength);
        const ForwardKinematics chain(definition, ToV(origin), toolLength);
        for (int i = 0; i < 40; ++i)
        {
            const P part(coordinate(random), coordinate(random), coordinate(random));
            V o = RandomDirection(random);
            // Keep clear of the poles of both machines' first axis (Z).
            if (std::fabs(o.z) > 0.98L)
                o = Unit({o.x, o.y + 0.5L, o.z});
            const misc::qvAutoPointer<cadcam::qvCNCMove> move(
                new cadcam::qv5axMove(part, ToP(o), P(), P(), 0, false, 100.0, false, 0, 0.0));
            const post::qvPosted5axPair pair =
                solver.PostCNCMove(move, post::qvPostedMove::CONTOUR, 0, true,
                                   post::kUseParameterTolerance, true, 0.0, false);
            ExpectPose(chain, pair.first, ToV(part), o, 1e-9, 1e-9, "primary");
            ExpectPose(chain, post::GetMirrorMove(pair), ToV(part), o, 1e-9, 1e-9, "mirror");
        }
    }
}

} // namespace test_forward_kinematics
