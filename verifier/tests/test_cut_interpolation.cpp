/*
 * Checks how qvvCutInterpolation splits a cut into steps. An Init call prepares a linear or
 * circular cut and returns its step count, and GetNextStep then hands out one from/to pair of
 * frames per call until it returns false. AllSteps drains that sequence so the tests can compare
 * the count, the frames and the joins between steps with values worked out independently. The
 * remaining tests pin down the refusals: which text each one carries and whether an earlier
 * prepared cut survives it.
 */
#include "foundation/tests/test_error_helpers.h"
#include "verifier/simulation/qvvCutInterpolation.h"
#include "verifier/tests/qvvFrameExpectations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace test_cut_interpolation
{

namespace
{

typedef MATH::Quaternion<float> Quaternion;
typedef MATH::Frame<float> Frame;
typedef cadcam::qvTPoint3d<float> Point;

// Expected angles and positions are worked out in long double, so a deviation comes from the float
// results under test and hardly from the reference value.
const long double kPi = 3.141592653589793238462643383279502884L;
const char* const kNotPrepared = "Could not get interpolation-step without initialization!";
const char* const kOnAxis = "Can't simulate arcmove with endpoint on rotation-axis!";

using qvvtest::ExpectExact;
using qvvtest::ExpectNear;

struct Step
{
    Frame from;
    Frame to;
};

// Calls GetNextStep until it returns false, so the interpolation is used up afterwards. Without a
// prepared cut the first call throws instead of giving an empty list.
std::vector<Step> AllSteps(qvvCutInterpolation& interpolation)
{
    std::vector<Step> steps;
    Step step;
    while (interpolation.GetNextStep(step.from, step.to))
        steps.push_back(step);
    return steps;
}

TEST(CutInterpolationLinear, StepsAreEvenAndEndOnTheEndFrame)
{
    const Frame start(Point(0, 0, 0), Quaternion());
    const Frame end(Point(2.5f, 0, 0), Quaternion::FromAngleAxis(90, Point(1, 0, 0)));
    struct Case
    {
        float stepLength;
        int count;
    };
    // The count is the length 2.5 divided by the step length, rounded up: 1 gives 2.5 and so 3
    // steps, 0.1 gives 25. A step length of zero or below sets no limit and yields one step.
    for (const Case& c : {Case{0, 1}, Case{-3, 1}, Case{1, 3}, Case{2.5f, 1}, Case{0.1f, 25}})
    {
        SCOPED_TRACE(c.stepLength);
        qvvCutInterpolation interpolation;
        EXPECT_EQ(c.count, interpolation.InitLinearCut(c.stepLength, start, end));
        const std::vector<Step> steps = AllSteps(interpolation);
        ASSERT_EQ(size_t(c.count), steps.size());
        // The two outer frames must come back exactly, not just within a tolerance, so that
        // consecutive cuts join without a gap.
        ExpectExact(start, steps.front().from);
        ExpectExact(end, steps.back().to);
        for (size_t i = 0; i < steps.size(); ++i)
        {
            // Step i ends at the share (i + 1) / count of the way. With 3 steps the first one ends
            // at x = 2.5 / 3 = 0.833.
            const float t = float(i + 1) / c.count;
            ExpectNear(Point(2.5f * t, 0, 0), steps[i].to.m_position);
            if (i > 0)
                ExpectExact(steps[i - 1].to, steps[i].from);
        }
        // AllSteps has already received one false. Asking again must give false once more and not
        // throw, because a used-up cut still counts as prepared.
        Step extra;
        EXPECT_FALSE(interpolation.GetNextStep(extra.from, extra.to));
    }
    // Two steps: the middle frame is half the turn.
    qvvCutInterpolation halves;
    halves.InitLinearCut(1.25f, start, end);
    Step first;
    ASSERT_TRUE(halves.GetNextStep(first.from, first.to));
    // The rotations are compared by what they do to a vector, since a quaternion and its negative
    // are the same turn. The z axis is perpendicular to the rotation axis x, so it shows the full
    // 45 degrees.
    const Quaternion half = Quaternion::FromAngleAxis(45, Point(1, 0, 0));
    ExpectNear(half.Rotate(Point(0, 0, 1)), first.to.m_orientation.Rotate(Point(0, 0, 1)));
}

TEST(CutInterpolationLinear, NoLengthGivesNoStep)
{
    const Frame here(Point(3, 3, 3), Quaternion());
    qvvCutInterpolation interpolation;
    // Equal frames give zero steps, yet the cut is prepared: GetNextStep below returns false,
    // where an interpolation that was never initialized throws.
    EXPECT_EQ(0, interpolation.InitLinearCut(1, here, here));
    Step step;
    EXPECT_FALSE(interpolation.GetNextStep(step.from, step.to));
}

TEST(CutInterpolation, StepsNeedAPreparedCut)
{
    qvvCutInterpolation interpolation;
    Frame from, to;
    qvtest::ExpectPlainError([&] { interpolation.GetNextStep(from, to); }, kNotPrepared);
}

// Two unit vectors e1, e2 in the plane of the normal with e1 x e2 along it.
void PlaneOf(const Point& normal, Point& e1, Point& e2)
{
    // The normal may have any length except zero, which would divide by zero here.
    const Point n = normal * (1.0f / normal.Length());
    // The helper must not be close to parallel to n, or the cross product below would shrink
    // towards zero. For n = (1, 0, 0) the y axis is taken, which gives e1 = (0, 0, -1) and e2 =
    // (0, 1, 0).
    const Point helper = std::fabs(n.x) < 0.9f ? Point(1, 0, 0) : Point(0, 1, 0);
    e1 = helper.Cross(n);
    e1 = e1 * (1.0f / e1.Length());
    // Already of unit length, because n and e1 are perpendicular unit vectors.
    e2 = n.Cross(e1);
}

// The three limits for an arc and the step count they must lead to. A zero step length or
// tolerance means that this limit is not set; the angle step is in degrees.
struct ArcCase
{
    float stepLength;
    float chordTolerance;
    float angleStep;
    int count;
};

// A quarter circle of radius 10 counter-clockwise about each normal.
TEST(CutInterpolationCircular, QuarterCircleCountsAndPointsOnTheArc)
{
    // Angle only: 90 / 4 = 22.5 gives 23. Tolerance 0.01 at radius 10 allows 2 * acos(0.999),
    // about 5.13 degrees, so 18 steps although an angle step of 1 would give 90. Step length 1 on
    // an arc of 15.7 gives 16, where 50 degrees alone would give 2.
    const ArcCase cases[] = {
        {0, 0, 4, 23}, {0, 0.01f, 1, 18}, {1, 0, 50, 16}, {0, 0, 100, 1}, {0, 0, 7, 13}};
    // Only some of these have unit length, so the arc must depend on the direction of the normal
    // and not on its size.
    const Point normals[] = {Point(0, 0, 1), Point(0, 0, -1), Point(1, 0, 0), Point(0, 3, 3),
                             Point(-1, 2, 0.5f)};
    const Point centre(5, -2, 1);
    for (const Point& normal : normals)
        for (const ArcCase& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "normal " << normal.x << " " << normal.y << " "
                                            << normal.z << " count " << c.count);
            Point e1, e2;
            PlaneOf(normal, e1, e2);
            // Start lies on e1 and end on e2. As e1 x e2 points along the normal, the way between
            // them is a quarter turn counter-clockwise, not the three quarters the other way
            // round.
            const Frame start(centre + 10.0f * e1, Quaternion());
            const Frame end(centre + 10.0f * e2, Quaternion::FromAngleAxis(60, Point(0, 1, 0)));
            qvvCutInterpolation interpolation;
            EXPECT_EQ(c.count,
                      interpolation.InitCirculatCut(c.stepLength, start, end, centre, normal,
                                                    c.chordTolerance, c.angleStep));
            const std::vector<Step> steps = AllSteps(interpolation);
            ASSERT_EQ(size_t(c.count), steps.size());
            ExpectExact(end, steps.back().to);
            long double previousAngle = 0;
            for (const Step& step : steps)
            {
                const Point r = step.to.m_position - centre;
                EXPECT_NEAR(10.0f, r.Length(), 2e-4f);
                EXPECT_NEAR(0.0f, r.Dot(normal), 2e-4f);
                // Measured from e1 towards e2, the angle runs from 0 to a quarter turn and stays
                // clear of the jump of atan2 at half a turn.
                const long double angle =
                    std::atan2((long double)r.Dot(e2), (long double)r.Dot(e1));
                // Each step is compared with the measured end of the one before, so small errors
                // do not add up over the arc. With 18 steps each share is 5 degrees.
                EXPECT_NEAR(double(previousAngle + kPi / 2 / c.count), double(angle), 1e-4);
                previousAngle = angle;
            }
        }
}

TEST(CutInterpolationCircular, HeightAndRadiusBlendAlongTheArc)
{
    // Half a turn about +z from radius 10 to radius 14, rising by 4.
    const Frame start(Point(10, 0, 0), Quaternion());
    const Frame end(Point(-14, 0, 4), Quaternion());
    qvvCutInterpolation interpolation;
    // 180 / 7 = 25.7, rounded up to 26.
    ASSERT_EQ(26,
              interpolation.InitCirculatCut(0, start, end, Point(0, 0, 0), Point(0, 0, 1), 0, 7));
    const std::vector<Step> steps = AllSteps(interpolation);
    for (size_t i = 0; i < steps.size(); ++i)
    {
        // Angle, radius and height all grow in proportion to t. At i = 12, t is 0.5, which puts
        // the point at a quarter turn, radius 12 and height 2: (0, 12, 2).
        const long double t = (i + 1) / 26.0L;
        const long double a = kPi * t;
        const long double radius = 10 + 4 * t;
        ExpectNear(Point(float(radius * std::cos(a)), float(radius * std::sin(a)), float(4 * t)),
                   steps[i].to.m_position, 1e-4f);
    }
}

TEST(CutInterpolationCircular, SameDirectionIsOneStraightStep)
{
    // Both ends lie in the direction +x from the axis, so there is no angle to divide, and it is
    // not taken as a full circle. Radius and height still change, and one step covers both.
    const Frame start(Point(3, 0, 0), Quaternion());
    const Frame end(Point(6, 0, 2), Quaternion());
    qvvCutInterpolation interpolation;
    EXPECT_EQ(1,
              interpolation.InitCirculatCut(0, start, end, Point(0, 0, 0), Point(0, 0, 1), 0, 1));
    const std::vector<Step> steps = AllSteps(interpolation);
    ASSERT_EQ(1u, steps.size());
    ExpectExact(start, steps[0].from);
    ExpectExact(end, steps[0].to);
}

TEST(CutInterpolationCircular, AToleranceBeyondTheDiameterGivesOneStep)
{
    // 1 - tolerance / radius is below -1: the half turn is the largest step.
    const Frame start(Point(1, 0, 0), Quaternion());
    const Frame end(Point(0, 1, 0), Quaternion());
    qvvCutInterpolation interpolation;
    // An angle step of 1 would need 90 steps for this quarter turn, so the tolerance decides here
    // and not the angle step.
    EXPECT_EQ(1,
              interpolation.InitCirculatCut(0, start, end, Point(0, 0, 0), Point(0, 0, 1), 5, 1));
    EXPECT_EQ(1u, AllSteps(interpolation).size());
}

TEST(CutInterpolationCircular, RefusedArcs)
{
    const Frame a(Point(0, 0, 0), Quaternion());
    const Frame b(Point(1, 0, 0), Quaternion());
    const Frame c(Point(0, 5, 0), Quaternion());

    // A zero normal changes nothing: the linear cut prepared before goes on.
    qvvCutInterpolation interpolation;
    ASSERT_EQ(1, interpolation.InitLinearCut(0, a, b));
    // The ends b and c are valid for an arc, which leaves the normal as the only reason to refuse.
    // A length of 1e-7 already counts as zero.
    qvtest::ExpectPlainError(
        [&] { interpolation.InitCirculatCut(0, b, c, a.m_position, Point(0, 0, 1e-7f), 0, 1); },
        "CirclePlaneNormal must not be zero in qvvCutInterpolation::InitCirculatCut!");
    std::vector<Step> steps = AllSteps(interpolation);
    ASSERT_EQ(1u, steps.size());
    ExpectExact(b, steps[0].to);

    // An end on the axis leaves no prepared cut, whatever was there before.
    for (const auto& ends : {std::make_pair(a, c), std::make_pair(c, a),
                             std::make_pair(Frame(Point(0, 0, 7), Quaternion()), c)})
    {
        // Prepared anew in each round, so that there is a cut for the refused arc to discard.
        ASSERT_EQ(1, interpolation.InitLinearCut(0, a, b));
        qvtest::ExpectPlainError(
            [&]
            {
                interpolation.InitCirculatCut(0, ends.first, ends.second, Point(0, 0, 0),
                                              Point(0, 0, 1), 0, 1);
            },
            kOnAxis);
        Frame from, to;
        qvtest::ExpectPlainError([&] { interpolation.GetNextStep(from, to); }, kNotPrepared);
    }
}

TEST(CutInterpolation, CountsThatCannotBeKeptAreRefused)
{
    // One million units in steps of a millionth would be 1e12 steps, far beyond a 32-bit int.
    const Frame a(Point(0, 0, 0), Quaternion());
    const Frame far(Point(1e6f, 0, 0), Quaternion());
    const Frame up(Point(0, 1e6f, 0), Quaternion());
    qvvCutInterpolation interpolation;
    qvtest::ExpectPlainError(
        [&] { interpolation.InitLinearCut(1e-6f, a, far); },
        "Invalid interpolation-step count in qvvCutInterpolation::InitLinearCut!");
    // A negative tolerance allows no angle at all.
    qvtest::ExpectPlainError(
        [&] { interpolation.InitCirculatCut(0, far, up, a.m_position, Point(0, 0, 1), -1, 1); },
        "Invalid interpolation-step count in qvvCutInterpolation::InitCirculatCut!");
    // Nothing was prepared successfully before, so this shows that a refused count does not leave
    // a half-prepared cut behind.
    Frame from, to;
    qvtest::ExpectPlainError([&] { interpolation.GetNextStep(from, to); }, kNotPrepared);
}

} // namespace

} // namespace test_cut_interpolation
