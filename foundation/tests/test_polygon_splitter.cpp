/*
 * Checks the calculator for start and end tangents of contour elements, and the splitter that cuts
 * a y-monotone contour into convex or y-convex parts. The two meet in the convex split, whose
 * failures on a leading element carry the calculator's own messages. Contours are built from short
 * lists of lines and arcs, and the tests look at the number of parts, their elements and the exact
 * error texts. Outwards means towards +x here: a y-convex part may go outwards and then inwards,
 * but not outwards again. One splitter serves many calls, including calls after a failure.
 */
#include "foundation/geometry/qv2dDerivativeCalculator.h"
#include "foundation/geometry/qv2dMonotoneContourConvexSplitter.h"

#include "test_geometry_2d_helpers.h"

#include <cmath>
#include <string>
#include <vector>

namespace test_polygon_splitter
{

using namespace geometry2d_test;
using cadcam::qv2dDerivativeCalculator;
using cadcam::qv2dMonotoneContourConvexSplitter;

namespace
{

typedef qv2dMonotoneContourConvexSplitter<double> Splitter;
typedef Splitter::PartVector Parts;

// Dispatches as the abstract root.
class AbstractElement : public qv2dGeometry<double>
{
public:
    void AcceptVisitor(cadcam::qv2dGeometryVisitor<double>& v) const override
    {
        // The cast picks the overload for the abstract base, so a visitor meets an element whose
        // kind it cannot tell.
        v.Visit(static_cast<const qv2dGeometry<double>&>(*this));
    }
    void AcceptVisitor(cadcam::qv2dGeometryVisitor<double>& v) override
    {
        v.Visit(static_cast<qv2dGeometry<double>&>(*this));
    }
    // The ends rise from (0, 0) to (1, 1), so after a line ending in (0, 0) the element adds
    // neither a gap nor a descent that could cause a different error.
    PointPtr GetStartPoint() const override { return Pt(0, 0); }
    PointPtr GetEndPoint() const override { return Pt(1, 1); }
    bool IsContinuous(const double&) const override { return true; }
    double GetLength() const override { return 0; }
};

void ExpectXy(const qv2dPoint<double>& p, Xy expected, const std::string& label)
{
    EXPECT_NEAR(p.GetX(), expected[0], 1e-12) << label;
    EXPECT_NEAR(p.GetY(), expected[1], 1e-12) << label;
}

void ExpectDerivatives(const qv2dGeometry<double>& element, Xy start, Xy end,
                       const std::string& label)
{
    // A new calculator for each element, so a tangent left over from an earlier visit cannot make
    // the check pass.
    qv2dDerivativeCalculator<double> calculator;
    element.AcceptVisitor(calculator);
    ExpectXy(calculator.GetStartDerivative(), start, label + " start");
    ExpectXy(calculator.GetEndDerivative(), end, label + " end");
}

// Ends of every element of every part.
std::vector<std::vector<std::array<Xy, 2>>> PartEnds(const Parts& parts)
{
    // The nested lists keep the borders between parts, so one comparison checks the cuts, the
    // order and the ends together.
    std::vector<std::vector<std::array<Xy, 2>>> out;
    for (const qvAutoPointer<qv2dContour<double>>& part : parts)
        out.push_back(EndsOf(*part));
    return out;
}

} // namespace

TEST(DerivativeCalculatorTest, TangentsByElementKind)
{
    qv2dContour<double> bend = LinesThrough({{0, 0}, {2, 0}, {2, 3}});
    // The first element is itself a contour, so its start tangent has to be fetched from the arc
    // inside it.
    qv2dContour<double> nested =
        ContourOf({ElementPtr(new qv2dContour<double>(ContourOf({Arc({0, 0}, 1, 0, 90)}))),
                   Line({0, 1}, {-3, 1})});
    // Three corners without a way back are enough: the tangents come from the first and last
    // element, and no closing line is made up.
    qv2dClosedContour<double> closed;
    closed.PushBack(Line({0, 0}, {0, -2}));
    closed.PushBack(Line({0, -2}, {4, -2}));
    const qv2dPolyLine<double> corner = PolyLineOf({{0, 0}, {3, 0}, {3, 3}, {0, 3}});
    const ElementPtr vertical = Line({1, 1}, {1, 5});
    const ElementPtr slanted = Line({0, 0}, {3, 4});
    const ElementPtr ccw = Arc({0, 0}, 1, 0, 90);
    // A negative sweep runs clockwise. It starts at (1, 0) heading down and ends after 270 degrees
    // at (0, 1) heading +x, so both tangents are the reverse of the counterclockwise ones at those
    // points.
    const ElementPtr cw = Arc({0, 0}, 1, 0, -270);
    const ElementPtr cwOffCentre = Arc({5, 5}, 2, 90, -90);

    // The tangents have length 1: the line to (3, 4) has length 5 and gives (0.6, 0.8). The
    // polyline takes its first segment, +x, and its last, from (3, 3) to (0, 3), -x.
    struct
    {
        const char* label;
        const qv2dGeometry<double>* element;
        Xy start, end;
    } cases[] = {
        {"vertical line", vertical.GetPointer(), {0, 1}, {0, 1}},
        {"slanted line", slanted.GetPointer(), {0.6, 0.8}, {0.6, 0.8}},
        {"ccw quarter", ccw.GetPointer(), {0, 1}, {-1, 0}},
        {"cw three quarters", cw.GetPointer(), {0, -1}, {1, 0}},
        {"cw off centre", cwOffCentre.GetPointer(), {1, 0}, {0, -1}},
        {"contour", &bend, {1, 0}, {0, 1}},
        {"nested contour", &nested, {0, 1}, {-1, 0}},
        {"closed contour", &closed, {0, -1}, {1, 0}},
        {"polyline", &corner, {1, 0}, {-1, 0}},
    };
    for (const auto& c : cases)
        ExpectDerivatives(*c.element, c.start, c.end, c.label);
}

TEST(DerivativeCalculatorTest, DegenerateInputsGiveZeroOrFixedTangents)
{
    qv2dDerivativeCalculator<double> calculator;
    ExpectXy(calculator.GetStartDerivative(), {0, 0}, "fresh start");
    ExpectXy(calculator.GetEndDerivative(), {0, 0}, "fresh end");

    // A single segment is not enough for a polyline.
    ExpectDerivatives(PolyLineOf({{0, 0}, {5, 5}}), {0, 0}, {0, 0}, "two-point polyline");
    ExpectDerivatives(qv2dContour<double>(), {0, 0}, {0, 0}, "empty contour");
    // The ellipse gives (1, 0) at both ends; neither the centre nor the two different radii enter
    // into it.
    ExpectDerivatives(qv2dEllipse<double>(Pt(3, 3), 1, 2), {1, 0}, {1, 0}, "ellipse");

    // Earlier results are overwritten, not kept, by an empty contour.
    Line({0, 0}, {0, 1})->AcceptVisitor(calculator);
    qv2dContour<double>().AcceptVisitor(calculator);
    // The line had set both tangents to (0, 1), so zeros here can only come from the visit to the
    // empty contour.
    ExpectXy(calculator.GetStartDerivative(), {0, 0}, "reset");
}

TEST(DerivativeCalculatorTest, ParabolaStartIsHorizontalByHeightSign)
{
    // The start tangent is the sign of the height on the x axis, hence (0, 0) for a flat parabola.
    // The end tangents in the table are the width and half the height, scaled to length 1: from
    // (0, 0) to (1, 2) this is (1, 1) / sqrt(2).
    const double s = 1.0 / std::sqrt(2.0);
    struct
    {
        Xy from, to;
        Xy start, end;
    } cases[] = {
        {{0, 0}, {1, 2}, {1, 0}, {s, s}},
        {{0, 0}, {1, -2}, {-1, 0}, {s, -s}},
        {{0, 0}, {2, 0}, {0, 0}, {1, 0}},
    };
    for (const auto& c : cases)
        ExpectDerivatives(qv2dParabola<double>(Pt(c.from[0], c.from[1]), Pt(c.to[0], c.to[1])),
                          c.start, c.end, "parabola");
}

TEST(DerivativeCalculatorTest, Errors)
{
    qv2dDerivativeCalculator<double> calculator;
    TestSpline spline;
    TestCurve curve;
    AbstractElement abstract;
    qv2dPoint<double> point(1, 2);
    qv2dContour<double> withNull;
    // The contour takes the null element without complaint; the error comes only when it is
    // visited.
    withNull.PushBack(ElementPtr());

    ExpectPlainError([&] { spline.AcceptVisitor(calculator); }, "Not implemented");
    ExpectPlainError([&] { curve.AcceptVisitor(calculator); },
                     "Derivative-calc not implemented for 2d-curve");
    ExpectPlainError([&] { abstract.AcceptVisitor(calculator); }, "Unable to visit abstract class");
    ExpectPlainError([&] { point.AcceptVisitor(calculator); }, "Not defined for points");
    ExpectPlainError([&] { withNull.AcceptVisitor(calculator); }, kNull);
    ExpectError(
        [&] {
            // Both ends are equal, so the direction is (0, 0) and has no unit vector.
            Line({2, 2}, {2, 2})->AcceptVisitor(calculator);
        },
        true, 2189, "Can't normalize null vector.");
    // An arc of radius 0 ends on its own centre.
    ExpectError(
        [&] {
            Arc({1, 1}, 0, 0, 90)->AcceptVisitor(calculator);
        },
        true, 2189, "Can't normalize null vector.");
}

TEST(ConvexSplitterTest, ConvexAndYConvexCutTheZigzagDifferently)
{
    const qv2dContour<double> zigzag = LinesThrough({{0, 0}, {2, 0}, {1, 1}, {2, 2}});
    Splitter splitter;

    // The second argument is the chord tolerance for curves, the third the distance up to which
    // two ends count as joined. The turn at (2, 0) is 135 degrees to the left, more than the 90
    // allowed, and the one at (1, 1) goes right, so both corners cut.
    const qvAutoPointer<Parts> convex = splitter.SplitConvex(zigzag, 0.01, 1e-9);
    ASSERT_EQ(convex->size(), 3u);
    EXPECT_EQ(PartEnds(*convex),
              (std::vector<std::vector<std::array<Xy, 2>>>{
                  {{Xy{0, 0}, Xy{2, 0}}}, {{Xy{2, 0}, Xy{1, 1}}}, {{Xy{1, 1}, Xy{2, 2}}}}));

    // Going out to x = 2 and back to 1 is one y-convex part. Only the second way outwards, from
    // (1, 1), starts a new one.
    const qvAutoPointer<Parts> yConvex = splitter.SplitYConvex(zigzag, 0.01, 1e-9);
    ASSERT_EQ(yConvex->size(), 2u);
    EXPECT_EQ(PartEnds(*yConvex),
              (std::vector<std::vector<std::array<Xy, 2>>>{
                  {{Xy{0, 0}, Xy{2, 0}}, {Xy{2, 0}, Xy{1, 1}}}, {{Xy{1, 1}, Xy{2, 2}}}}));

    // The earlier result keeps its parts after the splitter moved on.
    EXPECT_EQ(convex->size(), 3u);
}

TEST(ConvexSplitterTest, PartCountsByShape)
{
    // "Out then in" turns from about 27 to 135 degrees, over the limit of 90, so the convex split
    // cuts once while the y-convex one does not. A slight right turn is enough to end a convex
    // part, but both lines still go outwards and stay in one y-convex part. "In first, then out"
    // cuts in either case.
    struct
    {
        const char* label;
        std::vector<Xy> points;
        size_t convexParts, yConvexParts;
    } cases[] = {
        {"straight climb", {{0, 0}, {1, 1}, {2, 2}}, 1, 1},
        {"left turn of exactly 90 degrees", {{0, 0}, {1, 0}, {1, 1}}, 1, 1},
        {"slight right turn", {{0, 0}, {1, 1}, {2, 1.9}}, 2, 1},
        {"out then in", {{0, 0}, {2, 1}, {1, 2}, {0, 3}}, 2, 1},
        {"out, in, out again", {{0, 0}, {2, 1}, {1, 2}, {3, 3}}, 3, 2},
        {"in first, then out", {{2, 0}, {1, 1}, {3, 2}}, 2, 2},
    };
    // Shared by all rows, so parts or a direction left from one call would spoil the counts of the
    // next.
    Splitter splitter;
    for (const auto& c : cases)
    {
        const qv2dContour<double> contour = LinesThrough(c.points);
        EXPECT_EQ(splitter.SplitConvex(contour, 0.01, 1e-9)->size(), c.convexParts) << c.label;
        EXPECT_EQ(splitter.SplitYConvex(contour, 0.01, 1e-9)->size(), c.yConvexParts) << c.label;
    }
}

TEST(ConvexSplitterTest, EmptyAndSkippedElementsGiveNoParts)
{
    Splitter splitter;
    EXPECT_TRUE(splitter.SplitConvex(qv2dContour<double>(), 0.01, 1e-9)->empty());
    // With a tolerance of 0 the splitter derives one from the contour's size, which must also work
    // when there is nothing to measure.
    EXPECT_TRUE(splitter.SplitYConvex(qv2dContour<double>(), 0.01, 0)->empty());

    // A line without length, an arc without radius, two arcs with no or almost no sweep, and a
    // point: none of them moves the contour along, so they are passed over and no empty part
    // remains.
    const qv2dContour<double> skipped =
        ContourOf({Line(Xy{0, 0}, Xy{0, 0}), Arc({0, 0}, 0, 0, 90), Arc({0, 0}, 1, 0, 0),
                   Arc({1, 0}, 1, 180, -1e-13), ElementPtr(new qv2dPoint<double>(0, 0))});
    EXPECT_TRUE(splitter.SplitYConvex(skipped, 0.01, 1e-9)->empty());
}

TEST(ConvexSplitterTest, PartsHoldCopiesOfLinesAndCounterClockwiseArcs)
{
    // The line arrives heading +x and the arc ends heading +y, a turn of exactly 90 degrees that
    // is still allowed, so both stay in one part.
    const ElementPtr ccw = Arc({1, 0}, 1, 270, 90); // (1, -1) up to (2, 0)
    const qv2dContour<double> contour = ContourOf({Line({0, -1}, {1, -1}), ccw});
    Splitter splitter;
    const qvAutoPointer<Parts> parts = splitter.SplitConvex(contour, 0.01, 1e-9);
    ASSERT_EQ(parts->size(), 1u);
    const qv2dContour<double>::ElementList& elements = (*parts)[0]->GetElements();
    ASSERT_EQ(elements.size(), 2u);
    // The cast shows that a counterclockwise arc stays an arc and is not replaced by chords.
    const qv2dArc<double>* arc = dynamic_cast<const qv2dArc<double>*>(elements.back().GetPointer());
    ASSERT_NE(arc, nullptr);
    // The part must own a copy. The pointers have different types, so they are compared as plain
    // addresses.
    EXPECT_NE(static_cast<const void*>(arc), static_cast<const void*>(ccw.GetPointer()));
    EXPECT_NE(elements.front().GetPointer(), contour.GetElements().front().GetPointer());
    EXPECT_EQ(arc->GetSweepAngle(), 90.0);

    // A half turn fails the convex test against its own start direction, yet
    // as the first element it fills the empty first part.
    const qv2dContour<double> halfTurn = ContourOf({Arc({1, 0}, 1, 270, 180)});
    const qvAutoPointer<Parts> single = splitter.SplitConvex(halfTurn, 0.01, 1e-9);
    ASSERT_EQ(single->size(), 1u);
    EXPECT_EQ((*single)[0]->GetCount(), 1u);
}

TEST(ConvexSplitterTest, ClockwiseArcsAndCurvesBecomeChords)
{
    // Clockwise from (0, 0) up to (0, 2) through (-1, 1): inwards, then outwards.
    const qv2dContour<double> clockwise = ContourOf({Arc({0, 1}, 1, 270, -180)});
    const qv2dContour<double> parabola =
        ContourOf({ElementPtr(new qv2dParabola<double>(Pt(0, 0), Pt(2, 3)))});
    struct
    {
        const char* label;
        const qv2dContour<double>* contour;
        size_t parts;
    } cases[] = {{"clockwise arc", &clockwise, 2}, {"parabola", &parabola, 1}};
    Splitter splitter;
    for (const auto& c : cases)
    {
        const qvAutoPointer<Parts> parts = splitter.SplitYConvex(*c.contour, 0.01, 1e-9);
        // Counted over the parts together. More than two shows that the curve really became a
        // chain of chords and not one straight line between its ends.
        size_t chords = 0;
        for (const qvAutoPointer<qv2dContour<double>>& part : *parts)
            for (const ElementPtr& e : part->GetElements())
            {
                EXPECT_NE(dynamic_cast<const qv2dLine<double>*>(e.GetPointer()), nullptr)
                    << c.label;
                ++chords;
            }
        EXPECT_GT(chords, 2u) << c.label;
        EXPECT_EQ(parts->size(), c.parts) << c.label;
    }
}

TEST(ConvexSplitterTest, GapsOpenPartsAndDerivedPointTolerance)
{
    Splitter splitter;
    // Accepted by the checker, but the second line starts 0.1 away.
    const qv2dContour<double> gap = ContourOf({Line({0, 0}, {1, 1}), Line({1.1, 1}, {2, 2})});
    // Both lines go outwards and would share a part by direction. The distance of 0.1 alone cuts
    // at a tolerance of 1e-3 and no longer does at 0.2.
    EXPECT_EQ(splitter.SplitYConvex(gap, 0.01, 1e-3)->size(), 2u);
    EXPECT_EQ(splitter.SplitYConvex(gap, 0.01, 0.2)->size(), 1u);

    // Without a tolerance, 1e-6 of the larger side (100 by 40 here: 1e-4).
    struct
    {
        double gapX;
        size_t parts;
    } cases[] = {{5e-5, 1}, {2e-4, 2}};
    for (const auto& c : cases)
    {
        // The contour is 100 wide and 40 high, so the derived tolerance is 1e-4: a gap of 5e-5 is
        // bridged and one of 2e-4 cuts.
        const qv2dContour<double> wide =
            ContourOf({Line({0, 0}, {50, 20}), Line({50 + c.gapX, 20}, {100, 40})});
        EXPECT_EQ(splitter.SplitYConvex(wide, 0.01, 0)->size(), c.parts) << c.gapX;
        // A negative tolerance is treated like 0 and leads to the derived one.
        EXPECT_EQ(splitter.SplitYConvex(wide, 0.01, -1)->size(), c.parts) << c.gapX;
    }
}

TEST(ConvexSplitterTest, YConvexStateSurvivesAGap)
{
    // The checker is falling at the gap and is not asked there, so the second
    // outward line after the gap is refused as well.
    const qv2dContour<double> contour = ContourOf(
        {Line({0, 0}, {2, 1}), Line({2, 1}, {1, 2}), Line({5, 3}, {6, 4}), Line({6, 4}, {7, 5})});
    Splitter splitter;
    const qvAutoPointer<Parts> parts = splitter.SplitYConvex(contour, 0.01, 1e-9);
    // The first two lines go out and in and form a part. The third opens a part because of the
    // gap, and the fourth opens another because the checker still stands at inwards.
    ASSERT_EQ(parts->size(), 3u);
    EXPECT_EQ((*parts)[0]->GetCount(), 2u);
    EXPECT_EQ((*parts)[1]->GetCount(), 1u);
    EXPECT_EQ((*parts)[2]->GetCount(), 1u);
}

TEST(ConvexSplitterTest, YConvexRefusalSetsTheDirectionFromTheEndTangent)
{
    // Falling after the first two lines; the arc starts outwards and is
    // refused, but it ends inwards, so the checker stays falling and the
    // outward line after it is refused too.
    const ElementPtr arc = Arc({0.5, 2 + std::sqrt(0.75)}, 1, 300, 120);
    // Taking the arc's own end for the next line keeps rounding from opening a gap, which would
    // cut for another reason than the one tested.
    const PointPtr arcEnd = arc->GetEndPoint();
    const qv2dContour<double> contour =
        ContourOf({Line({0, 0}, {2, 1}), Line({2, 1}, {1, 2}), arc,
                   Line(arcEnd, Pt(arcEnd->GetX() + 1, arcEnd->GetY() + 1))});
    Splitter splitter;
    const qvAutoPointer<Parts> parts = splitter.SplitYConvex(contour, 0.01, 1e-9);
    ASSERT_EQ(parts->size(), 3u);
    EXPECT_EQ((*parts)[0]->GetCount(), 2u);
    EXPECT_EQ((*parts)[1]->GetCount(), 1u);
    EXPECT_EQ((*parts)[2]->GetCount(), 1u);
}

TEST(ConvexSplitterTest, Errors)
{
    Splitter splitter;
    // The second line drops from y = 1 to 0.5. Both splits need y never to fall along the contour
    // and report the same text.
    const qv2dContour<double> descending = LinesThrough({{0, 0}, {1, 1}, {2, 0.5}});
    const char* notMonotone = "Line is not y-monotone! Can't split contour into convex parts.";
    ExpectPlainError([&] { splitter.SplitYConvex(descending, 0.01, 1e-9); }, notMonotone);
    ExpectPlainError([&] { splitter.SplitConvex(descending, 0.01, 1e-9); }, notMonotone);

    // A descent within 1e-12 is still monotone.
    EXPECT_EQ(splitter.SplitYConvex(LinesThrough({{0, 1}, {1, 1 - 1e-13}}), 0.01, 1e-15)->size(),
              1u);

    const qv2dContour<double> spline =
        ContourOf({Line({0, 0}, {1, 1}), ElementPtr(new TestSpline())});
    ExpectPlainError([&] { splitter.SplitYConvex(spline, 0.01, 1e-9); },
                     "Splines not supported.  Can't split contour into convex parts.");

    const qv2dContour<double> abstract =
        ContourOf({Line({-1, -1}, {0, 0}), ElementPtr(new AbstractElement())});
    ExpectPlainError([&] { splitter.SplitYConvex(abstract, 0.01, 1e-9); }, "Can't init 2dgeometry");

    const qv2dContour<double> withNull = ContourOf({Line({0, 0}, {1, 1}), ElementPtr()});
    // A null element behind a good line ends the split with the null error and is not skipped like
    // an element without length.
    ExpectPlainError([&] { splitter.SplitYConvex(withNull, 0.01, 1e-9); }, kNull);

    // The clockwise arc is polygonized, so a bad chord tolerance surfaces.
    const qv2dContour<double> clockwise = ContourOf({Arc({0, 1}, 1, 270, -180)});
    ExpectPlainError([&] { splitter.SplitYConvex(clockwise, 0, 1e-9); },
                     "Polygonization tolerance is invalid.");

    // After failures the splitter still works.
    EXPECT_EQ(splitter.SplitYConvex(LinesThrough({{0, 0}, {1, 1}}), 0.01, 1e-9)->size(), 1u);
}

TEST(ConvexSplitterTest, LeadingPointFailsOnlyTheConvexSplit)
{
    // The y-convex split passes over the point. The convex split wants the start direction of the
    // first element and gets the calculator's error for points.
    const qv2dContour<double> contour =
        ContourOf({ElementPtr(new qv2dPoint<double>(0, 0)), Line({0, 0}, {1, 1})});
    Splitter splitter;
    EXPECT_EQ(splitter.SplitYConvex(contour, 0.01, 1e-9)->size(), 1u);
    ExpectPlainError([&] { splitter.SplitConvex(contour, 0.01, 1e-9); }, "Not defined for points");

    // The texts are those of the derivative calculator, not the splitter's own ones for splines
    // and abstract elements. The start direction of the leading element is thus asked for before
    // the splitter judges its kind.
    struct
    {
        ElementPtr first;
        std::string text;
    } cases[] = {{ElementPtr(new TestSpline()), "Not implemented"},
                 {ElementPtr(new TestCurve()), "Derivative-calc not implemented for 2d-curve"},
                 {ElementPtr(new AbstractElement()), "Unable to visit abstract class"},
                 {ElementPtr(), kNull}};
    for (const auto& c : cases)
    {
        const qv2dContour<double> leading = ContourOf({c.first, Line({0, 0}, {1, 1})});
        ExpectPlainError([&] { splitter.SplitConvex(leading, 0.01, 1e-9); }, c.text);
    }
}

} // namespace test_polygon_splitter
