/*
 * Holds one length with its units and, when scaled, multiplies the length in place, ignoring the
 * units argument.
 */
#include "verifier/collision/qvTolerance.h"

namespace cc
{

qvTolerance::qvTolerance(measures::qvUnitsFactory::Units units, double length)
    : measures::qvMeasurable(units), m_length(length)
{
}

qvTolerance::~qvTolerance() = default;

void qvTolerance::Scale(measures::qvUnitsFactory::Units /*units*/, const double& factor)
{
    m_length *= factor;
}

} // namespace cc
