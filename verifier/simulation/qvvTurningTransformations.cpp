/*
 * Permutes the coordinates of a point cyclically so that the turning axis becomes x, and back
 * again. Each function is a stateless switch, and for a given axis one undoes the other, so a
 * caller must pass the same axis both ways. The permutations are cyclic, so handedness is kept and
 * no sign changes.
 */
#include "verifier/simulation/qvvTurningTransformations.h"

#include "foundation/misc/qvException.h"

cadcam::qvTPoint3d<float> qvvTurningTransformations::Transform_To_TurningAxisIsX_System(
    const cadcam::qvTPoint3d<float>& point, qvVeskanVerifier::TurningRotaryAxis axis)
{
    switch (axis)
    {
    case qvVeskanVerifier::TRA_X:
        return point;
    case qvVeskanVerifier::TRA_Y:
        return cadcam::qvTPoint3d<float>(point.y, point.z, point.x);
    case qvVeskanVerifier::TRA_Z:
        return cadcam::qvTPoint3d<float>(point.z, point.x, point.y);
    }
    throw misc::qvException(
        0, "Unknown turning-axis in qvvTurningTransformations::Transform_To_TurningAxisIsX_System!",
        nullptr);
}

cadcam::qvTPoint3d<float> qvvTurningTransformations::Transform_From_TurningAxisIsX_System(
    const cadcam::qvTPoint3d<float>& point, qvVeskanVerifier::TurningRotaryAxis axis)
{
    switch (axis)
    {
    case qvVeskanVerifier::TRA_X:
        return point;
    case qvVeskanVerifier::TRA_Y:
        // With axis y, (1, 2, 3) goes in as (2, 3, 1); taking z, x, y of that gives (1, 2, 3)
        // again.
        return cadcam::qvTPoint3d<float>(point.z, point.x, point.y);
    case qvVeskanVerifier::TRA_Z:
        return cadcam::qvTPoint3d<float>(point.y, point.z, point.x);
    }
    throw misc::qvException(
        0,
        "Unknown turning-axis in qvvTurningTransformations::Transform_From_TurningAxisIsX_System!",
        nullptr);
}
