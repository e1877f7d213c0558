/*
 * Turns questions about a line and a solid of revolution into plane ones in height and radius.
 * HyperbolaOfLine fills a Hyperbola, which the radius, intersection and distance routines then
 * read; the foot of a distance comes in closed form for a point on the axis and from a bracketed
 * iteration otherwise. The slope and cone wedge routines classify the vectors they are given as
 * -1, 0 or 1 through WedgeSides, and go on to a test of their own only when both vectors are
 * present and neither fails alone. The tilt and radial tests judge one wedge vector together with
 * a face normal. No state is kept between calls.
 */
#include "verifier/collision/profMeridian.h"

#include "verifier/collision/profExceptions.h"
#include "verifier/collision/profPolynomial.h"
#include "verifier/collision/profTolerances.h"
#include "verifier/collision/profVector.h"

#include <cmath>
#include <cstdio>

namespace prof
{

namespace
{

int Sign(double v)
{
    return v > 0.0 ? 1 : (v < 0.0 ? -1 : 0);
}

// The shared frame of the wedge routines: the sides of the given wedge
// vectors, the result when not both are given, and whether the routine's own
// test has to decide.
template <typename Classify>
bool WedgeSides(Classify k, const double* wedgeLow, int* sideLow, const double* wedgeHigh,
                int* sideHigh, bool* decided)
{
    // A side is written back only for a vector that was given; for a null vector the caller's
    // variable keeps its old value.
    int low = 0;
    int high = 0;
    if (wedgeLow)
    {
        low = k(wedgeLow);
        if (sideLow)
            *sideLow = low;
    }
    if (wedgeHigh)
    {
        high = k(wedgeHigh);
        if (sideHigh)
            *sideHigh = high;
    }
    *decided = true;
    // The two ends are judged with opposite signs: a lone low vector fails on 1, a lone high
    // vector on -1, and 0 passes for both.
    if (wedgeLow && !wedgeHigh)
        return low != 1;
    if (wedgeHigh && !wedgeLow)
        return high != -1;
    if (!wedgeLow && !wedgeHigh)
        return true;
    if (low > 0 || high < 0)
        return false;
    *decided = false;
    // Neither vector fails alone, so the caller has to look between them; the return value carries
    // no verdict while decided is false.
    return true;
}

// Where wedgeHigh + t (wedgeLow + wedgeHigh) meets the cone length(x, y) =
// x abs(z); the roots of the quadratic, or a count without roots.
int ConeCrossings(double x, const double* wedgeLow, const double* wedgeHigh, double t[2])
{
    double S[3];
    Combine(1.0, wedgeLow, 1.0, wedgeHigh, S);
    const double x2 = x * x;
    const double a = S[0] * S[0] + S[1] * S[1] - x2 * S[2] * S[2];
    const double b = 2.0 * (wedgeHigh[0] * S[0] + wedgeHigh[1] * S[1] - x2 * wedgeHigh[2] * S[2]);
    const double c = wedgeHigh[0] * wedgeHigh[0] + wedgeHigh[1] * wedgeHigh[1] -
                     x2 * wedgeHigh[2] * wedgeHigh[2];
    // The count is 1 for a tangent and 3 when all coefficients vanish. Both callers ask for
    // exactly 2, so the entries of t are read only when both are set.
    return SolveQuadratic(a, b, c, t);
}

// Both tilt tests: the normal of the face's trace, turned so that the line
// lies in the half-plane x = 0, y > 0.
void TiltNormal(const double* lineDir, const double* wedge, const double* faceNormal, double n[3])
{
    double u[3] = {wedge[0], wedge[1], wedge[2]};
    double w[3] = {faceNormal[0], faceNormal[1], faceNormal[2]};
    // A turn about the axis that takes the planar part of lineDir to (0, g). For lineDir (3, 4,
    // 0), g is 5 and the rows give 4/5*3 - 3/5*4 = 0 and 3/5*3 + 4/5*4 = 5. With a negligible x
    // part the unturned copies in u and w are used.
    if (std::fabs(lineDir[0]) >= kDegenerateLength)
    {
        const double g = Length2(lineDir);
        const double R[9] = {lineDir[1] / g,
                             -lineDir[0] / g,
                             0.0,
                             lineDir[0] / g,
                             lineDir[1] / g,
                             0.0,
                             0.0,
                             0.0,
                             1.0};
        MatVec(R, wedge, u);
        MatVec(R, faceNormal, w);
    }
    const double axisY[3] = {0.0, 1.0, 0.0};
    // n is perpendicular to the face normal and to the y axis, so the callers need only n[0] and
    // n[2]. The wedge vector then fixes its sign, which makes the operand order of the cross
    // product irrelevant.
    Cross(w, axisY, n);
    if (Dot(n, u) < 0.0)
        for (int i = 0; i < 3; ++i)
            n[i] = -n[i];
}

} // namespace

void HyperbolaOfLine(const double Q[3], const double d[3], Hyperbola* h)
{
    const double dd = d[0] * d[0] + d[1] * d[1];
    const double ratio = Length2(d) / d[2];
    h->m_A = ratio * ratio;
    // For a line parallel to the axis t stays 0 and A is 0, so the value of zm has no effect and c
    // alone gives the radius. For Q = (1, 0, 0) and d = (0, 1, 1) the result is A = 1, zm = 0, c =
    // 1; at z = 1 the radius is sqrt(2), that of the line point (1, 1, 1).
    const double t = dd > 0.0 ? -Dot2(Q, d) / dd : 0.0;
    h->m_zm = Q[2] + t * d[2];
    const double closest[3] = {Q[0] + t * d[0], Q[1] + t * d[1], 0.0};
    h->m_c = Length2(closest);
}

double HyperbolaRadius(const Hyperbola* h, double z)
{
    const double D = z - h->m_zm;
    return std::sqrt(D * (D * h->m_A) + h->m_c * h->m_c);
}

double HyperbolaFootCondition(const double q[2], const Hyperbola* h, double z)
{
    // This is half the derivative of the squared distance from q to the curve, with A D / r as the
    // slope of the curve at z.
    const double D = z - h->m_zm;
    const double r = HyperbolaRadius(h, z);
    return (z - q[0]) * 1.0 + (h->m_A * D / r) * (r - q[1]);
}

int HyperbolaLineIntersections(const Hyperbola* h, double s, double f, double z[2])
{
    const double A = h->m_A;
    const double zm = h->m_zm;
    const double c = h->m_c;
    // Squaring rho = s z + f gives d z^2 + g z + e = 0. d vanishes when s equals plus or minus
    // sqrt(A), the slope of an asymptote, and a linear equation is left.
    const double d = A - s * s;
    const double g = -2.0 * A * zm - 2.0 * s * f;
    const double e = A * zm * zm + c * c - f * f;
    if (std::fabs(d) > kDegenerateLength)
    {
        const double gh = g / (2.0 * d);
        const double D = gh * gh - e / d;
        if (D < 0.0)
            return 0;
        if (std::fabs(D) < kDegenerateLength)
        {
            z[0] = -gh;
            return f + s * z[0] >= 0.0 ? 1 : 0;
        }
        const double roots[2] = {-std::sqrt(D) - gh, std::sqrt(D) - gh};
        int count = 0;
        // Squaring also brings in crossings with the mirrored line rho = -(s z + f), which the
        // sign test drops. With A = 1, zm = 0, c^2 = 3, s = 2 and f = 0 the roots are -1 and 1; at
        // -1 the line has radius -2, so only 1 is kept, in z[0].
        for (double root : roots)
            if (s * root + f >= 0.0)
                z[count++] = root;
        return count;
    }
    if (std::fabs(g) > kDegenerateLength)
    {
        z[0] = -e / g;
        return f + s * z[0] >= 0.0 ? 1 : 0;
    }
    throw Werkzeugfehler();
}

double AxisPointHyperbolaDistance(const Hyperbola* h, double z, double* zFoot)
{
    // The squared distance (zs - z)^2 + A (zs - zm)^2 + c^2 is a parabola in zs, so its minimum is
    // a weighted mean of zm and z. With A = 1, zm = 0, c = 1 and z = 2 the foot height is 1 and
    // the distance sqrt(1 + 2).
    const double zs = (h->m_A * h->m_zm + z) / (h->m_A + 1.0);
    *zFoot = zs;
    const double v[3] = {zs - z, HyperbolaRadius(h, zs), 0.0};
    return Length2(v);
}

double MeridianPointHyperbolaDistance(const double q[2], const Hyperbola* h, double* zFoot)
{
    const double A = h->m_A;
    const double zm = h->m_zm;
    const double c = h->m_c;
    // The search starts between the height of q and a second height on the curve: the waist when
    // q.rho is at most c, otherwise the place on q's side of the waist where the curve has radius
    // q.rho.
    double z0 = q[0];
    double f0 = HyperbolaFootCondition(q, h, z0);
    double z1 = zm;
    if (q[1] > c)
    {
        // A line parallel to the axis has no curve point of radius q.rho.
        if (!(A > 0.0))
            throw Werkzeugfehler();
        const double w = std::sqrt((q[1] * q[1] - c * c) / A);
        z1 = q[0] < zm ? zm - w : zm + w;
    }
    // At z1 the second term of the foot condition is zero, because the curve is level at the waist
    // or has radius q.rho there. Only the height difference remains.
    double f1 = z1 - q[0];
    if (std::fabs(f0) < kFootConditionZero)
        z1 = z0;
    else if (std::fabs(f1) >= kFootConditionZero)
    {
        if (f0 * f1 > 0.0 && std::fabs(z1 - z0) > kDegenerateLength)
        {
            std::fprintf(stderr, "z0=%.10f  z1=%.10f\n", z0, z1);
            std::fprintf(stderr, "f0=%.10f  f1=%.10f\n", f0, f1);
            std::fprintf(stderr, "para: %.10f %.10f %.10f\n", A, zm, c);
            std::fprintf(stderr, "punkt: %.10f %.10f\n", q[0], q[1]);
            std::fprintf(stderr, "z0: %.10f  z1: %.10f\n", z0, z1);
            throw Werkzeugfehler();
        }
        while (std::fabs(z1 - z0) > kDegenerateLength && std::fabs(f1) > kFootConditionZero)
        {
            const double z = z1 - f1 * (z1 - z0) / (f1 - f0);
            const double fz = HyperbolaFootCondition(q, h, z);
            // On a sign change the previous point becomes the far end. Otherwise the far end stays
            // and its value shrinks by f1 / (fz + f1), so that it cannot hold up the secant steps;
            // f1 = 3 and fz = 1 scale f0 by 0.75. Either way f0 and f1 keep opposite signs while
            // the loop runs, so f1 - f0 does not vanish.
            if (fz * f1 <= 0.0)
            {
                z0 = z1;
                f0 = f1;
            }
            else
                f0 = f0 * f1 / (fz + f1);
            z1 = z;
            f1 = fz;
        }
    }
    *zFoot = z1;
    const double v[3] = {z1 - q[0], HyperbolaRadius(h, z1) - q[1], 0.0};
    return Length2(v);
}

bool SlopeWedgeUpper(double x, const double*, const double* wedgeLow, int* sideLow,
                     const double* wedgeHigh, int* sideHigh)
{
    auto k = [x](const double* w)
    {
        // For x = 1 the vector (0, 0.5, 1) gives 1, (0, -0.5, -1) gives -1 and (0, 2, 1) gives 0.
        // A negligible axial part gives 0 before the quotient is formed.
        return std::fabs(w[2]) > kDegenerateLength && w[1] / w[2] < x - kDegenerateLength
                   ? Sign(w[2])
                   : 0;
    };
    bool decided = false;
    const bool result = WedgeSides(k, wedgeLow, sideLow, wedgeHigh, sideHigh, &decided);
    if (decided)
        return result;
    // On the segment from -wedgeLow to wedgeHigh the axial part vanishes at the fraction low.z /
    // (low.z + high.z); a negative radial part there fails. With x = 0.5, low (0, 1, 1) and high
    // (0, 0, 1) the fraction is 0.5 and the radial part -0.5, so the result is false.
    if ((wedgeLow[2] > kDegenerateLength && wedgeHigh[2] >= 0.0) ||
        (wedgeHigh[2] < kDegenerateLength && wedgeLow[2] <= 0.0))
        return !(wedgeLow[2] / (wedgeLow[2] + wedgeHigh[2]) * (wedgeLow[1] + wedgeHigh[1]) -
                     wedgeLow[1] <
                 0.0);
    return true;
}

bool SlopeWedgeLower(double x, const double*, const double* wedgeLow, int* sideLow,
                     const double* wedgeHigh, int* sideHigh)
{
    auto k = [x](const double* w)
    {
        // The signs are reversed against SlopeWedgeUpper: for x = 1 the vector (0, 0.5, 1) gives
        // -1 and now fails as the high vector, not as the low one.
        return std::fabs(w[2]) > kDegenerateLength && w[1] / w[2] < x - kDegenerateLength
                   ? -Sign(w[2])
                   : 0;
    };
    bool decided = false;
    const bool result = WedgeSides(k, wedgeLow, sideLow, wedgeHigh, sideHigh, &decided);
    if (decided)
        return result;
    if ((wedgeLow[2] < -kDegenerateLength && wedgeHigh[2] <= 0.0) ||
        (wedgeHigh[2] > kDegenerateLength && wedgeLow[2] >= 0.0))
        return !(wedgeLow[2] / (wedgeLow[2] + wedgeHigh[2]) * (wedgeLow[1] + wedgeHigh[1]) -
                     wedgeLow[1] <
                 0.0);
    return true;
}

bool ConeWedgeUp(double x, const double*, const double* wedgeLow, int* sideLow,
                 const double* wedgeHigh, int* sideHigh)
{
    auto k = [x](const double* w)
    {
        // The quotient has the sign of w[2], so both conditions need a negative x. For x = -1 the
        // vector (0, 0.5, 1) lies inside the cone and gives 1, and (0, 0.5, -1) gives -1.
        if (w[2] < -kDegenerateLength && Length2(w) / w[2] > x + kDegenerateLength)
            return -1;
        if (w[2] > kDegenerateLength && -x - kDegenerateLength > Length2(w) / w[2])
            return 1;
        return 0;
    };
    bool decided = false;
    const bool result = WedgeSides(k, wedgeLow, sideLow, wedgeHigh, sideHigh, &decided);
    if (decided)
        return result;
    if (!(wedgeLow[2] > kDegenerateLength || wedgeHigh[2] < -kDegenerateLength))
        return true;
    double t[2];
    if (ConeCrossings(x, wedgeLow, wedgeHigh, t) != 2)
        return true;
    for (double root : t)
        if (root > 0.0 && root < 1.0 && root * (wedgeHigh[2] + wedgeLow[2]) - wedgeLow[2] < 0.0)
            return false;
    return true;
}

bool ConeWedgeDown(double x, const double*, const double* wedgeLow, int* sideLow,
                   const double* wedgeHigh, int* sideHigh)
{
    auto k = [x](const double* w)
    {
        // Here x has to be positive and the signs are swapped: for x = 1, (0, 0.5, 1) gives -1 and
        // (0, 0.5, -1) gives 1.
        if (w[2] > kDegenerateLength && x - kDegenerateLength > Length2(w) / w[2])
            return -1;
        if (w[2] < -kDegenerateLength && Length2(w) / w[2] > kDegenerateLength - x)
            return 1;
        return 0;
    };
    bool decided = false;
    const bool result = WedgeSides(k, wedgeLow, sideLow, wedgeHigh, sideHigh, &decided);
    if (decided)
        return result;
    if (!(wedgeLow[2] < -kDegenerateLength || wedgeHigh[2] > -kDegenerateLength))
        return true;
    double t[2];
    if (ConeCrossings(x, wedgeLow, wedgeHigh, t) != 2)
        return true;
    for (double root : t)
        if (root > 0.0 && root < 1.0 && root * (wedgeHigh[2] + wedgeLow[2]) - wedgeLow[2] > 0.0)
            return false;
    return true;
}

bool TiltTestNegative(double x, const double*, const double* lineDir, const double* wedge,
                      const double* faceNormal)
{
    double n[3];
    TiltNormal(lineDir, wedge, faceNormal, n);
    // Testing n[2] first keeps a zero out of the divisor. The test can fail only for negative x:
    // with x = -1, n = (0.5, 0, -1) fails because 0.5 < 1.
    return !(n[2] < 0.0 && -x > std::fabs(n[0] / n[2]));
}

bool TiltTestPositive(double x, const double*, const double* lineDir, const double* wedge,
                      const double* faceNormal)
{
    double n[3];
    TiltNormal(lineDir, wedge, faceNormal, n);
    // The mirrored rule, which can fail only for positive x.
    return !(n[2] < 0.0 && std::fabs(n[0] / n[2]) < x);
}

bool RadialSideTest(const double*, const double* wedge, const double* faceNormal)
{
    const double axisZ[3] = {0.0, 0.0, 1.0};
    double n[3];
    Cross(axisZ, faceNormal, n);
    // A face normal along the axis gives no horizontal direction to judge, so the test passes.
    if (Length(n) < kDegenerateLength)
        return true;
    if (Dot(n, wedge) < 0.0)
        for (int i = 0; i < 3; ++i)
            n[i] = -n[i];
    // n is horizontal, lies in the face and has been turned to the wedge's side; it must not point
    // towards the axis.
    return n[1] >= 0.0;
}

} // namespace prof
