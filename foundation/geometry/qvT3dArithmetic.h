#pragma once

#include <cmath>

namespace cadcam
{

// The arithmetic shared by the plain 3d point and the 3-vector, so that both
// compute exactly alike. D holds the coordinates x, y and z of type T.
template <class D, class T> struct qvT3dArithmetic
{
    friend D operator+(const D& a, const D& b) { return D(a.x + b.x, a.y + b.y, a.z + b.z); }
    friend D operator-(const D& a, const D& b) { return D(a.x - b.x, a.y - b.y, a.z - b.z); }
    friend D operator-(const D& a) { return D(-a.x, -a.y, -a.z); }
    friend D operator*(const D& a, T s) { return D(s * a.x, s * a.y, s * a.z); }
    friend D operator*(T s, const D& a) { return D(s * a.x, s * a.y, s * a.z); }

    // Summed in the order x, y, z so that float results are reproducible.
    T Dot(const D& b) const
    {
        const D& a = Self();
        T sum = T(0) + a.x * b.x;
        sum = sum + a.y * b.y;
        return sum + a.z * b.z;
    }

    D Cross(const D& b) const
    {
        const D& a = Self();
        return D(a.y * b.z - b.y * a.z, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    }

    T Length() const
    {
        const D& a = Self();
        return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    }

private:
    const D& Self() const { return static_cast<const D&>(*this); }
};

} // namespace cadcam
