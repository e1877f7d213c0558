#pragma once

namespace post
{

// Angles in degrees. Moves the angle by whole turns into [lo, hi] when one
// turn is enough; otherwise gives it reduced into (-360, 360).
double FitAngleToLimits(double angle, double lo, double hi);

// wa * a + wb * b, taken the short way through 180 when a and b lie on
// either side of it.
double BlendAngles(double a, double b, double wb, double wa);

// acos in radians, 0 above 1 and pi below -0.9999999999999999.
double ClampedAcos(double x);

// Reduces the angle in place into [0, 360) in degrees.
void WrapAngle360(double& angle);

// acos(sqrt(1 - x)) in degrees for 0 < x < 1, else 0.
double AngleFromSineSquared(double x);

// The fraction s for which the normalised blend (1 - s) u + s w of two unit
// directions theta (radians) apart is t theta away from u.
double ChordFraction(double t, double theta);

} // namespace post
