#pragma once

#include "foundation/geometry/qv2dPolyLine.h"

#include <vector>

namespace cadcam
{

// Walks a revolved profile (x = radius, y = height) and reports its pieces
// as cylinders or cones; derived classes decide what a piece means.
template <class T> class qvProfileToShapeIf
{
public:
    virtual ~qvProfileToShapeIf() = default;

    // Pieces whose height change is within the walk tolerance are skipped.
    virtual void WalkProfile(const qv2dPolyLine<T>& profile);
    virtual void OnCylinder(T radius, T heightChange, T baseHeight) = 0;
    virtual void OnCone(T radius1, T radius2, T heightChange, T baseHeight) = 0;

protected:
    void WalkPoints(const std::vector<qv2dPoint<T>>& points);
};

extern template class qvProfileToShapeIf<double>;

} // namespace cadcam
