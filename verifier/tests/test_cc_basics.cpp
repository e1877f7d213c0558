/*
 * Checks the ground layer of the collision code with hand-computed numbers: exception codes and
 * texts, tolerances, check results, interpolated motions, and the parameter base that stores a
 * motion and splits it into pieces. The tests build on one another. The distance derived from a
 * tolerance first appears alone, then as the limit that decides whether a primitive rests or
 * moves, and then as the bound that fixes how many pieces a turning move needs. Where a result has
 * no simple closed value, a test recomputes it by sampling or a slower formula and compares the
 * two. The tests share no state, so they can run in any order.
 */
#include "foundation/misc/qvcadcamException.h"
#include "verifier/collision/qvCollCoreBasics.h"
#include "verifier/collision/qvCollPrimitiveGeo.h"
#include "verifier/collision/qvCollPrimitiveGeoParams.h"
#include "verifier/collision/qvCollRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace test_cc_basics
{

namespace
{

using measures::qvUnitsFactory;

// Its one use passes two unit directions, so the result there is the cosine of the angle between
// them.
double Dot3(const double a[3], const double b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The texts are compared byte for byte, so the space before the comma in 7004 and the trailing
// spaces of 7004 and 7005 belong to the contract. Codes without an entry, including 0 and 7006
// just past the last one, fall back to the default text.
TEST(CollCoreBasics, MessageTableGivesEveryTextByteForByte)
{
    struct Case
    {
        uint32_t code;
        const char* text;
    };
    const Case cases[] = {
        {2877, "Internal Error: All determinants of triangle failed."},
        {7000, "Collision core exception"},
        {7001, "collCore line cylinder collision error"},
        {7002, "split no overflow"},
        {7003, "tool is defined wrong"},
        {7004, "Internal Error: Error on the offseted profile , number of points < 2 "},
        {7005, "Internal Error: The tool can not have gaps!!! "},
        {4711, "Unknown error."},
        {0, "Unknown error."},
        {7006, "Unknown error."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        const qvcollCoreException e(c.code, nullptr);
        EXPECT_EQ(e.GetErrorCode(), c.code);
        EXPECT_EQ(e.GetErrorMessage(), std::string(c.text));
    }
}

// Throw is called through a base class pointer but must throw the derived type. A copy cut down to
// the base would miss the catch clause, and the test would end with an uncaught exception.
TEST(CollCoreBasics, CopiesKeepTheClassCodeTextAndHistory)
{
    const misc::qvException first(12, "first", nullptr);
    const qvcollCoreException e(7005, &first);
    const misc::qvAutoPointer<misc::qvException> copy = e.GetCopy();
    try
    {
        copy->Throw();
        FAIL() << "Throw returned";
    }
    catch (const qvcollCoreException& caught)
    {
        EXPECT_EQ(caught.GetErrorCode(), 7005u);
        EXPECT_EQ(caught.GetErrorMessage(), "Internal Error: The tool can not have gaps!!! ");
        // The size is asserted first because the next lines index the stack, which would be
        // undefined on an empty one.
        ASSERT_EQ(caught.GetExceptionStack().size(), 1u);
        EXPECT_EQ(caught.GetExceptionStack()[0].first, 12u);
        EXPECT_EQ(caught.GetExceptionStack()[0].second, "first");
    }

    // This class takes its text from the caller. Code 7003 has a text of its own in the message
    // table, yet the one given here must survive the copy and the throw.
    const cc::CollCoreException own(7003, "torus majorRad == 0", nullptr);
    try
    {
        own.GetCopy()->Throw();
        FAIL() << "Throw returned";
    }
    catch (const cc::CollCoreException& caught)
    {
        EXPECT_EQ(caught.GetErrorCode(), 7003u);
        EXPECT_EQ(caught.GetErrorMessage(), "torus majorRad == 0");
    }
}

// The value is multiplied by the factor, 0.01 * 25.4 = 0.254, while the units stay METRIC even
// though Scale is called with INCH.
TEST(CollCoreBasics, ToleranceScalesItsLengthOnly)
{
    cc::qvTolerance tolerance(qvUnitsFactory::METRIC, 0.01);
    tolerance.Scale(qvUnitsFactory::INCH, 25.4);
    EXPECT_DOUBLE_EQ(tolerance.GetValue(), 0.254);
    EXPECT_EQ(tolerance.GetUnits(), qvUnitsFactory::METRIC);
    const cc::qvTolerance copy(tolerance);
    EXPECT_DOUBLE_EQ(copy.GetValue(), 0.254);
}

TEST(CollCoreBasics, CheckResultDefaultsAndIntersection)
{
    // A default result is a miss that still spans the whole move from 0 to 1. It differs from the
    // miss of an empty intersection, which has the reversed ends 1 and 0, so read hit before the
    // ends.
    const cc::qvCheckRes none;
    EXPECT_FALSE(none.hit);
    EXPECT_EQ(none.t0, 0.0);
    EXPECT_EQ(none.t1, 1.0);

    struct Case
    {
        cc::qvCheckRes a, b, expected;
    };
    // An intersection takes the later start and the earlier end: 0.2 to 0.5 with 0.4 to 0.9 gives
    // 0.4 to 0.5. Pairs appear in both orders because the operation must be symmetric. Disjoint
    // intervals, or a miss on either side, give a miss with ends 1 and 0.
    const Case cases[] = {
        {{true, 0.2, 0.5}, {true, 0.4, 0.9}, {true, 0.4, 0.5}},
        {{true, 0.4, 0.9}, {true, 0.2, 0.5}, {true, 0.4, 0.5}},
        {{true, 0.2, 0.5}, {true, 0.6, 0.9}, {false, 1, 0}},
        {{true, 0.6, 0.9}, {true, 0.2, 0.5}, {false, 1, 0}},
        // Touching ends still meet.
        {{true, 0.2, 0.5}, {true, 0.5, 0.9}, {true, 0.5, 0.5}},
        {{false, 0.0, 1.0}, {true, 0.0, 1.0}, {false, 1, 0}},
        {{true, 0.0, 1.0}, {false, 0.0, 1.0}, {false, 1, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.a.t0 << " " << c.a.t1 << " / " << c.b.t0 << " " << c.b.t1);
        const cc::qvCheckRes r = c.a.Intersect(c.b);
        EXPECT_EQ(r.hit, c.expected.hit);
        EXPECT_EQ(r.t0, c.expected.t0);
        EXPECT_EQ(r.t1, c.expected.t1);
    }
}

// A difference of exactly 1e-12 still counts as equal. That case is tested against 0 because 1.0 +
// 1e-12 would be rounded and no longer sit on the limit. The negative value shows that the size of
// the difference counts, not its sign.
TEST(CollCoreBasics, IsDifferentComparesAbsolutelyWithOneEMinus12)
{
    EXPECT_FALSE(cc::IsDifferent(1.0, 1.0 + 1e-13));
    EXPECT_TRUE(cc::IsDifferent(1.0, 1.0 + 1e-11));
    EXPECT_FALSE(cc::IsDifferent(0.0, 1e-12));
    EXPECT_TRUE(cc::IsDifferent(0.0, -2e-12));
    EXPECT_FALSE(cc::IsDifferent(1e6, 1e6));
}

// Code 0 means no contact and ignores the interval, giving the reversed ends 1 and 0. Code 2 takes
// over both ends unchanged.
TEST(CollCoreBasics, ProfileCodesBecomeResults)
{
    const double interval[2] = {0.25, 0.75};
    const cc::qvCheckRes none = cc::MakeCheckResFromProfileCode(0, interval);
    EXPECT_FALSE(none.hit);
    EXPECT_EQ(none.t0, 1.0);
    EXPECT_EQ(none.t1, 0.0);
    const cc::qvCheckRes hit = cc::MakeCheckResFromProfileCode(2, interval);
    EXPECT_TRUE(hit.hit);
    EXPECT_EQ(hit.t0, 0.25);
    EXPECT_EQ(hit.t1, 0.75);
    // The neighbours of 2 and a negative code must throw rather than pass for a hit or a miss. The
    // exception carries its own text, not the table text of 7001.
    for (int code : {1, 3, -1})
    {
        SCOPED_TRACE(code);
        try
        {
            cc::MakeCheckResFromProfileCode(code, interval);
            FAIL() << "no exception";
        }
        catch (const cc::CollCoreException& e)
        {
            EXPECT_EQ(e.GetErrorCode(), 7001u);
            EXPECT_EQ(e.GetErrorMessage(), "prof coll interval exception");
        }
    }
}

// Check-tolerance record, pose interpolation and sub-motions.

TEST(CollRecords, CheckToleranceFollowsUnitsAndMoveLength)
{
    // For a metric tolerance of 0.01 the check distance is a quarter of it, 0.0025. The inch
    // record has that distance divided by its units factor: 0.0025 / 25 = 0.0001.
    const cc::qvCheckTolerance metric(cc::qvTolerance(qvUnitsFactory::METRIC, 0.01));
    EXPECT_DOUBLE_EQ(metric.m_checkDistance, 0.0025);
    EXPECT_DOUBLE_EQ(metric.m_unitsFactor, 1.0);
    const cc::qvCheckTolerance inch(cc::qvTolerance(qvUnitsFactory::INCH, 0.01));
    EXPECT_DOUBLE_EQ(inch.m_checkDistance, 0.0001);
    EXPECT_DOUBLE_EQ(inch.m_unitsFactor, 25.0);

    cc::qvCheckTolerance record(cc::qvTolerance(qvUnitsFactory::METRIC, 0.01));
    // A length above 1 divides the check distance: 0.0025 / 8 = 0.0003125. The later length of 0.5
    // changes nothing, so the value from the 8 stays in force. The result therefore depends on the
    // order of the two calls.
    record.SetLength(8);
    EXPECT_DOUBLE_EQ(record.GetRelativeCheckDistance(), 0.0003125);
    record.SetLength(0.5);
    EXPECT_DOUBLE_EQ(record.GetRelativeCheckDistance(), 0.0003125);
    EXPECT_DOUBLE_EQ(record.GetDistanceTolerance(2), 0.00015625);
    // The argument selects a level: -1 gives back the plain tolerance, 0 the check distance, and 2
    // the finer 0.0025 / 16 = 0.00015625. The standstill test further down uses that last value as
    // its distance limit.
    EXPECT_DOUBLE_EQ(record.GetDistanceTolerance(-1), 0.01);
    EXPECT_DOUBLE_EQ(record.GetDistanceTolerance(0), 0.0025);
}

TEST(CollRecords, InterpolatedDirectionIsUnitAndRefusesZero)
{
    const double p[3] = {0, 0, 0};
    const double a[3] = {0, 0, 1};
    const double b[3] = {0, 1, 0};
    // Halfway between the two directions the plain mean is (0, 0.5, 0.5), with length sqrt(0.5).
    // Dividing by that length gives sqrt(0.5) for y and z.
    const cc::qvCollMotion turn(p, p, a, b);
    double d[3];
    cc::InterpolateDirection(turn, 0.5, d);
    EXPECT_NEAR(d[0], 0.0, 1e-15);
    EXPECT_NEAR(d[1], std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(d[2], std::sqrt(0.5), 1e-15);

    // Opposite directions cancel to the zero vector at the middle of the move. It has no length to
    // divide by, so the interpolation must throw instead of returning a direction.
    const double down[3] = {0, 0, -1};
    const cc::qvCollMotion flip(p, p, a, down);
    try
    {
        cc::InterpolateDirection(flip, 0.5, d);
        FAIL() << "no exception";
    }
    catch (const qvcadcamException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), 2189u);
    }
}

// A shift of 0.0005 alone is below the limit of 0.001, so the motion is static. The same shift
// with a turn of 0.01 rad is not, and neither is a shift that equals the limit exactly, since the
// comparison is strict.
TEST(CollRecords, StaticMotionNeedsBothLimitsStrictly)
{
    cc::qvCollPose x;
    cc::qvCollPose y;
    y.m_point[0] = 0.0005;
    EXPECT_TRUE(cc::IsStaticMotion(0.001, 1e-6, x, y));
    const double p[3] = {0.0005, 0, 0};
    const double turned[3] = {std::sin(0.01), 0, std::cos(0.01)};
    EXPECT_FALSE(cc::IsStaticMotion(0.001, 1e-6, x, cc::qvCollPose(p, turned)));
    y.m_point[0] = 0.001;
    EXPECT_FALSE(cc::IsStaticMotion(0.001, 1e-6, x, y));
}

TEST(CollRecords, SubdivisionCoversTheMotionAndEndsAtItsEnd)
{
    const double start[3] = {0, 0, 0};
    const double end[3] = {10, 0, 0};
    const double up[3] = {0, 0, 1};
    const cc::qvCollMotion straight(start, end, up);
    cc::qvDynamicPosVector pieces;
    // Zero pieces leave the vector empty without an error, and the same object can then be filled
    // by another call.
    pieces.Subdivide(straight, 0);
    EXPECT_EQ(pieces.Count(), 0);
    pieces.Subdivide(straight, 4);
    ASSERT_EQ(pieces.Count(), 4);
    const double starts[4] = {0, 2.5, 5, 7.5};
    for (int k = 0; k < 4; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_DOUBLE_EQ(pieces.At(k)->m_startPoint[0], starts[k]);
        EXPECT_DOUBLE_EQ(pieces.At(k)->m_endPoint[0], starts[k] + 2.5);
        EXPECT_EQ(pieces.At(k)->m_startDirection[2], 1.0);
        EXPECT_EQ(pieces.At(k)->m_endDirection[2], 1.0);
    }
    // An index outside the pieces gives a null pointer at either end. This is why the count is
    // asserted before the loop dereferences what At returns.
    EXPECT_EQ(pieces.At(4), nullptr);
    EXPECT_EQ(pieces.At(-1), nullptr);

    // Ten pieces of a turning move: each starts where the previous ended and
    // the last ends exactly at the end (a running sum of 0.1 would not).
    const double end2[3] = {1, 2, 3};
    const double side[3] = {0, 1, 0};
    const cc::qvCollMotion turn(start, end2, up, side);
    cc::qvDynamicPosVector tenths;
    tenths.Subdivide(turn, 10);
    ASSERT_EQ(tenths.Count(), 10);
    for (int k = 1; k < 10; ++k)
        for (int i = 0; i < 3; ++i)
        {
            // Exact equality is intended: neighbouring pieces must share the same end values bit
            // for bit, so that no gap opens between them.
            EXPECT_EQ(tenths.At(k)->m_startPoint[i], tenths.At(k - 1)->m_endPoint[i]);
            EXPECT_EQ(tenths.At(k)->m_startDirection[i], tenths.At(k - 1)->m_endDirection[i]);
        }
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(tenths.At(9)->m_endPoint[i], end2[i]);
        EXPECT_EQ(tenths.At(9)->m_endDirection[i], side[i]);
    }
    // Deep copies.
    cc::qvDynamicPosVector copy(tenths);
    // The source is emptied before the copy is read, so pieces shared between the two would show
    // up here.
    tenths.Clear();
    ASSERT_EQ(copy.Count(), 10);
    EXPECT_EQ(copy.At(9)->m_endPoint[2], 3.0);
}

TEST(CollRecords, PreCalcValuesFollowTheMotion)
{
    const cc::qvCheckTolerance record(cc::qvTolerance(qvUnitsFactory::METRIC, 0.01));
    cc::qvPreCalcCone cone(2, 1, 5, record);
    const double p0[3] = {0, 0, 0};
    const double p1[3] = {8, 0, 0};
    const double a[3] = {0, 0, 1};
    const double b[3] = {0, 1, 0};
    cone.SetFromMotion(cc::qvCollMotion(p0, p1, a, b), 1.5);
    EXPECT_DOUBLE_EQ(cone.m_B1[0], 8);
    EXPECT_DOUBLE_EQ(cone.m_B1[1], 1.5);
    EXPECT_DOUBLE_EQ(cone.m_T1[1], 1.5 + 5);
    EXPECT_DOUBLE_EQ(cone.m_T0[2], 1.5 + 5);
    // With b - a = (0, 1, -1) the squared length is 2 and twice its product with a is -2. Together
    // they give the squared length of the unnormalised axis at t as 1 - 2t + 2t^2, which is 0.5
    // halfway. The slope is (1 - 2) / 5 = -0.2.
    EXPECT_DOUBLE_EQ(cone.m_deltaDSquared, 2.0);
    EXPECT_DOUBLE_EQ(cone.m_twiceD0DeltaD, -2.0);
    EXPECT_DOUBLE_EQ(cone.m_slope, -0.2);
    // The move of the base point is longer than 1: the relative distance shrinks.
    const double moved = std::sqrt(64.0 + 1.5 * 1.5 * 2.0);
    EXPECT_DOUBLE_EQ(cone.m_relativeCheckDistance, 0.0025 / moved);
    const cc::qvPreCalcCone copy(cone);
    EXPECT_DOUBLE_EQ(copy.GetMotion().m_endTip[0], 8);
    EXPECT_DOUBLE_EQ(copy.GetMotion().m_endTip[1], 1.5);
}

// Dense sampling of the height above the moving base plane.
bool SampledBehind(const double x[3], double lever, const cc::qvCollMotion& m)
{
    for (int i = 0; i <= 4000; ++i)
    {
        const double t = i / 4000.0;
        double h = 0;
        for (int k = 0; k < 3; ++k)
        {
            // The direction is left unnormalised. This scales h by a positive length and leaves
            // its sign, which decides the answer, unchanged.
            const double d =
                m.m_startDirection[k] + t * (m.m_endDirection[k] - m.m_startDirection[k]);
            const double b = m.m_startPoint[k] + lever * m.m_startDirection[k] +
                             t * (m.m_endPoint[k] + lever * m.m_endDirection[k] -
                                  m.m_startPoint[k] - lever * m.m_startDirection[k]);
            h += (x[k] - b) * d;
        }
        // One sample in front of the plane is enough to refuse. The margin keeps rounding from
        // turning a point that lies in the plane into one in front of it.
        if (h > 1e-9)
            return false;
    }
    return true;
}

TEST(CollRecords, BasePlaneRejectionAgreesWithSampling)
{
    const cc::qvCheckTolerance record(cc::qvTolerance(qvUnitsFactory::METRIC, 0.01));
    cc::qvPreCalcSphere values(1.0, record);
    const double p0[3] = {0, 0, 0};
    const double p1[3] = {10, 0, 0};
    const double up[3] = {0, 0, 1};
    const double tilted[3] = {std::sqrt(0.5), 0, std::sqrt(0.5)};
    const double side[3] = {0, 1, 0};
    struct Case
    {
        const double* endDirection;
        double x, y, z;
    };
    // The point (5, 2, -1) with the side direction shows why the whole move counts. At the start
    // it lies 1.5 below the base plane, but at the end the plane faces y and the point is 2 - 0.5
    // = 1.5 in front of it.
    const Case cases[] = {
        {up, 5, 0, -1},      {up, 5, 0, 1},       {up, 5, 3, -0.001}, {tilted, 5, 0, -1},
        {tilted, 12, 0, -1}, {tilted, 9, 0, 0.5}, {side, 5, 2, -1},   {side, 5, -2, -1},
        {side, 0, 0, -0.5},  {side, 10, 1, 0.5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.z);
        const cc::qvCollMotion motion(p0, p1, up, c.endDirection);
        // One object serves all cases, so each call must replace everything derived from the
        // motion before.
        values.SetFromMotion(motion, 0.5);
        const double x[3] = {c.x, c.y, c.z};
        EXPECT_EQ(values.IsBehindBasePlane(x), SampledBehind(x, 0.5, motion));
    }
}

// The parameter base: standstill, subdivision and its refusal.

TEST(CollPrimitiveGeoParams, StandstillMotionLeavesThePrimitiveAtRest)
{
    cc::qvCollPrimitiveGeoParams params(1.0, 0.0, cc::qvTolerance(qvUnitsFactory::METRIC, 0.01));
    EXPECT_FALSE(params.IsMoving());
    const double p0[3] = {1, 2, 3};
    const double p1[3] = {1.0001, 2, 3};
    const double up[3] = {0, 0, 1};
    params.SetMotion(cc::qvCollMotion(p0, p1, up));
    EXPECT_FALSE(params.IsMoving());
    EXPECT_EQ(params.GetPosition().m_point[0], 1.0);
    // Beyond the distance limit (0.0025 / 16) it moves.
    const double p2[3] = {1.001, 2, 3};
    params.SetMotion(cc::qvCollMotion(p0, p2, up));
    EXPECT_TRUE(params.IsMoving());
    EXPECT_FALSE(params.IsSplit());
}

TEST(CollPrimitiveGeoParams, SplitCountOfAQuarterTurnWithLeverFifty)
{
    const double p0[3] = {0, 0, 0};
    const double p1[3] = {10, 0, 0};
    const double up[3] = {0, 0, 1};
    const double side[3] = {1, 0, 0};
    const cc::qvCollMotion turn(p0, p1, up, side);
    // Independent reference: the angle of the middle piece of i pieces from
    // the normalised interpolation, in long double.
    auto middleAngle = [](int i)
    {
        auto dir = [](long double t)
        {
            const long double x = t, z = 1 - t;
            const long double l = std::sqrt(x * x + z * z);
            return std::atan2(x / l, z / l);
        };
        return static_cast<double>(dir(0.5L + 0.5L / i) - dir(0.5L - 0.5L / i));
    };
    int expected = 0;
    // The middle piece turns fastest, so it decides the count. With i pieces half its angle is
    // atan(1 / i), and the sagitta is close to 50 / (2 * i * i). For i = 99 that is about 0.00255,
    // too much; for i = 100 it falls just under 0.0025, so 100 pieces are expected.
    for (int i = 1; i <= 150 && expected == 0; ++i)
        if (50.0 * (1.0 - std::cos(middleAngle(i) / 2.0)) <= 0.0025 + 1e-12)
            expected = i;
    // A search that finds nothing leaves 0, and a count of 1 would mean no split at all. Either
    // would make the checks below meaningless.
    ASSERT_GT(expected, 1);
    EXPECT_EQ(cc::qvCollPrimitiveGeoParams::SplitCount(50.0, turn, 0.0025), expected);
    EXPECT_EQ(cc::qvCollPrimitiveGeoParams::SplitCount(50.0, cc::qvCollMotion(p0, p1, up), 0.0025),
              1);

    // The two lengths add up to the lever of 50, so SetMotion must arrive at the same count as the
    // direct call above.
    cc::qvCollPrimitiveGeoParams params(30.0, 20.0, cc::qvTolerance(qvUnitsFactory::METRIC, 0.01));
    params.SetMotion(turn);
    EXPECT_TRUE(params.IsMoving());
    EXPECT_TRUE(params.IsSplit());
    ASSERT_EQ(params.GetSubMotions().Count(), expected);
    // Every piece keeps its sagitta within the bound.
    for (int k = 0; k < expected; ++k)
    {
        const cc::qvCollMotion& piece = *params.GetSubMotions().At(k);
        const double c = Dot3(piece.m_startDirection, piece.m_endDirection);
        SCOPED_TRACE(k);
        // With c the cosine of the turn within the piece, sqrt((1 + c) / 2) is the cosine of half
        // that turn.
        EXPECT_LE(50.0 * (1.0 - std::sqrt((1.0 + c) / 2.0)), 0.0025 + 1e-12);
    }
}

// At lever 1000, even a sagitta of 0.0001 allows only about 0.0009 rad per piece. The gentle turn
// of 0.05 rad stays within the piece limit, while a quarter turn would need well over a thousand
// pieces and is refused.
TEST(CollPrimitiveGeoParams, TooManyPiecesThrowAndLeaveTheStateAsItWas)
{
    cc::qvCollPrimitiveGeoParams params(1000.0, 0.0,
                                        cc::qvTolerance(qvUnitsFactory::METRIC, 0.0001));
    const double p0[3] = {0, 0, 0};
    const double p1[3] = {10, 0, 0};
    const double up[3] = {0, 0, 1};
    const double tilt[3] = {std::sin(0.05), 0, std::cos(0.05)};
    const cc::qvCollMotion gentle(p0, p1, up, tilt);
    params.SetMotion(gentle);
    ASSERT_TRUE(params.IsSplit());
    const int pieces = params.GetSubMotions().Count();
    const double side[3] = {1, 0, 0};
    // The refused motion runs backwards and ends in another direction, so a partly stored motion
    // would show below as an end point of 0 instead of 10.
    const cc::qvCollMotion steep(p1, p0, up, side);
    try
    {
        params.SetMotion(steep);
        FAIL() << "no exception";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), 7002u);
        EXPECT_EQ(e.GetErrorMessage(), "split no overflow");
    }
    EXPECT_TRUE(params.IsMoving());
    EXPECT_TRUE(params.IsSplit());
    EXPECT_EQ(params.GetMotion().m_endPoint[0], 10.0);
    EXPECT_EQ(params.GetMotion().m_endDirection[0], tilt[0]);
    EXPECT_EQ(params.GetSubMotions().Count(), pieces);

    // A copy carries motion, flags and pieces.
    const cc::qvCollPrimitiveGeoParams copy(params);
    EXPECT_TRUE(copy.IsMoving());
    EXPECT_TRUE(copy.IsSplit());
    EXPECT_EQ(copy.GetSubMotions().Count(), pieces);
    EXPECT_EQ(copy.GetLever(), 1000.0);

    // A pose ends the motion.
    params.SetPosition(cc::qvCollPose());
    EXPECT_FALSE(params.IsMoving());
    // Copying a resting object is checked separately, because this one held a motion and pieces
    // before and the copy must not come out as moving.
    const cc::qvCollPrimitiveGeoParams still(params);
    EXPECT_FALSE(still.IsMoving());
}

} // namespace

} // namespace test_cc_basics
