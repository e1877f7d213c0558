#pragma once

// Independent references for the tool pieces, in long double: the meridian
// profile of each piece as exact segments and arcs, the signed distance of a
// point to the solid it bounds, minima over lines, planes and triangles by
// golden-section search (the signed distance of a convex solid is convex),
// and a contact-interval reference for a moving piece built on its own
// Rodrigues pose.

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace collision_oracle
{

typedef long double Real;

struct Vec3
{
    Real x, y, z;
};

inline Vec3 MakeVec(const double v[3])
{
    return Vec3{v[0], v[1], v[2]};
}
inline Vec3 operator+(const Vec3& a, const Vec3& b)
{
    return Vec3{a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(const Vec3& a, const Vec3& b)
{
    return Vec3{a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator*(Real s, const Vec3& a)
{
    return Vec3{s * a.x, s * a.y, s * a.z};
}
inline Real Dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline Real Norm(const Vec3& a)
{
    return std::sqrt(Dot(a, a));
}

// One element of a meridian profile in the (rho, z) half-plane: a segment from
// a to b, or an arc about a centre from angle t0 to t1 (angles of
// (rho - centre.rho, z - centre.z)).
struct ProfileElement
{
    bool arc;
    Real a0, a1; // segment start (rho, z) or arc centre
    Real b0, b1; // segment end
    Real radius, t0, t1;
    // An arc's ends at t0 and t1, found once: the distance calls ask for them
    // at every point.
    Real r0 = 0, z0 = 0, r1 = 0, z1 = 0;
};

// In long double no square here overflows or underflows, so the plain root
// serves; hypotl takes several times as long.
inline Real PlaneLength(Real a, Real b)
{
    return std::sqrt(a * a + b * b);
}

// A solid of revolution: its profile curve (without the axis), its height
// range and its radius function; solid = false for a piece without inside.
struct Profile
{
    std::vector<ProfileElement> elements;
    Real zLow = 0, zHigh = 0;
    std::function<Real(Real)> radius;
    bool solid = true;

    // The closest profile point to (rho, z) and its distance.
    Real Closest(Real rho, Real z, Real* cRho, Real* cZ) const
    {
        Real best = 1e300L;
        for (const ProfileElement& e : elements)
        {
            Real pr, pz;
            if (e.arc)
            {
                const Real vr = rho - e.a0, vz = z - e.a1;
                const Real t = std::atan2(vz, vr);
                const Real length = PlaneLength(vr, vz);
                if (t >= e.t0 && t <= e.t1 && length > 0)
                {
                    // The arc point at angle t: the centre plus radius along v.
                    pr = e.a0 + e.radius * (vr / length);
                    pz = e.a1 + e.radius * (vz / length);
                }
                else if (t >= e.t0 && t <= e.t1)
                {
                    pr = e.a0 + e.radius * std::cos(t);
                    pz = e.a1 + e.radius * std::sin(t);
                }
                else
                {
                    const bool first =
                        PlaneLength(rho - e.r0, z - e.z0) <= PlaneLength(rho - e.r1, z - e.z1);
                    pr = first ? e.r0 : e.r1;
                    pz = first ? e.z0 : e.z1;
                }
            }
            else
            {
                const Real dr = e.b0 - e.a0, dz = e.b1 - e.a1;
                const Real len2 = dr * dr + dz * dz;
                Real s = len2 > 0 ? ((rho - e.a0) * dr + (z - e.a1) * dz) / len2 : 0;
                s = std::min<Real>(1, std::max<Real>(0, s));
                pr = e.a0 + s * dr;
                pz = e.a1 + s * dz;
            }
            const Real d = PlaneLength(rho - pr, z - pz);
            if (d < best)
            {
                best = d;
                *cRho = pr;
                *cZ = pz;
            }
        }
        return best;
    }

    // True when every element point within margin of the closest one is that
    // point: P is off the medial axis, so its normal is defined.
    bool UniqueClosest(Real rho, Real z, Real margin) const
    {
        Real br, bz;
        const Real best = Closest(rho, z, &br, &bz);
        for (const ProfileElement& e : elements)
        {
            Profile single;
            single.elements = {e};
            Real pr, pz;
            const Real d = single.Closest(rho, z, &pr, &pz);
            if (d < best + margin && PlaneLength(pr - br, pz - bz) > 1e-9L)
                return false;
        }
        return true;
    }

    bool Inside(Real rho, Real z) const
    {
        return solid && z >= zLow && z <= zHigh && rho <= radius(z);
    }

    // Signed distance of the local point P (negative inside).
    Real Signed(const Vec3& P) const
    {
        Real cr, cz;
        const Real rho = PlaneLength(P.x, P.y);
        const Real d = Closest(rho, P.z, &cr, &cz);
        return Inside(rho, P.z) ? -d : d;
    }

    // The closest surface point of P turned to P's azimuth.
    Vec3 SurfacePoint(const Vec3& P) const
    {
        const Real rho = PlaneLength(P.x, P.y);
        Real cr, cz;
        Closest(rho, P.z, &cr, &cz);
        if (rho < 1e-300L)
            return Vec3{cr, 0, cz};
        return Vec3{cr * P.x / rho, cr * P.y / rho, cz};
    }
};

inline ProfileElement Segment(Real r0, Real z0, Real r1, Real z1)
{
    return ProfileElement{false, r0, z0, r1, z1, 0, 0, 0};
}
inline ProfileElement Arc(Real cr, Real cz, Real radius, Real t0, Real t1)
{
    ProfileElement e{true, cr, cz, 0, 0, radius, t0, t1};
    e.r0 = cr + radius * std::cos(t0);
    e.z0 = cz + radius * std::sin(t0);
    e.r1 = cr + radius * std::cos(t1);
    e.z1 = cz + radius * std::sin(t1);
    return e;
}

const Real kHalfPi = 1.5707963267948966192313216916397514L;

inline Profile SphereProfile(Real r, Real z0)
{
    Profile p;
    const Real zc = z0 + r;
    p.elements = {Arc(0, zc, r, -kHalfPi, kHalfPi)};
    p.zLow = z0;
    p.zHigh = z0 + 2 * r;
    p.radius = [=](Real z) { return std::sqrt(std::max<Real>(0, r * r - (z - zc) * (z - zc))); };
    return p;
}

inline Profile CylinderProfile(Real h, Real r, Real z0)
{
    Profile p;
    p.elements = {Segment(0, z0, r, z0), Segment(r, z0, r, z0 + h), Segment(r, z0 + h, 0, z0 + h)};
    p.zLow = z0;
    p.zHigh = z0 + h;
    p.radius = [=](Real) { return r; };
    return p;
}

// The frustum's meridian: bottom disc, side, top disc.
inline Profile FrustumProfile(Real h, Real rb, Real rt, Real z0)
{
    Profile p;
    p.elements = {Segment(0, z0, rb, z0), Segment(rb, z0, rt, z0 + h),
                  Segment(rt, z0 + h, 0, z0 + h)};
    p.zLow = z0;
    p.zHigh = z0 + h;
    p.radius = [=](Real z) { return rb + (z - z0) / h * (rt - rb); };
    return p;
}

inline Profile TorusProfile(Real R, Real b, Real z0)
{
    Profile p;
    const Real zc = z0 + b;
    p.elements = {Segment(0, z0, R, z0), Arc(R, zc, b, -kHalfPi, kHalfPi),
                  Segment(R, z0 + 2 * b, 0, z0 + 2 * b)};
    p.zLow = z0;
    p.zHigh = z0 + 2 * b;
    p.radius = [=](Real z)
    { return R + std::sqrt(std::max<Real>(0, b * b - (z - zc) * (z - zc))); };
    return p;
}

inline Profile DiscProfile(Real R, Real h)
{
    Profile p;
    p.elements = {Segment(0, h, R, h)};
    p.zLow = h;
    p.zHigh = h;
    p.radius = [=](Real) { return R; };
    p.solid = false;
    return p;
}

// Minimum of a convex function on [a, b] by golden-section search; with
// `enough`, the first probe at or below it instead.
inline Real GoldenMin(const std::function<Real(Real)>& f, Real a, Real b, int iterations = 90,
                      Real* argmin = nullptr, Real enough = -std::numeric_limits<Real>::infinity())
{
    const Real g = 0.6180339887498948482045868343656381L;
    Real c = b - g * (b - a), d = a + g * (b - a);
    Real fc = f(c), fd = f(d);
    for (int i = 0; i < iterations; ++i)
    {
        if (fc <= enough || fd <= enough)
        {
            if (argmin)
                *argmin = fc <= enough ? c : d;
            return fc <= enough ? fc : fd;
        }
        if (fc < fd)
        {
            b = d;
            d = c;
            fd = fc;
            c = b - g * (b - a);
            fc = f(c);
        }
        else
        {
            a = c;
            c = d;
            fc = fd;
            d = a + g * (b - a);
            fd = f(d);
        }
    }
    const Real x = (a + b) / 2;
    if (argmin)
        *argmin = x;
    return std::min(f(x), std::min(f(a), f(b)));
}

// Minimum of the signed distance over the line Q + s d, s in [lo, hi].
inline Real LineMin(const Profile& p, const Vec3& Q, const Vec3& d, Real lo, Real hi)
{
    return GoldenMin([&](Real s) { return p.Signed(Q + s * d); }, lo, hi, 120);
}

// Minimum over the plane through Q with unit normal n, within a square of
// half-width w about the plane point nearest the local origin.
inline Real PlaneMin(const Profile& p, const Vec3& Q, const Vec3& n, Real w)
{
    Vec3 e1 = std::abs(n.x) < 0.9L ? Cross(n, Vec3{1, 0, 0}) : Cross(n, Vec3{0, 1, 0});
    e1 = (1 / Norm(e1)) * e1;
    const Vec3 e2 = Cross(n, e1);
    const Vec3 base = Dot(Q, n) * n;
    return GoldenMin(
        [&](Real u)
        { return GoldenMin([&](Real v) { return p.Signed(base + u * e1 + v * e2); }, -w, w, 70); },
        -w, w, 70);
}

// Minimum of a convex function over the triangle A, B, C.
inline Real TriangleMin(const std::function<Real(const Vec3&)>& f, const Vec3& A, const Vec3& B,
                        const Vec3& C, int iterations = 45)
{
    return GoldenMin(
        [&](Real u)
        {
            return GoldenMin([&](Real v) { return f(A + u * (B - A) + v * (C - A)); }, 0, 1 - u,
                             iterations);
        },
        0, 1, iterations);
}

// The pose of a moving piece built independently of the motion under test:
// the tip runs on the line, the axis turns about unit(A0 x A1) by l * angle
// (Rodrigues). For A1 = -A0 any axis normal to A0 serves; the caller gives it.
struct RodriguesMotion
{
    Vec3 P0, P1, A0, A1, turnAxis;
    Real angle;

    RodriguesMotion(const double p0[3], const double a0[3], const double p1[3], const double a1[3],
                    const double* halfTurnAxis = nullptr)
        : P0(MakeVec(p0)), P1(MakeVec(p1)), A0(MakeVec(a0)), A1(MakeVec(a1))
    {
        const Real c = std::max<Real>(-1, std::min<Real>(1, Dot(A0, A1)));
        angle = std::acos(c);
        Vec3 k = Cross(A0, A1);
        if (Norm(k) < 1e-15L)
            k = halfTurnAxis ? MakeVec(halfTurnAxis) : Vec3{1, 0, 0};
        turnAxis = (1 / Norm(k)) * k;
    }

    Vec3 Tip(Real l) const { return P0 + l * (P1 - P0); }
    Vec3 Axis(Real l) const
    {
        const Real t = l * angle;
        const Vec3& k = turnAxis;
        return std::cos(t) * A0 + std::sin(t) * Cross(k, A0) + ((1 - std::cos(t)) * Dot(k, A0)) * k;
    }
    // Local (meridian) coordinates of a world point at l, as a point of
    // azimuth 0: (rho, 0, z).
    Vec3 Local(const Vec3& X, Real l) const
    {
        const Vec3 v = X - Tip(l);
        const Vec3 a = Axis(l);
        const Real z = Dot(v, a);
        return Vec3{Norm(v - z * a), 0, z};
    }
};

// The first and last l in [0, 1] at which f(l) <= 0, found by a scan of n
// samples refined by bisection at both ends; false when no sample is in
// contact. A contact shorter than a sample step can be missed: the callers
// choose paths whose contact is long or that touch at a sample.
inline bool ContactByScan(const std::function<Real(Real)>& f, int n, Real* first, Real* last)
{
    int i0 = -1, i1 = -1;
    for (int i = 0; i <= n; ++i)
    {
        if (f(Real(i) / n) <= 1e-9L)
        {
            if (i0 < 0)
                i0 = i;
            i1 = i;
        }
    }
    if (i0 < 0)
        return false;
    auto refine = [&](Real freeL, Real touchL)
    {
        for (int k = 0; k < 36; ++k)
        {
            const Real m = (freeL + touchL) / 2;
            if (f(m) <= 1e-9L)
                touchL = m;
            else
                freeL = m;
        }
        return touchL;
    };
    *first = i0 == 0 ? 0 : refine(Real(i0 - 1) / n, Real(i0) / n);
    *last = i1 == n ? 1 : refine(Real(i1 + 1) / n, Real(i1) / n);
    return true;
}

// --- translation sweeps --------------------------------------------------------

// The signed distance from the piece moved by t * u to a point, a segment and
// a triangle (local coordinates): the simplex moved by -t * u instead.
inline std::function<Real(Real)> PointSweepDistance(const Profile& p, const Vec3& P, const Vec3& u)
{
    return [&p, P, u](Real t) { return p.Signed(P - t * u); };
}

inline std::function<Real(Real)> SegmentSweepDistance(const Profile& p, const Vec3& A,
                                                      const Vec3& B, const Vec3& u)
{
    return [&p, A, B, u](Real t)
    { return GoldenMin([&](Real s) { return p.Signed(A + s * (B - A) - t * u); }, 0, 1, 90); };
}

inline std::function<Real(Real)> TriangleSweepDistance(const Profile& p, const Vec3& A,
                                                       const Vec3& B, const Vec3& C, const Vec3& u)
{
    return [&p, A, B, C, u](Real t)
    { return TriangleMin([&](const Vec3& x) { return p.Signed(x - t * u); }, A, B, C, 48); };
}

// The contact of a sweep over [lo, hi]: whether f(t) <= touch anywhere, the
// first and last such t, and the least value (near touch the case grazes).
struct SweepReference
{
    bool hit = false;
    Real first = 0, last = 0;
    Real minimum = 0;
};

// For f convex in t (a convex piece against a convex simplex): the minimum by
// golden-section search, then bisection outwards to both crossings, with as
// many steps as the caller's window and budget need. Pieces that are not
// convex use ContactByScan instead.
// With anyContact the search stops at the first t in contact, which bounds
// both bisections as well as the minimum would (the contact of a convex f is
// one interval), and `minimum` is then only that t's value.
inline SweepReference ConvexSweepReference(const std::function<Real(Real)>& f, Real lo, Real hi,
                                           int goldenSteps, int bisectionSteps, Real touch = 1e-10L,
                                           bool anyContact = false)
{
    SweepReference r;
    Real at = 0;
    r.minimum = GoldenMin(f, lo, hi, goldenSteps, &at,
                          anyContact ? touch : -std::numeric_limits<Real>::infinity());
    if (r.minimum > touch)
        return r;
    if (f(at) > touch)
        at = f(lo) <= touch ? lo : hi;
    auto cross = [&](Real freeT, Real touchT)
    {
        if (f(freeT) <= touch)
            return freeT;
        for (int k = 0; k < bisectionSteps; ++k)
        {
            const Real m = (freeT + touchT) / 2;
            // Neighbours in long double: every later step would leave both ends
            // as they are, so the answer is already the one all steps give.
            if (m == freeT || m == touchT)
                break;
            if (f(m) <= touch)
                touchT = m;
            else
                freeT = m;
        }
        return touchT;
    };
    r.hit = true;
    r.first = cross(lo, at);
    r.last = cross(hi, at);
    return r;
}

// The interval of t in [lo, hi] with f(t) <= touch; false when even the
// minimum is free.
inline bool ConvexSweepInterval(const std::function<Real(Real)>& f, Real lo, Real hi, Real* first,
                                Real* last, Real touch = 1e-10L)
{
    const SweepReference r = ConvexSweepReference(f, lo, hi, 110, 110, touch, true);
    if (!r.hit)
        return false;
    *first = r.first;
    *last = r.last;
    return true;
}

} // namespace collision_oracle
