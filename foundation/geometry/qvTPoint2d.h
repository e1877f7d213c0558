#pragma once

#include "foundation/geometry/qvGeometryTolerances.h"

#include <cmath>

namespace cadcam
{

// Plain 2d point or vector, copied by value across interfaces.
template <class T> struct qvTPoint2d
{
    qvTPoint2d() : x(0), y(0) {}
    qvTPoint2d(T xValue, T yValue) : x(xValue), y(yValue) {}

    friend qvTPoint2d operator-(const qvTPoint2d& a, const qvTPoint2d& b)
    {
        return qvTPoint2d(a.x - b.x, a.y - b.y);
    }
    friend qvTPoint2d operator+(const qvTPoint2d& a, const qvTPoint2d& b)
    {
        return qvTPoint2d(a.x + b.x, a.y + b.y);
    }
    friend qvTPoint2d operator-(const qvTPoint2d& a) { return qvTPoint2d(-a.x, -a.y); }
    friend qvTPoint2d operator*(const qvTPoint2d& a, T s) { return qvTPoint2d(a.x * s, a.y * s); }
    friend qvTPoint2d operator*(T s, const qvTPoint2d& a) { return qvTPoint2d(s * a.x, s * a.y); }

    T Length() const { return std::sqrt(x * x + y * y); }
    T Dot(const qvTPoint2d& other) const { return x * other.x + y * other.y; }
    // The z component of the 3d cross product.
    T Cross(const qvTPoint2d& other) const { return x * other.y - y * other.x; }

    // A vector too short to have a direction becomes (0, 0).
    void Normalize()
    {
        const T length = Length();
        if (length <= static_cast<T>(kZeroLength))
        {
            x = y = T(0);
            return;
        }
        x /= length;
        y /= length;
    }

    qvTPoint2d Normalized() const
    {
        qvTPoint2d copy(*this);
        copy.Normalize();
        return copy;
    }

    T x;
    T y;
};

} // namespace cadcam
