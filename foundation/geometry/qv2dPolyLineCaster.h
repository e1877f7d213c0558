#pragma once

#include "foundation/geometry/qv2dGeometryVisitor.h"
#include "foundation/misc/qvAutoPointer.h"

namespace cadcam
{

template <class T> class qv2dGeometry;

// Adds an element to a polyline: points, lines and polylines give their shared
// points; curved elements must be polygonized first.
template <class T> class qv2dPolyLineCaster : public qv2dGeometryVisitor<T>
{
public:
    // The element's pointer is needed to share a point element itself.
    qv2dPolyLineCaster(qv2dPolyLine<T>& target,
                       const misc::qvAutoPointer<qv2dGeometry<T>>& element);

    QV_2D_GEOMETRY_VISIT_OVERRIDES

private:
    qv2dPolyLine<T>* m_target;
    const misc::qvAutoPointer<qv2dGeometry<T>>* m_element;
};

extern template class qv2dPolyLineCaster<double>;

} // namespace cadcam
