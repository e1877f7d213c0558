/*
 * Widens points to long double, composes sums and turns on them, and narrows to double only for
 * the library's point type or the final comparison. No state is shared, so a chain is built by
 * passing one turn's result into the next, and the order of turns matters.
 */
#pragma once

// The forward chain of the kinematics tests: long-double vectors and
// right-handed turns about axis lines, independent of the library's arithmetic.

#include "post/library/qvMachDef.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace kinematics_oracle
{

constexpr long double kPi = 3.141592653589793238462643383279502884L;

struct V
{
    long double x, y, z;
};

inline V ToV(const post::qvMachDef::Point& p)
{
    return {p.x, p.y, p.z};
}
inline post::qvMachDef::Point ToP(V v)
{
    return post::qvMachDef::Point(static_cast<double>(v.x), static_cast<double>(v.y),
                                  static_cast<double>(v.z));
}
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
// The vector must not be null: its zero length would make the components NaN.
inline V Unit(V a)
{
    return a * (1.0L / std::sqrt(Dot(a, a)));
}

// Rodrigues: v turned by angle (degrees) about the line through c along k.
inline V Turn(V v, V k, V c, long double degrees)
{
    const V n = Unit(k);
    // The turn acts on the offset from the axis line: v (2, 0, 0), c (1, 0, 0), k (0, 0, 2) and 90
    // degrees give r (1, 0, 0), turned (0, 1, 0), result (1, 1, 0).
    const V r = v - c;
    const long double a = degrees * kPi / 180.0L;
    const V turned =
        r * std::cos(a) + Cross(n, r) * std::sin(a) + n * (Dot(n, r) * (1.0L - std::cos(a)));
    return c + turned;
}

inline V Origin()
{
    return {0.0L, 0.0L, 0.0L};
}

// The tolerance is absolute and applies per component.
inline void ExpectNear(const post::qvMachDef::Point& actual, V expected, double tolerance,
                       const std::string& what)
{
    EXPECT_NEAR(actual.x, static_cast<double>(expected.x), tolerance) << what;
    EXPECT_NEAR(actual.y, static_cast<double>(expected.y), tolerance) << what;
    EXPECT_NEAR(actual.z, static_cast<double>(expected.z), tolerance) << what;
}

} // namespace kinematics_oracle
