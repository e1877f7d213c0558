#pragma once

#include <cstdint>

namespace cadcam
{

// Lengths at or below this count as zero (normalisation, near-zero tests).
constexpr double kZeroLength = 1e-12;
// Two positions coincide when their squared distance is below this.
constexpr double kZeroSquaredLength = 1e-24;
// Segment-to-segment distance: below this determinant the segments are parallel.
constexpr double kParallelDeterminantDouble = 1e-12;
constexpr float kParallelDeterminantFloat = 1e-6f;
// A removed polyline point touches the box when it lies this close to a bound.
constexpr double kBoxTouch = 1e-12;
// Comparison slack of IsGreaterEps.
constexpr double kGreaterEps = 1e-12;
// The helix sweep counts as zero when its cosine is this close to 1.
constexpr double kHelixZeroSweepCosine = 1e-12;
// The chord deviation takes a second derivative root only above this discriminant.
constexpr double kDoubleRootDiscriminant = 1e-12;
// A derivative coefficient below this makes the derivative linear (chord deviation).
constexpr double kZeroCoefficient = 1e-12;

// Consecutive points of a 2d chain closer than this are one point.
constexpr double kDuplicatePoint2d = 1e-12;
// The silhouette extractor's tolerance on x and on arc angles.
constexpr double kSilhouetteTolerance = 1e-12;
// A counter-clockwise arc ending at or beyond this reaches the angle 360.
constexpr double kSilhouetteFullTurn = 359.999999999999;
// Coefficient of a parabola without height: the limit of a very flat one.
constexpr double kFlatParabolaCoefficient = 1000.0;

constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kRadiansToDegrees = 57.29577951308232;
constexpr double kFullTurnDegrees = 360.0;
constexpr double kQuarterTurnDegrees = 90.0;

// Largest number of polygonizer steps before the point count is doubled.
constexpr uint32_t kMaxPolygonizerSteps = 1073741823u;

// Meshes: two float positions coincide when their squared distance is at most
// kZeroSquaredLength; the outward ray test works with this float tolerance ...
constexpr float kMeshRayEps = 1e-5f;
// ... accepts barycentric coordinates up to this value ...
constexpr float kMeshRayBarycentricMax = 1.00001f;
// ... and calls a hit ambiguous above this one (or below kMeshRayEps).
constexpr float kMeshRayBarycentricAmbiguous = 0.99999f;
// One third, as the float the centroid of the first attempt is weighted with.
constexpr float kMeshCentroidWeight = 0.33333334f;
// Attempts of the outward ray test before the last count decides.
constexpr int kMeshRayAttempts = 1000;
// Slack on the cosine of the crease angle when corners are joined.
constexpr double kCreaseCosineSlack = 1e-12;

// Bound segments: slack of the parameter overlap, the shrinking of a covered
// part and the subtraction of free intervals.
constexpr double kBoundSegmentSlack = 1e-12;

// Helix move checker: angles about the axis this far below 0 still count as
// the helix start; further below they wrap to the end of the turn.
constexpr double kHelixAngleWrapTolerance = 1e-12;

} // namespace cadcam
