/*
 * Describes a strip of constant width around an arc as a cutting region. The constructor derives
 * an inner and an outer arc from the centre arc, and two radial lines close the ends. An element
 * is intersected with these four sides to get the parameters where it can be split, and IsInside
 * then judges a point, such as the midpoint of a piece. The closed contour is built only when a
 * boundary match or the bounding box first needs it, and is then kept.
 */
#include "foundation/cadcam/qv2dArcStripCutter.h"

#include "foundation/cadcam/qv2dGeometryEqualityChecker.h"
#include "foundation/geometry/qvPolygonTolerances.h"

#include <cmath>

namespace intersect
{
namespace
{

// atan2 gives radians, while the arcs hold their angles in degrees.
constexpr double kStripDegreesPerRadian = 57.29577951308232;

// Works on a copy, so the caller's arc keeps its radius; start angle and sweep carry over, which
// puts the ends of both derived arcs on the same two rays.
template <class T> cadcam::qv2dArc<T> WithRadius(const cadcam::qv2dArc<T>& arc, T radius)
{
    cadcam::qv2dArc<T> copy(arc);
    copy.SetRadius(radius);
    return copy;
}

} // namespace

// The inner and outer arcs are made from m_centreArc, so it must stay declared before them. A
// radius of 5 with half width 2 gives radii 3 and 7; a radius of 1 gives 0 and 3, the inner radius
// being held at 0 so that the strip becomes a sector reaching the centre.
template <class T>
qv2dArcStripCutter<T>::qv2dArcStripCutter(const cadcam::qv2dArc<T>& arc, T halfWidth)
    : m_halfWidth(halfWidth), m_centreArc(arc),
      m_innerArc(WithRadius(m_centreArc, m_centreArc.GetRadius() - halfWidth < T(0)
                                             ? T(0)
                                             : m_centreArc.GetRadius() - halfWidth)),
      m_outerArc(WithRadius(m_centreArc, m_centreArc.GetRadius() + halfWidth))
{
}

template <class T> qv2dArcStripCutter<T>::~qv2dArcStripCutter() = default;

template <class T> cadcam::qv2dLine<T> qv2dArcStripCutter<T>::StartLine() const
{
    return cadcam::qv2dLine<T>(*m_innerArc.GetStartPoint(), *m_outerArc.GetStartPoint());
}

template <class T> cadcam::qv2dLine<T> qv2dArcStripCutter<T>::EndLine() const
{
    return cadcam::qv2dLine<T>(*m_innerArc.GetEndPoint(), *m_outerArc.GetEndPoint());
}

// The checker visits each side to compare it with the element by its actual type, line or arc. The
// first call may build the contour, so even this const method can write to the cutter.
template <class T>
template <class Element>
bool qv2dArcStripCutter<T>::MatchesContourElement(const Element& element) const
{
    if (this->m_contour.IsNull())
        // The contour is a cache of the region: building it does not change
        // what the cutter describes.
        const_cast<qv2dArcStripCutter*>(this)->BuildContour();
    qv2dGeometryEqualityChecker<const Element> checker(element);
    for (const auto& boundary : this->m_contour->GetElements())
    {
        // One checker serves all sides, so its result is cleared before each.
        checker.m_result = false;
        boundary->AcceptVisitor(checker);
        if (checker.m_result)
            return true;
    }
    return false;
}

template <class T> bool qv2dArcStripCutter<T>::IsOnBoundary(const cadcam::qv2dArc<T>& arc) const
{
    return MatchesContourElement(arc);
}

template <class T> bool qv2dArcStripCutter<T>::IsOnBoundary(const cadcam::qv2dLine<T>& line) const
{
    return MatchesContourElement(line);
}

// The sides are tested one by one and their hits gathered in a single list, which is finished
// once, after the last side has added its own. The line overload follows the same steps.
template <class T>
std::vector<T> qv2dArcStripCutter<T>::GetIntersectionParameters(const cadcam::qv2dArc<T>& arc) const
{
    std::vector<T> parameters;
    AddArcArcParameters(parameters, arc, m_innerArc);
    AddArcArcParameters(parameters, arc, m_outerArc);
    AddArcLineParameters(parameters, arc, StartLine());
    AddArcLineParameters(parameters, arc, EndLine());
    FinishIntersectionParameters(parameters);
    return parameters;
}

template <class T>
std::vector<T>
qv2dArcStripCutter<T>::GetIntersectionParameters(const cadcam::qv2dLine<T>& line) const
{
    std::vector<T> parameters;
    AddLineArcParameters(parameters, line, m_innerArc);
    AddLineArcParameters(parameters, line, m_outerArc);
    AddLineLineParameters(parameters, line, StartLine());
    AddLineLineParameters(parameters, line, EndLine());
    FinishIntersectionParameters(parameters);
    return parameters;
}

template <class T> bool qv2dArcStripCutter<T>::IsInside(const cadcam::qv2dPoint<T>& point) const
{
    const cadcam::qv2dPoint<T>& centre = *m_centreArc.GetCenter();
    const T vx = point.GetX() - centre.GetX();
    const T vy = point.GetY() - centre.GetY();
    // Adding 360 before fmod brings the atan2 range of -180 to 180 into 0 to 360, so -90 becomes
    // 270.
    T angle = std::fmod(std::atan2(vy, vx) * kStripDegreesPerRadian + 360.0, 360.0);
    T start = m_centreArc.GetStartAngle();
    T sweep = m_centreArc.GetSweepAngle();
    // Run every range counterclockwise.
    if (sweep < 0)
    {
        // The far end of a clockwise arc becomes the start: start 30 with sweep -60 turns into
        // start 330 with sweep 60, and so end 390.
        start = std::fmod(start + sweep + 360.0, 360.0);
        sweep = -sweep;
    }
    const T end = start + sweep;
    // The range may run past 360, so a smaller angle is lifted by a turn: with 330 to 390, a point
    // at 10 degrees counts as 370 and is within. An angle less than the tolerance below the start
    // is not lifted and fails the start test.
    if (angle < start - cadcam::kCutterZero)
        angle += 360.0;
    const T distance = std::sqrt(vx * vx + vy * vy);
    // Points on a side, or within the tolerance of it, do not count as inside. The same tolerance
    // serves degrees and lengths. The centre has no direction, but it fails the distance test even
    // when the inner radius is 0.
    return angle - cadcam::kCutterZero > start && angle < end - cadcam::kCutterZero &&
           distance - cadcam::kCutterZero > m_innerArc.GetRadius() &&
           distance < m_outerArc.GetRadius() - cadcam::kCutterZero;
}

template <class T> void qv2dArcStripCutter<T>::BuildContour()
{
    misc::qvAutoPointer<cadcam::qv2dContour<T>> contour(new cadcam::qv2dContour<T>());
    // Both pointers refer to the same contour, so the sides added below also reach the member.
    this->m_contour = contour;
    contour->PushBack(
        misc::qvAutoPointer<cadcam::qv2dGeometry<T>>(new cadcam::qv2dArc<T>(m_innerArc)));
    contour->PushBack(
        misc::qvAutoPointer<cadcam::qv2dGeometry<T>>(new cadcam::qv2dLine<T>(EndLine())));
    contour->PushBack(
        misc::qvAutoPointer<cadcam::qv2dGeometry<T>>(new cadcam::qv2dArc<T>(m_outerArc)));
    // Sides next to each other in the list share a corner, and this line closes the loop back to
    // the inner arc's start. The outer arc keeps its own direction and is not reversed.
    contour->PushBack(
        misc::qvAutoPointer<cadcam::qv2dGeometry<T>>(new cadcam::qv2dLine<T>(StartLine())));
}

template <class T> void qv2dArcStripCutter<T>::CalculateBoundingBox()
{
    this->m_boxValid = true;
    if (this->m_contour.IsNull())
        BuildContour();
    this->m_box = this->m_contour->GetBoundingBox();
}

// The definitions live in this source, so another coordinate type needs its own instantiation here
// and its extern declaration in the header.
template class qv2dArcStripCutter<double>;

} // namespace intersect
