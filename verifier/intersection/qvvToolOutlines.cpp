/*
 * Builds the XY outlines of tool shapes, standing still, moving or at the joint of two moves, from
 * straight lines and elliptic arcs that a scanner can walk. A Set call projects the shape and
 * fills segments held as members; the collection call that follows gathers those that are not
 * empty. Setting a segment's row range to 0, 0 marks it as empty, and an inactive outline yields
 * an empty collection. Collections are given the addresses of the member segments, so an outline
 * must outlive its collection, and a further Set call changes segments already handed out. The
 * functions at the end classify contour lines by height and radii.
 */
#include "verifier/intersection/qvvToolOutlines.h"

#include "foundation/misc/qvcadcamException.h"
#include "verifier/intersection/qvvIntersectionTolerances.h"
#include "verifier/intersection/qvvSIUnitCircleSegment.h"
#include "verifier/util/qvvEngineDebug.h"

#include <algorithm>
#include <cmath>

namespace Verifier
{
namespace SI
{

using FaceScanning::qvvEllipseSegment;
using FaceScanning::qvvLineSegment;
using FaceScanning::qvvSegmentCollection;

namespace
{

// Points upwards or lies horizontally.
bool UpOrLevel(const qvvUnitVectorDirections& d)
{
    return d.IsUpwards() || d.IsHorizontal();
}

// A zero vector has no direction to normalize, so (0, 1) stands in for it instead of letting
// NormalizedOrThrow fail.
qvvPoint2f MadeDirection(const qvvPoint2f& v)
{
    if (IsZero2d(v))
        return qvvPoint2f(0.0f, 1.0f);
    return NormalizedOrThrow(v);
}

// Keeps the direction of n and sets its length: (3, 4, 0) scaled to 10 gives (6, 8, 0). A zero
// vector stays zero, so callers need no check of their own after a cross product of parallel
// vectors.
qvvPoint3f ScaledTo(const qvvPoint3f& n, float length)
{
    const float l = n.Length();
    if (l == 0.0f)
        return qvvPoint3f();
    return n * (length / l);
}

// Hands over the segment's own address, which is why the callers pass members and not temporaries.
void AddIfNotEmpty(qvvSegmentCollection& collection, FaceScanning::qvvSegment& segment)
{
    if (!segment.IsRangeEmpty())
        collection.Add(&segment);
}

} // namespace

// ---------------------------------------------------------------- disc

qvvDiscOutline::qvvDiscOutline(const qvvFieldScanContainer* container, float radius)
    : m_ellipse(container), m_radius(radius)
{
    // Starts out empty, so the ellipse contributes nothing until SetAtPosition has filled it.
    m_ellipse.SetRowRange(0, 0);
}

// A circle tilted against the XY plane projects to an ellipse whose minor half-axis shrinks with
// the Z part of its axis: radius 10 with Z 0.6 gives half-axes 10 and 6. A level axis would shrink
// it to a line and a downward one turns the disc away, so both switch the outline off.
void qvvDiscOutline::SetAtPosition(const qvvSolidPosition& position)
{
    const qvvUnitVectorDirections& o = position.GetOrientation();
    if (o.IsHorizontal() || !o.IsUpwards())
    {
        m_inactive = true;
        m_ellipse.SetRowRange(0, 0);
        return;
    }
    m_inactive = false;
    m_ellipse.SetFull(XY(position.GetPosition()), m_radius, m_radius * o.Z(), -o.GetXYDirection());
}

// The disc counts when the move goes upwards, or when it is normal to the axis and the caller lets
// that case count. Otherwise just the inactive flag is set; the ellipse keeps its former values,
// which GetCollection then ignores.
void qvvDiscOutline::SetForMove(const qvvSolidPosition& position,
                                const qvvSweepDirections& directions, bool normalCounts)
{
    if (directions.IsMoveUpwards() || (directions.IsMoveNormalToAxis() && normalCounts))
        SetAtPosition(position);
    else
        m_inactive = true;
}

// At a joint the disc has to count for both adjoining moves, each with its own flag; one move that
// hides it is enough to switch it off.
void qvvDiscOutline::SetForJoint(const qvvSolidPosition& position,
                                 const qvvSweepDirections& directions1,
                                 const qvvSweepDirections& directions2, bool flag1, bool flag2)
{
    // Exact negation of the condition in SetForMove; the two have to be changed together, or a
    // disc would show during a move and vanish at its joint.
    auto hides = [](const qvvSweepDirections& d, bool flag)
    { return !d.IsMoveUpwards() && (!d.IsMoveNormalToAxis() || !flag); };
    if (hides(directions1, flag1) || hides(directions2, flag2))
        m_inactive = true;
    else
        SetAtPosition(position);
}

// Rebuilds the collection on every call and returns a reference to the member, so the result of an
// earlier call changes too.
qvvSegmentCollection& qvvDiscOutline::GetCollection()
{
    m_collection.Clear();
    if (!m_inactive)
        AddIfNotEmpty(m_collection, m_ellipse);
    return m_collection;
}

// ---------------------------------------------------------------- swept disc

qvvSweptDiscOutline::qvvSweptDiscOutline(const qvvFieldScanContainer* container)
    : m_sideLine1(container), m_sideLine2(container), m_endLine1(container), m_endLine2(container),
      m_endArc1(container), m_endArc2(container)
{
    Reset();
}

// Empties all six segments and leaves the outline inactive. Set starts with this, so its early
// returns need no further clean-up.
void qvvSweptDiscOutline::Reset()
{
    for (FaceScanning::qvvSegment* s : {static_cast<FaceScanning::qvvSegment*>(&m_sideLine1),
                                        static_cast<FaceScanning::qvvSegment*>(&m_sideLine2),
                                        static_cast<FaceScanning::qvvSegment*>(&m_endLine1),
                                        static_cast<FaceScanning::qvvSegment*>(&m_endLine2),
                                        static_cast<FaceScanning::qvvSegment*>(&m_endArc1),
                                        static_cast<FaceScanning::qvvSegment*>(&m_endArc2)})
        s->SetRowRange(0, 0);
    m_endLines = false;
    m_inactive = true;
}

// Connects the start and end centres by two parallel lines through the offsets t0 and t1. Each
// line takes the other's offset as its inside point, so the strip between them is the inside
// whichever order t0 and t1 come in.
void qvvSweptDiscOutline::SetSides(const qvvPoint2f& c0, const qvvPoint2f& c1, const qvvPoint2f& t0,
                                   const qvvPoint2f& t1)
{
    m_sideLine1.SetWithInsidePoint(c0 + t0, c1 + t0, c0 + t1);
    m_sideLine2.SetWithInsidePoint(c0 + t1, c1 + t1, c0 + t0);
}

// Outline of a disc moved from c by the XY part of the move: two side lines plus a closing segment
// at either end. t0 and t1 are offsets from the centre, not positions. With c = (0, 0), a move of
// (10, 0) and offsets (0, 5) and (0, -5), the sides run from (0, 5) to (10, 5) and from (0, -5) to
// (10, -5).
void qvvSweptDiscOutline::Set(const qvvPoint2f& c, const qvvSweepDirections& directions,
                              float radius, const qvvPoint2f& t0, const qvvPoint2f& t1)
{
    Reset();
    // Coinciding offsets leave a strip without width; the outline stays inactive from the Reset
    // above.
    if (IsZero2d(t0 - t1))
        return;
    const qvvUnitVectorDirections& o = directions.GetOrientation();
    const qvvPoint3f& m = directions.GetMove().GetVector();
    const qvvPoint2f u = o.GetXYDirection();
    const qvvPoint2f c1 = c + XY(m);
    SetSides(c, c1, t0, t1);
    m_inactive = false;
    const bool upwards = directions.IsMoveUpwards();
    // With a level axis the disc is seen edge-on, so its ends are straight lines and not arcs.
    if (o.IsHorizontal())
    {
        // An edge-on disc moved within its own plane covers no area in XY. Reset is needed here
        // because the sides have been set and the outline activated already.
        if (directions.IsMoveNormalToAxis())
        {
            Reset();
            return;
        }
        m_endLines = true;
        // The inside points of the two end lines lie on opposite sides, start towards u and end
        // against it or the reverse, so that both lines face the same strip.
        m_endLine1.SetWithInsidePoint(c + t0, c + t1, upwards ? c + u : c - u);
        m_endLine2.SetWithInsidePoint(c1 + t0, c1 + t1, upwards ? c1 - u : c1 + u);
        return;
    }
    const bool oUp = o.IsUpwards();
    // The offsets change places for an axis that does not point upwards, while both end arcs keep
    // the same centre-to-u orientation.
    const qvvPoint2f& a = oUp ? t0 : t1;
    const qvvPoint2f& b = oUp ? t1 : t0;
    const float minor = std::fabs(o.Z()) * radius;
    m_endArc1.SetArc(c, radius, minor, u, a, b);
    m_endArc2.SetArc(c1, radius, minor, u, a, b);
    // True when the move is neither upwards nor normal to the axis. It flips which end arc is
    // inverted: with an upward axis and g false the start arc is inverted, with g true the end arc
    // is. A downward axis swaps these results, and exactly one of the two arcs is inverted in each
    // case.
    const bool g = !upwards && !directions.IsMoveNormalToAxis();
    const bool d = oUp ? !g : g;
    m_endArc1.SetInverted(d);
    m_endArc2.SetInverted(!d);
}

// Exchanges the offsets for moves that are neither upwards nor normal to the axis, the same case
// in which Set flips the inversion of its end arcs.
void qvvSweptDiscOutline::SetOrdered(const qvvPoint2f& c, const qvvSweepDirections& directions,
                                     float radius, const qvvPoint2f& t0, const qvvPoint2f& t1)
{
    if (directions.IsMoveUpwards() || directions.IsMoveNormalToAxis())
        Set(c, directions, radius, t0, t1);
    else
        Set(c, directions, radius, t1, t0);
}

// Uses the sweep vector's own direction as the disc axis, so the disc stands across its path like
// the cross-section of a cylinder.
void qvvSweptDiscOutline::SetAlongOwnAxis(const qvvPoint2f& c, const qvvDirectionVector& v,
                                          float radius, const qvvPoint2f& t0, const qvvPoint2f& t1)
{
    Set(c, qvvSweepDirections(v, v.GetUnit()), radius, t0, t1);
}

// Sweeps a circle with its given axis along the move. The tangent points of the projected ellipse
// bound the strip, then one of them is replaced by the rim point perpendicular to both axis and
// move.
void qvvSweptDiscOutline::SetSweptCircle(const qvvPoint3f& centre,
                                         const qvvSweepDirections& directions, float radius,
                                         bool sideFlag)
{
    // A vertical move does not shift the centre in XY, so there is no strip to outline.
    if (directions.IsVerticalMove())
    {
        Reset();
        return;
    }
    const qvvUnitVectorDirections& o = directions.GetOrientation();
    const qvvPoint3f& m = directions.GetMove().GetVector();
    const float minor = std::fabs(o.Z()) * radius;
    // For a vertical axis the ellipse is a circle and its minor direction is arbitrary, hence the
    // fixed (0, 1).
    const qvvPoint2f u =
        o.IsVertical() ? qvvPoint2f(0.0f, 1.0f) : MadeDirection(-o.GetRawXYDirection());
    qvvPoint2f t0, t1;
    FaceScanning::GetEllipseTangentPoints(directions.GetMove().GetUnit().GetXYDirection(), radius,
                                          minor, u, t0, t1);
    // The cross product vanishes for a move along the axis, so a level vector across the move
    // takes its place, with sideFlag choosing the side. Its z is 0, which means that t0 is the
    // offset replaced below.
    qvvPoint3f n = directions.IsMoveAlongAxis()
                       ? qvvPoint3f(m.y, -m.x, 0.0f) * (sideFlag ? 1.0f : -1.0f)
                       : o.GetVector().Cross(m);
    n = ScaledTo(n, radius);
    // Of n and -n, the one whose z is not above zero is used: n itself replaces t0, or -n replaces
    // t1. The other offset keeps its tangent point.
    if (n.z <= 0.0f)
        t0 = XY(n);
    else
        t1 = -XY(n);
    SetOrdered(XY(centre), directions, radius, t0, t1);
}

// Outlines a strip whose cross-section stands across the move instead of across the tool axis; the
// axis merely decides how far the strip is cut down on one side.
void qvvSweptDiscOutline::SetSweptCircleAlongAxis(const qvvPoint3f& centre,
                                                  const qvvSweepDirections& directions,
                                                  float radius)
{
    const qvvUnitVectorDirections& o = directions.GetOrientation();
    if (directions.IsVerticalMove() || (o.IsVertical() && !o.IsUpwards()))
    {
        Reset();
        return;
    }
    const qvvPoint3f& m = directions.GetMove().GetVector();
    // For a move along the axis this is the left normal of the move. Scaled to the radius it
    // equals the initial t0, so the strip keeps its full width.
    qvvPoint3f n =
        directions.IsMoveAlongAxis() ? qvvPoint3f(-m.y, m.x, 0.0f) : o.GetVector().Cross(m);
    n = ScaledTo(n, radius);
    const qvvPoint2f d = directions.GetMove().GetUnit().GetXYDirection();
    // Full width first, then one offset is moved in. With radius 5, axis (0, 1, 0) and move (1, 0,
    // 0) the offsets start as (0, 5) and (0, -5); the cross product is (0, 0, -1), so t0 becomes
    // (0, 0) and half of the strip remains.
    qvvPoint2f t0 = radius * qvvPoint2f(-d.y, d.x);
    qvvPoint2f t1 = -t0;
    if (n.z <= 0.0f)
        t0 = XY(n);
    else
        t1 = -XY(n);
    if (IsZero2d(t0 - t1))
    {
        Reset();
        return;
    }
    SetAlongOwnAxis(XY(centre), directions.GetMove(), radius, t0, t1);
}

// The offsets come from the ends of an arc on the unit circle, scaled by the radius and turned
// into world directions by the cone's frame.
void qvvSweptDiscOutline::SetSweptArc(const qvvPoint3f& centre,
                                      const qvvSweepDirections& directions, float radius,
                                      const qvvAxisFrame& coneFrame,
                                      const qvvSIUnitCircleSegment& arc)
{
    if (arc.IsEmpty())
    {
        Reset();
        return;
    }
    const qvvPoint2f& s = arc.GetStart();
    const qvvPoint2f& e = arc.GetEnd();
    const qvvPoint2f t0 = XY(coneFrame.ToWorld(qvvPoint3f(radius * s.x, radius * s.y, 0.0f)));
    const qvvPoint2f t1 = XY(coneFrame.ToWorld(qvvPoint3f(radius * e.x, radius * e.y, 0.0f)));
    // Calls Set and not SetOrdered, so the start and end of the arc keep their roles whatever the
    // direction of the move.
    Set(XY(centre), directions, radius, t0, t1);
}

// Ends are taken either as lines or as arcs, according to m_endLines.
void qvvSweptDiscOutline::BuildCollection(qvvSegmentCollection& collection)
{
    collection.Clear();
    if (m_inactive)
        return;
    AddIfNotEmpty(collection, m_sideLine1);
    AddIfNotEmpty(collection, m_sideLine2);
    if (m_endLines)
    {
        AddIfNotEmpty(collection, m_endLine1);
        AddIfNotEmpty(collection, m_endLine2);
    }
    else
    {
        AddIfNotEmpty(collection, m_endArc1);
        AddIfNotEmpty(collection, m_endArc2);
    }
}

// ---------------------------------------------------------------- holder

qvvSweptDiscOutlineHolder::qvvSweptDiscOutlineHolder(const qvvFieldScanContainer* container,
                                                     float radius)
    : m_outline(container), m_radius(radius)
{
}

// The holder adds the radius to the call and copies the outline's state afterwards; the copy has
// to be refreshed after each change, as GetCollection tests it.
void qvvSweptDiscOutlineHolder::SetSweptCircle(const qvvPoint3f& centre,
                                               const qvvSweepDirections& directions, bool sideFlag)
{
    m_outline.SetSweptCircle(centre, directions, m_radius, sideFlag);
    m_inactive = m_outline.IsInactive();
}

void qvvSweptDiscOutlineHolder::SetSweptCircleAlongAxis(const qvvPoint3f& centre,
                                                        const qvvSweepDirections& directions)
{
    m_outline.SetSweptCircleAlongAxis(centre, directions, m_radius);
    m_inactive = m_outline.IsInactive();
}

void qvvSweptDiscOutlineHolder::SetSweptArc(const qvvPoint3f& centre,
                                            const qvvSweepDirections& directions,
                                            const qvvAxisFrame& coneFrame,
                                            const qvvSIUnitCircleSegment& arc)
{
    m_outline.SetSweptArc(centre, directions, m_radius, coneFrame, arc);
    m_inactive = m_outline.IsInactive();
}

// Finds the two offsets across the axis between which the cylinder's side remains part of the
// outline. They start a full diameter apart, and the vector perpendicular to move and axis then
// replaces one of them.
void qvvSweptDiscOutlineHolder::SideTangentPoints(const qvvSweepDirections& directions,
                                                  qvvPoint2f& t0, qvvPoint2f& t1) const
{
    const qvvPoint2f e = directions.GetOrientation().GetXYDirection();
    const qvvPoint3f& m = directions.GetMove().GetVector();
    t0 = m_radius * qvvPoint2f(-e.y, e.x);
    t1 = -t0;
    qvvPoint3f n = directions.IsMoveAlongAxis() ? qvvPoint3f(m.y, -m.x, 0.0f)
                                                : m.Cross(directions.GetOrientation().GetVector());
    n = ScaledTo(n, m_radius);
    // Zero belongs to the second branch here, unlike in SetSweptCircle. With radius 5, axis
    // direction (1, 0) and a move (4, 0, 0) along it, n is (0, -5, 0) and t1 becomes (0, 5), equal
    // to t0: no side is left. With (-4, 0, 0) in the same branch t1 is (0, -5), the full width.
    if (n.z < 0.0f)
        t0 = XY(n);
    else
        t1 = -XY(n);
}

// A standing cylinder shows its whole diameter, so the offsets are simply the two normals of the
// axis. A vertical axis has no side strip in XY.
void qvvSweptDiscOutlineHolder::SetSideStanding(const qvvSolidPosition& position,
                                                const qvvDirectionVector& axis)
{
    if (axis.GetUnit().IsVertical())
    {
        m_outline.Reset();
        m_inactive = true;
        return;
    }
    const qvvPoint2f e = axis.GetUnit().GetXYDirection();
    const qvvPoint2f t0 = m_radius * qvvPoint2f(-e.y, e.x);
    m_outline.SetAlongOwnAxis(XY(position.GetPosition()), axis, m_radius, t0, -t0);
    m_inactive = m_outline.IsInactive();
}

// Outlines the cylinder's side at an end of a move: the offsets depend on the move, but the strip
// itself runs along the axis.
void qvvSweptDiscOutlineHolder::SetSideMoveEnd(const qvvSolidPosition& position,
                                               const qvvDirectionVector& axis,
                                               const qvvSweepDirections& directions)
{
    qvvPoint2f t0, t1;
    SideTangentPoints(directions, t0, t1);
    // Equal offsets mean that the move leaves nothing of the side; this is treated like a vertical
    // axis.
    if (axis.GetUnit().IsVertical() || IsZero2d(t0 - t1))
    {
        m_outline.Reset();
        m_inactive = true;
        return;
    }
    m_outline.SetAlongOwnAxis(XY(position.GetPosition()), axis, m_radius, t0, t1);
    m_inactive = m_outline.IsInactive();
}

// Keeps the part of the side that belongs to both adjoining moves, by intersecting their two
// strips across the axis.
void qvvSweptDiscOutlineHolder::SetSideJoint(const qvvSolidPosition& position,
                                             const qvvDirectionVector& axis,
                                             const qvvSweepDirections& directions1,
                                             const qvvSweepDirections& directions2)
{
    qvvPoint2f a0, a1, b0, b1;
    SideTangentPoints(directions1, a0, a1);
    SideTangentPoints(directions2, b0, b1);
    const qvvPoint2f e = directions1.GetOrientation().GetXYDirection();
    // Right normal of the axis. Measured along it t0 starts at minus the radius and t1 at plus the
    // radius, so each pair of offsets is an interval. Just the first move's axis is used, which
    // relies on both moves having the same one.
    const qvvPoint2f w(e.y, -e.x);
    // The larger start and the smaller end give the intersection: [-5, 0] and [-2, 5] become [-2,
    // 0]. For [-5, -1] and [2, 5] the end falls below the start, so it is set equal to the start
    // and the test below switches the outline off.
    qvvPoint2f t0 = a0.Dot(w) > b0.Dot(w) ? a0 : b0;
    qvvPoint2f t1 = a1.Dot(w) <= b1.Dot(w) ? a1 : b1;
    if (t1.Dot(w) < t0.Dot(w))
        t1 = t0;
    if (axis.GetUnit().IsVertical() || IsZero2d(t0 - t1))
    {
        m_outline.Reset();
        m_inactive = true;
        return;
    }
    m_outline.SetAlongOwnAxis(XY(position.GetPosition()), axis, m_radius, t0, t1);
    m_inactive = m_outline.IsInactive();
}

qvvSegmentCollection& qvvSweptDiscOutlineHolder::GetCollection()
{
    m_outline.BuildCollection(m_collection);
    if (m_inactive)
        m_collection.Clear();
    return m_collection;
}

// ---------------------------------------------------------------- half sphere

qvvHalfSphereOutline::qvvHalfSphereOutline(const qvvFieldScanContainer* container, float radius)
    : m_e0(container), m_e1(container), m_e2(container), m_e3(container), m_l1(container),
      m_l2(container), m_l3(container), m_radius(radius)
{
    // Reset leaves the outline active, so the constructor has to set the inactive flag after it.
    Reset();
    m_l1.SetRowRange(0, 0);
    m_l2.SetRowRange(0, 0);
    m_l3.SetRowRange(0, 0);
    m_inactive = true;
}

// The rim lines are not emptied, because they are read only while their flat flag is set, and
// those flags are cleared here.
void qvvHalfSphereOutline::Reset()
{
    m_e0.SetRowRange(0, 0);
    m_e1.SetRowRange(0, 0);
    m_e2.SetRowRange(0, 0);
    m_e3.SetRowRange(0, 0);
    m_f1 = m_f2 = m_f3 = false;
    m_inactive = false;
}

qvvHalfSphereOutline::Rim qvvHalfSphereOutline::GetRim(int k)
{
    if (k == 1)
        return Rim{&m_e1, &m_l1, &m_f1};
    if (k == 2)
        return Rim{&m_e2, &m_l2, &m_f2};
    return Rim{&m_e3, &m_l3, &m_f3};
}

// Stores a half-sphere's cutting circle with plane normal d as half an ellipse bulging towards w,
// inverted when d points downwards.
void qvvHalfSphereOutline::SetRim(Rim rim, const qvvPoint2f& centre, float minor,
                                  const qvvPoint2f& w, const qvvUnitVectorDirections& d)
{
    const qvvPoint2f from = m_radius * qvvPoint2f(-w.y, w.x);
    const qvvPoint2f to = -from;
    const bool inverted = !UpOrLevel(d);
    if (std::fabs(minor) > kDirectionZero)
    {
        *rim.flat = false;
        rim.arc->SetArc(centre, m_radius, minor, w, from, to);
        rim.arc->SetInverted(inverted);
        return;
    }
    *rim.flat = true;
    // A rim seen edge-on is scanned as a line. The arc still records centre, ends, direction and
    // inversion, since TrimParallel and ConnectRim read them from it, but its empty row range
    // keeps it out of the scan.
    rim.line->SetWithInsidePoint(centre + from, centre + to, inverted ? centre + w : centre - w);
    rim.arc->SetFlatArc(centre, m_radius, w, from, to);
    rim.arc->SetInverted(inverted);
    rim.arc->SetRowRange(0, 0);
}

void qvvHalfSphereOutline::SetHalfCircle(const qvvPoint2f& centre, const qvvPoint2f& side)
{
    m_e0.SetHalf(centre, m_radius, m_radius, side);
    m_e0.SetInverted(false);
}

// Outline of a half sphere at rest, cut by a plane through its centre with normal d. A vertical
// upward d gives the full circle, a vertical downward d gives nothing.
void qvvHalfSphereOutline::SetStanding(const qvvSolidPosition& position,
                                       const qvvUnitVectorDirections& d)
{
    Reset();
    const qvvPoint2f p = XY(position.GetPosition());
    if (d.IsVertical())
    {
        if (d.IsUpwards())
        {
            m_e0.SetFull(p, m_radius, m_radius, qvvPoint2f(0.0f, 1.0f));
            m_e0.SetInverted(false);
        }
        return;
    }
    const qvvPoint2f dxy = d.GetXYDirection();
    const qvvPoint2f w = UpOrLevel(d) ? dxy : -dxy;
    // The outer half circle lies opposite to d. For radius 10 and d = (0.6, 0, 0.8) it covers the
    // -x side and the rim bulges to +x with minor half-axis 8. With z = -0.8 the rim bulges to -x
    // as well, the same side as the half circle, and is inverted.
    SetHalfCircle(p, -dxy);
    SetRim(GetRim(1), p, std::fabs(d.Z()) * m_radius, w, d);
}

// Cuts the outer circle down to the half plane on the side of d. It needs an arc that
// SetHalfCircle has set before.
void qvvHalfSphereOutline::TrimCircle(const qvvPoint2f& d)
{
    if (m_e0.IsRangeEmpty())
        return;
    const qvvPoint2f u = m_e0.GetMinorDirection();
    const qvvPoint2f e(u.y, -u.x);
    qvvPoint2f from = m_e0.GetFrom();
    qvvPoint2f to = m_e0.GetTo();
    // The sign tells which end of the arc lies beyond the cut. For radius 10, u = (1, 0), an arc
    // from (0, 10) to (0, -10) and d = (0, 1), it is negative, so the end moves to (10, 0) and a
    // quarter circle remains.
    if (d.Cross(u) >= 0.0f)
    {
        if (from.Dot(d) <= 0.0f)
            from = m_radius * qvvPoint2f(-d.y, d.x);
    }
    else if (to.Dot(d) <= 0.0f)
        to = m_radius * qvvPoint2f(d.y, -d.x);
    // Along e a valid arc runs from the smaller to the larger value; reversed or equal ends mean
    // that nothing lies on the side of d.
    if (to.Dot(e) <= from.Dot(e))
        m_e0.SetRowRange(0, 0);
    else
        m_e0.SetArc(m_e0.GetCentre(), m_radius, m_radius, u, from, to);
}

// Handles two rims with parallel minor directions, which share their end points and so have no
// single crossing. One rim's signed bulge is compared with the other's and the rim is dropped or
// kept as a whole.
void qvvHalfSphereOutline::TrimParallel(Rim rim, const qvvPoint2f& q, const qvvPoint2f& d, float r)
{
    if (!*rim.flat && rim.arc->IsRangeEmpty())
        return;
    const qvvPoint2f u = rim.arc->GetMinorDirection();
    const qvvPoint2f v = rim.arc->IsInverted() ? u : -u;
    // Both bulges are measured along v. Take two upright rims towards (1, 0) with minors 4 and 6:
    // v is (-1, 0), so the values are -4 and -6. The rim of 4 stays, as -4 is not below -6, and
    // the rim of 6 is dropped, leaving the tighter bound.
    const float f = u.Dot(v) * rim.arc->GetMinor();
    const float g = v.Dot(q) * r;
    const bool opposite = std::fabs(v.Cross(d)) <= kDirectionZero && v.Dot(d) < 0.0f;
    if (opposite ? f >= g : f < g)
    {
        rim.arc->SetRowRange(0, 0);
        *rim.flat = false;
    }
}

// Cuts an ellipse centred at the origin, with half-axis b along u and a across it, with the line
// through the centre along dir. dir must not be zero, and both half-axes should be above zero.
void GetEllipsePointsOnLine(float a, float b, const qvvPoint2f& u, const qvvPoint2f& dir,
                            qvvPoint2f& first, qvvPoint2f& second)
{
    const float o = dir.Dot(qvvPoint2f(u.y, -u.x));
    const float t = dir.Dot(u);
    float s, tt;
    // Dividing by the larger component keeps q within -1 to 1 and avoids a division by zero for a
    // line along one of the axes.
    if (std::fabs(t) < std::fabs(o))
    {
        const float q = t / o;
        const float c = std::sqrt(a * a * b * b / (b * b + a * a * q * q));
        s = c;
        tt = c * q;
    }
    else
    {
        const float q = o / t;
        // With a = 10, b = 5 and equal components, q is 1 and c is the root of 2500 / 125, about
        // 4.47. Check: 20 / 100 + 20 / 25 = 1.
        const float c = std::sqrt(a * a * b * b / (a * a + b * b * q * q));
        s = c * q;
        tt = c;
    }
    first = qvvPoint2f(s * u.y + tt * u.x, tt * u.y - s * u.x);
    second = -first;
}

// Finds where two rims meet, as an offset from the sphere's centre. Returns false when there is no
// definite point, in particular for two round rims in parallel planes.
bool qvvHalfSphereOutline::ConnectionPoint(const qvvPoint2f& qA, float a, const qvvPoint2f& qB,
                                           float b, const qvvUnitVectorDirections& o,
                                           const qvvUnitVectorDirections& m, qvvPoint2f& x) const
{
    const bool aFlat = a <= kRimDegenerate;
    const bool bFlat = b <= kRimDegenerate;
    if (!aFlat && !bFlat)
    {
        // Both rim planes pass through the centre, so they meet in a line along the cross product
        // of their normals. The rims cross on it at the distance of the radius, and the end that
        // does not lie above the centre is taken.
        const qvvPoint3f c = o.GetVector().Cross(m.GetVector());
        if (std::fabs(c.x) <= kDirectionZero && std::fabs(c.y) <= kDirectionZero &&
            std::fabs(c.z) <= kDirectionZero)
            return false;
        qvvPoint3f p = ScaledTo(c, m_radius);
        if (p.z > 0.0f)
            p = -p;
        x = XY(p);
        return true;
    }
    if (aFlat && bFlat)
    {
        // Two edge-on rims are lines through the centre, so they cross there.
        x = qvvPoint2f();
        return true;
    }
    // One rim seen edge-on: where its line crosses the other rim's ellipse.
    const qvvPoint2f& flatW = aFlat ? qA : qB;
    const qvvPoint2f& roundW = aFlat ? qB : qA;
    const float roundMinor = aFlat ? b : a;
    qvvPoint2f p1, p2;
    GetEllipsePointsOnLine(m_radius, roundMinor, roundW, qvvPoint2f(flatW.y, -flatW.x), p1, p2);
    // Just the half of the ellipse on the side of its minor direction belongs to the rim. As p2 is
    // -p1, one of the two passes unless the values are not numbers.
    if (p1.Dot(roundW) >= 0.0f)
        x = p1;
    else if (p2.Dot(roundW) >= 0.0f)
        x = p2;
    else
        return false;
    return true;
}

// Shortens a rim so that it ends at the connection point x, keeping the part that lies towards
// dPrime. Reports whether a round, inverted rim was cut at a point beyond its own end points in y,
// which JoinRims uses to decide on a repair.
bool qvvHalfSphereOutline::ConnectRim(Rim rim, const qvvUnitVectorDirections& d,
                                      const qvvPoint2f& x, const qvvPoint2f& dPrime)
{
    qvvEllipseSegment& arc = *rim.arc;
    if (!*rim.flat && arc.IsRangeEmpty())
        return false;
    const qvvPoint2f u = arc.GetMinorDirection();
    const qvvPoint2f e(u.y, -u.x);
    qvvPoint2f from = arc.GetFrom();
    qvvPoint2f to = arc.GetTo();
    // e runs from the start of the rim to its end. If dPrime points along e the later part is kept
    // and x becomes the start, otherwise x becomes the end. An x outside the present range must
    // not lengthen the rim.
    if (dPrime.Dot(e) >= 0.0f && x.Dot(e) >= from.Dot(e))
        from = x;
    else if (to.Dot(e) >= x.Dot(e))
        to = x;
    // Written as a negation so that values that are not numbers also end up here and empty the
    // rim. Clearing the flat flag matters, since GetCollection adds a flat rim's line without
    // testing its range.
    if (!(to.Dot(e) > from.Dot(e)))
    {
        arc.SetRowRange(0, 0);
        *rim.flat = false;
        return false;
    }
    const bool inverted = !UpOrLevel(d);
    const qvvPoint2f centre = arc.GetCentre();
    if (std::fabs(arc.GetMinor()) <= kDirectionZero)
        arc.SetFlatArc(centre, arc.GetMajor(), u, from, to);
    else
        arc.SetArc(centre, arc.GetMajor(), arc.GetMinor(), u, from, to);
    // Inversion is set again after the arc has been rebuilt, in the same order as in SetRim.
    arc.SetInverted(inverted);
    if (*rim.flat)
    {
        rim.line->SetWithInsidePoint(centre + from, centre + to,
                                     inverted ? centre + u : centre - u);
        arc.SetRowRange(0, 0);
    }
    // The rim's full ends lie at a height of major times u.x. With major 10 and u = (0.6, 0.8)
    // they are (-8, 6) and (8, -6), so the result is true for an x with y above 6 or below -6.
    return !*rim.flat && inverted && std::fabs(x.y) > std::fabs(arc.GetMajor() * u.x);
}

// Limits two rims against each other. Widths and directions come in as arguments and not from the
// rims, because the first trim may already have emptied one. False means that no connection point
// was found, and the rims are then unchanged.
bool qvvHalfSphereOutline::JoinRims(int i, const qvvUnitVectorDirections& di, const qvvPoint2f& wi,
                                    float ri, int j, const qvvUnitVectorDirections& dj,
                                    const qvvPoint2f& wj, float rj, const qvvPoint2f& centre)
{
    const qvvPoint2f oppositeI = -di.GetXYDirection();
    const qvvPoint2f oppositeJ = -dj.GetXYDirection();
    if (std::fabs(wi.Cross(wj)) <= kDirectionZero)
    {
        TrimParallel(GetRim(i), wj, oppositeJ, rj);
        TrimParallel(GetRim(j), wi, oppositeI, ri);
        return true;
    }
    qvvPoint2f x;
    if (!ConnectionPoint(wi, ri, wj, rj, di, dj, x))
        return false;
    const bool a = ConnectRim(GetRim(i), di, x, oppositeJ);
    const bool b = ConnectRim(GetRim(j), dj, x, oppositeI);
    // When both cuts lie beyond the ends in y, both rims go back to full halves and the outer
    // circle to the half opposite to di, which also discards cuts made by TrimCircle. A debug
    // switch turns this off.
    if (a && b && !qvvEngineDebug::GetInstance()->DontRepairEllipseScanning)
    {
        for (int k : {i, j})
        {
            qvvEllipseSegment& arc = *GetRim(k).arc;
            // Read before SetHalf and written back after it, so the rim keeps its sense of inside
            // whatever SetHalf does with it.
            const bool inverted = arc.IsInverted();
            arc.SetHalf(arc.GetCentre(), arc.GetMajor(), arc.GetMinor(), arc.GetMinorDirection());
            arc.SetInverted(inverted);
        }
        SetHalfCircle(centre, oppositeI);
    }
    return true;
}

// Outline of a half sphere with axis o that is further cut by the plane normal to the move. If one
// of the two directions is vertical and upwards, its plane removes nothing from the outline and
// the standing case with the other direction remains; if downwards, nothing remains.
void qvvHalfSphereOutline::SetForMove(const qvvSolidPosition& position,
                                      const qvvUnitVectorDirections& o,
                                      const qvvSweepDirections& directions)
{
    Reset();
    const qvvUnitVectorDirections& m = directions.GetMove().GetUnit();
    if (o.IsVertical())
    {
        if (o.IsUpwards())
            SetStanding(position, m);
        return;
    }
    if (m.IsVertical())
    {
        if (m.IsUpwards())
            SetStanding(position, o);
        return;
    }
    const qvvPoint2f p = XY(position.GetPosition());
    const qvvPoint2f q = UpOrLevel(o) ? o.GetXYDirection() : -o.GetXYDirection();
    const qvvPoint2f p2 = UpOrLevel(m) ? m.GetXYDirection() : -m.GetXYDirection();
    const qvvPoint2f p4 = -m.GetXYDirection();
    const float f = std::fabs(o.Z()) * m_radius;
    const float g = std::fabs(m.Z()) * m_radius;
    // Both rims and the outer half circle have to be in place before TrimCircle and JoinRims,
    // which only shorten what they find.
    SetRim(GetRim(1), p, f, q, o);
    SetRim(GetRim(2), p, g, p2, m);
    SetHalfCircle(p, -o.GetXYDirection());
    TrimCircle(p4);
    JoinRims(1, o, q, f, 2, m, p2, g, p);
}

// Adds the plane of a second move to the case of SetForMove. A vertical direction among the three
// either drops out, leaving a case with two directions, or empties the outline when it points
// downwards.
void qvvHalfSphereOutline::SetForJoint(const qvvSolidPosition& position,
                                       const qvvUnitVectorDirections& o,
                                       const qvvSweepDirections& directions1,
                                       const qvvSweepDirections& directions2)
{
    const qvvUnitVectorDirections& m1 = directions1.GetMove().GetUnit();
    const qvvUnitVectorDirections& m2 = directions2.GetMove().GetUnit();
    if (m2.IsVertical())
    {
        Reset();
        if (m2.IsUpwards())
            SetForMove(position, o, directions1);
        return;
    }
    if (m1.IsVertical())
    {
        Reset();
        if (m1.IsUpwards())
            SetForMove(position, o, directions2);
        return;
    }
    if (o.IsVertical())
    {
        Reset();
        if (o.IsUpwards())
            SetForMove(position, m1, directions2);
        return;
    }
    const qvvPoint2f p = XY(position.GetPosition());
    // Goes first because it resets all rims; it also joins rims 1 and 2. The third rim is then set
    // and joined with each of them.
    SetForMove(position, o, directions1);
    TrimCircle(-m2.GetXYDirection());
    const qvvPoint2f q = UpOrLevel(o) ? o.GetXYDirection() : -o.GetXYDirection();
    const qvvPoint2f p2 = UpOrLevel(m1) ? m1.GetXYDirection() : -m1.GetXYDirection();
    const qvvPoint2f w3 = UpOrLevel(m2) ? m2.GetXYDirection() : -m2.GetXYDirection();
    const float f = std::fabs(o.Z()) * m_radius;
    const float g = std::fabs(m1.Z()) * m_radius;
    const float h = std::fabs(m2.Z()) * m_radius;
    SetRim(GetRim(3), p, h, w3, m2);
    // Fallback for rims without a connection point: the whole circle is used. It also empties the
    // rims, so a JoinRims call after it finds nothing to trim or repair and the circle survives.
    auto fullCircle = [&]()
    {
        Reset();
        m_e0.SetFull(p, m_radius, m_radius, qvvPoint2f(0.0f, 1.0f));
        m_e0.SetInverted(false);
    };
    if (!JoinRims(1, o, q, f, 3, m2, w3, h, p))
        fullCircle();
    if (!JoinRims(2, m1, p2, g, 3, m2, w3, h, p))
        fullCircle();
}

// A flat rim is added by its line without a range test, since its arc is kept empty on purpose and
// would be skipped.
qvvSegmentCollection& qvvHalfSphereOutline::GetCollection()
{
    m_collection.Clear();
    if (m_inactive)
        return m_collection;
    AddIfNotEmpty(m_collection, m_e0);
    for (int k = 1; k <= 3; ++k)
    {
        const Rim rim = GetRim(k);
        if (*rim.flat)
            m_collection.Add(rim.line);
        else
            AddIfNotEmpty(m_collection, *rim.arc);
    }
    return m_collection;
}

// ---------------------------------------------------------------- quad

qvvQuadOutline::qvvQuadOutline(const qvvFieldScanContainer* container)
    : m_lines{qvvLineSegment(container), qvvLineSegment(container), qvvLineSegment(container),
              qvvLineSegment(container)}
{
    for (qvvLineSegment& l : m_lines)
        l.SetRowRange(0, 0);
}

// Expects the corners in order around the quad, in either sense of rotation, and always walks them
// clockwise so that the inside lies to the right of each line.
void qvvQuadOutline::SetQuad(const qvvPoint2f& p1, const qvvPoint2f& p2, const qvvPoint2f& p3,
                             const qvvPoint2f& p4)
{
    // Twice the signed area of triangle p1, p2, p3. For p1 = (0, 1), p2 = (0, 0), p3 = (1, 0) it
    // is 1, and the loop p1, p4, p3, p2 is clockwise; a negative value takes the other loop. Near
    // zero the face is seen edge-on and is left out.
    const float c = (p3 - p2).Cross(p1 - p2);
    if (std::fabs(c) <= kDirectionZero)
    {
        m_inactive = true;
        return;
    }
    m_inactive = false;
    const qvvPoint2f* loop[5] = {&p1, &p4, &p3, &p2, &p1};
    if (c <= 0.0f)
    {
        loop[0] = &p2;
        loop[1] = &p3;
        loop[2] = &p4;
        loop[3] = &p1;
        loop[4] = &p2;
    }
    for (int k = 0; k < 4; ++k)
        m_lines[k].SetRightSideInside(*loop[k], *loop[k + 1], false);
}

// A face whose normal points upwards is left out. The point and normal are stored for the plane of
// the face, and they stay at their former values when the face is rejected here.
void qvvQuadOutline::SetFace(const qvvPoint3f& p1, const qvvPoint3f& p2, const qvvPoint3f& p3,
                             const qvvPoint3f& p4, const qvvPoint3f& point,
                             const qvvPoint3f& normal)
{
    if (normal.z > 0.0f)
    {
        m_inactive = true;
        return;
    }
    SetQuad(XY(p1), XY(p2), XY(p3), XY(p4));
    m_planePoint = point;
    m_planeNormal = normal;
}

// The side of a cylinder swept across its axis leaves a flat face: the parallelogram of axis and
// move, shifted by the radius along their common normal.
void qvvQuadOutline::SetSweptSide(const qvvSolidPosition& position, const qvvSweepDirections& axis,
                                  const qvvSweepDirections& move, float radius)
{
    if (move.IsMoveAlongAxis() || move.IsNullMove())
    {
        m_inactive = true;
        return;
    }
    const qvvPoint3f& a = axis.GetMove().GetVector();
    const qvvPoint3f& m = move.GetMove().GetVector();
    const qvvPoint3f c = m.Cross(a);
    // A zero cross product would give no normal; it is reported as an exception, since moves along
    // the axis and null moves have returned above.
    const float length = c.Length();
    if (length == 0.0f)
        throw qvcadcamException(qvcadcamException::NULL_VECTOR_NORMALIZE);
    qvvPoint3f n = c * (1.0f / length);
    // Turned so that it does not point upwards, which SetFace demands. For axis (10, 0, 0), move
    // (0, 5, 0) and radius 2 the normal is (0, 0, -1), and the face lies 2 below the axis with
    // corners such as (0, 5, -2) and (10, 5, -2).
    if (n.z > 0.0f)
        n = -n;
    const qvvPoint3f s = n * radius;
    const qvvPoint3f& p = position.GetPosition();
    SetFace(p + s, p + m + s, p + m + a + s, p + a + s, p + s, n);
}

void qvvQuadOutline::BuildCollection(qvvSegmentCollection& collection)
{
    collection.Clear();
    if (m_inactive)
        return;
    for (qvvLineSegment& l : m_lines)
        AddIfNotEmpty(collection, l);
}

// ---------------------------------------------------------------- triangle

qvvTriangleOutline::qvvTriangleOutline(const qvvFieldScanContainer* container)
    : m_lines{qvvLineSegment(container), qvvLineSegment(container), qvvLineSegment(container)}
{
    for (qvvLineSegment& l : m_lines)
        l.SetRowRange(0, 0);
}

// Inactive until the end, so that both early returns leave no outline: an orientation that is not
// upwards, or corners that are nearly in line.
void qvvTriangleOutline::SetTriangle(const qvvPoint2f& apex, const qvvPoint2f& p1,
                                     const qvvPoint2f& p2,
                                     const qvvUnitVectorDirections& orientation)
{
    m_inactive = true;
    if (!orientation.IsUpwards())
        return;
    const float c = (apex - p1).Cross(p2 - p1);
    if (std::fabs(c) <= kDirectionZero)
        return;
    // As in SetQuad, the sign of the doubled area selects the order of corners that keeps the
    // inside on the right. For p1 = (0, 0), apex (1, 0) and p2 = (0, 1) it is 1, and apex, p1, p2
    // is clockwise.
    if (c > 0.0f)
    {
        m_lines[0].SetRightSideInside(apex, p1, false);
        m_lines[1].SetRightSideInside(p1, p2, false);
        m_lines[2].SetRightSideInside(p2, apex, false);
    }
    else
    {
        m_lines[0].SetRightSideInside(p1, apex, false);
        m_lines[1].SetRightSideInside(apex, p2, false);
        m_lines[2].SetRightSideInside(p2, p1, false);
    }
    m_inactive = false;
}

qvvSegmentCollection& qvvTriangleOutline::GetCollection()
{
    m_collection.Clear();
    if (!m_inactive)
    {
        // All three lines are added, including those with an empty row range, unlike in the quad.
        for (qvvLineSegment& l : m_lines)
            m_collection.Add(&l);
        m_collection.UpdateRowRange();
    }
    return m_collection;
}

// ---------------------------------------------------------------- contour lines

namespace
{
// Negative radii count as zero, so they do not enlarge the difference between two radii.
float Radius(float r)
{
    return r < 0.0f ? 0.0f : r;
}
} // namespace

// Compares the length of the contour line, from height h and the difference of radii, with nine
// tenths of t; squares avoid the root. For t = 1, h = 0.8 and a difference of 0.3, 0.73 is not
// above 0.81, so the line is too short.
bool IsTooShort(float h, float r1, float r2, float t)
{
    const float dr = Radius(r1) - Radius(r2);
    const float k = t - t / 10.0f;
    return k * k >= std::fabs(h * h + dr * dr);
}

// A line that is long enough, at least as high as it is wide apart from a small tolerance, and
// whose radii differ by no more than a share of t. h keeps its sign here, so a clearly negative
// height fails.
bool IsCylinderLike(float h, float r1, float r2, float t)
{
    const float dr = std::fabs(Radius(r1) - Radius(r2));
    return !IsTooShort(h, r1, r2, t) && h + kDirectionZero >= dr && kShortLineShare * t >= dr;
}

// Counterpart for lines wider than high: the height, taken without its sign, may be at most the
// same share of t.
bool IsFlatLike(float h, float r1, float r2, float t)
{
    const float dr = std::fabs(Radius(r1) - Radius(r2));
    return !IsTooShort(h, r1, r2, t) && h < dr && kShortLineShare * t >= std::fabs(h);
}

} // namespace SI
} // namespace Verifier
