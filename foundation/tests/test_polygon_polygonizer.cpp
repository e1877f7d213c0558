/*
 * Checks how PolygonizeGeometry flattens arcs, ellipses, parabolas, lines, polylines and contours
 * into a qv2dPolyLine within a given tolerance. The tests build elements from fresh points, run
 * the conversion and compare point counts, coordinates or pointer identity, since some results
 * share their source's points and others hold copies. Several tests reuse one target across calls
 * and rely on each successful call replacing what it held. The rest pin down the error texts, the
 * points left behind after a failure, and the limit on the number of chords.
 */
#include "foundation/geometry/qv2dArc.h"
#include "foundation/geometry/qv2dClosedContour.h"
#include "foundation/geometry/qv2dEllipse.h"
#include "foundation/geometry/qv2dGeometryPolygonizer.h"
#include "foundation/geometry/qv2dLine.h"
#include "foundation/geometry/qv2dParabola.h"
#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/geometry/qv2dSpline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace test_polygon_polygonizer
{

using cadcam::PolygonizeGeometry;
using cadcam::qv2dArc;
using cadcam::qv2dContour;
using cadcam::qv2dEllipse;
using cadcam::qv2dGeometry;
using cadcam::qv2dLine;
using cadcam::qv2dParabola;
using cadcam::qv2dPoint;
using cadcam::qv2dPolyLine;
using misc::qvAutoPointer;

namespace
{

typedef qvAutoPointer<qv2dPoint<double>> PointPtr;
typedef qvAutoPointer<qv2dGeometry<double>> GeometryPtr;

// Allocates a new point on every call, so two calls with equal coordinates compare equal by value
// but not by pointer. The sharing checks depend on that difference.
PointPtr P(double x, double y)
{
    return PointPtr(new qv2dPoint<double>(x, y));
}

// Copies the points by value so they can be indexed. Pointer identity is lost here, so tests about
// sharing read GetPoints() directly.
std::vector<qv2dPoint<double>> Points(const qv2dPolyLine<double>& polyline)
{
    std::vector<qv2dPoint<double>> points;
    for (const PointPtr& p : polyline.GetPoints())
        points.push_back(*p);
    return points;
}

// Compares coordinates with no rounding allowance, so it suits only results that are exactly
// representable and computed without error. Results that carry rounding need EXPECT_NEAR instead.
void ExpectExactPoints(const qv2dPolyLine<double>& polyline,
                       const std::vector<std::pair<double, double>>& expected)
{
    const std::vector<qv2dPoint<double>> points = Points(polyline);
    // A size mismatch returns from this helper before the loop can index past the shorter list.
    // The calling test still carries on.
    ASSERT_EQ(points.size(), expected.size());
    for (size_t i = 0; i < points.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(points[i].GetX(), expected[i].first);
        EXPECT_EQ(points[i].GetY(), expected[i].second);
    }
}

// Passes only if the action throws a qvException with code 0 and exactly this text. An exception
// of another type is not caught here and reaches the test framework.
void ExpectError(const std::function<void()>& action, const char* text)
{
    try
    {
        action();
        ADD_FAILURE() << "no error, expected " << text;
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), 0u);
        EXPECT_EQ(e.GetErrorMessage(), text);
    }
}

// An element of no known kind: it dispatches as the abstract root.
class qvUnknownElement : public qv2dGeometry<double>
{
public:
    void AcceptVisitor(cadcam::qv2dGeometryVisitor<double>& v) const override
    {
        v.Visit(static_cast<const qv2dGeometry<double>&>(*this));
    }
    void AcceptVisitor(cadcam::qv2dGeometryVisitor<double>& v) override
    {
        v.Visit(static_cast<qv2dGeometry<double>&>(*this));
    }
    // These stubs only make the class instantiable. The test that uses it expects an exception, so
    // the values are not compared with anything.
    PointPtr GetStartPoint() const override { return P(0, 0); }
    PointPtr GetEndPoint() const override { return P(0, 0); }
    bool IsContinuous(const double&) const override { return true; }
    double GetLength() const override { return 0.0; }
};

// Leaves AcceptVisitor inherited, so it is dispatched as a spline, unlike qvUnknownElement. The
// two therefore end in different error texts.
class qvTestSpline : public cadcam::qv2dSpline<double>
{
public:
    PointPtr GetStartPoint() const override { return P(0, 0); }
    PointPtr GetEndPoint() const override { return P(0, 0); }
    bool IsContinuous(const double&) const override { return true; }
    double GetLength() const override { return 0.0; }
};

} // namespace

TEST(PolygonizerTest, ArcCounts)
{
    struct
    {
        double radius, start, sweep, tolerance;
        size_t points;
    } cases[] = {
        {10, 0, 360, 0.01, 72}, // chord angle 5.1251 degrees, 71 chords
        {1, 0, 180, 2.0, 2},    // tolerance above the radius: half circle is one chord
        {1, 0, 360, 2.0, 3},
        {1, 30, 0, 0.1, 2}, // no sweep: one chord of no length, start and end coincide
        {10, 90, -45, 0.01, 10},
    };
    // The count is the sweep's size divided by the chord angle, rounded up, plus one. For the -45
    // degree case, 45 / 5.1251 is about 8.8, giving 9 chords and 10 points, so the sign of the
    // sweep must not affect the count.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.radius << " " << c.sweep << " " << c.tolerance);
        qv2dArc<double> arc(P(0, 0), c.radius, c.start, c.sweep);
        qv2dPolyLine<double> target;
        PolygonizeGeometry<double>(arc, target, c.tolerance);
        // AddPoint drops a zero-length chord's repeated end.
        EXPECT_EQ(target.GetPointCount(), c.sweep == 0 ? 1u : c.points);
    }
}

TEST(PolygonizerTest, ArcPointsAtQuarterTurnsAreExact)
{
    qv2dArc<double> ccw(P(0, 0), 1.0, 0.0, 360.0);
    qv2dPolyLine<double> target;
    // With radius 1 and tolerance 0.3 the largest chord angle is 2 * acos(0.7), about 91.1
    // degrees. A full turn then takes 4 chords of 90 degrees, which puts every point on an axis.
    PolygonizeGeometry<double>(ccw, target, 0.3);
    ExpectExactPoints(target, {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 0}});

    // Clockwise from 90 degrees through 0, -90 and -180.
    qv2dArc<double> cw(P(2, 3), 1.0, 90.0, -360.0);
    // The target still holds the five points of the first arc. The exact comparison below fails if
    // they are not cleared.
    PolygonizeGeometry<double>(cw, target, 0.3);
    ExpectExactPoints(target, {{2, 4}, {3, 3}, {2, 2}, {1, 3}, {2, 4}});
}

TEST(PolygonizerTest, ArcEndsAreCopiesOfTheArcsOwnPoints)
{
    qv2dArc<double> arc(P(0, 0), 10.0, 10.0, 100.0);
    qv2dPolyLine<double> target;
    PolygonizeGeometry<double>(arc, target, 0.01);
    const PointPtr first = target.GetPoints().front();
    const PointPtr last = target.GetPoints().back();
    EXPECT_NE(first.GetPointer(), arc.GetStartPoint().GetPointer());
    EXPECT_EQ(first->GetX(), arc.GetStartPoint()->GetX());
    EXPECT_EQ(first->GetY(), arc.GetStartPoint()->GetY());
    EXPECT_EQ(last->GetX(), arc.GetEndPoint()->GetX());
    EXPECT_EQ(last->GetY(), arc.GetEndPoint()->GetY());
    // Every chord stays within the tolerance of the circle.
    const std::vector<qv2dPoint<double>> points = Points(target);
    for (size_t i = 1; i < points.size(); ++i)
    {
        // A chord is farthest from its circle at its midpoint, so radius minus the midpoint's
        // distance from the centre at (0, 0) is the full error. The extra 1e-12 absorbs rounding.
        const double mx = (points[i - 1].GetX() + points[i].GetX()) / 2;
        const double my = (points[i - 1].GetY() + points[i].GetY()) / 2;
        EXPECT_LE(10.0 - std::sqrt(mx * mx + my * my), 0.01 + 1e-12);
    }
}

TEST(PolygonizerTest, EllipseCountsAndQuarterPoints)
{
    qv2dEllipse<double> ellipse(P(1, 1), 2.0, 1.0);
    qv2dPolyLine<double> target;
    PolygonizeGeometry<double>(ellipse, target, 0.01);
    ASSERT_EQ(target.GetPointCount(), 47u);
    EXPECT_EQ(target.GetPoints().front()->GetX(), 3.0);
    EXPECT_EQ(target.GetPoints().front()->GetY(), 1.0);

    // n = 8: the repeated rotation passes the quarter turns up to rounding.
    PolygonizeGeometry<double>(ellipse, target, 0.5);
    const std::vector<qv2dPoint<double>> points = Points(target);
    ASSERT_EQ(points.size(), 9u);
    const double expected[][2] = {{3, 1}, {1, 2}, {-1, 1}, {1, 0}, {3, 1}};
    // Eight steps of 45 degrees put the quarter turns at even indices, and index 8 closes the
    // ellipse at its start point.
    for (int q = 0; q < 5; ++q)
    {
        SCOPED_TRACE(q);
        EXPECT_NEAR(points[2 * q].GetX(), expected[q][0], 1e-14);
        EXPECT_NEAR(points[2 * q].GetY(), expected[q][1], 1e-14);
    }
}

TEST(PolygonizerTest, ParabolaPointsAndChord)
{
    qv2dParabola<double> parabola(P(0, 0), P(4, 2));
    qv2dPolyLine<double> target;
    // The curve is x = y * y for y from 0 to 2. A step h in y strays from its chord by h * h / 4
    // in x: 8 steps give 0.0156, within 0.02, while 7 would give 0.0204. The resulting steps of
    // 0.25 are exact in binary.
    PolygonizeGeometry<double>(parabola, target, 0.02);
    std::vector<std::pair<double, double>> expected;
    for (int i = 0; i <= 8; ++i)
        expected.push_back({0.0625 * i * i, 0.25 * i});
    ExpectExactPoints(target, expected);

    // Within the tolerance in x: the chord, with the parabola's own points.
    qv2dParabola<double> flat(P(0, 0), P(0.005, 2));
    PolygonizeGeometry<double>(flat, target, 0.01);
    ASSERT_EQ(target.GetPointCount(), 2u);
    EXPECT_EQ(target.GetPoints().front().GetPointer(), flat.GetStartPoint().GetPointer());
    EXPECT_EQ(target.GetPoints().back().GetPointer(), flat.GetEndPoint().GetPointer());
}

TEST(PolygonizerTest, LinesPolylinesAndContours)
{
    qv2dPolyLine<double> target;
    // A leftover point shows that even an empty contour, which adds nothing, still clears the
    // target.
    target.AddPoint(P(7, 7));

    qvAutoPointer<qv2dContour<double>> contour(new qv2dContour<double>());
    PolygonizeGeometry<double>(*contour, target, 0.1);
    EXPECT_EQ(target.GetPointCount(), 0u);

    // A line, then an arc from its end: the shared point appears once.
    qvAutoPointer<qv2dLine<double>> line(new qv2dLine<double>(P(0, 0), P(1, 0)));
    contour->PushBack(line);
    // Runs from (1, 0) to (2, 1). Its 90 degrees fit in one chord at tolerance 0.3, so the arc
    // contributes just one new point.
    contour->PushBack(GeometryPtr(new qv2dArc<double>(P(1, 1), 1.0, 270.0, 90.0)));
    PolygonizeGeometry<double>(*contour, target, 0.3);
    ExpectExactPoints(target, {{0, 0}, {1, 0}, {2, 1}});
    // A line's points are copies.
    EXPECT_NE(target.GetPoints().front().GetPointer(), line->GetStartPoint().GetPointer());

    cadcam::qv2dClosedContour<double> closed(*contour);
    PolygonizeGeometry<double>(closed, target, 0.3);
    // The elements end at (2, 1), away from the start, and the count shows that no closing point
    // is added.
    EXPECT_EQ(target.GetPointCount(), 3u);

    // A polyline's points are shared.
    qv2dPolyLine<double> source;
    source.AddPoint(P(0, 0));
    source.AddPoint(P(1, 1));
    source.AddPoint(P(2, 0));
    PolygonizeGeometry<double>(source, target, 0.1);
    ASSERT_EQ(target.GetPointCount(), 3u);
    EXPECT_EQ(target.GetPoints().back().GetPointer(), source.GetPoints().back().GetPointer());
}

TEST(PolygonizerTest, InvalidTolerancesAreRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    qv2dArc<double> arc(P(0, 0), 1.0, 0.0, 90.0);
    qv2dEllipse<double> ellipse(P(0, 0), 2.0, 1.0);
    qv2dParabola<double> parabola(P(0, 0), P(4, 2));
    const qv2dGeometry<double>* elements[] = {&arc, &ellipse, &parabola};
    for (const qv2dGeometry<double>* element : elements)
    {
        // NaN fails every ordered comparison, so a plain "tolerance <= 0" test would let it
        // through. Infinity is refused too, although a finite tolerance larger than the radius is
        // accepted.
        for (double tolerance : {0.0, -0.1, nan, inf})
        {
            SCOPED_TRACE(tolerance);
            qv2dPolyLine<double> target;
            ExpectError([&] { PolygonizeGeometry<double>(*element, target, tolerance); },
                        "Polygonization tolerance is invalid.");
            EXPECT_EQ(target.GetPointCount(), 0u);
        }
    }
    // Too small to change the chord angle from zero.
    qv2dPolyLine<double> target;
    // In double precision 1 - 1e-300 is exactly 1, whose arccosine is 0, and no number of
    // zero-angle chords covers the sweep.
    ExpectError([&] { PolygonizeGeometry<double>(arc, target, 1e-300); },
                "Polygonization tolerance is invalid.");
}

TEST(PolygonizerTest, OtherErrorsKeepThePointsAppendedBefore)
{
    qv2dPolyLine<double> target;
    qv2dArc<double> noRadius(P(0, 0), 0.0, 0.0, 90.0);
    ExpectError([&] { PolygonizeGeometry<double>(noRadius, target, 0.1); },
                "Arc radius is invalid.");
    // A stored file can carry a NaN radius; it must not reach the chord count.
    qv2dArc<double> nanRadius(P(0, 0), std::nan(""), 0.0, 90.0);
    ExpectError([&] { PolygonizeGeometry<double>(nanRadius, target, 0.1); },
                "Arc radius is invalid.");
    for (double axis : {0.0, -1.0})
    {
        qv2dEllipse<double> flat(P(0, 0), 2.0, axis);
        ExpectError([&] { PolygonizeGeometry<double>(flat, target, 0.1); },
                    "Ellipse axis is invalid.");
    }

    qv2dPoint<double> point(1, 1);
    ExpectError([&] { PolygonizeGeometry<double>(point, target, 0.1); }, "Not implemented");
    qvTestSpline spline;
    ExpectError([&] { PolygonizeGeometry<double>(spline, target, 0.1); }, "Not implemented");
    qvUnknownElement unknown;
    ExpectError([&] { PolygonizeGeometry<double>(unknown, target, 0.1); }, "Can't init 2dgeometry");

    // The line is converted before the bad arc throws, so its two points stay in the target. A
    // caller that catches the error must expect a partial result.
    qv2dContour<double> contour;
    contour.PushBack(GeometryPtr(new qv2dLine<double>(P(0, 0), P(1, 0))));
    contour.PushBack(GeometryPtr(new qv2dArc<double>(P(1, 1), 0.0, 0.0, 90.0)));
    ExpectError([&] { PolygonizeGeometry<double>(contour, target, 0.1); },
                "Arc radius is invalid.");
    EXPECT_EQ(target.GetPointCount(), 2u);
}

TEST(PolygonizerTest, PointCountIsCapped)
{
    // About 7e7 chords would be needed; the count stops at a million.
    qv2dArc<double> arc(P(0, 0), 1e6, 0.0, 360.0);
    qv2dPolyLine<double> target;
    PolygonizeGeometry<double>(arc, target, 1e-9);
    EXPECT_EQ(target.GetPointCount(), 1000001u);

    // The cap holds for a whole contour: later elements get what is left,
    // and at least one piece each.
    qv2dContour<double> contour;
    // The sweeps are 180, 90 and 0 degrees. The first arc alone needs about 3.5e7 chords and uses
    // up the whole million, leaving the later two with their minimum.
    for (int i = 0; i < 3; ++i)
        contour.PushBack(GeometryPtr(new qv2dArc<double>(P(0, 0), 1e6, 0.0, 180.0 - i * 90.0)));
    qv2dPolyLine<double> capped;
    PolygonizeGeometry<double>(contour, capped, 1e-9);
    // A range is checked because a later arc may add fewer than two points: the zero-sweep arc
    // starts and ends at the same place, and AddPoint drops the repeat.
    EXPECT_LE(capped.GetPointCount(), 1000001u + 2 * 2); // two ends per later arc
    EXPECT_GE(capped.GetPointCount(), 1000001u);
}

} // namespace test_polygon_polygonizer
