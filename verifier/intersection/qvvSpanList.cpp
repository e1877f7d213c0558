/*
 * Trims the sorted column spans of a row from the left, from the right or by a hole in the middle.
 * Each cut keeps the spans sorted, disjoint and non-empty.
 */
#include "verifier/intersection/qvvSpanList.h"

#include <algorithm>

namespace Verifier
{

void qvvSpanList::ClipLeft(int32_t a)
{
    // Column a itself goes: with a = 5, (0, 5] is dropped and (3, 8] becomes (5, 8].
    auto keep =
        std::find_if(m_spans.begin(), m_spans.end(), [a](const Span& s) { return s.end > a; });
    m_spans.erase(m_spans.begin(), keep);
    if (!m_spans.empty())
        m_spans.front().begin = std::max(m_spans.front().begin, a);
}

void qvvSpanList::ClipRight(int32_t a)
{
    auto drop =
        std::find_if(m_spans.begin(), m_spans.end(), [a](const Span& s) { return s.begin >= a; });
    m_spans.erase(drop, m_spans.end());
    if (!m_spans.empty())
        m_spans.back().end = std::min(m_spans.back().end, a);
}

void qvvSpanList::RemoveRange(int32_t first, int32_t second)
{
    if (first >= second)
        return;
    auto p = std::find_if(m_spans.begin(), m_spans.end(),
                          [first](const Span& s) { return s.end > first; });
    if (p == m_spans.end() || p->begin >= second)
        return;
    // Strict tests leave both remainders non-empty: (0, 10] without (3, 7] gives (0, 3] and (7,
    // 10].
    if (p->begin < first && second < p->end)
    {
        // A hole inside one span splits it; the only case that allocates.
        const Span tail{second, p->end};
        p->end = first;
        m_spans.insert(p + 1, tail);
        return;
    }
    if (p->begin < first)
    {
        p->end = first;
        ++p;
    }
    // Spans wholly inside the range are skipped here and erased together below.
    auto r = p;
    while (r != m_spans.end() && r->end <= second)
        ++r;
    if (r != m_spans.end() && r->begin < second)
        r->begin = second;
    m_spans.erase(p, r);
}

} // namespace Verifier
