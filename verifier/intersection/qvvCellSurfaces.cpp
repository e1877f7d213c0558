#include "verifier/intersection/qvvCellSurfaces.h"

#include "verifier/intersection/qvvIntersectionTolerances.h"

#include <algorithm>
#include <cmath>

namespace Verifier
{
namespace SI
{

typedef cadcam::qvTPoint3d<float> Vec;

// ---------------------------------------------------------------- plane

qvvPlaneSurface::qvvPlaneSurface(const Vec& point, const Vec& normal) : m_normal(normal)
{
    if (m_normal.z < 0.0f)
        m_normal = -m_normal;
    if (std::fabs(m_normal.z) <= kDirectionZero)
    {
        m_normal = Vec(0.0f, 0.0f, 1.0f);
        m_inverseNz = 1.0f;
        m_d = 3e38f;
        m_neverCuts = true;
        return;
    }
    m_inverseNz = 1.0f / m_normal.z;
    m_d = m_normal.Dot(point);
}

bool qvvPlaneSurface::Evaluate(float x, float y, float& z) const
{
    if (m_neverCuts)
        return false;
    z = (m_d - m_normal.x * x - m_normal.y * y) * m_inverseNz;
    return true;
}

// ---------------------------------------------------------------- sphere

qvvSphereSurface::qvvSphereSurface(const Vec& centre, float radius)
    : m_centre(centre), m_radiusSquared(radius * radius)
{
}

bool qvvSphereSurface::Evaluate(float x, float y, float& z)
{
    const float dx = x - m_centre.x;
    const float dy = y - m_centre.y;
    const float d2 = std::min(dx * dx + dy * dy, m_radiusSquared);
    const float h = std::sqrt(m_radiusSquared - d2);
    z = m_centre.z - h;
    m_normal = Vec(m_centre.x - x, m_centre.y - y, h);
    return true;
}

// ---------------------------------------------------------------- tube

qvvTubeLowestZ::qvvTubeLowestZ(const Vec& a, const Vec& b, float r)
    : m_ax(a.x), m_ay(a.y), m_az(a.z), m_ux(double(b.x) - a.x), m_uy(double(b.y) - a.y),
      m_uz(double(b.z) - a.z), m_r2(double(r) * r)
{
    const double l2 = m_ux * m_ux + m_uy * m_uy + m_uz * m_uz;
    if (!(l2 > 1e-18) || !(r > 0.0f))
        return;
    m_inverseL2 = 1.0 / l2;
    m_A = (m_ux * m_ux + m_uy * m_uy) * m_inverseL2;
    // A vertical tube's lowest points are its lower ball's.
    m_sides = m_A > 1e-12;
}

// ---------------------------------------------------------------- swept circle

qvvSweptCircleSurface qvvSweptCircleSurface::AlongAxis(const Vec& q, const Vec& t, float r)
{
    qvvSweptCircleSurface s;
    s.m_centre = q;
    s.m_radius = r;
    s.m_radiusSquared = r * r;
    s.m_axis = t;
    s.m_h = std::sqrt(t.x * t.x + t.y * t.y);
    if (s.m_h > 0.0f)
    {
        s.m_dx = t.x / s.m_h;
        s.m_dy = t.y / s.m_h;
    }
    s.m_tz = t.z;
    return s;
}

qvvSweptCircleSurface qvvSweptCircleSurface::General(const Vec& q, const qvvUnitVectorDirections& o,
                                                     const Vec& m, float r)
{
    qvvSweptCircleSurface s;
    s.m_general = true;
    s.m_centre = q;
    s.m_radius = r;
    s.m_radiusSquared = r * r;
    s.m_frame = qvvAxisFrame::FromDirection(o);
    s.m_move = s.m_frame.ToLocal(m);
    const Vec v = s.m_frame.ToLocal(Vec(0.0f, 0.0f, 1.0f));
    if (s.m_move.z != 0.0f)
        s.m_w1 = v - s.m_move * (v.z / s.m_move.z);
    s.m_a = s.m_w1.x * s.m_w1.x + s.m_w1.y * s.m_w1.y;
    s.m_vz = v.z;
    return s;
}

void qvvSweptCircleSurface::LimitToMove()
{
    if (!m_general)
        return;
    const float length = m_move.Length();
    m_moveMargin = length > 0.0f ? kSweptRimMoveMargin / length : 0.0f;
}

bool qvvSweptCircleSurface::Evaluate(float x, float y, float& z)
{
    if (!m_general)
    {
        if (!(m_h > 0.0f))
            return false;
        const float px = x - m_centre.x;
        const float py = y - m_centre.y;
        const float a = px * m_dx + py * m_dy;
        const float p = px * m_dy - py * m_dx;
        const float p2 = std::min(p * p, m_radiusSquared);
        z = m_centre.z + (a * m_tz - std::sqrt(m_radiusSquared - p2)) / m_h;
        // Towards the axis: the foot of the point on the axis line minus it.
        const Vec d(px, py, z - m_centre.z);
        m_normal = m_axis * d.Dot(m_axis) - d;
        return true;
    }
    if (!(m_a > 0.0f) || m_move.z == 0.0f)
        return false;
    // The point of the vertical line at height t above the centre, carried
    // along the move into the circle's plane, is W0 + t W1; it lies on the
    // rim when its length is r. Heights from the centre, not from 0, and the
    // discriminant as a r^2 - (W0 x W1)^2: the plain b^2 - 4ac of a gentle
    // move far above 0 cancels away nearly all digits at the band's edges.
    const Vec p0 = m_frame.ToLocal(Vec(x - m_centre.x, y - m_centre.y, 0.0f));
    const Vec w0 = p0 - m_move * (p0.z / m_move.z);
    const float halfB = w0.x * m_w1.x + w0.y * m_w1.y;
    const float cross = w0.x * m_w1.y - w0.y * m_w1.x;
    const float quarterDiscriminant = std::max(0.0f, m_a * m_radiusSquared - cross * cross);
    const float t = (-halfB - std::sqrt(quarterDiscriminant)) / m_a;
    if (m_moveMargin >= 0.0f)
    {
        // The share of the move that carries the rim point there.
        const float share = (p0.z + t * m_vz) / m_move.z;
        if (share < -m_moveMargin || share > 1.0f + m_moveMargin)
            return false;
    }
    z = m_centre.z + t;
    // Normal: across the rim tangent and the move, pointing towards the axis.
    const Vec w(w0.x + t * m_w1.x, w0.y + t * m_w1.y, 0.0f);
    const Vec tangent(-w.y, w.x, 0.0f);
    Vec n = m_move.Cross(tangent);
    if (n.Dot(w) > 0.0f)
        n = -n;
    m_normal = m_frame.ToWorld(n);
    if (m_normal.z < 0.0f)
        m_normal.z = 0.0f;
    return true;
}

} // namespace SI
} // namespace Verifier
