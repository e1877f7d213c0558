#pragma once

// Tolerances and factors of the machine model.

namespace veskan
{

// Two values of a discrete axis count as equal, and a value as on a limit,
// within this distance.
constexpr double kValidatorValueTolerance = 1e-12;
// A stepped axis value lies on a step when its remainder is this close to
// zero or to the step.
constexpr double kValidatorStepTolerance = 1e-5;

// A direction no longer than this cannot be normalised.
constexpr float kAxisDirectionZero = 1e-12f;
// Mesh scale factors not above this are refused.
constexpr float kMeshScaleFactorZero = 1e-12f;
// Mesh scale factors this close to 1 leave the mesh as it is.
constexpr float kMeshScaleUnitTolerance = 1e-6f;

} // namespace veskan
