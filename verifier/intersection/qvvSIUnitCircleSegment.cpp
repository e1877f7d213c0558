/*
 * Cuts, complements and splits clockwise arcs of the unit circle, working with signs of cross
 * products in place of angles. Equal ends cannot tell an empty arc from a full circle, so flags
 * hold those two states, and the setters keep flags and ends in step. Intersect settles the
 * flagged cases first and hands proper arcs to IntersectProper, whose membership tests pick the
 * ends of the result; Intersect3 chains it to bring in a third arc. The half-circle type clamps
 * its ends after setting them and uses the same tests to split itself at a direction and its
 * opposite.
 */
#include "verifier/intersection/qvvSIUnitCircleSegment.h"

#include "verifier/intersection/qvvIntersectionTolerances.h"
#include "verifier/util/qvvDebugLog.h"

#include <cmath>
#include <utility>

namespace Verifier
{
namespace SI
{

namespace
{

const qvvPoint2f kUp(0.0f, 1.0f);

// Ends of an arc under construction; `empty` when it holds nothing.
struct ArcEnds
{
    qvvPoint2f start;
    qvvPoint2f end;
    bool empty;
};

// Ends that coincide mean a zero-length piece here, not a full turn, because full circles never
// get as far as IntersectProper.
bool IsDegenerate(const ArcEnds& arc)
{
    return arc.empty || IsSameDirection(arc.start, arc.end, kArcCross);
}

// The intersection of two proper arcs A = [a0, a1] and B = [b0, b1].
void IntersectProper(const qvvPoint2f& a0, const qvvPoint2f& a1, const qvvPoint2f& b0,
                     const qvvPoint2f& b1, ArcEnds& first, ArcEnds& second)
{
    // The start counts as on the arc and the end does not. Two identical arcs therefore give b0OnA
    // without b1OnA and come out as the single piece [b0, a1].
    const bool b0OnA = IsOnUnitArc(b0, a0, a1);
    const bool b1OnA = IsOnUnitArc(b1, a0, a1);
    const bool a0OnB = IsOnUnitArc(a0, b0, b1);
    const bool a1OnB = IsOnUnitArc(a1, b0, b1);
    // s1 and s2 mark a start of A or B that meets the other arc's end. Such a touch has no length,
    // and the cases below use the flags to leave it out.
    const bool s1 = IsSameDirection(a0, b1, kArcSameDirection);
    const bool s2 = IsSameDirection(a1, b0, kArcSameDirection);

    first = ArcEnds{a0, a1, false};
    second = ArcEnds{b0, b1, false};
    const ArcEnds none{kUp, kUp, true};
    if (b0OnA && b1OnA)
    {
        if (a0OnB && a1OnB)
        {
            // Together the arcs cover the circle and overlap at both ends. With A from 180
            // clockwise to -90 degrees and B from 0 clockwise to 90, the pieces are 0 to -90 and
            // 180 to 90.
            first = ArcEnds{b0, a1, false};
            second = ArcEnds{a0, b1, false};
        }
        else if (s1 && s2)
        {
            first = second = none;
        }
        else if (s1)
        {
            first = ArcEnds{b0, a1, false};
            second = none;
        }
        else if (s2)
        {
            first = none;
            second = ArcEnds{a0, b1, false};
        }
        else
        {
            // B lies inside A. It is already in second, and the step at the end moves it to the
            // front.
            first = none;
        }
    }
    else if (b0OnA)
    {
        first = ArcEnds{b0, a1, false};
        second = none;
    }
    else if (b1OnA)
    {
        first = ArcEnds{a0, b1, false};
        second = none;
    }
    else if ((a0OnB || a1OnB) && !s1 && !s2)
    {
        // A lies inside B, so first keeps A unchanged.
        second = none;
    }
    else
    {
        first = second = none;
    }
    // Callers take an empty first piece to mean there is no second one, so a lone piece has to sit
    // in front.
    if (IsDegenerate(first))
    {
        first = second;
        second = none;
    }
}

void Assign(qvvSIUnitCircleSegment& target, const ArcEnds& ends)
{
    if (ends.empty)
        target.SetEmpty();
    else
        target.Set(ends.start, ends.end);
}

} // namespace

bool IsSameDirection(const qvvPoint2f& p, const qvvPoint2f& q, float t)
{
    // The cross product is also near zero for opposite vectors; the dot product rules those out.
    return std::fabs(p.Cross(q)) <= t && p.Dot(q) > kArcCross;
}

bool IsOnUnitArc(const qvvPoint2f& p, const qvvPoint2f& start, const qvvPoint2f& end)
{
    // For clockwise arcs s is negative below a half turn, where p must pass both tests, and
    // positive above it, where one is enough. From (0,1) to (1,0), s is -1; p = (0.7,0.7) gives
    // -0.7 against the start and 0.7 against the end, so it is on the arc.
    const float s = start.Cross(end);
    if (std::fabs(s) > kArcCross)
    {
        const bool afterStart = start.Cross(p) <= kArcCross;
        const bool beforeEnd = end.Cross(p) > kArcCross;
        return s <= 0.0f ? (afterStart && beforeEnd) : (afterStart || beforeEnd);
    }
    // With s near zero the ends are opposite, or coincide, and the sign of s no longer tells the
    // arc's size. The side of the start on which p lies decides instead.
    return start.Cross(p) <= 0.0f && !IsSameDirection(p, end, kArcCross);
}

bool IsStrictlyInside(const qvvPoint2f& p, const qvvPoint2f& start, const qvvPoint2f& end)
{
    const float s = start.Cross(end);
    if (std::fabs(s) > kArcCross)
    {
        const bool afterStart = start.Cross(p) < -kArcCross;
        const bool beforeEnd = end.Cross(p) > kArcCross;
        return s <= 0.0f ? (afterStart && beforeEnd) : (afterStart || beforeEnd);
    }
    // For a half turn this one test shuts out both ends, since the end lies on the same line
    // through the centre as the start.
    return start.Cross(p) < -kArcCross;
}

// ---------------------------------------------------------------- unit circle

void qvvSIUnitCircleSegment::Set(const qvvPoint2f& start, const qvvPoint2f& end)
{
    m_full = false;
    m_start = start;
    m_end = end;
    // Ends within the zero tolerance make the arc empty, never full; a full circle has to come
    // from SetFull.
    m_empty = IsZero2d(start - end);
    if (m_empty)
        m_start = end;
    m_reflex = m_start.Cross(m_end) > kArcCross;
}

void qvvSIUnitCircleSegment::SetEmpty()
{
    m_start = m_end = kUp;
    m_full = false;
    m_empty = true;
    m_reflex = false;
}

void qvvSIUnitCircleSegment::SetFull()
{
    m_start = m_end = kUp;
    m_full = true;
    m_empty = false;
    m_reflex = true;
}

void qvvSIUnitCircleSegment::Intersect(const qvvSIUnitCircleSegment& other,
                                       qvvSIUnitCircleSegment& result1,
                                       qvvSIUnitCircleSegment& result2) const
{
    if (m_empty || other.m_empty)
    {
        result1.SetEmpty();
        result2.SetEmpty();
        return;
    }
    if (m_full || other.m_full)
    {
        // A full circle leaves the other arc unchanged. If both are full, kept is full too and the
        // result is the full circle.
        const qvvSIUnitCircleSegment& kept = m_full ? other : *this;
        if (kept.m_full)
            result1.SetFull();
        else
            result1.Set(kept.m_start, kept.m_end);
        result2.SetEmpty();
        return;
    }
    ArcEnds first, second;
    // The pieces are worked out in locals before a result is written, so a result may be the same
    // object as an input.
    IntersectProper(m_start, m_end, other.m_start, other.m_end, first, second);
    Assign(result1, first);
    Assign(result2, second);
}

void qvvSIUnitCircleSegment::Intersect3(const qvvSIUnitCircleSegment& second,
                                        const qvvSIUnitCircleSegment& third,
                                        qvvSIUnitCircleSegment& result1,
                                        qvvSIUnitCircleSegment& result2,
                                        qvvSIUnitCircleSegment& result3,
                                        qvvSIUnitCircleSegment* result4) const
{
    qvvSIUnitCircleSegment x1, x2, fourth;
    second.Intersect(third, x1, x2);
    // Cleared up front because the early returns below do not touch these two. This happens before
    // this arc is read, so result3 and result4 must not be this object.
    result3.SetEmpty();
    if (result4)
        result4->SetEmpty();
    if (x1.IsEmpty())
    {
        result1.SetEmpty();
        result2.SetEmpty();
        return;
    }
    Intersect(x1, result1, result2);
    if (x2.IsEmpty())
        return;
    // The pieces from x2 go into the first free places. If x1 left one piece and x2 leaves two,
    // they land in result1, result2 and result3.
    if (result1.IsEmpty())
        Intersect(x2, result1, result2);
    else if (result2.IsEmpty())
        Intersect(x2, result2, result3);
    else
    {
        Intersect(x2, result3, fourth);
        if (fourth.IsEmpty())
            return;
        if (result4)
            *result4 = fourth;
        else
            QVV_DEBUG_LOG(
                "Warning: There is an unexpected forth circle-interval while intersecting!");
    }
}

// Swapping the ends gives the rest of the circle: 90 clockwise to 0 degrees becomes 0 clockwise to
// 90. The result must be another object, since Set takes the ends by reference and overwrites
// m_start first.
void qvvSIUnitCircleSegment::Complement(qvvSIUnitCircleSegment& result) const
{
    if (m_full)
        result.SetEmpty();
    else if (m_empty)
        result.SetFull();
    else
        result.Set(m_end, m_start);
}

// ---------------------------------------------------------------- half circle

qvvSIHalfCircleSegment::qvvSIHalfCircleSegment(const qvvSIUnitCircleSegment& arc)
    : qvvSIUnitCircleSegment(arc)
{
    Clamp();
}

void qvvSIHalfCircleSegment::Set(const qvvPoint2f& start, const qvvPoint2f& end)
{
    qvvSIUnitCircleSegment::Set(start, end);
    m_clamped = false;
    Clamp();
}

void qvvSIHalfCircleSegment::SetEmpty()
{
    qvvSIUnitCircleSegment::SetEmpty();
    m_clamped = false;
}

void qvvSIHalfCircleSegment::Clamp()
{
    if (m_empty)
        return;
    // A half turn or more gives a cross product of zero or above. From (0,1) clockwise to (-1,0)
    // is 270 degrees with cross 1, and the end moves to (0,-1). An exact half turn takes this
    // branch too, so IsClamped is then also true.
    const float cross = m_start.Cross(m_end);
    if (cross >= -kArcCross)
    {
        m_end = -m_start;
        m_clamped = true;
        m_full = false;
        m_reflex = false;
    }
    // Tests the cross product taken before the end was moved.
    if (cross > kArcClampReport)
        QVV_DEBUG_LOG("Warning: HalfCircle-Segment was initialized with segment greater than "
                      "180\xB0!");
}

void qvvSIHalfCircleSegment::IntersectFirst(const qvvSIUnitCircleSegment& other,
                                            qvvSIHalfCircleSegment& result) const
{
    if (m_empty || other.IsEmpty())
    {
        result.SetEmpty();
        return;
    }
    // The pieces go into plain arcs because Set is not virtual: written through a base reference,
    // a half circle would miss its clamping. A second piece is dropped. For 90 to -90 degrees
    // against -45 clockwise to 45, the one kept is -45 to -90.
    qvvSIUnitCircleSegment first, second;
    Intersect(other, first, second);
    if (first.IsEmpty())
        result.SetEmpty();
    else if (first.IsFull())
    {
        qvvSIUnitCircleSegment full(true);
        result = qvvSIHalfCircleSegment(full);
    }
    else
        result.Set(first.GetStart(), first.GetEnd());
}

// Turns (0,1) onto r, so r = (0,1) changes nothing and r = (1,0) is a clockwise quarter turn. The
// flags stay valid because a rotation by a unit vector keeps the arc's length.
void qvvSIHalfCircleSegment::RotateArc(const qvvPoint2f& r)
{
    auto turn = [&r](const qvvPoint2f& p)
    { return qvvPoint2f(p.x * r.y + p.y * r.x, p.y * r.y - p.x * r.x); };
    m_start = turn(m_start);
    m_end = turn(m_end);
}

void qvvSIHalfCircleSegment::SplitAtDirection(const qvvPoint2f& direction,
                                              qvvSIHalfCircleSegment& result1,
                                              qvvSIHalfCircleSegment& result2,
                                              qvvSIHalfCircleSegment& result3) const
{
    qvvPoint2f d = direction;
    if (d.x * d.x + d.y * d.y != 1.0f)
        d = NormalizedOrThrow(d);
    const qvvPoint2f minusD = -d;
    // s and e refer to this object's own ends, so none of the results may be this object.
    const qvvPoint2f& s = m_start;
    const qvvPoint2f& e = m_end;
    if (!m_empty && IsStrictlyInside(d, s, e))
    {
        if (IsStrictlyInside(minusD, s, d))
        {
            result1.Set(s, minusD);
            result2.Set(minusD, d);
            result3.Set(d, e);
        }
        else if (IsStrictlyInside(minusD, d, e))
        {
            result1.Set(s, d);
            result2.Set(d, minusD);
            result3.Set(minusD, e);
        }
        else
        {
            // The ordinary outcome, as a half turn has room strictly inside for just one of d and
            // -d. The arc from (0,1) to (0,-1) split at (1,0) gives two quarter turns.
            result1.Set(s, d);
            result2.Set(d, e);
            result3.SetEmpty();
        }
    }
    else if (!m_empty && IsStrictlyInside(minusD, s, e))
    {
        result1.Set(s, minusD);
        result2.Set(minusD, e);
        result3.SetEmpty();
    }
    else
    {
        // Goes through the base type so that the clamping constructor runs and sets m_clamped
        // anew.
        result1 = qvvSIHalfCircleSegment(static_cast<const qvvSIUnitCircleSegment&>(*this));
        result2.SetEmpty();
        result3.SetEmpty();
    }
    // Non-empty pieces to the front, in their order.
    if (result2.IsEmpty())
        result2.Swap(result3);
    // A piece can be empty when its ends fall within Set's tolerance. With only the third filled,
    // the swap above moves it to second place and this step to first; with the second and third
    // filled, both move up one place.
    if (result1.IsEmpty())
    {
        result1.Swap(result2);
        result2.Swap(result3);
    }
}

// Has to list every field of both classes, or a swapped arc would keep flags that belong to the
// other one's ends.
void qvvSIHalfCircleSegment::Swap(qvvSIHalfCircleSegment& other)
{
    std::swap(m_start, other.m_start);
    std::swap(m_end, other.m_end);
    std::swap(m_full, other.m_full);
    std::swap(m_empty, other.m_empty);
    std::swap(m_reflex, other.m_reflex);
    std::swap(m_clamped, other.m_clamped);
}

} // namespace SI
} // namespace Verifier
