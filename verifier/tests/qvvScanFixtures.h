#pragma once

#include "verifier/intersection/qvvSpanList.h"
#include "verifier/intersection/qvvTDimensionalContainer2d.h"

#include <cmath>
#include <cstdint>
#include <set>

namespace qvvtest
{

// A small scanning grid: nails at origin + index * step on both axes, rows
// interleaved k ways with this thread at number i, enlargement e.
inline Verifier::qvvFieldScanContainer MakeScanContainer(float originX, float stepX, int32_t countX,
                                                         float originY, float stepY, int32_t countY,
                                                         int32_t k = 1, int32_t i = 0,
                                                         float e = 0.0f)
{
    qvVeskanVerifier::FieldCoordinateScaling x;
    x.m_count = countX;
    x.m_step = stepX;
    x.m_origin = originX;
    x.m_length = stepX * static_cast<float>(countX);
    qvVeskanVerifier::FieldCoordinateScaling y;
    y.m_count = countY;
    y.m_step = stepY;
    y.m_origin = originY;
    y.m_length = stepY * static_cast<float>(countY);
    Verifier::qvvFieldScanContainer c;
    c.m_x.m_scaling = x;
    c.m_x.m_enlargement = e;
    c.m_y.m_scaling =
        Verifier::qvvFieldCoordinateInterleavedScaling<qvVeskanVerifier::FieldCoordinateScaling>(
            y, FieldInterleaving(k, i));
    c.m_y.m_enlargement = e;
    return c;
}

// The columns a span list keeps within [lo, hi].
inline std::set<int32_t> KeptColumns(const Verifier::qvvSpanList& spans, int32_t lo, int32_t hi)
{
    std::set<int32_t> kept;
    for (const Verifier::qvvSpanList::Span& s : spans.GetSpans())
        for (int64_t j = std::max<int64_t>(int64_t(s.begin) + 1, lo);
             j <= std::min<int64_t>(s.end, hi); ++j)
            kept.insert(static_cast<int32_t>(j));
    return kept;
}

} // namespace qvvtest
