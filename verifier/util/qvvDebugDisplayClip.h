#pragma once

#include "foundation/geometry/qvTPoint3d.h"

class qvvEngineDebug;

namespace Verifier
{

// The box that debug and mesh drawing is limited to while "ClipDisplay" is
// on: minimum and maximum x, y, z in workpiece coordinates.
struct qvvDebugDisplayBox
{
    float m_min[3];
    float m_max[3];
};

// The selected display clip box: one box for the whole process, written by
// the engine's pick ("SelectClipDisplay" above 0) and read by every drawing.
// Storing a box does not activate it; the pick sets the flag afterwards.
// Inactive and unbounded at load.
void SetSelectedDebugDisplayBox(const qvvDebugDisplayBox& box);
qvvDebugDisplayBox GetSelectedDebugDisplayBox();
void SetSelectedDebugDisplayBoxActive(bool active);
bool IsSelectedDebugDisplayBoxActive();

// The bounds in force: the selected box while it is active, else the
// settings "DisplayMinX" ... "DisplayMaxZ". Whether "ClipDisplay" is on is
// the caller's test.
qvvDebugDisplayBox GetDebugDisplayBox(const qvvEngineDebug& settings);

// With "ClipDisplay" on, moves each coordinate of the point into the bounds
// in force: first the three minima (x, y, z), then the three maxima, each
// with a strict comparison, so a coordinate on a bound or NaN stays as it
// is, and with a minimum above its maximum a coordinate below the minimum
// ends at the maximum. With "ClipDisplay" off the point is left alone.
void ClampToDebugDisplayBox(cadcam::qvTPoint3d<float>& point);

} // namespace Verifier
