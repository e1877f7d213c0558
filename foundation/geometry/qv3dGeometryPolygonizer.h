#pragma once

#include "foundation/geometry/qv3dGeometryVisitor.h"

namespace cadcam
{

template <class T> class qv3dPolyLine;

// Turns 3d elements into the points of a polyline: arcs and helices become
// chords within the tolerance, lines, contours and polylines pass through. It
// never clears the target, so several elements may be visited in turn.
template <class T> class qv3dGeometryPolygonizer : public qv3dGeometryVisitor<T>
{
public:
    // The target is not owned and must outlive the polygonizer.
    qv3dGeometryPolygonizer(qv3dPolyLine<T>& target, T tolerance)
        : m_target(&target), m_tolerance(tolerance)
    {
    }

    void Visit(const qv3dPolyLine<T>& polyline) override;
    void Visit(qv3dPolyLine<T>& polyline) override;
    void Visit(const qv3dClosedContour<T>& contour) override;
    void Visit(qv3dClosedContour<T>& contour) override;
    void Visit(const qv3dContour<T>& contour) override;
    void Visit(qv3dContour<T>& contour) override;
    void Visit(const qv3dSpline<T>& spline) override;
    void Visit(qv3dSpline<T>& spline) override;
    void Visit(const qv3dHelix<T>& helix) override;
    void Visit(qv3dHelix<T>& helix) override;
    void Visit(const qv3dArc<T>& arc) override;
    void Visit(qv3dArc<T>& arc) override;
    void Visit(const qv3dLine<T>& line) override;
    void Visit(qv3dLine<T>& line) override;
    void Visit(const qv3dPoint<T>& point) override;
    void Visit(qv3dPoint<T>& point) override;
    void Visit(const qv3dGeometry<T>& geometry) override;
    void Visit(qv3dGeometry<T>& geometry) override;

private:
    void CopyPolyLine(const qv3dPolyLine<T>& polyline);
    void VisitElements(const qv3dContour<T>& contour);
    void PolygonizeArc(const qv3dArc<T>& arc);
    void PolygonizeHelix(const qv3dHelix<T>& helix);
    void AddLine(const qv3dLine<T>& line);

    qv3dPolyLine<T>* m_target;
    T m_tolerance;
};

extern template class qv3dGeometryPolygonizer<double>;

} // namespace cadcam
