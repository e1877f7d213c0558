#pragma once

#include "foundation/geometry/qv2dGeometryVisitor.h"

namespace cadcam
{

// Tells whether a geometry holds an arc, directly or inside its contours.
// Polylines, lines and points hold none.
template <class T> class qv2dArcFinder : public qv2dGeometryVisitor<T>
{
public:
    qv2dArcFinder() : m_found(false) {}

    bool IsFound() const { return m_found; }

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
    void VisitElements(const qv2dContour<T>& contour);

    bool m_found;
};

extern template class qv2dArcFinder<double>;

} // namespace cadcam
