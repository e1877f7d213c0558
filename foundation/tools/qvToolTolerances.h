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

} // namespace cadcam
