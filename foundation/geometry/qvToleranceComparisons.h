#pragma once

// Comparisons of doubles with an absolute allowance of 1e-12, for callers that
// must not tell apart values rounding has moved by that much. Either operand
// NaN gives false.

constexpr double kComparisonTolerance12 = 1e-12;

// a < b - 1e-12.
inline bool IsLessTol12(const double& a, const double& b)
{
    return a < b - kComparisonTolerance12;
}

// a <= b + 1e-12.
inline bool IsLessOrEqualTol12(const double& a, const double& b)
{
    return a <= b + kComparisonTolerance12;
}

// value > reference + tolerance, the tolerance added as given (0 makes it a
// plain strict comparison). Any operand NaN gives false.
inline bool IsGreaterTol(const double& value, const double& reference, const double& tolerance)
{
    return value > reference + tolerance;
}

// value < reference - tolerance, the tolerance subtracted as given.
inline bool IsLessTol(const double& value, const double& reference, const double& tolerance)
{
    return value < reference - tolerance;
}
