#pragma once

// Two test machines in closed form, read off their XML by hand and apart
// from the post library: the machine axes of a tool tip and back, in part
// coordinates, in long double.

#include <cmath>

namespace machine_closed_forms
{

typedef long double LD;

struct V
{
    LD x, y, z;
};

inline V operator+(const V& a, const V& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline V operator-(const V& a, const V& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline LD Length(const V& a)
{
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}

// p turned by degrees, right-handed, about the line through c along the
// principal axis 0 (x) or 2 (z).
inline V Turn(const V& p, int axis, const V& c, LD degrees)
{
    const LD a = degrees * 3.141592653589793238462643383279502884L / 180.0L;
    const LD co = std::cos(a), si = std::sin(a);
    const V r = p - c;
    if (axis == 0)
        return c + V{r.x, co * r.y - si * r.z, si * r.y + co * r.z};
    return c + V{co * r.x - si * r.y, si * r.x + co * r.y, r.z};
}

struct Pose
{
    V tip;
    V axis;
};

// mill3x.xml: the work piece frame shifted to (381, 203, -650), the spindle
// 150 above the holder point, the tool along +z.
struct Mill3x
{
    V origin;
    LD length;

    V Machine(const V& tip) const
    {
        return tip + V{381, 203, -650} + origin + V{0, 0, 150 + length};
    }
};

// mill5x_tt.xml: X, Y, Z carry the spindle, 160 above the holder point with
// the tool along +z. On the bed an A trunnion (x) through (150, 400, -700)
// carries a C table (z) through (402, 398, -750), and on it the work piece
// frame: a quarter turn about z, (x, y, z) to (-y, x, z), shifted to
// (402, 398, -720). The table turns the part by A and C.
struct Mill5xTT
{
    V origin;
    LD length;

    V ToTable(const V& p) const { return V{-p.y, p.x, p.z} + V{402, 398, -720} + origin; }
    V FromTable(const V& q) const
    {
        const V r = q - V{402, 398, -720} - origin;
        return {r.y, -r.x, r.z};
    }

    V Machine(const V& tip, LD a, LD c) const
    {
        const V onTable = Turn(Turn(ToTable(tip), 2, kC, c), 0, kA, a);
        return onTable + V{0, 0, 160 + length};
    }

    Pose Forward(const V& machine, LD a, LD c) const
    {
        const V tip = machine - V{0, 0, 160 + length};
        const V onTable = Turn(Turn(tip, 0, kA, -a), 2, kC, -c);
        const V zero{0, 0, 0};
        const V up = Turn(Turn(V{0, 0, 1}, 0, zero, -a), 2, zero, -c);
        return {FromTable(onTable), {up.y, -up.x, up.z}};
    }

    static constexpr V kA{150, 400, -700};
    static constexpr V kC{402, 398, -750};
};

} // namespace machine_closed_forms
