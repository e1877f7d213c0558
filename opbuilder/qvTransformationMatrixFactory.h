#pragma once

#include <vector>

#include "foundation/geometry/qvMatrix.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "post/library/qvMachDef.h"

// The 4x4 matrices of tool holders and work pieces, for outside callers and
// the operation end of the CL road. Static members only; no state.
class qvTransformationMatrixFactory
{
public:
    typedef cadcam::qvMatrix<double, 4, 4> Matrix;

    // The holder transformation of the definition at the distance along its
    // spindle (HolderTransformation).
    static Matrix CreateHolderTranformation(const post::qvMachDef& machineDefinition,
                                            const double& distance);
    // Exactly that one matrix.
    static std::vector<Matrix>
    CreateHoldersTranformationsVector(const post::qvMachDef& machineDefinition,
                                      const double& distance);
    // The identity with the position as its translation.
    static Matrix CreateWorkPieceTransformation(const cadcam::qvTPoint3d<double>& position);
    // Exactly that one matrix.
    static std::vector<Matrix>
    CreateWorkPiecesTransformationsVector(const cadcam::qvTPoint3d<double>& position);
    // The rotation that turns the direction from onto the direction to
    // (RotationMatrixBetweenVectors): opposite directions give a half turn
    // (determinant +1), never a reflection; a zero one throws
    // qvcadcamException 2189.
    static const Matrix GenerateMatrix(const cadcam::qvTPoint3d<double>& from,
                                       const cadcam::qvTPoint3d<double>& to);
};
