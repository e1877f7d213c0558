/*
 * Implements the three-axis machine definition on top of the shared base, which holds its whole
 * state. Both constructors set the axis count, and Accept and Clone let callers that hold only a
 * base reference reach the concrete type.
 */
#include "post/library/qv3axMachDef.h"

namespace post
{

qv3axMachDef::qv3axMachDef()
{
    SetNumberOfAxes(AXES_3);
}

qv3axMachDef::qv3axMachDef(measures::qvUnitsFactory::Units units, const Point& spindle,
                           const Point& minimum, const Point& maximum, const Point& xAxis,
                           const Point& yAxis, const Point& zAxis,
                           const MatrixPointer& workpieceTransform,
                           const MatrixPointer& holderTransform, bool validate)
    : qvMachDef(units, spindle, minimum, maximum, xAxis, yAxis, zAxis, workpieceTransform,
                holderTransform, validate)
{
    SetNumberOfAxes(AXES_3);
}

qv3axMachDef::~qv3axMachDef() = default;

// Only the factor has an effect here; the units argument is unnamed and ignored.
void qv3axMachDef::Scale(measures::qvUnitsFactory::Units, const double& factor)
{
    ScaleLimits(factor);
}

void qv3axMachDef::Accept(qvMachineVisitor& visitor) const
{
    visitor.Visit(*this);
}

void qv3axMachDef::Clone(misc::qvAutoPointer<qvMachDef>& target) const
{
    target = misc::qvAutoPointer<qvMachDef>(new qv3axMachDef(*this));
}

} // namespace post
