#pragma once

#include "verifier/tests/qvvSweptSolidOracles.h"

#include <algorithm>
#include <cmath>

namespace qvvtest
{

// A convex revolved tool element placed at its lower end `base` with unit
// axis u: a frustum (radius r0 at the base, r1 a height further), or a ball
// of radius R around base + centreOffset u cut to the axial band
// [lowCut, highCut] about its centre.
struct ElementShape
{
    bool ball = false;
    double r0 = 0, r1 = 0, height = 0;
    double R = 0, centreOffset = 0, lowCut = 0, highCut = 0;
};

inline ElementShape FrustumShape(double r0, double r1, double height)
{
    ElementShape s;
    s.r0 = r0;
    s.r1 = r1;
    s.height = height;
    return s;
}

inline ElementShape BallShape(double R, double centreOffset, bool full)
{
    ElementShape s;
    s.ball = true;
    s.R = R;
    s.centreOffset = centreOffset;
    s.lowCut = -R;
    s.highCut = full ? R : 0.0;
    return s;
}

inline double Length(V3 a)
{
    return std::sqrt(Dot(a, a));
}

// Convex in q: <= 0 inside the element.
inline double ElementViolation(const ElementShape& s, V3 base, V3 u, V3 q)
{
    if (s.ball)
    {
        const V3 c = base + s.centreOffset * u;
        const double a = Dot(q - c, u);
        return std::max({Length(q - c) - s.R, a - s.highCut, s.lowCut - a});
    }
    const double a = Dot(q - base, u);
    const double rho = Length(q - base - a * u);
    const double r = s.r0 + (s.r1 - s.r0) * a / s.height;
    return std::max({-a, a - s.height, rho - r});
}

// The lowest point of the element on the vertical line through (x, y).
inline bool LowestOnLine(const ElementShape& s, V3 base, V3 u, double x, double y, double& z)
{
    const double reach = s.height + s.r0 + s.r1 + s.R + std::fabs(s.centreOffset) + 1.0;
    double lo = base.z - reach, hi = base.z + reach;
    auto g = [&](double zz) { return ElementViolation(s, base, u, V3{x, y, zz}); };
    // Golden sections: a step keeps one probe of the last (the ratio's square
    // is one less the ratio), so it costs one evaluation. 44 steps close the
    // bracket to 0.618^44 < 1e-9 of the reach, below (2/3)^50 of thirds-steps.
    const double golden = 0.5 * (std::sqrt(5.0) - 1.0);
    double a = lo, b = hi;
    double m1 = b - golden * (b - a), m2 = a + golden * (b - a);
    double g1 = g(m1), g2 = g(m2);
    // The inside of a convex violation is one interval: the first probe in it
    // bounds the bisection below as well as the minimum would.
    for (int step = 0; step < 44 && g1 > 0 && g2 > 0; ++step)
    {
        if (g1 <= g2)
        {
            b = m2;
            m2 = m1;
            g2 = g1;
            m1 = b - golden * (b - a);
            g1 = g(m1);
        }
        else
        {
            a = m1;
            m1 = m2;
            g1 = g2;
            m2 = a + golden * (b - a);
            g2 = g(m2);
        }
    }
    double inside = g1 <= 0 ? m1 : g2 <= 0 ? m2 : 0.5 * (a + b);
    if (g(inside) > 1e-12)
        return false;
    for (int k = 0; k < 40; ++k)
    {
        const double mid = 0.5 * (lo + inside);
        if (g(mid) <= 0)
            inside = mid;
        else
            lo = mid;
    }
    z = inside;
    return true;
}

// The lowest point of what the element sweeps from base to base + m (its
// lowest point over the line is convex in the move parameter).
inline bool LowestSwept(const ElementShape& s, V3 base, V3 u, V3 m, double x, double y, double& z,
                        int n = 16)
{
    // Far from the path in x-y: nothing.
    const double extent = s.height + s.r0 + s.r1 + s.R + std::fabs(s.centreOffset) + 0.1;
    const double mxy = m.x * m.x + m.y * m.y;
    double t0 = mxy > 0 ? ((x - base.x) * m.x + (y - base.y) * m.y) / mxy : 0.0;
    t0 = std::min(1.0, std::max(0.0, t0));
    const double dx = x - base.x - t0 * m.x, dy = y - base.y - t0 * m.y;
    if (dx * dx + dy * dy > extent * extent)
        return false;
    auto f = [&](double t)
    {
        double zz;
        return LowestOnLine(s, base + t * m, u, x, y, zz) ? zz : 1e300;
    };
    int best = -1;
    double bestZ = 1e300;
    for (int k = 0; k <= n; ++k)
    {
        const double v = f(double(k) / n);
        if (v < bestZ)
            bestZ = v, best = k;
    }
    if (best < 0)
        return false;
    const double feasible = double(best) / n;
    double a = std::max(0, best - 1) / double(n), b = std::min(n, best + 1) / double(n);
    // Golden sections, one new probe a step as in LowestOnLine: 22 steps close
    // the bracket below the (2/3)^25 of thirds-steps at half the evaluations.
    const double golden = 0.5 * (std::sqrt(5.0) - 1.0);
    double m1 = b - golden * (b - a), m2 = a + golden * (b - a);
    double f1 = f(m1), f2 = f(m2);
    bestZ = std::min({bestZ, f1, f2});
    for (int k = 0; k < 22; ++k)
    {
        // Both outside the feasible interval: keep the side of the known
        // feasible sample.
        const bool keepLeft = f1 >= 1e300 && f2 >= 1e300 ? feasible < m2 : f1 <= f2;
        if (keepLeft)
        {
            b = m2;
            m2 = m1;
            f2 = f1;
            m1 = b - golden * (b - a);
            f1 = f(m1);
            bestZ = std::min(bestZ, f1);
        }
        else
        {
            a = m1;
            m1 = m2;
            f1 = f2;
            m2 = a + golden * (b - a);
            f2 = f(m2);
            bestZ = std::min(bestZ, f2);
        }
    }
    z = bestZ;
    return true;
}

inline V3 MirrorZ(V3 a)
{
    return V3{a.x, a.y, -a.z};
}

// The lowest point of a chain of moves through the given element bases.
inline bool LowestChain(const ElementShape& s, const std::vector<V3>& bases, V3 u, double x,
                        double y, double& z, int samples = 16)
{
    bool any = false;
    z = 1e300;
    for (size_t k = 0; k + 1 < bases.size() || (k == 0 && bases.size() == 1); ++k)
    {
        const V3 m = bases.size() == 1 ? V3{0, 0, 0} : bases[k + 1] - bases[k];
        double zz;
        if (LowestSwept(s, bases[k], u, m, x, y, zz, samples))
        {
            any = true;
            z = std::min(z, zz);
        }
    }
    return any;
}

} // namespace qvvtest
