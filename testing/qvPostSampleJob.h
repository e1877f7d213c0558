#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/post/qvToolPath.h"
#include "foundation/tools/qvTool.h"

#include <cstddef>
#include <string>

namespace qvtest
{

// The sample job of qvpost: a ball mill tilted 60 degrees towards the axis
// of a vertical cylinder, going round it level by level (one way, then
// back), the levels joined by links; then one contour over the top, whose
// tool passes through the vertical once, and a link to a last contour that
// the rotary axes reach only by a jump of more than 120 degrees.
struct PostSampleJob
{
    // Where the cylinder stands: on the workpiece frame's origin, as the
    // workpiece of the test machines does.
    static constexpr double kCentreX = 0.0;
    static constexpr double kCentreY = 0.0;
    static constexpr double kBottomZ = 0.0;
    static constexpr double kHeight = 40.0;
    static constexpr double kRadius = 30.0;
    static constexpr double kTiltDegrees = 60.0;
    static constexpr double kLastTiltDegrees = 80.0;
    // The last contour's tool leans this much further round the cylinder
    // than the end of the top contour.
    static constexpr double kJumpTurnDegrees = 150.0;

    // levels x movesPerLevel moves around the cylinder, plus the links and
    // the two last contours.
    static misc::qvAutoPointer<cadcam::qvToolPath> MakeToolPath(size_t levels = 100,
                                                                size_t movesPerLevel = 2000);
    static misc::qvAutoPointer<cadcam::qvTool> MakeTool();

    // Writes toolpath.bin and tool.bin into the folder; false when either
    // cannot be written.
    static bool Write(const std::string& folder, size_t levels = 100, size_t movesPerLevel = 2000);
};

} // namespace qvtest
