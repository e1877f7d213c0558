#pragma once

#include "foundation/geometry/qvT3dArithmetic.h"

namespace cadcam
{

// Plain 3d point or direction, copied by value; (0, 0, 0) by default.
template <class T> struct qvTPoint3d : public qvT3dArithmetic<qvTPoint3d<T>, T>
{
    qvTPoint3d() : x(0), y(0), z(0) {}
    qvTPoint3d(T xValue, T yValue, T zValue) : x(xValue), y(yValue), z(zValue) {}

    void Set(T xValue, T yValue, T zValue)
    {
        x = xValue;
        y = yValue;
        z = zValue;
    }

    // Index 0 is x, 1 is y, 2 is z.
    T& operator[](int index) { return index == 0 ? x : (index == 1 ? y : z); }
    const T& operator[](int index) const { return index == 0 ? x : (index == 1 ? y : z); }

    // The dot product, summed in the order x, y, z.
    friend T operator*(const qvTPoint3d& a, const qvTPoint3d& b) { return a.Dot(b); }

    T x;
    T y;
    T z;
};

// Strict lexicographic order of anything with x, y and z by exact
// comparison: x, then y, then z; a NaN stops it as false.
template <class P> bool LexicographicLess(const P& a, const P& b)
{
    if (a.x < b.x)
        return true;
    if (!(a.x == b.x))
        return false;
    if (a.y < b.y)
        return true;
    if (!(a.y == b.y))
        return false;
    return a.z < b.z;
}

inline bool operator<(const qvTPoint3d<float>& a, const qvTPoint3d<float>& b)
{
    return LexicographicLess(a, b);
}

} // namespace cadcam
