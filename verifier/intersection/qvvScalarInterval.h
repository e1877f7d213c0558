#pragma once

#include <algorithm>
#include <limits>

namespace Verifier
{
namespace SI
{

// Reading the pieces of the four-float interval forms: [min, gapMin] and
// [gapMax, max] with a valid gap, else [min, max].
namespace IntervalPieces
{

template <class I> bool IsGapValid(const I& s)
{
    return s.gapMax >= s.gapMin && s.gapMin >= s.min && s.gapMax <= s.max;
}

template <class I, class T> bool Lower(const I& s, T& low, T& high)
{
    low = s.min;
    high = IsGapValid(s) ? s.gapMin : s.max;
    return low <= high;
}

template <class I, class T> bool Upper(const I& s, T& low, T& high)
{
    if (!IsGapValid(s))
        return false;
    low = s.gapMax;
    high = s.max;
    return low <= high;
}

} // namespace IntervalPieces

// The set [min, max] without the open gap (gapMin, gapMax). The empty
// interval and the missing gap are both (largest, -largest); the largest
// value stands for infinity.
//
// Intersect and Complement are lossy where gaps meet: two separate gaps
// become their hull, and the complement of a bounded gapped interval loses
// its inner piece. Use qvvSIExtendedInterval where that matters.
template <class T> struct qvvScalarInterval
{
    static constexpr T kLargest = std::numeric_limits<T>::max();

    T min = kLargest;
    T max = -kLargest;
    T gapMin = kLargest;
    T gapMax = -kLargest;

    bool IsEmpty() const { return max < min; }
    // A non-inverted gap; after Normalise it is always an inner one.
    bool HasGap() const { return gapMax >= gapMin; }
    bool IsGapValid() const { return IntervalPieces::IsGapValid(*this); }
    bool IsWhole() const { return min == -kLargest && max == kLargest && !IsGapValid(); }
    bool GapWithin(T a, T b) const { return gapMin >= a && gapMax <= b; }

    void SetEmpty()
    {
        min = kLargest;
        max = -kLargest;
        ClearGap();
    }
    void SetWhole()
    {
        min = -kLargest;
        max = kLargest;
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

    // [a, d] without (b, c); empty when a > d.
    void SetWithGap(T a, T b, T c, T d)
    {
        if (a > d)
        {
            SetEmpty();
            return;
        }
        min = a;
        gapMin = b;
        gapMax = c;
        max = d;
        Normalise();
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

    // The complement on the line, ends included. A bounded interval with an
    // inner gap has a three-piece complement; its inner piece is dropped.
    void Complement()
    {
        if (IsGapValid())
        {
            const T a = min, b = gapMin, c = gapMax, d = max;
            if (a == -kLargest && d == kLargest)
                Set(b, c);
            else if (d == kLargest)
                SetWithGap(-kLargest, a, b, c);
            else if (a == -kLargest)
                SetWithGap(b, c, d, kLargest);
            else
                SetWithGap(-kLargest, a, d, kLargest);
            return;
        }
        if (IsWhole())
        {
            SetEmpty();
            return;
        }
        if (IsEmpty())
        {
            SetWhole();
            return;
        }
        SetWithGap(-kLargest, min, max, kLargest);
    }

    // The piece below the gap (all of it without a gap) and the piece above
    // a valid gap; false when there is none.
    bool LowerPiece(T& low, T& high) const { return IntervalPieces::Lower(*this, low, high); }
    bool UpperPiece(T& low, T& high) const { return IntervalPieces::Upper(*this, low, high); }
};

} // namespace SI
} // namespace Verifier
