#pragma once

#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/geometry/qvTPointData.h"
#include "foundation/geometry/qvvVertexData.h"
#include "verifier/api/qvVeskanVerifier.h"

namespace Verifier
{

class qvvWorkpiece;
struct qvvTurningSpindleState;

// The surface point of the workpiece's material closest to a point seen on
// the screen, with the data of the material boundary there.
class qvvSurfaceSelection
{
public:
    typedef cadcam::qvTPointData<float, qvvVertexData> Result;

    // True when a surface point was found. The result starts as a fresh
    // record (normal (0, 0, 1), value -1, marker unset, position 0) and keeps
    // it when nothing is found. An extended field that turns (spindle mode
    // 1, or 2 while the workpiece's spindle flags are set) is searched in its
    // rotational field for the axis, otherwise in its views.
    static bool SelectClosestPoint(qvvWorkpiece& workpiece, const qvvTurningSpindleState& state,
                                   qvVeskanVerifier::TurningRotaryAxis axis,
                                   const cadcam::qvTPoint3d<float>& point, Result& result);
};

} // namespace Verifier
