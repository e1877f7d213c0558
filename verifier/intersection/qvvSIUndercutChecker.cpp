/*
 * Decides, move by move, whether a run of tool moves may stay in one group or must be committed
 * first. The checker feeds every move to all its criteria, each of which keeps a small running
 * state, and restarts those that fail at the current move. The group survives while some criterion
 * has held since the group's first move. When Check asks for a commit, the caller has to call
 * StartGroup with the same move before checking the next one. The silhouette functions at the end
 * measure a contour's height at its largest radius by merging intervals.
 */
#include "verifier/intersection/qvvSIUndercutChecker.h"

#include "foundation/geometry/qv2dContourSilhouetteExtractor.h"
#include "verifier/intersection/qvvIntersectionTolerances.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"

#include <algorithm>
#include <cmath>

namespace Verifier
{
namespace SI
{

namespace
{

typedef cadcam::qvTPoint2d<float> P2;

// Above every run length: no run closed yet.
constexpr double kNoRun = 1e308;

// Tests each component by itself, not the length. A vertical move has the x-y direction (0, 0) and
// so counts as zero.
bool IsZeroUndercut2d(const P2& v)
{
    return std::fabs(v.x) <= kUndercutZero && std::fabs(v.y) <= kUndercutZero;
}

// Normalised x-y part of the move's unit vector, (0, 0) for a vertical move.
P2 MoveXYDirection(const qvvSweepDirections& directions)
{
    return directions.GetMove().GetUnit().GetRawXYDirection();
}

// The move vector's own x and y (not normalised).
P2 MoveXY(const qvvSweepDirections& directions)
{
    const cadcam::qvTPoint3d<float>& v = directions.GetMove().GetVector();
    return P2(v.x, v.y);
}

bool IsToolVertical(const qvvSweepDirections& directions)
{
    return directions.GetOrientation().IsVertical();
}

} // namespace

template <class Params>
bool UndercutCriterion<Params>::CheckCounted(const Params& params, bool first)
{
    // This only warns; the check still runs and is counted, on whatever state the criterion holds.
    if (!m_started)
        QVV_DEBUG_LOG("WARNING: Undercut-detection was not resetted! This leads to undefined "
                      "behaviour!");
    const bool fulfilled = IsFulfilled(params, first);
    if (fulfilled)
        ++m_successes;
    else
        ++m_failures;
    return fulfilled;
}

template <class Params> void UndercutCriterion<Params>::LogStatistics() const
{
    QVV_DEBUG_LOG(std::to_string(m_successes) + " successfull / " + std::to_string(m_failures) +
                  " failed checks (Undercut criterion '" + GetName() + "')");
}

// The member templates are defined in this source file, so each parameter type in use has to be
// instantiated here.
template class UndercutCriterion<qvvUndercutMoveParams_3Plus2>;
template class UndercutCriterion<qvvUndercutMoveParams_Polygon>;

// ---------------------------------------------------------------- XY orientation, Z const

bool XYOrientationZConstCriterion::IsFulfilled(const qvvUndercutMoveParams_3Plus2& params,
                                               bool first)
{
    // Failing on the first move of a sweep makes the checker restart this criterion there, so it
    // never vouches for moves across the start of a sweep.
    if (first)
        return false;
    const qvvSweepDirections& d = *params.m_directions;
    return d.GetOrientation().IsHorizontal() && d.GetMove().GetUnit().IsHorizontal();
}

// Each move is judged by itself, so there is no state to set.
void XYOrientationZConstCriterion::StartGroup(const qvvUndercutMoveParams_3Plus2&) {}

std::string XYOrientationZConstCriterion::GetName() const
{
    return "XY-Orientation and Z const";
}

// ---------------------------------------------------------------- same direction

bool SameDirectionUndercutCriterion::IsFulfilled(const qvvUndercutMoveParams_3Plus2& params,
                                                 bool first)
{
    if (first)
        return false;
    // The group began with a vertical move, which has no x-y direction. The current move supplies
    // the reference instead; if it is vertical too, the reference stays zero and the next move
    // tries again.
    if (IsZeroUndercut2d(m_reference))
    {
        StartGroup(params);
        return true;
    }
    const P2 d = MoveXYDirection(*params.m_directions);
    const P2& r = m_reference;
    // For unit vectors the first term is the sine of the angle between them and the second its
    // cosine. With the reference (1, 0), a move (-1, 0) gives sine 0 but cosine -1 and fails. A
    // vertical move gives 0 for both and also fails once a reference exists.
    return std::fabs(d.x * r.y - r.x * d.y) <= kUndercutZero && d.Dot(r) > kUndercutZero;
}

void SameDirectionUndercutCriterion::StartGroup(const qvvUndercutMoveParams_3Plus2& params)
{
    m_reference = MoveXYDirection(*params.m_directions);
}

std::string SameDirectionUndercutCriterion::GetName() const
{
    return "Same direction on XY";
}

// ---------------------------------------------------------------- Z orientation

bool ZOrientationCriterion::IsFulfilled(const qvvUndercutMoveParams_3Plus2& params, bool)
{
    const qvvSweepDirections& d = *params.m_directions;
    if (!IsToolVertical(d))
    {
        m_zMin = 1.0f;
        m_zMax = -1.0f;
        return false;
    }
    const float z0 = params.m_start->GetPosition().z;
    const float dz = d.GetMove().GetVector().z;
    // A move covers z0 to z0 + dz, and min and max with 0 order the two ends for either sign of
    // dz. With a limit of 10 and a range of 0 to 4, a move from 4 by 5 widens it to 0 to 9 and
    // passes; a further move by 3 makes it 0 to 12 and fails. The widened range stays after a
    // failure until StartGroup replaces it.
    m_zMin = std::min(m_zMin, z0 + std::min(dz, 0.0f));
    m_zMax = std::max(m_zMax, z0 + std::max(dz, 0.0f));
    return m_limit + kUndercutZero >= m_zMax - m_zMin;
}

void ZOrientationCriterion::StartGroup(const qvvUndercutMoveParams_3Plus2& params)
{
    const qvvSweepDirections& d = *params.m_directions;
    if (!IsToolVertical(d))
    {
        m_zMin = 1.0f;
        m_zMax = -1.0f;
        return;
    }
    const float z0 = params.m_start->GetPosition().z;
    const float dz = d.GetMove().GetVector().z;
    m_zMin = z0 + std::min(dz, 0.0f);
    m_zMax = z0 + std::max(dz, 0.0f);
}

std::string ZOrientationCriterion::GetName() const
{
    return "Z-Orientation";
}

// ---------------------------------------------------------------- monotone curvature

bool MonotoneCurvatureCriterion::IsFulfilled(const qvvUndercutMoveParams_3Plus2& params, bool first)
{
    if (first)
        return false;
    const qvvSweepDirections& d = *params.m_directions;
    if (IsToolVertical(d))
        return false;
    // Both run: each keeps its running value.
    const bool turning = IsTurning(d);
    const bool sameSide = IsSameSide(d);
    return turning && sameSide;
}

bool MonotoneCurvatureCriterion::IsTurning(const qvvSweepDirections& directions)
{
    // A vertical move has no x-y direction to compare, so it passes and leaves the stored cosine
    // alone.
    if (directions.IsVerticalMove())
        return true;
    const float cosine = m_axis.Dot(MoveXYDirection(directions));
    // The cosine to the tool's x-y direction may only grow and must keep its sign. From 0.2 to 0.5
    // passes, from 0.5 to 0.4 fails, and from -0.2 to 0.3 fails on the sign. A stored 0, as after
    // a group opened by a vertical move, fails for any successor.
    const bool result = m_cosine <= cosine && m_cosine * cosine > 0.0f;
    m_cosine = cosine;
    return result;
}

bool MonotoneCurvatureCriterion::IsSameSide(const qvvSweepDirections& directions)
{
    // The move vector is not normalised here, so this is the sideways distance covered and the
    // tolerance acts as a length.
    const float side = m_normal.Dot(MoveXY(directions));
    // No side is fixed while the moves so far had no sideways part, so this move sets it. From
    // then on the value stays: with 3 stored, a move of 2 passes, while -1 and 0 both fail.
    if (std::fabs(m_side) <= kUndercutZero)
    {
        m_side = side;
        return true;
    }
    return !(m_side * side <= 0.0f || std::fabs(side) <= kUndercutZero);
}

void MonotoneCurvatureCriterion::StartGroup(const qvvUndercutMoveParams_3Plus2& params)
{
    const qvvSweepDirections& d = *params.m_directions;
    m_axis = d.GetOrientation().GetRawXYDirection();
    m_cosine = m_axis.Dot(MoveXYDirection(d));
    // The tool's x-y direction turned by a right angle; the sign of a product with it tells on
    // which side of the tool a move goes.
    m_normal = P2(m_axis.y, -m_axis.x);
    m_side = m_normal.Dot(MoveXY(d));
}

std::string MonotoneCurvatureCriterion::GetName() const
{
    return "Curvature monotone.";
}

// ---------------------------------------------------------------- tolerant curvature

bool TolerantCurvatureCriterion::IsFulfilled(const qvvUndercutMoveParams_3Plus2& params, bool first)
{
    if (first)
        return false;
    const qvvSweepDirections& d = *params.m_directions;
    if (IsToolVertical(d))
        return false;
    const bool sameSide = IsSameSide(d);
    const bool turning = IsTolerantTurning(d);
    return sameSide && turning;
}

bool TolerantCurvatureCriterion::IsTolerantTurning(const qvvSweepDirections& directions)
{
    if (directions.IsVerticalMove())
        return true;
    const P2 d = MoveXYDirection(directions);
    const float cosine = m_axis.Dot(d);
    // Negative when this move and the remembered one run opposite ways along the tool's x-y
    // direction. Zero is accepted, unlike in the monotone test.
    const float alike = cosine * m_axis.Dot(m_previous);
    const float turn = d.Dot(m_previous);
    const float weakest = static_cast<float>(qvvEngineDebug::GetInstance()->WeakUCDetectionValue);
    // With a setting of 0.9, a turn of 20 degrees (cosine 0.94) passes and one of 30 degrees
    // (0.87) fails. A zero previous direction comes from a group opened by a vertical move; its
    // product would be 0 and say nothing about the turn, so the limit is skipped.
    const bool ok = alike >= 0.0f && (IsZeroUndercut2d(m_previous) || weakest <= turn);
    // A move across the tool's x-y direction tells nothing of the turn.
    if (std::fabs(cosine) > kUndercutZero)
        m_previous = d;
    return ok;
}

void TolerantCurvatureCriterion::StartGroup(const qvvUndercutMoveParams_3Plus2& params)
{
    // The base sets the axis, the normal and the side that IsSameSide and the tolerant test rely
    // on.
    MonotoneCurvatureCriterion::StartGroup(params);
    m_previous = MoveXYDirection(*params.m_directions);
}

std::string TolerantCurvatureCriterion::GetName() const
{
    return "Curvature tolerant.";
}

// ---------------------------------------------------------------- thread cut from the side

bool ThreadCutFromSideCriterion::IsFulfilled(const qvvUndercutMoveParams_Polygon& params, bool)
{
    const float dx = params.m_q->x - params.m_p->x;
    const float dy = params.m_q->y - params.m_p->y;
    // A negative product means the step runs against the reference. With the reference (2, 1), a
    // step (3, 0) passes and a step (-1, 4) fails on x.
    return m_stepX * dx >= 0.0f && m_stepY * dy >= 0.0f;
}

void ThreadCutFromSideCriterion::StartGroup(const qvvUndercutMoveParams_Polygon& params)
{
    // A zero step component keeps the reference of the earlier ones.
    const float dx = params.m_q->x - params.m_p->x;
    const float dy = params.m_q->y - params.m_p->y;
    if (dx != 0.0f)
        m_stepX = dx;
    if (dy != 0.0f)
        m_stepY = dy;
}

std::string ThreadCutFromSideCriterion::GetName() const
{
    return "ThreadCutFromSideCriterion.";
}

} // namespace SI

// ---------------------------------------------------------------- checker

template <class Params> void qvvSIUndercutChecker<Params>::AddCriterion(Criterion* criterion)
{
    // The list deletes its entries, so the same pointer must not be added twice. Add criteria
    // before the first Check, or call Reset afterwards, so that StartGroup initialises them.
    if (criterion != nullptr)
        m_criteria.emplace_back(criterion);
}

template <class Params>
void qvvSIUndercutChecker<Params>::StartGroup(int32_t group, const Params& params)
{
    m_groupStart = group;
    // The move count is not advanced here, so a group opened after Check returned true starts at
    // the move just checked. Every criterion gets the same count and thus qualifies as having held
    // from the start.
    m_groupStartMove = m_moves;
    for (const std::unique_ptr<Criterion>& criterion : m_criteria)
    {
        criterion->SetStarted(true);
        criterion->SetGroupStart(group);
        criterion->SetStartMove(m_moves);
        criterion->StartGroup(params);
    }
    m_needsStart = false;
}

template <class Params>
bool qvvSIUndercutChecker<Params>::Check(int32_t group, const Params& params, bool first)
{
    ++m_moves;
    // The first move of a fresh group has nothing to be compared with, so it only sets the
    // references and is not counted as a check.
    if (m_needsStart)
    {
        StartGroup(group, params);
        return false;
    }
    // Stays true when no criterion spans the whole group; without any criteria, every move after
    // the opening one asks for a commit.
    bool mustCommit = true;
    // The loop does not stop at the first criterion that holds, because all of them must see every
    // move to keep their state current. Say a group starts at move 5. At move 6 A fails and
    // restarts at 6 while B holds, so the group goes on. At move 7 A holds, but only since 6, and
    // B fails: the group must be committed.
    for (const std::unique_ptr<Criterion>& criterion : m_criteria)
    {
        if (!criterion->CheckCounted(params, first))
        {
            criterion->SetGroupStart(group);
            criterion->SetStarted(true);
            criterion->SetStartMove(m_moves);
            criterion->StartGroup(params);
        }
        else if (criterion->GetStartMove() <= m_groupStartMove)
        {
            // Held since the group began. Moves of one NC block share a
            // group number, so the order of moves decides, not the number.
            mustCommit = false;
        }
    }
    return mustCommit;
}

template <class Params> void qvvSIUndercutChecker<Params>::LogStatistics() const
{
    for (const std::unique_ptr<Criterion>& criterion : m_criteria)
        criterion->LogStatistics();
}

template class qvvSIUndercutChecker<SI::qvvUndercutMoveParams_3Plus2>;
template class qvvSIUndercutChecker<SI::qvvUndercutMoveParams_Polygon>;

// ---------------------------------------------------------------- silhouette height

float GetSilhouetteHeight(const cadcam::qv2dGeometry<double>& contour)
{
    cadcam::qv2dContourSilhouetteExtractor<double>::IntervalArray intervals;
    double largestRadius = 0.0;
    cadcam::qv2dContourSilhouetteExtractor<double> extractor(intervals, largestRadius);
    contour.AcceptVisitor(extractor);
    return GetSilhouetteHeight(intervals);
}

float GetSilhouetteHeight(const std::vector<std::pair<double, double>>& intervals)
{
    // Also guards front() below, which needs at least one element.
    if (intervals.empty())
        return 0.0f;
    // Sorted by lower end, an interval can only extend the current run or begin a new one, so a
    // single pass is enough.
    std::vector<std::pair<double, double>> sorted(intervals);
    std::sort(sorted.begin(), sorted.end());
    // Overlapping or touching intervals are one stretch of the silhouette; a
    // gap ends it. The shortest stretch bounds the height a vertical tool
    // may cover without leaving its cylinder.
    double runStart = sorted.front().first;
    double runEnd = runStart;
    double shortest = SI::kNoRun;
    for (const std::pair<double, double>& interval : sorted)
    {
        // Gaps up to the tolerance are bridged. For (0, 2), (1, 5), (8, 9) the first run grows to
        // 0 to 5, the gap closes it with length 5, and the last run has length 1, which is the
        // result. An interval lying inside the current run changes nothing.
        if (interval.first > runEnd + SI::kSilhouetteTouch)
        {
            shortest = std::min(shortest, runEnd - runStart);
            runStart = interval.first;
            runEnd = interval.second;
        }
        else if (interval.second > runEnd)
        {
            runEnd = interval.second;
        }
    }
    // The last run is never closed in the loop, so it is compared here. If there was no gap, the
    // shortest is still kNoRun and this run alone decides.
    return static_cast<float>(std::min(shortest, runEnd - runStart));
}

} // namespace Verifier
