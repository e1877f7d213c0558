/*
 * Runs the limit checks for posted moves against small 4-axis and 5-axis machines. Each check
 * exists in a form that fills a limit record and, apart from the combined ones, in a form that
 * only answers yes or no; the tests expect both to agree. A machine and a move are built by the
 * helpers, the check writes the sides it finds exceeded into the record, and Reached turns that
 * record into a short text to compare. Records accumulate over calls, so a case that must start
 * clean declares its own.
 */
#include "post/library/qv4axMachDef.h"
#include "post/library/qv5axMachDef.h"
#include "post/library/qvPostLimitChecks.h"
#include "post/library/qvPostedMove.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace test_post_limit_checks
{

namespace
{

using measures::qvUnitsFactory;
using post::qvPostLimitType;
using P = post::qvMachDef::Point;
using MatrixPointer = post::qvMachDef::MatrixPointer;

// Each axis has its own span, 100, 50 and 20 on either side of zero, so a check that took the
// bounds of another axis would give a different answer.
const P kMin(-100.0, -50.0, -20.0);
const P kMax(100.0, 50.0, 20.0);

// Only the angle range varies between tests; the linear box is the same kMin to kMax for each
// machine made here.
post::qv4axMachDef Machine4ax(double minAngle, double maxAngle)
{
    return post::qv4axMachDef(post::qv4axMachDef::ROTARY_TABLE, qvUnitsFactory::METRIC,
                              P(0.0, 0.0, 1.0), P(1.0, 0.0, 0.0), P(), minAngle, maxAngle, kMin,
                              kMax, P(1.0, 0.0, 0.0), P(0.0, 1.0, 0.0), P(0.0, 0.0, 1.0),
                              MatrixPointer(), MatrixPointer(), true);
}

// The parameters come in pairs per axis, but the constructor takes both minimums before both
// maximums. Keep the swapped order in the call: passing them straight through would make the first
// maximum the second minimum.
post::qv5axMachDef Machine5ax(double firstMin, double firstMax, double secondMin, double secondMax)
{
    // A table turning about z, then a head about y, as the default machine.
    return post::qv5axMachDef(2, qvUnitsFactory::METRIC, P(0.0, 0.0, 1.0), P(0.0, 0.0, -1.0),
                              P(0.0, -1.0, 0.0), P(), P(), firstMin, secondMin, firstMax, secondMax,
                              kMin, kMax, P(1.0, 0.0, 0.0), P(0.0, 1.0, 0.0), P(0.0, 0.0, 1.0),
                              MatrixPointer(), MatrixPointer(), true);
}

// The same point serves as machine and part position, so these moves cannot tell which of the two
// a check reads; a separate test gives them different values.
post::qvPosted4axMove Move4ax(const P& position, double angle)
{
    return post::qvPosted4axMove(position, position, P(0.0, 0.0, 1.0), angle, 100.0, false,
                                 post::qvPostedMove::CONTOUR);
}

post::qvPosted5axMove Move5ax(const P& position, double first, double second)
{
    return post::qvPosted5axMove(position, position, P(0.0, 0.0, 1.0), first, second, 0, 100.0,
                                 false, post::qvPostedMove::CONTOUR);
}

// The flags that are set, as "x+ z- a+" (a and b the two rotary axes).
std::string Reached(const qvPostLimitType& record)
{
    // Indexed by the limit number, so the order must follow the enumeration: x, y, z, first
    // rotary, second rotary, each with its minimum before its maximum.
    const char* const names[] = {"x-", "x+", "y-", "y+", "z-", "z+", "a-", "a+", "b-", "b+"};
    std::string text;
    // Walks the entries in index order, so the text has a fixed order whatever sequence the flags
    // were set in. A record with no flag gives an empty string.
    for (int i = 0; i < qvPostLimitType::LIMIT_COUNT; ++i)
        if (record[qvPostLimitType::Limit(i)].m_reached)
            text += (text.empty() ? "" : " ") + std::string(names[i]);
    return text;
}

} // namespace

TEST(PostLimitChecks, TranslationalSidesWithTheirTolerance)
{
    const post::qv4axMachDef machine = Machine4ax(-10.0, 10.0);
    // Bounds are inclusive and the tolerance widens them on both sides. With 0.001 the x maximum
    // becomes 100.001, so 100.0005 passes and 100.002 does not; on the y minimum, -50.0005 is
    // still above -50.001.
    const struct
    {
        const char* name;
        P position;
        double tolerance;
        bool passed;
        const char* reached;
    } cases[] = {
        {"inside", P(0.0, 0.0, 0.0), 0.0, false, ""},
        {"on every minimum", kMin, 0.0, false, ""},
        {"on every maximum", kMax, 0.0, false, ""},
        {"within the tolerance", P(100.0005, -50.0005, 0.0), 0.001, false, ""},
        {"beyond the tolerance", P(100.002, 0.0, 0.0), 0.001, true, "x+"},
        {"all sides at once", P(-101.0, 51.0, -21.0), 0.0, true, "x- y+ z-"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new record for each case, because flags set by one check would stay set in the next.
        qvPostLimitType record;
        EXPECT_EQ(c.passed, post::CheckTranslationalLimits(Move4ax(c.position, 0.0), machine,
                                                           record, c.tolerance));
        EXPECT_EQ(c.reached, Reached(record));
        EXPECT_EQ(c.passed,
                  post::ExceedsTranslationalLimits(Move4ax(c.position, 0.0), machine, c.tolerance));
    }
}

// The machine position counts, not the part position.
TEST(PostLimitChecks, TheMachinePositionIsChecked)
{
    const post::qv4axMachDef machine = Machine4ax(-10.0, 10.0);
    // The first point is the machine position and the second the part position. An x of 500 would
    // break the maximum of 100 if the wrong one were read.
    post::qvPosted4axMove move(P(0.0, 0.0, 0.0), P(500.0, 0.0, 0.0), P(0.0, 0.0, 1.0), 0.0, 100.0,
                               false, post::qvPostedMove::CONTOUR);
    EXPECT_FALSE(post::ExceedsTranslationalLimits(move, machine, 0.0));
}

TEST(PostLimitChecks, ARecordKeepsTheExtremesOverSeveralChecks)
{
    const post::qv4axMachDef machine = Machine4ax(-10.0, 10.0);
    // All checks on the x maximum share this record. The values arrive as 101, 103, 102, so
    // keeping the last one or the first one would both give a wrong result.
    qvPostLimitType record;
    EXPECT_TRUE(
        post::CheckTranslationalLimits(Move4ax(P(101.0, 0.0, 0.0), 0.0), machine, record, 0.0));
    EXPECT_TRUE(
        post::CheckTranslationalLimits(Move4ax(P(103.0, 0.0, 0.0), 0.0), machine, record, 0.0));
    EXPECT_TRUE(
        post::CheckTranslationalLimits(Move4ax(P(102.0, 0.0, 0.0), 0.0), machine, record, 0.0));
    EXPECT_EQ("x+", Reached(record));
    EXPECT_EQ(103.0, record[qvPostLimitType::X_MAX].m_value);
    // The side that was not exceeded keeps its starting value: a check writes a value only where
    // it finds a limit broken.
    EXPECT_EQ(1e308, record[qvPostLimitType::X_MIN].m_value);
    EXPECT_FALSE(record[qvPostLimitType::X_MIN].m_reached);

    // A later check inside the limits leaves what the record holds.
    EXPECT_FALSE(
        post::CheckTranslationalLimits(Move4ax(P(0.0, 0.0, 0.0), 0.0), machine, record, 0.0));
    EXPECT_EQ(103.0, record[qvPostLimitType::X_MAX].m_value);

    // The mirrored case on the minimum side, where the extreme is the smallest value: -102
    // arriving after -104 must not replace it.
    qvPostLimitType low;
    post::CheckTranslationalLimits(Move4ax(P(-104.0, 0.0, 0.0), 0.0), machine, low, 0.0);
    post::CheckTranslationalLimits(Move4ax(P(-102.0, 0.0, 0.0), 0.0), machine, low, 0.0);
    EXPECT_EQ(-104.0, low[qvPostLimitType::X_MIN].m_value);
    EXPECT_EQ(-1e308, low[qvPostLimitType::X_MAX].m_value);
}

TEST(PostLimitChecks, RotaryAnglesPlainAndOnTheCircle)
{
    // The plain check compares the angle as it stands, while the check on the circle also accepts
    // it after adding or taking away whole turns. For example 725 is above 360 but 725 - 720 = 5
    // fits, and -33 is below 0 but -33 + 360 = 327 fits. An angle of 20 against -10 to 10 fits
    // neither way, since -340 and 380 are outside too.
    const struct
    {
        const char* name;
        // In the order first minimum, first maximum, second minimum, second maximum, as Machine5ax
        // takes them.
        double limits[4];
        double first, second, tolerance;
        bool plain, onCircle;
        const char* plainReached;
    } cases[] = {
        {"inside", {-10, 10, -90, 90}, 5.0, 0.0, 0.0, false, false, ""},
        {"on the limits", {-10, 10, -90, 90}, 10.0, -90.0, 0.0, false, false, ""},
        {"370 reduces to 10", {-10, 10, -90, 90}, 370.0, 0.0, 0.0, true, false, "a+"},
        {"350 reduces to -10", {-10, 10, -90, 90}, 0.0, 270.0, 0.0, true, false, "b+"},
        {"5 within 350 to 370", {350, 370, -90, 90}, 5.0, 0.0, 0.0, true, false, "a-"},
        {"0 to 360 holds every angle", {0, 360, 0, 360}, 725.0, -33.0, 0.0, true, false, "a+ b-"},
        {"outside on the circle too", {-10, 10, -90, 90}, 20.0, -100.0, 0.0, true, true, "a+ b-"},
        {"within the tolerance", {-10, 10, -90, 90}, 10.0005, -90.0005, 0.001, false, false, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const post::qv5axMachDef machine =
            Machine5ax(c.limits[0], c.limits[1], c.limits[2], c.limits[3]);
        const post::qvPosted5axMove move = Move5ax(P(), c.first, c.second);
        // The plain check and the one on the circle get separate records, since they can disagree
        // about the same move and flags from one would hide that.
        qvPostLimitType plain;
        EXPECT_EQ(c.plain, post::Check5axRotaryLimits(move, machine, c.tolerance, plain));
        EXPECT_EQ(c.plainReached, Reached(plain));
        EXPECT_EQ(c.plain, post::Exceeds5axRotaryLimits(move, machine, c.tolerance));
        qvPostLimitType circle;
        EXPECT_EQ(c.onCircle,
                  post::Check5axRotaryLimitsOnCircle(move, machine, c.tolerance, circle));
        EXPECT_EQ(c.onCircle, post::Exceeds5axRotaryLimitsOnCircle(move, machine, c.tolerance));
        // An angle that fits after whole turns must leave no trace in the record, even though the
        // plain check has just reported it.
        if (!c.onCircle)
        {
            EXPECT_EQ("", Reached(circle));
        }
    }
}

TEST(PostLimitChecks, FourAxisAngleFillsTheFirstRotaryEntries)
{
    const post::qv4axMachDef machine = Machine4ax(-10.0, 10.0);
    qvPostLimitType record;
    // The widened minimum is -10 - 0.5 = -10.5, which -12.5 passes and -10.4 below does not. The
    // record gets the angle itself, not the 2.5 degrees by which it oversteps.
    EXPECT_TRUE(post::Check4axRotaryLimits(Move4ax(P(), -12.5), machine, 0.5, record));
    EXPECT_EQ("a-", Reached(record));
    EXPECT_EQ(-12.5, record[qvPostLimitType::FIRST_ROTARY_MIN].m_value);
    EXPECT_FALSE(post::Exceeds4axRotaryLimits(Move4ax(P(), -10.4), machine, 0.5));
}

// The linear axes keep 1e-12 whatever tolerance the rotary ones get, and
// both checks run on the same record.
TEST(PostLimitChecks, CombinedChecksUseTheLinearToleranceForPositions)
{
    const post::qv4axMachDef machine4 = Machine4ax(-10.0, 10.0);
    qvPostLimitType record4;
    // The tolerance of 0.5 covers the angle, as 10.3 is under 10.5. Applied to the position it
    // would also cover 100.1, so the x flag proves that it is not.
    EXPECT_TRUE(post::Check4axLimits(Move4ax(P(100.1, 0.0, 0.0), 10.3), machine4, 0.5, record4));
    EXPECT_EQ("x+", Reached(record4));
    EXPECT_EQ(100.1, record4[qvPostLimitType::X_MAX].m_value);
    qvPostLimitType both4;
    // The angle 11.0 is past 10.5 as well, so both flags appear only if a failed position check
    // does not cut the rotary check short.
    EXPECT_TRUE(post::Check4axLimits(Move4ax(P(100.1, 0.0, 0.0), 11.0), machine4, 0.5, both4));
    EXPECT_EQ("x+ a+", Reached(both4));

    const post::qv5axMachDef machine5 = Machine5ax(-10.0, 10.0, -90.0, 90.0);
    qvPostLimitType record5;
    // The y position is just 1e-7 below its minimum, far more than the linear tolerance, while 95
    // is beyond the widened second maximum of 90.5.
    EXPECT_TRUE(
        post::Check5axLimits(Move5ax(P(0.0, -50.0000001, 0.0), 0.0, 95.0), machine5, 0.5, record5));
    EXPECT_EQ("y- b+", Reached(record5));
    qvPostLimitType none;
    // The y and z positions lie exactly on their bounds and both angles overstep by 0.4, within
    // the 0.5 allowed.
    EXPECT_FALSE(
        post::Check5axLimits(Move5ax(P(0.0, -50.0, 20.0), 10.4, -90.4), machine5, 0.5, none));
    EXPECT_EQ("", Reached(none));
}

// A NaN compares false with every bound; it must still count as outside,
// whatever the tolerance and even against limits of a whole turn, and the
// record marks both sides of its axis with the NaN itself. A NaN limit holds
// no value either.
TEST(PostLimitChecks, ANaNAxisValueIsOutsideEveryLimit)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const post::qv4axMachDef machine4 = Machine4ax(-10.0, 10.0);
    const post::qv5axMachDef machine5 = Machine5ax(-10.0, 10.0, -90.0, 90.0);
    // Both ranges cover a whole turn, so every ordinary angle fits on the circle. Reducing a NaN
    // gives no angle, and a shortcut that accepts any value for such a range would wrongly accept
    // it.
    const post::qv5axMachDef fullTurn = Machine5ax(0.0, 360.0, -180.0, 180.0);
    const post::qv5axMachDef nanLimit = Machine5ax(-10.0, 10.0, nan, 90.0);
    // The same box as the other 4-axis machine except for a NaN y maximum. A position with y = 5
    // is then valid by the y minimum, so only the NaN bound can reject it.
    const post::qv4axMachDef nanBox(post::qv4axMachDef::ROTARY_TABLE, qvUnitsFactory::METRIC,
                                    P(0.0, 0.0, 1.0), P(1.0, 0.0, 0.0), P(), -10.0, 10.0, kMin,
                                    P(100.0, nan, 20.0), P(1.0, 0.0, 0.0), P(0.0, 1.0, 0.0),
                                    P(0.0, 0.0, 1.0), MatrixPointer(), MatrixPointer(), true);
    typedef std::function<bool(qvPostLimitType&)> Check;
    const struct
    {
        const char* name;
        // Called in the loop with a fresh record. The lambdas hold the machines and the NaN by
        // reference, which is valid because both outlive the table.
        Check check;
        // Worked out while the table is built, not in the loop. The rows for the combined checks
        // just put true here, so for them only the recording form is tested.
        bool exceeds;
        const char* reached;
        double recorded; // NaN: the NaN itself
    } cases[] = {
        {"translational x",
         [&](qvPostLimitType& r)
         { return post::CheckTranslationalLimits(Move5ax(P(nan, 0, 0), 0, 0), machine5, r, 0.5); },
         post::ExceedsTranslationalLimits(Move5ax(P(nan, 0, 0), 0, 0), machine5, 0.5), "x- x+",
         nan},
        {"translational z",
         [&](qvPostLimitType& r)
         { return post::CheckTranslationalLimits(Move4ax(P(0, 0, nan), 0), machine4, r, 0.0); },
         post::ExceedsTranslationalLimits(Move4ax(P(0, 0, nan), 0), machine4, 0.0), "z- z+", nan},
        {"4-axis rotary",
         [&](qvPostLimitType& r)
         { return post::Check4axRotaryLimits(Move4ax(P(), nan), machine4, 0.5, r); },
         post::Exceeds4axRotaryLimits(Move4ax(P(), nan), machine4, 0.5), "a- a+", nan},
        {"5-axis first rotary",
         [&](qvPostLimitType& r)
         { return post::Check5axRotaryLimits(Move5ax(P(), nan, 0), machine5, 0.5, r); },
         post::Exceeds5axRotaryLimits(Move5ax(P(), nan, 0), machine5, 0.5), "a- a+", nan},
        {"5-axis second rotary",
         [&](qvPostLimitType& r)
         { return post::Check5axRotaryLimits(Move5ax(P(), 0, nan), machine5, 0.5, r); },
         post::Exceeds5axRotaryLimits(Move5ax(P(), 0, nan), machine5, 0.5), "b- b+", nan},
        {"5-axis on the circle",
         [&](qvPostLimitType& r)
         { return post::Check5axRotaryLimitsOnCircle(Move5ax(P(), nan, 0), machine5, 0.5, r); },
         post::Exceeds5axRotaryLimitsOnCircle(Move5ax(P(), nan, 0), machine5, 0.5), "a- a+", nan},
        {"5-axis on the circle of a whole turn",
         [&](qvPostLimitType& r)
         { return post::Check5axRotaryLimitsOnCircle(Move5ax(P(), 0, nan), fullTurn, 0.0, r); },
         post::Exceeds5axRotaryLimitsOnCircle(Move5ax(P(), 0, nan), fullTurn, 0.0), "b- b+", nan},
        {"4-axis combined, angle",
         [&](qvPostLimitType& r)
         { return post::Check4axLimits(Move4ax(P(), nan), machine4, 0.5, r); },
         true, "a- a+", nan},
        {"5-axis combined, position",
         [&](qvPostLimitType& r)
         { return post::Check5axLimits(Move5ax(P(0, nan, 0), 0, 0), machine5, 0.5, r); },
         true, "y- y+", nan},
        {"a NaN y maximum",
         [&](qvPostLimitType& r)
         { return post::CheckTranslationalLimits(Move4ax(P(0, 5, 0), 0), nanBox, r, 0.0); },
         post::ExceedsTranslationalLimits(Move4ax(P(0, 5, 0), 0), nanBox, 0.0), "y- y+", 5.0},
        {"a NaN second minimum",
         [&](qvPostLimitType& r)
         { return post::Check5axRotaryLimits(Move5ax(P(), 0, 30), nanLimit, 0.5, r); },
         post::Exceeds5axRotaryLimits(Move5ax(P(), 0, 30), nanLimit, 0.5), "b- b+", 30.0},
        {"a NaN second minimum on the circle",
         [&](qvPostLimitType& r)
         { return post::Check5axRotaryLimitsOnCircle(Move5ax(P(), 0, 30), nanLimit, 0.5, r); },
         post::Exceeds5axRotaryLimitsOnCircle(Move5ax(P(), 0, 30), nanLimit, 0.5), "b- b+", 30.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvPostLimitType record;
        EXPECT_TRUE(c.check(record));
        EXPECT_TRUE(c.exceeds);
        EXPECT_EQ(c.reached, Reached(record));
        for (int i = 0; i < qvPostLimitType::LIMIT_COUNT; ++i)
        {
            const qvPostLimitType::Entry& entry = record[qvPostLimitType::Limit(i)];
            // Entries without the flag still hold their starting value of 1e308 or -1e308 and say
            // nothing about the checked value.
            if (!entry.m_reached)
                continue;
            // A NaN is unequal even to itself, so it cannot be compared with an equality check.
            // The rows with a NaN limit record the ordinary value, such as 5 or 30, on both sides
            // of the axis.
            if (std::isnan(c.recorded))
            {
                EXPECT_TRUE(std::isnan(entry.m_value));
            }
            else
            {
                EXPECT_EQ(c.recorded, entry.m_value);
            }
        }
    }
}

} // namespace test_post_limit_checks
