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

    void Visit(const qv2dCurve<T>& curve) override;
    void Visit(qv2dCurve<T>& curve) override;
    void Visit(const qv2dPolyLine<T>& polyline) override;
    void Visit(qv2dPolyLine<T>& polyline) override;
    void Visit(const qv2dClosedContour<T>& contour) override;
    void Visit(qv2dClosedContour<T>& contour) override;
    void Visit(const qv2dContour<T>& contour) override;
    void Visit(qv2dContour<T>& contour) override;
    void Visit(const qv2dSpline<T>& spline) override;
    void Visit(qv2dSpline<T>& spline) override;
    void Visit(const qv2dEllipse<T>& ellipse) override;
    void Visit(qv2dEllipse<T>& ellipse) override;
    void Visit(const qv2dParabola<T>& parabola) override;
    void Visit(qv2dParabola<T>& parabola) override;
    void Visit(const qv2dArc<T>& arc) override;
    void Visit(qv2dArc<T>& arc) override;
    void Visit(const qv2dLine<T>& line) override;
    void Visit(qv2dLine<T>& line) override;
    void Visit(const qv2dPoint<T>& point) override;
    void Visit(qv2dPoint<T>& point) override;
    void Visit(const qv2dGeometry<T>& geometry) override;
    void Visit(qv2dGeometry<T>& geometry) override;

private:
    qv2dPolyLine<T>* m_target;
    const misc::qvAutoPointer<qv2dGeometry<T>>* m_element;
};

extern template class qv2dPolyLineCaster<double>;

} // namespace cadcam
