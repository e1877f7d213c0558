/*
 * Holds a space cubic by its end points and end tangents, evaluates and transforms it, and
 * measures how far its x-y projection bulges from a chain of equal-parameter chords. The
 * measurement builds on the other two operations: each step gets its own copy of the curve,
 * transformed so that the chord lies along the x axis, and y of that copy at its extremes is taken
 * as the deviation. The stored curve stays unchanged.
 */
#include "foundation/geometry/HermiteCubic.h"

#include "foundation/geometry/qvGeometryTolerances.h"
#include "foundation/geometry/qvGeometryTransforms.h"

#include <algorithm>
#include <cmath>

namespace cadcam
{

namespace
{

qvTPoint3d<double> Plain(const qv3dPoint<double>& p)
{
    return qvTPoint3d<double>(p.GetX(), p.GetY(), p.GetZ());
}

// The transform changes its argument in place, so it is given a copy and p stays as it was.
qv3dPoint<double> Transformed(const qv3dPoint<double>& p, const qvMatrix<double, 4, 4>& m)
{
    qvTPoint3d<double> q = Plain(p);
    cadcam::Transform(q, m);
    return qv3dPoint<double>(q);
}

} // namespace

HermiteCubic::HermiteCubic(const qv3dPoint<double>& p0, const qv3dPoint<double>& p1,
                           const qv3dPoint<double>& t0, const qv3dPoint<double>& t1)
    : m_p0(p0), m_p1(p1), m_t0(t0), m_t1(t1)
{
}

qv3dPoint<double> HermiteCubic::Evaluate(double t) const
{
    const qv3dPoint<double> b1 = m_p0 + m_t0 / 3.0;
    const qv3dPoint<double> b2 = m_p1 - m_t1 / 3.0;
    const double u = 1.0 - t;
    return (u * u * u) * m_p0 + (3.0 * t * u * u) * b1 + (3.0 * t * t * u) * b2 +
           (t * t * t) * m_p1;
}

void HermiteCubic::Transform(const qvMatrix<double, 4, 4>& matrix)
{
    // A tangent is a direction: it must turn with the curve but not move. If the translation
    // stayed in, a shift by (5, 0, 0) would add 5 to the x of both tangents and bend the curve.
    qvMatrix<double, 4, 4> direction = matrix;
    direction(0, 3) = direction(1, 3) = direction(2, 3) = 0.0;
    m_p0 = Transformed(m_p0, matrix);
    m_p1 = Transformed(m_p1, matrix);
    m_t0 = Transformed(m_t0, direction);
    m_t1 = Transformed(m_t1, direction);
}

double HermiteCubic::GetChordDeviation(int n) const
{
    // This also keeps a zero n out of the divisions below.
    if (n < 1)
        throw misc::qvException(0, "Invalid input", nullptr);
    double result = -1.0;
    for (int i = 0; i < n; ++i)
    {
        const double a = static_cast<double>(i) / n;
        const double b = static_cast<double>(i + 1) / n;
        const qv3dPoint<double> pa = Evaluate(a);
        const qv3dPoint<double> pb = Evaluate(b);
        const double length = pa.Distance(pb);
        // A step without length has no chord direction; measure from x then.
        double cosPhi = 1.0;
        double sinPhi = 0.0;
        if (length > kZeroLength)
        {
            cosPhi = (pb.GetX() - pa.GetX()) / length;
            sinPhi = (pb.GetY() - pa.GetY()) / length;
        }

        // Move Pa to the origin and turn the chord onto the positive x axis.
        qvMatrix<double, 4, 4> m;
        m.SetIdentity();
        m(0, 0) = cosPhi;
        m(0, 1) = sinPhi;
        m(0, 3) = -(cosPhi * pa.GetX() + sinPhi * pa.GetY());
        // This row decides the result: it takes both ends of the step to y = 0, which leaves y to
        // show the departure from the chord.
        m(1, 0) = -sinPhi;
        m(1, 1) = cosPhi;
        m(1, 3) = sinPhi * pa.GetX() - cosPhi * pa.GetY();
        m(2, 3) = -pa.GetZ();
        HermiteCubic local(*this);
        local.Transform(m);

        // y of the local curve in Bernstein form, and its derivative.
        const double y0 = local.m_p0.GetY();
        const double y1 = (local.m_p0 + local.m_t0 / 3.0).GetY();
        const double y2 = (local.m_p1 - local.m_t1 / 3.0).GetY();
        const double y3 = local.m_p1.GetY();
        // With y0 to y3 = 0, 1, 1, 0 this gives alpha = 0, beta = -6 and gamma = 3. The linear
        // branch then finds t = 0.5, where y is 0.75.
        const double alpha = 3.0 * (-y0 + 3.0 * y1 - 3.0 * y2 + y3);
        const double beta = 6.0 * (y0 - 2.0 * y1 + y2);
        const double gamma = 3.0 * (y1 - y0);

        double roots[2];
        int rootCount = 0;
        if (std::fabs(alpha) <= kZeroCoefficient)
        {
            // A linear derivative still has its one extreme.
            if (std::fabs(beta) > kZeroCoefficient)
                roots[rootCount++] = -gamma / beta;
        }
        else
        {
            const double d = beta * beta - 4.0 * alpha * gamma;
            if (d >= 0.0)
            {
                const double root = std::sqrt(d);
                roots[rootCount++] = (-beta + root) / (2.0 * alpha);
                // Near a zero discriminant both formulas give almost the same parameter, so one is
                // enough.
                if (std::fabs(d) > kDoubleRootDiscriminant)
                    roots[rootCount++] = (-beta - root) / (2.0 * alpha);
            }
        }

        // Stays -1 when no extreme lies inside the step. An extreme exactly on a step end is no
        // loss, since curve and chord meet there.
        double stepLargest = -1.0;
        for (int r = 0; r < rootCount; ++r)
        {
            // The roots are parameters of the whole curve.
            if (roots[r] > a && roots[r] < b)
                stepLargest = std::max(stepLargest, std::fabs(local.Evaluate(roots[r]).GetY()));
        }
        if (stepLargest > result)
            result = stepLargest;
    }
    return result;
}

} // namespace cadcam
