#pragma once

// Distances and areas in the plane in long double, computed apart from the
// code under test, for checking offsets and compensated paths.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace qvtest
{

typedef std::pair<double, double> PlanePoint;

// Distance from p to the segment a b.
inline long double SegmentDistance(PlanePoint p, PlanePoint a, PlanePoint b)
{
    const long double dx = b.first - a.first, dy = b.second - a.second;
    const long double px = p.first - a.first, py = p.second - a.second;
    const long double len2 = dx * dx + dy * dy;
    long double t = len2 == 0 ? 0 : (px * dx + py * dy) / len2;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    const long double ex = px - t * dx, ey = py - t * dy;
    return std::sqrt(ex * ex + ey * ey);
}

// Distance from p to the open polyline through the points.
inline long double PathDistance(PlanePoint p, const std::vector<PlanePoint>& path)
{
    long double best = 1e300L;
    for (std::size_t i = 1; i < path.size(); ++i)
        best = std::min(best, SegmentDistance(p, path[i - 1], path[i]));
    return best;
}

// Shoelace area of the closed polygon through the points, positive when they
// run counter-clockwise.
inline long double SignedArea(const std::vector<PlanePoint>& points)
{
    long double twice = 0;
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        const PlanePoint& a = points[i];
        const PlanePoint& b = points[(i + 1) % points.size()];
        twice += static_cast<long double>(a.first) * b.second -
                 static_cast<long double>(b.first) * a.second;
    }
    return twice / 2;
}

} // namespace qvtest
