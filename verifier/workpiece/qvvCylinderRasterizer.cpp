/*
 * Turns a cylinder into material intervals on the nails of a list surface view. Construction
 * checks the input and brings it to one form, with a unit axis that does not point down and the
 * base at the lower cap, and the later steps rely on that form. For each grid position the
 * rasterizer intersects a vertical nail with the endless mantle, then cuts the result at the two
 * cap planes. The view loop stores what is left, with its end normals, as one interval per nail.
 */
#include "verifier/workpiece/qvvCylinderRasterizer.h"

#include "foundation/misc/qvException.h"
#include "verifier/util/qvvFail.h"
#include "verifier/workpiece/qvvDexelField.h"
#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvSurfaceElementList.h"
#include "verifier/workpiece/qvvWorkpieceHelpers.h"
#include "verifier/workpiece/qvvWorkpieceTolerances.h"

#include <cmath>

namespace Verifier
{
namespace
{

constexpr float kCylinderZeroTolerance = 1e-6f;
constexpr float kCapTolerance = 1e-6f;

float Dot(const cadcam::qvTPoint3d<float>& a, const cadcam::qvTPoint3d<float>& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

} // namespace

qvvCylinderRasterizer::qvvCylinderRasterizer(const Point& axis, const Point& base, float radius,
                                             float height)
    : m_axis(axis), m_base(base), m_radius(radius), m_height(height), m_direction2d(0.0f, 0.0f),
      m_top(0.0f, 0.0f, 0.0f)
{
    SetUp();
}

void qvvCylinderRasterizer::SetUp()
{
    const float length2 = Dot(m_axis, m_axis);
    // Compares the squared length, so an axis must be longer than about 0.001. Written as a
    // negated test so that NaN fails too.
    if (!(length2 > kCylinderZeroTolerance))
        Fail("Cannot rasterize cylinder with zero cylinder-axis!");
    const float length = std::sqrt(length2);
    m_axis.Set(m_axis.x / length, m_axis.y / length, m_axis.z / length);
    if (!(std::fabs(m_radius) > kCylinderZeroTolerance))
        Fail("Cannot rasterize cylinder with zero radius!");
    if (!(std::fabs(m_height) > kCylinderZeroTolerance))
        Fail("Cannot rasterize cylinder with zero height!");
    m_radius2 = m_radius * m_radius;

    // A negative height means the cylinder extends against the axis, so the axis turns and the
    // base stays. With axis (0, 0, 1), base z 10 and height -4, this gives height 4 and axis (0,
    // 0, -1); the next step then moves the base to z 6 and the top ends at 10.
    if (m_height < 0.0f)
    {
        m_height = -m_height;
        m_axis.Set(-m_axis.x, -m_axis.y, -m_axis.z);
    }
    // The axis points up and the base is the lower cap.
    if (m_axis.z < 0.0f)
    {
        m_base.Set(m_base.x + m_axis.x * m_height, m_base.y + m_axis.y * m_height,
                   m_base.z + m_axis.z * m_height);
        m_axis.Set(-m_axis.x, -m_axis.y, -m_axis.z);
    }
    m_top.Set(m_base.x + m_axis.x * m_height, m_base.y + m_axis.y * m_height,
              m_base.z + m_axis.z * m_height);

    m_axisVertical = std::fabs(m_axis.x) <= kCylinderZeroTolerance &&
                     std::fabs(m_axis.y) <= kCylinderZeroTolerance;
    m_axisHorizontal = std::fabs(m_axis.z) <= kCylinderZeroTolerance;
    if (m_axisVertical)
        m_direction2d = cadcam::qvTPoint2d<float>(0.0f, 0.0f);
    else
    {
        const float planar = SafeHypot(m_axis.x, m_axis.y);
        m_direction2d = cadcam::qvTPoint2d<float>(m_axis.x / planar, m_axis.y / planar);
        ToRotationalCoordinates(m_axis, m_axial, m_radial);
    }
    m_bottomPlane = Dot(m_base, m_axis);
    m_topPlane = Dot(m_top, m_axis);
    // Only the cap cuts of a tilted axis read the inverse, so a horizontal axis never divides by a
    // z near 0.
    if (!m_axisHorizontal)
        m_inverseZ = 1.0f / m_axis.z;
}

qvvCylinderRasterizer::Point qvvCylinderRasterizer::MantleNormal(float x, float y, float z) const
{
    // The outward normal is the part of (point - base) across the axis.
    const Point w(x - m_base.x, y - m_base.y, z - m_base.z);
    const float along = Dot(w, m_axis);
    Point normal(w.x - along * m_axis.x, w.y - along * m_axis.y, w.z - along * m_axis.z);
    const float length = std::sqrt(Dot(normal, normal));
    // A point on the axis has no outward direction and yields the zero vector.
    if (length > 0.0f)
        normal.Set(normal.x / length, normal.y / length, normal.z / length);
    return normal;
}

// A true result does not yet prove a hit: for a horizontal axis, a nail beyond a cap is reported
// through kMissingHeight in zmin or zmax, which the caller must test.
bool qvvCylinderRasterizer::IntersectNail(float x, float y, float& zmin, float& zmax,
                                          Point& entryNormal, Point& exitNormal) const
{
    zmin = -kMissingHeight;
    zmax = kMissingHeight;
    const float ux = x - m_base.x;
    const float uy = y - m_base.y;
    // Splits the offset from the base into e along the axis's ground direction and a rest across
    // it; g is that rest squared. For a vertical axis the direction is zero, so g is the full
    // squared distance from the axis.
    const float e = ux * m_direction2d.x + uy * m_direction2d.y;
    const float gx = ux - e * m_direction2d.x;
    const float gy = uy - e * m_direction2d.y;
    const float g = gx * gx + gy * gy;
    if (m_radius2 < g)
        return false;

    if (m_axisVertical)
    {
        zmin = m_base.z;
        zmax = m_base.z + m_height;
        entryNormal.Set(0.0f, 0.0f, -1.0f);
        exitNormal.Set(0.0f, 0.0f, 1.0f);
        return true;
    }

    // Half the chord of the circular section at this sideways distance: radius 5 and g 9 give t =
    // 4. A tangent nail gives 0.
    const float t = m_radius * std::sqrt(1.0f - g / m_radius2);
    zmin = (e * m_axial - t) / m_radial + m_base.z;
    zmax = (e * m_axial + t) / m_radial + m_base.z;
    entryNormal = MantleNormal(x, y, zmin);
    exitNormal = MantleNormal(x, y, zmax);

    const Point fromBase(ux, uy, zmin - m_base.z);
    if (Dot(fromBase, m_axis) < -kCapTolerance)
    {
        // Along a horizontal axis the whole nail has one axial position, so being outside a cap
        // rules out the entire nail.
        if (m_axisHorizontal)
            zmin = kMissingHeight;
        else
        {
            // Solves the cap plane for z. With base at the origin, axis (0.6, 0, 0.8), radius 5
            // and the nail at x 2, y 0, the mantle entry near -5.67 lies below the cap and moves
            // up to -1.2 * 1.25 = -1.5.
            zmin = (m_bottomPlane - m_axis.x * x - m_axis.y * y) * m_inverseZ;
            entryNormal.Set(-m_axis.x, -m_axis.y, -m_axis.z);
        }
    }
    const Point fromTop(x - m_top.x, y - m_top.y, zmax - m_top.z);
    if (Dot(fromTop, m_axis) > kCapTolerance)
    {
        if (m_axisHorizontal)
            zmax = -kMissingHeight;
        else
        {
            zmax = (m_topPlane - m_axis.x * x - m_axis.y * y) * m_inverseZ;
            exitNormal = m_axis;
        }
    }
    return true;
}

void RasterizeCylinderIntoView(const qvvListSurfaceView& view,
                               const qvvCylinderRasterizer& rasterizer)
{
    // Earlier content of the surface is dropped; the cylinder replaces it.
    view.GetSurface()->ResetToEmpty();
    const qvVeskanVerifier::FieldCoordinateScaling& first = view.GetXScaling();
    const qvVeskanVerifier::FieldCoordinateScaling& second = view.GetYScaling();
    const float offset = view.GetZOffset();
    for (int32_t i = 0; i < first.m_count; ++i)
    {
        const float x = static_cast<float>(i) * first.m_step + first.m_origin;
        for (int32_t j = 0; j < second.m_count; ++j)
        {
            const float y = static_cast<float>(j) * second.m_step + second.m_origin;
            float zmin = 0.0f;
            float zmax = 0.0f;
            cadcam::qvTPoint3d<float> entry(0.0f, 0.0f, -1.0f);
            cadcam::qvTPoint3d<float> exit(0.0f, 0.0f, 1.0f);
            if (!rasterizer.IntersectNail(x, y, zmin, zmax, entry, exit))
                continue;
            // The exact comparison works because the marker is assigned, not computed.
            if (std::fabs(zmin) == kMissingHeight || std::fabs(zmax) == kMissingHeight)
                continue;
            qvvSurfaceElementList* nail = view.GetNailForWrite(i, j);
            if (nail == nullptr)
                Fail("Could not get dexel from dexelfield! Coordinates out of range!");
            qvvVertexData lower;
            lower.m_normalX = entry.x;
            lower.m_normalY = entry.y;
            lower.m_normalZ = entry.z;
            qvvVertexData upper;
            upper.m_normalX = exit.x;
            upper.m_normalY = exit.y;
            upper.m_normalZ = exit.z;
            // Nail heights are stored relative to the view's z offset, while the normals go in
            // unchanged.
            nail->AddInterval(zmin - offset, zmax - offset, lower, upper);
        }
    }
}

} // namespace Verifier
