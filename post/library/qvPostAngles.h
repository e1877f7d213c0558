#pragma once

namespace post
{

// Angles in degrees. Moves the angle by whole turns into [lo, hi] when one
// turn is enough; otherwise gives it reduced into (-360, 360).
double FitAngleToLimits(double angle, double lo, double hi);

// wa * a + wb * b, taken the short way through 180 when a and b lie on
// either side of it.
double BlendAngles(double a, double b, double wb, double wa);

} // namespace post
