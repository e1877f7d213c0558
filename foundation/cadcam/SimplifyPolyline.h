#pragma once

#include "foundation/geometry/qv2dPolyLine.h"

namespace cadcam
{

// A new polyline of copies of the points that keeps the first point and, from
// each kept point a, the point just before the first point c for which some
// point from a up to c lies farther than the tolerance from the segment a-c;
// the last point is always kept. Polylines of up to two points are copied
// unchanged, near duplicates included.
qv2dPolyLine<double> SimplifyPolyline(const qv2dPolyLine<double>& polyline, double tolerance);

} // namespace cadcam
