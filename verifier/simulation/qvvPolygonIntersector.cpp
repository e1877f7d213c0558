/*
 * Turns a run of straight moves of an extruded insert into cuts on a grid of nails. Each contour
 * with points gets a lower and an upper sweeper, which write through scanners and contexts into
 * the two nail setters of one field borrowed from a pool. Intersect gives both sweepers of a
 * contour the same frames, and Flush closes the sweeps before it applies the field to the list
 * surface. The previous end frame and the checker's group carry over between calls and decide when
 * gathered sweeps must be written first, so moves have to arrive in path order.
 */
#include "verifier/simulation/qvvPolygonIntersector.h"

#include "foundation/geometry/PolygonizeToClosedPolyLine.h"
#include "foundation/misc/qvException.h"
#include "verifier/intersection/qvvIntersectionTolerances.h"
#include "verifier/intersection/qvvSolidIntersectorBase.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/util/qvvToolTrace.h"
#include "verifier/workpiece/qvvIntersectionStructure.h"
#include "verifier/workpiece/qvvListSurface.h"

#include <sstream>
#include <string>

namespace Verifier
{

namespace
{

typedef qvvPolygonIntersector::Point2 Point2;

const char* const kNotExtruded = "qvvPolygonIntersector can only handle extruded Solids!";
const char* const kIntersectorSource = "qvVerifierCore/src/qvvPolygonIntersector";
const int kStatisticsLine = 69;
// The chord tolerance of the contours' polygons.
const double kContourTolerance = 1.0;

// MakeContainer calls this in the first member initialiser, so PoolOf, which runs after it, can
// dereference the view without a check of its own.
const cadcam::qvExtrudedSolidDefinition<double>&
ExtrudedDefinition(const qvvPolygonIntersectorParameters& parameters)
{
    if (parameters.m_definition.IsNull() || parameters.m_view == nullptr)
        misc::ThrowNullPointerAccess();
    const auto* extruded = dynamic_cast<const cadcam::qvExtrudedSolidDefinition<double>*>(
        parameters.m_definition.GetPointer());
    if (extruded == nullptr)
        throw misc::qvException(0, kNotExtruded, nullptr);
    return *extruded;
}

// The contours as closed polylines; contours without points give none.
std::vector<cadcam::qv2dPolyLine<double>>
ContourPolylines(const qvvPolygonIntersectorParameters& parameters)
{
    const cadcam::qvExtrudedSolidDefinition<double>& definition = ExtrudedDefinition(parameters);
    std::vector<cadcam::qv2dPolyLine<double>> polylines;
    for (const cadcam::qv2dPolyLine<double>& contour : definition.GetContourSet().m_contours)
        if (contour.GetPointCount() != 0)
            polylines.push_back(cadcam::PolygonizeToClosedPolyLine(contour, kContourTolerance));
    return polylines;
}

qvvFieldScanContainer MakeContainer(const qvvPolygonIntersectorParameters& parameters)
{
    // The definition is checked before anything is reserved.
    ExtrudedDefinition(parameters);
    qvvFieldScanContainer container;
    container.m_x.m_scaling = parameters.m_view->GetXScaling();
    container.m_y.m_scaling =
        qvvInterleavedAxisScaling(parameters.m_view->GetYScaling(), parameters.m_interleaving);
    // One tolerance serves both axes. It is computed after the interleaving has gone into the y
    // scaling, and the constructor reads it back from the x axis as the sweepers' grid tolerance.
    const float tolerance =
        ComputeMagnitudeTolerance(container.m_x.m_scaling, container.m_y.m_scaling);
    container.m_x.m_enlargement = tolerance;
    container.m_y.m_enlargement = tolerance;
    return container;
}

qvvIntermediateFieldPool* PoolOf(const qvvPolygonIntersectorParameters& parameters)
{
    qvvIntermediateFieldPool* pool = parameters.m_view->GetIntersectionStructures()
                                         .Get(parameters.m_interleaving)
                                         .GetFieldPool();
    if (pool == nullptr)
        misc::ThrowNullPointerAccess();
    return pool;
}

qvvFieldCoordinateScanBounding_AABB GridBounds(const qvvFieldScanContainer& container)
{
    // The bounds are inclusive: 100 columns give 0 to 99. Rows are counted on the interleaved y
    // axis, not on the view's full one.
    qvvFieldCoordinateScanBounding_AABB bounds;
    bounds.m_colLo = 0;
    bounds.m_colHi = container.m_x.m_scaling.m_count - 1;
    bounds.m_rowLo = 0;
    bounds.m_rowHi = container.m_y.m_scaling.m_count - 1;
    return bounds;
}

float SquaredDistance(const cadcam::qvTPoint3d<float>& a, const cadcam::qvTPoint3d<float>& b)
{
    const cadcam::qvTPoint3d<float> d = a - b;
    return d.Dot(d);
}

// Whether a trace starting at `start` continues the one that ended at `end`.
bool Continues(const MATH::Frame<float>& end, const MATH::Frame<float>& start)
{
    if (SquaredDistance(end.m_position, start.m_position) > SI::kChainPositionSquared)
        return false;
    // Two axes settle the comparison, because the third is their cross product and agrees when
    // they do.
    for (const cadcam::qvTPoint3d<float>& axis :
         {cadcam::qvTPoint3d<float>(1, 0, 0), cadcam::qvTPoint3d<float>(0, 1, 0)})
        if (SquaredDistance(end.m_orientation.Rotate(axis), start.m_orientation.Rotate(axis)) >
            SI::kChainAxisSquared)
            return false;
    return true;
}

} // namespace

// The scanners only receive the addresses of the contexts here. The body fills the contexts before
// it builds the sweepers on those scanners.
qvvPolygonIntersector::qvvPolygonIntersector(const Parameters& parameters)
    : m_container(MakeContainer(parameters)), m_gridTolerance(m_container.m_x.m_enlargement),
      m_pool(PoolOf(parameters)), m_lowScanner(&m_lowContext), m_highScanner(&m_highContext),
      m_parameters(parameters)
{
    // Made before the buffer is reserved, so a failure here leaves nothing to hand back.
    const std::vector<cadcam::qv2dPolyLine<double>> polylines = ContourPolylines(parameters);
    m_field = m_pool->ReserveBuffer();
    // The destructor does not run for an object whose constructor throws, so the buffer has to be
    // returned here.
    try
    {
        m_lowContext = LowContext(&m_field->GetLowNailSetter(), &m_container);
        m_highContext = HighContext(&m_field->GetHighNailSetter(), &m_container);
        m_lowContext.m_bounding = GridBounds(m_container);
        m_highContext.m_bounding = m_lowContext.m_bounding;
        m_checker.AddCriterion(new SI::ThreadCutFromSideCriterion());
        for (const cadcam::qv2dPolyLine<double>& polyline : polylines)
        {
            m_lowerSweepers.emplace_back(
                new qvvPolygonSweeper(m_lowScanner, m_container, m_gridTolerance, polyline));
            m_upperSweepers.emplace_back(
                new qvvPolygonSweeper(m_highScanner, m_container, m_gridTolerance, polyline));
            for (const misc::qvAutoPointer<cadcam::qv2dPoint<double>>& point : polyline.GetPoints())
                m_joinedPolyline.emplace_back(static_cast<float>(point->GetX()),
                                              static_cast<float>(point->GetY()));
        }
    }
    catch (...)
    {
        m_pool->UnreserveBuffer(m_field);
        throw;
    }
}

qvvPolygonIntersector::~qvvPolygonIntersector()
{
    try
    {
        // The map flushes before it deletes; anyone else must not lose cuts.
        Flush();
    }
    catch (...)
    {
        QVV_DEBUG_LOG("Buffered polygon cuts lost at destruction.");
    }
    // Kept apart from the flush, so that a failed flush still hands the field back.
    try
    {
        m_pool->UnreserveBuffer(m_field);
        const std::shared_ptr<const qvvEngineDebug> debug = qvvEngineDebug::GetInstance();
        if (debug->PrintSolidNailCuts)
        {
            std::ostringstream line;
            line << "Debug-Stats for polygon-intersector " << static_cast<const void*>(this) << ":";
            qvvDebugLog(kIntersectorSource, kStatisticsLine, line.str());
            m_field->PrintStatistics();
        }
    }
    catch (...)
    {
    }
}

qvvSolidIntersectionResult
qvvPolygonIntersector::Intersect(const qvvGeneralLinearToolTrace& trace, const qvvCutMarker& marker,
                                 const qvvSolidIntersectorSubtractionOptions& options)
{
    // Stored before the flushes below, because Flush reads the render update from it: sweeps
    // gathered by earlier calls are written with this call's options.
    m_options = options;
    const MATH::Frame<float> start = trace.GetStartFrame();
    const MATH::Frame<float> end = trace.GetEndFrame();
    bool flushed = false;
    // The sweepers go on from the last end: a trace that starts elsewhere
    // (the next pass of a thread) would drag the insert through the gap.
    if (m_hasPreviousMove && !Continues(m_previousFrame, start))
    {
        flushed = Flush();
        m_hasPreviousMove = false;
    }
    if (!m_hasPreviousMove)
        m_checker.Reset();
    // The checker gets x and y only, so a change of direction in z alone does not reach it.
    const Point2 from(start.m_position.x, start.m_position.y);
    const Point2 to(end.m_position.x, end.m_position.y);
    const SI::qvvUndercutMoveParams_Polygon params(&from, &to);
    const int32_t group = static_cast<int32_t>(marker.m_value);
    if (m_checker.Check(group, params, !m_hasPreviousMove))
    {
        // The flush closes the sweepers but leaves them their last frame, so the coming sweep goes
        // on from there with a new start cap.
        if (m_pending)
            flushed = Flush() || flushed;
        // Also without buffered sweeps: the group must begin here, or every
        // later move would count as a reversal.
        m_checker.StartGroup(group, params);
    }
    // Set after the flushes above, which therefore run while the field still holds the previous
    // call's marker and result context.
    m_field->SetCutMarker(marker);
    m_field->SetCuttingResultContext(options.m_cuttingResult);
    const bool immediate = options.m_alwaysApplyImmediately != 0 || options.m_applyImmediately != 0;
    for (size_t i = 0; i < m_lowerSweepers.size(); ++i)
    {
        // Without this the very first sweep would take the end frame as its own start and draw
        // nothing, and a later run would start from the old end.
        if (!m_hasPreviousMove)
        {
            m_lowerSweepers[i]->SetFrame(start);
            m_upperSweepers[i]->SetFrame(start);
        }
        m_lowerSweepers[i]->Sweep(end);
        m_upperSweepers[i]->Sweep(end);
    }
    // Flush returns at once unless this is set, so it must come before the immediate branch.
    m_pending = true;
    qvvSolidIntersectionResult result;
    if (immediate)
    {
        // Flush stands first in the expression: with flushed already true, the other order would
        // skip the call and leave this move unwritten.
        result.m_changed = Flush() || flushed;
        m_checker.StartGroup(group, params);
    }
    else
    {
        result.m_reserved = true;
        result.m_buffered = true;
        result.m_sweepOpen = true;
    }
    m_previousFrame = end;
    m_hasPreviousMove = true;
    m_pending = !immediate;
    return result;
}

// Closing comes first because it adds the end caps to the field. The changed flag is reset just
// before the write, so the answer covers this write alone. If the write throws, the sweeps stay
// pending, and closing the sweepers again draws nothing.
bool qvvPolygonIntersector::Flush()
{
    if (!m_pending)
        return false;
    for (size_t i = 0; i < m_lowerSweepers.size(); ++i)
    {
        m_lowerSweepers[i]->Close();
        m_upperSweepers[i]->Close();
    }
    m_field->ResetChanged();
    m_field->ApplyToListSurface(m_options.m_renderUpdate);
    m_pending = false;
    return m_field->HasChanged();
}

void qvvPolygonIntersector::Reset()
{
    Flush();
    // Makes the next Intersect reset the checker and place the sweepers anew, even if its trace
    // starts exactly at the old end.
    m_hasPreviousMove = false;
}

} // namespace Verifier
