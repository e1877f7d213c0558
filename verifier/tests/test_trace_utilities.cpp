/*
 * Tests how tool traces are cut into straight pieces, how moves are classified by the tool axis,
 * and how shifted or axis-swapped copies are made. The conversion writes to a list that most tests
 * fill with leftovers first, to see that the result replaces them. Linear kinds become one piece
 * and a helix becomes a chain of chords. A thread becomes standing plunges, a chain of chords or
 * one straight piece, depending on its pitch and its no-helix flag. Traces that are refused must
 * raise an error and leave the list empty.
 */
#include "foundation/tests/test_error_helpers.h"
#include "verifier/simulation/qvvToolTraceUtil.h"
#include "verifier/tests/qvvFrameExpectations.h"
#include "verifier/util/qvvToolTrace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace test_trace_utilities
{

namespace
{

using Verifier::qvvGeneralLinearToolTrace;
using Verifier::qvvHelixToolTrace;
using Verifier::qvvRevolvedLinearToolTrace;
using Verifier::qvvThreadToolTrace;
using Verifier::qvvToolTrace;
namespace util = Verifier::ToolTraceUtil;
typedef MATH::Quaternion<float> Quaternion;
typedef MATH::Frame<float> Frame;
typedef cadcam::qvTPoint3d<float> Point;
typedef std::vector<qvvGeneralLinearToolTrace> Traces;

// Long double keeps the reference angles from being limited by the float coordinates they are
// compared with.
const long double kPi = 3.141592653589793238462643383279502884L;

using qvvtest::ExpectExact;
using qvvtest::ExpectNear;

// A leftover the conversion must drop.
Traces Prefilled()
{
    // Three entries, so a conversion that appended would show up in the size checks, for example
    // as 4 instead of 1. No expected result lies at (9, 9, 9).
    return Traces(3, qvvGeneralLinearToolTrace(Frame(Point(9, 9, 9), Quaternion()),
                                               Frame(Point(9, 9, 9), Quaternion())));
}

TEST(TraceUtilitiesConvert, LinearKindsGiveOneTrace)
{
    const Frame start(Point(1, 2, 3), Quaternion::FromAngleAxis(20, Point(1, 0, 0)));
    const Frame end(Point(4, 5, 6), Quaternion::FromAngleAxis(40, Point(0, 1, 0)));
    Traces out = Prefilled();
    util::ConvertTrace(qvvGeneralLinearToolTrace(start, end), out, 0.1f, qvVeskanVerifier::TRA_X);
    ASSERT_EQ(1u, out.size());
    ExpectExact(start, out[0].GetStartFrame());
    ExpectExact(end, out[0].GetEndFrame());

    out = Prefilled();
    // The end axis has length 2 on purpose: only its direction may count, so both frames come out
    // with the identity orientation.
    util::ConvertTrace(
        qvvRevolvedLinearToolTrace(Point(0, 0, 5), Point(0, 0, 1), Point(3, 0, 5), Point(0, 0, 2)),
        out, 0.1f, qvVeskanVerifier::TRA_X);
    ASSERT_EQ(1u, out.size());
    ExpectExact(Frame(Point(0, 0, 5), Quaternion()), out[0].GetStartFrame());
    ExpectExact(Frame(Point(3, 0, 5), Quaternion()), out[0].GetEndFrame());
}

TEST(TraceUtilitiesConvert, HelixChordsStayWithinATenthOfThePrecision)
{
    // A quarter circle of radius 10 about +z with precision 1: chord
    // tolerance 0.1, angle step 2 acos(0.99).
    const Frame start(Point(10, 0, 0), Quaternion());
    const Frame end(Point(0, 10, 0), Quaternion());
    Traces out = Prefilled();
    util::ConvertTrace(qvvHelixToolTrace(start, end, Point(0, 0, 0), Point(0, 0, 1)), out, 1.0f,
                       qvVeskanVerifier::TRA_X);
    // The angle step is about 16.2 degrees, and 90 / 16.2 = 5.5 rounds up to six chords. Rounding
    // down to five would make each 18 degrees and break the chord tolerance.
    ASSERT_EQ(6u, out.size());
    ExpectExact(start, out.front().GetStartFrame());
    ExpectExact(end, out.back().GetEndFrame());
    for (size_t i = 0; i < out.size(); ++i)
    {
        const Point a = out[i].GetStartFrame().m_position;
        const Point b = out[i].GetEndFrame().m_position;
        EXPECT_NEAR(10.0f, b.Length(), 1e-4f);
        // The middle of a chord is its point nearest the centre, here the origin, so its length
        // shows the largest deviation from the arc.
        EXPECT_GE((0.5f * (a + b)).Length(), 10.0f - 0.1f);
        EXPECT_GT(a.Cross(b).z, 0.0f) << "counter-clockwise about the normal";
        if (i > 0)
            ExpectExact(out[i - 1].GetEndFrame(), out[i].GetStartFrame());
    }
}

TEST(TraceUtilitiesConvert, TurningThreadPlungesOncePerPitch)
{
    // The distances are measured from the start along x and give the place of each expected
    // plunge.
    struct Case
    {
        float length;
        float offset;
        std::vector<float> distances;
    };
    // The offset counts only modulo the pitch: 3, -1 and 401 all leave 1 with pitch 2, so the
    // plunges fall at 1, 3, 5, 7 and 9. Both ends of the cut are included, which is why length 0
    // gives one plunge with offset 0 and none with offset 1.
    const Case cases[] = {{10, 0, {0, 2, 4, 6, 8, 10}},
                          {10, 3, {1, 3, 5, 7, 9}},
                          {10, -1, {1, 3, 5, 7, 9}},
                          {10, 2, {0, 2, 4, 6, 8, 10}},
                          {10, 401, {1, 3, 5, 7, 9}},
                          {0, 0, {0}},
                          {0, 1, {}}};
    const Quaternion tilt = Quaternion::FromAngleAxis(30, Point(0, 1, 0));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "length " << c.length << " offset " << c.offset);
        const Frame start(Point(0, 5, 0), Quaternion());
        const Frame end(Point(c.length, 5, 0), tilt);
        // With the helix switched off, the sign of the pitch must make no difference.
        for (float pitch : {2.0f, -2.0f})
        {
            Traces out = Prefilled();
            util::ConvertTrace(
                qvvThreadToolTrace(start, end, pitch, c.offset, qvVeskanVerifier::TRA_X, true), out,
                0.1f, qvVeskanVerifier::TRA_X);
            // Stops the test on a wrong count, because the loop below indexes the expected
            // distances by the size of the output.
            ASSERT_EQ(c.distances.size(), out.size());
            for (size_t i = 0; i < out.size(); ++i)
            {
                ExpectNear(Point(c.distances[i], 5, 0), out[i].GetStartFrame().m_position);
                // A plunge is a trace that does not move, so its two frames are identical.
                ExpectExact(out[i].GetStartFrame(), out[i].GetEndFrame());
            }
        }
    }
}

TEST(TraceUtilitiesConvert, ThreadWithoutPitchIsOneStraightTrace)
{
    const Frame start(Point(0, 5, 0), Quaternion());
    const Frame end(Point(7, 5, 0), Quaternion());
    // A pitch of 1e-7 counts as none. Neither the flag nor the offset of 0.3 may then change the
    // result, and a division by that pitch would ask for a huge number of turns.
    for (bool noHelix : {false, true})
    {
        Traces out;
        util::ConvertTrace(
            qvvThreadToolTrace(start, end, 1e-7f, 0.3f, qvVeskanVerifier::TRA_X, noHelix), out,
            0.1f, qvVeskanVerifier::TRA_X);
        ASSERT_EQ(1u, out.size());
        ExpectExact(start, out[0].GetStartFrame());
        ExpectExact(end, out[0].GetEndFrame());
    }
}

// Coordinates with the turning axis first.
Point IntoTurning(const Point& p, int axis)
{
    // The axes are rotated cyclically, not exchanged, so the sense of rotation is kept. For axis 2
    // the point (x, y, z) becomes (z, x, y).
    const float c[3] = {p.x, p.y, p.z};
    return Point(c[axis], c[(axis + 1) % 3], c[(axis + 2) % 3]);
}

// The angle of a turning-system point about the turning axis, relative to
// where the helix starts, brought into (-pi, pi].
long double AngleError(const Point& p, long double startAngle, long double x0, long double pitch)
{
    // One pitch of travel is one full turn, so 0.5 along the axis with pitch 2 adds 90 degrees,
    // and a negative pitch turns the other way.
    const long double expected = startAngle + (p.x - x0) / pitch * 2 * kPi;
    long double d = std::atan2((long double)p.z, (long double)p.y) - expected;
    // The expected angle grows past a full turn while atan2 does not, so whole turns are removed
    // before the size of the difference is returned.
    d = std::remainder(d, 2 * kPi);
    return std::fabs(d);
}

TEST(TraceUtilitiesConvert, HelicalThreadFollowsTheHelix)
{
    // The expected sweep is split into full quarter turns and the degrees left for the final arc.
    struct Case
    {
        int axis;
        Point start;  // turning system
        float length; // along the turning axis
        float pitch;
        float offset;
        int quarters;
        double lastArcDegrees;
    };
    // The first case turns 3.22 / 2 = 1.61 times, or 579.6 degrees: six quarters make 540 and 39.6
    // remain. The fourth turns exactly 1.5 times and leaves nothing for the final arc.
    const Case cases[] = {{0, Point(0, 5, 0), 3.22f, 2, 0, 6, 39.6},
                          {0, Point(1, 0, 4), 3.22f, -2, 0.5f, 6, 39.6},
                          {2, Point(-1, 3, 4), 1.12f, 1, 0, 4, 43.2},
                          {1, Point(0, 5, 0), 3.0f, 2, 0, 6, 0},
                          // Less than a quarter: only the final arc.
                          {0, Point(0, 5, 0), 0.41f, 2, 0.25f, 0, 73.8}};
    const double kStepDegrees = 3;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "axis " << c.axis << " length " << c.length << " pitch " << c.pitch);
        // The inverse of IntoTurning: for axis 2 the turning point (-1, 3, 4) becomes the machine
        // point (3, 4, -1).
        const auto toMachine = [&](const Point& p)
        {
            Point m;
            const float t[3] = {p.x, p.y, p.z};
            float* out[3] = {&m.x, &m.y, &m.z};
            for (int i = 0; i < 3; ++i)
                *out[(c.axis + i) % 3] = t[i];
            return m;
        };
        const Frame start(toMachine(c.start), Quaternion());
        // The end has the same position around the axis as the start, so the angle swept comes
        // from length and pitch alone, not from the end point.
        const Frame end(toMachine(c.start + Point(c.length, 0, 0)), Quaternion());
        const qvvThreadToolTrace trace(start, end, c.pitch, c.offset,
                                       qvVeskanVerifier::TurningRotaryAxis(c.axis), false);
        Traces out = Prefilled();
        util::ConvertTrace(trace, out, 0.1f, qvVeskanVerifier::TurningRotaryAxis(c.axis));
        // 30 steps of 3 degrees per quarter and the final arc's; rounding may
        // add one short step to each arc.
        const size_t ideal =
            size_t(c.quarters) * 30 +
            std::max<size_t>(1, size_t(std::ceil(c.lastArcDegrees / kStepDegrees)));
        // For the first case the ideal is 6 * 30 + ceil(39.6 / 3) = 194, with up to 201 allowed.
        // The final arc is counted as at least one step even with 0 degrees left, so the fourth
        // case needs at least 181.
        EXPECT_GE(out.size(), ideal);
        EXPECT_LE(out.size(), ideal + size_t(c.quarters) + 1);
        ASSERT_FALSE(out.empty());
        // The comparison uses the trace's own frames, not the ones passed in, because an offset
        // turns the helix about the axis. In the second case the start moves from 90 degrees to 0.
        ExpectNear(trace.GetStartFrame().m_position, out.front().GetStartFrame().m_position, 1e-4f);
        ExpectNear(trace.GetEndFrame().m_position, out.back().GetEndFrame().m_position, 1e-4f);

        const long double radius = std::hypot((long double)c.start.y, (long double)c.start.z);
        const long double turn = c.pitch > 0 ? 1 : -1;
        // The offset turns the start by offset / |pitch| of a full turn in the thread's own sense:
        // 0.5 with pitch -2 is -90 degrees, and 0.25 with pitch 2 is +45 degrees.
        const long double startAngle = std::atan2((long double)c.start.z, (long double)c.start.y) +
                                       turn * (long double)c.offset / std::fabs(c.pitch) * 2 * kPi;
        for (size_t i = 0; i < out.size(); ++i)
        {
            const Point from = IntoTurning(out[i].GetStartFrame().m_position, c.axis);
            const Point p = IntoTurning(out[i].GetEndFrame().m_position, c.axis);
            // The cut points lie on the cylinder itself; only the chords between them run inside
            // it.
            EXPECT_NEAR(double(radius), std::hypot(p.y, p.z), 1e-4);
            EXPECT_LT(double(AngleError(p, startAngle, c.start.x, c.pitch)), 1e-4) << i;
            // Each step turns forward by at most the angle step.
            const long double advance =
                turn * std::remainder(std::atan2((long double)p.z, (long double)p.y) -
                                          std::atan2((long double)from.z, (long double)from.y),
                                      2 * kPi);
            // Multiplying by the turn makes forward positive for both signs of pitch, and the
            // remainder keeps a step across the jump of atan2 at 180 degrees small. The 1e-5
            // leaves room for float rounding.
            EXPECT_GE(double(advance), -1e-5) << i;
            EXPECT_LE(double(advance), kStepDegrees * kPi / 180 + 1e-5) << i;
            // Neighbouring steps must share the very same frame, so that no gap opens between
            // them.
            if (i > 0)
                ExpectExact(out[i - 1].GetEndFrame(), out[i].GetStartFrame());
        }
    }
}

TEST(TraceUtilitiesConvert, RefusedTracesLeaveNothing)
{
    // A trace kind the conversion does not know. Its Accept reports VisitUnknown, and the
    // conversion has to turn that into an error.
    class Stranger : public qvvToolTrace
    {
    public:
        Frame GetStartFrame() const override { return Frame(); }
        Frame GetEndFrame() const override { return Frame(); }
        Frame GetInterpolatedFrame(float) const override { return Frame(); }
        void Accept(Verifier::qvvToolTraceVisitor& visitor) const override
        {
            visitor.VisitUnknown(*this);
        }
    };
    Traces out = Prefilled();
    qvtest::ExpectPlainError(
        [&] { util::ConvertTrace(Stranger(), out, 0.1f, qvVeskanVerifier::TRA_X); },
        "Unknown toolTrace in ConvertToGeneralLinearToolTrace!");
    // The leftovers must be gone even though the call failed, so a caller that catches the error
    // cannot go on with old traces.
    EXPECT_TRUE(out.empty());

    // A helical thread on the turning axis has no arcs to cut.
    out = Prefilled();
    // Both ends have y = z = 0, so the radius is zero and there is no angle to start an arc from.
    const qvvThreadToolTrace onAxis(Frame(Point(0, 0, 0), Quaternion()),
                                    Frame(Point(3, 0, 0), Quaternion()), 2, 0,
                                    qvVeskanVerifier::TRA_X, false);
    qvtest::ExpectPlainError([&]
                             { util::ConvertTrace(onAxis, out, 0.1f, qvVeskanVerifier::TRA_X); },
                             "Can't simulate arcmove with endpoint on rotation-axis!");
    EXPECT_TRUE(out.empty());
}

TEST(TraceUtilities, HelixThreadCutsAreThreadsWithAPitchAndAHelix)
{
    const Frame a(Point(0, 5, 0), Quaternion());
    const Frame b(Point(3, 5, 0), Quaternion());
    struct Case
    {
        float pitch;
        bool noHelix;
        bool expected;
    };
    // The sign of the pitch does not matter, but its size does: 1e-6 is still treated as no pitch.
    for (const Case& c : {Case{2, false, true}, Case{-2, false, true}, Case{2, true, false},
                          Case{0, false, false}, Case{1e-6f, false, false}})
    {
        SCOPED_TRACE(testing::Message() << c.pitch << " " << c.noHelix);
        EXPECT_EQ(c.expected, util::IsHelixThreadCut(qvvThreadToolTrace(
                                  a, b, c.pitch, 0, qvVeskanVerifier::TRA_X, c.noHelix)));
    }
    // The other trace kinds are not thread cuts, not even a true helix.
    EXPECT_FALSE(util::IsHelixThreadCut(qvvGeneralLinearToolTrace(a, b)));
    EXPECT_FALSE(util::IsHelixThreadCut(qvvRevolvedLinearToolTrace()));
    EXPECT_FALSE(util::IsHelixThreadCut(qvvHelixToolTrace(a, b, Point(), Point(0, 0, 1))));
}

TEST(TraceUtilities, AxisQuestionsOfRevolvedTraces)
{
    struct Case
    {
        Point startPoint, startAxis, endPoint, endAxis;
        bool vertical, constant, axial, towardsTip, notTowardsTip, inPlane;
    };
    // The axis points away from the tip, so moving towards the tip means moving against it: from z
    // = 10 to z = 0 with axis +z.
    const Point z(0, 0, 1);
    const float r = std::sqrt(0.5f);
    // The two tip questions are not opposites. In the last row the move (0, 0, -1) goes against
    // the start axis but along the end axis, so both are false. The third row's end axis of length
    // 3 still counts as the same orientation.
    const Case cases[] = {
        // Down along the axis, up along it, across it.
        {Point(0, 0, 10), z, Point(0, 0, 0), z, true, true, true, true, false, false},
        {Point(0, 0, 0), z, Point(0, 0, 10), z, true, true, true, false, true, false},
        {Point(0, 0, 2), z, Point(5, 3, 2), Point(0, 0, 3), true, true, false, false, true, true},
        // A tilted tool, moving along its axis and then in its plane.
        {Point(0, 0, 0), Point(r, 0, r), Point(-1, 0, -1), Point(r, 0, r), false, true, true, true,
         false, false},
        {Point(0, 0, 0), Point(r, 0, r), Point(1, 0, -1), Point(r, 0, r), false, true, false, false,
         true, true},
        // Orientation changes; an axis pointing down is not vertical.
        {Point(0, 0, 0), z, Point(1, 0, 0), Point(r, 0, r), false, false, false, false, true,
         false},
        {Point(0, 0, 0), Point(0, 0, -1), Point(0, 0, -1), Point(0, 0, -1), false, true, true,
         false, true, false},
        {Point(0, 0, 0), z, Point(0, 0, -1), Point(0, 0, -1), false, false, false, false, false,
         false},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(index++);
        const qvvRevolvedLinearToolTrace trace(c.startPoint, c.startAxis, c.endPoint, c.endAxis);
        const util::OrientationClass k = util::GetOrientationClass(trace);
        EXPECT_EQ(c.vertical, k.m_vertical);
        EXPECT_EQ(c.constant, k.m_constantOrientation);
        EXPECT_EQ(!c.constant, k.m_changingOrientation);
        EXPECT_EQ(c.axial, util::IsAxialMove(trace));
        EXPECT_EQ(c.towardsTip, util::IsAxialMoveTowardsTip(trace));
        EXPECT_EQ(c.notTowardsTip, util::IsNotMovingTowardsTip(trace));
        // Staying in the plane asks for a move at right angles to an unchanged axis: (1, 0, -1)
        // against (r, 0, r) gives r - r = 0.
        EXPECT_EQ(c.inPlane, util::StaysInAxisPlane(trace, 1e-4f));
    }
    // Only AreParallel accepts opposite directions. Lengths do not matter to the same-direction
    // test, and the last pair is about 1e-3 radians apart, which lies between the two tolerances
    // used.
    EXPECT_TRUE(util::AreParallel(Point(0, 0, 1), Point(0, 0, -1), 1e-6f));
    EXPECT_FALSE(util::AreParallelSameDirection(Point(0, 0, 1), Point(0, 0, -1), 1e-6f));
    EXPECT_TRUE(util::AreParallelSameDirection(Point(1, 2, 3), Point(2, 4, 6), 1e-6f));
    EXPECT_FALSE(util::AreParallel(Point(1, 0, 0), Point(1, 1e-3f, 0), 1e-6f));
    EXPECT_TRUE(util::AreParallel(Point(1, 0, 0), Point(1, 1e-3f, 0), 2e-3f));
}

TEST(TraceUtilities, RevolvedCopiesShiftedSwappedAndFromFrames)
{
    const Frame start(Point(1, 2, 3), Quaternion::FromAngleAxis(90, Point(1, 0, 0)));
    const Frame end(Point(4, 5, 6), Quaternion::FromAngleAxis(-90, Point(0, 1, 0)));
    const qvvRevolvedLinearToolTrace revolved =
        util::ToRevolvedTrace(qvvGeneralLinearToolTrace(start, end));
    // +z turned by a quarter about x is -y; by minus a quarter about y, -x.
    ExpectNear(Point(0, -1, 0), revolved.GetStartAxis());
    ExpectNear(Point(-1, 0, 0), revolved.GetEndAxis());
    ExpectNear(Point(4, 5, 6), revolved.GetEndPoint(), 0);

    // Only the points move, 3 to 5.5 and 6 to 8.5; the axes are directions and must stay as they
    // are.
    const qvvRevolvedLinearToolTrace shifted = util::ShiftZ(revolved, 2.5f);
    ExpectNear(Point(1, 2, 5.5f), shifted.GetStartPoint(), 0);
    ExpectNear(Point(4, 5, 8.5f), shifted.GetEndPoint(), 0);
    ExpectNear(revolved.GetStartAxis(), shifted.GetStartAxis(), 0);

    const qvvGeneralLinearToolTrace general =
        util::ShiftZ(qvvGeneralLinearToolTrace(start, end), -1);
    ExpectNear(Point(4, 5, 5), general.GetEndFrame().m_position, 0);
    EXPECT_EQ(end.m_orientation, general.GetEndFrame().m_orientation);

    // The swaps are cyclic, so they keep handedness, and they apply to points and axes alike. YZX
    // turns (1, 2, 3) into (2, 3, 1), ZXY turns (4, 5, 6) into (6, 4, 5), and each undoes the
    // other.
    const qvvRevolvedLinearToolTrace yzx = util::SwapToYZX(revolved);
    ExpectNear(Point(2, 3, 1), yzx.GetStartPoint(), 0);
    ExpectNear(Point(-1, 0, 0), yzx.GetStartAxis());
    const qvvRevolvedLinearToolTrace zxy = util::SwapToZXY(revolved);
    ExpectNear(Point(6, 4, 5), zxy.GetEndPoint(), 0);
    ExpectNear(Point(0, -1, 0), zxy.GetEndAxis());
}

} // namespace

} // namespace test_trace_utilities
