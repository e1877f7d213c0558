/*
 * Provides the pose of a tool element, the boxes that enclose a tool on its move, and the choice
 * of its static offset. ComputeSweptToolBox picks the box calculation: an axis that stays leads to
 * the fixed-axis form, of which the vertical one is a special case, and an axis that turns leads
 * to a wider estimate. The functions share no state; they depend on unit axes, which the pose
 * constructors guard.
 */
#include "verifier/intersection/qvvSolidPosition.h"

#include "foundation/misc/qvException.h"
#include "verifier/intersection/qvvIntersectionTolerances.h"
#include "verifier/util/qvvToolTrace.h"

#include <algorithm>
#include <cmath>

namespace Verifier
{

typedef cadcam::qvTPoint3d<float> Point;

namespace
{

// The empty start of a box grown point by point.
const float kBoxSentinel = 3e38f;

// Meant for sums of squared components, so the limit applies to a squared length.
bool IsNearZero(float v)
{
    return std::fabs(v) <= SI::kUnitLengthSquared;
}

Point Min(const Point& a, const Point& b)
{
    return Point(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
}

Point Max(const Point& a, const Point& b)
{
    return Point(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
}

qvvSolidBox MakeBox(const Point& low, const Point& high)
{
    qvvSolidBox box;
    box.m_min = low;
    box.m_max = high;
    return box;
}

void ThrowNullOrientation()
{
    throw misc::qvException(0, "Orientation is null in qvvSolidPosition!", nullptr);
}

} // namespace

qvvSolidPosition::qvvSolidPosition(const Point& position, const Point& axis)
    : m_position(position), m_orientation(axis)
{
    if (IsZeroVector(axis))
    {
        ThrowNullOrientation();
    }
}

// A default-built pose hands out a zero orientation, so one taken from there has to be caught here
// as well.
qvvSolidPosition::qvvSolidPosition(const Point& position,
                                   const qvvUnitVectorDirections& orientation)
    : m_position(position), m_orientation(orientation)
{
    if (IsZeroVector(orientation.GetVector()))
    {
        ThrowNullOrientation();
    }
}

// The axis has unit length, so d is a true distance and a negative d goes backwards. From (0, 0,
// 10) with axis (0, 0, 1), d = 5 gives (0, 0, 15).
qvvSolidPosition qvvSolidPosition::OffsetAlongAxis(float d) const
{
    qvvSolidPosition result = *this;
    result.m_position = m_position + m_orientation.GetVector() * d;
    return result;
}

qvvSolidPosition qvvSolidPosition::Reversed() const
{
    qvvSolidPosition result = *this;
    result.m_orientation.Negate();
    return result;
}

qvvSolidPosition qvvSolidPosition::MirroredZ() const
{
    qvvSolidPosition result = *this;
    result.m_position.z = -result.m_position.z;
    result.m_orientation.MirrorZ();
    return result;
}

// Each component is tested by itself. A NaN fails the comparison, so such a vector does not count
// as zero.
bool IsZeroVector(const Point& v)
{
    return std::fabs(v.x) <= SI::kDirectionZero && std::fabs(v.y) <= SI::kDirectionZero &&
           std::fabs(v.z) <= SI::kDirectionZero;
}

qvvSolidBox ComputeSweptToolBox(const Point& p0, const Point& p1, const Point& a0, const Point& a1,
                                float radius, float height)
{
    // When the axes agree within the tolerance, a0 stands for both and a1 is dropped.
    if (IsZeroVector(a1 - a0))
    {
        if (IsZeroVector(a0 - Point(0.0f, 0.0f, 1.0f)))
        {
            return ComputeSweptCylinderBoxVertical(p0, p1, radius, height);
        }
        return ComputeSweptCylinderBoxFixedAxis(p0, p1, a0, radius, height);
    }
    return ComputeSweptCylinderBoxTurningAxis(p0, p1, a0, a1, radius, height);
}

qvvSolidBox ComputeSweptCylinderBoxFixedAxis(const Point& p0, const Point& p1, const Point& n,
                                             float r, float h)
{
    const Point t0 = p0 + n * h;
    const Point t1 = p1 + n * h;
    const float xx = n.x * n.x;
    const float yy = n.y * n.y;
    const float zz = n.z * n.z;
    // A disc of radius r across the unit axis n reaches r * sqrt(1 - n.x * n.x) along x, which is
    // the root of the other two squares, and likewise along y and z. For n = (0.6, 0, 0.8) and r =
    // 10 the half sizes are 8, 10 and 6. The branches for axis-parallel n give exactly r and 0
    // without rounding.
    Point half;
    if (IsNearZero(xx + yy))
    {
        half = Point(r, r, 0.0f);
    }
    else if (IsNearZero(xx + zz))
    {
        half = Point(r, 0.0f, r);
    }
    else if (IsNearZero(yy + zz))
    {
        half = Point(0.0f, r, r);
    }
    else
    {
        half = Point(r * std::sqrt(yy + zz), r * std::sqrt(xx + zz), r * std::sqrt(xx + yy));
    }
    // The move is a pure translation, so the extremes of the axis segment lie at its four end
    // points; the disc's half sizes are added around them.
    const Point low = Min(Min(p0, p1), Min(t0, t1));
    const Point high = Max(Max(p0, p1), Max(t0, t1));
    return MakeBox(low - half, high + half);
}

qvvSolidBox ComputeSweptCylinderBoxVertical(const Point& p0, const Point& p1, float radius,
                                            float height)
{
    return ComputeSweptCylinderBoxFixedAxis(p0, p1, Point(0.0f, 0.0f, 1.0f), radius, height);
}

qvvSolidBox ComputeSweptCylinderBoxTurningAxis(const Point& p0, const Point& p1, const Point& a0,
                                               const Point& a1, float r, float h)
{
    const Point m = (a0 + a1) * 0.5f;
    // For unit axes this is the cosine of half the angle between them. Opposite axes give 0, and
    // a0 then replaces the bisector so that nothing is divided by zero.
    const float length = m.Length();
    const Point u = length > 0.0f ? m * (1.0f / length) : a0;
    // The turning end point runs on an arc that rises above the chord from q1 to q2 by this much.
    // With axes 60 degrees apart and h = 10, length is 0.866 and w is 1.34. Shifting both chord
    // ends by w along the bisector encloses the arc.
    const float w = (1.0f - length) * h;
    const Point q1 = p0 + a0 * h;
    const Point q2 = p0 + a1 * h;
    const Point b1 = q1 + u * w;
    const Point b2 = q2 + u * w;
    Point low = Min(Min(p0, q1), Min(q2, Min(b1, b2)));
    Point high = Max(Max(p0, q1), Max(q2, Max(b1, b2)));
    // The turn is boxed at p0 and then stretched by the travel, each component only on the side it
    // points to: t = (5, -3, 0) moves high.x by 5 and low.y by -3. This holds however turn and
    // travel overlap in time.
    const Point t = p1 - p0;
    low = low + Min(Point(), t);
    high = high + Max(Point(), t);
    // The disc tilts during the turn, so the full radius is taken on every axis.
    const Point grow(r, r, r);
    return MakeBox(low - grow, high + grow);
}

qvvSolidBox ComputeEnlargedPointsBox(const Point& a, const Point& b, const Point& c, const Point& d,
                                     float e)
{
    const Point grow(e, e, e);
    return MakeBox(Min(Min(a, b), Min(c, d)) - grow, Max(Max(a, b), Max(c, d)) + grow);
}

qvvSolidBox ComputeSweptContourBox(const MATH::Frame<float>& frame1,
                                   const MATH::Frame<float>& frame2,
                                   const std::vector<cadcam::qvTPoint2d<float>>& contour)
{
    Point low(kBoxSentinel, kBoxSentinel, kBoxSentinel);
    Point high(-kBoxSentinel, -kBoxSentinel, -kBoxSentinel);
    for (const cadcam::qvTPoint2d<float>& p : contour)
    {
        const Point local(p.x, 0.0f, p.y);
        for (const MATH::Frame<float>* frame : {&frame1, &frame2})
        {
            const Point q = frame->m_orientation.Rotate(local) + frame->m_position;
            low = Min(low, q);
            high = Max(high, q);
        }
    }
    return MakeBox(low, high);
}

bool IsMoveAlongAxis(const qvvRevolvedLinearToolTrace& move)
{
    const qvvPosition start = move.GetStartPosition();
    const qvvPosition end = move.GetEndPosition();
    const Point turn = end.m_axis - start.m_axis;
    if (turn.Dot(turn) > SI::kAxisTurnSquared)
    {
        return false;
    }
    const Point d = end.m_point - start.m_point;
    // A move without travel has no direction; leaving here also avoids dividing by a zero length.
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f)
    {
        return true;
    }
    const Point unit = d * (1.0f / d.Length());
    // The sign counts: a retract against the axis gives a cosine near -1 and is refused.
    return unit.Dot(start.m_axis) > SI::kAlongAxisCosine;
}

// The second flag overrules the first. With offsets 2 and 5 it gives -2 along the axis and -5
// otherwise, while the first flag alone gives -2.
float SelectToolOffset(bool first, bool second, const qvvRevolvedLinearToolTrace& move,
                       const qvvToolOffsets& offsets)
{
    if (second)
    {
        return IsMoveAlongAxis(move) ? -offsets.m_first : -offsets.m_second;
    }
    return first ? -offsets.m_first : 0.0f;
}

// Without a trace the direction is unknown, so the second flag takes the second offset in every
// case.
float SelectToolOffsetNoTrace(bool first, bool second, float firstOffset, float secondOffset)
{
    if (second)
    {
        return -secondOffset;
    }
    return first ? -firstOffset : 0.0f;
}

} // namespace Verifier
