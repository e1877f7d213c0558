/*
 * Solves quadratics in closed form and finds the roots of cubics to sextics in [0, 1] numerically.
 * A polynomial enters at its nominal degree and falls to the next lower solver while its leading
 * coefficient is negligible, down to the quadratic if need be. Otherwise root squaring estimates
 * the magnitudes of the roots, Newton steps turn these into roots, and a sweep over the interval
 * adds what was missed. Root lists are filled from index 1, count is the last index used, and the
 * order is not ascending by design. SquareEquation computes its discriminant inside Solve, so that
 * call must come first.
 */
#include "foundation/geometry/SquareEquation.h"

#include "foundation/geometry/qvPolygonTolerances.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace cadcam;

// Values of opposite sign differ by more than the larger magnitude, so they fail for any eps below
// 1; two zeros pass.
bool AreRelativelyEqual(double x, double y, double eps)
{
    return std::fabs(x - y) <= eps * std::max(std::fabs(x), std::fabs(y));
}

int SquareEquation::Solve(double& root1, double& root2)
{
    if (m_a != 0.0)
    {
        if (m_b != 0.0)
        {
            // The shortcuts for c = 0 and b = 0 return before the discriminant is computed, so it
            // keeps its initial -1 there. SolveSquareEquationSorted relies on this to leave their
            // roots unpolished.
            if (m_c == 0.0)
            {
                root1 = -m_b / m_a;
                root2 = 0.0;
                return 0;
            }
            m_discriminant = m_b * m_b - 4.0 * m_a * m_c;
            // Tested before the sign of the discriminant: rounding can push that of a true double
            // root slightly below zero, and the root would be lost as "none".
            if (AreRelativelyEqual(m_b * m_b, 4.0 * m_a * m_c, kDoubleRootRelative))
            {
                root1 = root2 = -m_b / (2.0 * m_a);
                return 2;
            }
            if (m_discriminant < 0.0)
                return 1;
            // The stable form: no cancellation between b and the root.
            const double sign = m_b < 0.0 ? -1.0 : 1.0;
            // For x^2 - 3x + 2 the sign is -1 and q = -(-3 - 1) / 2 = 2, so the roots are 2 / 1 =
            // 2 and 2 / 2 = 1. Since b is not zero here, q is not zero either and can divide c.
            const double q = -(m_b + sign * std::sqrt(m_discriminant)) / 2.0;
            root1 = q / m_a;
            root2 = m_c / q;
            return 0;
        }
        if (m_c != 0.0)
        {
            // Without b the equation is x^2 = -c / a; a negative right side has no real root.
            const double square = -m_c / m_a;
            if (square < 0.0)
                return 1;
            root1 = std::sqrt(square);
            root2 = -root1;
            return 0;
        }
        root1 = root2 = 0.0;
        return 2;
    }
    // From here on the equation is linear or constant, and its single root is reported like a
    // double one.
    if (m_b == 0.0)
        return m_c != 0.0 ? 4 : 3;
    root1 = root2 = -m_c / m_b;
    return 2;
}

void SquareEquation::RefineRoot(double& root) const
{
    double x = root;
    double r = Residual(x);
    // Each Newton step is taken only if it lowers the residual, so the result is never worse than
    // the root passed in. The negated comparison also stops on a NaN.
    for (int steps = 0; std::fabs(r) >= kSquareResidual && steps < kSquareRefineSteps; ++steps)
    {
        const double d = 2.0 * m_a * x + m_b;
        if (d == 0.0)
            break;
        const double next = x - r / d;
        const double nextResidual = Residual(next);
        if (!(std::fabs(nextResidual) < std::fabs(r)))
            break;
        x = next;
        r = nextResidual;
    }
    root = x;
}

void SquareEquation::FixRootsNearZero(double& root1, double& root2) const
{
    // The repair divides c by a, as the product of the roots is c / a. With either of them tiny, a
    // root near zero may be genuine or the quotient unreliable, so the roots stay.
    if (std::fabs(m_a) <= kNearZeroRoot || std::fabs(m_c) <= kNearZeroRoot)
        return;
    auto residual = [this](double x) { return std::fabs(m_c + x * (m_b + x * m_a)); };
    auto nearZero = [](double x) { return std::fabs(x) <= kNearZeroRoot; };
    if (nearZero(root1) && !nearZero(root2))
    {
        const double candidate = m_c / (m_a * root2);
        if (residual(candidate) < residual(root1))
            root1 = candidate;
    }
    // Sees root1 as the block above left it. At most one root is rebuilt from the other, and only
    // while that other one is away from zero.
    if (nearZero(root2) && !nearZero(root1))
    {
        const double candidate = m_c / (m_a * root1);
        if (residual(candidate) < residual(root2))
            root2 = candidate;
    }
}

void SquareEquation::RefineRoots(double& root1, double& root2) const
{
    RefineRoot(root1);
    RefineRoot(root2);
    FixRootsNearZero(root1, root2);
}

bool SolveSquareEquationSorted(double a, double b, double c, double& smaller, double& larger)
{
    // Must come before the scaling loop, which would never end for three zeros.
    if (a == 0.0 && b == 0.0 && c == 0.0)
        return false;
    // Scaling all three alike keeps the roots. With a threshold of 1e-12, coefficients 1e-14,
    // -3e-14, 2e-14 become 0.01, -0.03, 0.02, still with the roots 1 and 2, but large enough for
    // the residual tests.
    while (std::fabs(a) <= kZeroPolynomialCoefficient &&
           std::fabs(b) <= kZeroPolynomialCoefficient && std::fabs(c) <= kZeroPolynomialCoefficient)
    {
        a /= kZeroPolynomialCoefficient;
        b /= kZeroPolynomialCoefficient;
        c /= kZeroPolynomialCoefficient;
    }
    SquareEquation equation(a, b, c);
    double root1 = 0.0;
    double root2 = 0.0;
    const int kind = equation.Solve(root1, root2);
    if (kind == 1 || kind == 3 || kind == 4)
        return false;
    const double d = equation.GetDiscriminant();
    // Roots that lie close together lose digits in the square root, so only these are polished.
    // The lower bound skips the shortcuts of Solve, which leave the discriminant at -1.
    if (kind == 0 && d >= 0.0 && d <= kSmallDiscriminant)
        equation.RefineRoots(root1, root2);
    smaller = std::min(root1, root2);
    larger = std::max(root1, root2);
    return true;
}

namespace
{

constexpr int kMaxDegree = 6;

// The leading coefficient counts as zero when it is negligible beside the
// others: an absolute test would also drop the degree of a polynomial whose
// coefficients are all tiny (the same roots at a small scale).
bool IsLeadingZero(const double* p, int degree)
{
    double largest = 0.0;
    for (int i = 1; i <= degree; ++i)
        largest = std::max(largest, std::fabs(p[i]));
    // Example: 1e-14 beside a largest coefficient of 3 is dropped, as 1e-14 <= 3e-12. If all are
    // zero the test holds too, so a false result means p[0] can be divided by.
    return std::fabs(p[0]) <= kZeroPolynomialCoefficient * largest;
}

struct qvSquaringBounds
{
    double m_large;
    double m_small;
};

// Computed once: squaring stops before a coefficient could overflow, and
// coefficients that would underflow are dropped.
const qvSquaringBounds& GetSquaringBounds()
{
    static const qvSquaringBounds bounds{std::pow(std::numeric_limits<double>::max(), 0.25),
                                         std::pow(std::numeric_limits<double>::min(), 0.25)};
    return bounds;
}

// Value and first two derivatives by Horner; coefficients highest first.
void Evaluate(const double* p, int degree, double x, double& value, double& first, double& second)
{
    value = p[0];
    first = 0.0;
    second = 0.0;
    for (int i = 1; i <= degree; ++i)
    {
        // The order matters: each line needs the lower derivative from before this pass. For x^2 -
        // 3x + 2 at x = 3 the loop ends with value 2, first 3 and second 2.
        second = second * x + 2.0 * first;
        first = first * x + value;
        value = value * x + p[i];
    }
}

bool NewtonFromCandidate(const double* p, int degree, double mu, double tolerance, double& root)
{
    double value = 0.0;
    double first = 0.0;
    double second = 0.0;
    Evaluate(p, degree, mu, value, first, second);
    // No zero test here: the caller has already ruled out a zero derivative at mu.
    double x = mu - value / first;
    for (int i = 0; i < kNewtonIterations; ++i)
    {
        Evaluate(p, degree, x, value, first, second);
        if (first == 0.0)
            return false;
        const double step = value / first;
        x -= step;
        // Either a small value at the old x or a short step ends the search, and the root returned
        // already includes that last step. On failure root is left untouched.
        if (std::fabs(value) <= tolerance || std::fabs(step) <= kNewtonStep)
        {
            root = x;
            return true;
        }
    }
    return false;
}

// Appends the root unless it repeats a listed one; a double root may repeat one.
void AppendRoot(const double* p, int degree, double x, double* roots, int& count)
{
    int near = 0;
    for (int i = 1; i <= count; ++i)
    {
        if (std::fabs(roots[i] - x) < kRootSeparation)
            ++near;
    }
    if (near == 1)
    {
        double value = 0.0;
        double first = 0.0;
        double second = 0.0;
        Evaluate(p, degree, x, value, first, second);
        // Near a double root the first derivative is about the second times the distance to it. A
        // second entry is allowed only if that distance is below kRootSeparation; otherwise x is
        // the listed root found again.
        if (!(std::fabs(second * kRootSeparation) > std::fabs(first)))
            return;
    }
    else if (near > 1)
    {
        return;
    }
    roots[++count] = x;
}

// Graeffe's magnitudes cannot tell roots of equal magnitude apart (+r and -r,
// a real root beside a complex pair of its size), and Newton creeps towards a
// double root, so a contact could be missed. A fine grid over [0, 1] confirms
// the list: every sign change of p is bisected to its root, and every
// extremum of p at which p vanishes within the tolerance (a touching, double
// root) is listed twice. Roots near listed ones are not added again.
void ConfirmBySignChanges(const double* p, int degree, double tolerance, double* roots, int& count)
{
    // At least 1, so the tolerance for a touching root grows with large coefficients but does not
    // shrink with small ones.
    double scale = 1.0;
    for (int i = 0; i <= degree; ++i)
        scale = std::max(scale, std::fabs(p[i]));
    auto value = [p, degree](double x, double& first)
    {
        double v = p[0];
        first = 0.0;
        for (int i = 1; i <= degree; ++i)
        {
            first = first * x + v;
            v = v * x + p[i];
        }
        return v;
    };
    auto nearListed = [roots, &count](double x, double window)
    {
        int near = 0;
        for (int i = 1; i <= count; ++i)
        {
            if (std::fabs(roots[i] - x) < window)
                ++near;
        }
        return near;
    };
    // Bisection of f's sign change on [a, b]; fa is f(a).
    auto bisect = [](auto f, double a, double b, double fa)
    {
        for (int i = 0; i < kSignBisectionSteps && b - a > kSignBisectionWidth; ++i)
        {
            const double m = 0.5 * (a + b);
            const double fm = f(m);
            if (fm == 0.0)
                return m;
            // Keep the half whose ends differ in sign: a moves while the midpoint has the sign of
            // f(a), otherwise b does.
            if ((fm < 0.0) == (fa < 0.0))
            {
                a = m;
                fa = fm;
            }
            else
            {
                b = m;
            }
        }
        return 0.5 * (a + b);
    };
    auto valueOnly = [&value](double x)
    {
        double first = 0.0;
        return value(x, first);
    };
    auto firstOnly = [&value](double x)
    {
        double first = 0.0;
        value(x, first);
        return first;
    };

    double left = 0.0;
    double leftFirst = 0.0;
    double leftValue = value(left, leftFirst);
    // The list has room for degree roots, so the sweep stops once it is full.
    for (int k = 1; k <= kSignSweepSteps && count < degree; ++k)
    {
        const double right = static_cast<double>(k) / kSignSweepSteps;
        double rightFirst = 0.0;
        const double rightValue = value(right, rightFirst);
        const bool valueChanges =
            leftValue != 0.0 && rightValue != 0.0 && (leftValue < 0.0) != (rightValue < 0.0);
        // -1 means no root in this step, as real hits are 0 or more. A zero exactly on a grid
        // point is seen from both neighbouring steps; the distance check keeps it from being
        // listed twice.
        double root = -1.0;
        if (leftValue == 0.0)
            root = left;
        else if (rightValue == 0.0)
            root = right;
        else if (valueChanges)
            root = bisect(valueOnly, left, right, leftValue);
        if (root >= 0.0 && nearListed(root, kRootSeparation) == 0)
            roots[++count] = root;
        // A touching root leaves the sign of p alone but turns its slope, as (x - 0.5)^2 (x + 1)
        // does at 0.5. So p' is bisected instead and p is tested at the extremum.
        if (!valueChanges && (leftFirst < 0.0) != (rightFirst < 0.0) && count < degree)
        {
            const double extremum = bisect(firstOnly, left, right, leftFirst);
            if (std::fabs(valueOnly(extremum)) <= tolerance * scale)
            {
                const int near = nearListed(extremum, kDoubleRootWindow);
                if (near == 0 && count + 2 <= degree)
                {
                    roots[++count] = extremum;
                    roots[++count] = extremum;
                }
                else if (near == 1)
                {
                    // Newton had found the double root once, perhaps imprecisely. The entry is
                    // moved onto the extremum so that both copies are equal.
                    for (int i = 1; i <= count; ++i)
                    {
                        if (std::fabs(roots[i] - extremum) < kDoubleRootWindow)
                            roots[i] = extremum;
                    }
                    roots[++count] = extremum;
                }
            }
        }
        left = right;
        leftValue = rightValue;
        leftFirst = rightFirst;
    }
}

// Graeffe's root squaring, then a Newton test of each candidate magnitude on
// the given polynomial p (degree 3 to 6, p[0] not near zero).
int SolveUnitInterval(const double* p, int degree, double* roots, double tolerance)
{
    const qvSquaringBounds& bounds = GetSquaringBounds();
    double c[kMaxDegree + 1];
    c[0] = 1.0;
    // Dividing by p[0] keeps the roots and makes the polynomial monic, which the squaring below
    // assumes.
    for (int k = 1; k <= degree; ++k)
        c[k] = p[k] / p[0];

    int m = 0;
    for (; m < kRootSquaringSteps; ++m)
    {
        bool overflow = false;
        for (int k = 1; k <= degree; ++k)
        {
            if (std::fabs(c[k]) > bounds.m_large)
            {
                overflow = true;
                break;
            }
            if (std::fabs(c[k]) < bounds.m_small)
                c[k] = 0.0;
        }
        if (overflow)
            break;
        double next[kMaxDegree + 1];
        next[0] = 1.0;
        // Each pass yields the polynomial whose roots are the squares of the old ones. x^3 - 6x^2
        // + 11x - 6 with roots 1, 2, 3 becomes x^3 - 14x^2 + 49x - 36 with roots 1, 4, 9. The
        // result goes to next because c is still being read.
        for (int k = 1; k <= degree; ++k)
        {
            double sum = c[k] * c[k];
            double sign = -1.0;
            for (int j = 1; k - j >= 0 && k + j <= degree; ++j, sign = -sign)
                sum += 2.0 * sign * c[k - j] * c[k + j];
            next[k] = (k % 2 == 0) ? sum : -sum;
        }
        std::copy(next, next + degree + 1, c);
    }

    // m is the number of passes really done, which an early stop makes smaller; the roots are now
    // raised to this power.
    const double power = std::pow(2.0, m);
    const double limit = std::pow(kCandidateMagnitude, power);
    double candidates[kMaxDegree];
    int candidateCount = 0;
    // Once the roots are far apart, c[1] is about the largest and each ratio of neighbours the
    // next smaller one. After one pass of the example above, the square roots of 14, 49/14 and
    // 36/49 give 3.74, 1.87 and 0.86 for 3, 2 and 1. Comparing with limit avoids taking roots of
    // magnitudes that are too large.
    if (std::fabs(c[1]) <= limit)
        candidates[candidateCount++] = std::pow(std::fabs(c[1]), 1.0 / power);
    for (int k = 1; k < degree; ++k)
    {
        if (c[k] == 0.0)
            continue;
        const double ratio = std::fabs(c[k + 1] / c[k]);
        if (ratio <= limit)
            candidates[candidateCount++] = std::pow(ratio, 1.0 / power);
    }

    int count = 0;
    for (int i = 0; i < candidateCount; ++i)
    {
        const double mu = candidates[i];
        double value = 0.0;
        double first = 0.0;
        double second = 0.0;
        Evaluate(p, degree, mu, value, first, second);
        double root = mu;
        if (std::fabs(value) < kPolynomialRootTolerance)
        {
            if (mu < 0.0 || mu > 1.0)
                continue;
        }
        else
        {
            // Squaring lost the signs, so the root may be at -mu instead. The two step lengths are
            // compared by cross-multiplying, which needs no division by a derivative that might be
            // zero.
            double negativeValue = 0.0;
            double negativeFirst = 0.0;
            Evaluate(p, degree, -mu, negativeValue, negativeFirst, second);
            // The shorter Newton step from -mu says the root is negative.
            if (first == 0.0 || std::fabs(negativeValue * first) < std::fabs(negativeFirst * value))
                continue;
            if (!NewtonFromCandidate(p, degree, mu, tolerance, root) || root < 0.0 || root > 1.0)
                continue;
        }
        AppendRoot(p, degree, root, roots, count);
    }
    // Runs last, since it compares against the roots already listed.
    ConfirmBySignChanges(p, degree, tolerance, roots, count);
    return count;
}

} // namespace

int SolveCubic(const double& a3, const double& a2, const double& a1, const double& a0,
               double* roots)
{
    const double p[] = {a3, a2, a1, a0};
    if (!IsLeadingZero(p, 3))
        return SolveUnitInterval(p, 3, roots, kPolynomialRootTolerance);
    double smaller = 0.0;
    double larger = 0.0;
    if (!SolveSquareEquationSorted(a2, a1, a0, smaller, larger))
        return 0;
    // Near misses at the ends count as hits and are returned as computed, not clamped.
    auto inRange = [](double x) { return x >= -kUnitIntervalSlack && x <= kUnitIntervalUpper; };
    int count = 0;
    if (inRange(smaller))
        roots[++count] = smaller;
    if (inRange(larger))
    {
        // A double root is listed twice only when it really is one.
        if (count == 0 || !(larger - smaller < kUnitIntervalSlack) ||
            std::fabs(2.0 * a2 * smaller + a1) < kUnitIntervalSlack)
            roots[++count] = larger;
    }
    return count;
}

int SolveQuartic(const double& a4, const double& a3, const double& a2, const double& a1,
                 const double& a0, double* roots, double tolerance)
{
    const double p[] = {a4, a3, a2, a1, a0};
    // The caller's tolerance applies only while the degree really is 4; the cubic uses its own
    // constant.
    if (IsLeadingZero(p, 4))
        return SolveCubic(a3, a2, a1, a0, roots);
    return SolveUnitInterval(p, 4, roots, tolerance);
}

int SolveQuintic(const double& a5, const double& a4, const double& a3, const double& a2,
                 const double& a1, const double& a0, double* roots)
{
    const double p[] = {a5, a4, a3, a2, a1, a0};
    if (IsLeadingZero(p, 5))
        return SolveQuartic(a4, a3, a2, a1, a0, roots, kPolynomialRootTolerance);
    return SolveUnitInterval(p, 5, roots, kPolynomialRootTolerance);
}

int SolveSextic(const double& a6, const double& a5, const double& a4, const double& a3,
                const double& a2, const double& a1, const double& a0, double* roots)
{
    // The order in the array must match the parameters, highest degree first, as IsLeadingZero and
    // the solver both read p[0] as the leading coefficient.
    const double p[] = {a6, a5, a4, a3, a2, a1, a0};
    if (IsLeadingZero(p, 6))
        return SolveQuintic(a5, a4, a3, a2, a1, a0, roots);
    return SolveUnitInterval(p, 6, roots, kPolynomialRootTolerance);
}
