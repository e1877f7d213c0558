#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvException.h"

#include <cstdint>

namespace Verifier
{

// The roles a turning axis (0 X, 1 Y, 2 Z) gives the three ortho views: the
// main view has the axis as its first grid axis, the parallel view its nails
// along the axis, the side view the axis as its second grid axis. The
// outputs share the views. Any other axis: "Unknown turning-axis!", with the
// outputs left as they were.
template <class T>
void AssignViewsByTurningAxis(const misc::qvAutoPointer<T>& xyz, const misc::qvAutoPointer<T>& yzx,
                              const misc::qvAutoPointer<T>& zxy, misc::qvAutoPointer<T>& main,
                              misc::qvAutoPointer<T>& parallel, misc::qvAutoPointer<T>& side,
                              int32_t turningAxis)
{
    switch (turningAxis)
    {
    case 0:
        main = xyz;
        parallel = yzx;
        side = zxy;
        break;
    case 1:
        main = yzx;
        parallel = zxy;
        side = xyz;
        break;
    case 2:
        main = zxy;
        parallel = xyz;
        side = yzx;
        break;
    default:
        throw misc::qvException(0, "Unknown turning-axis!", nullptr);
    }
}

} // namespace Verifier
