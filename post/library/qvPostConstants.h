#pragma once

namespace post
{

// Degrees and radians as the posting converts them, digit for digit.
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
constexpr double kPi = 3.141592653589793;
// Given for a pole angle tolerance, snap angle or slack: the posting
// parameters' own pole angle tolerance is taken.
constexpr double kUseParameterTolerance = 1e308;

} // namespace post
