#pragma once

#include "verifier/intersection/qvvScalarInterval.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <list>
#include <memory>
#include <utility>
#include <vector>

namespace Verifier
{
namespace SI
{

// A set of any number of disjoint closed intervals. The four floats hold the
// first two pieces ([min, gapMin] and [gapMax, max], or [min, max] without a
// gap); the list, present only with three or more pieces, holds the third
// and later ones in ascending order. Intersect and Complement are exact.
template <class T> class qvvSIExtendedInterval
{
public:
    static constexpr T kLargest = std::numeric_limits<T>::max();
    typedef std::pair<T, T> Piece;
    typedef std::list<Piece> PieceList;

    T min = kLargest;
    T max = -kLargest;
    T gapMin = kLargest;
    T gapMax = -kLargest;
    std::unique_ptr<PieceList> list;

    qvvSIExtendedInterval() = default;
    explicit qvvSIExtendedInterval(const qvvScalarInterval<T>& s)
        : min(s.min), max(s.max), gapMin(s.gapMin), gapMax(s.gapMax)
    {
    }
    qvvSIExtendedInterval(const qvvSIExtendedInterval& other)
        : min(other.min), max(other.max), gapMin(other.gapMin), gapMax(other.gapMax),
          list(other.list ? new PieceList(*other.list) : nullptr)
    {
    }
    qvvSIExtendedInterval(qvvSIExtendedInterval&&) noexcept = default;
    qvvSIExtendedInterval& operator=(const qvvSIExtendedInterval& other)
    {
        if (this != &other)
        {
            min = other.min;
            max = other.max;
            gapMin = other.gapMin;
            gapMax = other.gapMax;
            if (!other.list)
                list.reset();
            else if (list)
                *list = *other.list;
            else
                list.reset(new PieceList(*other.list));
        }
        return *this;
    }
    qvvSIExtendedInterval& operator=(qvvSIExtendedInterval&&) noexcept = default;

    bool IsEmpty() const { return max < min; }
    bool HasGap() const { return gapMax >= gapMin; }
    bool IsGapValid() const { return IntervalPieces::IsGapValid(*this); }
    bool IsWhole() const { return !list && min == -kLargest && max == kLargest && !IsGapValid(); }
    bool GapWithin(T a, T b) const { return gapMin >= a && gapMax <= b; }
    // The number of pieces of the set.
    size_t PieceCount() const
    {
        if (IsEmpty())
            return 0;
        return (IsGapValid() ? 2 : 1) + (list ? list->size() : 0);
    }

    void SetEmpty()
    {
        min = kLargest;
        max = -kLargest;
        ClearGap();
        list.reset();
    }
    void SetWhole() { Set(-kLargest, kLargest); }
    // [a, b]; empty when a > b.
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
        list.reset();
    }
    // An empty piece list, to be filled with all pieces in ascending order
    // and then taken over by Normalise.
    void CreateList()
    {
        if (list)
            list->clear();
        else
            list.reset(new PieceList);
    }

    // The pairs (y1, y2), (y3, y4), ... of ascending crossing values; an odd
    // last value opens the last piece to infinity.
    template <class It> void SetFromSortedValues(It first, It last)
    {
        CreateList();
        while (first != last)
        {
            const T a = *first++;
            if (first == last)
            {
                list->push_back(Piece(a, kLargest));
                break;
            }
            list->push_back(Piece(a, *first++));
        }
        Normalise();
    }

    // With a list: the list holds all pieces; the first two move into the
    // four floats and the list keeps the rest (or goes). Without one, the
    // four floats are normalised as in the scalar interval.
    void Normalise()
    {
        if (!list)
        {
            qvvScalarInterval<T> s = ToScalar();
            s.Normalise();
            min = s.min;
            max = s.max;
            gapMin = s.gapMin;
            gapMax = s.gapMax;
            return;
        }
        if (list->empty())
        {
            SetEmpty();
            return;
        }
        const Piece first = list->front();
        list->pop_front();
        if (list->empty())
        {
            Set(first.first, first.second);
            return;
        }
        const Piece second = list->front();
        list->pop_front();
        min = first.first;
        gapMin = first.second;
        gapMax = second.first;
        max = second.second;
        if (list->empty())
            list.reset();
    }

    bool LowerPiece(T& low, T& high) const { return IntervalPieces::Lower(*this, low, high); }
    bool UpperPiece(T& low, T& high) const { return IntervalPieces::Upper(*this, low, high); }

    // Calls f(low, high) for every piece in ascending order.
    template <class F> void ForEachPiece(F f) const
    {
        T a, b;
        if (LowerPiece(a, b))
            f(a, b);
        if (UpperPiece(a, b))
            f(a, b);
        if (list)
            for (const Piece& p : *list)
                f(p.first, p.second);
    }

    // The overlap with other, piece by piece.
    void Intersect(const qvvSIExtendedInterval& other)
    {
        if (!list && !other.list)
        {
            Piece a[2], b[2], r[4];
            const size_t na = SmallPieces(a), nb = other.SmallPieces(b);
            size_t n = 0;
            for (size_t i = 0; i < na; ++i)
                for (size_t j = 0; j < nb; ++j)
                    if (Overlap(a[i], b[j], r[n]))
                        ++n;
            AssignPieces(r, n);
            return;
        }
        std::vector<Piece> a, b, r;
        AppendPieces(a);
        other.AppendPieces(b);
        for (const Piece& p : a)
            for (const Piece& q : b)
            {
                Piece o;
                if (Overlap(p, q, o))
                    r.push_back(o);
            }
        AssignPieces(r.data(), r.size());
    }

    // The complement within the whole line, ends included.
    void Complement()
    {
        if (!list)
        {
            Piece a[2], r[3];
            const size_t na = SmallPieces(a);
            AssignPieces(r, ComplementPieces(a, na, r));
            return;
        }
        std::vector<Piece> a;
        AppendPieces(a);
        std::vector<Piece> r(a.size() + 1);
        const size_t n = ComplementPieces(a.data(), a.size(), r.data());
        AssignPieces(r.data(), n);
    }

private:
    qvvScalarInterval<T> ToScalar() const
    {
        qvvScalarInterval<T> s;
        s.min = min;
        s.max = max;
        s.gapMin = gapMin;
        s.gapMax = gapMax;
        return s;
    }

    void ClearGap()
    {
        gapMin = kLargest;
        gapMax = -kLargest;
    }

    static bool Overlap(const Piece& p, const Piece& q, Piece& out)
    {
        out.first = std::max(p.first, q.first);
        out.second = std::min(p.second, q.second);
        return out.first <= out.second;
    }

    // The pieces of the four floats.
    size_t SmallPieces(Piece* out) const
    {
        size_t n = 0;
        if (LowerPiece(out[n].first, out[n].second))
            ++n;
        if (UpperPiece(out[n].first, out[n].second))
            ++n;
        return n;
    }

    void AppendPieces(std::vector<Piece>& out) const
    {
        ForEachPiece([&out](T a, T b) { out.push_back(Piece(a, b)); });
    }

    // The gaps between ascending pieces, and the outer rays unless a piece
    // already reaches infinity; out has room for n + 1 pieces.
    static size_t ComplementPieces(const Piece* pieces, size_t n, Piece* out)
    {
        size_t k = 0;
        T from = -kLargest;
        for (size_t i = 0; i < n; ++i)
        {
            if (i > 0 || pieces[0].first != -kLargest)
                out[k++] = Piece(from, pieces[i].first);
            from = pieces[i].second;
        }
        if (n == 0 || from != kLargest)
            out[k++] = Piece(from, kLargest);
        return k;
    }

    // Ascending disjoint pieces become the set: the first two in the four
    // floats, the rest in the list.
    void AssignPieces(const Piece* pieces, size_t n)
    {
        if (n == 0)
        {
            SetEmpty();
            return;
        }
        if (n == 1)
        {
            Set(pieces[0].first, pieces[0].second);
            return;
        }
        min = pieces[0].first;
        gapMin = pieces[0].second;
        gapMax = pieces[1].first;
        max = pieces[1].second;
        if (n == 2)
        {
            list.reset();
            return;
        }
        CreateList();
        list->assign(pieces + 2, pieces + n);
    }
};

} // namespace SI
} // namespace Verifier
