/*
 * Trims an offset curve in two passes: first by cutters made from every segment of the polylines,
 * then by circles of the offset distance round the polylines' points. Between the passes the
 * groups are joined and split afresh, and the result replaces the curve's contents in order.
 */
#include "foundation/cadcam/qvOffsetTrimming.h"

#include "foundation/cadcam/qv2dCutterFactory.h"

namespace intersect
{

qvCutterList MakeCutters(const std::vector<cadcam::qv2dContour<double>>& contours, double distance)
{
    qv2dCutterFactory<double> factory;
    qvCutterList cutters;
    for (const cadcam::qv2dContour<double>& contour : contours)
        for (const auto& element : contour.GetElements())
            cutters.push_back(factory.Create(element, distance));
    return cutters;
}

void TrimOffsetCurve(cadcam::qv2dContour<double>& curve,
                     const std::vector<cadcam::qv2dPolyLine<double>>& polylines, double distance)
{
    qvGroupList groups;
    SplitIntoGroups(curve, groups);
    {
        std::vector<cadcam::qv2dContour<double>> segments;
        for (const cadcam::qv2dPolyLine<double>& polyline : polylines)
        {
            cadcam::qv2dContour<double> contour;
            for (const auto& segment : polyline.GetElements())
                contour.PushBack(segment);
            segments.push_back(contour);
        }
        TrimGroupsByCutters(MakeCutters(segments, distance), groups);
    }
    cadcam::qv2dContour<double> flat;
    for (cadcam::qv2dContour<double>& group : groups)
        flat.SpliceBack(group);
    // TrimGroupsByCutters leaves a single group, whose box could span the whole curve. Splitting
    // again gives the circle pass smaller boxes to reject.
    SplitIntoGroups(flat, groups);
    CutGroupsByCircles(polylines, groups, distance);
    curve.Clear();
    for (cadcam::qv2dContour<double>& group : groups)
        curve.SpliceBack(group);
}

} // namespace intersect
