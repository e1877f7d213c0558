/*
 * Splits a move with a turning tool axis into stamps, poses between which the sweepers move with a
 * fixed axis. BeginMove derives the turn and the stamp count and starts the sweepers; NextStamp is
 * then called until it returns false, and FirstStamp may do the sweep of the coming stamp ahead of
 * it. The last pose and axis are carried from stamp to stamp, so the calls must keep this order.
 * Sweepers that step through turns themselves are stepped over the whole move at its last stamp,
 * in pieces of their own.
 */
#include "verifier/intersection/qvvSIStampInterpolator.h"

#include "verifier/api/qvvQuaternion.h"
#include "verifier/intersection/qvvIntersectionTolerances.h"
#include "verifier/intersection/qvvSweeper.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>

namespace Verifier
{

typedef cadcam::qvTPoint3d<float> Point;
typedef cadcam::qvTPoint3d<double> PointD;

namespace
{

PointD ToDouble(const Point& p)
{
    return PointD(p.x, p.y, p.z);
}

// v must not have zero length.
PointD Normalised(const PointD& v)
{
    const double length = v.Length();
    return v * (1.0 / length);
}

// A unit vector normal to the unit vector s.
PointD AnyNormal(const PointD& s)
{
    // The coordinate axis with the smallest share in s is crossed with it, which keeps the product
    // well away from zero. For s = (0, 0, 1) the x axis is taken and the result is (0, 1, 0).
    const double ax = std::fabs(s.x), ay = std::fabs(s.y), az = std::fabs(s.z);
    PointD other(0.0, 0.0, 1.0);
    if (ax <= ay && ax <= az)
        other = PointD(1.0, 0.0, 0.0);
    else if (ay <= az)
        other = PointD(0.0, 1.0, 0.0);
    return Normalised(s.Cross(other));
}

// trunc(a / b) + 2 as a stamp count, saturating (a >= 0, b > 0).
int32_t CountFor(double a, double b)
{
    const double n = std::trunc(a / b) + 2.0;
    // The negated comparison also catches NaN, which would pass a plain >= test and reach the
    // cast.
    if (!(n < double(INT32_MAX)))
        return INT32_MAX;
    return static_cast<int32_t>(n);
}

} // namespace

qvvSIStampInterpolator::qvvSIStampInterpolator(const std::vector<SI::Solid::qvvSweeper*>* sweepers,
                                               float stampingDistance)
    : m_sweepers(sweepers), m_stampingDistance(stampingDistance)
{
    UpdateAngleStep();
}

float qvvSIStampInterpolator::ConfiguredAngle()
{
    return qvvEngineDebug::GetInstance()->_5xSolidStampingMaxAngle * SI::kStampDegreesToRadians;
}

float qvvSIStampInterpolator::GetStampedHeight() const
{
    float reach = 0.0f;
    if (m_sweepers == nullptr)
        return reach;
    // Sweepers that step through turns are left out, since they choose their own pieces and must
    // not raise the stamp count for the others.
    for (const SI::Solid::qvvSweeper* sweeper : Active())
    {
        if (!sweeper->StepsThroughTurns())
            reach = std::max(reach, std::fabs(sweeper->GetDistToTip() + sweeper->GetHeight()));
    }
    return reach;
}

float qvvSIStampInterpolator::GetGroupRadius() const
{
    float radius = 0.0f;
    if (m_sweepers != nullptr)
    {
        for (const SI::Solid::qvvSweeper* sweeper : *m_sweepers)
        {
            radius = std::max(radius, sweeper->GetRadius());
        }
    }
    return radius;
}

// Takes the smaller of the configured angle and the one at which the rim of the widest sweeper
// moves by 0.9 of the stamping distance: distance 0.125 and radius 5 give 0.0225 radians. Without
// a distance or a radius only the configured angle counts.
void qvvSIStampInterpolator::UpdateAngleStep()
{
    m_angleStep = ConfiguredAngle();
    const float radius = GetGroupRadius();
    if (std::fabs(m_stampingDistance) > SI::kStampZero && std::fabs(radius) > SI::kStampZero)
    {
        m_angleStep = std::min(m_angleStep, SI::kStampChordShare * m_stampingDistance / radius);
    }
}

void qvvSIStampInterpolator::BeginMove(const qvvSolidPosition& start, const qvvSolidPosition& end,
                                       bool chainStart)
{
    // The setting and the radii are read again for each move, so changes to them take effect here.
    UpdateAngleStep();
    m_startPosition = start.GetPosition();
    m_startOrientation = start.GetOrientation().GetVector();
    m_endOrientation = end.GetOrientation().GetVector();
    m_positionDelta = end.GetPosition() - m_startPosition;

    const float dot = m_startOrientation * m_endOrientation;
    float angle = MATH::SafeAcos(dot);
    const PointD s = ToDouble(m_startOrientation);
    // m_turnDirection is the unit vector normal to the start axis towards which the axis turns;
    // PoseAt combines the two by cosine and sine. An angle of 0 means that the axis does not turn.
    m_turnAngle = 0.0;
    m_turnDirection = PointD();
    if (std::fabs(dot + 1.0f) <= SI::kHalfTurnDot)
    {
        // Half a turn leaves the plane of the turn open: turn towards the
        // move, or about any axis normal to the start axis.
        const PointD m = ToDouble(m_positionDelta);
        const PointD across = m - s * (m * s);
        const double length = across.Length();
        m_turnDirection = length > double(SI::kStampZero) * std::max(1.0, m.Length())
                              ? across * (1.0 / length)
                              : AnyNormal(s);
        m_turnAngle = M_PI;
        angle = static_cast<float>(M_PI);
    }
    else if (std::fabs(angle) > SI::kStampZero)
    {
        // The turn is computed again in double from its sine and cosine, as an arc cosine in
        // single precision is coarse for small angles. The float angle serves the stamp counts
        // only.
        const PointD e = ToDouble(m_endOrientation);
        const double c = s * e;
        const PointD across = e - s * c;
        const double sine = across.Length();
        m_turnDirection = across * (1.0 / sine);
        m_turnAngle = std::atan2(sine, c);
    }

    const float configured = ConfiguredAngle();
    const int32_t tight = CountFor(angle, m_angleStep);
    const int32_t byConfig = CountFor(angle, configured);
    int32_t byPosition = INT32_MAX;
    if (std::fabs(m_stampingDistance) > SI::kStampZero)
    {
        // The largest component is measured, not the length, so a diagonal step may be up to about
        // 1.73 stamping distances long.
        const float m =
            std::max(std::fabs(m_positionDelta.x),
                     std::max(std::fabs(m_positionDelta.y), std::fabs(m_positionDelta.z)));
        byPosition = std::max(2, CountFor(m, m_stampingDistance));
    }
    // A step holds the axis of its start, so a point this high on an element
    // strays from the path by the angle times its height (the tip is the
    // pivot): the rim's bound does not hold a shank, and the position steps
    // must not cap this one.
    int32_t byHeight = 0;
    const float height = GetStampedHeight();
    if (std::fabs(m_stampingDistance) > SI::kStampZero && height > SI::kStampZero)
        byHeight = CountFor(angle, SI::kStampLeverShare * std::fabs(m_stampingDistance) / height);
    // The position count caps the rim's count, while the configured angle and the height are lower
    // bounds. Example: angle 0.51, configured 0.2, distance 0.125, radius 5 and a move of 1 along
    // x give tight = 24, byPosition = 10 and byConfig = 4, hence 10 stamps; a stamped height of 16
    // gives byHeight = 263 and decides.
    m_stampCount = std::max(std::max(std::min(tight, byPosition), byConfig), byHeight);

    // A chain start also stamps the start pose itself, as index 0; a continuing move begins with
    // index 1, and the statistics count one stamp less.
    const int32_t skipFirst = chainStart ? 0 : 1;
    m_stampIndex = skipFirst;
    m_firstSweepDone = false;
    const uint32_t counted = static_cast<uint32_t>(m_stampCount - skipFirst);
    m_totalStamps += counted;
    m_largestStampCount = std::max(m_largestStampCount, counted);
    m_moveCount += 1;

    m_lastPosition = m_startPosition;
    m_lastOrientation = start.GetOrientation();
    m_endPosition = end.GetPosition();
    // This starts all active sweepers. Those that step through turns get no other Start during the
    // move, since NextStamp restarts the rest only.
    StartSweepers(start);
}

void qvvSIStampInterpolator::GetStamp(int32_t k, Point& position, Point& orientation) const
{
    // The end is returned as stored, not interpolated, so rounding cannot shift the pose at which
    // a move finishes.
    if (k >= m_stampCount - 1)
    {
        position = m_endPosition;
        orientation = m_endOrientation;
        return;
    }
    if (k <= 0)
    {
        position = m_startPosition;
        orientation = m_startOrientation;
        return;
    }
    PoseAt(double(k) / double(m_stampCount - 1), position, orientation);
}

// The axis turns by equal angles for equal steps of t. Turning from (0, 0, 1) by a quarter turn
// towards (1, 0, 0), t = 0.5 gives about (0.707, 0, 0.707). Normalising removes the rounding of
// the sum.
void qvvSIStampInterpolator::PoseAt(double t, Point& position, Point& orientation) const
{
    if (t >= 1.0)
    {
        position = m_endPosition;
        orientation = m_endOrientation;
        return;
    }
    position = m_startPosition + m_positionDelta * static_cast<float>(t);
    if (m_turnAngle == 0.0)
    {
        orientation = m_startOrientation;
        return;
    }
    const double a = t * m_turnAngle;
    const PointD o =
        Normalised(ToDouble(m_startOrientation) * std::cos(a) + m_turnDirection * std::sin(a));
    orientation = Point(static_cast<float>(o.x), static_cast<float>(o.y), static_cast<float>(o.z));
}

void qvvSIStampInterpolator::StepThroughTurn()
{
    for (SI::Solid::qvvSweeper* sweeper : Active())
    {
        if (!sweeper->StepsThroughTurns())
            continue;
        // A point at this distance from the tip leaves the chord of a piece
        // turning by the angle a by d (1 - cos(a / 2)): keep that within a
        // hundredth of the stamping distance.
        const double lever = std::fabs(double(sweeper->GetDistToTip()) + sweeper->GetHeight());
        const double deviation = SI::kStampChordDeviation * std::fabs(m_stampingDistance);
        int32_t pieces = 1;
        // A lever above the deviation keeps the argument of the arc cosine between 0 and 1. With
        // lever 50 and stamping distance 0.1 the deviation is 0.001 and the largest angle about
        // 0.01265, so a turn of 0.5 takes 40 pieces. A move without a turn is one piece.
        if (m_turnAngle > 0.0 && lever > deviation && deviation > 0.0)
        {
            const double largest = 2.0 * std::acos(1.0 - deviation / lever);
            pieces = static_cast<int32_t>(
                std::min(double(SI::kStampMaxTurnPieces), std::ceil(m_turnAngle / largest)));
            pieces = std::max(pieces, 1);
        }
        Point last = m_startPosition;
        qvvUnitVectorDirections lastOrientation(m_startOrientation);
        for (int32_t k = 1; k <= pieces; ++k)
        {
            Point position, orientation;
            PoseAt(double(k) / double(pieces), position, orientation);
            const qvvSweepDirections directions(qvvDirectionVector(position - last),
                                                lastOrientation);
            // Unlike in NextStamp, the reached position already has the new axis, so the step
            // itself carries the turn.
            const qvvSolidPosition reached(position, qvvUnitVectorDirections(orientation));
            sweeper->Step(directions, reached.OffsetAlongAxis(sweeper->GetDistToTip()));
            last = position;
            lastOrientation = qvvUnitVectorDirections(orientation);
        }
    }
}

void qvvSIStampInterpolator::StartSweepers(const qvvSolidPosition& position)
{
    for (SI::Solid::qvvSweeper* sweeper : Active())
    {
        sweeper->Start(position.OffsetAlongAxis(sweeper->GetDistToTip()));
    }
}

// Sweeps towards the coming stamp without advancing m_stampIndex. NextStamp works out the same
// stamp again and, seeing the flag, leaves out its own sweep.
void qvvSIStampInterpolator::FirstStamp()
{
    if (m_stampIndex < m_stampCount)
    {
        Point position, orientation;
        GetStamp(m_stampIndex, position, orientation);
        const qvvSweepDirections directions(qvvDirectionVector(position - m_lastPosition),
                                            m_lastOrientation);
        for (SI::Solid::qvvSweeper* sweeper : Active())
        {
            sweeper->Sweep(directions);
        }
    }
    m_firstSweepDone = true;
}

bool qvvSIStampInterpolator::NextStamp()
{
    if (m_stampIndex >= m_stampCount)
    {
        return false;
    }
    Point position, orientation;
    GetStamp(m_stampIndex, position, orientation);
    ++m_stampIndex;
    const qvvUnitVectorDirections newOrientation(orientation);
    const qvvSweepDirections directions(qvvDirectionVector(position - m_lastPosition),
                                        m_lastOrientation);
    // Sweep goes to all active sweepers, whereas Step, Finish and Start below skip those that step
    // through turns. Each phase runs over all sweepers before the next begins.
    if (!m_firstSweepDone)
    {
        for (SI::Solid::qvvSweeper* sweeper : Active())
        {
            sweeper->Sweep(directions);
        }
    }
    m_firstSweepDone = false;
    // The stamp is reached with the old axis, and the sweepers restart at the same position with
    // the new one. The axis thus changes only between Finish and Start, never within a step.
    const qvvSolidPosition reached(position, m_lastOrientation);
    for (SI::Solid::qvvSweeper* sweeper : Active())
    {
        if (!sweeper->StepsThroughTurns())
            sweeper->Step(directions, reached.OffsetAlongAxis(sweeper->GetDistToTip()));
    }
    for (SI::Solid::qvvSweeper* sweeper : Active())
    {
        if (!sweeper->StepsThroughTurns())
            sweeper->Finish();
    }
    const qvvSolidPosition restart(position, newOrientation);
    for (SI::Solid::qvvSweeper* sweeper : Active())
    {
        if (!sweeper->StepsThroughTurns())
            sweeper->Start(restart.OffsetAlongAxis(sweeper->GetDistToTip()));
    }
    // The index has already been advanced, so this holds at the last stamp only and the whole turn
    // is stepped once per move.
    if (m_stampIndex >= m_stampCount)
        StepThroughTurn();
    m_lastPosition = position;
    m_lastOrientation = newOrientation;
    return true;
}

void qvvSIStampInterpolator::PrintStatistics()
{
    const std::shared_ptr<const qvvEngineDebug> debug = qvvEngineDebug::GetInstance();
    if (debug->PrintSolidStampingStats && m_moveCount != 0 && debug->ShowDebugMessages)
    {
        std::ostringstream line;
        line << "Stamping-Steps ---  Total: " << m_totalStamps
             << " / avg: " << m_totalStamps / m_moveCount << " / max: " << m_largestStampCount;
        QVV_DEBUG_LOG(line.str());
    }
    // The counters are reset even when nothing was printed, so the next statistics cover only the
    // moves since this call.
    m_totalStamps = 0;
    m_largestStampCount = 0;
    m_moveCount = 0;
}

} // namespace Verifier
