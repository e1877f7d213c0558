/*
 * Holds and checks the data of a machine with two rotary axes: their directions, the points they
 * turn about, their angle limits and a configuration number. Normalize and Validate run the base
 * class step first and then treat the two rotary axes. The rotary rules are checked by the full
 * constructor when validate is set, or by a later call to Validate; the default constructor
 * doesn't run them.
 */
#include "post/library/qv5axMachDef.h"

#include "post/library/qvPostException.h"

#include <cmath>

namespace post
{

namespace
{

constexpr int32_t kLastConfiguration = 3;

} // namespace

qv5axMachDef::qv5axMachDef()
    : m_configuration(2), m_firstDirection(0.0, 0.0, -1.0), m_secondDirection(0.0, -1.0, 0.0),
      m_firstPoint(0.0, 0.0, 0.0), m_secondPoint(0.0, 0.0, 0.0), m_firstMin(-kNoMachineLimit),
      m_secondMin(-kNoMachineLimit), m_firstMax(kNoMachineLimit), m_secondMax(kNoMachineLimit)
{
    SetNumberOfAxes(AXES_5);
}

qv5axMachDef::qv5axMachDef(int32_t configuration, measures::qvUnitsFactory::Units units,
                           const Point& spindle, const Point& firstDirection,
                           const Point& secondDirection, const Point& firstPoint,
                           const Point& secondPoint, double firstMin, double secondMin,
                           double firstMax, double secondMax, const Point& minimum,
                           const Point& maximum, const Point& xAxis, const Point& yAxis,
                           const Point& zAxis, const MatrixPointer& workpieceTransform,
                           const MatrixPointer& holderTransform, bool validate)
    : qvMachDef(units, spindle, minimum, maximum, xAxis, yAxis, zAxis, workpieceTransform,
                holderTransform, validate),
      m_configuration(configuration), m_firstDirection(firstDirection),
      m_secondDirection(secondDirection), m_firstPoint(firstPoint), m_secondPoint(secondPoint),
      m_firstMin(firstMin), m_secondMin(secondMin), m_firstMax(firstMax), m_secondMax(secondMax)
{
    SetNumberOfAxes(AXES_5);
    // A virtual call made while the base constructor runs can't reach this class, so the rotary
    // checks need their own call once the members are set.
    if (validate)
        qv5axMachDef::Validate();
}

qv5axMachDef::~qv5axMachDef() = default;

void qv5axMachDef::Scale(measures::qvUnitsFactory::Units, const double& factor)
{
    // Directions carry no length and the rotary limits are angles, so a change of length unit
    // leaves both alone.
    m_firstPoint = m_firstPoint * factor;
    m_secondPoint = m_secondPoint * factor;
    ScaleLimits(factor);
}

void qv5axMachDef::Accept(qvMachineVisitor& visitor) const
{
    visitor.Visit(*this);
}

void qv5axMachDef::Clone(misc::qvAutoPointer<qvMachDef>& target) const
{
    target = misc::qvAutoPointer<qvMachDef>(new qv5axMachDef(*this));
}

void qv5axMachDef::Normalize()
{
    qvMachDef::Normalize();
    NormalizeMachDefDirection(m_firstDirection);
    NormalizeMachDefDirection(m_secondDirection);
}

void qv5axMachDef::Validate()
{
    qvMachDef::Validate();
    if (IsZeroDirection(m_firstDirection))
        throw qvPostException(5026);
    if (IsZeroDirection(m_secondDirection))
        throw qvPostException(5027);
    // Parallel axes, opposite or scaled ones too, leave the kinematics singular.
    if (AreParallelDirections(m_firstDirection, m_secondDirection))
        throw qvPostException(5002);
    // Works on unit copies, so that the dot product is the cosine between spindle and second axis
    // and the stored directions stay as given. A spindle of (0, 0, 1) with a second axis of (0, 0,
    // -2) gives -1 and throws 5045; with (0, -1, 0) it gives 0 and passes.
    Point spindle = GetSpindleDirection();
    Point second = m_secondDirection;
    NormalizeMachDefDirection(spindle);
    NormalizeMachDefDirection(second);
    if (std::fabs(spindle.Dot(second)) >= 1.0)
        throw qvPostException(5045);
    if (m_configuration > kLastConfiguration)
        throw qvPostException(5031);
}

bool qv5axMachDef::operator==(const qv5axMachDef& other) const
{
    // Directions and points are compared with a tolerance, but the configuration and the angle
    // limits must match exactly.
    return qvMachDef::operator==(other) && m_configuration == other.m_configuration &&
           AreNearlyEqual(m_firstDirection, other.m_firstDirection) &&
           AreNearlyEqual(m_secondDirection, other.m_secondDirection) &&
           AreNearlyEqual(m_firstPoint, other.m_firstPoint) &&
           AreNearlyEqual(m_secondPoint, other.m_secondPoint) && m_firstMin == other.m_firstMin &&
           m_secondMin == other.m_secondMin && m_firstMax == other.m_firstMax &&
           m_secondMax == other.m_secondMax;
}

} // namespace post
