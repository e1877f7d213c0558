#pragma once

#include "post/library/qvMachDef.h"
#include "post/library/qvPostedMove.h"

#include "foundation/misc/qvAutoPointer.h"

namespace post
{

class qv4axMovePoster;
class qv5axPostSolver;

// The machine position of the move less distance along the spindle as the
// head-side rotary axes turn it. The move must be of the definition's kind
// (2184 otherwise); an empty definition throws "Accessing QV_NULL pointer".
qvMachDef::Point RetractAlongSpindle(const qvPostedMove& move,
                                     const misc::qvAutoPointer<qvMachDef>& definition,
                                     double distance);

// The move retracted along its tool axis to where that line leaves the box
// of the translational limits. mode 0 takes the machine position as given
// and recomputes the part position, 1 the other way round; other values
// recompute nothing. deriveOrientation allows a zero orientation to be
// taken from the angles. offset must not be negative (5056).
qvPosted4axMove RetractToMachineLimits4ax(const qv4axMovePoster& poster, qvPosted4axMove move,
                                          const qvMachDef::Point& partOrigin, double toolLength,
                                          bool deriveOrientation, int mode, double offset);
qvPosted5axMove RetractToMachineLimits5ax(const qv5axPostSolver& solver, qvPosted5axMove move,
                                          const qvMachDef::Point& partOrigin, double toolLength,
                                          bool deriveOrientation, int mode, double offset);

// Where the ray from start towards far leaves the limit box (5079 when it
// does not); a zero direction throws 2189.
qvMachDef::Point FindLimitExitPoint(const qvMachDef::Point& start, const qvMachDef::Point& far,
                                    const qvMachDef& definition);

// For one axis: the limit the line from a towards b is taken to meet and its
// distance from b; false when there is none (both outputs are then 1e308).
bool GetAxisExitBound(double a, double b, double minimum, double maximum, double& limit,
                      double& distance);

} // namespace post
