#pragma once

#include <cstdint>

namespace Verifier
{

// Hands out every integer triple of an A x B x C box once, from the outside
// in: shell by shell, each shell from its bottom level to its top level, each
// level as rectangle perimeters. Cells near the surface of the block come
// first, so they are drawn and released before the hidden inner ones.
class qvvBoxIteratorRadiusLike
{
public:
    // Negative sizes count as 0.
    qvvBoxIteratorRadiusLike(int32_t a, int32_t b, int32_t c);

    // Writes the next triple and returns true; false once the box is
    // exhausted. A walk that handed out a count other than A * B * C throws
    // misc::qvException (0) "qvvBoxIteratorRadiusLike: invalid number of
    // triples computed!".
    bool Next(int32_t& i, int32_t& j, int32_t& k);

    int32_t GetProduced() const { return m_produced; }

private:
    void Advance();
    // Next position on the current ring; false when the ring is walked.
    bool AdvanceInRing();
    void StartRing(int32_t ring);
    bool IsOuterLevel() const;

    int32_t m_a;
    int32_t m_b;
    int32_t m_c;
    int32_t m_i = 0;
    int32_t m_j = 0;
    int32_t m_k = 0;
    int32_t m_ring = 0;
    int32_t m_shell = 0;
    int32_t m_phase = 0;
    bool m_done = false;
    int32_t m_produced = 0;
};

} // namespace Verifier
