#pragma once

// Barrel pieces for the tests: a table of both classes and their exact
// meridian profiles, the arc centre found from the rims alone.

#include "verifier/collision/profTonne.h"

#include "verifier/tests/qvvCollisionProfileOracles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace barrel_oracle
{

using collision_oracle::Profile;
using collision_oracle::Real;

struct BarrelCase
{
    double r1, r2, h, R, z0;
    bool flat;
};

// Barrels of both classes: symmetric and not, centre beyond the axis or not.
const BarrelCase kBarrels[] = {
    {10, 10, 4, 3, 0, true},      // the centre well off the axis
    {1, 1, 10, 6, 0, false},      // symmetric, centre beyond the axis
    {3, 2, 2, 2.5, -1, true},     // asymmetric, wide
    {1, 1.5, 8, 4.5, 0.5, false}, // asymmetric, centre beyond the axis
    {2, 3, 3, 4, -2, true},       // flat with the centre beyond the axis
    {0.5, 2, 6, 3.5, -3, false},  // tall across the tip
    {2, 1, 6, 4, -1, false},      // tall, wider at the bottom
};

// The arc centre from the rims alone: on the chord's perpendicular bisector,
// R from both rims, on the axis side.
inline void CentreOracle(const BarrelCase& b, Real* zc, Real* rhoc)
{
    const Real zm = b.z0 + Real(b.h) / 2, pm = (Real(b.r1) + b.r2) / 2;
    const Real L = std::hypot(Real(b.h), Real(b.r2) - b.r1);
    const Real o = std::sqrt(Real(b.R) * b.R - L * L / 4);
    *zc = zm + o * (Real(b.r2) - b.r1) / L;
    *rhoc = pm - o * Real(b.h) / L;
}

inline Profile BarrelProfile(const BarrelCase& b)
{
    using namespace collision_oracle;
    Real zc, rhoc;
    CentreOracle(b, &zc, &rhoc);
    const Real z1 = b.z0 + Real(b.h), R = b.R;
    Profile p;
    p.elements = {
        Segment(0, b.z0, b.r1, b.z0),
        Arc(rhoc, zc, R, std::atan2(b.z0 - zc, b.r1 - rhoc), std::atan2(z1 - zc, b.r2 - rhoc)),
        Segment(b.r2, z1, 0, z1)};
    p.zLow = b.z0;
    p.zHigh = z1;
    p.radius = [=](Real z)
    { return rhoc + std::sqrt(std::max<Real>(0, R * R - (z - zc) * (z - zc))); };
    return p;
}

inline std::unique_ptr<prof::AsyTonne> Make(const BarrelCase& b)
{
    if (b.flat)
        return std::make_unique<prof::AsyTonne_flach>(b.r1, b.r2, b.h, b.R, b.z0);
    return std::make_unique<prof::AsyTonne_hoch>(b.r1, b.r2, b.h, b.R, b.z0);
}

inline std::string Name(const BarrelCase& b)
{
    return ::testing::PrintToString(std::vector<double>{b.r1, b.r2, b.h, b.R, b.z0}) +
           (b.flat ? " flach" : " hoch");
}

} // namespace barrel_oracle
