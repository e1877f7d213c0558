#pragma once

#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/tools/qvCNCMove.h"
#include "foundation/tools/qvTPHelixFit.h"

#include <cstdint>

class qvCLFile;

// 16 R^2 - 4 c^2 down to minus this counts as 0: the radius spans a half circle.
constexpr double kArcRadiusTolerance = 1e-12;
// A chord up to this long has no arc: the end lies straight above the start.
constexpr double kArcZeroChord = 1e-12;
// Radii below minus this ask for the longer arc.
constexpr double kArcNegativeRadius = 1e-12;
// A scanned radius this small gets no extra unit of its last decimal.
constexpr double kArcScanMinimum = 1e-12;
// A relative arc's posted end may differ from the requested rotary values
// (degrees) by this much.
constexpr double kArcEndAngleTolerance = 1e-12;
// The largest turn of the tool axis between two moves of an arc, in degrees.
constexpr double kArcMaxOrientationStepDegrees = 3.0;

// tan(sweep / 4) of the arc of radius |R| from start to end: the shorter arc,
// or the longer one for a negative R. A radius that cannot span the chord,
// and a chord of no length, throw 25054.
double ArcBulgeFromRadius(const cadcam::qvTPoint3d<double>& start,
                          const cadcam::qvTPoint3d<double>& end, double radius);

// The helix fit of a CL arc move from the previous move to a new five-axis end
// move. The arc lies in the previous move's plane normal to H (of unit
// length) and turns counter-clockwise about H; the height of the end above
// that plane is spread over the arc, and so is the turn of the tool axis.
cadcam::qvTPHelixFit MakeArcMoveHelixFit(const misc::qvAutoPointer<cadcam::qvCNCMove>& previousMove,
                                         const misc::qvAutoPointer<qvCLFile>& file,
                                         const cadcam::qvTPoint3d<double>& endPosition,
                                         const cadcam::qvTPoint3d<double>& endOrientation,
                                         double feed, int32_t rapid,
                                         const cadcam::qvTPoint3d<double>& normal, double radius);
