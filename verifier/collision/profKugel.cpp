#include "verifier/collision/profKugel.h"

#include "verifier/collision/profExceptions.h"
#include "verifier/collision/profProfileHelpers.h"
#include "verifier/collision/profTolerances.h"
#include "verifier/collision/profVector.h"

#include <algorithm>
#include <cmath>

namespace prof
{

Kugel::Kugel(double r, double z0)
{
    if (r < kDegenerateLength)
        throw Werkzeugfehler();
    m_radius = r;
    m_bottom = z0;
    m_top = z0 + 2.0 * r;
    m_centreHeight = z0 + r;
    m_reach = r + std::abs(r + z0);
}

bool Kugel::PointDistance(const double P[3], const double* wedgeLow, int* sideLow,
                          const double* wedgeHigh, int* sideHigh, double normal[3],
                          double* dist) const
{
    normal[0] = P[0];
    normal[1] = P[1];
    normal[2] = P[2] - m_centreHeight;
    return OffsetPointResult(normal, m_radius, wedgeLow, sideLow, wedgeHigh, sideHigh, dist);
}

bool Kugel::PointContact(const double P[3], const double* wedgeLow, int* sideLow,
                         const double* wedgeHigh, int* sideHigh, double normal[3], double* dist)
{
    const bool result = PointDistance(P, wedgeLow, sideLow, wedgeHigh, sideHigh, normal, dist);
    if (*dist <= 0.0)
    {
        // Inside (or at the centre) the point itself is the contact.
        for (int i = 0; i < 3; ++i)
            m_contactPoint[i] = P[i];
    }
    else
    {
        m_contactPoint[0] = m_radius * normal[0];
        m_contactPoint[1] = m_radius * normal[1];
        m_contactPoint[2] = m_centreHeight + m_radius * normal[2];
    }
    return result;
}

void Kugel::LineFoot(const double Q[3], const double dir[3], double foot[3], double v[3]) const
{
    const double t = (dir[2] * m_centreHeight - Dot(dir, Q)) / Dot(dir, dir);
    for (int i = 0; i < 3; ++i)
        foot[i] = Q[i] + t * dir[i];
    v[0] = foot[0];
    v[1] = foot[1];
    v[2] = foot[2] - m_centreHeight;
}

bool Kugel::LineDistance(const double Q[3], const double dir[3], const double* wedge,
                         const double* /*faceNormal*/, double normal[3], double* dist) const
{
    double foot[3];
    double v[3];
    LineFoot(Q, dir, foot, v);
    const double a = Length(v);
    if (a < kDegenerateLength)
    {
        *dist = -m_radius;
        return true;
    }
    for (int i = 0; i < 3; ++i)
        normal[i] = v[i] / a;
    *dist = a - m_radius;
    return !(wedge && Dot(normal, wedge) < 0.0);
}

bool Kugel::LineContact(const double Q[3], const double dir[3], const double* wedge,
                        const double* faceNormal, double normal[3], double* dist)
{
    double foot[3];
    double v[3];
    LineFoot(Q, dir, foot, v);
    const double a = Length(v);
    const bool result = LineDistance(Q, dir, wedge, faceNormal, normal, dist);
    if (a < kDegenerateLength)
    {
        m_contactPoint[0] = 0.0;
        m_contactPoint[1] = 0.0;
        m_contactPoint[2] = m_centreHeight;
    }
    else if (a <= m_radius)
    {
        for (int i = 0; i < 3; ++i)
            m_contactPoint[i] = foot[i];
    }
    else
    {
        m_contactPoint[0] = m_radius * v[0] / a;
        m_contactPoint[1] = m_radius * v[1] / a;
        m_contactPoint[2] = m_centreHeight + m_radius * v[2] / a;
    }
    return result;
}

double Kugel::PlaneDistance(const double Q[3], const double n[3], double normal[3]) const
{
    const double x = n[2] * m_centreHeight - Dot(n, Q);
    const double sign = x >= 0.0 ? -1.0 : 1.0;
    for (int i = 0; i < 3; ++i)
        normal[i] = sign * n[i];
    return std::abs(x) - m_radius;
}

double Kugel::PlaneContact(const double Q[3], const double n[3], double normal[3])
{
    const double result = PlaneDistance(Q, n, normal);
    const double x = n[2] * m_centreHeight - Dot(n, Q);
    // The centre of the cut circle, or the sphere point nearest the plane.
    const double shift = std::abs(x) < m_radius ? x : (x >= 0.0 ? m_radius : -m_radius);
    m_contactPoint[0] = -shift * n[0];
    m_contactPoint[1] = -shift * n[1];
    m_contactPoint[2] = m_centreHeight - shift * n[2];
    return result;
}

double Kugel::RadiusAt(double z) const
{
    if (z < m_bottom || z > m_top)
        return 0.0;
    const double dz = z - m_centreHeight;
    return std::sqrt(std::max(m_radius * m_radius - dz * dz, 0.0));
}

} // namespace prof
