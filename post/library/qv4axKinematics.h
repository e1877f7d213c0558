#pragma once

#include "post/library/qv4axMachDef.h"
#include "post/library/qv5axMachDef.h"

namespace post
{

class qv3axMovePoster;
class qv4axMovePoster;

// The rotary direction with the sign of the configuration: a head axis turns
// the tool against the part, so it is negated.
qvMachDef::Point Get4axKinematicAxis(const qv4axMachDef& definition);

// The negated translation of the tool holder transform, zero without one.
qvMachDef::Point GetMachineTranslationOffset(const qvMachDef& definition);

// The machine point of a part point, along the machine's own axes.
qvMachDef::Point Compute3axMachinePosition(const qv3axMovePoster& poster,
                                           const qvMachDef::Point& partOrigin, double toolLength,
                                           const qvMachDef::Point& partPoint);

// The machine point of a part point at the rotary angle (degrees).
qvMachDef::Point Compute4axMachinePosition(const qv4axMovePoster& poster,
                                           const qvMachDef::Point& partOrigin, double toolLength,
                                           const qvMachDef::Point& partPoint, double angleDegrees);

// The rotary angle in degrees that turns the orientation onto the spindle.
double Compute4axAngle(const qv4axMovePoster& poster, const qvMachDef::Point& orientation,
                       double snapAngleDegrees, double tolerance);

// The same in radians for a unit orientation: post error 5000 when the
// orientation is out of reach of a turn about the kinematic axis; within the
// snap angle of the spindle's plane it gives exactly 0 or pi.
double Solve4axAngle(const qvMachDef::Point& spindle, const qvMachDef::Point& unitOrientation,
                     const qvMachDef::Point& kinematicAxis, double snapAngleDegrees,
                     double tolerance);

// The tool orientation at the rotary angle (radians).
qvMachDef::Point Compute4axToolOrientation(const qv4axMovePoster& poster, double angleRadians);

// The part point whose machine point at the angle (degrees) is machinePoint.
qvMachDef::Point Compute4axPartPoint(const qv4axMachDef& definition,
                                     const qvMachDef::Point& partOrigin, double toolLength,
                                     const qvMachDef::Point& machinePoint, double angleDegrees);

// A rotary-table definition with the 5-axis machine's table axis along the
// spindle (configuration 2 or such an axis) or else its second axis.
qv4axMachDef Convert5axTo4axMachDef(const qv5axMachDef& definition);
bool HasTableAxisAlongSpindle(const qv5axMachDef& definition);
// The identity, or axis directions pairwise exactly perpendicular.
bool IsAxisFrameOrthogonal(const qvMachDef& definition);

} // namespace post
