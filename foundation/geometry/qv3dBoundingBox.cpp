/*
 * Keeps an axis-aligned box that grows by points or by other boxes. The empty state is encoded in
 * the corners themselves, inverted at plus and minus the sentinel, so that plain minimum and
 * maximum comparisons work from the first point on.
 */
#include "foundation/geometry/qv3dBoundingBox.h"

#include <algorithm>

namespace cadcam
{

template <class T> qv3dBoundingBox<T>::qv3dBoundingBox()
{
    const T v = qvBoxSentinel<T>::Value();
    m_min = qvTPoint3d<T>(v, v, v);
    m_max = qvTPoint3d<T>(-v, -v, -v);
}

template <class T>
qv3dBoundingBox<T>::qv3dBoundingBox(const qvTPoint3d<T>& a, const qvTPoint3d<T>& b)
{
    m_min = qvTPoint3d<T>(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
    m_max = qvTPoint3d<T>(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
}

template <class T> bool qv3dBoundingBox<T>::IsBox3dSet() const
{
    const T v = qvBoxSentinel<T>::Value();
    return !(m_min.x == v && m_min.y == v && m_min.z == v && m_max.x == -v && m_max.y == -v &&
             m_max.z == -v);
}

template <class T> bool qv3dBoundingBox<T>::IsBox3dZeroSize() const
{
    // An unset box is not of zero size: its extent is minus twice the sentinel, which overflows to
    // minus infinity.
    return m_max.x - m_min.x == T(0) && m_max.y - m_min.y == T(0) && m_max.z - m_min.z == T(0);
}

template <class T> void qv3dBoundingBox<T>::AddPoint(T x, T y, T z)
{
    // The two tests of an axis are independent, so the empty box becomes the
    // one-point box.
    if (x < m_min.x)
        m_min.x = x;
    // A NaN coordinate fails both comparisons and leaves its axis as it was.
    if (x > m_max.x)
        m_max.x = x;
    if (y < m_min.y)
        m_min.y = y;
    if (y > m_max.y)
        m_max.y = y;
    if (z < m_min.z)
        m_min.z = z;
    if (z > m_max.z)
        m_max.z = z;
}

template <class T> qv3dBoundingBox<T>& qv3dBoundingBox<T>::operator+=(const qv3dBoundingBox& other)
{
    if (!IsBox3dSet() || IsBox3dZeroSize())
    {
        // Adding a box to itself must leave it unchanged, so the assignment is skipped.
        if (&other != this)
            *this = other;
        return *this;
    }
    // An unset other box changes nothing here, since its minimum is the large positive sentinel
    // and its maximum the large negative one.
    m_min.x = std::min(m_min.x, other.m_min.x);
    m_min.y = std::min(m_min.y, other.m_min.y);
    m_min.z = std::min(m_min.z, other.m_min.z);
    m_max.x = std::max(m_max.x, other.m_max.x);
    m_max.y = std::max(m_max.y, other.m_max.y);
    m_max.z = std::max(m_max.z, other.m_max.z);
    return *this;
}

template class qv3dBoundingBox<float>;
template class qv3dBoundingBox<double>;

} // namespace cadcam
