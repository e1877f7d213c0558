/*
 * Turns a cone tool, standing or moving, into the row outlines and per-cell heights used to cut
 * with it. A description orders the two radii and, once PlaceAt has run, holds the centres, the
 * axis and a frame with its origin at the apex; the surface, the arcs and the outlines all read
 * that frame, so placing comes first. GetLeadingArc finds which part of the rim faces a move, and
 * the outline classes complement, intersect and split such arcs. The side outline writes the
 * pieces into a fixed set of slots, while the sweep outline turns them into two side faces and
 * several swept rim arcs. Both hand their results out through GetCollection, after a Set call has
 * filled them.
 */
#include "verifier/intersection/qvvConeProjections.h"

#include "foundation/misc/qvcadcamException.h"
#include "verifier/intersection/qvvIntersectionTolerances.h"
#include "verifier/util/qvvDebugLog.h"

#include <cmath>
#include <sstream>

namespace Verifier
{
namespace SI
{

using FaceScanning::qvvConeSideSegments;
using FaceScanning::qvvSegmentCollection;

namespace
{

const qvvPoint3f kWorldUp(0.0f, 0.0f, 1.0f);

// Throws only on a length of exactly 0; a tiny vector is still scaled up to unit length.
qvvPoint3f UnitOrThrow(const qvvPoint3f& v)
{
    const float l = v.Length();
    if (l == 0.0f)
        throw qvcadcamException(qvcadcamException::NULL_VECTOR_NORMALIZE);
    return v * (1.0f / l);
}

// Works on a copy, so the caller's directions keep their orientation.
qvvSweepDirections Flipped(const qvvSweepDirections& d)
{
    qvvSweepDirections f = d;
    f.FlipOrientation();
    return f;
}

} // namespace

// ---------------------------------------------------------------- description

qvvConeDescription::qvvConeDescription(float firstRadius, float secondRadius, float height)
    : m_flipped(secondRadius < firstRadius), m_r0(std::min(firstRadius, secondRadius)),
      m_r1(std::max(firstRadius, secondRadius)), m_height(height)
{
    // The radii are already sorted here, and equal radii count as not flipped. Radii 2 and 5 with
    // height 6 give slope 3 / 6 = 0.5 and an apex 2 / 0.5 = 4 below the small end. Equal radii or
    // a height of 0 give slope 0 and apex distance 0, which avoids both divisions.
    const float dr = std::fabs(m_r1 - m_r0);
    m_slope = height > 0.0f ? dr / height : 0.0f;
    m_apexDistance = m_slope > 0.0f ? m_r0 / m_slope : 0.0f;
    const float l = SafeHypot(dr, height);
    if (l > 0.0f)
    {
        m_sideDx = dr / l;
        m_sideDy = height / l;
    }
}

// The position marks the tool's lower end, which is the large end of a flipped cone. The axis runs
// from the small to the large centre in both cases, so for a flipped cone it opposes the tool's
// orientation. The centres must be set before the axis, and the axis before the frame.
void qvvConeDescription::PlaceAt(const qvvSolidPosition& position)
{
    const qvvPoint3f& p = position.GetPosition();
    const qvvPoint3f top = p + position.GetOrientation().GetVector() * m_height;
    m_smallCentre = m_flipped ? top : p;
    m_largeCentre = m_flipped ? p : top;
    m_axis = qvvDirectionVector(m_largeCentre - m_smallCentre);
    FrameFromAxis();
    PlaceApex(m_apexDistance);
}

// Replaces only the frame's origin and keeps its rotation, so FrameFromAxis has to run first. With
// the origin at the apex, a point of the cone at local height z has radius slope * z.
void qvvConeDescription::PlaceApex(float d)
{
    m_frame = qvvAxisFrame::WithOrigin(m_frame, m_smallCentre - m_axis.GetUnit().GetVector() * d);
}

void qvvConeDescription::FrameFromAxis()
{
    m_frame = qvvAxisFrame::FromDirection(m_axis.GetUnit());
}

// From the rim's centre rather than the apex, so that a slope near 0 (an
// apex far away) loses no precision.
qvvPoint3f qvvConeDescription::SmallRimPoint(const qvvPoint2f& c) const
{
    // c is a unit direction in the cone's frame, as the arcs deliver it, not a world x-y
    // direction.
    return m_smallCentre + m_frame.ToWorld(qvvPoint3f(m_r0 * c.x, m_r0 * c.y, 0.0f));
}

qvvPoint3f qvvConeDescription::LargeRimPoint(const qvvPoint2f& c) const
{
    return m_largeCentre + m_frame.ToWorld(qvvPoint3f(m_r1 * c.x, m_r1 * c.y, 0.0f));
}

// ---------------------------------------------------------------- surface

qvvConeSurface::qvvConeSurface(const qvvConeDescription& cone)
    : m_cone(cone), m_up(cone.GetFrame().ToLocal(kWorldUp)),
      m_slopeSquared(cone.GetSlope() * cone.GetSlope()), m_smallCentreZ(cone.GetSmallCentre().z)
{
    // The vertical line through a cell, written in the cone's frame, meets x^2 + y^2 = k^2 z^2 in
    // a quadratic whose leading factor is m_a. It depends only on the tilt, so it is computed once
    // per placement. It is negative when the vertical is closer to the axis than the generators
    // are, and near 0 when it is parallel to one, where the equation becomes linear.
    m_a = m_up.x * m_up.x + m_up.y * m_up.y - m_slopeSquared * m_up.z * m_up.z;
    m_linear = std::fabs(m_a) <= kDirectionZero;
    // For a positive m_a the chosen root is the lower crossing. For a negative m_a the division
    // turns the order round: true picks the higher root and false the lower one.
    m_rootChoice = m_a >= 0.0f || cone.GetFrame().CosX() > 0.0f;
}

bool qvvConeSurface::Evaluate(float x, float y, float& z)
{
    // The line starts at world height 0, so its parameter t is the world z itself.
    const qvvPoint3f p = m_cone.GetFrame().PointToLocal(qvvPoint3f(x, y, 0.0f));
    const qvvPoint3f& v = m_up;
    const float b = 2.0f * (p.x * v.x + p.y * v.y - m_slopeSquared * p.z * v.z);
    const float c = p.x * p.x + p.y * p.y - m_slopeSquared * p.z * p.z;
    float t;
    if (m_linear)
    {
        if (std::fabs(b) <= kDirectionZero)
        {
            // The line runs along a generator: no hit.
            m_hit = qvvPoint3f();
            return false;
        }
        t = -c / b;
    }
    else
    {
        // A vertical line that misses the cone has a negative discriminant; clamping it to 0 gives
        // the height where the quadratic has its extremum instead of a NaN, and the call still
        // returns true.
        const float s = std::sqrt(std::max(0.0f, b * b - 4.0f * m_a * c));
        t = m_rootChoice ? (b + s) / (-2.0f * m_a) : (b - s) / (-2.0f * m_a);
    }
    z = t;
    m_hit = p + v * t;
    // The normal points from the surface towards the axis and is not of unit length. A hit at (3,
    // 4) with slope 0.5 has radial 5 and gives (-3, -4, 2.5) in the cone's frame. On the axis this
    // would vanish, so the axis direction stands in.
    const float radial = std::sqrt(m_hit.x * m_hit.x + m_hit.y * m_hit.y);
    if (radial <= kDirectionZero)
        m_normal = m_cone.GetAxis().GetUnit().GetVector();
    else
        m_normal =
            m_cone.GetFrame().ToWorld(qvvPoint3f(-m_hit.x, -m_hit.y, radial * m_cone.GetSlope()));
    return true;
}

// ---------------------------------------------------------------- arcs

bool GetLeadingArc(const qvvConeDescription& cone, const qvvSweepDirections& directions,
                   qvvSIUnitCircleSegment& arc)
{
    // The result is true only for an arc with two real ends. On false the arc is still set, to
    // full or empty, so callers may use it without looking at the result. The orientation in
    // directions must agree with the cone's axis, from small to large end.
    if (directions.IsMoveAlongAxis())
    {
        if (directions.IsMoveUpwards())
            arc.SetEmpty();
        else
            arc.SetFull();
        return false;
    }
    qvvSweepDirections local = directions;
    local.Transform(cone.GetFrame());
    const qvvPoint3f& m0 = local.GetMove().GetVector();
    qvvPoint2f d(m0.x, m0.y);
    d = IsZero2d(d) ? qvvPoint2f(0.0f, 1.0f) : NormalizedOrThrow(d);
    // After this turn the x-y part of the move runs along +y, so m.z / m.y is its rise along the
    // axis per unit of sideways travel.
    local.RotateAboutZ(qvvPoint2f(-d.x, d.y));
    const qvvPoint3f& m = local.GetMove().GetVector();
    const float f = m.z / m.y;
    const float k = cone.GetSlope();
    // Beyond this steepness no generator is tangent to the move. Moving steeply towards the small
    // end, the whole side leads; moving steeply towards the large end, none of it does. With k =
    // 0.5 the limit is a rise of 2.
    if (k > 0.0f && std::fabs(f) > 1.0f / k)
    {
        if (f < 0.0f)
            arc.SetFull();
        else
            arc.SetEmpty();
        return false;
    }
    // The outward normal at rim direction c is (c, -k), and it is square to the move where c . d =
    // f k. These two directions are the arc's ends. With k = 0.5 and f = 1, s is 0.5 and o is
    // 0.866, so they lie 60 degrees to either side of d.
    const float s = f * k;
    const float o = std::sqrt(std::max(0.0f, 1.0f - s * s));
    if (o <= kDirectionZero)
    {
        if (f < 0.0f)
            arc.SetFull();
        else
            arc.SetEmpty();
        return false;
    }
    const qvvPoint2f side(d.y, -d.x);
    arc.Set(s * d - o * side, s * d + o * side);
    return true;
}

// The part of the side that faces down is the part that would lead in a move straight down, so the
// same calculation serves.
bool GetDownFacingArc(const qvvConeDescription& cone, qvvSIUnitCircleSegment& arc)
{
    const qvvSweepDirections down(
        qvvDirectionVector(qvvUnitVectorDirections(qvvPoint3f(0.0f, 0.0f, -1.0f)), 1.0f),
        cone.GetAxis().GetUnit());
    return GetLeadingArc(cone, down, arc);
}

// ---------------------------------------------------------------- cone side

qvvConeSideOutline::qvvConeSideOutline(const qvvFieldScanContainer* container)
    : m_slots(kSlotCount, qvvConeSideSegments(container)), m_collections(kSlotCount)
{
    for (qvvConeSideSegments& s : m_slots)
    {
        s.ResetRanges();
        s.SetRowRange(0, 0);
    }
}

// Must precede every refill: NextFreeSlot hands out only slots whose range is empty, and m_used
// counts on from the last call.
void qvvConeSideOutline::Begin()
{
    for (qvvConeSideSegments& s : m_slots)
    {
        s.ResetRanges();
        s.SetRowRange(0, 0);
    }
    m_used = 0;
    m_inactive = false;
}

// Each slot is looked at once between two Begin calls, even if the caller leaves it empty. A null
// result means that all slots are used up.
qvvConeSideSegments* qvvConeSideOutline::NextFreeSlot()
{
    while (m_used < kSlotCount)
    {
        qvvConeSideSegments& s = m_slots[static_cast<size_t>(m_used++)];
        if (s.IsRangeEmpty())
            return &s;
    }
    return nullptr;
}

void qvvConeSideOutline::FillFull(const qvvConeDescription& cone, qvvConeSideSegments& slot)
{
    slot.ResetRanges();
    const qvvUnitVectorDirections& axis = cone.GetAxis().GetUnit();
    // Seen along z a rim is an ellipse with semi-axes r and |axis z| r: radius 5 at axis z 0.8
    // gives 5 and 4. The outline is the large ellipse with the small one inverted. With an axis
    // that does not point upwards the arcs stay as ResetRanges left them.
    if (axis.IsUpwards())
    {
        const qvvPoint2f u = axis.GetXYDirection();
        const float z = std::fabs(axis.Z());
        slot.EndArc1().SetFull(XY(cone.GetSmallCentre()), cone.GetSmallRadius(),
                               z * cone.GetSmallRadius(), u);
        slot.EndArc1().SetInverted(true);
        slot.EndArc2().SetFull(XY(cone.GetLargeCentre()), cone.GetLargeRadius(),
                               z * cone.GetLargeRadius(), u);
        slot.EndArc2().SetInverted(false);
    }
    slot.UpdateRowRange();
}

void qvvConeSideOutline::FillPiece(const qvvConeDescription& cone,
                                   const qvvSIHalfCircleSegment& piece, qvvConeSideSegments& slot)
{
    slot.SetRowRange(0, 0);
    slot.ResetRanges();
    const qvvUnitVectorDirections& axis = cone.GetAxis().GetUnit();
    const qvvPoint2f c0 = XY(cone.GetSmallCentre());
    const qvvPoint2f c1 = XY(cone.GetLargeCentre());
    const qvvPoint2f u = axis.GetXYDirection();
    const float z = std::fabs(axis.Z());
    const float r0 = cone.GetSmallRadius();
    const float r1 = cone.GetLargeRadius();
    // The ends are kept relative to their rim's centre, the form SetArc takes; the lines add the
    // centre back.
    qvvPoint2f a0 = XY(cone.SmallRimPoint(piece.GetStart())) - c0;
    qvvPoint2f b0 = XY(cone.SmallRimPoint(piece.GetEnd())) - c0;
    qvvPoint2f a1 = XY(cone.LargeRimPoint(piece.GetStart())) - c1;
    qvvPoint2f b1 = XY(cone.LargeRimPoint(piece.GetEnd())) - c1;
    // With a horizontal axis the rims are seen edge-on, so straight end lines replace the arcs.
    if (axis.IsHorizontal())
    {
        const qvvPoint2f d = c1 - c0;
        const qvvPoint2f clockwise(d.y, -d.x);
        if (b1.Dot(clockwise) < a1.Dot(clockwise))
        {
            std::swap(a0, b0);
            std::swap(a1, b1);
        }
        slot.SideLine1().SetRightSideInside(c0 + a0, c1 + a1, false);
        slot.SideLine2().SetRightSideInside(c1 + b1, c0 + b0, false);
        slot.SetEndLines(true);
        slot.EndLine1().SetWithInsidePoint(c0 + a0, c0 + b0, c0 + u);
        slot.EndLine2().SetWithInsidePoint(c1 + a1, c1 + b1, c1 - u);
        slot.UpdateRowRange();
        return;
    }
    // When the four corners yield no side lines, the slot takes the full outline instead.
    if (!slot.SetSideLines(c0 + a0, c1 + a1, c1 + b1, c0 + b0))
    {
        FillFull(cone, slot);
        return;
    }
    slot.SetEndLines(false);
    const bool up = axis.IsUpwards();
    // Seen from above, an axis pointing down reverses the turning sense of the rim, so the arcs
    // need their ends exchanged. The side lines above have already taken them in the piece's own
    // order.
    if (!up)
    {
        std::swap(a0, b0);
        std::swap(a1, b1);
    }
    // A pointed tip, or two ends that fall together, leaves no arc to draw; the empty row range
    // takes it out.
    if (std::fabs(r0) <= kDirectionZero || IsZero2d(a0 - b0))
        slot.EndArc1().SetRowRange(0, 0);
    else
        slot.EndArc1().SetArc(c0, r0, z * r0, u, a0, b0);
    slot.EndArc2().SetArc(c1, r1, z * r1, u, a1, b1);
    // Which rim is inverted depends on the axis: the small one when it points up, the large one
    // when it points down.
    slot.EndArc1().SetInverted(up);
    slot.EndArc2().SetInverted(!up);
    slot.UpdateRowRange();
}

void qvvConeSideOutline::FillFromArc(const qvvConeDescription& cone,
                                     const qvvSIUnitCircleSegment& arc)
{
    if (arc.IsEmpty())
        return;
    if (arc.IsFull())
    {
        if (qvvConeSideSegments* slot = NextFreeSlot())
            FillFull(cone, *slot);
        return;
    }
    // The arc may be longer than a half turn: it is split as it is, never
    // clamped to a half circle first.
    qvvSIHalfCircleSegment pieces[3];
    qvvSIHalfCircleSegment asIs;
    static_cast<qvvSIUnitCircleSegment&>(asIs) = arc;
    asIs.SplitAtDirection(qvvPoint2f(0.0f, 1.0f), pieces[0], pieces[1], pieces[2]);
    for (const qvvSIHalfCircleSegment& piece : pieces)
    {
        // The pieces are filled from the front, so the first empty one ends the list.
        if (piece.IsEmpty())
            break;
        qvvConeSideSegments* slot = NextFreeSlot();
        // With no slot left, the remaining pieces are dropped.
        if (!slot)
            return;
        FillPiece(cone, piece, *slot);
    }
}

void qvvConeSideOutline::SetStanding(const qvvConeDescription& cone)
{
    Begin();
    qvvSIUnitCircleSegment down;
    GetDownFacingArc(cone, down);
    FillFromArc(cone, down);
}

void qvvConeSideOutline::SetMoveEnd(const qvvConeDescription& cone,
                                    const qvvSweepDirections& directions)
{
    Begin();
    // The cone's axis runs from small to large end, so a flipped cone needs the orientation turned
    // to match before its leading arc is sought.
    const qvvSweepDirections d = cone.IsFlipped() ? Flipped(directions) : directions;
    qvvSIUnitCircleSegment down, leading, away, r1, r2;
    GetDownFacingArc(cone, down);
    GetLeadingArc(cone, d, leading);
    // What remains at the end of a move is the down-facing part of the side that did not lead.
    // Intersecting two arcs can leave two separate pieces, hence r1 and r2.
    leading.Complement(away);
    down.Intersect(away, r1, r2);
    FillFromArc(cone, r1);
    FillFromArc(cone, r2);
}

void qvvConeSideOutline::SetJoint(const qvvConeDescription& cone,
                                  const qvvSweepDirections& directions1,
                                  const qvvSweepDirections& directions2)
{
    Begin();
    const qvvSweepDirections d1 = cone.IsFlipped() ? Flipped(directions1) : directions1;
    const qvvSweepDirections d2 = cone.IsFlipped() ? Flipped(directions2) : directions2;
    qvvSIUnitCircleSegment down, lead1, lead2, away1, away2, r[4];
    GetDownFacingArc(cone, down);
    GetLeadingArc(cone, d1, lead1);
    GetLeadingArc(cone, d2, lead2);
    lead1.Complement(away1);
    lead2.Complement(away2);
    // At a joint a direction counts only if it faces down and leads in neither move; three arcs
    // can overlap in up to four pieces.
    down.Intersect3(away1, away2, r[0], r[1], r[2], &r[3]);
    for (const qvvSIUnitCircleSegment& arc : r)
        FillFromArc(cone, arc);
}

qvvSegmentCollection& qvvConeSideOutline::GetCollection(int slot)
{
    qvvSegmentCollection& c = m_collections[static_cast<size_t>(slot)];
    // Rebuilt on each call. The collection points into m_slots, so it follows the slot's contents
    // and should be fetched again after the next Begin.
    c.Clear();
    qvvConeSideSegments& s = m_slots[static_cast<size_t>(slot)];
    if (!m_inactive && !s.IsRangeEmpty())
        c.Add(&s);
    return c;
}

// ---------------------------------------------------------------- cone sweep

qvvConeSweepOutline::qvvConeSweepOutline(const qvvFieldScanContainer* container)
    : m_sideA(container), m_sideB(container), m_small(container), m_smallExtra(container),
      m_large1(container), m_large2(container), m_large3(container)
{
}

// SetMove fills only the parts its kind of move needs; clearing everything first keeps pieces of
// the previous move out of the others.
void qvvConeSweepOutline::EmptyAll()
{
    m_sideA.SetInactive();
    m_sideB.SetInactive();
    for (qvvSweptDiscOutline* o : {&m_small, &m_smallExtra, &m_large1, &m_large2, &m_large3})
        o->Reset();
}

void qvvConeSweepOutline::SetSides(const qvvConeDescription& cone, const qvvPoint3f& p1,
                                   const qvvPoint3f& q1, const qvvPoint3f& p2, const qvvPoint3f& q2,
                                   const qvvPoint3f& move)
{
    // Each face is the parallelogram that a generator sweeps along the move. Its normal is square
    // to both the move and the line from the apex to the large rim point, and the crossed order
    // differs so that the two sides mirror each other. A zero move, or one exactly parallel to
    // that line, throws.
    const qvvPoint3f e = UnitOrThrow(move);
    const qvvPoint3f& apex = cone.GetFrame().GetOrigin();
    const qvvPoint3f normalA = UnitOrThrow((-e).Cross(q1 - apex));
    const qvvPoint3f normalB = UnitOrThrow(e.Cross(q2 - apex));
    m_planeA = qvvSolidPosition(q1, normalA);
    m_planeB = qvvSolidPosition(q2, normalB);
    m_sideA.SetFace(p1, q1, q1 + move, p1 + move, p1, normalA);
    m_sideB.SetFace(p2, q2, q2 + move, p2 + move, p2, normalB);
}

void qvvConeSweepOutline::SetMove(const qvvConeDescription& cone,
                                  const qvvSweepDirections& directionsIn)
{
    m_inactive = false;
    m_flipped = cone.IsFlipped();
    m_largeCentre = cone.GetLargeCentre();
    // Lower and upper are meant along the tool, not by radius: the lower centre is the end at the
    // tool's position.
    m_lowerCentre = m_flipped ? cone.GetLargeCentre() : cone.GetSmallCentre();
    m_upperCentre = m_flipped ? cone.GetSmallCentre() : cone.GetLargeCentre();
    const qvvSweepDirections d = m_flipped ? Flipped(directionsIn) : directionsIn;
    const qvvPoint3f& m = d.GetMove().GetVector();
    const float r0 = cone.GetSmallRadius();
    const float r1 = cone.GetLargeRadius();
    EmptyAll();
    // Square to the axis, the tangent generators lie exactly across the move. For orientation +z
    // and a move along +y, w is (-1, 0, 0), so side A starts at -x, as the leading arc would.
    if (d.IsMoveNormalToAxis())
    {
        const qvvPoint3f w =
            d.GetOrientation().GetVector().Cross(d.GetMove().GetUnit().GetVector());
        const qvvPoint3f& s = cone.GetSmallCentre();
        const qvvPoint3f& l = cone.GetLargeCentre();
        SetSides(cone, s + w * r0, l + w * r1, s - w * r0, l - w * r1, m);
        m_small.SetSweptCircle(cone.GetSmallCentre(), d, r0, false);
        m_large3.SetSweptCircle(cone.GetLargeCentre(), Flipped(d), r1, false);
        return;
    }
    // Along the axis no generator is tangent to the move, so the side faces stay empty and the
    // large rim alone is set.
    if (d.IsMoveAlongAxis())
    {
        m_large1.SetSweptCircleAlongAxis(cone.GetLargeCentre(), d, r1);
        m_large3.SetSweptCircle(cone.GetLargeCentre(), Flipped(d), r1, !m_flipped);
        return;
    }
    // The move in the tool frame, turned so that its x-y part runs along +y.
    const qvvAxisFrame tool = qvvAxisFrame::FromDirection(d.GetOrientation());
    // The arcs built here are intersected with those GetLeadingArc finds in the cone's frame. That
    // works only while both frames come from the same axis, which the flip above ensures.
    qvvSweepDirections turned = d;
    turned.Transform(tool);
    const qvvPoint3f& m0 = turned.GetMove().GetVector();
    qvvPoint2f dxy(m0.x, m0.y);
    dxy = IsZero2d(dxy) ? qvvPoint2f(0.0f, 1.0f) : NormalizedOrThrow(dxy);
    turned.RotateAboutZ(qvvPoint2f(-dxy.x, dxy.y));
    const qvvPoint3f M = turned.GetMove().GetVector();
    const qvvPoint2f back(dxy.x, dxy.y); // turns +y back onto dxy

    qvvSIUnitCircleSegment planePart;
    const bool proper = GetLeadingArc(cone, d, planePart);

    const bool upOrNormal = d.IsMoveUpwards() || d.IsMoveNormalToAxis();
    // For an upward move the half runs from (-1, 0) to (1, 0), the ends GetLeadingArc gives for a
    // rise of 0, so it is the half facing the move. Otherwise the ends are exchanged and it is the
    // trailing half.
    const float x = upOrNormal ? -1.0f : 1.0f;
    qvvSIHalfCircleSegment moveHalf;
    moveHalf.Set(qvvPoint2f(x, 0.0f), qvvPoint2f(-x, 0.0f));
    moveHalf.RotateArc(back);

    qvvSIHalfCircleSegment visibleHalf;
    if (!d.IsVerticalMove())
    {
        // World down in the turned tool frame.
        qvvUnitVectorDirections g(qvvPoint3f(0.0f, 0.0f, -1.0f));
        g.Transform(tool);
        g.RotateAboutZ(qvvPoint2f(-dxy.x, dxy.y));
        const float gx = g.X(), gy = g.Y(), gz = g.Z();
        qvvPoint2f w(-1.0f, 0.0f);
        bool valid = true;
        if (std::fabs(M.z) > kHorizontalZ)
        {
            // World down, carried along the move into the circle's plane, is (gx, gy - gz M.y /
            // M.z); w is square to it and marks where the swept circle turns from visible to
            // hidden. A vertical tool with M = (0, 0.6, 0.8) gives (-0.75, 0), normalized to (-1,
            // 0). When w nearly vanishes, down runs along the move and there is no such limit.
            w = qvvPoint2f(gz * (M.y / M.z) - gy, gx);
            if (w.x * w.x + w.y * w.y <= kUnitLengthSquared)
                valid = false;
            else
                w = NormalizedOrThrow(w);
        }
        if (valid)
        {
            qvvPoint3f n = qvvPoint3f(1.0f, 0.0f, 0.0f).Cross(M);
            const float nl = n.Length();
            if (nl > 0.0f)
                n = n * (1.0f / nl);
            // w could point either way. The sign is decided by the larger of gx and v, so that a
            // value near 0 does not pick the half. For the vertical tool above v is -0.6 and v *
            // w.x is positive, so w stays and the visible half equals moveHalf.
            float v = n.Dot(qvvPoint3f(gx, gy, gz));
            if (!upOrNormal)
                v = -v;
            const bool negate = std::fabs(gx) < std::fabs(v) ? v * w.x < 0.0f : gx * w.y < 0.0f;
            if (negate)
                w = -w;
            visibleHalf.Set(w, -w);
            visibleHalf.RotateArc(back);
        }
    }
    qvvSIHalfCircleSegment visibleBottom;
    moveHalf.IntersectFirst(visibleHalf, visibleBottom);

    qvvSIUnitCircleSegment bottomCap, extra, sideArc, awayPart;
    planePart.Complement(awayPart);
    // The tangent generators divide the visible bottom between the rims. For a vertical tool with
    // slope 0.5 rising at 45 degrees, the half reaches 90 degrees to either side of the move: the
    // small rim sweeps the inner 60 on each side, and the large rim gets the two outer slices of
    // 30. A downward move exchanges the roles of planePart and awayPart.
    if (d.IsMoveUpwards())
    {
        visibleBottom.Intersect(planePart, bottomCap, extra);
        sideArc = awayPart;
    }
    else
    {
        visibleBottom.Intersect(awayPart, bottomCap, extra);
        sideArc = planePart;
    }
    qvvSIUnitCircleSegment large1, large2, moveAway;
    sideArc.Intersect(visibleBottom, large1, large2);
    moveHalf.Complement(moveAway);
    qvvSIHalfCircleSegment top;
    qvvSIHalfCircleSegment(moveAway).IntersectFirst(visibleHalf, top);

    // Without a proper arc planePart has no ends to hang side faces on; the rims then cover the
    // sweep alone.
    if (proper)
    {
        const qvvPoint2f& a = planePart.GetStart();
        const qvvPoint2f& b = planePart.GetEnd();
        SetSides(cone, cone.SmallRimPoint(a), cone.LargeRimPoint(a), cone.SmallRimPoint(b),
                 cone.LargeRimPoint(b), m);
    }
    const qvvAxisFrame& frame = cone.GetFrame();
    m_small.SetSweptArc(cone.GetSmallCentre(), d, r0, frame, bottomCap);
    // A second bottom-cap piece is scanned too, not dropped.
    m_smallExtra.SetSweptArc(cone.GetSmallCentre(), d, r0, frame, extra);
    m_large1.SetSweptArc(cone.GetLargeCentre(), d, r1, frame, large1);
    m_large2.SetSweptArc(cone.GetLargeCentre(), d, r1, frame, large2);
    m_large3.SetSweptArc(cone.GetLargeCentre(), d, r1, frame, top);
}

qvvSegmentCollection& qvvConeSweepOutline::GetCollection(Part part)
{
    // All parts share this one collection, so a returned reference holds its contents only until
    // the next call.
    m_collection.Clear();
    if (m_inactive)
        return m_collection;
    switch (part)
    {
    case SIDE_A:
        m_sideA.BuildCollection(m_collection);
        break;
    case SIDE_B:
        m_sideB.BuildCollection(m_collection);
        break;
    case LOWER_RIM:
        (m_flipped ? m_large3 : m_small).BuildCollection(m_collection);
        break;
    case LOWER_RIM_EXTRA:
        if (!m_flipped)
            m_smallExtra.BuildCollection(m_collection);
        break;
    case LARGE_RIM_1:
        m_large1.BuildCollection(m_collection);
        break;
    case LARGE_RIM_2:
        m_large2.BuildCollection(m_collection);
        break;
    case UPPER_RIM:
        (m_flipped ? m_small : m_large3).BuildCollection(m_collection);
        break;
    case UPPER_RIM_EXTRA:
        if (m_flipped)
            m_smallExtra.BuildCollection(m_collection);
        break;
    default:
        break;
    }
    return m_collection;
}

} // namespace SI
} // namespace Verifier
