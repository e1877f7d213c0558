#pragma once

namespace cadcam
{

// Squared edge length below which a built triangle counts as degenerate (edges
// shorter than 1e-12). Held as float in every instance.
constexpr float kMeshBuildPointTolerance = 1e-24f;
// Corner points farther from the origin than this are refused.
constexpr double kMeshBuildCoordinateLimit = 1e308;

} // namespace cadcam
