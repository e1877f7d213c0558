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

    QV_2D_GEOMETRY_VISIT_OVERRIDES

private:
    void VisitElements(const qv2dContour<T>& contour);

    bool m_found;
};

extern template class qv2dArcFinder<double>;

} // namespace cadcam
