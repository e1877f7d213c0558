#pragma once

#include "foundation/misc/qvException.h"

#include <utility>

namespace mathdef
{

// A closed range of values, start <= end. The move slider's event lines and
// the report share it.
template <class T> class qvTInterval
{
public:
    qvTInterval() = default;
    qvTInterval(const T& start, const T& end) : m_start(start), m_end(end)
    {
        if (m_end < m_start)
            std::swap(m_start, m_end);
    }
    // Held by auto pointers of the base type; a derived interval must go
    // through its own destructor.
    virtual ~qvTInterval() = default;

    virtual bool IsInterval() const { return true; }
    // A start after the end swaps the two.
    virtual void SetStart(const T& start)
    {
        if (start > m_end)
        {
            m_start = m_end;
            m_end = start;
        }
        else
            m_start = start;
    }
    // An end not after the start swaps the two.
    virtual void SetEnd(const T& end)
    {
        if (!(end > m_start))
        {
            m_end = m_start;
            m_start = end;
        }
        else
            m_end = end;
    }
    virtual T& Start() { return m_start; }
    virtual T& End() { return m_end; }
    const T& Start() const { return m_start; }
    const T& End() const { return m_end; }

    // Where the other interval lies against this one.
    enum CompareResult
    {
        kEqual = 0,
        kBefore = 1,
        kOverlapsHead = 2,
        kAfter = 3,
        kOverlapsTail = 4,
        kContainsThis = 5,
        kInside = 6,
    };

    // The first code that holds, in the order 3, 1, 4, 2, 0, 5, 6; throws
    // "Interval compare failed" for an interval with start after end.
    virtual int Compare(const qvTInterval& other) const
    {
        if (&other == this)
            return kEqual;
        const T& s = m_start;
        const T& e = m_end;
        const T& ns = other.m_start;
        const T& ne = other.m_end;
        // Reversed bounds (written through Start or End) fit no code.
        if (e < s || ne < ns)
            throw misc::qvException(0, "Interval compare failed", nullptr);
        if (ns > e)
            return kAfter;
        if (ne < s)
            return kBefore;
        if (s < ns && e <= ne)
            return kOverlapsTail;
        if (ns <= s && ne < e)
            return kOverlapsHead;
        if (s == ns && e == ne)
            return kEqual;
        if (ns <= s && ne >= e)
            return kContainsThis;
        return kInside;
    }

private:
    T m_start = T();
    T m_end = T();
};

} // namespace mathdef
