#pragma once

#include <cstdint>
#include <vector>

namespace Verifier
{

// What one cut did to one nail, for the host's cutting report.
struct qvvCuttingResultRecord
{
    int32_t m_column = 0;
    int32_t m_row = 0;
    // Value of the cut's boundary data (the move that made the cut).
    float m_value = 0.0f;
    float m_firstHeight = 0.0f;
    float m_secondHeight = 0.0f;
    // 0 a boundary moved, 2 a whole segment removed, 3 a hole opened.
    int32_t m_kind = 0;
};

static_assert(sizeof(qvvCuttingResultRecord) == 24, "a cutting-result record is six words");

// Where the nail writers report their changes; no list, no report.
struct qvvCuttingResultContext
{
    std::vector<qvvCuttingResultRecord>* m_results = nullptr;
    // The cell about to change, written by the caller before each change.
    int32_t m_column = 0;
    int32_t m_row = 0;
    // The caller's origin along the nail, added to reported heights.
    float m_axialShift = 0.0f;
};

} // namespace Verifier
