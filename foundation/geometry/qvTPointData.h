#pragma once

#include "foundation/geometry/qvTPoint3d.h"

#include <cmath>

namespace cadcam
{

// A point that carries a data record (the verifier's mesh vertices). It has
// one virtual operation and deliberately no virtual destructor: it is never
// deleted through a base pointer.
template <class T, class D> class qvTPointData
{
public:
    qvTPointData() : m_data(), x(0), y(0), z(0) {}

    // Euclidean distance, computed in T.
    virtual T Distance(const qvTPoint3d<T>& point) const
    {
        const T dx = x - point.x;
        const T dy = y - point.y;
        const T dz = z - point.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }

    D m_data;
    T x;
    T y;
    T z;
};

} // namespace cadcam
