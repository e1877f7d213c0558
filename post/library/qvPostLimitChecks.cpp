/*
 * Tests posted moves against the travel limits of a machine definition and notes in a limit record
 * which sides were passed and how far. The Check functions all end in CheckAxis, which handles one
 * axis and widens the record; the Exceeds functions run the same tests with a record of their own
 * and keep only the answer. True means that a limit was passed, not that the move is fine. No
 * function clears the record it is given, so one record can gather the extremes of many moves.
 */
#include "post/library/qvPostLimitChecks.h"

#include "foundation/post/qvAngleHelpers.h"
#include "post/library/qv4axMachDef.h"
#include "post/library/qv5axMachDef.h"
#include "post/library/qvMachDef.h"
#include "post/library/qvPostedMove.h"

#include <cmath>

namespace post
{

namespace
{

// Used for x, y and z by the combined checks, whose tolerance argument applies to the rotary axes
// alone.
const double kLinearTolerance = 1e-12;

// Both sides of one axis, never stopping at the first.
bool CheckAxis(double value, double minimum, double maximum, double tolerance,
               qvPostLimitType::Limit low, qvPostLimitType& record)
{
    // A NaN compares false with every bound and would pass as inside: a NaN
    // value is outside both sides, and the record says NaN so a report cannot
    // show a number that was never posted; a NaN limit holds nothing.
    if (std::isnan(value) || std::isnan(minimum) || std::isnan(maximum))
    {
        qvPostLimitType::Entry& below = record[low];
        // The upper side of an axis is found as low + 1, so in the Limit enumeration each maximum
        // must directly follow its minimum.
        qvPostLimitType::Entry& above = record[qvPostLimitType::Limit(low + 1)];
        below.m_reached = above.m_reached = true;
        // A NaN value overwrites whatever was recorded and then stays, since later comparisons
        // with it are false. With a NaN limit and a real value, only a new extreme is stored.
        if (std::isnan(value) || below.m_value > value)
            below.m_value = value;
        if (std::isnan(value) || above.m_value < value)
            above.m_value = value;
        return true;
    }
    bool passed = false;
    // With a minimum of 0 and a tolerance of 0.01, -0.005 still passes as inside and -0.02 does
    // not. A value exactly at the widened limit is inside.
    if (minimum - tolerance > value)
    {
        qvPostLimitType::Entry& entry = record[low];
        entry.m_reached = true;
        // Keeps the furthest value seen: after -3, a later -2 leaves the entry at -3.
        if (entry.m_value > value)
            entry.m_value = value;
        passed = true;
    }
    if (value > maximum + tolerance)
    {
        qvPostLimitType::Entry& entry = record[qvPostLimitType::Limit(low + 1)];
        entry.m_reached = true;
        if (entry.m_value < value)
            entry.m_value = value;
        passed = true;
    }
    return passed;
}

bool Check5axAngles(const qvPosted5axMove& move, const qv5axMachDef& definition, double tolerance,
                    qvPostLimitType& record, bool onCircle)
{
    const struct
    {
        double angle, minimum, maximum;
        qvPostLimitType::Limit low;
    } axes[2] = {{move.GetAngle(0), definition.GetFirstMinAngle(), definition.GetFirstMaxAngle(),
                  qvPostLimitType::FIRST_ROTARY_MIN},
                 {move.GetAngle(1), definition.GetSecondMinAngle(), definition.GetSecondMaxAngle(),
                  qvPostLimitType::SECOND_ROTARY_MIN}};
    bool passed = false;
    for (const auto& axis : axes)
    {
        // A full-turn range takes every angle, but no NaN and not with a NaN
        // limit.
        if (onCircle && !std::isnan(axis.angle) && !std::isnan(axis.minimum) &&
            !std::isnan(axis.maximum) &&
            IsAngleInRange(axis.minimum, axis.maximum, axis.angle, tolerance))
            continue;
        // CheckAxis stands left of the || so that it runs even when the first axis has already
        // failed. The other way round, the second axis would be missing from the record.
        passed = CheckAxis(axis.angle, axis.minimum, axis.maximum, tolerance, axis.low, record) ||
                 passed;
    }
    return passed;
}

} // namespace

bool CheckTranslationalLimits(const qvPostedMove& move, const qvMachDef& definition,
                              qvPostLimitType& record, double tolerance)
{
    const qvPostedPoint& p = move.GetMachinePosition();
    const qvMachDef::Point& lo = definition.GetMinimum();
    const qvMachDef::Point& hi = definition.GetMaximum();
    bool passed = CheckAxis(p.x, lo.x, hi.x, tolerance, qvPostLimitType::X_MIN, record);
    // The call comes before passed here as well, so a move out in x and z is recorded for both.
    passed = CheckAxis(p.y, lo.y, hi.y, tolerance, qvPostLimitType::Y_MIN, record) || passed;
    passed = CheckAxis(p.z, lo.z, hi.z, tolerance, qvPostLimitType::Z_MIN, record) || passed;
    return passed;
}

bool Check4axRotaryLimits(const qvPosted4axMove& move, const qv4axMachDef& definition,
                          double tolerance, qvPostLimitType& record)
{
    // The single rotary axis of a 4 axis machine is recorded in the slots of the first rotary
    // axis.
    return CheckAxis(move.GetAngle(), definition.GetMinAngle(), definition.GetMaxAngle(), tolerance,
                     qvPostLimitType::FIRST_ROTARY_MIN, record);
}

bool Check5axRotaryLimits(const qvPosted5axMove& move, const qv5axMachDef& definition,
                          double tolerance, qvPostLimitType& record)
{
    return Check5axAngles(move, definition, tolerance, record, false);
}

bool Check5axRotaryLimitsOnCircle(const qvPosted5axMove& move, const qv5axMachDef& definition,
                                  double tolerance, qvPostLimitType& record)
{
    // An angle accepted by the circular range test leaves no trace in the record; the others are
    // compared as plain numbers by CheckAxis.
    return Check5axAngles(move, definition, tolerance, record, true);
}

bool Check4axLimits(const qvPosted4axMove& move, const qv4axMachDef& definition, double tolerance,
                    qvPostLimitType& record)
{
    // Both results are computed before they are combined, so a linear overrun does not keep the
    // rotary axis from being recorded.
    const bool linear = CheckTranslationalLimits(move, definition, record, kLinearTolerance);
    const bool rotary = Check4axRotaryLimits(move, definition, tolerance, record);
    return linear || rotary;
}

bool Check5axLimits(const qvPosted5axMove& move, const qv5axMachDef& definition, double tolerance,
                    qvPostLimitType& record)
{
    // As for 4 axes, the rotary check must run whatever the linear one found.
    const bool linear = CheckTranslationalLimits(move, definition, record, kLinearTolerance);
    const bool rotary = Check5axRotaryLimits(move, definition, tolerance, record);
    return linear || rotary;
}

bool ExceedsTranslationalLimits(const qvPostedMove& move, const qvMachDef& definition,
                                double tolerance)
{
    // The record is needed by the check but dropped on return; use CheckTranslationalLimits when
    // the side or the amount matters.
    qvPostLimitType record;
    return CheckTranslationalLimits(move, definition, record, tolerance);
}

bool Exceeds4axRotaryLimits(const qvPosted4axMove& move, const qv4axMachDef& definition,
                            double tolerance)
{
    qvPostLimitType record;
    return Check4axRotaryLimits(move, definition, tolerance, record);
}

bool Exceeds5axRotaryLimits(const qvPosted5axMove& move, const qv5axMachDef& definition,
                            double tolerance)
{
    qvPostLimitType record;
    return Check5axRotaryLimits(move, definition, tolerance, record);
}

bool Exceeds5axRotaryLimitsOnCircle(const qvPosted5axMove& move, const qv5axMachDef& definition,
                                    double tolerance)
{
    qvPostLimitType record;
    return Check5axRotaryLimitsOnCircle(move, definition, tolerance, record);
}

} // namespace post
