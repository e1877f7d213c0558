#include "foundation/cadcam/qvConvexHull2d.h"

#include "foundation/cadcam/qvCadcamTolerances.h"

#include <Wm5ConvexHull2.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace cadcam
{

namespace
{

// Wild Magic returns a dimension-2 "hull" with repeated indices for equal or
// collinear points at epsilon 0; such a result spans no area.
bool SpansArea(const std::vector<qvTPoint2d<double>>& points, const int* indices, int count)
{
    std::set<int> distinct;
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    double twice = 0;
    for (int i = 0; i < count; ++i)
    {
        if (indices[i] < 0 || static_cast<std::size_t>(indices[i]) >= points.size())
            return false;
        distinct.insert(indices[i]);
        const qvTPoint2d<double>& a = points[indices[i]];
        const qvTPoint2d<double>& b = points[indices[(i + 1) % count]];
        twice += a.x * b.y - a.y * b.x;
        minX = i == 0 ? a.x : std::min(minX, a.x);
        maxX = i == 0 ? a.x : std::max(maxX, a.x);
        minY = i == 0 ? a.y : std::min(minY, a.y);
        maxY = i == 0 ? a.y : std::max(maxY, a.y);
    }
    const double squaredDiagonal = (maxX - minX) * (maxX - minX) + (maxY - minY) * (maxY - minY);
    return distinct.size() >= 3 && 0.5 * twice > kWMHullZeroArea * squaredDiagonal;
}

} // namespace

void ComputeConvexHull2d(const std::vector<qvTPoint2d<double>>& points,
                         qv2dPolyLine<double>& target, double epsilon)
{
    target.Clear();
    // Wild Magic takes no empty set, and a hull needs three points.
    if (points.size() < 3)
        return;
    for (const qvTPoint2d<double>& p : points)
    {
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return;
    }
    if (!(epsilon >= 0))
        epsilon = 0;

    // Kept here rather than handed over, so that it is freed on every path.
    std::vector<Wm5::Vector2<double>> vertices;
    vertices.reserve(points.size());
    for (const qvTPoint2d<double>& p : points)
        vertices.push_back(Wm5::Vector2<double>(p.x, p.y));
    const Wm5::ConvexHull2<double> hull(static_cast<int>(vertices.size()), vertices.data(), epsilon,
                                        false, Wm5::Query::QT_RATIONAL);
    if (hull.GetDimension() != 2)
        return;
    const int count = hull.GetNumSimplices();
    const int* indices = hull.GetIndices();
    if (count < 3 || indices == nullptr || !SpansArea(points, indices, count))
        return;
    for (int i = 0; i < count; ++i)
    {
        const qvTPoint2d<double>& previous = points[indices[i == 0 ? count - 1 : i - 1]];
        const qvTPoint2d<double>& current = points[indices[i]];
        target.AddPoint(qv2dPoint<double>(previous));
        target.AddPoint(qv2dPoint<double>(current));
    }
}

} // namespace cadcam
