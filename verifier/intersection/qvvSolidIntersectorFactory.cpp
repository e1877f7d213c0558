/*
 * Turns the profile contour of a tool element into intersectors that can cut a workpiece. The
 * one-sided path offsets the profile, splits it to be y-monotone and fills a single intersector
 * with sweepers. The two-sided path also divides the profile into parts and gathers one
 * intersector per part in a collection, while the wire path needs nothing but the diameter.
 * Contours are approximated within a tolerance derived from the cell size. The creating functions
 * return raw pointers, which the caller has to delete.
 */
#include "verifier/intersection/qvvSolidIntersectorFactory.h"

#include "foundation/cadcam/qv2dGeometryYMonotoneSplitter.h"
#include "foundation/cadcam/qv2dPolygonOffseter.h"
#include "foundation/geometry/qv2dContour.h"
#include "foundation/geometry/qv2dGeometryPolygonizer.h"
#include "foundation/geometry/qv2dMonotoneContourConvexSplitter.h"
#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvException.h"
#include "verifier/intersection/qvvIntermediateFieldPool.h"
#include "verifier/intersection/qvvSIUndercutChecker.h"
#include "verifier/intersection/qvvSolidIntersectorCollection.h"
#include "verifier/intersection/qvvSolidIntersectorOneSide.h"
#include "verifier/intersection/qvvSolidIntersectorTwoSides.h"
#include "verifier/intersection/qvvToolPartContourToSISweepers.h"
#include "verifier/intersection/qvvWireIntersector.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/util/qvvToolElement.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"
#include "verifier/workpiece/qvvIntersectionStructure.h"
#include "verifier/workpiece/qvvListSurface.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>

namespace Verifier
{
namespace qvvSolidIntersectorFactory
{

namespace
{

// A distance this small moves nothing; a point this close to the axis is on it.
constexpr double kNoDistance = 1e-12;
constexpr double kOnAxis = 1e-12;
// Tool offsets up to this are no offset.
constexpr float kNoToolOffset = 1e-6f;
// Views whose direction code is below this are the side views of a 3-view
// field: a 3-axis move there needs no split of the profile.
constexpr int32_t kFirstViewCode = 2;

bool PrintsCreation()
{
    const std::shared_ptr<const qvvEngineDebug> debug = qvvEngineDebug::GetInstance();
    return debug->PrintIntersectorCreation && debug->ShowDebugMessages;
}

std::string AddressText(const void* address)
{
    std::ostringstream text;
    text << address;
    return text.str();
}

qvvFieldWorkpiece& FieldWorkpieceOf(const qvvSolidIntersectorMap::Context& context)
{
    // The cast yields null both for a missing workpiece and for one of another type, so the one
    // test below covers both.
    qvvFieldWorkpiece* workpiece = dynamic_cast<qvvFieldWorkpiece*>(context.m_workpiece);
    if (workpiece == nullptr)
        misc::ThrowNullPointerAccess();
    return *workpiece;
}

qvvListSurface& SurfaceOf(const qvvSolidIntersectorMap::Context& context)
{
    if (context.m_surface == nullptr)
        misc::ThrowNullPointerAccess();
    return *context.m_surface;
}

// Returns a copy, which lets callers assign the result to the very contour they passed in.
cadcam::qv2dContour<double> SplitToYMonotoneOrThrow(const cadcam::qv2dContour<double>& profile)
{
    const misc::qvAutoPointer<cadcam::qv2dContour<double>> monotone =
        cadcam::SplitToYMonotone(profile);
    if (monotone.IsNull())
        misc::ThrowNullPointerAccess();
    return *monotone;
}

} // namespace

double GetContourTolerance(float cellSize)
{
    return static_cast<double>(cellSize) *
           qvvEngineDebug::GetInstance()->ToolContourToleranceMultiplier;
}

double GetContourTolerance(const qvvListSurface& surface)
{
    // The finer axis decides: steps of 0.1 and 0.05 with a multiplier of 0.5 give a tolerance of
    // 0.025.
    return GetContourTolerance(
        std::min(surface.GetXScaling().m_step, surface.GetYScaling().m_step));
}

// Adds the flat end faces that lead to the axis x = 0. A profile (5,0), (5,20) becomes (0,0),
// (5,0), (5,20), (0,20); an end that already lies on the axis gets no extra point.
void ExtendContourToAxis(cadcam::qv2dPolyLine<double>& polyline)
{
    const cadcam::qv2dPolyLine<double>::PointList& points = polyline.GetPoints();
    if (points.empty())
        return;
    // Both ends are copied by value, because the list behind the reference changes with the
    // insertion below.
    const cadcam::qv2dPoint<double> first = *points.front();
    const cadcam::qv2dPoint<double> last = *points.back();
    if (std::fabs(first.GetX()) > kOnAxis)
        polyline.InsertPoint(misc::qvAutoPointer<cadcam::qv2dPoint<double>>(
                                 new cadcam::qv2dPoint<double>(0.0, first.GetY())),
                             points.cbegin());
    if (std::fabs(last.GetX()) > kOnAxis)
        polyline.AddPoint(cadcam::qv2dPoint<double>(0.0, last.GetY()));
}

// Replaces the contour only after the offset has succeeded; on any failure the caller keeps the
// contour it passed in and gets no error, just a debug message.
void OffsetToolContour(cadcam::qv2dContour<double>& contour, double distance, double tolerance)
{
    if (std::fabs(distance) <= kNoDistance)
        return;
    // The sign of the distance goes into this flag alone; the offseter receives the magnitude.
    const int32_t outside = distance >= 0.0 ? 1 : 0;
    misc::qvAutoPointer<cadcam::qv2dContour<double>> result;
    try
    {
        cadcam::qv2dPolyLine<double> polyline;
        cadcam::PolygonizeGeometry(contour, polyline, tolerance);
        // Done before offsetting, so that the end faces are part of the outline being offset.
        ExtendContourToAxis(polyline);
        const cadcam::qv2dPolygonOffseter<double> offseter(1, 1, outside);
        result = offseter.Offset(polyline, std::fabs(distance));
    }
    catch (...)
    {
        QVV_DEBUG_LOG("Some exceptions occured while offsetting the tool-contour!");
        // An exception ends in the same null result as a failed offset, so the check below handles
        // both.
        result = misc::qvAutoPointer<cadcam::qv2dContour<double>>();
    }
    if (result.IsNull() || result->IsEmpty())
    {
        QVV_DEBUG_LOG("Warning: Could not offset tool-contour, using non-offsetted contour!");
        return;
    }
    contour = *result;
}

qvvSolidIntersectorInterface*
CreateOneSidedIntersectors(const qvvToolElement& element,
                           const qvvSolidIntersectorSubtractionOptions& options,
                           const qvvSolidIntersectorMap::Context& context)
{
    qvvFieldWorkpiece& workpiece = FieldWorkpieceOf(context);
    const double tolerance = GetContourTolerance(workpiece.GetPrecision());
    cadcam::qv2dContour<double> profile;
    element.GetProfileContours(profile, nullptr, nullptr);
    if (std::fabs(options.m_toolOffset) > kNoToolOffset)
        OffsetToolContour(profile, options.m_toolOffset, tolerance);
    // Comes after the offset, because the offset replaces the contour and could undo an earlier
    // split.
    profile = SplitToYMonotoneOrThrow(profile);

    // The smart pointer frees the intersector and the sweepers it has taken over if creating
    // further sweepers throws.
    std::unique_ptr<qvvSolidIntersectorOneSide> intersector(
        new qvvSolidIntersectorOneSide(workpiece, options));
    qvvToolPartContourToSISweepers<qvvSolidIntersectorOneSide>::CreateSweepers(
        profile, *intersector, tolerance);
    if (PrintsCreation())
        QVV_DEBUG_LOG("Created one-sided intersectors at " + AddressText(intersector.get()) +
                      " for tool-element " + std::to_string(element.GetType()));
    return intersector.release();
}

qvvSolidIntersectorInterface*
CreateTwoSidedIntersectors(const qvvToolElement& element,
                           const qvvSolidIntersectorSubtractionOptions& options,
                           const qvvSolidIntersectorMap::Context& context)
{
    qvvListSurface& surface = SurfaceOf(context);
    if (PrintsCreation())
        QVV_DEBUG_LOG("Creating two-sided intersectors for tool-element " +
                      std::to_string(element.GetType()));
    const double tolerance = GetContourTolerance(surface);
    cadcam::qv2dContour<double> profile;
    element.GetProfileContours(profile, nullptr, nullptr);
    profile = SplitToYMonotoneOrThrow(profile);
    if (std::fabs(options.m_toolOffset) > kNoToolOffset)
    {
        // The offset yields a new contour that need not be y-monotone any more, hence the second
        // split. Without an offset the first one is enough.
        OffsetToolContour(profile, options.m_toolOffset, tolerance);
        profile = SplitToYMonotoneOrThrow(profile);
    }

    typedef cadcam::qv2dMonotoneContourConvexSplitter<double> Splitter;
    Splitter splitter;
    misc::qvAutoPointer<Splitter::PartVector> parts;
    // The kind of move decides how finely the profile is divided. Moves not limited to three axes
    // need fully convex parts; three-axis moves get the whole profile as a single part in side
    // views and y-convex parts in the others.
    if (options.m_threeAxisMove == 0)
        parts = splitter.SplitConvex(profile, tolerance, tolerance);
    else if (surface.GetNailAxis() < kFirstViewCode)
    {
        parts = misc::qvAutoPointer<Splitter::PartVector>(new Splitter::PartVector());
        parts->push_back(misc::qvAutoPointer<cadcam::qv2dContour<double>>(
            new cadcam::qv2dContour<double>(profile)));
    }
    else
        parts = splitter.SplitYConvex(profile, tolerance, tolerance);
    if (parts.IsNull())
        misc::ThrowNullPointerAccess();

    qvvIntersectionStructure& structure =
        surface.GetIntersectionStructures().Get(options.m_interleaving);
    qvvIntermediateFieldPool* pool = structure.GetFieldPool();
    if (pool == nullptr)
        misc::ThrowNullPointerAccess();
    qvvSolidIntersectorStaticOptions staticOptions = options;
    // Asks for one buffer per part, so a profile split into three needs three. If the pool cannot
    // provide them, all parts apply their cuts immediately. This has to be settled before the
    // collection and its members are built: they share these options, and AppendIntersector
    // compares them.
    if (!pool->CanProvideFieldBuffers(static_cast<int32_t>(parts->size())))
        staticOptions.m_alwaysApplyImmediately = 1;

    std::unique_ptr<qvvSolidIntersectorCollection> collection(
        new qvvSolidIntersectorCollection(staticOptions));
    for (const misc::qvAutoPointer<cadcam::qv2dContour<double>>& part : *parts)
    {
        if (part.IsNull())
            misc::ThrowNullPointerAccess();
        std::unique_ptr<qvvSolidIntersectorTwoSides> intersector(
            new qvvSolidIntersectorTwoSides(surface, *pool, &structure.GetNailGroupField(),
                                            staticOptions, GetSilhouetteHeight(*part)));
        qvvToolPartContourToSISweepers<qvvSolidIntersectorTwoSides>::CreateSweepers(
            *part, *intersector, tolerance);
        if (PrintsCreation())
            QVV_DEBUG_LOG("Created convex part " + AddressText(intersector.get()));
        // The local pointer lets go only after the append has returned. If the append throws, the
        // intersector still belongs to this function and is freed here.
        collection->AppendIntersector(intersector.get());
        intersector.release();
    }
    return collection.release();
}

qvvSolidIntersectorInterface*
CreateWireIntersector(const qvvToolElement& element,
                      const qvvSolidIntersectorSubtractionOptions& options,
                      const qvvSolidIntersectorMap::Context& context)
{
    qvvListSurface& surface = SurfaceOf(context);
    // The intersector takes a radius, so the diameter is halved; no profile contour is read and no
    // sweepers are created here.
    return new qvvWireIntersector(surface, options, element.GetDiameter() / 2.0f);
}

} // namespace qvvSolidIntersectorFactory
} // namespace Verifier
