#include "foundation/misc/qvException.h"
#include "outside/veskan/model/qvVeskanMachineKinematics.h"
#include "post/kernel/qvMachDefReader.h"
#include "post/library/qvMachDef.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// The model's forward kinematics against the closed forms of the test
// machines (testing/data/machines/README.md), written here in long double
// by Rodrigues' formula.
namespace test_machine_kinematics
{

namespace
{

struct V
{
    long double x, y, z;
};
V operator+(V a, V b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V operator-(V a, V b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V operator*(V a, long double s)
{
    return {a.x * s, a.y * s, a.z * s};
}
long double Dot(V a, V b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V Cross(V a, V b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// v turned right-handedly by degrees about the line through c along unit k.
V Turn(V v, V k, V c, long double degrees)
{
    const long double a = degrees * 3.141592653589793238462643383279502884L / 180.0L;
    const V r = v - c;
    return c + r * std::cos(a) + Cross(k, r) * std::sin(a) + k * (Dot(k, r) * (1 - std::cos(a)));
}

misc::qvAutoPointer<post::qvMachDef> ReadMachine(const std::string& file)
{
    const qvMachDefReader reader(std::string(QV_MACHINES_DIR) + "/" + file, "", false, false,
                                 qvMachDefReader::ReparentingsPointer(), false, true, false);
    misc::qvAutoPointer<post::qvMachDef> definition;
    reader.GetMachDefBuilder().GetMachDef()->Clone(definition);
    return definition;
}

struct Case
{
    std::vector<double> axes;
    V tip;
    V axis;
};

void ExpectPoses(const post::qvMachDef& machine, const std::vector<Case>& cases, V origin,
                 double length)
{
    const cadcam::qvTPoint3d<double> o(double(origin.x), double(origin.y), double(origin.z));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.axes));
        const veskan::qvToolPose pose =
            veskan::ComputeToolPose(machine, o, length, c.axes.data(), c.axes.size());
        EXPECT_NEAR(pose.m_tip.x, double(c.tip.x), 1e-9);
        EXPECT_NEAR(pose.m_tip.y, double(c.tip.y), 1e-9);
        EXPECT_NEAR(pose.m_tip.z, double(c.tip.z), 1e-9);
        EXPECT_NEAR(pose.m_axis.x, double(c.axis.x), 1e-12);
        EXPECT_NEAR(pose.m_axis.y, double(c.axis.y), 1e-12);
        EXPECT_NEAR(pose.m_axis.z, double(c.axis.z), 1e-12);
    }
}

const V kX{1, 0, 0}, kZ{0, 0, 1};

} // namespace

// mill3x: the workpiece a translation W, the spindle d = 150 above the tip:
// axes = W p + origin + L z + d z.
TEST(MachineKinematics, ThreeAxisTipIsTheAxesLessTheChain)
{
    const auto machine = ReadMachine("mill3x.xml");
    const V w{381, 203, -650}, origin{5, -3, 2};
    const long double length = 20, d = 150;
    std::vector<Case> cases;
    for (V p : {V{0, 0, 0}, V{10, 20, 30}, V{-7.5, 3.25, -12}})
    {
        const V a = p + w + origin + kZ * (length + d);
        cases.push_back({{double(a.x), double(a.y), double(a.z)}, p, kZ});
    }
    ExpectPoses(*machine, cases, origin, double(length));
    EXPECT_EQ(veskan::GetMachineAxisLimits(*machine).size(), 3u);
    EXPECT_EQ(veskan::GetMachineAxisLimits(*machine)[2].m_min, -508.0);
}

// mill4x: the A table turns the part about (1, 0, 0) through c; the tip at
// the turned part point, the axis the spindle's seen from the table.
TEST(MachineKinematics, FourAxisTableTurnsThePartUnderTheTool)
{
    const auto machine = ReadMachine("mill4x.xml");
    const V w{300, 254, -520}, c{100, 254, -520}, t{0, 0, -180};
    std::vector<Case> cases;
    for (long double angle : {0.0L, 30.0L, -90.0L, 135.0L})
        for (V p : {V{0, 0, 0}, V{10, -20, 35}})
        {
            const V a = Turn(p + w, kX, c, angle) - t;
            cases.push_back({{double(a.x), double(a.y), double(a.z), double(angle)},
                             p,
                             Turn(kZ, kX, V{0, 0, 0}, -angle)});
        }
    ExpectPoses(*machine, cases, V{0, 0, 0}, 0.0);
    ASSERT_EQ(veskan::GetMachineAxisLimits(*machine).size(), 4u);
    EXPECT_EQ(veskan::GetMachineAxisLimits(*machine)[3].m_max, 360.0);
}

// mill5x_tt: the A trunnion carries the C table, the part turned a quarter
// about z on it: axes = R(A) R(C) W p - t; the axis R(C, -C) R(A, -A) z,
// brought back through W's rotation. Values: X Y Z C A.
TEST(MachineKinematics, FiveAxisTableTableTurnsThePartByBothTables)
{
    const auto machine = ReadMachine("mill5x_tt.xml");
    const V cA{150, 400, -700}, cC{402, 398, -750}, t{0, 0, -160};
    // W p = (-p.y + 402, p.x + 398, p.z - 720); W^-1 d = (d.y, -d.x, d.z).
    const auto toWorkpiece = [](V p) { return V{-p.y + 402, p.x + 398, p.z - 720}; };
    const auto backDirection = [](V d) { return V{d.y, -d.x, d.z}; };
    std::vector<Case> cases;
    for (const std::vector<long double>& angles :
         std::vector<std::vector<long double>>{{0, 0}, {90, 0}, {30, -45}, {-120, 60}})
        for (V p : {V{0, 0, 0}, V{12, -8, 25}})
        {
            const long double C = angles[0], A = angles[1];
            const V a = Turn(Turn(toWorkpiece(p), kZ, cC, C), kX, cA, A) - t;
            const V axis = Turn(Turn(kZ, kX, V{0, 0, 0}, -A), kZ, V{0, 0, 0}, -C);
            cases.push_back({{double(a.x), double(a.y), double(a.z), double(C), double(A)},
                             p,
                             backDirection(axis)});
        }
    ExpectPoses(*machine, cases, V{0, 0, 0}, 0.0);
    const auto limits = veskan::GetMachineAxisLimits(*machine);
    ASSERT_EQ(limits.size(), 5u);
    EXPECT_EQ(limits[4].m_min, -135.0);
    EXPECT_EQ(limits[4].m_max, 115.0);
}

TEST(MachineKinematics, TooFewValuesForTheKindAreRefused)
{
    const auto machine = ReadMachine("mill5x_tt.xml");
    const double values[4] = {0, 0, 0, 0};
    try
    {
        veskan::ComputeToolPose(*machine, cadcam::qvTPoint3d<double>(), 0.0, values, 4);
        FAIL() << "no error";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(e.GetCompleteErrorMessage(), "the machine has 5 axes, the move 4");
    }
}

TEST(MachineKinematics, RotaryTurnsAreCutInStepsOfADegree)
{
    struct Case
    {
        const char* name;
        std::vector<double> from;
        std::vector<double> to;
        size_t steps;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {"translation alone", {0, 0, 0}, {100, -50, 20}, 1},
        {"no turn", {0, 0, 0, 30, 40}, {5, 0, 0, 30, 40}, 1},
        {"a whole degree", {0, 0, 0, 10}, {0, 0, 0, 11}, 1},
        {"a little more", {0, 0, 0, 10}, {0, 0, 0, 11.5}, 2},
        {"the larger turn counts", {0, 0, 0, 0, 90}, {0, 0, 0, -2.5, 80}, 10},
        {"no number is no turn", {0, 0, 0, nan, 0}, {0, 0, 0, 45, 3}, 3},
        {"fewer values end the count", {0, 0, 0, 0, 0}, {0, 0, 0, 4}, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.steps, veskan::CountRotarySteps(c.from, c.to));
    }
}

} // namespace test_machine_kinematics
