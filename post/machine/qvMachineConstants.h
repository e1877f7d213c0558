#pragma once

namespace veskan
{

// Two values of a discrete axis count as equal, and a value as on a limit,
// within this distance.
constexpr double kValidatorValueTolerance = 1e-12;
// A stepped axis value lies on a step when its remainder is this close to
// zero or to the step.
constexpr double kValidatorStepTolerance = 1e-5;

} // namespace veskan
