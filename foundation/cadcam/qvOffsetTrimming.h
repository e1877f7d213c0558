#pragma once

#include "foundation/cadcam/qv2dCutter.h"
#include "foundation/geometry/qv2dContour.h"
#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/misc/qvAutoPointer.h"

#include <vector>

namespace intersect
{

typedef std::vector<cadcam::qv2dContour<double>> qvGroupList;
typedef std::vector<misc::qvAutoPointer<qv2dCutter<double>>> qvCutterList;

// Cutters with the union of their boxes.
struct qvCutterBucket
{
    qvCutterList m_cutters;
    double m_minX = 1e308;
    double m_minY = 1e308;
    double m_maxX = -1e308;
    double m_maxY = -1e308;
};

typedef std::vector<qvCutterBucket> qvBucketList;

// Removes from the raw offset curve what lies strictly inside the rectangle of
// half width d about any segment, then inside the disc of radius d about any
// vertex of the polylines.
void TrimOffsetCurve(cadcam::qv2dContour<double>& curve,
                     const std::vector<cadcam::qv2dPolyLine<double>>& polylines, double distance);

// Groups of consecutive elements, about n^0.2 each.
void SplitIntoGroups(const cadcam::qv2dContour<double>& curve, qvGroupList& groups);
qvCutterList MakeCutters(const std::vector<cadcam::qv2dContour<double>>& contours, double distance);
// Buckets of about sqrt(N / 2) cutters, sorted by their boxes' minimum corner.
qvBucketList BuildCutterBuckets(const qvCutterList& cutters);
void TrimGroups(const qvBucketList& buckets, qvGroupList& groups);
// TrimGroups with the buckets of the cutters, with the same result: a grid
// over the cutter boxes finds each element's cutters, and every cutter is
// released after the last element that meets it.
void TrimGroupsByCutters(qvCutterList cutters, qvGroupList& groups);
cadcam::qv2dContour<double> TrimElement(const cadcam::qv2dGeometry<double>& element,
                                        const qvBucketList& buckets);
void CutGroupsByCircle(const misc::qvAutoPointer<cadcam::qv2dPoint<double>>& vertex,
                       qvGroupList& groups, double distance);
// CutGroupsByCircle for every point of the polylines in order, with the same
// result; a grid over the group boxes finds the groups that each circle meets.
void CutGroupsByCircles(const std::vector<cadcam::qv2dPolyLine<double>>& polylines,
                        qvGroupList& groups, double distance);

} // namespace intersect
