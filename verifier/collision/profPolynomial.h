#pragma once

// Closed-form real roots of quadratics, cubics and quartics, always in
// ascending order, and a root polisher for polynomials of any degree.

namespace prof
{

// a x^2 + b x + c = 0: 0 (no root), 1 (x[0]), 2 (x[0] < x[1]) or 3 (every x,
// a = b = c = 0).
int SolveQuadratic(double a, double b, double c, double x[2]);

// a x^3 + b x^2 + c x + d = 0: 1, 2 or 3 roots; throws MathFehler for a = 0.
int kubsolve(double a, double b, double c, double d, double x[3]);

// Refines a root of sum(coeff[k] x^k), coefficients from the constant term up;
// the Newton step is corrected for multiple roots. Throws MathFehler when the
// derivative vanishes.
double PolishRoot(int n, const double* coeff, double x0, int maxIterations);

// a x^4 + b x^3 + c x^2 + d x + e = 0: 0 to 4 roots; throws MathFehler for
// a = 0 or when the resolvent cubic has no usable root.
int quartsolve(double a, double b, double c, double d, double e, double x[4]);

} // namespace prof
