/*
 * Tests the quaternion helpers, the axis clean-up of tool positions and the frames produced by the
 * kinds of tool trace. Expected values come from closed forms, mostly in long double, or from
 * numbers worked out by hand. Results that must be handed back untouched are compared exactly,
 * computed ones within a tolerance, and orientations that may differ in sign as rotations. The
 * quaternion tests come first because the trace frames are built on the same operations: a fault
 * there is likely to show up in the later tests too.
 */
#include "foundation/tests/test_error_helpers.h"
#include "verifier/api/qvvQuaternion.h"
#include "verifier/util/qvvPosition.h"
#include "verifier/util/qvvToolTrace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace test_tool_traces
{

namespace
{

using Verifier::qvvGeneralLinearToolTrace;
using Verifier::qvvHelixToolTrace;
using Verifier::qvvRevolvedLinearToolTrace;
using Verifier::qvvThreadToolTrace;
using Verifier::qvvToolTrace;
typedef MATH::Quaternion<float> Quaternion;
typedef MATH::Frame<float> Frame;
typedef cadcam::qvTPoint3d<float> Point;

const long double kPi = 3.141592653589793238462643383279502884L;
// About 17 float steps at 1.0. Tests that chain several float operations pass a wider 1e-5
// instead.
const float kTolerance = 2e-6f;

// Rodrigues' rotation of v by angle (degrees) about the axis, in long double.
Point RotateReference(const Point& v, long double degrees, const Point& axis)
{
    // The casts come before the products so that these are formed in long double. The axis may
    // have any length but zero, which would divide by zero below.
    const long double n = std::sqrt((long double)axis.x * axis.x + (long double)axis.y * axis.y +
                                    (long double)axis.z * axis.z);
    const long double kx = axis.x / n, ky = axis.y / n, kz = axis.z / n;
    const long double a = degrees * kPi / 180.0L;
    const long double c = std::cos(a), s = std::sin(a);
    // The result is v cos a + (k x v) sin a + k (k . v)(1 - cos a). For v = (1, 0, 0) turned 90
    // degrees about z, the cosine and the dot product are 0 and the cross product is (0, 1, 0),
    // which is the result.
    const long double dot = kx * v.x + ky * v.y + kz * v.z;
    const long double cx = ky * v.z - kz * v.y, cy = kz * v.x - kx * v.z, cz = kx * v.y - ky * v.x;
    return Point(float(v.x * c + cx * s + kx * dot * (1 - c)),
                 float(v.y * c + cy * s + ky * dot * (1 - c)),
                 float(v.z * c + cz * s + kz * dot * (1 - c)));
}

void ExpectNear(const Point& expected, const Point& actual, float tolerance = kTolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// Orientations equal as rotations (q and -q are the same turn).
void ExpectSameRotation(const Quaternion& expected, const Quaternion& actual,
                        float tolerance = kTolerance)
{
    // A negative dot product means the two lie in opposite hemispheres. Negating the actual one
    // then brings equal turns to equal components.
    const float sign = expected.w * actual.w + expected.x * actual.x + expected.y * actual.y +
                                   expected.z * actual.z <
                               0
                           ? -1.0f
                           : 1.0f;
    EXPECT_NEAR(expected.w, sign * actual.w, tolerance);
    EXPECT_NEAR(expected.x, sign * actual.x, tolerance);
    EXPECT_NEAR(expected.y, sign * actual.y, tolerance);
    EXPECT_NEAR(expected.z, sign * actual.z, tolerance);
}

// Compares without tolerance and without folding signs, so q and -q count as different. Meant for
// values that must come back as stored or as a fixed constant.
void ExpectExact(const Quaternion& expected, const Quaternion& actual)
{
    EXPECT_EQ(expected.w, actual.w);
    EXPECT_EQ(expected.x, actual.x);
    EXPECT_EQ(expected.y, actual.y);
    EXPECT_EQ(expected.z, actual.z);
}

void ExpectExact(const Frame& expected, const Frame& actual)
{
    EXPECT_EQ(expected.m_position.x, actual.m_position.x);
    EXPECT_EQ(expected.m_position.y, actual.m_position.y);
    EXPECT_EQ(expected.m_position.z, actual.m_position.z);
    ExpectExact(expected.m_orientation, actual.m_orientation);
}

TEST(ToolTracesQuaternion, FromAngleAxisTurnsVectorsAsTheClosedFormDoes)
{
    struct Case
    {
        float angle;
        Point axis;
    };
    // Several axes are not of unit length, so FromAngleAxis has to normalise them. The angles
    // include negative ones and ones beyond 180 degrees, where w becomes negative.
    const Case cases[] = {{90, Point(0, 0, 1)},  {-90, Point(1, 0, 0)},   {30, Point(0, 2, 0)},
                          {200, Point(1, 1, 1)}, {-135, Point(3, -1, 2)}, {359, Point(0, 0, -5)}};
    const Point vectors[] = {Point(1, 0, 0), Point(0, 1, 0), Point(0, 0, 1), Point(1, -2, 0.5f)};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.angle);
        const Quaternion q = Quaternion::FromAngleAxis(c.angle, c.axis);
        EXPECT_NEAR(1.0f, q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z, 1e-6f);
        for (const Point& v : vectors)
            ExpectNear(RotateReference(v, c.angle, c.axis), q.Rotate(v), 1e-5f);
    }
}

TEST(ToolTracesQuaternion, AnAxisOfNoLengthGivesNoTurnOrTheHalfTurnAboutX)
{
    // With no axis to turn about, the sign of the cosine of the half angle decides. Half of 90 is
    // 45 degrees with a positive cosine, giving the identity; 400 degrees has the half angle 200
    // and gives the half turn.
    ExpectExact(Quaternion(1, 0, 0, 0), Quaternion::FromAngleAxis(90, Point(0, 0, 0)));
    // cos 200 degrees < 0.
    ExpectExact(Quaternion(0, 1, 0, 0), Quaternion::FromAngleAxis(400, Point(0, 0, 0)));
    // A length of 9e-6 is treated as no length too. If it were normalised, the result would be a
    // turn of 45 degrees about z.
    ExpectExact(Quaternion(1, 0, 0, 0), Quaternion::FromAngleAxis(45, Point(0, 0, 0.000009f)));
}

TEST(ToolTracesQuaternion, ProductComposesTurnsAndIsNormalised)
{
    const Quaternion a = Quaternion::FromAngleAxis(70, Point(1, 2, 3));
    const Quaternion b = Quaternion::FromAngleAxis(-40, Point(0, 1, 0));
    const Point v(0.3f, -1.0f, 2.0f);
    // Turning by b, then by a.
    ExpectNear(RotateReference(RotateReference(v, -40, Point(0, 1, 0)), 70, Point(1, 2, 3)),
               (a * b).Rotate(v), 1e-5f);
    // The plain product is (0, 0, 6, 0). The length of 6 must be divided out, leaving a unit
    // quaternion.
    const Quaternion scaled = Quaternion(2, 0, 0, 0) * Quaternion(0, 0, 3, 0);
    ExpectExact(Quaternion(0, 0, 1, 0), scaled);
}

TEST(ToolTracesQuaternion, FromDirectionPointsTheToolAxisAndTurnsAboutItFirst)
{
    // Makes (r, r, r) a unit vector. Rotation keeps the length, so the turned z axis can only
    // equal d if d has length 1.
    const float r = 1.0f / std::sqrt(3.0f);
    const Point directions[] = {Point(0, 0, 1), Point(1, 0, 0), Point(0, -1, 0), Point(r, r, r),
                                Point(0.6f, 0, -0.8f)};
    for (const Point& d : directions)
        for (float angle : {0.0f, 90.0f, -30.0f})
        {
            SCOPED_TRACE(testing::Message() << d.x << " " << d.y << " " << d.z << " " << angle);
            const Quaternion q = Quaternion::FromDirection(d, angle);
            ExpectNear(d, q.Rotate(Point(0, 0, 1)), 1e-5f);
            // The tool's x axis turns by angle about the tool's own axis
            // before the tool is tilted.
            const Point xTurned = q.Rotate(Point(1, 0, 0));
            const Point tilt = Quaternion::FromDirection(d, 0).Rotate(
                RotateReference(Point(1, 0, 0), angle, Point(0, 0, 1)));
            ExpectNear(tilt, xTurned, 1e-5f);
        }
    // Along z the tilt has no unique axis, so fixed results are expected: the identity for +z and
    // the half turn about x for -z. RevolvedFramesPointAlongTheAxes relies on both.
    ExpectExact(Quaternion(1, 0, 0, 0), Quaternion::FromDirection(Point(0, 0, 1), 0));
    ExpectExact(Quaternion(0, 1, 0, 0), Quaternion::FromDirection(Point(0, 0, -1), 0));
}

TEST(ToolTracesQuaternion, SafeAcosSnapsAtTheEnds)
{
    struct Case
    {
        double cosine;
        double expected;
    };
    // The float value of pi widened to double, not the double constant. The two differ by about
    // 9e-8, far more than the 1e-12 allowed below, so the snapped result has to be this one.
    const double pi = 3.1415927f;
    // Rounding can push a cosine just past 1, where a plain acos gives NaN. Values slightly inside
    // the range snap as well: acos(1 - 5e-11) is about 1e-5, yet 0 is expected. At 1 - 1e-8 the
    // true angle of about 1.4e-4 must survive.
    const Case cases[] = {{1.00000001, 0.0},
                          {1.0 + 5e-11, 0.0},
                          {5.0, 0.0},
                          {1.0 - 5e-11, 0.0},
                          {-1.00000001, pi},
                          {-1.0 - 5e-11, pi},
                          {-1.0 + 5e-11, pi},
                          {-7.0, pi},
                          {0.5, double(kPi / 3)},
                          {0.0, double(kPi / 2)},
                          {1.0 - 1e-8, double(std::acos((long double)(1.0 - 1e-8)))}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.cosine);
        EXPECT_NEAR(c.expected, MATH::SafeAcos(c.cosine), 1e-12);
    }
    EXPECT_EQ(0.0f, MATH::SafeAcos(1.00000001f));
    EXPECT_EQ(3.1415927f, MATH::SafeAcos(-1.00000001f));
}

TEST(ToolTracesQuaternion, SlerpOfAnOrientationAndItsNegationStaysOnIt)
{
    const Quaternion q = Quaternion::FromAngleAxis(50, Point(1, -1, 2));
    const Quaternion minusQ(-q.w, -q.x, -q.y, -q.z);
    // Both ends are the same turn, so nothing may move in between. A plain blend at t = 0.5 would
    // add up to zero and leave nothing to normalise.
    for (float t : {2e-6f, 0.25f, 0.5f, 0.75f, 0.999f})
    {
        SCOPED_TRACE(t);
        ExpectExact(q, Quaternion::Slerp(q, minusQ, t, MATH::kSlerpThreshold));
    }
    // This close to 1 the end is returned as stored, sign included, although 0.999 above still
    // gives q. In the same way 1e-6 returns the start.
    ExpectExact(minusQ, Quaternion::Slerp(q, minusQ, 0.999999f, MATH::kSlerpThreshold));
    ExpectExact(q, Quaternion::Slerp(q, minusQ, 1e-6f, MATH::kSlerpThreshold));
}

TEST(ToolTracesQuaternion, SlerpFollowsTheArcAtConstantSpeedWhereItIsSpherical)
{
    // A turn of 179 degrees: the dot product cos(89.5 degrees) is below
    // 1 - threshold, so the blend is spherical.
    const Point axis(0, 0, 1);
    const Quaternion start;
    const Quaternion end = Quaternion::FromAngleAxis(179, axis);
    for (float t : {0.1f, 0.3f, 0.5f, 0.9f})
    {
        SCOPED_TRACE(t);
        // Half of the angle reached at t, in radians, as a quaternion needs it. At t = 0.5 the
        // turn is 89.5 degrees and the half angle 44.75.
        const long double half = 179.0L * t * kPi / 360.0L;
        ExpectSameRotation(Quaternion(float(std::cos(half)), 0, 0, float(std::sin(half))),
                           Quaternion::Slerp(start, end, t, MATH::kSlerpThreshold), 1e-5f);
    }
    // Linear blends are symmetric: the middle is the half turn either way.
    const Quaternion quarter = Quaternion::FromAngleAxis(90, axis);
    // The dot product here is cos 45 degrees, about 0.707, which is on the linear side of the
    // threshold. A linear blend does not run at constant speed, so only the middle can be compared
    // with an exact angle.
    ExpectSameRotation(Quaternion::FromAngleAxis(45, axis),
                       Quaternion::Slerp(start, quarter, 0.5f, MATH::kSlerpThreshold));
}

TEST(ToolTracesQuaternion, NlerpOfOppositeOrientationsLeansTowardsTheFirst)
{
    // Equal weights of 1 and -1 cancel to a zero quaternion, which cannot be normalised; the first
    // operand is expected instead.
    ExpectExact(Quaternion(1, 0, 0, 0),
                Quaternion::Nlerp(Quaternion(1, 0, 0, 0), Quaternion(-1, 0, 0, 0), 0.5f));
    const Quaternion q = Quaternion::FromAngleAxis(10, Point(0, 1, 0));
    ExpectExact(q, Quaternion::Nlerp(q, q, 0.3f));
}

TEST(ToolTracesQuaternion, AngleAndAxisForARotateCall)
{
    struct Case
    {
        Quaternion q;
        float degrees;
        Point axis;
    };
    // Cosine and sine of 30 degrees, the half angle of the 60 degree case. The 250 degree case has
    // a negative w: the angle must come back as 250 and not as 110 about the opposite axis. Its
    // axis (0, 3, 4) comes back divided by 5.
    const float c30 = float(std::cos(kPi / 6)), s30 = float(std::sin(kPi / 6));
    const Case cases[] = {
        {Quaternion(1, 0, 0, 0), 0, Point(0, 0, 1)},
        {Quaternion(0, 0, 0, 1), 180, Point(0, 0, 1)},
        {Quaternion(c30, s30, 0, 0), 60, Point(1, 0, 0)},
        {Quaternion::FromAngleAxis(250, Point(0, 3, 4)), 250, Point(0, 0.6f, 0.8f)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.degrees);
        EXPECT_NEAR(c.degrees, c.q.GetAngleDegrees(), 1e-4f);
        ExpectNear(c.axis, c.q.GetAxis());
    }
}

TEST(ToolTracesPosition, OnlyNoiseInXAndYIsDropped)
{
    struct Case
    {
        Point axis;
        Point expected;
    };
    // An x or y smaller in size than 1e-6 becomes 0, while exactly 1e-6 is kept. z is left alone,
    // even at 1e-7. If nothing remains, as for (1e-7, 0, 0), the axis falls back to (0, 0, 1), so
    // a position never ends up without a direction.
    const Case cases[] = {
        {Point(1e-7f, 0, 0), Point(0, 0, 1)},     {Point(0, 0, 0), Point(0, 0, 1)},
        {Point(0, 0, 1e-7f), Point(0, 0, 1e-7f)}, {Point(1e-7f, -5e-7f, 3), Point(0, 0, 3)},
        {Point(2, 1e-7f, 0), Point(2, 0, 0)},     {Point(1e-6f, 0, 0), Point(1e-6f, 0, 0)},
        {Point(0, 0, -2), Point(0, 0, -2)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.axis.x << " " << c.axis.y << " " << c.axis.z);
        const Verifier::qvvPosition position(Point(1, 2, 3), c.axis);
        EXPECT_EQ(c.expected.x, position.m_axis.x);
        EXPECT_EQ(c.expected.y, position.m_axis.y);
        EXPECT_EQ(c.expected.z, position.m_axis.z);
        EXPECT_EQ(2.0f, position.m_point.y);
    }
}

// Records which visit a trace calls.
class KindRecorder : public Verifier::qvvToolTraceVisitor
{
public:
    void Visit(const qvvHelixToolTrace&) override { m_kind = "helix"; }
    void Visit(const qvvThreadToolTrace&) override { m_kind = "thread"; }
    void Visit(const qvvRevolvedLinearToolTrace&) override { m_kind = "revolved"; }
    void Visit(const qvvGeneralLinearToolTrace&) override { m_kind = "general"; }
    // A kind that does not override its dispatch correctly would land here and fail by name.
    void VisitUnknown(const qvvToolTrace&) override { m_kind = "unknown"; }
    std::string m_kind;
};

TEST(ToolTraces, EachKindVisitsItsOwnOperation)
{
    const qvvGeneralLinearToolTrace general;
    const qvvRevolvedLinearToolTrace revolved;
    const qvvHelixToolTrace helix;
    const qvvThreadToolTrace thread;
    const std::vector<std::pair<const qvvToolTrace*, std::string>> cases = {
        {&general, "general"}, {&revolved, "revolved"}, {&helix, "helix"}, {&thread, "thread"}};
    // Accept is called through the base pointer, as a caller holding mixed traces would do, so the
    // dispatch has to be virtual.
    for (const auto& c : cases)
    {
        KindRecorder recorder;
        c.first->Accept(recorder);
        EXPECT_EQ(c.second, recorder.m_kind);
    }
}

TEST(ToolTraces, HelixAndThreadHaveNoFramesInBetween)
{
    // The wording differs between the two classes, and the texts are compared as they stand;
    // changing either message breaks this test.
    qvtest::ExpectPlainError([] { qvvHelixToolTrace().GetInterpolatedFrame(0.5f); },
                             "qvvHelixToolTrace::GetInterpolatedFrame not implemented yet.");
    qvtest::ExpectPlainError([] { qvvThreadToolTrace().GetInterpolatedFrame(0.5f); },
                             "not implemented yet qvvThreadToolTrace::GetInterpolatedFrame");
}

TEST(ToolTraces, RevolvedFramesPointAlongTheAxes)
{
    const qvvRevolvedLinearToolTrace defaults;
    ExpectExact(Frame(), defaults.GetStartFrame());
    ExpectExact(Frame(), defaults.GetEndFrame());

    const qvvRevolvedLinearToolTrace down(Point(1, 2, 3), Point(0, 0, 1), Point(4, 6, 3),
                                          Point(0, 0, -1));
    ExpectExact(Quaternion(1, 0, 0, 0), down.GetStartFrame().m_orientation);
    ExpectExact(Quaternion(0, 1, 0, 0), down.GetEndFrame().m_orientation);
    ExpectNear(Point(3, 4, 0), down.GetTranslation());
    // The qualified name calls the base implementation directly, without virtual dispatch. Both
    // versions must agree on end minus start: (4 - 1, 6 - 2, 3 - 3).
    ExpectNear(Point(3, 4, 0), down.qvvToolTrace::GetTranslation());

    // The end axis carries noise of 1e-7 in x to tell the cleaned positions from the raw axes. The
    // start axis has x = 0.6, which is no noise and must survive in both.
    const qvvRevolvedLinearToolTrace tilted(Point(0, 0, 0), Point(0.6f, 0, 0.8f), Point(1, 0, 0),
                                            Point(1e-7f, 0, 2));
    ExpectNear(Point(0.6f, 0, 0.8f), tilted.GetStartFrame().m_orientation.Rotate(Point(0, 0, 1)));
    // The positions snap their axes; the trace keeps them as given.
    EXPECT_EQ(0.0f, tilted.GetEndPosition().m_axis.x);
    EXPECT_EQ(1e-7f, tilted.GetEndAxis().x);
    EXPECT_EQ(0.6f, tilted.GetStartPosition().m_axis.x);
    EXPECT_EQ(1.0f, tilted.GetEndPosition().m_point.x);
}

TEST(ToolTraces, LinearInterpolationKeepsTheEndsExact)
{
    const Frame start(Point(0, 0, 0), Quaternion::FromAngleAxis(33, Point(1, 2, 0)));
    const Frame end(Point(10, -4, 2), Quaternion::FromAngleAxis(90, Point(0, 1, 0)));
    const qvvGeneralLinearToolTrace trace(start, end);
    // At and very near the ends the stored frame is returned without blending. A blend would let
    // rounding change the orientation, and consecutive moves would no longer meet exactly.
    ExpectExact(start, trace.GetInterpolatedFrame(0));
    ExpectExact(start, trace.GetInterpolatedFrame(1e-6f));
    ExpectExact(end, trace.GetInterpolatedFrame(1));
    ExpectExact(end, trace.GetInterpolatedFrame(0.999999f));
    ExpectNear(Point(2.5f, -1, 0.5f), trace.GetInterpolatedFrame(0.25f).m_position);

    const Quaternion same = Quaternion::FromAngleAxis(20, Point(0, 0, 1));
    const qvvGeneralLinearToolTrace steady(Frame(Point(0, 0, 0), same),
                                           Frame(Point(2, 0, 0), same));
    // Equal orientations must pass through the blend unchanged, so a straight move does not make
    // the tool wobble.
    ExpectExact(same, steady.GetInterpolatedFrame(0.5f).m_orientation);

    const qvvGeneralLinearToolTrace turning(
        Frame(Point(0, 0, 0), Quaternion()),
        Frame(Point(0, 0, 0), Quaternion::FromAngleAxis(90, Point(1, 0, 0))));
    ExpectSameRotation(Quaternion::FromAngleAxis(45, Point(1, 0, 0)),
                       turning.GetInterpolatedFrame(0.5f).m_orientation);

    // The revolved kind interpolates through its frames the same way.
    const qvvRevolvedLinearToolTrace revolved(Point(0, 0, 0), Point(0, 0, 1), Point(4, 0, 0),
                                              Point(0, -1, 0));
    // The axis goes from +z to -y, a turn of 90 degrees. Halfway it is tilted by 45 degrees, which
    // gives (0, -r, r) with r = cos 45.
    const Frame middle = revolved.GetInterpolatedFrame(0.5f);
    ExpectNear(Point(2, 0, 0), middle.m_position);
    const float r = std::sqrt(0.5f);
    ExpectNear(Point(0, -r, r), middle.m_orientation.Rotate(Point(0, 0, 1)));
}

// The thread frame of a stored frame, turned by `radians` about the turning
// axis through the origin (long double).
Frame TurnedReference(const Frame& frame, long double radians, int axis)
{
    const Point axes[] = {Point(1, 0, 0), Point(0, 1, 0), Point(0, 0, 1)};
    const long double degrees = radians * 180.0L / kPi;
    // The turn is multiplied from the left, so it acts after the tool's own orientation and about
    // the fixed axis. The position turns by the same angle. The axis number indexes the array
    // above and must be 0, 1 or 2.
    const Quaternion turn = Quaternion::FromAngleAxis(float(degrees), axes[axis]);
    return Frame(RotateReference(frame.m_position, degrees, axes[axis]),
                 turn * frame.m_orientation);
}

TEST(ToolTracesThread, FramesTurnAboutTheTurningAxisByThePitchShare)
{
    const Quaternion tool = Quaternion::FromAngleAxis(30, Point(1, 1, 0));
    // The start turn is 2 pi * offset / pitch: offset 0.5 with pitch 2 gives pi / 2, and offset 1
    // with pitch 3 gives 2 pi / 3. The end adds 2 pi times the travel over the pitch. The travel
    // counts by its size, as the move from 0 to -3 shows, so the sign of the pitch alone sets the
    // direction.
    struct Case
    {
        int axis;
        Point start;
        Point end;
        float pitch;
        float offset;
        long double startTurn;
        long double endTurn;
    };
    // L = |pitch| gives one full turn on top of the offset's share.
    const Case cases[] = {
        {0, Point(0, 5, 0), Point(2, 5, 0), 2, 0, 0, 2 * kPi},
        {0, Point(0, 5, 1), Point(2, 5, 1), 2, 0.5f, kPi / 2, 2 * kPi + kPi / 2},
        {0, Point(0, 5, 1), Point(2, 5, 1), -2, 0.5f, -kPi / 2, -(2 * kPi + kPi / 2)},
        {1, Point(4, 0, 0), Point(4, -3, 0), 3, 1, 2 * kPi / 3, 2 * kPi + 2 * kPi / 3},
        {2, Point(0, 4, 1), Point(0, 4, 1.5f), 0.5f, 0.125f, kPi / 2, 2 * kPi + kPi / 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "axis " << c.axis << " pitch " << c.pitch);
        const Frame start(c.start, tool);
        const Frame end(c.end, tool);
        const qvvThreadToolTrace trace(start, end, c.pitch, c.offset,
                                       qvVeskanVerifier::TurningRotaryAxis(c.axis), false);
        const Frame s = trace.GetStartFrame();
        const Frame e = trace.GetEndFrame();
        const Frame sRef = TurnedReference(start, c.startTurn, c.axis);
        const Frame eRef = TurnedReference(end, c.endTurn, c.axis);
        ExpectNear(sRef.m_position, s.m_position, 1e-5f);
        ExpectNear(eRef.m_position, e.m_position, 1e-5f);
        ExpectSameRotation(sRef.m_orientation, s.m_orientation, 1e-5f);
        ExpectSameRotation(eRef.m_orientation, e.m_orientation, 1e-5f);
        // The translation has to match the turned frames that the trace itself returns.
        ExpectNear(e.m_position - s.m_position, trace.GetTranslation(), 1e-5f);
    }
}

TEST(ToolTracesThread, NoPitchOrNoOffsetKeepsTheStoredFrames)
{
    const Frame start(Point(0, 3, 4), Quaternion::FromAngleAxis(10, Point(0, 1, 0)));
    const Frame end(Point(7, 3, 4), Quaternion::FromAngleAxis(20, Point(0, 1, 0)));
    // A pitch of 0 cannot be divided by, so the frames come back as stored and the offset of 5 has
    // no effect.
    const qvvThreadToolTrace flat(start, end, 0, 5, qvVeskanVerifier::TRA_X, false);
    ExpectExact(start, flat.GetStartFrame());
    ExpectExact(end, flat.GetEndFrame());
    // Without a pitch the turning axis is never needed.
    const qvvThreadToolTrace unknownFlat(start, end, 0, 5, qvVeskanVerifier::TurningRotaryAxis(3),
                                         false);
    ExpectExact(end, unknownFlat.GetEndFrame());

    // Only the start is compared. Its turn is 0 but may still pass through the rotation, hence the
    // tolerance; the end turns by 7 / 2 = 3.5 revolutions.
    const qvvThreadToolTrace noOffset(start, end, 2, 0, qvVeskanVerifier::TRA_X, false);
    ExpectNear(start.m_position, noOffset.GetStartFrame().m_position);
    ExpectSameRotation(start.m_orientation, noOffset.GetStartFrame().m_orientation);

    const qvvThreadToolTrace unknown(start, end, 2, 0, qvVeskanVerifier::TurningRotaryAxis(3),
                                     false);
    // Building a trace with an unknown axis is allowed. The error comes when a frame is asked for
    // and the pitch is not 0.
    qvtest::ExpectPlainError(
        [&] { unknown.GetStartFrame(); },
        "Unknown turning-axis in qvvTurningTransformations::Transform_To_TurningAxisIsX_System!");
}

TEST(ToolTracesThread, DefaultsAreThoseALoadStartsFrom)
{
    const qvvThreadToolTrace thread;
    EXPECT_EQ(0.0f, thread.GetPitch());
    EXPECT_EQ(0.0f, thread.GetOffset());
    EXPECT_EQ(qvVeskanVerifier::TRA_X, thread.GetTurningAxis());
    EXPECT_FALSE(thread.IsNoHelix());
    // With a pitch of 0 the stored default frame comes back unturned, so it can be compared
    // exactly.
    ExpectExact(Frame(), thread.GetStartFrame());
    const qvvHelixToolTrace helix;
    // The default normal has z = 0, so it is not the unit z axis; code that needs a direction must
    // set one first.
    EXPECT_EQ(0.0f, helix.GetNormal().z);
    EXPECT_EQ(0.0f, helix.GetCentre().x);
}

} // namespace

} // namespace test_tool_traces
