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
// SafeAcos: arguments beyond +-1 by more than this are treated as outside the domain ...
constexpr double kAcosDomainSlack = 1e-12;
// ... and arguments this close to +-1 snap to 0 or pi.
constexpr double kAcosSnap = 1e-10;
// The helix sweep counts as zero when its cosine is this close to 1.
constexpr double kHelixZeroSweepCosine = 1e-12;
// The chord deviation takes a second derivative root only above this discriminant.
constexpr double kDoubleRootDiscriminant = 1e-12;
// A derivative coefficient below this makes the derivative linear (chord deviation).
constexpr double kZeroCoefficient = 1e-12;

constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kRadiansToDegrees = 57.29577951308232;
constexpr double kFullTurnDegrees = 360.0;

// Largest number of polygonizer steps before the point count is doubled.
constexpr uint32_t kMaxPolygonizerSteps = 1073741823u;

} // namespace cadcam
