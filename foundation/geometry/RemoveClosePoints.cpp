/*
 * Thins a polyline in one pass, measuring each point from the last one kept, so short steps add
 * up: at distance 1, x = 0, 0.6, 1.2 keeps 0 and 1.2.
 */
#include "foundation/geometry/RemoveClosePoints.h"

namespace cadcam
{

qv2dPolyLine<double> RemoveClosePoints(const qv2dPolyLine<double>& polyline, double distance)
{
    const auto& points = polyline.GetPoints();
    qv2dPolyLine<double> result;
    // Two points or fewer are copied as they are, however close.
    if (points.size() <= 2)
    {
        result.CopyPoints(polyline);
        return result;
    }
    result.AddPoint(*points.front());
    const auto last = std::prev(points.cend());
    for (auto it = std::next(points.cbegin()); it != points.cend(); ++it)
    {
        const qv2dPoint<double>& current = **it;
        if (current.Distance(*result.GetEndPoint()) >= distance)
            result.AddPoint(current);
        else if (it == last)
        {
            // The last point must survive: it replaces the kept one it crowds.
            if (result.GetPointCount() > 1)
                result.RemovePoint(std::prev(result.GetPoints().cend()));
            result.AddPoint(current);
        }
    }
    return result;
}

} // namespace cadcam
