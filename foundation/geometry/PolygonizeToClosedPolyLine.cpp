/*
 * Flattens a geometry into points, then makes sure the last point coincides with the first.
 */
#include "foundation/geometry/PolygonizeToClosedPolyLine.h"

#include "foundation/geometry/qv2dGeometryPolygonizer.h"

namespace cadcam
{

qv2dPolyLine<double> PolygonizeToClosedPolyLine(const qv2dGeometry<double>& geometry,
                                                double tolerance)
{
    qv2dPolyLine<double> result;
    PolygonizeGeometry(geometry, result, tolerance);
    // Compared exactly, so even a rounding-sized gap gets closed.
    if ((*result.GetStartPoint() - *result.GetEndPoint()).Length() != 0)
        result.Close();
    return result;
}

} // namespace cadcam
