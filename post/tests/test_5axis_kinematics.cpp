/*
 * Checks the 5-axis kinematics against an independent long-double model on random machines, and
 * against angles worked out by hand on simple ones. A Machine is turned into a library definition,
 * Compute5axSolutions returns two angle pairs for a tool direction t, and the pairs are run
 * forward again for comparison. Further tests cover the edges of the inverse: directions where one
 * angle is free, directions out of reach, and the order of the two pairs.
 */
#include "post/library/qv5axKinematics.h"
#include "post/library/qvPostException.h"
#include "post/tests/five_axis_oracle.h"
#include "testing/qvPostKinematics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace test_5axis_kinematics
{

namespace
{

using measures::qvUnitsFactory;
using P = post::qvMachDef::Point;
using Matrix = post::qvMachDef::Matrix;
using MatrixPointer = post::qvMachDef::MatrixPointer;
using Solutions = post::qvPosted5axTPCreator::qv5axSolutions;

constexpr double kPoleTolerance = 0.01;
// Margin of the reach test: a squared term of -5e-11 still counts as zero, while -1e-9 is refused.
constexpr double kPathTolerance = 1e-10;
using namespace qvtest::kinematics;
using five_axis_oracle::Machine;
using five_axis_oracle::MakeDefinition;
using five_axis_oracle::OracleMachinePosition;
using five_axis_oracle::OracleOrientation;

// Three independent normal draws have no preferred direction, so the normalised vector is spread
// evenly over the sphere; uniform draws from a cube would favour its corners.
P RandomUnit(std::mt19937_64& random)
{
    std::normal_distribution<double> normal;
    const V v = Unit({normal(random), normal(random), normal(random)});
    return P(static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z));
}

P RandomPoint(std::mt19937_64& random, double size)
{
    std::uniform_real_distribution<double> uniform(-size, size);
    return P(uniform(random), uniform(random), uniform(random));
}

// A right-handed orthonormal frame turned away from the identity.
void RandomFrame(std::mt19937_64& random, P& x, P& y, P& z)
{
    const V a = ToV(RandomUnit(random));
    V b = ToV(RandomUnit(random));
    // Takes out of b its part along a, leaving a perpendicular vector. Two parallel draws would
    // leave nothing to normalise.
    b = Unit(b - a * Dot(a, b));
    const V c = Cross(a, b);
    x = P(static_cast<double>(a.x), static_cast<double>(a.y), static_cast<double>(a.z));
    y = P(static_cast<double>(b.x), static_cast<double>(b.y), static_cast<double>(b.z));
    z = P(static_cast<double>(c.x), static_cast<double>(c.y), static_cast<double>(c.z));
}

// The oracle turns two drawn angles into t, so t is reachable by construction. The drawn angles
// are not compared with the result, because two pairs lead to the same t; both returned pairs are
// run forward and must reproduce t, the machine position and the part point.
TEST(FiveAxisKinematics, RandomMachinesAgreeWithTheOracle)
{
    std::mt19937_64 random(20261216);
    std::uniform_real_distribution<double> angle(-170.0, 170.0);
    std::uniform_real_distribution<double> length(0.0, 250.0);
    for (int32_t configuration : {0, 1, 2, 3})
    {
        int checked = 0;
        for (int round = 0; checked < 200 && round < 2000; ++round)
        {
            Machine m{};
            m.configuration = configuration;
            m.spindle = RandomUnit(random);
            m.first = RandomUnit(random);
            m.second = RandomUnit(random);
            // Clear of the poles: a usable axis pair and spindle.
            const double cosine =
                m.first.x * m.second.x + m.first.y * m.second.y + m.first.z * m.second.z;
            const double o =
                m.spindle.x * m.second.x + m.spindle.y * m.second.y + m.spindle.z * m.second.z;
            // 0.9 is the cosine of about 26 degrees. With nearly parallel axes the second turn
            // hardly changes the tilt from the first axis, and a spindle near the second axis is
            // hardly moved by turning about it.
            if (std::fabs(cosine) > 0.9 || std::fabs(o) > 0.9)
                continue;
            m.firstPoint = RandomPoint(random, 300.0);
            m.secondPoint = RandomPoint(random, 300.0);
            // The oracle applies neither holder nor tool length in configuration 0, so both are
            // zero there.
            m.holder = configuration == 0 ? P() : RandomPoint(random, 20.0);
            RandomFrame(random, m.xAxis, m.yAxis, m.zAxis);
            const post::qv5axMachDef definition = MakeDefinition(m);

            const double a1 = angle(random), a2 = angle(random);
            const V tv = Unit(OracleOrientation(m, a1, a2));
            const P t(static_cast<double>(tv.x), static_cast<double>(tv.y),
                      static_cast<double>(tv.z));
            const long double l = Dot(tv, ToV(m.first));
            // Within about 8 degrees of the first axis a turn about it barely moves t, so the
            // first angle would be poorly determined.
            if (std::fabs(static_cast<double>(l)) > 0.99)
                continue;
            const double toolLength = configuration == 0 ? 0.0 : length(random);
            const P part = RandomPoint(random, 200.0);
            const P origin = RandomPoint(random, 100.0);

            const Solutions result =
                post::Compute5axSolutions(definition, t, kPoleTolerance, kPathTolerance, false);
            ASSERT_EQ(result.singular, 0);
            const std::pair<double, double> pairs[2] = {{result.firstAngle1, result.secondAngle1},
                                                        {result.firstAngle2, result.secondAngle2}};
            for (const auto& pair : pairs)
            {
                const std::string what = "configuration " + std::to_string(configuration) +
                                         " round " + std::to_string(round) + " angles " +
                                         std::to_string(pair.first) + ", " +
                                         std::to_string(pair.second);
                ExpectNear(t, OracleOrientation(m, pair.first, pair.second), 1e-9,
                           "spindle onto t, " + what);
                const P position = post::Compute5axMachinePosition(definition, origin, toolLength,
                                                                   part, pair.first, pair.second);
                ExpectNear(position,
                           OracleMachinePosition(m, ToV(origin), toolLength, ToV(part), pair.first,
                                                 pair.second),
                           1e-9, "position, " + what);
                // Inverse of the previous call: the same origin, length and angles must lead back
                // to the part point.
                const P back = post::Compute5axPartPoint(definition, origin, toolLength, position,
                                                         pair.first, pair.second);
                ExpectNear(back, ToV(part), 1e-9, "part point, " + what);
                const double rad = static_cast<double>(kPi / 180.0L);
                // This function takes radians, whereas the position functions take the angles in
                // degrees.
                const P turned = post::Compute5axToolOrientation(definition, pair.first * rad,
                                                                 pair.second * rad);
                ExpectNear(turned, tv, 1e-9, "orientation, " + what);
            }
            ++checked;
        }
        // Rejected machines use up rounds, so without this check a loop stopped at 2000 rounds
        // would pass with too few machines.
        EXPECT_EQ(checked, 200) << "configuration " << configuration;
    }
}

struct AnalyticCase
{
    const char* name;
    int32_t configuration;
    P first;
    P second;
    double first1, second1, first2, second2;
};

// t leans 30 degrees from z towards x. On the head-table machine, -30 about -y equals +30 about y
// and takes z straight to t with the table at 0; the other pair leans the head the opposite way
// and turns the table by 180. Table-table has the signs of head-head reversed, because there the
// turns move the part and not the tool.
TEST(FiveAxisKinematics, AnalyticSolutionsAndPositions)
{
    const double s30 = 0.5, c30 = std::sqrt(3.0) / 2.0;
    const P t(s30, 0.0, c30);
    const AnalyticCase cases[] = {
        {"head-table", 2, P(0, 0, -1), P(0, -1, 0), 0.0, -30.0, 180.0, 30.0},
        {"head-head", 1, P(0, 0, 1), P(1, 0, 0), -90.0, -30.0, 90.0, 30.0},
        {"table-table", 3, P(0, 0, 1), P(1, 0, 0), 90.0, 30.0, -90.0, -30.0},
    };
    const P part(10.0, -20.0, 5.0);
    const double length = 100.0;
    for (const AnalyticCase& c : cases)
    {
        Machine m{};
        m.configuration = c.configuration;
        m.spindle = P(0, 0, 1);
        m.first = c.first;
        m.second = c.second;
        m.xAxis = P(1, 0, 0);
        m.yAxis = P(0, 1, 0);
        m.zAxis = P(0, 0, 1);
        const post::qv5axMachDef definition = MakeDefinition(m);
        const Solutions r =
            post::Compute5axSolutions(definition, t, kPoleTolerance, kPathTolerance, false);
        EXPECT_EQ(r.singular, 0) << c.name;
        EXPECT_NEAR(r.firstAngle1, c.first1, 1e-9) << c.name;
        EXPECT_NEAR(r.secondAngle1, c.second1, 1e-9) << c.name;
        EXPECT_NEAR(r.firstAngle2, c.first2, 1e-9) << c.name;
        EXPECT_NEAR(r.secondAngle2, c.second2, 1e-9) << c.name;

        // 100 * t is (50, 0, 86.6). Head-head leaves the part still, and the head-table machine
        // has its table at 0 in the first pair, so both must give about (60, -20, 91.6).
        const P position = post::Compute5axMachinePosition(definition, P(), length, part,
                                                           r.firstAngle1, r.secondAngle1);
        if (c.configuration == 2)
        {
            // M = R1.P + L.R1.t with R1 the table turn by the first angle about (0, 0, -1).
            const V turnedPart = Turn(ToV(part), ToV(c.first), Origin(), c.first1);
            const V turnedTool = Turn(ToV(t), ToV(c.first), Origin(), c.first1);
            ExpectNear(position, turnedPart + turnedTool * length, 1e-9, c.name);
        }
        else if (c.configuration == 1)
            ExpectNear(position, ToV(part) + ToV(t) * length, 1e-9, c.name);
    }
}

Machine DefaultMachine()
{
    Machine m{};
    m.configuration = 2;
    m.spindle = P(0, 0, 1);
    m.first = P(0, 0, -1);
    m.second = P(0, -1, 0);
    m.xAxis = P(1, 0, 0);
    m.yAxis = P(0, 1, 0);
    m.zAxis = P(0, 0, 1);
    return m;
}

// Both directions count as the pole, where the first angle is free and set to exactly 0. The
// second direction leans by 0.005 degrees, yet its second angle must be 0 within 1e-9: the tilt is
// dropped, not passed on as an angle.
TEST(FiveAxisKinematics, DefaultDefinitionAtThePole)
{
    const post::qv5axMachDef definition;
    const double tiny = std::sin(0.005 * 3.141592653589793 / 180.0);
    const P orientations[] = {P(0, 0, 1), P(tiny, 0.0, std::sqrt(1.0 - tiny * tiny))};
    for (const P& t : orientations)
    {
        const Solutions r =
            post::Compute5axSolutions(definition, t, kPoleTolerance, kPathTolerance, true);
        EXPECT_EQ(r.singular, 1) << t.x;
        EXPECT_EQ(r.firstAngle1, 0.0);
        EXPECT_EQ(r.firstAngle2, 0.0);
        EXPECT_NEAR(r.secondAngle1, 0.0, 1e-9);
        EXPECT_NEAR(r.secondAngle2, 0.0, 1e-9);
    }
}

TEST(FiveAxisKinematics, SpindleAlongTheSecondAxisLeavesItsAngleUndetermined)
{
    // The spindle within the pole tolerance of the second axis.
    Machine m = DefaultMachine();
    m.configuration = 3;
    m.first = P(0, 0, 1);
    m.second = P(1, 0, 0);
    const double a = 0.005 * 3.141592653589793 / 180.0;
    m.spindle = P(std::cos(a), 0.0, std::sin(a));
    // With the second angle at 0 the spindle counts as lying along x. A table turn of a1 moves the
    // tool by -a1 as seen from the part, so -90 about z takes x to y, and both pairs coincide.
    const Solutions r = post::Compute5axSolutions(MakeDefinition(m), P(0, 1, 0), kPoleTolerance,
                                                  kPathTolerance, false);
    EXPECT_EQ(r.singular, 2);
    EXPECT_EQ(r.secondAngle1, 0.0);
    EXPECT_EQ(r.secondAngle2, 0.0);
    EXPECT_NEAR(r.firstAngle1, -90.0, 1e-9);
    EXPECT_NEAR(r.firstAngle2, -90.0, 1e-9);
}

// Table-table with the spindle 30 degrees from z in the x-z plane: reachable
// orientations lie at least 30 degrees from z.
Machine TiltedSpindleMachine()
{
    Machine m = DefaultMachine();
    m.configuration = 3;
    m.first = P(0, 0, 1);
    m.second = P(1, 0, 0);
    // Turning about x keeps the x component at 0.5, so z reaches at most sqrt(1 - 0.25) = 0.866,
    // the cosine of 30 degrees; the turn about z leaves that unchanged.
    m.spindle = P(0.5, 0.0, std::sqrt(3.0) / 2.0);
    return m;
}

// The turn about x must give the spindle the z component of t, which leaves y^2 = 1 - 1/4 - z^2. A
// positive value has two roots and so two angle pairs. At 20 degrees it is 0.75 - 0.883 = -0.133,
// and no pair exists. Just below zero, the path tolerance of 1e-10 decides whether the value is
// taken as zero.
TEST(FiveAxisKinematics, UnreachableOrientationsAndTheirMargin)
{
    const post::qv5axMachDef definition = MakeDefinition(TiltedSpindleMachine());
    const double c30 = std::sqrt(3.0) / 2.0;
    struct Case
    {
        const char* name;
        double cosineSquared; // cos^2 of the angle between t and z; g2 = 3/4 - this
        bool throws;
    };
    const Case cases[] = {
        {"20 degrees from z",
         std::cos(20.0 * 3.141592653589793 / 180.0) * std::cos(20.0 * 3.141592653589793 / 180.0),
         true},
        {"just beyond the margin", c30 * c30 + 1e-9, true},
        {"within the margin", c30 * c30 + 5e-11, false},
    };
    for (const Case& c : cases)
    {
        // Starting from the squared cosine sets the distance to the limit directly; t is then
        // completed to unit length in the x-z plane.
        const double cz = std::sqrt(c.cosineSquared);
        const P t(std::sqrt(1.0 - cz * cz), 0.0, cz);
        if (c.throws)
        {
            try
            {
                post::Compute5axSolutions(definition, t, kPoleTolerance, kPathTolerance, false);
                ADD_FAILURE() << c.name;
            }
            catch (const post::qvPostException& e)
            {
                EXPECT_EQ(e.GetErrorCode(), 5000u) << c.name;
            }
            continue;
        }
        const Solutions r =
            post::Compute5axSolutions(definition, t, kPoleTolerance, kPathTolerance, false);
        EXPECT_EQ(r.singular, 0) << c.name;
        // At the limit the two roots merge, so the pairs must be identical and not merely close.
        EXPECT_EQ(r.firstAngle1, r.firstAngle2) << c.name;
        EXPECT_EQ(r.secondAngle1, r.secondAngle2) << c.name;
    }
}

// The last argument of Compute5axSolutions asks for the smaller rotation first. Expected values
// come from a call without it, so the first pair must match one of the plain pairs exactly.
TEST(FiveAxisKinematics, SmallRotationPreference)
{
    struct Case
    {
        const char* name;
        Machine machine;
        P t;
        bool swapped;
    };
    Machine tableTable = DefaultMachine();
    tableTable.configuration = 3;
    tableTable.first = P(0, 0, 1);
    tableTable.second = P(1, 0, 0);
    Machine headTable = DefaultMachine();
    const double s30 = 0.5, c30 = std::sqrt(3.0) / 2.0;
    const Case cases[] = {
        // (90, 30) against (-90, -30): a tie keeps the order.
        {"tie", tableTable, P(s30, 0.0, c30), false},
        // (0, -30) against (180, 30): already the smaller first.
        {"smaller first", headTable, P(s30, 0.0, c30), false},
        // (180, -30) against (0, 30): the second is smaller.
        {"smaller second", headTable, P(-s30, 0.0, c30), true},
    };
    for (const Case& c : cases)
    {
        const post::qv5axMachDef definition = MakeDefinition(c.machine);
        const Solutions plain =
            post::Compute5axSolutions(definition, c.t, kPoleTolerance, kPathTolerance, false);
        const Solutions preferred =
            post::Compute5axSolutions(definition, c.t, kPoleTolerance, kPathTolerance, true);
        const double expectedFirst = c.swapped ? plain.firstAngle2 : plain.firstAngle1;
        const double expectedSecond = c.swapped ? plain.secondAngle2 : plain.secondAngle1;
        EXPECT_EQ(preferred.firstAngle1, expectedFirst) << c.name;
        EXPECT_EQ(preferred.secondAngle1, expectedSecond) << c.name;
        // If both pairs shared a first angle, a missing swap could go unnoticed.
        EXPECT_NE(plain.firstAngle1, plain.firstAngle2) << c.name;
    }
}

} // namespace

} // namespace test_5axis_kinematics
