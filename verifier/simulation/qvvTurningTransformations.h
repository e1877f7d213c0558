#pragma once

#include "foundation/geometry/qvTPoint3d.h"
#include "verifier/api/qvVeskanVerifier.h"

// Turning is computed in the system whose turning axis is x, whatever the
// machine's turning axis is; these take geometry into that system and back.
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
};
