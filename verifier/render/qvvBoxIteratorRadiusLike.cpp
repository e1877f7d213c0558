/*
 * Walks a box of cells as a state machine: Next hands out the current position, counts it and
 * calls Advance to prepare the following one. Advance tries the current ring first, then the next
 * inner ring, the next level and the next shell, and sets the done flag when none is left. The
 * position is thus always one step ahead of the caller.
 */
#include "verifier/render/qvvBoxIteratorRadiusLike.h"

#include "foundation/misc/qvException.h"

#include <algorithm>

namespace Verifier
{

qvvBoxIteratorRadiusLike::qvvBoxIteratorRadiusLike(int32_t a, int32_t b, int32_t c)
    : m_a(std::max(0, a)), m_b(std::max(0, b)), m_c(std::max(0, c))
{
    // A box with an empty axis is done at once; its expected count is 0, so the first Next returns
    // false without throwing.
    m_done = m_a == 0 || m_b == 0 || m_c == 0;
}

bool qvvBoxIteratorRadiusLike::Next(int32_t& i, int32_t& j, int32_t& k)
{
    if (m_done)
    {
        const int64_t expected = int64_t(m_a) * int64_t(m_b) * int64_t(m_c);
        if (int64_t(m_produced) != expected)
            throw misc::qvException(
                0, "qvvBoxIteratorRadiusLike: invalid number of triples computed!", nullptr);
        return false;
    }
    i = m_i;
    j = m_j;
    k = m_k;
    ++m_produced;
    Advance();
    return true;
}

bool qvvBoxIteratorRadiusLike::IsOuterLevel() const
{
    return m_k == m_shell || m_k == m_c - m_shell - 1;
}

void qvvBoxIteratorRadiusLike::StartRing(int32_t ring)
{
    m_ring = ring;
    m_phase = 0;
    m_i = ring;
    m_j = ring;
}

bool qvvBoxIteratorRadiusLike::AdvanceInRing()
{
    const int32_t r = m_ring;
    const int32_t right = m_a - r - 1;
    const int32_t top = m_b - r - 1;
    // A ring one cell thick is a plain line; the four-sided walk below would hand out its cells
    // twice.
    if (top == r)
    {
        if (m_i < right)
        {
            ++m_i;
            return true;
        }
        return false;
    }
    if (right == r)
    {
        if (m_j < top)
        {
            ++m_j;
            return true;
        }
        return false;
    }
    // Each side stops one cell before its far corner and the next phase starts on that corner, so
    // no corner repeats. A 4 x 4 ring gives 3 cells per side, 12 in total.
    switch (m_phase)
    {
    case 0:
        if (m_i < right - 1)
        {
            ++m_i;
            return true;
        }
        m_phase = 1;
        m_i = right;
        m_j = r;
        return true;
    case 1:
        if (m_j < top - 1)
        {
            ++m_j;
            return true;
        }
        m_phase = 2;
        m_i = right;
        m_j = top;
        return true;
    case 2:
        if (m_i > r + 1)
        {
            --m_i;
            return true;
        }
        m_phase = 3;
        m_i = r;
        m_j = top;
        return true;
    default:
        if (m_j > r + 1)
        {
            --m_j;
            return true;
        }
        return false;
    }
}

void qvvBoxIteratorRadiusLike::Advance()
{
    if (AdvanceInRing())
        return;
    // The bottom and top level of a shell are filled ring by ring; the
    // levels between only get the shell's own ring.
    if (IsOuterLevel() && m_ring < (std::min(m_a, m_b) - 1) / 2)
    {
        StartRing(m_ring + 1);
        return;
    }
    if (m_k < m_c - m_shell - 1)
    {
        ++m_k;
        StartRing(m_shell);
        return;
    }
    // For 3 x 3 x 3, shell 0 gives 9 + 8 + 9 cells and shell 1 the centre, 27 in total.
    if (m_shell + 1 <= (std::min(std::min(m_a, m_b), m_c) - 1) / 2)
    {
        ++m_shell;
        m_k = m_shell;
        StartRing(m_shell);
        return;
    }
    m_done = true;
}

} // namespace Verifier
