/*
 * Thins out a 2d profile while keeping it near its input points. SimplifyProfilePolyline adds a
 * midpoint to each edge and first tries SimplifyWithinBand, which may place vertices off the input
 * points; when that gives a null pointer, or the tolerance is too small for it,
 * SimplifyByVertexSubset picks from the input points instead. Both use CornerMarker to flag points
 * that must stay and to fill a tolerance for each point. Coordinates of kSimplifyAbsent stand for
 * an intersection that does not exist.
 */
#include "foundation/tools/qvSimplifyProfilePolyline.h"

#include "foundation/misc/qvcadcamException.h"
#include "foundation/geometry/qvLineCircleHelpers.h"
#include "foundation/tools/qvToolTolerances.h"

#include <algorithm>
#include <cmath>

namespace cadcam
{

namespace
{

typedef qvTPoint2d<double> Vec;
typedef std::vector<Vec> Points;

Vec Add(const Vec& a, const Vec& b)
{
    return Vec(a.x + b.x, a.y + b.y);
}
Vec Scale(const Vec& a, double s)
{
    return Vec(a.x * s, a.y * s);
}

// Overflow-safe length.
double Length(const Vec& v)
{
    // Dividing by the larger component keeps the squares in range: for (3e200, 4e200) r is 0.75
    // and the result 4e200 * 1.25 = 5e200.
    const double ax = std::fabs(v.x), ay = std::fabs(v.y);
    const double big = std::max(ax, ay), small = std::min(ax, ay);
    if (big == 0)
        return 0;
    const double r = small / big;
    return big * std::sqrt(1 + r * r);
}

// Throws on a zero vector, so callers must pass the difference of distinct points.
Vec Normalized(const Vec& v)
{
    const double length = Length(v);
    if (length == 0)
        throw qvcadcamException(qvcadcamException::NULL_VECTOR_NORMALIZE);
    return Vec(v.x / length, v.y / length);
}

Vec Rotated(const Vec& v, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return Vec(c * v.x - s * v.y, s * v.x + c * v.y);
}

// The foot is clamped to the segment: for p (5,3), a (0,0), b (4,0) t is 20/16, cut to 1, and the
// distance is taken to b. A segment of no length is treated as the point a.
double DistanceToSegment(const Vec& p, const Vec& a, const Vec& b)
{
    const Vec d = b - a;
    const double dd = d.Dot(d);
    if (dd == 0)
        return Length(p - a);
    const double t = std::min(1.0, std::max(0.0, (p - a).Dot(d) / dd));
    return Length(p - Add(a, Scale(d, t)));
}

double DistanceToLine(const Vec& p, const Vec& origin, const Vec& unitDirection)
{
    return std::fabs(unitDirection.Cross(p - origin));
}

// One coordinate at or beyond the limit is enough, and the negated form makes NaN absent as well.
bool IsAbsent(const Vec& p)
{
    return !(std::fabs(p.x) < kSimplifyAbsent && std::fabs(p.y) < kSimplifyAbsent);
}

Points ReadPoints(const qv2dPolyLine<double>& polyline)
{
    Points points;
    points.reserve(polyline.GetPointCount());
    for (const misc::qvAutoPointer<qv2dPoint<double>>& p : polyline.GetPoints())
        points.push_back(p->GetCoordinates());
    return points;
}

bool IsClosedProfile(const qv2dPolyLine<double>& polyline)
{
    return polyline.GetPointCount() > 1 && polyline.IsClosed();
}

misc::qvAutoPointer<qv2dPolyLine<double>> NewPolyline()
{
    return misc::qvAutoPointer<qv2dPolyLine<double>>(new qv2dPolyLine<double>());
}

void Append(qv2dPolyLine<double>& polyline, const Vec& p)
{
    polyline.AddPoint(qv2dPoint<double>(p.x, p.y));
}

// A closed result gets its end from Close, so last goes unused; an open one needs last added
// because the subset loop stops before it.
void Finish(qv2dPolyLine<double>& result, bool closed, const Vec& last)
{
    if (closed)
    {
        if (result.GetPointCount() > 1)
            result.Close();
    }
    else
        Append(result, last);
}

// Finds narrow spikes, where both neighbours of a point lie in nearly the same direction, and
// marks the tip and the ends of its two flanks. m_p and m_tol are references, so the caller's
// vectors must outlive the marker.
class CornerMarker
{
public:
    CornerMarker(const Points& p, bool closed, double t, std::vector<double>& tol)
        : m_p(p), m_n(static_cast<int>(p.size())), m_closed(closed), m_t(t), m_tol(tol)
    {
    }

    std::vector<bool> Mark()
    {
        m_tol.assign(m_p.size(), m_t);
        std::vector<bool> corners(m_p.size(), false);
        if (m_n <= 3)
            return corners;
        for (int i = 1; i + 1 < m_n; ++i)
            TestSpike(i, i - 1, i + 1, corners);
        if (m_closed)
        {
            // The closing point repeats the first, so the neighbour before index 0 is m_n - 2.
            // Both copies then get the same flag and the smaller tolerance.
            TestSpike(0, m_n - 2, 1, corners);
            const bool joint = corners[0] || corners[m_n - 1];
            corners[0] = corners[m_n - 1] = joint;
            const double smaller = std::min(m_tol[0], m_tol[m_n - 1]);
            m_tol[0] = m_tol[m_n - 1] = smaller;
        }
        else
            corners[0] = corners[m_n - 1] = true;
        // Done after all walks, since a later Walk may write a tolerance to a point already
        // marked.
        for (int i = 0; i < m_n; ++i)
            if (corners[i])
                m_tol[i] = 0;
        return corners;
    }

private:
    void TestSpike(int i, int before, int after, std::vector<bool>& corners)
    {
        const Vec u = m_p[before] - m_p[i];
        const Vec v = m_p[after] - m_p[i];
        const double cross = u.Cross(v);
        // Skips straight runs, exact folds and repeated neighbours, which give no usable side;
        // this also leaves Walk a first step that it can normalize.
        if (!(std::fabs(cross) > kSimplifyExact && Length(u) > kSimplifyExact &&
              Length(v) > kSimplifyExact))
            return;
        const double angle = GetAngleBetweenVectors(qv2dPoint<double>(u), qv2dPoint<double>(v));
        if (!(angle < kSimplifySpikeAngle))
            return;
        // w tells on which side of the first flank the second lies. The opposite signs make each
        // walk stop when its flank turns toward the other one.
        const int w = cross > 0 ? 1 : -1;
        const int back = Walk(i, -1, w);
        const int forth = Walk(i, 1, -w);
        corners[back] = corners[forth] = corners[i] = true;
    }

    // The index after moving by step from k, or -1 when it leaves an open profile.
    int Next(int k, int step) const
    {
        const int next = k + step;
        if (!m_closed)
            return next < 0 || next >= m_n ? -1 : next;
        // The closing point repeats the first: walk over the distinct ones.
        const int m = m_n - 1;
        // The second modulo lifts negative results: with m 4, next -1 gives -1, then 3.
        return ((next % m) + m) % m;
    }

    // Follows a flank from the tip i and returns its end: the last point before a turn to the
    // given side or before an open end, or the first point more than 2 * m_t off the line of the
    // first step. If m_n visits find no end, it returns i, so a closed profile cannot keep it
    // circling.
    int Walk(int i, int step, int side)
    {
        const int first = Next(i, step);
        if (first < 0)
            return i;
        const Vec e = Normalized(m_p[first] - m_p[i]);
        int j = first;
        for (int visits = 0; visits < m_n; ++visits)
        {
            const int k = Next(j, step);
            if (k < 0)
                return j;
            const double cross = (m_p[j] - m_p[i]).Cross(m_p[k] - m_p[i]);
            if (std::fabs(cross) > kSimplifyExact && (cross > 0 ? 1 : -1) == side)
                return j;
            const double distance = DistanceToLine(m_p[k], m_p[i], e);
            if (distance > 2 * m_t + kSimplifyExact)
                return k;
            // Points on the flank get a tolerance in proportion to their offset, so one exactly on
            // the line gets 0.
            m_tol[k] = distance / kSimplifyWalkTolerance;
            j = k;
        }
        return i;
    }

    const Points& m_p;
    const int m_n;
    const bool m_closed;
    const double m_t;
    std::vector<double>& m_tol;
};

std::vector<bool> MarkPoints(const Points& p, bool closed, double t, std::vector<double>& tol)
{
    return CornerMarker(p, closed, t, tol).Mark();
}

bool CoversPoints(const Points& p, int from, int to, const Vec& a, const Vec& b, double t)
{
    for (int k = from; k <= to; ++k)
        if (DistanceToSegment(p[k], a, b) > t + kSimplifyExact)
            return false;
    return true;
}

} // namespace

// s is the sine of half the opening angle, from 0 to 1: radius 5 at distance 10 gives 0.5, so the
// rays stand 30 degrees either side of direction. ray1 is the clockwise edge and ray2 the
// counterclockwise one, an order WedgeContains depends on.
qvDirectionWedge MakeWedgeTowardCircle(const Vec& apex, const Vec& direction, double s)
{
    const double a = std::asin(s);
    qvDirectionWedge wedge;
    wedge.apex = apex;
    wedge.ray1 = Normalized(Rotated(direction, -a));
    wedge.ray2 = Normalized(Rotated(direction, a));
    return wedge;
}

bool WedgeContains(const qvDirectionWedge& wedge, const Vec& point)
{
    const Vec v = point - wedge.apex;
    const double c1 = wedge.ray1.Cross(v), c2 = wedge.ray2.Cross(v);
    if (c1 > kSimplifyExact && c2 < -kSimplifyExact)
        return true;
    // The rays themselves belong to the wedge, and the dot product rules out points behind the
    // apex. A wedge of zero width can contain points through these tests alone.
    if (std::fabs(c1) <= kSimplifyExact && wedge.ray1.Dot(v) >= -kSimplifyExact)
        return true;
    return std::fabs(c2) <= kSimplifyExact && wedge.ray2.Dot(v) >= -kSimplifyExact;
}

bool IsWithinDistance(const qvDirectionWedge& wedge, const Vec& point, double d)
{
    return Length(point - wedge.apex) <= d + kSimplifyExact;
}

// Returns true, with the wedge unchanged, when the wedge and the directions to the circle do not
// overlap. Otherwise the wedge shrinks to the overlap: rays at -30 and 30 degrees against a circle
// seen from -10 to 50 give -10 to 30.
bool NarrowWedge(qvDirectionWedge& wedge, const Vec& point, double radius)
{
    const double distance = Length(point - wedge.apex);
    if (distance <= radius + kSimplifyExact)
        return false;
    const qvDirectionWedge other =
        MakeWedgeTowardCircle(wedge.apex, point - wedge.apex, std::min(radius / distance, 1.0));
    if (WedgeContains(other, Add(wedge.apex, wedge.ray1)) &&
        WedgeContains(other, Add(wedge.apex, wedge.ray2)))
        return false;
    const bool first = WedgeContains(wedge, Add(wedge.apex, other.ray1));
    const bool second = WedgeContains(wedge, Add(wedge.apex, other.ray2));
    if (!first && !second)
        return true;
    if (first)
        wedge.ray1 = other.ray1;
    if (second)
        wedge.ray2 = other.ray2;
    return false;
}

void IntersectLineWithCircle(const Vec& apex, const Vec& direction, const Vec& centre,
                             double radius, Vec& first, Vec& second)
{
    const Vec absent(kSimplifyAbsent, kSimplifyAbsent);
    first = second = absent;
    const Vec unit = Normalized(direction);
    const Vec v = centre - apex;
    const double e = DistanceToLine(centre, apex, unit);
    if (e > radius + kSimplifyExact)
        return;
    // Uses the direction to the centre rather than unit, so the points lie toward the circle even
    // if unit points away.
    if (e <= kSimplifyExact)
    {
        const double length = Length(v);
        const Vec u = Normalized(v);
        first = Add(apex, Scale(u, length - radius));
        second = Add(apex, Scale(u, length + radius));
        return;
    }
    const Vec foot = Add(apex, Scale(unit, v.Dot(unit)));
    const double along = Length(foot - apex);
    if (along <= kSimplifyExact)
        return;
    // With radius 5 and e 3 the half chord h is 4, so a foot 10 from the apex gives points at 6
    // and 14. The max covers an e slightly above radius, which the tolerance above lets through.
    const double h = std::sqrt(std::max(radius * radius - e * e, 0.0));
    const Vec u = Scale(foot - apex, 1.0 / along);
    first = Add(apex, Scale(u, along - h));
    second = Add(apex, Scale(u, along + h));
}

// points[0] and points[1] lie on the line of ray2, points[2] and points[3] on that of ray1.
qvBandRegion IntersectWedgeWithCircle(const qvDirectionWedge& wedge, const Vec& centre,
                                      double radius)
{
    qvBandRegion region;
    IntersectLineWithCircle(wedge.apex, wedge.ray2, centre, radius, region.points[0],
                            region.points[1]);
    IntersectLineWithCircle(wedge.apex, wedge.ray1, centre, radius, region.points[2],
                            region.points[3]);
    return region;
}

std::vector<bool> MarkProfileCorners(const qv2dPolyLine<double>& profile, double tolerance,
                                     std::vector<double>& perPointTolerance)
{
    return MarkPoints(ReadPoints(profile), IsClosedProfile(profile), tolerance, perPointTolerance);
}

// Greedy: from each anchor the end moves on while the skipped points stay within tolerance of the
// chord, and it stops at a corner. With tolerance 0.1 and no inner corner, (0,0), (1,0.01), (2,0),
// (3,5) loses its second point but keeps (2,0), which is about 1.7 off the chord to (3,5).
misc::qvAutoPointer<qv2dPolyLine<double>>
SimplifyByVertexSubset(const qv2dPolyLine<double>& profile, double tolerance)
{
    misc::qvAutoPointer<qv2dPolyLine<double>> result = NewPolyline();
    const Points p = ReadPoints(profile);
    if (p.size() <= 2)
    {
        for (const Vec& point : p)
            Append(*result, point);
        return result;
    }
    const bool closed = IsClosedProfile(profile);
    // MarkPoints has to fill this, but the corner flags are all that is used here; the cover check
    // works with the plain tolerance.
    std::vector<double> tol;
    const std::vector<bool> corners = MarkPoints(p, closed, tolerance, tol);
    const int last = static_cast<int>(p.size()) - 1;
    int anchor = 0;
    while (anchor < last)
    {
        int end = anchor + 1;
        while (!corners[end] && end < last &&
               CoversPoints(p, anchor + 1, end, p[anchor], p[end + 1], tolerance))
            ++end;
        Append(*result, p[anchor]);
        anchor = end;
    }
    Finish(*result, closed, p[last]);
    return result;
}

// Each pass picks a vertex from the current region, narrows a wedge of directions through the
// tolerance circles of the following points, then cuts the wedge with the circle of the point
// reached to get the next region. A null pointer means that the search failed.
misc::qvAutoPointer<qv2dPolyLine<double>> SimplifyWithinBand(const qv2dPolyLine<double>& profile,
                                                             double tolerance)
{
    const Points p = ReadPoints(profile);
    if (p.size() <= 2)
    {
        misc::qvAutoPointer<qv2dPolyLine<double>> copy = NewPolyline();
        for (const Vec& point : p)
            Append(*copy, point);
        return copy;
    }
    const bool closed = IsClosedProfile(profile);
    std::vector<double> tol;
    const std::vector<bool> corners = MarkPoints(p, closed, tolerance, tol);
    const int n = static_cast<int>(p.size());
    const int last = n - 1;
    const double t = tolerance;

    // anchors[i] is the input index at which result[i] was placed, so the two grow together.
    Points result;
    std::vector<int> anchors;
    int anchor = 0;
    qvBandRegion region;
    {
        const Vec d = p[1] - p[0];
        const Vec normal = Normalized(Vec(-d.y, d.x));
        // The first region is the width of the band at p[0]; p[0] itself becomes a candidate as
        // the midpoint of the pair.
        region.points[0] = region.points[2] = Add(p[0], Scale(normal, tol[0]));
        region.points[1] = region.points[3] = Add(p[0], Scale(normal, -tol[0]));
    }
    qvDirectionWedge previousWedge;
    bool havePreviousWedge = false;

    // Stepping back can repeat work, so the bound ends a search that makes no headway.
    for (int steps = 0; steps <= kSimplifyStepsPerPoint * n; ++steps)
    {
        const Vec* c = region.points;
        std::vector<Vec> candidates;
        if (corners[anchor])
            candidates.push_back(p[anchor]);
        else
        {
            const Vec mids[6] = {Scale(Add(c[0], c[1]), 0.5), Scale(Add(c[2], c[3]), 0.5),
                                 Scale(Add(c[0], c[2]), 0.5), Scale(Add(c[0], c[3]), 0.5),
                                 Scale(Add(c[1], c[2]), 0.5), Scale(Add(c[1], c[3]), 0.5)};
            candidates.assign(c, c + 4);
            candidates.insert(candidates.end(), mids, mids + 6);
            // Offers the start point as the first candidate so that the closing edge can end
            // exactly on it.
            if (anchor == last && closed && !result.empty())
                candidates.front() = result.front();
        }

        bool found = false;
        int bestReach = -1;
        Vec bestPoint;
        qvDirectionWedge bestWedge;
        for (const Vec& r : candidates)
        {
            if (IsAbsent(r))
                continue;
            if (!result.empty() &&
                !CoversPoints(p, anchors.empty() ? 0 : anchors.back(), anchor, result.back(), r, t))
                continue;
            if (anchor == last)
            {
                misc::qvAutoPointer<qv2dPolyLine<double>> polyline = NewPolyline();
                for (const Vec& point : result)
                    Append(*polyline, point);
                Finish(*polyline, closed, r);
                return polyline;
            }
            int x = anchor + 1;
            // Points within t of r put no limit on the direction and are passed over.
            while (x < last && !corners[x] && Length(p[x] - r) <= t + kSimplifyExact)
                ++x;
            const double reachLength = Length(p[x] - r);
            const double s =
                reachLength < kSimplifyMinReach ? 0.0 : std::min(tol[x] / reachLength, 1.0);
            qvDirectionWedge wedge = MakeWedgeTowardCircle(r, p[x] - r, s);
            int reach = x;
            if (!corners[x] && x != last)
                for (int k = x + 1; k <= last; ++k)
                {
                    if (NarrowWedge(wedge, p[k], tol[k]))
                        break;
                    reach = k;
                    if (corners[k] || k == last)
                        break;
                }
            // A start point that lies outside the wedge and farther than t from r costs a closed
            // line one point of reach.
            if (closed && !result.empty() && !WedgeContains(wedge, result.front()) &&
                !IsWithinDistance(wedge, result.front(), t))
                --reach;
            // The farthest reach wins; equal reaches are settled by closeness to the anchor point.
            const bool better =
                !found || reach > bestReach ||
                (reach == bestReach &&
                 Length(r - p[anchor]) < Length(bestPoint - p[anchor]) - kSimplifyExact);
            if (better)
            {
                found = true;
                bestReach = reach;
                bestPoint = r;
                bestWedge = wedge;
            }
        }

        if (found)
        {
            result.push_back(bestPoint);
            const Vec anchorPoint = p[anchor];
            anchors.push_back(anchor);
            anchor = std::max(bestReach, anchor);
            // An anchor that stays in place, or moves to equal coordinates, shrinks the region to
            // that single point instead of cutting the wedge.
            if (p[anchor].x == anchorPoint.x && p[anchor].y == anchorPoint.y)
                region.points[0] = region.points[1] = region.points[2] = region.points[3] =
                    p[anchor];
            else
                region = IntersectWedgeWithCircle(bestWedge, p[anchor], tol[anchor]);
            previousWedge = bestWedge;
            havePreviousWedge = true;
        }
        else
        {
            if (!havePreviousWedge || anchor <= 0)
                return misc::qvAutoPointer<qv2dPolyLine<double>>();
            // No candidate passed, so the last wedge is cut again at the circle one point earlier.
            --anchor;
            region = IntersectWedgeWithCircle(previousWedge, p[anchor], tol[anchor]);
        }
        if (IsAbsent(region.points[0]) && IsAbsent(region.points[1]) &&
            IsAbsent(region.points[2]) && IsAbsent(region.points[3]))
            return misc::qvAutoPointer<qv2dPolyLine<double>>();
    }
    return misc::qvAutoPointer<qv2dPolyLine<double>>();
}

void SimplifyProfilePolyline(qv2dPolyLine<double>& profile, double tolerance)
{
    if (profile.GetPointCount() < 4)
        return;
    // n points become 2n - 1, so the band search also checks places halfway along each edge.
    qv2dPolyLine<double> dense;
    const Points p = ReadPoints(profile);
    for (size_t i = 0; i < p.size(); ++i)
    {
        if (i > 0)
            dense.AppendPoint(misc::qvAutoPointer<qv2dPoint<double>>(
                new qv2dPoint<double>(Add(p[i - 1], Scale(p[i] - p[i - 1], 0.5)))));
        dense.AppendPoint(misc::qvAutoPointer<qv2dPoint<double>>(new qv2dPoint<double>(p[i])));
    }
    misc::qvAutoPointer<qv2dPolyLine<double>> result;
    if (tolerance > kSimplifyMinBandTolerance)
        result = SimplifyWithinBand(dense, tolerance);
    // The fallback works on the undivided profile, so no added midpoint can end up as a vertex.
    if (result.IsNull())
        result = SimplifyByVertexSubset(profile, tolerance);
    profile = *result;
}

} // namespace cadcam
