#include "foundation/tools/qvTypedRevolvedTool.h"

#include "foundation/misc/qvcadcamException.h"
#include "foundation/tools/qvToolTolerances.h"

#include <cmath>

namespace cadcam
{

namespace
{

void CheckShoulderDiameter(double value)
{
    if (value <= kShoulderTolerance)
        throw qvcadcamException(qvcadcamException::INVALID_SHOULDER_DIAMETER);
}

void CheckShoulderBaseLength(double value)
{
    if (value <= kShoulderTolerance)
        throw qvcadcamException(qvcadcamException::INVALID_SHOULDER_BASE_LENGTH);
}

} // namespace

qvTypedRevolvedTool::qvShoulderDefinitionExtender::qvShoulderDefinitionExtender(
    double shoulderDiameter, double shoulderBaseLength, Units units)
    : measures::qvMeasurable(units), m_shoulderDiameter(shoulderDiameter),
      m_shoulderBaseLength(shoulderBaseLength)
{
    CheckShoulderDiameter(shoulderDiameter);
    CheckShoulderBaseLength(shoulderBaseLength);
}

void qvTypedRevolvedTool::qvShoulderDefinitionExtender::SetShoulderDiameter(double value)
{
    CheckShoulderDiameter(value);
    m_shoulderDiameter = value;
}

void qvTypedRevolvedTool::qvShoulderDefinitionExtender::SetShoulderBaseLength(double value)
{
    CheckShoulderBaseLength(value);
    m_shoulderBaseLength = value;
}

void qvTypedRevolvedTool::qvShoulderDefinitionExtender::Scale(Units /*units*/, const double& factor)
{
    m_shoulderDiameter *= factor;
    m_shoulderBaseLength *= factor;
}

qvTypedRevolvedTool::qvTypedRevolvedTool(double diameter, const qvHolderDefinition<double>& holder,
                                         double fluteLength, const qvArborDefinition<double>& arbor,
                                         double shoulderLength, Units units)
    : qvRevolvedTool(holder, arbor, units), m_diameter(diameter), m_fluteLength(fluteLength),
      m_shoulderLength(shoulderLength), m_shoulderDefinition(diameter, fluteLength, units)
{
    Set(diameter, fluteLength, shoulderLength);
}

qvTypedRevolvedTool::qvTypedRevolvedTool(double diameter, const qvHolderDefinition<double>& holder,
                                         double fluteLength, const qvArborDefinition<double>& arbor,
                                         double shoulderLength,
                                         const qvShoulderDefinitionExtender& shoulderDefinition,
                                         Units units)
    : qvRevolvedTool(holder, arbor, units), m_diameter(diameter), m_fluteLength(fluteLength),
      m_shoulderLength(shoulderLength), m_shoulderDefinition(shoulderDefinition)
{
    Set(diameter, fluteLength, shoulderLength);
}

void qvTypedRevolvedTool::Set(double diameter, double fluteLength, double shoulderLength)
{
    m_diameter = diameter;
    m_fluteLength = fluteLength;
    m_shoulderLength = shoulderLength;
    try
    {
        qvTypedRevolvedTool::ValidateDiameter(diameter);
        qvTypedRevolvedTool::ValidateFluteLength(fluteLength);
        qvTypedRevolvedTool::ValidateShoulderLength(shoulderLength);
        const double baseLength = m_shoulderDefinition.GetShoulderBaseLength();
        if (fluteLength - kShoulderTolerance > baseLength ||
            shoulderLength + kShoulderTolerance < baseLength)
            throw qvcadcamException(qvcadcamException::SHOULDER_BASE_LENGTH_OUT_OF_RANGE);
    }
    catch (const misc::qvException& error)
    {
        throw qvcadcamException(qvcadcamException::TYPED_REVOLVED_TOOL_CONSTRUCTION, &error);
    }
}

double qvTypedRevolvedTool::GetShoulderLength() const
{
    return m_shoulderLength;
}

double qvTypedRevolvedTool::GetShoulderAndArborHeight() const
{
    return GetArbor().GetSolidDefinition()->GetHeight() + m_shoulderLength;
}

double qvTypedRevolvedTool::GetFluteLength() const
{
    return m_fluteLength;
}

double qvTypedRevolvedTool::GetDiameter() const
{
    return m_diameter;
}

double qvTypedRevolvedTool::GetRadius() const
{
    return m_diameter / 2.0;
}

const qvTypedRevolvedTool::qvShoulderDefinitionExtender&
qvTypedRevolvedTool::GetShoulderDefinition() const
{
    return m_shoulderDefinition;
}

bool qvTypedRevolvedTool::HasOwnShoulderDefinition() const
{
    return std::abs(m_shoulderDefinition.GetShoulderBaseLength() - m_fluteLength) >
               kShoulderTolerance &&
           std::abs(m_shoulderDefinition.GetShoulderDiameter() - m_diameter) > kShoulderTolerance;
}

void qvTypedRevolvedTool::ValidateDiameter(double value) const
{
    if (value <= 0.0)
        throw qvcadcamException(qvcadcamException::INVALID_TOOL_DIAMETER);
}

void qvTypedRevolvedTool::ValidateFluteLength(double value) const
{
    if (value <= 0.0 || value - kToolLengthTolerance > m_shoulderLength)
        throw qvcadcamException(qvcadcamException::INVALID_FLUTE_LENGTH);
}

void qvTypedRevolvedTool::ValidateShoulderLength(double value) const
{
    if (m_fluteLength - kToolLengthTolerance > value)
        throw qvcadcamException(qvcadcamException::INVALID_SHOULDER_LENGTH);
}

void qvTypedRevolvedTool::Scale(Units units, const double& factor)
{
    qvRevolvedTool::Scale(units, factor);
    m_diameter *= factor;
    m_fluteLength *= factor;
    m_shoulderLength *= factor;
    m_shoulderDefinition.SetUnits(units);
}

} // namespace cadcam
