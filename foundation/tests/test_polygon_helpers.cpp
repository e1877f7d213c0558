/*
 * Checks the numeric helpers under the polygon code: quadratic equations, polynomial roots in [0,
 * 1], line and circle cuts, segment intersections and tolerance comparisons. Polynomials are
 * mostly built from known roots, passed to the finder for their degree, and the sorted result is
 * compared with the roots expected in the interval. The geometry tests fill the output arguments
 * with marker values first, so they can tell a value that was written from one that was left
 * alone. Result kinds are plain integers whose meaning differs from function to function.
 */
#include "foundation/geometry/SquareEquation.h"
#include "foundation/geometry/qvLineCircleHelpers.h"
#include "foundation/geometry/qvToleranceComparisons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace test_polygon_helpers
{

using cadcam::qv2dLine;
using cadcam::qv2dPoint;
using misc::qvAutoPointer;

namespace
{

typedef qvAutoPointer<qv2dPoint<double>> PointPtr;
typedef qvAutoPointer<qv2dLine<double>> LinePtr;

PointPtr P(double x, double y)
{
    return PointPtr(new qv2dPoint<double>(x, y));
}
// Every call creates its own end points, so two lines share a point object only if a helper made
// them do so.
qv2dLine<double> L(double x1, double y1, double x2, double y2)
{
    return qv2dLine<double>(P(x1, y1), P(x2, y2));
}

void ExpectLine(const LinePtr& line, double x1, double y1, double x2, double y2)
{
    // The reads below dereference the line. On null the ASSERT ends this helper, while the calling
    // test carries on.
    ASSERT_FALSE(line.IsNull());
    EXPECT_DOUBLE_EQ(line->GetStartPoint()->GetX(), x1);
    EXPECT_DOUBLE_EQ(line->GetStartPoint()->GetY(), y1);
    EXPECT_DOUBLE_EQ(line->GetEndPoint()->GetX(), x2);
    EXPECT_DOUBLE_EQ(line->GetEndPoint()->GetY(), y2);
}

// Coefficients, highest first, of the monic polynomial with the given roots.
std::vector<double> FromRoots(const std::vector<double>& roots)
{
    std::vector<double> p{1.0};
    for (double r : roots)
    {
        // Multiplies the polynomial so far by (x - r): the shifted copy raises the degree by one
        // and r times the old coefficients is taken off one place lower. Roots 0.5 and -0.5 give
        // {1, -0.5} and then {1, 0, -0.25}, which is x^2 - 0.25.
        std::vector<double> next(p.size() + 1, 0.0);
        for (size_t i = 0; i < p.size(); ++i)
        {
            next[i] += p[i];
            next[i + 1] -= r * p[i];
        }
        p = next;
    }
    return p;
}

// The finders store their roots from index 1 on, so entry 0 is skipped. Sorting lets the tests
// compare without relying on the order in which roots are found. The arrays of 8 used here have
// room for the six roots of a sextic behind that unused entry.
std::vector<double> Found(const double* roots, int count)
{
    std::vector<double> found(roots + 1, roots + 1 + count);
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

// ---- square equation ----

struct SolveCase
{
    double a, b, c;
    // As the cases show: 0 for two distinct real roots, 1 for no real root, 2 for a single value
    // written to both outputs, 3 when every x solves the equation, 4 when none can because only a
    // non-zero constant is left.
    int kind;
    double root1, root2;
};

TEST(SquareEquationTest, SolveReportsEveryResultKind)
{
    // Kinds 1, 3 and 4 must leave both outputs alone, so 7 has to survive the call. Callers must
    // look at the kind before they use the roots.
    const double untouched = 7.0;
    // Roots are not sorted: x^2 - 3x + 2 gives 2 before 1, and 2x^2 + 4x gives -2 before 0. The
    // pair q/a and c/q avoids subtracting two nearly equal numbers.
    const SolveCase cases[] = {
        {1, -3, 2, 0, 2, 1},  // stable form: q = 2, roots q/a and c/q
        {1, 0, -4, 0, 2, -2}, // b = 0
        {2, 4, 0, 0, -2, 0},  // c = 0
        {1, 0, 1, 1, untouched, untouched},
        {1, 2, 5, 1, untouched, untouched},
        {1, -2, 1, 2, 1, 1}, // double root
        {1, 0, 0, 2, 0, 0},  // double root at zero
        {0, 2, -4, 2, 2, 2}, // linear
        {0, 0, 0, 3, untouched, untouched},
        {0, 0, 5, 4, untouched, untouched},
    };
    for (const SolveCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.c);
        SquareEquation equation(c.a, c.b, c.c);
        double r1 = untouched;
        double r2 = untouched;
        EXPECT_EQ(equation.Solve(r1, r2), c.kind);
        EXPECT_DOUBLE_EQ(r1, c.root1);
        EXPECT_DOUBLE_EQ(r2, c.root2);
    }
}

TEST(SquareEquationTest, DiscriminantIsKeptOnlyWhenComputed)
{
    SquareEquation general(1, -3, 2);
    SquareEquation noConstant(2, 4, 0);
    double r1 = 0, r2 = 0;
    // The value is -1 until Solve computes a discriminant, here 9 - 8 = 1. With c = 0 the roots
    // come from a shorter way that does not need it, so -1 stays although the equation has the two
    // real roots -2 and 0. It can't be read as a sign of missing roots.
    EXPECT_EQ(general.GetDiscriminant(), -1.0);
    general.Solve(r1, r2);
    noConstant.Solve(r1, r2);
    EXPECT_DOUBLE_EQ(general.GetDiscriminant(), 1.0);
    EXPECT_EQ(noConstant.GetDiscriminant(), -1.0);
}

TEST(SquareEquationTest, RefineRootPolishesAndStopsOnZeroDerivative)
{
    SquareEquation root2(1, 0, -2);
    double x = 1.4;
    root2.RefineRoot(x);
    // One Newton step from 1.4 gives about 1.4142857, still 7e-5 off, so the refinement has to
    // repeat. Three steps are enough for 1e-15.
    EXPECT_NEAR(x, std::sqrt(2.0), 1e-15);

    // At 0 the derivative 2x of x^2 + 1 is zero and a Newton step would divide by it. The value
    // has to come back unchanged.
    SquareEquation flat(1, 0, 1);
    double y = 0.0;
    flat.RefineRoot(y);
    EXPECT_EQ(y, 0.0);
}

TEST(SquareEquationTest, FixRootsNearZeroRecoversTheSmallRoot)
{
    // Roots 1e8 and 1e-8: a lost small root comes back from c / (a x2).
    SquareEquation equation(1, -1e8, 1);
    double small = 0.0;
    double large = 1e8;
    // The product of the roots is c / a = 1, so the large root 1e8 gives the small one as 1 / 1e8.
    // Computed by subtraction, a root this small next to 1e8 can be lost to rounding.
    equation.FixRootsNearZero(small, large);
    EXPECT_NEAR(small, 1e-8, 1e-20);
    EXPECT_EQ(large, 1e8);

    double swappedLarge = 1e8;
    double swappedSmall = 0.0;
    // The lost root may be in either argument; the call has to find out which one is near zero.
    equation.FixRootsNearZero(swappedLarge, swappedSmall);
    EXPECT_NEAR(swappedSmall, 1e-8, 1e-20);

    // A near-zero a leaves the roots alone.
    SquareEquation tinyA(1e-7, -1, 1);
    double r1 = 0.0, r2 = 1e7;
    // The product rule would give 1 / (1e-7 * 1e7) = 1 here. The 0 that stays shows that such a
    // small a is not divided by.
    tinyA.FixRootsNearZero(r1, r2);
    EXPECT_EQ(r1, 0.0);
}

TEST(SquareEquationTest, SortedSolverOrdersAndNormalisesTinyCoefficients)
{
    double lo = 0, hi = 0;
    ASSERT_TRUE(SolveSquareEquationSorted(1, -3, 2, lo, hi));
    EXPECT_DOUBLE_EQ(lo, 1.0);
    EXPECT_DOUBLE_EQ(hi, 2.0);
    // The same equation scaled by 1e-13. The coefficients are small only in absolute terms, so
    // they must not be taken for zero before they have been scaled up.
    ASSERT_TRUE(SolveSquareEquationSorted(1e-13, -3e-13, 2e-13, lo, hi));
    EXPECT_NEAR(lo, 1.0, 1e-12);
    EXPECT_NEAR(hi, 2.0, 1e-12);
    ASSERT_TRUE(SolveSquareEquationSorted(1, -2, 1, lo, hi));
    EXPECT_DOUBLE_EQ(lo, 1.0);
    EXPECT_DOUBLE_EQ(hi, 1.0);
    // The result is false when there are no definite roots to report, which includes the equation
    // that every x solves.
    EXPECT_FALSE(SolveSquareEquationSorted(0, 0, 0, lo, hi));
    EXPECT_FALSE(SolveSquareEquationSorted(1, 0, 1, lo, hi));
    EXPECT_FALSE(SolveSquareEquationSorted(0, 0, 1, lo, hi));
    // The last argument is a relative limit: around 1, a difference of 1e-13 passes 1e-12 and one
    // of 1e-11 does not.
    EXPECT_TRUE(AreRelativelyEqual(1.0, 1.0 + 1e-13, 1e-12));
    EXPECT_FALSE(AreRelativelyEqual(1.0, 1.0 + 1e-11, 1e-12));
}

struct UnitRootCase
{
    const char* name;
    std::vector<double> roots;    // all roots of the polynomial
    std::vector<double> expected; // those in [0, 1], sorted
};

TEST(UnitIntervalRootsTest, EachDegreeFindsOnlyTheRootsInTheUnitInterval)
{
    // The ends 0 and 1 belong to the interval, as the last case checks. The mirror case holds
    // negative roots whose magnitudes, such as 0.3, would fit the interval if the sign were
    // dropped.
    const UnitRootCase cases[] = {
        {"cubic", {0.25, 0.5, 2.0}, {0.25, 0.5}},
        {"cubic outside", {2.0, 3.0, -1.0}, {}},
        {"quartic", {0.1, 0.9, -0.5, 3.0}, {0.1, 0.9}},
        {"quartic negative mirror", {-0.3, 0.6, 4.0, -5.0}, {0.6}},
        {"quintic", {0.2, 0.4, 0.6, -2.0, 5.0}, {0.2, 0.4, 0.6}},
        {"sextic", {0.3, 0.7, -0.5, 1.5, 2.0, -4.0}, {0.3, 0.7}},
        {"sextic ends", {0.0, 1.0, 3.0, -2.0, 5.0, -7.0}, {0.0, 1.0}},
    };
    for (const UnitRootCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<double> p = FromRoots(c.roots);
        // Scaling must not matter: the finders normalise to a monic polynomial.
        for (double& v : p)
            v *= 3.0;
        double roots[8] = {0};
        int n = 0;
        // The number of coefficients less one is the degree, which picks the finder.
        switch (p.size() - 1)
        {
        case 3:
            n = SolveCubic(p[0], p[1], p[2], p[3], roots);
            break;
        case 4:
            n = SolveQuartic(p[0], p[1], p[2], p[3], p[4], roots, 1e-12);
            break;
        case 5:
            n = SolveQuintic(p[0], p[1], p[2], p[3], p[4], p[5], roots);
            break;
        case 6:
            n = SolveSextic(p[0], p[1], p[2], p[3], p[4], p[5], p[6], roots);
            break;
        }
        const std::vector<double> found = Found(roots, n);
        ASSERT_EQ(found.size(), c.expected.size());
        for (size_t i = 0; i < found.size(); ++i)
            EXPECT_NEAR(found[i], c.expected[i], 1e-9);
    }
}

TEST(UnitIntervalRootsTest, LeadingZeroCoefficientsFallBackToLowerDegrees)
{
    double roots[8] = {0};
    // Sextic with a6 = a5 = 0 is the quartic (x - 0.1)(x - 0.9)(x + 0.5)(x - 3).
    const std::vector<double> q = FromRoots({0.1, 0.9, -0.5, 3.0});
    // The second coefficient, 1e-13, is not exactly zero but must count as zero beside the others,
    // so the degree drops twice, from six to four.
    int n = SolveSextic(0.0, 1e-13, q[0], q[1], q[2], q[3], q[4], roots);
    std::vector<double> found = Found(roots, n);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_NEAR(found[0], 0.1, 1e-9);
    EXPECT_NEAR(found[1], 0.9, 1e-9);

    // The quadratic fallback keeps its slack around the interval.
    n = SolveCubic(0.0, 1.0, -1.0, 0.21, roots);
    found = Found(roots, n);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_NEAR(found[0], 0.3, 1e-12);
    EXPECT_NEAR(found[1], 0.7, 1e-12);
    // The roots are about 1 + 1e-6 and 2 - 1e-6. The first lies just outside the interval, so the
    // slack has to be smaller than 1e-6.
    EXPECT_EQ(SolveCubic(0.0, 1.0, -3.0, 2.0 + 1e-6, roots), 0);

    // A true double root is listed twice.
    n = SolveCubic(0.0, 1.0, -1.0, 0.25, roots);
    ASSERT_EQ(n, 2);
    EXPECT_DOUBLE_EQ(roots[1], 0.5);
    EXPECT_DOUBLE_EQ(roots[2], 0.5);

    EXPECT_EQ(SolveCubic(0.0, 0.0, 0.0, 1.0, roots), 0);
}

// Takes coefficients with the highest first, for degrees 3 to 6. Any other size ends in the
// default branch, which reads seven coefficients, so shorter lists must not be passed.
int SolveByDegree(const std::vector<double>& p, double* roots)
{
    switch (p.size() - 1)
    {
    case 3:
        return SolveCubic(p[0], p[1], p[2], p[3], roots);
    case 4:
        return SolveQuartic(p[0], p[1], p[2], p[3], p[4], roots, 1e-12);
    case 5:
        return SolveQuintic(p[0], p[1], p[2], p[3], p[4], p[5], roots);
    default:
        return SolveSextic(p[0], p[1], p[2], p[3], p[4], p[5], p[6], roots);
    }
}

// p times (x^2 + q^2): adds the complex pair +-iq.
std::vector<double> WithComplexPair(const std::vector<double>& p, double q)
{
    // Raises the degree by two without adding a real root. For x - 0.6 and q = 0.6 the result is
    // {1, -0.6, 0.36, -0.216}, whose three roots all have magnitude 0.6.
    std::vector<double> next(p.size() + 2, 0.0);
    for (size_t i = 0; i < p.size(); ++i)
    {
        next[i] += p[i];
        next[i + 2] += q * q * p[i];
    }
    return next;
}

TEST(UnitIntervalRootsTest, RootsOfEqualMagnitudeAreNotMissed)
{
    struct Case
    {
        const char* name;
        std::vector<double> p;
        std::vector<double> expected;
    };
    // A method that separates roots by their magnitude can't tell r from -r or from a complex pair
    // of the same size. These cases put such groups beside roots in the interval, which must still
    // be found.
    const Case cases[] = {
        {"cubic +-r", FromRoots({0.5, -0.5, 4.0}), {0.5}},
        {"quartic +-r twice", FromRoots({0.3, -0.3, 0.8, -0.8}), {0.3, 0.8}},
        {"quintic +-r", FromRoots({0.7, -0.7, 0.2, 3.0, -3.0}), {0.2, 0.7}},
        {"cubic beside its complex pair", WithComplexPair(FromRoots({0.6}), 0.6), {0.6}},
        {"quartic beside a complex pair", WithComplexPair(FromRoots({0.4, 2.0}), 0.4), {0.4}},
        {"sextic, pairs of both kinds",
         WithComplexPair(FromRoots({0.9, -0.9, 0.25, 5.0}), 0.25),
         {0.25, 0.9}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        double roots[8] = {0};
        const std::vector<double> found = Found(roots, SolveByDegree(c.p, roots));
        ASSERT_EQ(found.size(), c.expected.size());
        for (size_t i = 0; i < found.size(); ++i)
        {
            EXPECT_NEAR(found[i], c.expected[i], 1e-9);
            // Every listed value is a root of the given polynomial.
            long double v = 0.0L;
            // Horner's scheme from the leading coefficient down, in long double, which may carry
            // more digits than the finders' result.
            for (double a : c.p)
                v = v * found[i] + a;
            EXPECT_LT(std::fabs(static_cast<double>(v)), 1e-9);
        }
    }
}

TEST(UnitIntervalRootsTest, TinyRootsAndTinyCoefficients)
{
    double roots[8] = {0};
    // A root at 1e-30 is a root at 0 for the finders.
    std::vector<double> found =
        Found(roots, SolveByDegree(FromRoots({1e-30, 0.5, 2.0, -3.0}), roots));
    // The root at 1e-30 must not be dropped as too small, nor spoil the one at 0.5.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_NEAR(found[0], 0.0, 1e-12);
    EXPECT_NEAR(found[1], 0.5, 1e-9);

    // Every coefficient near 1e-30: the monic form of the finders and the
    // scaling of the quadratic fallback both recover the roots.
    std::vector<double> tiny = FromRoots({0.2, 0.6, 1.5});
    // Here a leading coefficient of 1e-30 has to count as non-zero, whereas 1e-13 beside
    // coefficients near 1 counts as zero in the fallback test. Smallness must therefore be judged
    // against the other coefficients and not against a fixed limit.
    for (double& v : tiny)
        v *= 1e-30;
    found = Found(roots, SolveByDegree(tiny, roots));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_NEAR(found[0], 0.2, 1e-9);
    EXPECT_NEAR(found[1], 0.6, 1e-9);

    double lo = 0, hi = 0;
    ASSERT_TRUE(SolveSquareEquationSorted(1e-30, -3e-30, 2e-30, lo, hi));
    EXPECT_NEAR(lo, 1.0, 1e-12);
    EXPECT_NEAR(hi, 2.0, 1e-12);
}

TEST(UnitIntervalRootsTest, DoubleRootsAreListedTwiceAndCloseRootsOnce)
{
    struct Case
    {
        const char* name;
        std::vector<double> p;
        std::vector<double> expected;
    };
    // In the third case the leading 1e-13 is dropped, which leaves x^2 - x + 0.25 = (x - 0.5)^2
    // and so 0.5 twice.
    const Case cases[] = {
        {"quartic double root", FromRoots({0.5, 0.5, -2.0, 3.0}), {0.5, 0.5}},
        {"sextic double root", FromRoots({0.35, 0.35, 0.8, -1.2, 2.0, 4.0}), {0.35, 0.35, 0.8}},
        {"cubic, leading 1e-13", {1e-13, 1.0, -1.0, 0.25}, {0.5, 0.5}},
        // Closer than the precision resolves: one touching root, listed twice.
        {"roots 1e-9 apart", FromRoots({0.4, 0.4 + 1e-9, 3.0, -3.0}), {0.4, 0.4}},
        // Just resolved: two simple roots, one each.
        {"roots 1e-4 apart", FromRoots({0.4, 0.4001, 3.0, -3.0}), {0.4, 0.4001}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        double roots[8] = {0};
        const std::vector<double> found = Found(roots, SolveByDegree(c.p, roots));
        ASSERT_EQ(found.size(), c.expected.size());
        // The limit is wider than the 1e-9 used for simple roots, because near a double root an
        // error e in the value moves the root by about the square root of e: 1e-16 becomes 1e-8.
        for (size_t i = 0; i < found.size(); ++i)
            EXPECT_NEAR(found[i], c.expected[i], 1e-6);
    }
}

// Random polynomials against an independent oracle: a long-double scan of
// [0, 1] for sign changes. Every root with a sign change must be listed.
TEST(UnitIntervalRootsTest, EverySignChangeInTheUnitIntervalIsListed)
{
    // A fixed seed makes each run test the same polynomials, so a reported trial number can be
    // reproduced. Unsigned arithmetic is needed because the generator relies on wrapping.
    unsigned state = 12345u;
    auto next = [&state]()
    {
        state = state * 1103515245u + 12345u;
        // Uses 16 of the middle bits, since the lowest bits of such a generator repeat after short
        // periods. The result lies in [0, 1] with both ends possible.
        return static_cast<double>((state >> 8) & 0xffff) / 65535.0;
    };
    for (int trial = 0; trial < 300; ++trial)
    {
        SCOPED_TRACE(trial);
        // Cycles through the degrees 3 to 6, with roots drawn from [-1.2, 1.2] so that some fall
        // outside the interval on either side.
        const int degree = 3 + trial % 4;
        std::vector<double> realRoots;
        for (int i = 0; i < degree; ++i)
            realRoots.push_back(next() * 2.4 - 1.2);
        std::vector<double> p = FromRoots(realRoots);
        // Every third trial replaces the polynomial by a quartic, whatever degree was drawn: two
        // real roots and a complex pair with the magnitude of the first.
        if (trial % 3 == 0)
            p = WithComplexPair(FromRoots({realRoots[0], realRoots[1]}),
                                std::fabs(realRoots[0])); // equal magnitude pair
        std::vector<double> expected;
        long double previous = 0.0L;
        const int steps = 20000;
        for (int k = 0; k <= steps; ++k)
        {
            const long double x = static_cast<long double>(k) / steps;
            long double v = 0.0L;
            for (double a : p)
                v = v * x + a;
            // A change of sign between neighbouring grid points brackets a root, recorded as the
            // right end of the step. Double roots, two roots within one step and roots that fall
            // exactly on a grid point leave no such mark, so the scan may list fewer roots than
            // exist.
            if (k > 0 && ((v < 0) != (previous < 0)) && v != 0 && previous != 0)
                expected.push_back(static_cast<double>(x));
            previous = v;
        }
        double roots[8] = {0};
        const std::vector<double> found = Found(roots, SolveByDegree(p, roots));
        // Checks one direction only: what the scan found must be among the listed roots, while
        // additional listed roots are allowed because the scan can miss some. The allowance is one
        // grid step, 1 / 20000, plus 1e-9.
        for (double e : expected)
        {
            bool near = false;
            for (double f : found)
                near = near || std::fabs(f - e) <= 1.0 / steps + 1e-9;
            EXPECT_TRUE(near) << "sign change near " << e << " not listed";
        }
    }
}

// ---- point, line and circle helpers ----

TEST(LineCircleHelpersTest, ProjectionAndAngles)
{
    // The arguments are the point, the plane's normal and its distance from the origin along it.
    // The plane here is z = 1, and moving along the normal leaves x and y alone.
    const cadcam::qvTPoint3d<double> projected = cadcam::ProjectPointOnPlane(
        cadcam::qvTPoint3d<double>(1, 2, 3), cadcam::qvTPoint3d<double>(0, 0, 1), 1.0);
    EXPECT_EQ(projected.x, 1.0);
    EXPECT_EQ(projected.y, 2.0);
    EXPECT_EQ(projected.z, 1.0);

    // The angle is measured clockwise from the first vector to the second, from 0 up to but not
    // including 360: turning (1, 0) to (0, 1) takes 270, and to (1, -1) takes 45. The lengths do
    // not matter.
    struct
    {
        double ax, ay, bx, by, degrees;
    } cases[] = {{1, 0, 0, 1, 270},  {0, 1, 1, 0, 90},  {1, 0, 2, 0, 0},
                 {1, 0, -1, 0, 180}, {1, 0, 1, -1, 45}, {1, 0, 1, 1, 315}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.ax << "," << c.ay << " " << c.bx << "," << c.by);
        EXPECT_NEAR(cadcam::GetAngleBetweenVectors(qv2dPoint<double>(c.ax, c.ay),
                                                   qv2dPoint<double>(c.bx, c.by)),
                    c.degrees, 1e-12);
    }
    try
    {
        // A vector without length has no direction, so the call has to throw. FAIL is reached only
        // if it returns.
        cadcam::GetAngleBetweenVectors(qv2dPoint<double>(0, 0), qv2dPoint<double>(1, 0));
        FAIL() << "zero vector accepted";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), 0u);
        EXPECT_EQ(e.GetErrorMessage(), "Unable to calculate angle between vectors");
    }
}

TEST(LineCircleHelpersTest, IntersectLinesKinds)
{
    qv2dPoint<double> point(9, 9);
    double t = 9, u = 9;
    // Returns 1 for a single intersection, 3 for lines that coincide and 0 for parallel ones. The
    // parameters t and u belong to the first and the second line and run from 0 at the start to 1
    // at the end.
    EXPECT_EQ(cadcam::IntersectLines(L(0, 0, 2, 0), L(1, -1, 1, 1), point, t, u), 1);
    EXPECT_DOUBLE_EQ(point.GetX(), 1.0);
    EXPECT_DOUBLE_EQ(point.GetY(), 0.0);
    EXPECT_DOUBLE_EQ(t, 0.5);
    EXPECT_DOUBLE_EQ(u, 0.5);

    // Parameters are on the infinite lines.
    EXPECT_EQ(cadcam::IntersectLines(L(0, 0, 1, 0), L(3, -1, 3, 1), point, t, u), 1);
    EXPECT_DOUBLE_EQ(t, 3.0);

    // The segments do not touch, yet the result is 3 because the infinite lines are the same. No
    // single point can be named, and both parameters are set to 0.
    EXPECT_EQ(cadcam::IntersectLines(L(0, 0, 1, 0), L(2, 0, 3, 0), point, t, u), 3);
    EXPECT_EQ(point.GetX(), 0.0);
    EXPECT_EQ(t, 0.0);
    EXPECT_EQ(u, 0.0);

    // The coincident case has overwritten the markers, so they are set again. Parallel lines must
    // leave the outputs alone, unlike coincident ones.
    point.SetCoordinates(cadcam::qvTPoint2d<double>(9, 9));
    t = 9;
    EXPECT_EQ(cadcam::IntersectLines(L(0, 0, 1, 0), L(0, 1, 1, 1), point, t, u), 0);
    EXPECT_EQ(point.GetX(), 9.0);
    EXPECT_EQ(t, 9.0);
}

TEST(LineCircleHelpersTest, LineCircleParameters)
{
    const PointPtr origin = P(0, 0);
    double t1 = 5, t2 = 5;
    // The line runs from x = 2 to x = -2 and meets the circle at x = 1 after a quarter of its
    // length and at x = -1 after three quarters. The parameters come in the order of the line's
    // direction.
    EXPECT_EQ(cadcam::GetLineCircleParameters(L(2, 0, -2, 0), origin, 1.0, t1, t2), 1);
    EXPECT_DOUBLE_EQ(t1, 0.25);
    EXPECT_DOUBLE_EQ(t2, 0.75);
    EXPECT_EQ(cadcam::GetLineCircleParameters(L(1, 0, 1, 0), origin, 1.0, t1, t2), 2);
    // The infinite line would cross at -0.5 and 1.5, both outside the segment, so this counts as
    // no crossing and the parameters are set to 0. A segment without length is told apart by its
    // own result, 2.
    EXPECT_EQ(cadcam::GetLineCircleParameters(L(-0.5, 0, 0.5, 0), origin, 1.0, t1, t2), 0);
    EXPECT_EQ(t1, 0.0);
    EXPECT_EQ(t2, 0.0);
    EXPECT_EQ(cadcam::GetLineCircleParameters(L(-2, 2, 2, 2), origin, 1.0, t1, t2), 0);
    try
    {
        cadcam::GetLineCircleParameters(L(0, 0, 1, 0), PointPtr(), 1.0, t1, t2);
        FAIL() << "empty centre accepted";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(e.GetErrorMessage(), "Accessing QV_NULL pointer");
    }
}

TEST(LineCircleHelpersTest, CutGeometryByCirclePieces)
{
    const PointPtr origin = P(0, 0);
    // Both start as real lines, so the IsNull checks below prove that the call cleared the outputs
    // it did not use.
    LinePtr first(new qv2dLine<double>()), second(new qv2dLine<double>());

    const qv2dLine<double> through = L(-2, 0, 2, 0);
    // Keeps what lies outside the circle. Returns 1 if something was cut off, 0 if the line stays
    // whole and 2 if nothing is left. The parameters are 0.25 and 0.75, so the pieces run from x =
    // -2 to -1 and from 1 to 2.
    EXPECT_EQ(cadcam::CutGeometryByCircle(through, origin, 1.0, first, second), 1);
    ExpectLine(first, -2, 0, -1, 0);
    ExpectLine(second, 1, 0, 2, 0);
    // Pieces share the line's own end points.
    EXPECT_EQ(first->GetStartPoint().GetPointer(), through.GetStartPoint().GetPointer());
    EXPECT_EQ(second->GetEndPoint().GetPointer(), through.GetEndPoint().GetPointer());

    const qv2dLine<double> fromInside = L(0, 0, 2, 0);
    EXPECT_EQ(cadcam::CutGeometryByCircle(fromInside, origin, 1.0, first, second), 1);
    // A single remaining piece goes into the first output, whichever end of the line it comes
    // from.
    ExpectLine(first, 1, 0, 2, 0);
    EXPECT_TRUE(second.IsNull());

    EXPECT_EQ(cadcam::CutGeometryByCircle(L(-2, 0, 0.5, 0), origin, 1.0, first, second), 1);
    ExpectLine(first, -2, 0, -1, 0);
    EXPECT_TRUE(second.IsNull());

    EXPECT_EQ(cadcam::CutGeometryByCircle(L(-0.5, 0, 0.5, 0), origin, 1.0, first, second), 2);
    EXPECT_TRUE(first.IsNull());
    EXPECT_TRUE(second.IsNull());
    // A line without length leaves nothing, even though this one lies outside the circle.
    EXPECT_EQ(cadcam::CutGeometryByCircle(L(3, 3, 3, 3), origin, 1.0, first, second), 2);

    const qv2dLine<double> above = L(-2, 2, 2, 2);
    EXPECT_EQ(cadcam::CutGeometryByCircle(above, origin, 1.0, first, second), 0);
    ExpectLine(first, -2, 2, 2, 2);
    EXPECT_TRUE(second.IsNull());
    // Tangent and beyond-the-end lines stay whole.
    EXPECT_EQ(cadcam::CutGeometryByCircle(L(-2, 1, 2, 1), origin, 1.0, first, second), 0);
    // The infinite line does cross the circle, but before this segment starts; in the last call of
    // this test it does so after the segment has ended.
    EXPECT_EQ(cadcam::CutGeometryByCircle(L(2, 0, 4, 0), origin, 1.0, first, second), 0);
    ExpectLine(first, 2, 0, 4, 0);
    EXPECT_EQ(cadcam::CutGeometryByCircle(L(-4, 0, -2, 0), origin, 1.0, first, second), 0);
}

struct ClassifyCase
{
    const char* name;
    double a[4];
    double b[4];
    double tolerance;
    // 0 for no contact, 1 for a crossing inside both segments, 2 for contact at an end, 3 for an
    // overlap. With 0 the point keeps its marker coordinates (9, 9).
    int kind;
    double x, y;
};

TEST(LineCircleHelpersTest, ClassifySegmentIntersectionKinds)
{
    // Tolerance turns near misses into contacts at an end. In the fifth case the crossing at x =
    // 0.9995 is 0.0005 from the end (1, 0), within 0.001, so the kind is 2 and the point is moved
    // to that end. For an overlap the point is the middle of the common stretch: 0 to 2 and 1 to 3
    // share 1 to 2, which gives 1.5.
    const ClassifyCase cases[] = {
        {"crossing", {0, 0, 2, 0}, {1, -1, 1, 1}, 0.001, 1, 1, 0},
        {"crossing without tolerance", {0, 0, 2, 0}, {1, -1, 1, 1}, 0.0, 1, 1, 0},
        {"shared end", {0, 0, 1, 0}, {1, 0, 1, 1}, 0.001, 2, 1, 0},
        {"end near interior", {0, 0, 1, 0}, {0.5, 0.0005, 0.5, 1}, 0.001, 2, 0.5, 0.0005},
        {"crossing close to an end", {0, 0, 1, 0}, {0.9995, -1, 0.9995, 1}, 0.001, 2, 1, 0},
        {"overlap", {0, 0, 2, 0}, {1, 0, 3, 0}, 0.001, 3, 1.5, 0},
        {"overlap reversed", {0, 0, 2, 0}, {3, 0, 1, 0}, 0.001, 3, 1.5, 0},
        {"contained", {0, 0, 4, 0}, {1, 0, 2, 0}, 0.001, 3, 1.5, 0},
        {"collinear touching", {0, 0, 1, 0}, {1, 0, 2, 0}, 0.0, 2, 1, 0},
        {"parallel apart", {0, 0, 1, 0}, {0, 1, 1, 1}, 0.001, 0, 9, 9},
        {"collinear apart", {0, 0, 1, 0}, {2, 0, 3, 0}, 0.001, 0, 9, 9},
        {"missing", {0, 0, 1, 0}, {2, -1, 2, 1}, 0.001, 0, 9, 9},
        // A segment without length is a point; it must not give NaN.
        {"point on segment", {1, 0, 1, 0}, {0, 0, 2, 0}, 0.0, 2, 1, 0},
        {"point off segment", {5, 5, 5, 5}, {0, 0, 2, 0}, 0.0, 0, 9, 9},
    };
    for (const ClassifyCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The call writes through this pointer into the point, so each case needs a fresh one for
        // the marker to mean anything.
        const PointPtr point = P(9, 9);
        EXPECT_EQ(cadcam::ClassifySegmentIntersection(L(c.a[0], c.a[1], c.a[2], c.a[3]),
                                                      L(c.b[0], c.b[1], c.b[2], c.b[3]), point,
                                                      c.tolerance),
                  c.kind);
        EXPECT_NEAR(point->GetX(), c.x, 1e-12);
        EXPECT_NEAR(point->GetY(), c.y, 1e-12);
    }
}

TEST(LineCircleHelpersTest, ClassifyNeedsAPoint)
{
    try
    {
        // The lines are parallel and no point would be written, yet the empty pointer must still
        // be reported. The check can't wait until there is a result to store.
        cadcam::ClassifySegmentIntersection(L(0, 0, 1, 0), L(0, 1, 1, 1), PointPtr(), 0.001);
        FAIL() << "empty point accepted";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), 0u);
        EXPECT_EQ(e.GetErrorMessage(), "Accessing QV_NULL pointer");
    }
}

TEST(ToleranceComparisonsTest, AllowanceIsAbsoluteAndNaNIsNeverLess)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 1e6 - 1e-9 counts as less although the relative difference is only 1e-15, so the 1e-12 does
    // not grow with the values. NaN fails both comparisons, which means that less-or-equal can't
    // be implemented as the negation of greater.
    const struct
    {
        double a, b;
        bool less, lessOrEqual;
    } cases[] = {
        {1.0, 1.0, false, true},
        {1.0 + 1e-13, 1.0, false, true},
        {1.0 - 2e-12, 1.0, true, true},
        {1.0 - 5e-13, 1.0, false, true},
        {1.0 + 2e-12, 1.0, false, false},
        {1e6 - 1e-9, 1e6, true, true},
        {nan, 1.0, false, false},
        {1.0, nan, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.a << " against " << c.b);
        EXPECT_EQ(c.less, IsLessTol12(c.a, c.b));
        EXPECT_EQ(c.lessOrEqual, IsLessOrEqualTol12(c.a, c.b));
    }
}

// The tolerance is added or subtracted as given, the comparison stays strict.
TEST(ToleranceComparisonsTest, GreaterAndLessBeyondAGivenTolerance)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Greater means value > reference + tolerance, and less means value < reference - tolerance,
    // so 1.5 against 1 by 0.5 is neither. A negative tolerance makes the two ranges overlap: 1.2
    // is above 1 - 0.5 and below 1 + 0.5, so both hold.
    const struct
    {
        double value, reference, tolerance;
        bool greater, less;
    } cases[] = {
        {1.5, 1.0, 0.5, false, false}, {1.5000001, 1.0, 0.5, true, false},
        {0.5, 1.0, 0.5, false, false}, {0.4999999, 1.0, 0.5, false, true},
        {1.0, 1.0, 0.0, false, false}, {1.0 + 1e-15, 1.0, 0.0, true, false},
        {1.2, 1.0, -0.5, true, true}, {nan, 1.0, 0.5, false, false},
        {1.0, nan, 0.5, false, false}, {1.0, 1.0, nan, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.value << " against " << c.reference << " by " << c.tolerance);
        EXPECT_EQ(c.greater, IsGreaterTol(c.value, c.reference, c.tolerance));
        EXPECT_EQ(c.less, IsLessTol(c.value, c.reference, c.tolerance));
    }
}

} // namespace test_polygon_helpers
