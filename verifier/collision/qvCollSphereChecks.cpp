/*
 * Finds whether, and during which part of a move, a sphere touches a point or a triangle. The
 * centre is taken to move on a straight line, so each touch with a point, line or plane is a root
 * of a linear or quadratic equation in t. The moving checks start from the inverted interval t0 =
 * 1, t1 = 0, which stands for no contact, and widen it with the instants found.
 */
#include "verifier/collision/qvCollSphereChecks.h"

#include "foundation/geometry/SquareEquation.h"
#include "verifier/collision/qvCollCylinderChecks.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace cc
{

namespace
{

qvCollVec V(const double v[3])
{
    return qvCollVec(v[0], v[1], v[2]);
}

// The centre is base point plus R times the axis. Both are blended linearly without normalising
// the axis, so the centre is exactly C0 + t U.
struct qvSphereMotion
{
    explicit qvSphereMotion(const qvPreCalcSphere& s)
        : C0(V(s.m_B0) + s.m_radius * V(s.m_D0)), U(V(s.m_deltaB) + s.m_radius * V(s.m_deltaD)),
          R(s.m_radius)
    {
    }
    qvCollVec At(double t) const { return C0 + t * U; }

    qvCollVec C0;
    qvCollVec U;
    double R;
};

// Lowers t0 and raises t1 to c.
void Extend(double c, double& t0, double& t1)
{
    t0 = std::min(t0, c);
    t1 = std::max(t1, c);
}

bool InUnit(double t)
{
    return t >= 0.0 && t <= 1.0;
}

// The ball of radius R around Q meets the edge S + s E, s in [0, 1].
bool EdgeMeetsBall(const qvCollVec& S, const qvCollVec& E, const qvCollVec& Q, double R)
{
    const qvCollVec w = S - Q;
    double s0 = 0.0;
    double s1 = 0.0;
    if (!SolveSquareEquationSorted(E.Dot(E), 2.0 * w.Dot(E), w.Dot(w) - R * R, s0, s1))
        return false;
    // The roots bound the stretch of the line inside the ball, and it must overlap [0, 1]. Roots
    // -1 and 2 are a hit as well: the whole edge is inside.
    return !(s1 < 0.0) && !(s0 > 1.0);
}

// Contact of the ball around Q with the triangle: the foot point inside, or an edge.
int StateOfBall(const qvCollTriangle& tri, const qvCollVec& Q, double R)
{
    const qvCollVec n = V(tri.n);
    const double d = (tri.X1 - Q).Dot(n);
    // Returns 1 when the plane is out of reach, 2 for contact and 3 when the plane is in reach but
    // the triangle is missed. With a unit normal, d is the signed distance from Q to the plane.
    if (d < -R || d > R)
        return 1;
    if (IsPointInTriangle(tri, Q + d * n))
        return 2;
    if (EdgeMeetsBall(tri.X1, tri.X2 - tri.X1, Q, R) ||
        EdgeMeetsBall(tri.X1, tri.X3 - tri.X1, Q, R) ||
        EdgeMeetsBall(tri.X2, tri.X3 - tri.X2, Q, R))
        return 2;
    return 3;
}

} // namespace

bool IsPointInSphere(const qvStaticSphere& sphere, const qvCollVec& x)
{
    const qvCollVec d = x - V(sphere.m_centre);
    return d.Dot(d) <= sphere.m_radius * sphere.m_radius;
}

// Solves |C0 + t U - x|^2 = R^2. A centre moving 10 past a point 5 ahead on its path, with R = 3,
// gives 100 t^2 - 100 t + 16 = 0 and contact from 0.2 to 0.8.
qvCheckRes CheckMovingPoint(const qvPreCalcSphere& sphere, const qvCollVec& x)
{
    const qvSphereMotion m(sphere);
    const qvCollVec w = m.C0 - x;
    const double a = m.U.Dot(m.U);
    const double b = 2.0 * m.U.Dot(w);
    const double c = w.Dot(w);
    const double r2 = m.R * m.R;
    double t0 = c <= r2 ? 0.0 : 1.0;
    double t1 = a + b + c <= r2 ? 1.0 : 0.0;
    // A ball is convex and the path straight, so contact at both ends means contact throughout.
    if (t0 == 0.0 && t1 == 1.0)
        return qvCheckRes(true, 0.0, 1.0);
    double s0 = 0.0;
    double s1 = 0.0;
    if (SolveSquareEquationSorted(a, b, c - r2, s0, s1))
    {
        for (double s : {s0, s1})
        {
            if (InUnit(s))
                Extend(s, t0, t1);
        }
    }
    // Still the inverted start values: neither an end nor a root gave a contact.
    if (t0 == 1.0 && t1 == 0.0)
        return qvCheckRes::NoContact();
    // A touching instant (a double root) is a contact of no duration.
    if (t1 < t0)
        throw CollCoreException(COLLCORE_TOOL_DEFINITION,
                                "cc::Sphere point collision check between points", nullptr);
    return qvCheckRes(true, t0, t1);
}

qvCheckRes CheckStaticTriangle(const qvStaticSphere& sphere, const qvCollTriangle& triangle)
{
    const qvCollVec C = V(sphere.m_centre);
    const qvCollVec n = V(triangle.n);
    const double d = (triangle.X1 - C).Dot(n);
    const double R = sphere.m_radius;
    if (std::fabs(d) > R)
        return qvCheckRes(false, 0.0, 1.0);
    const bool hit = StateOfBall(triangle, C, R) == 2;
    return qvCheckRes(hit, 0.0, 1.0);
}

int SphereStateAt(const qvPreCalcSphere& sphere, const qvCollTriangle& triangle, double t)
{
    const qvSphereMotion m(sphere);
    return StateOfBall(triangle, m.At(t), m.R);
}

// The centre positions in contact with the triangle form a convex set, so a straight path meets it
// in one interval. The earliest and latest touch with the face, edges or vertices are therefore
// enough to describe the contact.
qvCheckRes CheckMovingTriangle(const qvPreCalcSphere& sphere, const qvCollTriangle& triangle)
{
    const qvSphereMotion m(sphere);
    const double R = m.R;
    const qvCollVec n = V(triangle.n);
    const qvCollVec X[3] = {triangle.X1, triangle.X2, triangle.X3};

    // Bounding prefilter, worth it only for triangles smaller than the sphere.
    const double rho = triangle.radius;
    if (rho < R)
    {
        const qvCollVec cT(triangle.centre.x, triangle.centre.y, triangle.centre.z);
        const qvCollVec w = m.C0 - cT;
        const double reach = (R + rho) * (R + rho);
        if (w.Dot(w) > reach)
        {
            double s0 = 0.0;
            double s1 = 0.0;
            // The centre starts outside the enlarged ball; with no crossing during the move it
            // never enters it.
            if (!SolveSquareEquationSorted(m.U.Dot(m.U), 2.0 * m.U.Dot(w), w.Dot(w) - reach, s0,
                                           s1) ||
                (!InUnit(s0) && !InUnit(s1)))
                return qvCheckRes::NoContact();
        }
    }

    double t0 = 1.0;
    double t1 = 0.0;
    const int stateStart = SphereStateAt(sphere, triangle, 0.0);
    if (stateStart == 2)
        t0 = 0.0;
    if (SphereStateAt(sphere, triangle, 1.0) == 2)
        t1 = 1.0;
    if (t0 == 0.0 && t1 == 1.0)
        return qvCheckRes(true, 0.0, 1.0);

    // The sphere touches the plane from the side of n (touching point
    // C - R n) or from the other side (C + R n).
    bool planeTime = false;
    const double nU = n.Dot(m.U);
    // A centre moving almost parallel to the plane gives no usable division; edges and vertices
    // then supply the touching times.
    if (std::fabs(nU) >= kCheckZero)
    {
        const double h = n.Dot(m.C0 - triangle.X1);
        // Solves h + tau * nU = R and = -R. With h = 5, R = 2 and nU = -10 the times are 0.3 and
        // 0.7.
        const double taus[2] = {-(h - R) / nU, -(h + R) / nU};
        const double sides[2] = {-R, R};
        for (int i = 0; i < 2; ++i)
        {
            if (!InUnit(taus[i]))
                continue;
            // Set even if the touching point lies outside the triangle, because an edge or vertex
            // may still be hit.
            planeTime = true;
            if (IsPointInTriangle(triangle, m.At(taus[i]) + sides[i] * n))
                Extend(taus[i], t0, t1);
        }
    }
    // The sphere began out of reach of the plane and never got to it, so edges and vertices need
    // no test.
    if (!planeTime && stateStart == 1)
        return qvCheckRes::NoContact();

    const int edges[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (const auto& edge : edges)
    {
        const qvCollVec S = X[edge[0]];
        const qvCollVec E = X[edge[1]] - S;
        const double EE = E.Dot(E);
        // A degenerate mesh triangle: the zero edge has nothing to touch
        // that its vertices do not.
        if (EE < kCheckZeroEdge)
            continue;
        const qvCollVec W0 = m.C0 - S;
        // Subtracting the parts along E leaves the squared distance from the centre to the
        // infinite edge line, less R^2.
        const double a = m.U.Dot(m.U) - m.U.Dot(E) * m.U.Dot(E) / EE;
        const double b = 2.0 * (W0.Dot(m.U) - W0.Dot(E) * m.U.Dot(E) / EE);
        const double c = W0.Dot(W0) - W0.Dot(E) * W0.Dot(E) / EE - R * R;
        double s0 = 0.0;
        double s1 = 0.0;
        if (!SolveSquareEquationSorted(a, b, c, s0, s1))
            continue;
        for (double tau : {s0, s1})
        {
            if (!InUnit(tau))
                continue;
            // Foot of the centre on the edge line; outside [0, 1] the touch is on the extension
            // and does not count.
            const double s = (m.At(tau) - S).Dot(E) / EE;
            if (s >= 0.0 && s <= 1.0)
                Extend(tau, t0, t1);
        }
    }
    // The vertices, treated as points, cover the corners that the edge test leaves out.
    for (const qvCollVec& x : X)
    {
        const qvCollVec w = m.C0 - x;
        double s0 = 0.0;
        double s1 = 0.0;
        if (!SolveSquareEquationSorted(m.U.Dot(m.U), 2.0 * m.U.Dot(w), w.Dot(w) - R * R, s0, s1))
            continue;
        for (double tau : {s0, s1})
        {
            if (InUnit(tau))
                Extend(tau, t0, t1);
        }
    }
    if (t0 == 1.0 && t1 == 0.0)
        return qvCheckRes::NoContact();
    // t0 == t1 is a touching instant; only an inverted interval is an error.
    if (t0 > t1)
        throw CollCoreException(
            COLLCORE_GENERAL, "betw points exception , interval could not be set Sphere", nullptr);
    return qvCheckRes(true, t0, t1);
}

} // namespace cc
