#pragma once

namespace veskan
{

// Degrees to radians as the axes convert them, digit for digit.
constexpr double kAxisDegToRad = 0.017453292519943295;
// A direction no longer than this cannot be normalised.
constexpr float kAxisDirectionZero = 1e-12f;
// Mesh scale factors not above this are refused.
constexpr float kMeshScaleFactorZero = 1e-12f;
// Mesh scale factors this close to 1 leave the mesh as it is.
constexpr float kMeshScaleUnitTolerance = 1e-6f;

} // namespace veskan
