#pragma once

#include "foundation/geometry/qv2dArc.h"
#include "foundation/geometry/qv2dContour.h"
#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/geometry/qvIntervalVector.h"
#include "foundation/misc/qvAutoPointer.h"

namespace cadcam
{

// Replaces a polyline by lines and arcs of bounded radius that stay within a
// tolerance of every polyline point and segment. Runs grow greedily from the
// first point as long as one line or one arc still fits them; an arc's centre
// is picked from the admissible positions on the chord's bisector.
class qv2dArcFitter
{
public:
    typedef qv2dPolyLine<double>::PointPosition Node;

    explicit qv2dArcFitter(double maximumRadius) : m_maximumRadius(maximumRadius) {}

    // Throws for a tolerance that is not positive and for a result whose
    // elements do not meet.
    misc::qvAutoPointer<qv2dContour<double>> TryFitArc(const qv2dPolyLine<double>& polyline,
                                                       double tolerance) const;

    // The run from first to last, both included.
    bool FitLineOrArc(Node first, Node last, double tolerance,
                      misc::qvAutoPointer<qv2dGeometry<double>>& out) const;
    bool IsLineRun(Node first, Node last, double tolerance) const;
    bool FitArcRun(Node first, Node last, double tolerance,
                   misc::qvAutoPointer<qv2dGeometry<double>>& out) const;
    bool IsRunOnArc(const qv2dArc<double>& arc, Node first, Node last, double tolerance) const;

    // Positions lambda of the centre M + lambda w on the chord's bisector.
    qvIntervalVector CentreRange(Node first, Node last) const;
    qvIntervalVector PointConstraints(Node first, Node last, double tolerance) const;
    qvIntervalVector SegmentConstraints(Node first, Node last, double tolerance) const;

    // The x with a x^2 + b x + c >= 0.
    static qvIntervalVector SolveSquareInequality(double a, double b, double c);
    // The x with a x + b >= 0.
    static qvIntervalVector SolveLinearInequality(double a, double b);
    // Polar angle in degrees, in [0, 360).
    static double GetPointAngle(const qv2dPoint<double>& point);
    static bool IsContourConnected(const qv2dContour<double>& contour);
    static void UniteIntervals(qvIntervalVector& target, const qvIntervalVector& source,
                               double tolerance);

    double GetMaximumRadius() const { return m_maximumRadius; }

private:
    double m_maximumRadius;
};

} // namespace cadcam
