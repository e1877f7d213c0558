#pragma once

#include "foundation/geometry/qv2dContour.h"
#include "foundation/geometry/qv2dPolyLine.h"

namespace cadcam
{

// Appends to its target a copy of every element it visits in which the element
// and the points inside it are new objects, so that the copy shares nothing
// with its source.
template <class T> class qv2dContourDeepCopyVisitor : public qv2dGeometryVisitor<T>
{
public:
    explicit qv2dContourDeepCopyVisitor(qv2dContour<T>& target) : m_target(&target) {}

    QV_2D_GEOMETRY_VISIT_OVERRIDES

private:
    void Append(qv2dGeometry<T>* element);

    qv2dContour<T>* m_target;
};

// A new contour of deep copies of the source's elements, nested contours
// included.
template <class T> qv2dContour<T> DeepCopyContour(const qv2dContour<T>& source);
// A new polyline of new points; consecutive duplicates are dropped as AddPoint
// does.
template <class T> qv2dPolyLine<T> DeepCopyPolyline(const qv2dPolyLine<T>& source);

extern template class qv2dContourDeepCopyVisitor<double>;
extern template qv2dContour<double> DeepCopyContour<double>(const qv2dContour<double>&);
extern template qv2dPolyLine<double> DeepCopyPolyline<double>(const qv2dPolyLine<double>&);

} // namespace cadcam
