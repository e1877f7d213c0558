/*
 * Answers distance, contact and sweep queries for a flat disc of radius m_radius, centred on the z
 * axis in the plane z = m_height. Point, Line and Plane hold the geometry for both variants of
 * their query: the distance methods pass a null contact pointer, the contact methods pass
 * m_contactPoint, so a contact query overwrites the point left by an earlier one. Normals run from
 * the disc towards the other object and carry no usable direction when the two meet. The sweep
 * methods let the disc move along a direction and report parameters of that motion.
 */
#include "verifier/collision/profKreisscheibe.h"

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

// A line is not closer to the disc than allowed by the wedge: the disc's
// own tolerance.
bool LineWedgeResult(const double normal[3], const double* wedge)
{
    // Without a wedge the normal is accepted. With one, it is refused only when it points against
    // the wedge by more than the tolerance, so a perpendicular normal still passes.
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
    // A gap this small gives no reliable direction, so the division and the wedge test are both
    // skipped and the touch is accepted.
    if (*dist < kDegenerateLength)
        return true;
    for (int i = 0; i < 3; ++i)
        normal[i] /= *dist;
    return LineWedgeResult(normal, wedge);
}

} // namespace

Kreisscheibe::Kreisscheibe(double R, double h) : m_radius(R), m_height(h)
{
    // Distance from the origin to the rim, the farthest any disc point lies from it: R = 3 and h =
    // 4 give 5.
    m_reach = std::sqrt(R * R + h * h);
}

bool Kreisscheibe::Point(const double P[3], const double* wedgeLow, int* sideLow,
                         const double* wedgeHigh, int* sideHigh, double normal[3], double* dist,
                         double* contact) const
{
    const double rho = Length2(P);
    double C[3];
    // Over the face the nearest point is straight above or below P; beyond the rim P is pulled in
    // radially. The band keeps a centre point with rho = 0 out of the division.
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

// Splits by the line's position to the axis: vertical, level but off the axis, skew, then through
// the axis. The order matters, as the later cases rely on the earlier ones having returned. Only
// the level cases respect the segment from Q to Q + d; the others work on the unbounded line.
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
        // A vertical line within the rim pierces the disc whatever the height of Q, so the
        // distance is zero, the normal stays zero and the wedge is not asked.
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

    // Parameter of the line's point nearest the axis in plan; hD is not near zero here, so the
    // division holds. F is that point and f its distance from the axis.
    const double t = -Dot2(Q, d) / Dot2(d, d);
    double F[3];
    Combine(1.0, Q, t, d, F);
    const double f = Length2(F);

    if (f >= kDegenerateLength && NearlyHorizontalLine(hD, d[2]))
    {
        // On a level line the height gap is the same everywhere, so the point nearest the axis is
        // also nearest the disc. It is clamped to an end of the segment when the foot falls
        // outside.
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
        // Turned about the axis, a skew line sweeps a hyperbola in the meridian plane, with waist
        // radius f at height F[2] and the radius growing by ratio per unit of z far from the
        // waist.
        const double ratio = hD / d[2];
        const Hyperbola para = {ratio * ratio, F[2], f};
        if (HyperbolaRadius(&para, h) <= rimBand)
        {
            Combine(1.0, Q, (h - Q[2]) / d[2], d, cp);
            *dist = 0.0;
            return true;
        }
        // The line misses the disc, so the rim is nearest. In the meridian plane it is the single
        // point (h, R), which reduces the search to a point against a hyperbola.
        const double rim[2] = {h, R};
        double zFoot = 0.0;
        *dist = MeridianPointHyperbolaDistance(rim, &para, &zFoot);
        double L[3];
        Combine(1.0, Q, (zFoot - Q[2]) / d[2], d, L);
        const double rhoL = Length2(L);
        // Subtracts the rim point at the same angle as L. With rhoL = 5 and R = 3 the factor is
        // 0.4, leaving a radial part of length 2.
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
            // The axis foot is outside the segment here, so the radius changes in one direction
            // along it. With both ends beyond the rim no part lies over the disc and there is no
            // contact point to give; the distance query does not need one.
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
    // The line lies in a meridian plane, so the nearest rim point is on the side where it crosses
    // z = h. Projecting that point onto the line gives the other end of the gap.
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

// Expects n of unit length, since the returned distance is a plain dot product with it. The
// returned normal points from the disc to the plane and stays zero when they meet.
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
    // The trace crosses the disc, and the contact is the middle of the chord it cuts.
    if (std::abs(c) <= R)
    {
        SetVector(cp, c * n[0] / g, c * n[1] / g, h);
        return 0.0;
    }
    const double side = c > 0.0 ? 1.0 : -1.0;
    SetVector(cp, side * R * n[0] / g, side * R * n[1] / g, h);
    // Signed distance of the nearest rim point from the plane. For n = (0.6, 0, 0.8), Q = (10, 0,
    // 0), h = 0 and R = 5, c is 10 and s = 3 - 6 = -3: the disc lies behind the plane, so the
    // result is 3 with normal n.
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

// A flat disc has no radius that varies with z, so the query throws for any height.
double Kreisscheibe::RadiusAt(double /*z*/) const
{
    throw Werkzeugfehler();
}

// The disc moves by t * d, which is solved as the point moving by -t * d against a resting disc.
// Returns 2 with both parameters set on a hit, or 0 with t untouched.
int Kreisscheibe::PointSweep(const Punkt* P, const double d[3], double t[2]) const
{
    // Written as a negated comparison so that a NaN length throws as well.
    if (!(Length(d) >= kDegenerateLength))
        throw Werkzeugfehler();
    const double* p = P->m_p;
    if (std::abs(d[2]) < kDegenerateLength)
    {
        // Moving in its own plane: only a point of that plane is met, over
        // the chord its line cuts from the disc.
        if (std::abs(p[2] - m_height) > kDegenerateLength)
            return 0;
        double roots[2];
        // Solves |p - t d| = R in plan: p = (5, 0), d = (1, 0) and R = 3 give the roots 2 and 8. A
        // single root is a graze and fills both parameters.
        const int count =
            SolveQuadratic(Dot2(d, d), -2.0 * Dot2(p, d), Dot2(p, p) - m_radius * m_radius, roots);
        if (count == 0 || count == 3)
            return 0;
        t[0] = roots[0];
        t[1] = count == 1 ? roots[0] : roots[1];
        return 2;
    }
    const double t0 = (p[2] - m_height) / d[2];
    double Y[3];
    Combine(1.0, p, -t0, d, Y);
    if (Length2(Y) > m_radius)
        return 0;
    // The disc has no thickness, so entry and exit coincide: a point 3 above it with d[2] = 1.5 is
    // met at t = 2.
    t[0] = t[1] = t0;
    return 2;
}

// Finds a point of the disc on the plane n * x + offset = 0 by interpolating along the diameter
// that runs in the plan direction of n. Returns 1 with out set, or 0 with out untouched.
int Kreisscheibe::PlaneSectionPoint(const double n[3], double offset, double out[3]) const
{
    const double g = Length2(n);
    double P1[3] = {0.0, 0.0, m_height};
    double P2[3] = {0.0, 0.0, m_height};
    if (g >= kDegenerateLength)
    {
        SetVector(P1, m_radius * n[0] / g, m_radius * n[1] / g, m_height);
        SetVector(P2, -P1[0], -P1[1], m_height);
    }
    const double across = Dot(n, P2) - Dot(n, P1);
    if (!(std::abs(across) >= kDegenerateLength))
    {
        // The disc lies in a plane parallel to this one (or is a point): its
        // centre is the answer when the planes coincide.
        if (std::abs(Dot(n, P1) + offset) > kDegenerateLength)
            return 0;
        SetVector(out, 0.0, 0.0, m_height);
        return 1;
    }
    // Fraction of the way from P1 to P2. With R = 2, n = (1, 0, 0) and offset = -1 it is (1 - 2) /
    // -4 = 0.25, which gives x = 1.
    const double l = (-offset - Dot(n, P1)) / across;
    if (l < -kDegenerateLength || l > 1.0 + kDegenerateLength)
        return 0;
    for (int i = 0; i < 3; ++i)
        out[i] = P1[i] + l * (P2[i] - P1[i]);
    return 1;
}

void Kreisscheibe::SupportFeatures(const double v[3], double /*offset*/, SupportFeature* maxSide,
                                   SupportFeature* minSide) const
{
    const double g = Length2(v);
    // Both features receive the same circle, whatever the sign of v. Otherwise each is a single
    // rim point and m_radius is not written.
    if (g < kDegenerateLength)
    {
        // Along the axis the whole face is extreme.
        for (SupportFeature* side : {maxSide, minSide})
        {
            side->m_kind = 2;
            SetVector(side->m_first, 0.0, 0.0, m_height);
            side->m_radius = m_radius;
        }
        return;
    }
    maxSide->m_kind = 0;
    SetVector(maxSide->m_first, m_radius * v[0] / g, m_radius * v[1] / g, m_height);
    minSide->m_kind = 0;
    SetVector(minSide->m_first, -m_radius * v[0] / g, -m_radius * v[1] / g, m_height);
}

// Tells whether d leaves the disc at its point S (1), goes into it (-1) or is undecided (0). The
// motion e is required because a disc without thickness has no outside until it is known which
// face does the meeting.
int Kreisscheibe::NormalSide(const double S[3], const double d[3], const double* e, int sense) const
{
    if (!e)
        throw Werkzeugfehler();
    const double N1[3] = {S[0], S[1], 0.0};
    const double x1 = Dot(N1, d);
    if (std::abs(e[2]) < kDegenerateLength)
    {
        // Moving in its own plane the disc meets points with its rim, where
        // the radial normal and both face normals are outward: any rise or
        // fall of d leaves the disc, else the radial normal decides.
        if (std::abs(d[2]) > kSignTolerance)
            return 1;
        return SignEps(x1);
    }
    if (Length2(S) < m_radius - kDegenerateLength)
    {
        if (std::abs(d[2]) < kDegenerateLength)
            return 0;
        // The face that counts points along the sign of sense * e[2]. With e[2] = 1, sense = -1
        // and d[2] = -0.5 it is the lower face, s is 0.5 and d leaves.
        const double s = sense * d[2];
        return (e[2] > 0.0 && s > 0.0) || (e[2] <= 0.0 && s <= 0.0) ? 1 : -1;
    }
    // At the rim the radial normal and the face met (entry) or left (exit).
    const double x2 = sense * e[2] < 0.0 ? -d[2] : d[2];
    // Leaving through either normal is enough to be outside, while going inside needs d to run
    // against both. What remains is tangent within the tolerance.
    if (x1 > kSignTolerance || x2 > kSignTolerance)
        return 1;
    if (x1 < -kSignTolerance && x2 < -kSignTolerance)
        return -1;
    return 0;
}

// Cuts the disc with the plane n * x + a = 0 and carries the two chord ends along e until they
// reach the plane m * x + b = 0. The plane of n must hold e, or the ends would drift out of it.
void Kreisscheibe::EdgeSweep(const Kante* edge, const double e[3], const double n[3], double a,
                             const double m[3], double b, double* tEin, int skipEin, double* uEin,
                             double* tAus, int skipAus, double* uAus, int, const double*, int,
                             const double*, const double*) const
{
    const double R = m_radius;
    const double h = m_height;
    double w[3] = {edge->m_d[0], edge->m_d[1], edge->m_d[2]};
    Normalize(w);
    const double cw = Length2(w);
    const double g = Length2(n);
    double Q1[3], Q2[3];
    double margin1 = 0.0;
    double margin2 = 0.0;
    if (g < kDegenerateLength)
    {
        // The plane is the disc's own: its rim points across the edge.
        SetVector(Q1, R * w[1] / cw, -R * w[0] / cw, h);
        SetVector(Q2, -Q1[0], -Q1[1], h);
    }
    else
    {
        const double dd = (-a - n[2] * h) / g;
        // Half the chord length: R = 5 and dd = 3 give 4. The clamp turns a plane at or just past
        // the rim into a chord of length zero instead of a NaN.
        const double half = std::sqrt(std::max(R * R - dd * dd, 0.0));
        const double M[3] = {dd * n[0] / g, dd * n[1] / g, h};
        if (std::abs(w[2]) < kDegenerateLength)
        {
            // A level edge meets the chord along its length: the middle
            // stands for it, and the contact may lie half a chord aside.
            SetVector(Q1, M[0], M[1], M[2]);
            SetVector(Q2, M[0], M[1], M[2]);
            // The margin is measured in edge parameters, hence the division by the edge length: a
            // half chord of 2 on an edge of length 10 gives 0.2.
            margin1 = margin2 = half / edge->m_length;
        }
        else
        {
            const double along[3] = {half * n[1] / g, -half * n[0] / g, 0.0};
            Combine(1.0, M, 1.0, along, Q1);
            Combine(1.0, M, -1.0, along, Q2);
        }
    }
    const double k = Dot(m, e);
    double t1 = -(b + Dot(m, Q1)) / k;
    double t2 = -(b + Dot(m, Q2)) / k;
    const double* first = Q1;
    const double* last = Q2;
    // The smaller parameter is the entry. The points and margins are swapped along with the times,
    // so that each check below uses the values of its own contact.
    if (t2 < t1)
    {
        std::swap(t1, t2);
        std::swap(first, last);
        std::swap(margin1, margin2);
    }
    // A skipped side leaves its outputs unwritten and its edge parameter unchecked; the exit below
    // works alike.
    if (!skipEin)
    {
        double X[3];
        Combine(1.0, first, t1, e, X);
        const double u = edge->Parameter(X);
        if (!EdgeParameterInRange(u, margin1))
            ThrowEdgeParameter(true, u);
        *tEin = t1;
        *uEin = u;
    }
    if (!skipAus)
    {
        double X[3];
        Combine(1.0, last, t2, e, X);
        const double u = edge->Parameter(X);
        if (!EdgeParameterInRange(u, margin2))
            ThrowEdgeParameter(false, u);
        *tAus = t2;
        *uAus = u;
    }
}

} // namespace prof
