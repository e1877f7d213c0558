#include "post/library/qv6axMachDef.h"

#include "post/library/qvPostException.h"

namespace post
{

namespace
{

constexpr int32_t kTableSide = 1;

} // namespace

qv6axMachDef::qv6axMachDef()
    : m_directions{Point(0.0, 0.0, -1.0), Point(0.0, -1.0, 0.0), Point(-1.0, 0.0, 0.0)},
      m_points{Point(), Point(), Point()}, m_firstMin(-kNoMachineLimit),
      m_secondMin(-kNoMachineLimit), m_firstMax(kNoMachineLimit), m_secondMax(kNoMachineLimit),
      m_thirdAngle(0.0), m_sides{0, 1, 1}
{
    SetNumberOfAxes(AXES_6);
}

qv6axMachDef::qv6axMachDef(int32_t firstSide, int32_t secondSide, int32_t thirdSide,
                           measures::qvUnitsFactory::Units units, const Point& spindle,
                           const Point& firstDirection, const Point& secondDirection,
                           const Point& thirdDirection, const Point& firstPoint,
                           const Point& secondPoint, const Point& thirdPoint, double firstMin,
                           double secondMin, double firstMax, double secondMax, double thirdAngle,
                           const Point& minimum, const Point& maximum, const Point& xAxis,
                           const Point& yAxis, const Point& zAxis,
                           const MatrixPointer& workpieceTransform,
                           const MatrixPointer& holderTransform, bool validate)
    : qvMachDef(units, spindle, minimum, maximum, xAxis, yAxis, zAxis, workpieceTransform,
                holderTransform, validate),
      m_directions{firstDirection, secondDirection, thirdDirection}, m_points{firstPoint,
                                                                              secondPoint,
                                                                              thirdPoint},
      m_firstMin(firstMin), m_secondMin(secondMin), m_firstMax(firstMax), m_secondMax(secondMax),
      m_thirdAngle(thirdAngle), m_sides{firstSide, secondSide, thirdSide}
{
    SetNumberOfAxes(AXES_6);
    if (validate)
        qv6axMachDef::Validate();
}

qv6axMachDef::~qv6axMachDef() = default;

void qv6axMachDef::Scale(measures::qvUnitsFactory::Units, const double& factor)
{
    for (Point& point : m_points)
        point = point * factor;
    ScaleLimits(factor);
}

void qv6axMachDef::Accept(qvMachineVisitor& visitor) const
{
    visitor.Visit(*this);
}

void qv6axMachDef::Clone(misc::qvAutoPointer<qvMachDef>& target) const
{
    target = misc::qvAutoPointer<qvMachDef>(new qv6axMachDef(*this));
}

void qv6axMachDef::Normalize()
{
    qvMachDef::Normalize();
    for (Point& direction : m_directions)
        NormalizeMachDefDirection(direction);
}

void qv6axMachDef::Validate()
{
    qvMachDef::Validate();
    const uint32_t zeroCodes[3] = {5026, 5027, 5028};
    for (int i = 0; i < 3; ++i)
        if (IsZeroDirection(m_directions[i]))
            throw qvPostException(zeroCodes[i]);
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j)
            if (AreParallelDirections(m_directions[i], m_directions[j]))
                throw qvPostException(5002);
    for (int32_t side : m_sides)
        if (side > kTableSide)
            throw qvPostException(5031);
}

bool qv6axMachDef::operator==(const qv6axMachDef& other) const
{
    if (!qvMachDef::operator==(other))
        return false;
    for (int i = 0; i < 3; ++i)
        if (m_sides[i] != other.m_sides[i] ||
            !AreNearlyEqual(m_directions[i], other.m_directions[i]) ||
            !AreNearlyEqual(m_points[i], other.m_points[i]))
            return false;
    return m_firstMin == other.m_firstMin && m_secondMin == other.m_secondMin &&
           m_firstMax == other.m_firstMax && m_secondMax == other.m_secondMax &&
           m_thirdAngle == other.m_thirdAngle;
}

} // namespace post
