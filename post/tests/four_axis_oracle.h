#pragma once

// The 4-axis machines of the posting tests and their forward chain.

#include "post/library/qvMovePosters.h"
#include "testing/qvPostKinematics.h"

namespace four_axis_oracle
{

using namespace qvtest::kinematics;
using P = post::qvMachDef::Point;
using Matrix = post::qvMachDef::Matrix;
using MatrixPointer = post::qvMachDef::MatrixPointer;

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

// A 4-axis machine of the test, by physical values.
struct Machine4
{
    int32_t configuration = 1;
    P spindle{0, 0, 1};
    P axis{1, 0, 0};
    P axisPoint;
    P holder;
    P minimum{-1e6, -1e6, -1e6};
    P maximum{1e6, 1e6, 1e6};
    P xAxis{1, 0, 0}, yAxis{0, 1, 0}, zAxis{0, 0, 1};
    double minAngle = -100000.0, maxAngle = 100000.0;
};

inline post::qv4axMachDef MakeDefinition(const Machine4& m)
{
    return post::qv4axMachDef(m.configuration, measures::qvUnitsFactory::METRIC, m.spindle, m.axis,
                              m.axisPoint, m.minAngle, m.maxAngle, m.minimum, m.maximum, m.xAxis,
                              m.yAxis, m.zAxis, MatrixPointer(), HolderMatrix(m.holder), true);
}

inline post::qv4axMovePoster MakePoster(const Machine4& m, const post::qvLTXParam& parameters,
                                        const P& origin = P(), double toolLength = 0.0)
{
    return post::qv4axMovePoster(MakeDefinition(m), parameters, origin, toolLength);
}

// The head turns the spindle by +angle about its axis; the table turns the
// part by +angle, so the tool meets it turned back.
inline V OracleOrientation(const Machine4& m, long double angle)
{
    const V s = Unit(ToV(m.spindle)), a = Unit(ToV(m.axis));
    return m.configuration == 0 ? Turn(s, a, Origin(), angle) : Turn(s, a, Origin(), -angle);
}

// The reference point whose tool tip meets the part point, along the
// machine's own axes.
inline V OracleMachinePosition(const Machine4& m, V origin, long double length, V part,
                               long double angle)
{
    const V p = part + origin;
    const V a = ToV(m.axis), c = ToV(m.axisPoint);
    const V t = Unit(ToV(m.spindle)) * length - ToV(m.holder);
    // Head: the pivot rides at the reference point plus its offset.
    const V reference =
        m.configuration == 0 ? p - Turn(Origin() - t, a, c, angle) : Turn(p, a, c, angle) + t;
    return {Dot(reference, ToV(m.xAxis)), Dot(reference, ToV(m.yAxis)),
            Dot(reference, ToV(m.zAxis))};
}

} // namespace four_axis_oracle
