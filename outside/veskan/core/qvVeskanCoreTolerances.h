#pragma once

namespace veskan
{

// The distance below which collision detection reports a contact, in mm.
constexpr double kCollisionDetectionTolerance = 0.01;
constexpr double kMillimetresPerInch = 25.4;
// Posted values are floats: a value this close to an axis limit is within it.
constexpr double kAxisLimitTolerance = 1e-4;

} // namespace veskan
