/*
 * Fits the rotary angles of a posted list into the axis travel by adding whole turns, and inserts
 * extra moves where one set of turns cannot serve the whole list. Rewind works axis by axis:
 * FindRun measures a stretch and its shift, the first shift goes to the whole list, and
 * RewindBeforeRun handles the later stretches. Shifts build up in the list itself, so a later
 * search reads angles that earlier rewinds have moved. The template holds this flow, while the
 * 4-axis and 5-axis classes supply limits, crossings, retracts and kinematics. Positions are kept
 * across insertions, so the list must leave them valid.
 */
#include "post/library/qvRewinders.h"

#include "post/library/qv4axKinematics.h"
#include "post/library/qv5axKinematics.h"
#include "post/library/qvPostAngles.h"
#include "post/library/qvPostException.h"
#include "post/library/qvRetractMoves.h"
#include "post/library/qvRetractToLimits.h"

#include "foundation/geometry/qvToleranceComparisons.h"
#include "foundation/misc/qvException.h"

#include <algorithm>
#include <cmath>

namespace post
{

namespace
{

constexpr double kEpsilon = 1e-12;
// Just under 360, so that a shift of one whole turn passes the test and a shift of zero does not.
constexpr double kWholeTurn = 359.999999999999;
constexpr double kAngleAgreement = 1e-6;
constexpr double kDegreesToRadians = 0.017453292519943295;
// Upper bound on the halvings in the 5-axis limit search, which ends even when the solver never
// comes close to the limit.
constexpr int kCrossingSteps = 2048;

double Sign(double value)
{
    return value < 0.0 ? -1.0 : 1.0;
}

double Distance(const qvMachDef::Point& a, const qvMachDef::Point& b)
{
    const qvMachDef::Point d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// The angle moved by whole turns to the one nearest reference.
double NearestTurn(double angle, double reference)
{
    // With angle -170 and reference 185 the quotient is 355 / 360, which rounds to 1, so the
    // result is 190 and not -170.
    return angle + 360.0 * std::round((reference - angle) / 360.0);
}

} // namespace

// The accessor specializations must be declared before anything instantiates the template members
// that call them. A 4-axis move has a single rotary angle, so the axis index is ignored here.
template <> double qvListRewinder<qvPosted4axMove>::GetAngle(const qvPosted4axMove& move, int)
{
    return move.GetAngle();
}

template <> void qvListRewinder<qvPosted4axMove>::SetAngle(qvPosted4axMove& move, double angle, int)
{
    move.SetAngle(angle);
}

template <> double qvListRewinder<qvPosted5axMove>::GetAngle(const qvPosted5axMove& move, int axis)
{
    return move.GetAngle(static_cast<int16_t>(axis));
}

template <>
void qvListRewinder<qvPosted5axMove>::SetAngle(qvPosted5axMove& move, double angle, int axis)
{
    move.SetAngle(angle, static_cast<int16_t>(axis));
}

template <class Move>
qvListRewinder<Move>::qvListRewinder(const misc::qvAutoPointer<List>& list,
                                     const qvLTXParam& parameters,
                                     const qvMachDef::Point& partOrigin, double toolLength,
                                     bool keepRecords)
    : m_list(list), m_parameters(parameters), m_partOrigin(partOrigin), m_toolLength(toolLength),
      m_keepRecords(keepRecords)
{
    if (m_list.IsNull())
        throw misc::qvException(0, "Accessing QV_NULL pointer", nullptr);
}

// A travel of 360 degrees or more holds any angle after some number of whole turns, so for such an
// axis FindRun takes in at least one move and the loop in Rewind advances. Limits given in reverse
// order make a negative width and are refused.
template <class Move> bool qvListRewinder<Move>::CanRewind(int axis) const
{
    const double width = GetMaximum(axis) - GetMinimum(axis);
    return std::fabs(width) > kEpsilon && width >= 360.0;
}

// The limits themselves count as inside and no tolerance is applied. An empty list passes.
template <class Move> bool qvListRewinder<Move>::AllWithinLimits(int axis) const
{
    for (const Move& move : *m_list)
    {
        const double angle = GetAngle(move, axis);
        if (angle < GetMinimum(axis) || angle > GetMaximum(axis))
            return false;
    }
    return true;
}

template <class Move> void qvListRewinder<Move>::Rewind()
{
    if (!IsRewindApplicable())
        return;
    // A rewind can end in an exception from the limit search, which would leave positions of that
    // earlier pass in here.
    m_ranges.clear();
    for (int axis = 0; axis < GetAxisCount(); ++axis)
    {
        if (!CanRewind(axis))
            continue;
        Position runEnd;
        double shift = 0.0;
        if (!FindRun(m_list->begin(), axis, runEnd, shift))
            continue;
        // The whole list is shifted, not just the first run, so the shifts found later are
        // relative to angles that already carry this one. Whole turns leave part and machine
        // positions as they are, so only the angles change.
        if (shift != 0.0)
            ShiftAngles(m_list->begin(), m_list->end(), shift, axis);
        Position previousRunStart = m_list->begin();
        Position start = runEnd;
        // Besides reaching the end of the list, the loop stops as soon as the remaining moves all
        // lie strictly between the limits.
        while (start != m_list->end() && FindRun(start, axis, runEnd, shift))
        {
            const Position next = RewindBeforeRun(start, previousRunStart, runEnd, shift, axis);
            previousRunStart = start;
            start = next;
        }
    }
    // Types are written only after all axes are done, because the search for a rewind place walks
    // back over CONTOUR moves and stops at other types. Changing them earlier would alter where
    // later searches stop.
    for (const Range& range : m_ranges)
        for (Position it = range.first; it != range.end; ++it)
            it->SetType(range.type);
    m_ranges.clear();
}

// Works in two passes: the first only asks whether any move from start on reaches a limit, the
// second extends the run move by move while one common number of turns still fits its smallest and
// largest angle. When false is returned, runEnd and shift are left untouched.
template <class Move>
bool qvListRewinder<Move>::FindRun(Position start, int axis, Position& runEnd, double& shift) const
{
    const double minimum = GetMinimum(axis), maximum = GetMaximum(axis);
    const double lo = std::min(minimum, maximum), hi = std::max(minimum, maximum);
    bool touches = false;
    for (Position it = start; it != m_list->end() && !touches; ++it)
    {
        const double angle = GetAngle(*it, axis);
        // An angle exactly on a limit counts as touching, so such a list is still split into runs.
        touches = angle <= lo || angle >= hi;
    }
    if (!touches)
        return false;
    double smallest = 1e308, largest = -1e308;
    shift = 0.0;
    Position it = start;
    for (; it != m_list->end(); ++it)
    {
        const double angle = GetAngle(*it, axis);
        const double m = std::min(smallest, angle), M = std::max(largest, angle);
        // The least number of turns that lifts the smallest angle to the minimum or above. With a
        // travel of -180 to 180, angles 170 and 190 give 0 turns and a top of 190, so the run ends
        // before 190. A new run from 190 gives ceil(-370 / 360) = -1 turn and lands at -170.
        const double turns = 360.0 * std::ceil((minimum - m) / 360.0);
        if (!(turns + m >= minimum - kEpsilon && turns + M <= maximum + kEpsilon))
            break;
        // Taken over only once the move is known to fit, so that shift and the extremes describe
        // the run without the move that broke it.
        smallest = m;
        largest = M;
        shift = turns;
    }
    runEnd = it;
    return true;
}

template <class Move>
void qvListRewinder<Move>::ShiftAngles(Position start, Position end, double shift, int axis)
{
    for (Position it = start; it != end; ++it)
        SetAngle(*it, GetAngle(*it, axis) + shift, axis);
}

// Ties an inserted move to the input move of its source and flags it as inserted. With
// m_keepRecords set, or when either move has no input, the inserted move stays as it was built.
template <class Move>
void qvListRewinder<Move>::MarkInserted(Move& inserted, const Move& source) const
{
    if (m_keepRecords || inserted.HasNoInput() || source.HasNoInput())
        return;
    inserted.SetInputMoveIndex(source.GetInputMoveIndex());
    inserted.SetInputInserted(true);
}

// Builds the sequence place, retract, turning moves, approach, and then shifts everything behind
// it. The place is either an existing move found by FindRewindPlace or, failing that, the point
// where the axis meets its limit, which may be inserted as a new move.
template <class Move>
typename qvListRewinder<Move>::Position
qvListRewinder<Move>::RewindBeforeRun(Position runStart, Position previousRunStart, Position runEnd,
                                      double shift, int axis)
{
    // The run already fits with the turns applied so far, so nothing is inserted and the search
    // goes on behind it.
    if (std::fabs(shift) < kWholeTurn)
        return runEnd;
    Position place;
    const bool placed = FindRewindPlace(runStart, previousRunStart, shift, axis, place);
    if (placed)
    {
        shift = CorrectShift(shift, place, runStart, axis);
        // A correction down to no turn leaves nothing to rewind here.
        if (std::fabs(shift) < kWholeTurn)
            return runEnd;
    }
    else
    {
        // The rewind happens where the axis meets the end of its travel.
        const Position before = Previous(runStart);
        Move crossing(*before);
        if (!FindLimitCrossing(*before, *runStart, axis, crossing))
        {
            place = before;
        }
        else
        {
            MarkInserted(crossing, *before);
            place = m_list->Insert(runStart, crossing);
        }
    }
    // Taken before anything is inserted. Every following insertion goes in front of this one
    // position, so the moves end up in the order in which they are inserted.
    const Position followed = Next(place);

    Move retract = CreateRetract(place);
    retract.SetType(qvPostedMove::CONTOUR);
    MarkInserted(retract, *place);
    m_list->Insert(followed, retract);
    // Reaches from the move before place up to followed, so it also covers all moves inserted
    // between them below. The type is read now, and Rewind gives it to the whole range at the end.
    m_ranges.push_back(
        {place == m_list->begin() ? place : Previous(place), followed, place->GetType()});

    const double retractAngle = GetAngle(retract, axis);
    const double step = m_parameters.GetAngleStep();
    const double direction = Sign(shift);
    const double tolerance = m_parameters.GetLimitTolerance();
    // With a shift of -360, a step of 90 and a small tolerance this inserts offsets 0, -90, -180
    // and -270; the next one is no longer short enough of the full shift and is left to the move
    // after the loop. The first is an unchanged copy of the retract. A step of zero or less yields
    // only that copy, and the break keeps the loop from running forever.
    for (int k = 0;; ++k)
    {
        const double e = k * step * direction;
        if (!(std::fabs(e) < std::fabs(shift) - tolerance))
            break;
        Move turned(retract);
        if (k != 0)
        {
            SetAngle(turned, retractAngle + e, axis);
            RecomputeFromMachine(turned);
        }
        m_list->Insert(followed, turned);
        if (!(step > 0.0))
            break;
    }
    // The last turning move uses the exact shift, whatever the step, so that the angle agrees with
    // the shifted moves that follow.
    Move turned(retract);
    SetAngle(turned, retractAngle + shift, axis);
    RecomputeFromMachine(turned);
    m_list->Insert(followed, turned);

    // Returns to the machine position of place with the turned angle, undoing the retract before
    // the list continues.
    Move approach(*place);
    approach.SetType(qvPostedMove::CONTOUR);
    SetAngle(approach, GetAngle(*place, axis) + shift, axis);
    RecomputeFromMachine(approach);
    MarkInserted(approach, *place);
    m_list->Insert(followed, approach);

    // Goes to the end of the list and not only to runEnd, which keeps later runs relative to the
    // turns applied here.
    ShiftAngles(followed, m_list->end(), shift, axis);
    return placed ? NextSearchStart(runStart, runEnd, axis) : runEnd;
}

// Walks back from the run over CONTOUR moves to the nearest move of another type, or to the start
// of the list, and picks the place from the moves around it. It gives up if a CONTOUR move passed
// on the way could not take the extra turn, since that move would be shifted along with the run.
template <class Move>
bool qvListRewinder<Move>::FindRewindPlace(Position runStart, Position previousRunStart,
                                           double shift, int axis, Position& place) const
{
    const double minimum = GetMinimum(axis), maximum = GetMaximum(axis);
    if (maximum - minimum <= 360.0 || runStart == m_list->begin())
        return false;
    // The last angle that still stays in the travel after one turn in the direction of the shift.
    // With a travel of -200 to 200 and a negative shift it is 160: 170 can go to -190, but 150
    // would go to -210.
    const double target = shift > 0.0 ? maximum - 360.0 : minimum + 360.0;
    Position from = Previous(runStart);
    for (;;)
    {
        if (from->GetType() != qvPostedMove::CONTOUR)
            break;
        const double angle = GetAngle(*from, axis);
        if (shift > 0.0 ? angle > target : angle < target)
            return false;
        if (from == m_list->begin())
            break;
        // A rewind must not be placed ahead of the run before this one. For the first pair of runs
        // that start is the list's beginning, which the test above has already handled.
        if (from == previousRunStart)
            return false;
        --from;
    }
    // Tried from top to bottom, the first type found wins. With back set, the match closest to the
    // run is taken; otherwise it is the first match after the preceding CONTOUR move.
    static const struct
    {
        qvPostedMove::Types type;
        bool back;
    } kPreference[] = {{qvPostedMove::Types(5), true},
                       {qvPostedMove::Types(4), true},
                       {qvPostedMove::Types(3), false},
                       {qvPostedMove::Types(0), false},
                       {qvPostedMove::Types(1), false}};
    bool found = false;
    for (const auto& preference : kPreference)
    {
        if (preference.type == from->GetType())
        {
            place = from;
            found = true;
            break;
        }
        if (FindMoveOfType(preference.type, from, preference.back, place))
        {
            found = true;
            break;
        }
    }
    return found && AcceptsPlace(*place, shift, axis);
}

// Searches only the unbroken group of non-CONTOUR moves around start. The backward search includes
// start and stops at a CONTOUR move or the list's beginning; the other one needs a CONTOUR move
// ahead of the group and fails without it.
template <class Move>
bool qvListRewinder<Move>::FindMoveOfType(qvPostedMove::Types type, Position start, bool back,
                                          Position& found) const
{
    if (start->GetType() == qvPostedMove::CONTOUR)
        return false;
    if (back)
    {
        for (Position it = start;; --it)
        {
            if (it->GetType() == type)
            {
                found = it;
                return true;
            }
            if (it->GetType() == qvPostedMove::CONTOUR || it == m_list->begin())
                return false;
        }
    }
    Position contour = start;
    for (;;)
    {
        if (contour == m_list->begin())
            return false;
        --contour;
        if (contour->GetType() == qvPostedMove::CONTOUR)
            break;
    }
    // start itself is left out because FindRewindPlace has already compared its type.
    for (Position it = Next(contour); it != start; ++it)
        if (it->GetType() == type)
        {
            found = it;
            return true;
        }
    return false;
}

// The member templates are defined in this source file, so other sources can link only against
// these two instantiations. A further move type needs its own GetAngle and SetAngle and a line
// here.
template class qvListRewinder<qvPosted4axMove>;
template class qvListRewinder<qvPosted5axMove>;

// The 4-axis rewinder.

qv4axRewinder::qv4axRewinder(const misc::qvAutoPointer<List>& list, const qv4axMachDef& definition,
                             const qvLTXParam& parameters, const qvMachDef::Point& partOrigin,
                             double toolLength, bool keepRecords)
    : qvListRewinder(list, parameters, partOrigin, toolLength, keepRecords),
      m_definition(definition), m_poster(definition, parameters, partOrigin, toolLength)
{
}

bool qv4axRewinder::IsRewindApplicable() const
{
    return CanRewind(0);
}

double qv4axRewinder::GetMinimum(int) const
{
    return m_definition.GetMinAngle();
}

double qv4axRewinder::GetMaximum(int) const
{
    return m_definition.GetMaxAngle();
}

double qv4axRewinder::CorrectShift(double shift, Position place, Position, int) const
{
    // The first shifted move must land in the travel.
    const double angle = Next(place)->GetAngle();
    // With a minimum of -200, an angle of 100 and a shift of -360 the result would be -260, so one
    // turn is given back. The shift becomes 0 and RewindBeforeRun then drops the rewind.
    while (shift < 0.0 && shift + angle < GetMinimum(0))
        shift += 360.0;
    while (shift > 0.0 && shift + angle > GetMaximum(0))
        shift -= 360.0;
    return shift;
}

// No condition is set on the place itself; the travel is checked afterwards in CorrectShift, on
// the move behind it.
bool qv4axRewinder::AcceptsPlace(const qvPosted4axMove&, double, int) const
{
    return true;
}

bool qv4axRewinder::FindLimitCrossing(const qvPosted4axMove& a, const qvPosted4axMove& b, int,
                                      qvPosted4axMove& crossing) const
{
    const double minimum = GetMinimum(0), maximum = GetMaximum(0);
    const auto atEnd = [&](const qvPosted4axMove& move)
    {
        return std::fabs(move.GetAngle() - maximum) <= kEpsilon ||
               std::fabs(move.GetAngle() - minimum) <= kEpsilon;
    };
    // The axis already stands at an end of its travel, so the caller rewinds at this move without
    // inserting a crossing.
    if (atEnd(a))
        return false;
    if (atEnd(b))
    {
        crossing = b;
        return true;
    }
    // The direction of motion from a to b decides which end of the travel is met.
    const double target = b.GetAngle() > a.GetAngle() ? maximum : minimum;
    crossing = m_poster.PostMoveAtAngle(a, b, target, AngleFromSineSquared(1e-16));
    // Set exactly to the end of the travel, the move must stay where its
    // angle puts it.
    crossing.SetAngle(target);
    crossing.SetMachinePosition(Compute4axMachinePosition(m_poster, m_partOrigin, m_toolLength,
                                                          crossing.GetPartPosition(), target));
    crossing.SetToolOrientation(Compute4axToolOrientation(m_poster, target * kDegreesToRadians));
    return true;
}

qvPosted4axMove qv4axRewinder::CreateRetract(Position place) const
{
    if (m_parameters.GetRetractToMachineLimits())
        return RetractToMachineLimits4ax(m_poster, *place, m_partOrigin, m_toolLength, true, 0,
                                         0.0);
    return Create4axRetractMove(m_poster, m_partOrigin, m_toolLength, *place,
                                m_parameters.GetRetractDistance());
}

// The machine position is kept and the part position follows from the angle, so the linear axes
// stand still while the rotary axis turns.
void qv4axRewinder::RecomputeFromMachine(qvPosted4axMove& move) const
{
    move.SetPartPosition(Compute4axPartPoint(m_poster.GetMachDef(), m_partOrigin, m_toolLength,
                                             move.GetMachinePosition(), move.GetAngle()));
    move.SetToolOrientation(
        Compute4axToolOrientation(m_poster, move.GetAngle() * kDegreesToRadians));
}

qv4axRewinder::Position qv4axRewinder::NextSearchStart(Position, Position runEnd, int) const
{
    return runEnd;
}

// The 5-axis rewinder.

qv5axRewinder::qv5axRewinder(const misc::qvAutoPointer<List>& list, const qv5axMachDef& definition,
                             const qvLTXParam& parameters, const qvMachDef::Point& partOrigin,
                             double toolLength, bool keepRecords)
    : qvListRewinder(list, parameters, partOrigin, toolLength, keepRecords),
      m_definition(definition), m_solver(definition, parameters, partOrigin, toolLength)
{
}

// An axis that cannot rewind must already have every angle inside its limits; one angle outside
// rules out the rewind for both axes. At least one axis must be able to rewind.
bool qv5axRewinder::IsRewindApplicable() const
{
    bool any = false;
    for (int axis = 0; axis < 2; ++axis)
    {
        const bool can = CanRewind(axis);
        if (!can && !AllWithinLimits(axis))
            return false;
        any = any || can;
    }
    return any;
}

double qv5axRewinder::GetMinimum(int axis) const
{
    return axis == 0 ? m_definition.GetFirstMinAngle() : m_definition.GetSecondMinAngle();
}

double qv5axRewinder::GetMaximum(int axis) const
{
    return axis == 0 ? m_definition.GetFirstMaxAngle() : m_definition.GetSecondMaxAngle();
}

// Takes back one turn if the shift exceeds a single turn, plus the whole turns lying between the
// move after place and the run start. A shift of -720 with angles 190 and 200 becomes -360; with
// angles 190 and 560 it becomes 0, and the caller inserts nothing.
double qv5axRewinder::CorrectShift(double shift, Position place, Position runStart, int axis) const
{
    const double direction = Sign(shift);
    const double w =
        std::trunc(std::fabs(GetAngle(*Next(place), axis) - GetAngle(*runStart, axis)) / 360.0);
    const double q = std::fabs(shift) > 360.0 ? 1.0 : 0.0;
    return shift - (w + q) * direction * 360.0;
}

// Tests a single turn in the direction of the shift, whatever its size. The place's own angle
// matters because the approach move is built from it.
bool qv5axRewinder::AcceptsPlace(const qvPosted5axMove& place, double shift, int axis) const
{
    const double turned = GetAngle(place, axis) + Sign(shift) * 360.0;
    return turned >= GetMinimum(axis) - kEpsilon && turned <= GetMaximum(axis) + kEpsilon;
}

// Halves the stretch between the two moves with the solver until the axis angle agrees with the
// limit, then sets it exactly to the limit. The solver works on the copies a and b, so the list
// moves stay unchanged.
bool qv5axRewinder::FindLimitCrossing(const qvPosted5axMove& first, const qvPosted5axMove& second,
                                      int axis, qvPosted5axMove& crossing) const
{
    const double minimum = GetMinimum(axis), maximum = GetMaximum(axis);
    const auto atEnd = [&](const qvPosted5axMove& move)
    {
        const double angle = GetAngle(move, axis);
        return std::fabs(angle - maximum) <= kEpsilon || std::fabs(angle - minimum) <= kEpsilon;
    };
    if (atEnd(first))
        return false;
    if (atEnd(second))
    {
        crossing = second;
        return true;
    }
    const bool rising = GetAngle(second, axis) > GetAngle(first, axis);
    const double target = rising ? maximum : minimum;
    const int other = 1 - axis;
    qvPosted5axMove a(first), b(second);
    const double slack = AngleFromSineSquared(1e-16);
    for (int step = 0; step < kCrossingSteps; ++step)
    {
        if (a == b)
            break;
        const misc::qvAutoPointer<qvPosted5axMoveList> middle =
            m_solver.RefineBetween(a, b, slack, true);
        if (middle.IsNull() || middle->empty())
            break;
        qvPosted5axMove c = middle->front();
        // The posted solution may lie whole turns away from the pair.
        const double angle =
            NearestTurn(GetAngle(c, axis), 0.5 * (GetAngle(a, axis) + GetAngle(b, axis)));
        if (std::fabs(angle - target) <= kAngleAgreement)
        {
            SetAngle(c, target, axis);
            const double oa = GetAngle(first, other), ob = GetAngle(second, other);
            if (std::fabs(oa - ob) <= kAngleAgreement)
            {
                SetAngle(c, oa, other);
            }
            else
            {
                // The other axis is brought between its two end angles by whole turns. With ends
                // 10 and 50, -330 becomes 30 and is used, while 100 becomes -260, fits nowhere and
                // leaves the solver's own angle in place.
                const double low = std::min(oa, ob), high = std::max(oa, ob);
                double turned = GetAngle(c, other);
                while (turned < low)
                    turned += 360.0;
                while (turned > high)
                    turned -= 360.0;
                if (turned >= low && turned <= high)
                    SetAngle(c, turned, other);
            }
            // The angles moved, so the machine position and the orientation
            // follow them.
            const qv5axMachDef& definition = m_solver.GetMachDef();
            c.SetMachinePosition(Compute5axMachinePosition(definition, m_partOrigin, m_toolLength,
                                                           c.GetPartPosition(), c.GetAngle(0),
                                                           c.GetAngle(1)));
            c.SetToolOrientation(Compute5axToolOrientation(
                definition, c.GetAngle(0) * kDegreesToRadians, c.GetAngle(1) * kDegreesToRadians));
            crossing = c;
            return true;
        }
        SetAngle(c, angle, axis);
        // Keeps the limit between a and b for both directions of motion: a midpoint still short of
        // the limit replaces a, one beyond it replaces b.
        if ((angle < target) == rising)
            a = c;
        else
            b = c;
    }
    // No crossing was found, so the rewind can only start at the first move, and only if one turn
    // back keeps that move in the travel. With limits -200 and 200 and a rising axis, 190 goes to
    // -170 and false is returned, while 150 would go to -210 and 5051 is thrown.
    const double turned = GetAngle(first, axis) + (rising ? -360.0 : 360.0);
    if (!(IsGreaterTol(turned, minimum, kAngleAgreement) &&
          IsLessTol(turned, maximum, kAngleAgreement)))
        throw qvPostException(5051);
    return false;
}

qvPosted5axMove qv5axRewinder::CreateRetract(Position place) const
{
    if (m_parameters.GetRetractToMachineLimits())
        return RetractToMachineLimits5ax(m_solver, *place, m_partOrigin, m_toolLength, true, 0,
                                         0.0);
    double distance = m_parameters.GetRetractDistance();
    if (place->IsRapid())
    {
        // A place already retracted from a neighbour needs no second retract.
        const qvMachDef::Point& at = place->GetMachinePosition();
        // Compares machine positions: a neighbour exactly one retract distance away is taken as
        // the other end of a retract already made.
        const auto retracted = [&](Position neighbour)
        { return std::fabs(Distance(at, neighbour->GetMachinePosition()) - distance) <= kEpsilon; };
        const Position after = Next(place);
        if ((place != m_list->begin() && retracted(Previous(place))) ||
            (after != m_list->end() && retracted(after)))
            distance = 0.0;
    }
    return Create5axRetractMove(m_solver, m_partOrigin, m_toolLength, *place, distance);
}

void qv5axRewinder::RecomputeFromMachine(qvPosted5axMove& move) const
{
    const qv5axMachDef& definition = m_solver.GetMachDef();
    move.SetPartPosition(Compute5axPartPoint(definition, m_partOrigin, m_toolLength,
                                             move.GetMachinePosition(), move.GetAngle(0),
                                             move.GetAngle(1)));
    move.SetToolOrientation(Compute5axToolOrientation(
        definition, move.GetAngle(0) * kDegreesToRadians, move.GetAngle(1) * kDegreesToRadians));
}

// CorrectShift can turn by less than FindRun asked for, so moves before runEnd may be searched
// again instead of being taken as settled.
qv5axRewinder::Position qv5axRewinder::NextSearchStart(Position runStart, Position runEnd,
                                                       int axis) const
{
    // Back over the moves that now lie above the minimum, but never to the
    // repaired run's own start, so that every search makes progress.
    const Position bound = Next(runStart);
    Position start = runEnd;
    while (start != bound)
    {
        const Position before = Previous(start);
        if (GetAngle(*before, axis) < GetMinimum(axis))
            break;
        start = before;
    }
    return start;
}

} // namespace post
