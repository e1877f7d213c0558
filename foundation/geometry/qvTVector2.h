/*
 * Holds a pair of coordinates as a plain value; its operators build new vectors and leave their
 * operands unchanged.
 */
#pragma once

namespace mathdef
{

// The 2-vector of the plane coordinate systems.
template <class T> struct qvTVector2
{
    qvTVector2() : x(0), y(0) {}
    qvTVector2(T xValue, T yValue) : x(xValue), y(yValue) {}

    friend qvTVector2 operator+(const qvTVector2& a, const qvTVector2& b)
    {
        return qvTVector2(a.x + b.x, a.y + b.y);
    }
    friend qvTVector2 operator-(const qvTVector2& a, const qvTVector2& b)
    {
        return qvTVector2(a.x - b.x, a.y - b.y);
    }
    friend qvTVector2 operator*(const qvTVector2& a, T s) { return qvTVector2(a.x * s, a.y * s); }
    // Exact comparison without tolerance: in double, 0.1 + 0.2 does not equal 0.3, and a vector
    // holding a NaN is unequal even to itself.
    friend bool operator==(const qvTVector2& a, const qvTVector2& b)
    {
        return a.x == b.x && a.y == b.y;
    }
    friend bool operator!=(const qvTVector2& a, const qvTVector2& b) { return !(a == b); }

    T Dot(const qvTVector2& other) const { return x * other.x + y * other.y; }

    T x;
    T y;
};

} // namespace mathdef
