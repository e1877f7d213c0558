/*
 * Decides whether a closed polyline touches or crosses itself. HasSelfIntersections checks the
 * segment lengths, then either tests pairs or runs a sweep over the segment ends in x order. The
 * sweep keeps the segments it currently cuts in a set ordered from top to bottom and tests for
 * crossings only between neighbours there. That order is computed from one moving sweep point
 * which all records refer to, so it holds only because the search stops at the first contact
 * found.
 */
#include "foundation/geometry/qvPolyLineSelfIntersection.h"

#include "foundation/geometry/qvPolygonTolerances.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <set>
#include <vector>

namespace cadcam
{

namespace
{

typedef qvTPoint2d<double> Vec;
typedef misc::qvAutoPointer<qv2dLine<double>> LinePtr;

double Cross(const Vec& u, const Vec& v)
{
    return u.x * v.y - u.y * v.x;
}
double Dot(const Vec& u, const Vec& v)
{
    return u.x * v.x + u.y * v.y;
}
int Sign(double v)
{
    return v > 0.0 ? 1 : (v < 0.0 ? -1 : 0);
}

const Vec& Start(const qv2dLine<double>& line)
{
    return line.GetStartPoint()->GetCoordinates();
}
const Vec& End(const qv2dLine<double>& line)
{
    return line.GetEndPoint()->GetCoordinates();
}

std::vector<LinePtr> CollectSegments(const qv2dPolyLine<double>& polyline)
{
    std::vector<LinePtr> segments;
    const qv2dPolyLine<double>::SegmentIterator end = polyline.SegmentsEnd();
    for (qv2dPolyLine<double>::SegmentIterator it = polyline.SegmentsBegin(); it != end; it++)
        segments.push_back(*it);
    return segments;
}

// The cross product is not divided by the segment length, so tolerance bounds the distance from
// the line times that length. The x test needs s.x <= e.x, as in segments directed in event order;
// y may run either way.
bool ContainsPoint(const Vec& s, const Vec& e, const Vec& p, double tolerance)
{
    return std::fabs(Cross(p - s, e - s)) <= tolerance && s.x <= p.x && p.x <= e.x &&
           std::min(s.y, e.y) <= p.y && p.y <= std::max(s.y, e.y);
}

// The second cross product of each pair has its operands reversed, so ends on opposite sides give
// equal signs and a product of 1. An end exactly on the other line gives 0 and is no proper
// crossing.
bool CrossProperly(const Vec& a, const Vec& b, const Vec& c, const Vec& d)
{
    return Sign(Cross(c - a, b - a)) * Sign(Cross(b - a, d - a)) >= 1 &&
           Sign(Cross(d - c, b - c)) * Sign(Cross(a - c, d - c)) > 0;
}

} // namespace

void CheckSegmentLengthRatio(const qv2dPolyLine<double>& polyline)
{
    double longest = 0.0;
    double shortest = 1e308;
    for (const LinePtr& segment : CollectSegments(polyline))
    {
        const double length = segment->GetLength();
        if (length > longest)
            longest = length;
        if (length <= shortest)
            shortest = length;
    }
    if (longest / shortest > kMaxSegmentLengthRatio)
        throw misc::qvException(0, "Unsupported polyline.", nullptr);
}

bool HasSelfIntersections(const qv2dPolyLine<double>& polyline)
{
    // This has to come first, since neither algorithm repeats the check.
    CheckSegmentLengthRatio(polyline);
    if (polyline.GetPointCount() >= kSweepMinimumPoints)
        return HasSelfIntersectionsSweep(polyline);
    return HasSelfIntersectionsPairwise(polyline);
}

// Neighbours share an end, so parallel directions already put them on one line. The second is
// projected onto the first, which spans 0 to Dot(d, d). For (0,0)-(4,0) followed by (4,0)-(1,0)
// the range is 4 to 16, and 4 < 16 reports a fold; going on to (6,0) instead gives 16 to 24 and no
// overlap.
bool AdjacentSegmentsOverlap(const qv2dLine<double>& first, const qv2dLine<double>& second)
{
    const Vec& p1 = Start(first);
    const Vec d = End(first) - p1;
    const Vec e = End(second) - Start(second);
    if (Cross(d, e) != 0.0)
        return false;
    const double length = Dot(d, d);
    const double e1 = Dot(d, Start(second) - p1);
    const double e2 = Dot(d, End(second) - p1);
    const double lo = std::min(e1, e2);
    const double hi = std::max(e1, e2);
    return (lo < 0.0 && hi > 0.0) || (lo >= 0.0 && lo < length);
}

bool SegmentsTouchOrCross(const qv2dLine<double>& first, const qv2dLine<double>& second)
{
    const Vec& p1 = Start(first);
    const Vec& p2 = End(first);
    const Vec& q1 = Start(second);
    const Vec& q2 = End(second);
    // Separate boxes must be ruled out here: collinear segments such as (0,0)-(1,0) and
    // (2,0)-(3,0) give only zero signs and would pass the tests below as touching.
    if (std::max(p1.x, p2.x) < std::min(q1.x, q2.x) ||
        std::max(p1.y, p2.y) < std::min(q1.y, q2.y) ||
        std::max(q1.x, q2.x) < std::min(p1.x, p2.x) || std::max(q1.y, q2.y) < std::min(p1.y, p2.y))
        return false;
    const int a1 = Sign(Cross(q1 - p1, p2 - p1));
    const int a2 = Sign(Cross(p2 - p1, q2 - p1));
    if (a1 * a2 < 0)
        return false;
    const int b1 = Sign(Cross(p1 - q1, q2 - q1));
    const int b2 = Sign(Cross(q2 - q1, p2 - q1));
    return b1 * b2 >= 0;
}

bool HasSelfIntersectionsPairwise(const qv2dPolyLine<double>& polyline)
{
    if (polyline.GetPointCount() <= 4)
        return false;
    const std::vector<LinePtr> s = CollectSegments(polyline);
    const size_t n = s.size();
    if (AdjacentSegmentsOverlap(*s[0], *s[1]) || AdjacentSegmentsOverlap(*s[0], *s[n - 1]))
        return true;
    // Stops at n - 2, because s[n - 1] legitimately meets s[0] at the closing point.
    for (size_t j = 2; j + 2 <= n; ++j)
    {
        if (SegmentsTouchOrCross(*s[0], *s[j]))
            return true;
    }
    for (size_t i = 1; i + 2 <= n; ++i)
    {
        if (AdjacentSegmentsOverlap(*s[i], *s[i + 1]))
            return true;
        for (size_t j = i + 2; j < n; ++j)
        {
            if (SegmentsTouchOrCross(*s[i], *s[j]))
                return true;
        }
    }
    return false;
}

qv2dSweepSegment::qv2dSweepSegment(misc::qvAutoPointer<qv2dLine<double>> segment, int32_t id,
                                   const qv2dPoint<double>& sweepPoint)
    : m_segment(segment), m_start(Start(*segment)), m_end(End(*segment)), m_id(id),
      m_sweepPoint(&sweepPoint)
{
}

double qv2dSweepSegment::GetSweepY() const
{
    const Vec& p = m_sweepPoint->GetCoordinates();
    if (m_start.x == m_end.x)
        return p.y;
    return m_start.y + (p.x - m_start.x) * (m_end.y - m_start.y) / (m_end.x - m_start.x);
}

bool SweepSegmentLess::operator()(const qv2dSweepSegment& r, const qv2dSweepSegment& s) const
{
    const double ry = r.GetSweepY();
    const double sy = s.GetSweepY();
    return sy < ry || (sy == ry && r.GetId() < s.GetId());
}

bool SegmentContainsPoint(const qv2dSweepSegment& segment, const qv2dPoint<double>& point,
                          double tolerance)
{
    return ContainsPoint(segment.GetStart(), segment.GetEnd(), point.GetCoordinates(), tolerance);
}

bool SegmentContainsPoint(const qv2dLine<double>& segment, const qv2dPoint<double>& point,
                          double tolerance)
{
    return ContainsPoint(Start(segment), End(segment), point.GetCoordinates(), tolerance);
}

bool SegmentsCrossProperly(const qv2dSweepSegment& first, const qv2dSweepSegment& second)
{
    return CrossProperly(first.GetStart(), first.GetEnd(), second.GetStart(), second.GetEnd());
}

bool SegmentsCrossProperly(const qv2dLine<double>& first, const qv2dLine<double>& second)
{
    return CrossProperly(Start(first), End(first), Start(second), End(second));
}

bool HasSelfIntersectionsSweep(const qv2dPolyLine<double>& polyline)
{
    typedef std::map<qv2dPoint<double>, std::vector<LinePtr>, SweepPointLess> EventQueue;
    typedef std::set<qv2dSweepSegment, SweepSegmentLess> Status;

    EventQueue events;
    for (const LinePtr& segment : CollectSegments(polyline))
    {
        misc::qvAutoPointer<qv2dPoint<double>> a = segment->GetStartPoint();
        misc::qvAutoPointer<qv2dPoint<double>> b = segment->GetEndPoint();
        LinePtr directed = segment;
        // Directs the segment from its earlier event to its later one. A reversed segment is a new
        // line, so the polyline's own stays as it is.
        if (SweepPointLess()(*b, *a))
        {
            std::swap(a, b);
            directed = LinePtr(new qv2dLine<double>(a, b));
        }
        events[qv2dPoint<double>(a->GetCoordinates())].push_back(directed);
        // The subscript alone creates the event, so an end where nothing starts is still visited.
        events[qv2dPoint<double>(b->GetCoordinates())];
    }

    // Declared before status, so it outlives the records pointing to it.
    qv2dPoint<double> sweepPoint;
    Status status;
    int32_t counter = 0;
    // Builds a horizontal search key at height dy above the event point. Its id -1 sorts before
    // the real ids, which start at 1, so lower_bound also finds segments at exactly that height.
    auto probe = [&sweepPoint](double dy)
    {
        const Vec& p = sweepPoint.GetCoordinates();
        return qv2dSweepSegment(LinePtr(new qv2dLine<double>(qv2dPoint<double>(p.x - 1, p.y + dy),
                                                             qv2dPoint<double>(p.x + 1, p.y + dy))),
                                -1, sweepPoint);
    };

    while (!events.empty())
    {
        const std::vector<LinePtr> starting = events.begin()->second;
        sweepPoint.SetCoordinates(events.begin()->first.GetCoordinates());
        events.erase(events.begin());

        // Starting slightly above the point keeps segments whose computed height was rounded up
        // from being missed.
        Status::iterator scan = status.lower_bound(probe(kSweepProbeOffset));
        const Status::iterator first = scan;
        size_t ending = 0;
        for (; scan != status.end() && SegmentContainsPoint(*scan, sweepPoint, 0.0); ++scan)
        {
            // A segment that contains the point but ends elsewhere is touched in its interior.
            if (scan->GetSegment()->GetEndPoint()->Distance(sweepPoint) >= kSweepEndDistance)
                return true;
            ++ending;
        }
        status.erase(first, scan);

        // A plain joint brings two ends together, whether ending or starting. A vertex passed
        // twice brings four.
        if (ending + starting.size() > 2)
            return true;

        if (!starting.empty())
        {
            LinePtr upper = starting[0];
            LinePtr lower = starting.size() > 1 ? starting[1] : LinePtr();
            if (!lower.IsNull())
            {
                // Both directions run rightwards or straight down, so the sign tells which is
                // higher just after the point. For d0 = (1,0) and d1 = (1,1) it is positive, and
                // the swap makes d1 the upper one.
                const Vec d0 = End(*upper) - Start(*upper);
                const Vec d1 = End(*lower) - Start(*lower);
                if (Cross(d0, d1) > 0.0)
                    std::swap(upper, lower);
            }
            // Heights are equal at the shared start, so the smaller id is what places upper before
            // lower.
            Status::iterator inserted =
                status.insert(qv2dSweepSegment(upper, counter + 1, sweepPoint)).first;
            if (inserted != status.begin() &&
                SegmentsCrossProperly(*std::prev(inserted), *inserted))
                return true;
            if (!lower.IsNull())
                inserted = status.insert(qv2dSweepSegment(lower, counter + 2, sweepPoint)).first;
            counter += static_cast<int32_t>(starting.size());
            const Status::iterator next = std::next(inserted);
            if (next != status.end() && SegmentsCrossProperly(*inserted, *next))
                return true;
        }
        else
        {
            // With nothing starting, the removals may have made the segments above and below the
            // point neighbours, so that pair is tested now.
            const Status::iterator x = status.lower_bound(probe(0.0));
            if (x != status.begin() && x != status.end() &&
                SegmentsCrossProperly(*std::prev(x), *x))
                return true;
        }
    }
    return false;
}

} // namespace cadcam
