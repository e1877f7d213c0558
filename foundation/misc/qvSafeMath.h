#pragma once

namespace misc
{

// Two values closer than this are equal for IsEqual.
constexpr double kEqualTolerance = 1e-12;
// SafeAcos: arguments beyond +-1 by more than this are outside the domain ...
constexpr double kSafeAcosDomainSlack = 1e-12;
// ... and arguments this close to +-1 snap to 0 or pi.
constexpr double kSafeAcosSnap = 1e-10;

// |a - b| <= 1e-12.
bool IsEqual(double a, double b);

// acos in radians that never returns NaN for rounding just beyond +-1: values
// past the domain or within the snap distance of +-1 give 0 or pi.
double SafeAcos(double x);

} // namespace misc
