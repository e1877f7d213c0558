#pragma once

#include "foundation/geometry/qv2dLine.h"
#include "foundation/geometry/qvTPoint3d.h"

namespace cadcam
{

// p - (p.n - d) n; the normal is taken to be of unit length.
qvTPoint3d<double> ProjectPointOnPlane(const qvTPoint3d<double>& point,
                                       const qvTPoint3d<double>& normal, double offset);

// The clockwise angle from a to b in degrees, in [0, 360). A zero vector throws.
double GetAngleBetweenVectors(const qv2dPoint<double>& a, const qv2dPoint<double>& b);

// 0 parallel, 1 intersecting, 3 collinear. t and u are parameters on the
// infinite lines; nothing is written for parallel lines.
int IntersectLines(const qv2dLine<double>& a, const qv2dLine<double>& b, qv2dPoint<double>& point,
                   double& t, double& u);

// Parameters t1 <= t2 where the line crosses the circle. 0 no usable crossing,
// 1 two parameters, 2 a line without length lying on the circle.
int GetLineCircleParameters(const qv2dLine<double>& line,
                            const misc::qvAutoPointer<qv2dPoint<double>>& centre, double radius,
                            double& t1, double& t2);

// The parts of the line outside the circle. Pieces share the line's end points
// and get new points at the crossings. 0 untouched, 1 cut, 2 nothing outside.
int CutGeometryByCircle(const qv2dLine<double>& line,
                        const misc::qvAutoPointer<qv2dPoint<double>>& centre, double radius,
                        misc::qvAutoPointer<qv2dLine<double>>& first,
                        misc::qvAutoPointer<qv2dLine<double>>& second);

// How two segments meet within the tolerance: 0 apart, 1 crossing, 2 touching,
// 3 overlapping. The point (an existing one) gets the meeting point.
int ClassifySegmentIntersection(const qv2dLine<double>& a, const qv2dLine<double>& b,
                                const misc::qvAutoPointer<qv2dPoint<double>>& point,
                                double tolerance);

} // namespace cadcam
