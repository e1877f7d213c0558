#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Verifier
{

// The y-sets a border gives to the columns first .. first + count - 1. The
// open flags say whether the border's region goes on before the first or
// after the last buffered column.
template <class I> struct qvvColumnBorderBuffer
{
    bool m_openBefore = true;
    bool m_openAfter = true;
    int32_t m_capacity = 0;
    std::vector<I> m_columns;
    int32_t m_count = 0;
    int32_t m_first = 0;

    explicit qvvColumnBorderBuffer(int32_t capacity = 0)
        : m_capacity(capacity), m_columns(static_cast<size_t>(capacity > 0 ? capacity : 0))
    {
    }

    void Reset()
    {
        m_count = 0;
        m_first = 0;
        m_openBefore = true;
        m_openAfter = true;
    }
    bool Holds(int32_t column) const { return column >= m_first && column < m_first + m_count; }
    I& At(int32_t column) { return m_columns[static_cast<size_t>(column - m_first)]; }
    const I& At(int32_t column) const { return m_columns[static_cast<size_t>(column - m_first)]; }
};

// Four buffers with a current index c: c and c + 2 are the start and end
// side of the move being cut, 3 - c the end side of the move before.
template <class I> struct qvvColumnBorderBuffers
{
    qvvColumnBorderBuffer<I> m_buffers[4];
    int32_t m_current = 0;

    void Allocate(int32_t capacity)
    {
        for (qvvColumnBorderBuffer<I>& b : m_buffers)
            b = qvvColumnBorderBuffer<I>(capacity);
        m_current = 0;
    }
    void ResetAll()
    {
        for (qvvColumnBorderBuffer<I>& b : m_buffers)
            b.Reset();
    }
    qvvColumnBorderBuffer<I>& StartSide() { return m_buffers[m_current]; }
    qvvColumnBorderBuffer<I>& EndSide() { return m_buffers[m_current + 2]; }
    qvvColumnBorderBuffer<I>& PreviousEndSide() { return m_buffers[3 - m_current]; }
    void Flip() { m_current = 1 - m_current; }
};

} // namespace Verifier
