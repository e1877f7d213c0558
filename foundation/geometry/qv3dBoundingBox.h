#pragma once

#include "foundation/geometry/qvTPoint3d.h"

namespace cadcam
{

// The value that marks an unset box: the minimum corner holds +Value and the
// maximum corner -Value on every axis.
template <class T> struct qvBoxSentinel;
template <> struct qvBoxSentinel<float>
{
    // The float nearest to 3e38, not the largest float.
    static constexpr float Value() { return 3e38f; }
};
template <> struct qvBoxSentinel<double>
{
    static constexpr double Value() { return 1e308; }
};

// Axis-aligned box of a minimum and a maximum corner. There is no flag: the
// empty box is the sentinel, which the default constructor gives.
template <class T> class qv3dBoundingBox
{
public:
    qv3dBoundingBox();
    // Per axis the smaller coordinate becomes the minimum, so the corners may
    // come in any order.
    qv3dBoundingBox(const qvTPoint3d<T>& a, const qvTPoint3d<T>& b);

    // False only for the exact sentinel; an inverted box counts as set.
    bool IsBox3dSet() const;
    // True when the box is a single point.
    bool IsBox3dZeroSize() const;

    void AddPoint(T x, T y, T z);

    // An unset or single-point box is replaced by the other box, not united.
    qv3dBoundingBox& operator+=(const qv3dBoundingBox& other);

    qvTPoint3d<T> m_min;
    qvTPoint3d<T> m_max;
};

extern template class qv3dBoundingBox<float>;
extern template class qv3dBoundingBox<double>;

} // namespace cadcam
