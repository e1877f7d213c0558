/*
 * Builds the 4x4 matrices that place tool holders and work pieces and that turn one direction onto
 * another. Holder and rotation matrices come from shared helpers, the work piece matrix is filled
 * in here, and the vector variants wrap the matching single result.
 */
#include "opbuilder/qvTransformationMatrixFactory.h"

#include "foundation/post/qvMatrixHelpers.h"
#include "opbuilder/qvHolderTransformation.h"

typedef qvTransformationMatrixFactory::Matrix Matrix;

Matrix
qvTransformationMatrixFactory::CreateHolderTranformation(const post::qvMachDef& machineDefinition,
                                                         const double& distance)
{
    return HolderTransformation(machineDefinition, distance);
}

std::vector<Matrix> qvTransformationMatrixFactory::CreateHoldersTranformationsVector(
    const post::qvMachDef& machineDefinition, const double& distance)
{
    // One element, for callers that expect a list of holders.
    return std::vector<Matrix>(1, CreateHolderTranformation(machineDefinition, distance));
}

Matrix qvTransformationMatrixFactory::CreateWorkPieceTransformation(
    const cadcam::qvTPoint3d<double>& position)
{
    Matrix matrix;
    matrix.SetIdentity();
    // The translation sits in the last column, for column vectors: position (10, 20, 5) moves the
    // origin to (10, 20, 5) and leaves directions unchanged.
    matrix(0, 3) = position.x;
    matrix(1, 3) = position.y;
    matrix(2, 3) = position.z;
    return matrix;
}

std::vector<Matrix> qvTransformationMatrixFactory::CreateWorkPiecesTransformationsVector(
    const cadcam::qvTPoint3d<double>& position)
{
    return std::vector<Matrix>(1, CreateWorkPieceTransformation(position));
}

const Matrix qvTransformationMatrixFactory::GenerateMatrix(const cadcam::qvTPoint3d<double>& from,
                                                           const cadcam::qvTPoint3d<double>& to)
{
    // RotationMatrixBetweenVectors(u, v, origin) turns v onto u.
    return RotationMatrixBetweenVectors(to, from, cadcam::qvTPoint3d<double>());
}
