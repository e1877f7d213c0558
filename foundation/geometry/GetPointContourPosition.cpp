/*
 * Classifies a point against an outline as outside (0), inside (1) or on the border (2) by
 * counting the edges that a ray in +x direction crosses. A box test first dismisses distant
 * points; then the edges are visited in turn, and one that touches the point ends the search at
 * once, whatever the count so far. Otherwise an odd count means inside.
 */
#include "foundation/geometry/GetPointContourPosition.h"

#include "foundation/geometry/qvPolygonTolerances.h"

#include <algorithm>
#include <cmath>

namespace cadcam
{

namespace
{

// 0 nothing, 1 one crossing of the ray in +x direction, 2 on the segment.
int VisitSegment(const qv2dPoint<double>& p1, const qv2dPoint<double>& p2, double qx, double qy,
                 double t)
{
    const double x1 = p1.GetX(), y1 = p1.GetY(), x2 = p2.GetX(), y2 = p2.GetY();
    if ((y1 < qy - t && y2 < qy - t) || (y1 > qy + t && y2 > qy + t))
        return 0;
    if (std::fabs(y1 - y2) <= t)
    {
        if (qx + t >= std::min(x1, x2) && qx <= std::max(x1, x2) + t)
            return 2;
        // A horizontal segment never counts as a crossing.
        if (y1 == y2)
            return 0;
    }
    else
    {
        const double m = (x1 - qx) * (y2 - qy) - (y1 - qy) * (x2 - qx);
        // m divided by the edge length is Q's distance from the line through both ends; comparing
        // squares avoids the root.
        if (t * t >= m * m / ((y1 - y2) * (y1 - y2) + (x1 - x2) * (x1 - x2)))
            return 2;
    }
    const double ymax = std::max(y1, y2);
    if (qy == ymax)
    {
        // A vertex at Q's height counts through the segments it is the upper end of.
        const double upperX = y1 > y2 ? x1 : x2;
        return qx < upperX ? 1 : 0;
    }
    if (qy < ymax)
    {
        // An edge starting at Q's height and rising is left to its lower neighbour. An outline
        // passing upwards through a vertex thus counts once, a peak twice and a valley not at all,
        // which keeps the parity right.
        if (std::min(y1, y2) >= qy)
            return 0;
        const double s = (qy - y1) / (y2 - y1);
        return (s >= 0 && s <= 1 && x1 + s * (x2 - x1) >= qx) ? 1 : 0;
    }
    return 0;
}

} // namespace

int GetPointContourPosition(const qv2dPolyLine<double>& polyline, const qv2dPoint<double>& point,
                            double tolerance)
{
    const auto& points = polyline.GetPoints();
    const double qx = point.GetX(), qy = point.GetY();
    if (points.empty())
        return 0;
    if (points.size() == 1)
    {
        const auto& only = *points.front();
        return (only.GetX() == qx && only.GetY() == qy) ? 2 : 0;
    }
    const auto& box = polyline.GetBoundingBox();
    if (qx < box.m_min.x - kPositionBoxMargin || qy < box.m_min.y - kPositionBoxMargin ||
        qx > box.m_max.x + kPositionBoxMargin || qy > box.m_max.y + kPositionBoxMargin)
        return 0;

    int count = 0;
    for (auto it = points.cbegin(); it != points.cend(); ++it)
    {
        auto following = std::next(it);
        if (following == points.cend())
        {
            // A closed polyline already ends on its first point; an open one gets the missing edge
            // from last to first.
            if (polyline.IsClosed())
                break;
            following = points.cbegin();
        }
        const int result = VisitSegment(**it, **following, qx, qy, tolerance);
        if (result == 2)
            return 2;
        count += result;
    }
    return count % 2 == 1 ? 1 : 0;
}

} // namespace cadcam
