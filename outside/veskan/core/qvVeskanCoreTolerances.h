#pragma once

namespace veskan
{

// The distance below which collision detection reports a contact, in mm.
constexpr double kCollisionDetectionTolerance = 0.01;
// The chordal tolerance of posted tool paths, in millimetres.
constexpr double kTargetTolerance = 0.01;
constexpr double kMillimetresPerInch = 25.4;
// Posted values are floats: a value this close to an axis limit is within it.
constexpr double kAxisLimitTolerance = 1e-4;
// The verifier's cell size: the stock's longest side in this many cells, but
// no finer than the finest precision (mm), or a long stock fills the memory.
constexpr double kVerificationCellsAlongStock = 500.0;
constexpr double kFinestVerificationPrecision = 0.1;

} // namespace veskan
