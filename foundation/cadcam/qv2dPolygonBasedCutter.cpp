/*
 * Answers the cutter queries against a closed polygon that the subclass builds on demand. Queries
 * that need the outline go through EnsurePolygon, which calls the virtual BuildPolygon while
 * m_polygon is null and reuses the stored result afterwards. Intersections are collected segment
 * by segment into one list, which then passes through a common finishing step.
 */
#include "foundation/cadcam/qv2dPolygonBasedCutter.h"

#include "foundation/geometry/GetPointContourPosition.h"
#include "foundation/geometry/qvPolygonTolerances.h"
#include "foundation/misc/qvException.h"

namespace intersect
{

template <class T> qv2dPolygonBasedCutter<T>::qv2dPolygonBasedCutter() = default;

template <class T> qv2dPolygonBasedCutter<T>::~qv2dPolygonBasedCutter() = default;

template <class T> const cadcam::qv2dPolyLine<T>& qv2dPolygonBasedCutter<T>::EnsurePolygon() const
{
    if (m_polygon.IsNull())
    {
        // The polygon is a cache of the region: building it does not change
        // what the cutter describes.
        const_cast<qv2dPolygonBasedCutter*>(this)->BuildPolygon();
        if (m_polygon.IsNull())
            throw misc::qvException(0, "Accessing QV_NULL pointer", nullptr);
    }
    return *m_polygon;
}

template <class T> bool qv2dPolygonBasedCutter<T>::IsOnBoundary(const cadcam::qv2dArc<T>&) const
{
    // The polygon consists of straight segments, so an arc cannot run along it.
    return false;
}

template <class T> bool qv2dPolygonBasedCutter<T>::IsOnBoundary(const cadcam::qv2dLine<T>&) const
{
    // The answer is false for every line, but the polygon is still built here, so a subclass that
    // leaves it empty makes this call throw.
    EnsurePolygon();
    return false;
}

template <class T>
std::vector<T>
qv2dPolygonBasedCutter<T>::GetIntersectionParameters(const cadcam::qv2dArc<T>& arc) const
{
    const cadcam::qv2dPolyLine<T>& polygon = EnsurePolygon();
    std::vector<T> parameters;
    for (auto segment = polygon.SegmentsBegin(); segment != polygon.SegmentsEnd(); segment++)
        AddArcLineParameters(parameters, arc, **segment);
    FinishIntersectionParameters(parameters);
    return parameters;
}

template <class T>
std::vector<T>
qv2dPolygonBasedCutter<T>::GetIntersectionParameters(const cadcam::qv2dLine<T>& line) const
{
    const cadcam::qv2dPolyLine<T>& polygon = EnsurePolygon();
    std::vector<T> parameters;
    for (auto segment = polygon.SegmentsBegin(); segment != polygon.SegmentsEnd(); segment++)
        AddLineLineParameters(parameters, line, **segment);
    FinishIntersectionParameters(parameters);
    return parameters;
}

template <class T> bool qv2dPolygonBasedCutter<T>::IsInside(const cadcam::qv2dPoint<T>& point) const
{
    // Only position code 1 counts as inside; any other code gives false.
    return cadcam::GetPointContourPosition(EnsurePolygon(), point, cadcam::kCutterZero) == 1;
}

template class qv2dPolygonBasedCutter<double>;

} // namespace intersect
