#pragma once

// A helix in long double, for checking helix fits apart from their own
// arithmetic: a circle about an axis through its centre, turning
// counter-clockwise from the start and rising evenly over the sweep.

#include "foundation/geometry/qvTPoint3d.h"
#include "testing/qvLongDoubleVectors.h"

#include <cmath>

namespace qvtest
{

inline ldvec::V L(const cadcam::qvTPoint3d<double>& p)
{
    return {p.x, p.y, p.z};
}

// The angle between two directions in radians, robust near 0 and pi.
inline long double AngleBetween(const cadcam::qvTPoint3d<double>& u,
                                const cadcam::qvTPoint3d<double>& v)
{
    return std::atan2(ldvec::Length(ldvec::Cross(L(u), L(v))), ldvec::Dot(L(u), L(v)));
}

struct HelixOracle
{
    // axis a unit vector; the start lies on the circle about centre.
    HelixOracle(ldvec::V start, ldvec::V unitAxis, ldvec::V circleCentre, long double circleRadius,
                long double riseOverSweep, long double sweepAngle)
        : s(start), axis(unitAxis), centre(circleCentre), e1(ldvec::Unit(start - circleCentre)),
          e2(ldvec::Cross(unitAxis, e1)), sweep(sweepAngle), radius(circleRadius),
          rise(riseOverSweep)
    {
    }

    ldvec::V At(long double t) const
    {
        return centre + e1 * (radius * std::cos(t)) + e2 * (radius * std::sin(t)) +
               axis * (rise * t / sweep);
    }

    // The turn of p about the axis from the start, in [0, 2 pi); a hair
    // below 0 stays there.
    long double AngleOf(const cadcam::qvTPoint3d<double>& p) const
    {
        const ldvec::V d = L(p) - centre;
        long double t = std::atan2(ldvec::Dot(d, e2), ldvec::Dot(d, e1));
        if (t < -1e-9L)
            t += 2.0L * ldvec::kPi;
        return t;
    }

    // The distance of p from the helix between two angles: an upper bound
    // found by a ternary search, so a pass below a limit is a proof.
    long double DistanceBetween(ldvec::V p, long double t0, long double t1) const
    {
        const int kSteps = 80;
        long double lo = t0, hi = t1;
        for (int i = 0; i < kSteps; ++i)
        {
            const long double m1 = lo + (hi - lo) / 3.0L, m2 = hi - (hi - lo) / 3.0L;
            if (ldvec::Length(At(m1) - p) < ldvec::Length(At(m2) - p))
                hi = m2;
            else
                lo = m1;
        }
        return ldvec::Length(At((lo + hi) / 2.0L) - p);
    }

    ldvec::V s, axis, centre, e1, e2;
    long double sweep, radius, rise;
};

} // namespace qvtest
