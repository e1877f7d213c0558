#include "verifier/collision/profTorus.h"

#include "verifier/collision/profExceptions.h"
#include "verifier/collision/profMeridian.h"
#include "verifier/collision/profProfileHelpers.h"

#include <algorithm>
#include <cmath>

namespace prof
{

Torus::Torus(double R, double b, double z0)
{
    if (b < kDegenerateLength)
        throw Werkzeugfehler();
    // A negative ring radius has no solid: every disc query would divide by it.
    if (R < 0.0)
        throw Werkzeugfehler();
    m_ringRadius = R;
    m_tubeRadius = b;
    m_zBottom = z0;
    m_zCentre = z0 + b;
    m_zTop = z0 + 2.0 * b;
    m_reach = std::sqrt(R * R + (b + z0) * (b + z0)) + b;
}

void Torus::DiscPoint(const double P[3], double C[3]) const
{
    const double rho = Length2(P);
    if (rho <= m_ringRadius)
        SetVector(C, P[0], P[1], m_zCentre);
    else
        SetVector(C, m_ringRadius * P[0] / rho, m_ringRadius * P[1] / rho, m_zCentre);
}

bool Torus::Point(const double P[3], const double* wedgeLow, int* sideLow, const double* wedgeHigh,
                  int* sideHigh, double normal[3], double* dist, double* contact) const
{
    const double b = m_tubeRadius;
    double C[3];
    DiscPoint(P, C);
    for (int i = 0; i < 3; ++i)
        normal[i] = P[i] - C[i];
    const double l = Length(normal);
    if (contact)
    {
        if (Length2(P) <= m_ringRadius)
            SetVector(contact, P[0], P[1], std::min(std::max(P[2], m_zBottom), m_zTop));
        else if (l <= b)
            SetVector(contact, P[0], P[1], P[2]);
        else
            Combine(1.0, C, b / l, normal, contact);
    }
    return OffsetPointResult(normal, b, wedgeLow, sideLow, wedgeHigh, sideHigh, dist);
}

bool Torus::PointDistance(const double P[3], const double* wedgeLow, int* sideLow,
                          const double* wedgeHigh, int* sideHigh, double normal[3],
                          double* dist) const
{
    return Point(P, wedgeLow, sideLow, wedgeHigh, sideHigh, normal, dist, nullptr);
}

bool Torus::PointContact(const double P[3], const double* wedgeLow, int* sideLow,
                         const double* wedgeHigh, int* sideHigh, double normal[3], double* dist)
{
    return Point(P, wedgeLow, sideLow, wedgeHigh, sideHigh, normal, dist, m_contactPoint);
}

double Torus::Plane(const double Q[3], const double n[3], double normal[3], double* contact) const
{
    const double R = m_ringRadius;
    const double b = m_tubeRadius;
    const double zc = m_zCentre;
    SetVector(normal, 0.0, 0.0, 0.0);
    const double g = Length2(n);
    if (g < kDegenerateLength)
    {
        if (contact)
            SetVector(contact, 0.0, 0.0, std::min(std::max(Q[2], m_zBottom), m_zTop));
        if (std::abs(Q[2] - zc) < kDegenerateLength)
            return -b;
        if (Q[2] >= zc)
        {
            SetVector(normal, 0.0, 0.0, 1.0);
            return Q[2] - zc - b;
        }
        SetVector(normal, 0.0, 0.0, -1.0);
        return zc - Q[2] - b;
    }
    // Signed horizontal offset of the plane's trace at the disc height.
    const double d = (Dot(n, Q) - n[2] * zc) / g;
    if (std::abs(d) <= R)
    {
        if (contact)
            SetVector(contact, d * n[0] / g, d * n[1] / g, zc);
        return -b;
    }
    const double side = d > R ? 1.0 : -1.0;
    const double f = n[2] * zc + side * g * R - Dot(n, Q);
    double result;
    if (f <= 0.0)
    {
        SetVector(normal, n[0], n[1], n[2]);
        result = -f - b;
    }
    else
    {
        SetVector(normal, -n[0], -n[1], -n[2]);
        result = f - b;
    }
    if (contact)
    {
        const double k = std::min(std::abs(f), b);
        SetVector(contact, side * R * n[0] / g + k * normal[0], side * R * n[1] / g + k * normal[1],
                  zc + k * normal[2]);
    }
    return result;
}

double Torus::PlaneDistance(const double Q[3], const double n[3], double normal[3]) const
{
    return Plane(Q, n, normal, nullptr);
}

double Torus::PlaneContact(const double Q[3], const double n[3], double normal[3])
{
    return Plane(Q, n, normal, m_contactPoint);
}

bool Torus::Line(const double Q[3], const double D[3], const double* wedge, double normal[3],
                 double* dist, double* contact) const
{
    const double R = m_ringRadius;
    const double b = m_tubeRadius;
    const double zc = m_zCentre;
    const double z0 = m_zBottom;
    const double z1 = m_zTop;
    SetVector(normal, 0.0, 0.0, 0.0);
    auto clampHeight = [&](double z) { return std::min(std::max(z, z0), z1); };
    auto wedgeResult = [&]() { return !(wedge && Dot(normal, wedge) < 0.0); };

    const double hD = Length2(D);
    if (hD < kDegenerateLength)
    {
        const double rho = Length2(Q);
        if (contact)
        {
            if (rho > R + b)
                SetVector(contact, (R + b) * Q[0] / rho, (R + b) * Q[1] / rho, zc);
            else
                SetVector(contact, Q[0], Q[1], zc);
        }
        if (rho <= R)
        {
            *dist = -b;
            return true;
        }
        SetVector(normal, Q[0] / rho, Q[1] / rho, 0.0);
        *dist = rho - R - b;
        return wedgeResult();
    }

    const double s0 = -Dot2(Q, D) / Dot2(D, D);
    double F[3];
    Combine(1.0, Q, s0, D, F);
    const double rhoF = Length2(F);

    double X[3];
    double C[3];
    bool flat = false;
    if (rhoF < kDegenerateLength)
    {
        if (std::abs(D[2]) < kDegenerateLength)
        {
            if (contact)
            {
                if (s0 >= -kDegenerateLength && s0 <= 1.0 + kDegenerateLength)
                    SetVector(contact, 0.0, 0.0, clampHeight(Q[2]));
                else
                {
                    double E[3];
                    Combine(1.0, Q, 1.0, D, E);
                    if (Length2(Q) <= R + kDegenerateLength)
                        SetVector(contact, Q[0], Q[1], clampHeight(Q[2]));
                    else if (Length2(E) <= R + kDegenerateLength)
                        SetVector(contact, E[0], E[1], clampHeight(E[2]));
                    else
                        throw Werkzeugfehler();
                }
            }
            if (Q[2] > zc + kDegenerateLength)
            {
                SetVector(normal, 0.0, 0.0, 1.0);
                *dist = Q[2] - zc - b;
            }
            else if (Q[2] < zc - kDegenerateLength)
            {
                SetVector(normal, 0.0, 0.0, -1.0);
                *dist = zc - Q[2] - b;
            }
            else
            {
                *dist = -b;
                return true;
            }
            return wedgeResult();
        }
        double G[3];
        Combine(1.0, Q, (zc - Q[2]) / D[2], D, G);
        const double rG = Length2(G);
        if (rG <= R)
        {
            if (contact)
                SetVector(contact, G[0], G[1], G[2]);
            *dist = -b;
            return true;
        }
        SetVector(C, R * G[0] / rG, R * G[1] / rG, zc);
        Combine(1.0, Q, (Dot(C, D) - Dot(Q, D)) / Dot(D, D), D, X);
    }
    else if (NearlyHorizontalLine(hD, D[2]))
    {
        if (s0 < -kDegenerateLength)
            SetVector(X, Q[0], Q[1], Q[2]);
        else if (s0 > 1.0 + kDegenerateLength)
            Combine(1.0, Q, 1.0, D, X);
        else
            SetVector(X, F[0], F[1], F[2]);
        DiscPoint(X, C);
        flat = true;
    }
    else
    {
        const double ratio = hD / D[2];
        const Hyperbola para = {ratio * ratio, F[2], rhoF};
        if (HyperbolaRadius(&para, zc) <= R)
        {
            if (contact)
                Combine(1.0, Q, (zc - Q[2]) / D[2], D, contact);
            *dist = -b;
            return true;
        }
        const double rim[2] = {zc, R};
        double zFoot = 0.0;
        MeridianPointHyperbolaDistance(rim, &para, &zFoot);
        Combine(1.0, Q, (zFoot - Q[2]) / D[2], D, X);
        const double rhoX = Length2(X);
        SetVector(C, R * X[0] / rhoX, R * X[1] / rhoX, zc);
    }

    double v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = X[i] - C[i];
    const double l = Length(v);
    *dist = l - b;
    if (contact)
    {
        if (*dist > 0.0)
            Combine(1.0, C, b / l, v, contact);
        else if (flat && Length2(X) <= R)
            SetVector(contact, X[0], X[1], clampHeight(X[2]));
        else
            SetVector(contact, X[0], X[1], X[2]);
    }
    if (l < kDegenerateLength)
    {
        SetVector(normal, v[0], v[1], v[2]);
        return true;
    }
    for (int i = 0; i < 3; ++i)
        normal[i] = v[i] / l;
    return wedgeResult();
}

bool Torus::LineDistance(const double Q[3], const double dir[3], const double* wedge,
                         const double* /*faceNormal*/, double normal[3], double* dist) const
{
    return Line(Q, dir, wedge, normal, dist, nullptr);
}

bool Torus::LineContact(const double Q[3], const double dir[3], const double* wedge,
                        const double* /*faceNormal*/, double normal[3], double* dist)
{
    return Line(Q, dir, wedge, normal, dist, m_contactPoint);
}

double Torus::RadiusAt(double z) const
{
    if (z < m_zBottom || z > m_zTop)
        return 0.0;
    const double dz = z - m_zCentre;
    return m_ringRadius + std::sqrt(std::max(0.0, m_tubeRadius * m_tubeRadius - dz * dz));
}

} // namespace prof
