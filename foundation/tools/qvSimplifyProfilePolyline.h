#pragma once

#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/geometry/qvTPoint2d.h"
#include "foundation/misc/qvAutoPointer.h"

#include <vector>

namespace cadcam
{

// Replaces the profile's points by fewer points that stay within the
// tolerance of every input point; corners and sharp spikes are kept exactly.
void SimplifyProfilePolyline(qv2dPolyLine<double>& profile, double tolerance);

// New vertices may move inside the tolerance band. An empty pointer when the
// method does not find its way through.
misc::qvAutoPointer<qv2dPolyLine<double>> SimplifyWithinBand(const qv2dPolyLine<double>& profile,
                                                             double tolerance);

// Keeps a subset of the input vertices.
misc::qvAutoPointer<qv2dPolyLine<double>>
SimplifyByVertexSubset(const qv2dPolyLine<double>& profile, double tolerance);

// One flag per point; fills one tolerance per point (0 at corners, reduced
// beside spikes).
std::vector<bool> MarkProfileCorners(const qv2dPolyLine<double>& profile, double tolerance,
                                     std::vector<double>& perPointTolerance);

// All directions from the apex between the clockwise first ray and the
// counter-clockwise second ray.
struct qvDirectionWedge
{
    qvTPoint2d<double> apex;
    qvTPoint2d<double> ray1;
    qvTPoint2d<double> ray2;
};

// Four points, two on each ray of a wedge, where the previous piece may end;
// a pair at 1e308 is absent.
struct qvBandRegion
{
    qvTPoint2d<double> points[4];
};

qvDirectionWedge MakeWedgeTowardCircle(const qvTPoint2d<double>& apex,
                                       const qvTPoint2d<double>& direction, double s);
// True when the wedge would become empty; it is then left as it was.
bool NarrowWedge(qvDirectionWedge& wedge, const qvTPoint2d<double>& point, double radius);
bool WedgeContains(const qvDirectionWedge& wedge, const qvTPoint2d<double>& point);
bool IsWithinDistance(const qvDirectionWedge& wedge, const qvTPoint2d<double>& point, double d);
void IntersectLineWithCircle(const qvTPoint2d<double>& apex, const qvTPoint2d<double>& direction,
                             const qvTPoint2d<double>& centre, double radius,
                             qvTPoint2d<double>& first, qvTPoint2d<double>& second);
qvBandRegion IntersectWedgeWithCircle(const qvDirectionWedge& wedge,
                                      const qvTPoint2d<double>& centre, double radius);

} // namespace cadcam
