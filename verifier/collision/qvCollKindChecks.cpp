/*
 * Answers whether a point or triangle touches a profile or a frustum, at rest or during a motion.
 * Corners are first copied into plain arrays. For profiles, cheap plane and band tests can rule a
 * triangle out, and otherwise the point or triangle becomes a simplex that is handed to the
 * distance or motion solver. The frustum tests stand apart: they solve the contact in closed form
 * from two centres and two radii, and throw when the centres coincide. No state is kept between
 * calls.
 */
#include "verifier/collision/qvCollKindChecks.h"

#include "verifier/collision/profBewegung.h"
#include "verifier/collision/profSimplices.h"
#include "verifier/collision/profTippunkt.h"
#include "verifier/collision/profVector.h"

#include "foundation/misc/qvcadcamException.h"

#include <cmath>
#include <string>

namespace cc
{

void ToArray(const cadcam::qvTPoint3d<double>& p, double out[3])
{
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

std::unique_ptr<prof::Simplex> MakePointSimplex(const cadcam::qvTPoint3d<double>& point)
{
    double p[3];
    ToArray(point, p);
    return std::make_unique<prof::Punkt>(p);
}

std::unique_ptr<prof::Simplex> MakeTriangleSimplex(const qvCollTriangle& triangle)
{
    double v[3][3];
    ToArray(triangle.X1, v[0]);
    ToArray(triangle.X2, v[1]);
    ToArray(triangle.X3, v[2]);
    if (!prof::Dreieck::IsDegenerate(v[0], v[1], v[2]))
        return std::make_unique<prof::Dreieck>(v[0], v[1], v[2]);
    // Collinear corners: the segment between the farthest two covers them all.
    int from = 0;
    int to = 1;
    // Starts below zero so that even coincident corners select a pair. Corners at 0, 1 and 3 on a
    // line give lengths 1, 3 and 2, so the first and third are kept.
    double longest = -1.0;
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j)
        {
            double d[3];
            prof::Combine(1.0, v[j], -1.0, v[i], d);
            const double length = prof::Length(d);
            if (length > longest)
            {
                longest = length;
                from = i;
                to = j;
            }
        }
    if (!prof::Kante::IsDegenerate(v[from], v[to]))
        return std::make_unique<prof::Kante>(v[from], v[to]);
    // Here even the farthest pair is too close for an edge, so any corner can stand for all three.
    return std::make_unique<prof::Punkt>(v[0]);
}

bool IsTriangleOutsideBand(const qvCollTriangle& triangle, double half, double base,
                           const qvCollPose& pose)
{
    const cadcam::qvTPoint3d<double>* vertices[3] = {&triangle.X1, &triangle.X2, &triangle.X3};
    int classes[3];
    for (int i = 0; i < 3; ++i)
    {
        double p[3];
        ToArray(*vertices[i], p);
        classes[i] = prof::AxialSlabSide(p, half, base, pose.m_point, pose.m_direction);
    }
    // A shared non-zero side is required, because a triangle with one corner below and another
    // above may still cross the band.
    return classes[0] != 0 && classes[0] == classes[1] && classes[1] == classes[2];
}

bool IsBehindBasePlane(const cadcam::qvTPoint3d<double>& x, double lever,
                       const qvCollMotion& motion)
{
    double p[3];
    ToArray(x, p);
    return prof::StaysBelowMovingPlane(p, lever, motion.m_startPoint, motion.m_endPoint,
                                       motion.m_startDirection, motion.m_endDirection);
}

// Testing corners is enough: at each instant the region behind the plane is a half-space, so it
// holds the whole triangle once it holds all three corners.
bool IsTriangleBehindBasePlane(const qvCollTriangle& triangle, double lever,
                               const qvCollMotion& motion)
{
    return IsBehindBasePlane(triangle.X1, lever, motion) &&
           IsBehindBasePlane(triangle.X2, lever, motion) &&
           IsBehindBasePlane(triangle.X3, lever, motion);
}

qvCheckRes StaticDistanceCheck(const prof::Tippunkt& pose, prof::Werkzeug* profile,
                               prof::Simplex& simplex, double limit)
{
    // Distance takes a non-const pose pointer, so it gets a copy and the caller's pose stays as it
    // was.
    prof::Tippunkt placed = pose;
    double normal[3];
    if (simplex.Distance(&placed, profile, normal) > limit)
        return qvCheckRes::NoContact();
    return qvCheckRes(true, 0.0, 1.0);
}

qvCheckRes ProfileCollision(const prof::Bewegung& motion, prof::Werkzeug* profile,
                            prof::Simplex& simplex)
{
    // Starts reversed, as an empty interval, until the solver writes a contact into it.
    double interval[2] = {1.0, 0.0};
    const int code = motion.ContactInterval(profile, &simplex, interval, 0.0, 1.0);
    return MakeCheckResFromProfileCode(code, interval);
}

namespace
{

// An absolute margin, added to lengths, squared lengths and barycentric weights alike, so changing
// it shifts nearly all the triangle tests at once.
constexpr double kFrustumTolerance = 1e-12;
// Compared with the squared sine of the angle between two unit normals, so it corresponds to about
// 1e-8 radians.
constexpr double kParallelPlanes = 1e-16;
constexpr double kEqualRadii = 1e-9;

// The unit axis and the length of B - A.
double UnitAxis(const double A[3], const double B[3], double n[3])
{
    double d[3];
    prof::Combine(1.0, B, -1.0, A, d);
    const double h = prof::Length(d);
    if (h == 0.0)
        throw qvcadcamException(qvcadcamException::NULL_VECTOR_NORMALIZE);
    for (int i = 0; i < 3; ++i)
        n[i] = d[i] / h;
    return h;
}

// p in the plane of X1 X2 X3 (normal N, unnormalised) lies inside the
// triangle, with a margin relative to its size.
bool IsInTriangle(const double v[3][3], const double N[3], const double p[3])
{
    // N must come from the same corner order as v. Each weight is then positive inside for either
    // winding, and 1/3 at the centroid.
    const double area2 = prof::Dot(N, N);
    if (area2 == 0.0)
        return false;
    for (int i = 0; i < 3; ++i)
    {
        const double* a = v[i];
        const double* b = v[(i + 1) % 3];
        double e[3], w[3], c[3];
        prof::Combine(1.0, b, -1.0, a, e);
        prof::Combine(1.0, p, -1.0, a, w);
        prof::Cross(e, w, c);
        // The barycentric weight of the opposite corner.
        if (prof::Dot(c, N) / area2 < -kFrustumTolerance)
            return false;
    }
    return true;
}

} // namespace

bool IsPointInFrustum(const double A[3], const double B[3], double rb, double rt, const double X[3])
{
    double n[3];
    const double h = UnitAxis(A, B, n);
    double p[3];
    prof::Combine(1.0, X, -1.0, A, p);
    const double s = prof::Dot(p, n);
    if (s < 0.0 || s > h)
        return false;
    double c[3];
    prof::Cross(p, n, c);
    // The radius varies linearly with height: rb = 2, rt = 1, h = 4 gives 1.5 at s = 2. Since n
    // has unit length, the length of p x n is the distance from the axis.
    const double r = rb + s * (rt - rb) / h;
    return prof::Dot(c, c) <= r * r;
}

bool IsTriangleInFrustum(const double A[3], const double B[3], double rb, double rt,
                         const qvCollTriangle& triangle)
{
    double n[3];
    const double h = UnitAxis(A, B, n);
    double v[3][3];
    ToArray(triangle.X1, v[0]);
    ToArray(triangle.X2, v[1]);
    ToArray(triangle.X3, v[2]);
    const double nA = prof::Dot(n, A);
    const double nB = prof::Dot(n, B);
    auto betweenPlanes = [&](const double X[3])
    {
        const double nX = prof::Dot(n, X);
        return nA <= nX + kFrustumTolerance && nX <= nB + kFrustumTolerance;
    };
    const bool cylinder = std::abs(rt - rb) < kEqualRadii;
    double Z[3] = {0.0, 0.0, 0.0};
    double kappa = 1.0;
    if (!cylinder)
    {
        // Z is the apex, where the radius reaches zero, and kappa is the squared cosine of the
        // half angle. With rb = 2, rt = 1, h = 3 the apex lies 6 along n from A and kappa is 0.9.
        prof::Combine(1.0, A, -h * rb / (rt - rb), n, Z);
        kappa = h * h / (h * h + (rt - rb) * (rt - rb));
    }

    // 1. A vertex inside.
    for (const double* X : v)
    {
        // The cone test below is squared and so also accepts the mirrored cone beyond the apex;
        // this slab test has to exclude that part.
        if (!betweenPlanes(X))
            continue;
        if (cylinder)
        {
            double w[3], c[3];
            prof::Combine(1.0, X, -1.0, A, w);
            prof::Cross(w, n, c);
            if (prof::Dot(c, c) <= rb * rb + kFrustumTolerance)
                return true;
            continue;
        }
        double w[3];
        prof::Combine(1.0, X, -1.0, Z, w);
        const double along = prof::Dot(n, w);
        if (along * along >= kappa * prof::Dot(w, w) - kFrustumTolerance)
            return true;
    }

    const int edges[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    // 2. An edge through a cap disc.
    auto throughCap = [&](const double S[3], const double e[3], const double C[3], double r)
    {
        // The edge point at s lies on the disc.
        auto onDiscAt = [&](double s)
        {
            if (s < 0.0 || s > 1.0)
                return false;
            double q[3];
            prof::Combine(1.0, S, s, e, q);
            prof::Combine(1.0, q, -1.0, C, q);
            return prof::Dot(q, q) <= r * r + kFrustumTolerance;
        };
        const double ne = prof::Dot(n, e);
        double w[3];
        prof::Combine(1.0, C, -1.0, S, w);
        // An edge crossing the cap plane has one candidate point. An edge lying in that plane is
        // tested at its point nearest the centre; if that falls outside the edge, the nearest
        // point is a corner, already covered by step 1.
        if (ne != 0.0)
            return onDiscAt(prof::Dot(n, w) / ne);
        if (std::abs(prof::Dot(n, w)) > kFrustumTolerance)
            return false;
        const double ee = prof::Dot(e, e);
        if (ee == 0.0)
            return false;
        return onDiscAt(prof::Dot(w, e) / ee);
    };
    for (const auto& edge : edges)
    {
        const double* S = v[edge[0]];
        double e[3];
        prof::Combine(1.0, v[edge[1]], -1.0, S, e);
        if (throughCap(S, e, A, rb) || throughCap(S, e, B, rt))
            return true;
    }

    // 3. An edge through the mantle: the point of the edge deepest inside.
    for (const auto& edge : edges)
    {
        const double* S = v[edge[0]];
        double e[3];
        prof::Combine(1.0, v[edge[1]], -1.0, S, e);
        double C[3];
        double G = 0.0;
        double H = 0.0;
        double inside = 0.0;
        if (cylinder)
        {
            // Squared distance from the axis line: |C x n|^2 - r^2 along the
            // edge, negated so that its maximum is the deepest point.
            double Cn[3], en[3];
            prof::Combine(1.0, S, -1.0, A, C);
            prof::Cross(C, n, Cn);
            prof::Cross(e, n, en);
            G = -prof::Dot(en, en);
            H = -prof::Dot(Cn, en);
            inside = H * H - G * (rb * rb - prof::Dot(Cn, Cn));
        }
        else
        {
            prof::Combine(1.0, S, -1.0, Z, C);
            const double nC = prof::Dot(n, C);
            const double ne = prof::Dot(n, e);
            G = ne * ne - kappa * prof::Dot(e, e);
            H = nC * ne - kappa * prof::Dot(C, e);
            inside = H * H - G * (nC * nC - kappa * prof::Dot(C, C));
        }
        // Along the edge the depth is G s^2 + 2 H s + const, largest at s = -H / G when G is
        // negative, and the bounds on H keep s within [0, 1]. For radius 1 and an edge from -2 to
        // 2 across the axis, G = -16, H = 8, s = 0.5 and inside = 16, a hit. With G not negative,
        // an edge that touches with both ends outside must pass through a cap, which step 2
        // covers.
        if (!(G < -kFrustumTolerance && -kFrustumTolerance <= H && H <= -G + kFrustumTolerance))
            continue;
        double q[3];
        prof::Combine(1.0, S, -H / G, e, q);
        if (inside + kFrustumTolerance >= 0.0 && betweenPlanes(q))
            return true;
    }

    // 4. The axis through the face.
    double e1[3], e2[3], N[3];
    prof::Combine(1.0, v[1], -1.0, v[0], e1);
    prof::Combine(1.0, v[2], -1.0, v[0], e2);
    prof::Cross(e1, e2, N);
    const double nN = prof::Dot(n, N);
    // Zero for a face parallel to the axis or without area; neither has a single piercing point.
    if (nN != 0.0)
    {
        double w[3];
        prof::Combine(1.0, v[0], -1.0, A, w);
        const double L = prof::Dot(w, N) / nN;
        if (L >= 0.0 && L <= h)
        {
            double q[3];
            prof::Combine(1.0, A, L, n, q);
            if (IsInTriangle(v, N, q))
                return true;
        }
    }

    // 5. A cap disc through the face, measured with the unit face normal.
    const double length = prof::Length(N);
    if (length == 0.0)
        return false;
    double unitN[3] = {N[0] / length, N[1] / length, N[2] / length};
    double u[3];
    prof::Cross(n, unitN, u);
    // A face normal to the axis that cuts the frustum clear of its edges is pierced by the axis,
    // so step 4 has found it. Going on would divide by a vanishing acrossN.
    if (prof::Dot(u, u) < kParallelPlanes)
        return false;
    // In the cap plane, normal to the line where the two planes meet.
    double across[3];
    prof::Cross(u, n, across);
    const double acrossN = prof::Dot(across, unitN);
    for (int cap = 0; cap < 2; ++cap)
    {
        const double* C = cap == 0 ? A : B;
        const double r = cap == 0 ? rb : rt;
        double w[3];
        prof::Combine(1.0, v[0], -1.0, C, w);
        // q is the point nearest C on the line where the cap plane meets the face plane. One point
        // suffices: past step 2 no edge crosses the disc, so the chord lies wholly inside or
        // wholly outside the face.
        const double lambda = prof::Dot(w, unitN) / acrossN;
        double q[3];
        prof::Combine(1.0, C, lambda, across, q);
        if (lambda * lambda * prof::Dot(across, across) <= r * r + kFrustumTolerance &&
            IsInTriangle(v, N, q))
            return true;
    }
    return false;
}

// Declared [[noreturn]], so it must throw on every path. The text is built from kind, which must
// not be null.
void ThrowLineCheckMissing(const char* kind)
{
    throw misc::qvException(
        0, std::string("Check for ") + kind + " with a line not implemented yet", nullptr);
}

} // namespace cc
