#pragma once

#include "foundation/geometry/qvTPoint3d.h"
#include "verifier/api/qvVeskanVerifier.h"
#include "verifier/api/qvvQuaternion.h"

#include <cstdint>

namespace Verifier
{
class qvvGeneralLinearToolTrace;
} // namespace Verifier

// Turning is computed in the system whose turning axis is x, whatever the
// machine's turning axis is; these take geometry into that system and back.
// The three views of a workpiece are ordered by the turning axis with
// Verifier::AssignViewsByTurningAxis (qvvAssignViewsByTurningAxis.h).
class qvvTurningTransformations
{
public:
    // Axis 0: (x, y, z); 1: (y, z, x); 2: (z, x, y). Any other axis throws
    // "Unknown turning-axis in
    // qvvTurningTransformations::Transform_To_TurningAxisIsX_System!".
    static cadcam::qvTPoint3d<float>
    Transform_To_TurningAxisIsX_System(const cadcam::qvTPoint3d<float>& point,
                                       qvVeskanVerifier::TurningRotaryAxis axis);
    // The inverse permutations; an unknown axis throws the same text with
    // Transform_From_TurningAxisIsX_System.
    static cadcam::qvTPoint3d<float>
    Transform_From_TurningAxisIsX_System(const cadcam::qvTPoint3d<float>& point,
                                         qvVeskanVerifier::TurningRotaryAxis axis);

    // Orientations turn exactly as the points of the same direction do.
    static MATH::Quaternion<float>
    Transform_To_TurningAxisIsX_System(const MATH::Quaternion<float>& orientation,
                                       qvVeskanVerifier::TurningRotaryAxis axis);
    static MATH::Quaternion<float>
    Transform_From_TurningAxisIsX_System(const MATH::Quaternion<float>& orientation,
                                         qvVeskanVerifier::TurningRotaryAxis axis);

    // Position and orientation each transformed.
    static MATH::Frame<float>
    Transform_To_TurningAxisIsX_System(const MATH::Frame<float>& frame,
                                       qvVeskanVerifier::TurningRotaryAxis axis);
    static MATH::Frame<float>
    Transform_From_TurningAxisIsX_System(const MATH::Frame<float>& frame,
                                         qvVeskanVerifier::TurningRotaryAxis axis);

    // Both frames of the trace, in place; the trace is left alone when the
    // axis is unknown.
    static void Transform_To_TurningAxisIsX_System(Verifier::qvvGeneralLinearToolTrace& trace,
                                                   qvVeskanVerifier::TurningRotaryAxis axis);
    static void Transform_From_TurningAxisIsX_System(Verifier::qvvGeneralLinearToolTrace& trace,
                                                     qvVeskanVerifier::TurningRotaryAxis axis);

    // Multiplies the current GL matrix so that what is drawn in the system
    // whose turning axis is x appears about the given axis. Any other axis
    // throws "Unknown turning-axis!" before any GL call.
    static void ApplyGlTurningAxisRotation(int32_t axis);
};
