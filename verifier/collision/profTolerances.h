#pragma once

// Tolerances of the moving-primitive collision mathematics. Every piece,
// simplex and motion uses these values under these names.

namespace prof
{

// A length or a component below it counts as zero; also the touching band of
// a signed distance.
constexpr double kDegenerateLength = 1e-9;
// SignEps and the distance above which a simplex counts as clearly free.
constexpr double kSignTolerance = 1e-8;
// Root brackets narrower than this are finished.
constexpr double kIntervalResolution = 1e-12;
// The smallest motion step is this divided by the speed bound.
constexpr double kMinimumStepNumerator = 1e-6;
// Two unit normals whose dot product is below this point opposite ways.
constexpr double kFlipThreshold = -0.9999;
// Quick tests of the collision primitives.
constexpr double kQuickTestTolerance = 1e-12;

// Simplices: an edge shorter than this fraction of its coordinates is lost in
// rounding; a triangle whose doubled area is below this fraction of its
// longest edge squared has no usable normal. Relative, so that fine meshes in
// small units are not refused.
constexpr double kRelativeCoordinateResolution = 1e-12;
constexpr double kRelativeTriangleArea = 1e-9;

// Polynomial solvers.
constexpr double kPolishResidual = 1e-30;
constexpr double kPolishStep = 1e-15;
constexpr int kResolventPolishIterations = 5;
// A reduced coefficient, a discriminant or a root test value counts as zero
// when it is below this fraction of the terms it was formed from: a few
// rounding errors, whatever the units of the coefficients.
constexpr double kRelativeRoundingZero = 1e-14;
// Newton steps in extended precision that finish each closed-form root.
constexpr int kRootPolishSteps = 3;

// Meridian-plane helpers.
constexpr double kFootConditionZero = 1e-10;

// The pieces' capped root searches: Pegasus steps before the bracket is
// halved instead, and halving steps before the search fails.
constexpr int kRootSearchSteps = 200;
// The rim-angle searches of the edge sweeps: a bracket this narrow is
// finished, a value below this counts as zero.
constexpr double kAngleRootWidth = 1e-10;
constexpr double kAngleRootZero = 1e-15;

// +1, -1 or 0 within the sign tolerance.
inline int SignEps(double x)
{
    if (x > kSignTolerance)
        return 1;
    if (x < -kSignTolerance)
        return -1;
    return 0;
}

} // namespace prof
