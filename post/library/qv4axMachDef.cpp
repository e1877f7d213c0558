/*
 * Implements the machine definition with one rotary axis, adding its configuration, direction,
 * point and angle limits to the base data. Scaling, normalizing, validating and comparing each
 * handle the base part and then the rotary part, so a new rotary member has to be considered in
 * each of them.
 */
#include "post/library/qv4axMachDef.h"

#include "post/library/qvPostException.h"

namespace post
{

// Starts as a head machine with practically unlimited angles. Get4axKinematicAxis negates head
// axes, so this direction acts as +Z in the kinematics.
qv4axMachDef::qv4axMachDef()
    : m_configuration(ROTARY_HEAD), m_rotaryDirection(0.0, 0.0, -1.0), m_rotaryPoint(0.0, 0.0, 0.0),
      m_minAngle(-kNoMachineLimit), m_maxAngle(kNoMachineLimit)
{
    SetNumberOfAxes(AXES_4);
}

qv4axMachDef::qv4axMachDef(int32_t configuration, measures::qvUnitsFactory::Units units,
                           const Point& spindle, const Point& rotaryDirection,
                           const Point& rotaryPoint, double minAngle, double maxAngle,
                           const Point& minimum, const Point& maximum, const Point& xAxis,
                           const Point& yAxis, const Point& zAxis,
                           const MatrixPointer& workpieceTransform,
                           const MatrixPointer& holderTransform, bool validate)
    : qvMachDef(units, spindle, minimum, maximum, xAxis, yAxis, zAxis, workpieceTransform,
                holderTransform, validate),
      m_configuration(configuration), m_rotaryDirection(rotaryDirection),
      m_rotaryPoint(rotaryPoint), m_minAngle(minAngle), m_maxAngle(maxAngle)
{
    SetNumberOfAxes(AXES_4);
    // The zero-direction check has to run here, since the rotary members are not yet set while the
    // base constructor runs.
    if (validate)
        qv4axMachDef::Validate();
}

qv4axMachDef::~qv4axMachDef() = default;

void qv4axMachDef::Scale(measures::qvUnitsFactory::Units, const double& factor)
{
    // The point is a length and scales, while direction and angles do not. Factor 10 moves (0, 0,
    // 2) to (0, 0, 20).
    m_rotaryPoint = m_rotaryPoint * factor;
    ScaleLimits(factor);
}

void qv4axMachDef::Accept(qvMachineVisitor& visitor) const
{
    visitor.Visit(*this);
}

void qv4axMachDef::Clone(misc::qvAutoPointer<qvMachDef>& target) const
{
    target = misc::qvAutoPointer<qvMachDef>(new qv4axMachDef(*this));
}

void qv4axMachDef::Normalize()
{
    qvMachDef::Normalize();
    NormalizeMachDefDirection(m_rotaryDirection);
}

void qv4axMachDef::Validate()
{
    qvMachDef::Validate();
    if (IsZeroDirection(m_rotaryDirection))
        throw qvPostException(5025);
}

bool qv4axMachDef::operator==(const qv4axMachDef& other) const
{
    // Direction and point are compared with a tolerance, but configuration and angle limits must
    // match exactly.
    return qvMachDef::operator==(other) && m_configuration == other.m_configuration &&
           AreNearlyEqual(m_rotaryDirection, other.m_rotaryDirection) &&
           AreNearlyEqual(m_rotaryPoint, other.m_rotaryPoint) && m_minAngle == other.m_minAngle &&
           m_maxAngle == other.m_maxAngle;
}

} // namespace post
