#pragma once

#include <cstdint>
#include <vector>

namespace Verifier
{

// The column spans of one scanned row: sorted, disjoint (begin, end] pairs
// (begin excluded, end included). Every row starts unbounded,
// (INT32_MIN, INT32_MAX]; the outline's segments clip it.
class qvvSpanList
{
public:
    struct Span
    {
        int32_t begin;
        int32_t end;
    };

    qvvSpanList() { Reset(); }

    // Back to the single span (INT32_MIN, INT32_MAX]; keeps the storage.
    void Reset()
    {
        m_spans.clear();
        m_spans.push_back(Span{INT32_MIN, INT32_MAX});
    }

    // Keeps the columns above a.
    void ClipLeft(int32_t a);
    // Keeps the columns up to a.
    void ClipRight(int32_t a);
    // Removes the columns first < j <= second.
    void RemoveRange(int32_t first, int32_t second);

    // The list still reaches INT32_MIN or INT32_MAX; an empty list is bounded.
    bool IsUnbounded() const
    {
        return !m_spans.empty() &&
               (m_spans.front().begin == INT32_MIN || m_spans.back().end == INT32_MAX);
    }

    bool IsEmpty() const { return m_spans.empty(); }
    const std::vector<Span>& GetSpans() const { return m_spans; }

private:
    std::vector<Span> m_spans;
};

} // namespace Verifier
