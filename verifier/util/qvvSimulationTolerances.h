#pragma once

namespace Verifier
{

// An axis component below this is rounding noise.
constexpr float kAxisSnapTolerance = 1e-6f;
// Trace parameters at or below this are the start, at or above the end.
constexpr float kTraceStartLimit = 1e-6f;
constexpr float kTraceEndLimit = 0.999999f;
// Lengths, pitches and offsets at or below this count as zero.
constexpr float kTraceLengthTolerance = 1e-6f;
// Axis tests of revolved traces (parallel axes, vertical axes, axial moves).
constexpr float kTraceAxisTolerance = 1e-6f;

// A helical thread's last arc shorter than this angle (radians) is cut
// straight: its end then lies on the last quarter point, and rounding could
// put it behind that point and make the arc a full turn.
constexpr double kThreadEndArcAngle = 1e-4;

} // namespace Verifier
