#pragma once

#include "foundation/geometry/qv2dContour.h"

namespace cadcam
{

// Makes a new object of the visited kind with the kind's copy constructor and
// stores its address in the caller's variable; the caller takes ownership.
// Copies are as deep as the copy constructors make them: a copied contour
// shares its elements.
template <class T> class qv2dGeometryCopy : public qv2dGeometryVisitor<T>
{
public:
    // The caller sets the variable to null beforehand.
    explicit qv2dGeometryCopy(qv2dGeometry<T>** target) : m_target(target) {}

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
    qv2dGeometry<T>** m_target;
};

// Appends a copy of the geometry to the contour.
template <class T> void AppendGeometryCopy(const qv2dGeometry<T>& geometry, qv2dContour<T>& target);

extern template class qv2dGeometryCopy<double>;
extern template void AppendGeometryCopy<double>(const qv2dGeometry<double>&, qv2dContour<double>&);

} // namespace cadcam
