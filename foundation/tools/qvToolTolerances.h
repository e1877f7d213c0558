#pragma once

namespace cadcam
{

// Profile checks of holders and arbors.
constexpr double kToolProfileNegativeXTolerance = 1e-6;
constexpr double kToolProfileAxisTolerance = 1e-12;

// Basic lengths of typed tools.
constexpr double kToolLengthTolerance = 1e-6;
constexpr double kShoulderTolerance = 1e-12;

} // namespace cadcam

namespace cadcam
{

// Own parameters of the mill types.
constexpr double kMillParameterTolerance = 1e-6;
constexpr double kFaceMillMinTaperAngle = 0.1;
// Stored face mills rely on angles up to this limit being accepted.
constexpr double kFaceMillMaxTaperAngle = 90.000001;

// Shapes of the taper, dovetail, chamfer and barrel mills.
constexpr double kShapedMillCornerTolerance = 1e-6;
constexpr double kShapedMillFitTolerance = 1e-6;
constexpr double kShapedMillExactTolerance = 1e-12;
constexpr double kShapedMillMinTaperAngle = 0.1;
constexpr double kShapedMillMaxTaperAngle = 89.0;

// Drills, taps and boring tools.
constexpr double kDrillTipAngleMinimum = 1e-12;
constexpr double kDrillTipConeTolerance = 1e-6;
constexpr double kDrillCornerRadiusTolerance = 1e-6;

// Profile walk and part profile validation.
constexpr double kProfileWalkTolerance = 1e-6;
constexpr double kProfileAxisTolerance = 1e-12;

// Tool shaft walks: the shoulder starts below any height (a widened
// single-precision constant); a diameter grows only past the tolerance.
constexpr double kToolShaftShoulderStart = static_cast<double>(-3.0e38f);
constexpr double kToolShaftDiameterTolerance = 1e-12;

// Chaining of contour pieces, profile offsetting, revolving and tool meshes.
constexpr double kChainPointTolerance = 1e-12;
constexpr double kChainSearchStart = 1e308;
constexpr double kProfileOffsetMinDistance = 1e-12;
constexpr double kProfileOffsetAxisTolerance = 1e-5;
constexpr double kProfileOffsetJoinTolerance = 1e-5;
constexpr float kRevolveMinRadius = 1e-6f;
constexpr float kRevolveMinTolerance = 1e-6f;
constexpr int kRevolveMinSegments = 120;
// Caps the meridian count so that a tiny tolerance cannot ask for an
// unbounded number of copies.
constexpr int kRevolveMaxSegments = 10000;
constexpr double kMeshProfileAxisTolerance = 1e-6;
constexpr double kMeshEndDistance = 1e-6;

} // namespace cadcam

namespace cadcam
{

// Profile approximation of revolved tools.
constexpr double kApproximationTolerance = 1e-12;
// A root or arcsine argument out of range by no more than this is rounding.
constexpr double kApproximationRoundingTolerance = 1e-12;
// The generic tool's profile is extracted with this polygonising tolerance.
constexpr double kExtractorGenericChordTolerance = 0.1;

} // namespace cadcam

namespace cadcam
{

// Binary tool reading: lengths and coordinates compared while converting old
// streams.
constexpr double kBinaryToolTolerance = 1e-12;
// The taper mill's own diameter rule against twice its corner radius.
constexpr double kBinaryTaperDiameterTolerance = 1e-6;

// Profile polyline simplification.
constexpr double kSimplifyExact = 1e-12;
constexpr double kSimplifyMinBandTolerance = 1e-9;
constexpr double kSimplifySpikeAngle = 10.0;
constexpr double kSimplifyWalkTolerance = 2.1;
constexpr double kSimplifyMinReach = 1e-10;
constexpr double kSimplifyAbsent = 1e308;
constexpr int kSimplifyStepsPerPoint = 5;

} // namespace cadcam

namespace cadcam
{

// Revolved tool profiles: points closer than this are one point, and parts of
// the outline closer than this touch.
constexpr double kMeshProfileCrossingTolerance = 1e-9;

} // namespace cadcam
