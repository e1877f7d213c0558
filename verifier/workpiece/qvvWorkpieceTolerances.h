#pragma once

namespace Verifier
{

// Heights and markers that stand for "nothing there".
constexpr float kMissingHeight = 3e38f;
constexpr float kUnsetMarker = -2147483648.0f;
// Deviation marker of a boundary whose deviation cannot be given.
constexpr float kNoDeviationMarker = 2147483648.0f;

// Vertex colouring: the divisor of an orientation change on a move without
// translation.
constexpr double kZeroTranslationLength = 0.0001;

// Element comparisons of the chunk and edge code.
constexpr float kElementTolerance6 = 1e-6f;

// An interval whose end lies below its start by less than this is a point.
constexpr float kInvertedIntervalSlack = 1e-4f;
// A boundary normal with |z| at or below this has no side yet ...
constexpr float kFlatNormalZ = 1e-6f;
// ... and is tilted by this much towards the side the boundary needs.
constexpr float kTiltedNormalZ = 1e-5f;
// Range searches catch boundaries this close outside the range.
constexpr float kRangeSearchSlack = 1e-5f;
// Boundaries of one orientation closer than this are one boundary after a fill.
constexpr float kNearDuplicateHeight = 1e-4f;
// Orientation flips only beyond this much of the wrong sign.
constexpr float kOrientTolerance = 1e-6f;
// Two-sided fills: a normal flatter than this gets this z of the needed sign.
constexpr float kTwoSidedFlatNormalZ = 1e-4f;
// Closing boundary of an odd two-sided nail: relative offset, at least the
// smallest normal float.
constexpr float kCloseOffsetFactor = 1e-6f;
constexpr float kCloseOffsetMinimum = 1.1754944e-38f;
// Cut tolerance of a field: this fraction of its largest box extent.
constexpr float kBoxToleranceFactor = 1e-5f;

// Workpiece helpers: 2d directions and zero tests.
constexpr float kZeroVectorTolerance6 = 1e-6f;
// Segment distances: lines are parallel below this denominator, a segment
// shorter than the root of this is a point.
constexpr double kParallelSegmentDenominator = 1e-8;
constexpr double kDegenerateSegmentSquaredLength = 1e-12;

// Point-in-contour test of the list surface: a contour segment this close to
// the test segment meets it; meeting points, contour vertices and the tested
// point closer than the second value are one point.
constexpr float kContourMeetingDistance = 0.001f;
constexpr float kContourPointTolerance = 1e-4f;

// Offset-mesh solids: nail intervals closer than this are one interval ...
constexpr float kOffsetIntervalJoin = 1e-6f;
// ... a cylinder axis component below this is taken as 0 ...
constexpr float kOffsetAxisComponentZero = 1e-6f;
// ... and a face whose squared plane normal is below this has no plane.
constexpr float kOffsetFaceDegenerateNormal2 = 1e-12f;

// Cross-view chunk unification: a line of the other view crosses a segment
// only this far inside it.
constexpr float kUnifyCrossingSlack = 1e-6f;

// Cell healer: the cut tolerance is this fraction of the largest axis length,
// and neither tolerance exceeds this fraction of the smallest step.
constexpr float kHealCutToleranceFactor = 1e-4f;
constexpr float kHealStepFraction = 0.9f;
// A boundary moved across a grid line lands this far (relative, at least the
// smallest normal float) beyond it.
constexpr float kHealShiftFactor = 1e-6f;
constexpr float kHealShiftMinimum = 1.1754944e-38f;
// Reach of the tangent meeting in steps (the cell diagonal).
constexpr float kHealReachFactor = 1.41421f;
// A normal component this small has no direction for the tangent height.
constexpr float kHealFlatComponent = 1e-6f;

// Meeting of two tangent lines: normals this close to (anti)parallel have no
// meeting point, and the limits are widened by the second value.
constexpr float kLinesParallelTolerance = 1e-6f;
constexpr float kLinesLimitSlack = 1e-6f;

// Volume selection: the smallest radius is this many of the larger grid step,
// so the nearest line of a point inside the grid is always within it.
constexpr float kSelectionRadiusStepFactor = 1.1f;

// Height field: a mesh face whose normal z is below this is seen edge-on
// from above and covers no node.
constexpr float kVerticalFaceNormalZ = 1e-5f;

// Intersector options: static tool offsets closer than this are the same
// offset.
constexpr float kToolOffsetTolerance = 1e-6f;

} // namespace Verifier
