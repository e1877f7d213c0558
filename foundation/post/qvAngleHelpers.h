#pragma once

// Rotary-axis angles in degrees.

// Reduces the angle in place into [0, 360).
void NormalizeAngle360(double& angle);

// Brings the angle in place into (-180, 180] by whole turns; 180 and -180 both
// give 180. A non-finite angle becomes NaN.
void NormalizeAngle180(double& angle);

// The k for which b + 360 * k lies within 180 of a; saturates at the int range
// for absurd distances and is 0 when either angle is NaN.
int AngleTurnCount(double a, double b);

// Whether angle lies on the circular range from start in the positive
// direction to end, widened by tolerance at both ends.
bool IsAngleInRange(double start, double end, double angle, double tolerance);

namespace mathdef
{

// The shortest angular distance of the two angles, in [0, 180].
double AngleDifference(double a, double b);

} // namespace mathdef
