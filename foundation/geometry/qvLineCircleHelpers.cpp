/*
 * Plane geometry on lines, segments and circles, plus the projection of a point on a plane.
 * CutGeometryByCircle keeps the parts of a segment outside a circle, using the ordered crossing
 * parameters that GetLineCircleParameters finds. ClassifySegmentIntersection first looks for near
 * contacts, then solves proper crossings, and leaves parallel or alongside segments to
 * ClassifyAlongside. Results are small integer codes whose meaning differs between the functions,
 * so a caller must not mix them.
 */
#include "foundation/geometry/qvLineCircleHelpers.h"

#include "foundation/geometry/SquareEquation.h"
#include "foundation/geometry/qvGeometryTolerances.h"
#include "foundation/geometry/qvPolygonTolerances.h"

#include <algorithm>
#include <cmath>

namespace cadcam
{

namespace
{

typedef qvTPoint2d<double> Vec;

// Positive when v lies counter-clockwise of u, zero when they are parallel.
double Cross(const Vec& u, const Vec& v)
{
    return u.x * v.y - u.y * v.x;
}
double Dot(const Vec& u, const Vec& v)
{
    return u.x * v.x + u.y * v.y;
}
Vec Add(const Vec& p, double t, const Vec& d)
{
    return Vec(p.x + t * d.x, p.y + t * d.y);
}
bool SameCoordinates(const Vec& p, const Vec& q)
{
    return p.x == q.x && p.y == q.y;
}

// Distance of p from S->E where the foot lies strictly inside, else -1.
double InteriorDistance(const Vec& s, const Vec& e, const Vec& p)
{
    // A segment without length is measured as a point, which also keeps the division by Dot(d, d)
    // from dividing by zero.
    if (SameCoordinates(s, e))
        return (s - p).Length();
    const Vec d = e - s;
    const double param = Dot(p - s, d) / Dot(d, d);
    if (param <= kHelperZero || param >= 1.0 - kHelperZero)
        return -1.0;
    return (p - Add(s, param, d)).Length();
}

// Overlap of two parallel (or alongside) segments.
int ClassifyAlongside(const qv2dLine<double>& a, const qv2dLine<double>& b, const Vec& a1,
                      const Vec& a2, const Vec& b1, const Vec& b2, qv2dPoint<double>& point,
                      double tolerance)
{
    const Vec dA = a2 - a1;
    const double length = dA.Length();
    if (length == 0.0)
    {
        // A has no direction to project on: it is a point on or off B.
        if (b.GetSegmentDistance(qv2dPoint<double>(a1)) > tolerance)
            return 0;
        point.SetCoordinates(a1);
        return 2;
    }
    // For parallel segments one end of B is enough, as the other lies equally far from A's line.
    if (a.GetLineDistance(qv2dPoint<double>(b1)) > tolerance)
        return 0;
    // Positions of B's ends along A, as lengths from a1. With A from 0 to 10 and B from 12 to 6
    // they are swapped to 6 and 12; the overlap runs from 6 to 10, so the point is at 8 and the
    // result is 3.
    double lo = Dot(b1 - a1, dA) / length;
    double hi = Dot(b2 - a1, dA) / length;
    Vec loPoint = b1;
    Vec hiPoint = b2;
    if (hi < lo)
    {
        std::swap(lo, hi);
        std::swap(loPoint, hiPoint);
    }
    if (std::max(lo, 0.0) > std::min(hi, length) + tolerance)
        return 0;
    const Vec start = lo < 0.0 ? a1 : loPoint;
    const Vec end = hi > length ? a2 : hiPoint;
    point.SetCoordinates(Vec((start.x + end.x) / 2.0, (start.y + end.y) / 2.0));
    // An overlap no longer than the tolerance counts as a touch (2), a longer one as a shared
    // stretch (3).
    return (end - start).Length() <= tolerance ? 2 : 3;
}

} // namespace

qvTPoint3d<double> ProjectPointOnPlane(const qvTPoint3d<double>& point,
                                       const qvTPoint3d<double>& normal, double offset)
{
    // The signed distance from the plane, provided the normal has unit length: point (1,2,5),
    // normal (0,0,1) and offset 3 give 2, so z becomes 3.
    const double e = point.x * normal.x + point.y * normal.y + point.z * normal.z - offset;
    return qvTPoint3d<double>(point.x - e * normal.x, point.y - e * normal.y,
                              point.z - e * normal.z);
}

// The clockwise turn from a to b in degrees, from 0 to below 360: from (1,0) to (0,1) is 270, to
// (0,-1) is 90. A zero vector has no direction and throws.
double GetAngleBetweenVectors(const qv2dPoint<double>& a, const qv2dPoint<double>& b)
{
    const Vec& u = a.GetCoordinates();
    const Vec& v = b.GetCoordinates();
    const double length = std::sqrt(Dot(u, u) * Dot(v, v));
    if (length == 0.0)
        throw misc::qvException(0, "Unable to calculate angle between vectors", nullptr);
    const double c = Dot(u, v) / length;
    // Rounding can push the cosine just past 1 or -1, where acos would return NaN.
    if (c >= 1.0)
        return 0.0;
    if (c <= -1.0)
        return 180.0;
    const double theta = std::acos(c) * kRadiansToDegrees;
    return Cross(u, v) > 0.0 ? 360.0 - theta : theta;
}

// Treats both lines as endless, so t and u may fall outside 0 ... 1. Returns 0 for separate
// parallels, leaving the outputs untouched, 1 for a crossing and 3 for lines that coincide, where
// A's start is reported.
int IntersectLines(const qv2dLine<double>& a, const qv2dLine<double>& b, qv2dPoint<double>& point,
                   double& t, double& u)
{
    const Vec a1 = a.GetStartPoint()->GetCoordinates();
    const Vec dA = a.GetEndPoint()->GetCoordinates() - a1;
    const Vec b1 = b.GetStartPoint()->GetCoordinates();
    const Vec dB = b.GetEndPoint()->GetCoordinates() - b1;
    const double d = Cross(dA, dB);
    if (std::fabs(d) <= kHelperZero)
    {
        if (std::fabs(Cross(dA, b1 - a1)) > kHelperZero)
            return 0;
        point.SetCoordinates(a1);
        t = 0.0;
        u = 0.0;
        return 3;
    }
    const Vec ab = a1 - b1;
    // Solves a1 + t dA = b1 + u dB by crossing both sides with dB and with dA. For (0,0)-(4,0) and
    // (1,-1)-(1,1), d is 8, t is 0.25 and u is 0.5.
    t = Cross(dB, ab) / d;
    u = Cross(dA, ab) / d;
    point.SetCoordinates(Add(a1, t, dA));
    return 1;
}

// Returns 1 with t1 <= t2 as fractions of the line, which may lie outside 0 ... 1. Returns 2 for a
// line without length sitting on the circle, and 0 when both ends are inside or the equation gives
// no usable roots; t1 and t2 are then 0.
int GetLineCircleParameters(const qv2dLine<double>& line,
                            const misc::qvAutoPointer<qv2dPoint<double>>& centre, double radius,
                            double& t1, double& t2)
{
    t1 = 0.0;
    t2 = 0.0;
    const Vec s = line.GetStartPoint()->GetCoordinates();
    const Vec e = line.GetEndPoint()->GetCoordinates();
    const Vec c = centre->GetCoordinates();
    if (SameCoordinates(s, e) && std::fabs((s - c).Length() - radius) <= kHelperZero)
        return 2;
    const double limit = radius * radius - kHelperSquaredZero;
    const Vec sc = s - c;
    const Vec ec = e - c;
    if (Dot(sc, sc) < limit && Dot(ec, ec) < limit)
        return 0;
    const Vec d = e - s;
    // Putting s + t d into the circle's equation gives these coefficients; the last one is |s -
    // c|² - radius² written out.
    SquareEquation equation(Dot(d, d), 2.0 * Dot(d, sc),
                            Dot(c, c) + Dot(s, s) - 2.0 * Dot(c, s) - radius * radius);
    double root1 = 0.0;
    double root2 = 0.0;
    const int kind = equation.Solve(root1, root2);
    if (kind != 0 && kind != 2)
        return 0;
    equation.RefineRoot(root1);
    equation.RefineRoot(root2);
    equation.FixRootsNearZero(root1, root2);
    t1 = std::min(root1, root2);
    t2 = std::max(root1, root2);
    return 1;
}

// Returns 0 when the line stays whole, 1 when it was cut, and 2 when nothing is left, which
// includes a line without length wherever it lies. Pieces not needed stay null.
int CutGeometryByCircle(const qv2dLine<double>& line,
                        const misc::qvAutoPointer<qv2dPoint<double>>& centre, double radius,
                        misc::qvAutoPointer<qv2dLine<double>>& first,
                        misc::qvAutoPointer<qv2dLine<double>>& second)
{
    typedef misc::qvAutoPointer<qv2dPoint<double>> PointPtr;
    typedef misc::qvAutoPointer<qv2dLine<double>> LinePtr;
    first = LinePtr();
    second = LinePtr();
    const PointPtr startPoint = line.GetStartPoint();
    const PointPtr endPoint = line.GetEndPoint();
    const Vec s = startPoint->GetCoordinates();
    const Vec e = endPoint->GetCoordinates();
    const Vec c = centre->GetCoordinates();
    if (SameCoordinates(s, e))
        return 2;
    const double limit = radius * radius + kHelperSquaredZero;
    const Vec sc = s - c;
    const Vec ec = e - c;
    // A disc is convex, so a segment with both ends in it lies in it entirely. Past this test one
    // end is outside, so GetLineCircleParameters cannot return 0 for two inner ends below.
    if (Dot(sc, sc) <= limit && Dot(ec, ec) <= limit)
        return 2;
    auto whole = [&]() { return LinePtr(new qv2dLine<double>(startPoint, endPoint)); };
    if (line.GetLineDistance(*centre) >= radius - kHelperZero)
    {
        first = whole();
        return 0;
    }
    double t1 = 0.0;
    double t2 = 0.0;
    if (GetLineCircleParameters(line, centre, radius, t1, t2) != 1)
    {
        // The line passes the circle, so this is rounding: keep it whole.
        first = whole();
        return 0;
    }
    const Vec d = e - s;
    auto crossing = [&](double t) { return PointPtr(new qv2dPoint<double>(Add(s, t, d))); };
    const double low = -kHelperZero;
    const double high = 1.0 + kHelperZero;
    // The circle is entered before the start. If it is also left before the start, it lies behind
    // the line; if left within the line, only the tail remains; if left after the end, the whole
    // line is covered.
    if (t1 < low)
    {
        if (t2 < low)
        {
            first = whole();
            return 0;
        }
        if (t2 <= high)
        {
            first = LinePtr(new qv2dLine<double>(crossing(t2), endPoint));
            return 1;
        }
        return 2;
    }
    if (t1 > high)
    {
        first = whole();
        return 0;
    }
    // The start is outside. From (-4,0) to (4,0) with radius 2 about the origin, t1 is 0.25 and t2
    // is 0.75, so the pieces end at x = -2 and begin again at x = 2. If t2 lies beyond the end,
    // there is no second piece.
    first = LinePtr(new qv2dLine<double>(startPoint, crossing(t1)));
    if (t2 >= low && t2 <= high)
        second = LinePtr(new qv2dLine<double>(crossing(t2), endPoint));
    return 1;
}

// Returns 0 for no contact, 1 for a crossing inside both segments, 2 for contact at a single point
// and 3 for a shared stretch, with its middle as the point.
int ClassifySegmentIntersection(const qv2dLine<double>& a, const qv2dLine<double>& b,
                                const misc::qvAutoPointer<qv2dPoint<double>>& point,
                                double tolerance)
{
    const Vec a1 = a.GetStartPoint()->GetCoordinates();
    const Vec a2 = a.GetEndPoint()->GetCoordinates();
    const Vec b1 = b.GetStartPoint()->GetCoordinates();
    const Vec b2 = b.GetEndPoint()->GetCoordinates();
    qv2dPoint<double>& out = *point;
    const Vec dA = a2 - a1;
    const Vec dB = b2 - b1;

    bool alongside = false;
    if (tolerance != 0.0)
    {
        const double d[4] = {InteriorDistance(b1, b2, a1), InteriorDistance(b1, b2, a2),
                             InteriorDistance(a1, a2, b1), InteriorDistance(a1, a2, b2)};
        const Vec ends[4] = {a1, a2, b1, b2};
        // The value -1 marks an end whose foot is not inside the other segment. A largest value
        // within the tolerance therefore means that each end with a foot inside is close, so the
        // segments run side by side even if not exactly parallel.
        const double largest = *std::max_element(d, d + 4);
        if (largest != -1.0 && largest <= tolerance)
        {
            alongside = true;
        }
        else
        {
            int nearest = -1;
            for (int i = 0; i < 4; ++i)
            {
                if (d[i] != -1.0 && (nearest < 0 || d[i] < d[nearest]))
                    nearest = i;
            }
            // Only some end is close to the other segment, as in a T joint, and that end itself is
            // reported. On equal distances the earlier one wins, A's ends before B's.
            if (nearest >= 0 && d[nearest] < tolerance)
            {
                out.SetCoordinates(ends[nearest]);
                return 2;
            }
        }
    }

    const double det = Cross(dA, dB);
    if (!alongside && std::fabs(det) > kHelperZero)
    {
        // A shared end is returned with its exact coordinates instead of a computed crossing that
        // may carry rounding.
        if (SameCoordinates(a1, b1) || SameCoordinates(a1, b2))
        {
            out.SetCoordinates(a1);
            return 2;
        }
        if (SameCoordinates(a2, b1) || SameCoordinates(a2, b2))
        {
            out.SetCoordinates(a2);
            return 2;
        }
        const double lengthA = dA.Length();
        const double lengthB = dB.Length();
        // Scaled by the segment lengths, m and n are distances from a1 and b1, so the tolerance is
        // compared as a length along either segment.
        const double m = lengthA * Cross(b1 - a1, dB) / det;
        const double n = lengthB * Cross(b1 - a1, dA) / det;
        if (m < -tolerance || m > lengthA + tolerance || n < -tolerance || n > lengthB + tolerance)
            return 0;
        // A crossing near an end snaps to that end and becomes a touch. A's ends are tried first,
        // so they win where ends of both segments qualify.
        if (std::fabs(m) <= tolerance)
            out.SetCoordinates(a1);
        else if (std::fabs(m - lengthA) <= tolerance)
            out.SetCoordinates(a2);
        else if (std::fabs(n) <= tolerance)
            out.SetCoordinates(b1);
        else if (std::fabs(n - lengthB) <= tolerance)
            out.SetCoordinates(b2);
        else
        {
            out.SetCoordinates(Add(a1, m / lengthA, dA));
            return 1;
        }
        return 2;
    }
    return ClassifyAlongside(a, b, a1, a2, b1, b2, out, tolerance);
}

} // namespace cadcam
