/*
 * Turns geometry into a polyline by visiting it: each Visit overload hands its object to one
 * worker, which appends to m_target. Contours pass the visitor on to their elements in order, arcs
 * and helices are sampled finely enough for m_tolerance, lines are added as copies, and a polyline
 * replaces what the target holds. Splines, single points and geometry without a visit of its own
 * are refused with an exception, as are unusable tolerances and excessive point counts.
 */
#include "foundation/geometry/qv3dGeometryPolygonizer.h"

#include "foundation/geometry/HermiteCubic.h"
#include "foundation/geometry/qv3dArc.h"
#include "foundation/geometry/qv3dClosedContour.h"
#include "foundation/geometry/qv3dGeometryHelpers.h"
#include "foundation/geometry/qv3dHelix.h"
#include "foundation/geometry/qv3dPolyLine.h"
#include "foundation/geometry/qvGeometryTolerances.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace cadcam
{

namespace
{

const char* const kNotImplemented = "Not implemented";
const char* const kInvalidTolerance = "Polygonization tolerance is invalid.";
const char* const kArcWithoutSteps =
    "Can't polygonize arc: its sweep and radius give no step for the tolerance.";
const char* const kTooManySteps = "Polygonization needs too many points for the tolerance.";
// A helix fails as its chord deviation does for a count of 0 steps.
const char* const kInvalidHelixInput = "Invalid input";

[[noreturn]] void RefusePolygonizing(const char* text)
{
    throw misc::qvException(0, text, nullptr);
}

// NaN and a negative tolerance would give NaN points, zero an endless count.
void CheckTolerance(double tolerance)
{
    // The negated comparison also catches NaN, for which every ordering test is false.
    if (!(tolerance > 0.0) || !std::isfinite(tolerance))
        RefusePolygonizing(kInvalidTolerance);
}

// The chord angle, in degrees, whose sagitta on the radius is the tolerance.
double StepAngle(double tolerance, double radius)
{
    // A chord over the angle a departs from its circle by r (1 - cos(a / 2)); this solves for a.
    // Radius 10 and tolerance 5 give 2 acos(0.5), or 120 degrees. A tolerance above twice the
    // radius puts the argument below -1 and yields NaN.
    return 2.0 * std::acos(1.0 - tolerance / radius) * kRadiansToDegrees;
}

// |ceil(quotient)| as a count; an infinite or undefined quotient gives 0, and
// a count beyond the cap is refused rather than allocated.
uint32_t StepCount(double quotient)
{
    if (!std::isfinite(quotient))
        return 0;
    const double count = std::fabs(std::ceil(quotient));
    // The cap is tested while the count is still a double, because converting a value too large
    // for uint32_t is undefined.
    if (count > static_cast<double>(kMaxPolygonizerSteps))
        RefusePolygonizing(kTooManySteps);
    return static_cast<uint32_t>(count);
}

} // namespace

template <class T> void qv3dGeometryPolygonizer<T>::CopyPolyLine(const qv3dPolyLine<T>& polyline)
{
    // Contour part and shared points; what the target held is dropped.
    *m_target = polyline;
}

template <class T> void qv3dGeometryPolygonizer<T>::VisitElements(const qv3dContour<T>& contour)
{
    // Nested contours recurse through their own visit. If an element is refused, what earlier
    // elements added stays in the target.
    for (const misc::qvAutoPointer<qv3dGeometry<T>>& element : contour.GetElements())
    {
        const qv3dGeometry<T>& e = *element;
        e.AcceptVisitor(*this);
    }
}

template <class T> void qv3dGeometryPolygonizer<T>::AddLine(const qv3dLine<T>& line)
{
    m_target->AddLine(misc::qvAutoPointer<qv3dLine<T>>(new qv3dLine<T>(line)));
}

template <class T> void qv3dGeometryPolygonizer<T>::PolygonizeArc(const qv3dArc<T>& arc)
{
    CheckTolerance(m_tolerance);
    const qv3dPoint<T> start = *arc.GetStartVector();
    const T sweep = arc.GetSweepAngle();
    const T radius = arc.GetRadius();
    // Rounding up keeps each step within the allowed angle: a sweep of 270 degrees with steps of
    // 120 gives 2.25, so 3 steps of 90 degrees and 4 points. Start and end vectors of one
    // direction but unequal length give a sweep of 0 and so no step.
    const uint32_t n = StepCount(sweep / StepAngle(m_tolerance, radius));
    // Without a step the points would lie at the angle 0 / 0.
    if (n == 0)
        RefusePolygonizing(kArcWithoutSteps);

    const qv3dPoint<T> axis = arc.GetNormal()->GetNormalized();
    const qv3dPoint<T> center = *arc.GetCenter();
    const qv3dPoint<T> first = center + start;
    for (uint32_t i = 0; i <= n; ++i)
    {
        // Each angle is computed from the index and applied to the first point, so rounding errors
        // do not build up along the arc.
        const T angle = static_cast<T>(i) * sweep / static_cast<T>(n);
        m_target->AddPoint(misc::qvAutoPointer<qv3dPoint<T>>(
            new qv3dPoint<T>(RotateAboutAxis(first, axis, center, angle))));
    }
}

template <class T> void qv3dGeometryPolygonizer<T>::PolygonizeHelix(const qv3dHelix<T>& helix)
{
    if (!(m_tolerance > 0.0) || !std::isfinite(m_tolerance))
        RefusePolygonizing(kInvalidHelixInput);
    const qv3dPoint<T> axis = helix.GetAxis().GetNormalized();
    const qv3dPoint<T> s = helix.GetStartVector();
    const qv3dPoint<T> e = helix.GetEndVector();
    const qv3dPoint<T> turn = Cross(s, e);
    const T dot = turn.GetX() * axis.GetX() + turn.GetY() * axis.GetY() + turn.GetZ() * axis.GetZ();
    // The sweep carries no direction here, so the sign comes from the side of the axis on which s
    // x e lies. Parallel vectors give 0 and count as positive.
    const T sense = (dot >= T(0)) ? T(1) : T(-1);

    const T sweep = helix.GetSweepAngle();
    const T radius = helix.GetRadius();
    // A step of 0 or an undefined one (tolerance above twice the radius, radius
    // 0) leaves the count 0, which the chord deviation below refuses.
    const double quotient = sweep / StepAngle(m_tolerance, radius);
    // One step more than the angle needs, so a quotient of 2.25 gives 4. The addition can pass the
    // cap that StepCount has just checked, hence the second test.
    uint32_t k = std::isfinite(quotient) ? StepCount(quotient) + 1 : 0;
    if (k > kMaxPolygonizerSteps)
        RefusePolygonizing(kTooManySteps);

    const misc::qvAutoPointer<qv3dPoint<T>> startPoint = helix.GetStartPoint();
    const misc::qvAutoPointer<qv3dPoint<T>> endPoint = helix.GetEndPoint();
    // The law is a plane curve: its x is the fraction of the sweep covered and its y the height,
    // running from the start point's z to the end point's z.
    const HermiteCubic law(qv3dPoint<T>(0, startPoint->GetZ(), 0),
                           qv3dPoint<T>(1, endPoint->GetZ(), 0), helix.GetStartTangent(),
                           helix.GetEndTangent());

    // Raise the count until the height law keeps to the tolerance too.
    T deviation = law.GetChordDeviation(static_cast<int>(k));
    while (deviation > m_tolerance)
    {
        // The chord deviation of a smooth curve falls roughly with the square of the count, so the
        // count grows by the square root of the excess. A deviation of four times the tolerance
        // turns 4 steps into 8.
        const double factor = std::sqrt(deviation / m_tolerance);
        const double raised = std::ceil(static_cast<double>(k) * factor);
        if (raised > static_cast<double>(kMaxPolygonizerSteps))
            RefusePolygonizing(kTooManySteps);
        // At least one more step each round, so the loop advances even when the factor rounds to
        // 1.
        k = std::max(k + 1, static_cast<uint32_t>(raised));
        if (k > kMaxPolygonizerSteps)
            RefusePolygonizing(kTooManySteps);
        deviation = law.GetChordDeviation(static_cast<int>(k));
    }

    // Two intervals per step: a count of 4 gives 8 intervals and 9 points.
    const uint32_t m = 2 * k;
    // The start point is flattened to z = 0 because the law supplies the full height. With the
    // axis (0, 0, 1) the centre's z cancels out and the point's z is exactly the law's value, up
    // to rounding.
    const qv3dPoint<T> q(startPoint->GetX(), startPoint->GetY(), T(0));
    const qv3dPoint<T> center = helix.GetCenter();
    const qv3dPoint<T> offset = q - center;
    const T ax = axis.GetX();
    const T ay = axis.GetY();
    const T az = axis.GetZ();
    for (uint32_t i = 0; i <= m; ++i)
    {
        const T t = static_cast<T>(i) / static_cast<T>(m);
        const qv3dPoint<T> uv = law.Evaluate(t);
        const T theta = uv.GetX() * sweep * kDegreesToRadians * sense;
        const T v = uv.GetY();
        const T c = std::cos(theta);
        const T sn = std::sin(theta);
        const T one = T(1) - c;
        // R = c I + (1 - c) A A^T + s [A]x, then the rise along the axis.
        qvMatrix<T, 4, 4> r;
        r.SetIdentity();
        r(0, 0) = c + one * ax * ax;
        r(0, 1) = one * ax * ay - sn * az;
        r(0, 2) = one * ax * az + sn * ay;
        r(1, 0) = one * ax * ay + sn * az;
        r(1, 1) = c + one * ay * ay;
        r(1, 2) = one * ay * az - sn * ax;
        r(2, 0) = one * ax * az - sn * ay;
        r(2, 1) = one * ay * az + sn * ax;
        r(2, 2) = c + one * az * az;
        r(0, 3) = v * ax;
        r(1, 3) = v * ay;
        r(2, 3) = v * az;
        qvMatrix<T, 4, 1> column;
        column.m_values[0] = offset.GetX();
        column.m_values[1] = offset.GetY();
        column.m_values[2] = offset.GetZ();
        // The fourth coordinate 1 brings in the last matrix column; with 0 the rise along the axis
        // would be lost.
        column.m_values[3] = T(1);
        const qvMatrix<T, 4, 1> p = r * column;
        m_target->AddPoint(misc::qvAutoPointer<qv3dPoint<T>>(
            new qv3dPoint<T>(center.GetX() + p.m_values[0], center.GetY() + p.m_values[1],
                             center.GetZ() + p.m_values[2])));
    }
}

template <class T> void qv3dGeometryPolygonizer<T>::Visit(const qv3dPolyLine<T>& p)
{
    CopyPolyLine(p);
}
template <class T> void qv3dGeometryPolygonizer<T>::Visit(qv3dPolyLine<T>& p)
{
    CopyPolyLine(p);
}
template <class T> void qv3dGeometryPolygonizer<T>::Visit(const qv3dClosedContour<T>& c)
{
    VisitElements(c);
}
template <class T> void qv3dGeometryPolygonizer<T>::Visit(qv3dClosedContour<T>& c)
{
    VisitElements(c);
}
template <class T> void qv3dGeometryPolygonizer<T>::Visit(const qv3dContour<T>& c)
{
    VisitElements(c);
}
template <class T> void qv3dGeometryPolygonizer<T>::Visit(qv3dContour<T>& c)
{
    VisitElements(c);
}
template <class T> void qv3dGeometryPolygonizer<T>::Visit(const qv3dSpline<T>&)
{
    RefusePolygonizing(kNotImplemented);
}
template <class T> void qv3dGeometryPolygonizer<T>::Visit(qv3dSpline<T>&)
{
    RefusePolygonizing(kNotImplemented);
}
template <class T> void qv3dGeometryPolygonizer<T>::Visit(const qv3dHelix<T>& h)
{
    PolygonizeHelix(h);
}
template <class T> void qv3dGeometryPolygonizer<T>::Visit(qv3dHelix<T>& h)
{
    PolygonizeHelix(h);
}
template <class T> void qv3dGeometryPolygonizer<T>::Visit(const qv3dArc<T>& a)
{
    PolygonizeArc(a);
}
template <class T> void qv3dGeometryPolygonizer<T>::Visit(qv3dArc<T>& a)
{
    PolygonizeArc(a);
}
template <class T> void qv3dGeometryPolygonizer<T>::Visit(const qv3dLine<T>& l)
{
    AddLine(l);
}
template <class T> void qv3dGeometryPolygonizer<T>::Visit(qv3dLine<T>& l)
{
    AddLine(l);
}
template <class T> void qv3dGeometryPolygonizer<T>::Visit(const qv3dPoint<T>&)
{
    RefusePolygonizing(kNotImplemented);
}
template <class T> void qv3dGeometryPolygonizer<T>::Visit(qv3dPoint<T>&)
{
    RefusePolygonizing(kNotImplemented);
}
template <class T> void qv3dGeometryPolygonizer<T>::Visit(const qv3dGeometry<T>&)
{
    RefusePolygonizing(kNotImplemented);
}
template <class T> void qv3dGeometryPolygonizer<T>::Visit(qv3dGeometry<T>&)
{
    RefusePolygonizing(kNotImplemented);
}

// The member definitions are in this source file, so other sources can link only against the
// double version instantiated here.
template class qv3dGeometryPolygonizer<double>;

} // namespace cadcam
