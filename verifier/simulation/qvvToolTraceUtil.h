#pragma once

#include "foundation/geometry/qvTPoint3d.h"
#include "verifier/api/qvVeskanVerifier.h"
#include "verifier/util/qvvToolTrace.h"

#include <vector>

namespace Verifier
{
namespace ToolTraceUtil
{

// How the tool axis of a revolved trace behaves.
struct OrientationClass
{
    // Both axes along +z.
    bool m_vertical = false;
    // Start and end axis parallel and pointing the same way.
    bool m_constantOrientation = false;
    bool m_changingOrientation = false;
};

// Replaces the contents of `out` with general linear traces that together
// follow the trace; circular and helical paths are cut into chords within
// precision / 10. Throws
// "Unknown toolTrace in ConvertToGeneralLinearToolTrace!" for a trace of no
// known kind, and the cut interpolation's texts for an arc whose end lies on
// its axis.
void ConvertTrace(const qvvToolTrace& trace, std::vector<qvvGeneralLinearToolTrace>& out,
                  float precision, qvVeskanVerifier::TurningRotaryAxis turningAxis);

// A thread trace cut as a helix: no-helix flag clear and a pitch that is not
// zero.
bool IsHelixThreadCut(const qvvToolTrace& trace);

// Every component of a x b within the tolerance of 0.
bool AreParallel(const cadcam::qvTPoint3d<float>& a, const cadcam::qvTPoint3d<float>& b,
                 float tolerance);
bool AreParallelSameDirection(const cadcam::qvTPoint3d<float>& a,
                              const cadcam::qvTPoint3d<float>& b, float tolerance);

OrientationClass GetOrientationClass(const qvvRevolvedLinearToolTrace& trace);
// Constant orientation and a translation along the start axis.
bool IsAxialMove(const qvvRevolvedLinearToolTrace& trace);
bool IsAxialMoveTowardsTip(const qvvRevolvedLinearToolTrace& trace);
bool IsNotMovingTowardsTip(const qvvRevolvedLinearToolTrace& trace);
// Constant orientation and both points at the same height along the start
// axis, within the tolerance.
bool StaysInAxisPlane(const qvvRevolvedLinearToolTrace& trace, float tolerance);

// The frames' positions as points, their +z axes as tool axes.
qvvRevolvedLinearToolTrace ToRevolvedTrace(const qvvGeneralLinearToolTrace& trace);

// Copies with start and end z raised by `shift`.
qvvRevolvedLinearToolTrace ShiftZ(const qvvRevolvedLinearToolTrace& trace, float shift);
qvvGeneralLinearToolTrace ShiftZ(const qvvGeneralLinearToolTrace& trace, float shift);

// Copies whose points and axes are rewritten as (y, z, x) and (z, x, y).
qvvRevolvedLinearToolTrace SwapToYZX(const qvvRevolvedLinearToolTrace& trace);
qvvRevolvedLinearToolTrace SwapToZXY(const qvvRevolvedLinearToolTrace& trace);

} // namespace ToolTraceUtil
} // namespace Verifier
