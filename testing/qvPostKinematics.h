#pragma once

// Forward kinematics of a post machine definition, in long double and apart
// from the post library's arithmetic: from the machine axes of a posted move
// to the tool tip and the tool orientation in part coordinates.
//
// The chain, every rotation right-handed about the line through the axis's
// base point:
// - the translation axes carry the head: reference point
//   M = X x + Y y + Z z (the definition's axis directions);
// - at every rotary angle 0 the tip lies at M + h - L s (h the translation of
//   the holder transform, L the tool length, s the spindle); 5-axis
//   configuration 0 has no tool term (the tip is M);
// - head rotaries turn the tool about lines given relative to M, from the
//   carriage to the tool: the first, the second, the third (6 axes); a
//   configuration-1 first point is stored relative to the second's;
// - table rotaries turn the part about absolute lines, from the part out:
//   the third (6 axes), the first, the second;
// - the table point under the tip, less the part origin, is the point in the
//   workpiece frame; the workpiece transform maps part coordinates into it.

#include "foundation/geometry/qvMatrix.h"
#include "post/library/qv3axMachDef.h"
#include "post/library/qv4axMachDef.h"
#include "post/library/qv5axMachDef.h"
#include "post/library/qv6axMachDef.h"
#include "post/library/qvMachDef.h"
#include "post/library/qvPostedMove.h"
#include "testing/qvLongDoubleVectors.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace qvtest
{
namespace kinematics
{

using ldvec::Cross;
using ldvec::Dot;
using ldvec::kPi;
using ldvec::Length;
using ldvec::Unit;
using ldvec::V;
using ldvec::operator+;
using ldvec::operator-;
using ldvec::operator*;

inline V ToV(const post::qvMachDef::Point& p)
{
    return {p.x, p.y, p.z};
}
inline post::qvMachDef::Point ToP(V v)
{
    return post::qvMachDef::Point(static_cast<double>(v.x), static_cast<double>(v.y),
                                  static_cast<double>(v.z));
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

// The angle between two directions in radians, robust near 0 and pi.
inline long double AngleBetween(V a, V b)
{
    const V ua = Unit(a), ub = Unit(b);
    return std::atan2(Length(Cross(ua, ub)), Dot(ua, ub));
}

inline void ExpectNear(const post::qvMachDef::Point& actual, V expected, double tolerance,
                       const std::string& what)
{
    EXPECT_NEAR(actual.x, static_cast<double>(expected.x), tolerance) << what;
    EXPECT_NEAR(actual.y, static_cast<double>(expected.y), tolerance) << what;
    EXPECT_NEAR(actual.z, static_cast<double>(expected.z), tolerance) << what;
}

// An affine map in long double: rows of a 3x3 part and a translation.
struct Affine
{
    long double r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    V t{0, 0, 0};

    V ToPoint(V p) const { return ToDirection(p) + t; }
    V ToDirection(V d) const
    {
        return {r[0][0] * d.x + r[0][1] * d.y + r[0][2] * d.z,
                r[1][0] * d.x + r[1][1] * d.y + r[1][2] * d.z,
                r[2][0] * d.x + r[2][1] * d.y + r[2][2] * d.z};
    }
};

inline Affine ToAffine(const post::qvMachDef::Matrix& m)
{
    Affine a;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            a.r[i][j] = m(i, j);
    a.t = {m(0, 3), m(1, 3), m(2, 3)};
    return a;
}

// The inverse by the adjugate; a singular part throws.
inline Affine Inverse(const Affine& a)
{
    const auto& r = a.r;
    const long double det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) -
                            r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                            r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
    if (std::fabs(det) < 1e-30L)
        throw std::invalid_argument("singular transform");
    Affine inv;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            // Cofactor of (j, i) over the determinant.
            const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
            inv.r[i][j] = (r[r0][c0] * r[r1][c1] - r[r0][c1] * r[r1][c0]) / det;
        }
    inv.t = Origin() - inv.ToDirection(a.t);
    return inv;
}

// The machine axes of a posted move: X, Y, Z and the rotary angles in
// degrees (unused ones 0).
struct Axes
{
    long double x = 0, y = 0, z = 0;
    long double first = 0, second = 0, third = 0;
};

inline Axes AxesOf(const post::qvPostedMove& move)
{
    const post::qvPostedPoint& m = move.GetMachinePosition();
    Axes axes;
    axes.x = m.x;
    axes.y = m.y;
    axes.z = m.z;
    return axes;
}
inline Axes AxesOf(const post::qvPosted4axMove& move)
{
    Axes axes = AxesOf(static_cast<const post::qvPostedMove&>(move));
    axes.first = move.GetAngle();
    return axes;
}
inline Axes AxesOf(const post::qvPosted5axMove& move)
{
    Axes axes = AxesOf(static_cast<const post::qvPostedMove&>(move));
    axes.first = move.GetAngle(0);
    axes.second = move.GetAngle(1);
    return axes;
}
inline Axes AxesOf(const post::qvPosted6axMove& move)
{
    Axes axes = AxesOf(static_cast<const post::qvPostedMove&>(move));
    axes.first = move.GetAngle(0);
    axes.second = move.GetAngle(1);
    axes.third = move.GetAngle(2);
    return axes;
}

// Tool tip and unit tool orientation (from the tip into the spindle).
struct Pose
{
    V tip;
    V orientation;
};

// One rotary of the chain: 0, 1, 2 for the first, second, third angle.
struct Rotary
{
    int angle;
    V direction;
    V point; // head: relative to the reference point; table: absolute
};

class ForwardKinematics
{
public:
    // Reads the definition's kind and fields; partOrigin and toolLength as the
    // creators get them.
    explicit ForwardKinematics(const post::qvMachDef& definition, V partOrigin = Origin(),
                               long double toolLength = 0.0L)
        : m_origin(partOrigin)
    {
        m_x = ToV(definition.GetXAxisDirection());
        m_y = ToV(definition.GetYAxisDirection());
        m_z = ToV(definition.GetZAxisDirection());
        m_spindle = Unit(ToV(definition.GetSpindleDirection()));
        V holder = Origin();
        if (!definition.GetHolderTransform().IsNull())
        {
            const post::qvMachDef::Matrix& h = *definition.GetHolderTransform();
            holder = {h(0, 3), h(1, 3), h(2, 3)};
        }
        bool toolTerm = true;
        switch (definition.GetNumberOfAxes())
        {
        case post::qvMachDef::AXES_3:
            break;
        case post::qvMachDef::AXES_4:
        {
            const auto& d = static_cast<const post::qv4axMachDef&>(definition);
            const Rotary a{0, ToV(d.GetRotaryAxisDirection()), ToV(d.GetRotaryAxisPoint())};
            (d.GetConfiguration() == post::qv4axMachDef::ROTARY_HEAD ? m_head : m_table)
                .push_back(a);
            break;
        }
        case post::qvMachDef::AXES_5:
        {
            const auto& d = static_cast<const post::qv5axMachDef&>(definition);
            const V k1 = ToV(d.GetFirstRotaryDirection()), k2 = ToV(d.GetSecondRotaryDirection());
            const V c1 = ToV(d.GetFirstRotaryPoint()), c2 = ToV(d.GetSecondRotaryPoint());
            switch (d.GetConfiguration())
            {
            case 1:
                m_head = {{0, k1, c1 + c2}, {1, k2, c2}};
                break;
            case 2:
                m_table = {{0, k1, c1}};
                m_head = {{1, k2, c2}};
                break;
            default:
                toolTerm = d.GetConfiguration() != 0;
                m_table = {{0, k1, c1}, {1, k2, c2}};
                break;
            }
            break;
        }
        case post::qvMachDef::AXES_6:
        {
            const auto& d = static_cast<const post::qv6axMachDef&>(definition);
            const Rotary r[3] = {
                {0, ToV(d.GetFirstRotaryDirection()), ToV(d.GetFirstRotaryPoint())},
                {1, ToV(d.GetSecondRotaryDirection()), ToV(d.GetSecondRotaryPoint())},
                {2, ToV(d.GetThirdRotaryDirection()), ToV(d.GetThirdRotaryPoint())}};
            const bool table[3] = {d.GetFirstSide() != 0, d.GetSecondSide() != 0,
                                   d.GetThirdSide() != 0};
            Rotary first = r[0];
            // Both in the head: the first point is stored relative to the second.
            if (!table[0] && !table[1])
                first.point = r[0].point + r[1].point;
            if (!table[0])
                m_head.push_back(first);
            if (!table[1])
                m_head.push_back(r[1]);
            if (!table[2])
                m_head.push_back(r[2]);
            if (table[2])
                m_table.push_back(r[2]);
            if (table[0])
                m_table.push_back(first);
            if (table[1])
                m_table.push_back(r[1]);
            break;
        }
        }
        m_tool = toolTerm ? holder - m_spindle * toolLength : Origin();
        if (!definition.GetWorkpieceTransform().IsNull())
        {
            m_toPart = Inverse(ToAffine(*definition.GetWorkpieceTransform()));
            m_workpiece = true;
        }
    }

    // Part coordinates are taken before an extra map the creator applies first
    // (an align matrix: path point -> align -> workpiece transform).
    void SetAlign(const post::qvMachDef::Matrix& align)
    {
        m_fromAlign = Inverse(ToAffine(align));
        m_align = true;
    }

    // The reference point the translation axes give.
    V Reference(const Axes& a) const { return m_x * a.x + m_y * a.y + m_z * a.z; }

    // Tip and orientation in the workpiece frame (the table frame at angles 0
    // less the part origin), before the workpiece transform is undone.
    Pose OnTable(const Axes& a) const
    {
        const V m = Reference(a);
        // Head: inner rotaries first, each turning what hangs below it.
        V tip = m_tool;
        V axis = m_spindle;
        for (auto r = m_head.rbegin(); r != m_head.rend(); ++r)
        {
            tip = Turn(tip, r->direction, r->point, Angle(*r, a));
            axis = Turn(axis, r->direction, Origin(), Angle(*r, a));
        }
        tip = tip + m;
        // Table: undo the outer rotaries first.
        for (auto r = m_table.rbegin(); r != m_table.rend(); ++r)
        {
            tip = Turn(tip, r->direction, r->point, -Angle(*r, a));
            axis = Turn(axis, r->direction, Origin(), -Angle(*r, a));
        }
        return {tip - m_origin, Unit(axis)};
    }

    // Tip and orientation in part (tool-path) coordinates.
    Pose InPart(const Axes& a) const
    {
        Pose p = OnTable(a);
        if (m_workpiece)
            p = {m_toPart.ToPoint(p.tip), Unit(m_toPart.ToDirection(p.orientation))};
        if (m_align)
            p = {m_fromAlign.ToPoint(p.tip), Unit(m_fromAlign.ToDirection(p.orientation))};
        return p;
    }

private:
    static long double Angle(const Rotary& r, const Axes& a)
    {
        return r.angle == 0 ? a.first : r.angle == 1 ? a.second : a.third;
    }

    V m_x{}, m_y{}, m_z{};
    V m_spindle{};
    V m_tool{};
    V m_origin{};
    // From the carriage to the tool.
    std::vector<Rotary> m_head;
    // From the part outwards.
    std::vector<Rotary> m_table;
    bool m_workpiece = false;
    Affine m_toPart;
    bool m_align = false;
    Affine m_fromAlign;
};

// A posted move agrees with its path point and orientation (part coordinates)
// through the chain: tip within tipTolerance, orientation within
// angleTolerance radians.
template <class Move>
void ExpectPose(const ForwardKinematics& chain, const Move& move, V point, V orientation,
                double tipTolerance = 1e-9, double angleTolerance = 1e-9,
                const std::string& what = std::string())
{
    const Pose pose = chain.InPart(AxesOf(move));
    EXPECT_NEAR(static_cast<double>(Length(pose.tip - point)), 0.0, tipTolerance)
        << what << " tip (" << static_cast<double>(pose.tip.x) << ", "
        << static_cast<double>(pose.tip.y) << ", " << static_cast<double>(pose.tip.z) << ") for ("
        << static_cast<double>(point.x) << ", " << static_cast<double>(point.y) << ", "
        << static_cast<double>(point.z) << ")";
    EXPECT_NEAR(static_cast<double>(AngleBetween(pose.orientation, orientation)), 0.0,
                angleTolerance)
        << what << " orientation";
}

} // namespace kinematics
} // namespace qvtest
