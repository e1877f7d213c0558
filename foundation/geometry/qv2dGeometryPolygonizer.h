#pragma once

#include "foundation/geometry/qv2dGeometryVisitor.h"
#include "foundation/geometry/qvPolygonTolerances.h"

namespace cadcam
{

// Turns a 2d element or contour into polyline points whose chords stay within
// the tolerance of the curve. Lines and polylines pass through point by point.
template <class T> class qv2dGeometryPolygonizer : public qv2dGeometryVisitor<T>
{
public:
    // The target is not owned and must outlive the polygonizer. No more
    // than `budget` points are made for the whole target: elements beyond it
    // get coarser pieces.
    qv2dGeometryPolygonizer(qv2dPolyLine<T>& target, T tolerance,
                            double budget = kMaxPolygonizeSegments)
        : m_target(&target), m_tolerance(tolerance), m_budget(budget)
    {
    }

    QV_2D_GEOMETRY_VISIT_OVERRIDES

    void PolygonizeLine(const qv2dLine<T>& line);
    void AppendPolyLinePoints(const qv2dPolyLine<T>& polyline);
    void PolygonizeArc(const qv2dArc<T>& arc);
    void PolygonizeEllipse(const qv2dEllipse<T>& ellipse);
    void PolygonizeParabola(const qv2dParabola<T>& parabola);
    void PolygonizeCurve(const qv2dCurve<T>& curve);

private:
    void PolygonizeContour(const qv2dContour<T>& contour);
    // Refuses a tolerance that is not positive and finite.
    void CheckTolerance() const;

    long CappedCount(T count) const;

    qv2dPolyLine<T>* m_target;
    T m_tolerance;
    double m_budget;
};

// Clears the target, then polygonizes the geometry into it.
template <class T>
void PolygonizeGeometry(const qv2dGeometry<T>& geometry, qv2dPolyLine<T>& target, T tolerance);

extern template class qv2dGeometryPolygonizer<double>;
extern template void PolygonizeGeometry<double>(const qv2dGeometry<double>&, qv2dPolyLine<double>&,
                                                double);

} // namespace cadcam
