/*
 * Checks how qvvSIStampInterpolator splits a move with a turning axis into stamps, and how it
 * drives a group of sweepers through them. Debug settings fix the largest angle per step and
 * BeginMove takes the move; the tests then read the stamp count and single stamps, or run
 * FirstStamp and NextStamp. Recorders stand in for real sweepers and append their calls to one
 * shared list, so the order across sweepers can be replayed as well as each one's own sequence.
 * Expected counts share one pattern: the total divided by the step, truncated, plus two.
 */
#include "verifier/intersection/qvvSIStampInterpolator.h"
#include "verifier/intersection/qvvSweeper.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvScopedDebugSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace test_si_stamps
{

using namespace Verifier;
typedef cadcam::qvTPoint3d<float> P;

namespace
{

// One logged call. A sweep leaves the position default-constructed, a start leaves the move so,
// and a finish all three points, so compare only the fields that the kind fills.
struct Call
{
    char kind; // 'S'tart, 'w' sweep, 's'tep, 'F'inish
    P position;
    P axis;
    P move;
};

// Records how it is driven.
class RecordingSweeper : public SI::Solid::qvvSweeper
{
public:
    // The list belongs to the test and must outlive the sweeper. Recorders may share it; an entry
    // does not name its sender, so a reader has to tell sweepers apart by their place in the list.
    RecordingSweeper(float radius, float distToTip, std::vector<Call>* calls, float height = 1.0f,
                     bool stepsThroughTurns = false)
        : qvvSweeper(radius, distToTip, height, true, true), m_calls(calls),
          m_stepsThroughTurns(stepsThroughTurns)
    {
    }
    bool StepsThroughTurns() const override { return m_stepsThroughTurns; }
    void Start(const qvvSolidPosition& p) override
    {
        m_calls->push_back({'S', p.GetPosition(), p.GetOrientation().GetVector(), P()});
    }
    void Sweep(const qvvSweepDirections& d) override
    {
        m_calls->push_back({'w', P(), d.GetOrientation().GetVector(), d.GetMove().GetVector()});
    }
    void Step(const qvvSweepDirections& d, const qvvSolidPosition& end) override
    {
        // The position is taken from the end of the step but the axis from its directions. The
        // replay needs both to see that a step arrives at the new stamp while still holding the
        // old axis.
        m_calls->push_back(
            {'s', end.GetPosition(), d.GetOrientation().GetVector(), d.GetMove().GetVector()});
    }
    void Finish() override { m_calls->push_back({'F', P(), P(), P()}); }

private:
    std::vector<Call>* m_calls;
    bool m_stepsThroughTurns;
};

// Unit axis tilted from +z towards +x in the xz plane: Turned(0) is (0, 0, 1) and Turned(90) is
// close to (1, 0, 0). A negative angle tilts towards -x.
P Turned(double degrees)
{
    const double a = degrees * M_PI / 180.0;
    return P(float(std::sin(a)), 0.0f, float(std::cos(a)));
}

double AngleBetween(const P& a, const P& b)
{
    const double c = (double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z) /
                     (double(a.Length()) * b.Length());
    // Rounding can push the cosine of nearly parallel axes slightly past 1, where acos would
    // return NaN, hence the clamp. Neither vector may have zero length.
    return std::acos(std::max(-1.0, std::min(1.0, c)));
}

::testing::AssertionResult Same(const P& a, const P& b)
{
    // Exact on purpose: used where a value must come through unchanged, not merely close. Computed
    // points are compared with a tolerance instead.
    if (a.x == b.x && a.y == b.y && a.z == b.z)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") != ("
                                         << b.x << ", " << b.y << ", " << b.z << ")";
}

std::string Ini(float maxAngle)
{
    return "[DebugEngine]\n5xSolidStampingMaxAngle=" + std::to_string(maxAngle) + "\n";
}

} // namespace

TEST(SiStampInterpolator, StampCountsFollowAngleDistanceAndRadius)
{
    struct Case
    {
        const char* name;
        float maxAngle;
        float radius;
        float distance;
        P move;
        double turn; // degrees
        int expected;
        int slack; // single-precision rounding of the angle
    };
    // The count is the larger of the configured-angle count and the smaller of the tight-angle and
    // position counts. For "position bound" the tight angle gives 21, the positions trunc(10 / 1)
    // + 2 = 12 and the configured angle 10 / 5 + 2 = 4, so max(min(21, 12), 4) = 12.
    const Case cases[] = {
        // step min(5 deg, 0.9 * 1 / 100 rad): trunc(0.1745 / 0.009) + 2
        {"tight angle", 5.0f, 100.0f, 1.0f, P(100, 0, 0), 10.0, 21, 1},
        // the position count (2) caps the tight one, the configured one wins
        {"short move", 1.0f, 100.0f, 1.0f, P(0.5f, 0, 0), 10.0, 12, 1},
        // no distance: unbounded position count, the configured angle alone
        {"no distance", 1.0f, 100.0f, 0.0f, P(30, 0, 0), 10.0, 12, 1},
        {"no turn, long move", 1.0f, 5.0f, 1.0f, P(100, 40, 0), 0.0, 2, 0},
        {"no turn, no distance", 1.0f, 5.0f, 0.0f, P(100, 40, 0), 0.0, 2, 0},
        {"turn without move", 2.0f, 5.0f, 1.0f, P(), 10.0, 7, 1},
        // position steps bound where the tight angle allows many stamps
        {"position bound", 5.0f, 100.0f, 1.0f, P(0, -10, 0), 10.0, 12, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Declared before the interpolator, so the angle is in force when that is built, and
        // destroyed after it at the end of the case.
        qvvtest::ScopedDebugSettings settings(Ini(c.maxAngle));
        std::vector<Call> calls;
        std::vector<SI::Solid::qvvSweeper*> group;
        RecordingSweeper sweeper(c.radius, 0.0f, &calls);
        group.push_back(&sweeper);
        qvvSIStampInterpolator stamps(&group, c.distance);
        const qvvSolidPosition start(P(1, 2, 3), Turned(0));
        const qvvSolidPosition end(P(1, 2, 3) + c.move, Turned(c.turn));
        stamps.BeginMove(start, end, true);
        EXPECT_NEAR(stamps.GetStampCount(), c.expected, c.slack);
    }
}

TEST(SiStampInterpolator, StampsStepWithinTheirBounds)
{
    struct Case
    {
        const char* name;
        float maxAngle;
        float radius;
        float distance;
        P move;
        P startAxis;
        P endAxis;
    };
    // The zero distances leave the configured angle as the only bound. In the half turns the two
    // axes are opposite, so they span no plane and the interpolator has to pick one itself.
    const Case cases[] = {
        {"tilt", 3.0f, 2.0f, 0.5f, P(7, -3, 1), Turned(0), Turned(40)},
        {"compound", 5.0f, 4.0f, 0.2f, P(-2, 5, 0), P(0, 0, 1), P(0.6f, 0.0f, 0.8f)},
        {"steep", 1.0f, 1.0f, 0.0f, P(0, 0, -3), Turned(-30), Turned(60)},
        // half turns: interpolated, never jumped over in two stamps
        {"half turn along x", 5.0f, 3.0f, 0.5f, P(4, 0, 0), P(0, 0, 1), P(0, 0, -1)},
        {"half turn in place", 5.0f, 3.0f, 0.5f, P(), P(0, 0, 1), P(0, 0, -1)},
        {"half turn along axis", 5.0f, 3.0f, 0.5f, P(0, 0, 2), P(0, 0, 1), P(0, 0, -1)},
        {"half turn tilted", 10.0f, 3.0f, 0.0f, P(1, 1, 0), P(0.6f, 0, 0.8f), P(-0.6f, 0, -0.8f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvvtest::ScopedDebugSettings settings(Ini(c.maxAngle));
        std::vector<Call> calls;
        std::vector<SI::Solid::qvvSweeper*> group;
        RecordingSweeper sweeper(c.radius, 0.0f, &calls);
        group.push_back(&sweeper);
        qvvSIStampInterpolator stamps(&group, c.distance);
        const P p0(1, 2, 3);
        stamps.BeginMove(qvvSolidPosition(p0, c.startAxis),
                         qvvSolidPosition(p0 + c.move, c.endAxis), true);
        const int n = stamps.GetStampCount();
        ASSERT_GE(n, 2);
        // Keeps a runaway count from turning the loop below into an endless one.
        ASSERT_LT(n, 10000);
        const double total = AngleBetween(c.startAxis, c.endAxis);
        const double configured = c.maxAngle * M_PI / 180.0;
        // n stamps enclose n - 1 steps. The small subtraction covers quotients that land on a
        // whole number: 180 / 5 may come out just above or below 36, and must not demand a step
        // more because of rounding.
        EXPECT_GE(n - 1, int(total / configured - 1e-4)) << "configured angle respected";
        P lastPos, lastAxis;
        double turned = 0.0;
        for (int k = 0; k < n; ++k)
        {
            P pos, axis;
            stamps.GetStamp(k, pos, axis);
            EXPECT_NEAR(axis.Length(), 1.0, 1e-6);
            // The axis turns in the plane of the start and end axes (for half
            // turns: in one plane through the start axis).
            if (k > 0)
            {
                const double step = AngleBetween(lastAxis, axis);
                EXPECT_LE(step, configured * 1.001 + 1e-6) << "stamp " << k;
                EXPECT_NEAR(step, total / (n - 1), 1e-4) << "even steps, stamp " << k;
                // Step angles add up to the angle between the end axes only if the axis stays in
                // one plane and keeps its sense of rotation; any excursion makes the sum larger.
                turned += step;
                const P expected = p0 + c.move * float(double(k) / (n - 1));
                for (int i = 0; i < 3; ++i)
                    EXPECT_NEAR(expected[i], pos[i], 1e-5) << "even positions";
            }
            lastPos = pos;
            lastAxis = axis;
        }
        EXPECT_NEAR(turned, total, 1e-3) << "no detour";
        P first, last, a0, a1;
        stamps.GetStamp(0, first, a0);
        stamps.GetStamp(n - 1, last, a1);
        EXPECT_TRUE(Same(first, p0));
        // The last stamp must equal the given end exactly, since the next move of a chain starts
        // from there and an interpolated value would leave a small gap.
        EXPECT_TRUE(Same(last, p0 + c.move));
        EXPECT_TRUE(Same(a1, c.endAxis));
    }
}

// A step keeps the axis of its start, so the top of a tall element strays
// from the path by the step's angle times its height above the tip: that
// stays within a quarter of the stamping distance even where the position
// steps would allow fewer stamps; elements that step through turns on their
// own, or stand idle, do not count.
TEST(SiStampInterpolator, TallElementsKeepTheirTopsNearThePath)
{
    struct Case
    {
        const char* name;
        float radius, distToTip, height, distance;
        P move;
        double turn; // degrees
        bool ownSteps;
        bool idle;
        double top; // the height that must hold, 0 for none
    };
    // The top is distToTip plus height: 0.8 + 2.2 = 3 for the shank, 3 + 27 = 30 for the long
    // holder. Cases with top 0 expect the tall element to have no influence on the count.
    const Case cases[] = {
        {"shank", 0.8f, 0.8f, 2.2f, 0.02f, P(0.3f, 0, 0), 3.0, false, false, 3.0},
        {"long holder", 3.0f, 3.0f, 27.0f, 0.1f, P(0.3f, 0.1f, 0), 1.0, false, false, 30.0},
        {"turn in place", 0.5f, 0.0f, 4.0f, 0.05f, P(), 12.0, false, false, 4.0},
        {"steps of its own", 0.8f, 0.0f, 3.0f, 0.02f, P(0.3f, 0, 0), 3.0, true, false, 0.0},
        {"idle", 0.8f, 0.0f, 3.0f, 0.02f, P(0.3f, 0, 0), 3.0, false, true, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvvtest::ScopedDebugSettings settings(Ini(5.0f));
        std::vector<Call> calls;
        // Steps through turns by itself, so its height does not count. It has the same radius as
        // the tall element, which keeps the rim's bound equal whether or not the tall one is
        // active.
        RecordingSweeper ball(c.radius, 0.0f, &calls, c.radius, true);
        RecordingSweeper tall(c.radius, c.distToTip, &calls, c.height, c.ownSteps);
        std::vector<SI::Solid::qvvSweeper*> group = {&ball, &tall};
        // An idle element stays in the group and is missing only from this list, which shows that
        // the count follows the active sweepers.
        std::vector<SI::Solid::qvvSweeper*> active = {&ball};
        if (!c.idle)
            active.push_back(&tall);
        qvvSIStampInterpolator stamps(&group, c.distance);
        stamps.SetActiveSweepers(&active);
        stamps.BeginMove(qvvSolidPosition(P(1, 2, 3), Turned(10)),
                         qvvSolidPosition(P(1, 2, 3) + c.move, Turned(10 + c.turn)), true);
        const int n = stamps.GetStampCount();
        const double total = c.turn * M_PI / 180.0;
        // The rim's chord, the position steps and the configured angle alone.
        const double rim = std::min(5.0 * M_PI / 180.0, 0.9 * c.distance / c.radius);
        // Position steps are counted along the longest coordinate of the move, not along its
        // length.
        const double longest =
            std::max({std::fabs(c.move.x), std::fabs(c.move.y), std::fabs(c.move.z)});
        // For the shank: 3 degrees are 0.0524 rad and the rim allows 0.9 * 0.02 / 0.8 = 0.0225,
        // giving 2 + 2 = 4 stamps. The positions would allow more and the configured angle asks
        // for 2, so plain is 4.
        const int plain = std::max(std::min(int(total / rim) + 2, int(longest / c.distance) + 2),
                                   int(total / (5.0 * M_PI / 180.0)) + 2);
        if (c.top == 0.0)
        {
            EXPECT_NEAR(plain, n, 1);
            continue;
        }
        // For the shank 0.25 * 0.02 / 3 = 0.00167 rad per step, so 0.0524 rad need 32 steps or 33
        // stamps. The limit below is 31 + 3 = 34, one stamp of room for rounding.
        const double bound = 0.25 * c.distance / c.top;
        EXPECT_LE(total / (n - 1), bound * 1.001) << n << " stamps";
        EXPECT_LE(n, int(total / bound) + 3) << "no more stamps than the top needs";
        EXPECT_GT(n, plain) << "the rim's bound alone holds no shank";
    }
}

TEST(SiStampInterpolator, HalfTurnTurnsTowardsTheMove)
{
    qvvtest::ScopedDebugSettings settings(Ini(10.0f));
    std::vector<Call> calls;
    std::vector<SI::Solid::qvvSweeper*> group;
    RecordingSweeper sweeper(1.0f, 0.0f, &calls);
    group.push_back(&sweeper);
    qvvSIStampInterpolator stamps(&group, 0.0f);
    // Opposite axes leave the turning plane open, and the move along y has to settle it. 180 / 10
    // + 2 gives the 20 stamps expected below.
    stamps.BeginMove(qvvSolidPosition(P(), P(0, 0, 1)), qvvSolidPosition(P(0, 5, 0), P(0, 0, -1)),
                     true);
    const int n = stamps.GetStampCount();
    EXPECT_NEAR(n, 20, 1);
    P pos, axis;
    // With 20 stamps, stamp 10 has turned 10 / 19 of 180 degrees, about 95, so the axis lies
    // almost along y. Either sign of y is accepted.
    stamps.GetStamp(n / 2, pos, axis);
    EXPECT_NEAR(axis.x, 0.0f, 1e-6);
    EXPECT_GT(std::fabs(axis.y), 0.9f) << "the middle stamp lies in the plane of axis and move";
}

TEST(SiStampInterpolator, DrivesTheSweepersStampByStamp)
{
    // Chain start: the first interval is a zero-length step at the start;
    // chained: the first step reaches stamp 1 directly.
    for (bool chainStart : {true, false})
    {
        SCOPED_TRACE(chainStart ? "chain start" : "chained");
        qvvtest::ScopedDebugSettings settings(Ini(5.0f));
        std::vector<Call> calls;
        std::vector<SI::Solid::qvvSweeper*> group;
        RecordingSweeper low(2.0f, 0.0f, &calls);
        RecordingSweeper high(1.0f, 3.0f, &calls);
        group.push_back(&low);
        group.push_back(&high);
        qvvSIStampInterpolator stamps(&group, 0.0f);
        const P p0(0, 0, 10), p1(6, 2, 8);
        stamps.BeginMove(qvvSolidPosition(p0, Turned(0)), qvvSolidPosition(p1, Turned(18)),
                         chainStart);
        const int n = stamps.GetStampCount();
        EXPECT_EQ(5, n);
        // Starts the sweepers at the beginning of the move, so it has to follow BeginMove and
        // precede the first NextStamp.
        stamps.FirstStamp();
        int steps = 0;
        while (stamps.NextStamp())
            ++steps;
        // Asking again after the end must neither succeed nor drive a sweeper; an extra call would
        // upset the size check of the replay.
        EXPECT_FALSE(stamps.NextStamp());
        // Stamp reached by the first step. With 5 stamps a chain start takes 5 steps, a chained
        // move 4.
        const int first = chainStart ? 0 : 1;
        EXPECT_EQ(n - first, steps);

        // Replay: per sweeper, Start (own offset), then per stamp Sweep,
        // Step, Finish, Start; the sweeps precede the steps of a stamp.
        for (int which = 0; which < 2; ++which)
        {
            const float offset = which == 0 ? 0.0f : 3.0f;
            // Calls alternate between the two sweepers in every phase.
            std::vector<Call> own;
            // Even entries belong to the low sweeper and odd ones to the high, in the order of the
            // group.
            for (size_t i = which; i < calls.size(); i += 2)
                own.push_back(calls[i]);
            ASSERT_EQ(size_t(1 + 4 * steps), own.size());
            ASSERT_EQ('S', own[0].kind);
            P at = own[0].position;
            P axis = own[0].axis;
            // The high sweeper sits 3 above the tip along the axis, so it starts at (0, 0, 13)
            // while the tip is at (0, 0, 10).
            EXPECT_TRUE(Same(p0 + Turned(0) * offset, at));
            for (int s = 0; s < steps; ++s)
            {
                const Call& w = own[1 + 4 * s];
                const Call& st = own[2 + 4 * s];
                const Call& f = own[3 + 4 * s];
                const Call& re = own[4 + 4 * s];
                ASSERT_EQ('w', w.kind);
                ASSERT_EQ('s', st.kind);
                ASSERT_EQ('F', f.kind);
                ASSERT_EQ('S', re.kind);
                P stampPos, stampAxis;
                stamps.GetStamp(first + s, stampPos, stampAxis);
                // Straight, with the axis of the step's start.
                EXPECT_TRUE(Same(axis, st.axis));
                EXPECT_TRUE(Same(axis, w.axis));
                for (int i = 0; i < 3; ++i)
                    EXPECT_NEAR(at[i] + st.move[i], st.position[i], 1e-4);
                // The step ends at the stamp, offset along the old axis.
                for (int i = 0; i < 3; ++i)
                    EXPECT_NEAR(stampPos[i] + axis[i] * offset, st.position[i], 1e-4);
                // The restart lifts the element along the new axis, so it jumps from where the
                // step ended, although the tip stays put. This is why each step is closed by
                // Finish and a fresh Start.
                for (int i = 0; i < 3; ++i)
                    EXPECT_NEAR(stampPos[i] + stampAxis[i] * offset, re.position[i], 1e-4);
                EXPECT_TRUE(Same(stampAxis, re.axis));
                at = re.position;
                axis = re.axis;
            }
            // The last stamp also ends with a Start, which leaves the sweepers standing at the end
            // of the move with its final axis.
            EXPECT_TRUE(Same(Turned(18), axis));
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(p1[i] + Turned(18)[i] * offset, at[i], 1e-4);
        }
        if (chainStart)
        {
            // Entries 0 and 1 are the two Starts, so entry 2 is the low sweeper's first Sweep.
            EXPECT_TRUE(Same(P(), calls[2].move)) << "zero-length first interval";
        }
    }
}

TEST(SiStampInterpolator, StatisticsArePrintedAndReset)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\n5xSolidStampingMaxAngle="
                                          "5\nShowDebugMessages=1\nPrintSolidStampingStats=1\n");
    qvvtest::DebugCapture capture;
    std::vector<Call> calls;
    std::vector<SI::Solid::qvvSweeper*> group;
    RecordingSweeper sweeper(1.0f, 0.0f, &calls);
    group.push_back(&sweeper);
    qvvSIStampInterpolator stamps(&group, 0.0f);

    stamps.PrintStatistics();
    EXPECT_TRUE(capture.Lines().empty()) << "no move, no line";

    const qvvSolidPosition a(P(), Turned(0));
    stamps.BeginMove(a, qvvSolidPosition(P(1, 0, 0), Turned(22)), true);  // 6 stamps
    // A chained move shares its first stamp with the end of the move before, so that one is not
    // counted again. The total is 6 + 5 + 1 = 12 over 3 moves, average 4.
    stamps.BeginMove(a, qvvSolidPosition(P(1, 0, 0), Turned(22)), false); // 6 - 1
    stamps.BeginMove(a, qvvSolidPosition(P(1, 0, 0), Turned(0)), false);  // 2 - 1
    EXPECT_EQ(12u, stamps.GetTotalStamps());
    // The largest count may come from either of the first two moves only: the third has no turn
    // and so just its two end stamps.
    EXPECT_EQ(6u, stamps.GetLargestStampCount());
    EXPECT_EQ(3u, stamps.GetMoveCount());
    stamps.PrintStatistics();
    const std::vector<std::string> lines = capture.Lines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("Stamping-Steps ---  Total: 12 / avg: 4 / max: 6"))
        << lines[0];
    // Printing closes the period: the next report starts from zero.
    EXPECT_EQ(0u, stamps.GetTotalStamps());
    EXPECT_EQ(0u, stamps.GetLargestStampCount());
    EXPECT_EQ(0u, stamps.GetMoveCount());
}

} // namespace test_si_stamps
