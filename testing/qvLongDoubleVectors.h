#pragma once

// Long-double vectors for test oracles, apart from the library's arithmetic
// and free of library headers, so that every test program can use them.

#include <cmath>

namespace qvtest
{
namespace ldvec
{

constexpr long double kPi = 3.141592653589793238462643383279502884L;

struct V
{
    long double x, y, z;
};

inline V operator+(V a, V b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline V operator-(V a, V b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline V operator*(V a, long double s)
{
    return {a.x * s, a.y * s, a.z * s};
}
inline long double Dot(V a, V b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline V Cross(V a, V b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline long double Length(V a)
{
    return std::sqrt(Dot(a, a));
}
inline V Unit(V a)
{
    return a * (1.0L / Length(a));
}

} // namespace ldvec
} // namespace qvtest
