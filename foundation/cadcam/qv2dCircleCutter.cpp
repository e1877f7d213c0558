/*
 * Describes a full circle as a cutting region with a single side. Intersections and boundary
 * matches go through the stored 360 degree arc, while the inside test and the bounding box use the
 * centre and radius directly. Neither of those two needs the contour to be built.
 */
#include "foundation/cadcam/qv2dCircleCutter.h"

#include "foundation/cadcam/qv2dGeometryEqualityChecker.h"
#include "foundation/geometry/qvPolygonTolerances.h"

namespace intersect
{

// The arc gets a centre point of its own, apart from m_centre; the two and both radii must stay
// equal, or the intersections would disagree with the inside test.
template <class T>
qv2dCircleCutter<T>::qv2dCircleCutter(const cadcam::qv2dPoint<T>& centre, T radius)
    : m_radius(radius), m_centre(centre),
      m_circle(misc::qvAutoPointer<cadcam::qv2dPoint<T>>(
                   new cadcam::qv2dPoint<T>(centre.GetX(), centre.GetY())),
               radius, 0.0, 360.0)
{
}

template <class T> qv2dCircleCutter<T>::~qv2dCircleCutter() = default;

template <class T> bool qv2dCircleCutter<T>::IsOnBoundary(const cadcam::qv2dArc<T>& arc) const
{
    return EqualArcs(arc, m_circle);
}

// A straight line can never be part of a circle.
template <class T> bool qv2dCircleCutter<T>::IsOnBoundary(const cadcam::qv2dLine<T>&) const
{
    return false;
}

template <class T>
std::vector<T> qv2dCircleCutter<T>::GetIntersectionParameters(const cadcam::qv2dArc<T>& arc) const
{
    std::vector<T> parameters;
    AddArcArcParameters(parameters, arc, m_circle);
    FinishIntersectionParameters(parameters);
    return parameters;
}

template <class T>
std::vector<T> qv2dCircleCutter<T>::GetIntersectionParameters(const cadcam::qv2dLine<T>& line) const
{
    std::vector<T> parameters;
    AddLineArcParameters(parameters, line, m_circle);
    FinishIntersectionParameters(parameters);
    return parameters;
}

template <class T> bool qv2dCircleCutter<T>::IsInside(const cadcam::qv2dPoint<T>& point) const
{
    const T dx = point.GetX() - m_centre.GetX();
    const T dy = point.GetY() - m_centre.GetY();
    // Comparing squares avoids a root. With radius 5, an offset of (3, 3) gives 18 and is inside,
    // while (3, 4) gives 25, lies on the circle and is not. The margin applies to the squares, so
    // as a length it shrinks when the radius grows.
    return m_radius * m_radius - cadcam::kCutterSquaredInside > dx * dx + dy * dy;
}

template <class T> void qv2dCircleCutter<T>::BuildContour()
{
    misc::qvAutoPointer<cadcam::qv2dContour<T>> contour(new cadcam::qv2dContour<T>());
    contour->PushBack(
        misc::qvAutoPointer<cadcam::qv2dGeometry<T>>(new cadcam::qv2dArc<T>(m_circle)));
    this->m_contour = contour;
}

template <class T> void qv2dCircleCutter<T>::CalculateBoundingBox()
{
    // A full circle reaches its extremes in all four directions, so the box is exact: centre (2,
    // 3) with radius 5 gives x from -3 to 7 and y from -2 to 8.
    this->m_box.m_min.x = m_centre.GetX() - m_radius;
    this->m_box.m_min.y = m_centre.GetY() - m_radius;
    this->m_box.m_max.x = m_centre.GetX() + m_radius;
    this->m_box.m_max.y = m_centre.GetY() + m_radius;
    this->m_boxValid = true;
}

template class qv2dCircleCutter<double>;

} // namespace intersect
