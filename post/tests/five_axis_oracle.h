#pragma once

// The 5-axis machines of the posting tests and their forward chain.

#include "post/library/qv5axMachDef.h"
#include "post/tests/four_axis_oracle.h"
#include "testing/qvPostKinematics.h"

#include <cstdint>

namespace five_axis_oracle
{

using namespace qvtest::kinematics;
using P = post::qvMachDef::Point;
using MatrixPointer = post::qvMachDef::MatrixPointer;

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
    // Rotary travel (first min, first max, second min, second max) and box.
    double firstMin = -100000.0, firstMax = 100000.0;
    double secondMin = -100000.0, secondMax = 100000.0;
    P minimum{-1e6, -1e6, -1e6};
    P maximum{1e6, 1e6, 1e6};
};

inline post::qv5axMachDef MakeDefinition(const Machine& m)
{
    const P stored = m.configuration == 1
                         ? P(m.firstPoint.x - m.secondPoint.x, m.firstPoint.y - m.secondPoint.y,
                             m.firstPoint.z - m.secondPoint.z)
                         : m.firstPoint;
    return post::qv5axMachDef(m.configuration, measures::qvUnitsFactory::METRIC, m.spindle, m.first,
                              m.second, stored, m.secondPoint, m.firstMin, m.secondMin, m.firstMax,
                              m.secondMax, m.minimum, m.maximum, m.xAxis, m.yAxis, m.zAxis,
                              MatrixPointer(), four_axis_oracle::HolderMatrix(m.holder), true);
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

} // namespace five_axis_oracle
