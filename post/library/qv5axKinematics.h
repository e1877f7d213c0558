#pragma once

#include "post/library/qv5axMachDef.h"

#include <cstdint>
#include <utility>

namespace post
{

class qvPosted5axTPCreator
{
public:
    // The two rotary solutions of one tool orientation, angles in degrees.
    struct qv5axSolutions
    {
        double firstAngle1 = 0.0;
        double secondAngle1 = 0.0;
        double firstAngle2 = 0.0;
        double secondAngle2 = 0.0;
        // 0 none, 1 first angle undetermined, 2 second angle undetermined.
        int32_t singular = 0;
        qvMachDef::Point position1;
        qvMachDef::Point position2;
    };
};

// The rotary directions with the sign of the configuration: a head axis turns
// the tool against the part, so it is negated.
std::pair<qvMachDef::Point, qvMachDef::Point> Get5axKinematicAxes(const qv5axMachDef& definition);

// Right-handed rotation about the line through axisPoint along direction.
qvMachDef::Point RotatePointAroundAxis(const qvMachDef::Point& point,
                                       const qvMachDef::Point& direction,
                                       const qvMachDef::Point& axisPoint, double angleRad);

// Both angle pairs that turn the tool orientation onto the spindle; the
// machine positions of the record are left at zero.
qvPosted5axTPCreator::qv5axSolutions
Compute5axSolutions(const qv5axMachDef& definition, const qvMachDef::Point& toolOrientation,
                    double poleTolerance, double toolPathTolerance, bool preferSmallRotation);

qvMachDef::Point Compute5axMachinePosition(const qv5axMachDef& definition,
                                           const qvMachDef::Point& partOrigin, double toolLength,
                                           const qvMachDef::Point& partPoint, double firstAngle,
                                           double secondAngle);

// Angles in radians.
qvMachDef::Point Compute5axToolOrientation(const qv5axMachDef& definition, double firstAngle,
                                           double secondAngle);

qvMachDef::Point Compute5axPartPoint(const qv5axMachDef& definition,
                                     const qvMachDef::Point& partOrigin, double toolLength,
                                     const qvMachDef::Point& machinePosition, double firstAngle,
                                     double secondAngle);

} // namespace post
