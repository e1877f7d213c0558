/*
 * Checks the comparison of lines and arcs, both through the free functions EqualLines and
 * EqualArcs and through a visitor that compares what it visits with a stored reference. Lines
 * match by their end points in either order, arcs by centre and radius alone, and neither allows a
 * tolerance. The visitor leaves its answer in m_result, which the caller reads after
 * AcceptVisitor. It answers only for modifiable lines and arcs, so the tests set m_result
 * beforehand to tell an answer from a visit that did nothing.
 */
#include "test_cutters_helpers.h"

#include "foundation/cadcam/qv2dGeometryEqualityChecker.h"
#include "foundation/geometry/qv2dEllipse.h"
#include "foundation/geometry/qv2dPolyLine.h"

#include <cmath>
#include <limits>

namespace cutters_test
{
namespace test_cutters_equality
{

using intersect::EqualArcs;
using intersect::EqualLines;
using intersect::qv2dGeometryEqualityChecker;

TEST(GeometryEquality, LinesInEitherDirectionWithoutTolerance)
{
    const qv2dLine<double> reference = MakeLine(0, 0, 1, 0);
    EXPECT_TRUE(EqualLines(reference, MakeLine(0, 0, 1, 0)));
    EXPECT_TRUE(EqualLines(reference, MakeLine(1, 0, 0, 0)));
    EXPECT_TRUE(EqualLines(reference, reference));
    // A difference of 1e-13, or even 1e-300 on the next line, is enough to make two lines unequal.
    EXPECT_FALSE(EqualLines(reference, MakeLine(0, 0, 1.0000000000001, 0)));
    EXPECT_FALSE(EqualLines(reference, MakeLine(1, 0, 0, 1e-300)));
    EXPECT_FALSE(EqualLines(reference, MakeLine(0, 0, 0, 1)));
}

TEST(GeometryEquality, ArcsByCentreAndRadiusOnly)
{
    const qv2dArc<double> quarter = MakeArc(1, 2, 1, 0, 90);
    // Start angle, sweep and direction play no part: two arcs of the same circle are equal even
    // where they do not overlap.
    EXPECT_TRUE(EqualArcs(quarter, MakeArc(1, 2, 1, 180, -180)));
    EXPECT_TRUE(EqualArcs(MakeArc(0, 0, 1, 0, 360), MakeArc(0, 0, 1, 45, 10)));
    EXPECT_FALSE(
        EqualArcs(MakeArc(0, 0, 1, 0, 360), MakeArc(0, 0, std::nextafter(1.0, 2.0), 0, 360)));
    EXPECT_FALSE(EqualArcs(quarter, MakeArc(1, std::nextafter(2.0, 3.0), 1, 0, 90)));
}

TEST(GeometryEquality, CheckersAnswerForModifiableLinesAndArcs)
{
    // The reference type is const, but the elements visited below are not; that is what leads
    // AcceptVisitor to the visits that compare.
    qv2dGeometryEqualityChecker<const qv2dLine<double>> lineChecker(MakeLine(0, 0, 1, 0));
    qv2dGeometryEqualityChecker<const qv2dArc<double>> arcChecker(MakeArc(0, 0, 1, 0, 90));
    qv2dLine<double> reversed = MakeLine(1, 0, 0, 0);
    qv2dLine<double> other = MakeLine(0, 0, 2, 0);
    qv2dArc<double> sameCircle = MakeArc(0, 0, 1, 90, 180);
    qv2dArc<double> otherCircle = MakeArc(0, 0, 2, 0, 90);

    struct Case
    {
        const char* name;
        cadcam::qv2dGeometry<double>* element;
        bool line;
        bool arc;
    };
    const std::vector<Case> cases = {
        {"reversed line", &reversed, true, false},
        {"other line", &other, false, false},
        {"same circle", &sameCircle, false, true},
        {"other circle", &otherCircle, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set to the opposite of the expected answer, so a visit that writes nothing fails. An
        // element of the other kind is also answered, with false.
        lineChecker.m_result = !c.line;
        c.element->AcceptVisitor(lineChecker);
        EXPECT_EQ(c.line, lineChecker.m_result);
        arcChecker.m_result = !c.arc;
        c.element->AcceptVisitor(arcChecker);
        EXPECT_EQ(c.arc, arcChecker.m_result);
    }
}

TEST(GeometryEquality, OtherVisitsLeaveTheResultAlone)
{
    qv2dGeometryEqualityChecker<const qv2dLine<double>> lineChecker(MakeLine(0, 0, 1, 0));
    qv2dGeometryEqualityChecker<const qv2dArc<double>> arcChecker(MakeArc(0, 0, 1, 0, 90));
    qv2dPoint<double> point(0, 0);
    cadcam::qv2dPolyLine<double> polyline;
    polyline.AddPoint(qv2dPoint<double>(0, 0));
    polyline.AddPoint(qv2dPoint<double>(1, 0));
    // The read-only forms of a matching line and arc are not compared either.
    const qv2dLine<double> constLine = MakeLine(0, 0, 1, 0);
    const qv2dArc<double> constArc = MakeArc(0, 0, 1, 0, 90);
    // Pointers to const make AcceptVisitor take its read-only form, even for the point and the
    // polyline, which are modifiable objects themselves.
    std::vector<const cadcam::qv2dGeometry<double>*> readOnly = {&point, &polyline, &constLine,
                                                                 &constArc};
    // With one preset alone, a visit that wrote that same value would go unnoticed, so both are
    // tried.
    for (bool preset : {true, false})
    {
        for (const cadcam::qv2dGeometry<double>* element : readOnly)
        {
            lineChecker.m_result = preset;
            arcChecker.m_result = preset;
            element->AcceptVisitor(lineChecker);
            element->AcceptVisitor(arcChecker);
            EXPECT_EQ(preset, lineChecker.m_result);
            EXPECT_EQ(preset, arcChecker.m_result);
        }
        lineChecker.m_result = preset;
        // Called on the objects directly, these visits use the modifiable form, which must leave
        // the result alone for points and polylines too.
        point.AcceptVisitor(lineChecker);
        polyline.AcceptVisitor(lineChecker);
        EXPECT_EQ(preset, lineChecker.m_result);
    }
}

TEST(GeometryEquality, CheckerKeepsItsOwnCopyOfTheReference)
{
    qv2dLine<double> reference = MakeLine(0, 0, 1, 0);
    qv2dGeometryEqualityChecker<const qv2dLine<double>> checker(reference);
    // Moves the end of the line the checker was built from. A checker holding on to that line
    // would now compare against (5, 0) and reject the original.
    reference.GetEndPoint()->SetX(5);
    qv2dLine<double> original = MakeLine(0, 0, 1, 0);
    original.AcceptVisitor(checker);
    EXPECT_TRUE(checker.m_result);
}

TEST(GeometryEquality, MissingPointIsReported)
{
    // The start point is a null pointer, while the end point matches the other line.
    const qv2dLine<double> empty(
        misc::qvAutoPointer<qv2dPoint<double>>(),
        misc::qvAutoPointer<qv2dPoint<double>>(new qv2dPoint<double>(1, 0)));
    // Comparing with a missing point throws instead of returning false, so callers must pass lines
    // that have both points.
    EXPECT_EQ("0 Accessing QV_NULL pointer",
              ExceptionText([&] { EqualLines(MakeLine(0, 0, 1, 0), empty); }));
}

} // namespace test_cutters_equality
} // namespace cutters_test
