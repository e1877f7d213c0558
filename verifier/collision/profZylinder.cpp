#include "verifier/collision/profZylinder.h"

#include "verifier/collision/profExceptions.h"
#include "verifier/collision/profMeridian.h"
#include "verifier/collision/profProfileHelpers.h"

#include <algorithm>
#include <cmath>

namespace prof
{

namespace
{

// The point of the line Q + s D at height z.
void LineAtHeight(const double Q[3], const double D[3], double z, double X[3])
{
    Combine(1.0, Q, (z - Q[2]) / D[2], D, X);
}

} // namespace

Zylinder::Zylinder(double h, double r, double z0, bool flat) : Werkzeug_irreg(h), m_flat(flat)
{
    if (h < kDegenerateLength || r < kDegenerateLength)
        throw Werkzeugfehler();
    if (flat ? h > 2.0 * r : h <= 2.0 * r)
        throw Werkzeugfehler();
    m_radius = r;
    m_zBottom = z0;
    m_zMid = z0 + h / 2.0;
    m_zTop = z0 + h;
    m_discRadius = flat ? r - h / 2.0 : 0.0;
    m_lowSlope = -1.0;
    m_lowOffset = z0 + r;
    m_highSlope = 1.0;
    m_highOffset = r - m_zTop;
    m_axisLow = z0 + r;
    m_axisHigh = m_zTop - r;
    // The farther rim circle from the tip.
    const double farHeight = z0 >= -h / 2.0 ? m_zTop : z0;
    m_reach = std::sqrt(r * r + farHeight * farHeight);
}

Zylinder_hoch::Zylinder_hoch(double h, double r, double z0) : Zylinder(h, r, z0, false) {}

Zylinder_flach::Zylinder_flach(double h, double r, double z0) : Zylinder(h, r, z0, true) {}

bool Zylinder::SharedCase(double rho, double z, double u, double v, double n[3], double c[3],
                          double* dist, bool* unique) const
{
    const double r = m_radius;
    const double z0 = m_zBottom;
    const double z1 = m_zTop;
    if (z > z1 + kDegenerateLength || z < z0 - kDegenerateLength)
    {
        const double zc = z > z1 ? z1 : z0;
        if (rho < r + kDegenerateLength)
        {
            SetVector(n, 0.0, 0.0, z > z1 ? 1.0 : -1.0);
            *dist = std::abs(z - zc);
            SetVector(c, 0.0, rho, zc);
        }
        else
        {
            SetVector(n, 0.0, rho - r, z - zc);
            *dist = Length(n);
            for (int i = 0; i < 3; ++i)
                n[i] /= *dist;
            SetVector(c, 0.0, r, zc);
        }
    }
    else if (rho > r + kDegenerateLength)
    {
        SetVector(n, 0.0, 1.0, 0.0);
        *dist = rho - r;
        SetVector(c, 0.0, r, z);
    }
    else if (rho > u + kDegenerateLength && rho > v + kDegenerateLength)
    {
        if (!m_flat && rho <= kDegenerateLength)
        {
            *dist = -r;
            *unique = false;
        }
        else
        {
            SetVector(n, 0.0, 1.0, 0.0);
            *dist = std::min(rho - r, 0.0);
        }
    }
    else
    {
        return false;
    }
    return true;
}

bool Zylinder::Point(const double P[3], const double* wedgeLow, int* sideLow,
                     const double* wedgeHigh, int* sideHigh, double normal[3], double* dist,
                     double* contact) const
{
    const double r = m_radius;
    const double z0 = m_zBottom;
    const double z1 = m_zTop;
    const double zm = m_zMid;
    const MeridianFrame frame(P);
    double Pm[3];
    frame.Turn(P, Pm);
    const double rho = Pm[1];
    const double z = Pm[2];
    const double u = z0 + r - z;
    const double v = z + r - z1;
    double n[3] = {0.0, 0.0, 0.0};
    double c[3] = {Pm[0], Pm[1], Pm[2]};
    SetVector(normal, 0.0, 0.0, 0.0);

    // Which corner test decides, when P lies on a bisector; 0: none.
    int corner = 0;
    bool unique = true;
    if (!SharedCase(rho, z, u, v, n, c, dist, &unique))
    {
        if ((m_flat ? z < zm - kDegenerateLength : z < zm) && rho < u - kDegenerateLength)
        {
            SetVector(n, 0.0, 0.0, -1.0);
            *dist = std::min(z0 - z, 0.0);
        }
        else if ((m_flat ? z > zm + kDegenerateLength : z > zm) && rho < v - kDegenerateLength)
        {
            SetVector(n, 0.0, 0.0, 1.0);
            *dist = std::min(z - z1, 0.0);
        }
        else if (m_flat && std::abs(z - zm) <= kDegenerateLength)
        {
            *dist = -m_height / 2.0;
            unique = false;
        }
        else
        {
            corner = z < zm ? -1 : 1;
            *dist = corner < 0 ? std::min(z0 - z, 0.0) : std::min(z - z1, 0.0);
        }
    }
    if (contact)
        frame.TurnBack(c, contact);
    if (!unique)
        return true;
    if (corner != 0)
    {
        double low[3];
        double high[3];
        if (wedgeLow)
            frame.Turn(wedgeLow, low);
        if (wedgeHigh)
            frame.Turn(wedgeHigh, high);
        const double* lowArg = wedgeLow ? low : nullptr;
        const double* highArg = wedgeHigh ? high : nullptr;
        return corner < 0 ? SlopeWedgeLower(0.0, Pm, lowArg, sideLow, highArg, sideHigh)
                          : SlopeWedgeUpper(0.0, Pm, lowArg, sideLow, highArg, sideHigh);
    }
    frame.TurnBack(n, normal);
    return PointWedgeResult(normal, wedgeLow, sideLow, wedgeHigh, sideHigh);
}

bool Zylinder::PointDistance(const double P[3], const double* wedgeLow, int* sideLow,
                             const double* wedgeHigh, int* sideHigh, double normal[3],
                             double* dist) const
{
    return Point(P, wedgeLow, sideLow, wedgeHigh, sideHigh, normal, dist, nullptr);
}

bool Zylinder::PointContact(const double P[3], const double* wedgeLow, int* sideLow,
                            const double* wedgeHigh, int* sideHigh, double normal[3], double* dist)
{
    return Point(P, wedgeLow, sideLow, wedgeHigh, sideHigh, normal, dist, m_contactPoint);
}

bool Zylinder::LinePoint(const double X[3], const double* wedge, const double* faceNormal,
                         double normal[3], double* dist, double* contact) const
{
    const double r = m_radius;
    const double z0 = m_zBottom;
    const double z1 = m_zTop;
    const double zm = m_zMid;
    const MeridianFrame frame(X);
    double Xm[3];
    frame.Turn(X, Xm);
    const double rho = Xm[1];
    const double z = Xm[2];
    const double u = z0 + r - z;
    const double v = z + r - z1;
    double n[3] = {0.0, 0.0, 0.0};
    double c[3] = {Xm[0], Xm[1], Xm[2]};
    SetVector(normal, 0.0, 0.0, 0.0);

    bool unique = true;
    bool corner = false;
    if (!SharedCase(rho, z, u, v, n, c, dist, &unique))
    {
        if (m_flat && std::abs(z - zm) < kDegenerateLength)
        {
            *dist = -m_height / 2.0;
            unique = false;
        }
        else if (z < zm && rho < u - kDegenerateLength)
        {
            SetVector(n, 0.0, 0.0, -1.0);
            *dist = std::min(z0 - z, 0.0);
        }
        else if (z > zm && rho < v - kDegenerateLength)
        {
            SetVector(n, 0.0, 0.0, 1.0);
            *dist = std::min(z - z1, 0.0);
        }
        else
        {
            corner = true;
            *dist = z < zm ? std::min(z0 - z, 0.0) : std::min(z - z1, 0.0);
        }
    }
    if (contact)
        frame.TurnBack(c, contact);
    if (!unique)
        return true;
    if (corner)
    {
        if (!wedge || !faceNormal)
            return true;
        double w[3];
        double f[3];
        frame.Turn(wedge, w);
        frame.Turn(faceNormal, f);
        return RadialSideTest(Xm, w, f);
    }
    frame.TurnBack(n, normal);
    return !(wedge && Dot(normal, wedge) < -kSignTolerance);
}

bool Zylinder::LinePointDistance(const double X[3], const double* wedge, const double* faceNormal,
                                 double normal[3], double* dist) const
{
    return LinePoint(X, wedge, faceNormal, normal, dist, nullptr);
}

bool Zylinder::LinePointContact(const double X[3], const double* wedge, const double* faceNormal,
                                double normal[3], double* dist)
{
    return LinePoint(X, wedge, faceNormal, normal, dist, m_contactPoint);
}

bool Zylinder::Line(const double Q[3], const double D[3], const double* wedge,
                    const double* faceNormal, double normal[3], double* dist, double* contact) const
{
    const double r = m_radius;
    const double z0 = m_zBottom;
    const double z1 = m_zTop;
    const double zm = m_zMid;
    const double halfHeight = m_height / 2.0;
    SetVector(normal, 0.0, 0.0, 0.0);

    // A flat piece's medial disc met by the line at height z: the line point
    // there is the contact, and it must lie on the segment.
    auto discHit = [&](double z)
    {
        *dist = -halfHeight;
        if (contact)
        {
            const double s = (z - Q[2]) / D[2];
            LineAtHeight(Q, D, z, contact);
            if (s < 0.0 || s > 1.0)
                throw Werkzeugfehler();
        }
        return true;
    };

    const double hD = Length2(D);
    if (hD < kDegenerateLength)
    {
        const double rho = Length2(Q);
        const double threshold = m_flat ? m_discRadius : 0.0;
        if (contact)
        {
            if (rho > r + kDegenerateLength)
                SetVector(contact, r * Q[0] / rho, r * Q[1] / rho, zm);
            else
                SetVector(contact, Q[0], Q[1], zm);
        }
        if (rho > threshold + kDegenerateLength)
        {
            SetVector(normal, Q[0] / rho, Q[1] / rho, 0.0);
            *dist = rho - r;
            return !wedge || Dot(normal, wedge) >= 0.0;
        }
        *dist = m_flat ? -halfHeight : -r;
        return true;
    }

    const double s0 = -Dot2(Q, D) / Dot2(D, D);
    double F[3];
    Combine(1.0, Q, s0, D, F);
    const double rhoF = Length2(F);

    double X[3];
    if (rhoF < kDegenerateLength)
    {
        if (std::abs(D[2]) < kDegenerateLength)
        {
            SetVector(X, F[0], F[1], F[2]);
        }
        else
        {
            const bool onAxis =
                m_flat ? std::abs(F[2] - zm) < kDegenerateLength
                       : z0 + r - kDegenerateLength < F[2] && F[2] < z1 - r + kDegenerateLength;
            if (onAxis)
            {
                *dist = m_flat ? -halfHeight : -r;
                if (contact)
                    SetVector(contact, 0.0, 0.0, F[2]);
                return true;
            }
            double G[3];
            LineAtHeight(Q, D, zm, G);
            const double rG = Length2(G);
            const double k = rG / (zm - F[2]);
            if (m_flat && rG < m_discRadius + kDegenerateLength)
            {
                *dist = -halfHeight;
                if (contact)
                    SetVector(contact, G[0], G[1], G[2]);
                return true;
            }
            double zStar;
            if (k >= 0.0)
            {
                if (rG + k * (z0 - zm) > r)
                    zStar = zm + ((z0 - zm) + k * (r - rG)) / (k * k + 1.0);
                else
                    zStar = (rG - k * zm - (z0 + r)) / (-1.0 - k);
            }
            else
            {
                if (rG + k * (z1 - zm) > r)
                    zStar = zm + ((z1 - zm) + k * (r - rG)) / (k * k + 1.0);
                else
                    zStar = (rG - k * zm - (r - z1)) / (1.0 - k);
            }
            LineAtHeight(Q, D, zStar, X);
        }
    }
    else if (NearlyHorizontalLine(hD, D[2]))
    {
        // Measured as the segment from Q to Q + D.
        if (s0 > -kDegenerateLength && s0 < 1.0 + kDegenerateLength)
            SetVector(X, F[0], F[1], F[2]);
        else if (s0 <= -kDegenerateLength)
            SetVector(X, Q[0], Q[1], Q[2]);
        else
            Combine(1.0, Q, 1.0, D, X);
    }
    else
    {
        const double ratio = hD / D[2];
        const Hyperbola para = {ratio * ratio, F[2], rhoF};
        double roots[2];
        double zStar;
        auto discMissed = [&]()
        { return m_flat && HyperbolaRadius(&para, zm) < m_discRadius + kDegenerateLength; };
        if (F[2] < z0 - kDegenerateLength)
        {
            if (HyperbolaRadius(&para, z0) > r)
            {
                const double corner[2] = {z0, r};
                *dist = MeridianPointHyperbolaDistance(corner, &para, &zStar);
            }
            else
            {
                if (discMissed())
                    return discHit(zm);
                const int count = HyperbolaLineIntersections(&para, m_lowSlope, m_lowOffset, roots);
                if (count == 0)
                    throw Werkzeugfehler();
                zStar = roots[count - 1];
                if (m_flat && zStar >= zm)
                    return discHit(zStar);
            }
        }
        else if (F[2] > z1 + kDegenerateLength)
        {
            if (HyperbolaRadius(&para, z1) > r)
            {
                const double corner[2] = {z1, r};
                *dist = MeridianPointHyperbolaDistance(corner, &para, &zStar);
            }
            else
            {
                if (discMissed())
                    return discHit(zm);
                const int count =
                    HyperbolaLineIntersections(&para, m_highSlope, m_highOffset, roots);
                if (count == 0)
                    throw Werkzeugfehler();
                zStar = roots[0];
                if (m_flat && zStar <= zm)
                    return discHit(zStar);
            }
        }
        else if (rhoF > r)
        {
            zStar = F[2];
        }
        else
        {
            if (discMissed())
                return discHit(zm);
            if (rhoF > z0 + r - F[2] && rhoF > F[2] + r - z1)
            {
                zStar = F[2];
            }
            else if (F[2] <= zm)
            {
                const int count = HyperbolaLineIntersections(&para, m_lowSlope, m_lowOffset, roots);
                if (count == 0)
                    throw Werkzeugfehler();
                zStar = roots[count - 1];
                if (m_flat && zStar >= zm)
                    return discHit(zStar);
            }
            else
            {
                const int count =
                    HyperbolaLineIntersections(&para, m_highSlope, m_highOffset, roots);
                if (count == 0)
                    throw Werkzeugfehler();
                zStar = roots[0];
                if (m_flat && zStar <= zm)
                    return discHit(zStar);
            }
        }
        LineAtHeight(Q, D, zStar, X);
    }
    return LinePoint(X, wedge, faceNormal, normal, dist, contact);
}

bool Zylinder::LineDistance(const double Q[3], const double dir[3], const double* wedge,
                            const double* faceNormal, double normal[3], double* dist) const
{
    return Line(Q, dir, wedge, faceNormal, normal, dist, nullptr);
}

bool Zylinder::LineContact(const double Q[3], const double dir[3], const double* wedge,
                           const double* faceNormal, double normal[3], double* dist)
{
    return Line(Q, dir, wedge, faceNormal, normal, dist, m_contactPoint);
}

double Zylinder::Plane(const double Q[3], const double n[3], double normal[3],
                       double* contact) const
{
    const double r = m_radius;
    const double z0 = m_zBottom;
    const double z1 = m_zTop;
    const double zm = m_zMid;
    const double halfHeight = m_height / 2.0;
    SetVector(normal, n[0], n[1], n[2]);

    const double g = Length2(n);
    if (g < kDegenerateLength)
    {
        const double b = Q[2];
        if (contact)
            SetVector(contact, 0.0, 0.0, std::min(std::max(b, z0), z1));
        if (b > z1)
        {
            normal[2] = 1.0;
            return b - z1;
        }
        if (b < z0)
        {
            normal[2] = -1.0;
            return z0 - b;
        }
        if (m_flat)
        {
            if (std::abs(b - zm) < kDegenerateLength)
                return -halfHeight;
            return b < zm ? z0 - b : b - z1;
        }
        if (b < z0 + r)
            return z0 - b;
        if (b > z1 - r)
            return b - z1;
        return -r;
    }

    // The turn about z into the meridian plane of n; its rows are (a, -bb, 0),
    // (bb, a, 0), (0, 0, 1) as a rotation by the angle with cos a, sin bb.
    double ca = 1.0;
    double sa = 0.0;
    if (std::abs(n[0]) >= kDegenerateLength)
    {
        ca = -n[1] / g;
        sa = -n[0] / g;
    }
    double ny = sa * n[0] + ca * n[1];
    const double nz = n[2];
    const double d0 = Dot(n, Q);
    double t = (d0 - nz * zm) / ny;
    if (t < 0.0)
    {
        ca = -ca;
        sa = -sa;
        ny = -ny;
        t = -t;
    }
    // Back from the meridian frame: the transpose of the turn.
    auto turnBack = [&](double y, double z, double out[3]) { SetVector(out, sa * y, ca * y, z); };

    if (m_flat && t < m_discRadius + kDegenerateLength)
    {
        if (contact)
            turnBack(t, zm, contact);
        return -halfHeight;
    }
    const double s = -nz / ny;
    if (std::abs(s) < kDegenerateLength)
    {
        if (contact)
            turnBack(std::min(t, r), zm, contact);
        if (t > r)
            turnBack(1.0, 0.0, normal);
        return t - r;
    }
    const bool lower = s > 0.0;
    const double zc =
        lower ? (t - s * zm - (z0 + r)) / (-1.0 - s) : (t - s * zm - (r - z1)) / (1.0 - s);
    if (lower ? zc >= z0 : zc <= z1)
    {
        const double depth = lower ? z0 - zc : zc - z1;
        if (!m_flat && (lower ? zc >= z0 + r : zc <= z1 - r))
        {
            // The trace meets the axis segment.
            if (contact)
                turnBack(0.0, zm - t / s, contact);
            return -r;
        }
        if (contact)
            turnBack(r - (lower ? zc - z0 : z1 - zc), zc, contact);
        return depth;
    }
    const double zCorner = lower ? z0 : z1;
    const double e = nz * zCorner + ny * r - d0;
    if (contact)
        turnBack(r, zCorner, contact);
    if (e > 0.0)
        turnBack(-ny, -nz, normal);
    else
        turnBack(ny, nz, normal);
    return std::abs(e);
}

double Zylinder::PlaneDistance(const double Q[3], const double n[3], double normal[3]) const
{
    return Plane(Q, n, normal, nullptr);
}

double Zylinder::PlaneContact(const double Q[3], const double n[3], double normal[3])
{
    return Plane(Q, n, normal, m_contactPoint);
}

double Zylinder::RadiusAt(double z) const
{
    if (z < m_zBottom || z > m_zTop)
        return 0.0;
    return m_radius;
}

} // namespace prof
