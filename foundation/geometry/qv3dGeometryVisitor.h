#pragma once

namespace cadcam
{

template <class T> class qv3dPolyLine;
template <class T> class qv3dClosedContour;
template <class T> class qv3dContour;
template <class T> class qv3dSpline;
template <class T> class qv3dHelix;
template <class T> class qv3dArc;
template <class T> class qv3dLine;
template <class T> class qv3dPoint;
template <class T> class qv3dGeometry;

// Dispatch over the 3d element kinds. In each pair the const overload is what
// the const AcceptVisitor calls, the other what the non-const one calls.
template <class T> class qv3dGeometryVisitor
{
public:
    virtual void Visit(const qv3dPolyLine<T>& polyline) = 0;
    virtual void Visit(qv3dPolyLine<T>& polyline) = 0;
    virtual void Visit(const qv3dClosedContour<T>& contour) = 0;
    virtual void Visit(qv3dClosedContour<T>& contour) = 0;
    virtual void Visit(const qv3dContour<T>& contour) = 0;
    virtual void Visit(qv3dContour<T>& contour) = 0;
    virtual void Visit(const qv3dSpline<T>& spline) = 0;
    virtual void Visit(qv3dSpline<T>& spline) = 0;
    virtual void Visit(const qv3dHelix<T>& helix) = 0;
    virtual void Visit(qv3dHelix<T>& helix) = 0;
    virtual void Visit(const qv3dArc<T>& arc) = 0;
    virtual void Visit(qv3dArc<T>& arc) = 0;
    virtual void Visit(const qv3dLine<T>& line) = 0;
    virtual void Visit(qv3dLine<T>& line) = 0;
    virtual void Visit(const qv3dPoint<T>& point) = 0;
    virtual void Visit(qv3dPoint<T>& point) = 0;
    virtual void Visit(const qv3dGeometry<T>& geometry) = 0;
    virtual void Visit(qv3dGeometry<T>& geometry) = 0;

protected:
    // Visitors live on their users' stacks and are never deleted through this.
    ~qv3dGeometryVisitor() = default;
};

} // namespace cadcam
