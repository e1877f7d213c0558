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

} // namespace veskgui
