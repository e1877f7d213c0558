/*
 * Answers distance, contact, sweep and support queries for two lenses symmetric about the z axis:
 * one bounded by two spherical caps, the other with flat discs of radius f joined to the rim by
 * arcs. Both classes copy their fields into a Shape, and shared functions then work mostly in the
 * meridian half plane of radius rho and height z. A query classifies its nearest feature as flat,
 * arc, rim or middle plane and measures against that. The same function serves distance and
 * contact: a null contact pointer leaves the object untouched, m_contactPoint records the point.
 * Point and edge sweeps have separate versions for each lens.
 */
#include "verifier/collision/profLinse.h"

#include "verifier/collision/profExceptions.h"
#include "verifier/collision/profMeridian.h"
#include "verifier/collision/profPolynomial.h"
#include "verifier/collision/profProfileHelpers.h"
#include "verifier/collision/profSimplices.h"
#include "verifier/collision/profTolerances.h"
#include "verifier/collision/profVector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace prof
{

namespace
{

// Used as slack on lengths and also on dimensionless values such as slopes and segment parameters,
// so it does not scale with the size of the lens.
constexpr double kEps = kDegenerateLength;
constexpr double kPi = 3.14159265358979323846;
// Newton steps that finish each root of the flat lens's point sweep.
constexpr int kSweepPolishSteps = 10;

// The shape of either lens; the plain lens is the flat one with f = 0 and
// differs only where its own closed forms are simpler.
struct Shape
{
    explicit Shape(const Linse_flach& p)
        : h(p.m_height), D(p.m_diameter), f(p.m_flatRadius), z0(p.m_zBottom), zm(p.m_zMid),
          z1(p.m_zTop), zu(p.m_zUpperCentre), zl(p.m_zLowerCentre), R(p.m_arcRadius), plain(false)
    {
        Finish(p.m_upperRimLine, p.m_lowerRimLine);
    }
    explicit Shape(const Linse& p)
        : h(p.m_height), D(p.m_diameter), f(0.0), z0(p.m_zBottom), zm(p.m_zMid), z1(p.m_zTop),
          zu(p.m_zUpperCentre), zl(p.m_zLowerCentre), R(p.m_arcRadius), plain(true)
    {
        Finish(p.m_upperRimLine, p.m_lowerRimLine);
    }
    void Finish(const double* upper, const double* lower)
    {
        // l is the height of the middle plane above the upper arc's centre, and by symmetry the
        // lower centre lies l above the middle. c is the radial width of an arc from flat to rim.
        l = zm - zu;
        c = D / 2.0 - f;
        for (int i = 0; i < 3; ++i)
        {
            L1[i] = upper[i];
            L2[i] = lower[i];
        }
    }

    // Signed distances of a meridian point from the two lines that join an arc centre to the rim.
    // Both are zero at the rim, and both are positive exactly in the region whose nearest lens
    // point is the rim.
    double Rim1(double z, double rho) const { return L1[0] * z + L1[1] * rho + L1[2]; }
    double Rim2(double z, double rho) const { return L2[0] * z + L2[1] * rho + L2[2]; }
    // Over the flat (the axis for the plain lens).
    bool OverFlat(double rho) const { return plain ? rho < kEps : rho <= f + kEps; }

    double h, D, f, z0, zm, z1, zu, zl, R, l, c;
    double L1[3], L2[3];
    bool plain;
};

// The rim lines and the reach of a lens with the fields already stored.
template <typename Lens> void SetRimLines(Lens* p, double f)
{
    // Needs the centres and the diameter to be stored already. With height 2, diameter 6, f = 0
    // and z0 = 0, c = 3, l = 4 and the upper centre is at -3, so the upper line becomes -0.6 z +
    // 0.8 rho - 1.8, which is zero at the rim (z = 1, rho = 3).
    const double c = p->m_diameter / 2.0 - f;
    const double l = p->m_zMid - p->m_zUpperCentre;
    double* L1 = p->m_upperRimLine;
    double* L2 = p->m_lowerRimLine;
    L1[0] = -c;
    L1[1] = l;
    L1[2] = 0.0;
    Normalize2(L1);
    // The offset is computed after the normalisation, so that the line passes through the arc
    // centre (z, rho) = (zUpperCentre, f) in the scaled coefficients.
    L1[2] = -(L1[0] * p->m_zUpperCentre + L1[1] * f);
    L2[0] = c;
    L2[1] = l;
    L2[2] = 0.0;
    Normalize2(L2);
    L2[2] = -(L2[0] * p->m_zLowerCentre + L2[1] * f);
}

// Point query in the meridian frame of P. line selects the line form of
// the wedge rule (wedge in low, faceNormal in high); contact may be null.
bool PointQuery(const Shape& s, const double P[3], const double* wedgeLow, int* sideLow,
                const double* wedgeHigh, int* sideHigh, bool line, double normal[3], double* dist,
                double* contact)
{
    SetVector(normal, 0.0, 0.0, 0.0);
    // The turn about z puts P at (0, rho, z). The wedge vectors must be turned by the same frame,
    // as they are compared with the local normal n further down.
    const MeridianFrame frame(P);
    const double rho = Length2(P);
    const double z = P[2];
    double wl[3], wh[3];
    if (wedgeLow)
        frame.Turn(wedgeLow, wl);
    if (wedgeHigh)
        frame.Turn(wedgeHigh, wh);
    auto setContact = [&](double r, double zc)
    {
        if (!contact)
            return;
        const double local[3] = {0.0, r, zc};
        frame.TurnBack(local, contact);
    };
    auto keepPoint = [&]()
    {
        if (contact)
            SetVector(contact, P[0], P[1], P[2]);
    };

    double n[3] = {0.0, 0.0, 0.0};
    if (s.OverFlat(rho))
    {
        // Both faces are equally near, so no normal is chosen: it stays zero, the side outputs are
        // not written and the query accepts.
        if (std::abs(z - s.zm) < kEps)
        {
            *dist = -s.h / 2.0;
            keepPoint();
            return true;
        }
        if (z > s.zm)
        {
            n[2] = 1.0;
            *dist = z - s.z1;
            // On or above the face the contact lies on the face straight below the point; inside
            // the lens the point itself is the contact.
            if (*dist >= 0.0)
                setContact(rho, s.z1);
            else
                keepPoint();
        }
        else
        {
            n[2] = -1.0;
            *dist = s.z0 - z;
            if (*dist >= 0.0)
                setContact(rho, s.z0);
            else
                keepPoint();
        }
    }
    else if (s.Rim1(z, rho) > kEps && s.Rim2(z, rho) > kEps)
    {
        // One classification of the rim wedge for distance and contact, so
        // that both agree on every point.
        n[1] = rho - s.D / 2.0;
        n[2] = z - s.zm;
        *dist = Length(n);
        n[1] /= *dist;
        n[2] /= *dist;
        setContact(s.D / 2.0, s.zm);
    }
    else if (std::abs(z - s.zm) < kEps && rho <= s.D / 2.0 && s.l >= kEps)
    {
        // Between flat and rim on the middle plane the nearest points form a
        // fan: the normal is not unique and stays zero. Arcs that meet
        // without a rim (a sphere) have one normal there.
        const double arc = std::hypot(rho - s.f, z - s.zu) - s.R;
        *dist = std::min(0.0, arc);
        keepPoint();
        if (line)
            return wedgeLow ? FanEdgeTest(wl, wedgeHigh ? wh : nullptr) : true;
        // The first argument is the steepness of the two arc normals that bound the fan: height l
        // against radius rho - f. With l = 4 and rho - f = 2 the normals run from slope -2 to 2.
        return FanWedgeTest(-s.l / (rho - s.f), wedgeLow ? wl : nullptr, sideLow,
                            wedgeHigh ? wh : nullptr, sideHigh);
    }
    else
    {
        // An arc's centre lies on the far side of the middle plane, or on it when l is zero: the
        // upper arc is measured from the lower centre height zu.
        const double C = z > s.zm ? s.zu : s.zl;
        n[1] = rho - s.f;
        n[2] = z - C;
        const double length = Length(n);
        // At the arc centre every direction is equally near, so the normal stays zero and the
        // depth is the full arc radius.
        if (length < kEps)
        {
            *dist = -s.R;
            keepPoint();
            return true;
        }
        *dist = length - s.R;
        n[1] /= length;
        n[2] /= length;
        if (length <= s.R)
            keepPoint();
        else
            setContact(s.f + s.R * n[1], C + s.R * n[2]);
    }
    frame.TurnBack(n, normal);
    // In the line form one wedge vector is tested against the normal, with a small tolerance so
    // that perpendicular directions still count.
    if (line)
        return !wedgeLow || Dot(n, wl) >= -kSignTolerance;
    return PointWedgeResult(n, wedgeLow ? wl : nullptr, sideLow, wedgeHigh ? wh : nullptr,
                            sideHigh);
}

bool LinePointQuery(const Shape& s, const double X[3], const double* wedge,
                    const double* faceNormal, double normal[3], double* dist, double* contact)
{
    // The face normal is meaningful only together with a wedge and is dropped without one.
    return PointQuery(s, X, wedge, nullptr, wedge ? faceNormal : nullptr, nullptr, true, normal,
                      dist, contact);
}

// Foot height of the meridian point (zc, rc) on the line's hyperbola.
double Foot(const Shape& s, const Hyperbola& para, double zc, double rc)
{
    double zFoot = zc;
    // The distance functions are called for the foot height they write; the distances themselves
    // are not needed. A plain lens's arc centre lies on the axis and can use the axis form.
    if (s.plain && rc == 0.0)
        AxisPointHyperbolaDistance(&para, zc, &zFoot);
    else
    {
        const double q[2] = {zc, rc};
        MeridianPointHyperbolaDistance(q, &para, &zFoot);
    }
    return zFoot;
}

bool LineQuery(const Shape& s, const double Q[3], const double d[3], const double* wedge,
               const double* faceNormal, double normal[3], double* dist, double* contact)
{
    SetVector(normal, 0.0, 0.0, 0.0);
    auto evaluate = [&](const double X[3])
    { return LinePointQuery(s, X, wedge, faceNormal, normal, dist, contact); };
    // Finds the line's point at a given height. It divides by d[2], so the branches for horizontal
    // lines must not use it.
    auto atHeight = [&](double z, double X[3]) { Combine(1.0, Q, (z - Q[2]) / d[2], d, X); };
    // A line that crosses the middle plane over the flat reaches the greatest depth, half the
    // height. No normal is unique there, so it keeps its initial zero and the wedge is not
    // consulted.
    auto deepest = [&](const double X[3])
    {
        *dist = -s.h / 2.0;
        if (contact)
            SetVector(contact, X[0], X[1], X[2]);
        return true;
    };

    const double hd = Length2(d);
    // A vertical line keeps one radius, and the lens is widest at the middle plane, so the point
    // at that height decides the distance.
    if (hd < kEps)
    {
        const double rho = Length2(Q);
        const double X[3] = {Q[0], Q[1], s.zm};
        if (rho > s.D / 2.0 + kEps)
        {
            SetVector(normal, Q[0] / rho, Q[1] / rho, 0.0);
            *dist = rho - s.D / 2.0;
            // The rim point: the piece's point nearest the line.
            if (contact)
                SetVector(contact, s.D / 2.0 * Q[0] / rho, s.D / 2.0 * Q[1] / rho, s.zm);
            return !(wedge && Dot(normal, wedge) < 0.0);
        }
        if (s.OverFlat(rho))
            return deepest(X);
        return evaluate(X);
    }

    // The line parameter at which the horizontal distance to the axis is smallest; F is that
    // point.
    const double s0 = -Dot2(Q, d) / (hd * hd);
    double F[3];
    Combine(1.0, Q, s0, d, F);
    const double rhoF = Length2(F);
    double X[3];
    // A line that is skew to the axis traces the hyperbola rho^2 = A (z - F.z)^2 + rhoF^2 in the
    // meridian, with A the square of horizontal over vertical travel. The later branches take the
    // cases where this form degenerates.
    if (rhoF >= kEps && !NearlyHorizontalLine(hd, d[2]))
    {
        const double ratio = hd / d[2];
        const Hyperbola para = {ratio * ratio, F[2], rhoF};
        const double rm = HyperbolaRadius(&para, s.zm);
        if (s.OverFlat(rm))
        {
            atHeight(s.zm, X);
            return deepest(X);
        }
        // The trace's slope d(rho)/dz at the middle plane. Its sign tells where the line comes
        // closer to the axis: upwards when negative, downwards when positive.
        const double sm = para.m_A * (s.zm - F[2]) / rm;
        double zStar = s.zm;
        if (rm > s.D / 2.0 + kEps)
        {
            auto slope = [&](double z)
            { return para.m_A * (z - F[2]) / HyperbolaRadius(&para, z); };
            if (std::abs(sm) < kEps)
                zStar = s.zm;
            else if (sm <= 0.0)
            {
                // Without a height offset between centre and middle plane the rim line has no
                // finite slope in z, and the foot of the arc centre is taken directly.
                if (std::abs(s.L1[1]) < kEps)
                    zStar = Foot(s, para, s.zu, s.f);
                else
                {
                    // The rim line written as rho = k1 z + q1. If the trace falls more steeply
                    // than the arc's tangent at the rim where it crosses this line, its nearest
                    // feature is the upper arc; otherwise it is the rim itself.
                    const double k1 = -s.L1[0] / s.L1[1];
                    const double q1 = s.D / 2.0 - k1 * s.zm;
                    double roots[2];
                    const int count = HyperbolaLineIntersections(&para, k1, q1, roots);
                    if (count > 0 && slope(roots[0]) < s.L1[1] / s.L1[0])
                        zStar = Foot(s, para, s.zu, s.f);
                    else
                        zStar = Foot(s, para, s.zm, s.D / 2.0);
                }
            }
            else
            {
                if (std::abs(s.L2[1]) < kEps)
                    zStar = Foot(s, para, s.zl, s.f);
                else
                {
                    const double k2 = -s.L2[0] / s.L2[1];
                    const double q2 = s.D / 2.0 - k2 * s.zm;
                    double roots[2];
                    const int count = HyperbolaLineIntersections(&para, k2, q2, roots);
                    // Mirror of the upper case: the last crossing is examined and the limiting
                    // tangent slope is positive.
                    if (count > 0 && slope(roots[count - 1]) > s.L2[1] / s.L2[0])
                        zStar = Foot(s, para, s.zl, s.f);
                    else
                        zStar = Foot(s, para, s.zm, s.D / 2.0);
                }
            }
        }
        else
        {
            // Inside the rim the depth is governed by whichever arc is nearer, and the two change
            // over at the middle plane. The deepest point stays there unless the trace is steeper
            // than E. With l = 4 and rm - f = 2 the limit is 2.
            const double E = std::abs(s.l / (rm - s.f));
            if (std::abs(sm) > E)
                zStar = sm > E ? Foot(s, para, s.zl, s.f) : Foot(s, para, s.zu, s.f);
        }
        atHeight(zStar, X);
        return evaluate(X);
    }
    if (rhoF >= kEps)
    {
        // Nearly horizontal: the segment, at its point nearest the axis.
        if (s0 >= -kEps && s0 <= 1.0 + kEps)
            SetVector(X, F[0], F[1], F[2]);
        else if (s0 < 0.0)
            SetVector(X, Q[0], Q[1], Q[2]);
        else
            Combine(1.0, Q, 1.0, d, X);
        return evaluate(X);
    }
    if (std::abs(d[2]) >= kEps)
    {
        // The line meets the axis: its meridian trace is straight.
        if (std::abs(s.zm - F[2]) < kEps)
        {
            const double axis[3] = {0.0, 0.0, s.zm};
            return deepest(axis);
        }
        double G[3];
        atHeight(s.zm, G);
        const double r0 = Length2(G);
        // The straight trace is rho = k (z - F.z). The test above has excluded a crossing at the
        // middle height, where this would divide by nearly zero.
        const double k = r0 / (s.zm - F[2]);
        if (s.OverFlat(r0))
            return deepest(G);
        double zStar = s.zm;
        if (r0 > s.D / 2.0)
        {
            if (std::abs(k) >= kEps)
            {
                double v;
                // v / (k^2 + 1) is the drop from the middle plane to the foot of the rim or of an
                // arc centre. With D / 2 = 3, r0 = 5, k = 1 and middle height 1, the rim gives v =
                // 2 and zStar = 0, where the trace has radius 4.
                if (k <= 0.0)
                    v = s.L1[1] / s.L1[0] <= k ? (r0 - s.D / 2.0) * k
                                               : (r0 - s.f) * k + (s.zm - s.zu);
                else
                    v = k <= s.L2[1] / s.L2[0] ? (r0 - s.D / 2.0) * k
                                               : (r0 - s.f) * k + (s.zm - s.zl);
                zStar = s.zm - v / (k * k + 1.0);
            }
        }
        else
        {
            const double E = std::abs(s.l / (r0 - s.f));
            // The same steepness rule as for the skew line: below E the deepest point remains on
            // the middle plane, otherwise the foot of the lower or upper arc centre is taken
            // according to the sign of k.
            if (E <= std::abs(k))
            {
                const double v =
                    k >= E ? (r0 - s.f) * k + (s.zm - s.zl) : (r0 - s.f) * k + (s.zm - s.zu);
                zStar = s.zm - v / (k * k + 1.0);
            }
        }
        atHeight(zStar, X);
        return evaluate(X);
    }
    // A horizontal line through the axis: F lies on the axis, the deepest radius for any height.
    return evaluate(F);
}

double PlaneQuery(const Shape& s, const double Q[3], const double n[3], double normal[3],
                  double* contact)
{
    // The given normal is the default result. It is kept where the plane cuts the rim disc and
    // replaced when a nearest feature outside supplies a direction.
    SetVector(normal, n[0], n[1], n[2]);
    const double g0 = Length2(n);
    if (g0 < kEps)
    {
        const double b = Q[2];
        // The plane's point on the axis, clamped to the lens, serves as contact both when the
        // plane cuts and when it passes above or below.
        if (contact)
            SetVector(contact, 0.0, 0.0, std::min(std::max(b, s.z0), s.z1));
        if (b > s.z1)
        {
            SetVector(normal, 0.0, 0.0, 1.0);
            return b - s.z1;
        }
        if (b < s.z0)
        {
            SetVector(normal, 0.0, 0.0, -1.0);
            return s.z0 - b;
        }
        if (std::abs(b - s.zm) < kEps)
            return -s.h / 2.0;
        return b < s.zm ? s.z0 - b : b - s.z1;
    }
    // The turn about z into the meridian plane of n: n' = (0, -g0, n.z).
    double T[9] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
    // When n[0] is near zero the identity already puts n into the meridian plane, with either sign
    // of its radial part.
    if (std::abs(n[0]) >= kEps)
    {
        T[0] = -n[1] / g0;
        T[1] = n[0] / g0;
        T[3] = -n[0] / g0;
        T[4] = -n[1] / g0;
    }
    double q[3], np[3];
    MatVec(T, Q, q);
    MatVec(T, n, np);
    // t is the radius at which the plane's trace crosses the middle plane. A negative value is
    // removed by a half turn about z, so the cases below need to consider one side of the axis.
    double t = (Dot(np, q) - np[2] * s.zm) / np[1];
    if (t < 0.0)
    {
        for (int i = 0; i < 6; ++i)
            T[i] = -T[i];
        q[0] = -q[0];
        q[1] = -q[1];
        np[0] = -np[0];
        np[1] = -np[1];
        t = -t;
    }
    // Meridian offsets (rho, z) turned back to the local frame.
    auto back = [&](double rho, double z, double out[3])
    {
        // Multiplies by the transpose of T, which undoes the turn, including the half turn when
        // one was applied.
        const double m[3] = {0.0, rho, z};
        out[0] = T[0] * m[0] + T[3] * m[1] + T[6] * m[2];
        out[1] = T[1] * m[0] + T[4] * m[1] + T[7] * m[2];
        out[2] = T[2] * m[0] + T[5] * m[1] + T[8] * m[2];
    };
    auto setContact = [&](double rho, double z)
    {
        if (contact)
            back(rho, z, contact);
    };
    if (s.plain ? t < kEps : t <= s.f + kEps)
    {
        setContact(t, s.zm);
        return -s.h / 2.0;
    }
    // The trace is rho = t + m (z - zm), so m = 0 is a plane parallel to the axis. B is the
    // squared length of its direction vector and normalises the foot parameter.
    const double m = -np[2] / np[1];
    const double B = m * m + 1.0;
    // The trace's point nearest the arc centre (f, C).
    auto foot = [&](double C, double X[2])
    {
        const double sFoot = (m * (t - s.f) + s.zm - C) / B;
        X[0] = t - m * sFoot;
        X[1] = s.zm - sFoot;
    };
    if (t <= s.D / 2.0)
    {
        // Inside the rim a trace flatter than E is deepest on the middle plane, where both arcs
        // are equally near; a steeper one is deepest at the foot of the lower or upper centre.
        const double E = std::abs((s.zm - s.zu) / (t - s.f));
        if (std::abs(m) < E)
        {
            setContact(t, s.zm);
            return std::hypot(t - s.f, s.zm - s.zu) - s.R;
        }
        const double C = m >= E ? s.zl : s.zu;
        double X[2];
        foot(C, X);
        setContact(X[0], X[1]);
        return std::hypot(X[0] - s.f, X[1] - C) - s.R;
    }
    if (std::abs(m) < kEps)
    {
        back(1.0, 0.0, normal);
        setContact(s.D / 2.0, s.zm);
        return t - s.D / 2.0;
    }
    // The limits are the tangent slopes of the arcs at the rim, l / c in magnitude. With l = 4 and
    // c = 3 a plane outside the rim touches an arc first only if |m| exceeds 4/3; otherwise the
    // rim is nearest.
    const bool lower = m > 0.0 && m > s.L2[1] / s.L2[0];
    const bool upper = m < 0.0 && m < s.L1[1] / s.L1[0];
    if (lower || upper)
    {
        const double C = lower ? s.zl : s.zu;
        double X[2];
        foot(C, X);
        const double w[2] = {X[0] - s.f, X[1] - C};
        const double length = std::hypot(w[0], w[1]);
        back(w[0] / length, w[1] / length, normal);
        // When the plane cuts into the arc's ball its own foot is the contact; otherwise the
        // contact is the point on the arc facing the plane.
        if (s.R >= length)
            setContact(X[0], X[1]);
        else
            setContact(s.f + s.R * w[0] / length, C + s.R * w[1] / length);
        return length - s.R;
    }
    // Height of the rim's foot on the trace relative to the middle plane. With t = 5, D / 2 = 3
    // and m = 1, G = -1, the offset is (1, -1) and the distance is the square root of 2.
    const double G = -m * (t - s.D / 2.0) / B;
    const double w[2] = {t + m * G - s.D / 2.0, G};
    const double length = std::hypot(w[0], w[1]);
    back(w[0] / length, w[1] / length, normal);
    setContact(s.D / 2.0, s.zm);
    return length;
}

double RadiusQuery(const Shape& s, double z)
{
    if (z < s.z0 || z > s.z1)
        return 0.0;
    // At the exact middle height the stored diameter is returned, free of the rounding in the arc
    // formula.
    if (z == s.zm)
        return s.D / 2.0;
    const double C = z < s.zm ? s.zl : s.zu;
    // The clamp covers rounding near the top and bottom, where the root tends to zero and the
    // radius to f.
    return s.f + std::sqrt(std::max(s.R * s.R - (C - z) * (C - z), 0.0));
}

// The points of the piece extreme along +v (hi) and -v (lo), v a unit vector.
// A circle is reported with its centre in hi/lo and its radius in *radius
// (0 for points).
void Extremes(const Shape& s, const double v[3], double hi[3], double lo[3], double* radius)
{
    *radius = 0.0;
    const double g0 = Length2(v);
    if (g0 < kEps)
    {
        // Along the axis: the flat discs (the poles of the plain lens).
        SetVector(hi, 0.0, 0.0, v[2] > 0.0 ? s.z1 : s.z0);
        SetVector(lo, 0.0, 0.0, v[2] > 0.0 ? s.z0 : s.z1);
        *radius = s.f;
        return;
    }
    const double nh[2] = {v[0] / g0, v[1] / g0};
    // Directions within the rim's normal cone have the rim as their extreme.
    if (std::abs(v[2]) * s.c <= s.l * g0)
    {
        SetVector(hi, s.D / 2.0 * nh[0], s.D / 2.0 * nh[1], s.zm);
        SetVector(lo, -s.D / 2.0 * nh[0], -s.D / 2.0 * nh[1], s.zm);
        return;
    }
    // A rising direction is met by the upper arc at hi and the lower arc at lo. Each point is the
    // arc's centre circle point plus or minus R along v, which is why v must have unit length.
    const double Chi = v[2] > 0.0 ? s.zu : s.zl;
    const double Clo = v[2] > 0.0 ? s.zl : s.zu;
    SetVector(hi, s.f * nh[0] + s.R * v[0], s.f * nh[1] + s.R * v[1], Chi + s.R * v[2]);
    SetVector(lo, -s.f * nh[0] - s.R * v[0], -s.f * nh[1] - s.R * v[1], Clo - s.R * v[2]);
}

int SectionPointQuery(const Shape& s, const double n[3], double offset, double out[3])
{
    double P1[3], P2[3], radius;
    Extremes(s, n, P1, P2, &radius);
    double d[3];
    for (int i = 0; i < 3; ++i)
        d[i] = P2[i] - P1[i];
    // Where the segment between the two extremes crosses the plane n.x + offset = 0. The lens is
    // convex, so a plane that meets it crosses this segment. With n.P1 = 3, n.P2 = -1 and offset =
    // -1, u = 0.5.
    const double u = (-offset - Dot(n, P1)) / Dot(n, d);
    // Written as a negated range test so that a NaN also counts as no section.
    if (!(u >= -kEps && u <= 1.0 + kEps))
        return 0;
    Combine(1.0, P1, u, d, out);
    return 1;
}

void SupportQuery(const Shape& s, const double v[3], SupportFeature* maxSide,
                  SupportFeature* minSide)
{
    double hi[3], lo[3], radius;
    Extremes(s, v, hi, lo, &radius);
    for (SupportFeature* feature : {maxSide, minSide})
    {
        const double* p = feature == maxSide ? hi : lo;
        // Kind 2 marks a circle with its centre in m_first, kind 0 a single point. m_second
        // repeats the first point in both cases.
        feature->m_kind = radius >= kEps ? 2 : 0;
        feature->m_radius = feature->m_kind == 2 ? radius : 0.0;
        SetVector(feature->m_first, p[0], p[1], p[2]);
        SetVector(feature->m_second, p[0], p[1], p[2]);
    }
}

int NormalSideQuery(const Shape& s, const double S[3], const double d[3])
{
    const double tol = kSignTolerance;
    auto side = [&](double x) { return x > tol ? 1 : (x < -tol ? -1 : 0); };
    // The arc normal at S: from the arc's centre circle towards S.
    auto arcSide = [&](double C)
    {
        const double rho = Length2(S);
        // Subtracts the nearest point of the arc's centre circle from S. For the plain lens f is
        // zero and the offset runs from the centre on the axis.
        const double k = rho > kEps ? 1.0 - s.f / rho : 1.0;
        double nv[3] = {k * S[0], k * S[1], S[2] - C};
        const double length = Length(nv);
        if (length < kEps)
            return 0.0;
        return Dot(nv, d) / length;
    };
    const double z = S[2];
    if (std::abs(z - s.zm) < kEps)
    {
        // Both arcs meet at the middle plane, so there are two normals. One positive normal is
        // enough to report the outer side, whereas the inner side needs both to be negative; mixed
        // or tangential cases give 0.
        const double x1 = arcSide(s.zl);
        const double x2 = arcSide(s.zu);
        if (x1 > tol || x2 > tol)
            return 1;
        if (x1 < -tol && x2 < -tol)
            return -1;
        return 0;
    }
    if (z >= s.z0 + kEps && z < s.zm)
        return side(arcSide(s.zl));
    if (z > s.zm && z < s.z1 - kEps)
        return side(arcSide(s.zu));
    // What remains lies at the top or bottom, where the normal is along the axis, pointing down at
    // z0 and up otherwise.
    return side(std::abs(z - s.z0) < kEps ? -d[2] : d[2]);
}

// The edge sweep's last step: each extreme moved along e to the edge line,
// with its edge parameter checked against the edge widened by the allowance.
void FinishEdgeSweep(const Kante* edge, const double e[3], const double m[3], double b,
                     const double E1in[3], double c1in, const double E2in[3], double c2in,
                     double* tEin, int skipEin, double* uEin, double* tAus, int skipAus,
                     double* uAus)
{
    // m.x + b = 0 is the edge line within the section plane, and moving an extreme by t along e
    // must reach it. k must not be zero, as both times divide by it.
    const double k = Dot(m, e);
    const double* E1 = E1in;
    const double* E2 = E2in;
    double c1 = c1in, c2 = c2in;
    double t1 = -(Dot(m, E1) + b) / k;
    double t2 = -(Dot(m, E2) + b) / k;
    if (t2 < t1)
    {
        std::swap(E1, E2);
        // The allowances travel with their points: a swap of the times alone would widen the edge
        // at the wrong end.
        std::swap(c1, c2);
        std::swap(t1, t2);
    }
    // The allowance is a length: as an edge parameter it is divided by the
    // edge's length.
    const double length = edge->m_length;
    if (!skipEin)
    {
        double X[3];
        Combine(1.0, E1, t1, e, X);
        *uEin = edge->Parameter(X);
        // An extreme on a flat is a whole chord, represented by its middle, and c1 is half that
        // chord. With c1 = 2 on an edge of length 10, parameters from about -0.2 to 1.2 are
        // accepted.
        const double band = c1 / length + kEps;
        if (*uEin < -band || *uEin > 1.0 + band)
            ThrowEdgeParameter(true, *uEin);
        *tEin = t1;
    }
    if (!skipAus)
    {
        double X[3];
        Combine(1.0, E2, t2, e, X);
        *uAus = edge->Parameter(X);
        const double band = c2 / length + kEps;
        if (*uAus < -band || *uAus > 1.0 + band)
            ThrowEdgeParameter(false, *uAus);
        *tAus = t2;
    }
}

// The part of [lo, hi] within hw of the angle centre (mod 2 pi); false when
// empty.
bool AngleWindow(double centre, double hw, double lo, double hi, double* a, double* b)
{
    double bestLength = -1.0;
    // The window is tried at several full turns and the longest overlap wins. For centre 1.5 pi,
    // half width 0.25 pi and the range -pi to 0, k = -1 gives -0.75 pi to -0.25 pi.
    for (int k = -2; k <= 2; ++k)
    {
        const double from = std::max(lo, centre + 2.0 * kPi * k - hw);
        const double to = std::min(hi, centre + 2.0 * kPi * k + hw);
        if (to >= from && to - from > bestLength)
        {
            bestLength = to - from;
            *a = from;
            *b = to;
        }
    }
    return bestLength >= 0.0;
}

void FlatEdgeSweep(const Shape& s, const Kante* edge, const double e[3], const double n[3],
                   double a, const double m[3], double b, double* tEin, int skipEin, double* uEin,
                   double* tAus, int skipAus, double* uAus, const double* sectionPoint)
{
    double E1[3], E2[3];
    double c1 = 0.0, c2 = 0.0;
    const double g0 = Length2(n);
    // A horizontal plane cuts a circle, whose extremes lie along plus and minus the horizontal
    // part of m. sectionPoint supplies the height and must not be null here.
    if (g0 < kEps)
    {
        const double hz = sectionPoint[2];
        const double C = s.zm <= hz ? s.zu : s.zl;
        const double r = s.f + std::sqrt(std::max(s.R * s.R - (hz - C) * (hz - C), 0.0));
        const double mh = std::hypot(m[0], m[1]);
        SetVector(E1, r * m[0] / mh, r * m[1] / mh, hz);
        SetVector(E2, -r * m[0] / mh, -r * m[1] / mh, hz);
        FinishEdgeSweep(edge, e, m, b, E1, c1, E2, c2, tEin, skipEin, uEin, tAus, skipAus, uAus);
        return;
    }
    const double nh[3] = {n[0] / g0, n[1] / g0, 0.0};
    // Signed radius, along the horizontal direction nh of n, at which the plane crosses the
    // meridian plane at height z. It divides by g0, hence the horizontal plane was handled first.
    auto w = [&](double z) { return (-a - n[2] * z) / g0; };
    auto place = [&](double u, double z, double out[3])
    { SetVector(out, u * nh[0], u * nh[1], z); };

    if (std::abs(edge->m_d[2]) < kEps)
    {
        // A horizontal edge: the lowest and the highest point of the section,
        // on the plane's trace u = w(z) in the meridian plane of nh.
        const double w0 = w(s.z0), w1 = w(s.z1), wm = w(s.zm);
        auto roots = [&](double uc, double C, int need, double t[2])
        {
            // The trace starts at (w0, z0) and runs upwards with unit speed, since n is a unit
            // vector. Putting it into the circle about (uc, C) therefore gives a quadratic with
            // leading coefficient 1.
            const double p = 2.0 * ((s.z0 - C) * g0 + (uc - w0) * n[2]);
            const double q = (uc - w0) * (uc - w0) + (s.z0 - C) * (s.z0 - C) - s.R * s.R;
            const int count = SolveQuadratic(1.0, p, q, t);
            // Fewer crossings than the caller's case analysis requires means the geometry
            // contradicts it, so the sweep throws instead of using an unset root.
            if (count == 3 || count < need)
                throw Werkzeugfehler();
            if (count == 1)
                t[1] = t[0];
            return count;
        };
        auto tracePoint = [&](double t, double out[3])
        { place(w0 - n[2] * t, s.z0 + g0 * t, out); };
        // Half the length of the line in which the plane cuts a flat disc at distance wz from the
        // axis. It becomes the edge allowance in FinishEdgeSweep.
        auto chord = [&](double wz) { return std::sqrt(std::max(s.f * s.f - wz * wz, 0.0)); };
        double t[2];
        const bool bottom = std::abs(w0) <= s.f;
        const bool top = std::abs(w1) <= s.f;
        if (bottom && top)
        {
            place(w0, s.z0, E1);
            c1 = chord(w0);
            place(w1, s.z1, E2);
            c2 = chord(w1);
        }
        else if (bottom)
        {
            place(w0, s.z0, E1);
            c1 = chord(w0);
            // The section starts on the bottom flat and ends on an arc. If the trace is already
            // past the rim at the middle height it must have left through the lower arc, otherwise
            // it leaves through the upper one.
            if (w1 > 0.0)
                roots(s.f, wm >= s.D / 2.0 ? s.zl : s.zu, 2, t);
            else
                roots(-s.f, wm <= -s.D / 2.0 ? s.zl : s.zu, 2, t);
            tracePoint(t[1], E2);
        }
        else if (top)
        {
            place(w1, s.z1, E2);
            c2 = chord(w1);
            // The mirrored case: the section ends on the top flat, and its lower end is the first
            // root on the arc through which the trace enters.
            if (w0 > 0.0)
                roots(s.f, wm >= s.D / 2.0 ? s.zu : s.zl, 2, t);
            else
                roots(-s.f, wm <= -s.D / 2.0 ? s.zu : s.zl, 2, t);
            tracePoint(t[0], E1);
        }
        else if ((w0 > s.f && w1 > s.f) || (w0 < -s.f && w1 < -s.f))
        {
            const bool right = w0 > s.f;
            const double uc = right ? s.f : -s.f;
            const bool outside = right ? wm >= s.D / 2.0 : wm <= -s.D / 2.0;
            if (outside)
            {
                // Outside the rim at middle height the section lies wholly in one half. It is the
                // upper one if the trace approaches the axis while rising and the lower one if it
                // moves away.
                const double C = right ? (w1 <= w0 ? s.zu : s.zl) : (w1 < w0 ? s.zl : s.zu);
                roots(uc, C, 1, t);
                tracePoint(t[0], E1);
                tracePoint(t[1], E2);
            }
            else
            {
                // Inside the rim at middle height the section begins on the lower arc and ends on
                // the upper arc, both on the same side of the axis.
                roots(uc, s.zl, 2, t);
                tracePoint(t[0], E1);
                roots(uc, s.zu, 2, t);
                tracePoint(t[1], E2);
            }
        }
        else
        {
            // The trace crosses from one side of the axis to the other.
            double Cr, Cl;
            if (std::abs(wm) >= s.D / 2.0)
            {
                const double C = std::abs(n[2]) >= kEps && s.zm <= -a / n[2] ? s.zu : s.zl;
                Cr = C;
                Cl = C;
            }
            else if (w0 < -s.f)
            {
                Cr = s.zu;
                Cl = s.zl;
            }
            else
            {
                Cr = s.zl;
                Cl = s.zu;
            }
            double tr[2], tl[2];
            roots(s.f, Cr, 2, tr);
            roots(-s.f, Cl, 2, tl);
            // A trace that starts on the left enters there and leaves on the right, so the left
            // arc contributes its first root and the right arc its last; in the other direction
            // the roles are exchanged.
            const double tR = w0 < -s.f ? tr[1] : tr[0];
            const double tL = w0 < -s.f ? tl[0] : tl[1];
            tracePoint(std::min(tR, tL), E1);
            tracePoint(std::max(tR, tL), E2);
        }
        FinishEdgeSweep(edge, e, m, b, E1, c1, E2, c2, tEin, skipEin, uEin, tAus, skipAus, uAus);
        return;
    }

    // General plane and edge: the extremes along +-m are torus points whose
    // outward normal N(theta) = cos(theta) n + sin(theta) m lies in the plane
    // of n and m.
    const double wm = w(s.zm);
    const bool cuts = std::abs(wm) <= s.D / 2.0 + kEps;
    const double hc = std::sqrt(std::max(s.D * s.D / 4.0 - wm * wm, 0.0));
    // Chooses the sign so that R1 is the rim point on the +m side and R2 the one on the -m side.
    // The two extreme calls below depend on this pairing.
    const double sg = m[0] * n[1] - m[1] * n[0] < 0.0 ? -1.0 : 1.0;
    const double perp[3] = {n[1] / g0, -n[0] / g0, 0.0};
    double R1[3], R2[3];
    for (int i = 0; i < 3; ++i)
    {
        R1[i] = wm * nh[i] + sg * hc * perp[i];
        R2[i] = wm * nh[i] - sg * hc * perp[i];
    }
    R1[2] = s.zm;
    R2[2] = s.zm;

    const double Sz = std::hypot(n[2], m[2]);
    // The z part of N(theta) is Sz cos(theta - phi), while an arc's normal needs a z part of at
    // least l / R in magnitude. With l = 4, R = 5 and Sz = 0.5 the ratio is 1.6, so no arc can be
    // reached and the rim supplies both extremes.
    const double s0 = Sz > 0.0 ? s.l / (s.R * Sz) : (s.l > 0.0 ? 2.0 : 0.0);
    if (s0 > 1.0)
    {
        if (!cuts)
            throw Werkzeugfehler();
        FinishEdgeSweep(edge, e, m, b, R1, 0.0, R2, 0.0, tEin, skipEin, uEin, tAus, skipAus, uAus);
        return;
    }
    const double phi = std::atan2(m[2], n[2]);
    const double nm = n[0] * m[0] + n[1] * m[1];
    auto normalAt = [&](double theta, double N[3])
    { Combine(std::cos(theta), n, std::sin(theta), m, N); };
    auto gFor = [&](double C)
    {
        return [&, C](double theta)
        {
            double N[3];
            normalAt(theta, N);
            const double ct = std::cos(theta);
            // Zero where the torus point with normal N(theta) lies on the section plane. The
            // equation is multiplied by the horizontal length of N, so evaluating it needs no
            // division when N is nearly vertical.
            return s.R * (Length2(N) * (s.R * ct + n[2] * C + a) +
                          s.f * (g0 * g0 * ct + nm * std::sin(theta)));
        };
    };
    auto torusPoint = [&](double theta, double C, double X[3])
    {
        double N[3];
        normalAt(theta, N);
        const double v[3] = {s.R * N[0], s.R * N[1], s.R * N[2]};
        const double rv = Length2(v);
        // A vertical normal has no horizontal direction, so the point on the centre circle would
        // be undefined.
        if (rv < 1e-15)
            throw Werkzeugfehler();
        SetVector(X, v[0] * (1.0 + s.f / rv), v[1] * (1.0 + s.f / rv), C + v[2]);
    };
    // The extreme on one side: theta in [lo, hi], the rim point as fall-back.
    auto extreme = [&](double lo, double hi, const double rim[3], double X[3])
    {
        // Half width of the theta range in which N is steep enough for an arc. The range is
        // centred on phi for the upper arc and half a turn away for the lower one.
        const double hw = std::acos(std::min(1.0, std::max(-1.0, s0)));
        const struct
        {
            double C;
            double centre;
        } arcs[2] = {{s.zl, phi + kPi}, {s.zu, phi}};
        for (const auto& arc : arcs)
        {
            double ta = lo, tb = hi;
            if (!AngleWindow(arc.centre, hw, lo, hi, &ta, &tb))
                continue;
            const auto g = gFor(arc.C);
            const double ga = g(ta), gb = g(tb);
            // Equal signs at both ends give no bracket for the root finder, so the next arc is
            // tried; a zero at an end is still accepted.
            if (ga * gb > 0.0)
                continue;
            torusPoint(BracketRoot(g, ta, ga, tb, gb, kAngleRootWidth, {kAngleRootZero}), arc.C, X);
            return;
        }
        if (!cuts)
            throw Werkzeugfehler();
        SetVector(X, rim[0], rim[1], rim[2]);
    };
    // sin(theta) is not negative on 0 to pi, which gives the extreme towards +m; the other half
    // range gives the one towards -m.
    extreme(0.0, kPi, R1, E1);
    extreme(-kPi, 0.0, R2, E2);
    FinishEdgeSweep(edge, e, m, b, E1, 0.0, E2, 0.0, tEin, skipEin, uEin, tAus, skipAus, uAus);
}

void PlainEdgeSweep(const Shape& s, const Kante* edge, const double e[3], const double n[3],
                    double a, const double m[3], double b, double* tEin, int skipEin, double* uEin,
                    double* tAus, int skipAus, double* uAus, const double* sectionPoint)
{
    double bv[3] = {edge->m_d[0], edge->m_d[1], edge->m_d[2]};
    const double hb = Length2(bv);
    const double g0 = Length2(n);
    double E1[3], E2[3];
    if (g0 < kEps)
    {
        const double hz = sectionPoint[2];
        const double C = hz < s.zm ? s.zl : s.zu;
        const double r = std::sqrt(std::max(s.R * s.R - (hz - C) * (hz - C), 0.0));
        // Both points lie perpendicular to the edge. Which of them comes first does not matter, as
        // FinishEdgeSweep orders the times.
        SetVector(E1, r * bv[1] / hb, -r * bv[0] / hb, hz);
        SetVector(E2, -r * bv[1] / hb, r * bv[0] / hb, hz);
        FinishEdgeSweep(edge, e, m, b, E1, 0.0, E2, 0.0, tEin, skipEin, uEin, tAus, skipAus, uAus);
        return;
    }
    // The plane cuts each ball in a circle about the centre's foot.
    const double du = -a - n[2] * s.zu;
    const double dl = -a - n[2] * s.zl;
    const double Cu[3] = {du * n[0], du * n[1], s.zu + du * n[2]};
    const double Cl[3] = {dl * n[0], dl * n[1], s.zl + dl * n[2]};
    const double ru = std::sqrt(std::max(s.R * s.R - du * du, 0.0));
    const double rl = std::sqrt(std::max(s.R * s.R - dl * dl, 0.0));
    const double wm = (-a - n[2] * s.zm) / g0;
    auto along = [&](const double C[3], double r, double sign, double out[3])
    { Combine(1.0, C, sign * r, m, out); };
    if (wm * wm <= s.D * s.D / 4.0 - kEps)
    {
        // The section is the overlap of the two discs.
        if (std::abs(bv[2]) < kEps)
        {
            // For a horizontal edge m runs up or down the section. The sign makes E1 the highest
            // point, on the upper ball's circle, and E2 the lowest, on the lower one.
            const double sign = m[2] <= 0.0 ? -1.0 : 1.0;
            along(Cu, ru, sign, E1);
            along(Cl, rl, -sign, E2);
        }
        else
        {
            // The offset tests below distinguish above from below along the edge, so its direction
            // is made to point upwards first.
            if (bv[2] < 0.0)
                for (double& x : bv)
                    x = -x;
            const double nh[2] = {n[0] / g0, n[1] / g0};
            const double sg = m[0] * nh[1] - m[1] * nh[0] < 0.0 ? -1.0 : 1.0;
            const double hc = std::sqrt(s.D * s.D / 4.0 - wm * wm);
            const double P1[3] = {wm * nh[0] + hc * nh[1], wm * nh[1] - hc * nh[0], s.zm};
            const double P2[3] = {wm * nh[0] - hc * nh[1], wm * nh[1] + hc * nh[0], s.zm};
            auto offset = [&](const double P[3], double zc)
            { return P[0] * bv[0] + P[1] * bv[1] + (P[2] - zc) * bv[2]; };
            // A disc's extreme along m has offset zero along the edge. If the corner P1 lies at or
            // beyond the lower ball's extreme, that extreme belongs to the section; likewise for
            // the upper ball from the other side. Between the two, the corner itself is the
            // extreme.
            if (offset(P1, s.zl) >= 0.0)
                along(Cl, rl, sg, E1);
            else if (offset(P1, s.zu) <= 0.0)
                along(Cu, ru, sg, E1);
            else
                SetVector(E1, P1[0], P1[1], P1[2]);
            if (offset(P2, s.zl) >= 0.0)
                along(Cl, rl, -sg, E2);
            else if (offset(P2, s.zu) > 0.0)
                SetVector(E2, P2[0], P2[1], P2[2]);
            else
                along(Cu, ru, -sg, E2);
        }
    }
    else if (sectionPoint[2] >= s.zm)
    {
        along(Cu, ru, 1.0, E1);
        along(Cu, ru, -1.0, E2);
    }
    else
    {
        along(Cl, rl, 1.0, E1);
        along(Cl, rl, -1.0, E2);
    }
    FinishEdgeSweep(edge, e, m, b, E1, 0.0, E2, 0.0, tEin, skipEin, uEin, tAus, skipAus, uAus);
}

void CheckDirection(const double dir[3])
{
    // The negated comparison also rejects a direction containing NaN.
    if (!(Length(dir) >= kEps))
        throw Werkzeugfehler();
}

int Interval(double t0, double t1, double t[2])
{
    t[0] = std::min(t0, t1);
    t[1] = std::max(t0, t1);
    return 2;
}

// Roots of a polynomial given from the leading coefficient down, each
// finished by Newton steps where the derivative allows.
int PolishedRoots(int degree, const double* lead, double* x)
{
    int count = 0;
    if (degree == 2)
    {
        count = SolveQuadratic(lead[0], lead[1], lead[2], x);
        if (count == 3)
            return 0;
    }
    else
        count = quartsolve(lead[0], lead[1], lead[2], lead[3], lead[4], x);
    double up[5];
    // PolishRoot receives the coefficients from the constant term upwards, the reverse of lead.
    for (int k = 0; k <= degree; ++k)
        up[k] = lead[degree - k];
    for (int i = 0; i < count; ++i)
    {
        try
        {
            x[i] = PolishRoot(degree, up, x[i], kSweepPolishSteps);
        }
        catch (const MathFehler&)
        {
            // A double root: its closed form is as good as it gets.
        }
    }
    return count;
}

int FlatPointSweep(const Shape& s, const double P[3], const double dir[3], double t[2])
{
    CheckDirection(dir);
    const double hd = Length2(dir);
    // The point moves as P - t dir. A vertical path keeps its radius, so it meets either the two
    // flats or the two arcs at that radius. With f = 1, R = 5 and rho = 4, a = 3 short of the
    // centre circle gives an arc height of 4.
    if (hd < kEps)
    {
        const double rho = Length2(P);
        if (rho <= s.f)
            return Interval((P[2] - s.z1) / dir[2], (P[2] - s.z0) / dir[2], t);
        if (rho > s.D / 2.0)
            return 0;
        const double a = std::sqrt(std::max(s.R * s.R - (rho - s.f) * (rho - s.f), 0.0));
        return Interval((P[2] - (s.zu + a)) / dir[2], (P[2] - (s.zl - a)) / dir[2], t);
    }
    if (std::abs(dir[2]) < kEps)
    {
        if (P[2] < s.z0 || P[2] > s.z1)
            return 0;
        // A horizontal path stays at one height, so it is intersected with the single circle that
        // the lens has there.
        double r = s.D / 2.0;
        if (std::abs(P[2] - s.zm) >= kEps)
        {
            const double C = P[2] > s.zm ? s.zu : s.zl;
            r = s.f + std::sqrt(std::max(s.R * s.R - (P[2] - C) * (P[2] - C), 0.0));
        }
        double x[2];
        const int count =
            SolveQuadratic(Dot2(dir, dir), -2.0 * Dot2(P, dir), Dot2(P, P) - r * r, x);
        if (count == 0 || count == 3)
            return 0;
        return Interval(x[0], count == 1 ? x[0] : x[1], t);
    }
    auto at = [&](double tt, double out[3]) { Combine(1.0, P, -tt, dir, out); };
    const double sAxis = Dot2(P, dir) / Dot2(dir, dir);
    double X[3];
    at(sAxis, X);
    // X is the path's closest approach to the axis. If even that lies outside the rim radius, the
    // lens cannot be met.
    if (Length2(X) > s.D / 2.0 + kEps)
        return 0;
    const double tb = (P[2] - s.z0) / dir[2];
    const double tt = (P[2] - s.z1) / dir[2];
    double Y[3];
    at(tb, Y);
    const double rb = Length2(Y);
    at(tt, Y);
    const double rt = Length2(Y);
    // The closest approach is below the lens and the radius grows from there on. A path already
    // outside the rim at the bottom plane therefore stays outside; the next test is the same for
    // the top.
    if (X[2] < s.z0 && rb > s.D / 2.0 + kEps)
        return 0;
    if (X[2] > s.z1 && rt > s.D / 2.0 + kEps)
        return 0;
    const bool bottomFirst = tb < tt;
    const double ta = bottomFirst ? tb : tt, ra = bottomFirst ? rb : rt;
    const double tB = bottomFirst ? tt : tb, rB = bottomFirst ? rt : rb;
    // Entering and leaving through the flats needs no torus roots.
    if (ra < s.f + kEps && rB < s.f + kEps)
        return Interval(ta, tB, t);

    // The two tori, in units of J so that the quartic stays in range.
    const double J = std::max(std::abs(s.f * s.f - s.R * s.R), 1.0);
    double ref[3];
    double tRef;
    if (X[2] >= s.z0 && X[2] <= s.z1)
    {
        SetVector(ref, X[0], X[1], X[2]);
        tRef = sAxis;
    }
    else
    {
        // The root search starts from a point on or between the two face planes, which keeps the
        // roots small even if P is far away.
        tRef = X[2] > s.z1 ? tt : tb;
        at(tRef, ref);
    }
    const double length = Length(dir);
    const double O[3] = {dir[0] / length, dir[1] / length, dir[2] / length};
    // Converts back from scaled path length to sweep time: a root in units of J corresponds to the
    // time root / U after tRef.
    const double U = length / J;
    const double fs = s.f / J, Rs = s.R / J;
    const double tm = (ta + tB) / 2.0;
    // Roots of torus C kept on its own half of the lens.
    auto torus = [&](double C, double* roots)
    {
        const double V[3] = {ref[0] / J, ref[1] / J, (ref[2] - C) / J};
        const double A = Dot(O, O);
        const double Bc = -2.0 * Dot(V, O);
        // With q(r) = A r^2 + Bc r + K the torus satisfies q^2 = 4 fs^2 rho^2, which expands to
        // the quartic below. For a vanishing fs it shrinks to the sphere q = 0.
        const double K = Dot(V, V) + fs * fs - Rs * Rs;
        if (fs < kEps)
        {
            const double q[3] = {A, Bc, K};
            return PolishedRoots(2, q, roots);
        }
        const double q[5] = {
            A * A, 2.0 * A * Bc, Bc * Bc + 2.0 * A * K - 4.0 * fs * fs * Dot2(O, O),
            2.0 * Bc * K + 8.0 * fs * fs * Dot2(V, O), K * K - 4.0 * fs * fs * Dot2(V, V)};
        return PolishedRoots(4, q, roots);
    };
    double upperRoots[4], lowerRoots[4];
    const int nu = torus(s.zu, upperRoots);
    int nl = 0;
    // When the centres coincide both arcs belong to the same surface, and its roots are reused;
    // keep still sorts them by half.
    if (std::abs(s.zu - s.zl) < kEps)
    {
        nl = nu;
        std::copy(upperRoots, upperRoots + nu, lowerRoots);
    }
    else
        nl = torus(s.zl, lowerRoots);
    // The point at ta is on one of the two face planes, so a quarter of the height separates them
    // clearly despite rounding.
    const bool aAtBottom = std::abs((P[2] - ta * dir[2]) - s.z0) < s.h / 4.0;
    double entry = std::numeric_limits<double>::infinity();
    double exit = -std::numeric_limits<double>::infinity();
    auto keep = [&](double root, bool upper)
    {
        const double tr = tRef + root / U;
        const bool before = tr < tm;
        // Moving from the bottom the lower torus counts before the middle.
        const bool wanted = aAtBottom ? (upper ? !before : before) : (upper ? before : !before);
        if (!wanted)
            return;
        entry = std::min(entry, tr);
        exit = std::max(exit, tr);
    };
    for (int i = 0; i < nu; ++i)
        keep(upperRoots[i], true);
    for (int i = 0; i < nl; ++i)
        keep(lowerRoots[i], false);
    if (entry > exit)
    {
        // A path through a flat must also cross an arc, so missing roots are an error there.
        // Without a flat crossing they mean that the path misses the lens.
        if (ra < s.f + kEps || rB < s.f + kEps)
        {
            ThrowMissingSolution();
        }
        return 0;
    }
    // An end on a flat comes from the plane crossing and replaces the torus value; the other end
    // keeps the outermost accepted root.
    if (ra < s.f + kEps)
        entry = ta;
    else if (rB < s.f + kEps)
        exit = tB;
    return Interval(entry, exit, t);
}

int PlainPointSweep(const Shape& s, const double P[3], const double dir[3], double t[2])
{
    CheckDirection(dir);
    // Gives the times at which the path crosses one ball. Being inside the lens means being inside
    // both balls, so the result is the overlap of the two time intervals.
    auto ball = [&](double C, double x[2])
    {
        const double p[3] = {P[0], P[1], P[2] - C};
        const int count =
            SolveQuadratic(Dot(dir, dir), -2.0 * Dot(dir, p), Dot(p, p) - s.R * s.R, x);
        return count == 3 ? 0 : count;
    };
    double u[2], w[2];
    const int kU = ball(s.zu, u);
    const int kL = ball(s.zl, w);
    if (kU == 0 || kL == 0)
        return 0;
    // A path that grazes one ball can touch the lens at that single time, provided the other ball
    // contains the point then. The interval returned has zero length.
    if (kU == 1 && kL == 2)
    {
        if (w[0] <= u[0] && u[0] <= w[1])
            return Interval(u[0], u[0], t);
        return 0;
    }
    if (kU == 1 && kL == 1)
    {
        // Two grazing contacts agree only when the balls coincide, that is, when the lens is a
        // sphere.
        if (std::abs(s.zu - s.zl) < kEps)
            return Interval(w[0], w[0], t);
        return 0;
    }
    if (kU == 2 && kL == 1)
    {
        if (u[0] <= w[0] && w[0] <= u[1])
            return Interval(w[0], w[0], t);
        return 0;
    }
    // With u = 1 to 5 and w = 3 to 8 the lens is occupied from 3 to 5. Disjoint intervals give
    // from > to and thus no hit.
    const double from = std::max(u[0], w[0]);
    const double to = std::min(u[1], w[1]);
    if (from > to)
        return 0;
    t[0] = from;
    t[1] = to;
    return 2;
}

} // namespace

// --- shared wedge helpers ----------------------------------------------------

bool FanWedgeTest(double x, const double* wedgeLow, int* sideLow, const double* wedgeHigh,
                  int* sideHigh)
{
    const double ax = std::abs(x);
    // Gives the sign of w[1] + s w[2] if it is the same for every fan slope s from -ax to ax, and
    // 0 if it changes within the fan. With ax = 2, w[1] = 3 and w[2] = 1 the sum runs from 1 to 5,
    // so the side is 1.
    auto side = [ax](const double* w)
    {
        if (std::abs(w[2]) < kEps)
            return std::abs(w[1]) < kEps ? 0 : (w[1] > 0.0 ? 1 : -1);
        const double r = w[1] / w[2];
        if (w[2] > 0.0)
            return r < -ax ? -1 : (r > ax ? 1 : 0);
        return r < -ax ? 1 : (r > ax ? -1 : 0);
    };
    int low = 0, high = 0;
    if (wedgeLow)
    {
        low = side(wedgeLow);
        if (sideLow)
            *sideLow = low;
    }
    if (wedgeHigh)
    {
        high = side(wedgeHigh);
        if (sideHigh)
            *sideHigh = high;
    }
    // The low wedge rejects a fan lying entirely on its positive side, the high wedge one entirely
    // on its negative side. A null wedge imposes no condition.
    if (wedgeLow && !wedgeHigh)
        return low != 1;
    if (wedgeHigh && !wedgeLow)
        return high != -1;
    if (!wedgeLow)
        return true;
    if (low >= 1 || high < 0)
        return false;
    const double a = wedgeLow[2];
    const double b = wedgeHigh[2];
    // One slope must satisfy both wedges. Opposite signs of a and b bound it from the same side,
    // which is compatible. For low = (-1, 1) and high = (2, 1) in radius and height, the value is
    // 0.5 * 1 + 1 = 1.5 and the wedge is accepted.
    return a * b <= 0.0 || a / (a + b) * (wedgeLow[1] + wedgeHigh[1]) - wedgeLow[1] >= 0.0;
}

bool FanEdgeTest(const double* wedge, const double* faceNormal)
{
    if (!faceNormal || Length2(faceNormal) < kEps)
        return wedge[1] >= 0.0;
    const double up[3] = {0.0, 0.0, 1.0};
    double k[3];
    Cross(up, faceNormal, k);
    // k is the horizontal direction within the face, turned to agree with the wedge. The edge is
    // accepted if that direction does not point towards the axis.
    return (Dot(k, wedge) < 0.0 ? -k[1] : k[1]) >= 0.0;
}

// --- Linse_flach ---------------------------------------------------------------

Linse_flach::Linse_flach(double h, double D, double f, double z0)
{
    // The negated comparisons also reject NaN. The last one demands arcs at least as wide radially
    // as half the height, so that l is not negative beyond rounding.
    if (!(h >= kEps) || !(f >= -kEps) || !(D >= h + 2.0 * f - kEps))
        throw Werkzeugfehler();
    // A flat radius within rounding of zero is none.
    f = std::max(f, 0.0);
    m_height = h;
    m_diameter = D;
    m_flatRadius = f;
    m_zBottom = z0;
    m_zMid = z0 + h / 2.0;
    m_zTop = z0 + h;
    const double c = (D - 2.0 * f) / 2.0;
    // Follows from the arc passing through both the flat's edge and the rim: c^2 + l^2 = (h / 2 +
    // l)^2. With h = 2, D = 8 and f = 1, c = 3, l = 4 and the arc radius is 5.
    const double l = std::max(((D - 2.0 * f) * (D - 2.0 * f) - h * h) / (4.0 * h), 0.0);
    m_zUpperCentre = m_zMid - l;
    m_zLowerCentre = m_zMid + l;
    m_arcRadius = h / 2.0 + l;
    const double zm = m_zMid, zu = m_zUpperCentre, zl = m_zLowerCentre, R = m_arcRadius;
    if (zm >= 0.0)
    {
        // m_reach is the greatest distance from the origin. If the ray from the origin through the
        // arc centre meets the arc between flat and rim, that point is farthest; otherwise it is
        // the rim or the edge of the flat. The other branch mirrors this for a lens centred below
        // the origin.
        if (zu - f * l / c >= 0.0)
            m_reach = std::sqrt(f * f + zu * zu) + R;
        else
            m_reach =
                std::max(std::sqrt(zm * zm + D * D / 4.0), std::sqrt(m_zTop * m_zTop + f * f));
    }
    else
    {
        if (zl + f * l / c <= 0.0)
            m_reach = std::sqrt(f * f + zl * zl) + R;
        else
            m_reach = std::max(std::sqrt(zm * zm + D * D / 4.0),
                               std::sqrt(m_zBottom * m_zBottom + f * f));
    }
    // Must come after the height, diameter and centre fields are set, since the rim lines are
    // derived from them.
    SetRimLines(this, f);
}

bool Linse_flach::PointDistance(const double P[3], const double* wedgeLow, int* sideLow,
                                const double* wedgeHigh, int* sideHigh, double normal[3],
                                double* dist) const
{
    // Builds the Shape afresh from the current fields; the null contact keeps this query const.
    return PointQuery(Shape(*this), P, wedgeLow, sideLow, wedgeHigh, sideHigh, false, normal, dist,
                      nullptr);
}

bool Linse_flach::PointContact(const double P[3], const double* wedgeLow, int* sideLow,
                               const double* wedgeHigh, int* sideHigh, double normal[3],
                               double* dist)
{
    return PointQuery(Shape(*this), P, wedgeLow, sideLow, wedgeHigh, sideHigh, false, normal, dist,
                      m_contactPoint);
}

bool Linse_flach::LinePointDistance(const double X[3], const double*, const double* wedge,
                                    const double* faceNormal, double normal[3], double* dist) const
{
    // The line direction argument is not used: the given point alone is classified.
    return LinePointQuery(Shape(*this), X, wedge, faceNormal, normal, dist, nullptr);
}

bool Linse_flach::LinePointContact(const double X[3], const double*, const double* wedge,
                                   const double* faceNormal, double normal[3], double* dist)
{
    return LinePointQuery(Shape(*this), X, wedge, faceNormal, normal, dist, m_contactPoint);
}

bool Linse_flach::LineDistance(const double Q[3], const double dir[3], const double* wedge,
                               const double* faceNormal, double normal[3], double* dist) const
{
    return LineQuery(Shape(*this), Q, dir, wedge, faceNormal, normal, dist, nullptr);
}

bool Linse_flach::LineContact(const double Q[3], const double dir[3], const double* wedge,
                              const double* faceNormal, double normal[3], double* dist)
{
    return LineQuery(Shape(*this), Q, dir, wedge, faceNormal, normal, dist, m_contactPoint);
}

double Linse_flach::PlaneDistance(const double Q[3], const double n[3], double normal[3]) const
{
    return PlaneQuery(Shape(*this), Q, n, normal, nullptr);
}

double Linse_flach::PlaneContact(const double Q[3], const double n[3], double normal[3])
{
    return PlaneQuery(Shape(*this), Q, n, normal, m_contactPoint);
}

double Linse_flach::RadiusAt(double z) const
{
    return RadiusQuery(Shape(*this), z);
}

int Linse_flach::PointSweep(const Punkt* P, const double dir[3], double t[2]) const
{
    // The general version is needed because the rounded part is a torus, which leads to a quartic.
    return FlatPointSweep(Shape(*this), P->m_p, dir, t);
}

int Linse_flach::PlaneSectionPoint(const double n[3], double offset, double out[3]) const
{
    return SectionPointQuery(Shape(*this), n, offset, out);
}

void Linse_flach::SupportFeatures(const double dir[3], double, SupportFeature* maxSide,
                                  SupportFeature* minSide) const
{
    SupportQuery(Shape(*this), dir, maxSide, minSide);
}

int Linse_flach::NormalSide(const double S[3], const double d[3], const double*, int) const
{
    return NormalSideQuery(Shape(*this), S, d);
}

void Linse_flach::EdgeSweep(const Kante* edge, const double e[3], const double n[3], double a,
                            const double m[3], double b, double* tEin, int skipEin, double* uEin,
                            double* tAus, int skipAus, double* uAus, int, const double*, int,
                            const double*, const double* sectionPoint) const
{
    FlatEdgeSweep(Shape(*this), edge, e, n, a, m, b, tEin, skipEin, uEin, tAus, skipAus, uAus,
                  sectionPoint);
}

// --- Linse ---------------------------------------------------------------------

Linse::Linse(double h, double D, double z0)
{
    // h = D is allowed and gives a sphere with l = 0. Since h may not exceed D, l needs no clamp.
    if (!(h <= D) || !(h >= kEps))
        throw Werkzeugfehler();
    m_height = h;
    m_diameter = D;
    m_zBottom = z0;
    m_zMid = z0 + h / 2.0;
    m_zTop = z0 + h;
    const double l = (D * D - h * h) / (4.0 * h);
    m_zUpperCentre = m_zMid - l;
    m_zLowerCentre = m_zMid + l;
    m_arcRadius = h / 2.0 + l;
    // With both arc centres above the origin the top pole is farthest, with both below it the
    // bottom pole. When the origin lies between them the rim is farthest: for h = 2, D = 6 and z0
    // = 0 the reach is the square root of 10.
    if (m_zUpperCentre >= 0.0)
        m_reach = m_zTop;
    else if (m_zLowerCentre <= 0.0)
        m_reach = -m_zBottom;
    else
        m_reach = std::sqrt(m_zMid * m_zMid + D * D / 4.0);
    // Passing zero for f runs the rim lines through the ball centres on the axis.
    SetRimLines(this, 0.0);
}

bool Linse::PointDistance(const double P[3], const double* wedgeLow, int* sideLow,
                          const double* wedgeHigh, int* sideHigh, double normal[3],
                          double* dist) const
{
    return PointQuery(Shape(*this), P, wedgeLow, sideLow, wedgeHigh, sideHigh, false, normal, dist,
                      nullptr);
}

bool Linse::PointContact(const double P[3], const double* wedgeLow, int* sideLow,
                         const double* wedgeHigh, int* sideHigh, double normal[3], double* dist)
{
    return PointQuery(Shape(*this), P, wedgeLow, sideLow, wedgeHigh, sideHigh, false, normal, dist,
                      m_contactPoint);
}

bool Linse::LinePointDistance(const double X[3], const double*, const double* wedge,
                              const double* faceNormal, double normal[3], double* dist) const
{
    return LinePointQuery(Shape(*this), X, wedge, faceNormal, normal, dist, nullptr);
}

bool Linse::LinePointContact(const double X[3], const double*, const double* wedge,
                             const double* faceNormal, double normal[3], double* dist)
{
    return LinePointQuery(Shape(*this), X, wedge, faceNormal, normal, dist, m_contactPoint);
}

bool Linse::LineDistance(const double Q[3], const double dir[3], const double* wedge,
                         const double* faceNormal, double normal[3], double* dist) const
{
    return LineQuery(Shape(*this), Q, dir, wedge, faceNormal, normal, dist, nullptr);
}

bool Linse::LineContact(const double Q[3], const double dir[3], const double* wedge,
                        const double* faceNormal, double normal[3], double* dist)
{
    return LineQuery(Shape(*this), Q, dir, wedge, faceNormal, normal, dist, m_contactPoint);
}

double Linse::PlaneDistance(const double Q[3], const double n[3], double normal[3]) const
{
    return PlaneQuery(Shape(*this), Q, n, normal, nullptr);
}

double Linse::PlaneContact(const double Q[3], const double n[3], double normal[3])
{
    return PlaneQuery(Shape(*this), Q, n, normal, m_contactPoint);
}

double Linse::RadiusAt(double z) const
{
    return RadiusQuery(Shape(*this), z);
}

int Linse::PointSweep(const Punkt* P, const double dir[3], double t[2]) const
{
    // Intersects two balls with quadratics, so the torus path of the flat lens is not needed.
    return PlainPointSweep(Shape(*this), P->m_p, dir, t);
}

int Linse::PlaneSectionPoint(const double n[3], double offset, double out[3]) const
{
    return SectionPointQuery(Shape(*this), n, offset, out);
}

void Linse::SupportFeatures(const double dir[3], double, SupportFeature* maxSide,
                            SupportFeature* minSide) const
{
    SupportQuery(Shape(*this), dir, maxSide, minSide);
}

int Linse::NormalSide(const double S[3], const double d[3], const double*, int) const
{
    return NormalSideQuery(Shape(*this), S, d);
}

void Linse::EdgeSweep(const Kante* edge, const double e[3], const double n[3], double a,
                      const double m[3], double b, double* tEin, int skipEin, double* uEin,
                      double* tAus, int skipAus, double* uAus, int, const double*, int,
                      const double*, const double* sectionPoint) const
{
    // sectionPoint must be a point of the lens section: it supplies the height of a horizontal cut
    // and tells the cap when the plane misses the rim disc.
    PlainEdgeSweep(Shape(*this), edge, e, n, a, m, b, tEin, skipEin, uEin, tAus, skipAus, uAus,
                   sectionPoint);
}

} // namespace prof
