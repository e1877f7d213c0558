#pragma once

#include "foundation/geometry/qv2dGeometry.h"

namespace cadcam
{

// The general curve kind, without an implementation in this library; it only
// dispatches to its own visits.
template <class T> class qv2dCurve : public qv2dGeometry<T>
{
public:
    void AcceptVisitor(qv2dGeometryVisitor<T>& visitor) const override { visitor.Visit(*this); }
    void AcceptVisitor(qv2dGeometryVisitor<T>& visitor) override { visitor.Visit(*this); }
};

} // namespace cadcam
