/*
 * Looks for a first rotary angle that brings a machine position back within the travel limits at a
 * pole, with the second angle held at 0. Settle drives the rest: it acts only on a position
 * outside the box, tries a direct turn about the table axis, and failing that steps through
 * candidate angles, recomputing the position for each. Where two neighbouring candidates jump
 * right over the box, the gap between them is bisected down to the limit plane. The caller's
 * position and angle are written only on success, so a false result leaves them as they were.
 */
#include "post/library/qvPoleHandler.h"
#include "post/library/qvPostConstants.h"

#include "post/library/qv5axKinematics.h"
#include "post/library/qv5axPostSolver.h"
#include "post/library/qvPostAngles.h"

#include "foundation/misc/qvSafeMath.h"

#include <cmath>

namespace post
{

namespace
{

using Point = qvMachDef::Point;

// The first rotary axis counts as along the spindle this close to |cos| = 1.
constexpr double kPoleParallelTolerance = 1e-12;
// A crossing is searched only where the other two axes stay this far inside.
constexpr double kPlaneMargin = 1e-12;
// The bisection stops this close to the limit plane ...
constexpr double kPlaneTolerance = 1e-13;
// ... or after this many halvings.
constexpr int kMaxBisections = 1024;
// Candidates of the search, 2 degrees apart.
constexpr int kSearchCandidates = 180;

Point Flat(const Point& p)
{
    Point flat(p.x, p.y, 0.0);
    NormalizeMachDefDirection(flat);
    return flat;
}

// 360 comes back as 0 and -60 as 300, so the angles of the search share one turn.
double FitTurn(double angle)
{
    return FitAngleToLimits(angle, 0.0, 360.0);
}

} // namespace

double MidAngle(double a, double b)
{
    // 350 and 10 are 340 apart, so 10 becomes 370 and the middle, 360, folds to 0 instead of 180.
    // Two angles below 180 are both raised, which cancels out: 10 and 170 still give 90.
    if (std::fabs(a - b) > 90.0)
    {
        if (a >= 0.0 && a < 180.0)
            a += 360.0;
        if (b >= 0.0 && b < 180.0)
            b += 360.0;
    }
    return FitTurn((a + b) / 2.0);
}

double SignedAngle2d(const Point& w, const Point& u, const Point& axis)
{
    const Point a = Flat(w);
    const Point b = Flat(u);
    // Rounding may take the cosine of two unit directions past 1.
    const double angle = misc::SafeAcos(a.Dot(b)) * kRadToDeg;
    // With w = (1, 0) and u = (0, 1) the result is +90 about +z and -90 about -z. Exactly opposite
    // directions have a zero cross product and give +180.
    return a.Cross(b).Dot(axis) < 0.0 ? -angle : angle;
}

// partOrigin is held by reference, as the solver is, so the caller's point must outlive the
// handler too.
qvPoleHandler::qvPoleHandler(const qv5axPostSolver& solver, const Point& partOrigin,
                             double toolLength)
    : m_solver(solver), m_partOrigin(partOrigin), m_toolLength(toolLength), m_applicable(false)
{
    const qv5axMachDef& definition = solver.GetMachDef();
    if (definition.GetConfiguration() == 2)
        m_applicable = true;
    else if (definition.GetConfiguration() == 3)
    {
        Point spindle = definition.GetSpindleDirection();
        Point first = definition.GetFirstRotaryDirection();
        NormalizeMachDefDirection(spindle);
        NormalizeMachDefDirection(first);
        // Parallel and antiparallel both count. A cosine within 1e-12 of 1 allows a tilt of about
        // 1.4e-6 radians.
        m_applicable = std::fabs(std::fabs(spindle.Dot(first)) - 1.0) <= kPoleParallelTolerance;
    }
}

bool qvPoleHandler::Settle(const Point& partPoint, double previousFirstAngle,
                           Point& machinePosition, double& firstAngle) const
{
    if (!m_applicable || !IsOutsideMachineBox(machinePosition))
        return false;
    if (SettleOnTableCircle(machinePosition, firstAngle))
        return true;
    return SearchFirstAngle(partPoint, previousFirstAngle, machinePosition, firstAngle);
}

bool qvPoleHandler::IsOutsideMachineBox(const Point& p) const
{
    const Point& lo = m_solver.GetMachDef().GetMinimum();
    const Point& hi = m_solver.GetMachDef().GetMaximum();
    return p.x < lo.x || p.y < lo.y || p.z < lo.z || p.x > hi.x || p.y > hi.y || p.z > hi.z;
}

// The limits themselves count as inside. For ordinary numbers this is the opposite of
// IsOutsideMachineBox, but a NaN coordinate makes both false, so the search never accepts one.
bool qvPoleHandler::IsInsideMachineBox(const Point& p) const
{
    const Point& lo = m_solver.GetMachDef().GetMinimum();
    const Point& hi = m_solver.GetMachDef().GetMaximum();
    return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
}

Point qvPoleHandler::PositionAt(const Point& partPoint, double firstAngle) const
{
    return Compute5axMachinePosition(m_solver.GetMachDef(), m_partOrigin, m_toolLength, partPoint,
                                     firstAngle, 0.0);
}

// In the search both points have already failed the box test. With the other two axes inside, this
// axis must therefore leap from below its minimum to above its maximum, or back, within one step:
// a fixed axis at 0 that goes from -0.3 to 0.2, for instance.
bool qvPoleHandler::CrossesLimitPlane(int axis, double limit, const Point& a, const Point& b) const
{
    if (!IsOutsideMachineBox(a))
        return false;
    if (!((a[axis] < limit && limit < b[axis]) || (b[axis] < limit && limit < a[axis])))
        return false;
    const Point& lo = m_solver.GetMachDef().GetMinimum();
    const Point& hi = m_solver.GetMachDef().GetMaximum();
    for (int other : {(axis + 1) % 3, (axis + 2) % 3})
        for (const Point* p : {&a, &b})
            if (!((*p)[other] > lo[other] + kPlaneMargin && (*p)[other] < hi[other] - kPlaneMargin))
                return false;
    return true;
}

bool qvPoleHandler::BisectToLimitPlane(const Point& partPoint, double angleA, double angleB,
                                       int axis, double limit, Point& position, double& angle) const
{
    double a = FitTurn(angleA);
    double b = FitTurn(angleB);
    double low = PositionAt(partPoint, a)[axis];
    double high = PositionAt(partPoint, b)[axis];
    // From here a is the end with the smaller coordinate, which the halving below relies on when
    // it picks the end to move.
    if (high < low)
    {
        std::swap(low, high);
        std::swap(a, b);
    }
    for (int i = 0; i < kMaxBisections; ++i)
    {
        const double m = MidAngle(a, b);
        Point at = PositionAt(partPoint, m);
        const double o = at[axis];
        if (std::fabs(o - limit) <= kPlaneTolerance)
        {
            // The coordinate is set to the limit itself, since a leftover of 1e-13 beyond it would
            // still count as outside the box.
            at[axis] = limit;
            position = at;
            angle = m;
            return true;
        }
        // low and high stay the coordinates of the original ends. A midpoint that falls on or
        // beyond them, or is NaN, shows that the coordinate does not run steadily between the two
        // angles, and the bisection gives up.
        if (low < o && o < limit)
            a = m;
        else if (limit < o && o < high)
            b = m;
        else
            return false;
    }
    return false;
}

bool qvPoleHandler::SearchFirstAngle(const Point& partPoint, double previousFirstAngle,
                                     Point& position, double& angle) const
{
    // The search starts 60 degrees before the whole part of the previous angle: 45.7 gives 45 - 60
    // = -15, which becomes 345.
    const double a0 = FitTurn(std::fmod(std::trunc(previousFirstAngle) - 60.0, 360.0));
    const Point p0 = PositionAt(partPoint, a0);
    if (IsInsideMachineBox(p0))
    {
        position = p0;
        angle = a0;
        return true;
    }
    const Point& lo = m_solver.GetMachDef().GetMinimum();
    const Point& hi = m_solver.GetMachDef().GetMaximum();
    double previousAngle = a0;
    Point previousPosition = p0;
    for (int c = 1; c < kSearchCandidates; ++c)
    {
        // The start is a whole number, so the candidates are too: from 345 they run 347, 349 and
        // so on, with 361 folded to 1, up to 343 for c = 179.
        const double candidate = FitTurn(std::fmod(std::trunc(a0 + 2.0 * c), 360.0));
        const Point p = PositionAt(partPoint, candidate);
        if (IsInsideMachineBox(p))
        {
            position = p;
            angle = candidate;
            return true;
        }
        for (int axis = 0; axis < 3; ++axis)
        {
            // A fixed axis has one plane only.
            const bool fixed = lo[axis] == hi[axis];
            for (int side = 0; side < (fixed ? 1 : 2); ++side)
            {
                const double limit = side == 0 ? lo[axis] : hi[axis];
                if (CrossesLimitPlane(axis, limit, previousPosition, p) &&
                    BisectToLimitPlane(partPoint, previousAngle, candidate, axis, limit, position,
                                       angle))
                    return true;
            }
        }
        previousAngle = candidate;
        previousPosition = p;
    }
    return false;
}

bool qvPoleHandler::SettleOnTableCircle(Point& position, double& angle) const
{
    const qv5axMachDef& definition = m_solver.GetMachDef();
    const Point& k = definition.GetFirstRotaryDirection();
    // Only with the table axis exactly along z and plain x, y, z axes does a turn move the point
    // on a circle in the xy plane and leave z alone. The comparisons are exact, so the slightest
    // tilt goes to the search instead.
    if (!definition.AreAxesIdentity() || k.x != 0.0 || k.y != 0.0 || std::fabs(k.z) != 1.0)
        return false;
    double x = position.x;
    double y = position.y;
    if (!PlaceOnTableCircle(x, y, angle))
        return false;
    position.x = x;
    position.y = y;
    return true;
}

bool qvPoleHandler::PlaceOnTableCircle(double& x, double& y, double& angle) const
{
    const qv5axMachDef& definition = m_solver.GetMachDef();
    const Point& centre = definition.GetFirstRotaryPoint();
    const Point& lo = definition.GetMinimum();
    const Point& hi = definition.GetMaximum();
    const double dx = x - centre.x;
    const double dy = y - centre.y;
    const double f = std::sqrt(dx * dx + dy * dy);
    Point target;
    double nx = 0.0;
    double ny = 0.0;
    // The first of -x, +x, -y and +y whose limit is at least f from the centre wins, so the order
    // of the tests decides the result. With the centre at 0, a point (30, 40) has f = 50; limits
    // of -40 and 60 in x rule out -50 and place it at (50, 0). About +z the angle then drops by
    // 53.13 degrees.
    if (centre.x - f >= lo.x)
    {
        nx = centre.x - f;
        ny = centre.y;
        target = Point(-1.0, 0.0, 0.0);
    }
    else if (hi.x >= centre.x + f)
    {
        nx = centre.x + f;
        ny = centre.y;
        target = Point(1.0, 0.0, 0.0);
    }
    else if (lo.y <= centre.y - f)
    {
        nx = centre.x;
        ny = centre.y - f;
        target = Point(0.0, -1.0, 0.0);
    }
    else if (hi.y >= centre.y + f)
    {
        nx = centre.x;
        ny = centre.y + f;
        target = Point(0.0, 1.0, 0.0);
    }
    else
        return false;
    // The turn from where the table holds the point now, so that the angle
    // stays the one of the new position.
    angle -= SignedAngle2d(target, Point(dx, dy, 0.0), definition.GetFirstRotaryDirection());
    x = nx;
    y = ny;
    return true;
}

} // namespace post
