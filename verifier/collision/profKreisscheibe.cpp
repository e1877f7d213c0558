#include "verifier/collision/profKreisscheibe.h"

#include "verifier/collision/profExceptions.h"
#include "verifier/collision/profMeridian.h"
#include "verifier/collision/profProfileHelpers.h"

#include <cmath>

namespace prof
{

namespace
{

// A line is not closer to the disc than allowed by the wedge: the disc's
// own tolerance.
bool LineWedgeResult(const double normal[3], const double* wedge)
{
    return !(wedge && Dot(normal, wedge) < -kSignTolerance);
}

// The line's point X against its nearest disc point C: dist is their gap,
// normal its unit direction (left unscaled when they meet).
bool OffsetLineResult(const double X[3], const double C[3], const double* wedge, double normal[3],
                      double* dist)
{
    for (int i = 0; i < 3; ++i)
        normal[i] = X[i] - C[i];
    *dist = Length(normal);
    if (*dist < kDegenerateLength)
        return true;
    for (int i = 0; i < 3; ++i)
        normal[i] /= *dist;
    return LineWedgeResult(normal, wedge);
}

} // namespace

Kreisscheibe::Kreisscheibe(double R, double h) : m_radius(R), m_height(h)
{
    m_reach = std::sqrt(R * R + h * h);
}

bool Kreisscheibe::Point(const double P[3], const double* wedgeLow, int* sideLow,
                         const double* wedgeHigh, int* sideHigh, double normal[3], double* dist,
                         double* contact) const
{
    const double rho = Length2(P);
    double C[3];
    if (rho < m_radius + kDegenerateLength)
        SetVector(C, P[0], P[1], m_height);
    else
        SetVector(C, m_radius * P[0] / rho, m_radius * P[1] / rho, m_height);
    if (contact)
        SetVector(contact, C[0], C[1], C[2]);
    for (int i = 0; i < 3; ++i)
        normal[i] = P[i] - C[i];
    return OffsetPointResult(normal, 0.0, wedgeLow, sideLow, wedgeHigh, sideHigh, dist);
}

bool Kreisscheibe::PointDistance(const double P[3], const double* wedgeLow, int* sideLow,
                                 const double* wedgeHigh, int* sideHigh, double normal[3],
                                 double* dist) const
{
    return Point(P, wedgeLow, sideLow, wedgeHigh, sideHigh, normal, dist, nullptr);
}

bool Kreisscheibe::PointContact(const double P[3], const double* wedgeLow, int* sideLow,
                                const double* wedgeHigh, int* sideHigh, double normal[3],
                                double* dist)
{
    return Point(P, wedgeLow, sideLow, wedgeHigh, sideHigh, normal, dist, m_contactPoint);
}

bool Kreisscheibe::Line(const double Q[3], const double d[3], const double* wedge, double normal[3],
                        double* dist, double* contact) const
{
    const double R = m_radius;
    const double h = m_height;
    const double rimBand = R + kDegenerateLength;
    double scratch[3];
    double* cp = contact ? contact : scratch;
    SetVector(normal, 0.0, 0.0, 0.0);

    const double hD = Length2(d);
    const double rhoQ = Length2(Q);
    if (hD < kDegenerateLength)
    {
        if (rhoQ <= rimBand)
        {
            SetVector(cp, Q[0], Q[1], h);
            *dist = 0.0;
            return true;
        }
        SetVector(normal, Q[0] / rhoQ, Q[1] / rhoQ, 0.0);
        SetVector(cp, R * Q[0] / rhoQ, R * Q[1] / rhoQ, h);
        *dist = rhoQ - R;
        return LineWedgeResult(normal, wedge);
    }

    const double t = -Dot2(Q, d) / Dot2(d, d);
    double F[3];
    Combine(1.0, Q, t, d, F);
    const double f = Length2(F);

    if (f >= kDegenerateLength && NearlyHorizontalLine(hD, d[2]))
    {
        double P[3];
        if (t < -kDegenerateLength)
            SetVector(P, Q[0], Q[1], Q[2]);
        else if (t > 1.0 + kDegenerateLength)
            Combine(1.0, Q, 1.0, d, P);
        else
            SetVector(P, F[0], F[1], F[2]);
        const double rhoP = Length2(P);
        if (rhoP <= rimBand)
            SetVector(cp, P[0], P[1], h);
        else
            SetVector(cp, R * P[0] / rhoP, R * P[1] / rhoP, h);
        return OffsetLineResult(P, cp, wedge, normal, dist);
    }

    if (f >= kDegenerateLength)
    {
        const double ratio = hD / d[2];
        const Hyperbola para = {ratio * ratio, F[2], f};
        if (HyperbolaRadius(&para, h) <= rimBand)
        {
            Combine(1.0, Q, (h - Q[2]) / d[2], d, cp);
            *dist = 0.0;
            return true;
        }
        const double rim[2] = {h, R};
        double zFoot = 0.0;
        *dist = MeridianPointHyperbolaDistance(rim, &para, &zFoot);
        double L[3];
        Combine(1.0, Q, (zFoot - Q[2]) / d[2], d, L);
        const double rhoL = Length2(L);
        SetVector(normal, L[0] * (1.0 - R / rhoL), L[1] * (1.0 - R / rhoL), L[2] - h);
        const double length = Length(normal);
        if (length < kDegenerateLength)
        {
            SetVector(cp, L[0], L[1], L[2]);
            return true;
        }
        for (int i = 0; i < 3; ++i)
            normal[i] /= length;
        Combine(1.0, L, -*dist, normal, cp);
        return LineWedgeResult(normal, wedge);
    }

    if (std::abs(d[2]) < kDegenerateLength)
    {
        // Horizontal through the axis: the segment's part over the disc.
        if (t >= -kDegenerateLength && t <= 1.0 + kDegenerateLength)
            SetVector(cp, 0.0, 0.0, h);
        else if (rhoQ <= rimBand)
            SetVector(cp, Q[0], Q[1], h);
        else
        {
            double E[3];
            Combine(1.0, Q, 1.0, d, E);
            if (contact && Length2(E) > rimBand)
                throw Werkzeugfehler();
            SetVector(cp, E[0], E[1], h);
        }
        if (std::abs(Q[2] - h) <= kDegenerateLength)
        {
            *dist = 0.0;
            return true;
        }
        if (Q[2] > h)
        {
            SetVector(normal, 0.0, 0.0, 1.0);
            *dist = Q[2] - h;
        }
        else
        {
            SetVector(normal, 0.0, 0.0, -1.0);
            *dist = h - Q[2];
        }
        return LineWedgeResult(normal, wedge);
    }

    double G[3];
    Combine(1.0, Q, (h - Q[2]) / d[2], d, G);
    const double rhoG = Length2(G);
    if (rhoG <= rimBand)
    {
        SetVector(cp, G[0], G[1], G[2]);
        *dist = 0.0;
        return true;
    }
    SetVector(cp, R * G[0] / rhoG, R * G[1] / rhoG, h);
    double K[3] = {cp[0], cp[1], cp[2]};
    double L[3];
    Combine(1.0, Q, (Dot(K, d) - Dot(Q, d)) / Dot(d, d), d, L);
    return OffsetLineResult(L, K, wedge, normal, dist);
}

bool Kreisscheibe::LineDistance(const double Q[3], const double dir[3], const double* wedge,
                                const double* /*faceNormal*/, double normal[3], double* dist) const
{
    return Line(Q, dir, wedge, normal, dist, nullptr);
}

bool Kreisscheibe::LineContact(const double Q[3], const double dir[3], const double* wedge,
                               const double* /*faceNormal*/, double normal[3], double* dist)
{
    return Line(Q, dir, wedge, normal, dist, m_contactPoint);
}

double Kreisscheibe::Plane(const double Q[3], const double n[3], double normal[3],
                           double* contact) const
{
    const double R = m_radius;
    const double h = m_height;
    double scratch[3];
    double* cp = contact ? contact : scratch;
    SetVector(normal, 0.0, 0.0, 0.0);
    const double g = Length2(n);
    if (g < kDegenerateLength)
    {
        SetVector(cp, 0.0, 0.0, h);
        if (std::abs(Q[2] - h) < kDegenerateLength)
            return 0.0;
        if (Q[2] >= h)
        {
            SetVector(normal, 0.0, 0.0, 1.0);
            return Q[2] - h;
        }
        SetVector(normal, 0.0, 0.0, -1.0);
        return h - Q[2];
    }
    // Signed distance from the axis to the plane's trace in z = h.
    const double c = (Dot(Q, n) - n[2] * h) / g;
    if (std::abs(c) <= R)
    {
        SetVector(cp, c * n[0] / g, c * n[1] / g, h);
        return 0.0;
    }
    const double side = c > 0.0 ? 1.0 : -1.0;
    SetVector(cp, side * R * n[0] / g, side * R * n[1] / g, h);
    const double s = n[2] * h + side * g * R - Dot(Q, n);
    if (s <= 0.0)
    {
        SetVector(normal, n[0], n[1], n[2]);
        return -s;
    }
    SetVector(normal, -n[0], -n[1], -n[2]);
    return s;
}

double Kreisscheibe::PlaneDistance(const double Q[3], const double n[3], double normal[3]) const
{
    return Plane(Q, n, normal, nullptr);
}

double Kreisscheibe::PlaneContact(const double Q[3], const double n[3], double normal[3])
{
    return Plane(Q, n, normal, m_contactPoint);
}

double Kreisscheibe::RadiusAt(double /*z*/) const
{
    throw Werkzeugfehler();
}

} // namespace prof
