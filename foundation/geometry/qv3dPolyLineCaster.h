/*
 * Declares a visitor that joins one polyline and one element for the length of a visit. The caster
 * is built with both, the element is then made to accept it, and the overload reached decides
 * whether the element joins the polyline or is refused.
 */
#pragma once

#include "foundation/geometry/qv3dGeometryVisitor.h"
#include "foundation/misc/qvAutoPointer.h"

namespace cadcam
{

// Forward declarations are enough, since only pointers and references to these types appear here.
template <class T> class qv3dPolyLine;
template <class T> class qv3dGeometry;

// Adds a general element to a polyline: points and lines join it (sharing
// their point objects), every other kind is refused.
template <class T> class qv3dPolyLineCaster : public qv3dGeometryVisitor<T>
{
public:
    // Stores addresses only, so the polyline and the caller's pointer variable must both outlive
    // the caster.
    qv3dPolyLineCaster(qv3dPolyLine<T>& target, misc::qvAutoPointer<qv3dGeometry<T>>& element)
        : m_target(&target), m_element(&element)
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
    void AddLine();
    void AddPoint();

    qv3dPolyLine<T>* m_target;
    // Points at the caller's smart pointer and holds no share of the element itself.
    misc::qvAutoPointer<qv3dGeometry<T>>* m_element;
};

extern template class qv3dPolyLineCaster<float>;
extern template class qv3dPolyLineCaster<double>;

} // namespace cadcam
