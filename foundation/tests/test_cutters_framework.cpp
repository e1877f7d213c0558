/*
 * Tests the shared cutter logic in two layers. StubCutter supplies made-up crossings and an inside
 * test, so a visit exercises only the classification: split at the parameters, test each piece's
 * midpoint, join the kept pieces and set the state. The remaining tests call the free functions
 * that produce such parameters, for lines, arcs and circles, and the interval list that merges
 * pieces. Parameters are fractions of an element's length or sweep, 0 at its start and 1 at its
 * end.
 */
#include "test_cutters_helpers.h"

#include "foundation/geometry/qvIntervalVector.h"

#include <cmath>
#include <functional>
#include <stdexcept>

namespace cutters_test
{
namespace test_cutters_framework
{

using intersect::qv2dCutter;

// Crossings and the inside test given directly, so the classification can be
// checked apart from any geometry.
class StubCutter : public qv2dCutter<double>
{
public:
    // The parameters are returned unchanged for lines and arcs alike, so a test has to pass them
    // sorted and with both ends included.
    StubCutter(std::vector<double> parameters, std::function<bool(double)> insideAtX)
        : m_parameters(std::move(parameters)), m_insideAtX(std::move(insideAtX))
    {
    }

    bool IsOnBoundary(const qv2dArc<double>&) const override { return m_onBoundary; }
    bool IsOnBoundary(const qv2dLine<double>&) const override
    {
        // Throws before giving an answer, which lets a test see what the cutter has already
        // changed when the boundary test fails.
        if (m_throwOnBoundary)
            throw std::runtime_error("boundary");
        return m_onBoundary;
    }
    std::vector<double> GetIntersectionParameters(const qv2dArc<double>&) const override
    {
        return m_parameters;
    }
    std::vector<double> GetIntersectionParameters(const qv2dLine<double>&) const override
    {
        return m_parameters;
    }
    bool IsInside(const qv2dPoint<double>& point) const override
    {
        // Only x matters. On the line (0,0)-(1,0) used by most tests, x equals the parameter, so
        // the predicate can be read as a test on parameters.
        return m_insideAtX(point.GetX());
    }
    void BuildContour() override {}
    void CalculateBoundingBox() override {}

    // Public, so that a test can switch the behaviour between two visits of the same cutter.
    bool m_onBoundary = false;
    bool m_throwOnBoundary = false;

private:
    std::vector<double> m_parameters;
    std::function<bool(double)> m_insideAtX;
};

// The states expected here are 0 when nothing is cut, 1 when a part is cut and 2 when nothing
// remains. State 3, for an element on the boundary, has its own test below.
struct ClassifyCase
{
    const char* name;
    std::vector<double> parameters;
    double insideFrom; // inside where insideFrom < x < insideTo on the line (0,0)-(1,0)
    double insideTo;
    std::vector<double> kept;
    int state;
};

TEST(CutterClassification, KeptPiecesAndStateFollowTheMidpointTests)
{
    // Take "end cut": the pieces have midpoints 0.125, 0.5 and 0.875, and only the last lies
    // between 0.7 and 2. The first two are kept and join into 0 to 0.75. In "two cuts" only the
    // midpoint 0.15 falls between 0.1 and 0.2, so the four other pieces become two intervals. A
    // parameter slightly below 0 is not clamped: it becomes the start of the kept interval.
    const std::vector<ClassifyCase> cases = {
        {"outside", {0.0, 1.0}, 2.0, 3.0, {0.0, 1.0}, 0},
        {"crossings but all outside merge back", {0.0, 0.25, 0.5, 1.0}, 2.0, 3.0, {0.0, 1.0}, 0},
        {"middle cut", {0.0, 0.25, 0.75, 1.0}, 0.25, 0.75, {0.0, 0.25, 0.75, 1.0}, 1},
        {"end cut", {0.0, 0.25, 0.75, 1.0}, 0.7, 2.0, {0.0, 0.75}, 1},
        {"all inside", {0.0, 0.5, 1.0}, -1.0, 2.0, {}, 2},
        {"crossing just outside widens", {-1e-13, 0.0, 1.0}, 2.0, 3.0, {-1e-13, 1.0}, 0},
        {"two cuts", {0.0, 0.1, 0.2, 0.8, 0.9, 1.0}, 0.1, 0.2, {0.0, 0.1, 0.2, 1.0}, 1},
    };
    const qv2dLine<double> line = MakeLine(0, 0, 1, 0);
    for (const ClassifyCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const double from = c.insideFrom;
        const double to = c.insideTo;
        StubCutter cutter(c.parameters, [from, to](double x) { return from < x && x < to; });
        const Outcome outcome = Cut(cutter, line);
        // Exact comparison is fine here, because the kept ends are the case's own numbers passed
        // through without arithmetic.
        EXPECT_EQ(c.kept, outcome.kept);
        EXPECT_EQ(c.state, outcome.state);
    }
}

// The stub calls every point inside, so testing the pieces would give state 2 and no intervals.
// Getting the whole element and state 3 shows that the boundary answer is taken first.
TEST(CutterClassification, BoundaryElementSurvivesWithoutFurtherTests)
{
    StubCutter cutter({0.0, 0.5, 1.0}, [](double) { return true; });
    cutter.m_onBoundary = true;
    const Outcome outcome = Cut(cutter, MakeArc(0, 0, 1, 0, 90));
    EXPECT_EQ((std::vector<double>{0.0, 1.0}), outcome.kept);
    EXPECT_EQ(3, outcome.state);
}

// The first cut keeps 0 to 0.5 and ends in state 1. In the second visit the boundary test throws,
// yet the state reads 3: it is set before that test, while the intervals are replaced only later.
// After an exception the intervals therefore belong to the previous element.
TEST(CutterClassification, ThrowingBoundaryTestLeavesEarlierIntervalsAndStateThree)
{
    StubCutter cutter({0.0, 0.5, 1.0}, [](double x) { return x > 0.5; });
    Cut(cutter, MakeLine(0, 0, 1, 0));
    ASSERT_EQ((std::vector<double>{0.0, 0.5}), cutter.GetKeptIntervals().GetValues());
    cutter.m_throwOnBoundary = true;
    // Const on purpose: a modifiable line would take the other visit overload and fail with "Not
    // implemented" before reaching the boundary test.
    const qv2dLine<double> line = MakeLine(0, 0, 1, 0);
    EXPECT_THROW(line.AcceptVisitor(cutter), std::runtime_error);
    EXPECT_EQ(3, cutter.GetState());
    EXPECT_EQ((std::vector<double>{0.0, 0.5}), cutter.GetKeptIntervals().GetValues());
}

// Whether the element is const decides which visit overload runs. Lines and arcs are cut only
// through the const one, which is why Cut takes its element by const reference; a point is refused
// even when const.
TEST(CutterClassification, OtherKindsAndModifiableElementsAreNotImplemented)
{
    StubCutter cutter({0.0, 1.0}, [](double) { return false; });
    const qv2dPoint<double> point(1, 2);
    EXPECT_EQ("0 Not implemented", ExceptionText([&] { point.AcceptVisitor(cutter); }));
    qv2dLine<double> line = MakeLine(0, 0, 1, 0);
    EXPECT_EQ("0 Not implemented", ExceptionText([&] { line.AcceptVisitor(cutter); }));
    qv2dArc<double> arc = MakeArc(0, 0, 1, 0, 90);
    EXPECT_EQ("0 Not implemented", ExceptionText([&] { arc.AcceptVisitor(cutter); }));
}

TEST(CutterBox, StartsInvalidWithEmptyContour)
{
    StubCutter cutter({0.0, 1.0}, [](double) { return false; });
    EXPECT_FALSE(cutter.IsBoxValid());
    EXPECT_TRUE(cutter.GetContour().IsNull());
    // The box starts inverted, with a huge minimum and a hugely negative maximum, so the first
    // point merged into it by minimum and maximum would replace both.
    EXPECT_EQ(1e308, cutter.GetBox().m_min.x);
    EXPECT_EQ(-1e308, cutter.GetBox().m_max.y);
}

TEST(ElementParameters, PointsAtParameters)
{
    const qv2dPoint<double> onLine = intersect::GetPointAtParameter(MakeLine(0, 0, 4, 2), 0.25);
    EXPECT_DOUBLE_EQ(1.0, onLine.GetX());
    EXPECT_DOUBLE_EQ(0.5, onLine.GetY());
    // Clockwise quarter from the top: halfway is at 45 degrees.
    const qv2dPoint<double> onArc = intersect::GetPointAtParameter(MakeArc(1, 1, 2, 90, -90), 0.5);
    // Radius 2 at 45 degrees gives an offset of 2 * cos(45) = sqrt(2) from the centre (1,1) on
    // both axes.
    EXPECT_NEAR(1.0 + std::sqrt(2.0), onArc.GetX(), 1e-14);
    EXPECT_NEAR(1.0 + std::sqrt(2.0), onArc.GetY(), 1e-14);
}

// The arc is always the unit circle about the origin; start and sweep are in degrees, and a
// negative sweep runs clockwise.
struct ArcParameterCase
{
    double start;
    double sweep;
    double x;
    double y;
    double parameter;
};

TEST(ElementParameters, ArcParameterOfPoints)
{
    // The parameter is the angle from the start, measured in the direction of the sweep and
    // divided by the sweep's size. It is not limited to 1: with sweep 180 the point at 270 degrees
    // gives 270 / 180 = 1.5. Clockwise from 90 degrees, the point at 180 degrees is 270 degrees
    // away, so 270 / 90 = 3. Starting at 350, the point at 0 degrees is 10 of 20 degrees along,
    // which gives 0.5.
    const std::vector<ArcParameterCase> cases = {
        {0, 90, 0, 1, 1.0},    // end angle
        {0, 90, 1, 0, 0.0},    // start angle
        {0, 180, 0, -1, 1.5},  // opposite the middle of a half circle
        {90, -90, 1, 0, 1.0},  // clockwise end
        {90, -90, -1, 0, 3.0}, // clockwise, behind the start
        {350, 20, 1, 0, 0.5},  // across the zero angle
        {0, 360, -1, 0, 0.5},  // full circle
    };
    for (const ArcParameterCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.sweep));
        EXPECT_NEAR(c.parameter,
                    intersect::GetArcParameter(MakeArc(0, 0, 1, c.start, c.sweep),
                                               qv2dPoint<double>(c.x, c.y)),
                    1e-12);
    }
}

// The first circle is centred on the origin and the second on (x2, 0), so the two common points
// mirror each other in the x axis and one pair px, py describes both.
struct CircleCase
{
    const char* name;
    double x2;
    double r1;
    double r2;
    bool meet;
    double px;
    double py;
};

TEST(CircleIntersection, PairsOfCircles)
{
    // For "crossing", two unit circles one apart meet at x = 0.5, where y is the root of 1 - 0.25.
    // Touching circles still count as meeting and yield the same point twice. Identical circles
    // have no distinct common points and count as not meeting.
    const std::vector<CircleCase> cases = {
        {"crossing", 1.0, 1.0, 1.0, true, 0.5, std::sqrt(0.75)},
        {"touching outside", 2.0, 1.0, 1.0, true, 1.0, 0.0},
        {"touching inside", 1.0, 2.0, 1.0, true, 2.0, 0.0},
        {"apart", 3.0, 1.0, 1.0, false, 0, 0},
        {"nested", 0.5, 3.0, 1.0, false, 0, 0},
        {"same circle", 0.0, 1.0, 1.0, false, 0, 0},
        // Within the apart tolerance yet without a real common point.
        {"just apart", 4.0000000000009, 2.0, 2.0, false, 0, 0},
    };
    for (const CircleCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starts from a point on none of the circles, so an output left unset by a successful call
        // fails the checks below.
        qv2dPoint<double> p1(-7, -7);
        qv2dPoint<double> p2(-7, -7);
        const bool meet = intersect::IntersectCircles(MakeArc(0, 0, c.r1, 0, 360),
                                                      MakeArc(c.x2, 0, c.r2, 0, 360), p1, p2);
        ASSERT_EQ(c.meet, meet);
        if (!meet)
            continue;
        // The order is part of the expectation: the point with the positive y comes first.
        EXPECT_NEAR(c.px, p1.GetX(), 1e-12);
        EXPECT_NEAR(c.py, p1.GetY(), 1e-12);
        EXPECT_NEAR(c.px, p2.GetX(), 1e-12);
        EXPECT_NEAR(-c.py, p2.GetY(), 1e-12);
    }
}

// The centres are 9e-13 further apart than the radii add up to. The refusal by IntersectCircles
// has to arrive here as an empty list.
TEST(CircleIntersection, JustApartCirclesGiveNoParameters)
{
    std::vector<double> parameters;
    intersect::AddArcArcParameters(parameters, MakeArc(0, 0, 2, 0, 360),
                                   MakeArc(4.0000000000009, 0, 2, 0, 360));
    EXPECT_TRUE(parameters.empty());
}

TEST(CircleIntersection, ArcArcParametersOnlyWithinBothArcs)
{
    std::vector<double> parameters;
    // Meets the unit circle at 60 and -60 degrees; only +60 lies on the quarter.
    intersect::AddArcArcParameters(parameters, MakeArc(0, 0, 1, 0, 90), MakeArc(1, 0, 1, 0, 360));
    // The parameter refers to the first arc. On the second circle the same point sits at 120
    // degrees, which would read 1/3.
    ExpectValues({60.0 / 90.0}, parameters, 1e-12);
}

TEST(LineArcIntersection, RootsAndArcParameters)
{
    double t1 = 0, t2 = 0, u1 = 0, u2 = 0;
    ASSERT_TRUE(intersect::IntersectLineArc(MakeLine(-2, 0, 2, 0), MakeArc(0, 0, 1, 0, 360), t1, t2,
                                            u1, u2));
    // The order of the two roots is left open, so they are compared by size and each arc parameter
    // is matched to its own root. The line is 4 long and meets the circle after 1 and 3 units, at
    // 180 and 0 degrees, hence 0.25 with 0.5 and 0.75 with 0.
    EXPECT_NEAR(0.25, std::min(t1, t2), 1e-15);
    EXPECT_NEAR(0.75, std::max(t1, t2), 1e-15);
    EXPECT_NEAR(0.5, t1 < t2 ? u1 : u2, 1e-15);
    EXPECT_NEAR(0.0, t1 < t2 ? u2 : u1, 1e-15);
    EXPECT_FALSE(intersect::IntersectLineArc(MakeLine(-2, 2, 2, 2), MakeArc(0, 0, 1, 0, 360), t1,
                                             t2, u1, u2));
}

// The line starts and ends at (x, y); the parameters are those expected on that line, not on the
// arc.
struct PointLineCase
{
    const char* name;
    double x;
    double y;
    double arcStart;
    std::vector<double> parameters;
};

// A line without length acts as a point. If it lies on the arc, its only parameter is 0, while the
// arc gets the point's real position: (0,1) is 90 degrees into a sweep of 180, so 0.5. Lying on
// the circle but outside the sweep gives nothing on either side.
TEST(LineArcIntersection, LineWithoutLength)
{
    const std::vector<PointLineCase> cases = {
        {"on the arc", 0.0, 1.0, 0.0, {0.0}},
        {"on the circle, off the arc", 0.0, -1.0, 0.0, {}},
        {"off the circle", 0.5, 0.0, 0.0, {}},
    };
    for (const PointLineCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qv2dLine<double> point = MakeLine(c.x, c.y, c.x, c.y);
        const qv2dArc<double> arc = MakeArc(0, 0, 1, c.arcStart, 180);
        std::vector<double> onLine;
        intersect::AddLineArcParameters(onLine, point, arc);
        EXPECT_EQ(c.parameters, onLine);
        std::vector<double> onArc;
        intersect::AddArcLineParameters(onArc, arc, point);
        EXPECT_EQ(c.parameters.size(), onArc.size());
        if (!onArc.empty())
        {
            EXPECT_NEAR(0.5, onArc[0], 1e-12);
        }
    }
}

struct LineLineCase
{
    const char* name;
    double x0, y0, x1, y1;
    std::vector<double> parameters;
};

TEST(LineLineIntersection, ParametersOnTheFirstLine)
{
    // The first line always runs from (0,0) to (2,0).
    const std::vector<LineLineCase> cases = {
        {"crossing", 1, -1, 1, 1, {0.5}},
        {"crossing beyond the end", 3, -1, 3, 1, {}},
        {"other segment too short", 1, 1, 1, 2, {}},
        {"touching at the start", 0, 0, -1, 1, {0.0}},
        {"collinear overlap", 0.5, 0, 3, 0, {0.25}},
        {"collinear inside", 0.5, 0, 1.5, 0, {0.25, 0.75}},
        {"collinear reversed", 1.5, 0, 0.5, 0, {0.75, 0.25}},
        {"parallel apart", 0, 1, 2, 1, {}},
    };
    for (const LineLineCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<double> parameters;
        intersect::AddLineLineParameters(parameters, MakeLine(0, 0, 2, 0),
                                         MakeLine(c.x0, c.y0, c.x1, c.y1));
        ExpectValues(c.parameters, parameters, 1e-15);
    }
}

TEST(LineLineIntersection, LineWithoutLengthGetsNoParameter)
{
    // No direction to project on: nothing, rather than a division by zero.
    std::vector<double> parameters;
    intersect::AddLineLineParameters(parameters, MakeLine(1, 0, 1, 0), MakeLine(0, 0, 2, 0));
    EXPECT_TRUE(parameters.empty());
}

// The two parameters belong to the two elements that meet, and both must lie within 0 to 1,
// widened by 1e-12 at each end. One value out of range is enough to drop the crossing.
TEST(ParameterRange, AcceptedWithinTheTolerance)
{
    struct RangeCase
    {
        double t;
        double u;
        bool added;
    };
    const std::vector<RangeCase> cases = {
        {-1e-12, 0.5, true},          {-2e-12, 0.5, false},         {1.000000000001, 0.5, true},
        {1.000000000002, 0.5, false}, {0.5, -1e-12, true},          {0.5, -2e-12, false},
        {0.5, 1.000000000001, true},  {0.5, 1.000000000002, false},
    };
    for (const RangeCase& c : cases)
    {
        std::vector<double> parameters;
        intersect::AddParameterIfInRange(parameters, c.t, c.u);
        EXPECT_EQ(c.added, parameters.size() == 1) << c.t << " " << c.u;
    }
}

TEST(ParameterRange, FinishingAddsEndsSortsAndDropsDuplicates)
{
    // Neither sorted nor unique, with one end missing and the other already there: 0 is added, 1
    // must not appear twice, and the repeated 0.75 is reduced to one.
    std::vector<double> parameters = {0.75, 0.25, 0.75, 1.0};
    intersect::FinishIntersectionParameters(parameters);
    EXPECT_EQ((std::vector<double>{0.0, 0.25, 0.75, 1.0}), parameters);
}

TEST(CutterIntervals, MakeAndUnite)
{
    EXPECT_EQ((std::vector<double>{0.2, 0.5}), intersect::MakeDoubleInterval(0.2, 0.5).GetValues());
    // Reversed bounds give an empty list; they are not swapped.
    EXPECT_TRUE(intersect::MakeDoubleInterval(0.5, 0.2).IsEmpty());

    struct UniteCase
    {
        const char* name;
        std::vector<std::pair<double, double>> existing;
        double a;
        double b;
        double tolerance;
        std::vector<double> result;
    };
    // A new interval swallows whatever it overlaps or touches, even with tolerance 0, and the list
    // stays ascending. With tolerance 0.1 the gap from 0.2 to 0.25 is closed as well, while with
    // tolerance 0 the gap from 0.2 to 0.3 stays open.
    const std::vector<UniteCase> cases = {
        {"reversed changes nothing", {{0.0, 0.1}}, 0.5, 0.2, 0.0, {0.0, 0.1}},
        {"overlapping two merges three", {{0.0, 0.2}, {0.5, 0.7}}, 0.1, 0.6, 0.0, {0.0, 0.7}},
        {"touching merge", {{0.0, 0.5}}, 0.5, 1.0, 0.0, {0.0, 1.0}},
        {"apart stays apart", {{0.0, 0.2}}, 0.3, 0.4, 0.0, {0.0, 0.2, 0.3, 0.4}},
        {"inserted in front", {{0.5, 0.6}}, 0.1, 0.2, 0.0, {0.1, 0.2, 0.5, 0.6}},
        {"gap within tolerance", {{0.0, 0.2}}, 0.25, 0.4, 0.1, {0.0, 0.4}},
    };
    for (const UniteCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvIntervalVector list;
        // The existing intervals are disjoint, so with tolerance 0 they go in unmerged, and only
        // the call below is under test.
        for (const auto& interval : c.existing)
            list.AddDoubleInterval(interval.first, interval.second, 0.0);
        list.AddDoubleInterval(c.a, c.b, c.tolerance);
        EXPECT_EQ(c.result, list.GetValues());
    }
}

} // namespace test_cutters_framework
} // namespace cutters_test
