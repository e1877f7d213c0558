#pragma once

// A long-double forward model of the 5-axis machines, independent of the
// library's arithmetic: the tool orientation and the machine position that a
// pair of rotary angles gives.

#include "post/library/qv5axMachDef.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace test_5axis_oracle
{

using P = post::qvMachDef::Point;
using Matrix = post::qvMachDef::Matrix;
using MatrixPointer = post::qvMachDef::MatrixPointer;

constexpr long double kPi = 3.141592653589793238462643383279502884L;

// Long-double vectors of the oracle, independent of the library's arithmetic.
struct V
{
    long double x, y, z;
};

inline V ToV(const P& p)
{
    return {p.x, p.y, p.z};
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
inline V Unit(V a)
{
    return a * (1.0L / std::sqrt(Dot(a, a)));
}

// Rodrigues: v turned by angle (degrees) about the line through c along k.
inline V Turn(V v, V k, V c, long double degrees)
{
    const V n = Unit(k);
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

// A machine of the test: rotary axes by physical direction; each rotary
// turns its own side by +angle about its direction.
struct Machine
{
    int32_t configuration;
    P spindle;
    P first;
    P second;
    P firstPoint; // absolute pivot offset; configuration 1 stores it relative to the second
    P secondPoint;
    P holder; // translation of the holder transform
    P xAxis, yAxis, zAxis;
};

inline MatrixPointer HolderMatrix(const P& translation)
{
    if (translation.x == 0.0 && translation.y == 0.0 && translation.z == 0.0)
        return MatrixPointer();
    Matrix m;
    m.SetIdentity();
    m(0, 3) = translation.x;
    m(1, 3) = translation.y;
    m(2, 3) = translation.z;
    return MatrixPointer(new Matrix(m));
}

inline post::qv5axMachDef MakeDefinition(const Machine& m)
{
    const P stored = m.configuration == 1
                         ? P(m.firstPoint.x - m.secondPoint.x, m.firstPoint.y - m.secondPoint.y,
                             m.firstPoint.z - m.secondPoint.z)
                         : m.firstPoint;
    return post::qv5axMachDef(m.configuration, measures::qvUnitsFactory::METRIC, m.spindle, m.first,
                              m.second, stored, m.secondPoint, -100000.0, -100000.0, 100000.0,
                              100000.0, P(-1e6, -1e6, -1e6), P(1e6, 1e6, 1e6), m.xAxis, m.yAxis,
                              m.zAxis, MatrixPointer(), HolderMatrix(m.holder), true);
}

// The tool direction in part coordinates at the two angles.
inline V OracleOrientation(const Machine& m, long double a1, long double a2)
{
    const V s = ToV(m.spindle), k1 = ToV(m.first), k2 = ToV(m.second);
    switch (m.configuration)
    {
    case 1: // both in the head: the second rides on the first
        return Turn(Turn(s, k2, Origin(), a2), k1, Origin(), a1);
    case 2: // head turns the spindle, table turns the part
        return Turn(Turn(s, k2, Origin(), a2), k1, Origin(), -a1);
    default: // the part sits on the first, the first on the second
        return Turn(Turn(s, k2, Origin(), -a2), k1, Origin(), -a1);
    }
}

// The tip is the reference point less the tool term; head pivots sit at the
// reference point plus their offsets. Solved for the reference point, in the
// machine's own axis frame.
inline V OracleMachinePosition(const Machine& m, V origin, long double length, V part,
                               long double a1, long double a2)
{
    const V p = part + origin;
    const V k1 = ToV(m.first), k2 = ToV(m.second);
    const V c1 = ToV(m.firstPoint), c2 = ToV(m.secondPoint);
    const V t = m.configuration == 0 ? Origin() : ToV(m.spindle) * length - ToV(m.holder);
    V reference{};
    switch (m.configuration)
    {
    case 0:
    case 3:
        reference = Turn(Turn(p, k1, c1, a1), k2, c2, a2) + t;
        break;
    case 1:
    {
        // tip = R1(R2(tip0 about Q2) about Q1), tip0 = M - t, Q2 = M + c2, Q1 = M + c1.
        const V tipFromReference = Turn(Turn(Origin() - t, k2, c2, a2), k1, c1, a1);
        reference = p - tipFromReference;
        break;
    }
    default:
    {
        const V tipFromReference = Turn(Origin() - t, k2, c2, a2);
        reference = Turn(p, k1, c1, a1) - tipFromReference;
        break;
    }
    }
    return {Dot(reference, ToV(m.xAxis)), Dot(reference, ToV(m.yAxis)),
            Dot(reference, ToV(m.zAxis))};
}

inline void ExpectNear(const P& actual, V expected, double tolerance, const std::string& what)
{
    EXPECT_NEAR(actual.x, static_cast<double>(expected.x), tolerance) << what;
    EXPECT_NEAR(actual.y, static_cast<double>(expected.y), tolerance) << what;
    EXPECT_NEAR(actual.z, static_cast<double>(expected.z), tolerance) << what;
}

} // namespace test_5axis_oracle
