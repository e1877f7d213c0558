#pragma once

// The rectangular lathe inserts and holders of the turning tests.

#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/tools/qvSolidDefinition.h"

namespace qvvtest
{

// The extruded rectangle [x0, x1] x [y0, y1], metric.
inline cadcam::qvExtrudedSolidDefinition<double> RectangleSolid(double x0, double x1, double y0,
                                                                double y1)
{
    cadcam::qv2dPolyLine<double> contour;
    contour.AddPoint(cadcam::qv2dPoint<double>(x0, y0));
    contour.AddPoint(cadcam::qv2dPoint<double>(x1, y0));
    contour.AddPoint(cadcam::qv2dPoint<double>(x1, y1));
    contour.AddPoint(cadcam::qv2dPoint<double>(x0, y1));
    contour.AddPoint(cadcam::qv2dPoint<double>(x0, y0));
    cadcam::qvExtrudedContourSet<double> set;
    set.m_contours.push_back(contour);
    cadcam::qvExtrudedSolidDefinition<double> solid(measures::qvUnitsFactory::METRIC);
    solid.SetContourSet(set);
    return solid;
}

} // namespace qvvtest
