/*
 * Answers distance, contact, sweep and support queries for the solid of points within b of a
 * horizontal disc of radius R at height zc: two flat faces joined by a half-round rim. Distance
 * queries find the nearest point of that disc and subtract b, so whatever reaches the disc itself
 * scores -b, with no deeper measure. Each distance/contact pair shares one const routine and
 * differs in whether a contact pointer is handed over; the contact variants overwrite
 * m_contactPoint. The sweeps move the piece, not the point or edge, and return the parameters of
 * entry and exit. EdgeSweep relies on SectionExtremes to reduce the piece to two points of its
 * plane section.
 */
#include "verifier/collision/profTorus.h"

#include "verifier/collision/profExceptions.h"
#include "verifier/collision/profMeridian.h"
#include "verifier/collision/profPolynomial.h"
#include "verifier/collision/profProfileHelpers.h"
#include "verifier/collision/profSimplices.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace prof
{

namespace
{

// A ring radius below this is a sphere: the rim quartic would have double
// roots (or divide by zero at R = 0).
constexpr double kSphereRingRadius = kDegenerateLength;
// The rim-angle search of the edge sweep is finished at kAngleRootWidth in
// units of the piece's size where the rim point moves fastest, or where the
// plane offset is zero within kAngleRootZero of the sizes involved.
// A rim point needs a horizontal direction at least this long.
constexpr double kRimDirection = 1e-15;
constexpr double kPi = 3.14159265358979323846;

} // namespace

// Needs b of at least kDegenerateLength, while R = 0 is accepted and gives a ball. R = 3, b = 1,
// z0 = 2 puts the disc at height 3 and the top face at 4.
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
    // Distance from the origin to the farthest point of the solid: out to the disc's rim circle,
    // then b further along the same ray. With R = 3, b = 1, z0 = 2 this is sqrt(9 + 9) + 1, about
    // 5.24.
    m_reach = std::sqrt(R * R + (b + z0) * (b + z0)) + b;
}

// Nearest point of the disc to P: straight above or below P within radius R, otherwise pulled in
// to the rim circle. The division is reached just for rho > R >= 0, so a point on the axis never
// divides by zero.
void Torus::DiscPoint(const double P[3], double C[3]) const
{
    const double rho = Length2(P);
    if (rho <= m_ringRadius)
        SetVector(C, P[0], P[1], m_zCentre);
    else
        SetVector(C, m_ringRadius * P[0] / rho, m_ringRadius * P[1] / rho, m_zCentre);
}

// Works on the vector from the nearest disc point to P. That vector goes unnormalised to
// OffsetPointResult together with b, which settles the wedge sides, the distance and the return
// value.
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
        // Over the flat part the contact is P clamped to the faces; beside it, P itself when
        // inside the rim, otherwise the surface point b away from C. With R = 3, b = 1, zc = 3, P
        // = (6, 0, 3) has C = (3, 0, 3) and contact (4, 0, 3). All this happens before the result
        // is known, so the contact is written even when false is returned.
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

// Not const because m_contactPoint is replaced on each call; take it out before the next contact
// query.
bool Torus::PointContact(const double P[3], const double* wedgeLow, int* sideLow,
                         const double* wedgeHigh, int* sideHigh, double normal[3], double* dist)
{
    return Point(P, wedgeLow, sideLow, wedgeHigh, sideHigh, normal, dist, m_contactPoint);
}

// Signed distance from the solid to the plane through Q with normal n. The distances are read
// straight off dot products, so n must have unit length. The normal written points from the piece
// towards the plane, or is zero where the plane cuts the disc.
double Torus::Plane(const double Q[3], const double n[3], double normal[3], double* contact) const
{
    const double R = m_ringRadius;
    const double b = m_tubeRadius;
    const double zc = m_zCentre;
    SetVector(normal, 0.0, 0.0, 0.0);
    const double g = Length2(n);
    // A horizontal plane has no trace direction, and the division by g below would fail. With zc =
    // 3 and b = 1, a plane at height 5 gives 5 - 3 - 1 = 1 and an upward normal.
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
    // The plane cuts the disc, so the result is -b and the normal stays zero. The contact is the
    // point of the plane's trace at disc height that lies nearest to the axis.
    if (std::abs(d) <= R)
    {
        if (contact)
            SetVector(contact, d * n[0] / g, d * n[1] / g, zc);
        return -b;
    }
    // The disc point nearest to the plane is the rim point on the side of d, and f is its offset
    // along n from the plane. For n = (0.6, 0, 0.8), R = 3, b = 1, zc = 3 and Dot(n, Q) = 6.2, d
    // is about 6.33, f = 2.4 + 1.8 - 6.2 = -2 and the distance is 1.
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
        // Going at most |f| from the rim point keeps the contact on the plane when the plane cuts
        // the rounding; when it clears the piece, b stops the contact on the surface.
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

// Finds the line point X and disc point C nearest to each other, by cases on how the line lies,
// and returns the length of X - C less b. D is the full edge vector, so parameters 0 and 1 are the
// edge's ends. False comes back only when the normal points against the wedge vector.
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
    // Reads normal when called, so it must be called after normal is filled in. Without a wedge
    // the result is accepted.
    auto wedgeResult = [&]() { return !(wedge && Dot(normal, wedge) < 0.0); };

    const double hD = Length2(D);
    // A vertical line: the plan distance of Q decides. The contact is put at disc height, whatever
    // heights the edge itself covers.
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

    // F is the line point nearest to the axis in plan, and s0 its parameter in units of D, so s0
    // between 0 and 1 means it lies on the edge.
    const double s0 = -Dot2(Q, D) / Dot2(D, D);
    double F[3];
    Combine(1.0, Q, s0, D, F);
    const double rhoF = Length2(F);

    double X[3];
    double C[3];
    bool flat = false;
    // A line through the axis is handled apart because its hyperbola in the meridian plane would
    // collapse into two straight lines.
    if (rhoF < kDegenerateLength)
    {
        if (std::abs(D[2]) < kDegenerateLength)
        {
            if (contact)
            {
                // The whole line lies at one height, so the contact is chosen to lie on the edge:
                // the axis point if the edge spans it, else whichever end is over the flat face, Q
                // first. If neither end is, there is no contact to report.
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
        // The line lies in one vertical plane through the axis, so the nearest rim point is on the
        // same side as G, where the line crosses the disc's height. X is the foot of the
        // perpendicular from that rim point.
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
        // Here the point is limited to the edge: s0 = -0.5 gives X = Q and s0 = 1.5 gives the far
        // end. This branch has to come before the next one, which divides by D[2].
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
        // Turned about the axis, a slanted line traces the hyperbola rho^2 = rhoF^2 + ratio^2 (z -
        // F[2])^2, where ratio is the plan travel per unit of height. A radius of at most R at
        // height zc means the line pierces the disc.
        const double ratio = hD / D[2];
        const Hyperbola para = {ratio * ratio, F[2], rhoF};
        if (HyperbolaRadius(&para, zc) <= R)
        {
            if (contact)
                Combine(1.0, Q, (zc - Q[2]) / D[2], D, contact);
            *dist = -b;
            return true;
        }
        // The piece is round, so the distance from the line to the rim circle equals the distance
        // in the (z, rho) plane from the point (zc, R) to the hyperbola. The foot's height then
        // gives X on the line, and C is the rim point in the same plan direction.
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
        // Outside, the contact is on the surface, b away from C. In contact, it is the line point
        // itself, except that a nearly horizontal line over the flat part is clamped to the face
        // heights.
        if (*dist > 0.0)
            Combine(1.0, C, b / l, v, contact);
        else if (flat && Length2(X) <= R)
            SetVector(contact, X[0], X[1], clampHeight(X[2]));
        else
            SetVector(contact, X[0], X[1], X[2]);
    }
    // X and C coincide, so there is no direction to normalise or to test against the wedge; the
    // tiny vector is passed on as it is.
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

// The face normal plays no part here. As in PointContact, m_contactPoint is overwritten.
bool Torus::LineContact(const double Q[3], const double dir[3], const double* wedge,
                        const double* /*faceNormal*/, double normal[3], double* dist)
{
    return Line(Q, dir, wedge, normal, dist, m_contactPoint);
}

// Radius of the horizontal section at height z, with both face heights included. With R = 3, b =
// 1, zc = 3 it is 3.8 at z = 3.6 and 3 at z = 4, then drops to 0 above that. The clamp under the
// root absorbs rounding at the faces.
double Torus::RadiusAt(double z) const
{
    if (z < m_zBottom || z > m_zTop)
        return 0.0;
    const double dz = z - m_zCentre;
    return m_ringRadius + std::sqrt(std::max(0.0, m_tubeRadius * m_tubeRadius - dz * dz));
}

// Sweeps a ball of radius b centred on the axis at disc height, ignoring R. u must be a unit
// vector, since the leading coefficient is taken as 1. For c = (5, 0, 0), u = (1, 0, 0), b = 1 the
// equation t^2 - 10 t + 24 = 0 gives 4 and 6. A touching root is written twice, so callers see
// either 0 or 2 values.
int Torus::SphereSweep(const double P[3], const double u[3], double t[2]) const
{
    const double c[3] = {P[0], P[1], P[2] - m_zCentre};
    double x[2];
    switch (SolveQuadratic(1.0, -2.0 * Dot(c, u), Dot(c, c) - m_tubeRadius * m_tubeRadius, x))
    {
    case 1:
        t[0] = t[1] = x[0];
        return 2;
    case 2:
        t[0] = x[0];
        t[1] = x[1];
        return 2;
    default:
        return 0;
    }
}

// Times, in multiples of dir, at which the moving piece first and last covers the point. It is
// solved as the point travelling along P - s u against a piece at rest. The special directions go
// first because the general case divides by u[2] and by the plan length of u.
int Torus::PointSweep(const Punkt* point, const double dir[3], double t[2]) const
{
    const double R = m_ringRadius;
    const double b = m_tubeRadius;
    const double z0 = m_zBottom;
    const double z1 = m_zTop;
    const double zc = m_zCentre;
    const double* P = point->m_p;
    const double speed = Length(dir);
    // Written as a negated comparison so that a NaN length throws as well.
    if (!(speed >= kDegenerateLength))
        throw Werkzeugfehler();
    // Solved along the unit direction, so that the tests below do not depend
    // on the direction's length; t is scaled back at the end.
    const double u[3] = {dir[0] / speed, dir[1] / speed, dir[2] / speed};
    double s[2];
    // Puts the two values in order and turns lengths into multiples of dir: with speed 2, the
    // lengths 6 and 4 become times 2 and 3.
    auto finish = [&](double lo, double hi)
    {
        t[0] = std::min(lo, hi) / speed;
        t[1] = std::max(lo, hi) / speed;
        return 2;
    };

    if (R < kSphereRingRadius)
    {
        if (SphereSweep(P, u, s) == 0)
            return 0;
        return finish(s[0], s[1]);
    }

    const double hu = Length2(u);
    if (hu < kDegenerateLength)
    {
        const double rho = Length2(P);
        if (rho <= R)
            return finish((P[2] - z0) / u[2], (P[2] - z1) / u[2]);
        if (rho > R + b)
            return 0;
        // Half the height of the piece at plan radius rho, beyond the flat part: rho = 3.6 with R
        // = 3 and b = 1 gives 0.8.
        const double q = std::sqrt(std::max(0.0, b * b - (rho - R) * (rho - R)));
        return finish((P[2] - (zc - q)) / u[2], (P[2] - (zc + q)) / u[2]);
    }
    // The point stays at one height, so the problem reduces to a line against the circle of radius
    // rz in plan.
    if (std::abs(u[2]) < kDegenerateLength)
    {
        if (P[2] < z0 || P[2] > z1)
            return 0;
        const double dz = P[2] - zc;
        const double rz = R + std::sqrt(std::max(0.0, b * b - dz * dz));
        switch (SolveQuadratic(Dot2(u, u), -2.0 * Dot2(P, u), Dot2(P, P) - rz * rz, s))
        {
        case 1:
            return finish(s[0], s[0]);
        case 2:
            return finish(s[0], s[1]);
        default:
            return 0;
        }
    }

    // The line point nearest to the axis in plan.
    const double sC = Dot2(P, u) / Dot2(u, u);
    double C[3];
    Combine(1.0, P, -sC, u, C);
    const double outer = R + b + kDegenerateLength;
    if (Length2(C) > outer)
        return 0;
    const double tA = (P[2] - z0) / u[2];
    const double tB = (P[2] - z1) / u[2];
    double XA[3], XB[3];
    Combine(1.0, P, -tA, u, XA);
    Combine(1.0, P, -tB, u, XB);
    // The distance from the axis is smallest at C and grows both ways from it. If C is below the
    // piece and the path is already outside the outer radius at the bottom plane, it cannot come
    // back in higher up; the same holds mirrored for the top.
    if ((C[2] < z0 && Length2(XA) > outer) || (C[2] > z1 && Length2(XB) > outer))
        return 0;
    const bool bottomFirst = tA <= tB;
    const double tf = bottomFirst ? tA : tB;
    const double ts = bottomFirst ? tB : tA;
    // One test for "the line crosses that face", here and for the rim cases.
    const bool inFirst = Length2(bottomFirst ? XA : XB) < R + kDegenerateLength;
    const bool inSecond = Length2(bottomFirst ? XB : XA) < R + kDegenerateLength;
    // Both faces bound a convex solid, so a path crossing both of them enters at one and leaves at
    // the other, and the quartic is not needed.
    if (inFirst && inSecond)
        return finish(tf, ts);

    // The rim quartic about a base point near the piece, in units of R.
    const double* base = C;
    // base and tb belong together: roots are measured from base, and tb is added back to them
    // later. Change one only with the other.
    double tb = sC;
    if (C[2] < z0)
    {
        base = XA;
        tb = tA;
    }
    else if (C[2] > z1)
    {
        base = XB;
        tb = tB;
    }
    // With X = B - lambda u, the tube surface is (|X|^2 + 1 - beta^2)^2 = 4 (x^2 + y^2). Since
    // |X|^2 + 1 - beta^2 equals a2 lambda^2 + a1 lambda + k, squaring it and subtracting the right
    // side gives the five coefficients.
    const double B[3] = {base[0] / R, base[1] / R, (base[2] - zc) / R};
    const double beta = b / R;
    const double a2 = Dot(u, u);
    const double a1 = -2.0 * Dot(B, u);
    const double k = Dot(B, B) + 1.0 - beta * beta;
    // Constant term first, for the polisher.
    const double coeff[5] = {k * k - 4.0 * Dot2(B, B), 2.0 * a1 * k + 8.0 * Dot2(B, u),
                             a1 * a1 + 2.0 * a2 * k - 4.0 * Dot2(u, u), 2.0 * a2 * a1, a2 * a2};
    double roots[4];
    const int count = quartsolve(coeff[4], coeff[3], coeff[2], coeff[1], coeff[0], roots);
    if (count == 0)
    {
        // Without a crossed face, no root means a miss. With one face crossed, the path must also
        // pass through the rim, so an empty result is a numerical failure and is thrown.
        if (!inFirst && !inSecond)
            return 0;
        ThrowMissingSolution();
    }
    auto polished = [&](double lambda)
    {
        // One step; a polisher that meets a flat spot leaves the root as solved.
        try
        {
            lambda = PolishRoot(4, coeff, lambda, 1);
        }
        catch (const MathFehler&)
        {
        }
        // Back from units of R about the base point to a length from P: lambda = 0.5 with R = 3
        // and tb = 4 becomes 5.5.
        return lambda * R + tb;
    };
    // The first and last roots are taken as the outermost crossings, which relies on quartsolve
    // returning them in order. Roots between them are crossings of the ring's inner side, which
    // lies within the filled solid.
    const double first = polished(roots[0]);
    const double last = polished(roots[count - 1]);
    // A crossed face supplies its own end of the interval and the rim the other: the smallest root
    // is the entry when the exit is a face, the largest is the exit when the entry is one.
    if (!inFirst && inSecond)
        return finish(first, ts);
    if (inFirst)
        return finish(tf, last);
    return finish(first, last);
}

// Returns 1 and a point common to the piece and the plane Dot(n, x) + offset = 0, or 0 if they do
// not meet. n may have any length that is not degenerate.
int Torus::PlaneSectionPoint(const double n[3], double offset, double out[3]) const
{
    const double R = m_ringRadius;
    const double b = m_tubeRadius;
    const double zc = m_zCentre;
    const double length = Length(n);
    if (!(length >= kDegenerateLength))
        throw Werkzeugfehler();
    // The extreme points along n and -n; the plane meets the piece exactly when
    // it separates them.
    double A[3], B[3];
    const double g = Length2(n);
    if (g < kDegenerateLength)
    {
        // A is the low point here whichever way n points; the order of A and B does not matter
        // because the test on l is the same at both ends.
        SetVector(A, 0.0, 0.0, m_zBottom);
        SetVector(B, 0.0, 0.0, m_zTop);
    }
    else if (std::abs(n[2]) < kDegenerateLength)
    {
        SetVector(A, (R + b) * n[0] / g, (R + b) * n[1] / g, zc);
        SetVector(B, -A[0], -A[1], zc);
    }
    else
    {
        const double k = b / length;
        SetVector(A, R * n[0] / g + k * n[0], R * n[1] / g + k * n[1], zc + k * n[2]);
        SetVector(B, -A[0], -A[1], 2.0 * zc - A[2]);
    }
    double AB[3];
    Combine(1.0, B, -1.0, A, AB);
    // Share of the way from A to B at which the plane is met. For faces at 2 and 4 and the plane z
    // = 3.5, l = (3.5 - 2) / 2 = 0.75. A plane missing by a tiny share still counts, so
    // SectionExtremes has to cope with one that only grazes.
    const double l = (-offset - Dot(n, A)) / Dot(n, AB);
    if (l < -kDegenerateLength || l > 1.0 + kDegenerateLength)
        return 0;
    Combine(1.0, A, l, AB, out);
    return 1;
}

// Describes where the piece reaches farthest along dir and against it. Both outputs are reset
// first, so point cases keep the default kind and radius.
void Torus::SupportFeatures(const double dir[3], double /*offset*/, SupportFeature* maxSide,
                            SupportFeature* minSide) const
{
    const double R = m_ringRadius;
    const double b = m_tubeRadius;
    const double zc = m_zCentre;
    const double length = Length(dir);
    if (!(length >= kDegenerateLength))
        throw Werkzeugfehler();
    const double g = Length2(dir);
    *maxSide = SupportFeature();
    *minSide = SupportFeature();
    if (g < kDegenerateLength)
    {
        // The two flat faces, the one the direction points to first.
        const bool up = dir[2] > 0.0;
        // The support is a whole face here, so m_first holds its centre and m_radius its extent,
        // not a single extreme point.
        maxSide->m_kind = minSide->m_kind = 2;
        maxSide->m_radius = minSide->m_radius = R;
        SetVector(maxSide->m_first, 0.0, 0.0, up ? m_zTop : m_zBottom);
        SetVector(minSide->m_first, 0.0, 0.0, up ? m_zBottom : m_zTop);
        return;
    }
    double* p = maxSide->m_first;
    if (std::abs(dir[2]) < kDegenerateLength)
        SetVector(p, (R + b) * dir[0] / g, (R + b) * dir[1] / g, zc);
    else
    {
        const double k = b / length;
        SetVector(p, R * dir[0] / g + k * dir[0], R * dir[1] / g + k * dir[1], zc + k * dir[2]);
    }
    // The piece is symmetric about (0, 0, zc), so the opposite support is the mirror image of p; p
    // must be filled in before this line.
    SetVector(minSide->m_first, -p[0], -p[1], 2.0 * zc - p[2]);
}

// Sign of d against the outward normal at S, which must lie on the surface: 1 outwards, -1
// inwards, 0 for tangential within the tolerance.
int Torus::NormalSide(const double S[3], const double d[3], const double* /*motion*/,
                      int /*sense*/) const
{
    double n[3] = {0.0, 0.0, 1.0};
    if (S[2] >= m_zBottom + kDegenerateLength && S[2] <= m_zTop - kDegenerateLength)
    {
        // On the rim the normal is (S - C) / b, with C the rim-circle point in the direction of S.
        // With R = 3, b = 1, zc = 3, S = (3.6, 0, 3.8) has radial = 1 - 3 / 3.6, about 0.167, and
        // normal (0.6, 0, 0.8).
        const double rho = Length2(S);
        const double radial = rho < kDegenerateLength ? 0.0 : 1.0 - m_ringRadius / rho;
        SetVector(n, radial * S[0] / m_tubeRadius, radial * S[1] / m_tubeRadius,
                  (S[2] - m_zCentre) / m_tubeRadius);
    }
    else if (std::abs(S[2] - m_zBottom) < kDegenerateLength)
        n[2] = -1.0;
    const double side = Dot(n, d);
    // Not the sign tolerance: the rim normal is exact to the rounding of S.
    if (std::abs(side) < kDegenerateLength)
        return 0;
    return side > 0.0 ? 1 : -1;
}

// Inverse of the rim normal: the surface point whose outward unit normal is U. For U = (0.6, 0,
// 0.8), R = 3, b = 1, k = 3 / 0.6 + 1 = 6 gives plan radius 3.6 and height zc + 0.8. A vertical U
// belongs to a whole face, not to one point, so it throws.
void Torus::RimPoint(const double U[3], double out[3]) const
{
    const double h = Length2(U);
    if (m_tubeRadius * h < kRimDirection)
        throw Werkzeugfehler();
    const double k = m_ringRadius / h + m_tubeRadius;
    SetVector(out, k * U[0], k * U[1], m_zCentre + m_tubeRadius * U[2]);
}

// Finds the two points of the section by the plane Dot(n, x) + a = 0 that lie farthest along m and
// -m, with n, m and the edge direction taken as perpendicular unit vectors. Where an extreme is a
// chord parallel to the edge, X is its midpoint and w its half-length; otherwise w is 0. The
// caller sorts the pair.
void Torus::SectionExtremes(const Kante* edge, const double n[3], double a, const double m[3],
                            const double* sectionPoint, double X[2][3], double w[2]) const
{
    const double R = m_ringRadius;
    const double b = m_tubeRadius;
    const double zc = m_zCentre;
    const double z0 = m_zBottom;
    const double z1 = m_zTop;
    w[0] = w[1] = 0.0;
    const double gn = Length2(n);

    if (gn < kDegenerateLength)
    {
        // A horizontal plane: the section is the disc of the piece's radius at
        // that height.
        const double z = sectionPoint[2];
        // This case alone reads sectionPoint, and only its height. The two points are opposite
        // ends of the diameter along m.
        const double dz = z - zc;
        const double rz = R + std::sqrt(std::max(0.0, b * b - dz * dz));
        const double mh = Length2(m);
        SetVector(X[0], rz * m[0] / mh, rz * m[1] / mh, z);
        SetVector(X[1], -X[0][0], -X[0][1], z);
        return;
    }

    // Classified by the edge's direction, not its vector, so that the test
    // does not depend on the edge's length.
    const double dirZ = edge->m_d[2] / edge->m_length;
    if (std::abs(dirZ) < kDegenerateLength)
    {
        // A horizontal edge: by symmetry the extreme points lie in the vertical
        // plane through the axis along N, on the line of the section plane.
        const double N[2] = {n[0] / gn, n[1] / gn};
        // Signed distances from the axis, along N, at which the plane crosses the bottom and top
        // heights. For n = (0.6, 0, 0.8), a = -3 and faces at 2 and 4, L0 is about 2.33 and L1
        // about -0.33; with R = 3 both faces are cut, in chords of half-length about 1.89 and
        // 2.98.
        const double L0 = (-a - z0 * n[2]) / gn;
        const double L1 = (-a - z1 * n[2]) / gn;
        // The point of that line t above the bottom plane.
        auto linePoint = [&](double t, double out[3])
        {
            const double offset = L0 - t * n[2];
            SetVector(out, offset * N[0], offset * N[1], z0 + t * gn);
        };
        auto chord = [&](double L, double z, double out[3], double* half)
        {
            SetVector(out, L * N[0], L * N[1], z);
            *half = std::sqrt(std::max(0.0, R * R - L * L));
        };
        // The crossings of that line with the tube circle on the side sigma.
        auto tube = [&](double sigma, double roots[2])
        {
            // Setting the distance from linePoint(t) to the tube centre (sigma R, zc) equal to b
            // gives t^2 + 2 p t + q = 0; t is a length because n is a unit vector.
            const double c = sigma * R - L0;
            const double p = (z0 - zc) * gn + n[2] * c;
            const double q = c * c + (z0 - zc) * (z0 - zc) - b * b;
            int count = SolveQuadratic(1.0, 2.0 * p, q, roots);
            if (count == 0)
            {
                // A plane that only grazes the tube (within the tolerance of
                // the section test) touches it where the line comes closest.
                const double miss = std::sqrt(std::max(0.0, q - p * p + b * b)) - b;
                if (miss <= kDegenerateLength * (1.0 + 2.0 * (R + b)))
                {
                    // A graze yields one root and leaves roots[1] unset, so callers must go by the
                    // count before using the second.
                    roots[0] = -p;
                    count = 1;
                }
            }
            return count == 3 ? 0 : count;
        };
        const bool bottomChord = std::abs(L0) <= R;
        const bool topChord = std::abs(L1) <= R;
        double r[2], rr[2];
        if (bottomChord && topChord)
        {
            chord(L0, z0, X[0], &w[0]);
            chord(L1, z1, X[1], &w[1]);
        }
        else if (bottomChord)
        {
            chord(L0, z0, X[0], &w[0]);
            // The line leaves the bottom face and passes out through the rim on the side where it
            // meets the top plane. Its upper crossing of that tube circle is on the surface; the
            // lower one is not the end sought. The mirrored case below takes the lower crossing.
            if (tube(L1 > R ? 1.0 : -1.0, r) < 2)
                throw Werkzeugfehler();
            linePoint(r[1], X[1]);
        }
        else if (topChord)
        {
            chord(L1, z1, X[1], &w[1]);
            if (tube(L0 > R ? 1.0 : -1.0, r) < 2)
                throw Werkzeugfehler();
            linePoint(r[0], X[0]);
        }
        else if ((L0 > R && L1 > R) || (L0 < -R && L1 < -R))
        {
            // Both heights are met beyond the same side, so one tube holds both ends; a graze
            // makes X[0] and X[1] the same point.
            const int count = tube(L0 > R ? 1.0 : -1.0, r);
            if (count == 0)
                throw Werkzeugfehler();
            linePoint(r[0], X[0]);
            linePoint(r[count - 1], X[1]);
        }
        else
        {
            // The line runs from beyond one side to beyond the other without crossing a face, so
            // it cuts both tubes; the outermost crossings bound the section.
            if (tube(1.0, r) < 2 || tube(-1.0, rr) < 2)
                throw Werkzeugfehler();
            linePoint(std::min(r[0], rr[0]), X[0]);
            linePoint(std::max(r[1], rr[1]), X[1]);
        }
        return;
    }

    // General: the rim points whose outward normal U(phi) = cos(phi) n +
    // sin(phi) m is normal to the edge and which lie in the plane. The plane
    // offset of the rim point along the half-turn from n to -n falls
    // monotonically, so each half holds one root.
    const double nzc = a + n[2] * zc;
    const double scale = b + R + std::abs(a) + std::abs(n[2] * zc);
    auto normalAt = [&](double phi, double U[3])
    { Combine(std::cos(phi), n, std::sin(phi), m, U); };
    // Plane offset of the rim point with normal U(phi), that is Dot(n, RimPoint(U)) + a. The first
    // term is b cos(phi) because n is a unit vector and m is perpendicular to it.
    auto offset = [&](double phi)
    {
        double U[3];
        normalAt(phi, U);
        const double h = Length2(U);
        if (b * h < kRimDirection)
            throw Werkzeugfehler();
        return b * std::cos(phi) + nzc + R * Dot2(U, n) / h;
    };
    const double zero = kAngleRootZero * scale;
    // A bracket is narrow enough when the rim point it spans is: near a face
    // the point turns fast with the angle (|Uh| small), so the bracket must
    // shrink below the plain angle width there.
    auto resolved = [&](double x, double y)
    {
        const double mid = 0.5 * (x + y);
        // No double lies between the two ends, so the bracket cannot shrink and the search has to
        // stop.
        if (mid == x || mid == y)
            return true;
        double U[3];
        normalAt(mid, U);
        const double h = std::max(Length2(U), kRimDirection);
        // For R = 3, b = 1 and a horizontal part of 0.01 this is 301 / 4 = 75.25, so the bracket
        // must be about 75 times narrower than the plain width.
        const double spread = (R / h + b) / (R + b);
        return std::abs(y - x) * spread <= kAngleRootWidth;
    };
    // The largest and smallest offsets over the turn. If the largest is not clearly positive, or
    // the smallest not clearly negative, the plane only touches the piece and both extremes are
    // the same point; otherwise the signs differ as a bracket needs.
    const double f0 = offset(0.0);
    const double fPi = offset(kPi);
    double phi[2];
    if (f0 < zero)
        phi[0] = phi[1] = 0.0;
    else if (fPi > -zero)
        phi[0] = phi[1] = kPi;
    else
    {
        phi[0] = BracketRoot(offset, resolved, 0.0, f0, kPi, fPi, {zero});
        // The other half-turn can reuse fPi because phi = -kPi and phi = kPi both give the normal
        // -n.
        phi[1] = BracketRoot(offset, resolved, 0.0, f0, -kPi, fPi, {zero});
    }
    for (int i = 0; i < 2; ++i)
    {
        double U[3];
        normalAt(phi[i], U);
        RimPoint(U, X[i]);
    }
}

// Moves the piece along e in the plane given by n and a, and reports when it first and last meets
// the edge. Here b is the offset of the edge's line Dot(m, x) + b = 0 within that plane, not the
// tube radius. A set skip flag leaves that end's outputs untouched.
void Torus::EdgeSweep(const Kante* edge, const double e[3], const double n[3], double a,
                      const double m[3], double b, double* tEin, int skipEin, double* uEin,
                      double* tAus, int skipAus, double* uAus, int /*startResult*/,
                      const double* /*startInterval*/, int /*endResult*/,
                      const double* /*endInterval*/, const double* sectionPoint) const
{
    double X[2][3];
    double w[2];
    SectionExtremes(edge, n, a, m, sectionPoint, X, w);
    // Time at which X + u e reaches the edge's line; e must have a component along m. For m = (1,
    // 0, 0), e = (2, 0, 0), b = -10 and extremes at x = 4 and -4, the times are 3 and 7, and the
    // smaller is the entry.
    const double me = Dot(m, e);
    double u[2] = {-(Dot(m, X[0]) + b) / me, -(Dot(m, X[1]) + b) / me};
    int first = 0;
    if (u[0] > u[1])
        first = 1;
    // The half-length of a chord, in units of the edge parameter.
    auto accept = [&](int i, bool entry, double* tOut, double* uOut)
    {
        double C[3];
        Combine(1.0, X[i], u[i], e, C);
        const double lambda = edge->Parameter(C);
        *uOut = lambda;
        // A chord meets the line along its whole length at once, so the edge may touch it away
        // from the midpoint. With w = 1.5 and an edge of length 2, lambda = 1.6 passes and 1.8 is
        // rejected. The parameter written is the midpoint's and can therefore lie outside 0 to 1;
        // it is stored even when the call throws, the time is not.
        const double widen = w[i] / edge->m_length + kDegenerateLength;
        if (lambda < -widen || lambda > 1.0 + widen)
            ThrowEdgeParameter(entry, lambda);
        *tOut = u[i];
    };
    if (!skipEin)
        accept(first, true, tEin, uEin);
    if (!skipAus)
        accept(1 - first, false, tAus, uAus);
}

} // namespace prof
