#pragma once

namespace cadcam
{

// Plain 2d point or vector, copied by value across interfaces.
template <class T> struct qvTPoint2d
{
    qvTPoint2d() : x(0), y(0) {}
    qvTPoint2d(T xValue, T yValue) : x(xValue), y(yValue) {}

    T x;
    T y;
};

} // namespace cadcam
