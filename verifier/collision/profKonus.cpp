/*
 * Measures a truncated cone about the z axis against points, planes and lines, and finds when a
 * straight motion brings it to a point or an edge. The constructor derives the meridian section
 * once and the queries only read it. Distance queries turn their input into the half-plane x = 0,
 * sort it by side, end faces and rim bisectors, and turn the result back. A line is first reduced
 * to one point, which is usually then measured like any other. The Contact forms share their
 * routines with the Distance forms, but also overwrite m_contactPoint.
 */
#include "verifier/collision/profKonus.h"

#include "verifier/collision/profExceptions.h"
#include "verifier/collision/profMeridian.h"
#include "verifier/collision/profPolynomial.h"
#include "verifier/collision/profProfileHelpers.h"
#include "verifier/collision/profSimplices.h"
#include "verifier/collision/profZylinder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace prof
{

namespace
{

// D[2] is the divisor, so callers deal with level lines before coming here.
void LineAtHeight(const double Q[3], const double D[3], double z, double X[3])
{
    Combine(1.0, Q, (z - Q[2]) / D[2], D, X);
}

} // namespace

// Two-component vectors are in the order (z, r), and the side normal points inwards, so distances
// from the side are positive inside. Example used below: h = 4, radii 4 (bottom) and 1 (top),
// zBottom = 0 give slope -0.75, side normal (-0.6, -0.8) and side offset 3.2.
KonusGeometry::KonusGeometry(double h, double bottomRadius, double topRadius, double zBottom)
{
    m_height = h;
    m_bottomRadius = bottomRadius;
    m_topRadius = topRadius;
    m_zBottom = zBottom;
    m_zMid = zBottom + 0.5 * h;
    m_zTop = h + zBottom;
    const double u = (topRadius - bottomRadius) / h;
    m_slope = u;
    const double w = std::sqrt(1.0 + u * u);
    m_sideNormal[0] = u / w;
    m_sideNormal[1] = -1.0 / w;
    m_sideOffset = -(m_sideNormal[0] * zBottom + m_sideNormal[1] * bottomRadius);
    // Height at which the side line reaches radius zero, 5.33 in the example. A straight side has
    // none; 0.0 only avoids the division.
    m_zApex = u != 0.0 ? zBottom - bottomRadius / u : 0.0;
    m_sideDir[0] = 1.0 / w;
    m_sideDir[1] = u / w;
    m_sideStartOffset = -(m_sideDir[0] * zBottom + m_sideDir[1] * bottomRadius);
    m_sideDirReversed[0] = -m_sideDir[0];
    m_sideDirReversed[1] = -m_sideDir[1];
    m_sideEndOffset = m_sideDir[0] * m_zTop + m_sideDir[1] * topRadius;
    // Axis point equally far from the bottom face and the side: z - zBottom = m_sideNormal[0] * z
    // + m_sideOffset, solved for z. The example gives 3.2 / 1.6 = 2.
    m_axisLow = (zBottom + m_sideOffset) / (1.0 - m_sideNormal[0]);
    // The low bisector r = slope * z + offset joins the bottom rim to that axis point; on it both
    // faces are equally near. Example: r = -2 z + 4. The high bisector does the same for the top.
    m_lowSlope = -(bottomRadius / (m_axisLow - zBottom));
    m_lowOffset = -(m_axisLow * m_lowSlope);
    m_axisHigh = (m_zTop - m_sideOffset) / (m_sideNormal[0] + 1.0);
    m_highSlope = topRadius / (m_zTop - m_axisHigh);
    m_highOffset = -(m_axisHigh * m_highSlope);
    // Radius of the low bisector at mid-height. Where positive, a disc of that radius at zMid is
    // equally near to both end faces; in the example it shrinks to 0.
    m_discRadius = m_lowSlope * m_zMid - m_axisLow * m_lowSlope;
}

// Radii that are not positive become 1.0 so that the geometry can be built before the body refuses
// them. The twin has the radii swapped, which is the piece mirrored in its mid-plane: for a
// widening cone, the narrowing one that the line search needs.
Konus::Konus(double h, double bottomRadius, double topRadius, double zBottom, bool links, bool flat)
    : Werkzeug_irreg(h),
      m_geo(h, bottomRadius > 0.0 ? bottomRadius : 1.0, topRadius > 0.0 ? topRadius : 1.0, zBottom),
      m_twin(h, topRadius > 0.0 ? topRadius : 1.0, bottomRadius > 0.0 ? bottomRadius : 1.0,
             zBottom),
      m_links(links), m_flat(flat)
{
    if (bottomRadius < kDegenerateLength || topRadius < kDegenerateLength || h < kDegenerateLength)
        throw Werkzeugfehler();
    // links widens towards +z, the other kind narrows; equal radii are refused for both, so the
    // slope has a definite sign.
    if (links ? bottomRadius >= topRadius : bottomRadius <= topRadius)
        throw Werkzeugfehler();
    // At this height a sphere touches both end faces and the side: the slant is then the sum of
    // the radii, so h * h = 4 * bottomRadius * topRadius. Radii 4 and 1 give 4. Up to the limit
    // the bisectors meet at mid-height before crossing the axis; above it they end on the axis at
    // separate heights, with a stretch between them nearest to the side.
    const double limit = 2.0 * std::sqrt(bottomRadius * topRadius);
    if (flat ? h > limit : h <= limit)
        throw Werkzeugfehler();
    // The piece is convex and round, so one of its rims holds the point farthest from the origin.
    m_reach = std::max(std::sqrt(m_geo.m_zTop * m_geo.m_zTop + topRadius * topRadius),
                       std::sqrt(bottomRadius * bottomRadius + zBottom * zBottom));
}

Konus_rechts_flach::Konus_rechts_flach(double h, double bottomRadius, double topRadius,
                                       double zBottom)
    : Konus(h, bottomRadius, topRadius, zBottom, false, true)
{
}

Konus_rechts_hoch::Konus_rechts_hoch(double h, double bottomRadius, double topRadius,
                                     double zBottom)
    : Konus(h, bottomRadius, topRadius, zBottom, false, false)
{
}

Konus_links_flach::Konus_links_flach(double h, double bottomRadius, double topRadius,
                                     double zBottom)
    : Konus(h, bottomRadius, topRadius, zBottom, true, true)
{
}

Konus_links_hoch::Konus_links_hoch(double h, double bottomRadius, double topRadius, double zBottom)
    : Konus(h, bottomRadius, topRadius, zBottom, true, false)
{
}

// Zero outside the piece. The interpolation starts at the narrow end, whose radius is therefore
// returned exactly.
double Konus::RadiusAt(double z) const
{
    const KonusGeometry& g = m_geo;
    if (z < g.m_zBottom || z > g.m_zTop)
        return 0.0;
    if (!m_links)
        return g.m_topRadius + (g.m_zTop - z) / g.m_height * (g.m_bottomRadius - g.m_topRadius);
    return g.m_bottomRadius + (z - g.m_zBottom) / g.m_height * (g.m_topRadius - g.m_bottomRadius);
}

namespace
{

// The rim at (zr, rr) seen from the meridian point (rho, z): offset in n, the
// rim point in c.
double RimCase(double rho, double z, double rr, double zr, double n[3], double c[3])
{
    // Callers are beyond the tolerance outside a face line through this rim, so d is not zero.
    SetVector(n, 0.0, rho - rr, z - zr);
    const double d = Length(n);
    for (int i = 0; i < 3; ++i)
        n[i] /= d;
    SetVector(c, 0.0, rr, zr);
    return d;
}

} // namespace

// Handles points outside the piece. Returns false with nothing written when the point is inside or
// within the tolerance of the surface; the caller then sorts the interior. l is the side distance,
// negative outside, and n and c are in the meridian frame as (0, r, z).
bool Konus::Outer(double rho, double z, double l, double n[3], double c[3], double* dist) const
{
    const KonusGeometry& g = m_geo;
    const double eps = kDegenerateLength;
    const double sideOut[3] = {0.0, -g.m_sideNormal[1], -g.m_sideNormal[0]};
    if (l < -eps)
    {
        const double fb = g.AlongFromBottom(z, rho);
        const double ft = g.AlongFromTop(z, rho);
        if (fb > -eps && ft > -eps)
        {
            *dist = -l;
            SetVector(n, sideOut[0], sideOut[1], sideOut[2]);
            // A step of -l along the inward normal lands on the side. With h = 4, radii 4 and 1
            // and zBottom = 0, the point r = 3.75, z = 2 has l = -1 and its foot is r = 2.95, z =
            // 1.4.
            SetVector(c, 0.0, rho - l * g.m_sideNormal[1], z - l * g.m_sideNormal[0]);
        }
        else if (!m_links ? ft < 0.0 : fb >= 0.0)
        {
            // Beyond the top end: narrow for rechts, wide for links.
            if (m_links || rho > g.m_topRadius + eps)
                *dist = RimCase(rho, z, g.m_topRadius, g.m_zTop, n, c);
            else
            {
                // Above a narrow top the extended side runs inwards, so a point outside it can
                // still stand over the end face. Past a wide end it cannot, and the rim is taken
                // at once.
                SetVector(n, 0.0, 0.0, 1.0);
                *dist = z - g.m_zTop;
                SetVector(c, 0.0, rho, g.m_zTop);
            }
        }
        else
        {
            if (!m_links || rho > g.m_bottomRadius + eps)
                *dist = RimCase(rho, z, g.m_bottomRadius, g.m_zBottom, n, c);
            else
            {
                SetVector(n, 0.0, 0.0, -1.0);
                *dist = g.m_zBottom - z;
                SetVector(c, 0.0, rho, g.m_zBottom);
            }
        }
    }
    else if (z < g.m_zBottom - eps)
    {
        // The point is now inside the extended side. Below a narrow bottom that line stays within
        // the rim's radius, so the face is nearest; below a wide one it spreads and the rim may be
        // nearer.
        if (m_links || rho < g.m_bottomRadius + eps)
        {
            SetVector(n, 0.0, 0.0, -1.0);
            *dist = g.m_zBottom - z;
            SetVector(c, 0.0, rho, g.m_zBottom);
        }
        else
            *dist = RimCase(rho, z, g.m_bottomRadius, g.m_zBottom, n, c);
    }
    else if (z > g.m_zTop + eps)
    {
        if (!m_links || rho < g.m_topRadius + eps)
        {
            SetVector(n, 0.0, 0.0, 1.0);
            *dist = z - g.m_zTop;
            SetVector(c, 0.0, rho, g.m_zTop);
        }
        else
            *dist = RimCase(rho, z, g.m_topRadius, g.m_zTop, n, c);
    }
    else
        return false;
    return true;
}

// dist is negative inside, and normal points outwards at the nearest face. Where faces are equally
// near, normal stays zero and a wedge helper answers instead. The wedge pointers and contact may
// be null.
bool Konus::Point(const double P[3], const double* wedgeLow, int* sideLow, const double* wedgeHigh,
                  int* sideHigh, double normal[3], double* dist, double* contact) const
{
    const KonusGeometry& g = m_geo;
    const double eps = kDegenerateLength;
    // The frame turns about z until P has x = 0 and y = its distance from the axis; the wedge
    // vectors must go through the same frame before they are compared with Pm.
    const MeridianFrame frame(P);
    double Pm[3];
    frame.Turn(P, Pm);
    const double rho = Pm[1];
    const double z = Pm[2];
    const double l = g.SideDistance(z, rho);
    double n[3] = {0.0, 0.0, 0.0};
    double c[3] = {Pm[0], Pm[1], Pm[2]};
    SetVector(normal, 0.0, 0.0, 0.0);
    const double sideOut[3] = {0.0, -g.m_sideNormal[1], -g.m_sideNormal[0]};

    // 0: the normal decides; 1: lower slope wedge; 2: upper; 3: the axis
    // cone wedge; 4: no unique closest point at all.
    int special = 0;
    if (!Outer(rho, z, l, n, c, dist))
    {
        // Inside, the bisectors divide the section: above both the side is nearest, below the low
        // one the bottom face, below the high one the top face.
        const double rb = g.LowBisector(z);
        const double rt = g.HighBisector(z);
        if (rho > rb + eps && rho > rt + eps)
        {
            *dist = std::min(-l, 0.0);
            // On the axis of a high cone, between the ends of the bisectors, the side is equally
            // near all around, so no single normal is right.
            if (!m_flat && rho <= eps)
                special = 3;
            else
                SetVector(n, sideOut[0], sideOut[1], sideOut[2]);
        }
        else if (m_flat && std::abs(z - g.m_zMid) < eps)
        {
            *dist = -g.m_height / 2.0;
            // Both end faces are h / 2 away; true is returned without asking the wedge vectors.
            special = 4;
        }
        else if (z < g.m_zMid && rho < rb - eps)
        {
            SetVector(n, 0.0, 0.0, -1.0);
            *dist = std::min(g.m_zBottom - z, 0.0);
        }
        else if (z > g.m_zMid && rho < rt - eps)
        {
            SetVector(n, 0.0, 0.0, 1.0);
            *dist = std::min(z - g.m_zTop, 0.0);
        }
        else if (z < g.m_zMid)
        {
            *dist = std::min(g.m_zBottom - z, 0.0);
            special = 1;
        }
        else
        {
            *dist = std::min(z - g.m_zTop, 0.0);
            special = 2;
        }
    }
    // Done before the early returns, so the special cases fill in contact too.
    if (contact)
        frame.TurnBack(c, contact);
    if (special == 4)
        return true;
    if (special != 0)
    {
        double low[3];
        double high[3];
        if (wedgeLow)
            frame.Turn(wedgeLow, low);
        if (wedgeHigh)
            frame.Turn(wedgeHigh, high);
        const double* lowArg = wedgeLow ? low : nullptr;
        const double* highArg = wedgeHigh ? high : nullptr;
        const double u = g.m_slope;
        if (special == 1)
            return SlopeWedgeLower(u, Pm, lowArg, sideLow, highArg, sideHigh);
        if (special == 2)
            return SlopeWedgeUpper(u, Pm, lowArg, sideLow, highArg, sideHigh);
        return m_links ? ConeWedgeDown(u, Pm, lowArg, sideLow, highArg, sideHigh)
                       : ConeWedgeUp(u, Pm, lowArg, sideLow, highArg, sideHigh);
    }
    frame.TurnBack(n, normal);
    return PointWedgeResult(normal, wedgeLow, sideLow, wedgeHigh, sideHigh);
}

bool Konus::PointDistance(const double P[3], const double* wedgeLow, int* sideLow,
                          const double* wedgeHigh, int* sideHigh, double normal[3],
                          double* dist) const
{
    return Point(P, wedgeLow, sideLow, wedgeHigh, sideHigh, normal, dist, nullptr);
}

bool Konus::PointContact(const double P[3], const double* wedgeLow, int* sideLow,
                         const double* wedgeHigh, int* sideHigh, double normal[3], double* dist)
{
    return Point(P, wedgeLow, sideLow, wedgeHigh, sideHigh, normal, dist, m_contactPoint);
}

// For a plane that misses the piece the value is the gap; for one that cuts it, the negative
// distance at the plane's deepest point. The plane is seen as a line in the half-plane x = 0, its
// trace, and the deepest point lies where the trace meets a bisector, the mid-plane disc or the
// axis.
double Konus::Plane(const double Q[3], const double Nq[3], double M[3], double* contact) const
{
    const KonusGeometry& g = m_geo;
    const double eps = kDegenerateLength;
    SetVector(M, Nq[0], Nq[1], Nq[2]);
    double c[3] = {0.0, 0.0, 0.0};
    double value = 0.0;
    const double s = Length2(Nq);
    if (s < eps)
    {
        const double b = Q[2];
        if (b > g.m_zTop)
        {
            M[2] = 1.0;
            value = b - g.m_zTop;
            SetVector(c, 0.0, 0.0, g.m_zTop);
        }
        else if (b < g.m_zBottom)
        {
            M[2] = -1.0;
            value = g.m_zBottom - b;
            SetVector(c, 0.0, 0.0, g.m_zBottom);
        }
        else
        {
            SetVector(c, 0.0, 0.0, b);
            // A level cut is deepest on the axis. In a flat cone the nearer end face limits the
            // depth, in a high one the side does between axisLow and axisHigh.
            if (m_flat)
                value = b <= g.m_zMid - eps   ? g.m_zBottom - b
                        : b >= g.m_zMid + eps ? b - g.m_zTop
                                              : -g.m_height / 2.0;
            else
                value = b < g.m_axisLow    ? g.m_zBottom - b
                        : b > g.m_axisHigh ? b - g.m_zTop
                                           : -g.SideDistance(b, 0.0);
        }
        if (contact)
            SetVector(contact, c[0], c[1], c[2]);
        return value;
    }

    // R turns the plane normal into the meridian half-plane x = 0.
    double R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // When the turn is left out the normal already has x = 0 within the tolerance; otherwise Nr[1]
    // becomes -s. Either way the division for yr holds.
    if (std::abs(Nq[0]) >= eps)
    {
        const double kx = -Nq[1] / s;
        const double ky = Nq[0] / s;
        const double rows[9] = {kx, ky, 0, -ky, kx, 0, 0, 0, 1};
        std::copy(rows, rows + 9, R);
    }
    double Qr[3];
    double Nr[3];
    MatVec(R, Q, Qr);
    MatVec(R, Nq, Nr);
    double off = -Dot(Nr, Qr);
    // The trace is sampled at the disc of a flat cone, or at the centre of the largest sphere
    // inside a high one, near its wide end.
    const double zr = m_flat ? g.m_zMid : (m_links ? g.m_axisHigh : g.m_axisLow);
    double yr = (-(Nr[2] * zr) - off) / Nr[1];
    // A half turn about z brings the sampled point to a non-negative radius. off stays, since both
    // vectors of its dot product turn.
    if (yr < 0.0)
    {
        for (int i = 0; i < 6; ++i)
            if (i % 3 != 2)
                R[i] = -R[i];
        for (int i = 0; i < 2; ++i)
            Nr[i] = -Nr[i];
        yr = -yr;
    }
    auto back = [&R](double y, double z, double out[3])
    {
        const double m[3] = {0.0, y, z};
        // The transpose of R.
        out[0] = R[0] * m[0] + R[3] * m[1] + R[6] * m[2];
        out[1] = R[1] * m[0] + R[4] * m[1] + R[7] * m[2];
        out[2] = R[2] * m[0] + R[5] * m[1] + R[8] * m[2];
    };
    // The rim at (zRim, rRim) is the extreme point of the piece along the
    // plane normal.
    auto rim = [&](double zRim, double rRim)
    {
        const double sv = Nr[2] * zRim + Nr[1] * rRim + off;
        back(sv <= 0.0 ? Nr[1] : -Nr[1], sv <= 0.0 ? Nr[2] : -Nr[2], M);
        back(rRim, zRim, c);
        return std::abs(sv);
    };
    const double u = g.m_slope;
    const double F = g.m_lowSlope;
    const double I = g.m_highSlope;
    if (m_flat && yr < g.m_discRadius + eps)
    {
        value = -g.m_height / 2.0;
        back(yr, g.m_zMid, c);
    }
    else
    {
        // Slope dr / dz of the trace. Compared with u it tells which end the plane leans towards.
        const double up = -(Nr[2] / Nr[1]);
        // Parallel to the side a whole generator is equally near, and its point at the height zr
        // stands for it.
        if (std::abs(up - u) < eps)
        {
            const double A = g.SideDistance(zr, yr);
            const double sign = A >= 0.0 ? 1.0 : -1.0;
            back(sign * g.m_sideNormal[1], sign * g.m_sideNormal[0], M);
            value = -A;
            const double radius = g.m_bottomRadius + (zr - g.m_zBottom) / (g.m_zTop - g.m_zBottom) *
                                                         (g.m_topRadius - g.m_bottomRadius);
            back(A >= 0.0 ? yr : radius, zr, c);
        }
        else if (up > u && (m_flat || !m_links))
        {
            // Crossing of the trace with the low bisector; up > u > F keeps the divisor positive.
            // At or above zBottom it is the deepest point; below, the plane misses the piece and
            // the bottom rim is nearest.
            const double zs = (g.m_lowOffset - yr + up * zr) / (up - F);
            if (zs >= g.m_zBottom)
            {
                value = g.m_zBottom - zs;
                back(F * zs + g.m_lowOffset, zs, c);
            }
            else
                value = rim(g.m_zBottom, g.m_bottomRadius);
        }
        else if (up < u && (m_flat || m_links))
        {
            const double zs = (g.m_highOffset - yr + up * zr) / (up - I);
            if (zs <= g.m_zTop)
            {
                value = zs - g.m_zTop;
                back(I * zs + g.m_highOffset, zs, c);
            }
            else
                value = rim(g.m_zTop, g.m_topRadius);
        }
        else if (!m_links)
        {
            // Narrowing high cone, the trace steeper downward than the side.
            const double zs = (g.m_highOffset - yr + up * zr) / (up - I);
            // Above the top the plane misses the piece; down to axisHigh the crossing is the
            // deepest point. Lower still the bisector has passed the axis, and the deepest point
            // is where the trace itself meets the axis. up < u < 0 keeps that division valid.
            if (zs > g.m_zTop)
                value = rim(g.m_zTop, g.m_topRadius);
            else if (zs > g.m_axisHigh)
            {
                value = zs - g.m_zTop;
                back(I * zs + g.m_highOffset, zs, c);
            }
            else
            {
                const double za = zr - yr / up;
                value = -g.SideDistance(za, 0.0);
                back(0.0, za, c);
            }
        }
        else
        {
            const double zs = (g.m_lowOffset - yr + up * zr) / (up - F);
            if (zs < g.m_zBottom)
                value = rim(g.m_zBottom, g.m_bottomRadius);
            else if (zs < g.m_axisLow)
            {
                value = g.m_zBottom - zs;
                back(F * zs + g.m_lowOffset, zs, c);
            }
            else
            {
                const double za = zr - yr / up;
                value = -g.SideDistance(za, 0.0);
                back(0.0, za, c);
            }
        }
    }
    if (contact)
        SetVector(contact, c[0], c[1], c[2]);
    return value;
}

double Konus::PlaneDistance(const double Q[3], const double unitNormal[3], double normal[3]) const
{
    return Plane(Q, unitNormal, normal, nullptr);
}

double Konus::PlaneContact(const double Q[3], const double unitNormal[3], double normal[3])
{
    return Plane(Q, unitNormal, normal, m_contactPoint);
}

// Measures the point X picked by the line search. D enters only the tilt test for points on the
// axis. wedge may be null, but when it is given faceNormal must be given too. The result is true
// without a wedge.
bool Konus::LinePoint(const double X[3], const double D[3], const double* wedge,
                      const double* faceNormal, double normal[3], double* dist,
                      double* contact) const
{
    const KonusGeometry& g = m_geo;
    const double eps = kDegenerateLength;
    const MeridianFrame frame(X);
    double Xm[3];
    frame.Turn(X, Xm);
    const double rho = Xm[1];
    const double z = Xm[2];
    const double l = g.SideDistance(z, rho);
    double n[3] = {0.0, 0.0, 0.0};
    double c[3] = {Xm[0], Xm[1], Xm[2]};
    SetVector(normal, 0.0, 0.0, 0.0);
    const double sideOut[3] = {0.0, -g.m_sideNormal[1], -g.m_sideNormal[0]};

    // 0: the normal decides; 1: a rim bisector; 2: the axis of a high cone;
    // 3: the mid-plane disc of a flat cone.
    int special = 0;
    if (!Outer(rho, z, l, n, c, dist))
    {
        const double rb = g.LowBisector(z);
        const double rt = g.HighBisector(z);
        if (rho > rb + eps && rho > rt + eps)
        {
            SetVector(n, sideOut[0], sideOut[1], sideOut[2]);
            *dist = std::min(-l, 0.0);
            // Any azimuth would fit on the axis; the side normal of this one is kept and the tilt
            // test below judges the wedge.
            if (!m_flat && rho <= eps)
                special = 2;
        }
        else if (m_flat)
        {
            if (std::abs(z - g.m_zMid) < eps)
            {
                *dist = -g.m_height / 2.0;
                special = 3;
            }
            else if (z < g.m_zMid && rho < rb - eps)
            {
                SetVector(n, 0.0, 0.0, -1.0);
                *dist = std::min(g.m_zBottom - z, 0.0);
            }
            else if (z > g.m_zMid && rho < rt - eps)
            {
                SetVector(n, 0.0, 0.0, 1.0);
                *dist = std::min(z - g.m_zTop, 0.0);
            }
            else
            {
                *dist = z < g.m_zMid ? std::min(g.m_zBottom - z, 0.0) : std::min(z - g.m_zTop, 0.0);
                special = 1;
            }
        }
        else if (rho < rb - eps)
        {
            SetVector(n, 0.0, 0.0, -1.0);
            *dist = std::min(g.m_zBottom - z, 0.0);
        }
        else if (rho >= rt - eps)
        {
            *dist = z <= g.m_zMid ? std::min(g.m_zBottom - z, 0.0) : std::min(z - g.m_zTop, 0.0);
            // Neither above both bisectors nor clearly below one: the point is on a bisector, so
            // an end face and the side are equally near.
            special = 1;
        }
        else
        {
            SetVector(n, 0.0, 0.0, 1.0);
            *dist = std::min(z - g.m_zTop, 0.0);
        }
    }
    if (contact)
        frame.TurnBack(c, contact);
    if (special == 3)
        return true;
    if (special == 1)
    {
        if (!wedge)
            return true;
        double w1[3];
        double w2[3];
        frame.Turn(wedge, w1);
        frame.Turn(faceNormal, w2);
        return RadialSideTest(Xm, w1, w2);
    }
    frame.TurnBack(n, normal);
    if (special == 2)
    {
        // At this height the wide end face is as near as the side, so the normals are not confined
        // to the side and the tilt test is left out.
        const double zRef = m_links ? g.m_axisHigh : g.m_axisLow;
        if (!wedge || std::abs(X[2] - zRef) < eps)
            return true;
        double Dm[3];
        double w1[3];
        double w2[3];
        frame.Turn(D, Dm);
        frame.Turn(wedge, w1);
        frame.Turn(faceNormal, w2);
        return m_links ? TiltTestPositive(g.m_slope, Xm, Dm, w1, w2)
                       : TiltTestNegative(g.m_slope, Xm, Dm, w1, w2);
    }
    return !wedge || Dot(normal, wedge) >= -kSignTolerance;
}

bool Konus::LinePointDistance(const double X[3], const double D[3], const double* wedge,
                              const double* faceNormal, double normal[3], double* dist) const
{
    return LinePoint(X, D, wedge, faceNormal, normal, dist, nullptr);
}

bool Konus::LinePointContact(const double X[3], const double D[3], const double* wedge,
                             const double* faceNormal, double normal[3], double* dist)
{
    return LinePoint(X, D, wedge, faceNormal, normal, dist, m_contactPoint);
}

namespace
{

// What the choice of a line point gives: a point to measure, or an answer of
// its own (a medial disc met, or a vertical line outside).
struct LineChoice
{
    // true: LinePoint has to measure m_X; the fields after m_X hold no answer.
    bool m_measure = true;
    double m_X[3] = {0.0, 0.0, 0.0};
    double m_dist = 0.0;
    double m_normal[3] = {0.0, 0.0, 0.0};
    double m_contact[3] = {0.0, 0.0, 0.0};
    bool m_result = true;
};

// m_normal stays zero: callers use this where no single face is nearest.
void Answer(LineChoice* choice, double dist, const double contact[3])
{
    choice->m_measure = false;
    choice->m_dist = dist;
    SetVector(choice->m_contact, contact[0], contact[1], contact[2]);
}

// The heights where the line's hyperbola meets a rim bisector; the low one
// takes the second crossing, the high one the first.
double BisectorCrossing(const Hyperbola* hyp, double slope, double offset, bool low)
{
    double zs[2];
    const int count = HyperbolaLineIntersections(hyp, slope, offset, zs);
    if (count == 0)
        throw Werkzeugfehler();
    return low && count == 2 ? zs[1] : zs[0];
}

// The line point of a narrowing cone g (flat or high) to be measured.
LineChoice ChooseLinePoint(const KonusGeometry& g, bool flat, const double P[3], const double D[3])
{
    // g must narrow towards +z, since the bottom is taken for the wide end throughout. The point
    // chosen is the line's closest to the piece, or its deepest if the line enters.
    const double eps = kDegenerateLength;
    LineChoice out;
    const double sh = Length2(D);
    if (sh < eps)
    {
        const double rho = Length2(P);
        if (rho > g.m_bottomRadius)
        {
            out.m_measure = false;
            SetVector(out.m_normal, P[0] / rho, P[1] / rho, 0.0);
            out.m_dist = rho - g.m_bottomRadius;
            SetVector(out.m_contact, g.m_bottomRadius * P[0] / rho, g.m_bottomRadius * P[1] / rho,
                      g.m_zBottom);
            return out;
        }
        if (flat && rho < g.m_discRadius + eps)
        {
            const double c[3] = {P[0], P[1], g.m_zMid};
            Answer(&out, -g.m_height / 2.0, c);
            return out;
        }
        // Going up, the depth grows until the low bisector and shrinks after it. For h = 4, radii
        // 4 and 1 and zBottom = 0, rho = 2 gives z = (2 - 4) / -2 = 1, where the bottom and the
        // side are both 1 away.
        SetVector(out.m_X, P[0], P[1], (rho - g.m_lowOffset) / g.m_lowSlope);
        return out;
    }
    const double s0 = -(P[0] * D[0] + P[1] * D[1]) / (sh * sh);
    double Q[3];
    Combine(1.0, P, s0, D, Q);
    const double c = Length2(Q);
    const double u = g.m_slope;
    if (c < eps)
    {
        if (std::abs(D[2]) < eps)
        {
            SetVector(out.m_X, Q[0], Q[1], Q[2]);
            return out;
        }
        double z;
        if (flat)
        {
            double M[3];
            LineAtHeight(P, D, g.m_zMid, M);
            const double a = Length2(M);
            if (a < g.m_discRadius + eps)
            {
                Answer(&out, -g.m_height / 2.0, M);
                return out;
            }
            const double zm = g.m_zMid;
            // Slope of the line in the meridian. Q is on the axis, so zm = Q[2] would have made a
            // zero and been answered above.
            const double e = a / (zm - Q[2]);
            // Against the side's slope, e tells which end the line leans to. If it passes outside
            // that rim, the point is the foot of the perpendicular from the rim; otherwise it is
            // the crossing with that end's bisector.
            if (std::abs(e - u) < eps)
                z = zm;
            else if (e < u)
                z = (g.m_zTop - zm) * e + a > g.m_topRadius
                        ? zm + ((g.m_topRadius - a) * e + (g.m_zTop - zm)) / (e * e + 1.0)
                        : (a - e * zm - g.m_highOffset) / (g.m_highSlope - e);
            else
                z = (g.m_zBottom - zm) * e + a > g.m_bottomRadius
                        ? zm + ((g.m_bottomRadius - a) * e + (g.m_zBottom - zm)) / (e * e + 1.0)
                        : (a - e * zm - g.m_lowOffset) / (g.m_lowSlope - e);
        }
        else
        {
            const double E = g.m_axisLow;
            if (std::abs(Q[2] - E) < eps)
            {
                const double at[3] = {0.0, 0.0, E};
                Answer(&out, g.m_zBottom - E, at);
                return out;
            }
            double M[3];
            LineAtHeight(P, D, E, M);
            const double a = Length2(M);
            const double e = a / (E - Q[2]);
            if (std::abs(e - u) < eps)
                z = E;
            else if (e <= u)
            {
                // Leaning to the top has a third outcome: a line that meets the axis no higher
                // than axisHigh is deepest right there, since only the side limits the depth.
                if ((g.m_zTop - E) * e + a > g.m_topRadius)
                    z = E + ((g.m_topRadius - a) * e + (g.m_zTop - E)) / (e * e + 1.0);
                else if (Q[2] > g.m_axisHigh)
                    z = (a - e * E - g.m_highOffset) / (g.m_highSlope - e);
                else
                    z = Q[2];
            }
            else if ((g.m_zBottom - E) * e + a <= g.m_bottomRadius)
                z = (a - e * E - g.m_lowOffset) / (g.m_lowSlope - e);
            else
                z = E + ((g.m_bottomRadius - a) * e + (g.m_zBottom - E)) / (e * e + 1.0);
        }
        LineAtHeight(P, D, z, out.m_X);
        return out;
    }
    if (NearlyHorizontalLine(sh, D[2]))
    {
        // s0 = 0 is P and 1 is P + D; if the nearest point is outside that stretch, the end nearer
        // to the axis is used.
        if (s0 >= -kDegenerateLength && s0 <= 1.0 + kDegenerateLength)
            SetVector(out.m_X, Q[0], Q[1], Q[2]);
        else
        {
            double end[3];
            Combine(1.0, P, 1.0, D, end);
            const double* X = Length2(end) < Length2(P) ? end : P;
            SetVector(out.m_X, X[0], X[1], X[2]);
        }
        return out;
    }

    Hyperbola hyp;
    // In the half-plane the skew line becomes r * r = c * c + A (z - Q[2])^2.
    HyperbolaOfLine(P, D, &hyp);
    const double A = hyp.m_A;
    auto discMet = [&]()
    {
        if (!flat || HyperbolaRadius(&hyp, g.m_zMid) >= g.m_discRadius + eps)
            return false;
        double X[3];
        LineAtHeight(P, D, g.m_zMid, X);
        Answer(&out, -g.m_height / 2.0, X);
        return true;
    };
    // -1: the bottom region, +1: the top region, 0: none.
    int region = 0;
    bool tangent = true;
    double zs = 0.0;
    double rs = 0.0;
    if (std::abs(u) < eps)
    {
        zs = Q[2];
        rs = c;
    }
    else if (std::abs(u) < std::sqrt(A))
    {
        // Height where the hyperbola runs parallel to the side: A t / r = u with t = z - Q[2]. For
        // A = 1, c = 3, u = -0.6: t = -1.8 / 0.8 = -2.25, r = 3.75, slope -0.6. It exists only
        // while |u| is below sqrt(A), the asymptotes' slope.
        zs = Q[2] + u * c / (A * std::sqrt(1.0 - u * u / A));
        rs = HyperbolaRadius(&hyp, zs);
    }
    else
        tangent = false;
    if (tangent)
    {
        const double l = g.SideDistance(zs, rs);
        // The side distance is largest here along the whole line. If it is not positive even so,
        // the line stays outside the extended side, and the position along the side tells whether
        // a rim or the side is nearest.
        if (l <= 0.0)
        {
            if (g.AlongFromBottom(zs, rs) < 0.0)
                region = -1;
            else if (g.AlongFromTop(zs, rs) < 0.0)
                region = 1;
            else
            {
                LineAtHeight(P, D, zs, out.m_X);
                return out;
            }
        }
        else if (zs < g.m_zBottom)
            region = -1;
        else if (zs > g.m_zTop)
            region = 1;
        else
        {
            if (discMet())
                return out;
            double z;
            // The tangent point counts only where the side is the nearest face; elsewhere an end
            // face limits the depth and the crossing with its bisector is taken.
            if (rs >= g.LowBisector(zs) && rs >= g.HighBisector(zs))
                z = zs;
            else if (zs <= g.m_zMid)
                z = BisectorCrossing(&hyp, g.m_lowSlope, g.m_lowOffset, true);
            else
                z = BisectorCrossing(&hyp, g.m_highSlope, g.m_highOffset, false);
            LineAtHeight(P, D, z, out.m_X);
            return out;
        }
    }
    const double r0 = HyperbolaRadius(&hyp, g.m_zBottom);
    const double r1 = HyperbolaRadius(&hyp, g.m_zTop);
    double z;
    // Outside both rims the line misses the piece. Without a tangent height region is still 0, and
    // the wide bottom rim is used.
    if (r0 > g.m_bottomRadius && r1 > g.m_topRadius)
    {
        double q[2] = {g.m_zBottom, g.m_bottomRadius};
        if (region > 0)
        {
            q[0] = g.m_zTop;
            q[1] = g.m_topRadius;
        }
        MeridianPointHyperbolaDistance(q, &hyp, &z);
    }
    else
    {
        if (discMet())
            return out;
        // Slope of the hyperbola at an end height where the line is inside the rim. At sigma <= u
        // the side distance still grows upwards, so the deepest point is on the high bisector,
        // otherwise on the low one.
        const double sigma =
            r0 > g.m_bottomRadius ? A * (g.m_zTop - Q[2]) / r1 : A * (g.m_zBottom - Q[2]) / r0;
        z = sigma <= u ? BisectorCrossing(&hyp, g.m_highSlope, g.m_highOffset, false)
                       : BisectorCrossing(&hyp, g.m_lowSlope, g.m_lowOffset, true);
    }
    LineAtHeight(P, D, z, out.m_X);
    return out;
}

} // namespace

bool Konus::Line(const double Q[3], const double dir[3], const double* wedge,
                 const double* faceNormal, double normal[3], double* dist, double* contact) const
{
    SetVector(normal, 0.0, 0.0, 0.0);
    // A widening cone chooses its point on the narrowing twin mirrored in
    // z = zMid.
    const double zm2 = 2.0 * m_geo.m_zMid;
    double Pm[3] = {Q[0], Q[1], Q[2]};
    double Dm[3] = {dir[0], dir[1], dir[2]};
    if (m_links)
    {
        // With zBottom = 1 and h = 4, zm2 is 6 and the height 1 becomes 5.
        Pm[2] = zm2 - Pm[2];
        Dm[2] = -Dm[2];
    }
    LineChoice choice = ChooseLinePoint(m_links ? m_twin : m_geo, m_flat, Pm, Dm);
    if (m_links)
    {
        // Back to the real piece. The chosen normal needs no mirroring, as it is zero or level.
        choice.m_X[2] = zm2 - choice.m_X[2];
        choice.m_contact[2] = zm2 - choice.m_contact[2];
    }
    if (choice.m_measure)
        return LinePoint(choice.m_X, dir, wedge, faceNormal, normal, dist, contact);
    *dist = choice.m_dist;
    SetVector(normal, choice.m_normal[0], choice.m_normal[1], choice.m_normal[2]);
    if (contact)
        SetVector(contact, choice.m_contact[0], choice.m_contact[1], choice.m_contact[2]);
    return !wedge || Dot(normal, wedge) >= 0.0;
}

bool Konus::LineDistance(const double Q[3], const double dir[3], const double* wedge,
                         const double* faceNormal, double normal[3], double* dist) const
{
    return Line(Q, dir, wedge, faceNormal, normal, dist, nullptr);
}

bool Konus::LineContact(const double Q[3], const double dir[3], const double* wedge,
                        const double* faceNormal, double normal[3], double* dist)
{
    return Line(Q, dir, wedge, faceNormal, normal, dist, m_contactPoint);
}

// --- translation sweeps -----------------------------------------------------

namespace
{

// A range of a line parameter; an open end is infinite.
struct Span
{
    double m_lo;
    double m_hi;
};

bool Meet(const Span& a, const Span& b, Span* out)
{
    out->m_lo = std::max(a.m_lo, b.m_lo);
    out->m_hi = std::min(a.m_hi, b.m_hi);
    return out->m_lo <= out->m_hi;
}

// Two plane values of one sign whose product is below this put an end of a
// generator on the plane within rounding: no extreme point is chosen there.
constexpr double kCrossingProduct = 1e-18;

double Distance3(const double a[3], const double b[3])
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

} // namespace

// Range of t in which the piece, moved by t * dir, holds P; it is not cut to 0..1. Example: h = 4,
// radii 4 and 1, zBottom = 0, P = (10, 0, 0), dir = (2, 0, 0) give A = 1, b = 10, C = 84, roots 6
// and 14, so t is 3 and 7.
int Konus::PointSweep(const Punkt* P, const double dir[3], double t[2]) const
{
    const KonusGeometry& g = m_geo;
    const double length = Length(dir);
    if (!(length >= kDegenerateLength))
        throw Werkzeugfehler();
    // A unit direction keeps the tolerances free of the direction's length.
    const double d[3] = {dir[0] / length, dir[1] / length, dir[2] / length};
    const double* p = P->m_p;
    const double inf = std::numeric_limits<double>::infinity();

    // The slab zBottom <= p.z - s d.z <= zTop.
    Span slab{-inf, inf};
    if (d[2] != 0.0)
    {
        const double sb = (p[2] - g.m_zBottom) / d[2];
        const double st = (p[2] - g.m_zTop) / d[2];
        slab = Span{std::min(sb, st), std::max(sb, st)};
    }
    else if (p[2] < g.m_zBottom || p[2] > g.m_zTop)
        return 0;

    // The double cone holds p - s d where A s^2 - 2 b s + C <= 0. u (z - zApex)
    // is written as the signed radius at z, which stays exact for a nearly
    // straight side whose apex lies far away.
    const double u = g.m_slope;
    const double rp = g.m_bottomRadius + u * (p[2] - g.m_zBottom);
    const double A = d[0] * d[0] + d[1] * d[1] - u * u * d[2] * d[2];
    const double b = d[0] * p[0] + d[1] * p[1] - u * d[2] * rp;
    const double C = p[0] * p[0] + p[1] * p[1] - rp * rp;
    Span cone[2];
    int parts = 0;
    if (std::abs(A) <= kSignTolerance && std::abs(b) < kSignTolerance)
    {
        // Along a generator without crossing the surface.
        if (C < -kSignTolerance)
            throw Werkzeugfehler();
        if (C > kSignTolerance)
            return 0;
        cone[parts++] = Span{-inf, inf};
    }
    else
    {
        // Also near a generator the quadratic itself is used: its far root
        // may still fall in the slab.
        double r[2];
        const int roots = SolveQuadratic(A, -2.0 * b, C, r);
        if (A > 0.0)
        {
            if (roots == 0)
                return 0;
            cone[parts++] = Span{r[0], roots == 2 ? r[1] : r[0]};
        }
        else if (A < 0.0)
        {
            // Steeper than the generators: through both nappes. Without a
            // root the line passes the apex within rounding (a double root
            // there), so the whole line is inside.
            if (roots <= 1)
                cone[parts++] = Span{-inf, inf};
            else
            {
                // A downward parabola is below zero outside its roots, hence two open ranges.
                cone[parts++] = Span{-inf, r[0]};
                cone[parts++] = Span{r[1], inf};
            }
        }
        else if (b > 0.0)
            cone[parts++] = Span{r[0], inf};
        else
            cone[parts++] = Span{-inf, r[0]};
    }

    // The slab lies in the piece's own nappe, so the slab part of the double
    // cone is the piece.
    bool found = false;
    Span hit{0.0, 0.0};
    for (int i = 0; i < parts; ++i)
    {
        Span part;
        if (!Meet(cone[i], slab, &part))
            continue;
        if (found)
        {
            hit.m_lo = std::min(hit.m_lo, part.m_lo);
            hit.m_hi = std::max(hit.m_hi, part.m_hi);
        }
        else
            hit = part;
        found = true;
    }
    if (!found)
        return 0;
    // Back to multiples of dir. Both ends are finite: an open cone range occurs only with d.z !=
    // 0, where the slab is bounded.
    t[0] = hit.m_lo / length;
    t[1] = hit.m_hi / length;
    return 2;
}

// Finds one point of the piece on n . x + offset = 0. Example: h = 4, radii 4 and 1, zBottom = 0,
// n = (1, 0, 0), offset = -2 give A = (4, 0, 0), B = (-4, 0, 0), lam = 0.25 and the point (2, 0,
// 0).
int Konus::PlaneSectionPoint(const double n[3], double offset, double out[3]) const
{
    const KonusGeometry& g = m_geo;
    const double eps = kDegenerateLength;
    const double u = g.m_slope;
    const double rb = g.m_bottomRadius;
    const double rt = g.m_topRadius;
    const double mid = (rt + rb) / 2.0;
    // The piece points farthest along n (A) and along -n (B); the segment
    // between them lies in the piece and crosses every plane that cuts it.
    double A[3], B[3];
    const double s = std::hypot(n[0], n[1]);
    if (s < eps)
    {
        SetVector(A, 0.0, 0.0, g.m_zBottom);
        SetVector(B, 0.0, 0.0, g.m_zTop);
    }
    else
    {
        // Per unit of height n . x changes by s (u - c) along the generator on n's side and by -s
        // (u + c) on the opposite one; these signs pick the rims.
        const double c = -n[2] / s;
        const double ax = n[0] / s;
        const double ay = n[1] / s;
        auto at = [ax, ay](double r, double z, double X[3]) { SetVector(X, r * ax, r * ay, z); };
        auto opposite = [&]()
        {
            if (c >= eps - u)
                at(-rt, g.m_zTop, B);
            else if (std::abs(c + u) >= eps)
                at(-rb, g.m_zBottom, B);
            else
                at(-mid, g.m_zMid, B);
        };
        if (c < u + eps && std::abs(c - u) < eps)
        {
            at(mid, g.m_zMid, A);
            if (rt <= rb)
                at(-rb, g.m_zBottom, B);
            else
                at(-rt, g.m_zTop, B);
        }
        else if (c < u + eps)
        {
            at(rt, g.m_zTop, A);
            opposite();
        }
        else
        {
            at(rb, g.m_zBottom, A);
            opposite();
        }
    }
    double V[3];
    Combine(1.0, B, -1.0, A, V);
    // The plane value is linear from A to B and vanishes at lam; the margin keeps a plane that
    // only grazes the piece.
    const double lam = (-offset - Dot(n, A)) / Dot(n, V);
    if (lam >= -kDegenerateLength && lam <= 1.0 + kDegenerateLength)
    {
        Combine(1.0, A, lam, V, out);
        return 1;
    }
    return 0;
}

// Kind 0 is a rim point, 1 a whole generator from m_first to m_second, 2 an end circle with centre
// m_first. Fields a kind does not use are left as they were.
void Konus::SupportFeatures(const double dir[3], double, SupportFeature* maxSide,
                            SupportFeature* minSide) const
{
    const KonusGeometry& g = m_geo;
    const double eps = kDegenerateLength;
    const double u = g.m_slope;
    const double rb = g.m_bottomRadius;
    const double rt = g.m_topRadius;
    const double s = std::hypot(dir[0], dir[1]);
    if (s < eps)
    {
        maxSide->m_kind = 2;
        SetVector(maxSide->m_first, 0.0, 0.0, g.m_zBottom);
        maxSide->m_radius = rb;
        minSide->m_kind = 2;
        SetVector(minSide->m_first, 0.0, 0.0, g.m_zTop);
        minSide->m_radius = rt;
        return;
    }
    const double ax = dir[0] / s;
    const double ay = dir[1] / s;
    const double c = dir[2] / s;
    auto point = [ax, ay](SupportFeature* f, double r, double z)
    {
        f->m_kind = 0;
        SetVector(f->m_first, r * ax, r * ay, z);
    };
    auto segment = [ax, ay, &g](SupportFeature* f, double sign)
    {
        f->m_kind = 1;
        SetVector(f->m_first, sign * g.m_bottomRadius * ax, sign * g.m_bottomRadius * ay,
                  g.m_zBottom);
        SetVector(f->m_second, sign * g.m_topRadius * ax, sign * g.m_topRadius * ay, g.m_zTop);
    };
    // Along the generator at azimuth a the value dir . x changes at the rate
    // s (u + c): the side itself is extreme when that vanishes.
    bool maxSegment = false;
    if (-c > u)
        point(maxSide, rb, g.m_zBottom);
    else if (std::abs(-c - u) < eps)
    {
        segment(maxSide, 1.0);
        maxSegment = true;
    }
    else
        point(maxSide, rt, g.m_zTop);

    // With c = -u the opposite generator changes at -2 s u, so the wide rim is extreme there.
    if (maxSegment)
    {
        if (rt > rb)
            point(minSide, -rt, g.m_zTop);
        else
            point(minSide, -rb, g.m_zBottom);
    }
    else if (u - c >= eps)
        point(minSide, -rt, g.m_zTop);
    else if (std::abs(u - c) < eps)
        segment(minSide, -1.0);
    else
        point(minSide, -rb, g.m_zBottom);
}

// 1 when the outward normal at S turns towards d, -1 when away, 0 when undecided. S must lie on
// the surface, since its height picks the side or an end.
int Konus::NormalSide(const double S[3], const double d[3], const double*, int) const
{
    const KonusGeometry& g = m_geo;
    const double eps = kDegenerateLength;
    const double rho = std::hypot(S[0], S[1]);
    // Outward side normal times rho: S = (2.5, 0, 2) and slope -0.75 give (2.5, 0, 1.875),
    // normalised (0.8, 0, 0.6).
    double side[3] = {S[0], S[1], -rho * g.m_slope};
    Normalize(side);
    if (S[2] >= g.m_zBottom + eps && S[2] <= g.m_zTop - eps)
        return SignEps(Dot(side, d));
    const bool bottom = std::abs(S[2] - g.m_zBottom) < eps;
    const double disc = bottom ? -d[2] : d[2];
    const double radius = bottom ? g.m_bottomRadius : g.m_topRadius;
    if (rho < radius - eps)
        return SignEps(disc);
    // A rim: either face may turn towards d.
    const double e = Dot(side, d);
    if (e > kSignTolerance || disc > kSignTolerance)
        return 1;
    // Turned away only if both faces are.
    if (e < -kSignTolerance && disc < -kSignTolerance)
        return -1;
    return 0;
}

// The plane n . x + a = 0 holds the edge and the motion e, and m . x + b = 0 marks the edge's line
// in it. The sweep thus reduces to the piece's section by that plane: its two points extreme along
// m give entry and exit. A skip flag leaves its two outputs untouched.
void Konus::EdgeSweep(const Kante* edge, const double e[3], const double n[3], double a,
                      const double m[3], double b, double* tEin, int skipEin, double* uEin,
                      double* tAus, int skipAus, double* uAus, int, const double*, int,
                      const double*, const double*) const
{
    const KonusGeometry& g = m_geo;
    const double eps = kDegenerateLength;
    const double u = g.m_slope;
    const double rb = g.m_bottomRadius;
    const double rt = g.m_topRadius;

    double w[3] = {edge->m_d[0], edge->m_d[1], edge->m_d[2]};
    Normalize(w);
    // Turned upwards, as the rim tests below rely on w.z >= 0.
    if (w[2] < 0.0)
        for (double& x : w)
            x = -x;
    const double rho2 = w[0] * w[0] + w[1] * w[1];
    // > 0: the edge is flatter than the generators, < 0: steeper.
    const double gen = rho2 - u * u * w[2] * w[2];
    const double s = std::hypot(n[0], n[1]);
    const double nh[2] = {n[0] / s, n[1] / s};

    // The two points where the plane meets the rim circle at the top or the
    // bottom; the plane must reach it.
    auto rim = [&](bool top, double Rp[3], double Rm[3])
    {
        const double zr = top ? g.m_zTop : g.m_zBottom;
        const double rr = top ? rt : rb;
        // cr is the signed distance of the plane's chord from the axis, and sr half the chord.
        const double cr = (-(n[2] * zr) - a) / s;
        if (!(std::abs(cr) <= rr + eps))
            throw Werkzeugfehler();
        const double sr = std::sqrt(std::max(0.0, rr * rr - cr * cr));
        SetVector(Rp, cr * nh[0] + sr * nh[1], cr * nh[1] - sr * nh[0], zr);
        SetVector(Rm, cr * nh[0] - sr * nh[1], cr * nh[1] + sr * nh[0], zr);
    };
    // The wide end is the bottom of a narrowing cone, the top of a widening one.
    const bool wideTop = m_links;

    // The section's points extreme along m and -m, each with the widening of
    // its edge-parameter band (in edge lengths) where a whole generator
    // touches.
    double P[2][3];
    double x[2] = {0.0, 0.0};
    if (s < eps)
    {
        // A horizontal plane: the section is the circle at its height.
        const double zc = std::min(g.m_zTop, std::max(g.m_zBottom, -a / n[2]));
        const double r = std::max(0.0, rb + u * (zc - g.m_zBottom));
        const double ml = std::hypot(m[0], m[1]);
        SetVector(P[0], r * m[0] / ml, r * m[1] / ml, zc);
        SetVector(P[1], -r * m[0] / ml, -r * m[1] / ml, zc);
    }
    else if (gen < eps)
    {
        // Steeper than the generators, or along one: the section is widest
        // at the wide rim.
        rim(wideTop, P[0], P[1]);
        if (gen > -eps && std::abs(n[2] * g.m_zApex + a) < eps)
        {
            // The plane holds the generator parallel to the edge: the whole
            // generator is extreme; its middle stands for it.
            const double zr = wideTop ? g.m_zTop : g.m_zBottom;
            const double tr = (zr - g.m_zApex) / w[2];
            const double onRim[3] = {tr * w[0], tr * w[1], zr};
            const double tau = (g.m_zMid - g.m_zApex) / w[2];
            const double slant = std::hypot(g.m_height, rt - rb);
            const int k = Distance3(P[0], onRim) <= Distance3(P[1], onRim) ? 0 : 1;
            SetVector(P[k], tau * w[0], tau * w[1], g.m_zMid);
            // An edge overlapping the generator anywhere has this middle at most half a slant
            // outside its range. Slant 5 (h = 4, radii 4 and 1) and edge length 10 give 0.25.
            x[k] = 0.5 * slant / edge->m_length;
        }
    }
    else
    {
        // The two generators whose tangent planes hold the edge direction,
        // as plan directions; their rim points are B (bottom) and T (top).
        const double k = std::abs(u) * std::sqrt(gen);
        const double uu = u * u;
        const double D[2][2] = {{w[0] * w[2] * uu + k * w[1], w[1] * w[2] * uu - k * w[0]},
                                {w[0] * w[2] * uu - k * w[1], w[1] * w[2] * uu + k * w[0]}};
        // Below the apex (narrowing) the generator runs opposite to D.
        const double sigma = m_links ? 1.0 : -1.0;
        const double fApex = n[2] * g.m_zApex + a;
        // The end nearer the apex: the top of a narrowing cone.
        const bool nearTop = !m_links;
        bool crossed[2];
        bool onPlane[2];
        bool rimTop[2];
        for (int j = 0; j < 2; ++j)
        {
            // With sigma, cx * w.x + cy * w.y = u * w.z: the tangent plane with normal (cx, cy,
            // -u) holds the edge direction. dl is rho2 * |u|, not zero here.
            const double dl = std::hypot(D[j][0], D[j][1]);
            const double cx = sigma * D[j][0] / dl;
            const double cy = sigma * D[j][1] / dl;
            const double B[3] = {rb * cx, rb * cy, g.m_zBottom};
            const double T[3] = {rt * cx, rt * cy, g.m_zTop};
            const double fB = Dot(n, B) + a;
            const double fT = Dot(n, T) + a;
            const double product = fB * fT;
            crossed[j] = product <= 0.0;
            onPlane[j] = product > 0.0 && product < kCrossingProduct;
            if (crossed[j])
            {
                // The plane crosses this generator inside the piece: the
                // tangent plane there holds the edge direction.
                const double lam = fB != fT ? fB / (fB - fT) : 0.0;
                // Plane values -1 at the bottom and 3 at the top give lam = 0.25.
                for (int i = 0; i < 3; ++i)
                    P[j][i] = B[i] + lam * (T[i] - B[i]);
            }
            else
            {
                // The plane meets the generator's line beyond the piece:
                // between the apex and the near end the side's extreme lies
                // past the near rim; beyond the far end, or past the apex
                // in the other nappe, past the wide rim.
                const double fNear = nearTop ? fT : fB;
                const bool nearRim = fApex * fNear < 0.0;
                rimTop[j] = nearRim ? nearTop : !nearTop;
            }
        }
        // Neither generator crossed and one only touched within rounding:
        // refused rather than guessed.
        if (!crossed[0] && !crossed[1] && (onPlane[0] || onPlane[1]))
            throw Werkzeugfehler();
        if (!crossed[0] && !crossed[1] && rimTop[0] == rimTop[1])
            rim(rimTop[0], P[0], P[1]);
        else
        {
            for (int j = 0; j < 2; ++j)
            {
                if (crossed[j])
                    continue;
                // On a rim the side's extreme is the end where moving along
                // the edge direction turns into the cone (bottom) or out of
                // it (top): q is the rate at which the cone's equation grows.
                double Rp[3], Rm[3];
                rim(rimTop[j], Rp, Rm);
                const double rr = rimTop[j] ? rt : rb;
                const double qp = Rp[0] * w[0] + Rp[1] * w[1] - w[2] * u * rr;
                const double qm = Rm[0] * w[0] + Rm[1] * w[1] - w[2] * u * rr;
                const bool plus = rimTop[j] ? qp <= qm : qp >= qm;
                const double* R = plus ? Rp : Rm;
                SetVector(P[j], R[0], R[1], R[2]);
            }
        }
    }

    // From m . (P + t e) + b = 0. If e runs along the edge, me is zero and the times are not
    // finite.
    const double me = Dot(m, e);
    double t[2] = {-(Dot(m, P[0]) + b) / me, -(Dot(m, P[1]) + b) / me};
    // No usable extreme point (a plane or direction without a value).
    if (!std::isfinite(t[0]) || !std::isfinite(t[1]))
        throw Werkzeugfehler();
    // Index 0 is the entry from here on; band and point must move with their time.
    if (t[1] < t[0])
    {
        std::swap(t[0], t[1]);
        std::swap(x[0], x[1]);
        for (int i = 0; i < 3; ++i)
            std::swap(P[0][i], P[1][i]);
    }
    auto parameter = [&](int j)
    {
        double X[3];
        Combine(1.0, P[j], t[j], e, X);
        return edge->Parameter(X);
    };
    if (!skipEin)
    {
        *uEin = parameter(0);
        // A contact beyond the edge's own ends is refused; uEin is then already written, tEin not.
        if (*uEin < -x[0] - eps || *uEin > x[0] + 1.0 + eps)
            ThrowEdgeParameter(true, *uEin);
        *tEin = t[0];
    }
    if (!skipAus)
    {
        *uAus = parameter(1);
        if (*uAus < -x[1] - eps || *uAus > x[1] + 1.0 + eps)
            ThrowEdgeParameter(false, *uAus);
        *tAus = t[1];
    }
}

} // namespace prof
