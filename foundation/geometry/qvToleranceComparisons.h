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
