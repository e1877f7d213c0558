#include "foundation/tools/qvWireTool.h"

#include "foundation/misc/qvException.h"
#include "foundation/tools/qvToolVisitor.h"

namespace cadcam
{

qvWireTool::qvWireTool() : qvWireTool(0.0f, 0.0f, measures::qvUnitsFactory::METRIC) {}

qvWireTool::qvWireTool(float first, float second, measures::qvUnitsFactory::Units units)
    : qvTool(units), m_first(first), m_second(second)
{
}

qvWireTool::qvWireTool(const qvWireTool& other)
    : qvTool(other), m_first(other.m_first), m_second(other.m_second)
{
}

qvWireTool::~qvWireTool() = default;

const qvHolderDefinition<double>& qvWireTool::GetHolder() const
{
    throw misc::qvException(0, "WireTool has no holder!", nullptr);
}

const qvArborDefinition<double>& qvWireTool::GetArbor() const
{
    throw misc::qvException(0, "WireTool has no arbor!", nullptr);
}

double qvWireTool::GetShoulderLength() const
{
    return static_cast<double>(m_second);
}

double qvWireTool::GetShoulderAndArborHeight() const
{
    return static_cast<double>(m_second);
}

double qvWireTool::GetFluteLength() const
{
    return static_cast<double>(m_second);
}

void qvWireTool::AcceptVisitor(qvToolBranchVisitor& visitor) const
{
    visitor.Visit(*this);
}

void qvWireTool::AcceptVisitor(qvToolVisitor& visitor) const
{
    visitor.Visit(*this);
}

// Both sizes are lengths; the base stores the new units afterwards.
void qvWireTool::Scale(measures::qvUnitsFactory::Units /*units*/, const double& factor)
{
    m_first = static_cast<float>(m_first * factor);
    m_second = static_cast<float>(m_second * factor);
}

} // namespace cadcam
