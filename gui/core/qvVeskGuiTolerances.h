#pragma once

namespace veskgui
{

// A tool tip that moved less than this (single precision) has not left its
// coordinate.
constexpr float kStopChangeTolerance = 1e-6f;
// The tool tip is a float: a stop value's window is widened by this many
// units of float resolution at the value, so that its ends (10.4 and 10.6
// around 10.5) stop as typed.
constexpr float kStopValueResolutionUnits = 4.0f;

// A move slider segment's values per pixel this close to 0 show its start
// on every pixel.
constexpr double kSliderScaleZero = 1e-12;
// A trackbar range wider than 32 bits by more than this factor is scaled.
constexpr double kSliderRangeFactorMinimum = 1.000000000001;
// A range factor this close to 0 or 1 leaves the range unscaled.
constexpr double kSliderRangeFactorTolerance = 1e-12;

// A collision margin this close to 0 is no margin.
constexpr double kReportMarginZero = 1e-12;
// Decimals of the margins in a collision's report text.
constexpr int kReportMarginDecimals = 3;

} // namespace veskgui
