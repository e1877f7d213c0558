/*
 * Flattens 2d geometry into a polyline by visiting it. PolygonizeGeometry empties the target and
 * sends a polygonizer through the geometry's AcceptVisitor; contours pass the same visitor on to
 * their elements, so everything is appended to one target in order. Arcs, ellipses and parabolas
 * turn the tolerance into a piece count, which CappedCount limits by the points already in the
 * target. Kinds with no point chain throw, and whatever was appended before the throw stays in the
 * target.
 */
#include "foundation/geometry/qv2dGeometryPolygonizer.h"

#include "foundation/geometry/qv2dArc.h"
#include "foundation/geometry/qv2dClosedContour.h"
#include "foundation/geometry/qv2dCurve.h"
#include "foundation/geometry/qv2dEllipse.h"
#include "foundation/geometry/qv2dLine.h"
#include "foundation/geometry/qv2dParabola.h"
#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/geometry/qv2dSpline.h"
#include "foundation/geometry/qvGeometryTolerances.h"
#include "foundation/geometry/qvPolygonTolerances.h"

#include <algorithm>
#include <cmath>

namespace cadcam
{

namespace
{

[[noreturn]] void ThrowNotImplemented()
{
    throw misc::qvException(0, "Not implemented", nullptr);
}

} // namespace

// A tiny tolerance against a large element would ask for more points than
// memory holds; such counts are held at the budget (NaN lands there too).
// The budget holds for the whole target too: a contour of many such elements
// (a crafted file, say) gets coarser pieces rather than exhausting memory.
// Every element keeps at least one piece.
template <class T> long qv2dGeometryPolygonizer<T>::CappedCount(T count) const
{
    const double budget = m_budget - static_cast<double>(m_target->GetPointCount());
    // Tested before the cast, since converting a floating value too large for long is undefined.
    // With a budget of 1000 and 990 points present, a count of 50 comes back as 10.
    if (!(count < static_cast<T>(budget)))
        return budget >= 1.0 ? static_cast<long>(budget) : 1L;
    return static_cast<long>(count);
}

template <class T> void qv2dGeometryPolygonizer<T>::CheckTolerance() const
{
    // The negated comparison refuses NaN as well.
    if (!(m_tolerance > T(0)) || !std::isfinite(m_tolerance))
        throw misc::qvException(0, "Polygonization tolerance is invalid.", nullptr);
}

template <class T> void qv2dGeometryPolygonizer<T>::PolygonizeLine(const qv2dLine<T>& line)
{
    // The copy has end points of its own, so the target never gets hold of the source line's
    // points.
    m_target->AddGeometryEnds(misc::qvAutoPointer<qv2dGeometry<T>>(new qv2dLine<T>(line)));
}

template <class T>
void qv2dGeometryPolygonizer<T>::AppendPolyLinePoints(const qv2dPolyLine<T>& polyline)
{
    for (const misc::qvAutoPointer<qv2dPoint<T>>& point : polyline.GetPoints())
        m_target->AddPoint(point);
}

template <class T> void qv2dGeometryPolygonizer<T>::PolygonizeContour(const qv2dContour<T>& contour)
{
    for (const misc::qvAutoPointer<qv2dGeometry<T>>& element : contour.GetElements())
        element->AcceptVisitor(*this);
}

template <class T> void qv2dGeometryPolygonizer<T>::PolygonizeArc(const qv2dArc<T>& arc)
{
    const T radius = arc.GetRadius();
    if (!(std::fabs(radius) >= kPolygonizeZero) || !std::isfinite(radius))
        throw misc::qvException(0, "Arc radius is invalid.", nullptr);
    CheckTolerance();
    // A chord over the angle theta leaves the circle by radius * (1 - cos(theta / 2)); setting
    // that equal to the tolerance gives theta. The cap at 1 holds a chord to half a turn. Radius
    // 10 and tolerance 0.1 give h = 0.01 and theta of about 16.22 degrees, so a sweep of 90 takes
    // ceil(5.55) = 6 pieces of 15 degrees.
    const T h = std::min<T>(m_tolerance / radius, T(1));
    const T theta = T(2) * std::acos(T(1) - h) * kRadiansToDegrees;
    // If the tolerance is so small against the radius that 1 - h rounds to 1, theta is 0 and would
    // divide by zero below. NaN fails this test too.
    if (!(std::fabs(theta) >= kPolygonizeZero))
        throw misc::qvException(0, "Polygonization tolerance is invalid.", nullptr);
    const T sweep = arc.GetSweepAngle();
    long n = CappedCount(std::fabs(std::ceil(std::fabs(sweep) / theta)));
    // A zero sweep counts no pieces, but the step below divides by n.
    if (n == 0)
        n = 1;

    const qv2dPoint<T>& centre = *arc.GetCenter();
    const T start = arc.GetStartAngle();
    const T step = (sweep < T(0) ? -std::fabs(sweep) : std::fabs(sweep)) / T(n);
    // Both ends come from the arc itself and not from the step formula, so rounding in the angles
    // does not shift them.
    m_target->AddPoint(*arc.GetStartPoint());
    for (long i = 1; i < n; ++i)
    {
        // From i, not accumulated, so quarter turns come out exact.
        const T angle = T(i) * step + start;
        m_target->AddPoint(qv2dPoint<T>(centre.GetX() + radius * CosDegrees(angle),
                                        centre.GetY() + radius * SinDegrees(angle)));
    }
    m_target->AddPoint(*arc.GetEndPoint());
}

template <class T> void qv2dGeometryPolygonizer<T>::PolygonizeEllipse(const qv2dEllipse<T>& ellipse)
{
    CheckTolerance();
    const T a = ellipse.GetSemiAxisX();
    const T b = ellipse.GetSemiAxisY();
    if (!(a > T(0)) || !(b > T(0)) || !std::isfinite(a) || !std::isfinite(b))
        throw misc::qvException(0, "Ellipse axis is invalid.", nullptr);
    const T major = std::max(a, b);
    const T minor = std::min(a, b);
    // The largest radius of curvature, found at the ends of the minor axis. It gives the smallest
    // angle, which then serves the whole ellipse.
    const T curvatureRadius = major * major / minor;
    // Beyond twice the radius the chord angle would leave acos's domain.
    const T h = std::min<T>(m_tolerance / curvatureRadius, T(2));
    const T theta = T(2) * std::acos(T(1) - h) * kRadiansToDegrees;
    if (!(theta >= kPolygonizeZero))
        throw misc::qvException(0, "Polygonization tolerance is invalid.", nullptr);
    // Amounts to n = ceil(360 / theta + 1). Semi-axes 2 and 1 with tolerance 0.04 give a curvature
    // radius of 4, h = 0.01, theta of about 16.22 and n = ceil(23.2) = 24, so delta is 15 degrees.
    const T q = T(360) / (T(360) / theta + T(1));
    const long n = CappedCount(std::ceil(T(360) / q));
    const T delta = T(360) / T(n);
    const T sd = SinDegrees(delta);
    const T cd = CosDegrees(delta);

    const qv2dPoint<T>& centre = *ellipse.GetCenter();
    // (c, s) holds the cosine and sine of the current angle and is turned by delta each round with
    // the addition formulas. The loop makes n + 1 points, the last one back at the start up to
    // rounding.
    T c = T(1);
    T s = T(0);
    for (long i = 0; i <= n; ++i)
    {
        m_target->AddPoint(qv2dPoint<T>(centre.GetX() + c * a, centre.GetY() + s * b));
        // Held aside because the next line still needs the old s.
        const T nextS = s * cd + c * sd;
        c = cd * c - s * sd;
        s = nextS;
    }
}

template <class T>
void qv2dGeometryPolygonizer<T>::PolygonizeParabola(const qv2dParabola<T>& parabola)
{
    CheckTolerance();
    const misc::qvAutoPointer<qv2dPoint<T>> startPoint = parabola.GetStartPoint();
    const misc::qvAutoPointer<qv2dPoint<T>> endPoint = parabola.GetEndPoint();
    const T sx = startPoint->GetX();
    const T sy = startPoint->GetY();
    const T dx = endPoint->GetX() - sx;
    const T dy = endPoint->GetY() - sy;
    // The curve stays inside the box of its end points, so if one side is within the tolerance a
    // single chord is close enough. This also keeps a zero dy or k out of the divisions below.
    if (std::fabs(dx) <= m_tolerance || std::fabs(dy) <= m_tolerance)
    {
        m_target->AddGeometryEnds(
            misc::qvAutoPointer<qv2dGeometry<T>>(new qv2dLine<T>(startPoint, endPoint)));
        return;
    }
    // The curve is x = k * t * t, y = t measured from the start point, which must therefore be the
    // apex. A chord over a step d leaves it by |k| * d * d / 4, hence d = 2 * sqrt(tolerance /
    // |k|). For dx = 9, dy = 3 and tolerance 0.04, k is 1 and d is 0.4; the quotient 7.5 is cut to
    // 7 and the added 1 makes 8 steps.
    const T k = dx / (dy * dy);
    const long n = CappedCount(std::fabs(dy) / (T(2) * std::sqrt(m_tolerance / std::fabs(k)))) + 1;
    const T step = dy / T(n);
    T t = T(0);
    for (long i = 0; i <= n; ++i)
    {
        m_target->AddPoint(qv2dPoint<T>(sx + k * t * t, sy + t));
        t += step;
    }
}

template <class T> void qv2dGeometryPolygonizer<T>::PolygonizeCurve(const qv2dCurve<T>&)
{
    // The general curve kind has no way to write its own point chain.
    ThrowNotImplemented();
}

// Both overloads of a kind end in the same helper or the same throw, so the result does not depend
// on which AcceptVisitor was called.
template <class T> void qv2dGeometryPolygonizer<T>::Visit(const qv2dCurve<T>& curve)
{
    PolygonizeCurve(curve);
}
template <class T> void qv2dGeometryPolygonizer<T>::Visit(qv2dCurve<T>& curve)
{
    PolygonizeCurve(curve);
}
template <class T> void qv2dGeometryPolygonizer<T>::Visit(const qv2dPolyLine<T>& polyline)
{
    AppendPolyLinePoints(polyline);
}
template <class T> void qv2dGeometryPolygonizer<T>::Visit(qv2dPolyLine<T>& polyline)
{
    AppendPolyLinePoints(polyline);
}
template <class T> void qv2dGeometryPolygonizer<T>::Visit(const qv2dClosedContour<T>& contour)
{
    PolygonizeContour(contour);
}
template <class T> void qv2dGeometryPolygonizer<T>::Visit(qv2dClosedContour<T>& contour)
{
    PolygonizeContour(contour);
}
template <class T> void qv2dGeometryPolygonizer<T>::Visit(const qv2dContour<T>& contour)
{
    PolygonizeContour(contour);
}
template <class T> void qv2dGeometryPolygonizer<T>::Visit(qv2dContour<T>& contour)
{
    PolygonizeContour(contour);
}
template <class T> void qv2dGeometryPolygonizer<T>::Visit(const qv2dSpline<T>&)
{
    ThrowNotImplemented();
}
template <class T> void qv2dGeometryPolygonizer<T>::Visit(qv2dSpline<T>&)
{
    ThrowNotImplemented();
}
template <class T> void qv2dGeometryPolygonizer<T>::Visit(const qv2dEllipse<T>& ellipse)
{
    PolygonizeEllipse(ellipse);
}
template <class T> void qv2dGeometryPolygonizer<T>::Visit(qv2dEllipse<T>& ellipse)
{
    PolygonizeEllipse(ellipse);
}
template <class T> void qv2dGeometryPolygonizer<T>::Visit(const qv2dParabola<T>& parabola)
{
    PolygonizeParabola(parabola);
}
template <class T> void qv2dGeometryPolygonizer<T>::Visit(qv2dParabola<T>& parabola)
{
    PolygonizeParabola(parabola);
}
template <class T> void qv2dGeometryPolygonizer<T>::Visit(const qv2dArc<T>& arc)
{
    PolygonizeArc(arc);
}
template <class T> void qv2dGeometryPolygonizer<T>::Visit(qv2dArc<T>& arc)
{
    PolygonizeArc(arc);
}
template <class T> void qv2dGeometryPolygonizer<T>::Visit(const qv2dLine<T>& line)
{
    PolygonizeLine(line);
}
template <class T> void qv2dGeometryPolygonizer<T>::Visit(qv2dLine<T>& line)
{
    PolygonizeLine(line);
}
template <class T> void qv2dGeometryPolygonizer<T>::Visit(const qv2dPoint<T>&)
{
    ThrowNotImplemented();
}
template <class T> void qv2dGeometryPolygonizer<T>::Visit(qv2dPoint<T>&)
{
    ThrowNotImplemented();
}
template <class T> void qv2dGeometryPolygonizer<T>::Visit(const qv2dGeometry<T>&)
{
    throw misc::qvException(0, "Can't init 2dgeometry", nullptr);
}
template <class T> void qv2dGeometryPolygonizer<T>::Visit(qv2dGeometry<T>&)
{
    throw misc::qvException(0, "Can't init 2dgeometry", nullptr);
}

template <class T>
void PolygonizeGeometry(const qv2dGeometry<T>& geometry, qv2dPolyLine<T>& target, T tolerance)
{
    // The clear comes before the geometry is read, so the geometry must not be the target itself
    // or contain it.
    target.Clear();
    qv2dGeometryPolygonizer<T> polygonizer(target, tolerance);
    geometry.AcceptVisitor(polygonizer);
}

// The member bodies live in this source file, so a coordinate type other than double needs its own
// instantiation here.
template class qv2dGeometryPolygonizer<double>;
template void PolygonizeGeometry<double>(const qv2dGeometry<double>&, qv2dPolyLine<double>&,
                                         double);

} // namespace cadcam
