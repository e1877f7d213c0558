#pragma once

#include "verifier/workpiece/qvvSolidIntersectorMap.h"

namespace cadcam
{
template <class T> class qv2dContour;
template <class T> class qv2dPolyLine;
} // namespace cadcam

namespace Verifier
{

class qvvListSurface;
class qvvToolElement;

// The factory callbacks of the intersector maps: each builds the intersector
// of one tool element for a workpiece kind, owned by the caller, or throws.
namespace qvvSolidIntersectorFactory
{

// Analytic 3-axis intersectors for a height field, one per primitive of the
// element's decomposition that is wider than every one below it.
qvvSolidIntersectorInterface*
Create3xIntersectors(const qvvToolElement& element,
                     const qvvSolidIntersectorSubtractionOptions& options,
                     const qvvSolidIntersectorMap::Context& context);
// One sweeping intersector for a height field.
qvvSolidIntersectorInterface*
CreateOneSidedIntersectors(const qvvToolElement& element,
                           const qvvSolidIntersectorSubtractionOptions& options,
                           const qvvSolidIntersectorMap::Context& context);
// Two-sided intersectors, one per convex part of the element's profile, for
// one view of an extended field.
qvvSolidIntersectorInterface*
CreateTwoSidedIntersectors(const qvvToolElement& element,
                           const qvvSolidIntersectorSubtractionOptions& options,
                           const qvvSolidIntersectorMap::Context& context);
// The wire intersector of a wire element (radius half its diameter) for one
// view of an extended field.
qvvSolidIntersectorInterface*
CreateWireIntersector(const qvvToolElement& element,
                      const qvvSolidIntersectorSubtractionOptions& options,
                      const qvvSolidIntersectorMap::Context& context);

// Moves the contour (x = radius, y = height) outward by distance (inward when
// negative), polygonised within the tolerance and closed to the axis. When
// offsetting fails the contour stays as it was.
void OffsetToolContour(cadcam::qv2dContour<double>& contour, double distance, double tolerance);
// Adds the points on the axis at the first and the last height where the
// polyline does not already start or end on it.
void ExtendContourToAxis(cadcam::qv2dPolyLine<double>& polyline);

// The tolerance the contours of an element are polygonised, offset, split and
// swept with: the cell size times "ToolContourToleranceMultiplier".
double GetContourTolerance(float cellSize);
double GetContourTolerance(const qvvListSurface& surface);

} // namespace qvvSolidIntersectorFactory

} // namespace Verifier
