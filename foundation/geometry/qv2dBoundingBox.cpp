/*
 * Keeps an axis-aligned box as two corner points, with no flag for emptiness. The default corners
 * are inverted, minimum above maximum, so in a union through += such a box gives way to the other
 * one. Extend relies on corners that are in order and throws when a point shows that they are not.
 */
#include "foundation/geometry/qv2dBoundingBox.h"

#include "foundation/misc/qvException.h"

#include <algorithm>

namespace cadcam
{

template <class T>
qv2dBoundingBox<T>::qv2dBoundingBox()
    : m_min(qvBoxSentinel<T>::Value(), qvBoxSentinel<T>::Value()),
      m_max(-qvBoxSentinel<T>::Value(), -qvBoxSentinel<T>::Value())
{
}

template <class T>
qv2dBoundingBox<T>::qv2dBoundingBox(const qvTPoint2d<T>& a, const qvTPoint2d<T>& b)
    : m_min(std::min(a.x, b.x), std::min(a.y, b.y)), m_max(std::max(a.x, b.x), std::max(a.y, b.y))
{
}

template <class T> bool qv2dBoundingBox<T>::IsBox2dZeroSize() const
{
    return m_max.x - m_min.x == T(0) && m_max.y - m_min.y == T(0);
}

template <class T> qv2dBoundingBox<T>& qv2dBoundingBox<T>::operator+=(const qv2dBoundingBox& other)
{
    if (IsBox2dZeroSize())
    {
        *this = other;
        return *this;
    }
    m_min.x = std::min(m_min.x, other.m_min.x);
    m_min.y = std::min(m_min.y, other.m_min.y);
    m_max.x = std::max(m_max.x, other.m_max.x);
    m_max.y = std::max(m_max.y, other.m_max.y);
    return *this;
}

// Each side is tested on its own. A coordinate below the minimum yet above the maximum can only
// come from an inverted pair, as with a default box and an ordinary point, and throws.
template <class T> void qv2dBoundingBox<T>::Extend(const qvTPoint2d<T>& point)
{
    if (point.x < m_min.x)
    {
        if (point.x > m_max.x)
            throw misc::qvException(0, "Minimum x is more then maximum x!", nullptr);
        m_min.x = point.x;
    }
    if (point.y < m_min.y)
    {
        if (point.y > m_max.y)
            throw misc::qvException(0, "Minimum y is more then maximum y!", nullptr);
        m_min.y = point.y;
    }
    if (point.x > m_max.x)
    {
        if (point.x < m_min.x)
            throw misc::qvException(0, "Maximum x is less then minimum x!", nullptr);
        m_max.x = point.x;
    }
    if (point.y > m_max.y)
    {
        if (point.y < m_min.y)
            throw misc::qvException(0, "Maximum y is less then minimum y!", nullptr);
        m_max.y = point.y;
    }
}

template class qv2dBoundingBox<float>;
template class qv2dBoundingBox<double>;

} // namespace cadcam
