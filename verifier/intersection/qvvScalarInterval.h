#pragma once

#include <algorithm>
#include <limits>

namespace Verifier
{
namespace SI
{

// The set [min, max] without the open gap (gapMin, gapMax). The empty
// interval and the missing gap are both (largest, -largest).
template <class T> struct qvvScalarInterval
{
    static constexpr T kLargest = std::numeric_limits<T>::max();

    T min = kLargest;
    T max = -kLargest;
    T gapMin = kLargest;
    T gapMax = -kLargest;

    bool IsEmpty() const { return max < min; }
    bool HasGap() const { return gapMax >= gapMin; }

    void SetEmpty()
    {
        min = kLargest;
        max = -kLargest;
        ClearGap();
    }
    void ClearGap()
    {
        gapMin = kLargest;
        gapMax = -kLargest;
    }

    // [a, b] without a gap; empty when a > b.
    void Set(T a, T b)
    {
        if (a > b)
        {
            SetEmpty();
            return;
        }
        min = a;
        max = b;
        ClearGap();
    }

    // A gap that reaches an end moves that end and goes; one outside the
    // interval goes too; an inner gap stays.
    void Normalise()
    {
        if (!HasGap())
            ClearGap();
        else if (gapMin <= min)
        {
            min = std::max(min, gapMax);
            ClearGap();
        }
        else if (gapMax >= max)
        {
            max = std::min(max, gapMin);
            ClearGap();
        }
        if (max < min)
            SetEmpty();
    }

    // The overlap with other; two gaps combine to their hull.
    void Intersect(const qvvScalarInterval& other)
    {
        min = std::max(min, other.min);
        max = std::min(max, other.max);
        Normalise();
        if (IsEmpty() || !other.HasGap())
            return;
        gapMin = std::min(gapMin, other.gapMin);
        gapMax = std::max(gapMax, other.gapMax);
        Normalise();
    }
};

} // namespace SI
} // namespace Verifier
