/*
 * Answers distance, contact, sweep and support queries for a sphere whose centre lies on the z
 * axis. The queries work from the offset between the centre (0, 0, m_centreHeight) and a point, a
 * line's foot or a plane, and compare it with m_radius. The contact variants call the matching
 * const distance query and also store a point in m_contactPoint, so they change the object while
 * the distance variants do not. The constructor fixes the geometry fields that the queries here
 * read.
 */
#include "verifier/collision/profKugel.h"

#include "verifier/collision/profExceptions.h"
#include "verifier/collision/profPolynomial.h"
#include "verifier/collision/profProfileHelpers.h"
#include "verifier/collision/profSimplices.h"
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
    // The farthest point of the sphere from the origin is the centre's distance plus r. With r = 2
    // and z0 = -5 the centre is at -3 and the reach is 5.
    m_reach = r + std::abs(r + z0);
}

bool Kugel::PointDistance(const double P[3], const double* wedgeLow, int* sideLow,
                          const double* wedgeHigh, int* sideHigh, double normal[3],
                          double* dist) const
{
    // normal enters the helper as the raw offset from the centre. PointContact relies on it coming
    // back as a unit vector whenever the distance is positive.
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
    // Projects the centre onto the line; dir need not be a unit vector but must not be zero. With
    // Q = (5, 0, 0), dir = (0, 0, 2) and centre height 3, t = 6 / 4 = 1.5 and the foot is (5, 0,
    // 3).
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
    // A line through the centre has no preferred direction: normal is not written on this path and
    // the wedge is not consulted.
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
    // Dividing v by a is impossible here, so the centre itself is the contact.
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
    // Signed distance of the centre from the plane, which needs a unit n. The sign turns normal
    // from the centre towards the plane. With n = (0, 0, 1), Q.z = 10, centre height 3 and radius
    // 2, x = -7, normal stays +z and the distance is 5.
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
    // Near the poles rounding can make the difference slightly negative, hence the clamp before
    // the root.
    return std::sqrt(std::max(m_radius * m_radius - dz * dz, 0.0));
}

int Kugel::PointSweep(const Punkt* P, const double dir[3], double t[2]) const
{
    if (!(Length(dir) >= kDegenerateLength))
        throw Werkzeugfehler();
    const double v[3] = {P->m_p[0], P->m_p[1], P->m_p[2] - m_centreHeight};
    double roots[2];
    // Solves |v - t dir| = radius, so the point travels against dir. With radius 1, centre height
    // 1, P = (0, 0, 5) and dir = (0, 0, 1) the roots are 3 and 5.
    const int count =
        SolveQuadratic(Dot(dir, dir), -2.0 * Dot(dir, v), Dot(v, v) - m_radius * m_radius, roots);
    if (count == 3)
        throw Werkzeugfehler();
    if (count == 0)
        return 0;
    t[0] = roots[0];
    // A grazing point gets an interval of zero length, so callers see either no interval or two
    // times.
    t[1] = count == 1 ? roots[0] : roots[1];
    return 2;
}

int Kugel::PlaneSectionPoint(const double n[3], double offset, double out[3]) const
{
    // Signed distance of the centre from the plane n.x + offset = 0. The reported point is the
    // centre's foot on that plane, the middle of the cut circle.
    const double s = n[2] * m_centreHeight + offset;
    if (std::abs(s) > m_radius + kDegenerateLength)
        return 0;
    SetVector(out, -s * n[0], -s * n[1], m_centreHeight - s * n[2]);
    return 1;
}

void Kugel::SupportFeatures(const double v[3], double /*offset*/, SupportFeature* maxSide,
                            SupportFeature* minSide) const
{
    const double r = m_radius;
    maxSide->m_kind = 0;
    SetVector(maxSide->m_first, r * v[0], r * v[1], m_centreHeight + r * v[2]);
    minSide->m_kind = 0;
    SetVector(minSide->m_first, -r * v[0], -r * v[1], m_centreHeight - r * v[2]);
}

int Kugel::NormalSide(const double S[3], const double d[3], const double* /*motion*/,
                      int /*sense*/) const
{
    // The outward normal at S, left at its length of about the radius since its sign against d is
    // the answer.
    const double v[3] = {S[0], S[1], S[2] - m_centreHeight};
    return SignEps(Dot(v, d));
}

void Kugel::EdgeSweep(const Kante* edge, const double e[3], const double n[3], double a,
                      const double m[3], double b, double* tEin, int skipEin, double* uEin,
                      double* tAus, int skipAus, double* uAus, int, const double*, int,
                      const double*, const double*) const
{
    // The section circle's two points extreme along m meet the edge line.
    const double k = Dot(m, e);
    // The centre's distance f from the plane n.x + a = 0 gives the section circle: with radius 5
    // and f = 3 its radius rho is 4. k must not be zero, as it divides both times.
    const double f = n[2] * m_centreHeight + a;
    const double P[3] = {-f * n[0], -f * n[1], m_centreHeight - f * n[2]};
    const double rho = std::sqrt(std::max(m_radius * m_radius - f * f, 0.0));
    double Q1[3], Q2[3];
    Combine(1.0, P, rho, m, Q1);
    Combine(1.0, P, -rho, m, Q2);
    double t1 = -(Dot(m, Q1) + b) / k;
    double t2 = -(Dot(m, Q2) + b) / k;
    const double* first = Q1;
    const double* last = Q2;
    // The smaller time belongs to the Ein outputs. The points must be swapped together with the
    // times, or the edge parameters would be taken at the wrong ends.
    if (t2 < t1)
    {
        std::swap(t1, t2);
        std::swap(first, last);
    }
    if (!skipEin)
    {
        double X[3];
        Combine(1.0, first, t1, e, X);
        const double u = edge->Parameter(X);
        if (!EdgeParameterInRange(u, 0.0))
            ThrowEdgeParameter(true, u);
        *tEin = t1;
        *uEin = u;
    }
    if (!skipAus)
    {
        double X[3];
        Combine(1.0, last, t2, e, X);
        const double u = edge->Parameter(X);
        if (!EdgeParameterInRange(u, 0.0))
            ThrowEdgeParameter(false, u);
        *tAus = t2;
        *uAus = u;
    }
}

} // namespace prof
