#pragma once

// Tolerances of the topology kit, shared by all of its classes.

namespace Korbel
{

// Float comparisons and float quaternion degeneracy.
constexpr float kFloatKitTolerance = 1e-4f;
// Squared lengths treated as zero by the cube topology.
constexpr float kFloatSmallSquare = 1e-9f;
// Double comparisons and double quaternion degeneracy.
constexpr double kDoubleKitTolerance = 1e-5;
// Near-zero coefficients of the frame interpolator and the discrete intersections.
constexpr double kDoubleSmallValue = 1e-11;

// Cube topology: a crossing moved this far along its normal must stay on its
// edge inside the cell, or the rescue drops it.
constexpr float kRescueNormalShift = 1e-4f;
// Cube topology: tangent lines of a feature whose directions' cross product
// is below this are parallel.
constexpr double kParallelTangentTolerance = 1e-9;
// Interior cycle vertex: a least-squares point farther than this from one of
// its planes (in half cell sizes) is refined by steps, which stop once a
// step's squared length falls below the second value.
constexpr double kCycleVertexResidual = 0.1;
constexpr double kCycleVertexStepSquare = 1e-5;

// The comparison tolerance of the kit for a component type.
template <typename T> constexpr T KitTolerance();
template <> constexpr float KitTolerance<float>()
{
    return kFloatKitTolerance;
}
template <> constexpr double KitTolerance<double>()
{
    return kDoubleKitTolerance;
}

template <typename T> constexpr T kPi = static_cast<T>(3.14159265358979323846L);

} // namespace Korbel
