/*
 * Works out how long a posted move takes from its feed and the distance from the previous move. A
 * missing feed is filled in from the machine dynamics first. The distance comes from a chain of
 * fallbacks, each tried only while the result is still zero: the part path, the largest machine
 * axis travel, the path of the reference point about the table axes, and last, with no tool
 * length, an arc of fixed radius. The time and any filled-in feed are written back into the move.
 */
#include "post/library/qvMoveTimes.h"
#include "post/library/qvPostConstants.h"

#include "post/library/qv4axMachDef.h"
#include "post/library/qv5axKinematics.h"
#include "post/library/qv5axMachDef.h"
#include "post/library/qvPostedMoveCaster.h"
#include "post/library/qvRetractToLimits.h"

#include "foundation/post/qvAngleHelpers.h"

#include <algorithm>
#include <cmath>

namespace post
{

namespace
{

using Point = qvMachDef::Point;

// One tolerance for lengths, angles and feeds: anything up to it counts as zero.
constexpr double kZero = 1e-12;
constexpr double kTwoPi = 2.0 * 3.141592653589793;
// Short moves take at least this long ...
constexpr double kMinimumTime = 1e-05;
// ... when they come out below this.
constexpr double kMinimumTimeThreshold = 9.999999000000001e-06;
// Radius of the arc that times a pure turn of the rotary axes.
constexpr double kTurnRadius = 30.0;
// The smaller axis turns by this much per step when both table axes turn.
constexpr double kSmallStep = 0.1;

qvPostedMove& Mutable(const qvPostedMove& move)
{
    // The casts only check the kind.
    return const_cast<qvPostedMove&>(move);
}

// Axis 0 is the first rotary axis and 1 the second. The move must be a 5-axis move, as the cast
// checks.
double AngleOf(const qvPostedMove& move, int axis)
{
    return qvPostedMoveCaster::Cast5axMove(Mutable(move)).GetAngle(static_cast<int16_t>(axis));
}

Point ReferencePoint(const qvPostedMove& move, const misc::qvAutoPointer<qvMachDef>& definition,
                     double toolLength)
{
    return RetractAlongSpindle(move, definition, toolLength);
}

// The length carries the sign of the angle. A radius of 30 and 90 degrees give about 47.12.
double Arc(double radius, double degrees)
{
    return radius * kTwoPi * degrees / 360.0;
}

// Both table axes turn: the reference point is carried about both axis
// lines in small steps and the chords are summed.
double SteppedTableLength(const qv5axMachDef& d, const Point& reference, double c1, double c2)
{
    const bool firstSmaller = c1 <= c2;
    const double n = std::min(c1, c2);
    const double x = std::max(c1, c2);
    // The smaller turn moves 0.1 degrees per step, or a tenth of itself when it is below 0.1, so
    // even a tiny turn is split into about ten steps.
    const double small = n < kSmallStep ? n / 10.0 : kSmallStep;
    // Keeps the ratio of the turns, so both axes finish together: turns of 2 and 6 degrees step by
    // 0.1 and 0.3, about 20 times. It divides by the smaller turn, which must not be zero;
    // RotaryPathLength calls this only when both axes have turned.
    const double large = small * x / n;
    const Point& smallDirection =
        firstSmaller ? d.GetFirstRotaryDirection() : d.GetSecondRotaryDirection();
    const Point& smallPoint = firstSmaller ? d.GetFirstRotaryPoint() : d.GetSecondRotaryPoint();
    const Point& largeDirection =
        firstSmaller ? d.GetSecondRotaryDirection() : d.GetFirstRotaryDirection();
    const Point& largePoint = firstSmaller ? d.GetSecondRotaryPoint() : d.GetFirstRotaryPoint();
    Point p = reference;
    double sum = 0.0;
    double smallTotal = 0.0;
    double largeTotal = 0.0;
    while (smallTotal < n && largeTotal < x)
    {
        Point q = RotatePointAroundAxis(p, smallDirection, smallPoint, small * kDegToRad);
        // Starts from the point already turned about the other axis, so one step combines both
        // rotations.
        q = RotatePointAroundAxis(q, largeDirection, largePoint, large * kDegToRad);
        // Adds the straight chord between successive points, which comes close to the curved path
        // because the steps are small.
        sum += (q - p).Length();
        p = q;
        smallTotal += small;
        largeTotal += large;
    }
    return sum;
}

} // namespace

// The cross product is the area of the parallelogram over the line, and dividing by its base
// leaves the height. For p (3, 4, 0) and a line along Z from the origin to (0, 0, 1) this gives 5.
// The points a and b must differ, or the division is by zero.
double DistanceToLine(const Point& p, const Point& a, const Point& b)
{
    return (p - b).Cross(p - a).Length() / (b - a).Length();
}

// The definition must be a 5-axis one, because the static cast does not check it. The turn is
// measured at the radius of this move's reference point, not the previous one's; any axis other
// than 0 means the second.
double RotaryArcLength(const misc::qvAutoPointer<qvMachDef>& definition, const qvPostedMove& move,
                       const qvPostedMove& previous, double toolLength, int axis)
{
    const qv5axMachDef& d = static_cast<const qv5axMachDef&>(*definition);
    const double c = mathdef::AngleDifference(AngleOf(move, axis), AngleOf(previous, axis));
    if (std::fabs(c) <= kZero)
        return 0.0;
    const Point& point = axis == 0 ? d.GetFirstRotaryPoint() : d.GetSecondRotaryPoint();
    const Point& direction = axis == 0 ? d.GetFirstRotaryDirection() : d.GetSecondRotaryDirection();
    return Arc(
        DistanceToLine(ReferencePoint(move, definition, toolLength), point, point + direction), c);
}

// Gives a length only for 4-axis configuration 1 and 5-axis configurations 2 and 3; the rest
// return 0, which lets ComputeMoveTime go on to its last fallback. Configuration 2 counts the
// first axis alone.
double RotaryPathLength(const misc::qvAutoPointer<qvMachDef>& definition, const qvPostedMove& move,
                        const qvPostedMove& previous, double toolLength)
{
    const qvMachDef& machine = *definition;
    if (machine.GetNumberOfAxes() == qvMachDef::AXES_4)
    {
        const qv4axMachDef& d = static_cast<const qv4axMachDef&>(machine);
        if (d.GetConfiguration() != 1)
            return 0.0;
        const double c =
            mathdef::AngleDifference(qvPostedMoveCaster::Cast4axMove(Mutable(move)).GetAngle(),
                                     qvPostedMoveCaster::Cast4axMove(Mutable(previous)).GetAngle());
        if (c <= kZero)
            return 0.0;
        return Arc(DistanceToLine(ReferencePoint(move, definition, toolLength),
                                  d.GetRotaryAxisPoint(),
                                  d.GetRotaryAxisPoint() + d.GetRotaryAxisDirection()),
                   c);
    }
    if (machine.GetNumberOfAxes() != qvMachDef::AXES_5)
        return 0.0;
    const qv5axMachDef& d = static_cast<const qv5axMachDef&>(machine);
    if (d.GetConfiguration() == 2)
        return RotaryArcLength(definition, move, previous, toolLength, 0);
    if (d.GetConfiguration() != 3)
        return 0.0;
    const double c1 = mathdef::AngleDifference(AngleOf(move, 0), AngleOf(previous, 0));
    const double c2 = mathdef::AngleDifference(AngleOf(move, 1), AngleOf(previous, 1));
    const bool first = std::fabs(c1) > kZero;
    const bool second = std::fabs(c2) > kZero;
    // With both axes turning there is no single circle to measure, so the path is stepped; one
    // turning axis has an exact arc.
    if (first && second)
        return SteppedTableLength(d, ReferencePoint(move, definition, toolLength), c1, c2);
    if (first)
        return RotaryArcLength(definition, move, previous, toolLength, 0);
    if (second)
        return RotaryArcLength(definition, move, previous, toolLength, 1);
    return 0.0;
}

// Unlike RotaryPathLength this ignores the configuration and adds both 5-axis differences: 20 and
// 10 degrees at radius 30 give the arc of 30 degrees, about 15.71.
double AngleArcLength(const qvMachDef& definition, const qvPostedMove& move,
                      const qvPostedMove& previous, double radius)
{
    double b = 0.0;
    if (definition.GetNumberOfAxes() == qvMachDef::AXES_4)
        b = mathdef::AngleDifference(qvPostedMoveCaster::Cast4axMove(Mutable(move)).GetAngle(),
                                     qvPostedMoveCaster::Cast4axMove(Mutable(previous)).GetAngle());
    else if (definition.GetNumberOfAxes() == qvMachDef::AXES_5)
        b = mathdef::AngleDifference(AngleOf(move, 0), AngleOf(previous, 0)) +
            mathdef::AngleDifference(AngleOf(move, 1), AngleOf(previous, 1));
    else
        return 0.0;
    return std::fabs(b) <= kZero ? 0.0 : Arc(radius, b);
}

void ComputeMoveTime(qvPostedMove& move, const qvPostedMove& previous,
                     const qvMachDynamics& dynamics,
                     const misc::qvAutoPointer<qvMachDef>& definition, double toolLength)
{
    // Stored in the move itself, so the feed used for the time is also the one the move keeps.
    if (std::fabs(move.GetFeedRate()) <= kZero)
        move.SetFeedRate(move.IsRapid() ? dynamics.GetRapidRate() : dynamics.GetFeedRate());
    const double feed = move.GetFeedRate();
    // Leaves early because the time is a division by the feed.
    if (std::fabs(feed) <= kZero)
    {
        move.SetTime(0.0);
        return;
    }
    double d = (move.GetPartPosition() - previous.GetPartPosition()).Length();
    if (d <= kZero)
    {
        const Point delta = move.GetMachinePosition() - previous.GetMachinePosition();
        // Takes the longest single axis travel, not the straight distance: a delta of (3, 4, 0)
        // counts as 4, not 5.
        d = std::max({std::fabs(delta.x), std::fabs(delta.y), std::fabs(delta.z)});
    }
    if (d <= kZero)
        d = RotaryPathLength(definition, move, previous, toolLength);
    // Only for a zero tool length; with a tool, a turn that gave no path length keeps distance 0
    // and time 0.
    if (d <= kZero && std::fabs(toolLength) <= kZero)
        d = AngleArcLength(*definition, move, previous, kTurnRadius);
    // Remembers whether there was any distance, so that a move standing still keeps time 0 instead
    // of being raised to the minimum.
    const bool minimum = std::fabs(d) > kZero;
    // The factor 60 turns a feed per minute into seconds: a distance of 100 at feed 5000 takes
    // 1.2.
    double time = d / feed * 60.0;
    if (minimum && time < kMinimumTimeThreshold)
        time = kMinimumTime;
    move.SetTime(time);
}

} // namespace post
