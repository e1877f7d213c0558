#pragma once

#include "foundation/geometry/qvMatrix.h"
#include "foundation/geometry/qvTPoint3d.h"

// Fills u and v so that u, v and n form a right-handed orthonormal frame.
// Unless isUnit is set, n is first normalised in place. A zero n throws
// qvcadcamException 2189.
void PerpendicularFrame(cadcam::qvTPoint3d<double>& n, bool isUnit, cadcam::qvTPoint3d<double>& u,
                        cadcam::qvTPoint3d<double>& v);

// A placement whose last row has no projective part and whose rotation block
// is orthonormal; scaled or sheared blocks fail.
bool IsOrthonormalMatrix(const cadcam::qvMatrix<float, 4, 4>& matrix);

// True unless the placement is a proper rotation: not orthonormal, or mirroring.
bool ChangesConformation(const cadcam::qvMatrix<float, 4, 4>& matrix);
