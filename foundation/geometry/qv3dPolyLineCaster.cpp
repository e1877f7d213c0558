/*
 * Sorts a geometry element by its run-time kind: the visited element selects the Visit overload
 * for its type, and that overload either hands the element to the target polyline or throws. The
 * visited reference only chooses the overload; what gets stored comes from the shared pointer
 * given to the constructor, so the element being visited must be the one that pointer holds.
 */
#include "foundation/geometry/qv3dPolyLineCaster.h"

#include "foundation/geometry/qv3dPolyLine.h"

namespace cadcam
{

namespace
{

// Throws with code 0, so a Visit that ends here never returns and leaves the target untouched.
[[noreturn]] void Refuse(const char* text)
{
    throw misc::qvException(0, text, nullptr);
}

const char* const kPolyLine = "Not implemented yet";
const char* const kContour = "Can't add a contour to polyline.";
const char* const kSpline = "Can't add a spline to polyline. Consider polygonizing.";
const char* const kArc = "Can't add an arc to polyline. Consider polygonizing.";
const char* const kOther = "Couldn't add 3d geometry to polyline";

} // namespace

// Passes on the shared pointer instead of the visited reference, because the polyline takes shared
// ownership of the line's points. The static cast relies on being reached from the line overloads
// alone.
template <class T> void qv3dPolyLineCaster<T>::AddLine()
{
    // The visit has shown that the element is a line.
    m_target->AddLine(misc::StaticPointerCast<qv3dLine<T>>(*m_element));
}

template <class T> void qv3dPolyLineCaster<T>::AddPoint()
{
    // The very point object becomes a point of the polyline.
    m_target->AddPoint(misc::StaticPointerCast<qv3dPoint<T>>(*m_element));
}

// A polyline is a contour too, but its own overload gives it this text instead of the contour's.
template <class T> void qv3dPolyLineCaster<T>::Visit(const qv3dPolyLine<T>&)
{
    Refuse(kPolyLine);
}
template <class T> void qv3dPolyLineCaster<T>::Visit(qv3dPolyLine<T>&)
{
    Refuse(kPolyLine);
}
template <class T> void qv3dPolyLineCaster<T>::Visit(const qv3dClosedContour<T>&)
{
    Refuse(kContour);
}
template <class T> void qv3dPolyLineCaster<T>::Visit(qv3dClosedContour<T>&)
{
    Refuse(kContour);
}
template <class T> void qv3dPolyLineCaster<T>::Visit(const qv3dContour<T>&)
{
    Refuse(kContour);
}
template <class T> void qv3dPolyLineCaster<T>::Visit(qv3dContour<T>&)
{
    Refuse(kContour);
}
template <class T> void qv3dPolyLineCaster<T>::Visit(const qv3dSpline<T>&)
{
    Refuse(kSpline);
}
template <class T> void qv3dPolyLineCaster<T>::Visit(qv3dSpline<T>&)
{
    Refuse(kSpline);
}
// Helices are refused with the arc's text.
template <class T> void qv3dPolyLineCaster<T>::Visit(const qv3dHelix<T>&)
{
    Refuse(kArc);
}
template <class T> void qv3dPolyLineCaster<T>::Visit(qv3dHelix<T>&)
{
    Refuse(kArc);
}
template <class T> void qv3dPolyLineCaster<T>::Visit(const qv3dArc<T>&)
{
    Refuse(kArc);
}
template <class T> void qv3dPolyLineCaster<T>::Visit(qv3dArc<T>&)
{
    Refuse(kArc);
}
template <class T> void qv3dPolyLineCaster<T>::Visit(const qv3dLine<T>&)
{
    AddLine();
}
template <class T> void qv3dPolyLineCaster<T>::Visit(qv3dLine<T>&)
{
    AddLine();
}
template <class T> void qv3dPolyLineCaster<T>::Visit(const qv3dPoint<T>&)
{
    AddPoint();
}
template <class T> void qv3dPolyLineCaster<T>::Visit(qv3dPoint<T>&)
{
    AddPoint();
}
template <class T> void qv3dPolyLineCaster<T>::Visit(const qv3dGeometry<T>&)
{
    Refuse(kOther);
}
template <class T> void qv3dPolyLineCaster<T>::Visit(qv3dGeometry<T>&)
{
    Refuse(kOther);
}

// The member definitions live in this source file, so another coordinate type needs an
// instantiation here as well as the extern declaration in the header.
template class qv3dPolyLineCaster<float>;
template class qv3dPolyLineCaster<double>;

} // namespace cadcam
