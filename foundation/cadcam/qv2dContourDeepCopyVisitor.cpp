/*
 * Copies 2D contours element by element into freshly allocated geometry. DeepCopyContour starts an
 * empty contour, points a visitor at it and sends each source element through AcceptVisitor; the
 * matching Visit allocates the copy and Append puts it at the end of the target, so the order is
 * kept. Nested contours come back through DeepCopyContour with a visitor and target of their own.
 * Kinds without a copy routine throw, which ends the whole copy.
 */
#include "foundation/cadcam/qv2dContourDeepCopyVisitor.h"

#include "foundation/geometry/qv2dArc.h"

namespace cadcam
{

namespace
{

[[noreturn]] void NotImplemented()
{
    throw misc::qvException(0, "Not implemented", nullptr);
}

} // namespace

template <class T> void qv2dContourDeepCopyVisitor<T>::Append(qv2dGeometry<T>* element)
{
    // Takes over a raw pointer fresh from new; callers must not keep or delete it.
    m_target->PushBack(misc::qvAutoPointer<qv2dGeometry<T>>(element));
}

template <class T> void qv2dContourDeepCopyVisitor<T>::Visit(const qv2dCurve<T>&)
{
    NotImplemented();
}

template <class T> void qv2dContourDeepCopyVisitor<T>::Visit(qv2dCurve<T>&)
{
    NotImplemented();
}

template <class T> void qv2dContourDeepCopyVisitor<T>::Visit(const qv2dPolyLine<T>& polyline)
{
    Append(new qv2dPolyLine<T>(DeepCopyPolyline(polyline)));
}

template <class T> void qv2dContourDeepCopyVisitor<T>::Visit(qv2dPolyLine<T>& polyline)
{
    // The cast picks the const overload; without it this call would resolve to itself and recurse
    // without end.
    Visit(static_cast<const qv2dPolyLine<T>&>(polyline));
}

template <class T> void qv2dContourDeepCopyVisitor<T>::Visit(const qv2dClosedContour<T>&)
{
    NotImplemented();
}

template <class T> void qv2dContourDeepCopyVisitor<T>::Visit(qv2dClosedContour<T>&)
{
    NotImplemented();
}

template <class T> void qv2dContourDeepCopyVisitor<T>::Visit(const qv2dContour<T>& contour)
{
    // A nested contour becomes one element of the target rather than being flattened, so the copy
    // has the same depth as the source.
    Append(new qv2dContour<T>(DeepCopyContour(contour)));
}

template <class T> void qv2dContourDeepCopyVisitor<T>::Visit(qv2dContour<T>& contour)
{
    Visit(static_cast<const qv2dContour<T>&>(contour));
}

template <class T> void qv2dContourDeepCopyVisitor<T>::Visit(const qv2dSpline<T>&)
{
    NotImplemented();
}

template <class T> void qv2dContourDeepCopyVisitor<T>::Visit(qv2dSpline<T>&)
{
    NotImplemented();
}

template <class T> void qv2dContourDeepCopyVisitor<T>::Visit(const qv2dEllipse<T>&)
{
    NotImplemented();
}

template <class T> void qv2dContourDeepCopyVisitor<T>::Visit(qv2dEllipse<T>&)
{
    NotImplemented();
}

template <class T> void qv2dContourDeepCopyVisitor<T>::Visit(const qv2dParabola<T>&)
{
    NotImplemented();
}

template <class T> void qv2dContourDeepCopyVisitor<T>::Visit(qv2dParabola<T>&)
{
    NotImplemented();
}

template <class T> void qv2dContourDeepCopyVisitor<T>::Visit(const qv2dArc<T>& arc)
{
    // The arc takes its centre as a pointer, so it gets a newly allocated point; handing over the
    // source's pointer could tie the two arcs together. The sweep is passed on with its sign,
    // which keeps the arc's direction.
    const misc::qvAutoPointer<qv2dPoint<T>> center(new qv2dPoint<T>(*arc.GetCenter()));
    Append(new qv2dArc<T>(center, arc.GetRadius(), arc.GetStartAngle(), arc.GetSweepAngle()));
}

template <class T> void qv2dContourDeepCopyVisitor<T>::Visit(qv2dArc<T>& arc)
{
    Visit(static_cast<const qv2dArc<T>&>(arc));
}

template <class T> void qv2dContourDeepCopyVisitor<T>::Visit(const qv2dLine<T>& line)
{
    // The line constructor from two points copies them.
    Append(new qv2dLine<T>(*line.GetStartPoint(), *line.GetEndPoint()));
}

template <class T> void qv2dContourDeepCopyVisitor<T>::Visit(qv2dLine<T>& line)
{
    Visit(static_cast<const qv2dLine<T>&>(line));
}

template <class T> void qv2dContourDeepCopyVisitor<T>::Visit(const qv2dPoint<T>& point)
{
    Append(new qv2dPoint<T>(point.GetX(), point.GetY()));
}

template <class T> void qv2dContourDeepCopyVisitor<T>::Visit(qv2dPoint<T>& point)
{
    Visit(static_cast<const qv2dPoint<T>&>(point));
}

template <class T> void qv2dContourDeepCopyVisitor<T>::Visit(const qv2dGeometry<T>&)
{
    throw misc::qvException(0, "Unable to copy abstract class", nullptr);
}

template <class T> void qv2dContourDeepCopyVisitor<T>::Visit(qv2dGeometry<T>& geometry)
{
    Visit(static_cast<const qv2dGeometry<T>&>(geometry));
}

template <class T> qv2dContour<T> DeepCopyContour(const qv2dContour<T>& source)
{
    qv2dContour<T> copy;
    // The visitor writes into this local contour, so an element that throws discards the partial
    // copy and the caller never sees it.
    qv2dContourDeepCopyVisitor<T> visitor(copy);
    for (const misc::qvAutoPointer<qv2dGeometry<T>>& element : source.GetElements())
    {
        const qv2dGeometry<T>& e = *element;
        e.AcceptVisitor(visitor);
    }
    return copy;
}

template <class T> qv2dPolyLine<T> DeepCopyPolyline(const qv2dPolyLine<T>& source)
{
    qv2dPolyLine<T> copy;
    // Points are rebuilt from their coordinates alone; an empty source gives an empty polyline.
    for (const misc::qvAutoPointer<qv2dPoint<T>>& point : source.GetPoints())
        copy.AddPoint(misc::qvAutoPointer<qv2dPoint<T>>(new qv2dPoint<T>(point->GetCoordinates())));
    return copy;
}

template class qv2dContourDeepCopyVisitor<double>;
template qv2dContour<double> DeepCopyContour<double>(const qv2dContour<double>&);
template qv2dPolyLine<double> DeepCopyPolyline<double>(const qv2dPolyLine<double>&);

} // namespace cadcam
