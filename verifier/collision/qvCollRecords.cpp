#include "verifier/collision/qvCollRecords.h"

#include <algorithm>

namespace cc
{

namespace
{

// Inch tools count 25 to the millimetre here, not 25.4.
constexpr double kInchUnitsFactor = 25.0;
constexpr double kLargestCheckDistance = 0.01 / 4.0;

} // namespace

qvCheckTolerance::qvCheckTolerance(const qvTolerance& tolerance)
    : m_tolerance(tolerance.GetValue()), m_length(1.0)
{
    m_unitsFactor =
        tolerance.GetUnits() == measures::qvUnitsFactory::METRIC ? 1.0 : kInchUnitsFactor;
    m_maxCheckDistance = kLargestCheckDistance / m_unitsFactor;
    m_checkDistance = std::min(m_tolerance / 4.0, m_maxCheckDistance);
    m_relativeCheckDistance = m_checkDistance;
}

void qvCheckTolerance::SetLength(double x)
{
    m_length = x;
    if (x > 1.0)
        m_relativeCheckDistance = m_checkDistance / x;
}

double qvCheckTolerance::GetDistanceTolerance(int k) const
{
    // 4^|k| by repeated squaring.
    double power = 1.0;
    double base = 4.0;
    for (unsigned int e = static_cast<unsigned int>(k < 0 ? -k : k); e != 0; e >>= 1)
    {
        if (e & 1u)
            power *= base;
        base *= base;
    }
    return k >= 0 ? m_checkDistance / power : m_checkDistance * power;
}

} // namespace cc
