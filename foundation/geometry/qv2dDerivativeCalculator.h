#pragma once

#include "foundation/geometry/qv2dGeometryVisitor.h"
#include "foundation/geometry/qv2dPoint.h"

namespace cadcam
{

// Unit tangents at the start and the end of a 2d element, in the direction of
// travel. Keeps the results of the last element it visited.
template <class T> class qv2dDerivativeCalculator : public qv2dGeometryVisitor<T>
{
public:
    qv2dDerivativeCalculator();

    QV_2D_GEOMETRY_VISIT_OVERRIDES

    qv2dPoint<T> GetStartDerivative() const { return m_startDerivative; }
    qv2dPoint<T> GetEndDerivative() const { return m_endDerivative; }

private:
    void VisitPolyLine(const qv2dPolyLine<T>& polyline);
    void VisitContour(const qv2dContour<T>& contour);
    void VisitParabola(const qv2dParabola<T>& parabola);
    void VisitArc(const qv2dArc<T>& arc);
    void VisitLine(const qv2dLine<T>& line);

    qv2dPoint<T> m_startDerivative;
    qv2dPoint<T> m_endDerivative;
};

extern template class qv2dDerivativeCalculator<double>;

} // namespace cadcam
