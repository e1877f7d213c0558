#pragma once

#include "verifier/collision/profSimplex.h"
#include "verifier/collision/qvCollPrimitiveGeo.h"

#include <memory>

// The steps the primitive kinds share in their checks.

namespace prof
{
class Bewegung;
class Tippunkt;
class Werkzeug;
} // namespace prof

namespace cc
{

void ToArray(const cadcam::qvTPoint3d<double>& p, double out[3]);

// The quick rejection with a kind's precalculated values: x, or every vertex
// of triangle, stays behind the base plane during the whole motion.
template <class PreCalc>
bool IsBehindBasePlane(const PreCalc& values, const cadcam::qvTPoint3d<double>& x)
{
    double p[3];
    ToArray(x, p);
    return values.IsBehindBasePlane(p);
}

template <class PreCalc>
bool IsTriangleBehindBasePlane(const PreCalc& values, const qvCollTriangle& triangle)
{
    return IsBehindBasePlane(values, triangle.X1) && IsBehindBasePlane(values, triangle.X2) &&
           IsBehindBasePlane(values, triangle.X3);
}

// The simplex of a mesh triangle. A triangle too thin for prof::Dreieck is
// taken as the segment between its two farthest corners, or as a point when
// the corners coincide: a degenerate mesh triangle still has a contact.
std::unique_ptr<prof::Simplex> MakeTriangleSimplex(const qvCollTriangle& triangle);
std::unique_ptr<prof::Simplex> MakePointSimplex(const cadcam::qvTPoint3d<double>& point);

// True when all three vertices lie below, or all three above, the axial band
// [base, base + 2 half] over the pose.
bool IsTriangleOutsideBand(const qvCollTriangle& triangle, double half, double base,
                           const qvCollPose& pose);

// The quick rejection: x stays behind the base plane at lever along the axis
// during the whole motion.
bool IsBehindBasePlane(const cadcam::qvTPoint3d<double>& x, double lever,
                       const qvCollMotion& motion);
bool IsTriangleBehindBasePlane(const qvCollTriangle& triangle, double lever,
                               const qvCollMotion& motion);

// Static distance check of profile placed by pose: (true, 0, 1) for a
// distance <= limit, else (false, 1, 0).
qvCheckRes StaticDistanceCheck(const prof::Tippunkt& pose, prof::Werkzeug* profile,
                               prof::Simplex& simplex, double limit = 0.0);

// The moving profile against simplex over the whole move.
qvCheckRes ProfileCollision(const prof::Bewegung& motion, prof::Werkzeug* profile,
                            prof::Simplex& simplex);

// The finite cone (frustum) from the bottom centre A with radius rb to the
// top centre B with radius rt. A zero axis throws qvcadcamException 2189.
bool IsPointInFrustum(const double A[3], const double B[3], double rb, double rt,
                      const double X[3]);
// Whether the triangle touches that frustum. Radii closer than 1e-9 are
// taken as a cylinder (the apex would lie at infinity).
bool IsTriangleInFrustum(const double A[3], const double B[3], double rb, double rt,
                         const qvCollTriangle& triangle);

// The text of CheckLine on a kind without a line check.
[[noreturn]] void ThrowLineCheckMissing(const char* kind);

} // namespace cc
