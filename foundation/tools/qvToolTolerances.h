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
