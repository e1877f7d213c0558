#pragma once

#include "verifier/api/qvVeskanVerifier.h"
#include "verifier/workpiece/qvvFieldCoordinateInterleavedScaling.h"

#include <cmath>
#include <cstdint>

namespace Verifier
{

// Floor of a float as a cell index; values beyond the int32 range (and NaN)
// saturate so that a far-away coordinate clips like an unbounded one.
inline int32_t qvvFloorToIndex(float value)
{
    const float f = std::floor(value);
    if (!(f > -2147483648.0f))
        return INT32_MIN;
    if (f >= 2147483648.0f)
        return INT32_MAX;
    return static_cast<int32_t>(f);
}

namespace detail
{
// The full axis of a plain and of an interleaved scaling, and the
// interleaving the latter adds (1, 0 for a plain axis).
inline const qvVeskanVerifier::FieldCoordinateScaling&
FullAxis(const qvVeskanVerifier::FieldCoordinateScaling& s)
{
    return s;
}
template <class S> const S& FullAxis(const qvvFieldCoordinateInterleavedScaling<S>& s)
{
    return s.m_baseScaling;
}
inline int32_t DivisionCount(const qvVeskanVerifier::FieldCoordinateScaling&)
{
    return 1;
}
inline int32_t DivisionNumber(const qvVeskanVerifier::FieldCoordinateScaling&)
{
    return 0;
}
template <class S> int32_t DivisionCount(const qvvFieldCoordinateInterleavedScaling<S>& s)
{
    return s.m_divisionCount;
}
template <class S> int32_t DivisionNumber(const qvvFieldCoordinateInterleavedScaling<S>& s)
{
    return s.m_divisionNumber;
}
} // namespace detail

// One axis of the scanning grid: its scaling and the enlargement e by which
// coordinate ranges are widened before they are floored to cell indices.
// Steps and origins are those of the full axis; an interleaved axis adds its
// division count k and number i (local index n is full index i + k n).
template <class TScaling> struct qvvFieldCoordinateRangeScanning_Floor_Enlarge
{
    TScaling m_scaling{};
    float m_enlargement = 0.0f;

    float GetStep() const { return detail::FullAxis(m_scaling).m_step; }
    float GetOrigin() const { return detail::FullAxis(m_scaling).m_origin; }
    float GetEnlargement() const { return m_enlargement; }
    int32_t GetDivisionCount() const { return detail::DivisionCount(m_scaling); }
    int32_t GetDivisionNumber() const { return detail::DivisionNumber(m_scaling); }

    // Index of the cell at or below (v - e), and at or below (v + e); for an
    // interleaved axis the local index, rounded towards minus infinity.
    int32_t GetLowIndex(float v) const { return ToLocal(Floor(v - m_enlargement)); }
    int32_t GetHighIndex(float v) const { return ToLocal(Floor(v + m_enlargement)); }

    // Coordinate of local index n.
    float GetCoordinate(int32_t n) const
    {
        const int32_t g = n * GetDivisionCount() + GetDivisionNumber();
        return static_cast<float>(g) * GetStep() + GetOrigin();
    }

private:
    int32_t Floor(float shifted) const
    {
        const float rel = shifted - GetOrigin();
        const float q = rel / GetStep();
        return qvvFloorToIndex(q);
    }
    int32_t ToLocal(int32_t g) const
    {
        const int32_t k = GetDivisionCount();
        const int32_t i = GetDivisionNumber();
        if (k <= 1)
            return g;
        // Saturated indices stay saturated; everything else is shifted by i
        // and divided by k towards minus infinity.
        if (g == INT32_MIN || g == INT32_MAX)
            return g;
        const int64_t h = static_cast<int64_t>(g) - i;
        return static_cast<int32_t>(h >= 0 ? h / k : (h - k + 1) / k);
    }
};

// The grid through which the sweepers scan: columns over a plain axis, rows
// over this thread's interleaved axis.
template <class TX, class TY> struct qvvTDimensionalContainer2d
{
    TX m_x{};
    TY m_y{};
};

typedef qvvTDimensionalContainer2d<
    qvvFieldCoordinateRangeScanning_Floor_Enlarge<qvVeskanVerifier::FieldCoordinateScaling>,
    qvvFieldCoordinateRangeScanning_Floor_Enlarge<
        qvvFieldCoordinateInterleavedScaling<qvVeskanVerifier::FieldCoordinateScaling>>>
    qvvFieldScanContainer;

} // namespace Verifier
