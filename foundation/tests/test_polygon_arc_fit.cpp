/*
 * Checks how polylines are turned into contours of lines and arcs within a tolerance and a largest
 * radius, along with the inequality solvers, the angle helper and the connection check of the same
 * class. Point runs are given as coordinates or sampled from a circle, then fitted, and the
 * contour is judged by the number and kind of its elements, by radius and sweep, and by whether it
 * runs from the first to the last point. The contour keeps its elements alive while the tests look
 * at them through raw pointers. One test replaces the global debug sink and has to put the old one
 * back before its local buffer goes away.
 */
#include "foundation/geometry/qv2dArcFitter.h"

#include "platform/qvDebugOutput.h"
#include "test_geometry_2d_helpers.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace test_polygon_arc_fit
{

using namespace geometry2d_test;
using cadcam::qv2dArcFitter;

namespace
{

// Stands for an unbounded interval end. Neighbouring doubles of this size lie about 2e292 apart,
// so even EXPECT_NEAR with 1e-9 demands exactly this value from the solvers.
const double kBig = 1e308;

// Flattens the set to low/high pairs so that a whole result, its interval count included, can be
// compared with a literal list. A set without solutions becomes an empty vector.
std::vector<std::array<double, 2>> IntervalsOf(const qvIntervalVector& set)
{
    std::vector<std::array<double, 2>> out;
    for (size_t i = 0; i < set.GetNumberOfIntervals(); ++i)
        out.push_back({set.GetLow(i), set.GetHigh(i)});
    return out;
}

// Points on a circle, from start in steps of step degrees.
qv2dPolyLine<double> CirclePoints(Xy centre, double radius, double start, double step, int count)
{
    std::vector<Xy> points;
    for (int i = 0; i < count; ++i)
    {
        // Angles grow counter-clockwise, so a negative step walks the circle clockwise. Count
        // points span count - 1 steps: 10 points at step 10 cover 90 degrees.
        const double a = (start + i * step) * M_PI / 180.0;
        points.push_back({centre[0] + radius * std::cos(a), centre[1] + radius * std::sin(a)});
    }
    return PolyLineOf(points);
}

// The contour runs from the first to the last polyline point without gaps.
void ExpectCovers(const qv2dContour<double>& contour, const qv2dPolyLine<double>& polyline)
{
    // The calls to front() and back() below need at least one element. A failing ASSERT leaves
    // this helper but not the calling test, which goes on with its next statement.
    ASSERT_FALSE(contour.IsEmpty());
    const Xy first = Coords(*polyline.GetPoints().front());
    const Xy last = Coords(*polyline.GetPoints().back());
    const Xy start = Coords(*contour.GetElements().front()->GetStartPoint());
    const Xy end = Coords(*contour.GetElements().back()->GetEndPoint());
    EXPECT_NEAR(start[0], first[0], 1e-9);
    EXPECT_NEAR(start[1], first[1], 1e-9);
    EXPECT_NEAR(end[0], last[0], 1e-9);
    EXPECT_NEAR(end[1], last[1], 1e-9);
    EXPECT_TRUE(qv2dArcFitter::IsContourConnected(contour));
}

// The returned pointers are borrowed from the contour, which must outlive them. The cast gives
// null for elements that are not arcs, so lines drop out and an empty result means a contour
// without arcs.
std::vector<const qv2dArc<double>*> ArcsOf(const qv2dContour<double>& contour)
{
    std::vector<const qv2dArc<double>*> arcs;
    for (const ElementPtr& e : contour.GetElements())
        if (const qv2dArc<double>* arc = dynamic_cast<const qv2dArc<double>*>(e.GetPointer()))
            arcs.push_back(arc);
    return arcs;
}

} // namespace

// Solves a x^2 + b x + c >= 0 with the bounds included. For 1, 0, -1 that is x <= -1 or x >= 1,
// two intervals. A double root opening up must give one unbroken interval rather than two that
// touch at 1, while one opening down leaves the single point 1 as an interval of no width.
TEST(ArcFitterTest, SquareInequality)
{
    struct
    {
        double a, b, c;
        std::vector<std::array<double, 2>> expected;
    } cases[] = {
        {1, 0, -1, {{-kBig, -1}, {1, kBig}}}, // two roots, opening up
        {-1, 0, 1, {{-1, 1}}},                // two roots, opening down
        {1, 0, 1, {{-kBig, kBig}}},           // no root, always positive
        {-1, 0, -1, {}},                      // no root, always negative
        {0, 2, -4, {{2, kBig}}},              // linear, rising
        {0, -2, 4, {{-kBig, 2}}},             // linear, falling
        {1, -2, 1, {{-kBig, kBig}}},          // double root, opening up
        {-1, 2, -1, {{1, 1}}},                // double root, opening down
        {0, 0, 0, {{-kBig, kBig}}},           // every x
        {0, 0, -1, {}},                       // no x
    };
    for (const auto& c : cases)
    {
        const std::vector<std::array<double, 2>> got =
            IntervalsOf(qv2dArcFitter::SolveSquareInequality(c.a, c.b, c.c));
        // Stops here on a wrong count, because the loop below indexes both lists by the size of
        // the first.
        ASSERT_EQ(got.size(), c.expected.size()) << c.a << " " << c.b << " " << c.c;
        for (size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_NEAR(got[i][0], c.expected[i][0], 1e-9) << c.a << " " << c.b << " " << c.c;
            EXPECT_NEAR(got[i][1], c.expected[i][1], 1e-9) << c.a << " " << c.b << " " << c.c;
        }
    }
}

TEST(ArcFitterTest, LinearInequalityAndPointAngle)
{
    // Solves a x + b >= 0, so 2, -4 gives x >= 2 and -2, -4 gives x <= -2. A slope of 1e-13 counts
    // as zero and the sign of b alone decides: 1 holds everywhere and -1 nowhere. Dividing by such
    // a slope would instead put a bound near -1e13 or 1e13.
    struct
    {
        double a, b;
        std::vector<std::array<double, 2>> expected;
    } linear[] = {
        {2, -4, {{2, kBig}}},
        {-2, -4, {{-kBig, -2}}},
        {1e-13, 1, {{-kBig, kBig}}},
        {1e-13, -1, {}},
    };
    for (const auto& c : linear)
        EXPECT_EQ(IntervalsOf(qv2dArcFitter::SolveLinearInequality(c.a, c.b)), c.expected)
            << c.a << " " << c.b;

    struct
    {
        Xy vector;
        double degrees;
    } angles[] = {{{1, 0}, 0}, {{0, 1}, 90}, {{-1, 0}, 180}, {{0, -1}, 270}, {{1, -1}, 315}};
    // Angles run counter-clockwise from +x and do not go negative: straight down is 270, not -90.
    for (const auto& c : angles)
        EXPECT_NEAR(qv2dArcFitter::GetPointAngle(qv2dPoint<double>(c.vector[0], c.vector[1])),
                    c.degrees, 1e-12);
}

TEST(ArcFitterTest, ShortPolylinesBecomeOneLinePerSegment)
{
    const qv2dArcFitter fitter(20000.0);
    // With fewer than two points there is no segment to make. The result is then an empty contour,
    // not a null pointer, so callers may dereference it.
    EXPECT_TRUE(fitter.TryFitArc(qv2dPolyLine<double>(), 0.01)->IsEmpty());
    EXPECT_TRUE(fitter.TryFitArc(PolyLineOf({{1, 1}}), 0.01)->IsEmpty());
    for (int count = 2; count <= 4; ++count)
    {
        // On a circle, yet too few points for fitting.
        const qv2dPolyLine<double> polyline = CirclePoints({0, 0}, 10, 0, 20, count);
        const qvAutoPointer<qv2dContour<double>> contour = fitter.TryFitArc(polyline, 0.01);
        ASSERT_EQ(contour->GetCount(), size_t(count - 1));
        EXPECT_TRUE(ArcsOf(*contour).empty());
        ExpectCovers(*contour, polyline);
    }
}

TEST(ArcFitterTest, CollinearPointsBecomeOneLineSharingTheEndPoints)
{
    // The points at x = 2 and x = 4 are 0.001 off in y, about 0.0007 away from the diagonal and
    // well within the tolerance of 0.01, so the run still merges into one line.
    const qv2dPolyLine<double> polyline =
        PolyLineOf({{0, 0}, {1, 1}, {2, 2.001}, {3, 3}, {4, 3.999}, {5, 5}});
    const qvAutoPointer<qv2dContour<double>> contour =
        qv2dArcFitter(20000.0).TryFitArc(polyline, 0.01);
    ASSERT_EQ(contour->GetCount(), 1u);
    const ElementPtr& line = contour->GetElements().front();
    ASSERT_NE(dynamic_cast<const qv2dLine<double>*>(line.GetPointer()), nullptr);
    // Compares addresses, not coordinates: the line has to hold the polyline's own end point
    // objects. A copy with equal coordinates would fail.
    EXPECT_EQ(line->GetStartPoint().GetPointer(), polyline.GetPoints().front().GetPointer());
    EXPECT_EQ(line->GetEndPoint().GetPointer(), polyline.GetPoints().back().GetPointer());
}

TEST(ArcFitterTest, PointsOnACircleBecomeOneArcOfTheirTurn)
{
    struct
    {
        const char* label;
        double step;
        bool counterClockwise;
    } cases[] = {{"counter-clockwise", 10, true}, {"clockwise", -10, false}};
    const qv2dArcFitter fitter(20000.0);
    // Above the chords' sagitta of 0.038, below the 0.15 a line would need.
    const double tolerance = 0.05;
    for (const auto& c : cases)
    {
        const qv2dPolyLine<double> polyline = CirclePoints({3, -2}, 10, 30, c.step, 10);
        const qvAutoPointer<qv2dContour<double>> contour = fitter.TryFitArc(polyline, tolerance);
        ASSERT_EQ(contour->GetCount(), 1u) << c.label;
        const std::vector<const qv2dArc<double>*> arcs = ArcsOf(*contour);
        ASSERT_EQ(arcs.size(), 1u) << c.label;
        EXPECT_NEAR(arcs[0]->GetRadius(), 10, tolerance) << c.label;
        // Ten points make nine steps of 10 degrees. The degree of slack is there because the
        // fitted radius and centre may differ a little from the sampled circle's.
        EXPECT_NEAR(std::fabs(arcs[0]->GetSweepAngle()), 90, 1) << c.label;
        EXPECT_EQ(arcs[0]->GetSweepAngle() > 0, c.counterClockwise) << c.label;
        // The tolerance binds the distance of the input points from the arc, measured along the
        // radius. The extra 1e-12 absorbs rounding at the limit.
        for (const PointPtr& p : polyline.GetPoints())
            EXPECT_LE(std::fabs((*p - *arcs[0]->GetCenter()).Length() - arcs[0]->GetRadius()),
                      tolerance + 1e-12)
                << c.label;
        ExpectCovers(*contour, polyline);
    }
}

TEST(ArcFitterTest, RadiusStaysBounded)
{
    // Points on a circle of radius 10 over half a turn.
    const qv2dPolyLine<double> polyline = CirclePoints({0, 0}, 10, 0, 10, 19);
    // A limit of 12 still leaves room for the true radius of 10. With 5, no permitted arc follows
    // these points within 0.05, so the contour has to be made of lines and must still cover the
    // polyline.
    struct
    {
        double maximumRadius;
        bool arcsExpected;
    } cases[] = {{20000.0, true}, {12.0, true}, {5.0, false}};
    for (const auto& c : cases)
    {
        const qvAutoPointer<qv2dContour<double>> contour =
            qv2dArcFitter(c.maximumRadius).TryFitArc(polyline, 0.05);
        const std::vector<const qv2dArc<double>*> arcs = ArcsOf(*contour);
        EXPECT_EQ(!arcs.empty(), c.arcsExpected) << c.maximumRadius;
        for (const qv2dArc<double>* arc : arcs)
            EXPECT_LE(arc->GetRadius(), c.maximumRadius);
        ExpectCovers(*contour, polyline);
    }

    // A chord longer than the largest diameter never becomes one arc.
    const qvAutoPointer<qv2dContour<double>> small =
        qv2dArcFitter(6.0).TryFitArc(CirclePoints({0, 0}, 10, 0, 2, 40), 0.5);
    // The run spans 39 steps of 2 degrees, so its chord is 20 sin(39 degrees), about 12.6, against
    // a largest diameter of 12. The wide tolerance of 0.5 must not be used to exceed the radius
    // limit.
    for (const qv2dArc<double>* arc : ArcsOf(*small))
        EXPECT_LE(arc->GetRadius(), 6.0);
}

TEST(ArcFitterTest, UnfittableRunsFallBackToSegments)
{
    // A sharp zigzag: no three consecutive points lie on a line or a usable arc.
    const qv2dPolyLine<double> polyline =
        PolyLineOf({{0, 0}, {1, 5}, {2, 0}, {3, 5}, {4, 0}, {5, 5}, {6, 0}});
    const qvAutoPointer<qv2dContour<double>> contour = qv2dArcFitter(3.0).TryFitArc(polyline, 0.01);
    // Seven points have six segments, so a count of 6 means that no two neighbours were merged.
    EXPECT_EQ(contour->GetCount(), 6u);
    EXPECT_TRUE(ArcsOf(*contour).empty());
    ExpectCovers(*contour, polyline);
}

TEST(ArcFitterTest, MixedProfileStaysConnectedAndClose)
{
    // A straight run, a quarter circle and another straight run.
    std::vector<Xy> points;
    for (int i = 0; i <= 5; ++i)
        points.push_back({double(i), 0});
    // Starts at -80 degrees because the point at -90 degrees, (5, 0), already ends the straight
    // run. The arc stops at (9, 4), and the next loop starts one unit above it for the same
    // reason: a repeated point would give a segment without length.
    for (int i = 1; i <= 9; ++i)
    {
        const double a = (-90 + 10 * i) * M_PI / 180.0;
        points.push_back({5 + 4 * std::cos(a), 4 + 4 * std::sin(a)});
    }
    for (int i = 1; i <= 5; ++i)
        points.push_back({9, 4 + double(i)});
    const qv2dPolyLine<double> polyline = PolyLineOf(points);
    // A 10 degree chord on radius 4 has a sagitta of about 0.015, so 0.02 lets an arc pass through
    // the quarter circle's points without straying too far from the chords.
    const double tolerance = 0.02;
    const qvAutoPointer<qv2dContour<double>> contour =
        qv2dArcFitter(20000.0).TryFitArc(polyline, tolerance);
    ExpectCovers(*contour, polyline);
    EXPECT_LT(contour->GetCount(), points.size() - 1);
    // Consecutive elements meet exactly at a shared polyline point.
    const qv2dContour<double>::ElementList& elements = contour->GetElements();
    // Looks one element ahead and therefore stops at the second to last. The list must not be
    // empty, since std::next would then step past its end.
    for (auto it = elements.begin(); std::next(it) != elements.end(); ++it)
        EXPECT_LT(((*(*it)->GetEndPoint()) - (*(*std::next(it))->GetStartPoint())).Length(), 1e-10);
    // Without this check the radius loop below would also pass for a contour made of lines alone.
    ASSERT_FALSE(ArcsOf(*contour).empty());
    for (const qv2dArc<double>* arc : ArcsOf(*contour))
        EXPECT_NEAR(arc->GetRadius(), 4, 0.05);
}

TEST(ArcFitterTest, ToleranceMustBePositive)
{
    const qv2dArcFitter fitter(20000.0);
    const qv2dPolyLine<double> polyline = CirclePoints({0, 0}, 10, 0, 10, 8);
    // NaN compares false with everything, so a guard written as tolerance <= 0 would let it
    // through. The polyline has eight points, enough to be past the short case that gives plain
    // segments.
    for (double tolerance : {0.0, -0.01, std::numeric_limits<double>::quiet_NaN()})
        ExpectPlainError([&] { fitter.TryFitArc(polyline, tolerance); },
                         "Arc fitting tolerance must be positive.");
}

TEST(ArcFitterTest, DisconnectedContourIsReportedToTheDebugSink)
{
    // The sink captures this vector by reference, so the previous sink has to be restored before
    // the vector is destroyed.
    std::vector<std::string> lines;
    const platform::DebugSink previous =
        platform::SetDebugSink([&](const std::string& text) { lines.push_back(text); });

    // An empty contour counts as connected, and neither it nor a joined contour may write anything
    // to the sink.
    EXPECT_TRUE(qv2dArcFitter::IsContourConnected(qv2dContour<double>()));
    qv2dContour<double> joined;
    joined.PushBack(Line({0, 0}, {1, 0}));
    joined.PushBack(Line({1, 0}, {1, 1}));
    EXPECT_TRUE(qv2dArcFitter::IsContourConnected(joined));
    EXPECT_TRUE(lines.empty());

    qv2dContour<double> broken;
    broken.PushBack(Line({0, 0}, {1, 0}));
    broken.PushBack(Line({1, 0.5}, {1, 1}));
    EXPECT_FALSE(qv2dArcFitter::IsContourConnected(broken));
    platform::SetDebugSink(previous);
    // The report comes as four separate messages in this order: the text, the gap length, the end
    // of the earlier element and the start of the later one. From (1, 0) to (1, 0.5) the gap is
    // 0.5.
    EXPECT_EQ(lines,
              (std::vector<std::string>{"Result contour isn't connected", "0.5", "1 0", "1 0.5"}));
}

TEST(ArcFitterTest, CentreComesFromTheLowerOfTwoIntervals)
{
    // A flat run fits circles of radius 50 to 100 on both sides of the chord;
    // positions below the chord come first.
    const qv2dPolyLine<double> polyline = PolyLineOf({{-1, 0}, {0, 0}, {1, 0}});
    const qv2dArcFitter fitter(100.0);
    const qv2dPolyLine<double>::PointList& points = polyline.GetPoints();
    // The second iterator names the last point itself, not the position behind it. With the
    // chord's ends on the circle and a half chord of 1, the middle point misses a circle of radius
    // R by about 1 / (2R): 0.01 at radius 50, just the tolerance. Smaller circles miss by more,
    // and the limit of 100 closes the other side, which leaves one band of centres below the chord
    // and one above it.
    const qvIntervalVector centres =
        fitter.PointConstraints(points.begin(), std::prev(points.end()), 0.01);
    ASSERT_EQ(centres.GetNumberOfIntervals(), 2u);

    ElementPtr out;
    ASSERT_TRUE(fitter.FitArcRun(points.begin(), std::prev(points.end()), 0.01, out));
    const qv2dArc<double>* arc = dynamic_cast<const qv2dArc<double>*>(out.GetPointer());
    ASSERT_NE(arc, nullptr);
    // Pins the choice to the lower band, so a change in the order of the intervals or in which one
    // is taken shows up here.
    EXPECT_LT(arc->GetCenter()->GetY(), -50);
    EXPECT_GT(arc->GetCenter()->GetY(), -100);
    EXPECT_LE(arc->GetRadius(), 100.0);
    EXPECT_LT(arc->GetSweepAngle(), 0); // over the top from left to right
}

} // namespace test_polygon_arc_fit
