/*
 * Checks the construction of arcs and circles through three points in space, together with the
 * angle and radius helpers. A constructed curve is a 2D base geometry, with radius and angles,
 * placed in space by a coordinate system, so the tests read both halves: the base directly, the
 * axes through a visitor. Refused input is expected to throw a qvException with code 0 and a fixed
 * text, which the failure tables compare word for word.
 */
#include "foundation/geometry/qvTCSijkGetter.h"
#include "foundation/misc/qvException.h"
#include "foundation/post/qvArcThroughPoints.h"
#include "foundation/post/qvTCircle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace test_post_arcs
{

typedef cadcam::qvTPoint3d<double> P;

const double kPi = 3.14159265358979323846;
const char* const kNoCircle = "Passed points does not define an circle.";
const char* const kInnerOnEnd = "Inner point is equal with start point or end point.";

// The coordinate system hands over its data by visiting: Accept fills the getter, which is then
// returned by value with the origin and the I, J and K axes.
geoDef::qvTCSijkGetter<double> Frame(const geoDef::qvTGeometry<double>& geometry)
{
    geoDef::qvTCSijkGetter<double> getter;
    geometry.GetCoordSystem()->Accept(getter);
    return getter;
}

void ExpectNear(const P& expected, const mathdef::qvTVector3<double>& actual)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-12);
    EXPECT_NEAR(expected.y, actual.y, 1e-12);
    EXPECT_NEAR(expected.z, actual.z, 1e-12);
}

// ADD_FAILURE records a failure without throwing, so it does not end up in the catch below.
// Exceptions of unrelated types are not caught here and fail the test through the framework.
void ExpectFailure(const std::function<void()>& call, const std::string& text)
{
    try
    {
        call();
        ADD_FAILURE() << "nothing thrown, expected \"" << text << "\"";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(0u, e.GetErrorCode());
        EXPECT_EQ(text, e.GetErrorMessage());
    }
}

// The first axis has no field because it follows from the others: it must be (start - centre) /
// radius.
struct ArcCase
{
    const char* name;
    P start, inner, end;
    P centre;
    double radius, sweep;
    P j; // the frame's second axis
};

TEST(ArcThroughThreePoints, CentreRadiusSweepAndFrame)
{
    // The sweep is positive in every row, and the direction of travel shows in the second axis
    // instead. Going from (1, 0, 0) through (0, -1, 0) flips j to (0, -1, 0). In the three
    // quarters row, the inner point then lies at 90 degrees and the end at 270, hence 1.5 * kPi.
    const std::vector<ArcCase> cases = {
        {"half circle", P(1, 0, 0), P(0, 1, 0), P(-1, 0, 0), P(0, 0, 0), 1.0, kPi, P(0, 1, 0)},
        {"half circle the other way", P(1, 0, 0), P(0, -1, 0), P(-1, 0, 0), P(0, 0, 0), 1.0, kPi,
         P(0, -1, 0)},
        // The inner point lies on the longer arc.
        {"three quarters", P(1, 0, 0), P(0, -1, 0), P(0, 1, 0), P(0, 0, 0), 1.0, 1.5 * kPi,
         P(0, -1, 0)},
        {"quarter off the origin", P(3, 2, 5), P(2 + std::sqrt(0.5) * 1, 2, 5 + std::sqrt(0.5)),
         P(2, 2, 6), P(2, 2, 5), 1.0, 0.5 * kPi, P(0, 0, 1)},
        {"radius five in a tilted plane", P(5, 0, 0), P(0, 3, 4), P(-5, 0, 0), P(0, 0, 0), 5.0, kPi,
         P(0, 0.6, 0.8)},
    };
    for (const ArcCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const P centre = geoDef::CircleCenterThroughPoints(c.start, c.inner, c.end);
        EXPECT_NEAR(c.centre.x, centre.x, 1e-12);
        EXPECT_NEAR(c.centre.y, centre.y, 1e-12);
        EXPECT_NEAR(c.centre.z, centre.z, 1e-12);

        const geoDef::qvTArcCircle<double> arc = geoDef::ArcThroughThreePoints(
            c.start, c.inner, c.end, geoDef::qvParentLocationPointer());
        EXPECT_NEAR(c.radius, arc.GetBaseGeometry2d().GetRadius(), 1e-12);
        // Exactly 0 because the first axis of the frame points at the start point, so the whole
        // position of the arc is carried by the frame.
        EXPECT_EQ(0.0, arc.GetBaseGeometry2d().GetStartAngle());
        EXPECT_NEAR(c.sweep, arc.GetBaseGeometry2d().GetSweepAngle(), 1e-12);
        const geoDef::qvTCSijkGetter<double> frame = Frame(arc);
        ExpectNear(c.centre, frame.GetOrigin());
        ExpectNear((c.start - c.centre) * (1.0 / c.radius), frame.GetI());
        ExpectNear(c.j, frame.GetJ());

        const geoDef::qvTCircle<double> circle =
            geoDef::CreateCircleThroughPoints(c.start, c.inner, c.end);
        EXPECT_NEAR(c.radius, circle.GetBaseGeometry2d().GetRadius(), 1e-12);
        const geoDef::qvTCSijkGetter<double> plane = Frame(circle);
        ExpectNear(c.centre, plane.GetOrigin());
        // Only the normal is compared with that of the arc, which also fixes the orientation of
        // the circle. Its in-plane axes are left open. The components are repacked because
        // ExpectNear takes its expected value as a P.
        ExpectNear(P(frame.GetK().x, frame.GetK().y, frame.GetK().z), plane.GetK());
    }
}

struct FailureCase
{
    const char* name;
    P start, inner, end;
    const char* text;
};

TEST(ArcThroughThreePoints, PointsThatGiveNoArcAreRefused)
{
    // Both builders must refuse these rows with the same text. Equal start and end leave only two
    // distinct points, through which many circles pass. The last row would give kInnerOnEnd from
    // InnerSweepAngle3d, but here the circle message is expected.
    const std::vector<FailureCase> cases = {
        {"collinear", P(0, 0, 0), P(1, 1, 1), P(3, 3, 3), kNoCircle},
        {"start equals end", P(1, 0, 0), P(0, 1, 0), P(1, 0, 0), kNoCircle},
        {"all equal", P(2, 2, 2), P(2, 2, 2), P(2, 2, 2), kNoCircle},
        {"inner on the start", P(1, 0, 0), P(1, 0, 0), P(0, 1, 0), kNoCircle},
    };
    for (const FailureCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ExpectFailure(
            [&] {
                geoDef::ArcThroughThreePoints(c.start, c.inner, c.end,
                                              geoDef::qvParentLocationPointer());
            },
            c.text);
        ExpectFailure([&] { geoDef::CreateCircleThroughPoints(c.start, c.inner, c.end); }, c.text);
    }
}

// A null text marks a row that must succeed; otherwise it is the expected message and the sweep is
// ignored.
struct SweepCase
{
    const char* name;
    P a, m, b;
    double sweep;
    const char* text;
};

TEST(InnerSweepAngle, RunsFromStartThroughInnerToEnd)
{
    // No centre is passed, so the points act as directions from the origin, and (1, 1, 0) is
    // accepted although it is longer than the ends. Equal start and end mean a full turn here,
    // whereas ArcThroughThreePoints refuses them.
    const std::vector<SweepCase> cases = {
        {"shorter arc", P(1, 0, 0), P(1, 1, 0), P(0, 1, 0), 0.5 * kPi, nullptr},
        {"longer arc", P(1, 0, 0), P(-1, -1, 0), P(0, 1, 0), 1.5 * kPi, nullptr},
        // Opposite ends are a half turn before the inner point is looked at.
        {"opposite ends", P(1, 0, 0), P(1, 0, 0), P(-1, 0, 0), kPi, nullptr},
        {"full circle", P(1, 0, 0), P(0, 1, 0), P(1, 0, 0), 2.0 * kPi, nullptr},
        {"inner on start", P(1, 0, 0), P(1, 0, 0), P(0, 1, 0), 0.0, kInnerOnEnd},
        {"inner on end", P(1, 0, 0), P(0, 1, 0), P(0, 1, 0), 0.0, kInnerOnEnd},
    };
    for (const SweepCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.text == nullptr)
            EXPECT_NEAR(c.sweep, geoDef::InnerSweepAngle3d(c.a, c.m, c.b), 1e-12);
        else
            ExpectFailure([&] { geoDef::InnerSweepAngle3d(c.a, c.m, c.b); }, c.text);
    }
}

TEST(AngleBetween3d, IgnoresLengthsAndSnapsToTheEnds)
{
    // The third row proves the snapping: the true angle is about 1e-7 short of kPi, far more than
    // the 1e-12 allowed, so it passes only if the result is pulled to kPi.
    const struct
    {
        P a, b;
        double angle;
    } cases[] = {
        {P(2, 0, 0), P(0, 0, 3), 0.5 * kPi},
        {P(1, 0, 0), P(5, 0, 0), 0.0},
        {P(1, 0, 0), P(-1, 1e-7, 0), kPi},
        {P(1, 1, 0), P(0, 1, 0), 0.25 * kPi},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.angle, geoDef::AngleBetween3d(c.a, c.b), 1e-12);
}

TEST(CircleBase, TakesOnlyAPositiveRadius)
{
    // A negative radius is replaced by 0 without an exception, so -2 is kept as 0.
    const struct
    {
        double given, kept;
    } cases[] = {{5.0, 5.0}, {0.0, 0.0}, {-2.0, 0.0}};
    for (const auto& c : cases)
    {
        const geoDef::qvTCircleBase<double> base(c.given);
        EXPECT_EQ(c.kept, base.GetRadius());
        // Copying must carry the kept radius over, not the value first given.
        EXPECT_EQ(c.kept, geoDef::qvTCircleBase<double>(base).GetRadius());
    }
}

TEST(CircleThroughPoints, VisitsAsACircle)
{
    // Each overload appends its own word, so the string shows both which overload was chosen and
    // how often.
    struct Recorder : public geoDef::qvTGeometryVisitor<double>
    {
        std::string seen;
        void Visit(const geoDef::qvTHelix<double>&) override { seen += "helix "; }
        void Visit(const geoDef::qvTCircle<double>&) override { seen += "circle "; }
        void Visit(const geoDef::qvTArcCircle<double>&) override { seen += "arc "; }
    } recorder;
    geoDef::qvTCircle<double> circle =
        geoDef::CreateCircleThroughPoints(P(5, 0, 0), P(0, 5, 0), P(-5, 0, 0));
    // Accept is called through a const reference as well, so that the const and non-const paths
    // are both shown to reach the circle overload.
    const geoDef::qvTCircle<double>& constant = circle;
    circle.Accept(recorder);
    constant.Accept(recorder);
    EXPECT_EQ("circle circle ", recorder.seen);
    // Comparing addresses shows that both accessors refer to one stored object, not to copies with
    // equal values.
    EXPECT_EQ(&circle.GetBaseGeometry(), &circle.GetBaseGeometry2d());
}

} // namespace test_post_arcs
