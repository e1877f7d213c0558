#include "verifier/collision/profTonne.h"

#include "verifier/collision/profExceptions.h"
#include "verifier/collision/profMeridian.h"
#include "verifier/collision/profProfileHelpers.h"

#include <algorithm>
#include <cmath>

namespace prof
{

namespace
{

// The golden-section search of the line queries: the signed distance along a
// line is convex for a convex solid, so a bounded number of shrinking steps
// finds its minimum.
constexpr int kLineSearchSteps = 200;
constexpr double kGoldenRatio = 0.6180339887498949;

enum class PointCase
{
    Normal,        // m holds the outward meridian normal
    MedialDisc,    // flat piece, mid-plane disc: -h/2
    UpperBisector, // equally near the top disc and the arc
    LowerBisector, // equally near the bottom disc and the arc
    AxisCircle     // tall piece, axis point nearest to a whole circle of the arc
};

double Min0(double x)
{
    return std::min(x, 0.0);
}

} // namespace

AsyTonne::AsyTonne(double bottomRadius, double topRadius, double height, double arcRadius,
                   double zBottom, bool flat)
    : Werkzeug_irreg(height), m_flat(flat)
{
    const double h = height;
    const double r1 = bottomRadius;
    const double r2 = topRadius;
    const double R = arcRadius;
    const double z0 = zBottom;
    m_bottomRadius = r1;
    m_topRadius = r2;
    m_arcRadius = R;
    m_zBottom = z0;
    m_zMid = z0 + h / 2.0;
    m_zTop = z0 + h;
    if (h < kDegenerateLength || r1 < kDegenerateLength || r2 < kDegenerateLength)
        throw Werkzeugfehler();
    const double chord = std::hypot(h, r2 - r1);
    if (chord / 2.0 > R)
        throw Werkzeugfehler();
    const double o = std::sqrt(R * R - chord * chord / 4.0);
    m_centreZ = m_zMid + o * (r2 - r1) / chord;
    m_centreRho = (r1 + r2) / 2.0 - o * h / chord;
    const double zc = m_centreZ;
    const double rhoc = m_centreRho;
    if (zc < z0 - kDegenerateLength || zc > m_zTop + kDegenerateLength)
        throw Werkzeugfehler();
    if (rhoc > r1 + kDegenerateLength || rhoc > r2 + kDegenerateLength)
        throw Werkzeugfehler();
    const double midRadius = LowerBisectorRadius(m_zMid);
    if (flat ? midRadius < 0.0 : midRadius >= 0.0)
        throw Werkzeugfehler();
    if (flat)
        m_discRadius = midRadius;
    m_bottomAngle = std::atan2(r1 - rhoc, zc - z0);
    m_topAngle = std::atan2(r2 - rhoc, zc - m_zTop);
    const double farAngle = std::atan2(rhoc, -zc);
    if (farAngle >= m_bottomAngle && farAngle <= m_topAngle)
        m_reach = std::hypot(zc, rhoc) + R;
    else
        m_reach = std::max(std::hypot(m_zTop, r2), std::hypot(z0, r1));
    double top[3] = {rhoc - r2, m_zTop - zc, 0.0};
    Normalize2(top);
    m_topLineNormal[0] = top[0];
    m_topLineNormal[1] = top[1];
    m_topLineOffset = -(top[0] * zc + top[1] * rhoc);
    double bottom[3] = {r1 - rhoc, zc - z0, 0.0};
    Normalize2(bottom);
    m_bottomLineNormal[0] = bottom[0];
    m_bottomLineNormal[1] = bottom[1];
    m_bottomLineOffset = -(bottom[0] * zc + bottom[1] * rhoc);
    if (!flat)
    {
        const double zt = m_zTop;
        m_axisHigh = (rhoc * rhoc + zc * zc - (R - zt) * (R - zt)) / (2.0 * (zc + R - zt));
        m_axisLow = ((R + z0) * (R + z0) - rhoc * rhoc - zc * zc) / (2.0 * (R + z0 - zc));
    }
}

AsyTonne_hoch::AsyTonne_hoch(double bottomRadius, double topRadius, double height, double arcRadius,
                             double zBottom)
    : AsyTonne(bottomRadius, topRadius, height, arcRadius, zBottom, false)
{
}

AsyTonne_flach::AsyTonne_flach(double bottomRadius, double topRadius, double height,
                               double arcRadius, double zBottom)
    : AsyTonne(bottomRadius, topRadius, height, arcRadius, zBottom, true)
{
}

double AsyTonne::UpperBisectorRadius(double z) const
{
    const double a = m_arcRadius - (m_zTop - z);
    const double b = z - m_centreZ;
    return m_centreRho + std::sqrt(std::max(0.0, a * a - b * b));
}

double AsyTonne::LowerBisectorRadius(double z) const
{
    const double a = m_arcRadius - (z - m_zBottom);
    const double b = z - m_centreZ;
    return m_centreRho + std::sqrt(std::max(0.0, a * a - b * b));
}

namespace
{

// Roots of k^2 z^2 + g z + F = 0 for |k| > eps, each polished by one Newton step.
int BisectorRoots(double k, double g, double F, double z[2])
{
    const double k2 = k * k;
    const double mid = -g / (2.0 * k2);
    const double d = (g / k2) * (g / k2) / 4.0 - F / k2;
    if (d > 0.0)
    {
        const double s = std::sqrt(d);
        double roots[2] = {mid - s, mid + s};
        for (double& r : roots)
        {
            const double slope = g + 2.0 * k2 * r;
            if (slope != 0.0)
                r -= (k2 * r * r + g * r + F) / slope;
        }
        z[0] = std::min(roots[0], roots[1]);
        z[1] = std::max(roots[0], roots[1]);
        return 2;
    }
    if (d == 0.0)
    {
        z[0] = mid;
        return 1;
    }
    return 0;
}

} // namespace

int AsyTonne::LowerBisectorCrossings(double k, double w, double z[2]) const
{
    const double zc = m_centreZ;
    const double B = m_zBottom + m_arcRadius;
    if (std::abs(k) <= kDegenerateLength)
    {
        const double q = w - m_centreRho;
        z[0] = (B * B - zc * zc - q * q) / (2.0 * (B - zc));
        return 1;
    }
    const double f = w - k * m_zMid - m_centreRho;
    const double g = 2.0 * (B - zc) + 2.0 * k * f;
    const double F = f * f - B * B + zc * zc;
    return BisectorRoots(k, g, F, z);
}

int AsyTonne::UpperBisectorCrossings(double k, double w, double z[2]) const
{
    const double zc = m_centreZ;
    const double D = m_arcRadius - m_zTop;
    if (std::abs(k) <= kDegenerateLength)
    {
        const double q = w - m_centreRho;
        z[0] = (zc * zc + q * q - D * D) / (2.0 * (D + zc));
        return 1;
    }
    const double f = w - k * m_zMid - m_centreRho;
    const double g = 2.0 * k * f - 2.0 * (D + zc);
    const double F = f * f - D * D + zc * zc;
    return BisectorRoots(k, g, F, z);
}

double AsyTonne::RadiusAt(double z) const
{
    if (z < m_zBottom || z > m_zTop)
        return 0.0;
    const double b = z - m_centreZ;
    return m_centreRho + std::sqrt(std::max(0.0, m_arcRadius * m_arcRadius - b * b));
}

bool AsyTonne::InSector(double z, double rho) const
{
    return m_topLineNormal[0] * z + m_topLineNormal[1] * rho + m_topLineOffset >
               -kDegenerateLength &&
           m_bottomLineNormal[0] * z + m_bottomLineNormal[1] * rho + m_bottomLineOffset >
               -kDegenerateLength;
}

namespace
{

// The meridian classification both point evaluations share. m and c are
// meridian-frame vectors (0, rho, z); slope is set for the bisector and axis
// cases.
struct Classification
{
    PointCase kind = PointCase::Normal;
    double m[3] = {0.0, 0.0, 0.0};
    double c[3] = {0.0, 0.0, 0.0};
    double dist = 0.0;
    double slope = 0.0;
};

// The nearest boundary part of the meridian point (z, rho) of piece t.
void ClassifyMeridian(const AsyTonne& t, bool flat, bool inSector, double z, double rho,
                      Classification* out)
{
    const double eps = kDegenerateLength;
    const double zc = t.m_centreZ;
    const double rhoc = t.m_centreRho;
    const double R = t.m_arcRadius;
    const double z0 = t.m_zBottom;
    const double z1 = t.m_zTop;
    const double zm = t.m_zMid;
    const double E = std::hypot(z - zc, rho - rhoc);
    Classification& o = *out;
    SetVector(o.c, 0.0, rho, z);
    auto arcNormal = [&]()
    {
        if (E > 0.0)
            SetVector(o.m, 0.0, (rho - rhoc) / E, (z - zc) / E);
    };
    if (inSector)
    {
        if (E > R + eps)
        {
            o.dist = E - R;
            arcNormal();
            SetVector(o.c, 0.0, rhoc + R * o.m[1], zc + R * o.m[2]);
            return;
        }
        if (!flat && rho < eps)
        {
            if (z < t.m_axisLow)
            {
                SetVector(o.m, 0.0, 0.0, -1.0);
                o.dist = Min0(z0 - z);
            }
            else if (z > t.m_axisHigh)
            {
                SetVector(o.m, 0.0, 0.0, 1.0);
                o.dist = Min0(z - z1);
            }
            else
            {
                o.kind = PointCase::AxisCircle;
                o.dist = Min0(E - R);
                o.slope = (z - zc) / rhoc;
            }
            return;
        }
        if (std::abs(z - zm) < eps)
        {
            if (flat && rho < t.m_discRadius + eps)
            {
                o.kind = PointCase::MedialDisc;
                o.dist = -t.m_height / 2.0;
                return;
            }
            o.dist = Min0(E - R);
            arcNormal();
            return;
        }
        const bool upper = z > zm;
        const double b = upper ? t.UpperBisectorRadius(z) : t.LowerBisectorRadius(z);
        if (rho > b + eps)
        {
            o.dist = Min0(E - R);
            arcNormal();
        }
        else if (rho < b - eps)
        {
            o.dist = upper ? Min0(z - z1) : Min0(z0 - z);
            SetVector(o.m, 0.0, 0.0, upper ? 1.0 : -1.0);
        }
        else
        {
            o.kind = upper ? PointCase::UpperBisector : PointCase::LowerBisector;
            o.dist = upper ? Min0(z - z1) : Min0(z0 - z);
            o.slope = (zc - z) / (rho - rhoc);
        }
        return;
    }
    if (flat && std::abs(z - zm) < eps)
    {
        o.kind = PointCase::MedialDisc;
        o.dist = -t.m_height / 2.0;
        return;
    }
    const bool upper = z > zm;
    const double zd = upper ? z1 : z0;
    const double rd = upper ? t.m_topRadius : t.m_bottomRadius;
    const double outward = upper ? z - z1 : z0 - z;
    SetVector(o.m, 0.0, 0.0, upper ? 1.0 : -1.0);
    if (outward < eps)
    {
        // Inside or touching: the query point is its own contact.
        o.dist = Min0(outward);
    }
    else if (rho < rd + eps)
    {
        o.dist = outward;
        SetVector(o.c, 0.0, rho, zd);
    }
    else
    {
        const double v[3] = {0.0, rho - rd, z - zd};
        o.dist = Length(v);
        SetVector(o.m, 0.0, v[1] / o.dist, v[2] / o.dist);
        SetVector(o.c, 0.0, rd, zd);
    }
}

} // namespace

bool AsyTonne::Point(const double P[3], const double* wedgeLow, int* sideLow,
                     const double* wedgeHigh, int* sideHigh, double normal[3], double* dist,
                     double* contact) const
{
    const MeridianFrame frame(P);
    const double rho = Length2(P);
    const double z = P[2];
    Classification k;
    ClassifyMeridian(*this, m_flat, InSector(z, rho), z, rho, &k);
    *dist = k.dist;
    SetVector(normal, 0.0, 0.0, 0.0);
    if (contact)
        frame.TurnBack(k.c, contact);
    double wl[3], wh[3];
    if (wedgeLow)
        frame.Turn(wedgeLow, wl);
    if (wedgeHigh)
        frame.Turn(wedgeHigh, wh);
    const double* pwl = wedgeLow ? wl : nullptr;
    const double* pwh = wedgeHigh ? wh : nullptr;
    switch (k.kind)
    {
    case PointCase::MedialDisc:
        return true;
    case PointCase::UpperBisector:
        return SlopeWedgeUpper(k.slope, k.c, pwl, sideLow, pwh, sideHigh);
    case PointCase::LowerBisector:
        return SlopeWedgeLower(k.slope, k.c, pwl, sideLow, pwh, sideHigh);
    case PointCase::AxisCircle:
        return z < m_centreZ ? ConeWedgeDown(k.slope, k.c, pwl, sideLow, pwh, sideHigh)
                             : ConeWedgeUp(k.slope, k.c, pwl, sideLow, pwh, sideHigh);
    case PointCase::Normal:
        break;
    }
    frame.TurnBack(k.m, normal);
    return PointWedgeResult(k.m, pwl, sideLow, pwh, sideHigh);
}

bool AsyTonne::LinePoint(const double X[3], const double dir[3], const double* wedge,
                         const double* faceNormal, double normal[3], double* dist,
                         double* contact) const
{
    const MeridianFrame frame(X);
    const double rho = Length2(X);
    const double z = X[2];
    Classification k;
    ClassifyMeridian(*this, m_flat, InSector(z, rho), z, rho, &k);
    *dist = k.dist;
    SetVector(normal, 0.0, 0.0, 0.0);
    if (contact)
        frame.TurnBack(k.c, contact);
    double x[3], d[3], w[3], f[3];
    frame.Turn(X, x);
    frame.Turn(dir, d);
    if (wedge)
        frame.Turn(wedge, w);
    if (faceNormal)
        frame.Turn(faceNormal, f);
    const double* pw = wedge ? w : nullptr;
    const double* pf = faceNormal ? f : nullptr;
    switch (k.kind)
    {
    case PointCase::MedialDisc:
        return true;
    case PointCase::UpperBisector:
    case PointCase::LowerBisector:
        return wedge ? RadialSideTest(x, pw, pf) : true;
    case PointCase::AxisCircle:
        if (!wedge)
            return true;
        return z < m_centreZ ? TiltTestPositive(k.slope, x, d, pw, pf)
                             : TiltTestNegative(k.slope, x, d, pw, pf);
    case PointCase::Normal:
        break;
    }
    frame.TurnBack(k.m, normal);
    return !wedge || Dot(k.m, pw) >= -kSignTolerance;
}

bool AsyTonne::Line(const double Q[3], const double dir[3], const double* wedge,
                    const double* faceNormal, double normal[3], double* dist, double* contact) const
{
    const double length = Length(dir);
    if (length < kDegenerateLength)
        throw Werkzeugfehler();
    const double g = Length2(dir);
    if (g >= kDegenerateLength && NearlyHorizontalLine(g, dir[2]))
    {
        // Too flat for its meridian: measured as the segment from Q to
        // Q + dir, at its point nearest to the axis.
        const double t0 = -(Q[0] * dir[0] + Q[1] * dir[1]) / (g * g);
        double C[3];
        Combine(1.0, Q, t0, dir, C);
        if (Length2(C) >= kDegenerateLength)
        {
            const bool within = t0 > -kDegenerateLength && (m_flat ? t0 < 1.0 + kDegenerateLength
                                                                   : t0 <= 1.0 + kDegenerateLength);
            if (!within)
                Combine(1.0, Q, t0 < 0.0 ? 0.0 : 1.0, dir, C);
            return LinePoint(C, dir, wedge, faceNormal, normal, dist, contact);
        }
    }
    const double u[3] = {dir[0] / length, dir[1] / length, dir[2] / length};
    // Beyond this distance from the line point nearest the origin every point
    // is farther from the piece than that point.
    const double tNear = -Dot(Q, u);
    double X[3];
    Combine(1.0, Q, tNear, u, X);
    const double span = Length(X) + 2.0 * m_reach + 1.0;
    auto value = [&](double t)
    {
        double P[3], n[3], d;
        Combine(1.0, Q, t, u, P);
        Point(P, nullptr, nullptr, nullptr, nullptr, n, &d, nullptr);
        return d;
    };
    double a = tNear - span;
    double b = tNear + span;
    double t1 = b - kGoldenRatio * (b - a);
    double t2 = a + kGoldenRatio * (b - a);
    double f1 = value(t1);
    double f2 = value(t2);
    for (int step = 0; step < kLineSearchSteps && b - a > kDegenerateLength * 1e-3; ++step)
    {
        if (f1 <= f2)
        {
            b = t2;
            t2 = t1;
            f2 = f1;
            t1 = b - kGoldenRatio * (b - a);
            f1 = value(t1);
        }
        else
        {
            a = t1;
            t1 = t2;
            f1 = f2;
            t2 = a + kGoldenRatio * (b - a);
            f2 = value(t2);
        }
    }
    Combine(1.0, Q, f1 <= f2 ? t1 : t2, u, X);
    return LinePoint(X, dir, wedge, faceNormal, normal, dist, contact);
}

double AsyTonne::Plane(const double Q[3], const double n[3], double normal[3],
                       double* contact) const
{
    const double eps = kDegenerateLength;
    const double h = m_height;
    const double z0 = m_zBottom;
    const double z1 = m_zTop;
    const double zm = m_zMid;
    const double zc = m_centreZ;
    const double rhoc = m_centreRho;
    const double R = m_arcRadius;
    SetVector(normal, n[0], n[1], n[2]);
    const double a = Length2(n);
    if (a < eps)
    {
        const double b = Q[2];
        if (b > z1)
        {
            if (n[2] < 0.0)
                SetVector(normal, -n[0], -n[1], -n[2]);
            if (contact)
                SetVector(contact, 0.0, 0.0, z1);
            return b - z1;
        }
        if (b < z0)
        {
            if (n[2] > 0.0)
                SetVector(normal, -n[0], -n[1], -n[2]);
            if (contact)
                SetVector(contact, 0.0, 0.0, z0);
            return z0 - b;
        }
        if (contact)
            SetVector(contact, 0.0, 0.0, b);
        if (m_flat && std::abs(b - zm) < eps)
            return -h / 2.0;
        // The deepest point of a horizontal section is on the axis; on a tall
        // piece the arc may be nearer to it than either disc.
        const double axisPoint[3] = {0.0, 0.0, b};
        double axisNormal[3], depth;
        Point(axisPoint, nullptr, nullptr, nullptr, nullptr, axisNormal, &depth, nullptr);
        return depth;
    }
    // Rows of the turn that puts n into the meridian plane x = 0.
    double rows[9] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
    if (std::abs(n[0]) >= eps)
    {
        const double rowsTurned[9] = {-n[1] / a, n[0] / a, 0.0, -n[0] / a, -n[1] / a,
                                      0.0,       0.0,      0.0, 1.0};
        std::copy(rowsTurned, rowsTurned + 9, rows);
    }
    double q[3], m[3];
    MatVec(rows, Q, q);
    MatVec(rows, n, m);
    double w0 = (Dot(m, q) - zm * m[2]) / m[1];
    if (w0 < 0.0)
    {
        for (int i = 0; i < 6; ++i)
            rows[i] = -rows[i];
        MatVec(rows, Q, q);
        MatVec(rows, n, m);
        w0 = (Dot(m, q) - zm * m[2]) / m[1];
    }
    const double A = -m[2] / m[1];
    // Meridian (rho, z) vectors turned back to the piece frame.
    auto back = [&](double rho, double z, double out[3])
    {
        const double v[3] = {0.0, rho, z};
        for (int i = 0; i < 3; ++i)
            out[i] = rows[i] * v[0] + rows[3 + i] * v[1] + rows[6 + i] * v[2];
    };
    if (m_flat && w0 < m_discRadius + eps)
    {
        if (contact)
            back(w0, zm, contact);
        return -h / 2.0;
    }
    const double kc = (zc - zm) / (w0 - rhoc);
    if (std::abs(A - kc) < eps)
    {
        const double L = std::hypot(zm - zc, w0 - rhoc);
        back((w0 - rhoc) / L, (zm - zc) / L, normal);
        if (contact)
        {
            if (L > R)
                back(rhoc + R * (w0 - rhoc) / L, zc + R * (zm - zc) / L, contact);
            else
                back(w0, zm, contact);
        }
        double unit[3] = {normal[0], normal[1], normal[2]};
        Normalize(unit);
        SetVector(normal, unit[0], unit[1], unit[2]);
        return L - R;
    }
    double p[3] = {-A, 1.0, 0.0};
    Normalize2(p);
    const double pz = p[0];
    const double prho = p[1];
    const double q0 = -(pz * zm + prho * w0);
    double S = std::abs(pz * (zc - zm) + prho * (rhoc - w0));
    double F[2] = {zc + pz * S, rhoc + prho * S};
    if (F[1] < 0.0)
    {
        F[0] = zm - w0 / A;
        F[1] = 0.0;
        S = std::hypot(F[0] - zc, F[1] - rhoc);
    }
    const bool bottom = A > kc;
    const double* lineNormal = bottom ? m_bottomLineNormal : m_topLineNormal;
    const double lineOffset = bottom ? m_bottomLineOffset : m_topLineOffset;
    const double zRim = bottom ? z0 : z1;
    const double rRim = bottom ? m_bottomRadius : m_topRadius;
    auto bisector = [&]()
    {
        double zs[2];
        const int count =
            bottom ? LowerBisectorCrossings(A, w0, zs) : UpperBisectorCrossings(A, w0, zs);
        if (count == 0)
            throw Werkzeugfehler();
        const double z = bottom ? zs[count - 1] : zs[0];
        if (contact)
            back(bottom ? LowerBisectorRadius(z) : UpperBisectorRadius(z), z, contact);
        return bottom ? z0 - z : z - z1;
    };
    if (lineNormal[0] * F[0] + lineNormal[1] * F[1] + lineOffset >= 0.0)
    {
        if (S > R)
        {
            back(prho, pz, normal);
            if (contact)
                back(rhoc + (F[1] - rhoc) * R / S, zc + (F[0] - zc) * R / S, contact);
            return std::abs(S - R);
        }
        const double b = bottom ? LowerBisectorRadius(F[0]) : UpperBisectorRadius(F[0]);
        const bool beyond = bottom || m_flat ? b <= F[1] : b < F[1];
        if (beyond)
        {
            if (contact)
                back(F[1], F[0], contact);
            return S - R;
        }
        return bisector();
    }
    if ((zRim - zm) * A + w0 > rRim)
    {
        back(prho, pz, normal);
        if (contact)
            back(rRim, zRim, contact);
        return std::abs(prho * rRim + pz * zRim + q0);
    }
    return bisector();
}

bool AsyTonne::PointDistance(const double P[3], const double* wedgeLow, int* sideLow,
                             const double* wedgeHigh, int* sideHigh, double normal[3],
                             double* dist) const
{
    return Point(P, wedgeLow, sideLow, wedgeHigh, sideHigh, normal, dist, nullptr);
}

bool AsyTonne::PointContact(const double P[3], const double* wedgeLow, int* sideLow,
                            const double* wedgeHigh, int* sideHigh, double normal[3], double* dist)
{
    return Point(P, wedgeLow, sideLow, wedgeHigh, sideHigh, normal, dist, m_contactPoint);
}

bool AsyTonne::LineDistance(const double Q[3], const double dir[3], const double* wedge,
                            const double* faceNormal, double normal[3], double* dist) const
{
    return Line(Q, dir, wedge, faceNormal, normal, dist, nullptr);
}

bool AsyTonne::LineContact(const double Q[3], const double dir[3], const double* wedge,
                           const double* faceNormal, double normal[3], double* dist)
{
    return Line(Q, dir, wedge, faceNormal, normal, dist, m_contactPoint);
}

double AsyTonne::PlaneDistance(const double Q[3], const double n[3], double normal[3]) const
{
    return Plane(Q, n, normal, nullptr);
}

double AsyTonne::PlaneContact(const double Q[3], const double n[3], double normal[3])
{
    return Plane(Q, n, normal, m_contactPoint);
}

bool AsyTonne::LinePointDistance(const double X[3], const double dir[3], const double* wedge,
                                 const double* faceNormal, double normal[3], double* dist) const
{
    return LinePoint(X, dir, wedge, faceNormal, normal, dist, nullptr);
}

bool AsyTonne::LinePointContact(const double X[3], const double dir[3], const double* wedge,
                                const double* faceNormal, double normal[3], double* dist)
{
    return LinePoint(X, dir, wedge, faceNormal, normal, dist, m_contactPoint);
}

} // namespace prof
