/*
 * Answers distance, contact, section and sweep queries for an upright solid cylinder about the z
 * axis. Point and line queries reduce to a radius and a height, and the medial axis of the
 * meridian rectangle decides whether a cap, a rim or the mantle is nearest; distances are negative
 * inside. A line query either settles the result itself or picks one point of the line and
 * evaluates it as a point case. The distance and contact variants share their workers, and only
 * the contact variants write m_contactPoint, so a later contact call overwrites an earlier one.
 */
#include "verifier/collision/profZylinder.h"

#include "verifier/collision/profExceptions.h"
#include "verifier/collision/profMeridian.h"
#include "verifier/collision/profPolynomial.h"
#include "verifier/collision/profProfileHelpers.h"
#include "verifier/collision/profSimplices.h"

#include <algorithm>
#include <cmath>

namespace prof
{

namespace
{

// The point of the line Q + s D at height z.
void LineAtHeight(const double Q[3], const double D[3], double z, double X[3])
{
    // D[2] is a divisor, so callers must have ruled out horizontal lines first.
    Combine(1.0, Q, (z - Q[2]) / D[2], D, X);
}

void SetFeature(SupportFeature* f, int kind, const double first[3], const double second[3],
                double radius)
{
    *f = SupportFeature();
    // Kind 0 is a single point, 1 a segment from first to second, 2 a circle about first. The
    // reset above leaves m_second at its default when second is null.
    f->m_kind = kind;
    SetVector(f->m_first, first[0], first[1], first[2]);
    if (second)
        SetVector(f->m_second, second[0], second[1], second[2]);
    f->m_radius = radius;
}

} // namespace

Zylinder::Zylinder(double h, double r, double z0, bool flat) : Werkzeug_irreg(h), m_flat(flat)
{
    if (h < kDegenerateLength || r < kDegenerateLength)
        throw Werkzeugfehler();
    // The bound h = 2r belongs to the flat class alone, so no shape fits both classes.
    if (flat ? h > 2.0 * r : h <= 2.0 * r)
        throw Werkzeugfehler();
    m_radius = r;
    m_zBottom = z0;
    m_zMid = z0 + h / 2.0;
    m_zTop = z0 + h;
    // For h = 2 and r = 3 the disc has radius 2, the radius at which both corner bisectors reach
    // mid-height. At h = 2r it shrinks to 0.
    m_discRadius = flat ? r - h / 2.0 : 0.0;
    // The bisectors in the form rho = slope * z + offset that the line query intersects with: rho
    // = z0 + r - z from the bottom rim, rho = z + r - m_zTop from the top rim.
    m_lowSlope = -1.0;
    m_lowOffset = z0 + r;
    m_highSlope = 1.0;
    m_highOffset = r - m_zTop;
    // The heights where the bisectors reach the axis. For h = 4, r = 1, z0 = 0 they are 1 and 3;
    // with h < 2r the low value lies above the high one, so they bound a segment only in a tall
    // piece.
    m_axisLow = z0 + r;
    m_axisHigh = m_zTop - r;
    // The farther rim circle from the tip.
    const double farHeight = z0 >= -h / 2.0 ? m_zTop : z0;
    // Measured from the origin. z0 >= -h / 2 puts mid-height at or above z = 0, which makes the
    // top rim the farther one.
    m_reach = std::sqrt(r * r + farHeight * farHeight);
}

Zylinder_hoch::Zylinder_hoch(double h, double r, double z0) : Zylinder(h, r, z0, false) {}

Zylinder_flach::Zylinder_flach(double h, double r, double z0) : Zylinder(h, r, z0, true) {}

// u and v are the radii of the lower and upper bisector at height z, so a rho above both means the
// mantle is nearer than either cap. The caller passes c preset to the point itself, and it stays
// so for points inside; n must come in as zero, because it is left alone where no single direction
// is nearest.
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
            // Beyond both the cap and the mantle the rim is nearest. With r = 1 and the top at 4,
            // rho = 4 and z = 8 give (3, 4), distance 5 and normal (0, 0.6, 0.8). The height gap
            // already exceeds the tolerance, so the length is not zero.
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
        // On the axis of a tall piece the mantle is equally near in every radial direction. A flat
        // piece has no such case here: u + v = 2r - h is not negative, so a rho above both exceeds
        // the tolerance.
        if (!m_flat && rho <= kDegenerateLength)
        {
            *dist = -r;
            *unique = false;
        }
        else
        {
            // rho may still exceed r by up to the tolerance here; the clamp below keeps that from
            // reading as a positive distance.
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

// Turns P into its meridian plane, finds the nearest boundary there and turns the result back. The
// normal stays zero when it is not unique or when P lies on a corner bisector. In the non-unique
// case the method returns true without writing the sides.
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
        // The mantle is ruled out by now, so a point clearly under the lower bisector is nearest
        // to the bottom cap. Only the flat class needs a tolerance at mid-height, where its two
        // cap regions meet; in a tall piece the axis segment keeps them apart.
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
            // On the medial disc both caps are h / 2 away, so neither normal is preferred.
            unique = false;
        }
        else
        {
            // What is left lies within the tolerance of a bisector, where a cap and the mantle are
            // equally near. The distance is still defined, but the wedge must be tested against
            // both normals.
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
        // The corner tests work in the meridian frame, so the wedge vectors need the same turn as
        // P. A missing vector is passed on as null rather than as an unset array.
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

// Sorts X into the same regions as Point, but answers by the line rules. *dist and normal are
// written on every path, so false means only that the wedge test failed, not that the distance is
// missing.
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
        // The corner test needs both vectors; without either one the point is accepted with a zero
        // normal.
        if (!wedge || !faceNormal)
            return true;
        double w[3];
        double f[3];
        frame.Turn(wedge, w);
        frame.Turn(faceNormal, f);
        return RadialSideTest(Xm, w, f);
    }
    frame.TurnBack(n, normal);
    // Only a normal that points against the wedge by more than the tolerance is refused, so a
    // perpendicular wedge passes.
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

// Looks for the line's deepest point in the piece, or its nearest point when it misses. Vertical
// lines, lines through the axis, nearly horizontal lines and skew lines are handled in that order,
// since later formulas divide by quantities the earlier cases rule out. Hits on the medial axis
// return at once; the other non-vertical cases choose X and leave distance, normal and wedge test
// to LinePoint.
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
            // The segment covers s from 0 to 1. This is checked only when a contact is wanted, so
            // the distance variant also returns for a disc hit beyond the ends.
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
        // A vertical line keeps one radius, so mid-height decides. With h = 2 and r = 3 the disc
        // radius is 2: rho = 2.5 gives -0.5 with a radial normal, while rho = 1 gives -1 with a
        // zero normal.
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

    // F is the point of the line nearest the axis. The vertical case has returned, so the divisor
    // is not zero.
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
            // Crossing the axis on the medial segment, or at the centre of the disc, already gives
            // the greatest depth the piece has, so no search is needed.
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
            // In the meridian plane the line is rho = rG + k (z - zm), so k >= 0 means it crosses
            // the axis below mid-height and k < 0 above. The onAxis return has excluded F[2] near
            // zm, which keeps the divisor from vanishing.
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
                // A line already wider than r at the bottom passes outside the rim, and zStar is
                // the foot of the perpendicular from (z0, r). Otherwise it is the crossing with
                // the lower bisector: z0 = 0, r = 1, zm = 2, rG = 1.5, k = 0.5 give -0.5 / -1.5 =
                // 1/3, where both have rho = 2/3.
                if (rG + k * (z0 - zm) > r)
                    zStar = zm + ((z0 - zm) + k * (r - rG)) / (k * k + 1.0);
                else
                    zStar = (rG - k * zm - (z0 + r)) / (-1.0 - k);
            }
            else
            {
                // The mirror case at the top rim. Here k < 0 keeps 1 - k above 1, just as k >= 0
                // keeps -1 - k at or below -1, so neither division can fail.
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
        // The radius of a skew line follows rho^2 = rhoF^2 + ratio^2 (z - F[2])^2. With ratio = 3
        // and rhoF = 4, one unit above F the radius is sqrt(9 + 16) = 5.
        const double ratio = hD / D[2];
        const Hyperbola para = {ratio * ratio, F[2], rhoF};
        double roots[2];
        double zStar;
        // True when the line passes through the medial disc at mid-height, in which case the depth
        // is h / 2 and the disc hit is returned. It is false for a tall piece, which has no disc.
        auto discMissed = [&]()
        { return m_flat && HyperbolaRadius(&para, zm) < m_discRadius + kDegenerateLength; };
        if (F[2] < z0 - kDegenerateLength)
        {
            // Here the line is nearest the axis below the piece. If it is wider than r on reaching
            // the bottom height, it passes outside the rim and the rim is nearest. Only zStar is
            // kept from that search, as LinePoint writes *dist again.
            if (HyperbolaRadius(&para, z0) > r)
            {
                const double corner[2] = {z0, r};
                *dist = MeridianPointHyperbolaDistance(corner, &para, &zStar);
            }
            else
            {
                if (discMissed())
                    return discHit(zm);
                // Past the bottom cap the depth first grows with height and then shrinks as the
                // line nears the mantle. The change comes where it meets the lower bisector, so
                // that crossing is the deepest point.
                const int count = HyperbolaLineIntersections(&para, m_lowSlope, m_lowOffset, roots);
                if (count == 0)
                    throw Werkzeugfehler();
                zStar = roots[count - 1];
                // In a flat piece the lower bisector ends at mid-height, where the disc begins, so
                // a crossing at or beyond it counts as a disc hit.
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
                // The upper bisector takes the first root and the lower one the last, so both
                // choices depend on the order in which the helper reports its roots.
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
            // F is nearer the mantle than either cap, and the radius only grows away from F, so no
            // other point of the line lies deeper.
            if (rhoF > z0 + r - F[2] && rhoF > F[2] + r - z1)
            {
                zStar = F[2];
            }
            else if (F[2] <= zm)
            {
                // F lies in the bottom cap's region, so moving toward mid-height gains depth until
                // the lower bisector is met.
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

// Returns the gap when the plane misses the piece and minus the depth of its deepest point when it
// cuts. n must have unit length, since distances are read from it unscaled. While the plane cuts,
// normal stays n; when it misses, normal points from the piece toward the plane.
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
        // In a tall piece the depth of a horizontal plane grows away from a cap until the mantle
        // limits it to r. With h = 4, r = 1, z0 = 0, b = 0.5 gives -0.5 and b = 2 gives -1.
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
    // In the meridian frame the plane becomes the line ny * y + nz * z = d0, and t is its y at
    // mid-height. A negative t is removed by a further half turn, so the cases below may treat t
    // as a radius.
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
    // The trace is y = t + s (z - zm). With s > 0 it nears the axis going down and meets the lower
    // bisector, with s < 0 the upper one, so one corner is enough to examine.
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
    // With z0 = 0, r = 1, zm = 2, t = 1.5 and s = 1, zc is -1.5 / -2 = 0.75. The trace has radius
    // 0.25 there, and the depth is 0.75.
    const double zc =
        lower ? (t - s * zm - (z0 + r)) / (-1.0 - s) : (t - s * zm - (r - z1)) / (1.0 - s);
    if (lower ? zc >= z0 : zc <= z1)
    {
        const double depth = lower ? z0 - zc : zc - z1;
        // At r or more from its cap the bisector has reached the axis, so in a tall piece the
        // trace meets the axis segment instead and the mantle limits the depth.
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
    // The trace passes outside the rectangle, so the rim corner is nearest. A positive e puts that
    // corner on the side n points to, and the way from the piece to the plane is then -n.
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
    // Both cap heights count as inside, so a cut exactly at an end still has the full radius.
    if (z < m_zBottom || z > m_zTop)
        return 0.0;
    return m_radius;
}

// Finds the t at which P - t d lies on the surface, that is, when the piece moved by t d meets P.
// Returns 0 for a miss and otherwise 2; a mere touch of the mantle is reported as two equal times.
int Zylinder::PointSweep(const Punkt* P, const double d[3], double t[2]) const
{
    // The negated comparison makes a NaN length throw as well.
    if (!(Length(d) >= kDegenerateLength))
        throw Werkzeugfehler();
    const double* p = P->m_p;
    const double r = m_radius;
    const double z0 = m_zBottom;
    const double z1 = m_zTop;
    const double A = Dot2(p, p);
    const double B = Dot2(p, d);
    const double a = Dot2(d, d);
    // Taken as axial only while the plan drift over the piece's height stays
    // below the degenerate length; a fixed bound on the plan part would shift
    // the point sideways by up to that bound times the height.
    const double drift = kDegenerateLength * d[2];
    if (a * m_height * m_height <= drift * drift)
    {
        if (r * r < A)
            return 0;
        // d[2] cannot be zero here, since the test above would then need a = 0 too, and such a d
        // has already thrown. With p[2] = 10, d[2] = 2 and caps at 0 and 4 the times are 3 and 5;
        // min and max order them for a negative d[2].
        const double ta = (p[2] - z1) / d[2];
        const double tb = (p[2] - z0) / d[2];
        t[0] = std::min(ta, tb);
        t[1] = std::max(ta, tb);
        return 2;
    }
    double roots[2];
    // The plan distance of P - t d from the axis equals r where a t^2 - 2 B t + A - r^2 = 0. This
    // treats the mantle as endless; the caps are applied afterwards.
    const int count = SolveQuadratic(a, -2.0 * B, A - r * r, roots);
    if (count == 0)
        return 0;
    if (count == 3)
        throw Werkzeugfehler();
    if (count == 1)
    {
        const double height = p[2] - roots[0] * d[2];
        if (height < z0 || height > z1)
            return 0;
        t[0] = t[1] = roots[0];
        return 2;
    }
    const double h1 = p[2] - roots[0] * d[2];
    const double h2 = p[2] - roots[1] * d[2];
    if ((h1 < z0 && h2 < z0) || (h1 > z1 && h2 > z1))
        return 0;
    // The mantle interval cut by the slab between the caps.
    auto clip = [&](double height, double root)
    {
        // A mantle hit beyond a cap is replaced by the time at that cap's plane. As both heights
        // beyond the same cap have returned 0, the two heights differ and d[2] is not zero. With r
        // = 1, caps at 0 and 4, p = (5, 0, 5) and d = (1, 0, 1), the roots 4 and 6 become 4 and 5.
        if (height < z0)
            return (p[2] - z0) / d[2];
        if (height > z1)
            return (p[2] - z1) / d[2];
        return root;
    };
    t[0] = clip(h1, roots[0]);
    t[1] = clip(h2, roots[1]);
    return 2;
}

int Zylinder::PlaneSectionPoint(const double n[3], double offset, double out[3]) const
{
    const double r = m_radius;
    const double g = Length2(n);
    // A and B are the piece's extreme points along +n and -n: the plane meets
    // the piece exactly when it separates them.
    double A[3];
    double B[3];
    if (g < kDegenerateLength)
    {
        SetVector(A, 0.0, 0.0, m_zBottom);
        SetVector(B, 0.0, 0.0, m_zTop);
    }
    else
    {
        const double x = r * n[0] / g;
        const double y = r * n[1] / g;
        double zA = m_zMid;
        double zB = m_zMid;
        // For a vertical plane whole mantle lines are extreme, so mid-height stands for both.
        if (std::abs(n[2]) >= kDegenerateLength)
        {
            zA = n[2] > 0.0 ? m_zTop : m_zBottom;
            zB = n[2] > 0.0 ? m_zBottom : m_zTop;
        }
        SetVector(A, x, y, zA);
        SetVector(B, -x, -y, zB);
    }
    double AB[3];
    Combine(1.0, B, -1.0, A, AB);
    // The plane is n . x + offset = 0, and l is where it crosses the chord from A to B. With n =
    // (0, 0, 1), offset = -1 and caps at 0 and 4, l is 0.25 and out becomes (0, 0, 1).
    const double l = (-offset - Dot(n, A)) / Dot(n, AB);
    if (!(l >= -kDegenerateLength && l <= 1.0 + kDegenerateLength))
        return 0;
    Combine(1.0, A, l, AB, out);
    return 1;
}

// The extreme set follows from d: a cap circle when d is axial, a full-height mantle segment when
// it is horizontal, and a single rim point otherwise.
void Zylinder::SupportFeatures(const double d[3], double, SupportFeature* maxSide,
                               SupportFeature* minSide) const
{
    const double r = m_radius;
    const double z0 = m_zBottom;
    const double z1 = m_zTop;
    const double g = Length2(d);
    if (g < kDegenerateLength)
    {
        const double bottom[3] = {0.0, 0.0, z0};
        const double top[3] = {0.0, 0.0, z1};
        SetFeature(maxSide, 2, bottom, nullptr, r);
        SetFeature(minSide, 2, top, nullptr, r);
        return;
    }
    const double x = r * d[0] / g;
    const double y = r * d[1] / g;
    if (std::abs(d[2]) < kDegenerateLength)
    {
        const double high0[3] = {x, y, z0};
        const double high1[3] = {x, y, z1};
        const double low0[3] = {-x, -y, z0};
        const double low1[3] = {-x, -y, z1};
        SetFeature(maxSide, 1, high0, high1, 0.0);
        SetFeature(minSide, 1, low0, low1, 0.0);
        return;
    }
    const double high[3] = {x, y, d[2] > 0.0 ? z1 : z0};
    const double low[3] = {-x, -y, d[2] > 0.0 ? z0 : z1};
    SetFeature(maxSide, 0, high, nullptr, 0.0);
    SetFeature(minSide, 0, low, nullptr, 0.0);
}

// Tells whether d leaves the piece at surface point S (1), enters it (-1) or runs along the
// surface (0), by the sign of d against the outward normal there.
int Zylinder::NormalSide(const double S[3], const double d[3], const double*, int) const
{
    const double r = m_radius;
    const double z0 = m_zBottom;
    const double z1 = m_zTop;
    // The sign of the cap normal. It means something only at a cap; heights between the caps
    // return on the next test before it is used.
    const double cap = std::abs(S[2] - z0) < kDegenerateLength ? -1.0 : 1.0;
    if (S[2] >= z0 + kDegenerateLength && S[2] <= z1 - kDegenerateLength)
        return SignEps((S[0] * d[0] + S[1] * d[1]) / r);
    if (Length2(S) >= r - kDegenerateLength)
    {
        // A rim: the mantle and the cap normal both bound the piece there.
        const double radial = S[0] * d[0] + S[1] * d[1];
        // Leaving through either face is enough for 1, but entering needs both. On the top rim at
        // (r, 0), d = (-1, 0, 1) moves inward radially yet rises off the cap, so the result is 1.
        const double axial = cap * d[2];
        if (radial > kSignTolerance || axial > kSignTolerance)
            return 1;
        if (radial < -kSignTolerance && axial < -kSignTolerance)
            return -1;
        return 0;
    }
    return SignEps(cap * d[2]);
}

// Finds when the piece, moving along e, first and last meets the edge. The plane n . x + a = 0
// cuts the piece in a section, whose two extreme points across the edge direction are carried
// along e onto the plane m . x + b = 0. The smaller shift is the entry and the larger the exit; m
// and e must not be perpendicular.
void Zylinder::EdgeSweep(const Kante* edge, const double e[3], const double n[3], double a,
                         const double m[3], double b, double* tEin, int skipEin, double* uEin,
                         double* tAus, int skipAus, double* uAus, int, const double*, int,
                         const double*, const double*) const
{
    const double r = m_radius;
    const double z0 = m_zBottom;
    const double z1 = m_zTop;
    const double zm = m_zMid;
    double d[3] = {edge->m_d[0], edge->m_d[1], edge->m_d[2]};
    Normalize(d);
    const double c = Length2(d);

    // The section's two points extreme along m, each with the half-length of
    // the extreme segment when that lies parallel to the edge.
    double X1[3];
    double X2[3];
    double w1 = 0.0;
    double w2 = 0.0;
    // Half the chord that a vertical plane at distance |a| cuts from the circle: r = 5 and a = 3
    // give 4. The clamp yields 0 when rounding, or a plane beyond r, makes the difference
    // negative.
    const double q = std::sqrt(std::max(0.0, r * r - a * a));
    if (c < kDegenerateLength || std::abs(n[2]) < kDegenerateLength)
    {
        // A vertical plane cuts the rectangle of half-width q about -a n.
        const double side1[2] = {q * n[1] - a * n[0], -a * n[1] - q * n[0]};
        const double side2[2] = {-a * n[0] - q * n[1], q * n[0] - a * n[1]};
        if (c < kDegenerateLength)
        {
            SetVector(X1, side1[0], side1[1], zm);
            SetVector(X2, side2[0], side2[1], zm);
            w1 = w2 = m_height / 2.0;
        }
        else if (std::abs(d[2]) < kSignTolerance)
        {
            // A horizontal edge meets the bottom and top chords.
            SetVector(X1, -a * n[0], -a * n[1], z0);
            SetVector(X2, -a * n[0], -a * n[1], z1);
            w1 = w2 = q;
        }
        else if (d[2] * (n[1] * d[0] - n[0] * d[1]) > 0.0)
        {
            // A slanted edge touches the rectangle at opposite corners. This branch has the edge
            // rising toward side1, so the extremes across it are side1 at the bottom and side2 at
            // the top.
            SetVector(X1, side1[0], side1[1], z0);
            SetVector(X2, side2[0], side2[1], z1);
        }
        else
        {
            SetVector(X1, side2[0], side2[1], z0);
            SetVector(X2, side1[0], side1[1], z1);
        }
    }
    else
    {
        // The mantle points whose section tangent runs along the edge.
        const double across = r * (n[1] * d[0] - n[0] * d[1]) / c;
        SetVector(X1, r * d[1] / c, -r * d[0] / c, (across - a) / n[2]);
        SetVector(X2, -r * d[1] / c, r * d[0] / c, (-across - a) / n[2]);
        if (X1[2] < z0 || X1[2] > z1 || X2[2] < z0 || X2[2] > z1)
        {
            // A cap cuts the ellipse: the extreme point moves to the end of
            // that cap's chord on its own side, or to the chord's middle when
            // the chord runs along the edge.
            const double gn = Length2(n);
            const double N[3] = {n[0] / gn, n[1] / gn, 0.0};
            const double T[3] = {N[1], -N[0], 0.0};
            // Signed distances along N from the axis to the chords in which the plane cuts the
            // bottom and top cap planes; c0 and c1 are the half-lengths of those chords.
            const double L0 = (-a - z0 * n[2]) / gn;
            const double L1 = (-a - z1 * n[2]) / gn;
            const double c0 = std::sqrt(std::max(0.0, r * r - L0 * L0));
            const double c1 = std::sqrt(std::max(0.0, r * r - L1 * L1));
            auto toChord = [&](double X[3], double* w)
            {
                const bool below = X[2] < z0;
                if (!below && X[2] <= z1)
                    return;
                const double L = below ? L0 : L1;
                const double half = below ? c0 : c1;
                const double z = below ? z0 : z1;
                const double g = Dot(X, T);
                double s = 0.0;
                *w = 0.0;
                // A point with no component along the chord favours neither end, so the middle is
                // taken and the half-length kept as the width of the contact.
                if (std::abs(g) < kSignTolerance)
                    *w = half;
                else
                    s = g > 0.0 ? half : -half;
                SetVector(X, L * N[0] + s * T[0], L * N[1] + s * T[1], z);
            };
            toChord(X1, &w1);
            toChord(X2, &w2);
        }
    }

    const double me = Dot(m, e);
    double u1 = -(Dot(m, X1) + b) / me;
    double u2 = -(Dot(m, X2) + b) / me;
    // Point and half-length must be swapped together with the shift, or the entry would be checked
    // against the exit's contact.
    if (u1 > u2)
    {
        std::swap(u1, u2);
        for (int i = 0; i < 3; ++i)
            std::swap(X1[i], X2[i]);
        std::swap(w1, w2);
    }
    // A contact segment's half-length widens the edge band, in edge
    // parameter units.
    const double length = edge->m_length;
    auto contact =
        [&](const double X[3], double u, double w, bool entry, double* tOut, double* uOut)
    {
        double C[3];
        Combine(1.0, X, u, e, C);
        const double lambda = edge->Parameter(C);
        *uOut = lambda;
        // With w = 2 and an edge of length 10 the band is about 0.2, so parameters from -0.2 to
        // 1.2 are accepted. The parameter has already been stored when a value outside, or a NaN,
        // throws, but the time has not.
        const double band = w / length + kDegenerateLength;
        if (!(lambda >= -band && lambda <= 1.0 + band))
            ThrowEdgeParameter(entry, lambda);
        *tOut = u;
    };
    // A skipped side leaves its outputs untouched and its edge parameter unchecked.
    if (!skipEin)
        contact(X1, u1, w1, true, tEin, uEin);
    if (!skipAus)
        contact(X2, u2, w2, false, tAus, uAus);
}

} // namespace prof
