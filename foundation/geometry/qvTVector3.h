#pragma once

#include "foundation/geometry/qvGeometryTolerances.h"
#include "foundation/geometry/qvT3dArithmetic.h"

namespace mathdef
{

// The 3-vector of the coordinate systems: the arithmetic of the plain point
// plus normalisation.
template <class T> struct qvTVector3 : public cadcam::qvT3dArithmetic<qvTVector3<T>, T>
{
    qvTVector3() : x(0), y(0), z(0) {}
    qvTVector3(T xValue, T yValue, T zValue) : x(xValue), y(yValue), z(zValue) {}

    // A vector too short to have a direction becomes (0, 0, 0).
    void Normalize()
    {
        const T length = this->Length();
        if (length <= static_cast<T>(cadcam::kZeroLength))
        {
            x = y = z = T(0);
            return;
        }
        const T inverse = T(1) / length;
        x *= inverse;
        y *= inverse;
        z *= inverse;
    }

    qvTVector3 Normalized() const
    {
        qvTVector3 copy(*this);
        copy.Normalize();
        return copy;
    }

    T x;
    T y;
    T z;
};

} // namespace mathdef
