/*
 * Classifies directions by fixed tolerances and keeps those flags in step while vectors are
 * turned, mirrored, negated or moved into a tool part's frame. A vector is split into a unit
 * direction and a length, and the unit's flags decide which components of the full vector are
 * forced to exactly 0. A sweep step pairs such a move with an orientation and derives their
 * relation from cross and dot product. Unit flags must be refreshed before anything that reads
 * them, so each operation updates the unit first.
 */
#include "verifier/intersection/qvvSweepDirections.h"

#include "foundation/misc/qvException.h"
#include "verifier/intersection/qvvIntersectionTolerances.h"

#include <algorithm>
#include <cmath>

namespace Verifier
{

using SI::kDirectionZero;

namespace
{

bool IsNear(float value, float target, float tolerance)
{
    return std::fabs(value - target) <= tolerance;
}

// Length of (a, b) without squaring a tiny or huge larger component.
float StableHypot(float a, float b)
{
    const float larger = std::max(std::fabs(a), std::fabs(b));
    const float smaller = std::min(std::fabs(a), std::fabs(b));
    if (larger == 0.0f)
    {
        return 0.0f;
    }
    // The ratio is at most 1, so its square can't overflow: (3, 4) gives 4 * sqrt(1 + 0.5625) = 5.
    const float ratio = smaller / larger;
    return larger * std::sqrt(1.0f + ratio * ratio);
}

} // namespace

qvvUnitVectorDirections::qvvUnitVectorDirections()
{
    UpdateFlags();
}

qvvUnitVectorDirections::qvvUnitVectorDirections(float x, float y, float z)
    : qvvUnitVectorDirections(cadcam::qvTPoint3d<float>(x, y, z))
{
}

qvvUnitVectorDirections::qvvUnitVectorDirections(const cadcam::qvTPoint3d<float>& v)
{
    // Compares the squared length, which saves a root. A NaN component fails both range tests and
    // so ends in the throw. Accepted input is stored as given, not normalised again.
    const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
    if (!IsNear(squared, 0.0f, SI::kUnitLengthSquared))
    {
        if (!IsNear(squared, 1.0f, SI::kUnitLengthSquared))
        {
            throw misc::qvException(0, "A qvvUnitVectorDirections got non normalized point!",
                                    nullptr);
        }
        m_x = v.x;
        m_y = v.y;
        m_z = v.z;
    }
    // The flags come first because ComputeXYDirection reads m_vertical.
    UpdateFlags();
    ComputeXYDirection();
}

void qvvUnitVectorDirections::UpdateFlags()
{
    m_yZero = std::fabs(m_y) <= kDirectionZero;
    m_xZero = std::fabs(m_x) <= kDirectionZero;
    m_vertical = m_xZero && m_yZero;
    m_horizontal = std::fabs(m_z) <= SI::kHorizontalZ;
    m_upwards = !m_horizontal && m_z > 0.0f;
}

void qvvUnitVectorDirections::ComputeXYDirection()
{
    if (m_vertical)
    {
        m_dx = 0.0f;
        m_dy = 0.0f;
        return;
    }
    // At least one component exceeds the tolerance here, so the length is never 0.
    const float length = StableHypot(m_x, m_y);
    m_dx = m_x / length;
    m_dy = m_y / length;
}

cadcam::qvTPoint2d<float> qvvUnitVectorDirections::GetXYDirection() const
{
    if (m_vertical)
    {
        return cadcam::qvTPoint2d<float>(0.0f, 1.0f);
    }
    return cadcam::qvTPoint2d<float>(m_dx, m_dy);
}

void qvvUnitVectorDirections::RotateAboutZ(const cadcam::qvTPoint2d<float>& r)
{
    if (m_vertical)
    {
        return;
    }
    // Both results are computed before either member is written, since each needs the old x and y.
    // With d = (0.6, 0.8) and r = (-0.6, 0.8), x becomes 0.48 - 0.48 = 0 and y becomes 0.64 + 0.36
    // = 1.
    const float x = m_x * r.y + m_y * r.x;
    const float y = m_y * r.y - m_x * r.x;
    const float dx = m_dx * r.y + m_dy * r.x;
    const float dy = m_dy * r.y - m_dx * r.x;
    m_x = x;
    m_y = y;
    m_dx = dx;
    m_dy = dy;
    m_yZero = std::fabs(m_y) <= kDirectionZero;
    m_xZero = std::fabs(m_x) <= kDirectionZero;
    // A turn keeps the x-y length, so the vector stays non-vertical even if both components drop
    // under the tolerance: (1.2e-6, 0) turned by 45 degrees has about 0.85e-6 in each.
    m_vertical = false;
}

void qvvUnitVectorDirections::MirrorZ()
{
    m_z = -m_z;
    UpdateFlags();
}

void qvvUnitVectorDirections::Negate()
{
    m_x = -m_x;
    m_y = -m_y;
    m_z = -m_z;
    // The x-y direction is stored separately and UpdateFlags doesn't touch it, so it has to change
    // sign here too.
    m_dx = -m_dx;
    m_dy = -m_dy;
    UpdateFlags();
}

void qvvUnitVectorDirections::Transform(const qvvAxisFrame& frame)
{
    const cadcam::qvTPoint3d<float> local = frame.ToLocal(GetVector());
    m_x = local.x;
    m_y = local.y;
    m_z = local.z;
    UpdateFlags();
    ComputeXYDirection();
}

qvvDirectionVector::qvvDirectionVector(const qvvUnitVectorDirections& unit, float length)
    : m_unit(unit)
{
    // Rounding noise of either sign becomes 0 before the negative test, so only a clearly negative
    // length throws.
    if (std::fabs(length) <= kDirectionZero)
    {
        length = 0.0f;
    }
    else if (length < -kDirectionZero)
    {
        throw misc::qvException(0, "Length of a direction-vector can't be smaller then 0!",
                                nullptr);
    }
    m_length = length;
    m_vector = unit.GetVector() * length;
}

qvvDirectionVector::qvvDirectionVector(const cadcam::qvTPoint3d<float>& v)
{
    m_length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (std::fabs(m_length) <= kDirectionZero)
    {
        // The zero unit has all its flags set, so the components of v are cleared below; m_length
        // keeps the tiny measured value.
        m_unit = qvvUnitVectorDirections();
    }
    else
    {
        m_unit = qvvUnitVectorDirections(v * (1.0f / m_length));
    }
    m_vector = v;
    ZeroFlaggedComponents();
}

void qvvDirectionVector::ZeroFlaggedComponents()
{
    // The flags belong to the unit vector, so the cut-off scales with the length: at length 100, a
    // y of 0.00005 is 5e-7 in the unit and is cleared.
    if (m_unit.IsXZero())
    {
        m_vector.x = 0.0f;
    }
    if (m_unit.IsYZero())
    {
        m_vector.y = 0.0f;
    }
    if (m_unit.IsHorizontal())
    {
        m_vector.z = 0.0f;
    }
}

void qvvDirectionVector::RotateAboutZ(const cadcam::qvTPoint2d<float>& r)
{
    if (!m_unit.IsVertical())
    {
        const float x = m_vector.x * r.y + m_vector.y * r.x;
        const float y = m_vector.y * r.y - m_vector.x * r.x;
        m_vector.x = x;
        m_vector.y = y;
    }
    // The unit turns by the same r, and its new flags then clear what rounding left in the vector.
    m_unit.RotateAboutZ(r);
    ZeroFlaggedComponents();
}

void qvvDirectionVector::MirrorZ()
{
    m_unit.MirrorZ();
    m_vector.z = -m_vector.z;
    ZeroFlaggedComponents();
}

void qvvDirectionVector::Negate()
{
    m_unit.Negate();
    m_vector = -m_vector;
    ZeroFlaggedComponents();
}

void qvvDirectionVector::Transform(const qvvAxisFrame& frame)
{
    m_unit.Transform(frame);
    m_vector = frame.ToLocal(m_vector);
    ZeroFlaggedComponents();
}

qvvSweepDirections::qvvSweepDirections()
{
    UpdateFlags();
}

qvvSweepDirections::qvvSweepDirections(const qvvDirectionVector& move,
                                       const qvvUnitVectorDirections& orientation)
    : m_move(move), m_orientation(orientation)
{
    // The z limit here is kDirectionZero, tighter than the one behind IsZero().
    if (std::fabs(orientation.X()) <= kDirectionZero &&
        std::fabs(orientation.Y()) <= kDirectionZero &&
        std::fabs(orientation.Z()) <= kDirectionZero)
    {
        throw misc::qvException(0, "Orientation is null in qvvSweepDirections!", nullptr);
    }
    UpdateFlags();
}

void qvvSweepDirections::UpdateFlags()
{
    const cadcam::qvTPoint3d<float> o = m_orientation.GetVector();
    const cadcam::qvTPoint3d<float> u = m_move.GetUnit().GetVector();
    // For unit vectors the cross product's length is the sine of the angle between them and the
    // dot product its cosine. Upwards therefore means along the tool axis, not along z: axis (0,
    // 0, 1) and move (0.6, 0, 0.8) give cross (0, 0.6, 0) and dot 0.8, so neither along nor
    // normal, but upwards.
    const cadcam::qvTPoint3d<float> cross = o.Cross(u);
    m_moveAlongAxis = std::fabs(cross.x) <= kDirectionZero &&
                      std::fabs(cross.y) <= kDirectionZero && std::fabs(cross.z) <= kDirectionZero;
    const float dot = o.Dot(u);
    m_moveNormalToAxis = std::fabs(dot) <= kDirectionZero;
    m_moveUpwards = !m_moveNormalToAxis && dot > 0.0f;
}

void qvvSweepDirections::ReverseMove()
{
    m_move.Negate();
    UpdateFlags();
}

void qvvSweepDirections::FlipOrientation()
{
    m_orientation.Negate();
    UpdateFlags();
}

void qvvSweepDirections::RotateAboutZ(const cadcam::qvTPoint2d<float>& r)
{
    m_move.RotateAboutZ(r);
    m_orientation.RotateAboutZ(r);
}

void qvvSweepDirections::MirrorZ()
{
    // Mirroring both vectors flips the sign of the cross product's x and y, but the flags test
    // magnitudes, and the dot product is unchanged.
    m_move.MirrorZ();
    m_orientation.MirrorZ();
}

void qvvSweepDirections::Transform(const qvvAxisFrame& frame)
{
    m_move.Transform(frame);
    m_orientation.Transform(frame);
}

qvvAxisFrame::qvvAxisFrame(float sinZ, float cosZ, float sinX, float cosX,
                           const cadcam::qvTPoint3d<float>& origin)
    : m_sinZ(sinZ), m_cosZ(cosZ), m_sinX(sinX), m_cosX(cosX), m_origin(origin)
{
}

qvvAxisFrame qvvAxisFrame::FromDirection(const qvvUnitVectorDirections& n)
{
    const cadcam::qvTPoint2d<float> d = n.GetRawXYDirection();
    // An axis along z has no x-y direction to turn by, so the turn about z is left out. The zero
    // vector also lands here and gives the identity.
    if (n.IsVertical() || (std::fabs(d.x) <= kDirectionZero && std::fabs(d.y) <= kDirectionZero))
    {
        // The tilt of an axis along z is exactly none or a half turn.
        return qvvAxisFrame(0.0f, 1.0f, 0.0f, n.Z() < 0.0f ? -1.0f : 1.0f);
    }
    // For n = (0.6, 0, 0.8) the turn is (1, 0) and the tilt (0.6, 0.8); ToLocal then gives y =
    // 0.48 - 0.48 = 0 and z = 0.36 + 0.64 = 1.
    return qvvAxisFrame(d.x, d.y, StableHypot(n.X(), n.Y()), n.Z());
}

qvvAxisFrame qvvAxisFrame::WithOrigin(const qvvAxisFrame& frame,
                                      const cadcam::qvTPoint3d<float>& origin)
{
    qvvAxisFrame result = frame;
    result.m_origin = origin;
    return result;
}

cadcam::qvTPoint3d<float> qvvAxisFrame::ToLocal(const cadcam::qvTPoint3d<float>& v) const
{
    const float x1 = m_cosZ * v.x - m_sinZ * v.y;
    const float y1 = m_sinZ * v.x + m_cosZ * v.y;
    const float y2 = m_cosX * y1 - m_sinX * v.z;
    const float z2 = m_sinX * y1 + m_cosX * v.z;
    return cadcam::qvTPoint3d<float>(x1, y2, z2);
}

cadcam::qvTPoint3d<float> qvvAxisFrame::ToWorld(const cadcam::qvTPoint3d<float>& v) const
{
    // Undoes the tilt before the turn, the reverse of ToLocal. This is its inverse only while each
    // sine and cosine pair has unit length.
    const float y1 = m_cosX * v.y + m_sinX * v.z;
    const float z = -m_sinX * v.y + m_cosX * v.z;
    const float x = m_cosZ * v.x + m_sinZ * y1;
    const float y = -m_sinZ * v.x + m_cosZ * y1;
    return cadcam::qvTPoint3d<float>(x, y, z);
}

cadcam::qvTPoint3d<float> qvvAxisFrame::PointToLocal(const cadcam::qvTPoint3d<float>& p) const
{
    // The origin is in world coordinates, so it is subtracted before rotating and, on the way
    // back, added after.
    return ToLocal(p - m_origin);
}

cadcam::qvTPoint3d<float> qvvAxisFrame::PointToWorld(const cadcam::qvTPoint3d<float>& p) const
{
    return ToWorld(p) + m_origin;
}

qvvDirectedEdge3d::qvvDirectedEdge3d(const cadcam::qvTPoint3d<float>& start,
                                     const cadcam::qvTPoint3d<float>& end)
    : m_start(start), m_end(end), m_direction(end - start)
{
}

qvvDirectedEdge3d qvvDirectedEdge3d::SubEdge(float a, float b) const
{
    const qvvUnitVectorDirections& unit = m_direction.GetUnit();
    const cadcam::qvTPoint3d<float> u = unit.GetVector();
    qvvDirectedEdge3d edge;
    // a and b are distances from the start and aren't clamped to the edge. An edge of zero length
    // has a zero unit, so both ends fall on its start.
    edge.m_start = m_start + u * a;
    edge.m_end = m_start + u * b;
    if (b >= a)
    {
        edge.m_direction = qvvDirectionVector(unit, b - a);
    }
    else
    {
        // The length constructor throws on negative lengths, so the positive distance is stored
        // and the direction reversed: a = 5, b = 2 gives length 3 against the unit.
        edge.m_direction = qvvDirectionVector(unit, a - b);
        edge.m_direction.Negate();
    }
    return edge;
}

void qvvDirectedEdge3d::MirrorZ()
{
    m_start.z = -m_start.z;
    m_end.z = -m_end.z;
    m_direction.MirrorZ();
}

} // namespace Verifier
