/*
 * Holds the rates and the tool-change time used to time moves, on top of a measurable base that
 * keeps the units. Assignment and comparison include that base, so equal numbers under unequal
 * bases do not compare equal.
 */
#include "post/library/qvMachDynamics.h"

namespace post
{

qvMachDynamics::qvMachDynamics()
    : qvMachDynamics(measures::qvUnitsFactory::METRIC, 5000.0, 10000.0, 5.0)
{
}

qvMachDynamics::qvMachDynamics(measures::qvUnitsFactory::Units units, double feedRate,
                               double rapidRate, double toolChangeTime)
    : measures::qvMeasurable(units), m_feedRate(feedRate), m_rapidRate(rapidRate),
      m_toolChangeTime(toolChangeTime)
{
}

qvMachDynamics& qvMachDynamics::operator=(const qvMachDynamics& other)
{
    if (this == &other)
        return *this;
    measures::qvMeasurable::operator=(other);
    m_feedRate = other.m_feedRate;
    m_rapidRate = other.m_rapidRate;
    m_toolChangeTime = other.m_toolChangeTime;
    return *this;
}

qvMachDynamics::~qvMachDynamics() = default;

// The units argument is ignored and the caller supplies the finished factor: 0.5 turns a feed of
// 5000 into 2500.
void qvMachDynamics::Scale(measures::qvUnitsFactory::Units, const double& factor)
{
    m_feedRate *= factor;
    m_rapidRate *= factor;
}

// Compares the doubles exactly, so rates scaled there and back may differ by rounding.
bool qvMachDynamics::operator==(const qvMachDynamics& other) const
{
    return measures::qvMeasurable::operator==(other) && m_feedRate == other.m_feedRate &&
           m_rapidRate == other.m_rapidRate && m_toolChangeTime == other.m_toolChangeTime;
}

} // namespace post
