#include "post/library/qv5axBlending.h"
#include "post/library/qv5axKinematics.h"

#include "post/tests/five_axis_oracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace test_5axis_blending
{

namespace
{

using namespace five_axis_oracle;
using post::qvPosted5axList;
using post::qvPosted5axMove;
using ListPointer = misc::qvAutoPointer<qvPosted5axList>;
using Polynomial = mathdef::qvPolynomial<double>;

constexpr double kToolLength = 100.0;
constexpr double kAngleStep = 3.0;
// Wide enough that every orientation between a neighbour tilted by
// kNeighbourTilt and the pole counts as the pole.
constexpr double kPoleTolerance = 2.0;
constexpr double kNeighbourTilt = 1.0;
constexpr int32_t kLinear = 2;
constexpr int32_t kCubic = 3;

const P kPartOrigin(5.0, -5.0, 12.0);

// Head-table: the table's axis runs along the spindle, so at the pole the
// first angle is undetermined and the second is 0.
Machine PoleMachine()
{
    Machine m{};
    m.configuration = 2;
    m.spindle = P(0, 0, 1);
    m.first = P(0, 0, -1);
    m.second = P(0, -1, 0);
    m.firstPoint = P(10.0, 20.0, 0.0);
    m.secondPoint = P(0.0, 0.0, 150.0);
    m.holder = P(0.0, 0.0, 5.0);
    m.xAxis = P(1, 0, 0);
    m.yAxis = P(0, 1, 0);
    m.zAxis = P(0, 0, 1);
    return m;
}

// Neither rotary axis along the spindle.
Machine TiltingMachine()
{
    Machine m = PoleMachine();
    m.first = P(0, 1, 0);
    m.second = P(1, 0, 0);
    return m;
}

post::qvLTXParam Parameters(int32_t type)
{
    post::qvLTXParam parameters(measures::qvUnitsFactory::METRIC);
    parameters.SetInterpolationType(type);
    parameters.SetAngleStep(kAngleStep);
    parameters.SetPoleAngleTolerance(kPoleTolerance);
    return parameters;
}

P PartPoint(double s)
{
    return P(s, 4.0, -2.0);
}

// A move along the test path: s is its path length from the path's start; a
// second angle of 0 puts it at the pole.
struct Spec
{
    double s;
    double first;
    double second;
};

// A neighbour of a run, just off the pole; a move of the run, at the pole,
// whose first angle the solver completed from the move before it.
Spec Off(double s, double first)
{
    return {s, first, kNeighbourTilt};
}
Spec At(double s, double first)
{
    return {s, first, 0.0};
}

qvPosted5axMove MakeMove(const Machine& m, const post::qv5axMachDef& definition, const Spec& spec,
                         int32_t index, bool withRecord)
{
    const P part = PartPoint(spec.s);
    const P orientation = ToP(Unit(OracleOrientation(m, spec.first, spec.second)));
    const P machine = post::Compute5axMachinePosition(definition, kPartOrigin, kToolLength, part,
                                                      spec.first, spec.second);
    const auto type = static_cast<post::qvPostedMove::Types>(index % 7);
    const double feed = 1000.0 + index;
    const bool rapid = index % 2 == 1;
    if (!withRecord)
        return qvPosted5axMove(machine, part, orientation, spec.first, spec.second, 0, feed, rapid,
                               type);
    return qvPosted5axMove(machine, part, orientation, spec.first, spec.second, 0, feed, rapid,
                           type, P(spec.s, 1.0, 2.0), P(1.0, 0.0, index), index < 2 ? 7 : 8, true,
                           10 * index, false);
}

ListPointer MakeList(const Machine& m, const std::vector<Spec>& specs, bool withRecords = true)
{
    const post::qv5axMachDef definition = MakeDefinition(m);
    ListPointer list(new qvPosted5axList(misc::qvAutoPointer<misc::qvMemoryPool>(
        new misc::qvMemoryPool(qvPosted5axList::GetNodeSize(), 0x40000))));
    for (size_t n = 0; n < specs.size(); ++n)
        list->Append(MakeMove(m, definition, specs[n], static_cast<int32_t>(n), withRecords));
    return list;
}

std::vector<qvPosted5axMove> Moves(const ListPointer& list)
{
    return std::vector<qvPosted5axMove>(list->begin(), list->end());
}

void Blend(const Machine& m, const ListPointer& list, const post::qvLTXParam& parameters)
{
    post::BlendPostedList(list, parameters, MakeDefinition(m), kPartOrigin, kToolLength);
}

// The moves strictly between the given source moves F and L of a list.
std::vector<qvPosted5axMove> Between(const std::vector<qvPosted5axMove>& moves, double sF,
                                     double sL)
{
    std::vector<qvPosted5axMove> result;
    for (const qvPosted5axMove& move : moves)
        if (move.GetPartPosition().x > sF && move.GetPartPosition().x < sL)
            result.push_back(move);
    return result;
}

// Every blended or inserted move stands at the pole of the run (second angle
// 0, its orientation solved as singular) and its machine position is what
// its angles and part point give.
void ExpectConsistentWithTheMachine(const Machine& m, const std::vector<qvPosted5axMove>& moves)
{
    const post::qv5axMachDef definition = MakeDefinition(m);
    for (const qvPosted5axMove& move : moves)
    {
        const std::string what = "move at " + std::to_string(move.GetPartPosition().x);
        EXPECT_EQ(move.GetAngle(1), 0.0) << what;
        const post::qvPosted5axTPCreator::qv5axSolutions solutions = post::Compute5axSolutions(
            definition, move.GetToolOrientation(), kPoleTolerance, 1e-10, false);
        EXPECT_EQ(solutions.singular, 1) << what;
        const V expected = OracleOrientation(m, move.GetAngle(0), move.GetAngle(1));
        const long double cosine = Dot(Unit(expected), ToV(move.GetToolOrientation()));
        EXPECT_GE(static_cast<double>(cosine), std::cos(kPoleTolerance * kPi / 180.0L)) << what;
        ExpectNear(move.GetMachinePosition(),
                   OracleMachinePosition(m, ToV(kPartOrigin), kToolLength,
                                         ToV(move.GetPartPosition()), move.GetAngle(0),
                                         move.GetAngle(1)),
                   1e-9, what);
    }
}

TEST(FiveAxisBlending, AngleJump)
{
    const struct
    {
        double a, b;
        double jump;
        int32_t direction;
    } cases[] = {
        {90.0, -90.0, 180.0, -1}, {-10.0, 350.0, 0.0, 1},   {350.0, 10.0, 340.0, 1},
        {10.0, 350.0, 340.0, -1}, {370.0, 20.0, 10.0, -1},  {0.0, 30.0, 30.0, -1},
        {30.0, 0.0, 30.0, 1},     {-170.0, 170.0, 20.0, 1}, {720.0, 0.0, 0.0, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.a) + " -> " + std::to_string(c.b));
        int32_t direction = 0;
        EXPECT_EQ(post::AngleJump(c.a, c.b, direction), c.jump);
        EXPECT_EQ(direction, c.direction);
    }
}

TEST(FiveAxisBlending, HermiteCubicMeetsItsConditions)
{
    const struct
    {
        double x0, y0, s0, x1, y1, s1;
    } cases[] = {
        {0.0, 0.0, 0.0, 1.0, 1.0, 0.0},   {0.0, 0.0, 2.0, 30.0, 30.0, -1.0},
        {-5.0, 3.0, 1.0, 7.0, -2.0, 4.0}, {100.0, 1.0, 0.0, 100.5, 1.0, 0.0},
        {0.0, 0.0, 1.0, 1e-3, 1e-3, 1.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x0) + ", " + std::to_string(c.x1));
        const Polynomial p = post::HermiteCubic(c.x0, c.y0, c.s0, c.x1, c.y1, c.s1);
        const Polynomial d = mathdef::Derivative(p);
        EXPECT_EQ(p.GetDegree(), 3);
        EXPECT_NEAR(p.Evaluate(c.x0), c.y0, 1e-9);
        EXPECT_NEAR(d.Evaluate(c.x0), c.s0, 1e-9);
        EXPECT_NEAR(p.Evaluate(c.x1), c.y1, 1e-9);
        EXPECT_NEAR(d.Evaluate(c.x1), c.s1, 1e-9);
    }
    const Polynomial smooth = post::HermiteCubic(0.0, 0.0, 0.0, 1.0, 1.0, 0.0);
    const double expected[] = {0.0, 0.0, 3.0, -2.0};
    for (unsigned j = 0; j < 4; ++j)
        EXPECT_NEAR(smooth.GetCoefficient(j), expected[j], 1e-12) << j;

    // Both conditions at one x: no cubic.
    for (const double x : {0.0, 5.0})
    {
        const Polynomial none = post::HermiteCubic(x, 0.0, 1.0, x, 2.0, 1.0);
        for (unsigned j = 0; j < 4; ++j)
            EXPECT_EQ(none.GetCoefficient(j), 0.0) << x << " " << j;
    }
}

TEST(FiveAxisBlending, CubicStepTakesTheSteepestPointOfTheRun)
{
    const double infinity = std::numeric_limits<double>::infinity();
    const struct
    {
        const char* name;
        std::vector<double> cubic;
        double length;
        double step;
    } cases[] = {
        {"straight ramp", {0.0, 2.0, 0.0, 0.0}, 30.0, 1.5},
        // P' = 0.2 x - x^2 / 150: steepest in the middle, 1.5 J / D.
        {"smooth step", {0.0, 0.0, 0.1, -1.0 / 450.0}, 30.0, 2.0},
        // Exactly no cubic term: P' is linear, steepest at an end.
        {"rising linear slope", {0.0, 0.0, 0.1, 0.0}, 10.0, 1.5},
        {"falling linear slope", {0.0, 2.0, -0.1, 0.0}, 10.0, 1.5},
        // Slopes 2 at both ends sag to 0.5 in the middle; the ends decide.
        {"sagging slope", {0.0, 2.0, -0.1, 1.0 / 450.0}, 30.0, 1.5},
        // 10 degrees over 1000 mm: b^2 - 4ac is tiny, the middle still decides.
        {"long flat run", {0.0, 0.0, 3e-5, -2e-8}, 1000.0, 200.0},
        // P' = (x - 20)^2 has its vertex beyond the run.
        {"vertex beyond the run", {0.0, 400.0, -20.0, 1.0 / 3.0}, 10.0, 3.0 / 400.0},
        // P' = (x - 1)(x - 9) turns within the run, steepest at its vertex.
        {"turning slope", {0.0, 9.0, -5.0, 1.0 / 3.0}, 10.0, 3.0 / 16.0},
        {"flat", {0.0, 0.0, 0.0, 0.0}, 10.0, infinity},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Polynomial p(3);
        for (unsigned j = 0; j < 4; ++j)
            p.GetCoefficient(j) = c.cubic[j];
        const double step = post::CubicStep(kAngleStep, p, c.length);
        if (std::isinf(c.step))
            EXPECT_EQ(step, c.step);
        else
            EXPECT_NEAR(step, c.step, 1e-9 * c.step);
    }
}

struct StayCase
{
    const char* name;
    Machine machine;
    int32_t type;
    std::vector<Spec> specs;
};

TEST(FiveAxisBlending, RunsThatStay)
{
    const Machine pole = PoleMachine();
    const std::vector<Spec> blendable = {Off(0, 0), At(10, 0), At(20, 0), Off(30, 40)};
    const StayCase cases[] = {
        {"jump below the angle step", pole, kLinear, {Off(0, 10), At(10, 10), Off(20, 12.5)}},
        {"large jump across one move", pole, kLinear, {Off(0, 0), At(10, 0), Off(20, 150)}},
        {"large jump across one move, cubic", pole, kCubic, {Off(0, 0), At(10, 0), Off(20, 150)}},
        {"-10 to 350 is no jump", pole, kLinear, {Off(0, -10), At(10, -10), Off(20, 350)}},
        {"run of length 0", pole, kLinear, {Off(5, 0), At(5, 0), At(5, 0), Off(5, 40)}},
        {"run of length 0, cubic", pole, kCubic, {Off(5, 0), At(5, 0), At(5, 0), Off(5, 40)}},
        {"list ends within the run", pole, kLinear, {Off(0, 0), At(10, 0), At(20, 0)}},
        {"no run between neighbours", pole, kLinear, {Off(0, 0), Off(10, 40)}},
        {"pole handler type", pole, 1, blendable},
        {"table placement type", pole, 4, blendable},
        {"no blending type", pole, 0, blendable},
        {"no axis along the spindle", TiltingMachine(), kLinear, blendable},
    };
    for (const StayCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ListPointer list = MakeList(c.machine, c.specs);
        const std::vector<qvPosted5axMove> before = Moves(list);
        Blend(c.machine, list, Parameters(c.type));
        const std::vector<qvPosted5axMove> after = Moves(list);
        ASSERT_EQ(after.size(), before.size());
        for (size_t n = 0; n < after.size(); ++n)
        {
            EXPECT_TRUE(after[n] == before[n]) << n;
            EXPECT_EQ(after[n].GetAngle(0), before[n].GetAngle(0)) << n;
        }
    }
}

struct LinearCase
{
    const char* name;
    std::vector<Spec> specs;
    // Path lengths of F and L.
    double sF, sL;
    double a0;
    // Signed change from F's angle to L's, as blended.
    double change;
};

TEST(FiveAxisBlending, LinearBlendsRunMonotonicallyFromFToL)
{
    const Machine m = PoleMachine();
    const LinearCase cases[] = {
        {"large jump across two moves",
         {Off(0, 0), At(10, 0), At(20, 0), Off(30, 150)},
         0,
         30,
         0,
         150},
        {"350 to 10 runs 340 downwards",
         {Off(-5, 350), At(0, 350), At(25, 350), At(26, 350), Off(40, 10)},
         -5,
         40,
         350,
         -340},
        {"90 to -90 turns 180 upwards",
         {Off(0, 90), At(10, 90), At(12, 90), Off(20, -90)},
         0,
         20,
         90,
         180},
        // The run's only move is within the angle step of F, L is not.
        {"run move close to F", {Off(0, 0), At(1, 0), Off(30, 30)}, 0, 30, 0, 30},
        {"small jump over a long run",
         {Off(0, 5), At(100, 5), At(200, 5), Off(300, 9)},
         0,
         300,
         5,
         4},
    };
    for (const LinearCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ListPointer list = MakeList(m, c.specs);
        Blend(m, list, Parameters(kLinear));
        const std::vector<qvPosted5axMove> moves = Moves(list);
        const std::vector<qvPosted5axMove> between = Between(moves, c.sF, c.sL);
        ASSERT_FALSE(between.empty());
        const double jump = std::fabs(c.change);
        EXPECT_GE(between.size() + 1, static_cast<size_t>(std::ceil(jump / kAngleStep)));

        double previous = c.a0;
        for (const qvPosted5axMove& move : between)
        {
            const double s = move.GetPartPosition().x - c.sF;
            const double expected = c.a0 + c.change * s / (c.sL - c.sF);
            EXPECT_NEAR(move.GetAngle(0), expected, 1e-9) << s;
            const double step = move.GetAngle(0) - previous;
            EXPECT_TRUE(c.change > 0 ? step > 0.0 : step < 0.0) << s;
            EXPECT_LE(std::fabs(step), kAngleStep + 1e-9) << s;
            previous = move.GetAngle(0);
        }
        EXPECT_LE(std::fabs(c.a0 + c.change - previous), kAngleStep + 1e-9);
        // F and L keep their angles.
        EXPECT_EQ(moves.front().GetAngle(0), c.specs.front().first);
        EXPECT_EQ(moves.back().GetAngle(0), c.specs.back().first);
        ExpectConsistentWithTheMachine(m, between);
    }
}

// The cubic through (0, 0) and (length, jump) with the slopes s0 and s1, by
// the Hermite basis.
double HermiteValue(double s, double length, double jump, double s0, double s1)
{
    const double t = s / length;
    const double h10 = t * t * t - 2.0 * t * t + t;
    const double h01 = -2.0 * t * t * t + 3.0 * t * t;
    const double h11 = t * t * t - t * t;
    return length * s0 * h10 + jump * h01 + length * s1 * h11;
}

struct CubicCase
{
    const char* name;
    std::vector<Spec> specs;
    double sF, sL;
    double a0;
    double change;
    // The end slopes the moves beyond give, in degrees per length.
    double before, after;
};

TEST(FiveAxisBlending, CubicEndSlopesComeFromTheMovesBeyondTheRun)
{
    const Machine m = PoleMachine();
    const CubicCase cases[] = {
        {"no moves beyond: flat ends",
         {Off(0, 0), At(10, 0), At(20, 0), Off(30, 30)},
         0,
         30,
         0,
         30,
         0,
         0},
        // The motion around runs at 1 degree per length, so the cubic is the
        // straight ramp. The step from 45 to 50 lies past half the run's
        // length and does not count.
        {"motion continues the ramp",
         {Off(-20, 80), Off(-15, -15), Off(0, 0), At(10, 0), At(20, 0), Off(30, 30), Off(45, 45),
          Off(50, 200)},
         0,
         30,
         0,
         30,
         1,
         1},
        {"moves after the run only",
         {Off(0, 0), At(10, 0), At(20, 0), Off(30, 30), Off(40, 50)},
         0,
         30,
         0,
         30,
         0,
         2},
        // Downwards: the slopes are those of the blend, which counts the
        // change of the angle times its direction.
        {"downwards with moves before",
         {Off(-10, 110), Off(0, 100), At(10, 100), At(20, 100), Off(30, 70)},
         0,
         30,
         100,
         -30,
         1,
         0},
        // Steep ends sag in the middle: inserted moves follow the ends' slope.
        {"steep ends",
         {Off(-15, -30), Off(0, 0), At(10, 0), At(20, 0), Off(30, 30), Off(45, 60)},
         0,
         30,
         0,
         30,
         2,
         2},
    };
    for (const CubicCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ListPointer list = MakeList(m, c.specs);
        Blend(m, list, Parameters(kCubic));
        const std::vector<qvPosted5axMove> moves = Moves(list);
        const std::vector<qvPosted5axMove> between = Between(moves, c.sF, c.sL);
        ASSERT_FALSE(between.empty());
        const double length = c.sL - c.sF;
        const double jump = std::fabs(c.change);
        const double sign = c.change > 0 ? 1.0 : -1.0;
        double previous = c.a0;
        for (const qvPosted5axMove& move : between)
        {
            const double s = move.GetPartPosition().x - c.sF;
            const double expected = c.a0 + sign * HermiteValue(s, length, jump, c.before, c.after);
            EXPECT_NEAR(move.GetAngle(0), expected, 1e-9) << s;
            EXPECT_LE(std::fabs(move.GetAngle(0) - previous), kAngleStep + 1e-9) << s;
            previous = move.GetAngle(0);
        }
        EXPECT_LE(std::fabs(c.a0 + c.change - previous), kAngleStep + 1e-9);
        ExpectConsistentWithTheMachine(m, between);
    }
}

TEST(FiveAxisBlending, RunsSeparatedByOneMoveAreBothBlended)
{
    const Machine m = PoleMachine();
    for (const int32_t type : {kLinear, kCubic})
    {
        SCOPED_TRACE(type);
        const ListPointer list = MakeList(
            m, {Off(0, 0), At(10, 0), At(20, 0), Off(30, 30), At(40, 30), At(50, 30), Off(60, 60)});
        Blend(m, list, Parameters(type));
        const std::vector<qvPosted5axMove> moves = Moves(list);
        // The move between the runs is L of the first and F of the second.
        for (const double sF : {0.0, 30.0})
        {
            SCOPED_TRACE(sF);
            const std::vector<qvPosted5axMove> between = Between(moves, sF, sF + 30.0);
            EXPECT_GT(between.size(), 2u);
            double previous = sF;
            for (const qvPosted5axMove& move : between)
            {
                EXPECT_GT(move.GetAngle(0), previous);
                EXPECT_LE(move.GetAngle(0) - previous, kAngleStep + 1e-9);
                previous = move.GetAngle(0);
            }
            EXPECT_LT(previous, sF + 30.0);
            ExpectConsistentWithTheMachine(m, between);
        }
    }
}

TEST(FiveAxisBlending, BlendedMovesOffThePoleAreDropped)
{
    const Machine m = PoleMachine();
    // F and L tilted by 10 degrees, beyond the pole tolerance of 2: a blended
    // orientation counts as the pole only within about 2 of the run.
    const ListPointer list =
        MakeList(m, {{0.0, 0.0, 10.0}, At(10, 0), At(20, 0), {30.0, 30.0, 10.0}});
    Blend(m, list, Parameters(kLinear));
    const std::vector<qvPosted5axMove> between = Between(Moves(list), 0, 30);
    std::vector<double> lengths;
    for (const qvPosted5axMove& move : between)
        lengths.push_back(move.GetPartPosition().x);
    // A move every 3; those at 3, 6, 24 and 27 lie off the pole.
    const std::vector<double> expected = {9.0, 10.0, 12.0, 15.0, 18.0, 20.0, 21.0};
    ASSERT_EQ(lengths.size(), expected.size());
    for (size_t n = 0; n < expected.size(); ++n)
        EXPECT_NEAR(lengths[n], expected[n], 1e-9) << n;
    ExpectConsistentWithTheMachine(m, between);
}

TEST(FiveAxisBlending, InsertedMovesTakeTheirRecordsFromTheirNeighbours)
{
    const Machine m = PoleMachine();
    // 30 degrees over 20: a move every 2, none at 10 where the run's move is.
    const std::vector<Spec> specs = {Off(0, 0), At(10, 0), Off(20, 30)};
    const ListPointer list = MakeList(m, specs);
    Blend(m, list, Parameters(kLinear));
    const std::vector<qvPosted5axMove> moves = Moves(list);
    ASSERT_EQ(moves.size(), 3u + 8u);
    for (const qvPosted5axMove& move : moves)
    {
        const double s = move.GetPartPosition().x;
        if (s == 0.0 || s == 10.0 || s == 20.0)
        {
            EXPECT_FALSE(move.IsInputInserted()) << s;
            continue;
        }
        SCOPED_TRACE(s);
        // The earlier neighbour is F (index 0) below 10, the run's move
        // (index 1) above; the later one is the run's move or L (index 2).
        const int32_t earlier = s < 10.0 ? 0 : 1;
        const int32_t later = earlier + 1;
        const double u = (s - 10.0 * earlier) / 10.0;
        ASSERT_FALSE(move.HasNoInput());
        EXPECT_TRUE(move.IsInputInserted());
        EXPECT_FALSE(move.HasExtraData());
        EXPECT_EQ(move.GetInputMoveIndex(), 10 * earlier);
        // Extra values 7, 7, 8: kept where the neighbours agree.
        EXPECT_EQ(move.GetExtraValue(), earlier == 0 ? 7 : 0);
        EXPECT_NEAR(move.GetExtraPoint().x, s, 1e-12);
        EXPECT_NEAR(move.GetExtraPoint().y, 1.0, 1e-12);
        EXPECT_NEAR(move.GetExtraVector().z, earlier + u, 1e-12);
        EXPECT_EQ(move.GetFeedRate(), 1000.0 + later);
        EXPECT_EQ(move.IsRapid(), later % 2 == 1);
        EXPECT_EQ(move.GetType(), static_cast<post::qvPostedMove::Types>(earlier));
        EXPECT_EQ(move.GetSingularity(), 0);
    }
    ExpectConsistentWithTheMachine(m, Between(moves, 0, 20));

    // Neighbours without extra data give the neutral extras; a light list
    // gives light moves.
    const ListPointer light = MakeList(m, specs, false);
    Blend(m, light, Parameters(kLinear));
    ASSERT_EQ(light->GetCount(), 11u);
    for (const qvPosted5axMove& move : *light)
        EXPECT_TRUE(move.HasNoInput());
}

TEST(FiveAxisBlending, Errors)
{
    const Machine m = PoleMachine();
    const auto expectError =
        [](const std::function<void()>& f, uint32_t code, const std::string& text)
    {
        try
        {
            f();
            ADD_FAILURE() << "no exception, expected \"" << text << "\"";
        }
        catch (const misc::qvException& e)
        {
            EXPECT_EQ(e.GetErrorCode(), code);
            EXPECT_EQ(e.GetErrorMessage(), text);
        }
    };
    expectError([&] { Blend(m, ListPointer(), Parameters(kLinear)); }, 0,
                "Accessing QV_NULL pointer");

    // Directions left unvalidated.
    const auto definitionWith = [&](const P& spindle, const P& first)
    {
        return post::qv5axMachDef(2, measures::qvUnitsFactory::METRIC, spindle, first, m.second,
                                  m.firstPoint, m.secondPoint, -1e5, -1e5, 1e5, 1e5,
                                  P(-1e6, -1e6, -1e6), P(1e6, 1e6, 1e6), m.xAxis, m.yAxis, m.zAxis,
                                  MatrixPointer(), MatrixPointer(), false);
    };
    const ListPointer list = MakeList(m, {Off(0, 0), At(10, 0), Off(20, 30)});
    const post::qvLTXParam parameters = Parameters(kLinear);
    const char* nullVector = "Can't normalize null vector.";
    expectError(
        [&]
        {
            post::BlendPostedList(list, parameters, definitionWith(P(0, 0, 0), m.first),
                                  kPartOrigin, kToolLength);
        },
        2189, nullVector);
    expectError(
        [&]
        {
            post::BlendPostedList(list, parameters, definitionWith(m.spindle, P(0, 0, 0)),
                                  kPartOrigin, kToolLength);
        },
        2189, nullVector);

    // Opposite orientations meet half way: nothing to normalise.
    const ListPointer opposite = MakeList(m, {Off(0, 0), At(10, 0), At(20, 0), Off(30, 30)});
    auto it = opposite->begin();
    ++it;
    ++it;
    it->SetToolOrientation(P(0, 0, -1));
    expectError([&] { Blend(m, opposite, parameters); }, 2189, nullVector);
}

} // namespace

} // namespace test_5axis_blending
