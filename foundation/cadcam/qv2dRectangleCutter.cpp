/*
 * Describes a rectangle around a centre line by its two long sides, which are moved copies of that
 * line. The sides are built on first use and kept; the polygon for intersections and the contour
 * are assembled from such copies. The inside test and the bounding box are computed directly from
 * the centre line and need neither. The half width enters through its absolute value, so its sign
 * never swaps left and right.
 */
#include "foundation/cadcam/qv2dRectangleCutter.h"

#include "foundation/cadcam/qv2dGeometryEqualityChecker.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace intersect
{

template <class T>
qv2dRectangleCutter<T>::qv2dRectangleCutter(const cadcam::qv2dLine<T>& line, T halfWidth)
    : m_halfWidth(halfWidth), m_centreLine(line)
{
}

template <class T> qv2dRectangleCutter<T>::~qv2dRectangleCutter()
{
    m_leftSide = misc::qvAutoPointer<cadcam::qv2dLine<T>>();
    m_rightSide = misc::qvAutoPointer<cadcam::qv2dLine<T>>();
}

// Works on copies of the end points, so the centre line stays as it is. Swapping them first turns
// the normal round as well: for (0,0) to (10,0) and an offset of 2, the plain copy runs from (0,2)
// to (10,2) and the reversed one from (10,-2) to (0,-2). The caller takes ownership of the
// returned line.
template <class T>
cadcam::qv2dLine<T>* qv2dRectangleCutter<T>::MakeMovedCopy(bool reversed, T offset) const
{
    cadcam::qv2dPoint<T> start = *m_centreLine.GetStartPoint();
    cadcam::qv2dPoint<T> end = *m_centreLine.GetEndPoint();
    if (reversed)
        std::swap(start, end);
    const cadcam::qv2dPoint<T> shift = (end - start).GetNormalized().GetPerpendicular() * offset;
    return new cadcam::qv2dLine<T>(start + shift, end + shift);
}

template <class T> const cadcam::qv2dLine<T>& qv2dRectangleCutter<T>::GetLeftSide() const
{
    if (m_leftSide.IsNull())
        m_leftSide =
            misc::qvAutoPointer<cadcam::qv2dLine<T>>(MakeMovedCopy(false, std::fabs(m_halfWidth)));
    return *m_leftSide;
}

template <class T> const cadcam::qv2dLine<T>& qv2dRectangleCutter<T>::GetRightSide() const
{
    if (m_rightSide.IsNull())
        m_rightSide =
            misc::qvAutoPointer<cadcam::qv2dLine<T>>(MakeMovedCopy(false, -std::fabs(m_halfWidth)));
    return *m_rightSide;
}

template <class T> bool qv2dRectangleCutter<T>::IsOnBoundary(const cadcam::qv2dLine<T>& line) const
{
    // Only the two long sides count as boundary; the short closing edges do not.
    return EqualLines(line, GetRightSide()) || EqualLines(line, GetLeftSide());
}

template <class T> bool qv2dRectangleCutter<T>::IsInside(const cadcam::qv2dPoint<T>& point) const
{
    const cadcam::qv2dPoint<T> start = *m_centreLine.GetStartPoint();
    const cadcam::qv2dPoint<T> end = *m_centreLine.GetEndPoint();
    const T dx = end.GetX() - start.GetX();
    const T dy = end.GetY() - start.GetY();
    const T vx = point.GetX() - start.GetX();
    const T vy = point.GetY() - start.GetY();
    // The dot product places the point along the line and the cross product is its sideways
    // distance times the length, so no division is needed. With (0,0) to (10,0), half width 2 and
    // point (5,1), dot is 50 of 100 and 20 > 10 holds, so it is inside. At (5,2) the test 20 > 20
    // fails, so the edge is outside. A centre line without length contains no point.
    const T dot = vx * dx + vy * dy;
    const T cross = vx * dy - vy * dx;
    const T squaredLength = dx * dx + dy * dy;
    return dot > 0 && dot < squaredLength &&
           std::sqrt(squaredLength) * std::fabs(m_halfWidth) > std::fabs(cross);
}

template <class T> void qv2dRectangleCutter<T>::BuildContour()
{
    const T offset = std::fabs(m_halfWidth);
    // The four lines form one closed loop: left side forward, across the end, right side backward,
    // across the start.
    misc::qvAutoPointer<cadcam::qv2dLine<T>> left(MakeMovedCopy(false, offset));
    // The reversed line's left is the centre line's right.
    misc::qvAutoPointer<cadcam::qv2dLine<T>> right(MakeMovedCopy(true, offset));
    misc::qvAutoPointer<cadcam::qv2dContour<T>> contour(new cadcam::qv2dContour<T>());
    this->m_contour = contour;
    contour->PushBack(left);
    contour->PushBack(misc::qvAutoPointer<cadcam::qv2dGeometry<T>>(
        new cadcam::qv2dLine<T>(*left->GetEndPoint(), *right->GetStartPoint())));
    contour->PushBack(right);
    contour->PushBack(misc::qvAutoPointer<cadcam::qv2dGeometry<T>>(
        new cadcam::qv2dLine<T>(*right->GetEndPoint(), *left->GetStartPoint())));
}

template <class T> void qv2dRectangleCutter<T>::CalculateBoundingBox()
{
    const cadcam::qv2dPoint<T> start = *m_centreLine.GetStartPoint();
    const cadcam::qv2dPoint<T> end = *m_centreLine.GetEndPoint();
    // Set before the early return below, so a centre line without length also gets a valid box.
    this->m_boxValid = true;
    cadcam::qv2dBoundingBox<T>& box = this->m_box;
    box.m_min.x = std::min(start.GetX(), end.GetX());
    box.m_max.x = std::max(start.GetX(), end.GetX());
    box.m_min.y = std::min(start.GetY(), end.GetY());
    box.m_max.y = std::max(start.GetY(), end.GetY());
    const T length = m_centreLine.GetLength();
    // A point has no sides to grow by.
    if (length == T(0))
        return;
    // Width and height are taken before the box grows, since each is needed for the other axis.
    // For (0,0) to (3,4) and half width 5, x grows by 5 * 4 / 5 = 4 and y by 3, giving -4 to 7 and
    // -3 to 7.
    const T width = box.m_max.x - box.m_min.x;
    const T height = box.m_max.y - box.m_min.y;
    const T offset = std::fabs(m_halfWidth);
    box.m_min.x -= offset * height / length;
    box.m_max.x += offset * height / length;
    box.m_min.y -= offset * width / length;
    box.m_max.y += offset * width / length;
}

template <class T> void qv2dRectangleCutter<T>::BuildPolygon()
{
    misc::qvAutoPointer<cadcam::qv2dPolyLine<T>> polygon(new cadcam::qv2dPolyLine<T>());
    this->m_polygon = polygon;
    const cadcam::qv2dLine<T>& left = GetLeftSide();
    const cadcam::qv2dLine<T>& right = GetRightSide();
    polygon->AddPoint(*left.GetStartPoint());
    polygon->AddPoint(*left.GetEndPoint());
    // The right side runs in the same direction as the left one, so its end comes first; the other
    // order would make the outline cross itself.
    polygon->AddPoint(*right.GetEndPoint());
    polygon->AddPoint(*right.GetStartPoint());
    polygon->Close();
}

template class qv2dRectangleCutter<double>;

} // namespace intersect
