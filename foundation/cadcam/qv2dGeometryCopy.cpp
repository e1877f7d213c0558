/*
 * Copies geometry whose kind is known only at run time: the element picks the Visit for its kind,
 * which creates an object of that kind and writes its address through m_target. The visits of
 * modifiable elements hand over to the const ones or throw as those do, so constness makes no
 * difference to the outcome. AppendGeometryCopy wraps the whole exchange and puts the new object
 * in a contour.
 */
#include "foundation/cadcam/qv2dGeometryCopy.h"

#include "foundation/geometry/qv2dArc.h"
#include "foundation/geometry/qv2dClosedContour.h"
#include "foundation/geometry/qv2dEllipse.h"
#include "foundation/geometry/qv2dParabola.h"
#include "foundation/geometry/qv2dPolyLine.h"

namespace cadcam
{

namespace
{

// Throws before anything is written through m_target, so the caller's variable keeps its earlier
// value.
[[noreturn]] void NotImplemented()
{
    throw misc::qvException(0, "Not implemented", nullptr);
}

} // namespace

template <class T> void qv2dGeometryCopy<T>::Visit(const qv2dCurve<T>&)
{
    NotImplemented();
}

template <class T> void qv2dGeometryCopy<T>::Visit(qv2dCurve<T>&)
{
    NotImplemented();
}

template <class T> void qv2dGeometryCopy<T>::Visit(const qv2dPolyLine<T>& polyline)
{
    *m_target = new qv2dPolyLine<T>(polyline);
}

template <class T> void qv2dGeometryCopy<T>::Visit(qv2dPolyLine<T>& polyline)
{
    // The cast to const selects the other overload; without it this function would call itself
    // without end.
    Visit(static_cast<const qv2dPolyLine<T>&>(polyline));
}

template <class T> void qv2dGeometryCopy<T>::Visit(const qv2dClosedContour<T>& contour)
{
    *m_target = new qv2dClosedContour<T>(static_cast<const qv2dContour<T>&>(contour));
}

template <class T> void qv2dGeometryCopy<T>::Visit(qv2dClosedContour<T>& contour)
{
    Visit(static_cast<const qv2dClosedContour<T>&>(contour));
}

template <class T> void qv2dGeometryCopy<T>::Visit(const qv2dContour<T>& contour)
{
    *m_target = new qv2dContour<T>(contour);
}

template <class T> void qv2dGeometryCopy<T>::Visit(qv2dContour<T>& contour)
{
    Visit(static_cast<const qv2dContour<T>&>(contour));
}

template <class T> void qv2dGeometryCopy<T>::Visit(const qv2dSpline<T>&)
{
    NotImplemented();
}

template <class T> void qv2dGeometryCopy<T>::Visit(qv2dSpline<T>&)
{
    NotImplemented();
}

template <class T> void qv2dGeometryCopy<T>::Visit(const qv2dEllipse<T>& ellipse)
{
    *m_target = new qv2dEllipse<T>(ellipse);
}

template <class T> void qv2dGeometryCopy<T>::Visit(qv2dEllipse<T>& ellipse)
{
    Visit(static_cast<const qv2dEllipse<T>&>(ellipse));
}

template <class T> void qv2dGeometryCopy<T>::Visit(const qv2dParabola<T>& parabola)
{
    *m_target = new qv2dParabola<T>(parabola);
}

template <class T> void qv2dGeometryCopy<T>::Visit(qv2dParabola<T>& parabola)
{
    Visit(static_cast<const qv2dParabola<T>&>(parabola));
}

template <class T> void qv2dGeometryCopy<T>::Visit(const qv2dArc<T>& arc)
{
    *m_target = new qv2dArc<T>(arc);
}

template <class T> void qv2dGeometryCopy<T>::Visit(qv2dArc<T>& arc)
{
    Visit(static_cast<const qv2dArc<T>&>(arc));
}

template <class T> void qv2dGeometryCopy<T>::Visit(const qv2dLine<T>& line)
{
    *m_target = new qv2dLine<T>(line);
}

template <class T> void qv2dGeometryCopy<T>::Visit(qv2dLine<T>& line)
{
    Visit(static_cast<const qv2dLine<T>&>(line));
}

template <class T> void qv2dGeometryCopy<T>::Visit(const qv2dPoint<T>& point)
{
    *m_target = new qv2dPoint<T>(point);
}

template <class T> void qv2dGeometryCopy<T>::Visit(qv2dPoint<T>& point)
{
    Visit(static_cast<const qv2dPoint<T>&>(point));
}

template <class T> void qv2dGeometryCopy<T>::Visit(const qv2dGeometry<T>&)
{
    // The base-class overload catches a geometry that was not dispatched as one of the more
    // specific kinds.
    throw misc::qvException(0, "Unknown geometric type", nullptr);
}

template <class T> void qv2dGeometryCopy<T>::Visit(qv2dGeometry<T>& geometry)
{
    Visit(static_cast<const qv2dGeometry<T>&>(geometry));
}

template <class T> void AppendGeometryCopy(const qv2dGeometry<T>& geometry, qv2dContour<T>& target)
{
    // Null beforehand, as the visitor expects; an exception from the visit passes straight out and
    // leaves the target contour as it was.
    qv2dGeometry<T>* copy = nullptr;
    qv2dGeometryCopy<T> visitor(&copy);
    geometry.AcceptVisitor(visitor);
    // The smart pointer takes over the raw address, which has no other owner.
    target.PushBack(misc::qvAutoPointer<qv2dGeometry<T>>(copy));
}

// The definitions are not in the header, so other translation units can link only against these
// double versions.
template class qv2dGeometryCopy<double>;
template void AppendGeometryCopy<double>(const qv2dGeometry<double>&, qv2dContour<double>&);

} // namespace cadcam
