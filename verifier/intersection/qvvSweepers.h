/*
 * Sweeps ball, cylinder and cone elements of a tool along chains of straight moves by turning each
 * piece of surface into an outline and handing that outline to a scanner. An outline object writes
 * into the container of the scanner's context, and the scan that follows reads it, so each set
 * call is directly followed by its scan. The chained sweepers keep the end of a move pending until
 * the next move or Finish arrives; the capsule sweeper keeps its last centre and move for the same
 * purpose. Swept parts are computed from the pose at the move's start, so the pose changes only
 * after they are scanned. A two-view wrapper drives a pair of sweepers, one in real and one in
 * z-mirrored coordinates.
 */
#pragma once

#include "verifier/intersection/qvvConeProjections.h"
#include "verifier/intersection/qvvFieldScanner.h"
#include "verifier/intersection/qvvIntersectionTolerances.h"
#include "verifier/intersection/qvvSolidPosition.h"
#include "verifier/intersection/qvvSweepDirections.h"
#include "verifier/intersection/qvvSweeper.h"
#include "verifier/intersection/qvvToolOutlines.h"
#include "verifier/util/qvvEngineDebug.h"

#include <cmath>
#include <type_traits>
#include <utility>

namespace Verifier
{

// The element records the sweepers are made from (heights along the tool
// axis above the tool tip).
struct qvvSphereSweeperParams
{
    float r;
    float distToTip;
    // Measured from the element's own lower end, unlike distToTip and centerheight, which both
    // start at the tip; only their difference can be compared with it.
    float height;
    float centerheight;
};

struct qvvCylinderSweeperParams
{
    float r;
    float distToTip;
    float height;
};

struct qvvConeSweeperParams
{
    // Used as the element's radius and for sweeping the large rim, while the cone itself is built
    // from botR and topR, so the three values have to agree.
    float maxR;
    float distToTip;
    float height;
    float botR;
    float topR;
};

// A sphere element reaching above its centre is a full ball: its upper half
// is then cut too, which a tilted tool shows from below.
inline bool IsFullSphere(const qvvSphereSweeperParams& p)
{
    // The subtraction puts the centre on the same scale as height. With distToTip 10 and
    // centerheight 15 the centre is 5 above the lower end: height 5 gives a half ball, and height
    // 10 a full ball as long as the margin is below 5. The margin keeps rounding from turning a
    // half ball into a full one.
    return (p.centerheight - p.distToTip) + SI::kFullSphereMargin < p.height;
}

namespace SI
{
namespace Solid
{

// Derives the context type from what the scanner's GetContext returns, with the pointer stripped,
// so a sweeper needs just the scanner type as its template argument. The expression is unevaluated
// and no scanner is created.
template <class Scanner> struct qvvScannerContext
{
    typedef typename std::remove_pointer<decltype(std::declval<Scanner>().GetContext())>::type type;
};

// Whether "SIFullRaster" is set: every step then scans both whole ends.
inline bool IsFullRaster()
{
    return qvvEngineDebug::GetInstance()->SIFullRaster;
}

// Works on a copy, as the caller still needs the forward move. A move's end seen backwards is a
// move's start, which lets the same outline code serve both.
inline qvvSweepDirections ReversedMove(const qvvSweepDirections& d)
{
    qvvSweepDirections r = d;
    r.ReverseMove();
    return r;
}

// Also a copy: the same move is passed on unflipped to the bottom disk and the other surfaces.
inline qvvSweepDirections FlippedOrientation(const qvvSweepDirections& d)
{
    qvvSweepDirections r = d;
    r.FlipOrientation();
    return r;
}

// The directions of a circle perpendicular to the move, swept along it.
inline qvvSweepDirections AlongOwnMove(const qvvSweepDirections& d)
{
    // The unit vector needs a move of some length, so callers rule out null moves before they get
    // here.
    return qvvSweepDirections(d.GetMove(), d.GetMove().GetUnit());
}

// One flat disk end of an element. A top disk lies at the element's upper
// end and looks the other way: it works with the reversed axis and the
// moves' orientation flipped.
template <class Scanner> class qvvSweeperDiskCap
{
public:
    typedef typename qvvScannerContext<Scanner>::type Context;

    // A radius within kDirectionZero of zero, such as the pointed end of a cone, marks the disk as
    // degenerate for good. The outlines and the scanner share one context, which is how the
    // scanner finds the outlines written here.
    qvvSweeperDiskCap(Context* context, bool isTop, float radius, float offset, bool enabled)
        : m_isTop(isTop), m_enabled(enabled), m_radius(radius), m_offset(offset),
          m_degenerate(std::fabs(radius) <= kDirectionZero), m_disc(context->m_container, radius),
          m_rim(context->m_container, radius), m_scanner(context)
    {
    }

    bool IsTop() const { return m_isTop; }
    bool IsEnabled() const { return m_enabled; }
    // Enabling does not revive a degenerate disk; Active() demands both conditions.
    void SetEnabled(bool enabled) { m_enabled = enabled; }

    // `base` is the element's position (the centre for an equator disk).
    void ScanStanding(const qvvSolidPosition& base)
    {
        if (!Active())
            return;
        // The pose is worked out once and used for the outline and the scan, as the two must
        // describe the same plane.
        const qvvSolidPosition p = DiskPosition(base);
        m_disc.SetAtPosition(p);
        m_scanner.ScanPlane(m_disc.GetCollection(), p);
    }

    void ScanMoveStart(const qvvSolidPosition& base, const qvvSweepDirections& d)
    {
        if (!Active())
            return;
        const qvvSolidPosition p = DiskPosition(base);
        // The last argument is true for a move leaving this pose and false for a reversed one that
        // arrived here; ScanJoint passes the same pair of values for its two moves.
        m_disc.SetForMove(p, Own(d), true);
        m_scanner.ScanPlane(m_disc.GetCollection(), p);
    }

    // `reversed`: the pending move reversed.
    void ScanMoveEnd(const qvvSolidPosition& base, const qvvSweepDirections& reversed)
    {
        if (!Active())
            return;
        const qvvSolidPosition p = DiskPosition(base);
        m_disc.SetForMove(p, Own(reversed), false);
        m_scanner.ScanPlane(m_disc.GetCollection(), p);
    }

    // `previous` arrives already reversed, so both directions point away from the joint: one back
    // along the finished move, one forward along the next.
    void ScanJoint(const qvvSolidPosition& base, const qvvSweepDirections& previous,
                   const qvvSweepDirections& next)
    {
        if (!Active())
            return;
        const qvvSolidPosition p = DiskPosition(base);
        m_disc.SetForJoint(p, Own(previous), Own(next), false, true);
        m_scanner.ScanPlane(m_disc.GetCollection(), p);
    }

    // Scans the surface traced by the disk's edge during the move. `base` has to be the pose at
    // the move's start, since the circle is swept from there by the whole of `d`.
    void ScanSweptRim(const qvvSolidPosition& base, const qvvSweepDirections& d)
    {
        if (!Active())
            return;
        const qvvSolidPosition p = DiskPosition(base);
        const qvvSweepDirections own = Own(d);
        m_rim.SetSweptCircle(p.GetPosition(), own, m_isTop);
        m_scanner.ScanSweptCircle(m_rim.GetCollection(), p.GetPosition(), own, m_radius);
    }

private:
    bool Active() const { return m_enabled && !m_degenerate; }

    qvvSolidPosition DiskPosition(const qvvSolidPosition& base) const
    {
        // The offset comes before the reversal because it is measured along the element's own
        // axis. For a vertical element of height 20 standing at z 0 the top disk lands at z 20;
        // reversing first would put it at z -20.
        const qvvSolidPosition p = base.OffsetAlongAxis(m_offset);
        return m_isTop ? p.Reversed() : p;
    }

    qvvSweepDirections Own(const qvvSweepDirections& d) const
    {
        // Has to match the reversal in DiskPosition: a top disk with a reversed axis but unflipped
        // moves would get an outline for the wrong side.
        return m_isTop ? FlippedOrientation(d) : d;
    }

    bool m_isTop;
    bool m_enabled;
    float m_radius;
    float m_offset;
    // Kept apart from m_enabled so that switching the caps on and off cannot bring a zero-radius
    // disk into a scan.
    bool m_degenerate;
    qvvDiscOutline m_disc;
    qvvSweptDiscOutlineHolder m_rim;
    Scanner m_scanner;
};

// Switches every disk on for a full raster and restores the side flags.
template <class Disk> class qvvDisksEnabledScope
{
public:
    // The flags to restore are handed in by the sweeper and not read from the disks. The scope
    // holds references, so it must end before the disks do.
    qvvDisksEnabledScope(Disk& a, Disk& b, bool aFlag, bool bFlag)
        : m_a(a), m_b(b), m_aFlag(aFlag), m_bFlag(bFlag)
    {
        m_a.SetEnabled(true);
        m_b.SetEnabled(true);
    }
    // Restoring in the destructor covers every way out of the enclosing block.
    ~qvvDisksEnabledScope()
    {
        m_a.SetEnabled(m_aFlag);
        m_b.SetEnabled(m_bFlag);
    }
    qvvDisksEnabledScope(const qvvDisksEnabledScope&) = delete;
    qvvDisksEnabledScope& operator=(const qvvDisksEnabledScope&) = delete;

private:
    Disk& m_a;
    Disk& m_b;
    bool m_aFlag;
    bool m_bFlag;
};

// One element along a chain of moves: the end of a move waits for the next
// move, so a joint is scanned once against both moves; a null move stands.
class qvvChainedSweeper : public qvvSweeper
{
public:
    using qvvSweeper::qvvSweeper;

    // Forgets a pending move without scanning its end, so a chain has to be closed with Finish
    // before the sweeper is placed anew.
    void Start(const qvvSolidPosition& position) override
    {
        MoveTo(position);
        m_pending = false;
    }

    // For P0 -> P1 -> P2 the first Sweep scans the move start at P0, the second scans the joint at
    // P1, and Finish scans the end at P2. A null move on either side makes no joint: a null `d`
    // scans the element standing, and a real move after a null one counts as a fresh start.
    void Sweep(const qvvSweepDirections& d) override
    {
        if (m_pending && !m_pendingMove.IsNullMove() && !d.IsNullMove())
            ScanJoint(ReversedMove(m_pendingMove), d);
        else if (d.IsNullMove())
            ScanStanding();
        else
            ScanMoveStart(d);
    }

    void Step(const qvvSweepDirections& d, const qvvSolidPosition& next) override
    {
        if (IsFullRaster())
        {
            // Runs while the element is still at the move's start, and has to leave it there. Both
            // ends are then done, so nothing stays pending and the next Sweep treats its move as a
            // new start.
            FullRaster(d, next);
            m_pending = false;
            MoveTo(next);
            return;
        }
        // Must come before MoveTo, because ScanSwept reads the current pose as the beginning of
        // the move. A null move sweeps nothing.
        if (!d.IsNullMove())
            ScanSwept(d);
        MoveTo(next);
        m_pending = true;
        // Stored forwards as given; Sweep and Finish reverse it when they look back from the joint
        // or end.
        m_pendingMove = d;
    }

    void Finish() override
    {
        // In a full raster each Step has already scanned both of its ends, so nothing is left to
        // do here.
        if (!IsFullRaster())
        {
            // Covers Start followed at once by Finish as well as a chain ending in a null move:
            // with no direction to look back along, the element is scanned whole.
            if (!m_pending || m_pendingMove.IsNullMove())
                ScanStanding();
            else
                ScanMoveEnd(ReversedMove(m_pendingMove));
        }
        m_pending = false;
    }

private:
    // Sets the pose together with whatever the element derives from it; the scans below rely on
    // both being current.
    virtual void MoveTo(const qvvSolidPosition& position) = 0;
    virtual void ScanStanding() = 0;
    virtual void ScanMoveStart(const qvvSweepDirections& d) = 0;
    // Receives the pending move already reversed, as does the first argument of ScanJoint.
    virtual void ScanMoveEnd(const qvvSweepDirections& reversed) = 0;
    virtual void ScanJoint(const qvvSweepDirections& previous, const qvvSweepDirections& d) = 0;
    virtual void ScanSwept(const qvvSweepDirections& d) = 0;
    // Both ends and the move between them at once.
    virtual void FullRaster(const qvvSweepDirections& d, const qvvSolidPosition& next) = 0;

    bool m_pending = false;
    // Meaningful only while m_pending is set.
    qvvSweepDirections m_pendingMove;
};

// A ball element: normally its lower half (below the equator disk), the
// whole ball when the element reaches above the centre.
template <class Scanner> class qvvHalfSphereSweeper : public qvvChainedSweeper
{
public:
    typedef typename qvvScannerContext<Scanner>::type Context;

    // The equator disk is built as a top disk with offset 0, so it lies at the ball's centre and
    // faces up, closing the lower half. The centre offset is taken from the lower end: a centre at
    // 15 and a lower end at 10 give 5.
    qvvHalfSphereSweeper(const qvvSphereSweeperParams& p, Context* context)
        : qvvChainedSweeper(p.r, p.distToTip, p.height, true, true), m_full(IsFullSphere(p)),
          m_centreOffset(p.centerheight - p.distToTip), m_equator(context, true, p.r, 0.0f, true),
          m_sphere(context->m_container, p.r), m_tube(context->m_container, p.r), m_scanner(context)
    {
    }

    // The flag goes to the base and to the equator disk, because the disk decides from its own
    // copy whether to scan.
    void SetTopCapped(bool capped) override
    {
        qvvSweeper::SetTopCapped(capped);
        m_equator.SetEnabled(capped);
    }

    bool IsFull() const { return m_full; }
    const qvvSolidPosition& GetPosition() const { return m_centre; }

private:
    const cadcam::qvTPoint3d<float>& C() const { return m_centre.GetPosition(); }
    qvvUnitVectorDirections Axis() const { return m_centre.GetOrientation(); }
    // The outline code handles one half ball about a given axis; the upper half is obtained by
    // turning that axis round at the same centre.
    qvvUnitVectorDirections UpperAxis() const { return m_centre.Reversed().GetOrientation(); }

    void MoveTo(const qvvSolidPosition& position) override
    {
        // Positions come in at the element's lower end, but everything in this class works from
        // the ball's centre.
        m_centre = position.OffsetAlongAxis(m_centreOffset);
    }
    void ScanStanding() override { ScanStanding(m_centre, m_full); }
    void ScanSwept(const qvvSweepDirections& d) override { ScanSwept(d, m_full); }
    void FullRaster(const qvvSweepDirections& d, const qvvSolidPosition& next) override
    {
        FullRasterTo(d, next.OffsetAlongAxis(m_centreOffset));
    }

    // Takes the centre as an argument so that a full raster can scan the move's end without moving
    // the sweeper.
    void ScanStanding(const qvvSolidPosition& centre, bool full)
    {
        m_sphere.SetStanding(centre, centre.GetOrientation());
        m_scanner.ScanSphere(m_sphere.GetCollection(), centre.GetPosition(), m_radius);
        if (full)
        {
            // The two halves close the ball between them, so the equator disk is left out in this
            // branch.
            const qvvSolidPosition upper = centre.Reversed();
            m_sphere.SetStanding(upper, upper.GetOrientation());
            m_scanner.ScanSphere(m_sphere.GetCollection(), centre.GetPosition(), m_radius);
        }
        else
            m_equator.ScanStanding(centre);
    }

    // A half ball needs the equator disk to close it, a full one needs its second half instead;
    // the move-end and joint scans follow the same pattern.
    void ScanMoveStart(const qvvSweepDirections& d) override
    {
        m_sphere.SetForMove(m_centre, Axis(), d);
        m_scanner.ScanSphere(m_sphere.GetCollection(), C(), m_radius);
        if (m_full)
        {
            m_sphere.SetForMove(m_centre.Reversed(), UpperAxis(), d);
            m_scanner.ScanSphere(m_sphere.GetCollection(), C(), m_radius);
        }
        else
            m_equator.ScanMoveStart(m_centre, d);
    }

    void ScanMoveEnd(const qvvSweepDirections& reversed) override
    {
        // The reversed move points back along the path, so the call used for a move start gives
        // the part exposed at the end.
        m_sphere.SetForMove(m_centre, Axis(), reversed);
        m_scanner.ScanSphere(m_sphere.GetCollection(), C(), m_radius);
        if (m_full)
        {
            m_sphere.SetForMove(m_centre.Reversed(), UpperAxis(), reversed);
            m_scanner.ScanSphere(m_sphere.GetCollection(), C(), m_radius);
        }
        else
            m_equator.ScanMoveEnd(m_centre, reversed);
    }

    void ScanJoint(const qvvSweepDirections& previous, const qvvSweepDirections& d) override
    {
        // One outline against both moves, so the ball at the joint is scanned a single time and
        // not once as an end and again as a start.
        m_sphere.SetForJoint(m_centre, Axis(), previous, d);
        m_scanner.ScanSphere(m_sphere.GetCollection(), C(), m_radius);
        if (m_full)
        {
            m_sphere.SetForJoint(m_centre.Reversed(), UpperAxis(), previous, d);
            m_scanner.ScanSphere(m_sphere.GetCollection(), C(), m_radius);
        }
        else
            m_equator.ScanJoint(m_centre, previous, d);
    }

    // The tube the ball's lower half sweeps (and its upper half when full),
    // or the equator disk's rim.
    void ScanSwept(const qvvSweepDirections& d, bool full)
    {
        // The tube's surface is the same for both halves, so this stays fixed; the orientation
        // given to the outline below selects which half of it is scanned.
        const qvvSweepDirections tube = AlongOwnMove(d);
        m_tube.SetSweptCircleAlongAxis(C(), d);
        m_scanner.ScanSweptCircle(m_tube.GetCollection(), C(), tube, m_radius);
        if (full)
        {
            m_tube.SetSweptCircleAlongAxis(C(), FlippedOrientation(d));
            m_scanner.ScanSweptCircle(m_tube.GetCollection(), C(), tube, m_radius);
        }
        else
            m_equator.ScanSweptRim(m_centre, d);
    }

    // Both ends whole and the swept parts, the equator disk on meanwhile.
    void FullRasterTo(const qvvSweepDirections& d, const qvvSolidPosition& nextCentre)
    {
        // The equator disk's own flag is about to be overwritten, so the setting is taken from the
        // base and put back at the end.
        const bool capped = m_topCapped;
        m_equator.SetEnabled(true);
        ScanStanding(m_centre, false);
        ScanStanding(nextCentre, false);
        if (!d.IsNullMove())
            ScanSwept(d, false);
        m_equator.SetEnabled(capped);
    }

    bool m_full;
    float m_centreOffset;
    qvvSweeperDiskCap<Scanner> m_equator;
    qvvHalfSphereOutline m_sphere;
    qvvSweptDiscOutlineHolder m_tube;
    Scanner m_scanner;
    // The ball's centre, not the lower end that callers pass in.
    qvvSolidPosition m_centre;
};

// A ball element whose upper half lies inside the element above it (a shank
// of its radius), or a whole ball: the tool then holds the whole ball, and
// what it sweeps along a move is a capsule whatever the axis does. Each move
// scans the capsule's tube in closed form; the balls at the start, the
// joints and the end give only the nails neither neighbouring tube covers.
template <class Scanner> class qvvCapsuleSweeper : public qvvSweeper
{
public:
    typedef typename qvvScannerContext<Scanner>::type Context;

    qvvCapsuleSweeper(const qvvSphereSweeperParams& p, Context* context)
        : qvvSweeper(p.r, p.distToTip, p.height, true, true),
          m_centreOffset(p.centerheight - p.distToTip), m_scanner(context)
    {
    }

    // Placed where a chain of moves stands, the chain goes on; elsewhere the
    // chain's end ball is scanned first, as nothing else would cover it.
    void Start(const qvvSolidPosition& position) override
    {
        // Compared as ball centres and not as element positions: a new axis with an unchanged
        // centre still continues the chain.
        const cadcam::qvTPoint3d<float> centre =
            position.OffsetAlongAxis(m_centreOffset).GetPosition();
        if (m_moved)
        {
            // Leaving early keeps the last move, so the next one is scanned as a joint with it and
            // not as a new start.
            if (IsNull(centre - m_centre))
                return;
            m_scanner.ScanBallCap(m_centre, m_radius, &m_move, nullptr);
        }
        m_moved = false;
        m_placed = true;
        m_centre = centre;
    }

    // Nothing can be scanned yet: the ball at this centre depends on the next centre, which first
    // arrives with Step.
    void Sweep(const qvvSweepDirections&) override {}

    // The given move is ignored, since the centre can travel differently from the lower end. With
    // a centre offset of 5 and the lower end fixed at the origin, tilting the axis from +z to +x
    // takes the centre from (0, 0, 5) to (5, 0, 0), a move of (5, 0, -5).
    void Step(const qvvSweepDirections&, const qvvSolidPosition& next) override
    {
        MoveTo(next.OffsetAlongAxis(m_centreOffset).GetPosition());
    }

    // After a move the last ball is limited by that move alone; a sweeper placed but never moved
    // scans its ball with no neighbouring move; one never placed scans nothing. Clearing both
    // flags lets the next Start begin a new chain.
    void Finish() override
    {
        if (m_moved)
            m_scanner.ScanBallCap(m_centre, m_radius, &m_move, nullptr);
        else if (m_placed)
            m_scanner.ScanBallCap(m_centre, m_radius, nullptr, nullptr);
        m_moved = false;
        m_placed = false;
    }

    bool StepsThroughTurns() const override { return true; }

    const cadcam::qvTPoint3d<float>& GetCentre() const { return m_centre; }

private:
    // Squared lengths below this leave the ball standing.
    static constexpr float kNullMove = 1e-14f;

    // The limit corresponds to a length of about 1e-7. Written as a negated comparison so that a
    // NaN length also counts as null.
    static bool IsNull(const cadcam::qvTPoint3d<float>& v) { return !(v.Dot(v) > kNullMove); }

    void MoveTo(const cadcam::qvTPoint3d<float>& centre)
    {
        m_placed = true;
        const cadcam::qvTPoint3d<float> move = centre - m_centre;
        // The stored centre stays put on a null move, so tiny steps add up instead of getting
        // lost. Two steps of 6e-8 in one direction from the origin: the first squares to 3.6e-15
        // and is skipped, the second is measured as 1.2e-7, squares to 1.44e-14 and is scanned.
        if (IsNull(move))
            return;
        // Scans the ball at the old centre, now that the moves on both sides are known; the first
        // move of a chain has no previous one. It has to run before m_centre and m_move are
        // overwritten below.
        m_scanner.ScanBallCap(m_centre, m_radius, m_moved ? &m_move : nullptr, &move);
        m_scanner.ScanTube(m_centre, centre, m_radius);
        m_centre = centre;
        m_move = move;
        m_moved = true;
    }

    float m_centreOffset;
    Scanner m_scanner;
    cadcam::qvTPoint3d<float> m_centre;
    // The last move that was not null, valid only while m_moved is set.
    cadcam::qvTPoint3d<float> m_move;
    // Whether the chain has a move, and whether it stands anywhere yet.
    bool m_moved = false;
    bool m_placed = false;
};

// A chained element closed by a bottom and a top disk: the disks follow the
// element's caps and are scanned at its pose at each joint and move end.
template <class Scanner> class qvvDiskCappedSweeper : public qvvChainedSweeper
{
public:
    typedef typename qvvScannerContext<Scanner>::type Context;

    // The disk radii are separate from `r` because a cone's two ends differ. The bottom disk sits
    // at the position itself, the top one `height` further along the axis.
    qvvDiskCappedSweeper(float r, float distToTip, float height, Context* context, float botR,
                         float topR)
        : qvvChainedSweeper(r, distToTip, height, true, true),
          m_bottom(context, false, botR, 0.0f, true), m_top(context, true, topR, height, true)
    {
    }

    void SetBottomCapped(bool capped) override
    {
        // Both copies must change together: the disk scans by its own flag, while the derived
        // sweepers read the base's flag and restore the disk from it after a full raster.
        qvvSweeper::SetBottomCapped(capped);
        m_bottom.SetEnabled(capped);
    }

    void SetTopCapped(bool capped) override
    {
        qvvSweeper::SetTopCapped(capped);
        m_top.SetEnabled(capped);
    }

    const qvvSolidPosition& GetPosition() const { return m_position; }

protected:
    void ScanDisksJoint(const qvvSweepDirections& previous, const qvvSweepDirections& d)
    {
        m_bottom.ScanJoint(m_position, previous, d);
        m_top.ScanJoint(m_position, previous, d);
    }

    void ScanDisksMoveStart(const qvvSweepDirections& d)
    {
        m_bottom.ScanMoveStart(m_position, d);
        m_top.ScanMoveStart(m_position, d);
    }

    void ScanDisksMoveEnd(const qvvSweepDirections& reversed)
    {
        m_bottom.ScanMoveEnd(m_position, reversed);
        m_top.ScanMoveEnd(m_position, reversed);
    }

    // Takes a position, unlike its neighbours, so that a full raster can scan the disks at the
    // move's end as well.
    void ScanDisksStanding(const qvvSolidPosition& position)
    {
        m_bottom.ScanStanding(position);
        m_top.ScanStanding(position);
    }

    qvvSweeperDiskCap<Scanner> m_bottom;
    qvvSweeperDiskCap<Scanner> m_top;
    // The element's lower end and axis; both disks derive their own poses from it.
    qvvSolidPosition m_position;
};

// A cylinder element with its bottom and top disks.
template <class Scanner> class qvvCylinderSweeper : public qvvDiskCappedSweeper<Scanner>
{
public:
    typedef qvvDiskCappedSweeper<Scanner> Base;
    typedef typename Base::Context Context;
    using Base::m_bottom;
    using Base::m_bottomCapped;
    using Base::m_height;
    using Base::m_position;
    using Base::m_radius;
    using Base::m_top;
    using Base::m_topCapped;

    qvvCylinderSweeper(const qvvCylinderSweeperParams& p, Context* context)
        : Base(p.r, p.distToTip, p.height, context, p.r, p.r), m_side(context->m_container, p.r),
          m_sweptSide(context->m_container), m_scanner(context)
    {
    }

private:
    void MoveTo(const qvvSolidPosition& position) override
    {
        m_position = position;
        // The axis scaled to the element's height. ScanSide sweeps the circle along it, so it has
        // to be renewed with each new pose.
        m_axisVector = qvvDirectionVector(position.GetOrientation(), m_height);
    }

    void ScanJoint(const qvvSweepDirections& previous, const qvvSweepDirections& d) override
    {
        m_side.SetSideJoint(m_position, m_axisVector, previous, d);
        ScanSide(m_position);
        this->ScanDisksJoint(previous, d);
    }

    void ScanMoveStart(const qvvSweepDirections& d) override
    {
        // The same outline call serves both ends of a move: here with the move itself, in
        // ScanMoveEnd with the reversed one, each pointing away from the pose along the path.
        m_side.SetSideMoveEnd(m_position, m_axisVector, d);
        ScanSide(m_position);
        this->ScanDisksMoveStart(d);
    }

    void ScanMoveEnd(const qvvSweepDirections& reversed) override
    {
        m_side.SetSideMoveEnd(m_position, m_axisVector, reversed);
        ScanSide(m_position);
        this->ScanDisksMoveEnd(reversed);
    }

    void ScanStanding() override { ScanStanding(m_position); }

    // The lateral surface: the circle swept along the axis vector.
    void ScanSide(const qvvSolidPosition& position)
    {
        // The outline must have been set for this same pose just before; an inactive one leaves
        // nothing to scan.
        if (m_side.IsInactive())
            return;
        m_scanner.ScanSweptCircle(m_side.GetCollection(), position.GetPosition(),
                                  qvvSweepDirections(m_axisVector, position.GetOrientation()),
                                  m_radius);
    }

    void ScanStanding(const qvvSolidPosition& position)
    {
        m_side.SetSideStanding(position, m_axisVector);
        ScanSide(position);
        this->ScanDisksStanding(position);
    }

    void ScanSwept(const qvvSweepDirections& d) override
    {
        // An element of no height has no side to drag along, but its rims still sweep and are
        // scanned below.
        if (m_height > 0.0f)
        {
            // Spanned by the axis vector and the move, the swept side is flat, which is why it
            // goes to the plane scan.
            m_sweptSide.SetSweptSide(m_position,
                                     qvvSweepDirections(m_axisVector, m_position.GetOrientation()),
                                     d, m_radius);
            if (!m_sweptSide.IsInactive())
                m_scanner.ScanPlaneWithNormal(m_sweptSide.GetCollection(),
                                              m_sweptSide.GetPlanePoint(),
                                              m_sweptSide.GetPlaneNormal());
        }
        // No cap check is needed here, as a disk that is disabled or degenerate returns by itself.
        m_bottom.ScanSweptRim(m_position, d);
        m_top.ScanSweptRim(m_position, d);
    }

    void FullRaster(const qvvSweepDirections& d, const qvvSolidPosition& next) override
    {
        // Lives until the end of the method, so the rims scanned inside ScanSwept count as enabled
        // too.
        qvvDisksEnabledScope<qvvSweeperDiskCap<Scanner>> enabled(m_bottom, m_top, m_bottomCapped,
                                                                 m_topCapped);
        this->ScanDisksStanding(m_position);
        this->ScanDisksStanding(next);
        if (!d.IsNullMove())
            ScanSwept(d);
        m_side.SetSideStanding(m_position, m_axisVector);
        ScanSide(m_position);
        // The sweeper is still placed at the start, so m_axisVector belongs to that pose. The end
        // gets its own axis vector and its own scan call in place of ScanSide, which would use the
        // start's.
        const qvvDirectionVector nextAxis(next.GetOrientation(), m_height);
        m_side.SetSideStanding(next, nextAxis);
        if (!m_side.IsInactive())
            m_scanner.ScanSweptCircle(m_side.GetCollection(), next.GetPosition(),
                                      qvvSweepDirections(nextAxis, next.GetOrientation()),
                                      m_radius);
    }

    qvvSweptDiscOutlineHolder m_side;
    qvvQuadOutlineHolder m_sweptSide;
    Scanner m_scanner;
    qvvDirectionVector m_axisVector;
};

// A cone frustum element with its two disks.
template <class Scanner> class qvvConeSweeper : public qvvDiskCappedSweeper<Scanner>
{
public:
    typedef qvvDiskCappedSweeper<Scanner> Base;
    typedef typename Base::Context Context;
    using Base::m_bottom;
    using Base::m_bottomCapped;
    using Base::m_position;
    using Base::m_top;
    using Base::m_topCapped;

    // The disks take botR and topR, so a cone with botR 0 gets a degenerate bottom disk that stays
    // out of all scans.
    qvvConeSweeper(const qvvConeSweeperParams& p, Context* context)
        : Base(p.maxR, p.distToTip, p.height, context, p.botR, p.topR), m_botR(p.botR),
          m_topR(p.topR), m_maxR(p.maxR), m_cone(p.botR, p.topR, p.height),
          m_side(context->m_container), m_sweep(context->m_container), m_scanner(context)
    {
    }

private:
    void MoveTo(const qvvSolidPosition& position) override
    {
        m_position = position;
        // The side scans read the pose from m_cone and the disks read it from m_position, so the
        // two must change together.
        m_cone.PlaceAt(position);
    }

    void ScanJoint(const qvvSweepDirections& previous, const qvvSweepDirections& d) override
    {
        m_side.SetJoint(m_cone, previous, d);
        ScanSide();
        this->ScanDisksJoint(previous, d);
    }

    void ScanMoveStart(const qvvSweepDirections& d) override
    {
        // As with the cylinder, one call handles start and end, depending on whether the move
        // comes forwards or reversed.
        m_side.SetMoveEnd(m_cone, d);
        ScanSide();
        this->ScanDisksMoveStart(d);
    }

    void ScanMoveEnd(const qvvSweepDirections& reversed) override
    {
        m_side.SetMoveEnd(m_cone, reversed);
        ScanSide();
        this->ScanDisksMoveEnd(reversed);
    }

    void ScanSide()
    {
        if (m_side.IsInactive())
            return;
        // The outline of the side is spread over several collections, and each is scanned against
        // the same cone.
        for (int k = 0; k < qvvConeSideOutline::kSlotCount; ++k)
            m_scanner.ScanCone(m_side.GetCollection(k), m_cone);
    }

    void ScanStanding() override
    {
        m_side.SetStanding(m_cone);
        ScanSide();
        this->ScanDisksStanding(m_position);
    }

    // The side planes and the rims swept along the move, with the cone
    // placed at the move's start.
    void ScanSwept(const qvvSweepDirections& d) override
    {
        // Reads the pose held by m_cone, which is why Step scans the sweep before it moves the
        // element on.
        m_sweep.SetMove(m_cone, d);
        if (m_sweep.IsInactive())
            return;
        m_scanner.ScanPlaneWithNormal(m_sweep.GetCollection(qvvConeSweepOutline::SIDE_A),
                                      m_sweep.GetPlaneA().GetPosition(),
                                      m_sweep.GetPlaneA().GetOrientation().GetVector());
        m_scanner.ScanPlaneWithNormal(m_sweep.GetCollection(qvvConeSweepOutline::SIDE_B),
                                      m_sweep.GetPlaneB().GetPosition(),
                                      m_sweep.GetPlaneB().GetOrientation().GetVector());
        // The large rim is scanned in two parts whatever the caps are, whereas the lower and upper
        // rims below depend on their cap flags.
        m_scanner.ScanSweptCircle(m_sweep.GetCollection(qvvConeSweepOutline::LARGE_RIM_1),
                                  m_sweep.GetLargeCentre(), d, m_maxR);
        m_scanner.ScanSweptCircle(m_sweep.GetCollection(qvvConeSweepOutline::LARGE_RIM_2),
                                  m_sweep.GetLargeCentre(), d, m_maxR);
        if (m_bottomCapped)
            for (auto part : {qvvConeSweepOutline::LOWER_RIM, qvvConeSweepOutline::LOWER_RIM_EXTRA})
                m_scanner.ScanSweptCircle(m_sweep.GetCollection(part), m_sweep.GetLowerCentre(), d,
                                          m_botR);
        if (m_topCapped)
        {
            // The upper rim belongs to an end that faces the other way, so it uses the flipped
            // orientation just as a top disk does.
            const qvvSweepDirections flipped = FlippedOrientation(d);
            for (auto part : {qvvConeSweepOutline::UPPER_RIM, qvvConeSweepOutline::UPPER_RIM_EXTRA})
                m_scanner.ScanSweptCircle(m_sweep.GetCollection(part), m_sweep.GetUpperCentre(),
                                          flipped, m_topR);
        }
    }

    void FullRaster(const qvvSweepDirections& d, const qvvSolidPosition& next) override
    {
        qvvDisksEnabledScope<qvvSweeperDiskCap<Scanner>> enabled(m_bottom, m_top, m_bottomCapped,
                                                                 m_topCapped);
        ScanStanding();
        if (!d.IsNullMove())
            ScanSwept(d);
        // A copy is required, because MoveTo overwrites m_position.
        const qvvSolidPosition current = m_position;
        MoveTo(next);
        ScanStanding();
        // Step expects the element back at the start and does the lasting move itself.
        MoveTo(current);
    }

    float m_botR;
    float m_topR;
    float m_maxR;
    qvvConeDescription m_cone;
    qvvConeSideOutline m_side;
    qvvConeSweepOutline m_sweep;
    Scanner m_scanner;
};

// These overloads let qvvTwoViewSweeper fill its base from any of the records, although the cone's
// names its radius differently.
inline float SweeperRadius(const qvvSphereSweeperParams& p)
{
    return p.r;
}
inline float SweeperRadius(const qvvCylinderSweeperParams& p)
{
    return p.r;
}
inline float SweeperRadius(const qvvConeSweeperParams& p)
{
    return p.maxR;
}

// A low and a high sweeper of one element: the low one writes the lower
// envelope, the high one sees the world mirrored in z and so writes the
// upper envelope through its mirroring nail setter.
template <class Low, class High> class qvvTwoViewSweeper : public qvvSweeper
{
public:
    // Both sweepers are built from the same record, but each writes through a context of its own.
    template <class Params>
    qvvTwoViewSweeper(const Params& p, typename Low::Context* low, typename High::Context* high)
        : qvvSweeper(SweeperRadius(p), p.distToTip, p.height, true, true), m_low(p, low),
          m_high(p, high)
    {
    }

    void Start(const qvvSolidPosition& position) override
    {
        m_low.Start(position);
        // Position and moves must be mirrored together: a start at z 10 with a move of +5 in z
        // becomes -10 with -5 for the high sweeper, which ends at -15, the mirror of 15. Mirroring
        // just one would send it off the path.
        m_high.Start(position.MirroredZ());
    }

    void Sweep(const qvvSweepDirections& d) override
    {
        m_low.Sweep(d);
        m_high.Sweep(Mirrored(d));
    }

    void Step(const qvvSweepDirections& d, const qvvSolidPosition& next) override
    {
        m_low.Step(d, next);
        m_high.Step(Mirrored(d), next.MirroredZ());
    }

    void Finish() override
    {
        m_low.Finish();
        m_high.Finish();
    }

    // Asks the low sweeper for both, so the pair has to agree on this answer.
    bool StepsThroughTurns() const override { return m_low.StepsThroughTurns(); }

    void SetBottomCapped(bool capped) override
    {
        // The caps are not swapped for the high sweeper: mirroring moves the element as a whole,
        // and its bottom disk remains the bottom one.
        qvvSweeper::SetBottomCapped(capped);
        m_low.SetBottomCapped(capped);
        m_high.SetBottomCapped(capped);
    }

    void SetTopCapped(bool capped) override
    {
        qvvSweeper::SetTopCapped(capped);
        m_low.SetTopCapped(capped);
        m_high.SetTopCapped(capped);
    }

    const Low& GetLow() const { return m_low; }
    const High& GetHigh() const { return m_high; }

private:
    // Mirrors a copy, as the low sweeper is given the same move unmirrored.
    static qvvSweepDirections Mirrored(const qvvSweepDirections& d)
    {
        qvvSweepDirections m = d;
        m.MirrorZ();
        return m;
    }

    Low m_low;
    High m_high;
};

} // namespace Solid
} // namespace SI
} // namespace Verifier
