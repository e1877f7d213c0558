/*
 * Shared builders and checks for the cutter tests: they create lines and arcs from plain numbers,
 * run a cut and turn its result or exception into comparable values.
 */
#pragma once

#include "foundation/cadcam/qv2dCutter.h"
#include "foundation/misc/qvException.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cutters_test
{

using cadcam::qv2dArc;
using cadcam::qv2dLine;
using cadcam::qv2dPoint;

inline qv2dLine<double> MakeLine(double x0, double y0, double x1, double y1)
{
    return qv2dLine<double>(qv2dPoint<double>(x0, y0), qv2dPoint<double>(x1, y1));
}

// Angles are in degrees, counterclockwise for a positive sweep. Each arc gets a centre point of
// its own.
inline qv2dArc<double> MakeArc(double cx, double cy, double radius, double start, double sweep)
{
    return qv2dArc<double>(misc::qvAutoPointer<qv2dPoint<double>>(new qv2dPoint<double>(cx, cy)),
                           radius, start, sweep);
}

// Kept intervals and state after the cutter visited the element read-only.
struct Outcome
{
    std::vector<double> kept;
    int state;
};

template <class Element> Outcome Cut(intersect::qv2dCutter<double>& cutter, const Element& element)
{
    element.AcceptVisitor(cutter);
    // Copies the intervals, so the outcome survives the cutter's next visit.
    return Outcome{cutter.GetKeptIntervals().GetValues(), cutter.GetState()};
}

inline void ExpectValues(const std::vector<double>& expected, const std::vector<double>& actual,
                         double tolerance)
{
    // Stops this helper before the loop could index past the shorter list; the calling test itself
    // carries on.
    ASSERT_EQ(expected.size(), actual.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(expected[i], actual[i], tolerance) << "value " << i;
}

template <class Action> std::string ExceptionText(Action action)
{
    try
    {
        action();
    }
    catch (const misc::qvException& e)
    {
        return std::to_string(e.GetErrorCode()) + " " + e.GetErrorMessage();
    }
    // Differs from the expected texts, so a missing exception fails the comparison. Exceptions of
    // other types pass through.
    return "no exception";
}

} // namespace cutters_test
