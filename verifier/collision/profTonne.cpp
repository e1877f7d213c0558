/*
 * Answers distance, contact and sweep queries for a convex solid of revolution about z, closed by
 * two discs and a bulging circular arc. The constructor derives the arc's centre, from which the
 * bisectors follow: the curves on which a disc and the arc are equally near. A point query reduces
 * to a meridian point (rho, z), which ClassifyMeridian assigns to a disc, a rim, the arc or a tie.
 * A line query looks for the height of the nearest or deepest point and evaluates it there, while
 * a plane query works on the plane's trace in one meridian. The sweeps return entry and exit along
 * a translation.
 */
#include "verifier/collision/profTonne.h"

#include "verifier/collision/profExceptions.h"
#include "verifier/collision/profMeridian.h"
#include "verifier/collision/profPolynomial.h"
#include "verifier/collision/profProfileHelpers.h"
#include "verifier/collision/profSimplices.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace prof
{

namespace
{

// Line queries: the bracket width and the value at which a height is taken.
constexpr double kLineRootWidth = 1e-9;
constexpr double kLineRootValue = 1e-10;
// Products below this count as zero in the edge sweep.
constexpr double kProductZero = 1e-18;

// Handed to each root search below as its step counter, and read or cleared through SearchSteps
// and ResetSearchSteps. Being thread-local, it keeps the counts of threads that query pieces at
// the same time apart.
thread_local long long t_searchSteps = 0;

// The height in [zm, zEnd] where gap changes sign; the same sign at both
// ends means the bisector is not crossed there.
template <typename Function> double BisectorRoot(const Function& gap, double zm, double zEnd)
{
    const double fm = gap(zm);
    const double fe = gap(zEnd);
    // A zero at either end passes this test, because the product is then 0 and that end is itself
    // a root.
    if (fm * fe > 0.0)
        throw Werkzeugfehler();
    // The newest point, not the midpoint: a flat line magnifies a height error.
    return BracketRoot(gap, zm, fm, zEnd, fe, kLineRootWidth,
                       {kLineRootValue, false, &t_searchSteps});
}

// With a unique nearest boundary part there is one outward normal. The other kinds are ties: the
// point evaluations then return a zero normal and decide by a wedge test or, on the medial disc,
// accept outright.
enum class PointCase
{
    Normal,        // m holds the outward meridian normal
    MedialDisc,    // flat piece, mid-plane disc: -h/2
    UpperBisector, // equally near the top disc and the arc
    LowerBisector, // equally near the bottom disc and the arc
    AxisCircle     // tall piece, axis point nearest to a whole circle of the arc
};

// Points within the touching band can compute a distance slightly above zero; capping it reports
// them as touching and not as free. So 3e-10 becomes 0, while -0.2 stays.
double Min0(double x)
{
    return std::min(x, 0.0);
}

} // namespace

// Places the arc's centre, checks that the dimensions give a bulging profile of the requested
// kind, and precomputes the sector lines, the reach and the axis limits that the queries read.
// Dimensions that do not fit throw Werkzeugfehler. The order of steps matters:
// LowerBisectorRadius, called for midRadius, already reads m_arcRadius, m_zBottom and the centre.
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
    // The chord joins the two rims in the meridian. A radius below half of it cannot reach both
    // rims, and the square root below would get a negative argument.
    if (chord / 2.0 > R)
        throw Werkzeugfehler();
    const double o = std::sqrt(R * R - chord * chord / 4.0);
    // From the chord's midpoint the centre lies o away along the perpendicular, towards the axis.
    // With r1 = r2 = 5, h = 6, R = 5 and z0 = 0 the chord is 6 and o is 4, so the centre comes to
    // z = 3, rho = 1 and the widest radius is 1 + 5 = 6.
    m_centreZ = m_zMid + o * (r2 - r1) / chord;
    m_centreRho = (r1 + r2) / 2.0 - o * h / chord;
    const double zc = m_centreZ;
    const double rhoc = m_centreRho;
    // The centre's height must lie between the discs, so that the widest circle of the arc belongs
    // to the piece. Line depends on this when it measures lines parallel to the axis at zc.
    if (zc < z0 - kDegenerateLength || zc > m_zTop + kDegenerateLength)
        throw Werkzeugfehler();
    // Radii are computed as rhoc plus a square root, so the arc has to stay on the outer side of
    // its centre up to both rims.
    if (rhoc > r1 + kDegenerateLength || rhoc > r2 + kDegenerateLength)
        throw Werkzeugfehler();
    // The sign of the bisector radius at mid-height tells the two kinds apart. For r1 = r2 = 5, h
    // = 6, R = 5 it is 1 + 2 = 3: flat, with a medial disc of radius 3. For r1 = r2 = 3, h = 12, R
    // = 10 the centre is at rho = -5 and it is -5 + 4 = -1: tall, the arc being nearer than the
    // discs even on the axis.
    const double midRadius = LowerBisectorRadius(m_zMid);
    if (flat ? midRadius < 0.0 : midRadius >= 0.0)
        throw Werkzeugfehler();
    if (flat)
        m_discRadius = midRadius;
    // Angles about the arc's centre run from -z through +rho to +z, so the arc covers
    // m_bottomAngle to m_topAngle. farAngle is the direction from the piece's origin to the
    // centre, carried on beyond it; if it meets the arc, the farthest point of the piece is R
    // beyond the centre, otherwise it is on one of the rims.
    m_bottomAngle = std::atan2(r1 - rhoc, zc - z0);
    m_topAngle = std::atan2(r2 - rhoc, zc - m_zTop);
    const double farAngle = std::atan2(rhoc, -zc);
    if (farAngle >= m_bottomAngle && farAngle <= m_topAngle)
        m_reach = std::hypot(zc, rhoc) + R;
    else
        m_reach = std::max(std::hypot(m_zTop, r2), std::hypot(z0, r1));
    // Normal, in (z, rho) order, of the line from the centre through the top rim, pointing to the
    // arc's side. The offset makes the line's value zero at the centre. This line and the bottom
    // one bound the sector that InSector tests.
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
        // On the axis of a tall piece a disc is the nearest part only beyond these two heights.
        // For r1 = r2 = 3, h = 12, R = 10, z0 = 0 they are 57 / 8 = 7.125 and 39 / 8 = 4.875; at
        // 7.125 the top disc and the arc are both 4.875 away.
        const double zt = m_zTop;
        m_axisHigh = (rhoc * rhoc + zc * zc - (R - zt) * (R - zt)) / (2.0 * (zc + R - zt));
        m_axisLow = ((R + z0) * (R + z0) - rhoc * rhoc - zc * zc) / (2.0 * (R + z0 - zc));
    }
}

// The two derived types only fix the kind flag; dimensions that belong to the other kind are
// rejected by the base constructor.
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

// A point at height z is as near to the arc as to the top disc when its distance from the centre
// is R - (zTop - z). Solving that for rho gives this radius, and points farther out are nearer to
// the arc. Where the difference of squares is negative it counts as 0, so the result is never
// below rhoc.
double AsyTonne::UpperBisectorRadius(double z) const
{
    const double a = m_arcRadius - (m_zTop - z);
    const double b = z - m_centreZ;
    return m_centreRho + std::sqrt(std::max(0.0, a * a - b * b));
}

// The same condition with z - zBottom as the distance from the bottom disc. At mid-height both
// bisectors have the same radius.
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
        // The closed form loses digits when k is small and its terms nearly cancel; the Newton
        // step works on the undivided equation to win accuracy back. A zero slope is left alone.
        // The polished roots are ordered again, since callers count on ascending heights.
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

// Crossings of the trace rho = w + k (z - zMid) with the lower bisector. With B = zBottom + R the
// bisector obeys (rho - rhoc)^2 = (B - z)^2 - (z - zc)^2, in which z^2 cancels, so it is a
// parabola: a trace of constant radius meets it once, a sloping one at most twice.
int AsyTonne::LowerBisectorCrossings(double k, double w, double z[2]) const
{
    const double zc = m_centreZ;
    const double B = m_zBottom + m_arcRadius;
    if (std::abs(k) <= kDegenerateLength)
    {
        // With r1 = r2 = 5, h = 6, R = 5, z0 = 0 and w = 4, q is 3 and z is (25 - 9 - 9) / 4 =
        // 1.75, where the bottom disc and the arc are both 1.75 away.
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
    // For the top disc the distance from the centre on the bisector is D + z, and the same
    // cancellation of z^2 leaves the quadratic below.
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

// Takes the higher crossing of the lower bisector or the lower crossing of the upper one, which is
// the one farther from its disc and so the deeper of the two. The heights are ascending, and with
// a single root both choices give that root.
double AsyTonne::NearBisectorCrossing(bool bottom, double k, double w) const
{
    double zs[2];
    const int count = bottom ? LowerBisectorCrossings(k, w, zs) : UpperBisectorCrossings(k, w, zs);
    if (count == 0)
        throw Werkzeugfehler();
    return bottom ? zs[count - 1] : zs[0];
}

double AsyTonne::RadiusAt(double z) const
{
    if (z < m_zBottom || z > m_zTop)
        return 0.0;
    const double b = z - m_centreZ;
    return m_centreRho + std::sqrt(std::max(0.0, m_arcRadius * m_arcRadius - b * b));
}

// True between the two lines from the centre through the rims, with the borders included within
// the tolerance. Outside this sector a disc or its rim is the nearest part, which ClassifyMeridian
// relies on.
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
    // Starts as the query point and is replaced by a surface point only when the query point lies
    // outside the piece.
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
        // At the centre itself the direction to the arc is undefined, so m stays zero there.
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
            // From an axis point the nearest arc points form a whole circle, so between the two
            // limits there is no single normal. On a tall piece rhoc is negative, because the
            // bisector radius at mid-height is, and the division by it below holds.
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
        // Both discs are equally near at mid-height, so the choice between upper and lower would
        // be arbitrary. A flat piece has its medial disc here out to m_discRadius; farther out,
        // and on a tall piece, the arc is nearer than the discs.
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
            // The slope d rho / d z of the arc's tangent at the nearest arc point, which Point
            // hands to the wedge tests. The axis case above is the same expression with rho = 0.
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
    // Outside the sector the disc on the point's own half decides. outward is the height beyond
    // that disc, negative inside; past the disc the radius chooses between face and rim. For r1 =
    // r2 = 5, h = 6, R = 5, z0 = 0 and the point rho = 8, z = 10, the top rim is sqrt(9 + 16) = 5
    // away with the normal (0.6, 0.8) in (rho, z).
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
        // outward is at least the tolerance in this branch, so the length cannot be zero.
        o.dist = Length(v);
        SetVector(o.m, 0.0, v[1] / o.dist, v[2] / o.dist);
        SetVector(o.c, 0.0, rd, zd);
    }
}

} // namespace

// Turns P and the wedge directions into the meridian frame of P, classifies the point there and
// turns the normal and the contact back. The contact is the nearest surface point outside the
// piece and P itself inside. A tie leaves normal zero; on the medial disc the call also returns
// before the side indices are written, so callers must not read them then.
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

// Evaluates a single point X of a line. The result is true without a wedge, and with one it tells
// whether X stands as the nearest point when the wedge direction is open too: in the plain case
// the outward normal must not point against the wedge by more than the sign tolerance. Distance,
// normal and contact are set whatever the result.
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

// Looks for the point of the line with the smallest signed distance. As a curve of radius over
// height the line is a straight trace when it meets the axis and a hyperbola otherwise. The
// candidate is the curve's point nearest to the arc's centre, which gives way to a rim foot or a
// bisector crossing when a disc is the nearer part. Lines parallel to the axis and nearly
// horizontal ones are handled apart, as they give no usable radius over height.
bool AsyTonne::Line(const double Q[3], const double dir[3], const double* wedge,
                    const double* faceNormal, double normal[3], double* dist, double* contact) const
{
    const double eps = kDegenerateLength;
    const double h = m_height;
    const double r1 = m_bottomRadius;
    const double r2 = m_topRadius;
    const double R = m_arcRadius;
    const double z0 = m_zBottom;
    const double zm = m_zMid;
    const double z1 = m_zTop;
    const double zc = m_centreZ;
    const double rhoc = m_centreRho;
    if (Length(dir) < eps)
        throw Werkzeugfehler();
    SetVector(normal, 0.0, 0.0, 0.0);
    const double g = Length2(dir);
    auto evaluate = [&](const double X[3])
    { return LinePoint(X, dir, wedge, faceNormal, normal, dist, contact); };
    // Divides by dir[2], so the horizontal branches below have to return before this is used.
    auto lineAt = [&](double z, double X[3]) { Combine(1.0, Q, (z - Q[2]) / dir[2], dir, X); };
    auto atHeight = [&](double z)
    {
        double X[3];
        lineAt(z, X);
        return evaluate(X);
    };
    // The flat piece's medial disc: the deepest points of the piece.
    auto medialDisc = [&](const double* at)
    {
        *dist = -h / 2.0;
        if (contact)
            SetVector(contact, at[0], at[1], at[2]);
        return true;
    };

    if (g < eps)
    {
        // Parallel to the axis: the deepest or nearest point is at the arc's
        // widest height, or on the bisector of the nearer disc.
        const double V = Length2(Q);
        const double outer = rhoc + R;
        auto arcResult = [&]()
        {
            if (V >= eps)
                SetVector(normal, Q[0] / V, Q[1] / V, 0.0);
            return !wedge || Dot(normal, wedge) >= 0.0;
        };
        if (V > outer + eps)
        {
            *dist = V - outer;
            if (contact)
                SetVector(contact, outer * Q[0] / V, outer * Q[1] / V, zc);
            return arcResult();
        }
        if (m_flat && V <= m_discRadius + eps)
        {
            const double at[3] = {Q[0], Q[1], zm};
            return medialDisc(at);
        }
        // The widest height zc lies in the half of the larger disc, since the centre is shifted
        // towards it. So it is this disc's bisector that tells whether the arc is still the nearer
        // part at zc.
        const double b = zm <= zc ? UpperBisectorRadius(zc) : LowerBisectorRadius(zc);
        if (V >= b - eps)
        {
            // Distance and contact agree inside the touching band.
            *dist = Min0(V - outer);
            if (contact)
                SetVector(contact, Q[0], Q[1], zc);
            return arcResult();
        }
        const double q = (V - rhoc) * (V - rhoc);
        // Closer to the axis than that bisector, the larger disc is nearer than the arc at zc. The
        // point gets deeper away from that disc until the arc is equally near, so this is the
        // bisector crossing for the constant radius V.
        const double zX = r1 <= r2 ? (q - (R - z1) * (R - z1) + zc * zc) / (2.0 * (zc + R - z1))
                                   : ((z0 + R) * (z0 + R) - q - zc * zc) / (2.0 * (z0 + R - zc));
        const double X[3] = {Q[0], Q[1], zX};
        return evaluate(X);
    }

    // Parameter of the line's point C nearest to the axis, found in the xy projection; g is not
    // zero here, because lines parallel to the axis have returned.
    const double t0 = -(Q[0] * dir[0] + Q[1] * dir[1]) / (g * g);
    double C[3];
    Combine(1.0, Q, t0, dir, C);
    const double c = Length2(C);
    if (c < eps)
    {
        // The line meets the axis.
        if (std::abs(dir[2]) < eps)
            return evaluate(C);
        double Y[3];
        lineAt(zm, Y);
        const double W = Length2(Y);
        if (m_flat && (std::abs(zm - C[2]) < eps || W < m_discRadius + eps))
        {
            const double axis[3] = {0.0, 0.0, zm};
            return medialDisc(std::abs(zm - C[2]) < eps ? axis : Y);
        }
        if (!m_flat && std::abs(zm - C[2]) < eps)
        {
            if (std::abs(zc - zm) < eps)
            {
                *dist = -(rhoc + R);
                if (contact)
                    SetVector(contact, 0.0, 0.0, zm);
                return true;
            }
            // The line crosses the axis at mid-height of a tall piece. L is the radius gained per
            // unit of height; if it is at least |(zc - zm) / rhoc|, both ways along the line lead
            // away from the arc's centre, and the crossing itself is the deepest point.
            const double L = g / std::abs(dir[2]);
            if (std::abs((zc - zm) / rhoc) <= L)
                return evaluate(C);
            // The trace rho = k (z - zm) on the side of the centre.
            const bool up = zm < zc;
            const double k = up ? L : -L;
            // Foot of the perpendicular from the centre on the trace. It stands only while it lies
            // short of the disc and the arc is the nearer part there; otherwise the deepest point
            // is the trace's crossing with the bisector.
            const double zF = zm + (k * rhoc + zc - zm) / (k * k + 1.0);
            const double rhoF = k * (zF - zm);
            const double bF = up ? UpperBisectorRadius(zF) : LowerBisectorRadius(zF);
            if ((up ? zF < z1 : zF > z0) && bF - eps <= rhoF)
                return atHeight(zF);
            return atHeight(NearBisectorCrossing(!up, k, 0.0));
        }
        // The meridian trace rho = W + k (z - zm) of the branch through Y.
        const double k = W / (zm - C[2]);
        // The slope at which the trace is perpendicular to the ray from the centre to Y, so that Y
        // is itself the foot. A larger k moves the foot below mid-height and makes the bottom disc
        // the competing part, a smaller one the top disc.
        const double kc = (zc - zm) / (W - rhoc);
        if (std::abs(k - kc) < eps)
            return evaluate(Y);
        double p[3] = {-k, 1.0, 0.0};
        Normalize2(p);
        const double s = p[0] * (zc - zm) + p[1] * (rhoc - W);
        double F[2] = {zc - s * p[0], rhoc - s * p[1]};
        // A foot at negative radius is not on this branch of the line. The branch ends on the
        // axis, so the axis crossing C takes its place.
        if (F[1] < 0.0)
        {
            F[0] = C[2];
            F[1] = 0.0;
        }
        const bool bottom = k > kc;
        const double* lineNormal = bottom ? m_bottomLineNormal : m_topLineNormal;
        const double lineOffset = bottom ? m_bottomLineOffset : m_topLineOffset;
        const double zRim = bottom ? z0 : z1;
        const double rRim = bottom ? r1 : r2;
        auto bisector = [&]() { return atHeight(NearBisectorCrossing(bottom, k, W)); };
        // Within the sector the foot is final if it lies outside the arc, or inside but beyond the
        // bisector, where the arc is the nearer part. Otherwise the disc limits the depth.
        if (lineNormal[0] * F[0] + lineNormal[1] * F[1] + lineOffset >= 0.0)
        {
            const double bF = bottom ? LowerBisectorRadius(F[0]) : UpperBisectorRadius(F[0]);
            if (std::hypot(F[0] - zc, F[1] - rhoc) > R || F[1] > bF + eps)
                return atHeight(F[0]);
            return bisector();
        }
        // Here the trace is still outside the rim where it passes the disc's height, so the rim is
        // the nearest part and the foot is dropped from it. Otherwise the line runs through the
        // disc and its deepest point is on the bisector.
        if ((zRim - zm) * k + W > rRim)
            return atHeight(zm + (k * (rRim - W) + (zRim - zm)) / (k * k + 1.0));
        return bisector();
    }

    if (NearlyHorizontalLine(g, dir[2]))
    {
        // Too flat for its meridian: measured as the segment from Q to
        // Q + dir, at its point nearest to the axis.
        const bool within = t0 > -eps && (m_flat ? t0 < 1.0 + eps : t0 <= 1.0 + eps);
        if (!within)
            Combine(1.0, Q, t0 < 0.0 ? 0.0 : 1.0, dir, C);
        return evaluate(C);
    }

    Hyperbola hyperbola;
    HyperbolaOfLine(Q, dir, &hyperbola);
    const Hyperbola* hy = &hyperbola;
    // The gaps are positive where the arc is nearer than the disc. At zm both are positive once
    // the medial disc is ruled out: on a flat piece by the test below, on a tall one because the
    // bisector radius is negative there. This gives BisectorRoot one end of its sign change.
    auto upperGap = [&](double z) { return HyperbolaRadius(hy, z) - UpperBisectorRadius(z); };
    auto lowerGap = [&](double z) { return HyperbolaRadius(hy, z) - LowerBisectorRadius(z); };
    // The height in [zm, zEnd] where the curve crosses a bisector.
    auto crossing = [&](bool upper, double zEnd)
    {
        if (upper)
            return BisectorRoot(upperGap, zm, zEnd);
        return BisectorRoot(lowerGap, zm, zEnd);
    };
    if (m_flat)
    {
        if (HyperbolaRadius(hy, zm) < m_discRadius + eps)
        {
            double Y[3];
            lineAt(zm, Y);
            return medialDisc(Y);
        }
        // At zc the curve is no farther out than the centre, while a bisector radius is never
        // below rhoc. The gap therefore changes sign between zm and zc, and the crossing can be
        // searched without the foot from the centre.
        if (HyperbolaRadius(hy, zc) <= rhoc)
            return atHeight(crossing(zc >= zm, zc));
    }
    const double centre[2] = {zc, rhoc};
    double zf;
    MeridianPointHyperbolaDistance(centre, hy, &zf);
    const double Frho = HyperbolaRadius(hy, zf);
    if (InSector(zf, Frho))
    {
        if (std::hypot(zf - zc, Frho - rhoc) > R || std::abs(zf - zm) < eps)
            return atHeight(zf);
        if (zf > zm && UpperBisectorRadius(zf) - eps >= Frho)
            return atHeight(crossing(true, zf));
        if (zf < zm && LowerBisectorRadius(zf) - eps >= Frho)
            return atHeight(crossing(false, zf));
        return atHeight(zf);
    }
    // The foot from the centre is outside the sector, so the disc on that side takes over from the
    // arc.
    const bool upper = zf > zm;
    const double zRim = upper ? z1 : z0;
    const double rRim = upper ? r2 : r1;
    // A curve that passes the disc's height outside the rim is measured by its foot from the rim.
    // One that passes through the disc has its deepest point on the bisector, and the search
    // interval is cut at the disc's height.
    if ((upper ? zf > z1 : zf < z0) && HyperbolaRadius(hy, zRim) > rRim - eps)
    {
        const double rim[2] = {zRim, rRim};
        double zFoot;
        MeridianPointHyperbolaDistance(rim, hy, &zFoot);
        return atHeight(zFoot);
    }
    return atHeight(crossing(upper, upper ? std::min(zf, z1) : std::max(zf, z0)));
}

// Signed distance of the plane through Q with normal n. The frame is turned about z until n lies
// in the meridian x = 0; the plane then becomes the trace rho = w0 + A (z - zm), and the cases
// follow those of a line that meets the axis. normal starts as n and is replaced only when the
// plane is outside the piece or the foot from the centre is at mid-height.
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
            // Outside the piece the normal has to point from the piece to the plane, so an n that
            // points the other way is reversed; the lower side below does the same.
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
    // A negative w0 puts the trace beyond the axis. Negating the first two rows is a half turn
    // about z that brings it to positive radius. For n = (1, 0, 0), Q = (8, 0, 0) and r1 = r2 = 5,
    // h = 6, R = 5, z0 = 0, w0 goes from -8 to 8; A and kc are both 0, L is 7, and the result is 7
    // - 5 = 2 with the normal (1, 0, 0).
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
    // The foot F is taken on the outer side of the centre, as p has a positive rho component. If
    // it still falls beyond the axis, the trace's axis crossing replaces it, and S must be
    // measured again because the tests against R use it.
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
    // A disc limits the depth here: the deepest point is the trace's bisector crossing, and the
    // result is its height difference to that disc, negative inside.
    auto bisector = [&]()
    {
        const double z = NearBisectorCrossing(bottom, A, w0);
        if (contact)
            back(bottom ? LowerBisectorRadius(z) : UpperBisectorRadius(z), z, contact);
        return bottom ? z0 - z : z - z1;
    };
    if (lineNormal[0] * F[0] + lineNormal[1] * F[1] + lineOffset >= 0.0)
    {
        // The plane misses the arc. The contact is the point at distance R from the centre on the
        // ray to F, and the normal is the trace's outward normal p.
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
    // The trace passes outside the rim at the disc's height, so the rim is the contact. q0
    // completes the trace's equation pz z + prho rho + q0 = 0, and putting in the rim gives its
    // distance directly.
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

// The contact variants of the point, line and plane queries share the one buffer m_contactPoint,
// so a later contact call overwrites the earlier result. The distance variants pass null and leave
// the buffer alone, which is why they can be const.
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

// --- translation sweeps ------------------------------------------------------

long long AsyTonne::SearchSteps()
{
    return t_searchSteps;
}

void AsyTonne::ResetSearchSteps()
{
    t_searchSteps = 0;
}

// Surface point farthest along n: the arc point whose normal is n, or a rim when that point would
// lie past a disc. n must be neither zero nor parallel to the axis, since both lengths are divided
// by; the callers branch off the axis case first. For r1 = r2 = 5, h = 6, R = 5, z0 = 0 and n =
// (0.8, 0, 0.6), z is 6 and k is 6.25, giving (5, 0, 6), where arc and rim meet.
void AsyTonne::SupportPoint(const double n[3], double out[3]) const
{
    const double length = Length(n);
    const double u[3] = {n[0] / length, n[1] / length, n[2] / length};
    const double a = Length2(u);
    const double z = m_centreZ + m_arcRadius * u[2];
    if (z < m_zBottom)
        SetVector(out, m_bottomRadius * u[0] / a, m_bottomRadius * u[1] / a, m_zBottom);
    else if (z > m_zTop)
        SetVector(out, m_topRadius * u[0] / a, m_topRadius * u[1] / a, m_zTop);
    else
    {
        const double k = m_centreRho / a + m_arcRadius;
        SetVector(out, k * u[0], k * u[1], z);
    }
}

// Normal of the arc at S, from the centre of the meridian circle through S: the radial part is (a
// - rhoc) / R along S.xy. It has unit length only for S on the arc, as the division is by R and
// not by the measured distance. On the axis there is no radial direction, so the result is
// vertical.
void AsyTonne::ArcNormal(const double S[3], double out[3]) const
{
    const double a = Length2(S);
    const double R = m_arcRadius;
    if (a < kDegenerateLength)
    {
        SetVector(out, 0.0, 0.0, S[2] < m_centreZ ? -1.0 : 1.0);
        return;
    }
    const double k = (1.0 - m_centreRho / a) / R;
    SetVector(out, k * S[0], k * S[1], (S[2] - m_centreZ) / R);
}

// Times at which the point P enters and leaves the piece while the piece moves by t d, so that P
// runs along P - t d in the piece's frame. Returns 0 for a miss or 2 with t ascending; a graze
// gives the same time twice. The path is clipped by the two disc planes first, and the arc is
// solved for only when a disc does not already give both ends.
int AsyTonne::PointSweep(const Punkt* point, const double d[3], double t[2]) const
{
    const double eps = kDegenerateLength;
    const double* P = point->m_p;
    const double r1 = m_bottomRadius;
    const double r2 = m_topRadius;
    const double R = m_arcRadius;
    const double z0 = m_zBottom;
    const double z1 = m_zTop;
    const double zc = m_centreZ;
    const double rhoc = m_centreRho;
    const double outer = R + rhoc;
    if (Length(d) < eps)
        throw Werkzeugfehler();
    auto ordered = [&](double u, double v)
    {
        t[0] = std::min(u, v);
        t[1] = std::max(u, v);
        return 2;
    };
    const double a = Length2(d);
    const double rhoP = Length2(P);
    if (a < eps)
    {
        // Along the axis: the height range of the piece at the point's radius.
        double zLow = z0;
        double zHigh = z1;
        if (!(rhoP <= r1 && rhoP <= r2))
        {
            if (rhoP > outer)
                return 0;
            // Half the height of the arc's circle at the point's radius. A radius between the two
            // disc radii is cut by the arc on one side only, hence the limits at the disc heights.
            const double l = std::sqrt(std::max(0.0, R * R - (rhoP - rhoc) * (rhoP - rhoc)));
            zLow = std::max(z0, zc - l);
            zHigh = std::min(z1, zc + l);
            if (zLow > zHigh)
                return 0;
        }
        // Solves P.z - t d.z for the two heights. The sign of d.z decides which comes first, so
        // ordered has to sort them.
        return ordered((P[2] - zHigh) / d[2], (P[2] - zLow) / d[2]);
    }
    const double dd = d[0] * d[0] + d[1] * d[1];
    const double pd = P[0] * d[0] + P[1] * d[1];
    if (std::abs(d[2]) < eps)
    {
        // Horizontal: the circle of the point's height.
        if (P[2] < z0 || P[2] > z1)
            return 0;
        const double rhoMax = rhoc + std::sqrt(std::max(0.0, R * R - (P[2] - zc) * (P[2] - zc)));
        double x[2];
        const int count =
            SolveQuadratic(dd, -2.0 * pd, P[0] * P[0] + P[1] * P[1] - rhoMax * rhoMax, x);
        if (count == 0)
            return 0;
        if (count == 1)
            return ordered(x[0], x[0]);
        return ordered(x[0], x[1]);
    }
    auto X = [&](double s, double out[3]) { Combine(1.0, P, -s, d, out); };
    const double t0 = pd / dd;
    double C[3];
    X(t0, C);
    if (Length2(C) > outer + eps)
        return 0;
    const double tB = (P[2] - z0) / d[2];
    const double tT = (P[2] - z1) / d[2];
    double Pb[3], Pt[3];
    X(tB, Pb);
    X(tT, Pt);
    // From C the radius only grows along the path. If C is below the piece and the path is already
    // wider than the widest circle at the bottom plane, it cannot come closer higher up; the top
    // side follows likewise.
    if (C[2] < z0 && Length2(Pb) > outer + eps)
        return 0;
    if (C[2] > z1 && Length2(Pt) > outer + eps)
        return 0;
    const bool bottomFirst = tB <= tT;
    const double tLow = bottomFirst ? tB : tT;
    const double tHigh = bottomFirst ? tT : tB;
    const double* XLow = bottomFirst ? Pb : Pt;
    const double* XHigh = bottomFirst ? Pt : Pb;
    // A path that crosses a disc plane within the disc's radius enters or leaves there. If that
    // holds at both planes, the piece being convex, the path stays inside between them and the arc
    // is not needed.
    const bool lowIn = Length2(XLow) < (bottomFirst ? r1 : r2) + eps;
    const bool highIn = Length2(XHigh) < (bottomFirst ? r2 : r1) + eps;
    if (lowIn && highIn)
        return ordered(tLow, tHigh);

    if (std::abs(rhoc) < eps)
    {
        // The arc lies on a sphere about (0, 0, zc).
        const double E[3] = {P[0], P[1], P[2] - zc};
        double x[2];
        const int count = SolveQuadratic(Dot(d, d), -2.0 * Dot(d, E), Dot(E, E) - R * R, x);
        if (count == 0)
            return 0;
        if (count == 1)
        {
            // The sphere reaches beyond the discs, so a graze counts only between the times of the
            // two disc planes. With two roots the sphere's interval is cut to those times instead.
            if (x[0] < tLow || x[0] > tHigh)
                return 0;
            return ordered(x[0], x[0]);
        }
        if (count != 2)
            throw Werkzeugfehler();
        if (tHigh < x[0] || x[1] < tLow)
            return 0;
        return ordered(std::max(x[0], tLow), std::min(x[1], tHigh));
    }

    // The arc lies on the torus (|X|^2 + rhoc^2 - R^2)^2 = 4 rhoc^2 |X.xy|^2
    // about (0, 0, zc); lengths in units of S keep the quartic well scaled,
    // and a base point near the piece keeps its roots small.
    const double S = std::max(std::abs(rhoc), 1.0);
    double F = t0;
    const double* base = C;
    if (C[2] < z0 || C[2] > z1)
    {
        // The nearest point to the axis is outside the disc planes, so the base moves to the
        // path's end on the plane next to it. The two ends lie a full height apart, so a quarter
        // of the height is enough to tell which one is on that plane.
        const double plane = C[2] < z0 ? z0 : z1;
        const bool low = std::abs(XLow[2] - plane) < m_height / 4.0;
        F = low ? tLow : tHigh;
        base = low ? XLow : XHigh;
    }
    const double K[3] = {base[0] / S, base[1] / S, (base[2] - zc) / S};
    double H[3] = {d[0] / S, d[1] / S, d[2] / S};
    const double N = Length(H);
    for (double& x : H)
        x /= N;
    const double Bp = -2.0 * Dot(K, H);
    const double rs = rhoc / S;
    const double Rs = R / S;
    const double sum = Dot(K, K) + rs * rs - Rs * Rs;
    const double G = 4.0 * rs * rs;
    const double hxy = H[0] * H[0] + H[1] * H[1];
    const double kh = K[0] * H[0] + K[1] * H[1];
    const double kxy = K[0] * K[0] + K[1] * K[1];
    // Putting K - s H with |H| = 1 into the scaled torus equation gives a quartic in s with
    // leading coefficient 1. coeff holds it from the constant term upwards, while quartsolve takes
    // the highest first. s is a length in units of S, so the sweep time is F + s / N.
    const double coeff[5] = {sum * sum - G * kxy, 2.0 * Bp * sum + 2.0 * G * kh,
                             Bp * Bp + 2.0 * sum - G * hxy, 2.0 * Bp, 1.0};
    double roots[4];
    const int count = quartsolve(coeff[4], coeff[3], coeff[2], coeff[1], coeff[0], roots);
    if (count == 0)
    {
        // Without a disc hit, no root means a miss. With one, the path has to cross the arc
        // somewhere, so a quartic without roots is an error.
        if (!lowIn && !highIn)
            return 0;
        ThrowMissingSolution();
    }
    double accepted[4];
    int found = 0;
    for (int i = 0; i < count; ++i)
    {
        double s = roots[i];
        try
        {
            s = PolishRoot(4, coeff, s, 1);
        }
        catch (const MathFehler&)
        {
            // A flat spot of the quartic: the closed-form root stands.
        }
        const double ti = F + s / N;
        // The torus goes on past the disc planes, and roots out there do not belong to the piece.
        if (ti < tLow || ti > tHigh)
            continue;
        // For rhoc > 0 the mirror needs no test: it lies inside the arc's surface, and taking only
        // the first and last roots below passes over it.
        if (rhoc <= 0.0)
        {
            // The torus holds the arc and its mirror beyond the axis; a root
            // belongs to the arc when it lies nearer to the arc's circle.
            double Y[3];
            X(ti, Y);
            const double rho = Length2(Y);
            const double toArc = std::hypot(rho - rhoc, Y[2] - zc);
            const double toMirror = std::hypot(rho + rhoc, Y[2] - zc);
            if (!(std::abs(toArc - R) < eps || std::abs(toArc - R) < std::abs(toMirror - R)))
                continue;
        }
        accepted[found++] = ti;
    }
    // At most four roots: an insertion sort (std::sort here trips a false
    // array-bounds warning of the compiler).
    for (int i = 1; i < found; ++i)
        for (int j = i; j > 0 && accepted[j] < accepted[j - 1]; --j)
            std::swap(accepted[j], accepted[j - 1]);
    if (!lowIn && !highIn)
    {
        if (found == 0)
            return 0;
        return ordered(accepted[0], accepted[found - 1]);
    }
    if (found == 0)
        throw Werkzeugfehler();
    // A disc gives one end of the interval and the arc the other: the last root after an entry
    // through a disc, the first root before an exit through one.
    if (lowIn)
        return ordered(tLow, accepted[found - 1]);
    return ordered(accepted[0], tHigh);
}

// Finds a point of the piece on the plane n X + offset = 0 by cutting the segment between the two
// support points along n and -n, which lies within the convex piece. Returns 0 and leaves out
// untouched when the plane misses. For n = (0, 0, 1), offset = -2, z0 = 0 and h = 6 the segment is
// the axis, l is 2 / 6 and the point is (0, 0, 2).
int AsyTonne::PlaneSectionPoint(const double n[3], double offset, double out[3]) const
{
    const double eps = kDegenerateLength;
    if (Length(n) < eps)
        throw Werkzeugfehler();
    double P1[3], P2[3];
    if (Length2(n) < eps)
    {
        SetVector(P1, 0.0, 0.0, m_zBottom);
        SetVector(P2, 0.0, 0.0, m_zTop);
    }
    else
    {
        const double minus[3] = {-n[0], -n[1], -n[2]};
        SupportPoint(n, P1);
        SupportPoint(minus, P2);
    }
    double D[3];
    Combine(1.0, P2, -1.0, P1, D);
    const double l = (-offset - Dot(n, P1)) / Dot(n, D);
    // Written so that a NaN also fails the test; the tolerance keeps planes that just touch at an
    // end.
    if (!(l >= -eps && l <= 1.0 + eps))
        return 0;
    Combine(1.0, P1, l, D, out);
    return 1;
}

// Gives the extremes of the piece along n and -n: two single support points in general, or the two
// rim circles, each with its centre in m_first and its radius, when n is parallel to the axis.
// That case must be split off before SupportPoint, which divides by the horizontal part of n.
void AsyTonne::SupportFeatures(const double n[3], double, SupportFeature* maxSide,
                               SupportFeature* minSide) const
{
    if (Length2(n) < kDegenerateLength)
    {
        // Along the axis the rims are the extremes, bottom first whatever
        // the sign: the callers order the features by where they meet.
        *maxSide = SupportFeature();
        maxSide->m_kind = 2;
        SetVector(maxSide->m_first, 0.0, 0.0, m_zBottom);
        maxSide->m_radius = m_bottomRadius;
        *minSide = SupportFeature();
        minSide->m_kind = 2;
        SetVector(minSide->m_first, 0.0, 0.0, m_zTop);
        minSide->m_radius = m_topRadius;
        return;
    }
    const double minus[3] = {-n[0], -n[1], -n[2]};
    *maxSide = SupportFeature();
    *minSide = SupportFeature();
    SupportPoint(n, maxSide->m_first);
    SupportPoint(minus, minSide->m_first);
}

// Sign of the outward normal against d at a surface point S: 1 when the surface faces along d, -1
// when it faces against it, 0 when it is sideways within the tolerance. Between the discs the
// arc's normal alone decides.
int AsyTonne::NormalSide(const double S[3], const double d[3], const double*, int) const
{
    const double eps = kDegenerateLength;
    double arc[3];
    ArcNormal(S, arc);
    if (S[2] >= m_zBottom + eps && S[2] <= m_zTop - eps)
        return SignEps(Dot(arc, d));
    // On a disc; at its rim the arc's normal counts as well.
    const bool bottom = S[2] < m_zMid;
    const int disc = SignEps(bottom ? -d[2] : d[2]);
    if (Length2(S) < (bottom ? m_bottomRadius : m_topRadius) - eps)
        return disc;
    const int side = SignEps(Dot(arc, d));
    // At a rim the normals fill the cone between the disc's and the arc's. One positive border is
    // enough for 1, but -1 needs both negative, since only then does the whole cone face against
    // d.
    if (disc > 0 || side > 0)
        return 1;
    if (disc < 0 && side < 0)
        return -1;
    return 0;
}

namespace
{

// Where the meridian trace (z0 + t g, D - t nz) meets the circle about
// (zc, centreRho) of radius R, ascending; a trace that only grazes the circle
// within the touching band gives its nearest point.
int TraceCircleRoots(double g, double nz, double D, double z0, double zc, double centreRho,
                     double R, double t[2])
{
    // Needs g and nz from a unit normal: the leading coefficient is then 1 and t is a length along
    // the trace. half is half the linear coefficient, so the trace comes nearest to the circle's
    // centre at t = -half.
    const double F = centreRho - D;
    const double half = g * (z0 - zc) + nz * F;
    const double c = F * F + (z0 - zc) * (z0 - zc) - R * R;
    const int count = SolveQuadratic(1.0, 2.0 * half, c, t);
    if (count == 1 || count == 2)
        return count;
    // c + R^2 is the squared distance from the centre to the trace's start, and taking half^2 away
    // leaves the squared perpendicular distance.
    const double nearest = std::sqrt(std::max(0.0, c + R * R - half * half));
    if (nearest - R < kDegenerateLength)
    {
        t[0] = -half;
        return 1;
    }
    return 0;
}

} // namespace

// Finds when the piece, moving along e, meets and leaves the edge. The plane n X + a = 0 cuts the
// piece in a convex section, and the edge's line m X + b = 0 touches that section at its extremes
// P and Q along m. They come from a circle, from a meridian trace with disc chords, or from an
// angle search, depending on the tilt of n and of the edge. The search takes n and m as
// perpendicular unit vectors. sectionPoint is read only when the section is horizontal.
void AsyTonne::EdgeSweep(const Kante* edge, const double e[3], const double n[3], double a,
                         const double m[3], double b, double* tEin, int skipEin, double* uEin,
                         double* tAus, int skipAus, double* uAus, int, const double*, int,
                         const double*, const double* sectionPoint) const
{
    const double eps = kDegenerateLength;
    const double r1 = m_bottomRadius;
    const double r2 = m_topRadius;
    const double R = m_arcRadius;
    const double z0 = m_zBottom;
    const double z1 = m_zTop;
    const double zc = m_centreZ;
    const double rhoc = m_centreRho;
    // P and Q: the extremes of the section along +m and -m; sP and sQ: the
    // half-lengths of a disc chord that is the extreme itself.
    double P[3], Q[3];
    double sP = 0.0;
    double sQ = 0.0;
    const double g = Length2(n);
    const double edgeRise = edge->m_d[2] / edge->m_length;
    if (g < eps)
    {
        // A horizontal section: the circle at the section point's height.
        const double zs = sectionPoint[2];
        // Radius of the section circle, which the arc gives at each height between the discs; the
        // extremes are its two points along the horizontal part of m.
        const double w = rhoc + std::sqrt(std::max(0.0, R * R - (zs - zc) * (zs - zc)));
        const double mh = Length2(m);
        if (mh < eps)
            throw Werkzeugfehler();
        SetVector(P, w * m[0] / mh, w * m[1] / mh, zs);
        SetVector(Q, -w * m[0] / mh, -w * m[1] / mh, zs);
    }
    else if (std::abs(edgeRise) < eps)
    {
        // A horizontal edge: the extremes lie on the section's trace in the
        // meridian plane along n.xy, at signed radius rho.
        const double nz = n[2];
        // Signed radii of the trace at the two disc heights, D at the bottom and E at the top.
        // onTrace starts at D and climbs with t, so a smaller root is a lower point.
        const double D = (-a - z0 * nz) / g;
        const double E = (-a - z1 * nz) / g;
        auto at = [&](double rho, double z, double out[3])
        { SetVector(out, rho * n[0] / g, rho * n[1] / g, z); };
        auto onTrace = [&](double t, double out[3]) { at(D - t * nz, z0 + t * g, out); };
        auto roots = [&](bool right, double t[2])
        { return TraceCircleRoots(g, nz, D, z0, zc, right ? rhoc : -rhoc, R, t); };
        auto halfChord = [](double r, double x) { return std::sqrt(std::max(0.0, r * r - x * x)); };
        // Where the trace passes through a disc, the section ends in a chord of that disc parallel
        // to the edge, and the whole chord is the extreme. The point kept is its middle and s its
        // half-length: for r1 = 5 and D = 3 that is 4.
        const bool bottomCut = std::abs(D) <= r1;
        const bool topCut = std::abs(E) <= r2;
        double t[2];
        if (bottomCut && topCut)
        {
            at(D, z0, P);
            sP = halfChord(r1, D);
            at(E, z1, Q);
            sQ = halfChord(r2, E);
        }
        else if (topCut)
        {
            at(E, z1, Q);
            sQ = halfChord(r2, E);
            // The trace misses the bottom disc, so its lower end is on the arc: at positive radius
            // when D > r1, otherwise on the mirrored side, whose centre is at -rhoc. The smaller
            // root is that lower end.
            if (roots(D > r1, t) < 2)
                throw Werkzeugfehler();
            onTrace(t[0], P);
        }
        else if (bottomCut)
        {
            at(D, z0, P);
            sP = halfChord(r1, D);
            const int count = roots(E > r2, t);
            if (count < 2)
                throw Werkzeugfehler();
            onTrace(t[1], Q);
        }
        else if ((D > r1 && E > r2) || (D < -r1 && E < -r2))
        {
            // Beside both discs on one side: that side's arc alone.
            const int count = roots(D > r1, t);
            if (count == 0)
                throw Werkzeugfehler();
            onTrace(t[0], P);
            onTrace(t[count - 1], Q);
        }
        else
        {
            // Across the axis between the discs: in over the arc of the side
            // the trace starts on, out over the arc of the side it ends on.
            double tIn[2], tOut[2];
            if (roots(D > r1, tIn) < 2 || roots(E > r2, tOut) < 2)
                throw Werkzeugfehler();
            onTrace(tIn[0], P);
            onTrace(tOut[1], Q);
        }
    }
    else
    {
        // The extremes are the surface points whose normal lies in the plane
        // of n and m: the support points X(phi) of the arc's torus for
        // u = cos(phi) n + sin(phi) m, where they lie in the section plane.
        const double nm = n[0] * m[0] + n[1] * m[1];
        const double mm = m[0] * m[0] + m[1] * m[1];
        const double g2 = g * g;
        auto f = [&](double phi)
        {
            const double c = std::cos(phi);
            const double s = std::sin(phi);
            // f is n X(phi) + a multiplied by uxy R. The factor removes the division by uxy from
            // the support formula and, being non-negative, keeps the sign that the brackets depend
            // on.
            const double uxy = std::sqrt(std::max(0.0, c * c * g2 + 2.0 * s * c * nm + s * s * mm));
            return uxy * R * (R * c + a + zc * n[2]) + rhoc * R * (c * g2 + s * nm);
        };
        const double pi = 3.14159265358979323846;
        const double f0 = f(0.0);
        const double fPi = f(pi);
        double phi1, phi2;
        if (std::abs(f0) < kAngleRootZero)
            phi1 = phi2 = 0.0;
        else if (std::abs(fPi) < kAngleRootZero)
            phi1 = phi2 = pi;
        else if (f0 * fPi > 0.0)
        {
            // The plane only grazes the piece: the section is one point.
            phi1 = phi2 = std::abs(f0) < std::abs(fPi) ? 0.0 : pi;
        }
        else
        {
            // Turning u from n towards +m and towards -m gives one extreme on each side. f has the
            // same value at -pi and pi, so fPi serves both brackets, and the opposite signs tested
            // above put a root into each.
            phi1 = BracketRoot(f, 0.0, f0, pi, fPi, kAngleRootWidth,
                               {kAngleRootZero, true, &t_searchSteps});
            phi2 = BracketRoot(f, 0.0, f0, -pi, fPi, kAngleRootWidth,
                               {kAngleRootZero, true, &t_searchSteps});
        }
        auto support = [&](double phi, double out[3])
        {
            const double c = std::cos(phi);
            const double s = std::sin(phi);
            double u[3];
            Combine(c, n, s, m, u);
            const double uxy = Length2(u);
            if (R * uxy < kAngleRootZero)
                throw Werkzeugfehler();
            const double k = R + rhoc / uxy;
            SetVector(out, k * u[0], k * u[1], zc + R * u[2]);
        };
        support(phi1, P);
        support(phi2, Q);
        // A support point beyond a disc: the extreme is that disc chord's end.
        const double sgn = m[0] * n[1] - m[1] * n[0] < 0.0 ? -1.0 : 1.0;
        auto clamp = [&](double zd, double rd, bool above)
        {
            double* points[2] = {P, Q};
            const double c = (-a - zd * n[2]) / g;
            bool needed = false;
            for (double* x : points)
                needed = needed || (above ? x[2] > zd : x[2] < zd);
            if (!needed)
                return;
            if (std::abs(c) > rd + eps)
                throw Werkzeugfehler();
            // c is the signed distance of the disc's chord from the axis; for rd = 5 and c = 3 the
            // chord ends lie 4 to either side of its middle. sgn makes the end given to P the one
            // towards +m.
            const double half = std::sqrt(std::max(0.0, rd * rd - c * c));
            for (int i = 0; i < 2; ++i)
            {
                double* x = points[i];
                if (!(above ? x[2] > zd : x[2] < zd))
                    continue;
                const double side = i == 0 ? sgn : -sgn;
                SetVector(x, (c * n[0] + half * side * n[1]) / g,
                          (c * n[1] - half * side * n[0]) / g, zd);
            }
        };
        clamp(z1, r2, true);
        clamp(z0, r1, false);
    }

    const double me = Dot(m, e);
    // With m e near zero the motion does not carry the piece across the edge's line, so no meeting
    // time exists and the divisions below would fail.
    if (std::abs(me) < kProductZero)
        throw Werkzeugfehler();
    double lambdaP = -(Dot(m, P) + b) / me;
    double lambdaQ = -(Dot(m, Q) + b) / me;
    // An extreme X meets the edge's line when m (X + lambda e) + b = 0, and the smaller lambda is
    // the entry. The half-lengths must be swapped together with their points, as half takes P and
    // sP for the entry.
    if (lambdaP > lambdaQ)
    {
        for (int i = 0; i < 3; ++i)
            std::swap(P[i], Q[i]);
        std::swap(sP, sQ);
        std::swap(lambdaP, lambdaQ);
    }
    // A chord's half-length widens the accepted range of the edge parameter
    // by its share of the edge.
    const double length = edge->m_length;
    auto half = [&](bool entry)
    {
        const double* X0 = entry ? P : Q;
        const double lambda = entry ? lambdaP : lambdaQ;
        // With sP = 2 and an edge of length 10 the band is 0.2, so parameters from -0.2 to 1.2
        // pass: the chord then still overlaps the edge although its middle lies beyond the end.
        const double band = (entry ? sP : sQ) / length;
        double X[3];
        Combine(1.0, X0, lambda, e, X);
        const double u = edge->Parameter(X);
        *(entry ? uEin : uAus) = u;
        if (u < -band - eps || u > 1.0 + band + eps)
            ThrowEdgeParameter(entry, u);
        *(entry ? tEin : tAus) = lambda;
    };
    // A skipped side leaves both its time and its edge parameter unwritten, and its range is not
    // checked.
    if (!skipEin)
        half(true);
    if (!skipAus)
        half(false);
}

} // namespace prof
