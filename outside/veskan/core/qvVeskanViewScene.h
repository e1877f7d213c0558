#pragma once

#include <memory>
#include <vector>

#include "foundation/geometry/qvTPoint3d.h"

// What the core's view draws, as the facade hands it over: plain numbers in
// workpiece coordinates. The tool path is shared, so handing over a new
// tool position copies no points.
struct qvVeskanViewScene
{
    typedef std::vector<cadcam::qvTPoint3d<float>> Points;

    // The box of the machine's linear axis limits; none without a machine.
    bool m_hasMachineBox = false;
    cadcam::qvTPoint3d<float> m_machineMin;
    cadcam::qvTPoint3d<float> m_machineMax;

    // The tool tips at the ends of the loaded moves, in their order; null
    // without moves.
    std::shared_ptr<const Points> m_toolpath;

    // The tool at the current position; none without one of positive
    // diameter. The axis runs from the tip into the spindle.
    bool m_hasTool = false;
    cadcam::qvTPoint3d<float> m_toolTip;
    cadcam::qvTPoint3d<float> m_toolAxis = cadcam::qvTPoint3d<float>(0.0f, 0.0f, 1.0f);
    float m_toolDiameter = 0.0f;
    float m_toolLength = 0.0f;
};
