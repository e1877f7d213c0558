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

    QV_2D_GEOMETRY_VISIT_OVERRIDES

private:
    qv2dGeometry<T>** m_target;
};

// Appends a copy of the geometry to the contour.
template <class T> void AppendGeometryCopy(const qv2dGeometry<T>& geometry, qv2dContour<T>& target);

extern template class qv2dGeometryCopy<double>;
extern template void AppendGeometryCopy<double>(const qv2dGeometry<double>&, qv2dContour<double>&);

} // namespace cadcam
