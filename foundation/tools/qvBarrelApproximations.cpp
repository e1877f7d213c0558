/*
 * Builds the 2d profile of barrel and convex tip mills, drawn inward by the profile tolerance.
 * Each constructor runs BuildProfile, which adds a line from the axis along the bottom, then the
 * arcs, then the side, and ends with Finish. Each piece starts where the one before it ended, so
 * the order of the calls matters.
 */
#include "foundation/tools/qvBarrelApproximations.h"

#include "foundation/tools/qvToolTolerances.h"

#include <cmath>

namespace cadcam
{

namespace
{

const char* const kToolRadiusText = "profile tolerance larger than toolRadius";
const char* const kFlatnessText = "profile flathnes to large";

// Start and counter-clockwise sweep of the arc about the centre from a to b.
void ArcAngles(double cx, double cy, const qv2dPoint<double>& a, const qv2dPoint<double>& b,
               double& start, double& sweep)
{
    start = ApproximationPolarAngle(a.GetX() - cx, a.GetY() - cy);
    double end = ApproximationPolarAngle(b.GetX() - cx, b.GetY() - cy);
    if (start < 0.0)
        start += 360.0;
    if (end < 0.0)
        end += 360.0;
    // Angles are in degrees. From 350 to 20 the difference is -330, and adding 360 gives the sweep
    // of 30; equal angles give 0.
    sweep = end - start;
    if (end < start)
        sweep += 360.0;
}

} // namespace

template <class T>
qvBarrelMillApproximation<T>::qvBarrelMillApproximation(const qvBarrelMill& tool,
                                                        const T& chordTolerance,
                                                        const T& profileTolerance)
    : qvTypedToolApproximation<T, qvBarrelMill>(tool, chordTolerance, profileTolerance)
{
    BuildProfile();
}

template <class T> void qvBarrelMillApproximation<T>::BuildProfile()
{
    this->CheckedToolRadius(kToolRadiusText);
    const T tol = this->Tolerance();
    const qvBarrelMill& tool = this->m_tool;
    const T r = this->Radius();
    const T rp = static_cast<T>(tool.GetProfileRadius());
    const T cr = static_cast<T>(tool.GetCornerRadius());
    const T rc = cr - tol;
    const T upper = static_cast<T>(tool.GetUpperRadius());
    const T lf = static_cast<T>(tool.GetFluteLength());

    // The horizontal distance from the centre of the barrel arc to the upper end. With upper
    // radius 5, profile radius 12 and largest radius 10 it is 7; a flute length of 18 then puts
    // the centre at y0 = 18 - sqrt(144 - 49), about 8.25.
    const T offset = upper + rp - static_cast<T>(tool.GetMaximumRadius());
    const T y0 = static_cast<T>(tool.GetBarrelFluteLength()) -
                 ApproximationSqrt(rp * rp - offset * offset, kToolRadiusText);
    const T cx = r - rp;
    const T barrelRadius = rp - tol;
    // c and s are the direction from the barrel centre to the fillet centre, which are rp - cr
    // apart. With cr = 0.1 and the values above, c is about -0.685 and s about 0.728.
    const T c = (cr - y0) / (rp - cr);
    const T s = ApproximationSqrt(1 - c * c, kToolRadiusText);
    const T bx = cx + (rp - cr) * s;
    // Both arcs shrink by the same tolerance, and (rp - cr) + rc equals rp - tol, so they still
    // touch at this point.
    const auto tangent = this->Point(cx + barrelRadius * s, y0 + barrelRadius * c);
    const auto upperEnd = this->Point(upper - tol, lf);

    qv2dContour<T> profile;
    const auto flatEnd = this->Point(bx, tol);
    this->Line(profile, this->Point(0, tol), flatEnd);
    double start = 0.0;
    double sweep = 0.0;
    // At rc = 0 the fillet is a single point, where flatEnd and tangent coincide, so no arc is
    // needed.
    if (rc > kApproximationTolerance)
    {
        ArcAngles(bx, cr, *flatEnd, *tangent, start, sweep);
        this->Arc(profile, bx, cr, rc, start, sweep);
    }
    ArcAngles(cx, y0, *tangent, *upperEnd, start, sweep);
    this->Arc(profile, cx, y0, barrelRadius, start, sweep);
    this->Side(profile, upperEnd);
    this->Finish(profile);
}

template <class T>
qvConvexTipMillApproximation<T>::qvConvexTipMillApproximation(const qvConvexTipMill& tool,
                                                              const T& chordTolerance,
                                                              const T& profileTolerance)
    : qvTypedToolApproximation<T, qvConvexTipMill>(tool, chordTolerance, profileTolerance)
{
    BuildProfile();
}

template <class T> void qvConvexTipMillApproximation<T>::BuildProfile()
{
    const qvConvexTipMill& tool = this->m_tool;
    const T tol = this->Tolerance();
    const T r = this->Radius();
    const T rt = r - tol;
    const T cr = static_cast<T>(tool.GetCornerRadius());
    // The flat shrinks in proportion to the radius: 5 at radius 10 becomes 4.95 at 9.9.
    const T flat = static_cast<T>(tool.GetFlatnessRadius()) * rt / r;
    if (rt - cr < flat - kApproximationTolerance)
        throw misc::qvException(0, kFlatnessText, nullptr);
    this->CheckedToolRadius(kToolRadiusText);

    const T rp = static_cast<T>(tool.GetConvexTipRadius());
    const T rc = cr - tol;
    // m is the horizontal and dy the vertical distance between the centres of the tip arc and the
    // corner arc, which are reach apart. With rt 10, flat 2, rc 2, rp 20 and no tolerance, m is 6,
    // reach 18, dy about 16.97 and phi about 19.5 degrees.
    const T m = rt - flat - rc;
    const T reach = rp - tol - rc;
    const T dy = ApproximationSqrt(reach * reach - m * m, kToolRadiusText);
    const T phi = std::fabs(ApproximationPolarAngle(dy, m));

    qv2dContour<T> profile;
    this->Line(profile, this->Point(0, tol), this->Point(flat, tol));
    this->Arc(profile, flat, rp, rp - tol, 270, phi);
    // The sweeps phi and 90 - phi add up to a quarter turn, so the corner ends vertical at x = rt,
    // where the side begins.
    if (rc > kApproximationTolerance)
        this->Arc(profile, rt - rc, rp - dy, rc, 270 + phi, 90 - phi);
    this->Side(profile, this->Point(rt, rp - dy));
    this->Finish(profile);
}

// The template bodies live in this source file, so another value type needs its own line here.
template class qvBarrelMillApproximation<double>;
template class qvConvexTipMillApproximation<double>;

} // namespace cadcam
