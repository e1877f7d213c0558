#pragma once

#include "foundation/geometry/qvTPoint3d.h"

#include <vector>

namespace Verifier
{

// The squared distance of a point to the edge-line reference point. Line
// ends nearer to it are sent first, so that a line two cells share gets the
// same vertex order in both.
float SquaredEdgeLineReferenceDistance(const cadcam::qvTPoint3d<float>& p);

// Sends each pair of points as one line, nearer end first, inside the
// caller's GL_LINES; an odd last point is left out.
void SendEdgeLines(const std::vector<cadcam::qvTPoint3d<float>>& points);

} // namespace Verifier
