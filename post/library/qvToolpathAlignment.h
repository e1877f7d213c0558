#pragma once

#include "foundation/geometry/qvMatrix.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/post/qvToolPath.h"
#include "post/library/qv4axMachDef.h"
#include "post/library/qvMachDef.h"

namespace post
{

typedef misc::qvAutoPointer<cadcam::qvMatrix<double, 4, 4>> qvAlignMatrixPointer;

// The rotation that turns direction v onto direction u, without translation.
qvAlignMatrixPointer NewRotationMatrix(const cadcam::qvTPoint3d<double>& u,
                                       const cadcam::qvTPoint3d<double>& v);

// Whether the first move already points along the spindle.
bool IsToolpathAlignedToSpindle(const cadcam::qvToolPath& path, const qvMachDef& machine);

// Turns the first move's orientation onto the spindle.
qvAlignMatrixPointer Create3axAlignMatrix(const cadcam::qvToolPath& path, const qvMachDef& machine);

// The axis about which the orientations of the path turn: the normal of the
// circle through the first three mutually non-parallel orientations. Without
// three of them the first orientation, not found; a path of at most two
// moves gives the zero vector.
cadcam::qvTPoint3d<double> FindToolpathRotaryAxis(const cadcam::qvToolPath& path, bool& found);

// The path's axis is parallel or opposite to the rotary axis; without an axis,
// the first orientation makes the spindle's angle with the rotary axis.
bool IsToolpathAlignedToRotaryAxis(const cadcam::qvToolPath& path, const qv4axMachDef& machine);

// Turns the path's axis onto the rotary axis; without an axis, turns the
// first orientation onto the spindle. A path without any axis direction
// (at most two moves) throws post error 5044.
qvAlignMatrixPointer Create4axAlignMatrix(const cadcam::qvToolPath& path,
                                          const qv4axMachDef& machine);

} // namespace post
