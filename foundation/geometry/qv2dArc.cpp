/*
 * Describes a circular arc by center, radius, start angle and signed sweep in degrees, a positive
 * sweep running counter-clockwise. End points and bounding box are derived lazily: the getters
 * compute and keep them, and the setters discard what their value affects. Angles and radius pass
 * through range-checked values that throw before anything changes. Any new setter must therefore
 * store its value first and then drop the caches that depend on it.
 */
#include "foundation/geometry/qv2dArc.h"

#include "foundation/geometry/qvGeometryTolerances.h"
#include "foundation/misc/qvRangeException.h"

#include <cmath>
#include <utility>

namespace cadcam
{

namespace
{

constexpr double kMaxRadius = 1e308;
constexpr double kMaxSweep = 360.0;
constexpr unsigned short kRangePrecision = 0;

} // namespace

// The listed angles return an exact zero, where std::cos would leave a tiny remainder because pi
// is rounded. Points on the axes thus share the center's coordinate exactly.
template <class T> T CosDegrees(T degrees)
{
    if (degrees == T(-90) || degrees == T(90) || degrees == T(-270) || degrees == T(270))
        return T(0);
    return std::cos(degrees * static_cast<T>(kDegreesToRadians));
}

template <class T> T SinDegrees(T degrees)
{
    if (degrees == T(-180) || degrees == T(180) || degrees == T(-360) || degrees == T(360))
        return T(0);
    return std::sin(degrees * static_cast<T>(kDegreesToRadians));
}

template <class T> void qv2dArc<T>::qvRangedValue::Set(T value)
{
    // A NaN compares neither below nor above and is stored.
    if (value < m_minimum || value > m_maximum)
        throw misc::qvRangeException<double>(m_minimum, m_maximum, value, kRangePrecision);
    m_value = value;
}

template <class T>
qv2dArc<T>::qv2dArc()
    : m_initialised(false),
      m_center(new qv2dPoint<T>(T(0), T(0))), m_radius{T(0), T(kMaxRadius), T(0)},
      m_startAngle{T(0), T(kFullTurnDegrees), T(0)}, m_sweepAngle{T(-kMaxSweep), T(kMaxSweep), T(0)}
{
    m_initialised = true;
}

// Built through the setters, so each value is range-checked. The flag is raised last, because
// UpdateBoundingBox does nothing until the arc is complete.
template <class T>
qv2dArc<T>::qv2dArc(misc::qvAutoPointer<qv2dPoint<T>> center, T radius, T startAngle, T sweepAngle)
    : m_initialised(false), m_radius{T(0), T(kMaxRadius), T(0)},
      m_startAngle{T(0), T(kFullTurnDegrees), T(0)}, m_sweepAngle{T(-kMaxSweep), T(kMaxSweep), T(0)}
{
    SetCenter(center);
    SetRadius(radius);
    SetStartAngle(startAngle);
    SetSweepAngle(sweepAngle);
    m_initialised = true;
}

// The copy gets a center point of its own, and passing the values through Set again repeats the
// range checks.
template <class T>
qv2dArc<T>::qv2dArc(const qv2dArc& other)
    : qv2dGeometry<T>(other), m_initialised(false), m_center(new qv2dPoint<T>(*other.m_center)),
      m_start(other.m_start), m_end(other.m_end), m_radius(other.m_radius),
      m_startAngle(other.m_startAngle), m_sweepAngle(other.m_sweepAngle)
{
    m_radius.Set(other.m_radius.m_value);
    m_startAngle.Set(other.m_startAngle.m_value);
    m_sweepAngle.Set(other.m_sweepAngle.m_value);
    m_initialised = other.m_initialised;
}

template <class T> qv2dArc<T>& qv2dArc<T>::operator=(const qv2dArc& other)
{
    if (&other == this)
        return *this;
    qv2dGeometry<T>::operator=(other);
    m_initialised = other.m_initialised;
    m_center = other.m_center;
    m_start = other.m_start;
    m_end = other.m_end;
    m_radius = other.m_radius;
    m_startAngle = other.m_startAngle;
    m_sweepAngle = other.m_sweepAngle;
    return *this;
}

template <class T> void qv2dArc<T>::AcceptVisitor(qv2dGeometryVisitor<T>& visitor) const
{
    visitor.Visit(*this);
}

template <class T> void qv2dArc<T>::AcceptVisitor(qv2dGeometryVisitor<T>& visitor)
{
    visitor.Visit(*this);
}

template <class T> const qv2dBoundingBox<T>& qv2dArc<T>::GetBoundingBox() const
{
    if (this->m_boxDirty)
        UpdateBoundingBox();
    return this->m_box;
}

template <class T> qv2dPoint<T> qv2dArc<T>::PointAt(T degrees) const
{
    const qv2dPoint<T>& c = *m_center;
    const T r = m_radius.m_value;
    return qv2dPoint<T>(c.GetX() + r * CosDegrees(degrees), c.GetY() + r * SinDegrees(degrees));
}

// Computed on first request and then kept until a setter clears it, which is why a const method
// can fill it.
template <class T> misc::qvAutoPointer<qv2dPoint<T>> qv2dArc<T>::GetStartPoint() const
{
    if (m_start.IsNull())
        m_start = misc::qvAutoPointer<qv2dPoint<T>>(new qv2dPoint<T>(PointAt(GetStartAngle())));
    return m_start;
}

template <class T> misc::qvAutoPointer<qv2dPoint<T>> qv2dArc<T>::GetEndPoint() const
{
    if (m_end.IsNull())
        m_end = misc::qvAutoPointer<qv2dPoint<T>>(
            new qv2dPoint<T>(PointAt(GetStartAngle() + GetSweepAngle())));
    return m_end;
}

template <class T> bool qv2dArc<T>::IsContinuous(const T&) const
{
    return true;
}

template <class T> T qv2dArc<T>::GetLength() const
{
    // The sweep is signed, so its magnitude counts: radius 10 and sweep -90 give about 15.71.
    return std::fabs(GetSweepAngle()) * (GetRadius() * static_cast<T>(kDegreesToRadians));
}

template <class T> void qv2dArc<T>::Reverse()
{
    // The new start is the old end, brought back into 0 to 360. One turn is enough, since the sum
    // lies between -360 and 720. Start 30 with sweep -90 gives -60, hence 300, and sweep 90.
    T start = GetStartAngle() + GetSweepAngle();
    if (start < T(0))
        start += T(kFullTurnDegrees);
    else if (start > T(kFullTurnDegrees))
        start -= T(kFullTurnDegrees);
    m_startAngle.Set(start);
    m_sweepAngle.Set(-GetSweepAngle());
    // The same two points only trade places, so the cached ones stay valid. So does the box, which
    // is not marked dirty.
    std::swap(m_start, m_end);
}

template <class T> void qv2dArc<T>::SetCenter(misc::qvAutoPointer<qv2dPoint<T>> center)
{
    m_center = center;
    this->m_boxDirty = true;
    m_start = misc::qvAutoPointer<qv2dPoint<T>>();
    m_end = misc::qvAutoPointer<qv2dPoint<T>>();
}

template <class T> void qv2dArc<T>::SetRadius(T radius)
{
    // Set comes first: if it throws, the old radius, box and cached points still belong together.
    m_radius.Set(radius);
    this->m_boxDirty = true;
    m_start = misc::qvAutoPointer<qv2dPoint<T>>();
    m_end = misc::qvAutoPointer<qv2dPoint<T>>();
}

template <class T> void qv2dArc<T>::SetStartAngle(T degrees)
{
    m_startAngle.Set(degrees);
    this->m_boxDirty = true;
    m_start = misc::qvAutoPointer<qv2dPoint<T>>();
    m_end = misc::qvAutoPointer<qv2dPoint<T>>();
}

template <class T> void qv2dArc<T>::SetSweepAngle(T degrees)
{
    m_sweepAngle.Set(degrees);
    this->m_boxDirty = true;
    // The start point does not depend on the sweep, so only the end point is dropped.
    m_end = misc::qvAutoPointer<qv2dPoint<T>>();
}

template <class T> qv2dPoint<T> qv2dArc<T>::GetMidPoint() const
{
    return PointAt(GetStartAngle() + GetSweepAngle() / T(2));
}

template <class T> void qv2dArc<T>::UpdateBoundingBox() const
{
    // The box stays marked dirty, so the next request tries again.
    if (!m_initialised)
        return;
    // The start point as GetStartPoint gives it, without caching a new one:
    // most boxes belong to pieces that no one asks for their points.
    const qvTPoint2d<T> start =
        m_start.IsNull() ? PointAt(GetStartAngle()).GetCoordinates() : m_start->GetCoordinates();
    // Starting from a point of the arc keeps foreign points out of the box, and it is the whole
    // box when the sweep is zero.
    this->m_box = qv2dBoundingBox<T>(start, start);
    // The loop runs counter-clockwise: a clockwise arc is walked from its end,
    // as Reverse would give it, without touching the arc itself.
    T a = GetStartAngle();
    T r = GetSweepAngle();
    if (r < T(0))
    {
        a += r;
        if (a < T(0))
            a += T(kFullTurnDegrees);
        else if (a > T(kFullTurnDegrees))
            a -= T(kFullTurnDegrees);
        r = -r;
    }
    const T quarter = T(kQuarterTurnDegrees);
    // Each piece starts where the last one ended: its point is computed once.
    bool haveA = false;
    qvTPoint2d<T> pointA;
    // The arc is cut at the axis directions. Within one quadrant x and y each run one way, so the
    // two ends of a piece bound it. Start 30 with sweep 120 gives the pieces 30 to 90 and 90 to
    // 150, and the top of the circle is included.
    while (r > T(0))
    {
        T q = std::trunc(a / quarter);
        // An angle of exactly 360 would fall in a fifth quadrant, so the walk goes on from 0. From
        // 300 with sweep 90 the pieces are 300 to 360 and 0 to 30.
        if (q == T(4))
        {
            q = T(0);
            a = T(0);
            haveA = false;
        }
        T b = (q + T(1)) * quarter;
        const T e = a + r;
        // The last piece ends at the arc's own end, and a zero remainder stops the loop.
        if (b > e)
        {
            b = e;
            r = T(0);
        }
        else
            r = r - (b - a);
        if (!haveA)
            pointA = PointAt(a).GetCoordinates();
        const qvTPoint2d<T> pointB = PointAt(b).GetCoordinates();
        this->m_box += qv2dBoundingBox<T>(pointA, pointB);
        a = b;
        pointA = pointB;
        haveA = true;
    }
    this->m_boxDirty = false;
}

// The template bodies are in this source file, so other files can link only against the types
// instantiated here; another type needs its own lines.
template class qv2dArc<double>;
template double CosDegrees<double>(double);
template double SinDegrees<double>(double);

} // namespace cadcam
