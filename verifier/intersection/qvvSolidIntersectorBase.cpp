/*
 * Runs tool moves through a common frame and leaves the cutting itself to virtual calls of the
 * derived class. Intersect ties a move to the end of the one before, snaps it, and finishes an
 * open sweep that the move does not continue. CutAlongMove then bounds the cells within reach and
 * either skips the move or calls CutMove. The last end pose and the open-sweep flag carry the
 * chain between calls, so the order of moves matters, and Flush has to follow the last one to
 * finish the open sweep and write the buffer.
 */
#include "verifier/intersection/qvvSolidIntersectorBase.h"

#include "verifier/intersection/qvvIntersectionTolerances.h"
#include "verifier/intersection/qvvSweeper.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/util/qvvPosition.h"
#include "verifier/util/qvvToolTrace.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace Verifier
{

typedef cadcam::qvTPoint3d<float> Point;

namespace
{

// Works per component and changes the end alone: the start may be a copy of the stored end pose,
// and moving it would break the exact comparison in Intersect.
void SnapEndToStart(const Point& p0, Point& p1)
{
    for (int i = 0; i < 3; ++i)
    {
        if (std::fabs(p1[i] - p0[i]) <= SI::kSnapEndToStart)
        {
            p1[i] = p0[i];
        }
    }
}

void SnapAxisComponents(Point& axis)
{
    for (int i = 0; i < 3; ++i)
    {
        if (std::fabs(axis[i]) <= SI::kSnapAxisComponent)
        {
            axis[i] = 0.0f;
        }
    }
}

float SquaredDistance(const Point& a, const Point& b)
{
    const Point d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

// Exact comparison suffices because Intersect first replaces a nearby start by the stored values
// themselves.
bool SameExactly(const Point& a, const Point& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

} // namespace

float ComputeMagnitudeTolerance(const qvVeskanVerifier::FieldCoordinateScaling& x,
                                const qvvInterleavedAxisScaling& y)
{
    // Both ends of an axis count, since a negative origin can be the larger magnitude. Origin -50
    // and length 200 reach -50 and 150, so M = 150; the share 1e-6 gives 1.5e-4, and the power of
    // ten below it is 1e-4.
    const double magnitude = std::max(
        std::max(std::fabs(double(x.m_origin) + double(x.m_length)), std::fabs(double(x.m_origin))),
        std::max(std::fabs(double(y.m_origin) + double(y.m_length)),
                 std::fabs(double(y.m_origin))));
    const double scaled = std::fabs(SI::kMagnitudeShare * magnitude);
    if (scaled == 0.0)
    {
        return 0.0f;
    }
    return static_cast<float>(std::pow(10.0, std::floor(std::log10(scaled))));
}

qvvSolidIntersectorBase::qvvSolidIntersectorBase(
    const qvVeskanVerifier::FieldCoordinateScaling& x,
    const qvVeskanVerifier::FieldCoordinateScaling& y,
    const qvvSolidIntersectorStaticOptions& staticOptions)
    : qvvSolidIntersectorInterface(staticOptions), m_scalingX(x),
      m_scalingY(y, staticOptions.m_interleaving.IsColumnTiled() ? FieldInterleaving()
                                                                 : staticOptions.m_interleaving),
      m_currentOptions(staticOptions, false, qvvCuttingResultContext(),
                       qvvExtFieldRenderUpdateProxy())
{
    // Reads the two scaling members, so it has to follow their initialization. Both scan axes
    // start with this enlargement, and UpdateScanTolerance can lower it for a move.
    m_baseTolerance = ComputeMagnitudeTolerance(m_scalingX, m_scalingY);
    m_scanContainer.m_x.m_scaling = m_scalingX;
    m_scanContainer.m_x.m_enlargement = m_baseTolerance;
    m_scanContainer.m_y.m_scaling = m_scalingY;
    m_scanContainer.m_y.m_enlargement = m_baseTolerance;
    m_slopeStep = SI::kSlopeStepShare * std::min(x.m_step, y.m_step);
}

// An open sweep is not finished here: the derived part that implements FinishSweep is already
// destroyed at this point.
qvvSolidIntersectorBase::~qvvSolidIntersectorBase()
{
    const std::shared_ptr<const qvvEngineDebug> debug = qvvEngineDebug::GetInstance();
    if (debug->PrintIntersectorCreation && debug->ShowDebugMessages)
    {
        const void* address = this;
        std::ostringstream flushes;
        flushes << "Flush called " << m_flushCount << " times for intersector " << address << "!";
        QVV_DEBUG_LOG(flushes.str());
        std::ostringstream subtractions;
        subtractions << "Subs with applyImmidiatly: " << m_applyImmediatelyCount << " / "
                     << m_subtractionCount << " for intersector " << address << "!";
        QVV_DEBUG_LOG(subtractions.str());
    }
    for (SI::Solid::qvvSweeper* sweeper : m_sweepers)
    {
        delete sweeper;
    }
}

void qvvSolidIntersectorBase::AddSweeper(SI::Solid::qvvSweeper* sweeper)
{
    const float bottom = sweeper->GetDistToTip();
    const float top = sweeper->GetHeight() + bottom;
    // The first sweeper sets both bounds, because the initial zeros would otherwise count as a
    // bottom and a top. A lone sweeper with bottom 5 and height 15 gives 5, 20 and a span of 15,
    // not 20.
    if (m_sweepers.empty())
    {
        m_lowestBottom = bottom;
        m_highestTop = top;
    }
    m_lowestBottom = std::min(bottom, m_lowestBottom);
    m_highestTop = std::max(top, m_highestTop);
    m_sweepers.push_back(sweeper);
    m_largestRadius = std::max(sweeper->GetRadius(), m_largestRadius);
    // Measured from the lowest bottom, whatever order the sweepers come in.
    m_heightSpan = std::max(m_highestTop - m_lowestBottom, m_heightSpan);
}

void qvvSolidIntersectorBase::FinishOpenSweep()
{
    if (m_sweepOpen)
    {
        // Cleared before the call, so that a nested call finds no open sweep.
        m_sweepOpen = false;
        FinishSweep();
    }
}

void qvvSolidIntersectorBase::AfterMove(const qvvPosition&, const qvvPosition&, float) {}

// Limits the enlargement c so that a sideways shift by c changes the height along the move by at
// most the slope step. With a slope step of 0.01, a base tolerance of 0.001, dx = 1 and dz = 100,
// the test 0.01 < 0.1 holds and c becomes 0.0001; over that distance the height changes by 0.01.
void qvvSolidIntersectorBase::UpdateScanTolerance(const Point& p0, const Point& p1)
{
    float c = m_baseTolerance;
    const float dz = std::fabs(p1.z - p0.z);
    const float dx = std::fabs(p1.x - p0.x);
    // Comparing products instead of quotients keeps a level move out of the division, as dz = 0
    // makes the right side zero.
    if (dx > SI::kMoveComponentZero && dx * m_slopeStep < dz * c)
    {
        c = dx * m_slopeStep / dz;
    }
    const float dy = std::fabs(p1.y - p0.y);
    // Compares with the c that x may have lowered already, so the stricter axis wins.
    if (dy > SI::kMoveComponentZero && dy * m_slopeStep < dz * c)
    {
        c = dy * m_slopeStep / dz;
    }
    m_scanContainer.m_x.m_enlargement = c;
    m_scanContainer.m_y.m_enlargement = c;
}

qvvSolidIntersectionResult qvvSolidIntersectorBase::Intersect(
    qvvSolidIntersectionResult& result, const qvvRevolvedLinearToolTrace& move,
    const qvvCutMarker* marker, qvvSolidIntersectorSubtractionOptions& options)
{
    ++m_subtractionCount;
    if (options.m_applyImmediately != 0 || options.m_alwaysApplyImmediately != 0)
    {
        ++m_applyImmediatelyCount;
    }
    m_currentOptions = options;
    ResetChanged();

    Point p0 = move.GetStartPoint();
    Point a0 = move.GetStartAxis();
    Point p1 = move.GetEndPoint();
    Point a1 = move.GetEndAxis();
    if (m_hasLastPose)
    {
        if (SquaredDistance(p0, m_lastEndPosition) <= SI::kChainPositionSquared)
        {
            p0 = m_lastEndPosition;
        }
        if (SquaredDistance(a0, m_lastEndAxis) <= SI::kChainAxisSquared)
        {
            a0 = m_lastEndAxis;
        }
    }
    // Has to come after the chaining above, so that the end is snapped to the start that is really
    // used.
    SnapEndToStart(p0, p1);
    SnapAxisComponents(a0);
    SnapAxisComponents(a1);

    // A refused axis throws here, before the chain state changes.
    const qvvSolidPosition start(p0, a0);
    const qvvSolidPosition end(p1, a1);

    UpdateScanTolerance(p0, p1);
    const bool chained =
        m_hasLastPose && SameExactly(p0, m_lastEndPosition) && SameExactly(a0, m_lastEndAxis);
    if (!chained && m_sweepOpen)
    {
        m_sweepOpen = false;
        FinishSweep();
    }
    m_lastEndPosition = p1;
    m_lastEndAxis = a1;
    m_hasLastPose = true;
    // Saved now because CutAlongMove resets the changed state; the flag is ORed back into the
    // result below.
    const bool finished = HasChanged();

    CutAlongMove(result, start, end, marker, options, !chained);

    m_sweepOpen = result.m_sweepOpen;
    if (result.m_skipped)
    {
        // Without a last pose the next move cannot chain, so it is cut as a new sweep even if it
        // starts exactly here.
        m_hasLastPose = false;
    }
    result.m_changed = result.m_changed || finished;
    const qvvRevolvedLinearToolTrace trace(p0, a0, p1, a1);
    AfterMove(trace.GetStartPosition(), trace.GetEndPosition(),
              marker != nullptr ? marker->m_value : 0.0f);
    m_cutSinceReport = true;
    return result;
}

void qvvSolidIntersectorBase::CutAlongMove(qvvSolidIntersectionResult& result,
                                           const qvvSolidPosition& start,
                                           const qvvSolidPosition& end, const qvvCutMarker* marker,
                                           const qvvSolidIntersectorSubtractionOptions& options,
                                           bool newSweep)
{
    ResetChanged();
    if (m_sweepers.empty())
    {
        SetRangeUnbounded();
    }
    else if (UsesRangeBounding())
    {
        // The box starts at the lowest sweeper bottom and spans the height of all sweepers
        // together, so one range serves the whole tool.
        const qvvSolidPosition b0 = start.OffsetAlongAxis(m_lowestBottom);
        const qvvSolidPosition b1 = end.OffsetAlongAxis(m_lowestBottom);
        const Point a0 = start.GetOrientation().GetVector();
        const Point a1 = end.GetOrientation().GetVector();
        SetRangeFromBox(ComputeSweptToolBox(b0.GetPosition(), b1.GetPosition(), a0, a1,
                                            m_largestRadius, m_heightSpan));
        const bool axisChanges = !IsZeroVector(a0 - a1);
        if (!GetRange().IsEmpty() && !AcceptsBoundedRange(options, axisChanges))
        {
            SetRangeToWholeField();
        }
    }
    else
    {
        SetRangeToWholeField();
    }

    if (GetRange().IsEmpty())
    {
        // Setting the marker may flush material of earlier moves, which must not be confined to
        // the empty range of this one.
        SetRangeToWholeField();
        SetCutMarker(marker);
        for (SI::Solid::qvvSweeper* sweeper : m_sweepers)
        {
            sweeper->Start(end.OffsetAlongAxis(sweeper->GetDistToTip()));
        }
        result = qvvSolidIntersectionResult();
        result.m_skipped = true;
        // Taking the marker may flush what earlier moves left buffered.
        result.m_changed = HasChanged();
        return;
    }
    CutMove(result, start, end, options, newSweep, marker);
}

qvvSolidIntersectorFlushResult qvvSolidIntersectorBase::Flush()
{
    ++m_flushCount;
    ResetChanged();
    if (m_sweepOpen)
    {
        m_sweepOpen = false;
        FinishSweep();
    }
    // Comes after FinishSweep, so that whatever finishing the sweep adds to the buffer is written
    // too.
    ApplyBuffered();
    qvvSolidIntersectorFlushResult result;
    result.m_changed = HasChanged();
    // Repeated flushes without a move in between report once.
    if (m_cutSinceReport)
    {
        ReportStatistics();
        m_cutSinceReport = false;
    }
    return result;
}

} // namespace Verifier
