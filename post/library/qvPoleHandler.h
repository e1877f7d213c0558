#pragma once

#include "post/library/qvMachDef.h"

namespace post
{

class qv5axPostSolver;

// Degrees. The middle of a and b, taken across 0 when they lie more than a
// quarter turn apart, in [0, 360].
double MidAngle(double a, double b);
// The angle from u to w in the xy plane, negated when it turns against axis.
double SignedAngle2d(const qvMachDef::Point& w, const qvMachDef::Point& u,
                     const qvMachDef::Point& axis);

// At the pole the first angle is free: this chooses one, with the second
// angle at 0, that brings the machine position into the machine's box.
class qvPoleHandler
{
public:
    // The solver supplies definition and kinematics and outlives the handler.
    qvPoleHandler(const qv5axPostSolver& solver, const qvMachDef::Point& partOrigin,
                  double toolLength);

    bool IsApplicable() const { return m_applicable; }

    // True when it has settled the move: position and angle (degrees) are
    // replaced. A position inside the box is left alone.
    bool Settle(const qvMachDef::Point& partPoint, double previousFirstAngle,
                qvMachDef::Point& machinePosition, double& firstAngle) const;

    bool IsOutsideMachineBox(const qvMachDef::Point& position) const;
    bool CrossesLimitPlane(int axis, double limit, const qvMachDef::Point& a,
                           const qvMachDef::Point& b) const;
    bool BisectToLimitPlane(const qvMachDef::Point& partPoint, double angleA, double angleB,
                            int axis, double limit, qvMachDef::Point& position,
                            double& angle) const;
    bool SearchFirstAngle(const qvMachDef::Point& partPoint, double previousFirstAngle,
                          qvMachDef::Point& position, double& angle) const;
    bool SettleOnTableCircle(qvMachDef::Point& position, double& angle) const;
    // angle comes in as the first angle of (x, y) and leaves as that of the
    // placed point.
    bool PlaceOnTableCircle(double& x, double& y, double& angle) const;

private:
    qvMachDef::Point PositionAt(const qvMachDef::Point& partPoint, double firstAngle) const;
    bool IsInsideMachineBox(const qvMachDef::Point& position) const;

    const qv5axPostSolver& m_solver;
    const qvMachDef::Point& m_partOrigin;
    double m_toolLength;
    bool m_applicable;
};

} // namespace post
