/*
 * Breaks a profile into its consecutive point pairs and passes those that rise or fall, in profile
 * order, to the derived class's cylinder or cone hook.
 */
#include "foundation/tools/qvProfileToShapeIf.h"

#include "foundation/tools/qvToolTolerances.h"

#include <cmath>

namespace cadcam
{

template <class T> void qvProfileToShapeIf<T>::WalkProfile(const qv2dPolyLine<T>& profile)
{
    std::vector<qv2dPoint<T>> points;
    for (const auto& point : profile.GetPoints())
        points.push_back(*point); // an empty element throws here
    WalkPoints(points);
}

template <class T> void qvProfileToShapeIf<T>::WalkPoints(const std::vector<qv2dPoint<T>>& points)
{
    const T tolerance = static_cast<T>(kProfileWalkTolerance);
    for (size_t i = 1; i < points.size(); ++i)
    {
        const T x0 = points[i - 1].GetX();
        const T y0 = points[i - 1].GetY();
        const T x1 = points[i].GetX();
        const T y1 = points[i].GetY();
        // Also drops repeated points; a falling pair goes on with a negative height change.
        if (std::fabs(y1 - y0) <= tolerance)
            continue;
        // From (5, 0) to (5, 10) this reports OnCylinder(5, 10, 0).
        if (std::fabs(x1 - x0) <= tolerance)
            OnCylinder(x0, y1 - y0, y0);
        else
            OnCone(x0, x1, y1 - y0, y0);
    }
}

template class qvProfileToShapeIf<double>;

} // namespace cadcam
