#pragma once

#include "foundation/geometry/qv2dPoint.h"
#include "foundation/geometry/qv2dPolyLine.h"

#include <utility>
#include <vector>

namespace polygon_test
{

typedef std::vector<std::pair<double, double>> Path;

// Every point kept, duplicates included (AppendPoint, not AddPoint), so that
// degenerate inputs reach the algorithms as written.
inline cadcam::qv2dPolyLine<double> MakePolyLine(const Path& path)
{
    cadcam::qv2dPolyLine<double> polyline;
    for (const auto& p : path)
        polyline.AppendPoint(misc::qvAutoPointer<cadcam::qv2dPoint<double>>(
            new cadcam::qv2dPoint<double>(p.first, p.second)));
    return polyline;
}

} // namespace polygon_test
