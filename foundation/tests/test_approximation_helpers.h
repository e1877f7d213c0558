/*
 * Lets the approximation tests compare contours as plain numbers. Flatten walks a geometry and
 * turns its lines and arcs into Element values, L and A write the expected ones, and
 * ExpectElements compares the two lists position by position. CatchFrom turns a thrown exception
 * into a value to inspect, and TestArbor and TestHolder supply small fixed profiles whose
 * coordinates reappear in the expected results.
 */
#pragma once

#include "foundation/geometry/qv2dArc.h"
#include "foundation/geometry/qv2dContour.h"
#include "foundation/geometry/qv2dLine.h"
#include "foundation/misc/qvException.h"
#include "foundation/tools/qvToolPartDefinition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace approximation_test
{

// A line as (start, end) or an arc as (centre, radius, start angle, sweep).
struct Element
{
    // 'L' for a line, 'A' for an arc and '?' for other geometry; it decides how the five numbers
    // are read.
    char kind;
    // Angles are in degrees and a positive sweep turns counter-clockwise: A(0, 5, 5, 270, 90) runs
    // from (0, 0) to (5, 5).
    double a, b, c, d, e;
};

inline Element L(double sx, double sy, double ex, double ey)
{
    return Element{'L', sx, sy, ex, ey, 0.0};
}

inline Element A(double cx, double cy, double radius, double start, double sweep)
{
    return Element{'A', cx, cy, radius, start, sweep};
}

// Lives in the namespace of Element so that gtest finds it and prints readable values instead of
// raw bytes.
inline std::ostream& operator<<(std::ostream& out, const Element& element)
{
    return out << element.kind << "(" << element.a << ", " << element.b << ", " << element.c << ", "
               << element.d << ", " << element.e << ")";
}

// The lines and arcs of a contour in order, nested contours flattened.
inline void Flatten(const cadcam::qv2dGeometry<double>& geometry, std::vector<Element>& out)
{
    if (const auto* contour = dynamic_cast<const cadcam::qv2dContour<double>*>(&geometry))
    {
        for (const auto& element : contour->GetElements())
            Flatten(*element, out);
    }
    else if (const auto* line = dynamic_cast<const cadcam::qv2dLine<double>*>(&geometry))
    {
        out.push_back(L(line->GetStartPoint()->GetX(), line->GetStartPoint()->GetY(),
                        line->GetEndPoint()->GetX(), line->GetEndPoint()->GetY()));
    }
    else if (const auto* arc = dynamic_cast<const cadcam::qv2dArc<double>*>(&geometry))
    {
        out.push_back(A(arc->GetCenter()->GetX(), arc->GetCenter()->GetY(), arc->GetRadius(),
                        arc->GetStartAngle(), arc->GetSweepAngle()));
    }
    else
    {
        // Recorded rather than skipped, so that unexpected geometry breaks the comparison.
        out.push_back(Element{'?', 0, 0, 0, 0, 0});
    }
}

inline std::vector<Element> Flatten(const cadcam::qv2dGeometry<double>& geometry)
{
    std::vector<Element> out;
    Flatten(geometry, out);
    return out;
}

// Angles are compared as plain numbers, so 0 and 360 degrees count as different.
inline void ExpectElements(const std::vector<Element>& expected,
                           const cadcam::qv2dGeometry<double>& geometry, double precision = 1e-9)
{
    const std::vector<Element> actual = Flatten(geometry);
    // Guards the indexing below. It leaves only this helper; the calling test carries on.
    ASSERT_EQ(expected.size(), actual.size()) << ::testing::PrintToString(actual);
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE("element " + std::to_string(i));
        const Element& e = expected[i];
        const Element& a = actual[i];
        EXPECT_EQ(e.kind, a.kind) << a;
        EXPECT_NEAR(e.a, a.a, precision) << a;
        EXPECT_NEAR(e.b, a.b, precision) << a;
        EXPECT_NEAR(e.c, a.c, precision) << a;
        EXPECT_NEAR(e.d, a.d, precision) << a;
        EXPECT_NEAR(e.e, a.e, precision) << a;
    }
}

// Runs the action and returns what it threw; fails when nothing was thrown.
inline misc::qvException CatchFrom(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const misc::qvException& error)
    {
        // Returned by value as the base class, so the code and text survive but the derived type
        // does not. Exceptions of other types pass through to gtest.
        return error;
    }
    ADD_FAILURE() << "nothing was thrown";
    // Only a filler to satisfy the return type; the failure has already been recorded.
    return misc::qvException(0, "", nullptr);
}

// Points are (radius, height). The radius grows from x to x + 1 over a height of 10.
inline cadcam::qvArborDefinition<double> TestArbor(double x = 3)
{
    const cadcam::qvTPoint2d<double> points[] = {{x, 0}, {x + 1, 10}};
    return cadcam::qvArborDefinition<double>(points, 2, measures::qvUnitsFactory::METRIC);
}

inline cadcam::qvHolderDefinition<double> TestHolder()
{
    const cadcam::qvTPoint2d<double> points[] = {{6, 0}, {23, 0}, {25, 30}};
    return cadcam::qvHolderDefinition<double>(points, 3, measures::qvUnitsFactory::METRIC);
}

} // namespace approximation_test
