#pragma once

#include "verifier/util/qvvFieldInterleaving.h"

#include <cstdint>

namespace Verifier
{

// One grid axis as thread k of n sees it: every n-th node starting at node k.
// Interleaved node r is node r * n + k of the base axis.
template <class TScaling> class qvvFieldCoordinateInterleavedScaling
{
public:
    qvvFieldCoordinateInterleavedScaling() = default;

    qvvFieldCoordinateInterleavedScaling(const TScaling& base,
                                         const FieldInterleaving& interleaving)
        : m_baseScaling(base), m_divisionCount(interleaving.GetDivisionCount()),
          m_divisionNumber(interleaving.GetDivisionNumber())
    {
        const int32_t n = m_divisionCount;
        const int32_t k = m_divisionNumber;
        m_count = base.m_count / n + (k < base.m_count % n ? 1 : 0);
        m_step = static_cast<float>(n) * base.m_step;
        m_length = m_step * static_cast<float>(m_count);
        m_origin = base.m_origin + static_cast<float>(k) * base.m_step;
    }

    // Base-axis index of interleaved index r.
    int32_t ToBaseIndex(int32_t r) const { return r * m_divisionCount + m_divisionNumber; }

    TScaling m_baseScaling{};
    int32_t m_divisionCount = 1;
    int32_t m_divisionNumber = 0;
    int32_t m_count = 0;
    float m_step = 0.0f;
    float m_length = 0.0f;
    float m_origin = 0.0f;
};

} // namespace Verifier
