/*
 * Builds reference data for collision tests: solids of revolution, polynomials with known roots,
 * and two simple pieces. A polyline becomes a Profile whose elements drive the distance search and
 * whose radius function decides what counts as inside, so both must describe the same outline. The
 * polynomial functions share one coefficient order and chain together, with the output of
 * DurandKerner going into RealRoots. The ball answers its queries by formula, while the disc does
 * so for points only and passes its sweeps to a member piece. Both pieces raise mutable counters
 * inside const calls, and nothing here resets them.
 */
#pragma once

// Shared references of the collision-mathematics tests. The meridian
// profiles with exact arcs, the convex minimisers, the Rodrigues pose and the
// contact scan live in qvvCollisionProfileOracles.h; this header adds profiles
// given by a radius function or a polyline, polynomials from known roots with
// a Durand-Kerner reference in long double, and closed-form test pieces that
// count their queries, for testing the frame without the real pieces.

#include "verifier/collision/profExceptions.h"
#include "verifier/collision/profKreisscheibe.h"
#include "verifier/collision/profProfileHelpers.h"
#include "verifier/collision/profSimplices.h"
#include "verifier/collision/profTolerances.h"
#include "verifier/collision/profWerkzeug.h"
#include "verifier/tests/qvvCollisionProfileOracles.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace collision_oracle
{

// A convex solid of revolution from its meridian polyline (rho, z), bottom
// to top, both ends on the axis; the axis closes the region and is no part
// of the surface.
inline Profile PolylineProfile(const std::vector<std::pair<Real, Real>>& points)
{
    Profile p;
    // N points give N - 1 segments. Writing i + 1 < size() rather than i < size() - 1 keeps the
    // unsigned value from wrapping when the vector is empty.
    for (size_t i = 0; i + 1 < points.size(); ++i)
        p.elements.push_back(
            Segment(points[i].first, points[i].second, points[i + 1].first, points[i + 1].second));
    // front() and back() are unchecked, so the caller must pass at least one point.
    p.zLow = points.front().second;
    p.zHigh = points.back().second;
    // The points are captured by copy, because the profile can outlive the caller's vector.
    p.radius = [points](Real z)
    {
        // Starting from 0 makes every height outside the polyline return radius 0. Where two
        // segments share a height, the larger radius wins.
        Real best = 0;
        for (size_t i = 0; i + 1 < points.size(); ++i)
        {
            const Real z0 = points[i].second, z1 = points[i + 1].second;
            // A horizontal segment would divide by zero below. It counts only at exactly its own
            // height, with its outer end: (0, 0) to (2, 0) gives radius 2 at z = 0.
            if (z0 == z1)
            {
                if (z == z0)
                    best = std::max(best, std::max(points[i].first, points[i + 1].first));
                continue;
            }
            // Linear interpolation along the segment: from (2, 0) to (1, 4) at z = 1, s is 0.25
            // and the radius 1.75.
            const Real s = (z - z0) / (z1 - z0);
            if (s >= 0 && s <= 1)
                best =
                    std::max(best, points[i].first + s * (points[i + 1].first - points[i].first));
        }
        return best;
    };
    return p;
}

// A dense polyline of the profile radius(z) over [zLow, zHigh], closed by the
// bottom and top discs.
inline Profile FunctionProfile(Real zLow, Real zHigh, const std::function<Real(Real)>& radius,
                               int samples)
{
    std::vector<std::pair<Real, Real>> points;
    points.emplace_back(0, zLow);
    for (int i = 0; i <= samples; ++i)
    {
        // The multiplication by i must come before the division; i / samples on its own would be
        // an integer division and give 0 for all but the last sample. samples must be positive, as
        // 0 leads to 0 / 0.
        const Real z = zLow + (zHigh - zLow) * i / samples;
        points.emplace_back(radius(z), z);
    }
    points.emplace_back(0, zHigh);
    Profile p = PolylineProfile(points);
    // Replaces the interpolated radius with the given function, so the inside test follows the
    // true curve. Closest still measures to the chords, so the error of a distance depends on
    // samples. The range check keeps radius from being called outside [zLow, zHigh].
    p.radius = [=](Real z) { return z < zLow || z > zHigh ? Real(0) : radius(z); };
    return p;
}

// --- polynomials ---------------------------------------------------------------

// Coefficients, highest degree first, of lead * prod(x - root).
inline std::vector<Real> PolynomialFromRoots(const std::vector<Real>& roots, Real lead = 1)
{
    std::vector<Real> c{lead};
    for (Real r : roots)
    {
        // Multiplies the polynomial by (x - r). The appended 0 raises the degree, and running k
        // downwards means c[k - 1] still holds its old value. Roots 2 and 3 take {1} to {1, -2}
        // and then to {1, -5, 6}.
        c.push_back(0);
        for (size_t k = c.size() - 1; k > 0; --k)
            c[k] -= r * c[k - 1];
    }
    return c;
}

// |p(x)| / sum |a_k x^k|, coefficients highest first.
inline Real RelativeResidual(const std::vector<Real>& c, Real x)
{
    Real p = 0, scale = 0, power = 1;
    // Goes from the constant term upwards so that power can grow by one factor of x per step. For
    // {1, -5, 6} at x = 1, p is 2 and scale is 12, giving 1/6.
    for (size_t k = c.size(); k-- > 0;)
    {
        p += c[k] * power;
        scale += std::fabs(c[k] * power);
        power *= x;
    }
    // A scale of 0 means that every term vanished, so p is 0 as well and the division is avoided.
    return scale > 0 ? std::fabs(p) / scale : std::fabs(p);
}

// All complex roots by the Durand-Kerner iteration, coefficients highest first.
inline std::vector<std::complex<Real>> DurandKerner(const std::vector<Real>& c,
                                                    int iterations = 2000)
{
    typedef std::complex<Real> C;
    // The leading coefficient must not be zero, since everything below is divided by it. A lone
    // constant gives n = 0 and an empty result.
    const int n = static_cast<int>(c.size()) - 1;
    // Cauchy's bound: no root is larger in modulus than 1 + max|c_k / c_0|. For {1, -5, 6} that is
    // 7.
    Real bound = 0;
    for (int k = 1; k <= n; ++k)
        bound = std::max(bound, std::fabs(c[k] / c[0]));
    bound += 1;
    std::vector<C> z(n);
    const C seed(0.4L, 0.9L);
    // Spreads the starting values over the circle of radius bound, each turned by the seed's angle
    // from the one before. They must not all be real: with real coefficients the iteration would
    // then stay real and never reach a complex pair.
    for (int k = 0; k < n; ++k)
        z[k] = bound * std::pow(seed, k) / std::abs(std::pow(seed, k));
    auto eval = [&](const C& x)
    {
        C p = c[0];
        for (int k = 1; k <= n; ++k)
            p = p * x + c[k];
        // The update below holds for a leading coefficient of 1, hence the division by c[0].
        return p / c[0];
    };
    for (int it = 0; it < iterations; ++it)
    {
        Real change = 0;
        // Each estimate is overwritten at once, so later ones in the same pass already use the new
        // values.
        for (int i = 0; i < n; ++i)
        {
            C d = 1;
            for (int j = 0; j < n; ++j)
                if (j != i)
                    d *= z[i] - z[j];
            // Two coinciding estimates make the product zero; the tiny value keeps the quotient
            // defined.
            if (std::abs(d) == 0)
                d = C(1e-30L, 0);
            const C step = eval(z[i]) / d;
            z[i] -= step;
            // The step is measured relative to roots larger than 1 and absolutely for smaller
            // ones, so a root at 0 can also converge.
            change = std::max(change, std::abs(step) / std::max<Real>(1, std::abs(z[i])));
        }
        // If this is not met, the loop ends after the given number of iterations and the current
        // estimates are returned without any signal. Multiple roots converge slowly and are less
        // exact, which the tol passed to RealRoots must allow for.
        if (change < 1e-18L)
            break;
    }
    return z;
}

// The real roots among the Durand-Kerner roots, ascending: imaginary part
// below tol times the root's size.
inline std::vector<Real> RealRoots(const std::vector<std::complex<Real>>& z, Real tol)
{
    // The size is floored at 1. With tol = 1e-9, an imaginary part of 5e-8 passes at a root near
    // 100 (limit 1e-7) but not near 0.5 (limit 1e-9). Repeated roots stay repeated in the result.
    std::vector<Real> r;
    for (const auto& v : z)
        if (std::fabs(v.imag()) <= tol * std::max<Real>(1, std::abs(v)))
            r.push_back(v.real());
    std::sort(r.begin(), r.end());
    return r;
}

// --- test pieces ---------------------------------------------------------------

// A ball of radius r about (0, 0, zc), by its closed form; counts its queries.
class CountingSphere : public prof::Werkzeug
{
public:
    // The reach is the largest distance of a ball point from the local origin: r = 2 and zc = -3
    // give 5.
    CountingSphere(double r, double zc) : m_r(r), m_zc(zc) { m_reach = r + std::fabs(zc); }

    // dist and normal are written even when the result is false, which means that the normal lies
    // outside the wedge. A side is written only if its wedge vector is given.
    bool PointDistance(const double P[3], const double* wedgeLow, int* sideLow,
                       const double* wedgeHigh, int* sideHigh, double normal[3],
                       double* dist) const override
    {
        ++m_calls;
        const double v[3] = {P[0], P[1], P[2] - m_zc};
        const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        *dist = l - m_r;
        // At the centre no direction is preferred, so +z is chosen. This returns before the wedge
        // tests and leaves both sides as the caller set them.
        if (l < 1e-300)
        {
            normal[0] = normal[1] = 0.0;
            normal[2] = 1.0;
            return true;
        }
        for (int i = 0; i < 3; ++i)
            normal[i] = v[i] / l;
        bool result = true;
        if (wedgeLow)
        {
            *sideLow = prof::SignEps(Dot3(normal, wedgeLow));
            result = result && *sideLow <= 0;
        }
        // Evaluated even if the low test has failed, so that both sides are reported.
        if (wedgeHigh)
        {
            *sideHigh = prof::SignEps(Dot3(normal, wedgeHigh));
            result = result && *sideHigh >= 0;
        }
        return result;
    }
    bool LineDistance(const double Q[3], const double dir[3], const double* wedge, const double*,
                      double normal[3], double* dist) const override
    {
        ++m_calls;
        const double v[3] = {Q[0], Q[1], Q[2] - m_zc};
        // Parameter of the line point nearest the centre. dir need not have unit length but must
        // not be zero. With zc = 0, Q = (3, 4, 0) and dir = (0, 2, 0), t is -2, x is (3, 0, 0) and
        // l is 3.
        const double t = -Dot3(v, dir) / Dot3(dir, dir);
        const double x[3] = {v[0] + t * dir[0], v[1] + t * dir[1], v[2] + t * dir[2]};
        const double l = std::sqrt(Dot3(x, x));
        *dist = l - m_r;
        if (l < 1e-300)
        {
            // Any direction normal to the line.
            const double a[3] = {1.0, 0.0, 0.0};
            const double b[3] = {0.0, 1.0, 0.0};
            // Takes the x or y axis, whichever has the smaller component in dir, so it cannot be
            // parallel to dir and the projection below leaves a nonzero vector.
            const double* e = std::fabs(dir[0]) < std::fabs(dir[1]) ? a : b;
            const double s = Dot3(e, dir) / Dot3(dir, dir);
            for (int i = 0; i < 3; ++i)
                normal[i] = e[i] - s * dir[i];
            const double n = std::sqrt(Dot3(normal, normal));
            for (int i = 0; i < 3; ++i)
                normal[i] /= n;
        }
        else
            for (int i = 0; i < 3; ++i)
                normal[i] = x[i] / l;
        // A null wedge accepts every normal; otherwise the normal may fall short of the wedge by
        // the sign tolerance.
        return !(wedge && Dot3(normal, wedge) < -prof::kSignTolerance);
    }
    double PlaneDistance(const double Q[3], const double n[3], double normal[3]) const override
    {
        ++m_calls;
        // Signed height of the centre above the plane, a true distance only for unit n. The normal
        // is flipped to point from the centre to the plane: for h = 5 and r = 2 it is -n and the
        // result is 3. A cutting plane gives a negative value.
        const double h = (0.0 - Q[0]) * n[0] + (0.0 - Q[1]) * n[1] + (m_zc - Q[2]) * n[2];
        const double s = h > 0.0 ? -1.0 : 1.0;
        for (int i = 0; i < 3; ++i)
            normal[i] = s * n[i];
        return std::fabs(h) - m_r;
    }
    // The contact variants run the const query, which does the counting, and then derive the
    // contact point from its normal, even when the wedge test fails.
    bool PointContact(const double P[3], const double* wedgeLow, int* sideLow,
                      const double* wedgeHigh, int* sideHigh, double normal[3],
                      double* dist) override
    {
        const bool r = PointDistance(P, wedgeLow, sideLow, wedgeHigh, sideHigh, normal, dist);
        SetContact(normal);
        return r;
    }
    bool LineContact(const double Q[3], const double dir[3], const double* wedge,
                     const double* faceNormal, double normal[3], double* dist) override
    {
        const bool r = LineDistance(Q, dir, wedge, faceNormal, normal, dist);
        SetContact(normal);
        return r;
    }
    double PlaneContact(const double Q[3], const double n[3], double normal[3]) override
    {
        const double d = PlaneDistance(Q, n, normal);
        SetContact(normal);
        return d;
    }
    double RadiusAt(double z) const override
    {
        const double h = z - m_zc;
        return std::fabs(h) > m_r ? 0.0 : std::sqrt(m_r * m_r - h * h);
    }

    // The sweeps in closed form: the ball moved by t u holds P when
    // |P - C - t u| <= r.
    int PointSweep(const prof::Punkt* P, const double u[3], double t[2]) const override
    {
        ++m_pointSweeps;
        const Real v[3] = {P->m_p[0], P->m_p[1], P->m_p[2] - m_zc};
        const Real a = Real(u[0]) * u[0] + Real(u[1]) * u[1] + Real(u[2]) * u[2];
        // Rejects a direction shorter than about 1e-9; the negated form also catches NaN.
        if (!(a > 1e-18L))
            throw prof::Werkzeugfehler();
        // Solves t^2 - 2bt + c = 0, the sphere equation divided by a. With v = (5, 0, 0), u = (1,
        // 0, 0) and r = 2, b is 5, c is 21 and disc is 4, so t is 3 and 7. Long double limits the
        // cancellation in b * b - c near grazing, where both times coincide.
        const Real b = (v[0] * u[0] + v[1] * u[1] + v[2] * u[2]) / a;
        const Real c = (v[0] * v[0] + v[1] * v[1] + v[2] * v[2] - Real(m_r) * m_r) / a;
        const Real disc = b * b - c;
        if (disc < 0)
            return 0;
        const Real w = std::sqrt(disc);
        t[0] = static_cast<double>(b - w);
        t[1] = static_cast<double>(b + w);
        return 2;
    }
    int PlaneSectionPoint(const double n[3], double offset, double out[3]) const override
    {
        // Signed distance of the centre from the plane n.x + offset = 0, for unit n. The point
        // returned is the centre's foot on that plane: zc = 2, n = +z and offset = -3 give s = -1
        // and z = 3. A plane missing the ball by no more than the tolerance still counts.
        const double s = n[2] * m_zc + offset;
        if (std::fabs(s) > m_r + prof::kDegenerateLength)
            return 0;
        out[0] = -s * n[0];
        out[1] = -s * n[1];
        out[2] = m_zc - s * n[2];
        return 1;
    }
    void SupportFeatures(const double v[3], double, prof::SupportFeature* maxSide,
                         prof::SupportFeature* minSide) const override
    {
        // The two features are the ball's farthest points along v and against it, so v must not be
        // zero.
        const double l = std::sqrt(Dot3(v, v));
        maxSide->m_kind = minSide->m_kind = 0;
        for (int i = 0; i < 3; ++i)
        {
            maxSide->m_first[i] = m_r * v[i] / l;
            minSide->m_first[i] = -m_r * v[i] / l;
        }
        maxSide->m_first[2] += m_zc;
        minSide->m_first[2] += m_zc;
    }
    int NormalSide(const double S[3], const double d[3], const double*, int) const override
    {
        // The vector from the centre to S points along the outward normal, so its sign against d
        // is enough without normalising.
        const double v[3] = {S[0], S[1], S[2] - m_zc};
        return prof::SignEps(Dot3(v, d));
    }
    // The section circle's points extreme along m reach the edge line.
    void EdgeSweep(const prof::Kante* edge, const double e[3], const double n[3], double a,
                   const double m[3], double b, double* tEin, int skipEin, double* uEin,
                   double* tAus, int skipAus, double* uAus, int, const double*, int, const double*,
                   const double*) const override
    {
        ++m_edgeSweeps;
        // f is the centre's signed distance from the plane n.x + a = 0 and rho the radius of the
        // section circle, clamped to 0 if the plane misses the ball. For r = 5 and f = -3, rho is
        // 4.
        const double f = n[2] * m_zc + a;
        const double rho = std::sqrt(std::max(m_r * m_r - f * f, 0.0));
        double ends[2][3];
        double times[2];
        for (int k = 0; k < 2; ++k)
        {
            const double s = k == 0 ? rho : -rho;
            for (int i = 0; i < 3; ++i)
                ends[k][i] = -f * n[i] + s * m[i];
            ends[k][2] += m_zc;
            // Time at which this end, moving along e, satisfies m.x + b = 0. m.e must not be zero.
            // Ends at 4 and -4 along m, with b = -10 and m.e = 1, arrive at 6 and 14.
            times[k] = -(Dot3(m, ends[k]) + b) / Dot3(m, e);
        }
        // The sign of m.e decides which end arrives first, so the ends are ordered by time and not
        // by index.
        const int first = times[0] <= times[1] ? 0 : 1;
        const int halves[2] = {first, 1 - first};
        for (int k = 0; k < 2; ++k)
        {
            // A skipped half leaves its outputs untouched and its edge parameter unchecked.
            if (k == 0 ? skipEin : skipAus)
                continue;
            const int q = halves[k];
            double X[3];
            for (int i = 0; i < 3; ++i)
                X[i] = ends[q][i] + times[q] * e[i];
            const double u = edge->Parameter(X);
            if (!prof::EdgeParameterInRange(u, 0.0))
                prof::ThrowEdgeParameter(k == 0, u);
            *(k == 0 ? tEin : tAus) = times[q];
            *(k == 0 ? uEin : uAus) = u;
        }
    }

    double m_r;
    double m_zc;
    // Counts point, line and plane queries, including those made through the contact variants. The
    // counters are plain ints changed in const methods, so one object must not be queried from
    // several threads at once.
    mutable int m_calls = 0;
    mutable int m_pointSweeps = 0;
    mutable int m_edgeSweeps = 0;

private:
    static double Dot3(const double a[3], const double b[3])
    {
        return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    }
    // Expects a unit normal; the point is in the piece's local coordinates.
    void SetContact(const double normal[3])
    {
        m_contactPoint[0] = m_r * normal[0];
        m_contactPoint[1] = m_r * normal[1];
        m_contactPoint[2] = m_zc + m_r * normal[2];
    }
};

// A flat disc of radius R at height h, without inside (distance >= 0): its
// point queries by their closed form, its sweeps those of prof::Kreisscheibe.
class CountingDisc : public prof::Werkzeug
{
public:
    CountingDisc(double R, double h) : m_R(R), m_h(h) { m_reach = std::sqrt(R * R + h * h); }

    // The wedge arguments are ignored, the sides are never written and the result is always true.
    bool PointDistance(const double P[3], const double*, int*, const double*, int*,
                       double normal[3], double* dist) const override
    {
        ++m_calls;
        const double rho = std::sqrt(P[0] * P[0] + P[1] * P[1]);
        const double dz = P[2] - m_h;
        // Over or under the disc the nearest point lies straight along z. A point on the disc gets
        // distance 0 and the normal +z.
        if (rho <= m_R)
        {
            *dist = std::fabs(dz);
            normal[0] = normal[1] = 0.0;
            normal[2] = dz < 0.0 ? -1.0 : 1.0;
            return true;
        }
        // Beyond the edge the nearest point is on the rim. rho exceeds m_R here, so neither
        // divisor is zero. R = 3, h = 0 and P = (6, 0, 4) give dr = 3, dz = 4, distance 5 and
        // normal (0.6, 0, 0.8).
        const double dr = rho - m_R;
        *dist = std::sqrt(dr * dr + dz * dz);
        normal[0] = dr * P[0] / rho / *dist;
        normal[1] = dr * P[1] / rho / *dist;
        normal[2] = dz / *dist;
        return true;
    }
    bool LineDistance(const double*, const double*, const double*, const double*, double*,
                      double*) const override
    {
        // Line and plane queries throw, so a test that reaches them stops instead of going on with
        // an unset distance.
        throw prof::Werkzeugfehler();
    }
    double PlaneDistance(const double*, const double*, double*) const override
    {
        throw prof::Werkzeugfehler();
    }
    bool PointContact(const double P[3], const double* wl, int* sl, const double* wh, int* sh,
                      double normal[3], double* dist) override
    {
        return PointDistance(P, wl, sl, wh, sh, normal, dist);
    }
    bool LineContact(const double*, const double*, const double*, const double*, double*,
                     double*) override
    {
        throw prof::Werkzeugfehler();
    }
    double PlaneContact(const double*, const double*, double*) override
    {
        throw prof::Werkzeugfehler();
    }
    // The disc has no thickness, so only the exact height m_h gives a radius.
    double RadiusAt(double z) const override { return z == m_h ? m_R : 0.0; }

    // The sweeps are the disc's own, counted.
    int PointSweep(const prof::Punkt* P, const double dir[3], double t[2]) const override
    {
        ++m_pointSweeps;
        return m_disc.PointSweep(P, dir, t);
    }
    int PlaneSectionPoint(const double n[3], double offset, double out[3]) const override
    {
        return m_disc.PlaneSectionPoint(n, offset, out);
    }
    void SupportFeatures(const double dir[3], double offset, prof::SupportFeature* maxSide,
                         prof::SupportFeature* minSide) const override
    {
        m_disc.SupportFeatures(dir, offset, maxSide, minSide);
    }
    int NormalSide(const double S[3], const double d[3], const double* motion,
                   int sense) const override
    {
        return m_disc.NormalSide(S, d, motion, sense);
    }
    void EdgeSweep(const prof::Kante* edge, const double e[3], const double n[3], double a,
                   const double m[3], double b, double* tEin, int skipEin, double* uEin,
                   double* tAus, int skipAus, double* uAus, int startResult,
                   const double* startInterval, int endResult, const double* endInterval,
                   const double* sectionPoint) const override
    {
        ++m_edgeSweeps;
        m_disc.EdgeSweep(edge, e, n, a, m, b, tEin, skipEin, uEin, tAus, skipAus, uAus, startResult,
                         startInterval, endResult, endInterval, sectionPoint);
    }

    double m_R;
    double m_h;
    mutable int m_calls = 0;
    mutable int m_pointSweeps = 0;
    mutable int m_edgeSweeps = 0;

private:
    // Built from m_R and m_h, which must stay declared above it because members are initialised in
    // declaration order. Changing those two later does not alter this disc.
    prof::Kreisscheibe m_disc{m_R, m_h};
};

} // namespace collision_oracle
