#pragma once

#include "foundation/geometry/qv2dArc.h"
#include "foundation/geometry/qv2dPoint.h"
#include "foundation/misc/qvAutoPointer.h"

#include <string>

namespace cadcam
{

constexpr double kApproximationDegreesPerRadian = 57.29577951308232;
constexpr double kApproximationRadiansPerDegree = 0.017453292519943295;

// A root of a value that may be negative by rounding only; beyond that the
// profile would be NaN, so the approximation fails with the given text.
double ApproximationSqrt(double value, const std::string& failureText);
// The same for an arcsine whose argument may leave [-1, 1] by rounding.
double ApproximationAsin(double value, const std::string& failureText);
// Polar angle of (dx, dy) in degrees, exact on the axes.
double ApproximationPolarAngle(double dx, double dy);

misc::qvAutoPointer<qv2dPoint<double>> MakeApproximationPoint(double x, double y);
misc::qvAutoPointer<qv2dGeometry<double>> MakeApproximationArc(double cx, double cy, double radius,
                                                               double start, double sweep);

} // namespace cadcam
