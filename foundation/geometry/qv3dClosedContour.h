#pragma once

#include "foundation/geometry/qv3dContour.h"

namespace cadcam
{

// A contour known to be closed. Visitors treat it exactly as a contour; only
// its visits are its own.
template <class T> class qv3dClosedContour : public qv3dContour<T>
{
public:
    using qv3dContour<T>::AcceptVisitor;
    void AcceptVisitor(qv3dGeometryVisitor<T>& visitor) const override { visitor.Visit(*this); }
    void AcceptVisitor(qv3dGeometryVisitor<T>& visitor) override { visitor.Visit(*this); }
};

} // namespace cadcam
