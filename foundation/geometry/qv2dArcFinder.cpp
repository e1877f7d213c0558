/*
 * Searches a geometry for arcs by double dispatch: AcceptVisitor on the geometry picks the Visit
 * overload of its own kind. Contours, open or closed, hand the visitor on to their elements, so
 * nested contours are followed to any depth. An arc sets m_found and no step clears it, so a
 * finder used on a second geometry still reports an arc met in the first. Kinds without an answer
 * here, such as splines and ellipses, throw instead of passing as arc-free.
 */
#include "foundation/geometry/qv2dArcFinder.h"

#include "foundation/geometry/qv2dClosedContour.h"
#include "foundation/geometry/qv2dPolyLine.h"

namespace cadcam
{

namespace
{

[[noreturn]] void NotImplemented()
{
    throw misc::qvException(0, "Not implemented", nullptr);
}

} // namespace

// Elements are visited through a const reference, so the const overloads handle them even when the
// outer contour came in as non-const. The loop does not stop at the first arc: a spline placed
// after one is still visited and throws.
template <class T> void qv2dArcFinder<T>::VisitElements(const qv2dContour<T>& contour)
{
    for (const misc::qvAutoPointer<qv2dGeometry<T>>& element : contour.GetElements())
    {
        const qv2dGeometry<T>& e = *element;
        e.AcceptVisitor(*this);
    }
}

template <class T> void qv2dArcFinder<T>::Visit(const qv2dCurve<T>&)
{
    NotImplemented();
}

template <class T> void qv2dArcFinder<T>::Visit(qv2dCurve<T>&)
{
    NotImplemented();
}

template <class T> void qv2dArcFinder<T>::Visit(const qv2dPolyLine<T>&) {}

template <class T> void qv2dArcFinder<T>::Visit(qv2dPolyLine<T>&) {}

template <class T> void qv2dArcFinder<T>::Visit(const qv2dClosedContour<T>& contour)
{
    VisitElements(contour);
}

template <class T> void qv2dArcFinder<T>::Visit(qv2dClosedContour<T>& contour)
{
    VisitElements(contour);
}

template <class T> void qv2dArcFinder<T>::Visit(const qv2dContour<T>& contour)
{
    VisitElements(contour);
}

template <class T> void qv2dArcFinder<T>::Visit(qv2dContour<T>& contour)
{
    VisitElements(contour);
}

template <class T> void qv2dArcFinder<T>::Visit(const qv2dSpline<T>&)
{
    NotImplemented();
}

template <class T> void qv2dArcFinder<T>::Visit(qv2dSpline<T>&)
{
    NotImplemented();
}

template <class T> void qv2dArcFinder<T>::Visit(const qv2dEllipse<T>&)
{
    NotImplemented();
}

template <class T> void qv2dArcFinder<T>::Visit(qv2dEllipse<T>&)
{
    NotImplemented();
}

template <class T> void qv2dArcFinder<T>::Visit(const qv2dParabola<T>&)
{
    NotImplemented();
}

template <class T> void qv2dArcFinder<T>::Visit(qv2dParabola<T>&)
{
    NotImplemented();
}

template <class T> void qv2dArcFinder<T>::Visit(const qv2dArc<T>&)
{
    m_found = true;
}

template <class T> void qv2dArcFinder<T>::Visit(qv2dArc<T>&)
{
    m_found = true;
}

template <class T> void qv2dArcFinder<T>::Visit(const qv2dLine<T>&) {}

template <class T> void qv2dArcFinder<T>::Visit(qv2dLine<T>&) {}

template <class T> void qv2dArcFinder<T>::Visit(const qv2dPoint<T>&) {}

template <class T> void qv2dArcFinder<T>::Visit(qv2dPoint<T>&) {}

template <class T> void qv2dArcFinder<T>::Visit(const qv2dGeometry<T>&)
{
    NotImplemented();
}

template <class T> void qv2dArcFinder<T>::Visit(qv2dGeometry<T>&)
{
    NotImplemented();
}

template class qv2dArcFinder<double>;

} // namespace cadcam
