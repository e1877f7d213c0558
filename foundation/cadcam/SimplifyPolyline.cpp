#include "foundation/cadcam/SimplifyPolyline.h"

#include "foundation/geometry/qvPolygonTolerances.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace cadcam
{
namespace
{

misc::qvAutoPointer<qv2dPoint<double>>
ClonePoint(const misc::qvAutoPointer<qv2dPoint<double>>& point)
{
    if (point.IsNull())
        return misc::qvAutoPointer<qv2dPoint<double>>();
    return misc::qvAutoPointer<qv2dPoint<double>>(new qv2dPoint<double>(*point));
}

// Clamped to the segment, so that a point beyond an end is measured from that end.
double DistanceToSegment(const qv2dPoint<double>& start, const qv2dPoint<double>& end,
                         const qv2dPoint<double>& point)
{
    const double dx = end.GetX() - start.GetX();
    const double dy = end.GetY() - start.GetY();
    const double squaredLength = dx * dx + dy * dy;
    if (squaredLength < kSimplifyDegenerateChordSquared)
    {
        const qv2dPoint<double> middle(0.5 * (start.GetX() + end.GetX()),
                                       0.5 * (start.GetY() + end.GetY()));
        return point.Distance(middle);
    }
    double t =
        ((point.GetX() - start.GetX()) * dx + (point.GetY() - start.GetY()) * dy) / squaredLength;
    t = std::min(1.0, std::max(0.0, t));
    const qv2dPoint<double> foot(start.GetX() + t * dx, start.GetY() + t * dy);
    return point.Distance(foot);
}

} // namespace

qv2dPolyLine<double> SimplifyPolyline(const qv2dPolyLine<double>& polyline, double tolerance)
{
    const std::vector<misc::qvAutoPointer<qv2dPoint<double>>> points(polyline.GetPoints().cbegin(),
                                                                     polyline.GetPoints().cend());
    qv2dPolyLine<double> result;
    // AppendPoint, not AddPoint: near duplicates the caller left in must survive.
    if (points.size() <= 2)
    {
        for (const auto& point : points)
            result.AppendPoint(ClonePoint(point));
        return result;
    }
    result.AppendPoint(ClonePoint(points.front()));
    const size_t last = points.size() - 1;
    size_t anchor = 0;
    while (anchor < last)
    {
        size_t keep = last;
        bool failed = false;
        for (size_t candidate = anchor + 1; candidate <= last && !failed; ++candidate)
        {
            for (size_t k = anchor; k < candidate && !failed; ++k)
            {
                if (DistanceToSegment(*points[anchor], *points[candidate], *points[k]) > tolerance)
                {
                    failed = true;
                    // A chord too short to have a direction is measured from its
                    // midpoint, so even the next point can fail; keep it rather
                    // than stall on the anchor.
                    keep = std::max(candidate - 1, anchor + 1);
                }
            }
        }
        result.AppendPoint(ClonePoint(points[keep]));
        anchor = keep;
    }
    return result;
}

} // namespace cadcam
