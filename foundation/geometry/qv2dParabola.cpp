/*
 * Models a parabola arc by two shared points, the vertex and the end, and derives width, height,
 * coefficient and length from them on each call. Only the bounding box is stored, so both
 * constructors and both setters finish by refreshing it through UpdateBoundingBox.
 */
#include "foundation/geometry/qv2dParabola.h"

#include "foundation/geometry/qvGeometryTolerances.h"

#include <cmath>

namespace cadcam
{

template <class T>
qv2dParabola<T>::qv2dParabola(misc::qvAutoPointer<qv2dPoint<T>> start,
                              misc::qvAutoPointer<qv2dPoint<T>> end)
    : m_isDefined(false)
{
    // m_isDefined is still false here, so the setters skip the box: the first one runs while
    // m_endPoint is not yet set, and UpdateBoundingBox reads both points.
    SetStartPoint(start);
    SetEndPoint(end);
    m_isDefined = true;
    UpdateBoundingBox();
}

template <class T>
qv2dParabola<T>::qv2dParabola(const qv2dParabola& other)
    : qv2dGeometry<T>(), m_isDefined(other.m_isDefined),
      m_startPoint(new qv2dPoint<T>(*other.m_startPoint)),
      m_endPoint(new qv2dPoint<T>(*other.m_endPoint))
{
    UpdateBoundingBox();
}

template <class T> void qv2dParabola<T>::AcceptVisitor(qv2dGeometryVisitor<T>& visitor) const
{
    visitor.Visit(*this);
}

template <class T> void qv2dParabola<T>::AcceptVisitor(qv2dGeometryVisitor<T>& visitor)
{
    visitor.Visit(*this);
}

template <class T> bool qv2dParabola<T>::IsContinuous(const T&) const
{
    return true;
}

template <class T> T qv2dParabola<T>::GetLength() const
{
    const T w = GetWidth();
    const T h = GetHeight();
    if (w == T(0))
        return h;
    if (h == T(0))
        return w;
    // k is the slope dx/dy at the end point. With w = 1 and h = 2, k = 1 and c = 1.414, giving 2 *
    // (0.881 + 1.414) / 2, about 2.3.
    const T k = T(2) * w / h;
    const T c = std::sqrt(k * k + T(1));
    return h * (std::log(c + k) / k + c) / T(2);
}

template <class T> void qv2dParabola<T>::SetStartPoint(misc::qvAutoPointer<qv2dPoint<T>> start)
{
    m_startPoint = start;
    UpdateBoundingBox();
}

template <class T> void qv2dParabola<T>::SetEndPoint(misc::qvAutoPointer<qv2dPoint<T>> end)
{
    m_endPoint = end;
    UpdateBoundingBox();
}

template <class T> T qv2dParabola<T>::GetWidth() const
{
    return std::fabs(m_endPoint->GetX() - m_startPoint->GetX());
}

template <class T> T qv2dParabola<T>::GetHeight() const
{
    return std::fabs(m_endPoint->GetY() - m_startPoint->GetY());
}

template <class T> T qv2dParabola<T>::GetCoefficient() const
{
    // The sign follows dx: dx = -4 with h = 2 gives -1.
    const T h = GetHeight();
    const T dx = m_endPoint->GetX() - m_startPoint->GetX();
    if (h != T(0))
        return dx / (h * h);
    const T flat = static_cast<T>(kFlatParabolaCoefficient);
    return dx > T(0) ? flat : -flat;
}

template <class T> void qv2dParabola<T>::UpdateBoundingBox()
{
    if (!m_isDefined)
        return;
    // From the vertex on, x and y each run one way only, so the two ends are the extremes.
    this->m_box = qv2dBoundingBox<T>(m_startPoint->GetCoordinates(), m_endPoint->GetCoordinates());
    this->m_boxDirty = false;
}

template class qv2dParabola<double>;

} // namespace cadcam
