// Refinement between consecutive posted 5-axis moves.
#include "post/library/qv5axPostSolver.h"
#include "post/library/qvPostConstants.h"

#include "post/library/qvPostAngles.h"
#include "post/library/qvPostException.h"

#include "foundation/post/qvAngleHelpers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace post
{

namespace
{

using Point = qvMachDef::Point;
using ListPointer = misc::qvAutoPointer<qvPosted5axMoveList>;

// Steps are compared with their limits this loosely ...
constexpr double kStepTolerance = 1e-12;
// ... and a chain must beat the direct step by this much to be kept.
constexpr double kImprovement = 1e-6;
// Passes beyond the first count before the refinement gives up.
constexpr int kExtraPasses = 1024;

// Measured between part positions, so the linear step limits travel along the part and not the
// movement of the machine axes.
double Distance(const qvPosted5axMove& a, const qvPosted5axMove& b)
{
    return (b.GetPartPosition() - a.GetPartPosition()).Length();
}

Point Unit(const Point& p)
{
    Point unit = p;
    NormalizeMachDefDirection(unit);
    return unit;
}

// The angle between two directions, 0 when they are equal.
double AngleBetween(const Point& a, const Point& b)
{
    // Equal input gives an exact 0, which InterpolateMove tests for with == to keep the first
    // orientation as it is. Without this shortcut, rounding in the dot product could give a tiny
    // angle instead.
    if (a.x == b.x && a.y == b.y && a.z == b.z)
        return 0.0;
    return ClampedAcos(Unit(a).Dot(Unit(b)));
}

Point Lerp(const Point& a, const Point& b, double t)
{
    return (1.0 - t) * a + t * b;
}

// Evenly spaced in angle: the chord fraction of the turn from a to b.
Point Slerp(const Point& a, const Point& b, double t, double angle)
{
    // Blending with t itself would space the angles unevenly. For a 90 degree turn at t = 1/3, u
    // is about 0.366 and the result lies at 30 degrees, while a blend with 0.333 would reach about
    // 26.6.
    const double u = ChordFraction(t, angle);
    return Unit((1.0 - u) * a + u * b);
}

bool BothCarryExtras(const qvPosted5axMove& a, const qvPosted5axMove& b)
{
    return !a.HasNoInput() && !b.HasNoInput() && a.HasExtraData() && b.HasExtraData();
}

} // namespace

double qv5axPostSolver::MaxRotaryStep(const qvPosted5axMove& a, const qvPosted5axMove& b) const
{
    // An axis left open by the singularity of either move counts as no change, since its angle
    // isn't determined there.
    const double first = a.GetSingularity() == 1 || b.GetSingularity() == 1
                             ? 0.0
                             : mathdef::AngleDifference(a.GetAngle(0), b.GetAngle(0));
    const double second = a.GetSingularity() == 2 || b.GetSingularity() == 2
                              ? 0.0
                              : mathdef::AngleDifference(a.GetAngle(1), b.GetAngle(1));
    return std::max(first, second);
}

int qv5axPostSolver::RotaryStepCount(const qvPosted5axMove& a, const qvPosted5axMove& b) const
{
    if (b.IsRapid())
        return 0;
    const double step = m_parameters.GetAngleStep();
    // Unlike MaxRotaryStep, this counts singular axes too. With a step of 5, a change of 12 gives
    // 2 intermediate moves and so 3 parts of 4; a change of 10 also gives 2, and a change of 5
    // gives none.
    const double x = std::max(mathdef::AngleDifference(a.GetAngle(0), b.GetAngle(0)),
                              mathdef::AngleDifference(a.GetAngle(1), b.GetAngle(1)));
    if (x <= step + kStepTolerance)
        return 0;
    return static_cast<int>(std::trunc(x / step));
}

int qv5axPostSolver::LinearStepCount(const qvPosted5axMove& a, const qvPosted5axMove& b) const
{
    if (!m_parameters.GetUseLinearStep())
        return 0;
    const double step = m_parameters.GetLinearStep();
    const double d = Distance(a, b);
    // Gives one intermediate move more than the whole steps that fit: 10 units at a step of 3 give
    // 4 moves and so 5 parts of 2. A distance equal to the step needs none.
    return d > step ? static_cast<int>(std::trunc(d / step)) + 1 : 0;
}

bool qv5axPostSolver::IsStepTooLarge(const qvPosted5axMove& a, const qvPosted5axMove& b) const
{
    // The tolerance leans toward refinement: a step equal to the limit already counts as too
    // large, so a chain passes when its steps are clearly below the limit.
    if (MaxRotaryStep(a, b) >= m_parameters.GetAngleStep() - kStepTolerance)
        return true;
    return m_parameters.GetUseLinearStep() &&
           Distance(a, b) >= m_parameters.GetLinearStep() - kStepTolerance;
}

bool qv5axPostSolver::IsStepAcceptable(const qvPosted5axMove& a, const qvPosted5axMove& b,
                                       double slack) const
{
    // Tolerates a small overshoot when at least one of the moves is singular. With a step of 5 and
    // a slack of 1, a change of 5.5 is 0.5 over and accepted. A change of 4 returns false because
    // it isn't over the limit; the step counts then find nothing to insert.
    if (LinearStepCount(a, b) != 0 || (a.GetSingularity() == 0 && b.GetSingularity() == 0))
        return false;
    const double beyond = std::fabs(MaxRotaryStep(a, b)) - m_parameters.GetAngleStep();
    return 0.0 < beyond && beyond < slack - kStepTolerance;
}

ListPointer qv5axPostSolver::RefineBetween(const qvPosted5axMove& previous,
                                           const qvPosted5axMove& next,
                                           qvValidSolutionsList* valid) const
{
    return RefineBetween(previous, next, kUseParameterTolerance, false, valid);
}

ListPointer qv5axPostSolver::RefineBetween(const qvPosted5axMove& previous,
                                           const qvPosted5axMove& next, double slack,
                                           bool forced) const
{
    return RefineBetween(previous, next, slack, forced, nullptr);
}

ListPointer qv5axPostSolver::RefineBetween(const qvPosted5axMove& previous,
                                           const qvPosted5axMove& next, double slack, bool forced,
                                           qvValidSolutionsList* valid) const
{
    if (slack == kUseParameterTolerance)
        slack = m_parameters.GetPoleAngleTolerance();
    if (!forced && next.IsRapid() && !m_parameters.GetPostingSwitch())
        return ListPointer();
    if (IsStepAcceptable(previous, next, slack))
        return ListPointer();
    if (valid != nullptr)
        valid->clear();
    ListPointer list = BuildIntermediateMoves(previous, next, slack, forced, valid);
    // A forced chain, or one blended in angles, is returned as built, without asking whether it
    // improves on the direct step. Callers can get a null pointer or an empty list; both mean that
    // no move is inserted.
    if (list.IsNull() || list->empty() || forced || m_parameters.GetInterpolationCount() != 0)
        return list;
    if (!ChainImproves(previous, *list, next))
    {
        list->clear();
        if (valid != nullptr)
            valid->clear();
        return list;
    }
    // Comes after the improvement test, because thinning the chain can lengthen the steps that
    // remain.
    RemoveRedundantMoves(previous, next, *list, valid);
    return list;
}

ListPointer qv5axPostSolver::BuildIntermediateMoves(const qvPosted5axMove& a,
                                                    const qvPosted5axMove& b, double slack,
                                                    bool forced, qvValidSolutionsList* valid) const
{
    // Forced means a single move halfway, at t = 0.5, whatever the step counts say.
    int n = forced ? 1 : std::max(LinearStepCount(a, b), RotaryStepCount(a, b));
    if (n == 0)
        return ListPointer();
    const int limit = n + kExtraPasses;

    const double orientationAngle = AngleBetween(a.GetToolOrientation(), b.GetToolOrientation());
    // Exactly opposite directions define no plane to turn in, so no path between them can be
    // chosen.
    if (orientationAngle == kPi)
        throw qvPostException(5087);
    const double extraAngle =
        !a.HasNoInput() && BothCarryExtras(a, b)
            ? ClampedAcos(Unit(a.GetExtraVector()).Dot(Unit(b.GetExtraVector())))
            : 0.0;

    ListPointer list(new qvPosted5axMoveList);
    // The angles are blended directly and no solution is chosen, so one pass is enough and valid
    // gets no entries.
    if (m_parameters.GetInterpolationCount() != 0)
    {
        const double h = 1.0 / (n + 1);
        for (int k = 1; k <= n; ++k)
            list->push_back(InterpolateAnglesMove(a, b, k * h));
        return list;
    }

    double best = std::numeric_limits<double>::infinity();
    for (;;)
    {
        // Each pass rebuilds the chain with one move more than the pass before. Starting at n = 2,
        // the fractions are 1/3 and 2/3, then 1/4, 1/2 and 3/4.
        const double h = 1.0 / (n + 1);
        list->clear();
        // The flags describe the chain that is returned, not earlier passes.
        if (valid != nullptr)
            valid->clear();
        list->reserve(n);
        const qvPosted5axMove* predecessor = &a;
        for (int k = 1; k <= n; ++k)
        {
            qvPosted5axMove move = InterpolateMove(a, b, *predecessor, k * h, orientationAngle,
                                                   extraAngle, slack, valid);
            if (!forced)
                AdoptNeighbourAngles(a, b, move);
            list->push_back(move);
            // The next move is solved against the one just added, so its solution and any open
            // angle follow the chain and not just its start.
            predecessor = &list->back();
        }
        ++n;
        // n has already been raised, so at most kExtraPasses + 1 passes run.
        if (n > limit)
            break;
        const double step = MaxStepAlongChain(a, *list, b);
        const bool progress = step < best;
        if (progress)
            best = step;
        // Stops when the steps are small enough or when one more move no longer lowers the largest
        // rotary step, as when a jump between the two solutions stays however fine the division.
        // The chain handed back is the last one built, even if it made no progress.
        if (forced || !progress || AllStepsSmall(a, *list, b))
            break;
    }
    return list;
}

qvPosted5axMove qv5axPostSolver::InterpolateMove(const qvPosted5axMove& a, const qvPosted5axMove& b,
                                                 const qvPosted5axMove& predecessor, double t,
                                                 double orientationAngle, double extraAngle,
                                                 double slack, qvValidSolutionsList* valid) const
{
    const Point position = Lerp(a.GetPartPosition(), b.GetPartPosition(), t);
    const Point orientation =
        orientationAngle == 0.0
            ? a.GetToolOrientation()
            : Slerp(a.GetToolOrientation(), b.GetToolOrientation(), t, orientationAngle);

    misc::qvAutoPointer<cadcam::qvCNCMove> cnc;
    const bool light = a.HasNoInput();
    if (light)
    {
        cadcam::qv3axMove* plain = new cadcam::qv3axMove;
        cnc = misc::qvAutoPointer<cadcam::qvCNCMove>(plain);
        plain->SetPosition(position);
        plain->SetOrientation(orientation);
        plain->SetValue2(b.GetFeedRate());
        plain->SetFlag(b.IsRapid());
    }
    else if (BothCarryExtras(a, b))
    {
        const Point extraVector =
            extraAngle == 0.0 ? a.GetExtraVector()
                              : Slerp(a.GetExtraVector(), b.GetExtraVector(), t, extraAngle);
        // An integer can't be blended, so it survives if both ends agree: 3 and 3 give 3, while 3
        // and 4 give 0.
        const int32_t extraValue = a.GetExtraValue() == b.GetExtraValue() ? b.GetExtraValue() : 0;
        cnc = misc::qvAutoPointer<cadcam::qvCNCMove>(new cadcam::qv5axMove(
            position, orientation, Lerp(a.GetExtraPoint(), b.GetExtraPoint(), t), extraVector,
            extraValue, true, b.GetFeedRate(), b.IsRapid(), 0, 0.0));
    }
    else
        cnc = misc::qvAutoPointer<cadcam::qvCNCMove>(
            new cadcam::qv5axMove(position, orientation, Point(), Point(0.0, 0.0, 1.0), 0, false,
                                  b.GetFeedRate(), b.IsRapid(), 0, 0.0));

    // slack serves as the pole tolerance, and the predecessor's first angle is what the pole
    // handler is given. A full move is marked as inserted and carries the input index of the start
    // move.
    const qvPosted5axPair pair = PostCNCMove(cnc, b.GetType(), light ? 0 : a.GetInputMoveIndex(),
                                             true, slack, light, predecessor.GetAngle(0), false);
    qvValidSolutions solutions;
    qvPosted5axMove move = SelectSolution(predecessor, pair, solutions);
    // One entry is added per move, even when SelectSolution left both flags false, which keeps
    // valid index for index with the list.
    if (valid != nullptr)
        valid->push_back(solutions);
    FixSingularAngles(predecessor, move);
    return move;
}

qvPosted5axMove qv5axPostSolver::InterpolateAnglesMove(const qvPosted5axMove& a,
                                                       const qvPosted5axMove& b, double t) const
{
    const Point position = Lerp(a.GetPartPosition(), b.GetPartPosition(), t);
    const double first = BlendAngles(a.GetAngle(0), b.GetAngle(0), t, 1.0 - t);
    const double second = BlendAngles(a.GetAngle(1), b.GetAngle(1), t, 1.0 - t);
    // The orientation is derived from the blended angles, so it agrees with the axes and may leave
    // the shortest turn between the two end orientations. The angles are in degrees and converted
    // for this call, while MachinePosition takes them unchanged.
    const Point orientation =
        Compute5axToolOrientation(m_definition, first * kDegToRad, second * kDegToRad);
    const Point machine = MachinePosition(position, first, second);
    if (a.HasNoInput())
        return qvPosted5axMove(machine, position, orientation, first, second, 0, b.GetFeedRate(),
                               b.IsRapid(), b.GetType());
    return qvPosted5axMove(machine, position, orientation, first, second, 0, b.GetFeedRate(),
                           b.IsRapid(), b.GetType(), Point(), Point(0.0, 0.0, 1.0), 0, false,
                           a.GetInputMoveIndex(), true);
}

void qv5axPostSolver::RemoveRedundantMoves(const qvPosted5axMove& a, const qvPosted5axMove& b,
                                           qvPosted5axMoveList& list,
                                           qvValidSolutionsList* valid) const
{
    const double angleLimit = m_parameters.GetAngleStep() - kStepTolerance;
    const double linearLimit = m_parameters.GetLinearStep() - kStepTolerance;
    const bool useLinear = m_parameters.GetUseLinearStep();
    const auto close = [&](const qvPosted5axMove& f, const qvPosted5axMove& g)
    { return MaxRotaryStep(f, g) < angleLimit && (!useLinear || Distance(f, g) < linearLimit); };
    // The chain with both ends; entry i + 1 of the chain is entry i of list.
    std::vector<const qvPosted5axMove*> chain;
    // The chain points into list, so list must stay unchanged until the surviving entries have
    // been copied out.
    chain.reserve(list.size() + 2);
    chain.push_back(&a);
    for (const qvPosted5axMove& move : list)
        chain.push_back(&move);
    chain.push_back(&b);
    std::vector<size_t> kept(list.size());
    for (size_t i = 0; i < kept.size(); ++i)
        kept[i] = i;

    size_t i = 0;
    while (i + 2 < chain.size())
    {
        // Drops the middle of three moves when the first is close to both others; the loop bound
        // keeps the two ends. With a limit of 5 and angles 0, 2, 4, 8, the 2 goes because 0 to 4
        // is below 5, and the 4 stays because 0 to 8 isn't.
        if (close(*chain[i], *chain[i + 1]) && close(*chain[i], *chain[i + 2]))
        {
            chain.erase(chain.begin() + static_cast<std::ptrdiff_t>(i + 1));
            kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
            // Starts over because the move before this point now has a different one two places
            // on. Each restart follows a removal, so the loop ends.
            i = 0;
        }
        else
            ++i;
    }

    qvPosted5axMoveList remaining;
    remaining.reserve(kept.size());
    qvValidSolutionsList remainingValid;
    for (size_t index : kept)
    {
        remaining.push_back(list[index]);
        if (valid != nullptr && index < valid->size())
            remainingValid.push_back((*valid)[index]);
    }
    list.swap(remaining);
    if (valid != nullptr)
        valid->swap(remainingValid);
}

double qv5axPostSolver::MaxStepAlongChain(const qvPosted5axMove& a, const qvPosted5axMoveList& list,
                                          const qvPosted5axMove& b) const
{
    double largest = 0.0;
    const qvPosted5axMove* previous = &a;
    for (const qvPosted5axMove& move : list)
    {
        largest = std::max(largest, MaxRotaryStep(*previous, move));
        previous = &move;
    }
    // The closing step to b counts too; with an empty list the result is the direct step from a to
    // b.
    return std::max(largest, MaxRotaryStep(*previous, b));
}

bool qv5axPostSolver::AllStepsSmall(const qvPosted5axMove& a, const qvPosted5axMoveList& list,
                                    const qvPosted5axMove& b) const
{
    const qvPosted5axMove* previous = &a;
    for (const qvPosted5axMove& move : list)
    {
        if (IsStepTooLarge(*previous, move))
            return false;
        previous = &move;
    }
    return !IsStepTooLarge(*previous, b);
}

bool qv5axPostSolver::ChainImproves(const qvPosted5axMove& a, const qvPosted5axMoveList& list,
                                    const qvPosted5axMove& b) const
{
    // A direct change of 10 against a largest chain step of 4 gains 6, so the chain is kept. A
    // chain that jumps to the other solution can have a larger step than the direct one, and the
    // gain is then negative.
    if (MaxRotaryStep(a, b) - MaxStepAlongChain(a, list, b) > kImprovement)
        return true;
    if (!m_parameters.GetUseLinearStep())
        return false;
    double largest = 0.0;
    const qvPosted5axMove* previous = &a;
    for (const qvPosted5axMove& move : list)
    {
        largest = std::max(largest, Distance(*previous, move));
        previous = &move;
    }
    largest = std::max(largest, Distance(*previous, b));
    // Intermediate part positions lie on the straight line from a to b, so dividing it shortens
    // the longest leg: 10 units in 5 equal parts give a largest leg of 2 and a difference of 8.
    return std::fabs(Distance(a, b) - largest) > kImprovement;
}

} // namespace post
