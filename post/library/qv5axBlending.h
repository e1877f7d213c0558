#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/post/qvPolynomial.h"
#include "post/library/qv5axMachDef.h"
#include "post/library/qvLTXParam.h"
#include "post/library/qvPostedLists.h"

#include <cstdint>

namespace post
{

// Spreads the jump of the undetermined rotary angle over each run of moves at
// the pole: interpolation type 2 linearly, type 3 along a cubic that meets the
// motion around the run; any other type leaves the list alone. A null list
// throws "Accessing QV_NULL pointer".
void BlendPostedList(const misc::qvAutoPointer<qvPosted5axList>& list, const qvLTXParam& parameters,
                     const qv5axMachDef& definition, const qvMachDef::Point& partOrigin,
                     double toolLength);

// The jump from a to b in degrees, the smaller of the plain and the [0, 360)
// reduced pair's (the reduced one when equal); direction is -1 when that
// pair's first angle is the smaller, else +1, so jump * direction is the
// pair's first minus its second.
double AngleJump(double a, double b, int32_t& direction);

// The cubic through (x0, y0) with slope s0 and (x1, y1) with slope s1; all of
// its coefficients are zero when the conditions are degenerate (x0 = x1).
mathdef::qvPolynomial<double> HermiteCubic(double x0, double y0, double s0, double x1, double y1,
                                           double s1);

// The path step over which the cubic, on [0, length], turns by at most the
// angle step: the angle step over the steepest slope of the run. A flat cubic
// gives +infinity.
double CubicStep(double angleStep, const mathdef::qvPolynomial<double>& cubic, double length);

} // namespace post
