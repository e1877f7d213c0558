#pragma once

#include "foundation/geometry/qvMatrix.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"

// The rigid workpiece transform of one posting run, split into its rotation
// and translation. The posting creator carries it as its TransfMatrix.
struct TransfMatrix
{
    // An empty pointer gives the identity rotation and no translation;
    // otherwise the upper-left 3x3 block and column 3. Row 3 is ignored.
    explicit TransfMatrix(const misc::qvAutoPointer<cadcam::qvMatrix<double, 4, 4>>& matrix);

    cadcam::qvMatrix<double, 3, 3> m_rotation;
    cadcam::qvTPoint3d<double> m_translation;
};
