/*
 * Sorts an element by its concrete type and either adds its points to the target polyline or
 * refuses it with a qvException. Points, lines and polylines end up in the target's AddPoint or
 * AddGeometryEnds; the other types throw before the target is touched. The argument of a point or
 * line overload only selects the type, since what gets added is the pointer held in m_element.
 * Target and element pointer are both kept by address, so they must outlive the caster.
 */
#include "foundation/geometry/qv2dPolyLineCaster.h"

#include "foundation/geometry/qv2dPolyLine.h"

namespace cadcam
{

namespace
{

[[noreturn]] void Refuse2dCast(const char* text)
{
    throw misc::qvException(0, text, nullptr);
}

const char* const kContourIn2dPolyLine = "Can't add a contour to polyline.";

} // namespace

template <class T>
qv2dPolyLineCaster<T>::qv2dPolyLineCaster(qv2dPolyLine<T>& target,
                                          const misc::qvAutoPointer<qv2dGeometry<T>>& element)
    : m_target(&target), m_element(&element)
{
}

template <class T> void qv2dPolyLineCaster<T>::Visit(const qv2dCurve<T>&)
{
    Refuse2dCast("Not implemented yet");
}

template <class T> void qv2dPolyLineCaster<T>::Visit(qv2dCurve<T>& curve)
{
    // The cast selects the const overload; without it the call would resolve to this same function
    // and recurse without end.
    Visit(static_cast<const qv2dCurve<T>&>(curve));
}

template <class T> void qv2dPolyLineCaster<T>::Visit(const qv2dPolyLine<T>& polyline)
{
    // A copy of the list: the polyline may be the target itself.
    const typename qv2dPolyLine<T>::PointList points = polyline.GetPoints();
    // AddPoint drops a point that nearly repeats the target's last one, so p0 p1 followed by p1 p2
    // gives p0 p1 p2. A polyline that starts elsewhere is joined on by an extra segment.
    for (const misc::qvAutoPointer<qv2dPoint<T>>& point : points)
        m_target->AddPoint(point);
}

template <class T> void qv2dPolyLineCaster<T>::Visit(qv2dPolyLine<T>& polyline)
{
    Visit(static_cast<const qv2dPolyLine<T>&>(polyline));
}

template <class T> void qv2dPolyLineCaster<T>::Visit(const qv2dClosedContour<T>&)
{
    Refuse2dCast(kContourIn2dPolyLine);
}

template <class T> void qv2dPolyLineCaster<T>::Visit(qv2dClosedContour<T>&)
{
    Refuse2dCast(kContourIn2dPolyLine);
}

template <class T> void qv2dPolyLineCaster<T>::Visit(const qv2dContour<T>&)
{
    Refuse2dCast(kContourIn2dPolyLine);
}

template <class T> void qv2dPolyLineCaster<T>::Visit(qv2dContour<T>&)
{
    Refuse2dCast(kContourIn2dPolyLine);
}

template <class T> void qv2dPolyLineCaster<T>::Visit(const qv2dSpline<T>&)
{
    Refuse2dCast("Can't add a spline to polyline. Consider polygonizing.");
}

template <class T> void qv2dPolyLineCaster<T>::Visit(qv2dSpline<T>& spline)
{
    Visit(static_cast<const qv2dSpline<T>&>(spline));
}

template <class T> void qv2dPolyLineCaster<T>::Visit(const qv2dEllipse<T>&)
{
    Refuse2dCast("Can't add a Ellipse to polyline. Consider polygonizing.");
}

template <class T> void qv2dPolyLineCaster<T>::Visit(qv2dEllipse<T>& ellipse)
{
    Visit(static_cast<const qv2dEllipse<T>&>(ellipse));
}

template <class T> void qv2dPolyLineCaster<T>::Visit(const qv2dParabola<T>&)
{
    Refuse2dCast("Can't add a parabola to polyline. Consider polygonizing.");
}

template <class T> void qv2dPolyLineCaster<T>::Visit(qv2dParabola<T>& parabola)
{
    Visit(static_cast<const qv2dParabola<T>&>(parabola));
}

template <class T> void qv2dPolyLineCaster<T>::Visit(const qv2dArc<T>&)
{
    Refuse2dCast("Can't add an arc to polyline. Consider polygonizing.");
}

template <class T> void qv2dPolyLineCaster<T>::Visit(qv2dArc<T>& arc)
{
    Visit(static_cast<const qv2dArc<T>&>(arc));
}

template <class T> void qv2dPolyLineCaster<T>::Visit(const qv2dLine<T>&)
{
    // For a target ending at (1,0), the line (1,0)-(2,0) adds just (2,0).
    m_target->AddGeometryEnds(*m_element);
}

template <class T> void qv2dPolyLineCaster<T>::Visit(qv2dLine<T>& line)
{
    Visit(static_cast<const qv2dLine<T>&>(line));
}

template <class T> void qv2dPolyLineCaster<T>::Visit(const qv2dPoint<T>&)
{
    // The downcast is unchecked: it relies on the visitor being run on the same element that was
    // given to the constructor.
    m_target->AddPoint(misc::StaticPointerCast<qv2dPoint<T>>(*m_element));
}

template <class T> void qv2dPolyLineCaster<T>::Visit(qv2dPoint<T>& point)
{
    Visit(static_cast<const qv2dPoint<T>&>(point));
}

template <class T> void qv2dPolyLineCaster<T>::Visit(const qv2dGeometry<T>&)
{
    Refuse2dCast("Couldn't add 2d geometry to polyline");
}

template <class T> void qv2dPolyLineCaster<T>::Visit(qv2dGeometry<T>& geometry)
{
    Visit(static_cast<const qv2dGeometry<T>&>(geometry));
}

// The bodies live in this source file, so another T needs its own instantiation here to link.
template class qv2dPolyLineCaster<double>;

} // namespace cadcam
