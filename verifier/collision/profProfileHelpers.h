#pragma once

#include "verifier/collision/profExceptions.h"
#include "verifier/collision/profTolerances.h"
#include "verifier/collision/profVector.h"

#include <cmath>
#include <cstdio>

// Small routines the tool pieces share; internal to the pieces.

namespace prof
{

// The wedge rule of the point queries: the sides are the SignEps of the
// normal against each given wedge vector; true when P is the closest point of
// the feature being tested.
inline bool PointWedgeResult(const double normal[3], const double* wedgeLow, int* sideLow,
                             const double* wedgeHigh, int* sideHigh)
{
    bool result = true;
    if (wedgeLow)
    {
        const int side = SignEps(Dot(normal, wedgeLow));
        if (sideLow)
            *sideLow = side;
        result = result && side <= 0;
    }
    if (wedgeHigh)
    {
        const int side = SignEps(Dot(normal, wedgeHigh));
        if (sideHigh)
            *sideHigh = side;
        result = result && side >= 0;
    }
    return result;
}

// The point query's tail once normal holds the offset from the nearest
// feature point: dist is its length less inset, normal is made unit; at no
// offset dist = -inset and the point is taken as closest.
inline bool OffsetPointResult(double normal[3], double inset, const double* wedgeLow, int* sideLow,
                              const double* wedgeHigh, int* sideHigh, double* dist)
{
    const double length = Length(normal);
    if (length < kDegenerateLength)
    {
        // 0.0 - inset keeps a disc's touching distance +0.
        *dist = 0.0 - inset;
        return true;
    }
    *dist = length - inset;
    for (int i = 0; i < 3; ++i)
        normal[i] /= length;
    return PointWedgeResult(normal, wedgeLow, sideLow, wedgeHigh, sideHigh);
}

// The accepted band of an edge sweep's contact parameter: the edge widened by
// margin (a fraction of the edge) and the degenerate length. A NaN from a
// degenerate sweep is out of range.
inline bool EdgeParameterInRange(double u, double margin)
{
    return u >= -margin - kDegenerateLength && u <= 1.0 + margin + kDegenerateLength;
}

// An edge sweep whose entry or exit parameter leaves the edge's band: the
// value goes to stderr for the log, then the sweep fails.
[[noreturn]] inline void ThrowEdgeParameter(bool entry, double u)
{
    if (entry)
        std::fprintf(stderr, "lambda_ein passt nicht: %.10f\n", u);
    else
        std::fprintf(stderr, "lambda_aus passt nicht: %.10f\n", u);
    throw Werkzeugfehler();
}

// A point sweep whose equation has no root where the piece needs one.
[[noreturn]] inline void ThrowMissingSolution()
{
    std::fputs("erforderliche Loesung anscheinend nicht vorhanden!", stderr);
    throw Werkzeugfehler();
}

inline void SetVector(double out[3], double x, double y, double z)
{
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// The turn about z that takes a point of plan distance rho to (0, rho, z);
// the identity for a point on the axis.
struct MeridianFrame
{
    MeridianFrame(const double P[3])
    {
        const double rho = Length2(P);
        if (rho >= kDegenerateLength)
        {
            m_identity = false;
            m_c = P[1] / rho;
            m_s = P[0] / rho;
        }
    }

    // Rows (c, -s, 0), (s, c, 0), (0, 0, 1) with c = P.y/rho, s = P.x/rho.
    void Turn(const double v[3], double out[3]) const
    {
        if (m_identity)
        {
            out[0] = v[0];
            out[1] = v[1];
            out[2] = v[2];
            return;
        }
        const double x = m_c * v[0] - m_s * v[1];
        const double y = m_s * v[0] + m_c * v[1];
        out[0] = x;
        out[1] = y;
        out[2] = v[2];
    }
    void TurnBack(const double v[3], double out[3]) const
    {
        if (m_identity)
        {
            out[0] = v[0];
            out[1] = v[1];
            out[2] = v[2];
            return;
        }
        const double x = m_c * v[0] + m_s * v[1];
        const double y = -m_s * v[0] + m_c * v[1];
        out[0] = x;
        out[1] = y;
        out[2] = v[2];
    }

    bool m_identity = true;
    double m_c = 1.0;
    double m_s = 0.0;
};

// How a bracket search ends: at a value within zero, or at a bracket the
// search accepts, where Pegasus steps give its midpoint or, without midpoint,
// their newest point. steps, if given, counts the evaluations of f.
struct RootSearch
{
    double zero;
    bool midpoint = true;
    long long* steps = nullptr;
};

// The root of f in the bracket from x0 to x1 (f0, f1 of opposite signs, x1
// the newer end): Pegasus regula falsi, then halving of what is left when it
// stalls, each capped at kRootSearchSteps; a bracket that still has not
// closed throws Werkzeugfehler. resolved(x0, x1) accepts a bracket. A
// non-finite value ends the Pegasus steps; while halving it fails.
template <typename Function, typename Resolved>
double BracketRoot(const Function& f, const Resolved& resolved, double x0, double f0, double x1,
                   double f1, const RootSearch& search)
{
    if (!(std::abs(f0) > search.zero))
        return x0;
    for (int step = 0; step < kRootSearchSteps; ++step)
    {
        if (resolved(x0, x1))
            return search.midpoint ? 0.5 * (x0 + x1) : x1;
        if (!(std::abs(f1) > search.zero))
            return x1;
        if (search.steps)
            ++*search.steps;
        const double x2 = x1 - f1 * (x1 - x0) / (f1 - f0);
        const double f2 = f(x2);
        if (!std::isfinite(f2))
            break;
        if (f2 * f1 < 0.0)
        {
            x0 = x1;
            f0 = f1;
        }
        else
            f0 *= f1 / (f1 + f2);
        x1 = x2;
        f1 = f2;
    }
    // Pegasus keeps the sign change between x0 and x1: halve it.
    const bool negativeAtX1 = f1 < 0.0;
    for (int step = 0; step < kRootSearchSteps; ++step)
    {
        const double xm = 0.5 * (x0 + x1);
        if (resolved(x0, x1))
            return xm;
        if (search.steps)
            ++*search.steps;
        const double fm = f(xm);
        if (!std::isfinite(fm))
            throw Werkzeugfehler();
        if (!(std::abs(fm) > search.zero))
            return xm;
        if ((fm < 0.0) == negativeAtX1)
            x1 = xm;
        else
            x0 = xm;
    }
    throw Werkzeugfehler();
}

// The same with a plain bracket width.
template <typename Function>
double BracketRoot(const Function& f, double x0, double f0, double x1, double f1, double width,
                   const RootSearch& search)
{
    auto narrow = [width](double a, double b) { return !(std::abs(b - a) > width); };
    return BracketRoot(f, narrow, x0, f0, x1, f1, search);
}

// A line this close to horizontal is measured as its segment: its meridian
// hyperbola would be too flat to solve.
constexpr double kFlatRise = 1e-6;
constexpr double kFlatRatioSquared = 1e9;

inline bool NearlyHorizontalLine(double horizontal, double dz)
{
    if (std::abs(dz) < kFlatRise)
        return true;
    const double ratio = horizontal / dz;
    return ratio * ratio > kFlatRatioSquared;
}

} // namespace prof
