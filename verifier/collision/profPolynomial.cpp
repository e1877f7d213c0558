/*
 * Finds the real roots of polynomials up to degree four, in ascending order and with a multiple
 * root reported once. The cubic and quartic solvers divide by the leading coefficient, shift the
 * variable to remove the second-highest term, choose a case by the signs of the reduced
 * coefficients, and let PolishAll refine the results against the original coefficients. The
 * quartic solver calls kubsolve for its resolvent and refines that root with PolishRoot.
 * Quantities left over from cancellation are compared with the size of their summands through
 * IsRoundingZero, so that multiple roots reach their own branches.
 */
#include "verifier/collision/profPolynomial.h"

#include "verifier/collision/profExceptions.h"
#include "verifier/collision/profTolerances.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace prof
{

namespace
{

const double kOneThird = 0.3333333333333333;
// Written to 14 decimals on purpose, as the trigonometric case always had it.
const double kTwoPi = 6.28318530717958;

// std::pow gives NaN for a negative base with a fractional exponent, so the sign is taken out
// first.
double CubeRoot(double v)
{
    return v < 0.0 ? -std::pow(-v, kOneThird) : std::pow(v, kOneThird);
}

// terms is the sum of the absolute summands behind value, which makes the test independent of the
// scale of the coefficients. The comparison includes equality, so 0 with terms 0 counts as zero.
bool IsRoundingZero(double value, double terms)
{
    return std::fabs(value) <= kRelativeRoundingZero * terms;
}

// A few Newton steps in extended precision on sum(c[k] x^k); a step is kept
// only when it lowers the residual, so a root never gets worse.
double Polish(int n, const long double* c, double x)
{
    long double best = x;
    long double bestResidual;
    {
        long double p = c[n];
        for (int k = n - 1; k >= 0; --k)
            p = p * best + c[k];
        bestResidual = std::fabs(p);
    }
    long double t = best;
    for (int step = 0; step < kRootPolishSteps && bestResidual > 0.0L; ++step)
    {
        long double p = c[n];
        long double dp = 0.0L;
        // dp has to be updated before p, because it needs the value p had in the previous Horner
        // step.
        for (int k = n - 1; k >= 0; --k)
        {
            dp = dp * t + p;
            p = p * t + c[k];
        }
        if (dp == 0.0L)
            break;
        t -= p / dp;
        long double r = c[n];
        for (int k = n - 1; k >= 0; --k)
            r = r * t + c[k];
        // Written as a negation so that a NaN residual also ends the loop and the best value so
        // far is returned.
        if (!(std::fabs(r) < bestResidual))
            break;
        best = t;
        bestResidual = std::fabs(r);
    }
    return static_cast<double>(best);
}

// Polishes, sorts and returns the count; two roots of a split multiple root
// that polish to one value are one root.
int PolishAll(int degree, const double* highestFirst, double* x, int count)
{
    // The solvers hold their coefficients highest power first, while Polish wants c[k] to belong
    // to x^k. Five entries are enough for degree four.
    long double c[5];
    for (int k = 0; k <= degree; ++k)
        c[k] = highestFirst[degree - k];
    for (int i = 0; i < count; ++i)
        x[i] = Polish(degree, c, x[i]);
    // std::unique merges only equal neighbours, so the sort must come first. The count returned
    // can be smaller than the one passed in.
    std::sort(x, x + count);
    return static_cast<int>(std::unique(x, x + count) - x);
}

} // namespace

int SolveQuadratic(double a, double b, double c, double x[2])
{
    if (a == 0.0)
    {
        // With a and b both zero the return value 3 means that every x is a solution; x is left
        // unset then, so a caller must not read 3 as a number of roots.
        if (b == 0.0)
            return c == 0.0 ? 3 : 0;
        x[0] = -c / b;
        return 1;
    }
    const double bb = b * b;
    const double ac4 = 4.0 * a * c;
    const double disc = bb - ac4;
    // A tangent whose discriminant rounding pushed to either side is a tangent.
    if (IsRoundingZero(disc, bb + std::fabs(ac4)))
    {
        x[0] = -b / (2.0 * a);
        return 1;
    }
    if (disc < 0.0)
        return 0;
    // No cancellation: the larger root from q, the smaller from the product.
    const double q = -0.5 * (b + std::copysign(std::sqrt(disc), b));
    // q adds two numbers of equal sign, and the second root follows from r0 r1 = c / a. For x^2 -
    // 5x + 6 the discriminant is 1, q is 3, the roots come out as 3 and 2 and are swapped into
    // order.
    double r0 = q / a;
    double r1 = q != 0.0 ? c / q : -r0;
    if (r0 > r1)
        std::swap(r0, r1);
    x[0] = r0;
    x[1] = r1;
    return 2;
}

int kubsolve(double a, double b, double c, double d, double x[3])
{
    // Unlike SolveQuadratic, this does not fall back to a lower degree; the caller must see to a
    // nonzero leading coefficient.
    if (a == 0.0)
    {
        std::fputs("kubsolve: a=0\n", stderr);
        throw MathFehler();
    }
    const double B = b / a;
    const double C = c / a;
    const double D = d / a;
    const double shift = B / 3.0;
    // With x = y - shift the equation becomes y^3 + p y + q = 0. pTerms and qTerms collect the
    // absolute summands of p and q for the rounding tests.
    double p = C - B * B / 3.0;
    double q = D + 2.0 * B * B * B / 27.0 - B * C / 3.0;
    const double pTerms = std::fabs(C) + B * B / 3.0;
    const double qTerms = std::fabs(D) + std::fabs(2.0 * B * B * B / 27.0) + std::fabs(B * C / 3.0);
    if (IsRoundingZero(p, pTerms))
        p = 0.0;
    if (IsRoundingZero(q, qTerms))
        q = 0.0;

    int count = 0;
    if (p == 0.0 && q == 0.0)
    {
        x[0] = -shift;
        count = 1;
    }
    else if (p == 0.0)
    {
        x[0] = CubeRoot(-q) - shift;
        count = 1;
    }
    else if (q == 0.0)
    {
        // y (y^2 + p) = 0 has two further real roots only when p is negative.
        if (p < 0.0)
        {
            const double s = std::sqrt(-p);
            x[0] = -s - shift;
            x[1] = -shift;
            x[2] = s - shift;
            count = 3;
        }
        else
        {
            x[0] = -shift;
            count = 1;
        }
    }
    else
    {
        const double disc = q * q / 4.0 + p * p * p / 27.0;
        // What the rounding of p and q can do to the discriminant.
        const double discTerms = std::fabs(q) * qTerms / 2.0 + p * p * pTerms / 9.0 + q * q / 4.0 +
                                 std::fabs(p * p * p) / 27.0;
        if (IsRoundingZero(disc, discTerms))
        {
            // A zero discriminant means a simple root u and a double root -u/2, with u^3 = -4q.
            // For y^3 - 3y + 2, q = 2 gives u = -2 and the double root 1.
            const double u = -std::copysign(std::pow(4.0 * std::fabs(q), kOneThird), q);
            x[0] = u - shift;
            x[1] = -u / 2.0 - shift;
            if (x[0] > x[1])
                std::swap(x[0], x[1]);
            count = 2;
        }
        else if (disc > 0.0)
        {
            // The larger cube root directly, the other from their product -p/3.
            const double u = std::sqrt(disc);
            // Both summands have the same sign, so nothing cancels and t is not zero. For y^3 + 3y
            // - 4 the discriminant is 5, t is the cube root of 2 + sqrt(5), about 1.618, and t -
            // 1/t gives the root 1.
            const double t = CubeRoot(-q / 2.0 - std::copysign(u, q));
            x[0] = t - p / (3.0 * t) - shift;
            count = 1;
        }
        else
        {
            // A negative discriminant implies p < 0, so the square root is real. The clamp keeps a
            // quotient that rounding pushed just past 1 or -1 inside the domain of acos. The three
            // roots are not in order yet; PolishAll sorts them.
            const double w = std::sqrt(-p * p * p / 27.0);
            const double phi = std::acos(std::clamp(-q / (2.0 * w), -1.0, 1.0));
            const double r = 2.0 * std::pow(w, kOneThird);
            x[0] = r * std::cos(phi / 3.0) - shift;
            x[1] = r * std::cos((phi + kTwoPi) / 3.0) - shift;
            x[2] = r * std::cos((phi - kTwoPi) / 3.0) - shift;
            count = 3;
        }
    }
    // The original coefficients are used, so that errors from the division and the shift are
    // corrected as well.
    const double coeff[4] = {a, b, c, d};
    return PolishAll(3, coeff, x, count);
}

double PolishRoot(int n, const double* coeff, double x0, int maxIterations)
{
    // coeff[k] belongs to x^k here, the reverse of the argument order of the solvers. When the
    // iterations run out, the last x is returned without an error.
    double x = x0;
    double f = 1.0;
    for (int iteration = 0; iteration < maxIterations; ++iteration)
    {
        // Taylor coefficients at x by three passes of synthetic division.
        double p = coeff[n];
        double dp = 0.0;
        double half2 = 0.0;
        for (int k = n - 1; k >= 0; --k)
        {
            half2 = half2 * x + dp;
            dp = dp * x + p;
            p = p * x + coeff[k];
        }
        if (std::fabs(p) < kPolishResidual)
            return x;
        if (std::fabs(dp) < kPolishResidual)
            throw MathFehler();
        const double second = 2.0 * half2;
        // The factor turns the Newton step into one for p / p', which stays fast at a multiple
        // root. For x^2 at x = 1, p = 1, dp = 2 and second = 2 give f = 2 and a step of 1,
        // straight onto the root 0. When the condition fails, f keeps its previous value.
        if (dp * dp != 0.0 && p * half2 != 0.0)
            f = 1.0 / (1.0 - p * second / (dp * dp));
        const double s = p * f / dp;
        if (std::fabs(s) < kPolishStep * std::fabs(x))
            return x;
        x -= s;
    }
    return x;
}

int quartsolve(double a, double b, double c, double d, double e, double x[4])
{
    if (a == 0.0)
    {
        std::fputs("quartsolve: a=0\n", stderr);
        throw MathFehler();
    }
    const double B = b / a;
    const double C = c / a;
    const double D = d / a;
    const double E = e / a;
    const double shift = B / 4.0;
    const double B2 = B * B;
    // With x = y - shift the equation becomes y^4 + p y^2 + q y + r = 0.
    double p = C - 3.0 * B2 / 8.0;
    double q = D + B2 * B / 8.0 - B * C / 2.0;
    double r = C * B2 / 16.0 - 3.0 * B2 * B2 / 256.0 - B * D / 4.0 + E;
    const double pTerms = std::fabs(C) + 3.0 * B2 / 8.0;
    const double qTerms = std::fabs(D) + std::fabs(B2 * B / 8.0) + std::fabs(B * C / 2.0);
    const double rTerms =
        std::fabs(C * B2 / 16.0) + 3.0 * B2 * B2 / 256.0 + std::fabs(B * D / 4.0) + std::fabs(E);
    if (IsRoundingZero(p, pTerms))
        p = 0.0;
    if (IsRoundingZero(q, qTerms))
        q = 0.0;
    if (IsRoundingZero(r, rTerms))
        r = 0.0;

    int count = 0;
    if (q == 0.0)
    {
        // Biquadratic in z = y^2.
        const double A = p * p / 4.0 - r;
        const double ATerms = std::fabs(p) * pTerms / 2.0 + rTerms + p * p / 4.0 + std::fabs(r);
        if (!IsRoundingZero(A, ATerms))
        {
            if (A < 0.0)
                return 0;
            // With r = 0 the values of y^2 are 0 and -p, so y = 0 is a root and two more exist
            // only for negative p.
            if (r == 0.0)
            {
                if (p > 0.0)
                {
                    x[0] = -shift;
                    count = 1;
                }
                else
                {
                    const double s = std::sqrt(-p);
                    x[0] = -s - shift;
                    x[1] = -shift;
                    x[2] = s - shift;
                    count = 3;
                }
            }
            else
            {
                // z1 is the larger value of y^2, so a negative z1 leaves no real root. For y^4 -
                // 5y^2 + 4, A is 2.25, z1 is 4 and z2 = 4/4 = 1, which gives -2, -1, 1 and 2.
                const double s = std::sqrt(A);
                const double z1 = s - p / 2.0;
                // z1 z2 = r: the smaller one without cancellation.
                const double z2 = z1 != 0.0 ? r / z1 : -p / 2.0 - s;
                if (z1 < 0.0)
                    return 0;
                if (z2 < 0.0)
                {
                    x[0] = -std::sqrt(z1) - shift;
                    x[1] = std::sqrt(z1) - shift;
                    count = 2;
                }
                else
                {
                    x[0] = -std::sqrt(z1) - shift;
                    x[1] = -std::sqrt(z2) - shift;
                    x[2] = std::sqrt(z2) - shift;
                    x[3] = std::sqrt(z1) - shift;
                    count = 4;
                }
            }
        }
        else
        {
            // Both values of y^2 coincide at -p/2, which has a real square root only for p <= 0.
            if (p > 0.0)
                return 0;
            if (p == 0.0)
            {
                x[0] = -shift;
                count = 1;
            }
            else
            {
                const double s = std::sqrt(-p / 2.0);
                x[0] = -s - shift;
                x[1] = s - shift;
                count = 2;
            }
        }
    }
    else
    {
        double z3[3];
        // The resolvent is -q^2 at z = 0 and grows without bound, so for nonzero q it has a
        // positive root. kubsolve returns its roots ascending, hence z3[n - 1] is the largest.
        const int n = kubsolve(1.0, 2.0 * p, p * p - 4.0 * r, -q * q, z3);
        if (n == 0)
        {
            std::fputs("quartsolve: kubische Gleichung hat keine Loesung!\n", stderr);
            throw MathFehler();
        }
        const double resolvent[4] = {-q * q, p * p - 4.0 * r, 2.0 * p, 1.0};
        const double z = PolishRoot(3, resolvent, z3[n - 1], kResolventPolishIterations);
        // s is a square root and a divisor below, so z must be strictly positive; the negated form
        // also catches NaN.
        if (!(z > 0.0))
        {
            std::fputs(" quartsolve: kubische Gleichung hat keine positive Loesung!", stderr);
            throw MathFehler();
        }
        // The quartic splits into y^2 - s y + m and y^2 + s y + n, whose discriminants divided by
        // four are J and K. For y^4 - 7y^2 + 6y the largest resolvent root is 9, so s = 3, J =
        // 0.25 and K = 2.25; the pairs are 1.5 -+ 0.5 and -1.5 -+ 1.5, that is 1, 2, -3 and 0.
        const double s = std::sqrt(z);
        const double terms = 0.75 * z + std::fabs(p) / 2.0 + std::fabs(q / s) / 2.0;
        const double J = z / 4.0 - (z + p + q / s) / 2.0;
        const double K = z / 4.0 - (z + p - q / s) / 2.0;
        const double halves[2] = {s / 2.0, -s / 2.0};
        const double tests[2] = {J, K};
        for (int k = 0; k < 2; ++k)
        {
            // A factor whose discriminant is only rounding touches zero once and adds a single
            // root; a clearly negative one adds none.
            if (IsRoundingZero(tests[k], terms))
                x[count++] = halves[k] - shift;
            else if (tests[k] > 0.0)
            {
                const double w = std::sqrt(tests[k]);
                x[count++] = halves[k] - w - shift;
                x[count++] = halves[k] + w - shift;
            }
        }
    }
    // The two pairs may interleave or share a root; PolishAll puts them in order and merges equal
    // values.
    const double coeff[5] = {a, b, c, d, e};
    return PolishAll(4, coeff, x, count);
}

} // namespace prof
