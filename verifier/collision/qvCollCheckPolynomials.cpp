/*
 * Finds the roots of a contact polynomial in [0, 1] by dropping zero leading coefficients and
 * calling the sextic, quartic or quadratic solver that fits.
 */
#include "verifier/collision/qvCollCheckPolynomials.h"

#include "foundation/geometry/SquareEquation.h"

#include <cmath>
#include <initializer_list>

namespace cc
{

int RootsInUnitInterval(const qvCollPolynomial& p, double* roots, double tolerance)
{
    const double* c = p.c;
    int degree = qvCollPolynomial::kMaxDegree;
    while (degree > 0 && c[degree] == 0.0)
        --degree;
    if (degree >= 5)
        return SolveSextic(c[6], c[5], c[4], c[3], c[2], c[1], c[0], roots);
    if (degree >= 3)
        return SolveQuartic(c[4], c[3], c[2], c[1], c[0], roots, tolerance);
    double smaller = 0.0;
    double larger = 0.0;
    if (degree == 0 || !SolveSquareEquationSorted(c[2], c[1], c[0], smaller, larger))
        return 0;
    int n = 0;
    for (double r : {smaller, larger})
    {
        // Roots up to 1e-12 outside the interval are clamped to it, so -5e-13 is stored as 0.
        // Storage starts at roots[1].
        if (r >= -kCheckZero && r <= kCheckUnitUpper && (n == 0 || r != roots[n]))
            roots[++n] = std::fmin(1.0, std::fmax(0.0, r));
    }
    return n;
}

} // namespace cc
