#pragma once

#include "foundation/geometry/qvMatrix.h"
#include "post/library/qvMachDef.h"

// The 4x4 matrix that places a tool holder on the machine's spindle: the
// rotation that turns (0, 0, 1) onto the unit spindle direction d, then the
// translation by s * length * d, where s = +1 for a 5-axis definition of
// configuration 0 and -1 otherwise. The spindle direction is normalised
// first, so only its direction counts; a zero one throws qvcadcamException
// 2189 "Can't normalize null vector.".
cadcam::qvMatrix<double, 4, 4> HolderTransformation(const post::qvMachDef& definition,
                                                    double length);
