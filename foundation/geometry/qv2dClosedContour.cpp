/*
 * Gives a contour that is taken to be closed its own dispatch to visitors; the converting
 * constructor does not test that the ends meet.
 */
#include "foundation/geometry/qv2dClosedContour.h"

namespace cadcam
{

template <class T>
qv2dClosedContour<T>::qv2dClosedContour(const qv2dContour<T>& contour) : qv2dContour<T>(contour)
{
}

template <class T> void qv2dClosedContour<T>::AcceptVisitor(qv2dGeometryVisitor<T>& visitor) const
{
    visitor.Visit(*this);
}

template <class T> void qv2dClosedContour<T>::AcceptVisitor(qv2dGeometryVisitor<T>& visitor)
{
    visitor.Visit(*this);
}

template class qv2dClosedContour<double>;

} // namespace cadcam
