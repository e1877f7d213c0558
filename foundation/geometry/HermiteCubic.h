#pragma once

#include "foundation/geometry/qv3dPoint.h"
#include "foundation/geometry/qvMatrix.h"

namespace cadcam
{

// A cubic from P0 (t = 0) to P1 (t = 1) with the tangents T0 at P0 and T1 at
// P1: the height law of helices.
class HermiteCubic
{
public:
    HermiteCubic(const qv3dPoint<double>& p0, const qv3dPoint<double>& p1,
                 const qv3dPoint<double>& t0, const qv3dPoint<double>& t1);

    // Bernstein form with B1 = P0 + T0 / 3 and B2 = P1 - T1 / 3.
    qv3dPoint<double> Evaluate(double t) const;
    // P0 and P1 as points, the tangents without the translation.
    void Transform(const qvMatrix<double, 4, 4>& matrix);
    // The largest distance, at interior extremes, between the curve's x-y
    // projection and the chords of n equal parameter steps; -1 when no step
    // has an interior extreme. n < 1 throws "Invalid input".
    double GetChordDeviation(int n) const;

private:
    qv3dPoint<double> m_p0;
    qv3dPoint<double> m_p1;
    qv3dPoint<double> m_t0;
    qv3dPoint<double> m_t1;
};

} // namespace cadcam
