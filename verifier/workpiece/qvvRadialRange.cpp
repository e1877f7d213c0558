/*
 * Derives the radius axis of a turned field from two perpendicular coordinate ranges. The
 * distances of each range's ends from zero give the smallest and largest radius, which are then
 * widened to whole steps of the second range's grid and turned into a line count. The step must
 * not be zero, since both the snapping and the count divide by it.
 */
#include "verifier/workpiece/qvvRadialRange.h"

#include "verifier/workpiece/qvvWorkpieceHelpers.h"

#include <algorithm>
#include <cmath>

namespace Verifier
{
namespace
{

// A radial axis has at least this many lines.
constexpr int32_t kMinimumRadialCount = 2;

struct AbsoluteEnds
{
    float m_larger;
    float m_smaller;
    bool m_straddles;
};

// With zero strictly inside the range, m_smaller is the nearer end but not the shortest distance,
// so m_straddles must be tested first: origin -2, step 1 and count 5 give 3, 2 and true.
AbsoluteEnds EndsOf(const qvVeskanVerifier::FieldCoordinateScaling& scaling)
{
    const float e0 = scaling.m_origin;
    const float e1 = scaling.m_origin + static_cast<float>(scaling.m_count) * scaling.m_step;
    AbsoluteEnds ends;
    ends.m_larger = std::max(std::fabs(e0), std::fabs(e1));
    ends.m_smaller = std::min(std::fabs(e0), std::fabs(e1));
    ends.m_straddles = e0 * e1 < 0.0f;
    return ends;
}

} // namespace

qvVeskanVerifier::FieldCoordinateScaling
GetRadialRange(const qvVeskanVerifier::FieldCoordinateScaling& a,
               const qvVeskanVerifier::FieldCoordinateScaling& b)
{
    const AbsoluteEnds ea = EndsOf(a);
    const AbsoluteEnds eb = EndsOf(b);
    const float rMax = SafeHypot(ea.m_larger, eb.m_larger);
    float rMin;
    if (ea.m_straddles && eb.m_straddles)
        rMin = 0.0f;
    else if (ea.m_straddles)
        rMin = eb.m_smaller;
    else if (eb.m_straddles)
        rMin = ea.m_smaller;
    else
        rMin = SafeHypot(ea.m_smaller, eb.m_smaller);
    return SnapRangeToGrid(rMin, rMax - rMin, b);
}

qvVeskanVerifier::FieldCoordinateScaling
SnapRangeToGrid(float start, float length,
                const qvVeskanVerifier::FieldCoordinateScaling& reference)
{
    const float h = reference.m_step;
    const float o = reference.m_origin;
    // With step 1 and origin 0, start 1.3 and length 2.4 reach 3.7, so the range becomes 1 to 4
    // and gets four lines.
    const float k0 = std::floor((start - o) / h);
    const float k1 = std::ceil((start + length - o) / h);
    const float newStart = o + h * k0;
    const float newLength = (k1 * h + o) - newStart;
    return MakeScaling(newStart, newLength, h);
}

qvVeskanVerifier::FieldCoordinateScaling MakeScaling(float start, float length, float step)
{
    qvVeskanVerifier::FieldCoordinateScaling scaling;
    // Both ends carry a line, hence the extra one.
    const int32_t lines = static_cast<int32_t>(std::floor(length / step)) + 1;
    scaling.m_count = std::max(kMinimumRadialCount, lines);
    scaling.m_step = step;
    scaling.m_length = step * static_cast<float>(scaling.m_count);
    scaling.m_origin = start;
    return scaling;
}

} // namespace Verifier
