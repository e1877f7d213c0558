/*
 * Offsets the half profile of a turned tool and returns the part on one side of the axis.
 * OffsetProfileContour turns the profile into a polyline and, if it is open and touches the axis,
 * mirrors it into a full section. OffsetPolygonAndCutAtAxis then offsets the polygon, joins the
 * resulting pieces and splits them along x = 0. Distances within the minimum return the input as
 * it came, neither polygonized nor cut.
 */
#include "foundation/tools/qvProfileOffsetting.h"

#include "foundation/cadcam/qv2dContourSplit.h"
#include "foundation/cadcam/qv2dPolygonOffseter.h"
#include "foundation/geometry/qv2dGeometryPolygonizer.h"
#include "foundation/misc/qvException.h"
#include "foundation/tools/qvConnectContours.h"
#include "foundation/tools/qvToolTolerances.h"

#include <cmath>

namespace cadcam
{

namespace
{

// Compares the end points exactly, without tolerance. The polyline must have a point, which the
// caller checks first; a single point counts as closed.
bool IsOpen(const qv2dPolyLine<double>& polyline)
{
    const qv2dPoint<double>& first = *polyline.GetPoints().front();
    const qv2dPoint<double>& last = *polyline.GetPoints().back();
    return first.GetX() != last.GetX() || first.GetY() != last.GetY();
}

} // namespace

void MirrorProfile(const qv2dPolyLine<double>& half,
                   misc::qvAutoPointer<qv2dPolyLine<double>>& target)
{
    if (target.IsNull())
        target = misc::qvAutoPointer<qv2dPolyLine<double>>(new qv2dPolyLine<double>());
    else
        target->Clear();
    const qv2dPolyLine<double>::PointList& points = half.GetPoints();
    // Points are copied into new objects, so the target shares none with the half.
    for (const misc::qvAutoPointer<qv2dPoint<double>>& point : points)
        target->AddPoint(misc::qvAutoPointer<qv2dPoint<double>>(new qv2dPoint<double>(*point)));
    // On an empty list std::next(rbegin) would step past the end.
    if (points.empty())
        return;
    // The loop stops before the first point, as the outline returns there. The half (0, 0), (5,
    // 0), (5, 10), (0, 10) gains the images of (0, 10), (5, 10) and (5, 0), so (-5, 10) and (-5,
    // 0) form the other side.
    for (qv2dPolyLine<double>::PointList::const_reverse_iterator it = points.rbegin();
         std::next(it) != points.rend(); ++it)
        target->AddPoint(misc::qvAutoPointer<qv2dPoint<double>>(
            new qv2dPoint<double>(-(*it)->GetX(), (*it)->GetY())));
}

bool ProfileAvoidsAxis(const qv2dPolyLine<double>& polyline)
{
    // One point on the axis is enough for false, and a point exactly at the tolerance counts as on
    // it. An empty polyline gives true.
    for (const misc::qvAutoPointer<qv2dPoint<double>>& point : polyline.GetPoints())
        if (std::fabs(point->GetX()) <= kProfileOffsetAxisTolerance)
            return false;
    return true;
}

qv2dContour<double> OffsetPolygonAndCutAtAxis(const qv2dContour<double>& polygon, double tolerance,
                                              double distance)
{
    if (polygon.IsEmpty() || std::fabs(distance) <= kProfileOffsetMinDistance)
        return polygon;
    const qv2dPolyLine<double>* polyline = dynamic_cast<const qv2dPolyLine<double>*>(&polygon);
    // Declared outside the branch because the pointer may refer to it until the offset is done.
    qv2dPolyLine<double> polygonized;
    if (polyline == nullptr)
    {
        PolygonizeGeometry<double>(polygon, polygonized, tolerance);
        polyline = &polygonized;
    }
    // The sign and size of the distance go separate ways: -2 passes 1 here and the length 2 to
    // Offset, +2 passes 0 and 2.
    const qv2dPolygonOffseter<double> offsetter(1, 1,
                                                distance < -kProfileOffsetMinDistance ? 1 : 0);
    const misc::qvAutoPointer<qv2dContour<double>> offset =
        offsetter.Offset(*polyline, std::fabs(distance));
    if (offset.IsNull())
        throw misc::qvException(0, "Accessing QV_NULL pointer", nullptr);
    const misc::qvAutoPointer<qv2dGeometry<double>> joined =
        ConnectContours(*offset, tolerance, kProfileOffsetJoinTolerance);
    const qv2dBoundingBox<double>& box = joined->GetBoundingBox();
    const double height = box.m_max.y - box.m_min.y;
    // A result without height leaves no section to cut, so the answer is an empty contour.
    if (std::fabs(height) <= kProfileOffsetMinDistance)
        return qv2dContour<double>();
    // The cut spans the whole height with room to spare, so that a top
    // crossing the axis above the profile's height range is still cut.
    const qv2dLine<double> axis(
        misc::qvAutoPointer<qv2dPoint<double>>(new qv2dPoint<double>(0, box.m_min.y - 1)),
        misc::qvAutoPointer<qv2dPoint<double>>(new qv2dPoint<double>(0, box.m_max.y + 1)));
    // Both outputs are needed for the split, but the left one is dropped: in a mirrored section it
    // merely repeats the other half.
    qv2dContour<double> leftOfAxis;
    qv2dContour<double> rightOfAxis;
    intersect::qv2dContourSplit<double, qv2dContour<double>> split(
        axis, leftOfAxis, rightOfAxis, intersect::IMPOSSIBLE_SPLIT_TO_SECOND);
    joined->AcceptVisitor(split);
    return rightOfAxis;
}

qv2dContour<double> OffsetProfileContour(const qv2dContour<double>& profile, double tolerance,
                                         double distance)
{
    if (profile.IsEmpty() || std::fabs(distance) <= kProfileOffsetMinDistance)
        return profile;
    qv2dPolyLine<double> polyline;
    PolygonizeGeometry<double>(profile, polyline, tolerance);
    // This must come before IsOpen, which reads the first and last point.
    if (polyline.GetPoints().empty())
        return qv2dContour<double>();
    // Offset by itself, an open half would have its side along the axis moved too. In the full
    // section the axis lies inside, so just the real outline moves. Closed profiles and those
    // clear of the axis are offset directly, yet still pass through the cut.
    if (IsOpen(polyline) && !ProfileAvoidsAxis(polyline))
    {
        misc::qvAutoPointer<qv2dPolyLine<double>> mirrored;
        MirrorProfile(polyline, mirrored);
        return OffsetPolygonAndCutAtAxis(*mirrored, tolerance, distance);
    }
    return OffsetPolygonAndCutAtAxis(polyline, tolerance, distance);
}

} // namespace cadcam
