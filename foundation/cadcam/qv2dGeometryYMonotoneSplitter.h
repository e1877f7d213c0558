#pragma once

#include "foundation/geometry/qv2dContour.h"
#include "foundation/geometry/qv2dGeometryVisitor.h"
#include "foundation/misc/qvAutoPointer.h"

namespace cadcam
{

// Cuts geometry into pieces along which y never decreases or never increases:
// arcs at the top and bottom of their circle; lines and points are copied.
// Made for one call.
template <class T> class qv2dGeometryYMonotoneSplitter : public qv2dGeometryVisitor<T>
{
public:
    qv2dGeometryYMonotoneSplitter() = default;

    // A new contour with the pieces of the geometry, in its order.
    misc::qvAutoPointer<qv2dContour<T>> Split(const qv2dGeometry<T>& geometry);

    QV_2D_GEOMETRY_VISIT_OVERRIDES

private:
    void VisitContour(const qv2dContour<T>& contour);
    void VisitPolyLine(const qv2dPolyLine<T>& polyline);
    void VisitArc(const qv2dArc<T>& arc);
    void VisitLine(const qv2dLine<T>& line);
    void VisitPoint(const qv2dPoint<T>& point);

    misc::qvAutoPointer<qv2dContour<T>> m_result;
};

extern template class qv2dGeometryYMonotoneSplitter<double>;

// The y-monotone pieces of the geometry, from a splitter made for the call.
misc::qvAutoPointer<qv2dContour<double>>
SplitIntoYMonotonePieces(const qv2dGeometry<double>& geometry);

// The right envelope of a contour of lines and arcs: going upward, the chain
// that lies at the largest x at each height, built from the contour's upward
// and horizontal pieces and joined by horizontal bridges. The input stays as
// it was; an empty input gives a new empty contour.
misc::qvAutoPointer<qv2dContour<double>> SplitToYMonotone(const qv2dContour<double>& contour);

} // namespace cadcam
