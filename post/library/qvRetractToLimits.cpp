/*
 * Backs a posted move off along the tool axis, either by a given distance in machine coordinates
 * or until it meets the translational limits. The limit functions complete the orientation and
 * positions first, check the start, and build a far retract move to get a line. They cut that line
 * at the limit box and recompute the part point there. The order matters, since each step reads
 * what the one before has set. Failures leave as numbered post exceptions.
 */
#include "post/library/qvRetractToLimits.h"
#include "post/library/qvPostConstants.h"

#include "post/library/qv4axKinematics.h"
#include "post/library/qv4axMachDef.h"
#include "post/library/qv5axKinematics.h"
#include "post/library/qv5axMachDef.h"
#include "post/library/qv5axPostSolver.h"
#include "post/library/qv6axMachDef.h"
#include "post/library/qvMovePosters.h"
#include "post/library/qvPostException.h"
#include "post/library/qvPostLimitChecks.h"
#include "post/library/qvPostedMoveCaster.h"
#include "post/library/qvRetractMoves.h"

#include <cmath>

namespace post
{

namespace
{

using Point = qvMachDef::Point;

// Positions on a limit count as inside up to this distance.
constexpr double kLimitTolerance = 1e-12;
// How far the far point of the retract line lies along the tool axis.
constexpr double kFarDistance = 1000.0;
// Marks "no bound" in GetAxisExitBound. It is finite, yet larger than ordinary distances, so it
// loses a search for the smallest one.
constexpr double kNone = 1e308;

Point Turn(const Point& direction, const Point& axis, double degrees)
{
    return RotatePointAroundAxis(direction, axis, Point(), degrees * kDegToRad);
}

bool IsZero(const Point& p)
{
    return p.x == 0.0 && p.y == 0.0 && p.z == 0.0;
}

void CheckOffset(double offset)
{
    if (offset < 0.0)
        throw qvPostException(5056);
}

// The caller passes the code, so a start outside the limits (5092) can be told from a result
// outside them (5008).
template <class Move> void CheckInside(const Move& move, const qvMachDef& definition, int code)
{
    if (ExceedsTranslationalLimits(move, definition, kLimitTolerance))
        throw qvPostException(static_cast<uint32_t>(code));
}

} // namespace

Point RetractAlongSpindle(const qvPostedMove& move,
                          const misc::qvAutoPointer<qvMachDef>& definition, double distance)
{
    const qvMachDef& machine = *definition;
    // The casts only check the kind; nothing is changed through them.
    qvPostedMove& any = const_cast<qvPostedMove&>(move);
    Point s = machine.GetSpindleDirection();
    switch (machine.GetNumberOfAxes())
    {
    case qvMachDef::AXES_4:
    {
        const qvPosted4axMove& m = qvPostedMoveCaster::Cast4axMove(any);
        // The definition is downcast on the strength of its axis count alone. The move is checked
        // by the caster, so a move of another kind than the machine's throws.
        const qv4axMachDef& d = static_cast<const qv4axMachDef&>(machine);
        if (d.GetConfiguration() == 0)
            s = Turn(s, d.GetRotaryAxisDirection(), m.GetAngle());
        break;
    }
    case qvMachDef::AXES_5:
    {
        const qvPosted5axMove& m = qvPostedMoveCaster::Cast5axMove(any);
        const qv5axMachDef& d = static_cast<const qv5axMachDef&>(machine);
        if (d.GetConfiguration() == 1)
        {
            // The order counts, as rotations do not commute. With second axis X and first axis Z,
            // both at 90 degrees, a Z spindle goes to the Y axis and then to the X axis; the other
            // way round it would end on the Y axis.
            s = Turn(s, d.GetSecondRotaryDirection(), m.GetAngle(1));
            s = Turn(s, d.GetFirstRotaryDirection(), m.GetAngle(0));
        }
        else if (d.GetConfiguration() == 2)
            // The second axis is the head's; the first turns the table.
            s = Turn(s, d.GetSecondRotaryDirection(), m.GetAngle(1));
        break;
    }
    case qvMachDef::AXES_6:
    {
        const qvPosted6axMove& m = qvPostedMoveCaster::Cast6axMove(any);
        const qv6axMachDef& d = static_cast<const qv6axMachDef&>(machine);
        // Each axis is tested on its own, and those on side 0 turn the spindle, from the third
        // axis back to the first.
        if (d.GetThirdSide() == 0)
            s = Turn(s, d.GetThirdRotaryDirection(), m.GetAngle(2));
        if (d.GetSecondSide() == 0)
            s = Turn(s, d.GetSecondRotaryDirection(), m.GetAngle(1));
        if (d.GetFirstSide() == 0)
            s = Turn(s, d.GetFirstRotaryDirection(), m.GetAngle(0));
        break;
    }
    default:
        break;
    }
    // The distance runs against the spindle direction: with s at (0, 0, -1), a distance of 10
    // raises z by 10.
    return move.GetMachinePosition() - distance * s;
}

qvPosted4axMove RetractToMachineLimits4ax(const qv4axMovePoster& poster, qvPosted4axMove move,
                                          const Point& partOrigin, double toolLength,
                                          bool deriveOrientation, int mode, double offset)
{
    CheckOffset(offset);
    const qv4axMachDef& definition = poster.GetMachDef();
    // Without an orientation there is no line to retract along. The orientation function takes
    // radians, while the position functions below take the stored degrees.
    if (IsZero(move.GetToolOrientation()))
    {
        if (!deriveOrientation)
            throw qvPostException(5039);
        move.SetToolOrientation(Compute4axToolOrientation(poster, move.GetAngle() * kDegToRad));
    }
    // Mode 0 starts from the machine position and mode 1 from the part position, each rebuilding
    // the other; any other mode uses both as they stand.
    if (mode == 0)
        move.SetPartPosition(Compute4axPartPoint(definition, partOrigin, toolLength,
                                                 move.GetMachinePosition(), move.GetAngle()));
    else if (mode == 1)
        move.SetMachinePosition(Compute4axMachinePosition(poster, partOrigin, toolLength,
                                                          move.GetPartPosition(), move.GetAngle()));
    CheckInside(move, definition, 5092);

    // This move supplies the direction of the line and the values the result keeps; its two
    // positions are replaced below. The exit may lie nearer or farther than kFarDistance.
    qvPosted4axMove result =
        Create4axRetractMove(poster, partOrigin, toolLength, move, kFarDistance);
    const Point exit =
        FindLimitExitPoint(move.GetMachinePosition(), result.GetMachinePosition(), definition);
    result.SetMachinePosition(exit);
    result.SetPartPosition(
        Compute4axPartPoint(definition, partOrigin, toolLength, exit, move.GetAngle()));
    CheckInside(result, definition, 5008);
    return result;
}

qvPosted5axMove RetractToMachineLimits5ax(const qv5axPostSolver& solver, qvPosted5axMove move,
                                          const Point& partOrigin, double toolLength,
                                          bool deriveOrientation, int mode, double offset)
{
    CheckOffset(offset);
    const qv5axMachDef& definition = solver.GetMachDef();
    if (IsZero(move.GetToolOrientation()))
    {
        if (!deriveOrientation)
            throw qvPostException(5039);
        move.SetToolOrientation(Compute5axToolOrientation(definition, move.GetAngle(0) * kDegToRad,
                                                          move.GetAngle(1) * kDegToRad));
    }
    // As in the 4-axis case, but both angles go into each conversion. The move is a by-value copy,
    // so the caller's move stays unchanged.
    if (mode == 0)
        move.SetPartPosition(Compute5axPartPoint(definition, partOrigin, toolLength,
                                                 move.GetMachinePosition(), move.GetAngle(0),
                                                 move.GetAngle(1)));
    else if (mode == 1)
        move.SetMachinePosition(Compute5axMachinePosition(definition, partOrigin, toolLength,
                                                          move.GetPartPosition(), move.GetAngle(0),
                                                          move.GetAngle(1)));
    CheckInside(move, definition, 5092);

    qvPosted5axMove result =
        Create5axRetractMove(solver, partOrigin, toolLength, move, kFarDistance);
    const Point exit =
        FindLimitExitPoint(move.GetMachinePosition(), result.GetMachinePosition(), definition);
    result.SetMachinePosition(exit);
    // The machine point has moved to the exit, so the part point must follow at the same angles or
    // the two would disagree.
    result.SetPartPosition(Compute5axPartPoint(definition, partOrigin, toolLength, exit,
                                               move.GetAngle(0), move.GetAngle(1)));
    CheckInside(result, definition, 5008);
    return result;
}

Point FindLimitExitPoint(const Point& start, const Point& far, const qvMachDef& definition)
{
    Point d = far - start;
    NormalizeMachDefDirection(d);
    const Point& lo = definition.GetMinimum();
    const Point& hi = definition.GetMaximum();
    // The ray leaves the box through the bound ahead of it on each axis it
    // moves along; the nearest such crossing on the box is the exit, never
    // one behind the start.
    bool found = false;
    // Example from (0, 0, 0) along (0, 0.6, 0.8) with all upper bounds at 300: y is met at t =
    // 500, but z is 400 there, off the box; z is met at t = 375 with y = 225, so the exit is (0,
    // 225, 300).
    double best = 0.0;
    Point exit;
    for (int axis = 0; axis < 3; ++axis)
    {
        // An axis with hardly any travel meets no bound, and dividing by its component would blow
        // up.
        if (std::fabs(d[axis]) <= kLimitTolerance)
            continue;
        const double bound = d[axis] > 0.0 ? hi[axis] : lo[axis];
        const double t = (bound - start[axis]) / d[axis];
        // The negated test also skips a NaN. A start already on the bound it heads for has t = 0
        // and is skipped, so heading straight out from a limit ends in error 5079.
        if (!(t > kLimitTolerance) || (found && t >= best))
            continue;
        Point p = start + t * d;
        // Setting the coordinate exactly removes the rounding of start + t * d, which could
        // otherwise leave the exit just beyond the bound.
        p[axis] = bound;
        bool onBox = true;
        for (int other = 0; other < 3; ++other)
            if (other != axis &&
                (p[other] < lo[other] - kLimitTolerance || p[other] > hi[other] + kLimitTolerance))
                onBox = false;
        if (!onBox)
            continue;
        found = true;
        best = t;
        exit = p;
    }
    if (!found)
        throw qvPostException(5079);
    return exit;
}

bool GetAxisExitBound(double a, double b, double minimum, double maximum, double& limit,
                      double& distance)
{
    // Both outputs are set first, so every return of false leaves them at kNone.
    limit = kNone;
    distance = kNone;
    if (std::fabs(a - b) <= kLimitTolerance)
        return false;
    double chosen = 0.0;
    bool bySign = true;
    // The sign of b itself picks the bound, and the distance is measured from b. With a = 10, b =
    // 50 and limits -200 to 300, limit is 300 and distance 250.
    if (b < -kLimitTolerance)
        chosen = minimum;
    else if (b > kLimitTolerance)
        chosen = maximum;
    else
    {
        // b has no sign to go by here, so the choice falls to where a lies, and the flag keeps the
        // check after this block from applying to it.
        bySign = false;
        if (std::fabs(a - minimum) > kLimitTolerance)
            chosen = minimum;
        else if (std::fabs(a - maximum) <= kLimitTolerance)
            chosen = maximum;
        else
            return false;
    }
    // When a already lies on the bound picked by sign, no exit is reported: a = 300, b = 350 with
    // a maximum of 300 returns false.
    if (bySign && std::fabs(a - chosen) <= kLimitTolerance)
        return false;
    limit = chosen;
    distance = std::fabs(b - chosen);
    return true;
}

} // namespace post
