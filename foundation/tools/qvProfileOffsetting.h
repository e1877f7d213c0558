#pragma once

#include "foundation/geometry/qv2dContour.h"
#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/misc/qvAutoPointer.h"

namespace cadcam
{

// Moves a half profile (x the radius, y the height) by the distance: a
// positive distance shrinks the tool, a negative one grows it. A profile
// touching the axis is mirrored into a full section first and cut at the axis
// after the offset.
qv2dContour<double> OffsetProfileContour(const qv2dContour<double>& profile, double tolerance,
                                         double distance);

// The half's points, then the mirror images (-x, y) of its points from the
// last back to the second. An empty target gets a new polyline.
void MirrorProfile(const qv2dPolyLine<double>& half,
                   misc::qvAutoPointer<qv2dPolyLine<double>>& target);

// True when no point lies within 1e-5 of the axis.
bool ProfileAvoidsAxis(const qv2dPolyLine<double>& polyline);

qv2dContour<double> OffsetPolygonAndCutAtAxis(const qv2dContour<double>& polygon, double tolerance,
                                              double distance);

} // namespace cadcam
