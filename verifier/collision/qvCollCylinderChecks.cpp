/*
 * Computes whether a resting cylinder touches a point, segment or triangle, and during which part
 * of a move a moving one does. The motion is written as polynomials in t for both cap centres and
 * the axis, and the equation classes combine them into conditions whose roots are the instants at
 * which contact can begin or end. The segment and triangle checks reject, test both ends of the
 * move, gather such roots and keep those a geometric test confirms. The kept instants widen an
 * interval that starts empty as (1, 0). The static tests also serve as probes of the cylinder
 * frozen at one t.
 */
#include "verifier/collision/qvCollCylinderChecks.h"

#include "foundation/geometry/SquareEquation.h"
#include "foundation/misc/qvcadcamException.h"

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

// Starting from the empty (1, 0), a first value 0.3 gives (0.3, 0.3) and a second value 0.7 gives
// (0.3, 0.7).
void Extend(double c, double& t0, double& t1)
{
    t0 = std::min(t0, c);
    t1 = std::max(t1, c);
}

// The unit vector of v; a zero vector throws qvcadcamException 2189.
qvCollVec Unit(const qvCollVec& v)
{
    const double length = v.Length();
    if (length == 0.0)
        throw qvcadcamException(qvcadcamException::NULL_VECTOR_NORMALIZE);
    return (1.0 / length) * v;
}

// Base centre P, top centre T and axis D as linear polynomials in t, with constant radius R and
// height H. D is not renormalised along the way, so its length can change while the axis turns,
// and heights and distances formed with it carry a factor |D|.
struct qvCylinderMotion
{
    explicit qvCylinderMotion(const qvPreCalcCylinder& c)
        : P(V(c.m_B0), V(c.m_deltaB)), T(V(c.m_T0), V(c.m_deltaT)), D(V(c.m_D0), V(c.m_deltaD)),
          R(c.m_radius), H(c.m_height)
    {
    }

    qvCollPolyVec P;
    qvCollPolyVec T;
    qvCollPolyVec D;
    double R;
    double H;
};

// The sorted range of s where the quadratic a s^2 + b s + c <= 0 (a > 0).
bool NegativeRange(double a, double b, double c, double& lo, double& hi)
{
    return SolveSquareEquationSorted(a, b, c, lo, hi);
}

// [lo, hi] and [lo2, hi2] meet when neither lies more than 1e-12 beyond the other.
bool Meet(double lo, double hi, double lo2, double hi2)
{
    return !(lo > hi2 + kCheckZero) && !(lo2 > hi + kCheckZero);
}

// The segment test on a cylinder with base B, top T, unit axis A, radius R
// and height H; edgeNormal is the threshold below which |A.E| counts as zero.
bool SegmentTouches(const qvCollVec& B, const qvCollVec& T, const qvCollVec& A, double R, double H,
                    const qvCollVec& S, const qvCollVec& E, double parallel)
{
    // Plane range.
    double a = 0.0;
    double b = 1.0;
    // The segment is S + s E with s in [0, 1], and a and b are the values of s at the base and top
    // planes. With the base at height 0, the top at 2, S at -1 and E rising by 4, a is 0.25 and b
    // is 0.75.
    const double d = A.Dot(E);
    if (std::fabs(d) < parallel)
    {
        // The height does not change along the segment, so its start decides, and [a, b] stays [0,
        // 1].
        const double h = (S - B).Dot(A);
        if (h < 0.0 || h > H)
            return false;
    }
    else
    {
        a = (B - S).Dot(A) / d;
        b = (T - S).Dot(A) / d;
        if ((a < 0.0 && b < 0.0) || (a > 1.0 && b > 1.0))
            return false;
    }
    // Radius range.
    const qvCollVec M = E.Cross(A);
    // Crossing with the unit axis keeps the length of the radial part, so |G + s M| is the
    // distance from the axis at s. Squared and compared with R * R it gives the quadratic solved
    // below.
    const qvCollVec G = (S - B).Cross(A);
    const double MM = M.Dot(M);
    double lo = 0.0;
    double hi = 1.0;
    // The quotient is the squared sine of the angle between E and the axis, independent of the
    // segment's length. Near zero the distance from the axis is constant, so the start decides and
    // no quadratic with a vanishing leading term is solved.
    if (MM / E.Dot(E) < kCheckZero)
    {
        if (G.Dot(G) - R * R > 0.0)
            return false;
    }
    else if (!NegativeRange(MM, 2.0 * M.Dot(G), G.Dot(G) - R * R, lo, hi))
    {
        return false;
    }
    // Contact needs one s common to three ranges: [lo, hi] within the radius, the range between
    // the cap planes, and [0, 1] for the segment itself.
    if (!Meet(lo, hi, 0.0, 1.0))
        return false;
    // When E runs against the axis, the top plane is met first and a is larger than b.
    const double planeLo = std::min(a, b);
    const double planeHi = std::max(a, b);
    if (!Meet(lo, hi, planeLo, planeHi))
        return false;
    return Meet(std::max(lo, planeLo), std::min(hi, planeHi), 0.0, 1.0);
}

// The cap disc of centre C and unit axis A meets the triangle's plane in a
// chord whose nearest point to C lies inside the triangle.
bool CapChordInTriangle(const qvCollTriangle& tri, const qvCollVec& C, const qvCollVec& A, double R,
                        double margin)
{
    const qvCollVec n = V(tri.n);
    // A and the normal must not be parallel: m would be zero and Unit would throw. m runs along
    // the chord, u lies in the cap plane at right angles to it, and j is the signed distance from
    // C to the chord. One point is enough, because a chord that enters the triangle while this
    // point lies outside must cross an edge, which the edge tests find.
    const qvCollVec m = A.Cross(n);
    const qvCollVec u = Unit(m.Cross(A));
    const double j = (tri.X1 - C).Dot(n) / u.Dot(n);
    return j > -R + margin && j < R - margin && IsPointInTriangle(tri, C + j * u);
}

} // namespace

bool IsPointInTriangle(const qvCollTriangle& triangle, const qvCollVec& p)
{
    const qvCollVec n = V(triangle.n);
    // A degenerate triangle (zero normal) has no inside; its edges and
    // vertices stand for it.
    if (n.Dot(n) < 0.5)
        return false;
    const qvCollVec X[3] = {triangle.X1, triangle.X2, triangle.X3};
    // The cross product is the edge length times the distance to the edge, so the slack grows with
    // the triangle: a radius of 10 accepts values down to about -1e-11. The test expects the
    // vertices to run counterclockwise about n and ignores the distance of p from the plane, so
    // callers pass points that lie in it.
    const double margin = -kCheckZero * triangle.radius;
    for (int i = 0; i < 3; ++i)
    {
        const qvCollVec& a = X[i];
        const qvCollVec& b = X[(i + 1) % 3];
        if ((b - a).Cross(p - a).Dot(n) < margin)
            return false;
    }
    return true;
}

bool IsPointInFiniteCylinder(const qvStaticCylinder& cylinder, const qvCollVec& x)
{
    const qvCollVec A = V(cylinder.m_axis);
    const qvCollVec d = x - V(cylinder.m_baseCentre);
    // The axis has unit length, so s is the height above the base and |d x A| the distance from
    // the axis. Points exactly on a cap or on the mantle count as inside.
    const double s = d.Dot(A);
    if (s < 0.0 || s > cylinder.m_height)
        return false;
    const qvCollVec c = d.Cross(A);
    return c.Dot(c) <= cylinder.m_radius * cylinder.m_radius;
}

// E is the whole vector from S to the other end, not a unit direction: s = 1 has to be the far
// end.
bool CheckStaticSegment(const qvStaticCylinder& cylinder, const qvCollVec& S, const qvCollVec& E)
{
    return SegmentTouches(V(cylinder.m_baseCentre), V(cylinder.m_topCentre), V(cylinder.m_axis),
                          cylinder.m_radius, cylinder.m_height, S, E, kCheckZero);
}

// If no edge touches the cylinder, its section with the triangle's plane lies entirely inside the
// triangle or entirely outside. A section inside contains a cap chord or a point of the axis, so
// the cap, axis and edge tests complete one another, apart from grazing contacts.
qvCheckRes CheckStaticTriangle(const qvStaticCylinder& cylinder, const qvCollTriangle& triangle)
{
    const qvCollVec B = V(cylinder.m_baseCentre);
    const qvCollVec T = V(cylinder.m_topCentre);
    const qvCollVec A = V(cylinder.m_axis);
    const double R = cylinder.m_radius;
    const double H = cylinder.m_height;
    const qvCollVec n = V(triangle.n);
    const qvCollVec X[3] = {triangle.X1, triangle.X2, triangle.X3};

    // Near test: all vertices beyond one cap plane, or the bounding sphere
    // away from the axis.
    int below = 0;
    int above = 0;
    for (const qvCollVec& x : X)
    {
        const double h = (x - B).Dot(A);
        // A vertex lying in a cap plane counts as beyond it. A triangle resting flat on the base
        // plane has h = 0 three times and is rejected as no contact.
        below += h < kCheckZero ? 1 : 0;
        above += h > H - kCheckZero ? 1 : 0;
    }
    if (below == 3 || above == 3)
        return qvCheckRes(false, 0.0, 1.0);
    const qvCollVec centre(triangle.centre.x, triangle.centre.y, triangle.centre.z);
    if ((centre - B).Cross(A).Length() > triangle.radius + R - kCheckZero)
        return qvCheckRes(false, 0.0, 1.0);

    // Cap test.
    const qvCollVec m = A.Cross(n);
    if (m.Length() < kCheckZero)
    {
        // The triangle is parallel to the caps, so there is no chord and CapChordInTriangle would
        // fail in Unit. e is the fraction of the way from B to T at which the plane cuts the axis:
        // a plane at height 0.5 of a cylinder of height 2 gives 0.25.
        const double e = (triangle.X1 - B).Dot(n) / (T - B).Dot(n);
        if (e >= 0.0 && e <= 1.0 && IsPointInTriangle(triangle, B + e * (T - B)))
            return qvCheckRes(true, 0.0, 1.0);
    }
    else if (CapChordInTriangle(triangle, B, A, R, kCheckZero) ||
             CapChordInTriangle(triangle, T, A, R, 0.0))
    {
        return qvCheckRes(true, 0.0, 1.0);
    }
    // Axis test.
    const double f = A.Dot(n);
    if (std::fabs(f) >= kCheckZero)
    {
        const double s = (triangle.X1 - B).Dot(n) / f;
        if (s >= 0.0 && s <= H && IsPointInTriangle(triangle, B + s * A))
            return qvCheckRes(true, 0.0, 1.0);
    }
    // Edge tests.
    const int edges[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (const auto& edge : edges)
    {
        const qvCollVec E = X[edge[1]] - X[edge[0]];
        // SegmentTouches divides by E.E, so an edge without length must not reach it.
        if (E.Dot(E) < kCheckZeroEdge)
            continue;
        if (CheckStaticSegment(cylinder, X[edge[0]], E))
            return qvCheckRes(true, 0.0, 1.0);
    }
    return qvCheckRes(false, 0.0, 1.0);
}

qvStaticCylinder CylinderAt(const qvPreCalcCylinder& cylinder, double t)
{
    const qvCylinderMotion m(cylinder);
    const qvCollVec D = m.D(t);
    // T is P + H D, so the distance between the cap centres is H |D| and not H. For D = (0.5, 0,
    // 0.5) and H = 10 the height is about 7.07. Unit below throws if D vanishes at t.
    qvStaticCylinder c(cylinder.m_radius, cylinder.m_height * D.Length());
    const qvCollVec B = m.P(t);
    const qvCollVec T = m.T(t);
    const qvCollVec A = Unit(D);
    for (int i = 0; i < 3; ++i)
    {
        c.m_baseCentre[i] = B[i];
        c.m_topCentre[i] = T[i];
        c.m_axis[i] = A[i];
    }
    return c;
}

qvCollCylinderPointEquations::qvCollCylinderPointEquations(const qvPreCalcCylinder& cylinder,
                                                           const qvCollVec& x)
    : m_radius(cylinder.m_radius), m_height0(cylinder.m_height)
{
    const qvCylinderMotion m(cylinder);
    // d runs from the base centre to the point. m_height is the height of the point times |D|, and
    // m_radial the squared distance from the axis times |D|^2, so the limits they are compared
    // with have to be scaled by m_DD.
    const qvCollPolyVec d = qvCollPolyVec(x) - m.P;
    const qvCollPolyVec C = Cross(d, m.D);
    m_radial = Dot(C, C);
    m_height = Dot(d, m.D);
    m_DD = Dot(m.D, m.D);
}

qvCollEdgeEquations::qvCollEdgeEquations(const qvPreCalcCylinder& cylinder, const qvCollVec& S,
                                         const qvCollVec& E)
    : m_start(S), m_direction(E)
{
    const qvCylinderMotion m(cylinder);
    // K + s N is the cross product of D with the offset of the point S + s E. That point is within
    // the radius where m_NN s^2 + m_twoKN s + m_KK <= 0, and m_sextic is the discriminant of this
    // quadratic in s. It is negative while the edge line misses the endless mantle, zero at
    // tangency and positive while the line cuts it. The terms have degrees 2, 3 and 4 in t, which
    // makes the discriminant degree 6.
    const qvCollPolyVec K = Cross(qvCollPolyVec(S) - m.P, m.D);
    const qvCollPolyVec N = Cross(qvCollPolyVec(E), m.D);
    m_NN = Dot(N, N);
    m_twoKN = 2.0 * Dot(K, N);
    m_KK = Dot(K, K) - (m.R * m.R) * Dot(m.D, m.D);
    m_sextic = m_twoKN * m_twoKN - 4.0 * (m_NN * m_KK);
    m_ED = Dot(qvCollPolyVec(E), m.D);
    m_baseSD = Dot(qvCollPolyVec(S) - m.P, m.D);
    m_topSD = Dot(qvCollPolyVec(S) - m.T, m.D);
}

// Both heights are scaled by |D(t)|. The point S + s E lies between the planes when BaseHeight is
// not negative and TopHeight is not positive.
double qvCollEdgeEquations::BaseHeight(double s, double t) const
{
    return s * m_ED(t) + m_baseSD(t);
}

double qvCollEdgeEquations::TopHeight(double s, double t) const
{
    return s * m_ED(t) + m_topSD(t);
}

// Fixing s leaves polynomials in t alone: s = 0 follows the start of the edge and s = 1 its end.
// m_radial is negative while that point is inside the radius.
qvCollVertexEquations::qvCollVertexEquations(const qvCollEdgeEquations& edge, double s)
{
    m_base = s * edge.m_ED + edge.m_baseSD;
    m_top = s * edge.m_ED + edge.m_topSD;
    m_radial = (s * s) * edge.m_NN + s * edge.m_twoKN + edge.m_KK;
}

qvCollCapEquations::qvCollCapEquations(const qvPreCalcCylinder& cylinder,
                                       const qvCollTriangle& triangle, bool top)
{
    const qvCylinderMotion m(cylinder);
    m_centre = top ? m.T : m.P;
    const qvCollPolyVec n(V(triangle.n));
    // F lies in the cap plane, at right angles to the line in which that plane meets the
    // triangle's plane. The nearest point of that line to the centre is C + (h / nF) F. Setting
    // its distance equal to R and multiplying by nF gives the equation below without a division.
    const qvCollPolyVec F = Cross(m.D, Cross(m.D, n));
    const qvCollPolynomial h = Dot(n, qvCollPolyVec(triangle.X1) - m_centre);
    const qvCollPolynomial nF = Dot(n, F);
    const qvCollVec W = V(cylinder.m_deltaD);
    const double nD0 = V(triangle.n).Dot(V(cylinder.m_D0));
    // If the axis does not turn and is parallel to the triangle's normal, F is zero and the sextic
    // would vanish for all t. The plane distance h is used instead, and its root is the instant at
    // which the cap plane reaches the triangle's plane.
    m_linear = W.Dot(W) < kCheckNoRotation && std::fabs(1.0 - std::fabs(nD0)) < kCheckZero;
    m_sextic = m_linear ? h : (h * h) * Dot(F, F) - (m.R * m.R) * (nF * nF);
}

bool qvCollCapEquations::TouchesInside(const qvPreCalcCylinder& cylinder,
                                       const qvCollTriangle& triangle, double t) const
{
    const qvCylinderMotion m(cylinder);
    const qvCollVec n = V(triangle.n);
    const qvCollVec D = m.D(t);
    const qvCollVec F = D.Cross(D.Cross(n));
    const qvCollVec C = m_centre(t);
    const double h = n.Dot(triangle.X1 - C);
    const double nF = n.Dot(F);
    // With nF near zero the quotient h / nF below is unusable. The cap is then treated as
    // parallel: the centre must be within the check distance of the plane, and its foot point must
    // lie in the triangle.
    if (std::fabs(nF) < kCheckCapParallel)
        return std::fabs(h) <= cylinder.m_checkTolerance.m_checkDistance &&
               IsPointInTriangle(triangle, C + h * n);
    // e is the signed distance from the cap centre to the nearest point of the chord, which may
    // exceed the radius by the tolerance.
    const double e = F.Length() * h / nF;
    return std::fabs(e) <= m.R + cylinder.m_checkTolerance.GetDistanceTolerance(2) &&
           IsPointInTriangle(triangle, C + (h / nF) * F);
}

qvCollCapEdgeEquations::qvCollCapEdgeEquations(const qvPreCalcCylinder& cylinder,
                                               const qvCollVec& S, const qvCollVec& E, bool top)
    : m_start(S), m_direction(E)
{
    const qvCylinderMotion m(cylinder);
    m_centre = top ? m.T : m.P;
    const qvCollPolyVec SC = qvCollPolyVec(S) - m_centre;
    m_ED = Dot(qvCollPolyVec(E), m.D);
    m_CS = Dot(m_centre - qvCollPolyVec(S), m.D);
    // The edge line meets the cap plane at s = m_CS / m_ED. p is the offset of that point from the
    // cap centre multiplied by m_ED, so the rim condition |p| = R |m_ED| needs no division and has
    // degree 4.
    const qvCollPolyVec p = m_ED * SC + m_CS * qvCollPolyVec(E);
    m_quartic = Dot(p, p) - (m.R * m.R) * (m_ED * m_ED);
    const qvCollVec D0 = V(cylinder.m_D0);
    const qvCollVec D1 = V(cylinder.m_D1);
    // An axis with the same direction at both ends and at right angles to the edge makes m_ED
    // vanish for the whole move, so Touches takes its parallel branch. Unit(E) throws on a zero
    // edge, and both moving checks skip such edges before building this object.
    m_normalEdge =
        std::fabs(D0.Dot(D1) - 1.0) < kCheckZero && std::fabs(Unit(E).Dot(D0)) < kCheckZero;
}

bool qvCollCapEdgeEquations::Touches(const qvPreCalcCylinder& cylinder, double t) const
{
    const double d = cylinder.m_checkTolerance.GetDistanceTolerance(2);
    const qvCylinderMotion m(cylinder);
    const qvCollVec D = m.D(t);
    const qvCollVec C = m_centre(t);
    const double ED = m_ED(t);
    if (std::fabs(ED) >= kCheckZero && !m_normalEdge)
    {
        const double s = m_CS(t) / ED;
        // The distance tolerance expressed in units of s: a tolerance of 0.01 on an edge of length
        // 2 allows s to pass either end by 0.005.
        const double tau = d / m_direction.Length();
        const qvCollVec p = m_start + s * m_direction;
        return std::fabs((p - C).Length() - m.R) <= d && s >= -tau && s <= 1.0 + tau;
    }
    // The edge lies parallel to the cap plane: it must lie in it and reach the rim.
    const qvCollVec A = Unit(D);
    if (std::fabs((m_start - C).Dot(A)) > cylinder.m_checkTolerance.m_checkDistance)
        return false;
    const qvCollVec w = m_start - C;
    double s0 = 0.0;
    double s1 = 0.0;
    const double EE = m_direction.Dot(m_direction);
    if (!SolveSquareEquationSorted(EE, 2.0 * w.Dot(m_direction), w.Dot(w) - m.R * m.R, s0, s1))
        return false;
    // The roots are where the edge line crosses the rim circle. An edge wholly inside the disc has
    // one root below 0 and one above 1, so it does not count as reaching the rim.
    const bool firstIn = s0 >= 0.0 && s0 <= 1.0;
    const bool secondIn = s1 >= 0.0 && s1 <= 1.0;
    return firstIn || secondIn;
}

qvCheckRes CheckMovingPoint(const qvPreCalcCylinder& cylinder, const qvCollVec& x)
{
    const qvCollCylinderPointEquations eq(cylinder, x);
    // The unnormalised axis scales heights and radial distances by |D|: the
    // point is compared with the cylinder of the motion at t, the one the
    // triangle and segment checks use (base P, top T = P + H D, radius R).
    const qvCollPolynomial top = eq.m_height0 * eq.m_DD;
    const qvCollPolynomial rim = (eq.m_radius * eq.m_radius) * eq.m_DD;
    // The breakpoints: the ends and every root of the two slab conditions and
    // of the radial condition. Between neighbours nothing changes, so the
    // contact set is exact and the reported ends are contacts: the hull of
    // the two separate hulls could contain no contact at all once the axis
    // turns.
    double breaks[2 + 3 * qvCollPolynomial::kMaxDegree];
    int count = 0;
    breaks[count++] = 0.0;
    breaks[count++] = 1.0;
    double roots[8];
    // These are the base plane, top plane and mantle conditions. With at most 6 roots from each
    // and the two ends of the move, the array of 20 breakpoints suffices.
    for (const qvCollPolynomial& p : {eq.m_height, eq.m_height - top, eq.m_radial - rim})
    {
        const int n = RootsInUnitInterval(p, roots);
        for (int i = 1; i <= n; ++i)
            breaks[count++] = roots[i];
    }
    std::sort(breaks, breaks + count);

    // A root is on the boundary of its own condition; the others are asked
    // with a slack proportional to their size.
    const double slackH = kCheckSextic * (1.0 + eq.m_height0);
    const double slackR = kCheckSextic * (1.0 + eq.m_radius * eq.m_radius);
    auto inside = [&](double t, bool atRoot)
    {
        const double h = eq.m_height(t);
        const double s = atRoot ? slackH : 0.0;
        return h >= -s && h <= top(t) + s && eq.m_radial(t) <= rim(t) + (atRoot ? slackR : 0.0);
    };
    double t0 = 1.0;
    double t1 = 0.0;
    bool any = false;
    for (int i = 0; i < count; ++i)
    {
        if (inside(breaks[i], breaks[i] != 0.0 && breaks[i] != 1.0))
        {
            Extend(breaks[i], t0, t1);
            any = true;
        }
        // The conditions keep their sign between neighbouring breakpoints, so the midpoint speaks
        // for the whole gap. With breakpoints 0, 0.2, 0.6 and 1 and contact at 0.4, the interval
        // becomes [0.2, 0.6].
        if (i + 1 < count && breaks[i + 1] > breaks[i] &&
            inside(0.5 * (breaks[i] + breaks[i + 1]), false))
        {
            Extend(breaks[i], t0, t1);
            Extend(breaks[i + 1], t0, t1);
            any = true;
        }
    }
    if (!any)
        return qvCheckRes::NoContact();
    // The interval spans all contacts found: separate contacts over [0.1, 0.2] and [0.7, 0.8] are
    // returned as [0.1, 0.8].
    return qvCheckRes(true, t0, t1);
}

namespace
{

// The vertex class of the rejection: -1 below the base plane, +1 above the
// top plane for the whole move, 0 otherwise.
int VertexClass(const qvCollVertexEquations& v, double* roots)
{
    // A vertex that crosses neither plane keeps its side for the whole move, so its position at t
    // = 0 is enough. The roots buffer is scratch space and is overwritten.
    if (RootsInUnitInterval(v.m_base, roots) > 0 || RootsInUnitInterval(v.m_top, roots) > 0)
        return 0;
    if (v.m_base(0.0) < 0.0)
        return -1;
    if (v.m_top(0.0) > 0.0)
        return 1;
    return 0;
}

// Candidates of one vertex: cap-plane crossings inside the cap disc and
// mantle crossings between the planes.
void VertexCandidates(const qvCollVertexEquations& v, double& t0, double& t1)
{
    double roots[8];
    for (const qvCollPolynomial* plane : {&v.m_base, &v.m_top})
    {
        const int n = RootsInUnitInterval(*plane, roots);
        for (int i = 1; i <= n; ++i)
        {
            // m_radial is already reduced by the scaled squared radius, so a value below zero
            // means inside the cap disc.
            if (v.m_radial(roots[i]) < kCheckZero)
                Extend(roots[i], t0, t1);
        }
    }
    const int n = RootsInUnitInterval(v.m_radial, roots);
    for (int i = 1; i <= n; ++i)
    {
        if (v.m_base(roots[i]) >= -kCheckZero && v.m_top(roots[i]) <= kCheckZero)
            Extend(roots[i], t0, t1);
    }
}

bool SegmentTouchesAt(const qvPreCalcCylinder& cylinder, const qvCollVec& S, const qvCollVec& E,
                      double t, double parallel)
{
    const qvStaticCylinder c = CylinderAt(cylinder, t);
    return SegmentTouches(V(c.m_baseCentre), V(c.m_topCentre), V(c.m_axis), c.m_radius, c.m_height,
                          S, E, parallel);
}

// Tests a single instant, with the first contact found ending the search. It is needed at both
// ends of the move because a contact that exists there already need not produce a root.
bool ContactAt(const qvPreCalcCylinder& cylinder, const qvCollTriangle& triangle,
               const qvCollCapEquations caps[2], double t)
{
    const qvCollVec X[3] = {triangle.X1, triangle.X2, triangle.X3};
    const int edges[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (const auto& edge : edges)
    {
        const qvCollVec E = X[edge[1]] - X[edge[0]];
        if (E.Dot(E) >= kCheckZeroEdge && SegmentTouchesAt(cylinder, X[edge[0]], E, t, kCheckZero))
            return true;
    }
    // A zero edge: its vertex alone.
    for (const qvCollVec& x : X)
    {
        if (IsPointInFiniteCylinder(CylinderAt(cylinder, t), x))
            return true;
    }
    if (caps[0].TouchesInside(cylinder, triangle, t) ||
        caps[1].TouchesInside(cylinder, triangle, t))
        return true;
    const qvStaticCylinder c = CylinderAt(cylinder, t);
    const qvCollVec n = V(triangle.n);
    const qvCollVec A = V(c.m_axis);
    const double f = n.Dot(A);
    if (std::fabs(f) <= kCheckZero)
        return false;
    const double s = (triangle.X1 - V(c.m_baseCentre)).Dot(n) / f;
    return s >= 0.0 && s <= c.m_height && IsPointInTriangle(triangle, V(c.m_baseCentre) + s * A);
}

} // namespace

qvCheckRes CheckMovingTriangle(const qvPreCalcCylinder& cylinder, const qvCollTriangle& triangle)
{
    const qvCollVec X[3] = {triangle.X1, triangle.X2, triangle.X3};
    const qvCollEdgeEquations edges[3] = {
        qvCollEdgeEquations(cylinder, X[0], X[1] - X[0]),
        qvCollEdgeEquations(cylinder, X[0], X[2] - X[0]),
        qvCollEdgeEquations(cylinder, X[1], X[2] - X[1]),
    };
    // The three vertices are taken from two edges: X1 starts edges[0], while X2 and X3 are the
    // start and end of edges[2].
    const qvCollVertexEquations vertices[3] = {qvCollVertexEquations(edges[0], 0.0),
                                               qvCollVertexEquations(edges[2], 0.0),
                                               qvCollVertexEquations(edges[2], 1.0)};
    double roots[8];
    int classes[3];
    for (int i = 0; i < 3; ++i)
        classes[i] = VertexClass(vertices[i], roots);
    // Three vertices that stay beyond the same cap plane keep the whole triangle there, so no
    // further equation is needed.
    if (classes[0] != 0 && classes[0] == classes[1] && classes[1] == classes[2])
        return qvCheckRes(false, 0.0, 1.0);

    const qvCollCapEquations caps[2] = {qvCollCapEquations(cylinder, triangle, false),
                                        qvCollCapEquations(cylinder, triangle, true)};
    const bool atStart = ContactAt(cylinder, triangle, caps, 0.0);
    const bool atEnd = ContactAt(cylinder, triangle, caps, 1.0);
    // Contact at both ends is reported as the full move without looking for a gap between them.
    if (atStart && atEnd)
        return qvCheckRes(true, 0.0, 1.0);
    // Contact at the start alone begins with (0, 0), at the end alone with (1, 1), and with
    // neither the interval stays the empty (1, 0) until a candidate is confirmed.
    double t0 = atStart ? 0.0 : 1.0;
    double t1 = atEnd ? 1.0 : 0.0;

    for (const qvCollVertexEquations& v : vertices)
        VertexCandidates(v, t0, t1);

    for (int e = 0; e < 3; ++e)
    {
        const qvCollEdgeEquations& eq = edges[e];
        const qvCollVec& E = eq.m_direction;
        if (E.Dot(E) < kCheckZeroEdge)
            continue;
        // Mantle tangency of the edge line, kept where the closest point lies
        // on the edge between the planes.
        bool negligible = true;
        for (double c : eq.m_sextic.c)
            negligible = negligible && std::fabs(c) < kCheckSextic;
        // The sextic vanishes for an edge that stays parallel to the axis, since m_NN and m_twoKN
        // are both zero. m_KK, which compares the distance of the edge's start from the axis with
        // the radius, supplies the roots in that case.
        int n = RootsInUnitInterval(negligible ? eq.m_KK : eq.m_sextic, roots);
        const bool sexticRoot = n > 0;
        for (int i = 1; i <= n; ++i)
        {
            const double t = roots[i];
            const double NN = eq.m_NN(t);
            // An edge parallel to the axis has no single closest point and the division below
            // would fail. Its root adds no candidate here but still counts in sexticRoot.
            if (!(NN > kCheckSextic))
                continue;
            // The minimum of the quadratic in s, which is the point of the edge line closest to
            // the axis: m_NN = 4 and m_twoKN = -4 give s = 0.5.
            const double s = -eq.m_twoKN(t) / (2.0 * NN);
            if (s >= 0.0 && s <= 1.0 && eq.BaseHeight(s, t) >= -kCheckZero &&
                eq.TopHeight(s, t) <= kCheckZero)
                Extend(t, t0, t1);
        }
        // The edge line crossing a cap rim.
        if (sexticRoot || eq.m_sextic(0.0) > 0.0)
        {
            // Without a root and with a discriminant that is not positive at t = 0, the line does
            // not cut into the endless mantle during the move, so the rim equations are skipped.
            for (bool top : {false, true})
            {
                const qvCollCapEdgeEquations capEdge(cylinder, eq.m_start, E, top);
                n = RootsInUnitInterval(capEdge.m_quartic, roots);
                for (int i = 1; i <= n; ++i)
                {
                    if (capEdge.Touches(cylinder, roots[i]))
                        Extend(roots[i], t0, t1);
                }
            }
        }
    }
    // A cap rim touching the face.
    for (const qvCollCapEquations& cap : caps)
    {
        const int n = RootsInUnitInterval(cap.m_sextic, roots);
        for (int i = 1; i <= n; ++i)
        {
            if (cap.TouchesInside(cylinder, triangle, roots[i]))
                Extend(roots[i], t0, t1);
        }
    }

    if (t0 == 1.0 && t1 == 0.0)
        return qvCheckRes::NoContact();
    // t0 == t1: a grazing contact at one instant.
    if (t0 > t1)
        throw CollCoreException(COLLCORE_GENERAL,
                                "betw points exception , interval could not be set Cylinder",
                                nullptr);
    // Ends within 1e-11 of the limits are set to them, so a root at 3e-12 is reported as 0.
    if (t0 < kCheckSnap)
        t0 = 0.0;
    if (t1 > 1.0 - kCheckSnap)
        t1 = 1.0;
    return qvCheckRes(true, t0, t1);
}

qvCheckRes CheckMovingSegment(const qvPreCalcCylinder& cylinder, const qvCollVec& S,
                              const qvCollVec& E)
{
    const qvCollEdgeEquations eq(cylinder, S, E);
    const qvCollVertexEquations ends[2] = {qvCollVertexEquations(eq, 0.0),
                                           qvCollVertexEquations(eq, 1.0)};
    double roots[8];
    const int c0 = VertexClass(ends[0], roots);
    // A segment whose two ends stay beyond the same cap plane cannot reach the cylinder.
    if (c0 != 0 && c0 == VertexClass(ends[1], roots))
        return qvCheckRes::NoContact();
    const bool zero = E.Dot(E) < kCheckZeroEdge;
    auto touches = [&](double t)
    {
        // A segment without length is treated as the point S, because the segment test divides by
        // E.E.
        if (zero)
            return IsPointInFiniteCylinder(CylinderAt(cylinder, t), S);
        return SegmentTouchesAt(cylinder, S, E, t, kCheckZero);
    };
    const bool atStart = touches(0.0);
    const bool atEnd = touches(1.0);
    if (atStart && atEnd)
        return qvCheckRes(true, 0.0, 1.0);

    // Candidates: the end points' crossings, the edge line's mantle
    // tangencies and its cap rim crossings. Each is classified by probing.
    double candidates[64];
    // Six end point polynomials, one sextic and two quartics with at most 6 roots each give 54
    // candidates, so the limit of 64 in add is not reached.
    int count = 0;
    auto add = [&](double t)
    {
        if (count < 64)
            candidates[count++] = t;
    };
    for (const qvCollVertexEquations& v : ends)
    {
        for (const qvCollPolynomial* p : {&v.m_base, &v.m_top, &v.m_radial})
        {
            const int n = RootsInUnitInterval(*p, roots);
            for (int i = 1; i <= n; ++i)
                add(roots[i]);
        }
    }
    if (!zero)
    {
        int n = RootsInUnitInterval(eq.m_sextic, roots);
        for (int i = 1; i <= n; ++i)
            add(roots[i]);
        for (bool top : {false, true})
        {
            const qvCollCapEdgeEquations capEdge(cylinder, S, E, top);
            n = RootsInUnitInterval(capEdge.m_quartic, roots);
            for (int i = 1; i <= n; ++i)
                add(roots[i]);
        }
    }
    // Every time at which a contact can begin or end is a candidate; those at
    // which the segment touches (within a small slack for the root's
    // precision) bound the interval. Probing on both sides of a candidate
    // would place the ends only to the check distance and lose a contact of
    // one instant.
    const double slack = kCheckSextic * (1.0 + cylinder.m_radius + cylinder.m_height);
    // The cylinder is enlarged on all sides, so a root that rounding puts slightly outside still
    // counts. Radius 1 and height 8 give a slack of 1e-9. The base moves down and the top up by
    // the slack, so the height grows by twice that amount.
    auto touchesNear = [&](double t)
    {
        const qvStaticCylinder c = CylinderAt(cylinder, t);
        const qvCollVec A = V(c.m_axis);
        const qvCollVec B = V(c.m_baseCentre) - slack * A;
        const qvCollVec T = V(c.m_topCentre) + slack * A;
        if (zero)
        {
            const qvCollVec d = S - B;
            const double h = d.Dot(A);
            const qvCollVec r = d.Cross(A);
            const double R = c.m_radius + slack;
            return h >= 0.0 && h <= c.m_height + 2.0 * slack && r.Dot(r) <= R * R;
        }
        return SegmentTouches(B, T, A, c.m_radius + slack, c.m_height + 2.0 * slack, S, E,
                              kCheckZero);
    };
    double t0 = atStart ? 0.0 : 1.0;
    double t1 = atEnd ? 1.0 : 0.0;
    for (int i = 0; i < count; ++i)
    {
        // Candidates that fail the probe are dropped: a root of one condition may occur while the
        // segment is clear of the cylinder.
        if (touchesNear(candidates[i]))
            Extend(candidates[i], t0, t1);
    }
    if (t0 == 1.0 && t1 == 0.0)
        return qvCheckRes::NoContact();
    if (t0 > t1)
        throw misc::qvException(COLLCORE_ENVELOPE, "collCore line cylinder collision error",
                                nullptr);
    return qvCheckRes(true, t0, t1);
}

} // namespace cc
