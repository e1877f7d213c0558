/*
 * Hands the units to the measurable base; copying, assignment and destruction are memberwise
 * defaults.
 */
#include "foundation/tools/qvTool.h"

namespace cadcam
{

qvTool::qvTool(measures::qvUnitsFactory::Units units) : measures::qvMeasurable(units) {}

qvTool::qvTool(const qvTool& other) = default;

qvTool& qvTool::operator=(const qvTool& other) = default;

qvTool::~qvTool() = default;

} // namespace cadcam
