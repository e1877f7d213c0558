/*
 * Checks the polynomial solvers and the root polisher in prof against roots that are known
 * beforehand or computed a second way by collision_oracle. The solvers take coefficients with the
 * highest power first and are expected to return the real roots in ascending order, a double root
 * once. The polisher takes its coefficients in the opposite order, constant term first. Reference
 * polynomials are built in Real and narrowed to double when a solver is called. Each test sets up
 * its own data, so the tests can run in any order.
 */
#include "verifier/collision/profExceptions.h"
#include "verifier/collision/profPolynomial.h"
#include "verifier/tests/qvvCollisionOracles.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace test_root_solvers
{

namespace
{

using collision_oracle::PolynomialFromRoots;
using collision_oracle::Real;
using collision_oracle::RelativeResidual;

// The number of coefficients selects the solver: four go to the cubic, and anything else is read
// as a quartic, so c must then hold five. The narrowing to double happens here, while the caller
// keeps the unrounded polynomial for its residual check.
std::vector<double> Solve(const std::vector<Real>& c)
{
    double x[4] = {0, 0, 0, 0};
    int n = 0;
    if (c.size() == 4)
        n = prof::kubsolve(double(c[0]), double(c[1]), double(c[2]), double(c[3]), x);
    else
        n = prof::quartsolve(double(c[0]), double(c[1]), double(c[2]), double(c[3]), double(c[4]),
                             x);
    return std::vector<double>(x, x + n);
}

struct KnownRoots
{
    const char* name;
    std::vector<Real> roots; // with multiplicity
    Real scale;              // every root is multiplied by it
    Real tolerance;          // relative to the largest root
    // A triple root is known to a cube root of the rounding only; it may come
    // back as one root or as two close ones.
    bool exactCount = true;
};

// The distinct values among roots that are apart by more than their cluster.
std::vector<Real> Distinct(std::vector<Real> roots)
{
    // Sorting puts equal values side by side. The comparison below is exact, so {1, 1, 4} becomes
    // {1, 4}, while 1 and 1 + 1e-6 stay two roots.
    std::sort(roots.begin(), roots.end());
    std::vector<Real> out;
    for (Real r : roots)
        if (out.empty() || r != out.back())
            out.push_back(r);
    return out;
}

TEST(CollisionRootSolvers, PolynomialsFromKnownRoots)
{
    const std::vector<KnownRoots> cases = {
        {"cubic distinct", {-2, 0.5, 3}, 1, 1e-13},
        {"cubic double", {1, 1, 4}, 1, 1e-7},
        {"cubic triple", {2, 2, 2}, 1, 1e-5, false},
        {"cubic clustered", {1, 1 + 1e-6L, 5}, 1, 1e-9},
        {"cubic distinct large", {-2, 0.5, 3}, 1e6L, 1e-13},
        {"cubic double small", {1, 1, 4}, 1e-6L, 1e-7},
        {"quartic distinct", {-3, -1, 2, 7}, 1, 1e-12},
        {"quartic double", {-1, 2, 2, 5}, 1, 1e-7},
        {"quartic two doubles", {-1, -1, 3, 3}, 1, 1e-7},
        {"quartic triple", {0.5, 0.5, 0.5, 4}, 1, 1e-5, false},
        {"quartic clustered", {1, 1 + 1e-6L, 3, 5}, 1, 1e-9},
        {"quartic two real", {-2, 6}, 1, 1e-12}, // times (x^2 + 1) below
        {"quartic double large", {-1, 2, 2, 5}, 1e6L, 1e-7},
        {"quartic double small", {-1, 2, 2, 5}, 1e-6L, 1e-7},
        {"quartic distinct small", {-3, -1, 2, 7}, 1e-6L, 1e-12},
    };
    for (const KnownRoots& k : cases)
    {
        SCOPED_TRACE(k.name);
        std::vector<Real> roots;
        for (Real r : k.roots)
            roots.push_back(r * k.scale);
        std::vector<Real> c = PolynomialFromRoots(roots, 3);
        if (roots.size() == 2)
        {
            // A pair of complex roots: (x^2 + scale^2).
            std::vector<Real> q(c.size() + 2, 0);
            // Multiplying by x^2 keeps the index, since the highest power comes first, and
            // multiplying by scale^2 moves a term two places on. For roots -2 and 6 at scale 1,
            // {1, -4, -12} becomes {1, -4, -11, -4, -12}, up to a common factor.
            for (size_t i = 0; i < c.size(); ++i)
            {
                q[i] += c[i];
                q[i + 2] += c[i] * k.scale * k.scale;
            }
            c = q;
        }
        const std::vector<Real> expected = Distinct(roots);
        const std::vector<double> got = Solve(c);
        // Where the count is left open, the two nearest-root loops below still tie the results and
        // the known roots to each other in both directions.
        if (k.exactCount)
        {
            ASSERT_EQ(got.size(), expected.size());
        }
        // Makes the tolerance follow the units: for roots 1, 1, 4 at scale 1e-6 the largest is
        // 4e-6, so 1e-7 allows an error of 4e-13.
        Real largest = 0;
        for (Real r : expected)
            largest = std::max(largest, std::fabs(r));
        // An empty list yields 1e300, so a known root fails its check when the solver returned
        // nothing.
        auto nearest = [](const auto& list, Real x)
        {
            Real best = 1e300L;
            for (auto v : list)
                best = std::min(best, std::fabs(Real(v) - x));
            return best;
        };
        for (size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_LE(double(nearest(expected, got[i])), double(k.tolerance * largest))
                << "root " << i << " = " << got[i];
            EXPECT_LT(double(RelativeResidual(c, got[i])), 1e-12) << "root " << i;
            // Strict order also rules out a double root being reported twice with the same value.
            if (i > 0)
            {
                EXPECT_LT(got[i - 1], got[i]);
            }
        }
        for (Real r : expected)
            EXPECT_LE(double(nearest(got, r)), double(k.tolerance * largest))
                << "root " << double(r);
    }
}

TEST(CollisionRootSolvers, RandomQuarticsAgreeWithDurandKerner)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coefficient(-10.0, 10.0);
    int compared = 0;
    for (int trial = 0; trial < 300; ++trial)
    {
        // Separate declarators are evaluated in sequence, which fixes the order of the draws.
        // Drawing inside one call's argument list would leave that order to the compiler.
        const double a = coefficient(random);
        const double b = coefficient(random), c = coefficient(random);
        const double d = coefficient(random), e = coefficient(random);
        const std::vector<Real> coeff = {a, b, c, d, e};
        const std::vector<Real> ref =
            collision_oracle::RealRoots(collision_oracle::DurandKerner(coeff), 1e-9L);
        double x[4];
        const int n = prof::quartsolve(a, b, c, d, e, x);
        SCOPED_TRACE(trial);
        // Has to stop the test on a mismatch, because the loop indexes ref by n.
        ASSERT_EQ(size_t(n), ref.size());
        for (int i = 0; i < n; ++i)
        {
            // The bound is absolute for roots up to 1 in size and relative beyond: a root near 50
            // may be off by 5e-8.
            EXPECT_NEAR(x[i], double(ref[i]), 1e-9 * std::max(1.0, std::fabs(x[i])));
            ++compared;
        }
    }
    // A quartic without real roots compares nothing, so this keeps the test from passing on empty
    // results.
    EXPECT_GT(compared, 100);
}

TEST(CollisionRootSolvers, NamedCases)
{
    struct Case
    {
        const char* name;
        std::vector<double> c;
        std::vector<double> roots;
    };
    const std::vector<Case> cases = {
        {"cubic x^3", {1, 0, 0, 0}, {0}},
        {"cubic x^3 - x", {1, 0, -1, 0}, {-1, 0, 1}},
        {"cubic triple at 1", {1, -3, 3, -1}, {1}},
        {"cubic one real", {1, 0, 1, 1}, {-0.6823278038280193}},
        {"quartic biquadratic", {1, 0, -5, 0, 4}, {-2, -1, 1, 2}},
        {"quartic x^4 + 1", {1, 0, 0, 0, 1}, {}},
        {"quartic x^4", {1, 0, 0, 0, 0}, {0}},
        {"quartic x^4 - x^2", {1, 0, -1, 0, 0}, {-1, 0, 1}},
        {"quartic (x^2 - 2)^2", {1, 0, -4, 0, 4}, {-1.4142135623730951, 1.4142135623730951}},
        {"quartic (x^2 + 1)^2", {1, 0, 2, 0, 1}, {}},
        {"quartic x^4 - 1", {1, 0, 0, 0, -1}, {-1, 1}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        double x[4];
        const int n = k.c.size() == 4 ? prof::kubsolve(k.c[0], k.c[1], k.c[2], k.c[3], x)
                                      : prof::quartsolve(k.c[0], k.c[1], k.c[2], k.c[3], k.c[4], x);
        ASSERT_EQ(size_t(n), k.roots.size());
        // These repeated roots must be met within 1e-12, far closer than the 1e-5 granted to
        // triple roots in the known-roots test.
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(x[i], k.roots[i], 1e-12);
    }
}

TEST(CollisionRootSolvers, TangentialDoubleRootWhateverTheUnits)
{
    // A line touching a circle: (x - t)^2 (x^2 + 1) in units from 1e-4 to 1e4.
    for (double unit : {1e-4, 1e-2, 1.0, 1e2, 1e4})
    {
        SCOPED_TRACE(unit);
        // Both factors scale with the unit u, giving coefficients proportional to 1, -0.6u,
        // 1.09u^2, -0.6u^3, 0.09u^4. The last runs from 9e-18 to 9e14, so a fixed threshold for
        // zero in the solver would fail at one end.
        const Real t = 0.3L * unit, w = unit;
        std::vector<Real> c = PolynomialFromRoots({t, t});
        std::vector<Real> q(5, 0);
        for (size_t i = 0; i < 3; ++i)
        {
            q[i] += c[i];
            q[i + 2] += c[i] * w * w;
        }
        const std::vector<double> got = Solve(q);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_NEAR(got[0], double(t), 1e-7 * unit);
    }
}

TEST(CollisionRootSolvers, Quadratic)
{
    double x[2] = {0, 0};
    // The result 3 marks an equation that every x satisfies. It is not a number of entries in x,
    // which has room for two.
    EXPECT_EQ(prof::SolveQuadratic(0, 0, 0, x), 3);
    EXPECT_EQ(prof::SolveQuadratic(0, 0, 2, x), 0);
    ASSERT_EQ(prof::SolveQuadratic(0, 2, -1, x), 1);
    EXPECT_DOUBLE_EQ(x[0], 0.5);
    ASSERT_EQ(prof::SolveQuadratic(1, -2, 1, x), 1);
    EXPECT_DOUBLE_EQ(x[0], 1.0);
    EXPECT_EQ(prof::SolveQuadratic(1, 0, 1, x), 0);
    ASSERT_EQ(prof::SolveQuadratic(2, 2, -4, x), 2);
    EXPECT_DOUBLE_EQ(x[0], -2.0);
    EXPECT_DOUBLE_EQ(x[1], 1.0);
    // Widely apart roots: the small one keeps its digits.
    ASSERT_EQ(prof::SolveQuadratic(1, -1e8, 1, x), 2);
    // Subtracting the rounded square root from 1e8 and halving would give about 7.45e-9, so this
    // bound demands a form without cancellation.
    EXPECT_NEAR(x[0], 1e-8, 1e-22);
    EXPECT_NEAR(x[1], 1e8, 1e-6);
    // A tangent whose discriminant rounds to a tiny value in millimetres.
    const double t = 0.1, s = 1e3;
    ASSERT_EQ(prof::SolveQuadratic(s, -2 * s * t, s * t * t, x), 1);
    EXPECT_NEAR(x[0], t, 1e-15);
}

TEST(CollisionRootSolvers, PolishRoot)
{
    // x^3 - 2: Newton from 1 reaches the cube root of 2.
    const double cubic[4] = {-2, 0, 0, 1};
    EXPECT_NEAR(prof::PolishRoot(3, cubic, 1.0, 20), std::cbrt(2.0), 1e-15);
    // (x - 1)^2 (x + 2) = x^3 - 3x + 2: the multiplicity correction reaches the double root.
    const double doubleRoot[4] = {2, -3, 0, 1};
    // Plain Newton only about halves the error at a double root, so from 0.3 twenty steps would
    // leave roughly 3e-7, above the bound.
    EXPECT_NEAR(prof::PolishRoot(3, doubleRoot, 1.3, 20), 1.0, 1e-7);
    // x^2 + 1 at 0: the derivative vanishes.
    const double noRoot[3] = {1, 0, 1};
    EXPECT_THROW(prof::PolishRoot(2, noRoot, 0.0, 5), prof::MathFehler);
}

TEST(CollisionRootSolvers, ZeroLeadingCoefficient)
{
    double x[4];
    // Only one stderr capture can be open at a time, so each is closed by GetCapturedStderr before
    // the next begins.
    testing::internal::CaptureStderr();
    EXPECT_THROW(prof::quartsolve(0, 1, 2, 3, 4, x), prof::MathFehler);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "quartsolve: a=0\n");
    testing::internal::CaptureStderr();
    EXPECT_THROW(prof::kubsolve(0, 1, 2, 3, x), prof::MathFehler);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kubsolve: a=0\n");
    // The error is one of the system's exceptions, code 0 and no text.
    testing::internal::CaptureStderr();
    // Catching by the base class checks what general handlers see. Throw() must still raise the
    // derived type, which a plain throw of e would slice away.
    try
    {
        prof::kubsolve(0, 1, 2, 3, x);
        FAIL();
    }
    catch (const misc::qvException& e)
    {
        // Ends the capture; the text was already compared above.
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(e.GetErrorCode(), 0u);
        EXPECT_EQ(e.GetErrorMessage(), "");
        EXPECT_THROW(e.Throw(), prof::MathFehler);
    }
}

} // namespace

} // namespace test_root_solvers
