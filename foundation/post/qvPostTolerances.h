#pragma once

namespace mathdef
{

// A placement rotation is orthonormal when R * R^T is this close to the identity.
constexpr float kOrthonormalTolerance = 1e-5f;
// An orthonormal block whose determinant is this close to -1 mirrors.
constexpr float kMirrorDeterminantTolerance = 1e-6f;

} // namespace mathdef
