#pragma once

namespace cadcam
{

template <class T> class qv2dCurve;
template <class T> class qv2dPolyLine;
template <class T> class qv2dClosedContour;
template <class T> class qv2dContour;
template <class T> class qv2dSpline;
template <class T> class qv2dEllipse;
template <class T> class qv2dParabola;
template <class T> class qv2dArc;
template <class T> class qv2dLine;
template <class T> class qv2dPoint;
template <class T> class qv2dGeometry;

// Dispatch over the 2d element kinds. In each pair the const overload is what
// the const AcceptVisitor calls, the other what the non-const one calls.
template <class T> class qv2dGeometryVisitor
{
public:
    virtual void Visit(const qv2dCurve<T>& curve) = 0;
    virtual void Visit(qv2dCurve<T>& curve) = 0;
    virtual void Visit(const qv2dPolyLine<T>& polyline) = 0;
    virtual void Visit(qv2dPolyLine<T>& polyline) = 0;
    virtual void Visit(const qv2dClosedContour<T>& contour) = 0;
    virtual void Visit(qv2dClosedContour<T>& contour) = 0;
    virtual void Visit(const qv2dContour<T>& contour) = 0;
    virtual void Visit(qv2dContour<T>& contour) = 0;
    virtual void Visit(const qv2dSpline<T>& spline) = 0;
    virtual void Visit(qv2dSpline<T>& spline) = 0;
    virtual void Visit(const qv2dEllipse<T>& ellipse) = 0;
    virtual void Visit(qv2dEllipse<T>& ellipse) = 0;
    virtual void Visit(const qv2dParabola<T>& parabola) = 0;
    virtual void Visit(qv2dParabola<T>& parabola) = 0;
    virtual void Visit(const qv2dArc<T>& arc) = 0;
    virtual void Visit(qv2dArc<T>& arc) = 0;
    virtual void Visit(const qv2dLine<T>& line) = 0;
    virtual void Visit(qv2dLine<T>& line) = 0;
    virtual void Visit(const qv2dPoint<T>& point) = 0;
    virtual void Visit(qv2dPoint<T>& point) = 0;
    virtual void Visit(const qv2dGeometry<T>& geometry) = 0;
    virtual void Visit(qv2dGeometry<T>& geometry) = 0;

protected:
    // Visitors live on their users' stacks and are never deleted through this.
    ~qv2dGeometryVisitor() = default;
};

} // namespace cadcam
