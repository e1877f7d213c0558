/*
 * Builds an axis-parallel ellipse from a centre and two semi-axes and answers queries about it in
 * closed form. Both constructors end by filling the inherited box, because the root's
 * GetBoundingBox hands out the cache without computing it. The curve is closed, so the end point
 * is simply worked out as the start point.
 */
#include "foundation/geometry/qv2dEllipse.h"

#include <cmath>

namespace cadcam
{

namespace
{

constexpr double kPi = 3.14159265358979323846;

} // namespace

template <class T>
qv2dEllipse<T>::qv2dEllipse(misc::qvAutoPointer<qv2dPoint<T>> centre, T semiAxisX, T semiAxisY)
    : m_isDefined(false), m_semiAxisX(semiAxisX), m_semiAxisY(semiAxisY), m_centre(centre)
{
    // Set before the call below, which returns at once while the flag is false.
    m_isDefined = true;
    UpdateBoundingBox();
}

template <class T>
qv2dEllipse<T>::qv2dEllipse(const qv2dEllipse& other)
    : qv2dGeometry<T>(), m_isDefined(other.m_isDefined), m_semiAxisX(other.m_semiAxisX),
      m_semiAxisY(other.m_semiAxisY), m_centre(new qv2dPoint<T>(*other.m_centre))
{
    // The base is default-constructed here, so its box is the empty sentinel until this call.
    UpdateBoundingBox();
}

template <class T> void qv2dEllipse<T>::AcceptVisitor(qv2dGeometryVisitor<T>& visitor) const
{
    visitor.Visit(*this);
}

template <class T> void qv2dEllipse<T>::AcceptVisitor(qv2dGeometryVisitor<T>& visitor)
{
    visitor.Visit(*this);
}

template <class T> misc::qvAutoPointer<qv2dPoint<T>> qv2dEllipse<T>::GetStartPoint() const
{
    return misc::qvAutoPointer<qv2dPoint<T>>(
        new qv2dPoint<T>(m_centre->GetX() + m_semiAxisX, m_centre->GetY()));
}

template <class T> misc::qvAutoPointer<qv2dPoint<T>> qv2dEllipse<T>::GetEndPoint() const
{
    return GetStartPoint();
}

template <class T> bool qv2dEllipse<T>::IsContinuous(const T&) const
{
    return true;
}

// With a = b = r the second term vanishes and the root is 2r, giving 2 * pi * r. For a = 3 and b =
// 1 the result is pi * sqrt(20 - 2), about 13.33.
template <class T> T qv2dEllipse<T>::GetLength() const
{
    const T a = m_semiAxisX;
    const T b = m_semiAxisY;
    return T(kPi) * std::sqrt(T(2) * (a * a + b * b) - (a - b) * (a - b) / T(2));
}

template <class T> void qv2dEllipse<T>::UpdateBoundingBox()
{
    if (!m_isDefined)
        return;
    const qvTPoint2d<T>& c = m_centre->GetCoordinates();
    this->m_box = qv2dBoundingBox<T>(qvTPoint2d<T>(c.x - m_semiAxisX, c.y - m_semiAxisY),
                                     qvTPoint2d<T>(c.x + m_semiAxisX, c.y + m_semiAxisY));
    this->m_boxDirty = false;
}

template class qv2dEllipse<double>;

} // namespace cadcam
