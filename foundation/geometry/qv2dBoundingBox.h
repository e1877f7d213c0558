#pragma once

#include "foundation/geometry/qv3dBoundingBox.h"
#include "foundation/geometry/qvTPoint2d.h"

namespace cadcam
{

// Axis-aligned 2d box: minimum x, minimum y, maximum x, maximum y. As for the
// 3d box there is no flag; the default constructor gives the empty sentinel.
template <class T> class qv2dBoundingBox
{
public:
    qv2dBoundingBox();
    // Per coordinate the smaller value becomes the minimum.
    qv2dBoundingBox(const qvTPoint2d<T>& a, const qvTPoint2d<T>& b);

    // True when the box is a single point; the sentinel is not.
    bool IsBox2dZeroSize() const;

    // A single-point box is replaced by the other box, not united with it.
    qv2dBoundingBox& operator+=(const qv2dBoundingBox& other);

    // Enlarges a box that already holds a point; an inverted box (the
    // sentinel among them) is refused before anything is stored.
    void Extend(const qvTPoint2d<T>& point);

    // Points on the border are outside.
    bool ContainsStrictly(const qvTPoint2d<T>& point) const
    {
        return m_min.x < point.x && point.x < m_max.x && m_min.y < point.y && point.y < m_max.y;
    }

    qvTPoint2d<T> m_min;
    qvTPoint2d<T> m_max;
};

// The box of two corners given in any order.
template <class T>
void SetBox2dFromCorners(qv2dBoundingBox<T>& box, const qvTPoint2d<T>& a, const qvTPoint2d<T>& b)
{
    box = qv2dBoundingBox<T>(a, b);
}

extern template class qv2dBoundingBox<float>;
extern template class qv2dBoundingBox<double>;

} // namespace cadcam
