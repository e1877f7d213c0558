#pragma once

#include "verifier/collision/qvCollCheckPolynomials.h"
#include "verifier/collision/qvCollPrimitiveGeo.h"

// The closed-form contacts of the sphere primitive. The moving sphere's centre
// runs linearly, C(t) = C0 + t U, from the precalculated values: C0 = B0 + R D0,
// U = dB + R dD.

namespace cc
{

// |x - C| <= R at rest.
bool IsPointInSphere(const qvStaticSphere& sphere, const qvCollVec& x);

// The contact of a moving point; a single touching instant is (true, t, t).
qvCheckRes CheckMovingPoint(const qvPreCalcSphere& sphere, const qvCollVec& x);

// The triangle at rest: (flag, 0, 1).
qvCheckRes CheckStaticTriangle(const qvStaticSphere& sphere, const qvCollTriangle& triangle);

// 1: the triangle's plane is farther than R from the centre at t; 2: contact;
// 3: within R of the plane but no contact.
int SphereStateAt(const qvPreCalcSphere& sphere, const qvCollTriangle& triangle, double t);

// The contact interval of a moving triangle (after the quick rejection). An
// edge of zero length is skipped; its vertices are still tested.
qvCheckRes CheckMovingTriangle(const qvPreCalcSphere& sphere, const qvCollTriangle& triangle);

} // namespace cc
