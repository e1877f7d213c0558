#pragma once

#include "foundation/geometry/qvTPoint3d.h"
#include "verifier/intersection/qvvSweepDirections.h"

#include <algorithm>
#include <cmath>

namespace Verifier
{
namespace SI
{

// The per-cell surfaces of the swept pieces. Evaluate gives the piece's z at
// a nail position and false when the surface has no height there; the
// normal of the last evaluation points out of the remaining material.

// A plane through a point, its unit normal turned upwards.
class qvvPlaneSurface
{
public:
    qvvPlaneSurface(const cadcam::qvTPoint3d<float>& point,
                    const cadcam::qvTPoint3d<float>& normal);

    bool Evaluate(float x, float y, float& z) const;
    cadcam::qvTPoint3d<float> GetNormal() const { return m_normal; }
    // A plane whose normal is horizontal within 1e-6 never cuts.
    bool NeverCuts() const { return m_neverCuts; }

private:
    cadcam::qvTPoint3d<float> m_normal;
    float m_inverseNz = 1.0f;
    float m_d = 0.0f;
    bool m_neverCuts = false;
};

// The lowest z over a nail of the cylinder of radius r around the segment
// a-b, where that point lies between the ends: there it is the lowest point
// of the capsule around a-b. Elsewhere, and for a vertical or null segment,
// no height.
class qvvTubeLowestZ
{
public:
    qvvTubeLowestZ(const cadcam::qvTPoint3d<float>& a, const cadcam::qvTPoint3d<float>& b, float r);

    bool HasSides() const { return m_sides; }

    // The normal points from the nail's point to the axis.
    bool Evaluate(float x, float y, float& z, cadcam::qvTPoint3d<float>& normal) const
    {
        const double wx = double(x) - m_ax, wy = double(y) - m_ay;
        const double c0 = wx * m_ux + wy * m_uy;
        const double C = wx * wx + wy * wy - c0 * c0 * m_inverseL2 - m_r2;
        const double B = -m_uz * c0 * m_inverseL2;
        const double disc = B * B - m_A * C;
        if (disc < 0.0)
            return false;
        const double s = (-B - std::sqrt(disc)) / m_A;
        const double t = (c0 + s * m_uz) * m_inverseL2;
        if (!(t >= 0.0 && t <= 1.0))
            return false;
        z = static_cast<float>(m_az + s);
        normal = cadcam::qvTPoint3d<float>(static_cast<float>(t * m_ux - wx),
                                           static_cast<float>(t * m_uy - wy),
                                           static_cast<float>(t * m_uz - s));
        return true;
    }

private:
    double m_ax, m_ay, m_az;
    double m_ux, m_uy, m_uz, m_inverseL2 = 0.0, m_A = 0.0, m_r2;
    bool m_sides = false;
};

// The lower hemisphere of a sphere; outside its circle the equator's z.
class qvvSphereSurface
{
public:
    qvvSphereSurface(const cadcam::qvTPoint3d<float>& centre, float radius);

    bool Evaluate(float x, float y, float& z);
    cadcam::qvTPoint3d<float> GetNormal() const { return m_normal; }

private:
    cadcam::qvTPoint3d<float> m_centre;
    float m_radiusSquared;
    cadcam::qvTPoint3d<float> m_normal;
};

// A circle of radius r with centre q and axis o moved along a translation:
// the lowest z of the cylinder it sweeps. Moving along its own axis the
// circle sweeps a right cylinder; otherwise an oblique elliptic one.
class qvvSweptCircleSurface
{
public:
    // The right cylinder around the line through q along the unit t; t must
    // not be vertical.
    static qvvSweptCircleSurface AlongAxis(const cadcam::qvTPoint3d<float>& q,
                                           const cadcam::qvTPoint3d<float>& t, float r);
    // The oblique cylinder of the circle (axis o) moved along m; m must not
    // lie in the circle's plane nor be vertical.
    static qvvSweptCircleSurface General(const cadcam::qvTPoint3d<float>& q,
                                         const qvvUnitVectorDirections& o,
                                         const cadcam::qvTPoint3d<float>& m, float r);

    // The general form then misses wherever its rim point lies beyond the
    // ends of m (by more than a small margin) instead of reaching on.
    void LimitToMove();

    bool Evaluate(float x, float y, float& z);
    cadcam::qvTPoint3d<float> GetNormal() const { return m_normal; }

private:
    qvvSweptCircleSurface() = default;

    bool m_general = false;
    cadcam::qvTPoint3d<float> m_centre;
    float m_radius = 0.0f;
    float m_radiusSquared = 0.0f;
    // Right cylinder: the unit axis, its x-y direction, its z and x-y length.
    cadcam::qvTPoint3d<float> m_axis;
    float m_dx = 0.0f;
    float m_dy = 0.0f;
    float m_tz = 0.0f;
    float m_h = 0.0f;
    // Oblique cylinder, in the circle's frame (axis +z): the move M, the
    // image V of world +z and the in-plane part W1 = V - (V.z / M.z) M.
    qvvAxisFrame m_frame;
    cadcam::qvTPoint3d<float> m_move;
    cadcam::qvTPoint3d<float> m_w1;
    float m_a = 0.0f;
    // V.z, and the margin beyond the move's ends as a share of the move
    // (negative: not limited).
    float m_vz = 0.0f;
    float m_moveMargin = -1.0f;
    cadcam::qvTPoint3d<float> m_normal;
};

} // namespace SI
} // namespace Verifier
