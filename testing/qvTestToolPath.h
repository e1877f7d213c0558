#pragma once

#include "foundation/misc/qvMeasurable.h"
#include "foundation/tools/qvBICadcamTypes2.h"

namespace qvtest
{

// The root of a tool path as the reader sees it: passes created on demand,
// units and markers. It counts its unit conversions.
class ToolPath : public cadcam::qvTPPassCollection, public measures::qvMeasurable
{
public:
    ToolPath() : measures::qvMeasurable(measures::qvUnitsFactory::METRIC) {}

    void PrepareInsert() override
    {
        if (GetContainers().empty())
            GetContainers().push_back(cadcam::qvTPPassPointer(new cadcam::qvTPPass()));
    }

    cadcam::qvMoveMarkerMap m_markers;
    int m_scaled = 0;

protected:
    void Scale(measures::qvUnitsFactory::Units, const double&) override { ++m_scaled; }
};

} // namespace qvtest
